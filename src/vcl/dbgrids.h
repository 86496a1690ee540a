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
// How a cell is drawn: the selected cell has gdSelected, title cells gdFixed. gdFocused is
// never set: a headless grid holds no keyboard focus.
using TGridDrawState = TSet<TGridDrawStateItem>;

// Where a grid's cells lie, in pixels from the grid's top left corner: a title row, then
// data rows, each RowHeight high with a one-pixel line between rows and between columns.
struct TGridLayout {
    int RowHeight = 0;
    int Rows = 0;                // data rows below the title row
    std::vector<TRect> Columns;  // each column's title cell, left to right
    std::vector<int> Chars;      // each column's width in characters: its field's DisplayWidth
    // The cell of column `col` in row `row` (0: the title row, from 1: the data rows).
    TRect CellRect(int col, int row) const;
};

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

    // Where the cells lie now, measured with the grid's font on the given canvas (by
    // default the grid's own), VisibleRowCount data rows. Columns end where their pixel
    // coordinates would no longer fit.
    TGridLayout Layout() const { return Layout(recorder_); }
    TGridLayout Layout(const TCanvas& canvas) const;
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
    // clHighlightText) by DefaultDrawDataCell, followed by OnDrawDataCell. Only the cells
    // that meet `area` are drawn (a window passes what it shows). The dataset's cursor is
    // moved to each row and put back exactly afterwards. Without an open dataset the grid
    // is empty. Painting stops when a handler frees or closes what is painted or links the
    // grid to other data; a paint from inside a handler does nothing.
    void PaintTo(TCanvas& canvas);
    void PaintTo(TCanvas& canvas, const TRect& area);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // The layout of these fields on the canvas, whose font is the grid's.
    TGridLayout LayOut(const std::vector<TField*>& fields, const TCanvas& canvas) const;
    void PaintTitles(const std::vector<TField*>& fields, const TRect& area);
    void PaintRows(const std::vector<TField*>& fields, const TRect& area);

    TDataSource* dataSource_ = nullptr;
    TColor fixedColor_ = clBtnFace;
    TFont font_;
    TRecordingCanvas recorder_;
    TCanvas* target_ = &recorder_;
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
