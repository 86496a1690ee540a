// Terminal text as a backend of the class library: a grid of character cells, forms and
// their controls drawn into it, and a widget set whose handles tell a terminal program
// that a form must be drawn again.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/forms.h"
#include "vcl/widgetset.h"

namespace vcl {

// A rectangle of character cells: column, row, and size in cells.
struct TCellRect {
    int Col = 0;
    int Row = 0;
    int Cols = 0;
    int Rows = 0;
    friend bool operator==(const TCellRect&, const TCellRect&) = default;
};

// Pixels per character cell when a form is drawn as text. Controls on the package's
// windows are laid out in rows 24 pixels apart, so each row lands on its own line.
inline constexpr int kCellWidthPx = 8;
inline constexpr int kCellHeightPx = 24;

// The cells whose larger part a pixel rectangle covers (at least one cell each way):
// where a control's contents go.
TCellRect InnerCells(int left, int top, int width, int height);
// Every cell a pixel rectangle touches: where a thin frame line goes.
TCellRect OuterCells(int left, int top, int width, int height);

// A grid of character cells, each holding one glyph, drawn into and read back as UTF-8
// text. Drawing outside the clip rectangle is ignored.
class TTextCanvas {
public:
    TTextCanvas(int cols, int rows);
    int Cols() const noexcept { return cols_; }
    int Rows() const noexcept { return rows_; }
    void SetClip(const TCellRect& clip) { clip_ = clip; }

    // One glyph, given as UTF-8.
    void PutGlyph(int col, int row, std::string_view utf8);
    // Windows-1252 text in a field of `width` cells: padded with blanks, or cut with an
    // ellipsis in its last cell when it does not fit. Control characters show as '?'.
    void PutText(int col, int row, std::string_view text, int width);
    // Text centred in a field of `width` cells.
    void PutCentred(int col, int row, std::string_view text, int width);
    void FillBlank(const TCellRect& r);
    void DrawFrame(const TCellRect& r);
    // One line per row, each ending in a line feed.
    std::string Text() const;

private:
    bool Inside(int col, int row) const;

    int cols_;
    int rows_;
    TCellRect clip_;
    std::vector<std::string> cells_;
};

// The form as terminal text (UTF-8): a frame with the caption and border icons, and each
// visible control at its place, graphic controls first, then windowed ones, each in
// creation order. One column is kCellWidthPx pixels, one line kCellHeightPx pixels.
// A hidden form is drawn as it would look when shown. A grid shows its last paint.
std::string RenderFormText(const TForm& form);

// The cells a control covers when its form is drawn as text.
TCellRect ControlCells(const TControl& control);

// The terminal's widget set: a terminal shows a form by drawing it again as a whole, so
// its handles only count what changed; a program redraws a form whose count moved.
class TTextWidgetSet : public TWidgetSet {
public:
    std::unique_ptr<THandle> CreateFormHandle(TForm& form) override;
    std::unique_ptr<THandle> CreateControlHandle(TControl& control, THandle& form) override;
    // Changes that reached the form or any of its controls since its handle was made;
    // 0 for a form without a handle from this widget set.
    static long Changes(const TForm& form);
};

}  // namespace vcl
