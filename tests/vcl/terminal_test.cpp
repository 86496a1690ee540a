/*
 * Tests how grids become text for a terminal: rows of TTextCell in a TTextGrid are rendered by
 * RenderLines and RenderGrid either plain or with 24-bit colour escapes, StripEscapes turns the
 * coloured lines back into the plain ones, IsTerminal and ColorWanted check an output stream, and
 * GridFromCanvas rebuilds a grid from the text a TRecordingCanvas recorded. Single bytes above 127
 * in cell text appear in the output as two-byte UTF-8 sequences, and widths count characters, not
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "vcl/graphics.h"
#include "vcl/dbgrids.h"
#include "vcl/text/terminal.h"

namespace {

using vcl::TRenderMode;
using vcl::TTextCell;
using vcl::TTextGrid;

// Without further arguments a cell is window text on window colour and left-aligned.
TTextCell Cell(std::string text, vcl::TColor font = vcl::clWindowText, vcl::TColor brush = vcl::clWindow,
               bool right = false) {
    return TTextCell{std::move(text), font, brush, right};
}

TEST(TerminalTest, PlainCellsArePaddedAndCutByCharacters) {
    TTextGrid grid;
    grid.ColWidths = {5, 4};
    grid.Rows = {
        {Cell("M\xFCller"), Cell("12", vcl::clBlack, vcl::clWhite, true)},
        {Cell("\xC4rger"), Cell("12345", vcl::clBlack, vcl::clWhite, true)},
        {Cell("x")},  // a short row gets blank cells
    };
    // Cells are joined by '|' and each cell is padded or cut to its column's width in characters.
    const std::vector<std::string> lines = vcl::RenderLines(grid, TRenderMode::rmPlain);
    ASSERT_EQ(lines.size(), 3u);
    // The six-character name is cut to five; "12" is right-aligned in 4 with two blanks before it.
    EXPECT_EQ(lines[0], "M\xC3\xBClle|  12");
    // Right-aligned "12345" in a width of 4 keeps its last four characters, "2345".
    EXPECT_EQ(lines[1], "\xC3\x84rger|2345") << "right-aligned text is clipped on the left, as drawn";
    // The missing second cell is rendered as four blanks.
    EXPECT_EQ(lines[2], "x    |    ");
    // RenderGrid ends each line, the last one too, with "\n".
    EXPECT_EQ(vcl::RenderGrid(grid, TRenderMode::rmPlain), lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
}

TEST(TerminalTest, ColourCellsCarryTheirRgbColours) {
    TTextGrid grid;
    grid.ColWidths = {3, 2};
    grid.Rows = {{Cell("\xFC", vcl::clWindowText, vcl::clRed), Cell("b", vcl::clHighlightText, vcl::clHighlight)}};
    const std::string line = vcl::RenderLines(grid, TRenderMode::rmColor).at(0);
    // Each cell opens with a 38;2 foreground and a 48;2 background escape, pads inside its colours
    // and resets with ESC[0m before the separator.
    EXPECT_EQ(line,
              "\x1b[38;2;0;0;0m\x1b[48;2;255;0;0m\xC3\xBC  "
              "\x1b[0m|"
              "\x1b[38;2;255;255;255m\x1b[48;2;0;0;128mb "
              "\x1b[0m");
}

TEST(TerminalTest, StrippedColourOutputIsThePlainOutput) {
    // "Name" and the five-character word make column 0 five wide; "Betrag" makes column 1 six
    // wide, so "1,50" gets two trailing blanks.
    TTextGrid grid;  // no widths given: each column fits its longest text
    grid.Rows = {{Cell("Name"), Cell("Betrag")}, {Cell("Gr\xF6\xDF" "e", vcl::clBlue, vcl::clYellow), Cell("1,50")}};
    const std::vector<std::string> colour = vcl::RenderLines(grid, TRenderMode::rmColor);
    const std::vector<std::string> plain = vcl::RenderLines(grid, TRenderMode::rmPlain);
    ASSERT_EQ(colour.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(vcl::StripEscapes(colour[i]), plain[i]);
        EXPECT_TRUE(colour[i].ends_with("\x1b[0m")) << "every line resets its colours";
        EXPECT_EQ(plain[i].find('\x1b'), std::string::npos);
    }
    EXPECT_EQ(plain[1], "Gr\xC3\xB6\xC3\x9F" "e|1,50  ");
}

TEST(TerminalTest, ControlCharactersCannotReachTheTerminal) {
    TTextGrid grid;
    grid.Rows = {{Cell("a\tb\x1b[2Jc\x9D\r\n")}};
    // The tab shows as a space, ESC and byte 0x9D as '?', and CR LF breaks no line: the
    // 11-character cell ends in two blanks.
    EXPECT_EQ(vcl::RenderLines(grid, TRenderMode::rmPlain).at(0), "a b?[2Jc?  ");
}

// CSI sequences with or without parameters, two-byte escapes such as ESC 7, and a sequence cut off
// at the end are all removed; other bytes stay.
TEST(TerminalTest, StripEscapesRemovesEscapeSequencesOnly) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"\x1b[38;2;1;2;3mX\x1b[0m", "X"},
        {"plain \xC3\xBC", "plain \xC3\xBC"},
        {"\x1b[1;31mred\x1b[m and \x1b[Kmore", "red and more"},
        {"a\x1b" "7b", "ab"},
        {"cut\x1b", "cut"},
        {"cut\x1b[12;3", "cut"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::StripEscapes(c.in), c.out) << c.in;
}

TEST(TerminalTest, FilesAreNoTerminals) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(file);
    // A temporary file is a regular file, so it is no terminal and gets no colour; a null stream
    // gives false.
    EXPECT_FALSE(vcl::IsTerminal(file.get()));
    EXPECT_FALSE(vcl::ColorWanted(file.get()));
    EXPECT_FALSE(vcl::IsTerminal(nullptr));
}

TEST(TerminalTest, GridFromCanvasShowsWhatWasDrawnLast) {
    vcl::TRecordingCanvas canvas;
    // cw, the width of "0", turns character counts into canvas units.
    const int cw = canvas.TextWidth("0");
    // Two columns of 6 and 4 characters (plus a 4-pixel margin), a title row and a data
    // row; one rectangle outside the cells.
    const int x0 = 0, x1 = 6 * cw + 4, x2 = x1 + 4 * cw + 4;
    // Rows lie 20 units apart and each cell rectangle is 19 high, so row r spans r * 20 to r * 20
    // + 19.
    auto rect = [&](int left, int right, int row) { return vcl::Rect(left, row * 20, right, row * 20 + 19); };
    vcl::TGridLayout layout;
    layout.RowHeight = 19;
    layout.Rows = 1;
    layout.Columns = {rect(x0, x1, 0), rect(x1, x2, 0)};
    layout.Chars = {6, 4};
    canvas.Brush.Color = vcl::clBtnFace;
    canvas.TextRect(rect(x0, x1, 0), x0 + 2, 2, "Name");
    canvas.TextRect(rect(x1, x2, 0), x1 + 2, 2, "Wert");
    canvas.Brush.Color = vcl::clWindow;
    canvas.TextRect(rect(x0, x1, 1), x0 + 2, 22, "\xC4pfel");
    // Text drawn flush with the right margin marks the cell right-aligned, as checked below.
    canvas.TextRect(rect(x1, x2, 1), x2 - 2 - 2 * cw, 22, "12");
    canvas.Brush.Color = vcl::clLime;  // repainted by a colour rule
    // The same cell drawn again in lime replaces the first drawing.
    canvas.TextRect(rect(x1, x2, 1), x2 - 2 - 2 * cw, 22, "12");
    // A rectangle outside every column adds no cell.
    canvas.TextRect(vcl::Rect(500, 500, 600, 520), 502, 502, "not a cell");

    const TTextGrid grid = vcl::GridFromCanvas(canvas, layout);
    ASSERT_EQ(grid.Rows.size(), 2u);
    EXPECT_EQ(grid.ColWidths, (std::vector<int>{6, 4}));
    EXPECT_EQ(grid.Rows[1][1].BrushColor, vcl::clLime);
    EXPECT_TRUE(grid.Rows[1][1].RightAlign);
    EXPECT_FALSE(grid.Rows[1][0].RightAlign);
    // The five-character "pfel" word is padded to 6 and "12" is right-aligned in 4.
    EXPECT_EQ(vcl::RenderGrid(grid, TRenderMode::rmPlain), "Name  |Wert\n\xC3\x84pfel |  12\n");
    // An empty recording with an empty layout gives no rows.
    EXPECT_TRUE(vcl::GridFromCanvas(vcl::TRecordingCanvas{}, vcl::TGridLayout{}).Rows.empty());
}

}  // namespace
