// Text at the boundary between the model and FLTK: the model holds Windows-1252, FLTK
// speaks UTF-8 and gives some characters a meaning of its own in labels, menu items and
// browser lines, which the model's texts must not take on.
#pragma once

#include <string>
#include <string_view>

namespace vcl_fltk {

// A model text (Windows-1252) as FLTK shows it (UTF-8).
std::string ToWindow(std::string_view win1252);
// A text from a widget (UTF-8) as the model keeps it; characters that Windows-1252 lacks
// become '?'.
std::string FromWindow(std::string_view utf8);

// A UTF-8 text as a menu item for Fl_Menu_::add: '/' would open a submenu, '\' escapes,
// '_' at the start draws a divider, '&' marks a shortcut and '@' a symbol.
std::string MenuItemText(std::string_view utf8);
// A UTF-8 text as an Fl_Browser line: a leading '@' starts a format code.
std::string BrowserLine(std::string_view utf8);
// A UTF-8 caption as a widget label: '&' keeps its meaning (an accelerator, "&&" an
// ampersand, as in the model), '@' would draw a symbol.
std::string LabelText(std::string_view utf8);

}  // namespace vcl_fltk
