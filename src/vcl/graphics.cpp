/*
 * Writes 16-colour pictures as 4-bit BMP files, maps system colours to real ones through a fixed
 * classic scheme, and implements a canvas that records drawings instead of rendering them. The
 * recording canvas keeps one record per rectangle drawing in a reused array and keeps its lines in
 * a second list. FrameRect and LineTo both end in Line, so a frame is kept as four lines. Text
 * metrics come from a fixed-pitch model built from the font height alone.
 */
#include "vcl/graphics.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <tuple>

#include "vcl/sysutils.h"

namespace vcl {

TBitmap::TBitmap(int width, int height, std::uint8_t fill)
    : Width(width), Height(height), Pixels(static_cast<std::size_t>(width * height), fill) {}

namespace {
// Little-endian, low byte first; Put32 builds on it, so 0x11223344 appends 44 33 22 11.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, unsigned v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
}  // namespace

void TBitmap::SaveToFile(const std::string& path) const {
    // Two 4-bit pixels per byte, rounded up, then padded to a multiple of four: width 5 needs 3
    // bytes and is stored as 4; width 9 needs 5 and is stored as 8.
    const unsigned rowBytes = static_cast<unsigned>(((Width + 1) / 2 + 3) / 4 * 4);
    const unsigned imageSize = rowBytes * static_cast<unsigned>(Height);
    // File header 14 bytes, info header 40, palette 16 entries of 4 bytes: pixel data starts at
    // byte 118.
    const unsigned offset = 14 + 40 + 16 * 4;
    std::string out;
    out += "BM";
    Put32(out, offset + imageSize);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<unsigned>(Width));
    Put32(out, static_cast<unsigned>(Height));
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, imageSize);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 16);
    Put32(out, 16);
    for (TColor c : Palette) {  // stored blue, green, red, reserved
        out += static_cast<char>((c >> 16) & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
        out += '\0';
    }
    for (int y = Height - 1; y >= 0; --y) {  // bottom row first
        std::string row(rowBytes, '\0');
        for (int x = 0; x < Width; ++x) {
            // Only an index's low four bits are kept, and even columns take the high nibble, so
            // indices 3 and 5 at x 0 and 1 make the byte 0x35; padding bytes stay zero.
            const auto v = static_cast<unsigned char>(Pixel(x, y) & 0x0F);
            row[static_cast<std::size_t>(x / 2)] |= static_cast<char>(x % 2 == 0 ? v << 4 : v);
        }
        out += row;
    }
    // The unique_ptr closes the file on every path, the throw included; a failed open and a short
    // write both raise EInOutError.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(MapPath(path).c_str(), "wb"), &std::fclose);
    if (!f || std::fwrite(out.data(), 1, out.size(), f.get()) != out.size())
        throw EInOutError("Cannot write " + path);
}

}  // namespace vcl

// ---- System colours and the canvas ------------------------------------------------------

namespace vcl {

namespace {
// The classic Windows scheme, by COLOR_* index.
constexpr std::array<TColor, 25> kClassicScheme = {
    RGB(192, 192, 192),  // scroll bar
    RGB(0, 128, 128),    // desktop
    RGB(0, 0, 128),      // active caption
    RGB(128, 128, 128),  // inactive caption
    RGB(192, 192, 192),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(128, 128, 128),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(192, 192, 192),  // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(0, 0, 0),        // 3D dark shadow
    RGB(192, 192, 192),  // 3D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
};
}  // namespace

TColor ColorToRGB(TColor color) {
    // A negative value must be the high bit plus an index byte: clBtnFace gives entry 15, while -1
    // sets bits inside 0x7FFFFF00 and gives black, as does an index of 25 or more.
    if (color >= 0) return color & 0xFFFFFF;
    const auto bits = static_cast<std::uint32_t>(color);
    const std::uint32_t index = bits & 0xFF;
    if ((bits & 0x7FFFFF00u) != 0 || index >= kClassicScheme.size()) return clBlack;
    return kClassicScheme[index];
}

TCanvasCell& TRecordingCanvas::Record(const TRect& rect) {
    // A rectangle drawn right after itself reuses its record; otherwise the next slot is taken,
    // and the array grows only when all its slots are in use this paint.
    if (count_ > 0 && cells_[count_ - 1].Rect == rect) return cells_[count_ - 1];
    if (count_ == cells_.size()) cells_.emplace_back();
    TCanvasCell& c = cells_[count_++];
    c.Rect = rect;
    return c;
}

void TRecordingCanvas::FillRect(const TRect& rect) {
    TCanvasCell& c = Record(rect);
    c.Text.clear();
    c.FontColor = Font.Color;
    c.BrushColor = Brush.Color;
    c.TextX = rect.Left;
    c.TextY = rect.Top;
    c.TextWidth = 0;
    c.Focused = false;
}

void TRecordingCanvas::FrameRect(const TRect& rect) {
    // The brush colour is swapped into the pen for the four sides and the pen is restored after;
    // the right and bottom sides sit one pixel inside, because the rectangle excludes them.
    const TColor pen = Pen.Color;
    Pen.Color = Brush.Color;
    MoveTo(rect.Left, rect.Top);
    LineTo(rect.Right - 1, rect.Top);
    LineTo(rect.Right - 1, rect.Bottom - 1);
    LineTo(rect.Left, rect.Bottom - 1);
    LineTo(rect.Left, rect.Top);
    Pen.Color = pen;
}

void TRecordingCanvas::DrawFocusRect(const TRect& rect) { Record(rect).Focused = true; }

void TRecordingCanvas::Line(int x1, int y1, int x2, int y2) { lines_.push_back({x1, y1, x2, y2, Pen.Color}); }

void TRecordingCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text) {
    TCanvasCell& c = Record(rect);
    c.Text.assign(text);
    c.FontColor = Font.Color;
    c.BrushColor = Brush.Color;
    c.TextX = x;
    c.TextY = y;
    c.TextWidth = TextWidth(text);
    c.Focused = false;
}

const TCanvasCell* TRecordingCanvas::CellAt(const TRect& rect) const {
    // Searched from the end, so the latest of several records for one rectangle wins.
    for (std::size_t i = count_; i > 0; --i)
        if (cells_[i - 1].Rect == rect) return &cells_[i - 1];
    return nullptr;
}

std::vector<TCanvasCell> TRecordingCanvas::Cells() const {
    // Reading order, and for one rectangle the last drawing first, so that it is kept.
    std::vector<std::size_t> order(count_);
    for (std::size_t i = 0; i < count_; ++i) order[i] = i;
    auto key = [this](std::size_t i) {
        const TRect& r = cells_[i].Rect;
        return std::make_tuple(r.Top, r.Left, r.Bottom, r.Right);
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Equal rectangles put the later drawing first, and the loop below keeps the first of each
        // run: records 0 and 3 for one rectangle sort as 3, 0, and record 3 is kept.
        return key(a) != key(b) ? key(a) < key(b) : a > b;
    });
    std::vector<TCanvasCell> all;
    for (std::size_t i : order)
        if (all.empty() || !(all.back().Rect == cells_[i].Rect)) all.push_back(cells_[i]);
    return all;
}

namespace {
int FontPixels(const TFont& font) { return std::max(1, font.Height < 0 ? -font.Height : font.Height); }
}  // namespace

void TCanvas::LineTo(int x, int y) {
    Line(penX_, penY_, x, y);
    MoveTo(x, y);
}

int TCanvas::TextWidth(std::string_view text) const {
    // An average character is about 8/13 of the font height wide.
    const long long charWidth = std::max(1, (FontPixels(Font) * 8 + 6) / 13);
    const long long width = charWidth * static_cast<long long>(std::min<std::size_t>(text.size(), INT_MAX));
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

int TCanvas::TextHeight(std::string_view) const { return FontPixels(Font); }

}  // namespace vcl
