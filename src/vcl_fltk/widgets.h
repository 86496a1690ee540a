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
    // The window y of the middle of item `index` when it is on screen, else -1.
    int ItemMiddle(int index);
    int handle(int event) override;

private:
    int current_ = -1;
};

// What one cell of a TGridTable shows.
struct TGridCell {
    std::string Text;  // UTF-8
    Fl_Color Foreground = FL_BLACK;
    Fl_Color Background = FL_WHITE;
    bool RightAligned = false;
};

// A scrollable table with a title row. Before each drawing it tells its source which rows
// are on the page (from 0, and how many), then asks the source for each cell. The user may
// drag a title to move its column and drag a title's border to resize it.
class TGridTable : public Fl_Table_Row {
public:
    class TSource {
    public:
        virtual ~TSource() = default;
        virtual void BeginPage(int firstRow, int rowCount) = 0;
        virtual TGridCell Title(int col) = 0;
        virtual TGridCell Cell(int row, int col) = 0;  // row on the whole table, from 0
        virtual void ColumnMoved(int from, int to) = 0;
        virtual void ColumnResized(int col, int width) = 0;
        virtual void CellClicked(int row, int col) = 0;
        virtual void MoveSelection(int rows, int cols) = 0;  // the arrow keys
    };

    TGridTable(int x, int y, int w, int h);
    void SetSource(TSource* source) { source_ = source; }
    Fl_Font CellFont = FL_HELVETICA;
    Fl_Fontsize CellSize = 12;

    // The cell under a window position, or false; for tests and tools.
    bool CellAtPoint(int x, int y, int& row, int& col);
    // Scrolls as little as needed to show the row.
    void ShowRow(int row);
    int TopRow() const { return toprow; }
    // The window rectangle of a cell (row -1: the title), or false when it is not shown.
    bool CellRect(int row, int col, int& x, int& y, int& w, int& h);

    int handle(int event) override;

protected:
    void draw_cell(TableContext context, int row, int col, int x, int y, int w, int h) override;

private:
    void DrawCell(const TGridCell& cell, bool title, int x, int y, int w, int h) const;

    TSource* source_ = nullptr;
    int dragCol_ = -1;       // a title being dragged to another column
    int resizeCol_ = -1;     // a column whose border is being dragged
    int resizeStart_ = 0;    // its width when the drag began
    int resizeFromX_ = 0;    // where the drag began
};

}  // namespace vcl_fltk
