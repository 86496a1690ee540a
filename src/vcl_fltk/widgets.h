// FLTK widgets that the model's controls need and FLTK lacks as such. They know nothing of
// the model: what the user does leaves them through std::function slots, and what they
// show is set from outside. Setting a value from outside never raises a slot.
#pragma once

#include <FL/Fl_Browser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Table_Row.H>

#include <functional>
#include <string>
#include <vector>

namespace vcl_fltk {

// The shift keys held, as the model counts them.
struct TKeyState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};
TKeyState CurrentKeyState();

// An input line that reports double clicks as well as edits.
class TLineInput : public Fl_Input {
public:
    TLineInput(int x, int y, int w, int h);
    std::function<void()> OnEdited;    // once per edit by the user
    std::function<void()> OnDblClick;
    // A key stroke before the input handles it; true when it was used.
    std::function<bool(int key)> OnKey;
    // Shows a text without raising OnEdited; keeps the cursor where it was when it can.
    void Show(const std::string& utf8);
    int handle(int event) override;
};

// A bevel: a frame or a line, drawn lowered or raised; it takes no input.
class TBevelBox : public Fl_Widget {
public:
    TBevelBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) { clear_visible_focus(); }
    int Shape = 0;  // as the class library's TBevelShape
    bool Lowered = true;
    int handle(int) override { return 0; }

protected:
    void draw() override;
};

// A group whose children all take the group's bounds; one of them is shown at a time.
class TStackGroup : public Fl_Group {
public:
    TStackGroup(int x, int y, int w, int h) : Fl_Group(x, y, w, h) {}
    void resize(int x, int y, int w, int h) override;
};

// A combo box: an input line with a button that opens the list of items. The button takes
// no tab stop of its own; the input does.
class TComboWidget : public Fl_Group {
public:
    TComboWidget(int x, int y, int w, int h);
    TLineInput& Input() { return *input_; }
    Fl_Menu_Button& Button() { return *button_; }
    // The items, as UTF-8; menu characters are escaped here.
    void SetItems(const std::vector<std::string>& utf8Items);
    std::function<void(int index)> OnPick;  // the user picked item `index` from the list
    // The input takes the width but the button's, the button the right end.
    void resize(int x, int y, int w, int h) override;

private:
    static void Picked(Fl_Widget* w, void* data);
    TLineInput* input_;
    Fl_Menu_Button* button_;
};

// A list whose selection the owner keeps: a click or an arrow key is reported with the
// shift keys held, and the owner then says what is selected (SetSelection).
class TSelectBrowser : public Fl_Browser {
public:
    TSelectBrowser(int x, int y, int w, int h);
    // The user clicked item `index` (from 0), or moved to it with Up or Down.
    std::function<void(int index, TKeyState keys)> OnClickItem;
    void SetItems(const std::vector<std::string>& utf8Items);
    void SetSelection(const std::vector<bool>& marks, int current);
    int Current() const { return current_; }
    // The item with the focus box (from 0), or -1.
    int FocusBoxItem() const { return selection() != nullptr ? lineno(selection()) - 1 : -1; }
    // The window y of the middle of item `index` when it is on screen, else -1.
    int ItemMiddle(int index);
    int handle(int event) override;

private:
    int current_ = -1;
};

// A scrollable table with a title row and a row header, whose cells its source paints: at
// the first title, row header and data cell of each drawing it asks the source to paint
// that whole band (FLTK has set the clip to it). The user may drag a title to move its
// column (a marker shows where it drops) and drag a title's border to resize it.
class TGridTable : public Fl_Table_Row {
public:
    enum class TBand { Titles, RowHeaders, Cells };
    class TSource {
    public:
        virtual ~TSource() = default;
        // A drawing begins: rows toprow to botrow (from 0) are on the page.
        virtual void BeginPage() = 0;
        virtual void PaintBand(TBand band) = 0;
        // After the page: what the table draws over it (the drop marker).
        virtual void EndPage() = 0;
        virtual void ColumnMoved(int from, int to) = 0;
        virtual void ColumnResized(int col, int width) = 0;
        virtual void CellClicked(int row, int col) = 0;
        // A key stroke (FLTK's key); true when the grid used it.
        virtual bool Key(int key) = 0;
        // A character typed (UTF-8) that no key stroke used.
        virtual void Typed(const std::string& utf8) = 0;
        // The user scrolled: `row` (from 0) is the first row shown now.
        virtual void Scrolled(int row) = 0;
        // The full title of a column whose title is cut, for a tooltip; else empty.
        virtual std::string TitleTip(int col) = 0;
    };

    TGridTable(int x, int y, int w, int h);
    void SetSource(TSource* source) { source_ = source; }

    // The cell under a window position, or false; for tests and tools.
    bool CellAtPoint(int x, int y, int& row, int& col);
    // Scrolls as little as needed to show the column.
    void ShowColumn(int col);
    int TopRow() const { return toprow; }
    int BottomRow() const { return botrow; }
    int LeftCol() const { return leftcol; }
    // The window rectangle of a cell (row -1: the title), or false when it is not shown.
    bool CellRect(int row, int col, int& x, int& y, int& w, int& h);
    // The data area (inside the headers and scroll bars), the title band and the row
    // header band, in window coordinates.
    void DataArea(int& x, int& y, int& w, int& h) const;
    void TitleArea(int& x, int& y, int& w, int& h);
    void RowHeaderArea(int& x, int& y, int& w, int& h);
    // While a title is dragged: the column it would drop on, else -1.
    int DropColumn() const { return dragCol_ >= 0 ? dropCol_ : -1; }
    // Scrolls to a row without reporting it as the user's scroll.
    void PlaceTopRow(int row);

    int handle(int event) override;

protected:
    void draw_cell(TableContext context, int row, int col, int x, int y, int w, int h) override;

private:
    // Ctrl+Tab (Shift: backwards) leaves the grid for the next widget that takes the focus.
    int FocusNeighbour(int step);
    int TitleUnder(int x, int y);
    void ShowTitleTip();

    TSource* source_ = nullptr;
    bool placing_ = false;   // a scroll the source asked for
    bool bandPainted_[3] = {false, false, false};
    int dragCol_ = -1;       // a title being dragged to another column
    int dropCol_ = -1;       // where it would drop
    int resizeCol_ = -1;     // a column whose border is being dragged
    int resizeStart_ = 0;    // its width when the drag began
    int resizeFromX_ = 0;    // where the drag began
    int tipCol_ = -1;        // the title whose tooltip shows
    std::string tip_;
};

}  // namespace vcl_fltk
