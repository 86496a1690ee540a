// The data grid: a data source linking a dataset to a grid, and the grid that paints the
// dataset's visible fields row by row onto a canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vcl/classes.h"
#include "db/db.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

namespace vcl {

enum TGridDrawStateItem : std::uint8_t { gdSelected, gdFocused, gdFixed };
// How a cell is drawn: the selected cell has gdSelected, and gdFocused as well while the
// grid has the keyboard focus (it is its form's ActiveControl); title cells gdFixed.
using TGridDrawState = TSet<TGridDrawStateItem>;

// Where a grid's cells lie, in pixels from the grid's top left corner: a title row, then
// data rows, each RowHeight high with a one-pixel line between rows and between columns.
struct TGridLayout {
    int RowHeight = 0;
    int Rows = 0;                // data rows below the title row
    int IndicatorWidth = 0;      // the row indicator column at the left (0: none)
    int CharWidth = 1;           // the width of a "0": a DisplayWidth of n is n of these
    std::vector<TRect> Columns;  // each column's title cell, left to right
    std::vector<int> Chars;      // each column's width in characters: its field's DisplayWidth
    // The cell of column `col` in row `row` (0: the title row, from 1: the data rows).
    TRect CellRect(int col, int row) const;
    // The row indicator's cell in row `row`.
    TRect IndicatorRect(int row) const;
    // The pixel width of a column showing `chars` characters, and back (rounded).
    int ColumnWidth(int chars) const;
    int CharsFor(int width) const;
};

class TDBGrid;

// How a user moves the current cell of a grid.
enum class TGridMove : std::uint8_t {
    Left, Right, Up, Down,
    PageUp, PageDown,  // a page of VisibleRowCount rows
    Home, End,         // the first or last column
    First, Last,       // the first or last row
    NextCell,          // Tab: the next column, after the last one the next row's first
    PriorCell,         // Shift+Tab
};

// What a user does with a grid, as the window delivers it (see stdctrls.h for the common
// rules): each first checks that the user can reach the grid, takes the focus for it as a
// click does, and keeps the current cell in view (TopRow follows it).
namespace User {
// Clicks a data cell: column `col` of the visible fields, record `recNo` (from 1).
void ClickCell(TDBGrid& grid, int col, int recNo);
void MoveCell(TDBGrid& grid, TGridMove move);
// A key stroke on the grid: arrows, Tab and Shift+Tab, Page Up/Down, Home/End,
// Ctrl+Home/End move the current cell. Returns whether the grid used the key; Tab on the
// last cell and Shift+Tab on the first are left to the form (the focus moves on).
bool GridKey(TDBGrid& grid, Word key, TShiftState shift);
// Drags the title of column `from` onto column `to`: the field moves there.
void MoveColumn(TDBGrid& grid, int from, int to);
// Drags a column's right border: the column becomes `width` pixels wide (its field's
// DisplayWidth the nearest number of characters, at least 1).
void ResizeColumn(TDBGrid& grid, int col, int width);
// Scrolls so that record `topRow` is the first row shown; the current record stays on the
// page (it moves onto it when it would leave it).
void ScrollGrid(TDBGrid& grid, int topRow);
// In-place editing of the current cell. BeginEdit (F2, Enter) opens the cell's editor with
// the field's edit text (with an edit mask, the mask's shown text); a read-only field or a
// dataset that cannot be modified opens nothing and says why through OnStatusText.
// Returns whether the editor is open.
bool BeginEdit(TDBGrid& grid);
// A character typed: opens the editor (its text replaced by the character) when it is
// closed; with an edit mask the mask decides (a refused key changes nothing and is said
// through OnStatusText).
void EditChar(TDBGrid& grid, char key);
// Enter: the editor's text goes into the field (the dataset edits the record first) and
// the record is posted. A refused text or a failed post shows one message box naming the
// field and keeps the record in edit with what the user typed. Returns whether it was
// posted.
bool AcceptEdit(TDBGrid& grid);
// Esc: closes the editor, its text dropped; with the editor closed, cancels the record's
// edit or insert.
void CancelEdit(TDBGrid& grid);
}  // namespace User

using TDrawDataCellEvent = TEventSlot<void(TObject* Sender, const TRect& Rect, TField* Field, TGridDrawState State)>;

// A grid showing the records of its data source's dataset: a title row with each visible
// field's DisplayLabel, in field order, then one row per record from TopRow on. Paint draws
// it onto the grid's own recording canvas; PaintTo draws it onto any canvas (a window's).
//
// The selected row is the dataset's current record (as in any data-aware control, moving
// one moves the other); SelectedIndex picks the column among the visible fields.
class TDBGrid : public TWinControl, public TDataAware {
public:
    explicit TDBGrid(TComponent* owner);
    ~TDBGrid() override;

    TDataSource* DataSource() const noexcept { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    // The data source's dataset, or null.
    TDataSet* DataSet() const noexcept;

    // Colour of the title row. Color (inherited, clWindow) is the data cells' background.
    TColor FixedColor() const noexcept { return fixedColor_; }
    void SetFixedColor(TColor color) { Assign(fixedColor_, color, TWidgetChange::Color); }
    // The font of every cell; Font().Color is the data cells' text colour.
    const TFont& Font() const noexcept { return font_; }
    void SetFont(const TFont& font) { Assign(font_, font, TWidgetChange::Font); }
    // Called for each data cell after the grid has drawn it, with the rectangle, field and
    // draw state it drew with; the handler may draw the cell again on Canvas. Errors it
    // raises go to Application->HandleException, or propagate when there is none.
    TDrawDataCellEvent OnDrawDataCell;

    // The canvas being painted: during PaintTo the one passed in, otherwise the grid's own
    // recording canvas.
    TCanvas& Canvas() noexcept { return *target_; }
    const TCanvas& Canvas() const noexcept { return *target_; }
    // The grid's own recording canvas: what the last Paint drew.
    TRecordingCanvas& Recorder() noexcept { return recorder_; }
    const TRecordingCanvas& Recorder() const noexcept { return recorder_; }

    // Draws the field's DisplayText into the rectangle with the canvas's current font and
    // brush, numbers at the right. No field: the rectangle is filled blank.
    void DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState state);
    // Draws the cell whose OnDrawDataCell is running once more with the canvas's current
    // font and brush, with the text the paint formatted for it (a handler that only changes
    // a cell's colours need not format its value again). Any other cell, and any cell
    // outside a paint, is drawn as DefaultDrawDataCell draws it.
    void RedrawDataCell(const TRect& rect, TField* field, TGridDrawState state);
    // Whether a paint is drawing, and how many paints have begun drawing cells: a handler
    // tells the cells of one paint from those of the next by them.
    bool Painting() const noexcept { return painting_; }
    unsigned long PaintCount() const noexcept { return paintCount_; }

    // The record number (from 1) shown in the first data row. Values below 1 are taken as 1.
    int TopRow() const noexcept { return topRow_; }
    void SetTopRow(int recNo);
    // Data rows on a screen. Values below 0 are taken as 0.
    int VisibleRowCount() const noexcept { return visibleRowCount_; }
    void SetVisibleRowCount(int rows);

    // The dataset's current record number; 0 without one. Setting it moves the dataset
    // there (as SetRecNo does); EDatabaseError without an open dataset.
    int SelectedRow() const noexcept;
    void SetSelectedRow(int recNo);
    // The selected column among the visible fields, from 0. Values below 0 are taken as 0;
    // one beyond the last column selects the last column.
    int SelectedIndex() const noexcept { return selectedIndex_; }
    void SetSelectedIndex(int index);
    // The field of the selected column; null when the grid shows no columns.
    TField* SelectedField() const;
    // Selects the field's column; EInvalidOperation when the grid does not show the field.
    void SetSelectedField(TField* field);

    // The fields shown as columns: the visible fields of the open dataset, in field order.
    std::vector<TField*> VisibleFields() const;

    // A row indicator column at the left: an arrow at the current record while the dataset
    // browses, an I-beam while it edits, a star while it inserts.
    bool Indicator() const noexcept { return indicator_; }
    void SetIndicator(bool on);

    // The canvas whose text metrics lay the grid out: a window's canvas while the grid is
    // shown (its backend sets it), else the grid's own recorder, with its fixed pitch. Null
    // gives back the recorder.
    void SetLayoutCanvas(TCanvas* canvas);
    // Where the cells lie now, measured with the grid's font on the layout canvas (or the
    // given one), VisibleRowCount data rows. Columns end where their pixel coordinates
    // would no longer fit.
    TGridLayout Layout() const;
    TGridLayout Layout(const TCanvas& canvas) const;
    // The in-place editor of the current cell: whether it is open, its text (Windows-1252;
    // with an edit mask the mask's shown text) and its caret (0 to the text's length).
    bool Editing() const noexcept { return editing_; }
    const std::string& EditorText() const noexcept { return editorText_; }
    int EditorCaret() const noexcept { return editorCaret_; }
    // Says, for a status line, why an edit was refused (a read-only field, a key the mask
    // does not take). No handler: nothing is said.
    std::function<void(TObject* Sender, const std::string& text)> OnStatusText;
    // Opens, changes or closes the editor, as the User operations do (and repaints).
    void SetEditor(bool open, std::string text, int caret);
    // Says a text through OnStatusText.
    void Say(const std::string& text);

    // The full caption of a column whose title is cut (shown with "\x85" at its end) for
    // want of room, as a tooltip would show it; empty when the title fits.
    std::string TitleHint(int col) const;
    // The layout of the last paint; Rows counts the data rows actually painted.
    const TGridLayout& PaintedLayout() const noexcept { return painted_; }
    // What the last Paint left in a cell of PaintedLayout (row 0: titles), or null.
    const TCanvasCell* PaintedCell(int col, int row) const;

    // Asks for a new paint: the handle repaints; headless, the grid is only marked Dirty.
    // Data events of the linked data source (field changes, open, close, scroll) and the
    // grid's own settings call it.
    void Invalidate();
    // Whether the picture is out of date: never painted, or invalidated since the last paint.
    bool Dirty() const noexcept { return dirty_; }
    void DataChanged(TDataEvent event) override;

    // Clears the recording canvas and paints the whole grid onto it.
    void Paint();
    // Draws the grid onto `canvas`: the titles on FixedColor, then for each row from
    // TopRow (up to VisibleRowCount, stopping at the end of the data) each visible field
    // with the grid's Color and Font.Color (the selected cell in clHighlight and
    // clHighlightText) by DefaultDrawDataCell, followed by OnDrawDataCell (and a focus
    // rectangle on the selected cell while the grid has the focus). With Indicator, each
    // row's indicator cell first. Only the cells that meet `area` are drawn (a window passes
    // what it shows, and may show a part of one row beyond VisibleRowCount). The dataset's cursor is
    // moved to each row and put back exactly afterwards. Without an open dataset the grid
    // is empty. Painting stops when a handler frees or closes what is painted or links the
    // grid to other data; a paint from inside a handler does nothing.
    void PaintTo(TCanvas& canvas);
    void PaintTo(TCanvas& canvas, const TRect& area);

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void FocusChanged() override { Invalidate(); }

private:
    friend void User::MoveCell(TDBGrid& grid, TGridMove move);
    friend void User::ScrollGrid(TDBGrid& grid, int topRow);
    friend bool User::BeginEdit(TDBGrid& grid);
    friend void User::EditChar(TDBGrid& grid, char key);
    friend bool User::AcceptEdit(TDBGrid& grid);
    friend void User::CancelEdit(TDBGrid& grid);
    friend bool User::GridKey(TDBGrid& grid, Word key, TShiftState shift);

    void PaintEditor(const TRect& rect);

    // The layout of these fields on the canvas, whose font is the grid's.
    TGridLayout LayOut(const std::vector<TField*>& fields, const TCanvas& canvas) const;
    // The title as it fits into `width` pixels on the canvas: cut, with an ellipsis.
    static std::string FittedTitle(const std::string& caption, int width, const TCanvas& canvas);
    void PaintTitles(const std::vector<TField*>& fields, const TRect& area);
    void PaintIndicator(int row, bool current, const TRect& area);
    // Moves TopRow as little as needed for the current record to be on the page.
    void ShowCurrentRow();
    void PaintRows(const std::vector<TField*>& fields, const TRect& area);

    TDataSource* dataSource_ = nullptr;
    TColor fixedColor_ = clBtnFace;
    TFont font_;
    TRecordingCanvas recorder_;
    TCanvas* target_ = &recorder_;
    TCanvas* layoutCanvas_ = &recorder_;
    bool indicator_ = false;
    bool editing_ = false;
    std::string editorText_;
    int editorCaret_ = 0;
    int topRow_ = 1;
    int visibleRowCount_ = 10;
    int selectedIndex_ = 0;
    bool painting_ = false;
    unsigned long paintCount_ = 0;
    bool dirty_ = true;
    TGridLayout painted_;
    // The data cell the paint drew last, with its text and where the text went; Valid while
    // its OnDrawDataCell runs.
    struct TDrawnCell {
        const TField* Field = nullptr;
        TRect Rect{};
        std::string Text;
        int X = 0;
        bool Valid = false;
    };
    TDrawnCell drawn_;
};

}  // namespace vcl
