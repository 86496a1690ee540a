// What the tests ask the X server directly, as a user's eyes and window manager would:
// the colour of a screen pixel, and a window manager's request to close a window. Only
// x_probe.cpp includes Xlib (its macros collide with the project's names).
#pragma once

namespace x_probe {

// The colour (0xRRGGBB) of the screen pixel at (x, y); -1 when the display cannot be read.
long PixelAt(int x, int y);
// Asks the top-level window with this X id to close, as a window manager's close button
// does (WM_DELETE_WINDOW). False when the display cannot be opened.
bool RequestClose(unsigned long window);
// The size and screen position of a window as the X server has it; false when unknown.
bool WindowGeometry(unsigned long window, int& x, int& y, int& width, int& height);
// Whether the window tells the window manager that its size is fixed (minimum = maximum).
bool FixedSize(unsigned long window);
// Gives the keysym (by name, e.g. "EuroSign") a key of its own on the keyboard, as a
// keyboard layout that has it would; xdotool then presses that key. False when no spare
// key is left.
bool BindKeysym(const char* name);

// Sends the X server a request it refuses (BadWindow), on a connection of its own; the
// process's X error handler hears of it. False when the display cannot be opened.
bool SendBadRequest();

}  // namespace x_probe
