// Recorded grid cells as lines of terminal text, with or without 24-bit colours.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/graphics.h"

namespace vcl {

struct TTextCell {
    std::string Text;  // Windows-1252
    TColor FontColor = clWindowText;
    TColor BrushColor = clWindow;
    bool RightAlign = false;
};

struct TTextGrid {
    // Width of each column in characters. A column without a width here (or with a
    // negative one) is as wide as its longest text.
    std::vector<int> ColWidths;
    // Rows of cells; a short row is filled with blank cells.
    std::vector<std::vector<TTextCell>> Rows;
};

enum class TRenderMode { rmPlain, rmColor };

// One UTF-8 line per row: each cell padded or cut to its column width (counted in
// characters), columns separated by '|'. In colour mode each cell is written in its font
// and brush colours and the line ends with a colour reset. Control characters in a text
// are shown as '?' (blanks for tabs and line breaks), so no text can steer the terminal.
std::vector<std::string> RenderLines(const TTextGrid& grid, TRenderMode mode);
// The same lines, each ending in '\n'.
std::string RenderGrid(const TTextGrid& grid, TRenderMode mode);

class TDBGrid;
struct TGridLayout;

// The cells of a grid layout as the canvas recorded them: their text and colours, columns
// as wide as the layout's characters, a text that stands nearer the right edge of its
// rectangle aligned right. Cells nothing was drawn into stay blank.
TTextGrid GridFromCanvas(const TRecordingCanvas& canvas, const TGridLayout& layout);
// What the grid's last Paint left on its recording canvas: the title row, then the data
// rows, each cell with its text and colours; the column widths are the fields' DisplayWidth.
TTextGrid PaintedScreen(const TDBGrid& grid);
// The grid's last paint as terminal text (UTF-8), one line per row, columns as wide as
// their fields' DisplayWidth; with colour, each cell in its font and brush colours as
// 24-bit escapes (system colours by ColorToRGB).
std::string RenderGridText(const TDBGrid& grid, bool colour);

// The text without terminal escape sequences.
std::string StripEscapes(std::string_view text);

bool IsTerminal(std::FILE* file);
// Whether to write colours to this stream: it is a terminal, NO_COLOR is not set and
// TERM is not "dumb".
bool ColorWanted(std::FILE* file);

}  // namespace vcl
