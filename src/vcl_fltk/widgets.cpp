/*
 * Implements the custom widgets. Each one intercepts FLTK events in handle and turns what the user
 * does into calls on its std::function slots or on its TSource. Setters called from outside (Show,
 * SetItems, SetSelection, PlaceTopRow) change the display directly. TComboWidget joins a
 * TLineInput to a menu button. TSelectBrowser leaves the selection to its owner, who answers each
 * reported click with SetSelection. TGridTable has its source paint each band once per drawing.
 * Where a widget still touches itself after a callback, an Fl_Widget_Tracker first checks that the
 * widget survived.
 */
#include "vcl_fltk/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Window.H>

#include <algorithm>

#include "vcl_fltk/text.h"
#include "vcl_fltk/x11.h"

namespace vcl_fltk {

// Reads the modifier bits of the last event FLTK processed, so the result is meaningful inside an
// event handler.
TKeyState CurrentKeyState() {
    const int state = Fl::event_state();
    return {(state & FL_SHIFT) != 0, (state & FL_CTRL) != 0, (state & FL_ALT) != 0};
}

// ---- TLineInput -----------------------------------------------------------------------------

TLineInput::TLineInput(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {
    // FL_WHEN_CHANGED fires the callback on every edit that alters the text, and each such call
    // reaches OnEdited.
    when(FL_WHEN_CHANGED);
    callback([](Fl_Widget* w, void*) {
        auto* self = static_cast<TLineInput*>(w);
        if (self->OnEdited) self->OnEdited();
    });
}

void TLineInput::Show(const std::string& utf8) {
    // Equal text returns early, leaving the cursor untouched; a null value() counts as empty.
    if (utf8 == (value() != nullptr ? value() : "")) return;
    // The old cursor byte position is clamped to the new length. For example, position 10 with a
    // 4-byte text becomes 4.
    const int pos = std::min(position(), static_cast<int>(utf8.size()));
    value(utf8.c_str());  // value() raises no callback
    position(pos);
}

int TLineInput::handle(int event) {
    // OnKey sees the key before Fl_Input does; when it returns true the key is consumed.
    if (event == FL_KEYBOARD && OnKey && OnKey(Fl::event_key())) return 1;
    // On a double click, Fl_Input handles the press first, then OnDblClick runs. If that slot
    // destroyed the input, only the saved result is returned.
    if (event == FL_PUSH && Fl::event_clicks() > 0 && Fl::event_button() == FL_LEFT_MOUSE) {
        const int used = Fl_Input::handle(event);
        Fl_Widget_Tracker alive(this);
        if (OnDblClick) OnDblClick();
        return alive.exists() ? 1 : used;
    }
    return Fl_Input::handle(event);
}

// ---- TBevelBox -------------------------------------------------------------------------------

void TBevelBox::draw() { x11::DrawBevel(Shape, Lowered, x(), y(), w(), h()); }

// ---- TStackGroup -----------------------------------------------------------------------------

void TStackGroup::resize(int x, int y, int w, int h) {
    // Fl_Widget::resize skips Fl_Group's proportional layout of the children; instead every child
    // gets exactly the group's bounds.
    Fl_Widget::resize(x, y, w, h);
    for (int i = 0; i < children(); ++i) child(i)->resize(x, y, w, h);
}

// ---- TComboWidget ---------------------------------------------------------------------------

namespace {
// The width of the drop-down button, in pixels.
constexpr int kComboButtonWidth = 18;
}

TComboWidget::TComboWidget(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {
    // Both widgets are created between the Fl_Group constructor and end(), so they become children
    // of the group.
    input_ = new TLineInput(x, y, w - kComboButtonWidth, h);
    button_ = new Fl_Menu_Button(x + w - kComboButtonWidth, y, kComboButtonWidth, h);
    button_->box(FL_UP_BOX);
    button_->clear_visible_focus();  // Tab goes to the input only
    button_->callback(Picked, this);
    // Alt+Down and F4 open the list from the keyboard, as in the platform's combo box.
    input_->OnKey = [this](int key) {
        if (!((key == FL_Down && (Fl::event_state() & FL_ALT) != 0) || key == FL_F + 4)) return false;
        button_->popup();  // a pick reaches Picked through the button's callback
        return true;
    };
    end();
    // Applies the same layout rule that later resizes use.
    resize(x, y, w, h);
}

void TComboWidget::resize(int x, int y, int w, int h) {
    Fl_Widget::resize(x, y, w, h);
    // min keeps the button inside a narrow group: with w = 10 the button is 10 wide and the input
    // 0.
    const int buttonWidth = std::min(kComboButtonWidth, w);
    input_->resize(x, y, w - buttonWidth, h);
    button_->resize(x + w - buttonWidth, y, buttonWidth, h);
}

void TComboWidget::SetItems(const std::vector<std::string>& utf8Items) {
    // The menu is rebuilt from scratch, and escaping keeps one menu entry per vector element, so
    // picked indices match the vector.
    button_->clear();
    for (const std::string& item : utf8Items) {
        button_->add(MenuItemText(item).c_str(), 0, nullptr, nullptr, 0);
    }
}

void TComboWidget::Picked(Fl_Widget*, void* data) {
    auto* self = static_cast<TComboWidget*>(data);
    // value() is negative when nothing was picked, and then OnPick is not called.
    const int index = self->button_->value();
    if (index >= 0 && self->OnPick) self->OnPick(index);
}

// ---- TSelectBrowser -------------------------------------------------------------------------

TSelectBrowser::TSelectBrowser(int x, int y, int w, int h) : Fl_Browser(x, y, w, h) {
    type(FL_MULTI_BROWSER);  // shows several selected lines; which ones is the owner's
}

void TSelectBrowser::SetItems(const std::vector<std::string>& utf8Items) {
    clear();
    for (const std::string& item : utf8Items) add(BrowserLine(item).c_str());
}

void TSelectBrowser::SetSelection(const std::vector<bool>& marks, int current) {
    for (int i = 0; i < size(); ++i) {
        // Marks shorter than the list count as unselected. Fl_Browser lines count from 1, hence i
        // + 1. Only lines whose state differs are changed.
        const bool on = i < static_cast<int>(marks.size()) && marks[static_cast<std::size_t>(i)];
        if ((selected(i + 1) != 0) != on) select(i + 1, on ? 1 : 0);
    }
    current_ = current;
    // An out-of-range current, such as -1, is still stored but gets no focus box.
    if (current < 0 || current >= size()) return;
    // The focus box is drawn around the item last selected or deselected: the current one,
    // which is scrolled wholly into view.
    void* item = find_line(current + 1);
    // Selecting the line again with its own state moves the focus item (selection()) without
    // changing what is selected; the final 0 suppresses the callback.
    Fl_Browser_::select(item, selected(current + 1), 0);
    Fl_Browser_::display(item);
}

int TSelectBrowser::ItemMiddle(int index) {
    int first = -1, last = -1, bx = 0, by = 0, bw = 0, bh = 0;
    bbox(bx, by, bw, bh);  // the part that shows items
    // Asks find_item for every pixel row of the item area. The middle is the mean of the item's
    // first and last rows: rows 40 to 55 give 47.
    for (int y = by; y < by + bh; ++y) {
        void* item = find_item(y);
        if (item != nullptr && lineno(item) - 1 == index) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

int TSelectBrowser::handle(int event) {
    switch (event) {
        case FL_PUSH: {
            // Scroll bar clicks keep their normal behaviour. Every other click is kept from
            // Fl_Browser, so the browser never changes the selection itself.
            if (Fl::event_inside(&scrollbar) || Fl::event_inside(&hscrollbar)) return Fl_Browser::handle(event);
            if (Fl::visible_focus() && visible_focus()) take_focus();
            void* item = find_item(Fl::event_y());
            // A click below the last item is swallowed.
            if (item == nullptr) return 1;
            if (OnClickItem) OnClickItem(lineno(item) - 1, CurrentKeyState());
            return 1;
        }
        case FL_DRAG:
        case FL_RELEASE:
            // Drags and releases outside the scroll bars are swallowed too, so no drag selection
            // starts.
            if (Fl::event_inside(&scrollbar) || Fl::event_inside(&hscrollbar)) return Fl_Browser::handle(event);
            return 1;
        case FL_KEYBOARD: {
            const int key = Fl::event_key();
            if ((key == FL_Up || key == FL_Down) && size() > 0) {
                const int step = key == FL_Up ? -1 : 1;
                // Steps one line from current_, clamped to the list; with no current line, either
                // arrow goes to item 0. For example, Up at item 0 stays at 0. The owner then sets
                // the selection.
                const int to = std::clamp(current_ < 0 ? 0 : current_ + step, 0, size() - 1);
                if (OnClickItem) OnClickItem(to, CurrentKeyState());
                return 1;
            }
            return Fl_Browser::handle(event);
        }
        case FL_FOCUS:
        case FL_UNFOCUS:
            // Redraws so that focus-dependent drawing follows the focus change.
            redraw();
            return 1;
        default:
            return Fl_Browser::handle(event);
    }
}

// ---- TGridTable -----------------------------------------------------------------------------

TGridTable::TGridTable(int x, int y, int w, int h) : Fl_Table_Row(x, y, w, h) {
    type(SELECT_NONE);  // the current cell is the source's, painted by it
    col_header(1);
    col_resize(1);
    col_resize_min(8);
    row_header(0);
    // end() keeps widgets created later out of the table.
    end();
}

bool TGridTable::CellAtPoint(int x, int y, int& row, int& col) {
    // cursor2rowcol reads the event position, so the given point is swapped into Fl::e_x and
    // Fl::e_y and then restored. A hit on a title reports row -1.
    const int savedX = Fl::e_x, savedY = Fl::e_y;
    Fl::e_x = x;
    Fl::e_y = y;
    ResizeFlag flag;
    const TableContext context = cursor2rowcol(row, col, flag);
    Fl::e_x = savedX;
    Fl::e_y = savedY;
    if (context == CONTEXT_COL_HEADER) row = -1;
    return context == CONTEXT_CELL || context == CONTEXT_COL_HEADER;
}

void TGridTable::ShowColumn(int col) {
    // A column out of range does nothing.
    if (col < 0 || col >= cols() || leftcol < 0) return;
    int x = 0, y = 0, w = 0, h = 0;
    // The column's cell in the top visible row tells whether it is on screen and at what x.
    const bool shown = find_cell(CONTEXT_CELL, std::max(0, toprow), col, x, y, w, h) == 0;
    // A column left of the view, or cut at the left edge, becomes the first column shown.
    if (col < leftcol || (shown && x < tix)) {
        col_position(col);
    } else if (col >= rightcol || (shown && x + w > tix + tiw)) {
        // The first column from which this one still fits.
        int first = col, width = col_width(col);
        while (first > 0 && width + col_width(first - 1) <= tiw) width += col_width(--first);
        // Scrolls only to the right. For example, with tiw 200, column 5 of width 60 and columns 4
        // and 3 of width 80: 60+80 fits, adding 80 more gives 220, so first is 4.
        if (first > leftcol) col_position(first);
    }
}

void TGridTable::PlaceTopRow(int row) {
    // max(1, rows()) still lets row 0 through when the table has no rows. placing_ is set around
    // the call so that handle does not report Scrolled for it.
    if (row < 0 || row >= std::max(1, rows()) || row == toprow) return;
    placing_ = true;
    row_position(row);
    placing_ = false;
}

bool TGridTable::CellRect(int row, int col, int& x, int& y, int& w, int& h) {
    // Row -1 selects the title context; find_cell returns 0 when the cell is visible.
    return find_cell(row < 0 ? CONTEXT_COL_HEADER : CONTEXT_CELL, std::max(row, 0), col, x, y, w, h) == 0;
}

void TGridTable::DataArea(int& x, int& y, int& w, int& h) const {
    // tix, tiy, tiw and tih are Fl_Table's inner data area.
    x = tix;
    y = tiy;
    w = tiw;
    h = tih;
}

void TGridTable::TitleArea(int& x, int& y, int& w, int& h) {
    x = tix;
    y = wiy;
    w = tiw;
    // The title band starts at the top of the widget's inner area (wiy) and has no height while
    // titles are off.
    h = col_header() ? col_header_height() : 0;
}

void TGridTable::RowHeaderArea(int& x, int& y, int& w, int& h) {
    x = wix;
    y = tiy;
    // The row header band has width 0 while row headers are off.
    w = row_header() ? row_header_width() : 0;
    h = tih;
}

int TGridTable::FocusNeighbour(int step) {
    Fl_Group* group = parent();
    if (group == nullptr) return 0;
    const int count = group->children(), self = group->find(this);
    for (int i = 1; i < count; ++i) {
        // Walks the siblings in the step's direction with wraparound; the double modulo keeps the
        // index non-negative. For example, self 0, step -1 and count 4 give 3.
        Fl_Widget* next = group->child(((self + step * i) % count + count) % count);
        if (next->visible() && next->visible_focus() && next->take_focus()) return 1;
    }
    return 0;
}

int TGridTable::TitleUnder(int x, int y) {
    int row = 0, col = 0;
    // Gives the column when the point is on a title, else -1.
    return CellAtPoint(x, y, row, col) && row < 0 ? col : -1;
}

void TGridTable::ShowTitleTip() {
    const int col = TitleUnder(Fl::event_x(), Fl::event_y());
    // Only a change of title column updates the tooltip, so moving within one title leaves it as
    // it is.
    if (col == tipCol_) return;
    tipCol_ = col;
    tip_ = col >= 0 && source_ != nullptr ? source_->TitleTip(col) : std::string();
    int x = 0, y = 0, w = 0, h = 0;
    // An empty tip, or a title that is not shown, gives an empty area with no text.
    if (!tip_.empty() && CellRect(-1, col, x, y, w, h))
        Fl_Tooltip::enter_area(this, x, y, w, h, tip_.c_str());
    else
        Fl_Tooltip::enter_area(this, 0, 0, 0, 0, nullptr);
}

int TGridTable::handle(int event) {
    int row = -1, col = -1;
    ResizeFlag flag = RESIZE_NONE;
    switch (event) {
        case FL_PUSH: {
            // Presses with other buttons fall through to Fl_Table_Row.
            if (Fl::event_button() != FL_LEFT_MOUSE) break;
            const TableContext context = cursor2rowcol(row, col, flag);
            // A press on the body of a title starts a column drag.
            if (context == CONTEXT_COL_HEADER && flag == RESIZE_NONE) {
                dragCol_ = dropCol_ = col;
                return 1;
            }
            if (context == CONTEXT_COL_HEADER && (flag == RESIZE_COL_LEFT || flag == RESIZE_COL_RIGHT)) {
                // A title's left border belongs to the column before it. On the first column's
                // left edge the index is -1, so the press is swallowed.
                resizeCol_ = flag == RESIZE_COL_LEFT ? col - 1 : col;
                if (resizeCol_ < 0) return 1;
                resizeStart_ = col_width(resizeCol_);
                resizeFromX_ = Fl::event_x();
                if (window() != nullptr) window()->cursor(FL_CURSOR_WE);
                return 1;
            }
            if (context == CONTEXT_CELL) {
                // The table takes the focus before the source hears of the click.
                if (Fl::focus() != this) take_focus();
                Fl_Widget_Tracker alive(this);
                if (source_ != nullptr) source_->CellClicked(row, col);
                if (!alive.exists()) return 1;
                return 1;
            }
            break;
        }
        case FL_DRAG:
            // The drop column follows the pointer and is -1 outside titles and cells. The table
            // redraws only when it changes, so that EndPage can move the marker.
            if (dragCol_ >= 0) {
                const TableContext context = cursor2rowcol(row, col, flag);
                const int drop = context == CONTEXT_COL_HEADER || context == CONTEXT_CELL ? col : -1;
                if (drop != dropCol_) {
                    dropCol_ = drop;
                    redraw();  // the marker moves
                }
                return 1;
            }
            if (resizeCol_ >= 0) {
                // The new width is the starting width plus the pointer's travel, at least
                // col_resize_min(). For example, start 60, pressed at x 300 and now at 280 gives
                // 40.
                col_width(resizeCol_, std::max(col_resize_min(), resizeStart_ + Fl::event_x() - resizeFromX_));
                return 1;
            }
            break;
        case FL_RELEASE: {
            if (dragCol_ >= 0) {
                const int from = dragCol_;
                // The drag state is cleared and redrawn before ColumnMoved, so the marker is gone
                // whatever the source does.
                dragCol_ = dropCol_ = -1;
                redraw();
                const TableContext context = cursor2rowcol(row, col, flag);
                if ((context == CONTEXT_COL_HEADER || context == CONTEXT_CELL) && col != from && source_ != nullptr)
                    source_->ColumnMoved(from, col);
                return 1;
            }
            if (resizeCol_ >= 0) {
                const int resized = resizeCol_;
                resizeCol_ = -1;
                // Where the button went up counts, whatever motion events came before.
                col_width(resized, std::max(col_resize_min(), resizeStart_ + Fl::event_x() - resizeFromX_));
                if (window() != nullptr) window()->cursor(FL_CURSOR_DEFAULT);
                // The new width is reported only when it differs from the start and the column
                // still exists.
                if (resized < cols() && col_width(resized) != resizeStart_ && source_ != nullptr)
                    source_->ColumnResized(resized, col_width(resized));
                return 1;
            }
            break;
        }
        case FL_KEYBOARD:
            if (Fl::event_key() == FL_Tab && Fl::event_state(FL_CTRL)) return FocusNeighbour(Fl::event_state(FL_SHIFT) ? -1 : 1);
            // The source sees keys first. Printable text it left unused (no Ctrl, Alt or Meta,
            // first byte not a control character or DEL) is passed on as Typed.
            if (source_ != nullptr && source_->Key(Fl::event_key())) return 1;
            if (source_ != nullptr && Fl::event_length() > 0 && !Fl::event_state(FL_CTRL | FL_ALT | FL_META) &&
                static_cast<unsigned char>(Fl::event_text()[0]) >= 32 && Fl::event_text()[0] != 127) {
                source_->Typed(std::string(Fl::event_text(), static_cast<std::size_t>(Fl::event_length())));
                return 1;
            }
            return 0;  // Tab and the rest: the window's navigation
        case FL_FOCUS:
        case FL_UNFOCUS:
            // Focus changes are accepted without a redraw.
            return 1;
        case FL_ENTER:
        case FL_MOVE:
            // Fl_Table_Row still handles the motion first.
            Fl_Table_Row::handle(event);
            ShowTitleTip();
            return 1;
        case FL_LEAVE:
            // Forgets the tooltip column, so entering the same title again shows its tooltip.
            tipCol_ = -1;
            break;
        default:
            break;
    }
    // Scroll bars and the mouse wheel scroll the table here: the source hears of it.
    const int before = toprow;
    Fl_Widget_Tracker alive(this);
    const int used = Fl_Table_Row::handle(event);
    // The tracker covers a table deleted during handling. Scrolls made by PlaceTopRow are excluded
    // through placing_.
    if (alive.exists() && toprow != before && !placing_ && source_ != nullptr) source_->Scrolled(toprow);
    return used;
}

void TGridTable::draw_cell(TableContext context, int, int, int, int, int, int) {
    if (source_ == nullptr) return;
    // Each band is painted at most once per page, at the first cell of that kind FLTK draws; the
    // source paints the whole band then.
    auto band = [this](TBand b) {
        bool& painted = bandPainted_[static_cast<int>(b)];
        if (painted) return;
        painted = true;
        source_->PaintBand(b);
    };
    switch (context) {
        case CONTEXT_STARTPAGE:
            // The page start resets the flags, whose indices follow TBand's order.
            bandPainted_[0] = bandPainted_[1] = bandPainted_[2] = false;
            source_->BeginPage();
            break;
        case CONTEXT_COL_HEADER: band(TBand::Titles); break;
        case CONTEXT_ROW_HEADER: band(TBand::RowHeaders); break;
        case CONTEXT_CELL: band(TBand::Cells); break;
        case CONTEXT_ENDPAGE: source_->EndPage(); break;
        default: break;
    }
}

}  // namespace vcl_fltk
