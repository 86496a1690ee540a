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

// Into a buffer kept from text to text; plain ASCII, the most of a grid's texts, as it is.
void ToUtf8(std::string_view win1252, std::string& out) {
    const bool ascii = std::all_of(win1252.begin(), win1252.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        out.assign(win1252);
    else
        out = vcl::Win1252ToUtf8(win1252);
}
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
    x11::FillRect(ToFlColor(Brush.Color), left, top, rect.Width(), rect.Height());
    const std::string_view shown = Visible(rect, x, text);
    if (shown.empty()) return;
    // A text that lies wholly inside its cell needs no clip (setting one costs the most);
    // one short enough even in its widest characters needs no measuring either.
    const long long room = static_cast<long long>(rect.Right) - x;
    const bool inside = x >= rect.Left && y >= rect.Top && y + TextHeight(shown) <= rect.Bottom &&
                        (static_cast<long long>(shown.size()) * WidestCharacter() <= room || TextWidth(shown) <= room);
    if (!inside) x11::PushClip(left, top, rect.Width(), rect.Height());
    ToUtf8(shown, utf8_);
    const TFlFont& font = CurrentFont();
    x11::Text(ToFlColor(Font.Color), font.Face, font.Size, utf8_.data(), static_cast<int>(utf8_.size()),
              x + originX_, y + originY_);
    if (!inside) x11::PopClip();
}

void TFltkCanvas::FrameRect(const vcl::TRect& rect) {
    x11::FrameRect(ToFlColor(Brush.Color), rect.Left + originX_, rect.Top + originY_, rect.Width(), rect.Height());
}

void TFltkCanvas::DrawFocusRect(const vcl::TRect& rect) {
    // In the text colour, which stands out against the cell's background.
    x11::DottedFrame(ToFlColor(Font.Color), rect.Left + originX_, rect.Top + originY_, rect.Width(),
                     rect.Height());
}

void TFltkCanvas::Line(int x1, int y1, int x2, int y2) {
    x11::Line(ToFlColor(Pen.Color), std::max(1, Pen.Width), x1 + originX_, y1 + originY_, x2 + originX_, y2 + originY_);
}

int TFltkCanvas::TextWidth(std::string_view text) const {
    const TFlFont& font = CurrentFont();
    // A cell's text is measured for its alignment and again when it is drawn.
    if (measuredValid_ && text == measuredText_ && font == measuredFont_) return measuredWidth_;
    const std::string_view measured = text.substr(0, std::min(text.size(), kMeasuredBytes));
    ToUtf8(measured, utf8_);
    const long long width = x11::TextWidth(font.Face, font.Size, utf8_.data(), static_cast<int>(utf8_.size()));
    long long result = width;
    if (measured.size() != text.size()) result = std::min<long long>(width * static_cast<long long>(text.size() / measured.size()), INT_MAX);
    if (text.size() <= kMeasuredBytes) {
        measuredText_.assign(text);
        measuredFont_ = font;
        measuredWidth_ = static_cast<int>(result);
        measuredValid_ = true;
    }
    return static_cast<int>(result);
}

int TFltkCanvas::WidestCharacter() const {
    const TFlFont& font = CurrentFont();
    if (!(font == widestFont_) || widest_ < 0) {
        widestFont_ = font;
        widest_ = 0;
        // The widest of Windows-1252's printable characters, in this font.
        for (int c = 32; c < 256; ++c) {
            if (c == 127 || (c >= 0x80 && c < 0xA0)) continue;
            ToUtf8(std::string(1, static_cast<char>(c)), utf8_);
            widest_ = std::max(widest_, x11::TextWidth(font.Face, font.Size, utf8_.data(), static_cast<int>(utf8_.size())));
        }
        ++widest_;
    }
    return widest_;
}

int TFltkCanvas::TextHeight(std::string_view) const {
    const TFlFont& font = CurrentFont();
    if (!(font == heightFont_) || lineHeight_ < 0) {
        heightFont_ = font;
        lineHeight_ = x11::LineHeight(font.Face, font.Size);
    }
    return lineHeight_;
}

}  // namespace vcl_fltk
