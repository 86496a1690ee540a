// Standard controls: edit fields, combo boxes, list boxes, buttons, speed buttons and
// bevels, and simulated user input on them.
// Every visual property is a getter and a setter that tells the control's handle of a
// real change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/classes.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

namespace vcl {

class TTextControl;
class TComboBox;
class TListBox;

// What a user does with the mouse and keyboard, delivered as the window would deliver it.
// Each operation first checks that the user could reach the control (it and its form are
// shown and it is enabled) and raises EInvalidOperation otherwise; a bad item index raises
// EListError. Errors raised by the event handlers go to Application->HandleException, or
// propagate when there is no application object.
namespace User {
// Selects the whole text and types `text` key by key: OnChange fires once for each
// keystroke that changes the text, with the text so far ("ab" into an empty field: "a",
// then "ab"), also when a handler rewrites the text meanwhile. An empty `text` deletes
// the selection: one change to "". Typing stops
// when a handler frees, hides or disables the control. A read-only edit and a drop-down
// list ignore the keys.
void TypeText(TTextControl& control, std::string_view text);
// Selects the whole text and pastes `text` over it: one change at most.
void PasteText(TTextControl& control, std::string_view text);
// The text as a user left it in the control's widget after an edit of any kind (typing,
// deleting, pasting, undo): one OnChange when it differs from the model's text, none when
// it does not. A window backend calls this from its widget's change callback; the new text
// is not sent back to the widget, which already shows it. A read-only edit or a drop-down
// list takes no edits: the widget is told to show the model's text again.
void EditText(TTextControl& control, std::string text);
// Opens the list and picks an item: the text becomes the item's (OnChange when it changes).
void PickItem(TComboBox& combo, int index);
// The same, naming the item (letters a-z compared without case).
void PickItem(TComboBox& combo, std::string_view item);
// Clicks an item. Without MultiSelect, the item becomes the selected one. With
// MultiSelect and ExtendedSelect: a plain click selects only the item, Ctrl toggles it,
// Shift selects the range from the anchor (the item clicked last without Shift) to it,
// Ctrl+Shift adds that range. With MultiSelect alone each click toggles the item.
// Then OnClick fires.
void ClickItem(TListBox& list, int index, TShiftState shift = {});
// Clicks the control (presses a button): OnClick fires.
void Click(TControl& control);
void Click(TListBox& list) = delete;  // a list box is clicked on an item: ClickItem
// Double-clicks the control: OnDblClick fires.
void DblClick(TControl& control);
}  // namespace User

// A windowed control with a line of text the user may type into.
class TTextControl : public TWinControl {
public:
    using TWinControl::TWinControl;

    const std::string& Text() const noexcept { return text_; }
    // Sets the text and raises OnChange, as typing does; an unchanged text raises nothing.
    void SetText(std::string text);
    TNotifyEvent OnChange;

    // Whether keystrokes change the text.
    virtual bool AcceptsTyping() const { return true; }

protected:
    // The text the control takes when given `text`.
    virtual std::string AcceptedText(std::string text) const { return text; }
    // Called when the text has changed, before OnChange.
    virtual void TextChanged() {}
    // Stores a new text; false when it equals the present one. Tells no handle.
    bool StoreText(std::string text);
    void Change() { CallHandler(this, OnChange, this); }

private:
    friend void User::EditText(TTextControl& control, std::string text);
    // The user's edit: stored and announced without echoing it to the widget.
    void EditedByUser(std::string text);

    std::string text_;
};

// A one-line edit field.
class TEdit : public TTextControl {
public:
    explicit TEdit(TComponent* owner) : TTextControl(owner) {}

    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly) { Assign(readOnly_, readOnly, TWidgetChange::ReadOnly); }
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style) { Assign(borderStyle_, style, TWidgetChange::Style); }

    bool AcceptsTyping() const override { return !readOnly_; }

    // An edit mask (db/mask.h, the engine a field's SetText uses): every text set, typed,
    // pasted or edited goes through it key by key, a refused key being dropped, so Text is
    // always the mask's shown text (literals in place, blanks where nothing is typed).
    // Setting a mask passes the present text through it (OnChange when it changes).
    const std::string& EditMask() const noexcept { return editMask_; }
    void SetEditMask(std::string mask);
    // The text as the mask stores it (with or without its literals); Text without a mask.
    std::string MaskedValue() const;
    // Whether every required position of the mask is filled (true without a mask).
    bool IsMaskComplete() const;

protected:
    std::string AcceptedText(std::string text) const override;

private:
    bool readOnly_ = false;
    TBorderStyle borderStyle_ = bsSingle;
    std::string editMask_;
};

enum TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

// A text with a list of items to pick from. With csDropDownList the text is always one
// of the items (or empty) and cannot be typed; the other styles have an editable text.
class TComboBox : public TTextControl {
public:
    explicit TComboBox(TComponent* owner);

    TStrings Items;
    TComboBoxStyle Style() const noexcept { return style_; }
    // A drop-down list keeps its text only when it is one of the items.
    void SetStyle(TComboBoxStyle style);
    int ItemHeight() const noexcept { return itemHeight_; }
    void SetItemHeight(int height) { Assign(itemHeight_, height, TWidgetChange::Style); }

    // The item shown in the text: the one picked or set, or the first item equal to a
    // text typed or set; -1 when the text is no item. Item changes keep it on its item.
    int ItemIndex() const noexcept { return itemIndex_; }
    // Shows item `index` in the text (-1: an empty text), raising OnChange when the text
    // changes. A bad index raises EListError.
    void SetItemIndex(int index);

    bool AcceptsTyping() const override { return style_ != csDropDownList; }

protected:
    std::string AcceptedText(std::string text) const override;
    void TextChanged() override;

private:
    void ItemsChanged(TStrings::TChange change, int index);
    void FollowItems(TStrings::TChange change, int index);
    void SetIndexOfText(int index);
    int ExactIndex(const std::string& text) const;

    int itemIndex_ = -1;
    TComboBoxStyle style_ = csDropDown;
    int itemHeight_ = 16;
};

// A list of items of which the user selects one or, with MultiSelect, several. Program
// changes of the items or the selection raise no event; user clicks raise OnClick. The
// selection follows the items: clearing them clears it, deleting an item drops its mark.
class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* owner);

    TStrings Items;
    // Shift and Ctrl extend the selection of a multi-select list (see User::ClickItem).
    bool ExtendedSelect() const noexcept { return extendedSelect_; }
    void SetExtendedSelect(bool on) { Assign(extendedSelect_, on, TWidgetChange::Style); }
    int ItemHeight() const noexcept { return itemHeight_; }
    void SetItemHeight(int height) { Assign(itemHeight_, height, TWidgetChange::Style); }

    bool MultiSelect() const noexcept { return multiSelect_; }
    // Turning it off keeps one selected item at most (the current one when selected).
    void SetMultiSelect(bool on);

    // Index checks raise EListError.
    bool Selected(int index) const;
    // Without MultiSelect, selecting an item deselects the others.
    void SetSelected(int index, bool selected);
    int SelCount() const;
    void ClearSelection();

    // The current item: the one clicked or set last (in a multi-select list it may have
    // been deselected since), else the first selected one; -1 when there is none.
    int ItemIndex() const;
    // Makes the item the only selected one and the current one; -1 clears the selection.
    void SetItemIndex(int index);


private:
    friend void User::ClickItem(TListBox& list, int index, TShiftState shift);
    // Tells the handle, when it goes, if the selection changed meanwhile.
    class TSelectionWatch {
    public:
        explicit TSelectionWatch(TListBox& list);
        ~TSelectionWatch();
        TSelectionWatch(const TSelectionWatch&) = delete;
        TSelectionWatch& operator=(const TSelectionWatch&) = delete;

    private:
        TListBox& list_;
        std::vector<bool> selected_;
        int current_;
    };
    void ItemsChanged(TStrings::TChange change, int index);
    void FollowItems(TStrings::TChange change, int index);
    void CheckIndex(int index) const;
    int FirstSelected() const;
    void SelectOnly(int index);
    void SelectRange(int from, int to);
    void Click(int index, TShiftState shift);

    std::vector<bool> selected_;  // one mark per item
    bool multiSelect_ = false;
    bool extendedSelect_ = true;
    int itemHeight_ = 16;
    int current_ = -1;
    int anchor_ = -1;
};

// A push button.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner) : TWinControl(owner) { SetColor(clBtnFace); }

    // '&' marks the accelerator key; "&&" is an ampersand.
    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string caption) { Assign(caption_, std::move(caption), TWidgetChange::Text); }


private:
    std::string caption_;
};

// A button drawn on the form, showing a picture; it never takes the focus.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner) : TGraphicControl(owner) { SetColor(clBtnFace); }

    const TBitmap& Glyph() const noexcept { return glyph_; }
    void SetGlyph(TBitmap glyph) { Assign(glyph_, std::move(glyph), TWidgetChange::Style); }
    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string caption) { Assign(caption_, std::move(caption), TWidgetChange::Text); }


private:
    TBitmap glyph_;
    std::string caption_;
};

enum TBevelShape : std::uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle : std::uint8_t { bsLowered, bsRaised };

// A sunken or raised frame or line that groups other controls.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* owner) : TGraphicControl(owner) { SetColor(clBtnFace); }

    TBevelShape Shape() const noexcept { return shape_; }
    void SetShape(TBevelShape shape) { Assign(shape_, shape, TWidgetChange::Style); }
    TBevelStyle Style() const noexcept { return style_; }
    void SetStyle(TBevelStyle style) { Assign(style_, style, TWidgetChange::Style); }


private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// The caption without its accelerator marks: "&Save" gives "Save", "&&" gives "&".
std::string StripAccelerator(std::string_view caption);

}  // namespace vcl
