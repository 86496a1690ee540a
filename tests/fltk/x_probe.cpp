// Xlib only: no header of the project is included here (see x_probe.h).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x_probe {

// Each definition must match the signature in x_probe.h, since that header is not included here to
// check it; a signature that drifts still compiles but fails when callers link.
long PixelAt(int x, int y);
bool RequestClose(unsigned long window);
bool WindowGeometry(unsigned long window, int& x, int& y, int& width, int& height);
bool BindKeysym(const char* name);
bool FixedSize(unsigned long window);
bool SendBadRequest();

bool SendBadRequest() {
    // Opens a connection of its own, so the refused request and its error belong to that
    // connection and not to any display the caller holds.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XMapWindow(display, 0x1);  // no window has this id: the server answers BadWindow
    XSync(display, False);     // the error arrives, through the process's error handler
    XCloseDisplay(display);
    // True means only that the request went out; the refusal it draws is the intended result.
    return true;
}

bool FixedSize(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XSizeHints hints{};
    long supplied = 0;
    // XGetWMNormalHints returns zero when the window carries no normal-hints property, and then
    // known is false whatever hints holds.
    const bool known = XGetWMNormalHints(display, window, &hints, &supplied) != 0;
    // The hints were copied into the local struct, so the connection can close before they are
    // read.
    XCloseDisplay(display);
    // Both the minimum and the maximum flag must be set and must be equal: min 300x200 with max
    // 300x200 gives true, while a minimum with no maximum gives false.
    return known && (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0 &&
           hints.min_width == hints.max_width && hints.min_height == hints.max_height;
}

long PixelAt(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    long colour = -1;
    // A 1x1 image of the root window at (x, y) holds what the screen shows at that point,
    // whichever window covers it, in root coordinates.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image != nullptr) {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        // A TrueColor screen: the masks say where red, green and blue lie.
        auto channel = [pixel](unsigned long mask) {
            // A zero mask yields 0 and also keeps the shift loop below from running forever.
            if (mask == 0) return 0UL;
            unsigned long value = pixel & mask;
            // Shifts mask and value together until the mask's lowest set bit reaches bit 0, so
            // value becomes the channel's raw level.
            while ((mask & 1UL) == 0) {
                mask >>= 1;
                value >>= 1;
            }
            // Scales the level to 0..255: a 5-bit red mask becomes 31, so a level of 16 gives
            // 16*255/31 = 131; an 8-bit mask becomes 255 and leaves the level unchanged.
            return value * 255UL / mask;
        };
        // Packs the three channels as 0xRRGGBB, for example red 255, green 0, blue 128 gives
        // 0xFF0080.
        colour = static_cast<long>((channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) |
                                   channel(image->blue_mask));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return colour;
}

bool RequestClose(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, which is
    // where a window manager's WM_DELETE_WINDOW message must arrive.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    // True as soon as the display opens, whether or not a window with this id exists.
    return true;
}

bool WindowGeometry(unsigned long window, int& x, int& y, int& width, int& height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XWindowAttributes attributes{};
    Window child = 0;
    // attributes.x and y are relative to the parent, so the window's origin is translated into
    // root coordinates instead; because of the && short-circuit, x and y stay unchanged when the
    // attributes cannot be read.
    const bool known = XGetWindowAttributes(display, window, &attributes) != 0 &&
                       XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
    // Width and height are written even when known is false.
    width = attributes.width;
    height = attributes.height;
    XCloseDisplay(display);
    return known;
}

bool BindKeysym(const char* name) {
    // XStringToKeysym returns NoSymbol for a name it does not know, and nothing is opened then.
    const KeySym keysym = XStringToKeysym(name);
    if (keysym == NoSymbol) return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(display, &low, &high);
    // The map holds perCode keysyms for each keycode, starting at low: slot i of keycode c lies at
    // (c-low)*perCode+i, so with low 8 and perCode 7, slot 1 of code 10 is entry 15.
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    bool bound = false;
    // Scans from the highest keycode down and stops at the first key that either already carries
    // the keysym or has every slot empty.
    for (int code = high; code >= low && !bound; --code) {
        bool spare = true;
        for (int i = 0; i < perCode; ++i)
            if (map[(code - low) * perCode + i] == keysym) {
                bound = true;  // already on the keyboard
                break;
            } else if (map[(code - low) * perCode + i] != NoSymbol) {
                spare = false;
            }
        if (bound) break;
        if (spare) {
            // The keysym goes into both the unshifted and the shifted slot, two keysyms for one
            // keycode, so the key gives it with or without Shift.
            KeySym both[2] = {keysym, keysym};
            XChangeKeyboardMapping(display, code, 2, both, 1);
            bound = true;
        }
    }
    XFree(map);
    // Waits until the server has processed the mapping change before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return bound;
}

}  // namespace x_probe
