// Xlib lives here alone: this file includes no header of the project (see x11.h, whose
// declarations are repeated below).
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace vcl_fltk::x11 {

int TextWidth(int face, int size, const char* utf8, int bytes);
int LineHeight(int face, int size);
int Descent(int face, int size);
void FillRect(unsigned colour, int x, int y, int w, int h);
void FrameRect(unsigned colour, int x, int y, int w, int h);
void DottedFrame(unsigned colour, int x, int y, int w, int h);
void Line(unsigned colour, int width, int x1, int y1, int x2, int y2);
void Text(unsigned colour, int face, int size, const char* utf8, int bytes, int x, int y);
void PushClip(int x, int y, int w, int h);
void PopClip();
unsigned long ProtocolErrors();
bool OpenDisplay();
void DrawBevel(int shape, bool lowered, int x, int y, int w, int h);
unsigned long WindowId(const Fl_Window& window);
void KeepAbove(Fl_Window& window);
void HideBorderIcons(Fl_Window& window);

int TextWidth(int face, int size, const char* utf8, int bytes) {
    fl_font(face, size);
    // fl_width gives a fractional width; adding 0.5 before truncation rounds to the nearest pixel,
    // so 12.6 becomes 13.
    return static_cast<int>(fl_width(utf8, bytes) + 0.5);
}

int LineHeight(int face, int size) {
    // Each measure selects the font first, because fl_height and fl_descent report on FLTK's
    // current font.
    fl_font(face, size);
    return fl_height();
}

int Descent(int face, int size) {
    fl_font(face, size);
    return fl_descent();
}

void FillRect(unsigned colour, int x, int y, int w, int h) {
    fl_color(colour);
    fl_rectf(x, y, w, h);
}

void FrameRect(unsigned colour, int x, int y, int w, int h) {
    fl_color(colour);
    fl_rect(x, y, w, h);
}

void DottedFrame(unsigned colour, int x, int y, int w, int h) {
    fl_color(colour);
    fl_line_style(FL_DOT);
    fl_rect(x, y, w, h);
    // The line style is reset to 0, the default, so later drawing is not dotted.
    fl_line_style(0);
}

void Line(unsigned colour, int width, int x1, int y1, int x2, int y2) {
    fl_color(colour);
    // The style is changed only for widths other than 1 and reset straight after the line; width 1
    // uses the default style as it is.
    if (width != 1) fl_line_style(FL_SOLID, width);
    fl_line(x1, y1, x2, y2);
    if (width != 1) fl_line_style(0);
}

void Text(unsigned colour, int face, int size, const char* utf8, int bytes, int x, int y) {
    fl_font(face, size);
    fl_color(colour);
    fl_draw(utf8, bytes, x, y + fl_height() - fl_descent());
}

void PushClip(int x, int y, int w, int h) { fl_push_clip(x, y, w, h); }

void PopClip() { fl_pop_clip(); }

namespace {
// Counts every error ReportProtocolError has handled since the program started; it is never reset.
unsigned long protocolErrors = 0;

int ReportProtocolError(Display* display, XErrorEvent* error) {
    char text[256] = "";
    // sizeof text caps what XGetErrorText writes at the buffer's 256 bytes.
    XGetErrorText(display, error->error_code, text, sizeof text);
    ++protocolErrors;
    std::fprintf(stderr, "X protocol error: %s (request %d.%d); the program goes on\n", text,
                 static_cast<int>(error->request_code), static_cast<int>(error->minor_code));
    return 0;
}
}  // namespace

unsigned long ProtocolErrors() { return protocolErrors; }

void DrawBevel(int shape, bool lowered, int x, int y, int w, int h) {
    // first colours the upper or left pixel row and second the lower or right one: dark above
    // light when lowered, light above dark when raised.
    const Fl_Color first = lowered ? FL_DARK3 : FL_LIGHT3, second = lowered ? FL_LIGHT3 : FL_DARK3;
    switch (shape) {
        case 0: fl_draw_box(lowered ? FL_THIN_DOWN_FRAME : FL_THIN_UP_FRAME, x, y, w, h, FL_BACKGROUND_COLOR); break;
        case 1: fl_draw_box(lowered ? FL_ENGRAVED_FRAME : FL_EMBOSSED_FRAME, x, y, w, h, FL_BACKGROUND_COLOR); break;
        case 2: case 3: {  // a horizontal line of two pixels
            // Shape 2 uses the top edge; shape 3 starts two rows above y + h, so y = 10 and h = 20
            // draw rows 28 and 29.
            const int top = shape == 2 ? y : y + h - 2;
            fl_color(first);
            fl_xyline(x, top, x + w - 1);
            fl_color(second);
            fl_xyline(x, top + 1, x + w - 1);
            break;
        }
        case 4: case 5: {
            // Shape 4 uses the left edge; shape 5 the two rightmost columns, so x = 0 and w = 50
            // draw columns 48 and 49.
            const int left = shape == 4 ? x : x + w - 2;
            fl_color(first);
            fl_yxline(left, y, y + h - 1);
            fl_color(second);
            fl_yxline(left + 1, y, y + h - 1);
            break;
        }
        // Any other shape, including 6, draws nothing.
        default: break;
    }
}

bool OpenDisplay() {
    if (fl_display != nullptr) return true;
    Display* display = XOpenDisplay(nullptr);  // FLTK's own opening would end the program
    if (display == nullptr) return false;
    // Hands the connection to FLTK, which then uses it for its windows.
    fl_open_display(display);
    XSetErrorHandler(ReportProtocolError);  // after FLTK's opening, which sets its own
    return true;
}

unsigned long WindowId(const Fl_Window& window) { return fl_xid(&window); }

void KeepAbove(Fl_Window& window) {
    const Window xid = fl_xid(&window);
    // A window that has not been shown has id 0, and then nothing is sent.
    if (xid == 0 || fl_display == nullptr) return;
    // A window that is already mapped asks the window manager through the root window
    // (the _NET_WM_STATE protocol); the property covers a manager that starts later.
    const Atom state = XInternAtom(fl_display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False);
    // PropModeReplace sets the state property to this one atom, replacing any list it held before.
    XChangeProperty(fl_display, xid, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&above), 1);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // add
    event.xclient.data.l[1] = static_cast<long>(above);
    event.xclient.data.l[3] = 1;  // a normal application
    // Sent to the root window with the substructure masks, where the window manager receives such
    // client messages.
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(fl_display);
}

void HideBorderIcons(Fl_Window& window) {
    // As in KeepAbove, a window without an X id, or a missing display, returns at once.
    const Window xid = fl_xid(&window);
    if (xid == 0 || fl_display == nullptr) return;
    // Motif hints: functions move only (no close, minimise, maximise, resize); decorations
    // border and title.
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints{1UL | 2UL, 4UL, 2UL | 8UL, 0, 0};
    const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hints), 5);
    XFlush(fl_display);
}

}  // namespace vcl_fltk::x11
