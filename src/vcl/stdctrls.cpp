/*
 * Implements the text, combo-box and list-box controls and the simulated user input that drives
 * them. A text control filters every new text through the virtual AcceptedText and stores it with
 * StoreText. It then tells its handle, runs the TextChanged hook and fires OnChange, in that
 * order. An edit filters through its mask, and a combo box re-derives its item index in the hook.
 * Item lists report each change through a callback, and both list controls shift their indices and
 * marks to follow it. TSelectionWatch lets a list box announce a selection change once, when an
 * operation ends.
 */
#include "vcl/stdctrls.h"

#include <algorithm>

#include "db/mask.h"
#include "vcl/sysutils.h"

namespace vcl {

std::string StripAccelerator(std::string_view caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // An '&' skips to the next character, which is kept as it is: "&&x" gives "&x"; a final
        // '&' has no next character and stays.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

// ---- TTextControl -------------------------------------------------------------------

bool TTextControl::StoreText(std::string text) {
    if (text == text_) return false;
    text_ = std::move(text);
    return true;
}

void TTextControl::SetText(std::string text) {
    // Nothing is announced when the filtered text equals the stored one; TextChanged runs before
    // OnChange, so a handler already sees a combo box's new ItemIndex.
    if (!StoreText(AcceptedText(std::move(text)))) return;
    Changed(TWidgetChange::Text);
    TextChanged();
    Change();
}

void TTextControl::EditedByUser(std::string text) {
    std::string accepted = AcceptedText(text);
    // The widget already shows the user's text, so the handle hears of it only when the filter
    // changed it; this holds even when the filtered text leaves the model unchanged.
    const bool echo = accepted != text;  // the widget shows what the model refused
    if (StoreText(std::move(accepted))) {
        if (echo) Changed(TWidgetChange::Text);
        TextChanged();
        Change();
    } else if (echo) {
        Changed(TWidgetChange::Text);
    }
}

// ---- TEdit --------------------------------------------------------------------------

void TEdit::SetEditMask(std::string mask) {
    if (mask == editMask_) return;
    // Stored first, because AcceptedText reads it; then the present text goes through the new
    // mask.
    editMask_ = std::move(mask);
    SetText(Text());
}

std::string TEdit::AcceptedText(std::string text) const {
    if (editMask_.empty()) return text;
    const TEditMask mask(editMask_);
    // Starts from the mask's empty text and feeds each character as a keystroke at the caret,
    // which moves only on an accepted key.
    std::string shown = mask.EmptyText();
    int caret = 0;
    for (char key : text) {
        const TEditMask::TKeyResult result = mask.Key(shown, caret, key);
        if (result.Accepted) caret = result.Caret;  // a refused key is dropped
    }
    return shown;
}

std::string TEdit::MaskedValue() const {
    if (editMask_.empty()) return Text();
    return TEditMask(editMask_).Value(Text());
}

bool TEdit::IsMaskComplete() const { return editMask_.empty() || TEditMask(editMask_).IsComplete(Text()); }

// ---- TComboBox ----------------------------------------------------------------------

TComboBox::TComboBox(TComponent* owner)
    : TTextControl(owner), Items([this](TStrings::TChange change, int index) { ItemsChanged(change, index); }) {}

void TComboBox::SetStyle(TComboBoxStyle style) {
    if (style == style_) return;
    style_ = style;
    Changed(TWidgetChange::Style);
}

int TComboBox::ExactIndex(const std::string& text) const {
    auto it = std::find(Items.begin(), Items.end(), text);
    return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

std::string TComboBox::AcceptedText(std::string text) const {
    // A drop-down list shows one of its items or nothing.
    if (style_ == csDropDownList && ExactIndex(text) < 0) return {};
    return text;
}

// Every text change re-derives the index from the first equal item, so a text that matches no item
// gives -1.
void TComboBox::TextChanged() { SetIndexOfText(ExactIndex(Text())); }

void TComboBox::SetIndexOfText(int index) {
    if (index == itemIndex_) return;
    itemIndex_ = index;
    Changed(TWidgetChange::Selection);
}

void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= Items.Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    // The item text is stored without AcceptedText. With items "a", "a" and the text "a", index 1
    // changes only the selection and fires no OnChange; OnChange comes last so its handler sees
    // both the text and the index.
    const bool changed = StoreText(index < 0 ? std::string() : Items[index]);
    if (changed) Changed(TWidgetChange::Text);
    SetIndexOfText(index);
    if (changed) Change();
}

void TComboBox::ItemsChanged(TStrings::TChange change, int index) {
    const int before = itemIndex_;
    FollowItems(change, index);
    Changed(TWidgetChange::Items);
    // The handle always hears of the items, and of the selection only when the index actually
    // moved.
    if (itemIndex_ != before) Changed(TWidgetChange::Selection);
}

void TComboBox::FollowItems(TStrings::TChange change, int index) {
    switch (change) {
        case TStrings::TChange::Cleared:
        case TStrings::TChange::Assigned:
            itemIndex_ = -1;
            break;
        case TStrings::TChange::Inserted:
            // An insert at or before the shown item shifts it: item 2 becomes 3 after an insert at
            // 1.
            if (itemIndex_ >= index) ++itemIndex_;
            break;
        case TStrings::TChange::Deleted:
            if (itemIndex_ == index)
                itemIndex_ = -1;
            else if (itemIndex_ > index)
                --itemIndex_;
            break;
        case TStrings::TChange::Replaced:
            // A replaced item keeps the index only while its new text still equals the control's
            // text.
            if (itemIndex_ == index && Items[index] != Text()) itemIndex_ = -1;
            break;
    }
}

// ---- TListBox -----------------------------------------------------------------------

TListBox::TListBox(TComponent* owner)
    : TWinControl(owner), Items([this](TStrings::TChange change, int index) { ItemsChanged(change, index); }) {}

void TListBox::ItemsChanged(TStrings::TChange change, int index) {
    FollowItems(change, index);
    Changed(TWidgetChange::Items);
}

void TListBox::FollowItems(TStrings::TChange change, int index) {
    auto follow = [&](int& i) {
        // Applied to current and anchor alike; the i >= 0 test keeps -1 at -1 on an insert.
        if (change == TStrings::TChange::Cleared || change == TStrings::TChange::Assigned || (change == TStrings::TChange::Deleted && i == index))
            i = -1;
        else if (change == TStrings::TChange::Deleted && i > index)
            --i;
        else if (change == TStrings::TChange::Inserted && i >= index && i >= 0)
            ++i;
    };
    follow(current_);
    follow(anchor_);
    switch (change) {
        case TStrings::TChange::Cleared: selected_.clear(); break;
        // The marks stay one per item: an assigned list starts all unmarked, and an inserted item
        // starts unmarked.
        case TStrings::TChange::Assigned: selected_.assign(static_cast<std::size_t>(Items.Count()), false); break;
        case TStrings::TChange::Inserted: selected_.insert(selected_.begin() + index, false); break;
        case TStrings::TChange::Deleted: selected_.erase(selected_.begin() + index); break;
        case TStrings::TChange::Replaced: break;  // a renamed item keeps its mark
    }
}

void TListBox::CheckIndex(int index) const {
    if (index < 0 || index >= Items.Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

TListBox::TSelectionWatch::TSelectionWatch(TListBox& list)
    : list_(list), selected_(list.selected_), current_(list.current_) {}

TListBox::TSelectionWatch::~TSelectionWatch() {
    // Runs on every exit, an exception included, so an operation reports a change of marks or of
    // the current item once; the anchor is not compared.
    if (list_.selected_ != selected_ || list_.current_ != current_) list_.Changed(TWidgetChange::Selection);
}

bool TListBox::Selected(int index) const {
    CheckIndex(index);
    return selected_[static_cast<std::size_t>(index)];
}

void TListBox::SetSelected(int index, bool selected) {
    CheckIndex(index);
    const TSelectionWatch watch(*this);
    // Without MultiSelect, selecting makes the item the only marked one and both current and
    // anchor, and deselecting the current item leaves no current one; with MultiSelect only the
    // mark changes.
    if (!multiSelect_) {
        if (selected) {
            SelectOnly(index);
            current_ = anchor_ = index;
        } else if (current_ == index) {
            current_ = -1;
        }
    }
    selected_[static_cast<std::size_t>(index)] = selected;
}

int TListBox::SelCount() const { return static_cast<int>(std::count(selected_.begin(), selected_.end(), true)); }

void TListBox::ClearSelection() {
    const TSelectionWatch watch(*this);
    std::fill(selected_.begin(), selected_.end(), false);
    // A multi-select list keeps its current item, which ItemIndex may still report.
    if (!multiSelect_) current_ = -1;
}

void TListBox::SetMultiSelect(bool on) {
    if (on == multiSelect_) return;
    const TSelectionWatch watch(*this);
    multiSelect_ = on;
    Changed(TWidgetChange::Style);
    if (on || SelCount() <= 1) return;
    const bool currentSelected = current_ >= 0 && selected_[static_cast<std::size_t>(current_)];
    // Marks on 1, 3 and 4 with current 3 keep 3; with current 2 unmarked they keep 1. Turning
    // MultiSelect on, or having at most one mark, changes no marks.
    const int keep = currentSelected ? current_ : FirstSelected();
    SelectOnly(keep);
    current_ = keep;
}

int TListBox::FirstSelected() const {
    auto it = std::find(selected_.begin(), selected_.end(), true);
    return it == selected_.end() ? -1 : static_cast<int>(it - selected_.begin());
}

int TListBox::ItemIndex() const { return current_ >= 0 ? current_ : FirstSelected(); }

void TListBox::SetItemIndex(int index) {
    const TSelectionWatch watch(*this);
    if (index == -1) {
        ClearSelection();
        current_ = anchor_ = -1;
        return;
    }
    CheckIndex(index);
    SelectOnly(index);
    current_ = anchor_ = index;
}

void TListBox::SelectOnly(int index) {
    std::fill(selected_.begin(), selected_.end(), false);
    selected_[static_cast<std::size_t>(index)] = true;
}

void TListBox::SelectRange(int from, int to) {
    // Inclusive and in either direction: anchor 5 and a click on 2 mark items 2 to 5.
    if (from > to) std::swap(from, to);
    for (int i = from; i <= to; ++i) selected_[static_cast<std::size_t>(i)] = true;
}

void TListBox::Click(int index, TShiftState shift) {
    CheckIndex(index);
    const TSelectionWatch watch(*this);
    auto toggle = [&] { selected_[static_cast<std::size_t>(index)] = !selected_[static_cast<std::size_t>(index)]; };
    if (!multiSelect_) {
        SelectOnly(index);
        anchor_ = index;
    } else if (!extendedSelect_) {
        toggle();
        anchor_ = index;
    } else if (shift.Contains(ssShift) && anchor_ >= 0) {
        if (!shift.Contains(ssCtrl)) std::fill(selected_.begin(), selected_.end(), false);
        SelectRange(anchor_, index);  // the anchor stays for the next Shift click
    } else if (shift.Contains(ssCtrl)) {
        toggle();
        anchor_ = index;
    } else {
        SelectOnly(index);
        anchor_ = index;
    }
    // Every branch makes the clicked item current, even when a toggle unmarked it.
    current_ = index;
}

// ---- Buttons and bevels -------------------------------------------------------------

// ---- Simulated user input -----------------------------------------------------------

namespace User {

void TypeText(TTextControl& control, std::string_view text) {
    control.CheckUserCanReach();
    if (!control.AcceptsTyping()) return;
    if (text.empty()) {
        control.SetText({});
        return;
    }
    const TWeakRef<TTextControl> watch(&control);
    // Each key sets the whole prefix, so a handler's rewrite is overwritten by the next key; Gone
    // is tested first so a freed control is not touched.
    for (std::size_t typed = 1; typed <= text.size(); ++typed) {
        // The first key replaces the selected text, each further key appends.
        control.SetText(std::string(text.substr(0, typed)));
        if (watch.Gone() || !control.CanTakeUserInput() || !control.AcceptsTyping()) return;
    }
}

void PasteText(TTextControl& control, std::string_view text) {
    control.CheckUserCanReach();
    if (control.AcceptsTyping()) control.SetText(std::string(text));
}

void EditText(TTextControl& control, std::string text) {
    control.CheckUserCanReach();
    if (!control.AcceptsTyping()) {
        // The widget took an edit the model refuses: it shows the model's text again.
        if (text != control.Text()) control.Changed(TWidgetChange::Text);
        return;
    }
    control.EditedByUser(std::move(text));
}

void PickItem(TComboBox& combo, int index) {
    combo.CheckUserCanReach();
    if (index < 0 || index >= combo.Items.Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    combo.SetItemIndex(index);
}

void PickItem(TComboBox& combo, std::string_view item) {
    const int index = combo.Items.IndexOf(item);
    // An unknown name raises EListError naming the combo box; the reach check happens in the index
    // overload.
    if (index < 0) throw EListError("\"" + std::string(item) + "\" is not in the list of " + combo.Name());
    PickItem(combo, index);
}

void ClickItem(TListBox& list, int index, TShiftState shift) {
    list.CheckUserCanReach();
    // The selection changes, and the watch reports it, before OnClick, so the handler sees the new
    // selection.
    list.Click(index, shift);
    CallHandler(&list, list.OnClick, &list);
}

void Click(TControl& control) {
    control.CheckUserCanReach();
    CallHandler(&control, control.OnClick, &control);
}

void DblClick(TControl& control) {
    control.CheckUserCanReach();
    CallHandler(&control, control.OnDblClick, &control);
}

}  // namespace User

}  // namespace vcl
