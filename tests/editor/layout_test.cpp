// The editor window's layout, control by control.
#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "editor/editor_fixture.h"
#include "package/pictures.h"
#include "vcl/text/formtext.h"

namespace editor_test {
namespace {

using namespace spaltwerk;

// A window built with no owner keeps its fixed form properties, starts hidden, and has no dataset,
// entry or editor. It is not busy and its working list is empty.
TEST(EditorWindowTest, TheWindowItself) {
    TMainSpaltwerkEdtior window(nullptr);
    // The trailing blank belongs to the caption.
    EXPECT_EQ(window.Caption(), "Tabulon ");
    EXPECT_EQ(window.ClientWidth(), 266);
    EXPECT_EQ(window.ClientHeight(), 434);
    EXPECT_EQ(window.BorderStyle(), vcl::bsSingle);
    EXPECT_TRUE(window.BorderIcons().Empty());
    EXPECT_EQ(window.FormStyle(), vcl::fsStayOnTop);
    EXPECT_EQ(window.Position(), vcl::poScreenCenter);
    EXPECT_EQ(window.Font().Name, "System");
    // A negative height is the VCL convention for a character height in pixels, here 13.
    EXPECT_EQ(window.Font().Height, -13);
    EXPECT_EQ(window.Font().Charset, vcl::DEFAULT_CHARSET);
    EXPECT_EQ(window.Font().Color, vcl::clWindowText);
    EXPECT_TRUE(window.Font().Style.Empty());
    // With scaling off and 96 pixels per inch, the bounds in the next test are the pixels the
    // controls get, not values to be rescaled.
    EXPECT_FALSE(window.Scaled);
    EXPECT_EQ(window.PixelsPerInch, 96);
    EXPECT_EQ(window.TextHeight, 16);
    EXPECT_TRUE(window.ShowHint());
    EXPECT_EQ(window.HelpContext, 3579);
    EXPECT_FALSE(window.Visible());
    EXPECT_EQ(window.Query, nullptr);
    EXPECT_EQ(window.Table, nullptr);
    EXPECT_EQ(window.Felder, nullptr);
    EXPECT_EQ(window.Editor, nullptr);
    EXPECT_FALSE(window.Busy);
    EXPECT_TRUE(window.WorkFields.empty());
    // TRIM drops spaces at both ends and keeps those inside. "\ta " loses only its trailing space
    // and keeps the leading tab. A string of blanks gives the empty string.
    EXPECT_EQ(TMainSpaltwerkEdtior::TRIM("  a b  "), "a b");
    EXPECT_EQ(TMainSpaltwerkEdtior::TRIM("\ta "), "\ta");
    EXPECT_EQ(TMainSpaltwerkEdtior::TRIM("   "), "");
}

// One control: where it sits, its tab order (-1: none), hint, text or caption and items.
struct ControlCase {
    const char* name;
    int left, top, width, height;
    // -1 for a control that is not a windowed control and so has no tab order, as with Bevel1 and
    // SpeedButton1.
    int tabOrder;
    std::string hint;
    // For a button it is the caption. For an edit, a non-empty text marks a caption cell.
    std::string text;
    Texts items;
};

// The table's order is the window's creation order, so row i must match Controls(i) by name,
// bounds, hint and the class-specific checks below.
TEST(EditorWindowTest, EveryControlInCreationOrder) {
    const std::vector<ControlCase> cases = {
        {"ComboBox4", 1, 0, 265, 24, 19, "Alle Tabellen", "", {}},
        {"ListBox1", 0, 32, 265, 98, 20, "Alle Felder", "", {}},
        {"Bevel1", 0, 136, 265, 297, -1, "", "", {}},
        {"Edit1", 8, 144, 121, 24, 12, "", "Index", {}},
        {"Edit2", 136, 144, 121, 24, 0, "Felderreihenfolge (0... 999)", "", {}},
        {"Edit3", 8, 168, 121, 24, 13, "", "Caption", {}},
        {"Edit4", 136, 168, 121, 24, 1, "Feld\xFC" "berschrift", "", {}},
        {"Edit5", 8, 192, 121, 24, 14, "", "EditMask", {}},
        {"Edit6", 136, 192, 121, 24, 2, "Bearbeitungsmaske (##,#0.00)", "", {}},
        {"Edit7", 8, 216, 121, 24, 15, "", "DisplayMask", {}},
        {"Edit8", 136, 216, 121, 24, 3, "Anzeigemaske (#,##0,00)", "", {}},
        {"Edit9", 8, 240, 121, 24, 16, "", "Visible", {}},
        {"ComboBox2", 136, 240, 121, 24, 4, "Sichtbar", "", {"FALSE", "TRUE"}},
        {"Edit11", 8, 264, 121, 24, 17, "", "Readonly", {}},
        {"ComboBox3", 136, 264, 121, 24, 5, "Nurlesen", "", {"FALSE", "TRUE"}},
        {"Edit13", 8, 288, 121, 24, 18, "", "Length", {}},
        {"Edit14", 136, 288, 121, 24, 6, "L\xE4" "nge", "", {}},
        {"Edit10", 8, 312, 121, 24, 21, "", "Color", {}},
        {"Edit12", 136, 312, 97, 24, 7, "", "", {}},
        {"Edit15", 8, 336, 121, 24, 22, "", "Function", {}},
        {"ComboBox5", 136, 336, 121, 24, 8, "", "",
         {"False", "True", "Lower", "LowerEqual", "Equal", "Higher", "HigherEqual", "Not"}},
        {"Edit16", 8, 360, 121, 24, 23, "", "Value", {}},
        {"Edit17", 136, 360, 121, 24, 9, "", "", {}},
        {"SpeedButton1", 232, 312, 25, 25, -1, "", "", {}},
        {"Button1", 8, 392, 121, 33, 10, "Einstellungen Speichern", "Save", {}},
        {"Button2", 136, 392, 121, 33, 11, "Schlie\xDF" "en", "Close", {}},
    };
    TMainSpaltwerkEdtior window(nullptr);
    // This is an assertion, not an expectation: the loop indexes the table by the window's count
    // and would read past it on a mismatch.
    ASSERT_EQ(window.ControlCount(), static_cast<int>(cases.size()));
    for (int i = 0; i < window.ControlCount(); ++i) {
        const ControlCase& c = cases[static_cast<std::size_t>(i)];
        SCOPED_TRACE(c.name);
        const vcl::TControl* control = window.Controls(i);
        EXPECT_EQ(control->Name(), c.name);
        EXPECT_EQ(window.FindComponent(c.name), control);
        EXPECT_EQ((std::vector<int>{control->Left(), control->Top(), control->Width(), control->Height()}),
                  (std::vector<int>{c.left, c.top, c.width, c.height}));
        EXPECT_EQ(control->Hint(), c.hint);
        EXPECT_TRUE(control->Visible());
        // The casts are separate ifs, so a control that meets more than one of them is checked
        // under each.
        if (const auto* win = dynamic_cast<const vcl::TWinControl*>(control)) {
            EXPECT_EQ(win->TabOrder(), c.tabOrder);
        } else {
            EXPECT_EQ(c.tabOrder, -1) << "a graphic control has no tab order";
        }
        if (const auto* text = dynamic_cast<const vcl::TTextControl*>(control)) {
            EXPECT_EQ(text->Text(), c.text);
        }
        if (const auto* button = dynamic_cast<const vcl::TButton*>(control)) {
            EXPECT_EQ(button->Caption(), c.text);
        }
        // Every combo box gets the same checks: its items as listed, item height 16, a 3-D look
        // and a change handler. ComboBox5 must list its eight items in exactly this order.
        if (const auto* combo = dynamic_cast<const vcl::TComboBox*>(control)) {
            EXPECT_EQ(ItemsOf(combo->Items), c.items);
            EXPECT_EQ(combo->Style(), vcl::csDropDown);  // the text can be typed
            EXPECT_EQ(combo->ItemHeight(), 16);
            EXPECT_TRUE(combo->Ctl3D());
            EXPECT_TRUE(combo->OnChange);
        }
        // A caption cell: disabled, borderless, read-only, on the button face.
        if (const auto* edit = dynamic_cast<const vcl::TEdit*>(control)) {
            // The table alone decides which edits are caption cells. Edit1 with "Index" must be
            // disabled, read-only, borderless, on clBtnFace and without a handler, and Edit2 with
            // "" must be the opposite on each point. Edit12, with neither hint nor text, is a
            // value cell.
            const bool caption = !c.text.empty();
            EXPECT_EQ(edit->Enabled(), !caption);
            EXPECT_EQ(edit->ReadOnly(), caption);
            EXPECT_EQ(edit->BorderStyle(), caption ? vcl::bsNone : vcl::bsSingle);
            EXPECT_EQ(edit->Color(), caption ? vcl::clBtnFace : vcl::clWindow);
            EXPECT_EQ(static_cast<bool>(edit->OnChange), !caption);
            if (!caption) {
                EXPECT_TRUE(edit->Ctl3D());  // a value control has its own 3-D border
            }
        }
    }
    // There is one component more than controls: ColorDialog1, which is not a control.
    EXPECT_EQ(window.ComponentCount(), static_cast<int>(cases.size()) + 1);
    EXPECT_EQ(window.FindComponent("ColorDialog1"), window.ColorDialog1);

    EXPECT_TRUE(window.ListBox1->MultiSelect());
    EXPECT_TRUE(window.ListBox1->ExtendedSelect());
    EXPECT_EQ(window.ListBox1->ItemHeight(), 16);
    EXPECT_TRUE(window.ListBox1->OnClick);
    EXPECT_TRUE(window.ComboBox2->OnDblClick);
    EXPECT_TRUE(window.ComboBox3->OnDblClick);
    EXPECT_TRUE(window.SpeedButton1->OnClick);
    EXPECT_TRUE(window.Button1->OnClick);
    EXPECT_TRUE(window.Button2->OnClick);
}

// The order follows TabOrder, from Edit2 at 0 to Button2 at 11, then ComboBox4 at 19 and ListBox1
// at 20. The disabled caption cells are missing, although their orders 12 to 18 and 21 to 23 lie
// among these.
TEST(EditorWindowTest, TheKeyboardVisitsTheValuesThenTheButtonsThenTheLists) {
    TMainSpaltwerkEdtior window(nullptr);
    Texts names;
    for (const vcl::TWinControl* c : window.FocusOrder()) names.push_back(c->Name());
    EXPECT_EQ(names, (Texts{"Edit2", "Edit4", "Edit6", "Edit8", "ComboBox2", "ComboBox3", "Edit14", "Edit12",
                            "ComboBox5", "Edit17", "Button1", "Button2", "ComboBox4", "ListBox1"}));
}

// The speed button carries a 16 by 16 glyph on the standard palette, equal pixel for pixel to
// ColorButtonGlyph(), and has no caption.
TEST(EditorWindowTest, TheColourButtonShowsColouredPatches) {
    TMainSpaltwerkEdtior window(nullptr);
    const vcl::TBitmap& glyph = window.SpeedButton1->Glyph();
    EXPECT_EQ(glyph.Width, 16);
    EXPECT_EQ(glyph.Height, 16);
    EXPECT_EQ(glyph.Palette, vcl::kStandardPalette);
    EXPECT_EQ(glyph.Pixels, ColorButtonGlyph().Pixels);
    // The set keeps each distinct palette index once. At least four must appear, and every one
    // must lie below 16.
    const std::set<std::uint8_t> colours(glyph.Pixels.begin(), glyph.Pixels.end());
    EXPECT_GE(colours.size(), 4u);
    for (std::uint8_t index : colours) EXPECT_LT(index, 16);
    EXPECT_TRUE(window.SpeedButton1->Caption().empty());
}

// The rendered text is printed for a person to read and checked only for pieces: the caption,
// KDNR's stored caption, the Save button and the dataset name.
TEST_F(EditorFixture, TheWindowAsText) {
    Store(*entry, "KDNR", "Kunden-Nr.").Color = 255;
    Editor().EDIT(query, entry);
    vcl::User::ClickItem(*W().ListBox1, kKdnr);
    const std::string text = vcl::RenderFormText(W());
    std::cout << text;  // to look at
    EXPECT_NE(text.find("Tabulon"), std::string::npos);
    EXPECT_NE(text.find("Kunden-Nr."), std::string::npos);
    EXPECT_NE(text.find("[ Save ]"), std::string::npos);
    EXPECT_NE(text.find("Form1.Query1"), std::string::npos);
}

}  // namespace
}  // namespace editor_test
