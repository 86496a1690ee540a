// What a user does with a grid and a form, headless, through the same vcl::User operations
// a window backend calls: moving the current cell by key, clicking, scrolling, moving and
// resizing columns, focus, anchors and a form's minimum size; and the canvas's drawing.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "db/db.h"
#include "vcl/dbgrids.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

namespace {

using namespace vcl;

// A shown form with a grid over 30 numbered rows of three columns, 10 rows a page.
class GridInputTest : public ::testing::Test {
protected:
    // Defines the fields before appending records, opens the data set, links source and grid, and
    // shows the form last; each component is owned by the form, which the unique_ptr destroys
    // after each test.
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetName("Form");
        ds = new TMemDataSet(form.get());
        ds->AddFieldDef("Id", ftInteger);
        ds->AddFieldDef("Name", ftString, 8);
        ds->AddFieldDef("City", ftString, 8);
        // Thirty records with Id i and Name "N" followed by i, so record 2's name is N2.
        for (long long i = 1; i <= 30; ++i) ds->AppendRecord({i, "N" + std::to_string(i), "C"});
        ds->Open();
        source = new TDataSource(form.get());
        source->SetDataSet(ds);
        grid = new TDBGrid(form.get());
        grid->SetName("Grid");
        grid->SetDataSource(source);
        // Ten visible rows: a page for Page Up and Page Down, so the last page of 30 rows starts
        // at row 21.
        grid->SetVisibleRowCount(10);
        edit = new TEdit(form.get());
        form->Show();
    }
    // Where the current cell is: {record, column}.
    std::vector<int> Cell() const { return {ds->RecNo(), grid->SelectedIndex()}; }

    std::unique_ptr<TForm> form;
    TMemDataSet* ds = nullptr;
    TDataSource* source = nullptr;
    TDBGrid* grid = nullptr;
    TEdit* edit = nullptr;
};

TEST_F(GridInputTest, KeysMoveTheCurrentCellAsInDesktopDataGridsAndKeepItInView) {
    const struct {
        Word key;
        TShiftState shift;
        std::vector<int> cell;  // after the key
        int topRow;
    } strokes[] = {
        {VK_DOWN, {}, {2, 0}, 1},         {VK_RIGHT, {}, {2, 1}, 1},
        {VK_NEXT, {}, {12, 1}, 3},        // Page Down: a page of 10 rows, the row in view
        {VK_NEXT, {}, {22, 1}, 13},       {VK_PRIOR, {}, {12, 1}, 12},
        {VK_END, {}, {12, 2}, 12},        {VK_HOME, {}, {12, 0}, 12},
        {VK_END, {ssCtrl}, {30, 0}, 21},  {VK_HOME, {ssCtrl}, {1, 0}, 1},
        {VK_TAB, {}, {1, 1}, 1},          {VK_TAB, {}, {1, 2}, 1},
        {VK_TAB, {}, {2, 0}, 1},          // after the last column: the next row's first
        {VK_TAB, {ssShift}, {1, 2}, 1},   {VK_UP, {}, {1, 2}, 1},  // nothing above the first
        {VK_LEFT, {}, {1, 1}, 1},
    };
    // The strokes run from {1, 0} with row 1 on top. Page Down moves 10 rows to 12 and scrolls
    // just enough to show it, top 3 for rows 3 to 12. Page Up then brings row 12 to the top, and
    // Ctrl+End goes to record 30 with top 21, the last full page.
    for (const auto& s : strokes) {
        // GridKey returns true when the grid handled the key.
        EXPECT_TRUE(User::GridKey(*grid, s.key, s.shift)) << s.key;
        EXPECT_EQ(Cell(), s.cell) << "key " << s.key;
        EXPECT_EQ(grid->TopRow(), s.topRow) << "key " << s.key;
    }
    EXPECT_TRUE(grid->Focused()) << "a key on the grid: the grid has the focus";
    EXPECT_EQ(form->ActiveControl(), grid);
}

TEST_F(GridInputTest, TabOnTheLastCellAndShiftTabOnTheFirstAreLeftToTheForm) {
    // At the first cell Shift+Tab is not handled, so it is left to the form; so are Tab at record
    // 30, column 2, Tab with Ctrl, and a plain letter.
    EXPECT_FALSE(User::GridKey(*grid, VK_TAB, {ssShift}));
    User::MoveCell(*grid, TGridMove::Last);
    User::MoveCell(*grid, TGridMove::End);
    EXPECT_FALSE(User::GridKey(*grid, VK_TAB, {}));
    EXPECT_FALSE(User::GridKey(*grid, VK_TAB, {ssCtrl}));
    EXPECT_FALSE(User::GridKey(*grid, 'A', {}));
    // None of the unhandled keys moved the cell.
    EXPECT_EQ(Cell(), (std::vector<int>{30, 2}));
}

TEST_F(GridInputTest, TheFocusedGridMarksItsCurrentCellAndTheIndicatorItsRow) {
    grid->SetIndicator(true);
    grid->Paint();
    // PaintedCell takes column then row, with row 0 as the titles; before any click the grid has
    // no focus, so the current cell has no focus mark.
    const TCanvasCell* current = grid->PaintedCell(0, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->Focused);
    EXPECT_TRUE(grid->Recorder().Lines().size() > 0) << "the indicator's arrow";

    // ClickCell takes a column and a row: column 1, row 3 makes record 3 current in the Name
    // column.
    User::ClickCell(*grid, 1, 3);
    EXPECT_EQ(Cell(), (std::vector<int>{3, 1}));
    grid->Paint();
    ASSERT_NE(grid->PaintedCell(1, 3), nullptr);
    EXPECT_TRUE(grid->PaintedCell(1, 3)->Focused);
    EXPECT_EQ(grid->PaintedCell(1, 3)->BrushColor, clHighlight);
    // The arrow stands in the indicator cell of row 3, left of the first column.
    const TGridLayout& layout = grid->PaintedLayout();
    EXPECT_GT(layout.IndicatorWidth, 0);
    EXPECT_GT(layout.Columns[0].Left, layout.IndicatorWidth);
    const TRect row3 = layout.IndicatorRect(3);
    // Every line drawn, the indicator's arrow, stays inside row 3's indicator cell.
    for (const TCanvasLine& line : grid->Recorder().Lines()) {
        EXPECT_GE(line.Y1, row3.Top);
        EXPECT_LT(line.Y2, row3.Bottom);
        EXPECT_LT(line.X1, row3.Right);
    }

    User::FocusControl(*edit);  // the focus leaves: the mark goes, the selection stays
    grid->Paint();
    EXPECT_FALSE(grid->PaintedCell(1, 3)->Focused);
    EXPECT_EQ(grid->PaintedCell(1, 3)->BrushColor, clHighlight);
}

TEST_F(GridInputTest, ScrollingKeepsTheCurrentRowOnThePageAndColumnsMoveAndResize) {
    // Scrolling moves the current row too: record 1 falls above the page that starts at 15, so
    // record 15 becomes current.
    User::ScrollGrid(*grid, 15);
    EXPECT_EQ(grid->TopRow(), 15);
    EXPECT_EQ(ds->RecNo(), 15) << "the current row moves onto the page";
    // 100 is clamped to 30 - 10 + 1 = 21, the top of the last full page, and the current row moves
    // from 15 to 21.
    User::ScrollGrid(*grid, 100);
    EXPECT_EQ(grid->TopRow(), 21) << "no further than the last page";
    EXPECT_EQ(ds->RecNo(), 21);

    TField* name = ds->FieldByName("Name");
    // Moving a grid column moves its field: Name's index becomes 0.
    User::MoveColumn(*grid, 1, 0);
    EXPECT_EQ(name->Index(), 0);
    const TGridLayout layout = grid->Layout();
    // ColumnWidth(20) turns 20 characters into the pixels ResizeColumn takes, which map back to a
    // DisplayWidth of 20.
    User::ResizeColumn(*grid, 0, layout.ColumnWidth(20));
    EXPECT_EQ(name->DisplayWidth(), 20);
    User::ResizeColumn(*grid, 0, 0);
    EXPECT_EQ(name->DisplayWidth(), 1) << "at least one character";
    // With three columns, 3 is no valid target index and column 5 no valid click.
    EXPECT_THROW(User::MoveColumn(*grid, 0, 3), EListError);
    EXPECT_THROW(User::ClickCell(*grid, 5, 1), EListError);

    grid->SetVisible(false);
    // Moving the current cell of a hidden grid is refused.
    EXPECT_THROW(User::MoveCell(*grid, TGridMove::Down), EInvalidOperation);
}

TEST_F(GridInputTest, ACutTitleEndsInAnEllipsisAndItsHintIsTheWholeCaption) {
    TField* name = ds->FieldByName("Name");
    // The label is much longer than the Name field's 8 characters, so the painted title is cut.
    name->SetDisplayLabel("A caption far longer than eight characters");
    grid->Paint();
    const TCanvasCell* title = grid->PaintedCell(1, 0);
    ASSERT_NE(title, nullptr);
    // The cut title ends in the byte the grid uses for an ellipsis and fits in the cell width less
    // 4 pixels.
    EXPECT_EQ(title->Text.back(), '\x85');
    EXPECT_LE(title->TextWidth, title->Rect.Width() - 4);
    // TitleHint gives the whole label for a cut title and an empty string for a title that fits.
    EXPECT_EQ(grid->TitleHint(1), "A caption far longer than eight characters");
    EXPECT_EQ(grid->TitleHint(0), "") << "a title that fits needs no hint";
}

TEST(FormInput, AnchoredControlsFollowTheFormAndTheMinimumSizeHolds) {
    TForm form(nullptr);
    form.SetClientWidth(400);
    form.SetClientHeight(300);
    // The client area never shrinks below 300 by 200, as the resize to 100 by 100 shows.
    form.SetConstraints({300, 200});
    auto* stays = new TEdit(&form);
    stays->SetBounds(10, 10, 100, 20);
    auto* grows = new TEdit(&form);
    grows->SetBounds(10, 40, 380, 200);
    grows->SetAnchors({akLeft, akTop, akRight, akBottom});
    auto* follows = new TEdit(&form);
    follows->SetBounds(290, 270, 100, 20);
    follows->SetAnchors({akRight, akBottom});
    form.Show();

    // The form grows by 200 each way. grows, anchored on all sides, becomes 580 by 400, and
    // follows, anchored right and bottom, moves to 490, 470. stays keeps its place.
    User::ResizeForm(form, 600, 500);
    auto bounds = [](const TControl& c) { return std::vector<int>{c.Left(), c.Top(), c.Width(), c.Height()}; };
    EXPECT_EQ(bounds(*stays), (std::vector<int>{10, 10, 100, 20}));
    EXPECT_EQ(bounds(*grows), (std::vector<int>{10, 40, 580, 400}));
    EXPECT_EQ(bounds(*follows), (std::vector<int>{490, 470, 100, 20}));

    // The request is held at 300 by 200, so grows loses 100 each way, to 280 by 100.
    User::ResizeForm(form, 100, 100);  // below the minimum: the minimum
    EXPECT_EQ((std::vector<int>{form.ClientWidth(), form.ClientHeight()}), (std::vector<int>{300, 200}));
    EXPECT_EQ(bounds(*grows), (std::vector<int>{10, 40, 280, 100}));
    User::ResizeForm(form, 400, 300);  // back: where everything began
    EXPECT_EQ(bounds(*grows), (std::vector<int>{10, 40, 380, 200}));
    EXPECT_EQ(bounds(*follows), (std::vector<int>{290, 270, 100, 20}));

    User::MoveForm(form, 50, 60);
    EXPECT_EQ((std::vector<int>{form.Left(), form.Top()}), (std::vector<int>{50, 60}));
    User::CloseForm(form);
    EXPECT_FALSE(form.Visible());
}

TEST(FormInput, AFormIsAWindowedControlOnNoOtherForm) {
    TForm owner(nullptr);
    // A form owned by a form gets no parent and is not counted among its owner's controls.
    auto* child = new TForm(&owner);
    EXPECT_EQ(owner.ControlCount(), 0) << "a form owned by a form is no control on it";
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_FALSE(child->Visible());
    // SetBounds on a form sets its client size: 300 by 200 reads back as ClientWidth and
    // ClientHeight.
    child->SetBounds(1, 2, 300, 200);
    EXPECT_EQ((std::vector<int>{child->Left(), child->Top(), child->ClientWidth(), child->ClientHeight()}),
              (std::vector<int>{1, 2, 300, 200}));
    child->SetVisible(true);
    EXPECT_TRUE(child->Visible());
    TEdit other(nullptr);
    // An edit with no owner and no parent cannot become this form's active control.
    EXPECT_THROW(child->SetActiveControl(&other), EInvalidOperation);
}

TEST(CanvasText, AWidthBeyondIntIsTheLargestInt) {
    TRecordingCanvas canvas;
    canvas.Font.Height = -1000;  // about 615 pixels a character: 4 million overflow int
    const std::string huge(4'000'000, 'x');
    EXPECT_EQ(canvas.TextWidth(huge), INT_MAX);
    // Below the overflow, widths still add up per character.
    EXPECT_EQ(canvas.TextWidth("xx"), 2 * canvas.TextWidth("x"));
}

}  // namespace

namespace {

using namespace vcl;

TEST_F(GridInputTest, ACellIsEditedInPlacePostedWithEnterAndCancelledWithEsc) {
    std::vector<std::string> said;
    // Status messages are collected; none is expected anywhere in this test.
    grid->OnStatusText = [&](TObject*, const std::string& text) { said.push_back(text); };
    User::ClickCell(*grid, 1, 2);
    // F2 opens the editor on column 1, row 2 with the field's text, N2.
    ASSERT_TRUE(User::GridKey(*grid, VK_F2, {}));
    EXPECT_TRUE(grid->Editing());
    EXPECT_EQ(grid->EditorText(), "N2");
    // Backspace removes the last character and the typed x is appended: N2 becomes Nx.
    User::GridKey(*grid, VK_BACK, {});
    User::EditChar(*grid, 'x');
    EXPECT_EQ(grid->EditorText(), "Nx");
    grid->Paint();
    EXPECT_EQ(grid->PaintedCell(1, 2)->Text, "Nx") << "the editor shows in the cell";
    // Enter posts: the data set returns to browse state with the new name.
    User::GridKey(*grid, VK_RETURN, {});
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Nx");

    // Typing opens the editor with the key; Esc drops the cell, a second Esc the record.
    User::EditChar(*grid, 'Q');
    EXPECT_EQ(grid->EditorText(), "Q");
    // Esc drops the editor text, and the field keeps Nx.
    User::GridKey(*grid, VK_ESCAPE, {});
    EXPECT_FALSE(grid->Editing());
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Nx");
    User::EditChar(*grid, 'Z');
    User::GridKey(*grid, VK_RIGHT, {});  // the caret: still editing
    EXPECT_TRUE(grid->Editing());
    User::GridKey(*grid, VK_DOWN, {});   // another row: the record is posted
    EXPECT_EQ(ds->RecNo(), 3);
    // Back on record 2, the posted Z is read.
    ds->SetRecNo(2);
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Z");
    User::EditChar(*grid, 'W');
    User::GridKey(*grid, VK_TAB, {});    // the text into the field, the record still in edit
    EXPECT_EQ(ds->State(), dsEdit);
    // The second Esc cancels the record's edit, undoing W and leaving Z.
    User::GridKey(*grid, VK_ESCAPE, {});
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("Name")->AsString(), "Z");
    EXPECT_TRUE(said.empty());
}

TEST_F(GridInputTest, AReadOnlyFieldSaysWhyAndAMaskRefusesWhatDoesNotFit) {
    std::vector<std::string> said;
    grid->OnStatusText = [&](TObject*, const std::string& text) { said.push_back(text); };
    ds->FieldByName("Id")->SetReadOnly(true);
    User::ClickCell(*grid, 0, 1);
    // BeginEdit refuses on the read-only Id cell; it reports on the status line, as the typed 7
    // does, and the message names the field.
    EXPECT_FALSE(User::BeginEdit(*grid));
    User::EditChar(*grid, '7');
    EXPECT_FALSE(grid->Editing());
    ASSERT_EQ(said.size(), 2u) << "once per key, on the status line";
    EXPECT_NE(said[0].find("Id"), std::string::npos) << said[0];

    said.clear();
    // The mask asks for five digits; City holds "C", which fits none, so the editor starts with
    // five blanks.
    ds->FieldByName("City")->SetEditMask("00000;1;_");
    User::ClickCell(*grid, 2, 1);
    User::GridKey(*grid, VK_F2, {});
    EXPECT_EQ(grid->EditorText(), "_____") << "\"C\" fits no digit";
    // A letter where a digit goes is refused with one message and leaves the text unchanged.
    User::EditChar(*grid, 'a');
    EXPECT_EQ(grid->EditorText(), "_____") << "a letter in a digit's place";
    ASSERT_EQ(said.size(), 1u);
    User::GridKey(*grid, VK_ESCAPE, {});
    // After Esc, typing 1 and 2 fills the first two places.
    User::EditChar(*grid, '1');
    User::EditChar(*grid, '2');
    EXPECT_EQ(grid->EditorText(), "12___");
}

TEST_F(GridInputTest, InsertAppendsARowAndCtrlDeleteDeletesAfterAYes) {
    // Insert puts the data set in insert state; the 9 typed into the current Id column and Enter
    // post a 31st record.
    User::GridKey(*grid, VK_INSERT, {});
    EXPECT_EQ(ds->State(), dsInsert);
    User::EditChar(*grid, '9');
    User::GridKey(*grid, VK_RETURN, {});
    EXPECT_EQ(ds->RecordCount(), 31);
    EXPECT_EQ(ds->FieldByName("Id")->AsInteger(), 9);

    std::vector<std::string> asked;
    bool answer = false;
    // The hook receives each question and answers with answer; SetConfirmHook returns the hook it
    // replaces.
    const TConfirmHook previous = SetConfirmHook([&](const std::string& q) {
        asked.push_back(q);
        return answer;
    });
    // Ctrl+Delete asks first; a no keeps all 31 records.
    User::GridKey(*grid, VK_DELETE, {ssCtrl});
    EXPECT_EQ(ds->RecordCount(), 31) << "no";
    answer = true;
    User::GridKey(*grid, VK_DELETE, {ssCtrl});
    EXPECT_EQ(ds->RecordCount(), 30);
    EXPECT_EQ(asked.size(), 2u);
    // Restores the previous hook before asked and answer, which the lambda refers to, go out of
    // scope.
    SetConfirmHook(previous);
}

}  // namespace
