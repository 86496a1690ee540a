// Drawing forms as character cells for terminals and tests.
#include "vcl/text/formtext.h"

#include <algorithm>
#include <vector>

#include "vcl/dbgrids.h"
#include "vcl/stdctrls.h"
#include "vcl/text/terminal.h"

namespace vcl {

namespace {
// Division rounding towards minus infinity, so that controls left of or above the
// client area map to negative cells.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds to the nearest multiple, with halves going towards plus infinity: RoundDiv(12, 8) =
// FloorDiv(16, 8) = 2, and RoundDiv(-12, 8) = FloorDiv(-8, 8) = -1.
int RoundDiv(int a, int b) { return FloorDiv(a + b / 2, b); }

// Takes cell boundaries, not counts; a control narrower or lower than one cell still gets one
// column and one row.
TCellRect Span(int col0, int col1, int row0, int row1) {
    return TCellRect{col0, row0, std::max(1, col1 - col0), std::max(1, row1 - row0)};
}
}  // namespace

// Each pixel edge rounds to the nearest cell boundary, so two controls meeting at one pixel edge
// share that boundary. For a cell 8 px wide, left 4 and width 8 give boundaries 1 and 2, which is
// one column at column 1.
TCellRect InnerCells(int left, int top, int width, int height) {
    return Span(RoundDiv(left, kCellWidthPx), RoundDiv(left + width, kCellWidthPx),
                RoundDiv(top, kCellHeightPx), RoundDiv(top + height, kCellHeightPx));
}

// Covers every cell that any pixel falls in, from the cell of the first pixel to the cell after
// the last one. With 8 px cells, left 4 and width 8 span pixels 4 to 11, which is columns 0 and 1.
// A zero size counts as one pixel.
TCellRect OuterCells(int left, int top, int width, int height) {
    return Span(FloorDiv(left, kCellWidthPx), FloorDiv(left + std::max(width, 1) - 1, kCellWidthPx) + 1,
                FloorDiv(top, kCellHeightPx), FloorDiv(top + std::max(height, 1) - 1, kCellHeightPx) + 1);
}

TCellRect ControlCells(const TControl& c) {
    // A bevel's frame lies on the outermost cells it touches, around what it groups.
    if (dynamic_cast<const TBevel*>(&c) != nullptr) return OuterCells(c.Left(), c.Top(), c.Width(), c.Height());
    return InnerCells(c.Left(), c.Top(), c.Width(), c.Height());
}

namespace {
// The UTF-8 glyph for one Windows-1252 byte; control bytes show as '?'.
std::string Glyph(char byte) {
    // Control bytes are replaced before encoding, so they never reach a cell; every other byte
    // becomes one UTF-8 glyph filling one cell.
    if (IsControlByte(static_cast<unsigned char>(byte))) return "?";
    return Win1252ToUtf8(std::string_view(&byte, 1));
}
}  // namespace

// Negative sizes become 0; the clip starts as the whole canvas, and every cell holds one blank.
TTextCanvas::TTextCanvas(int cols, int rows)
    : cols_(std::max(cols, 0)), rows_(std::max(rows, 0)), clip_{0, 0, cols_, rows_},
      cells_(static_cast<std::size_t>(cols_ * rows_), " ") {}

// A cell must lie inside both the canvas and the clip; writes anywhere else are dropped, so
// drawing code need not check bounds.
bool TTextCanvas::Inside(int col, int row) const {
    return col >= 0 && row >= 0 && col < cols_ && row < rows_ && col >= clip_.Col && row >= clip_.Row &&
           col < clip_.Col + clip_.Cols && row < clip_.Row + clip_.Rows;
}

// A cell holds a whole UTF-8 string, so a box-drawing glyph of three bytes still fills one cell.
void TTextCanvas::PutGlyph(int col, int row, std::string_view utf8) {
    if (Inside(col, row)) cells_[static_cast<std::size_t>(row * cols_ + col)] = std::string(utf8);
}

// Always writes exactly width cells, one per Windows-1252 byte. Shorter text is padded with
// blanks; longer text keeps width - 1 bytes and ends in "…", so "Hello" at width 3 gives "He…".
void TTextCanvas::PutText(int col, int row, std::string_view text, int width) {
    if (width <= 0) return;
    const bool cut = static_cast<int>(text.size()) > width;
    for (int i = 0; i < width; ++i) {
        if (cut && i == width - 1)
            PutGlyph(col + i, row, "…");
        else
            PutGlyph(col + i, row, i < static_cast<int>(text.size()) ? Glyph(text[static_cast<std::size_t>(i)]) : " ");
    }
}

void TTextCanvas::PutCentred(int col, int row, std::string_view text, int width) {
    // "OK" at width 7 gets pad 2 and lands two cells in, and PutText blanks the remaining three
    // cells; a text wider than width gets pad 0 and is cut.
    const int pad = std::max(0, (width - static_cast<int>(text.size())) / 2);
    FillBlank(TCellRect{col, row, width, 1});
    PutText(col + pad, row, text, width - pad);
}

void TTextCanvas::FillBlank(const TCellRect& r) {
    for (int y = r.Row; y < r.Row + r.Rows; ++y)
        for (int x = r.Col; x < r.Col + r.Cols; ++x) PutGlyph(x, y, " ");
}

void TTextCanvas::DrawFrame(const TCellRect& r) {
    if (r.Cols <= 0 || r.Rows <= 0) return;
    const int right = r.Col + r.Cols - 1, bottom = r.Row + r.Rows - 1;
    for (int x = r.Col + 1; x < right; ++x) {
        PutGlyph(x, r.Row, "─");
        PutGlyph(x, bottom, "─");
    }
    for (int y = r.Row + 1; y < bottom; ++y) {
        PutGlyph(r.Col, y, "│");
        PutGlyph(right, y, "│");
    }
    // The corners are written last and win over the lines, so a one-row rectangle shows └ and ┘ at
    // its ends.
    PutGlyph(r.Col, r.Row, "┌");
    PutGlyph(right, r.Row, "┐");
    PutGlyph(r.Col, bottom, "└");
    PutGlyph(right, bottom, "┘");
}

std::string TTextCanvas::Text() const {
    std::string out;
    for (int y = 0; y < rows_; ++y) {
        for (int x = 0; x < cols_; ++x) out += cells_[static_cast<std::size_t>(y * cols_ + x)];
        // Every row ends in '\n', the last one too.
        out += '\n';
    }
    return out;
}

namespace {
// The line a one-line control writes on: the middle of its cells.
int MiddleRow(const TCellRect& r) { return r.Row + (r.Rows - 1) / 2; }



void DrawEdit(const TEdit& c, TTextCanvas& canvas, const TCellRect& r) {
    canvas.FillBlank(r);
    const int row = MiddleRow(r);
    // Without a border, or with fewer than three columns, the text takes every cell; otherwise
    // brackets take the two outer cells, so 10 columns give "[", 8 text cells and "]".
    if (c.BorderStyle() == bsNone || r.Cols < 3) {
        canvas.PutText(r.Col, row, c.Text(), r.Cols);
        return;
    }
    canvas.PutGlyph(r.Col, row, "[");
    canvas.PutText(r.Col + 1, row, c.Text(), r.Cols - 2);
    canvas.PutGlyph(r.Col + r.Cols - 1, row, "]");
}


void DrawComboBox(const TComboBox& c, TTextCanvas& canvas, const TCellRect& r) {
    canvas.FillBlank(r);
    const int row = MiddleRow(r);
    // The two brackets and the arrow take three cells, so four columns are the least that leaves
    // one cell for text.
    if (r.Cols < 4) {
        canvas.PutText(r.Col, row, c.Text(), r.Cols);
        return;
    }
    canvas.PutGlyph(r.Col, row, "[");
    canvas.PutText(r.Col + 1, row, c.Text(), r.Cols - 3);
    canvas.PutGlyph(r.Col + r.Cols - 2, row, "▾");
    canvas.PutGlyph(r.Col + r.Cols - 1, row, "]");
}


void DrawListBox(const TListBox& c, TTextCanvas& canvas, const TCellRect& r) {
    canvas.FillBlank(r);
    // Scroll so that the current item shows, as the window keeps it in view.
    const int count = c.Items.Count();
    const int current = c.ItemIndex();
    // Scrolls only so far that the current item is on the last visible line, and never beyond the
    // last item. With 10 items, 4 rows and ItemIndex 6, first = clamp(3, 0, 6) = 3, which shows
    // items 3 to 6; ItemIndex -1 gives 0.
    const int first = std::clamp(current - r.Rows + 1, 0, std::max(0, count - r.Rows));
    // Each line: the selection mark, a blank, the item; the last column is the scroll bar.
    const int textCols = r.Cols - 3;
    for (int line = 0; line < r.Rows; ++line) {
        const int row = r.Row + line, item = first + line;
        if (item < count) {
            canvas.PutGlyph(r.Col, row, c.Selected(item) ? "■" : " ");
            canvas.PutText(r.Col + 2, row, c.Items[item], textCols);
        }
        const char* edge = "│";
        if (line == 0 && first > 0) edge = "↑";
        // In a one-row list the down arrow wins over the up arrow; rows below the last item still
        // get the bar.
        if (line == r.Rows - 1 && first + r.Rows < count) edge = "↓";
        canvas.PutGlyph(r.Col + r.Cols - 1, row, edge);
    }
}


void DrawButton(const TButton& c, TTextCanvas& canvas, const TCellRect& r) {
    canvas.FillBlank(r);
    const int row = MiddleRow(r);
    const std::string caption = StripAccelerator(c.Caption());
    const int cols = r.Cols;
    // There are three layouts depending on room: the bracketed caption with blanks, centred;
    // brackets around a cut caption; or the bare caption. "OK" at 8 columns needs 6 and is centred
    // with pad 1.
    if (static_cast<int>(caption.size()) + 4 <= cols) {
        canvas.PutCentred(r.Col, row, "[ " + caption + " ]", cols);
    } else if (cols >= 3) {
        canvas.PutGlyph(r.Col, row, "[");
        canvas.PutText(r.Col + 1, row, caption, cols - 2);
        canvas.PutGlyph(r.Col + cols - 1, row, "]");
    } else {
        canvas.PutText(r.Col, row, caption, cols);
    }
}

void DrawSpeedButton(const TSpeedButton& c, TTextCanvas& canvas, const TCellRect& r) {
    canvas.FillBlank(r);
    const int row = MiddleRow(r);
    const std::string caption = StripAccelerator(c.Caption());
    if (!caption.empty()) {
        canvas.PutCentred(r.Col, row, "[" + caption + "]", r.Cols);
        return;
    }
    // A picture: a patterned square between brackets, centred.
    const int col = r.Col + std::max(0, (r.Cols - 3) / 2);
    canvas.PutGlyph(col, row, "[");
    canvas.PutGlyph(col + 1, row, c.Glyph().Pixels.empty() ? " " : "▦");
    canvas.PutGlyph(col + 2, row, "]");
}


void DrawBevel(const TBevel& c, TTextCanvas& canvas, const TCellRect& r) {
    // Unlike the other controls, a bevel blanks nothing, so cells inside its frame keep what was
    // drawn before; bsBox and bsFrame look alike.
    const int right = r.Col + r.Cols - 1, bottom = r.Row + r.Rows - 1;
    auto hline = [&](int row) {
        for (int x = r.Col; x <= right; ++x) canvas.PutGlyph(x, row, "─");
    };
    auto vline = [&](int col) {
        for (int y = r.Row; y <= bottom; ++y) canvas.PutGlyph(col, y, "│");
    };
    switch (c.Shape()) {
        case bsBox:
        case bsFrame: canvas.DrawFrame(r); break;
        case bsTopLine: hline(r.Row); break;
        case bsBottomLine: hline(bottom); break;
        case bsLeftLine: vline(r.Col); break;
        case bsRightLine: vline(right); break;
        case bsSpacer: break;
    }
}

void DrawControl(const TControl& c, TTextCanvas& canvas, const TCellRect& r) {
    canvas.FillBlank(r);
    canvas.PutText(r.Col, r.Row + (r.Rows - 1) / 2, "<" + c.Name() + ">", r.Cols);
}

// A grid shows the plain text of its last paint.
void DrawGrid(const TDBGrid& c, TTextCanvas& canvas, const TCellRect& cells) {
    // The painted lines are UTF-8 and are turned back into Windows-1252 because PutText encodes
    // them again, so characters without a Windows-1252 byte show as '?'. Lines beyond the grid's
    // rows are left out.
    const std::vector<std::string> lines = RenderLines(PaintedScreen(c), TRenderMode::rmPlain);
    if (lines.empty()) {
        DrawControl(c, canvas, cells);
        return;
    }
    canvas.FillBlank(cells);
    for (int i = 0; i < cells.Rows && i < static_cast<int>(lines.size()); ++i)
        canvas.PutText(cells.Col, cells.Row + i, Utf8ToWin1252(lines[static_cast<std::size_t>(i)]), cells.Cols);
}

// Each control class drawn its own way; a class the terminal does not know shows its name.
void Draw(const TControl& c, TTextCanvas& canvas, const TCellRect& r) {
    // The first cast that succeeds decides, so a class derived from a listed class is drawn as the
    // first listed class it converts to.
    if (const auto* x = dynamic_cast<const TEdit*>(&c)) return DrawEdit(*x, canvas, r);
    if (const auto* x = dynamic_cast<const TComboBox*>(&c)) return DrawComboBox(*x, canvas, r);
    if (const auto* x = dynamic_cast<const TListBox*>(&c)) return DrawListBox(*x, canvas, r);
    if (const auto* x = dynamic_cast<const TButton*>(&c)) return DrawButton(*x, canvas, r);
    if (const auto* x = dynamic_cast<const TSpeedButton*>(&c)) return DrawSpeedButton(*x, canvas, r);
    if (const auto* x = dynamic_cast<const TBevel*>(&c)) return DrawBevel(*x, canvas, r);
    if (const auto* x = dynamic_cast<const TDBGrid*>(&c)) return DrawGrid(*x, canvas, r);
    DrawControl(c, canvas, r);
}

// The title bar: "┌─ Caption ──── _ □ × ┐", with the border icons the form shows.
void DrawTitle(TTextCanvas& canvas, const TForm& form) {
    std::vector<const char*> icons;
    // Icons show only with the system menu, and the close icon then always comes last.
    if (form.BorderIcons().Contains(biSystemMenu)) {
        if (form.BorderIcons().Contains(biMinimize)) icons.push_back("_");
        if (form.BorderIcons().Contains(biMaximize)) icons.push_back("□");
        if (form.BorderIcons().Contains(biHelp)) icons.push_back("?");
        icons.push_back("×");
    }
    // Each icon takes a blank and its glyph; one blank separates the last from the corner.
    const int iconsAt = canvas.Cols() - 2 - 2 * static_cast<int>(icons.size());
    if (!icons.empty()) {
        int col = iconsAt;
        for (const char* icon : icons) {
            canvas.PutGlyph(col++, 0, " ");
            canvas.PutGlyph(col++, 0, icon);
        }
        canvas.PutGlyph(col, 0, " ");
    }
    // "┌─ " caption " ─" and at least one more line cell before the icons or the corner.
    const int room = (icons.empty() ? canvas.Cols() - 1 : iconsAt) - 5;
    if (form.Caption().empty() || room < 1) return;
    const int width = std::min(static_cast<int>(form.Caption().size()), room);
    canvas.PutGlyph(2, 0, " ");
    canvas.PutText(3, 0, form.Caption(), width);
    canvas.PutGlyph(3 + width, 0, " ");
}
}  // namespace

std::string RenderFormText(const TForm& form) {
    // The client size in cells is rounded up and is at least one; the canvas adds one cell on each
    // side for the frame.
    const int clientCols = std::max(1, (form.ClientWidth() + kCellWidthPx - 1) / kCellWidthPx);
    const int clientRows = std::max(1, (form.ClientHeight() + kCellHeightPx - 1) / kCellHeightPx);
    TTextCanvas canvas(clientCols + 2, clientRows + 2);
    canvas.DrawFrame(TCellRect{0, 0, clientCols + 2, clientRows + 2});
    DrawTitle(canvas, form);

    // The clip is set only after the frame and title are drawn, since they lie outside it; from
    // here on controls cannot overwrite them, and each control's cells shift by one for the frame.
    canvas.SetClip(TCellRect{1, 1, clientCols, clientRows});
    // Non-windowed controls are drawn first, so windowed ones overwrite them where they overlap;
    // within a pass, later controls in Controls order overwrite earlier ones.
    for (const bool windowed : {false, true}) {
        for (int i = 0; i < form.ControlCount(); ++i) {
            const TControl* c = form.Controls(i);
            if (!c->Visible() || c->IsWindowed() != windowed) continue;
            TCellRect r = ControlCells(*c);
            r.Col += 1;
            r.Row += 1;
            Draw(*c, canvas, r);
        }
    }
    return canvas.Text();
}

// ---- The terminal's widget set --------------------------------------------------------

namespace {
// Counts the changes of one form and its controls in a counter the form's handle owns.
class TCountingHandle : public THandle {
public:
    // The form's handle and each of its control handles share one counter through the shared
    // pointer, which lives as long as any of them.
    explicit TCountingHandle(std::shared_ptr<long> changes) : changes_(std::move(changes)) {}
    // Every change counts once, whatever its kind.
    void Changed(TWidgetChange) override { ++*changes_; }
    long Count() const noexcept { return *changes_; }
    const std::shared_ptr<long>& Counter() const noexcept { return changes_; }

private:
    std::shared_ptr<long> changes_;
};
}  // namespace

std::unique_ptr<THandle> TTextWidgetSet::CreateFormHandle(TForm&) {
    // Each form gets a counter of its own, starting at zero.
    return std::make_unique<TCountingHandle>(std::make_shared<long>(0));
}

std::unique_ptr<THandle> TTextWidgetSet::CreateControlHandle(TControl&, THandle& form) {
    auto* counting = dynamic_cast<TCountingHandle*>(&form);
    // A form handle that is not a TCountingHandle gives its controls no handle.
    if (counting == nullptr) return nullptr;
    return std::make_unique<TCountingHandle>(counting->Counter());
}

long TTextWidgetSet::Changes(const TForm& form) {
    // A form without a counting handle reports 0.
    const auto* counting = dynamic_cast<const TCountingHandle*>(form.Handle());
    return counting != nullptr ? counting->Count() : 0;
}

}  // namespace vcl
