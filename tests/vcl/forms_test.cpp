/*
 * Tests forms and their controls: showing and closing forms and which one is in front, which form
 * a control sits on and which component owns it, tab and focus order, how pixel rectangles map to
 * character cells, and the exact text that vcl::RenderFormText draws. The fixture tests use form
 * and Add<T>(name) to build named controls on one form. SampleWindowTest builds a larger window on
 * that fixture, and its renderings are checked line by line. The last test installs a
 * vcl::TTextWidgetSet as vcl::WidgetSet by hand and counts the changes it records for a form.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vcl/controls_fixture.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/text/formtext.h"

namespace controls_test {
namespace {

using Texts = std::vector<std::string>;

// Splits rendered text at newlines into the lines the tests compare; std::getline yields no empty
// last entry after a trailing newline, so a render ending in '\n' gives exactly one entry per
// drawn line.
Texts Lines(const std::string& text) {
    Texts lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Collects each control's Name in the order given, so an order of controls can be compared as a
// list of strings.
template <class T>
std::vector<std::string> Names(const std::vector<T*>& controls) {
    std::vector<std::string> names;
    for (const auto* c : controls) names.push_back(c->Name());
    return names;
}

// ---- Showing and closing ------------------------------------------------------------

TEST(FormTest, ShowCloseAndTheFrontForm) {
    vcl::TApplication app;
    auto* a = new vcl::TForm(&app);
    auto* b = new vcl::TForm(&app);
    EXPECT_FALSE(a->Visible());  // forms start hidden
    EXPECT_EQ(vcl::FrontForm(), nullptr);
    a->Show();
    b->Show();
    EXPECT_TRUE(a->Visible());
    // The form shown last is in front.
    EXPECT_EQ(vcl::FrontForm(), b);
    a->Show();  // shown again: comes to the front
    EXPECT_EQ(vcl::FrontForm(), a);
    // A stay-on-top form is in front even though the normal form a was shown after it.
    b->SetFormStyle(vcl::fsStayOnTop);
    EXPECT_EQ(vcl::FrontForm(), b);
    // Closing hides b, so the front goes back to the visible form a.
    b->Close();
    EXPECT_FALSE(b->Visible());
    EXPECT_EQ(vcl::FrontForm(), a);
    b->Show();
    // Deleting a shown form takes it out of the front order as well.
    delete b;
    EXPECT_EQ(vcl::FrontForm(), a);
    a->Close();
    EXPECT_EQ(vcl::FrontForm(), nullptr);
}

// ---- Controls on forms --------------------------------------------------------------

TEST(FormTest, ControlsSitOnTheirOwnerFormOrTheFormTheyAreMovedTo) {
    vcl::TApplication app;
    auto* a = new vcl::TForm(&app);
    auto* b = new vcl::TForm(&app);
    auto* edit = new vcl::TEdit(a);
    auto* button = new vcl::TButton(a);
    EXPECT_EQ(edit->Parent(), a);
    EXPECT_EQ(a->ControlCount(), 2);
    EXPECT_EQ(a->Controls(1), button);
    // Controls(i) checks its index: with two controls, index 2 is out of range and throws.
    EXPECT_THROW(a->Controls(2), vcl::EListError);

    // SetParent moves where the edit is shown while a stays its owner, so it leaves a's controls
    // but not a's components.
    edit->SetParent(b);
    EXPECT_EQ(a->ControlCount(), 1);
    EXPECT_EQ(b->Controls(0), edit);
    delete edit;  // owned by a, shown on b: leaves both
    EXPECT_EQ(b->ControlCount(), 0);
    // Only the button is left among a's owned components.
    EXPECT_EQ(a->ComponentCount(), 1);

    // A control owned elsewhere outlives the form it was shown on.
    vcl::TComponent holder(nullptr);
    // Owned by a plain component, the list box has no parent until one is set.
    auto* list = new vcl::TListBox(&holder);
    EXPECT_EQ(list->Parent(), nullptr);
    list->SetParent(b);
    // Deleting b only detaches the list box, because b parents it but holder owns it.
    delete b;
    EXPECT_EQ(list->Parent(), nullptr);
    EXPECT_EQ(holder.ComponentCount(), 1);
}

// The tab order sorts by TabOrder and keeps creation order on a tie, so List (12, added after
// Caption) follows Caption. ControlsInTabOrder still lists disabled, hidden and non-tab-stop
// controls, while FocusOrder leaves out Caption (disabled), Hidden (invisible) and Combo (TabStop
// false).
TEST_F(FormFixture, ControlsInTabOrderAndTheFocusCycle) {
    auto* save = Add<vcl::TButton>("Save");
    auto* caption = Add<vcl::TEdit>("Caption");
    Add<vcl::TBevel>("Bevel");  // no window: never in the tab order
    auto* index = Add<vcl::TEdit>("Index");
    auto* list = Add<vcl::TListBox>("List");
    auto* combo = Add<vcl::TComboBox>("Combo");
    auto* hidden = Add<vcl::TEdit>("Hidden");
    save->SetTabOrder(10);
    caption->SetTabOrder(12);
    index->SetTabOrder(0);
    list->SetTabOrder(12);  // a tie keeps creation order
    combo->SetTabOrder(1);
    hidden->SetTabOrder(2);
    caption->SetEnabled(false);
    hidden->SetVisible(false);
    combo->SetTabStop(false);
    EXPECT_EQ(Names(form->ControlsInTabOrder()), (Texts{"Index", "Combo", "Hidden", "Save", "Caption", "List"}));
    EXPECT_EQ(Names(form->FocusOrder()), (Texts{"Index", "Save", "List"}));
    // FindComponent ignores case: "list" finds the control named "List".
    EXPECT_EQ(form->FindComponent("list"), list);
}

// ---- Cells --------------------------------------------------------------------------

TEST(CellsTest, PixelsMapToCharacterCells) {
    struct Case {
        int left, top, width, height;
        vcl::TCellRect inner, outer;
    };
    // Cells are 8 pixels wide and 24 high (160 pixels give 20 columns and 96 give 4 lines below).
    // In the expected values, the outer edges widen outward to whole cells and the inner edges go
    // to the nearer cell boundary. Example: the property row spans pixels 136 to 257 across,
    // columns 17 to 32.125, so outer reaches column 33 and is 16 wide, while inner stops at 32 and
    // is 15 wide.
    const Case cases[] = {
        {136, 144, 121, 24, {17, 6, 15, 1}, {17, 6, 16, 1}},  // a property row
        {1, 0, 265, 24, {0, 0, 33, 1}, {0, 0, 34, 1}},
        {0, 32, 265, 98, {0, 1, 33, 4}, {0, 1, 34, 5}},       // a list box of four lines
        {0, 136, 265, 297, {0, 6, 33, 12}, {0, 5, 34, 14}},   // a bevel frames the rows outside them
        {232, 312, 25, 25, {29, 13, 3, 1}, {29, 13, 4, 2}},   // one pixel more stays on its line
        {8, 392, 121, 33, {1, 16, 15, 2}, {1, 16, 16, 2}},
        {0, 0, 2, 2, {0, 0, 1, 1}, {0, 0, 1, 1}},             // never less than a cell
        {-16, -24, 16, 24, {-2, -1, 2, 1}, {-2, -1, 2, 1}},   // left of and above the client area
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vcl::InnerCells(c.left, c.top, c.width, c.height), c.inner) << c.left << "," << c.top;
        EXPECT_EQ(vcl::OuterCells(c.left, c.top, c.width, c.height), c.outer) << c.left << "," << c.top;
    }
}

// ---- Rendering ----------------------------------------------------------------------

TEST_F(FormFixture, RendersASmallFormExactly) {
    // With the frame, each expected line is 22 characters: 20 columns plus one border character on
    // each side.
    form->SetCaption("Kunde");
    form->SetClientWidth(160);  // 20 columns
    form->SetClientHeight(96);  // 4 lines
    // With only the system menu icon, the title bar shows just ×; the next test uses the default
    // icons and shows _ □ ×.
    form->SetBorderIcons({vcl::biSystemMenu});
    auto* label = Add<vcl::TEdit>("Label");
    label->SetBounds(8, 0, 64, 24);
    // Without a border the edit is drawn as plain text, like a label, not inside brackets.
    label->SetBorderStyle(vcl::bsNone);
    label->SetText("Name");
    auto* edit = Add<vcl::TEdit>("Edit");
    edit->SetBounds(80, 0, 72, 24);
    // The literal is split after \xDF because a hex escape takes every hex digit that follows, and
    // 'e' would join it; the expected render shows these bytes as Grüße.
    edit->SetText("Gr\xFC\xDF" "e");  // Windows-1252
    auto* combo = Add<vcl::TComboBox>("Combo");
    combo->SetBounds(8, 24, 144, 24);
    combo->SetText("TRUE");
    auto* save = Add<vcl::TButton>("Save");
    save->SetBounds(8, 72, 64, 24);
    // The ampersand is not drawn: the caption renders as [ Save ].
    save->SetCaption("&Save");
    auto* hidden = Add<vcl::TButton>("Hidden");
    hidden->SetBounds(80, 72, 72, 24);
    hidden->SetCaption("Hidden");
    // The hidden button leaves its place on the last line blank.
    hidden->SetVisible(false);

    EXPECT_EQ(Lines(vcl::RenderFormText(*form)), (Texts{
                                                     "┌─ Kunde ───────── × ┐",
                                                     "│ Name     [Grüße  ] │",
                                                     "│ [TRUE           ▾] │",
                                                     "│                    │",
                                                     "│ [ Save ]           │",
                                                     "└────────────────────┘",
                                                 }));
}

TEST_F(FormFixture, LongTextsAreCutAndControlsOutsideTheClientAreaClipped) {
    // The caption is cut with … to leave room for the border icons.
    form->SetCaption("A caption far too long for this small window");
    form->SetClientWidth(160);  // 20 columns
    form->SetClientHeight(48);  // 2 lines
    auto* edit = Add<vcl::TEdit>("Edit");
    edit->SetBounds(0, 0, 80, 24);
    // The tab is drawn as ?, and text longer than the edit's 10 columns is cut with ….
    edit->SetText("tab\there and more");
    auto* outside = Add<vcl::TButton>("Outside");
    // The button reaches past the right and bottom edges of the two-line client area, so only its
    // first line is drawn, and only up to the frame.
    outside->SetBounds(40, 24, 200, 48);
    outside->SetCaption("Wide");
    EXPECT_EQ(Lines(vcl::RenderFormText(*form)), (Texts{
                                                     "┌─ A captio… ─ _ □ × ┐",
                                                     "│[tab?her…]          │",
                                                     "│             [ Wide │",
                                                     "└────────────────────┘",
                                                 }));
}

// A window laid out like the field editor: a table box, a field list, ten property rows in
// a bevel, a colour button and two push buttons, on rows 24 pixels apart.
class SampleWindowTest : public FormFixture {
protected:
    // The client area is wide and high enough for 34 columns and 19 lines inside the frame, as the
    // expected lines show.
    SampleWindowTest() {
        form->SetCaption("Tabulon ");
        form->SetClientWidth(266);
        form->SetClientHeight(434);
        // No border icons, so the title bar ends in a plain frame line.
        form->SetBorderIcons({});
        table = Add<vcl::TComboBox>("ComboBox4");
        table->SetBounds(1, 0, 265, 24);
        table->SetText("Kunden.Query1");
        fields = Add<vcl::TListBox>("ListBox1");
        fields->SetBounds(0, 32, 265, 98);
        fields->SetMultiSelect(true);
        // Seven items in a list box four lines high, so only part of the list is shown at a time.
        fields->Items.Assign(Texts{"ID", "NAME", "STREET", "CITY", "ZIP", "PHONE", "BIRTHDAY"});
        Add<vcl::TBevel>("Bevel1")->SetBounds(0, 136, 265, 297);
        const char* rows[] = {"Index", "Caption", "EditMask", "DisplayMask", "Visible",
                              "Readonly", "Length", "Color", "Function", "Value"};
        for (int i = 0; i < 10; ++i) {
            auto* cell = Add<vcl::TEdit>(std::string("Cell") + rows[i]);
            cell->SetBounds(8, 144 + 24 * i, 121, 24);
            cell->SetBorderStyle(vcl::bsNone);
            cell->SetEnabled(false);
            cell->SetText(rows[i]);
            // Rows 4, 5 and 8 (Visible, Readonly, Function) get combo boxes and the others get
            // edits; each value control is named by its row text, which Value() looks up.
            const bool drop = i == 4 || i == 5 || i == 8;
            vcl::TTextControl* value = drop ? static_cast<vcl::TTextControl*>(Add<vcl::TComboBox>(rows[i]))
                                            : Add<vcl::TEdit>(rows[i]);
            // Row 7 (Color) is narrower because the speed button sits at x 232 on the same row, y
            // 144 + 24 * 7 = 312, to its right.
            value->SetBounds(136, 144 + 24 * i, i == 7 ? 97 : 121, 24);
        }
        auto* colour = Add<vcl::TSpeedButton>("SpeedButton1");
        colour->SetBounds(232, 312, 25, 25);
        colour->SetGlyph(vcl::TBitmap(16, 16, 9));
        Add<vcl::TButton>("Button1")->SetBounds(8, 392, 121, 33);
        Add<vcl::TButton>("Button2")->SetBounds(136, 392, 121, 33);
        dynamic_cast<vcl::TButton*>(form->FindComponent("Button1"))->SetCaption("Save");
        dynamic_cast<vcl::TButton*>(form->FindComponent("Button2"))->SetCaption("Close");
    }
    // Looks up a value control by row name; each one was created as an edit or a combo box, so the
    // cast to TTextControl applies.
    vcl::TTextControl& Value(const char* row) { return *dynamic_cast<vcl::TTextControl*>(form->FindComponent(row)); }

    vcl::TComboBox* table = nullptr;
    vcl::TListBox* fields = nullptr;
};

TEST_F(SampleWindowTest, EachRowLandsOnItsOwnLine) {
    // Selecting items 1 and 2 of the multi-select list marks NAME and STREET with ■.
    fields->SetSelected(1, true);
    fields->SetSelected(2, true);
    Value("Index").SetText("1");
    Value("Caption").SetText("Name of the customer");
    Value("Visible").SetText("TRUE");
    Value("Color").SetText("-1");
    const Texts lines = Lines(vcl::RenderFormText(*form));
    ASSERT_EQ(lines.size(), 21u);  // 19 lines of 24 pixels for 434, and the frame
    EXPECT_EQ(lines[0], "┌─ Tabulon  ───────────────────────┐");
    EXPECT_EQ(lines[1], "│[Kunden.Query1                 ▾] │");
    EXPECT_EQ(lines[2], "│  ID                            │ │");
    EXPECT_EQ(lines[3], "│■ NAME                          │ │");
    EXPECT_EQ(lines[4], "│■ STREET                        │ │");
    EXPECT_EQ(lines[5], "│  CITY                          ↓ │");
    EXPECT_EQ(lines[6], "│┌────────────────────────────────┐│");
    EXPECT_EQ(lines[7], "││Index           [1            ] ││");
    EXPECT_EQ(lines[8], "││Caption         [Name of the …] ││");
    EXPECT_EQ(lines[11], "││Visible         [TRUE        ▾] ││");
    // The Color edit ends short of the speed button, which is drawn as [▦] on its right.
    EXPECT_EQ(lines[14], "││Color           [-1        ][▦] ││");
    EXPECT_EQ(lines[16], "││Value           [             ] ││");
    EXPECT_EQ(lines[17], "││   [ Save ]        [ Close ]    ││");
    EXPECT_EQ(lines[19], "│└────────────────────────────────┘│");
    EXPECT_EQ(lines[20], "└──────────────────────────────────┘");
}

TEST_F(SampleWindowTest, TheFieldListScrollsToItsCurrentItem) {
    // Making PHONE (index 5) current scrolls the four-line list so PHONE is the last line shown
    // and is marked; STREET is on top, and ↑ marks the items hidden above.
    fields->SetItemIndex(5);
    const Texts lines = Lines(vcl::RenderFormText(*form));
    EXPECT_EQ(lines[2], "│  STREET                        ↑ │");
    EXPECT_EQ(lines[4], "│  ZIP                           │ │");
    EXPECT_EQ(lines[5], "│■ PHONE                         ↓ │");
}

}  // namespace
}  // namespace controls_test

namespace {

TEST(TextWidgetSetTest, AFormCountsTheChangesThatCallForRedrawing) {
    vcl::TTextWidgetSet terminal;
    vcl::TWidgetSet* const previous = vcl::WidgetSet;
    // The text widget set is installed by hand and put back at the end, so later tests see the
    // widget set they had before.
    vcl::WidgetSet = &terminal;
    {
        // The form lives in an inner block so that it and its handles are destroyed while terminal
        // is still installed and alive.
        vcl::TForm form(nullptr);
        auto* edit = new vcl::TEdit(&form);
        EXPECT_EQ(vcl::TTextWidgetSet::Changes(form), 0) << "no handle before the first Show";
        form.Show();
        // The count after Show is the baseline, since Show is what first gives the form a handle.
        const long shown = vcl::TTextWidgetSet::Changes(form);
        edit->SetText("x");
        // Setting the same text a second time is no real change, so it adds nothing to the count.
        edit->SetText("x");
        form.SetCaption("Kunden");
        EXPECT_EQ(vcl::TTextWidgetSet::Changes(form), shown + 2) << "each real change once";
    }
    vcl::WidgetSet = previous;
}

}  // namespace
