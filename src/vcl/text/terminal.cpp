/*
 * Turns a grid of text cells into terminal lines. Column widths come from the grid or from each
 * column's longest text, and each cell is padded or cut while still single-byte, then converted to
 * UTF-8, optionally wrapped in 24-bit colour escapes. GridFromCanvas rebuilds such a grid from
 * what a recording canvas holds at a layout's cell rectangles, and RenderGridText chains that
 * through PaintedScreen for a TDBGrid's last paint. StripEscapes removes escape sequences again,
 * and ColorWanted decides from the stream and environment whether colour is written.
 */
#include "vcl/text/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vcl/dbgrids.h"
#include "vcl/sysutils.h"

namespace vcl {

namespace {

constexpr char kEsc = '\x1b';
constexpr const char* kReset = "\x1b[0m";

std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // Tab through carriage return become a blank, and every other byte IsControlByte reports
        // becomes '?', so no cell text can emit an escape.
        if (vcl::IsControlByte(b)) c = (b >= '\t' && b <= '\r') ? ' ' : '?';
    }
    return out;
}

// Single-byte text has one character per byte, so width is counted on it before it
// becomes UTF-8.
std::string Fit(std::string_view text, int width, bool rightAlign) {
    const auto w = static_cast<std::size_t>(std::max(0, width));
    std::string s = Printable(text);
    // Right-aligned text keeps its end: "12345" in width 3 gives "345"; left-aligned gives "123".
    if (s.size() > w) s = rightAlign ? s.substr(s.size() - w) : s.substr(0, w);  // clipped as drawn
    const std::string pad(w - s.size(), ' ');
    return Win1252ToUtf8(rightAlign ? pad + s : s + pad);
}

void AppendColor(std::string& out, int layer, TColor color) {
    const TColor rgb = ColorToRGB(color);
    out += kEsc;
    // The low byte of the RGB value is red, then green, then blue, giving "ESC[38;2;r;g;bm" for
    // the font and 48 for the brush.
    out += '[' + std::to_string(layer) + ";2;" + std::to_string(rgb & 0xFF) + ';' + std::to_string((rgb >> 8) & 0xFF) +
           ';' + std::to_string((rgb >> 16) & 0xFF) + 'm';
}

std::size_t ColumnCount(const TTextGrid& grid) {
    std::size_t n = grid.ColWidths.size();
    // A row longer than ColWidths adds columns, which get -1 below and so are measured.
    for (const auto& row : grid.Rows) n = std::max(n, row.size());
    return n;
}

std::vector<int> ColumnWidths(const TTextGrid& grid) {
    std::vector<int> widths(ColumnCount(grid), -1);
    std::copy(grid.ColWidths.begin(), grid.ColWidths.end(), widths.begin());
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // A given non-negative width is kept even when a text is longer; Fit then cuts the text.
        if (widths[c] >= 0) continue;
        widths[c] = 0;
        for (const auto& row : grid.Rows)
            if (c < row.size()) widths[c] = std::max(widths[c], static_cast<int>(row[c].Text.size()));
    }
    return widths;
}

}  // namespace

std::vector<std::string> RenderLines(const TTextGrid& grid, TRenderMode mode) {
    const bool color = mode == TRenderMode::rmColor;
    const std::vector<int> widths = ColumnWidths(grid);
    const TTextCell blank;
    std::vector<std::string> lines;
    lines.reserve(grid.Rows.size());
    for (const auto& row : grid.Rows) {
        std::string line;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            // A short row is filled with a default blank cell so every line has all columns.
            const TTextCell& cell = c < row.size() ? row[c] : blank;
            if (c > 0) {
                if (color) line += kReset;  // the separator in the terminal's own colours
                line += '|';
            }
            if (color) {
                AppendColor(line, 38, cell.FontColor);
                AppendColor(line, 48, cell.BrushColor);
            }
            line += Fit(cell.Text, widths[c], cell.RightAlign);
        }
        if (color) line += kReset;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string RenderGrid(const TTextGrid& grid, TRenderMode mode) {
    std::string out;
    for (const std::string& line : RenderLines(grid, mode)) {
        out += line;
        out += '\n';
    }
    return out;
}

TTextGrid GridFromCanvas(const TRecordingCanvas& canvas, const TGridLayout& layout) {
    TTextGrid grid;
    if (layout.Columns.empty()) return grid;
    grid.ColWidths = layout.Chars;
    // The layout's Rows plus one more row, with index 0 up to Rows inclusive.
    grid.Rows.resize(static_cast<std::size_t>(layout.Rows + 1));
    for (int row = 0; row <= layout.Rows; ++row) {
        std::vector<TTextCell>& line = grid.Rows[static_cast<std::size_t>(row)];
        line.resize(layout.Columns.size());
        for (std::size_t col = 0; col < layout.Columns.size(); ++col) {
            const TCanvasCell* c = canvas.CellAt(layout.CellRect(static_cast<int>(col), row));
            // No recorded cell at that rectangle leaves the default blank cell.
            if (c == nullptr) continue;
            const int leftGap = c->TextX - c->Rect.Left;
            const int rightGap = c->Rect.Right - (c->TextX + c->TextWidth);
            // Right-aligned when the text sits nearer the right edge and fits: rect 0..100, TextX
            // 60, width 30 gives gaps 60 and 10, so right. A text overflowing the right edge stays
            // left-aligned.
            line[col] = TTextCell{c->Text, c->FontColor, c->BrushColor, !c->Text.empty() && rightGap >= 0 && leftGap > rightGap};
        }
    }
    return grid;
}

TTextGrid PaintedScreen(const TDBGrid& grid) { return GridFromCanvas(grid.Recorder(), grid.PaintedLayout()); }

std::string RenderGridText(const TDBGrid& grid, bool colour) {
    return RenderGrid(PaintedScreen(grid), colour ? TRenderMode::rmColor : TRenderMode::rmPlain);
}

std::string StripEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != kEsc) {
            out += text[i++];
            continue;
        }
        // After ESC, a '[' starts a control sequence; any other byte ends a two-character escape;
        // a trailing ESC is simply dropped.
        ++i;
        if (i < text.size() && text[i] == '[') {
            // Control sequence: parameters and intermediates up to a final byte @ to ~.
            for (++i; i < text.size() && !(text[i] >= '@' && text[i] <= '~'); ++i) {
            }
            if (i < text.size()) ++i;
        } else if (i < text.size()) {
            ++i;  // a two-character escape
        }
    }
    return out;
}

bool IsTerminal(std::FILE* file) { return file != nullptr && isatty(fileno(file)) == 1; }

bool ColorWanted(std::FILE* file) {
    const char* noColor = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    // NO_COLOR set to an empty string counts as unset.
    return IsTerminal(file) && (noColor == nullptr || *noColor == '\0') && !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace vcl
