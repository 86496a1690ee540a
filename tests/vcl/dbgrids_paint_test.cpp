// The data grid: what a paint shows, how it walks the dataset, the draw-cell event, the
// selected cell, lifetimes, and rendering as terminal text.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/db.h"
#include "vcl/dbgrids.h"
#include "db/dbtables.h"
#include "vcl/forms.h"
#include "vcl/text/formtext.h"
#include "vcl/text/terminal.h"

namespace {

using namespace vcl;

using Texts = std::vector<std::vector<std::string>>;

// Flattens a painted TTextGrid into rows of cell texts. Row 0 is the title row and the later rows
// are data rows in painted order, so tests can compare against plain string vectors.
Texts TextsOf(const TTextGrid& grid) {
    Texts texts;
    for (const auto& row : grid.Rows) {
        texts.emplace_back();
        for (const TTextCell& cell : row) texts.back().push_back(cell.Text);
    }
    return texts;
}

// A form with a dataset of five people, a data source and a grid showing them.
class GridTest : public ::testing::Test {
protected:
    // FormatSettings is reset before Build, so the currency and date texts the tests expect use
    // the default separators.
    void SetUp() override {
        FormatSettings = TFormatSettings{};
        Build();
    }
    void TearDown() override { FormatSettings = TFormatSettings{}; }

    // A new form with everything on it (the old one, if any, goes with what it owns).
    void Build() {
        // Assigning a new form frees the old one, so the raw pointers ds, source and grid are
        // valid only for the latest Build. Fields and records are added before Open, and the
        // source and grid are linked once the dataset is open.
        form = std::make_unique<TForm>(nullptr);
        ds = new TMemDataSet(form.get());
        source = new TDataSource(form.get());
        grid = new TDBGrid(form.get());
        ds->SetName("People");
        ds->AddFieldDef("Id", ftInteger);
        // The size of 8 becomes the Name column's width in characters, as ColWidths shows, unless
        // SetDisplayWidth overrides it.
        ds->AddFieldDef("Name", ftString, 8);
        ds->AddFieldDef("Amount", ftCurrency);
        ds->AddFieldDef("Born", ftDate);
        ds->AppendRecord({1LL, "Anna", 1234.5, "1980-05-17"});
        // Bert's empty birth date and Emil's empty amount check that Null paints as an empty cell.
        // The amounts -3.0 and 0.0 check how signs and zero are formatted.
        ds->AppendRecord({2LL, "Bert", -3.0, Null});
        ds->AppendRecord({3LL, "Cleo", 0.0, "1999-12-31"});
        ds->AppendRecord({4LL, "Dora", 99.99, "2001-01-01"});
        ds->AppendRecord({5LL, "Emil", Null, "2024-02-29"});
        ds->Open();
        source->SetDataSet(ds);
        grid->SetDataSource(source);
    }

    TField* F(const char* name) const { return ds->FieldByName(name); }
    // Paints, then reads back the recorded screen. An empty result means nothing was drawn at all,
    // not even titles.
    Texts Painted() {
        grid->Paint();
        return TextsOf(vcl::PaintedScreen(*grid));
    }

    // The form owns ds, source and grid. Tests that free one of them set the matching pointer to
    // nullptr themselves.
    std::unique_ptr<TForm> form;
    TMemDataSet* ds = nullptr;
    TDataSource* source = nullptr;
    TDBGrid* grid = nullptr;
};

// Checks the defaults of an unowned grid with no data source: TopRow starts at 1 and there are 10
// visible rows. The last check is on the fixture's grid, whose parent is the form that owns it.
TEST_F(GridTest, Defaults) {
    TDBGrid fresh(nullptr);
    EXPECT_EQ(fresh.DataSource(), nullptr);
    EXPECT_EQ(fresh.DataSet(), nullptr);
    EXPECT_EQ(fresh.FixedColor(), clBtnFace);
    EXPECT_LT(fresh.FixedColor(), 0) << "a system colour";
    EXPECT_EQ(fresh.Color(), clWindow);
    EXPECT_EQ(fresh.Font().Color, clWindowText);
    EXPECT_EQ(fresh.TopRow(), 1);
    EXPECT_EQ(fresh.VisibleRowCount(), 10);
    EXPECT_EQ(fresh.SelectedIndex(), 0);
    EXPECT_EQ(fresh.SelectedRow(), 0);
    EXPECT_EQ(fresh.SelectedField(), nullptr);
    EXPECT_FALSE(fresh.OnDrawDataCell);
    EXPECT_EQ(grid->Parent(), form.get()) << "a control on its owner form";
}

TEST_F(GridTest, TitlesWidthsAndColours) {
    F("Amount")->SetDisplayLabel("Betrag");
    F("Name")->SetDisplayWidth(12);
    // Display labels become the title texts, and display widths become column widths. In {11, 12,
    // 10, 10}, the 12 is the width set for Name.
    const Texts texts = Painted();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], (std::vector<std::string>{"Id", "Name", "Betrag", "Born"}));
    EXPECT_EQ(texts[1], (std::vector<std::string>{"1", "Anna", "1.234,50", "17.05.1980"}));
    EXPECT_EQ(texts[2], (std::vector<std::string>{"2", "Bert", "-3,00", ""}));
    EXPECT_EQ(texts[5], (std::vector<std::string>{"5", "Emil", "", "29.02.2024"}));

    // Title cells are drawn with FixedColor and the font colour, and are left-aligned even above
    // numeric columns. Data cells use Color and are aligned by field type.
    const TTextGrid screen = vcl::PaintedScreen(*grid);
    EXPECT_EQ(screen.ColWidths, (std::vector<int>{11, 12, 10, 10}));
    for (const TTextCell& title : screen.Rows[0]) {
        EXPECT_EQ(title.BrushColor, clBtnFace);
        EXPECT_EQ(title.FontColor, clWindowText);
        EXPECT_FALSE(title.RightAlign);
    }
    const TTextCell& plain = screen.Rows[2][1];
    EXPECT_EQ(plain.BrushColor, clWindow);
    EXPECT_EQ(plain.FontColor, clWindowText);
    EXPECT_TRUE(screen.Rows[2][0].RightAlign) << "numbers stand at the right";
    EXPECT_TRUE(screen.Rows[2][2].RightAlign);
    EXPECT_FALSE(screen.Rows[2][1].RightAlign);

    // The grid's own colours and font colour are what cells are drawn with.
    grid->SetFixedColor(clGray);
    grid->SetColor(clYellow);
    { vcl::TFont font = grid->Font(); font.Color = clNavy; grid->SetFont(font); }
    // The new colours appear only in the screen of a new paint; the earlier screen is not updated.
    grid->Paint();
    const TTextGrid recoloured = vcl::PaintedScreen(*grid);
    EXPECT_EQ(recoloured.Rows[0][3].BrushColor, clGray);
    EXPECT_EQ(recoloured.Rows[3][3].BrushColor, clYellow);
    EXPECT_EQ(recoloured.Rows[3][3].FontColor, clNavy);
}

// Columns are the visible fields in field-index order. Hiding Born drops its column, and
// SetIndex(0) moves Amount first. ColWidths follows the same order.
TEST_F(GridTest, HiddenFieldsAreSkippedAndColumnsFollowFieldOrder) {
    F("Born")->SetVisible(false);
    F("Amount")->SetIndex(0);
    Texts texts = Painted();
    EXPECT_EQ(texts[0], (std::vector<std::string>{"Amount", "Id", "Name"}));
    EXPECT_EQ(texts[4], (std::vector<std::string>{"99,99", "4", "Dora"}));
    EXPECT_EQ(vcl::PaintedScreen(*grid).ColWidths, (std::vector<int>{10, 11, 8}));

    // With every field hidden there are no columns, so not even the title row is produced.
    for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
    EXPECT_TRUE(Painted().empty()) << "no visible field: nothing to show";
}

// TopRow is the 1-based number of the first record shown. At most VisibleRowCount data rows are
// painted, and fewer when the data ends: top 4 with 3 rows over 5 records shows records 4 and 5. A
// TopRow past the end, or 0 rows, leaves only the titles.
TEST_F(GridTest, RowsRunFromTopRowAndStopAtTheEndOfTheData) {
    const struct {
        int top, visible;
        std::vector<std::string> ids;
    } cases[] = {
        {1, 10, {"1", "2", "3", "4", "5"}},
        {1, 3, {"1", "2", "3"}},
        {4, 3, {"4", "5"}},
        {5, 1, {"5"}},
        {6, 10, {}},
        {1, 0, {}},
        {-7, 2, {"1", "2"}},  // taken as 1
    };
    for (const auto& c : cases) {
        grid->SetTopRow(c.top);
        grid->SetVisibleRowCount(c.visible);
        const Texts texts = Painted();
        // The title row is always present, so texts[0] can be read even when no data row is
        // painted.
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0][0], "Id") << "titles are always there";
        std::vector<std::string> ids;
        for (std::size_t r = 1; r < texts.size(); ++r) ids.push_back(texts[r][0]);
        EXPECT_EQ(ids, c.ids) << "TopRow " << c.top << ", " << c.visible << " rows";
    }
}

// The paint moves the dataset's cursor onto each painted record, so a handler reads that record
// through the field. Afterwards it restores the cursor exactly, including the Bof and Eof flags.
// Bookmarks taken before and after the paint compare all three.
TEST_F(GridTest, EachRowIsDrawnOnItsRecordAndTheCursorIsPutBackExactly) {
    std::vector<std::string> seen;
    grid->OnDrawDataCell = [&](TObject*, const TRect&, TField* field, TGridDrawState) {
        // Only the Name column records an entry, so seen gets one "RecNo:Name" entry per painted
        // row.
        if (field->FieldName() == "Name") seen.push_back(IntToStr(field->DataSet()->RecNo()) + ":" + field->AsString());
    };
    // Where the cursor may stand when a paint begins, including on either edge.
    const struct {
        const char* name;
        std::function<void()> place;
    } places[] = {
        {"just opened", [&] { ds->First(); }},
        {"middle", [&] { ds->SetRecNo(3); }},
        {"past the end", [&] { ds->Last(); ds->Next(); }},
        {"on the last, not past it", [&] { ds->Last(); ds->Prior(); ds->Next(); }},
        {"before the start", [&] { ds->SetRecNo(2); ds->Prior(); ds->Prior(); }},
    };
    grid->SetVisibleRowCount(3);
    for (const auto& p : places) {
        p.place();
        grid->SetTopRow(2);  // after the move, which scrolls the current record into view
        // The bookmark holds the record and the Bof and Eof flags. For example, "past the end" has
        // Eof set, and the paint must leave it set.
        const TDataSet::TBookmark before = ds->GetBookmark();
        seen.clear();
        grid->Paint();
        EXPECT_EQ(seen, (std::vector<std::string>{"2:Bert", "3:Cleo", "4:Dora"})) << p.name;
        const TDataSet::TBookmark after = ds->GetBookmark();
        EXPECT_EQ(after.Record, before.Record) << p.name;
        EXPECT_EQ(after.Eof, before.Eof) << p.name;
        EXPECT_EQ(after.Bof, before.Bof) << p.name;
    }
    // Once the dataset is closed, GotoBookmark raises EDatabaseError, even for an empty bookmark.
    ds->Close();
    EXPECT_THROW(ds->GotoBookmark({}), EDatabaseError);
}

// With Born hidden, 5 records across 3 columns give 15 calls in row-major order, and title cells
// never reach the handler. Call i is row i/3+1, column i%3: i=7 is row 3, column 1, Cleo's Name.
TEST_F(GridTest, DrawDataCellIsCalledForEveryDataCellWithItsRectFieldAndState) {
    F("Born")->SetVisible(false);
    ds->SetRecNo(2);
    // With the cursor on record 2 and SelectedIndex 1, only the cell at row 2, column 1 carries
    // gdSelected.
    grid->SetSelectedIndex(1);
    struct Call {
        TObject* sender;
        TRect rect;
        TField* field;
        TGridDrawState state;
        int recNo;
    };
    std::vector<Call> calls;
    grid->OnDrawDataCell = [&](TObject* sender, const TRect& rect, TField* field, TGridDrawState state) {
        calls.push_back({sender, rect, field, state, ds->RecNo()});
    };
    grid->Paint();
    ASSERT_EQ(calls.size(), 15u) << "5 rows of 3 columns, no title cells";
    const TField* columns[] = {F("Id"), F("Name"), F("Amount")};
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        const int row = static_cast<int>(i / 3) + 1, col = static_cast<int>(i % 3);
        EXPECT_EQ(call.sender, grid);
        EXPECT_EQ(call.field, columns[col]);
        EXPECT_EQ(call.recNo, row);
        // PaintedCell takes (column, row), with row 0 being the titles. The rectangle given to the
        // handler must equal the one recorded for that cell.
        const TCanvasCell* drawn = grid->PaintedCell(col, row);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(call.rect, drawn->Rect) << "the rectangle the grid drew the cell in";
        const bool selected = row == 2 && col == 1;
        EXPECT_EQ(call.state.Contains(gdSelected), selected) << "row " << row << " col " << col;
        EXPECT_FALSE(call.state.Contains(gdFixed));
        EXPECT_FALSE(call.state.Contains(gdFocused));
    }
}

// SetSelectedField sets SelectedIndex to the field's visible column, 2 for Amount. SelectedRow
// follows the dataset's RecNo, here 3.
TEST_F(GridTest, SelectedCellIsDrawnInHighlightColours) {
    ds->SetRecNo(3);
    grid->SetSelectedField(F("Amount"));
    EXPECT_EQ(grid->SelectedIndex(), 2);
    EXPECT_EQ(grid->SelectedField(), F("Amount"));
    EXPECT_EQ(grid->SelectedRow(), 3);
    grid->Paint();
    const TTextGrid screen = vcl::PaintedScreen(*grid);
    for (std::size_t r = 1; r < screen.Rows.size(); ++r)
        for (std::size_t c = 0; c < screen.Rows[r].size(); ++c) {
            const bool selected = r == 3 && c == 2;
            EXPECT_EQ(screen.Rows[r][c].BrushColor, selected ? clHighlight : clWindow) << r << "," << c;
            EXPECT_EQ(screen.Rows[r][c].FontColor, selected ? clHighlightText : clWindowText) << r << "," << c;
        }

    // Selecting a row moves the dataset, as any data-aware control does.
    grid->SetSelectedRow(5);
    EXPECT_EQ(ds->RecNo(), 5);
    // An index past the last column is clamped to the last visible column, here Born at index 3.
    grid->SetSelectedIndex(99);
    EXPECT_EQ(grid->SelectedField(), F("Born")) << "beyond the last column: the last column";
    grid->Paint();
    EXPECT_EQ(vcl::PaintedScreen(*grid).Rows[5][3].BrushColor, clHighlight);

    // A hidden field, or nullptr, has no column, so selecting it throws EInvalidOperation. After
    // Close, SelectedRow reads 0 and SelectedField reads nullptr. Setting a row with the dataset
    // closed, or with no data source, raises EDatabaseError.
    F("Name")->SetVisible(false);
    EXPECT_THROW(grid->SetSelectedField(F("Name")), EInvalidOperation);
    EXPECT_THROW(grid->SetSelectedField(nullptr), EInvalidOperation);
    ds->Close();
    EXPECT_EQ(grid->SelectedRow(), 0);
    EXPECT_EQ(grid->SelectedField(), nullptr);
    EXPECT_THROW(grid->SetSelectedRow(1), EDatabaseError);
    grid->SetDataSource(nullptr);
    EXPECT_THROW(grid->SetSelectedRow(1), EDatabaseError);
}

TEST_F(GridTest, HandlerRepaintingWithOtherColoursShowsInThePaintedScreen) {
    // A colouring handler as an application writes it: negative amounts on red, and the
    // selected cell's text in red instead.
    ds->SetRecNo(2);
    grid->SetSelectedField(F("Amount"));
    // The handler changes the canvas colours and then calls DefaultDrawDataCell, which draws with
    // them. For the selected cell only the font turns red, so the highlight brush stays.
    grid->OnDrawDataCell = [&](TObject* sender, const TRect& rect, TField* field, TGridDrawState state) {
        auto* g = static_cast<TDBGrid*>(sender);
        if (field->FieldName() != "Amount" || field->IsNull() || field->AsFloat() >= 0) return;
        if (state.Contains(gdSelected))
            g->Canvas().Font.Color = clRed;
        else
            g->Canvas().Brush.Color = clRed;
        g->DefaultDrawDataCell(rect, field, state);
    };
    // This record is appended after Open. The next paint shows it as a sixth data row: -10,00 on a
    // red brush.
    ds->AppendRecord({6LL, "Fritz", -10.0, Null});
    grid->Paint();
    const TTextGrid screen = vcl::PaintedScreen(*grid);
    ASSERT_EQ(screen.Rows.size(), 7u) << "the record appended while open is shown too";
    const TTextCell& selectedNegative = screen.Rows[2][2];
    EXPECT_EQ(selectedNegative.Text, "-3,00");
    EXPECT_EQ(selectedNegative.FontColor, clRed);
    EXPECT_EQ(selectedNegative.BrushColor, clHighlight);
    const TTextCell& negative = screen.Rows[6][2];
    EXPECT_EQ(negative.Text, "-10,00");
    EXPECT_EQ(negative.BrushColor, clRed);
    EXPECT_EQ(negative.FontColor, clWindowText);
    EXPECT_EQ(screen.Rows[1][2].BrushColor, clWindow) << "cells the rule leaves alone";
}

// DefaultDrawDataCell writes the field's text for the current record using the canvas font and
// brush as they stand, without resetting them. Numbers end 2 pixels inside the right edge, and
// other text starts 2 pixels inside the left edge. Drawing again into the same rectangle updates
// the recorded cell that the pointer cell refers to.
TEST_F(GridTest, DefaultDrawDataCellUsesTheCanvasColoursAndAlignsByField) {
    grid->Canvas().Font.Color = clLime;
    grid->Canvas().Brush.Color = clPurple;
    const TRect r = Rect(10, 20, 80, 35);
    ds->SetRecNo(1);
    grid->DefaultDrawDataCell(r, F("Amount"), {});
    const TCanvasCell* cell = grid->Recorder().CellAt(r);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Text, "1.234,50");
    EXPECT_EQ(cell->FontColor, clLime);
    EXPECT_EQ(cell->BrushColor, clPurple);
    EXPECT_EQ(cell->TextX + cell->TextWidth, r.Right - 2) << "numbers end at the right edge";
    grid->DefaultDrawDataCell(r, F("Name"), {});
    EXPECT_EQ(cell->Text, "Anna");
    EXPECT_EQ(cell->TextX, r.Left + 2);
    grid->DefaultDrawDataCell(r, nullptr, {});
    EXPECT_EQ(cell->Text, "") << "no field: an empty cell";
}

// Nothing is painted when the dataset is closed, when the source has no dataset, or when the grid
// has no source. RenderGridText then gives an empty string.
TEST_F(GridTest, WithoutAnOpenDatasetTheGridIsEmpty) {
    grid->Paint();
    ASSERT_FALSE(vcl::PaintedScreen(*grid).Rows.empty());
    ds->Close();
    EXPECT_TRUE(Painted().empty());
    EXPECT_EQ(RenderGridText(*grid, false), "");
    ds->Open();
    source->SetDataSet(nullptr);
    EXPECT_TRUE(Painted().empty());
    source->SetDataSet(ds);
    grid->SetDataSource(nullptr);
    EXPECT_TRUE(Painted().empty());
}

// Freeing the dataset clears the source's link and the grid's DataSet, and freeing the source
// clears the grid's DataSource. In both states the grid paints nothing.
TEST_F(GridTest, LinkedComponentsDestroyedFirstLeaveNothingDangling) {
    delete ds;
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_EQ(grid->DataSet(), nullptr);
    EXPECT_TRUE(Painted().empty());
    delete source;
    EXPECT_EQ(grid->DataSource(), nullptr);
    EXPECT_TRUE(Painted().empty());

    // And the other way round: a grid and source going first unlink themselves.
    auto other = std::make_unique<TMemDataSet>(nullptr);
    other->AddFieldDef("X", ftInteger);
    other->Open();
    auto src = std::make_unique<TDataSource>(nullptr);
    src->SetDataSet(other.get());
    auto g = std::make_unique<TDBGrid>(nullptr);
    g->SetDataSource(src.get());
    g.reset();
    src.reset();
    other.reset();  // would touch freed listeners if any were left registered
}

// What a draw-cell handler may do to the things being painted, and how far the paint gets.
TEST_F(GridTest, HandlerFreeingOrClosingWhatIsPaintedStopsThePaint) {
    // For each case, gridSurvives says whether the grid pointer is left set. cursorKept says
    // whether the watched dataset still exists and must still be on record 4 after the paint.
    const struct {
        const char* name;
        std::function<void()> act;
        bool gridSurvives;
        bool cursorKept;
    } cases[] = {
        {"closes the dataset", [this] { ds->Close(); }, true, false},
        {"closes and reopens the dataset", [this] { ds->Close(); ds->Open(); }, true, false},
        {"frees the dataset", [this] { delete ds; ds = nullptr; }, true, false},
        {"frees the data source", [this] { delete source; source = nullptr; }, true, true},
        {"unlinks the grid", [this] { grid->SetDataSource(nullptr); }, true, true},
        {"frees the grid", [this] { delete grid; grid = nullptr; }, false, true},
        {"frees the whole form", [this] {
             form.reset();
             ds = nullptr;
             source = nullptr;
             grid = nullptr;
         }, false, false},
    };
    for (const auto& c : cases) {
        // A fresh Build for each case is needed because several actions free the dataset, the
        // source, the grid or the whole form.
        Build();
        ds->SetRecNo(4);
        int calls = 0;
        grid->OnDrawDataCell = [&, act = c.act](TObject*, const TRect&, TField*, TGridDrawState) {
            if (++calls == 6) act();  // the second row's second cell
        };
        // Keeps the dataset pointer even if act sets ds to null. It is dereferenced only in cases
        // with cursorKept, where the dataset still exists.
        TDataSet* const watched = ds;
        grid->Paint();
        // The paint must stop right after the handler that broke things, so there are exactly 6
        // calls. Cells painted before that, such as row 2's Id "2", stay on the screen.
        EXPECT_EQ(calls, 6) << c.name << ": nothing is painted after the handler";
        EXPECT_EQ(grid != nullptr, c.gridSurvives) << c.name;
        if (c.cursorKept) {
            EXPECT_EQ(watched->RecNo(), 4) << c.name;
        }
        if (grid != nullptr) {
            const Texts texts = TextsOf(vcl::PaintedScreen(*grid));
            ASSERT_GE(texts.size(), 3u) << c.name << ": what was painted stays";
            EXPECT_EQ(texts[2][0], "2") << c.name;
            // Clearing the handler keeps act from running again during this check paint.
            grid->OnDrawDataCell = nullptr;
            grid->Paint();  // and the grid still paints
        }
    }
}

// With 5 records and 4 visible columns, each paint makes 20 handler calls.
TEST_F(GridTest, ACellHandlerThatReplacesItsOwnSlotHandsOnToTheNewOne) {
    // Each cell runs the handler the slot holds at that moment, even when the one running
    // replaced itself (its captures gone with it) or cleared the slot and put another in.
    std::vector<std::string> calls;
    auto named = [&](std::string name) {
        return [&calls, name](TObject*, const TRect&, TField*, TGridDrawState) { calls.push_back(name); };
    };
    int seen = 0;
    // The big string gives the closure a heap-held capture that is destroyed when the handler
    // replaces itself. substr(0, 0) adds nothing to the text, and the handler touches no capture
    // after the assignment.
    grid->OnDrawDataCell = [&, big = std::string(100, 'x')](TObject*, const TRect&, TField*, TGridDrawState) {
        calls.push_back("first" + big.substr(0, 0));
        if (++seen == 3) grid->OnDrawDataCell = named("second");  // destroys this handler's captures
    };
    grid->Paint();
    ASSERT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls[2], "first");
    EXPECT_EQ(calls[3], "second");
    EXPECT_EQ(calls.back(), "second");

    calls.clear();
    int cell = 0;
    grid->OnDrawDataCell = [&](TObject*, const TRect&, TField*, TGridDrawState) {
        calls.push_back("clearing");
        // On the second call the slot is cleared and then refilled inside the handler, so the
        // third cell onward runs "third".
        if (++cell == 2) {
            grid->OnDrawDataCell = nullptr;
            grid->OnDrawDataCell = named("third");
        }
    };
    grid->Paint();
    ASSERT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls[1], "clearing");
    EXPECT_EQ(calls[2], "third");
    EXPECT_EQ(calls.back(), "third");
}

// While an Application exists, each handler exception goes to its OnException, with the grid as
// sender, and all 20 cells are still painted. Without one, the first exception leaves Paint, after
// the cursor has been restored.
TEST_F(GridTest, HandlerErrorsGoToTheApplicationOrPropagate) {
    ds->SetRecNo(2);
    int calls = 0;
    grid->OnDrawDataCell = [&](TObject*, const TRect&, TField*, TGridDrawState) {
        ++calls;
        throw EConvertError("bad cell");
    };
    {
        // app lives only in this block, and the ASSERT below relies on the global Application
        // being null again once app is destroyed.
        TApplication app;
        std::vector<std::string> reported;
        app.OnException = [&](TObject* sender, const std::exception& e) {
            EXPECT_EQ(sender, grid);
            reported.push_back(e.what());
        };
        grid->Paint();
        EXPECT_EQ(calls, 20) << "every cell is still painted";
        EXPECT_EQ(reported.size(), 20u);
        EXPECT_EQ(ds->RecNo(), 2);
    }
    ASSERT_EQ(Application, nullptr);
    calls = 0;
    EXPECT_THROW(grid->Paint(), EConvertError);
    EXPECT_EQ(calls, 1) << "without an application the first error ends the paint";
    EXPECT_EQ(ds->RecNo(), 2) << "the cursor is back where it was";
    grid->OnDrawDataCell = nullptr;
    EXPECT_EQ(Painted().size(), 6u) << "the grid paints again";
}

// The row count, top row and colours are fixed when a paint starts. Changes made by a handler
// during the paint show only in the next paint, which starts at record 3 and gives titles plus one
// row on red.
TEST_F(GridTest, APaintKeepsTheSettingsItBeganWith) {
    grid->OnDrawDataCell = [&](TObject*, const TRect&, TField*, TGridDrawState) {
        grid->SetVisibleRowCount(1);
        grid->SetTopRow(3);
        grid->SetColor(clRed);
        { vcl::TFont font = grid->Font(); font.Color = clBlue; grid->SetFont(font); }
    };
    // The comma operator paints first, then reads the screen recorded by that paint.
    const TTextGrid screen = (grid->Paint(), vcl::PaintedScreen(*grid));
    ASSERT_EQ(screen.Rows.size(), 6u);
    EXPECT_EQ(screen.Rows[5][0].Text, "5");
    EXPECT_EQ(screen.Rows[5][1].BrushColor, clWindow);
    EXPECT_EQ(screen.Rows[5][1].FontColor, clWindowText);
    EXPECT_EQ(Painted().size(), 2u) << "the next paint takes the new settings";
    EXPECT_EQ(vcl::PaintedScreen(*grid).Rows[1][1].BrushColor, clRed);
}

// A Paint called from inside a handler returns without painting, so the outer paint still covers
// all 20 cells and 6 rows.
TEST_F(GridTest, PaintFromInsideAHandlerDoesNothing) {
    int calls = 0;
    grid->OnDrawDataCell = [&](TObject*, const TRect&, TField*, TGridDrawState) {
        ++calls;
        grid->Paint();
    };
    const Texts texts = Painted();
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(texts.size(), 6u) << "the outer paint is whole";
}

// RenderGridText pads each cell to its column width in characters, right-aligning numbers,
// separates columns with '|' and ends each row with a newline. VisibleRowCount 2 limits the output
// to two data rows. The coloured form adds escape sequences, and removing them must give back
// exactly the plain text.
TEST_F(GridTest, RendersAsPlainOrColouredTerminalText) {
    F("Born")->SetVisible(false);
    F("Id")->SetDisplayWidth(3);
    F("Name")->SetDisplayWidth(6);
    F("Name")->SetDisplayLabel("N\xE4me");
    grid->SetVisibleRowCount(2);
    ds->SetRecNo(1);
    grid->SetSelectedIndex(1);
    grid->Paint();
    const std::string plain = RenderGridText(*grid, false);
    EXPECT_EQ(plain,
              "Id |N\xC3\xA4me  |Amount    \n"
              "  1|Anna  |  1.234,50\n"
              "  2|Bert  |     -3,00\n");
    const std::string colour = RenderGridText(*grid, true);
    EXPECT_EQ(StripEscapes(colour), plain);
    EXPECT_NE(colour.find("\x1b[38;2;0;0;0m\x1b[48;2;192;192;192mId "), std::string::npos) << "title on button face";
    EXPECT_NE(colour.find("\x1b[38;2;255;255;255m\x1b[48;2;0;0;128mAnna  "), std::string::npos)
        << "selected cell in the highlight colours";
    EXPECT_NE(colour.find("\x1b[38;2;0;0;0m\x1b[48;2;255;255;255m  1"), std::string::npos) << "data on window white";
}

TEST_F(GridTest, RenderedFormShowsTheLastPaint) {
    grid->SetBounds(8, 24, 8 * 40, 24 * 3);
    // Before any paint the form text holds a placeholder containing "<" where the grid is. After
    // Paint, the grid's rendered text appears there instead.
    EXPECT_NE(RenderFormText(*form).find("<"), std::string::npos) << "before a paint: a placeholder";
    F("Id")->SetDisplayWidth(3);
    grid->Paint();
    const std::string text = RenderFormText(*form);
    EXPECT_NE(text.find("Id |Name    |"), std::string::npos) << text;
    EXPECT_NE(text.find("  1|Anna    |"), std::string::npos) << text;
}

// TTable builds its fields from the table's declared column types, so the CURRENCY, BOOLEAN and
// DATE columns format like the memory dataset's fields. An SQLite NULL shows as an empty cell.
TEST(GridOnSQLiteTest, ShowsATableThroughItsDeclaredTypes) {
    FormatSettings = TFormatSettings{};
    TDatabase db(nullptr, ":memory:");
    db.ExecSQL(
        "CREATE TABLE orders(id INTEGER, customer VARCHAR(10), total CURRENCY, paid BOOLEAN, due DATE);"
        "INSERT INTO orders VALUES (1, 'K\xF6nig', 1999.9, 1, '2024-03-01');"
        "INSERT INTO orders VALUES (2, 'Wei\xDF', NULL, 0, NULL);");
    TTable table(nullptr);
    table.SetDatabase(&db);
    table.SetTableName("orders");
    table.Open();
    // The cast relies on the BOOLEAN column having become a TBooleanField; the expected "Ja" and
    // "Nein" confirm that it did.
    static_cast<TBooleanField*>(table.FieldByName("paid"))->SetDisplayValues("Ja;Nein");
    TDataSource source(nullptr);
    source.SetDataSet(&table);
    TDBGrid grid(nullptr);
    grid.SetDataSource(&source);
    grid.Paint();
    EXPECT_EQ(TextsOf(vcl::PaintedScreen(grid)), (Texts{{"id", "customer", "total", "paid", "due"},
                                                    {"1", "K\xF6nig", "1.999,90", "Ja", "01.03.2024"},
                                                    {"2", "Wei\xDF", "", "Nein", ""}}));
    EXPECT_EQ(vcl::PaintedScreen(grid).ColWidths, (std::vector<int>{11, 10, 10, 5, 10}));
}

}  // namespace

namespace {

// A canvas of a window backend, as far as a grid can tell: it records which rectangles it
// was asked to fill and write.
class TLogCanvas : public vcl::TCanvas {
public:
    void FillRect(const vcl::TRect& rect) override { drawn.push_back({rect, ""}); }
    void TextRect(const vcl::TRect& rect, int, int, std::string_view text) override {
        drawn.push_back({rect, std::string(text)});
    }
    void FrameRect(const vcl::TRect&) override {}
    void DrawFocusRect(const vcl::TRect&) override {}
    void Line(int, int, int, int) override {}
    // Keeps the drawing calls in the order they were made. FillRect entries have empty text, and
    // TextRect entries hold the text written.
    std::vector<std::pair<vcl::TRect, std::string>> drawn;
};

// Layout computes the cell rectangles without painting: columns one pixel apart, and row r
// starting at r*(RowHeight+1) with row 0 as the titles. PaintedLayout describes the last paint,
// whose Rows counts only the data rows actually drawn, 5 rather than 10. PaintedCell returns null
// outside them, such as at row 6 or column 4.
TEST_F(GridTest, TheLayoutNamesEachCellsRectangle) {
    const TGridLayout layout = grid->Layout();
    ASSERT_EQ(layout.Columns.size(), 4u);
    EXPECT_EQ(layout.Rows, grid->VisibleRowCount());
    EXPECT_EQ(layout.Chars, (std::vector<int>{F("Id")->DisplayWidth(), 8, F("Amount")->DisplayWidth(),
                                              F("Born")->DisplayWidth()}));
    for (std::size_t c = 1; c < layout.Columns.size(); ++c)
        EXPECT_EQ(layout.Columns[c].Left, layout.Columns[c - 1].Right + 1) << "one pixel between columns";
    const TRect cell = layout.CellRect(1, 2);
    EXPECT_EQ(cell.Left, layout.Columns[1].Left);
    EXPECT_EQ(cell.Top, 2 * (layout.RowHeight + 1));
    EXPECT_EQ(cell.Height(), layout.RowHeight);

    grid->Paint();
    EXPECT_EQ(grid->PaintedLayout().Rows, 5) << "the rows painted: the data ends after five";
    ASSERT_NE(grid->PaintedCell(1, 3), nullptr);
    EXPECT_EQ(grid->PaintedCell(1, 3)->Text, "Cleo");
    EXPECT_EQ(grid->PaintedCell(1, 3)->Rect, grid->PaintedLayout().CellRect(1, 3));
    EXPECT_EQ(grid->PaintedCell(1, 6), nullptr);
    EXPECT_EQ(grid->PaintedCell(4, 1), nullptr);
}

// PaintTo draws only the cells that meet the area, here columns 1 and 2 of the title row and the
// first two data rows. The handler is called only for the 4 data cells drawn, and meanwhile
// Canvas() is the target canvas.
TEST_F(GridTest, PaintingOntoAWindowsCanvasDrawsOnlyWhatMeetsTheArea) {
    TLogCanvas window;
    std::vector<TCanvas*> seenByHandler;
    grid->OnDrawDataCell = [&](TObject*, const TRect&, TField*, TGridDrawState) {
        seenByHandler.push_back(&grid->Canvas());
    };
    // Measuring with the target canvas gives the same rectangles that PaintTo will use on it.
    const TGridLayout layout = grid->Layout(window);
    // The second and third column of the title row and the first two data rows.
    const TRect area = Rect(layout.Columns[1].Left, 0, layout.Columns[2].Right, layout.CellRect(0, 2).Bottom);
    grid->PaintTo(window, area);

    std::vector<std::string> texts;
    for (const auto& [rect, text] : window.drawn) texts.push_back(text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Name", "Amount", "Anna", "1.234,50", "Bert", "-3,00"}))
        << "titles of the columns shown, then the cells shown";
    ASSERT_EQ(seenByHandler.size(), 4u);
    for (TCanvas* c : seenByHandler) EXPECT_EQ(c, &window) << "a handler draws on the canvas being painted";
    EXPECT_EQ(&grid->Canvas(), &grid->Recorder()) << "after the paint the grid's own canvas again";
    EXPECT_EQ(ds->RecNo(), 1) << "the cursor is back";
}

}  // namespace
