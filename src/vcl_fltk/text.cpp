/*
 * Converts text between the model and FLTK. ToWindow and FromWindow hand the encoding change to
 * the class library. The three escapers take UTF-8 that is already converted and guard only the
 * characters that their FLTK consumer would read as markup.
 */
#include "vcl_fltk/text.h"

#include "vcl/sysutils.h"

namespace vcl_fltk {

std::string ToWindow(std::string_view win1252) { return vcl::Win1252ToUtf8(win1252); }

std::string FromWindow(std::string_view utf8) { return vcl::Utf8ToWin1252(utf8); }

std::string MenuItemText(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        switch (c) {
            // For example, "a/b" becomes "a\/b", so it stays one item.
            case '/': case '\\': case '_': out += '\\'; out += c; break;
            case '&': out += "&&"; break;
            case '@': out += "@@"; break;
            default: out += c;
        }
    }
    return out;
}

std::string BrowserLine(std::string_view utf8) {
    // "@." ends the format codes: the rest of the line is shown as it is.
    return "@." + std::string(utf8);
}

// Only '@' is doubled; '&' passes through unchanged.
std::string LabelText(std::string_view utf8) {
    std::string out;
    for (const char c : utf8) {
        out += c;
        if (c == '@') out += '@';
    }
    return out;
}

}  // namespace vcl_fltk
