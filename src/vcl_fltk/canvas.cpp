#include "vcl_fltk/canvas.h"

#include <FL/Fl.H>

#include <algorithm>
#include <climits>

#include "vcl/sysutils.h"
#include "vcl_fltk/x11.h"

namespace vcl_fltk {

namespace {
// Texts up to this length are measured exactly; a longer one by its beginning, scaled.
constexpr std::size_t kMeasuredBytes = 4096;

void ToUtf8(std::string_view win1252, std::string& out) { out = vcl::Win1252ToUtf8(win1252); }
}  // namespace

Fl_Color ToFlColor(vcl::TColor color) {
    const vcl::TColor rgb = vcl::ColorToRGB(color);
    return fl_rgb_color(static_cast<uchar>(rgb & 0xFF), static_cast<uchar>((rgb >> 8) & 0xFF),
                        static_cast<uchar>((rgb >> 16) & 0xFF));
}

// The class library's fonts on FLTK's: "System", "MS Sans Serif", "Arial" and the rest
// are a plain sans font; a negative height is the characters' height in pixels, which is
// FLTK's size, a positive one the cell height, of which the characters take about 3/4.
TFlFont ToFlFont(const vcl::TFont& font) {
    const std::string name = vcl::UpperCase(font.Name);
    Fl_Font face = FL_HELVETICA;
    if (name.find("COURIER") != std::string::npos || name.find("FIXED") != std::string::npos)
        face = FL_COURIER;
    else if (name.find("TIMES") != std::string::npos || name.find("SERIF") == 0)
        face = FL_TIMES;
    if (font.Style.Contains(vcl::fsBold)) face += FL_BOLD;
    if (font.Style.Contains(vcl::fsItalic)) face += FL_ITALIC;
    const int size = font.Height < 0 ? -font.Height : std::max(1, (font.Height * 3 + 2) / 4);
    return {face, std::max(6, size)};
}

const TFlFont& TFltkCanvas::CurrentFont() const {
    if (!converted_ || !(Font == lastFont_)) {
        lastFont_ = Font;
        lastFlFont_ = ToFlFont(Font);
        converted_ = true;
    }
    return lastFlFont_;
}

void TFltkCanvas::FillRect(const vcl::TRect& rect) {
    x11::FillRect(ToFlColor(Brush.Color), rect.Left + originX_, rect.Top + originY_, rect.Width(), rect.Height());
}

std::string_view TFltkCanvas::Visible(const vcl::TRect& rect, int& x, std::string_view text) const {
    // No character is narrower than a pixel: a text never needs more characters than the
    // pixels from where it starts (or from the cell's left edge) to the cell's right edge.
    const long long from = std::max(x, rect.Left);
    const std::size_t room = static_cast<std::size_t>(std::max(0LL, rect.Right - from + 1));
    if (text.size() <= room) return text;
    if (x >= rect.Left) return text.substr(0, room);
    // It starts left of the cell (right-aligned or centred, and wider): the end shows.
    const long long end = static_cast<long long>(x) + TextWidth(text);
    const std::string_view tail = text.substr(text.size() - room);
    x = static_cast<int>(std::clamp<long long>(end - TextWidth(tail), INT_MIN, INT_MAX));
    return tail;
}

void TFltkCanvas::TextRect(const vcl::TRect& rect, int x, int y, std::string_view text) {
    const int left = rect.Left + originX_, top = rect.Top + originY_;
    x11::PushClip(left, top, rect.Width(), rect.Height());
    x11::FillRect(ToFlColor(Brush.Color), left, top, rect.Width(), rect.Height());
    const std::string_view shown = Visible(rect, x, text);
    if (!shown.empty()) {
        ToUtf8(shown, utf8_);
        const TFlFont& font = CurrentFont();
        x11::Text(ToFlColor(Font.Color), font.Face, font.Size, utf8_.data(), static_cast<int>(utf8_.size()),
                  x + originX_, y + originY_);
    }
    x11::PopClip();
}

void TFltkCanvas::FrameRect(const vcl::TRect& rect) {
    x11::FrameRect(ToFlColor(Brush.Color), rect.Left + originX_, rect.Top + originY_, rect.Width(), rect.Height());
}

void TFltkCanvas::DrawFocusRect(const vcl::TRect& rect) {
    x11::DottedFrame(ToFlColor(vcl::clWindowText), rect.Left + originX_, rect.Top + originY_, rect.Width(),
                     rect.Height());
}

void TFltkCanvas::Line(int x1, int y1, int x2, int y2) {
    x11::Line(ToFlColor(Pen.Color), std::max(1, Pen.Width), x1 + originX_, y1 + originY_, x2 + originX_, y2 + originY_);
}

int TFltkCanvas::TextWidth(std::string_view text) const {
    const TFlFont& font = CurrentFont();
    const std::string_view measured = text.substr(0, std::min(text.size(), kMeasuredBytes));
    ToUtf8(measured, utf8_);
    const long long width = x11::TextWidth(font.Face, font.Size, utf8_.data(), static_cast<int>(utf8_.size()));
    if (measured.size() == text.size()) return static_cast<int>(width);
    const long long scaled = width * static_cast<long long>(text.size() / measured.size());
    return static_cast<int>(std::min<long long>(scaled, INT_MAX));
}

int TFltkCanvas::TextHeight(std::string_view) const {
    const TFlFont& font = CurrentFont();
    return x11::LineHeight(font.Face, font.Size);
}

}  // namespace vcl_fltk
