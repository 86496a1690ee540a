/*
 * A data-aware grid shows the records of a dataset, reached through a data source, as one row per
 * record and one column per visible field, and the User functions carry out clicks, keys, in-cell
 * editing, column moves and scrolling on it. Layout turns field display widths and canvas font
 * metrics into column rectangles, capped so pixel coordinates stay well inside int. A paint walks
 * the dataset cursor row by row with controls disabled, draws each cell and then runs the
 * OnDrawDataCell handler, and returns the cursor to its bookmark afterwards. Handlers may free the
 * grid, source, dataset or fields, so weak references are checked after each one. While painting_
 * is set, DataChanged and Paint return at once and all drawing goes to target_. User input passes
 * through UserDataSet, takes any open editor's text into its field before the cursor moves, and
 * lets moves post a pending record.
 */
#include "vcl/dbgrids.h"

#include <algorithm>
#include <climits>

#include "db/mask.h"
#include "vcl/dialogs.h"
#include "vcl/sysutils.h"

namespace vcl {

namespace {

constexpr int kCellPadding = 2;  // pixels between a cell's edge and its text
constexpr int kGridLine = 1;     // pixels between neighbouring cells
// A column never gets more characters than this, whatever its DisplayWidth says, so that
// a wild width cannot make a paint or its rendering unbounded.
constexpr int kMaxColumnChars = 1024;
// Cells are laid out only while their pixel coordinates stay well inside int.
constexpr long long kMaxExtent = INT_MAX / 2;
constexpr int kIndicatorWidth = 12;  // pixels of the row indicator column
constexpr char kEllipsis = '\x85';   // "..." as one Windows-1252 character

}  // namespace

// ---- TDBGrid: links and selection -----------------------------------------------------------

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner) {}

TDBGrid::~TDBGrid() = default;

// The old source is unlinked and its free notification dropped before the new one is linked, so at
// most one source holds this grid. Passing the current source does nothing and triggers no
// repaint. Passing null only detaches.
void TDBGrid::SetDataSource(TDataSource* dataSource) {
    if (dataSource == dataSource_) return;
    if (dataSource_ != nullptr) {
        dataSource_->RemoveLink(this);
        RemoveFreeNotification(dataSource_);
    }
    dataSource_ = dataSource;
    if (dataSource_ != nullptr) {
        FreeNotification(dataSource_);
        dataSource_->AddLink(this);
    }
    Invalidate();
}

void TDBGrid::DataChanged(TDataEvent event) {
    if (painting_) return;  // a paint moves the cursor itself and puts it back
    // A layout change leaves the scroll position alone. Every other event scrolls so the current
    // record is on the page.
    if (event != deLayoutChange) ShowCurrentRow();
    Invalidate();
}

// Scrolls the least distance that puts the current record on the page. Example: with a page of 10
// rows and topRow_ at 1, record 15 makes topRow_ 6, so rows 6 to 15 show; record 3 with topRow_ at
// 5 makes topRow_ 3. This sets topRow_ without invalidating, so callers repaint. A SelectedRow of
// 0 (no open dataset) changes nothing.
void TDBGrid::ShowCurrentRow() {
    const int recNo = SelectedRow();
    if (recNo <= 0) return;
    // A row count of 0 still counts as a one-row page.
    const int page = std::max(1, visibleRowCount_);
    if (recNo < topRow_)
        topRow_ = recNo;
    else if (recNo >= topRow_ + page)
        topRow_ = recNo - page + 1;
}

void TDBGrid::SetIndicator(bool on) {
    if (on == indicator_) return;
    indicator_ = on;
    Invalidate();
}

void TDBGrid::SetLayoutCanvas(TCanvas* canvas) {
    // Null selects the grid's own recorder_ canvas.
    TCanvas* value = canvas != nullptr ? canvas : &recorder_;
    if (value == layoutCanvas_) return;
    layoutCanvas_ = value;
    Invalidate();
}

void TDBGrid::Invalidate() {
    // PaintTo clears dirty_ again.
    dirty_ = true;
    Changed(TWidgetChange::Repaint);
}

TDataSet* TDBGrid::DataSet() const noexcept { return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr; }

void TDBGrid::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // The source is being destroyed, so the pointer is only cleared and RemoveLink is not called
    // on it.
    if (operation == TOperation::opRemove && component == dataSource_) dataSource_ = nullptr;
}

void TDBGrid::SetTopRow(int recNo) {
    // Records are numbered from 1, so anything lower becomes 1.
    const int value = std::max(recNo, 1);
    if (value == topRow_) return;
    topRow_ = value;
    Invalidate();
}

void TDBGrid::SetVisibleRowCount(int rows) {
    const int value = std::max(rows, 0);
    if (value == visibleRowCount_) return;
    visibleRowCount_ = value;
    Invalidate();
}

int TDBGrid::SelectedRow() const noexcept {
    const TDataSet* ds = DataSet();
    // 0 means there is no open dataset, which ShowCurrentRow treats as nothing to show.
    return ds != nullptr && ds->Active() ? ds->RecNo() : 0;
}

void TDBGrid::SetSelectedRow(int recNo) {
    TDataSet* ds = DataSet();
    // The message names the grid, or uses "The grid" when it has no name.
    if (ds == nullptr) throw EDatabaseError((Name().empty() ? std::string("The grid") : Name()) + " has no dataset");
    ds->SetRecNo(recNo);
}

void TDBGrid::SetSelectedIndex(int index) {
    // Only negative indices are clamped here. An index past the last column is kept, and
    // SelectedField and the paint clamp it when they read it.
    const int value = std::max(index, 0);
    if (value == selectedIndex_) return;
    selectedIndex_ = value;
    Changed(TWidgetChange::Selection);
    Invalidate();
}

// Keeps dataset order, so a column's index is its position in this vector. The vector is empty
// when the dataset is missing or closed.
std::vector<TField*> TDBGrid::VisibleFields() const {
    std::vector<TField*> fields;
    const TDataSet* ds = DataSet();
    if (ds == nullptr || !ds->Active()) return fields;
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (TField* f = ds->Fields(i); f->Visible()) fields.push_back(f);
    return fields;
}

TField* TDBGrid::SelectedField() const {
    const std::vector<TField*> fields = VisibleFields();
    if (fields.empty()) return nullptr;
    // An index past the end reads as the last column. Example: with 3 visible fields, index 5
    // gives fields[2].
    return fields[static_cast<std::size_t>(std::min<int>(selectedIndex_, static_cast<int>(fields.size()) - 1))];
}

void TDBGrid::SetSelectedField(TField* field) {
    const std::vector<TField*> fields = VisibleFields();
    const auto it = std::find(fields.begin(), fields.end(), field);
    // A null field and a field that is hidden or belongs elsewhere are both refused. For null, the
    // name in the message is empty.
    if (field == nullptr || it == fields.end())
        throw EInvalidOperation("Field '" + (field != nullptr ? field->FieldName() : std::string()) +
                                "' is not shown in the grid");
    SetSelectedIndex(static_cast<int>(it - fields.begin()));
}

// ---- TDBGrid: drawing -------------------------------------------------------------------------

TRect TGridLayout::CellRect(int col, int row) const {
    // Row 0 is the title row, and row r starts at r * (RowHeight + kGridLine). Example: with
    // RowHeight 17, row 2 spans 36 to 53. col must index Columns, since it is not checked here.
    const TRect& title = Columns[static_cast<std::size_t>(col)];
    const int top = row * (RowHeight + kGridLine);
    return Rect(title.Left, top, title.Right, top + RowHeight);
}

TRect TGridLayout::IndicatorRect(int row) const {
    const int top = row * (RowHeight + kGridLine);
    // IndicatorWidth is 0 when the indicator is off, so the rectangle is then empty.
    return Rect(0, top, IndicatorWidth, top + RowHeight);
}

int TGridLayout::ColumnWidth(int chars) const {
    // Computed in long long so the product cannot overflow. Example: 10 chars at CharWidth 7 gives
    // 70 + 4 = 74 pixels. A negative count gives the padding alone.
    const long long width = static_cast<long long>(std::clamp(chars, 0, kMaxColumnChars)) * CharWidth + 2 * kCellPadding;
    return static_cast<int>(std::min<long long>(width, kMaxExtent));
}

int TGridLayout::CharsFor(int width) const {
    // The inverse of ColumnWidth, rounded to the nearest character. Example: 74 pixels at
    // CharWidth 7 gives (70 + 3) / 7 = 10. The result is always between 1 and kMaxColumnChars.
    const int chars = (width - 2 * kCellPadding + CharWidth / 2) / std::max(1, CharWidth);
    return std::clamp(chars, 1, kMaxColumnChars);
}

// Draws on target_, the canvas of the paint in progress. It records the field, rectangle, x
// position and text in drawn_ so RedrawDataCell can repeat the draw. PaintRows marks drawn_ valid
// only after this returns.
void TDBGrid::DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState) {
    TCanvas& canvas = *target_;
    if (field == nullptr) {
        // A null field gets only the background, in the brush the caller set.
        canvas.FillRect(rect);
        return;
    }
    // Formatted into the drawn cell's own text, so that a handler may draw it again.
    drawn_.Text = field->DisplayText();
    const std::string& text = drawn_.Text;
    int x = rect.Left + kCellPadding;
    switch (field->Alignment()) {
        case taLeftJustify: break;
        case taRightJustify: x = rect.Right - kCellPadding - canvas.TextWidth(text); break;
        // Centred text ignores the padding. Right-aligned text keeps kCellPadding from the right
        // edge.
        case taCenter: x = rect.Left + (rect.Width() - canvas.TextWidth(text)) / 2; break;
    }
    drawn_.Field = field;
    drawn_.Rect = rect;
    drawn_.X = x;
    canvas.TextRect(rect, x, rect.Top + kCellPadding, text);
}

// Inside a cell handler, a call for the very field and rectangle just drawn repeats the recorded
// text at the recorded x, without formatting DisplayText again. Any other call, including one
// outside a paint, draws the cell from scratch. drawn_.Valid is true only while PaintRows runs the
// handler.
void TDBGrid::RedrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
    if (!painting_ || !drawn_.Valid || field == nullptr || drawn_.Field != field || !(drawn_.Rect == rect)) {
        DefaultDrawDataCell(rect, field, state);
        return;
    }
    target_->TextRect(rect, drawn_.X, rect.Top + kCellPadding, drawn_.Text);
}

TGridLayout TDBGrid::Layout() const {
    // During a paint the layout canvas may be the canvas being painted (recorder_ serves as both
    // by default), so its font is left alone then.
    if (!painting_) layoutCanvas_->Font = font_;  // whatever a handler left on it
    return Layout(*layoutCanvas_);
}

TGridLayout TDBGrid::Layout(const TCanvas& canvas) const {
    TGridLayout layout = LayOut(VisibleFields(), canvas);
    // Rows here is the page size. The painted layout's Rows instead counts the rows the last paint
    // reached.
    layout.Rows = visibleRowCount_;
    return layout;
}

// Row height and character width come from the digit "0" in the canvas font, and each is at least
// 1. Columns start after the indicator and one grid line. For example, with the indicator on, the
// first column starts at pixel 13. Columns and Chars stay parallel, and together they form a
// prefix of fields, so callers index fields by column index.
TGridLayout TDBGrid::LayOut(const std::vector<TField*>& fields, const TCanvas& canvas) const {
    TGridLayout layout;
    layout.RowHeight = std::max(1, canvas.TextHeight("0") + 2 * kCellPadding);
    layout.CharWidth = std::max(1, canvas.TextWidth("0"));
    layout.IndicatorWidth = indicator_ ? kIndicatorWidth : 0;
    layout.Columns.reserve(fields.size());
    layout.Chars.reserve(fields.size());
    long long left = indicator_ ? kIndicatorWidth + kGridLine : 0;
    for (TField* field : fields) {
        // A negative DisplayWidth is kept here, and ColumnWidth then gives the column only its
        // padding.
        const int chars = std::min(field->DisplayWidth(), kMaxColumnChars);
        const long long right = left + layout.ColumnWidth(chars);
        // Stops at the first column that would pass kMaxExtent, so later fields get no column at
        // all.
        if (right > kMaxExtent) break;  // beyond what a canvas can place
        layout.Columns.push_back(Rect(static_cast<int>(left), 0, static_cast<int>(right), layout.RowHeight));
        layout.Chars.push_back(chars);
        left = right + kGridLine;
    }
    return layout;
}

const TCanvasCell* TDBGrid::PaintedCell(int col, int row) const {
    // Row 0, the title row, is allowed. Rows after the last one the paint reached return null, as
    // do all cells when the last paint had no columns.
    if (col < 0 || row < 0 || col >= static_cast<int>(painted_.Columns.size()) || row > painted_.Rows) return nullptr;
    // Reads recorder_ using the layout of the last paint, so it only finds cells painted there.
    return recorder_.CellAt(painted_.CellRect(col, row));
}

namespace {
bool Meets(const TRect& a, const TRect& b) {
    // Edges are exclusive, so rectangles that merely touch do not meet.
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
}  // namespace

// A caption that does not fit is cut and followed by kEllipsis. If even the ellipsis alone does
// not fit, the result is just the ellipsis.
std::string TDBGrid::FittedTitle(const std::string& caption, int width, const TCanvas& canvas) {
    const int room = width - 2 * kCellPadding;
    if (canvas.TextWidth(caption) <= room) return caption;
    // The longest beginning that fits with the ellipsis after it.
    std::size_t lo = 0, hi = caption.size();
    std::string cut;
    // Binary search on the prefix length. lo is always a length known to fit, and mid rounds up so
    // each pass narrows the range. Example: for 10 characters where 6 fit, the passes try 5
    // (fits), 8 (no), 6 (fits), 7 (no), and the result is 6 characters.
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        cut.assign(caption, 0, mid);
        cut += kEllipsis;
        if (canvas.TextWidth(cut) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return caption.substr(0, lo) + kEllipsis;
}

// Gives the full caption only when the column is too narrow for it, that is, when the painted
// title is cut. Otherwise, and for an index out of range, the result is empty. Widths come from
// the layout canvas, not from the last paint.
std::string TDBGrid::TitleHint(int col) const {
    const std::vector<TField*> fields = VisibleFields();
    const TGridLayout layout = Layout();
    if (col < 0 || col >= static_cast<int>(layout.Columns.size())) return {};
    const std::string& caption = fields[static_cast<std::size_t>(col)]->DisplayLabel();
    const bool fits = layoutCanvas_->TextWidth(caption) <= layout.Columns[static_cast<std::size_t>(col)].Width() - 2 * kCellPadding;
    return fits ? std::string() : caption;
}

void TDBGrid::PaintTitles(const std::vector<TField*>& fields, const TRect& area) {
    TCanvas& canvas = *target_;
    canvas.Brush.Color = fixedColor_;
    canvas.Font.Color = font_.Color;
    // The indicator's cell in the title row is filled with no glyph.
    if (indicator_ && Meets(painted_.IndicatorRect(0), area)) canvas.FillRect(painted_.IndicatorRect(0));
    for (std::size_t c = 0; c < painted_.Columns.size(); ++c) {
        const TRect& rect = painted_.Columns[c];
        if (Meets(rect, area))
            canvas.TextRect(rect, rect.Left + kCellPadding, rect.Top + kCellPadding,
                            FittedTitle(fields[c]->DisplayLabel(), rect.Width(), canvas));
    }
}

// Draws the open editor over the selected cell in window colours, with a one-pixel caret whose x
// is the width of the text before the caret. SetEditor keeps the caret within the text.
void TDBGrid::PaintEditor(const TRect& rect) {
    TCanvas& canvas = *target_;
    canvas.Brush.Color = clWindow;
    canvas.Font.Color = clWindowText;
    const int x = rect.Left + kCellPadding;
    canvas.TextRect(rect, x, rect.Top + kCellPadding, editorText_);
    const int caretX = x + canvas.TextWidth(std::string_view(editorText_).substr(0, static_cast<std::size_t>(editorCaret_)));
    canvas.Pen.Color = clWindowText;
    canvas.MoveTo(caretX, rect.Top + 1);
    canvas.LineTo(caretX, rect.Bottom - 1);
}

void TDBGrid::SetEditor(bool open, std::string text, int caret) {
    editing_ = open;
    // Closing the editor discards its text and sets the caret to 0. Opening it clamps the caret,
    // so caret 10 on "abc" becomes 3.
    editorText_ = open ? std::move(text) : std::string();
    editorCaret_ = open ? std::clamp(caret, 0, static_cast<int>(editorText_.size())) : 0;
    Invalidate();
}

void TDBGrid::Say(const std::string& text) { CallHandler(this, OnStatusText, this, text); }

// Every visible row gets a blank indicator cell. Only the current record's cell gets a glyph, and
// its shape follows the dataset's state.
void TDBGrid::PaintIndicator(int row, bool current, const TRect& area) {
    const TRect rect = painted_.IndicatorRect(row);
    if (!Meets(rect, area)) return;
    TCanvas& canvas = *target_;
    canvas.Brush.Color = fixedColor_;
    canvas.FillRect(rect);
    const TDataSet* ds = DataSet();
    if (!current || ds == nullptr) return;
    canvas.Pen.Color = font_.Color;
    const int midY = (rect.Top + rect.Bottom) / 2, left = rect.Left + 3;
    switch (ds->State()) {
        case dsBrowse:  // an arrow pointing at the row: a triangle of shrinking lines
            // Five vertical lines, each 2 pixels shorter than the one before: line i runs from
            // midY-4+i to midY+5-i, so the first spans 9 pixels and the last 1.
            for (int i = 0; i < 5; ++i) {
                canvas.MoveTo(left + i, midY - 4 + i);
                canvas.LineTo(left + i, midY + 5 - i);
            }
            break;
        case dsInsert:  // a star
            canvas.MoveTo(left, midY);
            canvas.LineTo(left + 7, midY);
            canvas.MoveTo(left + 3, midY - 3);
            canvas.LineTo(left + 3, midY + 4);
            canvas.MoveTo(left, midY - 3);
            canvas.LineTo(left + 7, midY + 4);
            canvas.MoveTo(left, midY + 3);
            canvas.LineTo(left + 7, midY - 4);
            break;
        default:  // editing: an I-beam
            canvas.MoveTo(left + 3, midY - 4);
            canvas.LineTo(left + 3, midY + 5);
            canvas.MoveTo(left + 1, midY - 4);
            canvas.LineTo(left + 6, midY - 4);
            canvas.MoveTo(left + 1, midY + 4);
            canvas.LineTo(left + 6, midY + 4);
            break;
    }
}

void TDBGrid::Paint() {
    if (painting_) return;  // a handler repainting would wipe the paint it is part of
    // The recorder is emptied first, so after the paint it holds only this paint's cells.
    recorder_.Clear();
    PaintTo(recorder_);
}

// The whole plane as the area, so every column and the full page are painted.
void TDBGrid::PaintTo(TCanvas& canvas) { PaintTo(canvas, Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX)); }

void TDBGrid::PaintTo(TCanvas& canvas, const TRect& area) {
    if (painting_) return;
    // Reset before any early return, so a grid with no open dataset paints nothing and PaintedCell
    // finds no cells.
    dirty_ = false;
    // The font is set before LayOut so the metrics come from the grid's font.
    canvas.Font = font_;
    painted_ = TGridLayout{};
    TDataSet* const ds = DataSet();
    if (ds == nullptr || !ds->Active()) return;

    const std::vector<TField*> fields = VisibleFields();
    painted_ = LayOut(fields, canvas);
    target_ = &canvas;
    // painting_ is set before any drawing, so change notifications during the paint are ignored
    // and a nested Paint or PaintTo returns at once.
    painting_ = true;
    ++paintCount_;
    try {
        PaintTitles(fields, area);
    } catch (...) {
        target_ = &recorder_;
        painting_ = false;
        throw;
    }
    if (painted_.Columns.empty()) {
        target_ = &recorder_;
        painting_ = false;
        return;
    }
    PaintRows(fields, area);  // ends the paint; a handler may have freed the grid meanwhile
}

void TDBGrid::PaintRows(const std::vector<TField*>& fields, const TRect& area) {
    TCanvas& canvas = *target_;
    TDataSource* const source = dataSource_;
    TDataSet* const ds = DataSet();
    const int rowHeight = painted_.RowHeight;
    const std::size_t columnCount = painted_.Columns.size();
    // The columns that meet the area; a window passes the part it shows.
    std::size_t firstCol = 0, endCol = columnCount;
    while (firstCol < endCol && painted_.Columns[firstCol].Right <= area.Left) ++firstCol;
    while (endCol > firstCol && painted_.Columns[endCol - 1].Left >= area.Right) --endCol;

    // Handlers run for every cell and may free or close anything painted here, the grid
    // included; these tell what is still there. A dataset closed and opened again has new
    // fields, so watching the painted ones tells that too.
    const TWeakRef<TDBGrid> self(this);
    const TWeakRef<TDataSource> link(source);
    const TWeakRef<TDataSet> dataSet(ds);
    std::vector<TWeakRef<TField>> painted;
    painted.reserve(columnCount);
    for (std::size_t c = 0; c < columnCount; ++c) painted.emplace_back(fields[c]);
    // True while the dataset still exists, is open, and still has every painted field.
    auto sameOpening = [&] {
        if (dataSet.Gone() || !ds->Active()) return false;
        return std::none_of(painted.begin(), painted.end(), [](const TWeakRef<TField>& f) { return f.Gone(); });
    };
    // Moving the cursor row by row is the paint's own business: no control hears of it.
    ds->DisableControls();

    // The cell handler as last copied, and which of the slot's handlers that was.
    TDrawDataCellEvent handler = OnDrawDataCell;
    // Changes() counts assignments to the slot, so the copy is refreshed only when a handler was
    // assigned and not on every cell.
    std::uint64_t handlerChanges = OnDrawDataCell.Changes();
    // A paint draws with the settings it began with, whatever handlers change meanwhile.
    const int topRow = topRow_, rowCount = visibleRowCount_;
    const TColor cellColor = Color(), textColor = font_.Color;
    const TDataSet::TBookmark home = ds->GetBookmark();
    const int selectedRow = ds->RecNo();
    // columnCount is at least 1 here, because PaintTo returns before PaintRows when there are no
    // columns.
    const int selectedCol = std::min(selectedIndex_, static_cast<int>(columnCount) - 1);
    const bool focused = Focused();
    // The bookmark is restored only in the same opening of the dataset, and EnableControls runs
    // whenever the dataset still exists. Both normal and exceptional exits call finish before
    // goHome, so the grid has left its paint when the cursor moves back.
    auto goHome = [&] {
        if (sameOpening()) ds->GotoBookmark(home);
        if (!dataSet.Gone()) ds->EnableControls();
    };
    // Ends the paint: the grid draws on its own canvas again.
    auto finish = [&] {
        target_ = &recorder_;
        painting_ = false;
        drawn_.Valid = false;
    };

    try {
        // A row is laid out only if its bottom stays within kMaxExtent.
        const long long lastTop = kMaxExtent - rowHeight;
        bool stop = false;
        // A window's area may show a part of one row more than a page holds.
        const int rowLimit = area.Bottom == INT_MAX ? rowCount : rowCount + 1;
        for (int row = 1; row <= rowLimit && !stop; ++row) {
            // Example: with topRow 6, screen row 1 shows record 6 and row 3 shows record 8.
            const long long recNo = static_cast<long long>(topRow) + row - 1;
            const long long top = static_cast<long long>(row) * (rowHeight + kGridLine);
            if (recNo > INT_MAX || top > lastTop || top >= area.Bottom) break;
            ds->SetRecNo(static_cast<int>(recNo));
            // Example: with 20 records, asking for record 21 leaves RecNo elsewhere, and the loop
            // ends.
            if (ds->RecNo() != recNo) break;  // past the end of the data
            painted_.Rows = row;
            // Rows above the area still count in painted_.Rows, but they are not drawn.
            if (top + rowHeight <= area.Top) continue;
            if (indicator_) PaintIndicator(row, recNo == selectedRow, area);
            for (std::size_t c = firstCol; c < endCol && !stop; ++c) {
                const TRect rect = painted_.CellRect(static_cast<int>(c), row);
                TField* const field = fields[c];
                // At most one cell per paint is selected: the current record's selected column.
                const bool selected = recNo == selectedRow && static_cast<int>(c) == selectedCol;
                const TGridDrawState state = !selected ? TGridDrawState{}
                                             : focused ? TGridDrawState{gdSelected, gdFocused}
                                                       : TGridDrawState{gdSelected};
                // The colours are set before the default draw, so the handler starts from the same
                // brush and font.
                canvas.Brush.Color = selected ? clHighlight : cellColor;
                canvas.Font.Color = selected ? clHighlightText : textColor;
                DefaultDrawDataCell(rect, field, state);
                drawn_.Valid = true;
                if (OnDrawDataCell.Changes() != handlerChanges) {
                    handler = OnDrawDataCell;  // runs as a copy: it may replace its own slot
                    handlerChanges = OnDrawDataCell.Changes();
                }
                RunHandler(this, handler, this, rect, field, state);
                if (self.Gone()) {
                    goHome();  // the grid is gone: touch none of its members
                    return;
                }
                // drawn_ is valid only during the handler, so a RedrawDataCell call at any other
                // time formats the cell afresh.
                drawn_.Valid = false;
                // The editor and the focus rectangle go on after the handler, so they are drawn
                // over whatever it drew.
                if (selected && editing_) PaintEditor(rect);
                if (selected && focused) canvas.DrawFocusRect(rect);
                // Checked after every cell. A handler that closes or reopens the dataset, frees or
                // swaps the source, or points it at another dataset stops the paint before the
                // cursor moves again.
                stop = !sameOpening() || link.Gone() || dataSource_ != source || source->DataSet() != ds;
            }
        }
    } catch (...) {
        // finish touches members, so it runs only if the grid still exists.
        if (!self.Gone()) finish();
        try {
            goHome();
        } catch (...) {
            // The error that stopped the paint is the one to report.
        }
        throw;
    }
    finish();
    goHome();
}

// ---- What a user does with a grid -----------------------------------------------------------

namespace User {

namespace {
// The grid's dataset, open, for the user's input; null when there is nothing to move in.
TDataSet* UserDataSet(TDBGrid& grid) {
    // Runs the reach check first, then focuses the grid through its parent. Both happen even when
    // the function then returns null.
    grid.CheckUserCanReach();
    if (!grid.Focused()) grid.Parent()->SetActiveControl(&grid);
    TDataSet* ds = grid.DataSet();
    return ds != nullptr && ds->Active() ? ds : nullptr;
}
// Counts visible fields, not the columns a layout produced.
int ColumnCount(const TDBGrid& grid) { return static_cast<int>(grid.VisibleFields().size()); }
}  // namespace

// Takes the open editor's text into its field (editing the record), without posting;
// false when the field refused it (the user was told in a message box).
bool TakeEditor(TDBGrid& grid, TDataSet& ds) {
    // With no editor or no selected field there is nothing to take, so this succeeds.
    if (!grid.Editing()) return true;
    TField* field = grid.SelectedField();
    if (field == nullptr) return true;
    try {
        // A record still in browse is put into edit before the text is set. On failure the caller
        // leaves the editor open, so the user can correct the text.
        if (ds.State() == dsBrowse) ds.Edit();
        field->SetText(grid.EditorText());
    } catch (const Exception& e) {
        ShowMessage(field->DisplayLabel() + ": " + e.what());
        return false;
    }
    return true;
}

// Moves the cursor as `move` does; a record in edit is posted first, and a post that fails
// shows one message box and keeps the record in edit.
template <class Move>
void MovePosting(TDataSet& ds, Move&& move) {
    // Outside an edit, exceptions from the move propagate. Inside one, only EDatabaseError is
    // caught and shown, and other exception types still propagate.
    const bool posting = ds.State() == dsEdit || ds.State() == dsInsert;
    if (!posting) {
        move();
        return;
    }
    try {
        move();
    } catch (const EDatabaseError& e) {
        ShowMessage(std::string("The record was not saved: ") + e.what());
    }
}

// The editor's text is taken and the editor closed before the column index is checked. So a bad
// index throws EListError only after the field has received the text. recNo goes to SetRecNo
// unchecked.
void ClickCell(TDBGrid& grid, int col, int recNo) {
    TDataSet* ds = UserDataSet(grid);
    if (ds == nullptr) return;
    if (!TakeEditor(grid, *ds)) return;
    grid.SetEditor(false, {}, 0);
    if (col < 0 || col >= ColumnCount(grid)) throw EListError("Column index out of bounds (" + IntToStr(col) + ")");
    grid.SetSelectedIndex(col);
    MovePosting(*ds, [&] { ds->SetRecNo(recNo); });
}

bool BeginEdit(TDBGrid& grid) {
    TDataSet* ds = UserDataSet(grid);
    TField* field = grid.SelectedField();
    if (ds == nullptr || field == nullptr) return false;
    // An editor that is already open is kept as it is, text and caret included.
    if (grid.Editing()) return true;
    if (const std::string why = field->CannotModifyReason(); !why.empty()) {
        grid.Say(field->DisplayLabel() + ": " + why);
        return false;
    }
    const TEditMask mask(field->EditMask());
    // Without a mask the caret starts at the end of the text. With one, the text is shown through
    // the mask and the caret starts at 0.
    const std::string text = mask.Empty() ? field->Text() : mask.ShownText(field->Text());
    grid.SetEditor(true, text, mask.Empty() ? static_cast<int>(text.size()) : 0);
    return true;
}

void EditChar(TDBGrid& grid, char key) {
    TField* field = grid.SelectedField();
    // Typing into a closed cell opens the editor and then empties it, or fills it with the mask's
    // empty text. field is read before BeginEdit, and BeginEdit fails when it is null.
    if (!grid.Editing()) {
        if (!BeginEdit(grid)) return;
        const TEditMask mask(field->EditMask());
        grid.SetEditor(true, mask.Empty() ? std::string() : mask.EmptyText(), 0);  // the key replaces the text
    }
    // Needed when the editor was already open, since that path skips UserDataSet and its reach
    // check.
    grid.CheckUserCanReach();
    std::string text = grid.EditorText();
    const TEditMask mask(field->EditMask());
    if (mask.Empty()) {
        // Example: text "ab" with caret 1 and key 'x' becomes "axb" with caret 2.
        text.insert(static_cast<std::size_t>(grid.EditorCaret()), 1, key);
        grid.SetEditor(true, std::move(text), grid.EditorCaret() + 1);
        return;
    }
    // Key judges the key at the caret against the mask. On acceptance the editor takes text as it
    // stands after the call, with the caret that Key returned.
    const TEditMask::TKeyResult result = mask.Key(text, grid.EditorCaret(), key);
    if (!result.Accepted) {
        grid.Say(field->DisplayLabel() + ": '" + std::string(1, key) + "' does not fit the edit mask here");
        return;
    }
    grid.SetEditor(true, std::move(text), result.Caret);
}

bool AcceptEdit(TDBGrid& grid) {
    TDataSet* ds = UserDataSet(grid);
    if (ds == nullptr) return false;
    if (!TakeEditor(grid, *ds)) return false;
    grid.SetEditor(false, {}, 0);
    // False also when nothing was being changed, so Enter on a closed editor with nothing pending
    // posts nothing.
    if (ds->State() != dsEdit && ds->State() != dsInsert) return false;
    try {
        ds->Post();
    } catch (const Exception& e) {
        // The record stays in edit, with the text already taken into its field.
        ShowMessage(std::string("The record was not saved: ") + e.what());
        return false;
    }
    return true;
}

void CancelEdit(TDBGrid& grid) {
    TDataSet* ds = UserDataSet(grid);
    // The first Esc only closes the editor, leaving the record in edit with its values. A second
    // Esc cancels the record's changes.
    if (grid.Editing()) {
        grid.SetEditor(false, {}, 0);
        return;
    }
    if (ds != nullptr) ds->Cancel();
}

namespace {
void MoveCursor(TDBGrid& grid, TDataSet& dataSet, TGridMove move);
}  // namespace

void MoveCell(TDBGrid& grid, TGridMove move) {
    TDataSet* ds = UserDataSet(grid);
    if (ds == nullptr) return;
    if (!TakeEditor(grid, *ds)) return;
    // The editor closes once its text is taken, even if the move's post fails afterwards.
    if (grid.Editing()) grid.SetEditor(false, {}, 0);
    MovePosting(*ds, [&] { MoveCursor(grid, *ds, move); });
    grid.ShowCurrentRow();
    grid.Invalidate();
}

namespace {
// Left, Right, Home and End change only the column. The cursor keys and page keys move only the
// record. The reading of the selected column is clamped, so an index left past the end moves from
// the last column.
void MoveCursor(TDBGrid& grid, TDataSet& dataSet, TGridMove move) {
    TDataSet* ds = &dataSet;
    const int lastCol = std::max(0, ColumnCount(grid) - 1);
    const int col = std::min(grid.SelectedIndex(), lastCol);
    const int page = std::max(1, grid.VisibleRowCount());
    switch (move) {
        case TGridMove::Left: grid.SetSelectedIndex(std::max(0, col - 1)); break;
        case TGridMove::Right: grid.SetSelectedIndex(std::min(lastCol, col + 1)); break;
        case TGridMove::Up: ds->Prior(); break;
        case TGridMove::Down: ds->Next(); break;
        case TGridMove::PageUp: ds->MoveBy(-page); break;
        case TGridMove::PageDown: ds->MoveBy(page); break;
        case TGridMove::Home: grid.SetSelectedIndex(0); break;
        case TGridMove::End: grid.SetSelectedIndex(lastCol); break;
        case TGridMove::First: ds->First(); break;
        case TGridMove::Last: ds->Last(); break;
        // At the last column, Tab goes to the next record's first column. Example: with 3 columns,
        // column 2 of record 4 becomes column 0 of record 5. The RecNo check keeps the column when
        // Next did not move.
        case TGridMove::NextCell:
            if (col < lastCol) {
                grid.SetSelectedIndex(col + 1);
            } else if (!ds->Eof()) {
                const int before = ds->RecNo();
                ds->Next();
                if (ds->RecNo() != before) grid.SetSelectedIndex(0);
            }
            break;
        case TGridMove::PriorCell:
            if (col > 0) {
                grid.SetSelectedIndex(col - 1);
            } else {
                const int before = ds->RecNo();
                ds->Prior();
                if (ds->RecNo() != before) grid.SetSelectedIndex(lastCol);
            }
            break;
    }
}
}  // namespace

namespace {
// The keys of the open editor: the caret and Backspace. True when the key was one of them.
bool EditorKey(TDBGrid& grid, Word key) {
    std::string text = grid.EditorText();
    int caret = grid.EditorCaret();
    const TField* field = grid.SelectedField();
    const TEditMask mask(field != nullptr ? field->EditMask() : std::string());
    switch (key) {
        case VK_LEFT: caret = std::max(0, caret - 1); break;
        case VK_RIGHT: caret = std::min(static_cast<int>(text.size()), caret + 1); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = static_cast<int>(text.size()); break;
        case VK_BACK:
            if (mask.Empty()) {
                if (caret > 0) text.erase(static_cast<std::size_t>(--caret), 1);
            } else {
                // Backspace under a mask walks back past literal positions to the nearest editable
                // one, blanks it and moves the caret there. Example: caret 3 with a literal at
                // position 2 blanks position 1, and the caret becomes 1.
                int p = caret - 1;
                while (p >= 0 && mask.IsLiteral(p)) --p;
                if (p >= 0) {
                    text[static_cast<std::size_t>(p)] = mask.Blank();
                    caret = p;
                }
            }
            break;
        default: return false;
    }
    grid.SetEditor(true, std::move(text), caret);
    return true;
}

// Keys that edit records: Enter, F2, Esc, Insert, Ctrl+Delete. True when the key was one.
bool RecordKey(TDBGrid& grid, Word key, TShiftState shift) {
    TDataSet* ds = grid.DataSet();
    // With no open dataset none of these keys is handled here.
    if (ds == nullptr || !ds->Active()) return false;
    const bool changing = ds->State() == dsEdit || ds->State() == dsInsert;
    switch (key) {
        // F2 is consumed even when the edit cannot begin.
        case VK_F2: BeginEdit(grid); return true;
        case VK_RETURN:
            if (grid.Editing() || changing)
                AcceptEdit(grid);
            else
                BeginEdit(grid);
            return true;
        case VK_ESCAPE:
            // Esc with nothing to cancel is left to the caller.
            if (!grid.Editing() && !changing) return false;
            CancelEdit(grid);
            return true;
        case VK_INSERT:
            // Called for its reach check and focus only. ds was already found open.
            UserDataSet(grid);
            if (!TakeEditor(grid, *ds)) return true;
            grid.SetEditor(false, {}, 0);
            if (const std::string why = ds->CannotModifyReason(); !why.empty()) {
                grid.Say(why);
                return true;
            }
            // Append goes through MovePosting, so a pending record is posted first and a failed
            // post is shown. The new record then starts at the first column.
            MovePosting(*ds, [&] { ds->Append(); });
            grid.SetSelectedIndex(0);
            return true;
        case VK_DELETE:
            if (!shift.Contains(ssCtrl)) return false;
            UserDataSet(grid);
            if (const std::string why = ds->CannotModifyReason(); !why.empty()) {
                grid.Say(why);
                return true;
            }
            // Asks for confirmation only when there is a current record. The editor closes only
            // once the user agrees.
            if (ds->RecNo() > 0 && Confirm("Delete this record?")) {
                grid.SetEditor(false, {}, 0);
                try {
                    ds->Delete();
                } catch (const Exception& e) {
                    ShowMessage(std::string("The record was not deleted: ") + e.what());
                }
            }
            return true;
        default: return false;
    }
}
}  // namespace

bool GridKey(TDBGrid& grid, Word key, TShiftState shift) {
    // Record keys come first, then the editor's own keys (skipped under Ctrl, so Ctrl+Home and
    // Ctrl+End still navigate), then navigation.
    if (RecordKey(grid, key, shift)) return true;
    if (grid.Editing() && !shift.Contains(ssCtrl) && EditorKey(grid, key)) return true;
    const bool ctrl = shift.Contains(ssCtrl);
    TGridMove move{};
    switch (key) {
        case VK_LEFT: move = TGridMove::Left; break;
        case VK_RIGHT: move = TGridMove::Right; break;
        case VK_UP: move = TGridMove::Up; break;
        case VK_DOWN: move = TGridMove::Down; break;
        case VK_PRIOR: move = TGridMove::PageUp; break;
        case VK_NEXT: move = TGridMove::PageDown; break;
        case VK_HOME: move = ctrl ? TGridMove::First : TGridMove::Home; break;
        case VK_END: move = ctrl ? TGridMove::Last : TGridMove::End; break;
        case VK_TAB: {
            if (ctrl) return false;  // Ctrl+Tab leaves the grid
            TDataSet* ds = grid.DataSet();
            if (ds == nullptr || !ds->Active()) return false;
            const int lastCol = ColumnCount(grid) - 1;
            const bool back = shift.Contains(ssShift);
            // Tab returns false at the grid's edges so focus can leave it. Example: Shift+Tab at
            // column 0 of record 1, or Tab at the last column of the last record.
            const bool atEdge = back ? grid.SelectedIndex() <= 0 && ds->RecNo() <= 1
                                     : grid.SelectedIndex() >= lastCol && ds->RecNo() >= ds->RecordCount();
            if (atEdge) return false;
            move = back ? TGridMove::PriorCell : TGridMove::NextCell;
            break;
        }
        default: return false;
    }
    MoveCell(grid, move);
    return true;
}

void MoveColumn(TDBGrid& grid, int from, int to) {
    UserDataSet(grid);
    const std::vector<TField*> fields = grid.VisibleFields();
    const int count = static_cast<int>(fields.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        throw EListError("Column index out of bounds (" + IntToStr(from < 0 || from >= count ? from : to) + ")");
    if (from == to) return;
    // As in the class library's grid, moving a column moves its field.
    fields[static_cast<std::size_t>(from)]->SetIndex(fields[static_cast<std::size_t>(to)]->Index());
}

void ResizeColumn(TDBGrid& grid, int col, int width) {
    UserDataSet(grid);
    const std::vector<TField*> fields = grid.VisibleFields();
    if (col < 0 || col >= static_cast<int>(fields.size()))
        throw EListError("Column index out of bounds (" + IntToStr(col) + ")");
    // The width in pixels becomes a character count through the current layout's metrics, so it
    // always lands between 1 and kMaxColumnChars.
    fields[static_cast<std::size_t>(col)]->SetDisplayWidth(grid.Layout().CharsFor(width));
}

void ScrollGrid(TDBGrid& grid, int topRow) {
    TDataSet* ds = UserDataSet(grid);
    if (ds == nullptr) return;
    const int page = std::max(1, grid.VisibleRowCount());
    // The top row is clamped so the last page is full. Example: with 50 records and a page of 10,
    // the top row is at most 41. With fewer records than a page it is 1.
    const int last = std::max(1, ds->RecordCount() - page + 1);
    grid.SetTopRow(std::clamp(topRow, 1, last));
    // The current record stays on the page, as the scroll bar of a data grid moves it.
    const int recNo = ds->RecNo();
    const int top = grid.TopRow();
    // Example: with top row 41 and a page of 10, a cursor on record 3 moves to 41, and one on
    // record 55 moves to 50.
    if (recNo < top)
        ds->SetRecNo(top);
    else if (recNo >= top + page)
        ds->SetRecNo(top + page - 1);
}

}  // namespace User

}  // namespace vcl
