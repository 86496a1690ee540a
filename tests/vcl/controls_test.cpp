/*
 * Tests TStrings and the standard controls as both the user and the program drive them. Most tests
 * use FormFixture: Add returns a new named control on its form, RecordChanges makes each OnChange
 * append the control's text to changes, and errors receives the messages of handler errors that
 * the application reports. User calls type, paste, edit, click, double-click or pick the way a
 * user would, and they throw EInvalidOperation for a control the user cannot reach; plain setters
 * stand for the program. Tables drive the rules that have many inputs, and each failure message
 * names the case or control.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vcl/controls_fixture.h"
#include "vcl/stdctrls.h"

namespace controls_test {
namespace {

using vcl::TShiftState;
using Texts = std::vector<std::string>;
namespace User = vcl::User;

// ---- TStrings -----------------------------------------------------------------------

TEST(StringsTest, AddInsertDeleteAndIndexOf) {
    vcl::TStrings s;
    // Add returns the index of the new item.
    EXPECT_EQ(s.Add("b"), 0);
    EXPECT_EQ(s.Add("\xE4pfel"), 1);  // "äpfel"
    s.Insert(0, "a");
    // After the first insert there are three items, so index 3 is valid and appends; Insert
    // accepts 0 to Count() inclusive.
    s.Insert(3, "z");
    EXPECT_EQ(Texts(s.begin(), s.end()), (Texts{"a", "b", "\xE4pfel", "z"}));
    s.Delete(1);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s[1], "\xE4pfel");
    EXPECT_EQ(s.IndexOf("Z"), 2);            // a-z compare without case
    EXPECT_EQ(s.IndexOf("\xC4PFEL"), -1);   // other letters keep their case
    EXPECT_EQ(s.IndexOf("\xE4PFEL"), 1);
    EXPECT_EQ(s.IndexOf("y"), -1);
    // Assign replaces the whole list instead of appending to it.
    s.Assign(Texts{"x"});
    EXPECT_EQ(Texts(s.begin(), s.end()), Texts{"x"});
}

TEST(StringsTest, BadIndexesRaiseListError) {
    vcl::TStrings s;
    s.Add("a");
    // Both the named getter and operator[] check the index, and a negative index is refused too.
    EXPECT_THROW(s.Strings(1), vcl::EListError);
    EXPECT_THROW(s[-1], vcl::EListError);
    EXPECT_THROW(s.Insert(2, "x"), vcl::EListError);
    EXPECT_THROW(s.Delete(1), vcl::EListError);
    EXPECT_THROW(s.SetStrings(1, "x"), vcl::EListError);
    // Each refused call left the list unchanged, still holding its one item.
    EXPECT_EQ(s.Count(), 1);
}

// ---- Text controls: OnChange ------------------------------------------------------

class TextControlTest : public FormFixture {
protected:
    // The same checks run on an edit field and on an editable combo box.
    std::vector<vcl::TTextControl*> Both() { return {Add<vcl::TEdit>("Edit1"), Add<vcl::TComboBox>("ComboBox1")}; }
};

TEST_F(TextControlTest, SetTextRaisesOnChangeOnlyWhenTheTextChanges) {
    for (vcl::TTextControl* c : Both()) {
        changes.clear();
        RecordChanges(*c);
        c->SetText("abc");
        c->SetText("abc");
        c->SetText("");
        c->SetText("");
        // The second "abc" and the second "" match the text already there, so only two changes are
        // recorded.
        EXPECT_EQ(changes, (Texts{"abc", ""})) << c->Name();
    }
}

// One row: the text the program sets first, what the user enters, whether it arrives as one paste
// or key by key, and the OnChange texts expected, in order.
struct TypingCase {
    const char* before;
    const char* typed;
    bool paste;
    Texts changes;
};

TEST_F(TextControlTest, TypingRaisesOnChangePerKeystrokeAndPastingOnce) {
    const TypingCase cases[] = {
        {"", "ab", false, {"a", "ab"}},
        {"xyz", "ab", false, {"a", "ab"}},      // the first key replaces the selected text
        {"a", "abc", false, {"ab", "abc"}},     // the first key gives the same text: no change
        {"ab", "ab", false, {"a", "ab"}},
        {"abc", "", false, {""}},              // emptying is one change
        {"", "", false, {}},
        {"xyz", "ab", true, {"ab"}},
        {"ab", "ab", true, {}},
        {"ab", "", true, {""}},
    };
    for (vcl::TTextControl* c : Both()) {
        for (const auto& tc : cases) {
            c->SetText(tc.before);
            // Cleared after SetText, so the program's own change to tc.before is not counted in
            // the row.
            changes.clear();
            RecordChanges(*c);
            if (tc.paste)
                User::PasteText(*c, tc.typed);
            else
                User::TypeText(*c, tc.typed);
            EXPECT_EQ(changes, tc.changes) << c->Name() << " '" << tc.before << "' <- '" << tc.typed << "'";
            // Every row ends with exactly the typed or pasted text, because the first key or the
            // paste replaces the whole previous text.
            EXPECT_EQ(c->Text(), tc.typed);
            // The handler is dropped before the next row's SetText.
            c->OnChange = nullptr;
        }
    }
}

TEST_F(TextControlTest, ReadOnlyEditIgnoresKeysButNotTheProgram) {
    auto* edit = Add<vcl::TEdit>("Edit1");
    edit->SetText("old");
    edit->SetReadOnly(true);
    RecordChanges(*edit);
    User::TypeText(*edit, "new");
    User::PasteText(*edit, "new");
    EXPECT_EQ(edit->Text(), "old");
    EXPECT_TRUE(changes.empty());
    // The read-only flag stops only user input: the program's SetText still changes the text and
    // raises OnChange.
    edit->SetText("set");
    EXPECT_EQ(changes, Texts{"set"});
}

TEST_F(TextControlTest, AnEditMaskShapesEveryTextAndDropsRefusedKeys) {
    auto* edit = Add<vcl::TEdit>("Edit1");
    edit->SetText("030");
    RecordChanges(*edit);
    edit->SetEditMask("(000) 000;0;_");  // the present text goes through the mask
    EXPECT_EQ(edit->Text(), "(030) ___");
    changes.clear();
    User::TypeText(*edit, "04x05");  // 'x' refused: no change for that key
    // Each accepted digit fills the next '_' while the literals stay in place, so after "04" the
    // text reads "(04_) ___".
    EXPECT_EQ(changes, (Texts{"(0__) ___", "(04_) ___", "(040) ___", "(040) 5__"}));
    // MaskedValue holds only the entered characters, without literals or blanks.
    EXPECT_EQ(edit->MaskedValue(), "0405");
    // The mask has six digit places and four are filled, so two are still blank.
    EXPECT_FALSE(edit->IsMaskComplete());
    User::EditText(*edit, "(040) 5678");  // a widget's edit: shaped, and shown back
    // The trailing '8' has no place left in the mask and is dropped, leaving all six places
    // filled.
    EXPECT_EQ(edit->Text(), "(040) 567");
    EXPECT_TRUE(edit->IsMaskComplete());
    edit->SetEditMask("");
    // With no mask, MaskedValue returns the whole text, literals included.
    EXPECT_EQ(edit->MaskedValue(), "(040) 567");
}

TEST_F(TextControlTest, EachRealEditByTheUserRaisesOneChange) {
    auto* edit = Add<vcl::TEdit>("Edit1");
    auto* combo = Add<vcl::TComboBox>("ComboBox1");
    combo->Items.Assign(std::vector<std::string>{"Kunde", "Auftrag"});
    for (vcl::TTextControl* c : {static_cast<vcl::TTextControl*>(edit), static_cast<vcl::TTextControl*>(combo)}) {
        changes.clear();
        RecordChanges(*c);
        User::EditText(*c, "K");
        User::EditText(*c, "Kunde");
        User::EditText(*c, "Kunde");  // the same text again: no edit
        User::EditText(*c, "");
        // One change per distinct edit: the repeated "Kunde" adds nothing.
        EXPECT_EQ(changes, (Texts{"K", "Kunde", ""})) << c->Name();
    }
    User::EditText(*combo, "Auftrag");
    EXPECT_EQ(combo->ItemIndex(), 1) << "an edit that spells an item shows that item";

    changes.clear();
    edit->SetReadOnly(true);
    User::EditText(*edit, "typed");
    combo->SetStyle(vcl::csDropDownList);
    User::EditText(*combo, "Kunde");
    // The read-only edit keeps the "" left by the loop, and the drop-down list keeps "Auftrag".
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(combo->Text(), "Auftrag");
    EXPECT_TRUE(changes.empty()) << "a read-only edit and a drop-down list take no edits";

    edit->SetVisible(false);
    // A hidden control throws instead: read-only ignores edits quietly, but an unreachable control
    // refuses them with an error.
    EXPECT_THROW(User::EditText(*edit, "x"), vcl::EInvalidOperation);
}

TEST_F(TextControlTest, InputForAnUnreachableControlIsRefused) {
    // Each case makes the edit unreachable one way and gives the reason that the error message
    // must end with.
    struct Case {
        const char* what;
        std::function<void(vcl::TEdit&)> makeUnreachable;
        const char* reason;
    };
    const Case cases[] = {
        {"disabled", [](vcl::TEdit& e) { e.SetEnabled(false); }, "it is disabled"},
        {"hidden", [](vcl::TEdit& e) { e.SetVisible(false); }, "it is hidden"},
        {"form closed", [](vcl::TEdit& e) { e.Parent()->Close(); }, "its form is not shown"},
        {"no form", [](vcl::TEdit& e) { e.SetParent(nullptr); }, "it is on no form"},
    };
    for (const auto& tc : cases) {
        auto* edit = Add<vcl::TEdit>("Edit1");
        RecordChanges(*edit);
        tc.makeUnreachable(*edit);
        try {
            User::TypeText(*edit, "x");
            ADD_FAILURE() << tc.what << ": no error";
        } catch (const vcl::EInvalidOperation& e) {
            // The message starts with the control's name, followed by the reason from the table.
            EXPECT_EQ(std::string(e.what()), std::string("Edit1 cannot take user input: ") + tc.reason);
        }
        // Double-clicks are refused the same way as typing.
        EXPECT_THROW(User::DblClick(*edit), vcl::EInvalidOperation) << tc.what;
        EXPECT_EQ(edit->Text(), "") << tc.what;
        EXPECT_TRUE(changes.empty()) << tc.what;
        // Each case adds its own Edit1 and deletes it afterwards, so the next case starts from a
        // form without it.
        delete edit;
        // Shows the form again after the form-closed case, so later cases begin with a shown form.
        form->Show();
    }
}

TEST_F(TextControlTest, TypingStopsWhenAHandlerFreesTheControl) {
    auto* edit = Add<vcl::TEdit>("Edit1");
    int calls = 0;
    edit->OnChange = [&](vcl::TObject*) {
        ++calls;
        delete edit;
    };
    User::TypeText(*edit, "abc");
    // The handler ran once, for 'a'; typing stopped and never reached the freed control with 'b'
    // and 'c'.
    EXPECT_EQ(calls, 1);
    // The deleted edit also left its form's control list.
    EXPECT_EQ(form->ControlCount(), 0);
}

TEST_F(TextControlTest, AHandlerWritingIntoItsOwnControlEnds) {
    // As a Visible row does: whatever is typed, the handler writes back TRUE or FALSE. The
    // keys still give the text typed so far.
    auto* combo = Add<vcl::TComboBox>("ComboBox2");
    combo->OnChange = [&](vcl::TObject*) {
        changes.push_back(combo->Text());
        combo->SetText(combo->Text().find_first_of("Tt") != std::string::npos ? "TRUE" : "FALSE");
    };
    User::TypeText(*combo, "yt");
    // Trace: key 'y' gives "y" and the handler writes "FALSE", which raises a second change; in
    // that nested call "FALSE" holds no 't', so it writes "FALSE" again, the same text, with no
    // change, and the recursion ends. Key 't' gives "yt", the handler writes "TRUE", and the
    // nested write of "TRUE" ends the same way.
    EXPECT_EQ(changes, (Texts{"y", "FALSE", "yt", "TRUE"}));
    EXPECT_EQ(combo->Text(), "TRUE");
}

// ---- Combo box ----------------------------------------------------------------------

class ComboBoxTest : public FormFixture {
protected:
    // The items are assigned before RecordChanges is attached, so changes hold only what each test
    // does after setup.
    ComboBoxTest() {
        combo->Items.Assign(Texts{"False", "True", "Lower"});
        RecordChanges(*combo);
    }
    // A default member initializer, so combo already exists when the constructor body fills it.
    vcl::TComboBox* combo = Add<vcl::TComboBox>("ComboBox5");
};

TEST_F(ComboBoxTest, PickingAnItemSetsTheTextAndRaisesOnChangeWhenItChanges) {
    User::PickItem(*combo, 1);
    EXPECT_EQ(combo->Text(), "True");
    EXPECT_EQ(combo->ItemIndex(), 1);
    // Picking by text ignores case, so "TRUE" finds "True"; it is already shown, so there is no
    // change.
    User::PickItem(*combo, "TRUE");  // the same item again: no change
    User::PickItem(*combo, "lower");
    EXPECT_EQ(changes, (Texts{"True", "Lower"}));
    EXPECT_EQ(combo->ItemIndex(), 2);
    // Indexes past the end or below zero and texts naming no item raise EListError and leave the
    // text alone.
    EXPECT_THROW(User::PickItem(*combo, 3), vcl::EListError);
    EXPECT_THROW(User::PickItem(*combo, "Higher"), vcl::EListError);
    EXPECT_THROW(User::PickItem(*combo, -1), vcl::EListError);
    EXPECT_EQ(combo->Text(), "Lower");
}

TEST_F(ComboBoxTest, ItemIndexFollowsTheTextAndTheItems) {
    combo->SetText("True");
    EXPECT_EQ(combo->ItemIndex(), 1);
    User::TypeText(*combo, "Tru");
    // Text that names no item gives -1.
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetItemIndex(2);
    combo->Items.Insert(0, "Not");
    // An insert before the shown item moves its index from 2 to 3, and deleting index 1 moves it
    // back to 2.
    EXPECT_EQ(combo->ItemIndex(), 3);
    combo->Items.Delete(1);
    EXPECT_EQ(combo->ItemIndex(), 2);
    combo->Items.Clear();
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "Lower");  // clearing the list leaves the text alone
    EXPECT_THROW(combo->SetItemIndex(0), vcl::EListError);
}

TEST_F(ComboBoxTest, SettingItemIndexShowsTheItemAndMinusOneEmptiesTheText) {
    combo->SetItemIndex(0);
    combo->SetItemIndex(0);
    combo->SetItemIndex(-1);
    // The repeated index 0 adds no change, and -1 empties the text, which is the second change.
    EXPECT_EQ(changes, (Texts{"False", ""}));
}

TEST_F(ComboBoxTest, ADropDownListShowsOnlyItsItems) {
    combo->SetStyle(vcl::csDropDownList);
    combo->SetText("True");
    combo->SetText("Maybe");
    // A drop-down list takes only the text of an item: "True" is accepted, and "Maybe" empties the
    // text.
    EXPECT_EQ(combo->Text(), "");
    User::TypeText(*combo, "Lower");
    EXPECT_EQ(combo->Text(), "");
    User::PickItem(*combo, 2);
    // The typing recorded nothing, even though "Lower" is an item; only the pick shows it.
    EXPECT_EQ(changes, (Texts{"True", "", "Lower"}));
}

// ---- List box -----------------------------------------------------------------------

class ListBoxTest : public FormFixture {
protected:
    ListBoxTest() {
        list->Items.Assign(Texts{"ID", "NAME", "CITY", "ZIP", "PHONE"});
        // The handler checks the sender and counts the clicks, so tests can match clicks against
        // the number of user clicks.
        list->OnClick = [this](vcl::TObject* sender) {
            EXPECT_EQ(sender, list);
            ++clicks;
        };
    }
    // Asks Selected for each item and collects the indexes that are selected.
    std::set<int> SelectedItems() const {
        std::set<int> result;
        for (int i = 0; i < list->Items.Count(); ++i)
            if (list->Selected(i)) result.insert(i);
        return result;
    }

    vcl::TListBox* list = Add<vcl::TListBox>("ListBox1");
    int clicks = 0;
};

// One row: the selection mode, the clicks with their shift states in order, and the selection and
// ItemIndex expected afterwards.
struct ClickCase {
    const char* what;
    bool multiSelect;
    bool extendedSelect;
    std::vector<std::pair<int, TShiftState>> clicks;
    std::set<int> selected;
    int itemIndex;
};

TEST_F(ListBoxTest, ClicksSelectByShiftStateAndMode) {
    const TShiftState none, ctrl{vcl::ssCtrl}, shift{vcl::ssShift}, both{vcl::ssCtrl, vcl::ssShift};
    // Trace of "Ctrl+Shift adds the range": the plain click selects {0}; Ctrl on 4 adds 4 and
    // moves the anchor there; Ctrl+Shift on 2 adds the range 2..4 and keeps 0, giving {0, 2, 3, 4}
    // with ItemIndex 2.
    const ClickCase cases[] = {
        {"single: the last click wins", false, true, {{1, none}, {3, ctrl}}, {3}, 3},
        {"single: Shift selects one item", false, true, {{0, none}, {2, shift}}, {2}, 2},
        {"plain click selects only the item", true, true, {{1, none}, {3, ctrl}, {4, none}}, {4}, 4},
        {"Ctrl adds", true, true, {{1, none}, {3, ctrl}}, {1, 3}, 3},
        {"Ctrl removes", true, true, {{1, none}, {3, ctrl}, {1, ctrl}}, {3}, 1},
        {"Shift selects the range down", true, true, {{1, none}, {3, shift}}, {1, 2, 3}, 3},
        {"Shift selects the range up", true, true, {{3, none}, {1, shift}}, {1, 2, 3}, 1},
        {"Shift keeps the anchor", true, true, {{1, none}, {3, shift}, {0, shift}}, {0, 1}, 0},
        {"Ctrl moves the anchor", true, true, {{0, none}, {4, ctrl}, {2, shift}}, {2, 3, 4}, 2},
        {"Ctrl+Shift adds the range", true, true, {{0, none}, {4, ctrl}, {2, both}}, {0, 2, 3, 4}, 2},
        {"Shift without an anchor", true, true, {{2, shift}}, {2}, 2},
        {"simple multi-select toggles", true, false, {{1, none}, {3, none}, {1, shift}}, {3}, 1},
    };
    for (const auto& tc : cases) {
        list->SetMultiSelect(tc.multiSelect);
        list->SetExtendedSelect(tc.extendedSelect);
        // The same list serves every row, so the test relies on SetItemIndex(-1) to clear the last
        // row's selection before the next row's clicks.
        list->SetItemIndex(-1);
        clicks = 0;
        for (const auto& [index, state] : tc.clicks) User::ClickItem(*list, index, state);
        EXPECT_EQ(SelectedItems(), tc.selected) << tc.what;
        EXPECT_EQ(list->SelCount(), static_cast<int>(tc.selected.size())) << tc.what;
        EXPECT_EQ(list->ItemIndex(), tc.itemIndex) << tc.what;
        // Every user click raises OnClick once, whatever it did to the selection.
        EXPECT_EQ(clicks, static_cast<int>(tc.clicks.size())) << tc.what;
    }
}

TEST_F(ListBoxTest, ProgramChangesRaiseNoClick) {
    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    list->SetItemIndex(1);
    list->Items.Add("FAX");
    list->ClearSelection();
    list->Items.Clear();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ListBoxTest, TheSelectionFollowsTheItems) {
    list->SetMultiSelect(true);
    list->SetSelected(1, true);
    list->SetSelected(3, true);
    list->Items.Insert(0, "KEY");   // marks move down with their items
    list->Items.Delete(2);          // NAME (was 1) goes with its mark
    list->Items.SetStrings(3, "POSTCODE");  // a renamed item keeps its mark
    // Trace: marks begin on NAME at 1 and ZIP at 3; inserting KEY moves them to 2 and 4; deleting
    // index 2 removes NAME with its mark and moves ZIP to 3; the rename at 3 keeps that mark.
    EXPECT_EQ(SelectedItems(), std::set<int>{3});
    EXPECT_EQ(Texts(list->Items.begin(), list->Items.end()), (Texts{"KEY", "ID", "CITY", "POSTCODE", "PHONE"}));
    list->Items.Clear();
    EXPECT_EQ(list->SelCount(), 0);
    EXPECT_EQ(list->ItemIndex(), -1);
    list->Items.Add("A");
    // An item added after Clear starts unselected.
    EXPECT_FALSE(list->Selected(0));
    EXPECT_THROW(list->Selected(1), vcl::EListError);
    // A click past the end raises EListError before any OnClick.
    EXPECT_THROW(User::ClickItem(*list, 1), vcl::EListError);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ListBoxTest, SingleSelectionKeepsOneItem) {
    list->SetSelected(1, true);
    list->SetSelected(3, true);
    // In single selection, selecting 3 drops 1, and ItemIndex follows the last selection.
    EXPECT_EQ(SelectedItems(), std::set<int>{3});
    EXPECT_EQ(list->ItemIndex(), 3);
    list->SetSelected(3, false);
    // Unselecting the current item leaves no current item.
    EXPECT_EQ(list->ItemIndex(), -1);

    list->SetMultiSelect(true);
    User::ClickItem(*list, 0);
    User::ClickItem(*list, 4, {vcl::ssCtrl});
    User::ClickItem(*list, 2, {vcl::ssCtrl});
    list->SetMultiSelect(false);  // the current item stays selected
    // Items 0 and 4 are dropped, and only 2, the last one clicked, stays selected.
    EXPECT_EQ(SelectedItems(), std::set<int>{2});
    EXPECT_EQ(list->ItemIndex(), 2);
}

// ---- Buttons, clicks and errors in handlers -----------------------------------------

TEST_F(FormFixture, ButtonsRaiseOnClickOnlyWhenTheUserCanReachThem) {
    auto* button = Add<vcl::TButton>("Button1");
    auto* speed = Add<vcl::TSpeedButton>("SpeedButton1");
    std::vector<vcl::TObject*> senders;
    button->OnClick = speed->OnClick = [&](vcl::TObject* sender) { senders.push_back(sender); };
    User::Click(*button);
    User::Click(*speed);
    button->SetEnabled(false);
    // A disabled button refuses the click, so its handler is not called and no sender is recorded.
    EXPECT_THROW(User::Click(*button), vcl::EInvalidOperation);
    EXPECT_EQ(senders, (std::vector<vcl::TObject*>{button, speed}));
}

TEST_F(FormFixture, AHandlerMayFreeItsForm) {
    auto* button = Add<vcl::TButton>("Button2");
    button->OnClick = [&](vcl::TObject*) { delete form; };
    User::Click(*button);
    // The form left the application's component list, and the click returned normally even though
    // its handler freed the button's form.
    EXPECT_EQ(app.ComponentCount(), 0);
}

// Hears a control go and reads its state at that moment.
class Listener : public vcl::TComponent {
public:
    // Owned by no component; it asks through FreeNotification to hear when watched goes.
    Listener(vcl::TComponent* watched, std::function<void()> onRemove)
        : vcl::TComponent(nullptr), onRemove_(std::move(onRemove)) {
        FreeNotification(watched);
    }

protected:
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        vcl::TComponent::Notification(c, op);
        // Runs the callback on any removal notice this listener hears.
        if (op == vcl::TOperation::opRemove) onRemove_();
    }

private:
    std::function<void()> onRemove_;
};

TEST_F(FormFixture, ListenersMayReadAControlThatIsGoing) {
    auto* list = Add<vcl::TListBox>("ListBox1");
    auto* combo = Add<vcl::TComboBox>("ComboBox4");
    list->Items.Add("ID");
    combo->SetText("Kunden.Query1");
    Texts heard;
    Listener a(list, [&] { heard.push_back(list->Items[0]); });
    Listener b(combo, [&] { heard.push_back(combo->Text()); });
    delete form;  // the controls go with it
    // combo is heard before list, the reverse of the order they were added, and both reads still
    // find their data, so each control is intact when its listeners hear of it.
    EXPECT_EQ(heard, (Texts{"Kunden.Query1", "ID"}));
}

TEST_F(FormFixture, HandlerErrorsGoToTheApplication) {
    auto* edit = Add<vcl::TEdit>("Edit14");
    auto* combo = Add<vcl::TComboBox>("ComboBox2");
    auto* list = Add<vcl::TListBox>("ListBox1");
    auto* button = Add<vcl::TButton>("Button1");
    combo->Items.Add("TRUE");
    list->Items.Add("ID");
    // One throwing handler shared by every event; its message names the sender.
    auto fail = [](vcl::TObject* sender) {
        throw vcl::EConvertError("'" + dynamic_cast<vcl::TComponent*>(sender)->Name() + "' failed");
    };
    edit->OnChange = combo->OnChange = combo->OnDblClick = list->OnClick = button->OnClick = fail;
    form->OnKeyDown = [](vcl::TObject*, vcl::Word&, TShiftState) { throw std::logic_error("key"); };

    User::TypeText(*edit, "ab");  // each keystroke reports, and typing goes on
    edit->SetText("x");           // a change made by the program reports the same way
    User::PickItem(*combo, 0);
    User::DblClick(*combo);
    User::ClickItem(*list, 0);
    User::Click(*button);
    form->PressKey(vcl::VK_F9, {});
    // Edit14 appears three times, for the two keystrokes and the program's SetText; ComboBox2
    // appears twice, for the pick's change and the double click.
    EXPECT_EQ(errors, (Texts{"'Edit14' failed", "'Edit14' failed", "'Edit14' failed", "'ComboBox2' failed",
                             "'ComboBox2' failed", "'ListBox1' failed", "'Button1' failed", "key"}));
    // The program's text still took effect although its OnChange threw.
    EXPECT_EQ(edit->Text(), "x");
    EXPECT_EQ(list->SelCount(), 1);  // the click's selection happened before its handler failed
}

TEST(HandlerErrorTest, WithoutAnApplicationTheErrorPropagates) {
    ASSERT_EQ(vcl::Application, nullptr);
    vcl::TForm form(nullptr);
    form.Show();
    auto* edit = new vcl::TEdit(&form);
    int calls = 0;
    edit->OnChange = [&](vcl::TObject*) {
        ++calls;
        throw vcl::EConvertError("bad");
    };
    EXPECT_THROW(User::TypeText(*edit, "abc"), vcl::EConvertError);
    EXPECT_EQ(calls, 1);  // the error ends the typing
    // The first key's change happened before its handler threw, so the text stays "a".
    EXPECT_EQ(edit->Text(), "a");
}

TEST(StripAcceleratorTest, RemovesTheMarks) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Save", "Save"}, {"Save && Close", "Save & Close"}, {"Clos&e", "Close"}, {"End&", "End&"}, {"", ""}};
    for (const auto& [caption, shown] : cases) EXPECT_EQ(vcl::StripAccelerator(caption), shown) << caption;
}

}  // namespace
}  // namespace controls_test

namespace {

// Reads the edit's text when it hears of the edit's end.
class TextWatch : public vcl::TComponent {
public:
    explicit TextWatch(vcl::TEdit* edit) : vcl::TComponent(nullptr), edit_(edit) { FreeNotification(edit); }
    std::string heard;

protected:
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        // The text is read at the moment of the notice, and only for the watched edit.
        if (op == vcl::TOperation::opRemove && c == edit_) heard = edit_->Text();
    }

private:
    vcl::TEdit* edit_;
};

TEST(DestroyPathTest, ListenersHearOfAnEndWhileTheComponentIsWhole) {
    vcl::TForm form(nullptr);
    auto* edit = new vcl::TEdit(&form);
    edit->SetText("still here");
    TextWatch watch(edit);
    delete edit;  // no class writes a call for this: delete takes the one destroy path
    EXPECT_EQ(watch.heard, "still here");
    // The deleted edit has also left its form's control list.
    EXPECT_EQ(form.ControlCount(), 0);
}

}  // namespace
