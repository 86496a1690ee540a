#include "vcl/dbgrids.h"

#include <algorithm>
#include <climits>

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

}  // namespace

// ---- TDBGrid: links and selection -----------------------------------------------------------

TDBGrid::TDBGrid(TComponent* owner) : TWinControl(owner) {}

TDBGrid::~TDBGrid() = default;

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

void TDBGrid::DataChanged(TDataEvent) {
    if (!painting_) Invalidate();  // a paint moves the cursor itself and puts it back
}

void TDBGrid::Invalidate() {
    dirty_ = true;
    Changed(TWidgetChange::Repaint);
}

TDataSet* TDBGrid::DataSet() const noexcept { return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr; }

void TDBGrid::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == dataSource_) dataSource_ = nullptr;
}

void TDBGrid::SetTopRow(int recNo) {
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
    return ds != nullptr && ds->Active() ? ds->RecNo() : 0;
}

void TDBGrid::SetSelectedRow(int recNo) {
    TDataSet* ds = DataSet();
    if (ds == nullptr) throw EDatabaseError((Name().empty() ? std::string("The grid") : Name()) + " has no dataset");
    ds->SetRecNo(recNo);
}

void TDBGrid::SetSelectedIndex(int index) {
    const int value = std::max(index, 0);
    if (value == selectedIndex_) return;
    selectedIndex_ = value;
    Invalidate();
}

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
    return fields[static_cast<std::size_t>(std::min<int>(selectedIndex_, static_cast<int>(fields.size()) - 1))];
}

void TDBGrid::SetSelectedField(TField* field) {
    const std::vector<TField*> fields = VisibleFields();
    const auto it = std::find(fields.begin(), fields.end(), field);
    if (field == nullptr || it == fields.end())
        throw EInvalidOperation("Field '" + (field != nullptr ? field->FieldName() : std::string()) +
                                "' is not shown in the grid");
    SetSelectedIndex(static_cast<int>(it - fields.begin()));
}

// ---- TDBGrid: drawing -------------------------------------------------------------------------

TRect TGridLayout::CellRect(int col, int row) const {
    const TRect& title = Columns[static_cast<std::size_t>(col)];
    const int top = row * (RowHeight + kGridLine);
    return Rect(title.Left, top, title.Right, top + RowHeight);
}

void TDBGrid::DefaultDrawDataCell(const TRect& rect, TField* field, TGridDrawState) {
    TCanvas& canvas = *target_;
    if (field == nullptr) {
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
        case taCenter: x = rect.Left + (rect.Width() - canvas.TextWidth(text)) / 2; break;
    }
    drawn_.Field = field;
    drawn_.Rect = rect;
    drawn_.X = x;
    canvas.TextRect(rect, x, rect.Top + kCellPadding, text);
}

void TDBGrid::RedrawDataCell(const TRect& rect, TField* field, TGridDrawState state) {
    if (!painting_ || !drawn_.Valid || field == nullptr || drawn_.Field != field || !(drawn_.Rect == rect)) {
        DefaultDrawDataCell(rect, field, state);
        return;
    }
    target_->TextRect(rect, drawn_.X, rect.Top + kCellPadding, drawn_.Text);
}

TGridLayout TDBGrid::Layout(const TCanvas& canvas) const {
    TGridLayout layout = LayOut(VisibleFields(), canvas);
    layout.Rows = visibleRowCount_;
    return layout;
}

TGridLayout TDBGrid::LayOut(const std::vector<TField*>& fields, const TCanvas& canvas) const {
    TGridLayout layout;
    layout.RowHeight = std::max(1, canvas.TextHeight("0") + 2 * kCellPadding);
    const long long charWidth = std::max(1, canvas.TextWidth("0"));
    layout.Columns.reserve(fields.size());
    layout.Chars.reserve(fields.size());
    long long left = 0;
    for (TField* field : fields) {
        const int chars = std::min(field->DisplayWidth(), kMaxColumnChars);
        const long long right = left + chars * charWidth + 2 * kCellPadding;
        if (right > kMaxExtent) break;  // beyond what a canvas can place
        layout.Columns.push_back(Rect(static_cast<int>(left), 0, static_cast<int>(right), layout.RowHeight));
        layout.Chars.push_back(chars);
        left = right + kGridLine;
    }
    return layout;
}

const TCanvasCell* TDBGrid::PaintedCell(int col, int row) const {
    if (col < 0 || row < 0 || col >= static_cast<int>(painted_.Columns.size()) || row > painted_.Rows) return nullptr;
    return recorder_.CellAt(painted_.CellRect(col, row));
}

namespace {
bool Meets(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
}  // namespace

void TDBGrid::PaintTitles(const std::vector<TField*>& fields, const TRect& area) {
    TCanvas& canvas = *target_;
    canvas.Brush.Color = fixedColor_;
    canvas.Font.Color = font_.Color;
    for (std::size_t c = 0; c < painted_.Columns.size(); ++c) {
        const TRect& rect = painted_.Columns[c];
        if (Meets(rect, area)) canvas.TextRect(rect, rect.Left + kCellPadding, rect.Top + kCellPadding, fields[c]->DisplayLabel());
    }
}

void TDBGrid::Paint() {
    if (painting_) return;  // a handler repainting would wipe the paint it is part of
    recorder_.Clear();
    PaintTo(recorder_);
}

void TDBGrid::PaintTo(TCanvas& canvas) { PaintTo(canvas, Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX)); }

void TDBGrid::PaintTo(TCanvas& canvas, const TRect& area) {
    if (painting_) return;
    dirty_ = false;
    canvas.Font = font_;
    painted_ = TGridLayout{};
    TDataSet* const ds = DataSet();
    if (ds == nullptr || !ds->Active()) return;

    const std::vector<TField*> fields = VisibleFields();
    painted_ = LayOut(fields, canvas);
    target_ = &canvas;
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
    auto sameOpening = [&] {
        if (dataSet.Gone() || !ds->Active()) return false;
        return std::none_of(painted.begin(), painted.end(), [](const TWeakRef<TField>& f) { return f.Gone(); });
    };
    // Moving the cursor row by row is the paint's own business: no control hears of it.
    ds->DisableControls();

    // The cell handler as last copied, and which of the slot's handlers that was.
    TDrawDataCellEvent handler = OnDrawDataCell;
    std::uint64_t handlerChanges = OnDrawDataCell.Changes();
    // A paint draws with the settings it began with, whatever handlers change meanwhile.
    const int topRow = topRow_, rowCount = visibleRowCount_;
    const TColor cellColor = Color(), textColor = font_.Color;
    const TDataSet::TBookmark home = ds->GetBookmark();
    const int selectedRow = ds->RecNo();
    const int selectedCol = std::min(selectedIndex_, static_cast<int>(columnCount) - 1);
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
        const long long lastTop = kMaxExtent - rowHeight;
        bool stop = false;
        for (int row = 1; row <= rowCount && !stop; ++row) {
            const long long recNo = static_cast<long long>(topRow) + row - 1;
            const long long top = static_cast<long long>(row) * (rowHeight + kGridLine);
            if (recNo > INT_MAX || top > lastTop || top >= area.Bottom) break;
            ds->SetRecNo(static_cast<int>(recNo));
            if (ds->RecNo() != recNo) break;  // past the end of the data
            painted_.Rows = row;
            if (top + rowHeight <= area.Top) continue;
            for (std::size_t c = firstCol; c < endCol && !stop; ++c) {
                const TRect rect = painted_.CellRect(static_cast<int>(c), row);
                TField* const field = fields[c];
                const bool selected = recNo == selectedRow && static_cast<int>(c) == selectedCol;
                const TGridDrawState state = selected ? TGridDrawState{gdSelected} : TGridDrawState{};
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
                drawn_.Valid = false;
                stop = !sameOpening() || link.Gone() || dataSource_ != source || source->DataSet() != ds;
            }
        }
    } catch (...) {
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

}  // namespace vcl
