// Everything that pulls Xlib in: whether a display can be opened, the window manager
// hints of a form's window, and drawing (FLTK 1.3's fl_draw.H includes Xlib). Xlib's
// macros (None, Status, Button1, DisplayWidth) collide with the class library's names,
// so only x11.cpp includes them, and it includes no header of this project; keep the
// declarations there and here alike.
#pragma once

class Fl_Window;

namespace vcl_fltk::x11 {

// The width of a text, and the height of a line, in an FLTK font (face, size).
int TextWidth(int face, int size, const char* utf8);
int LineHeight(int face, int size);
// Draws one grid cell: a title as a raised button face, a data cell flat with a line at
// its right and bottom; the text clipped to the cell, at the left or the right.
void DrawGridCell(const char* utf8, unsigned foreground, unsigned background, bool rightAligned, bool title,
                  int face, int size, int x, int y, int w, int h);

// Opens FLTK's connection to the display named by DISPLAY, once; false when the server
// does not accept it. The connection stays open: an X server with no client left resets
// and refuses connections meanwhile, so a probe that closed its connection would race.
bool OpenDisplay();
// Draws a bevel: shape 0 a box, 1 a frame, 2 to 5 a line at the top, bottom, left or
// right, 6 nothing (the class library's TBevelShape order); lowered or raised.
void DrawBevel(int shape, bool lowered, int x, int y, int w, int h);
// The X id of a shown window (0 before it is shown).
unsigned long WindowId(const Fl_Window& window);
// Asks the window manager to keep the (shown) window above the others.
void KeepAbove(Fl_Window& window);
// Asks the window manager for a title bar without buttons and without a system menu.
void HideBorderIcons(Fl_Window& window);

}  // namespace vcl_fltk::x11
