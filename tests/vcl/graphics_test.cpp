/*
 * Tests colours and the recording canvas. It checks how vcl::ColorToRGB maps system colours,
 * explicit colours and unnamed negative values to RGB, and the canvas's default font and brush. It
 * also checks that TextRect and FillRect leave one recorded cell per rectangle, with the last
 * drawing winning, and how cells are found by rectangle and listed. The last test covers the
 * fixed-pitch text metrics.
 */
#include <gtest/gtest.h>

#include "vcl/graphics.h"

namespace {

using vcl::TRecordingCanvas;
using vcl::TColor;
using vcl::TRect;

TEST(ColorTest, SystemColoursAreNegativeAndRenderByTheClassicScheme) {
    // System colours carry the top bit, which makes them negative as TColor values, as the
    // clInfoBk check relies on.
    EXPECT_EQ(vcl::clBtnFace, static_cast<TColor>(0x8000000F));
    EXPECT_EQ(vcl::clWindow, static_cast<TColor>(0x80000005));
    EXPECT_LT(vcl::clInfoBk, 0);
    struct Case { TColor color; TColor rgb; };
    // Each screen element maps to one fixed colour, an explicit colour loses its flag byte, and a
    // negative value that names no element gives black.
    const Case cases[] = {
        {vcl::clBtnFace, vcl::RGB(192, 192, 192)},  {vcl::clWindow, vcl::clWhite},
        {vcl::clWindowText, vcl::clBlack},          {vcl::clHighlight, vcl::clNavy},
        {vcl::clHighlightText, vcl::clWhite},       {vcl::clBtnText, vcl::clBlack},
        {vcl::clGrayText, vcl::clGray},             {vcl::clBtnShadow, vcl::clGray},
        {vcl::clBtnHighlight, vcl::clWhite},        {vcl::clInfoBk, vcl::RGB(255, 255, 225)},
        {vcl::clActiveCaption, vcl::clNavy},        {vcl::clScrollBar, vcl::clSilver},
        // explicit colours stand for themselves, without their flag byte
        {vcl::clRed, vcl::clRed},                   {vcl::RGB(1, 2, 3), vcl::RGB(1, 2, 3)},
        {0x02000000 | vcl::RGB(10, 20, 30), vcl::RGB(10, 20, 30)},
        // negative values that name no screen element
        {-1, vcl::clBlack},                         {vcl::SystemColor(99), vcl::clBlack},
    };
    // std::hex prints the failing colour in hex, where the flag bits are readable.
    for (const Case& c : cases) EXPECT_EQ(vcl::ColorToRGB(c.color), c.rgb) << std::hex << c.color;
}

TEST(CanvasTest, FontAndBrushStartWithTheClassLibraryDefaults) {
    TRecordingCanvas canvas;
    EXPECT_EQ(canvas.Font, vcl::TFont{});
    EXPECT_EQ(canvas.Font.Color, vcl::clWindowText);
    EXPECT_TRUE(canvas.Font.Style.Empty());
    // The brush starts as clWhite itself, not as the system colour clWindow.
    EXPECT_EQ(canvas.Brush.Color, vcl::clWhite);
}

TEST(CanvasTest, ACellDrawnTwiceShowsTheLastDrawing) {
    TRecordingCanvas canvas;
    const TRect r = vcl::Rect(10, 20, 90, 38);
    canvas.Font.Color = vcl::clWindowText;
    canvas.Brush.Color = vcl::clWindow;
    canvas.TextRect(r, 12, 22, "Alpha");
    canvas.Brush.Color = vcl::clRed;  // a colour rule repaints the same cell
    // Drawing the same rectangle again replaces its cell instead of adding one, and takes the
    // current brush.
    canvas.TextRect(r, 12, 22, "Alpha");

    const vcl::TCanvasCell* cell = canvas.CellAt(r);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Text, "Alpha");
    EXPECT_EQ(cell->BrushColor, vcl::clRed);
    EXPECT_EQ(cell->FontColor, vcl::clWindowText);
    EXPECT_EQ(cell->Rect, r);
    EXPECT_EQ(canvas.Cells().size(), 1u);

    canvas.Font.Color = vcl::clYellow;
    // FillRect empties the cell's text and keeps its brush colour.
    canvas.FillRect(r);
    EXPECT_EQ(canvas.CellAt(r)->Text, "") << "a fill covers the text";
    EXPECT_EQ(canvas.CellAt(r)->BrushColor, vcl::clRed);
}

TEST(CanvasTest, CellsAreFoundByRectangleAndReadInReadingOrder) {
    TRecordingCanvas canvas;
    const TRect a = vcl::Rect(0, 0, 50, 18), b = vcl::Rect(51, 0, 100, 18), c = vcl::Rect(0, 19, 50, 37);
    canvas.TextRect(c, 2, 21, "c");
    canvas.TextRect(b, 53, 2, "b");
    canvas.TextRect(a, 2, 2, "first a");
    canvas.TextRect(b, 53, 2, "b");
    canvas.TextRect(a, 2, 2, "a");  // drawn again after others: the later drawing counts
    // CellAt matches the exact rectangle: one pixel taller than a finds nothing.
    EXPECT_EQ(canvas.CellAt(vcl::Rect(0, 0, 50, 19)), nullptr) << "another rectangle";
    ASSERT_NE(canvas.CellAt(a), nullptr);
    EXPECT_EQ(canvas.CellAt(a)->Text, "a");

    std::string order;
    // Cells() lists cells top to bottom, then left to right, whatever the drawing order: c was
    // drawn first but comes last.
    for (const auto& cell : canvas.Cells()) order += cell.Text;
    EXPECT_EQ(order, "abc") << "reading order: top to bottom, left to right, each once";

    // Clear starts a new paint, dropping every recorded cell.
    canvas.Clear();
    EXPECT_TRUE(canvas.Cells().empty());
    EXPECT_EQ(canvas.CellAt(c), nullptr);
    canvas.TextRect(c, 2, 21, "new paint");
    EXPECT_EQ(canvas.CellAt(c)->Text, "new paint");
    EXPECT_EQ(canvas.Cells().size(), 1u) << "a new paint keeps nothing of the last";
}

TEST(CanvasTest, TextMetricsAreFixedPitchAndFollowTheFont) {
    TRecordingCanvas canvas;
    const int one = canvas.TextWidth("0");
    EXPECT_GT(one, 0);
    // Width counts bytes as characters: the single byte \xFC counts as one, so six characters give
    // six widths.
    EXPECT_EQ(canvas.TextWidth("M\xFCller"), 6 * one);
    EXPECT_EQ(canvas.TextWidth(""), 0);
    // The text height is the magnitude of the negative Font.Height, for the default font as for
    // -26 below.
    EXPECT_EQ(canvas.TextHeight("x"), -vcl::TFont{}.Height);
    canvas.Font.Height = -26;
    EXPECT_GT(canvas.TextWidth("0"), one);
    EXPECT_EQ(canvas.TextHeight("x"), 26);
}

}  // namespace
