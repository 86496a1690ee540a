// Everything that pulls Xlib in: whether a display can be opened, the window manager
// hints of a form's window, and drawing (FLTK 1.3's fl_draw.H includes Xlib). Xlib's
// macros (None, Status, Button1, DisplayWidth) collide with the class library's names,
// so only x11.cpp includes them, and it includes no header of this project; keep the
// declarations there and here alike.
#pragma once

class Fl_Window;

namespace vcl_fltk::x11 {

// The width of `bytes` bytes of UTF-8 text, the height of a line and the part of it below
// the base line, in an FLTK font (face, size).
int TextWidth(int face, int size, const char* utf8, int bytes);
int LineHeight(int face, int size);
int Descent(int face, int size);
// Drawing for a canvas, in window coordinates, with FLTK colours (Fl_Color values).
void FillRect(unsigned colour, int x, int y, int w, int h);
void FrameRect(unsigned colour, int x, int y, int w, int h);
void DottedFrame(unsigned colour, int x, int y, int w, int h);
void Line(unsigned colour, int width, int x1, int y1, int x2, int y2);
// Writes `bytes` bytes of UTF-8 text with its top left corner at (x, y).
void Text(unsigned colour, int face, int size, const char* utf8, int bytes, int x, int y);
// Narrows the drawing to the rectangle within the present clip; PopClip widens it again.
void PushClip(int x, int y, int w, int h);
void PopClip();
// Reports an X protocol error on standard error instead of ending the program (as Xlib's
// default does); installed when the display opens. How many were reported so far:
unsigned long ProtocolErrors();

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
