// Colours and small palette pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/classes.h"

namespace vcl {

// A colour: 0 or more is explicit (red in the lowest byte, green next, blue third);
// a negative value names a system colour.
using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clMaroon = RGB(128, 0, 0);
inline constexpr TColor clGreen = RGB(0, 128, 0);
inline constexpr TColor clOlive = RGB(128, 128, 0);
inline constexpr TColor clNavy = RGB(0, 0, 128);
inline constexpr TColor clPurple = RGB(128, 0, 128);
inline constexpr TColor clTeal = RGB(0, 128, 128);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clSilver = RGB(192, 192, 192);
inline constexpr TColor clRed = RGB(255, 0, 0);
inline constexpr TColor clLime = RGB(0, 255, 0);
inline constexpr TColor clYellow = RGB(255, 255, 0);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clFuchsia = RGB(255, 0, 255);
inline constexpr TColor clAqua = RGB(0, 255, 255);
inline constexpr TColor clWhite = RGB(255, 255, 255);

// The standard 16-colour palette, in the order of the class library's 16-colour pictures.
inline constexpr std::array<TColor, 16> kStandardPalette = {
    clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
    clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite};

// A 16-colour picture: each pixel is an index into Palette, rows from the top.
struct TBitmap {
    int Width = 0;
    int Height = 0;
    std::array<TColor, 16> Palette = kStandardPalette;
    std::vector<std::uint8_t> Pixels;  // Width * Height palette indices

    TBitmap() = default;
    TBitmap(int width, int height, std::uint8_t fill = 0);
    std::uint8_t Pixel(int x, int y) const { return Pixels.at(static_cast<std::size_t>(y * Width + x)); }
    void SetPixel(int x, int y, std::uint8_t index) { Pixels.at(static_cast<std::size_t>(y * Width + x)) = index; }
    // Writes a 4-bit Windows bitmap file; EInOutError on failure.
    void SaveToFile(const std::string& path) const;
    friend bool operator==(const TBitmap&, const TBitmap&) = default;
};

// ---- System colours ---------------------------------------------------------------------
// A system colour names the colour of a screen element rather than a colour: 0x80000000
// with the element's Windows COLOR_* index in the low byte. ColorToRGB gives the real one.

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index)); }

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);

// The colour to render: an explicit colour as it is (its low three bytes), a system colour
// by the classic Windows scheme (grey buttons, white windows, navy selection). A negative
// value that names no known element renders black.
TColor ColorToRGB(TColor color);

// ---- Canvas -----------------------------------------------------------------------------
// A drawing surface: a font and a brush, and the operations a grid draws with. A window
// backend's canvas draws into a window; TRecordingCanvas keeps what was drawn, for tests
// and the terminal.

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

using TFontCharset = Byte;
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;

// The font of a form or control. Height is in pixels: a negative value is the height of
// the characters themselves, a positive one the height of the character cell.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;
    TFontStyles Style;
    TFontCharset Charset = DEFAULT_CHARSET;
    friend bool operator==(const TFont&, const TFont&) = default;
};

struct TBrush {
    TColor Color = clWhite;
};

// What lines are drawn with.
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }

class TCanvas {
public:
    virtual ~TCanvas() = default;
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont Font;
    TBrush Brush;
    TPen Pen;

    // Fills the rectangle with the brush colour.
    virtual void FillRect(const TRect& rect) = 0;
    // Fills the rectangle with the brush colour and writes the text (Windows-1252) at
    // (x, y) in the font colour, clipped to the rectangle.
    virtual void TextRect(const TRect& rect, int x, int y, std::string_view text) = 0;
    // Draws the outline of the rectangle, one pixel wide, in the brush colour.
    virtual void FrameRect(const TRect& rect) = 0;
    // Marks the rectangle as the one with the keyboard focus (a dotted frame in the font
    // colour).
    virtual void DrawFocusRect(const TRect& rect) = 0;
    // Where the next line starts; LineTo draws from there to (x, y) with the pen, the end
    // point excluded, and moves there.
    void MoveTo(int x, int y) noexcept {
        penX_ = x;
        penY_ = y;
    }
    void LineTo(int x, int y);

    // Text metrics in pixels. The default is a fixed-pitch model of the font, so a grid
    // can lay out cells without a screen; a window's canvas measures the real font.
    // Widths that would exceed the range of int are INT_MAX.
    virtual int TextWidth(std::string_view text) const;
    virtual int TextHeight(std::string_view text) const;

protected:
    // Draws one line with the pen.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;

private:
    int penX_ = 0;
    int penY_ = 0;
};

// One line drawn with LineTo (or a side of FrameRect).
struct TCanvasLine {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    TColor Color = clBlack;
    friend bool operator==(const TCanvasLine&, const TCanvasLine&) = default;
};

// What was last drawn into one rectangle.
struct TCanvasCell {
    TRect Rect;
    std::string Text;  // Windows-1252; empty after FillRect
    TColor FontColor = clWindowText;
    TColor BrushColor = clWhite;
    int TextX = 0;      // where the text starts, and how wide it is, in pixels
    int TextY = 0;
    int TextWidth = 0;
    bool Focused = false;  // DrawFocusRect marked it
};

// A canvas that draws nothing and records, per rectangle drawn into, what a user would see
// there: the last text with its font colour and the brush colour. Drawings are kept in
// one flat array in drawing order, reused from paint to paint, so recording a cell costs
// no allocation once the array has grown; a rectangle drawn again right after itself (a
// cell repainted by a handler) updates its record in place.
class TRecordingCanvas : public TCanvas {
public:
    void FillRect(const TRect& rect) override;
    void TextRect(const TRect& rect, int x, int y, std::string_view text) override;
    // Recorded as four lines.
    void FrameRect(const TRect& rect) override;
    void DrawFocusRect(const TRect& rect) override;

    // What was last drawn into the rectangle, or null when nothing was. Valid until the
    // next drawing.
    const TCanvasCell* CellAt(const TRect& rect) const;
    // Every rectangle drawn into, once with its last drawing, top to bottom, left to right.
    std::vector<TCanvasCell> Cells() const;
    // The lines drawn, in drawing order.
    const std::vector<TCanvasLine>& Lines() const noexcept { return lines_; }
    // Forgets what was drawn, to start a new paint (keeping the storage).
    void Clear() noexcept {
        count_ = 0;
        lines_.clear();
    }

protected:
    void Line(int x1, int y1, int x2, int y2) override;

private:
    TCanvasCell& Record(const TRect& rect);

    std::vector<TCanvasLine> lines_;

    std::vector<TCanvasCell> cells_;  // the first count_ are this paint's
    std::size_t count_ = 0;
};

}  // namespace vcl
