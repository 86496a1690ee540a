// The property rows: every edit acts on the live fields and the working records of all
// selected fields.
#include <gtest/gtest.h>

#include <functional>

#include "editor/editor_fixture.h"
#include "store/field_masks.h"
#include "db/db.h"

namespace editor_test {
namespace {

using namespace spaltwerk;

// Each test starts with the query shown by EDIT, so the list and the working records hold the six
// KUNDEN fields in table order.
class HandlersTest : public EditorFixture {
protected:
    HandlersTest() { Editor().EDIT(query, entry); }

    // The value control of a row, by its name.
    vcl::TTextControl& Row(const std::string& name) {
        TMainSpaltwerkEdtior& w = W();
        // The pairs follow the order of Rows(). A name missing from the table throws, so a
        // mistyped row name fails the test instead of editing another row.
        const std::vector<std::pair<std::string, vcl::TTextControl*>> rows = {
            {"Index", w.Edit2},      {"Caption", w.Edit4},    {"EditMask", w.Edit6}, {"DisplayMask", w.Edit8},
            {"Visible", w.ComboBox2}, {"Readonly", w.ComboBox3}, {"Length", w.Edit14}, {"Color", w.Edit12},
            {"Function", w.ComboBox5}, {"Value", w.Edit17}};
        for (const auto& [rowName, control] : rows)
            if (rowName == name) return *control;
        throw std::runtime_error("no row " + name);
    }
    // PasteText replaces the whole text at once, so each Enter is a single change for the row's
    // handler.
    void Enter(const std::string& row, const std::string& text) { vcl::User::PasteText(Row(row), text); }
};

// ---- Rows that store a text or a number --------------------------------------------

// One edit on the fields NAME, GEBURT and AKTIV (all selected), and what each of them then
// has live and in its working record, as text. An empty expectation for `live` means the
// row has no live property.
struct RowCase {
    std::string row;
    std::string typed;
    // Left empty for rows with no live property. The loop below then checks only the working
    // record.
    std::function<std::string(vcl::TField&)> live;
    std::function<std::string(const TFeld&)> work;
    Texts liveAfter;  // NAME, GEBURT, AKTIV
    // Expected working-record texts, again in the order NAME, GEBURT, AKTIV.
    Texts workAfter;
};

std::string Label(vcl::TField& f) { return f.DisplayLabel(); }
std::string Mask(vcl::TField& f) { return f.EditMask(); }
// DisplayMaskOf gives no value for a field kind without a display mask, such as the text field
// NAME. That case reads "(none)".
std::string DisplayMask(vcl::TField& f) { return DisplayMaskOf(f).value_or("(none)"); }
std::string Width(vcl::TField& f) { return vcl::IntToStr(f.DisplayWidth()); }
// Flags are turned into words so that every case compares plain text.
std::string Shown(vcl::TField& f) { return f.Visible() ? "visible" : "hidden"; }
std::string Locked(vcl::TField& f) { return f.ReadOnly() ? "read-only" : "writable"; }

// These lengths exceed the limits seen in the cases: 30 characters for captions and 20 for masks
// and values.
const std::string k40(40, 'x');
const std::string k25(25, 'y');

TEST_F(HandlersTest, EachRowSetsTheLiveFieldsAndTheWorkingRecords) {
    // Worked cases: a 40-character caption stays whole live but keeps 30 characters in the record.
    // "yes" leaves fields hidden while "t" shows them. Length "0" gives widths 40, 10 and 5 from
    // each field's kind. Color "12a" stores 12. " Lower", with its leading space, stores 0, which
    // the function list shows as FALSE.
    const RowCase cases[] = {
        {"Caption", "Kunde", Label, [](const TFeld& f) { return std::string(f.Caption()); },
         {"Kunde", "Kunde", "Kunde"}, {"Kunde", "Kunde", "Kunde"}},
        {"Caption", k40, Label, [](const TFeld& f) { return std::string(f.Caption()); },
         {k40, k40, k40}, {k40.substr(0, 30), k40.substr(0, 30), k40.substr(0, 30)}},
        {"Caption", "", Label, [](const TFeld& f) { return std::string(f.Caption()); },
         {"NAME", "GEBURT", "AKTIV"}, {"", "", ""}},  // an empty label shows the field name
        {"Caption", "x<?>", Label, [](const TFeld& f) { return std::string(f.Caption()); },
         {"x<?>", "x<?>", "x<?>"}, {"x<?>", "x<?>", "x<?>"}},
        {"EditMask", k25, Mask, [](const TFeld& f) { return std::string(f.EditMask()); },
         {k25, k25, k25}, {k25.substr(0, 20), k25.substr(0, 20), k25.substr(0, 20)}},
        {"EditMask", "", Mask, [](const TFeld& f) { return std::string(f.EditMask()); }, {"", "", ""}, {"", "", ""}},
        // Text fields have no display mask; dates take a format, Booleans display values.
        {"DisplayMask", "dd.mm.yy;Ja;Nein", DisplayMask, [](const TFeld& f) { return std::string(f.DisplayMask()); },
         {"(none)", "dd.mm.yy;Ja;Nein", "dd.mm.yy;Ja;Nein"}, {"", "dd.mm.yy;Ja;Nein", "dd.mm.yy;Ja;Nein"}},
        {"DisplayMask", k25, DisplayMask, [](const TFeld& f) { return std::string(f.DisplayMask()); },
         {"(none)", k25, k25}, {"", k25.substr(0, 20), k25.substr(0, 20)}},
        {"DisplayMask", "", DisplayMask, [](const TFeld& f) { return std::string(f.DisplayMask()); },
         {"(none)", "", ""}, {"", "", ""}},  // an empty row clears the mask
        {"Visible", "yes", Shown, [](const TFeld& f) { return f.Visible ? "visible" : "hidden"; },
         {"hidden", "hidden", "hidden"}, {"hidden", "hidden", "hidden"}},
        {"Visible", "t", Shown, [](const TFeld& f) { return f.Visible ? "visible" : "hidden"; },
         {"visible", "visible", "visible"}, {"visible", "visible", "visible"}},
        {"Visible", "", Shown, [](const TFeld& f) { return f.Visible ? "visible" : "hidden"; },
         {"hidden", "hidden", "hidden"}, {"hidden", "hidden", "hidden"}},
        {"Readonly", "Richtig", Locked, [](const TFeld& f) { return f.Readonly ? "read-only" : "writable"; },
         {"read-only", "read-only", "read-only"}, {"read-only", "read-only", "read-only"}},
        {"Readonly", "", Locked, [](const TFeld& f) { return f.Readonly ? "read-only" : "writable"; },
         {"writable", "writable", "writable"}, {"writable", "writable", "writable"}},
        {"Length", " 12 ", Width, [](const TFeld& f) { return vcl::IntToStr(f.Length); },
         {"12", "12", "12"}, {"12", "12", "12"}},
        // 0 is no width: each field goes back to its kind's own, and that is stored.
        {"Length", "0", Width, [](const TFeld& f) { return vcl::IntToStr(f.Length); },
         {"40", "10", "5"}, {"40", "10", "5"}},
        {"Color", "12a", nullptr, [](const TFeld& f) { return vcl::IntToStr(f.Color); }, {}, {"12", "12", "12"}},
        {"Color", "-1", nullptr, [](const TFeld& f) { return vcl::IntToStr(f.Color); }, {}, {"-1", "-1", "-1"}},
        {"Function", "lowerequal", nullptr, [](const TFeld& f) { return vcl::IntToStr(f.Function); }, {},
         {"3", "3", "3"}},
        {"Function", " Lower", nullptr, [](const TFeld& f) { return vcl::IntToStr(f.Function); }, {},
         {"0", "0", "0"}},
        {"Function", "HigherEqual", nullptr, [](const TFeld& f) { return vcl::IntToStr(f.Function); }, {},
         {"6", "6", "6"}},
        {"Value", "  Meier  ", nullptr, [](const TFeld& f) { return std::string(f.Value()); }, {}, {"Meier", "Meier", "Meier"}},
        {"Value", k25, nullptr, [](const TFeld& f) { return std::string(f.Value()); }, {},
         {k25.substr(0, 20), k25.substr(0, 20), k25.substr(0, 20)}},
    };
    // Same order as liveAfter and workAfter.
    const Texts names = {"NAME", "GEBURT", "AKTIV"};
    // The cases run one after another on the same window, so each starts from the state the
    // previous case left.
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.row + " <- \"" + c.typed + "\"");
        // Selecting again also shows the selected fields' values in the rows.
        Select({kName, kGeburt, kAktiv});
        // Pasting the text a row already shows would be no change, so no handler would run. Typing
        // "0" first makes sure the real text is a change.
        if (Row(c.row).Text() == c.typed) Enter(c.row, "0");  // make sure the text changes
        Enter(c.row, c.typed);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (c.live) {
                EXPECT_EQ(c.live(Live(names[i])), c.liveAfter[i]) << names[i];
            }
            EXPECT_EQ(c.work(Work(names[i])), c.workAfter[i]) << names[i];
        }
        EXPECT_EQ(Work("KDNR").Caption(), "KDNR");  // not selected: untouched
        EXPECT_TRUE(errors.empty());
    }
}

// Visible and Readonly replace what was typed with the value they applied: "yes" becomes FALSE and
// "t" becomes TRUE.
TEST_F(HandlersTest, VisibleAndReadonlyShowTheValueTheyApplied) {
    Select({kName, kKdnr});
    Enter("Visible", "yes");
    EXPECT_EQ(Row("Visible").Text(), "FALSE");
    vcl::User::TypeText(Row("Visible"), "t");
    EXPECT_EQ(Row("Visible").Text(), "TRUE");
    // The typed "t" reached KDNR too, since both NAME and KDNR are selected.
    EXPECT_TRUE(Live("KDNR").Visible());
    vcl::User::PickItem(*W().ComboBox3, "TRUE");
    EXPECT_EQ(Row("Readonly").Text(), "TRUE");
    EXPECT_TRUE(Live("NAME").ReadOnly());
    EXPECT_TRUE(Work("KDNR").Readonly);

    // Without a field to apply it to, the row keeps what was typed.
    SelectNothing();
    // No field is selected, so nothing is applied and "yes" stays as typed.
    Enter("Visible", "yes");
    EXPECT_EQ(Row("Visible").Text(), "yes");
}

TEST_F(HandlersTest, TheRowsKeepWhatWasTypedUntilTheSelectionIsShownAgain) {
    Select({kKdnr});
    // KDNR takes its own width for 0. The row still shows "0" until the selection is shown again.
    Enter("Length", "0");
    EXPECT_EQ(Row("Length").Text(), "0");
    EXPECT_EQ(Work("KDNR").Length, Live("KDNR").DisplayWidth());  // what the field took, not 0
    EXPECT_NE(Work("KDNR").Length, 0);
    Select({kKdnr});
    EXPECT_EQ(Row("Length").Text(), vcl::IntToStr(Work("KDNR").Length));
}

// The record starts at cfFalse, item 0. Walking the items from the last one down makes every pick
// differ from the one before, including the final pick of 0.
TEST_F(HandlersTest, EveryItemOfTheFunctionListGivesItsCondition) {
    // KDNR is listed under its stored name in small letters: the rows still reach it.
    Store(*entry, "kdnr", "Nummer");
    Editor().EDIT(query, entry);
    // kKdnr is the list position of KDNR, which is unchanged by the stored spelling.
    ASSERT_EQ(W().ListBox1->Items[kKdnr], "kdnr");
    Select({kKdnr});
    const Texts shown = {"FALSE", "TRUE", "LOWER", "LOWEREQUAL", "EQUAL", "HIGHER", "HIGHEREQUAL", "NOT"};
    for (int i = W().ComboBox5->Items.Count() - 1; i >= 0; --i) {
        SCOPED_TRACE(W().ComboBox5->Items[i]);
        vcl::User::PickItem(*W().ComboBox5, i);
        EXPECT_EQ(Work("KDNR").Function, static_cast<TFFUNKTION>(i));
        // Selecting again refills the row from the record, so it shows the name of the stored
        // function.
        Select({kKdnr});
        EXPECT_EQ(Row("Function").Text(), shown[static_cast<std::size_t>(i)]);
    }
}

// ---- What the rows ignore ------------------------------------------------------------

// While program code fills the window, the change handlers do nothing; the double clicks
// have no such guard.
TEST_F(HandlersTest, WhileBusyOnlyTheDoubleClicksAct) {
    Select({kKdnr});
    // A copy, taken before the edits, to compare against once they have run.
    const TFeld before = Work("KDNR");
    W().Busy = true;
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"Index", "3"},   {"Caption", "Neu"}, {"EditMask", "000"}, {"DisplayMask", "0.0"}, {"Visible", "FALSE"},
        {"Readonly", "TRUE"}, {"Length", "3"}, {"Color", "255"},  {"Function", "NOT"},      {"Value", "7"}};
    // All ten rows are edited while Busy.
    for (const auto& [row, text] : edits) Enter(row, text);
    // This is a full key, yet the dataset does not change while Busy.
    vcl::User::PasteText(*W().ComboBox4, "Form1.Table1");
    const TFeld& after = Work("KDNR");
    EXPECT_EQ(FieldOrder(*query), kFieldNames);
    EXPECT_EQ(Live("KDNR").DisplayLabel(), "KDNR");
    EXPECT_EQ(Live("KDNR").EditMask(), "");
    // KDNR's display mask stays empty, not merely unset.
    EXPECT_EQ(DisplayMaskOf(Live("KDNR")), "");
    EXPECT_TRUE(Live("KDNR").Visible());
    EXPECT_FALSE(Live("KDNR").ReadOnly());
    EXPECT_EQ(Live("KDNR").DisplayWidth(), before.Length);
    EXPECT_EQ((std::vector<int>{after.Index, after.Length, after.Color, after.Function}),
              (std::vector<int>{before.Index, before.Length, before.Color, before.Function}));
    EXPECT_EQ(after.Caption(), before.Caption());
    // The Value typed as "7" never reached the record.
    EXPECT_EQ(after.Value(), "");
    EXPECT_EQ(W().Query, query);  // the table box chose nothing

    // Double clicks read the row text as it stands and act even while Busy.
    vcl::User::DblClick(*W().ComboBox3);  // "TRUE" typed above: toggles to false
    EXPECT_FALSE(Live("KDNR").ReadOnly());
    EXPECT_EQ(Row("Readonly").Text(), "FALSE");
    vcl::User::DblClick(*W().ComboBox2);  // "FALSE" typed above: toggles to true
    EXPECT_TRUE(Live("KDNR").Visible());
    // A second double click flips the flag back, in the live field and in the working record
    // alike.
    vcl::User::DblClick(*W().ComboBox2);
    EXPECT_FALSE(Live("KDNR").Visible());
    EXPECT_FALSE(Work("KDNR").Visible);
    EXPECT_TRUE(W().Busy);
    EXPECT_TRUE(errors.empty());
}


// First set known values on KDNR. Then the numeric rows and Value get blank text, and every row
// gets "<?>" with and without spaces.
TEST_F(HandlersTest, EmptyOrMarkedTextsChangeNothingWhereTheyMust) {
    Select({kKdnr});
    Enter("Index", "3");
    Enter("Length", "9");
    Enter("Color", "255");
    Enter("Function", "EQUAL");
    Enter("Value", "5");
    const TFeld before = Work("KDNR");
    const Texts order = FieldOrder(*query);

    // All-blank text in these rows leaves the last stored numbers and value as they were.
    for (const std::string row : {"Index", "Length", "Color", "Function", "Value"}) Enter(row, "   ");
    for (const std::string row : {"Index", "Caption", "EditMask", "DisplayMask", "Visible", "Readonly", "Length",
                                  "Color", "Function", "Value"}) {
        // "<?>" is what a row shows when the selected fields differ (see the double-click test).
        // Every row ignores it, whether padded or not.
        Enter(row, "<?>");
        Enter(row, " <?>  ");
    }
    const TFeld& after = Work("KDNR");
    EXPECT_EQ(after.Index, before.Index);
    EXPECT_EQ(after.Caption(), before.Caption());
    EXPECT_EQ(after.Visible, before.Visible);
    EXPECT_EQ(after.Length, 9);
    EXPECT_EQ(after.Color, 255);
    EXPECT_EQ(after.Function, cfEqual);
    EXPECT_EQ(after.Value(), "5");
    EXPECT_EQ(FieldOrder(*query), order);
    EXPECT_EQ(Live("KDNR").DisplayWidth(), 9);
    EXPECT_TRUE(Live("KDNR").Visible());
    EXPECT_TRUE(errors.empty());
}

TEST_F(HandlersTest, ABadNumberIsReportedAndChangesNothing) {
    // NOTIZ moves first live only, so the live order and the working list now differ.
    Live("NOTIZ").SetIndex(0);  // the working list no longer follows the dataset's order
    Select({kKdnr, kUmsatz});
    const Texts work = WorkNames();
    for (const std::string row : {"Length", "Index"}) {
        errors.clear();
        // "abc" is no number. Each row reports exactly one error through the application's
        // exception handler.
        Enter(row, "abc");
        ASSERT_EQ(errors.size(), 1u) << row;
    }
    // 11 is the width KDNR already had. The bad Length left it alone, both live and in the record.
    EXPECT_EQ(Live("KDNR").DisplayWidth(), 11);
    EXPECT_EQ(Work("KDNR").Length, 11);
    // Only the live move of NOTIZ shows; the bad Index moved nothing.
    EXPECT_EQ(FieldOrder(*query), (Texts{"NOTIZ", "NAME", "KDNR", "UMSATZ", "GEBURT", "AKTIV"}));
    EXPECT_EQ(WorkNames(), work);  // the re-ordering did not run

    // Without a selected field there is no conversion and so no error.
    errors.clear();
    // With nothing selected no conversion is attempted, so "abc" raises nothing.
    SelectNothing();
    Enter("Length", "abc");
    EXPECT_TRUE(errors.empty());
}

TEST_F(HandlersTest, ItemsWithoutFieldAreSkippedAndFieldsWithoutRecordChangeLiveOnly) {
    // The query now has three fields, but the list keeps its six items. KDNR's working record is
    // then removed by hand.
    Requery("SELECT NAME, KDNR, UMSATZ FROM KUNDEN");
    W().WorkFields.remove_if([](const TFeld& f) { return f.FieldName() == "KDNR"; });
    // Of the selected items, NAME has both a field and a record, KDNR has a field only, and NOTIZ
    // has neither.
    Select({kName, kKdnr, kNotiz});
    Enter("Caption", "Neu");
    EXPECT_EQ(Live("NAME").DisplayLabel(), "Neu");
    EXPECT_EQ(Live("KDNR").DisplayLabel(), "Neu");
    EXPECT_EQ(Work("NAME").Caption(), "Neu");
    EXPECT_EQ(Work("NOTIZ").Caption(), "NOTIZ");  // its field has gone: skipped
    EXPECT_TRUE(errors.empty());
}

// ---- Index --------------------------------------------------------------------------

TEST_F(HandlersTest, SelectedFieldsMoveOneAfterAnotherToTheTypedPosition) {
    // Fields move in selection order, each to position 0.
    Select({kKdnr, kGeburt, kAktiv});
    Enter("Index", "0");
    // KDNR to 0, then GEBURT to 0, then AKTIV to 0.
    const Texts order = {"AKTIV", "GEBURT", "KDNR", "NAME", "UMSATZ", "NOTIZ"};
    // Trace: KDNR to 0 gives KDNR NAME UMSATZ... Then GEBURT to 0 gives GEBURT KDNR NAME UMSATZ
    // AKTIV NOTIZ. Finally AKTIV to 0 gives the order below.
    EXPECT_EQ(FieldOrder(*query), order);
    EXPECT_EQ(WorkNames(), order);
    // The working records are renumbered to their new positions.
    EXPECT_EQ(WorkIndexes(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ItemsOf(W().ListBox1->Items), kFieldNames);  // the list keeps its order
    EXPECT_TRUE(W().ListBox1->Selected(kKdnr));

    Select({kName});
    // 99 is past the six fields. NAME lands at the last position, and its record gets Index 5.
    Enter("Index", "99");  // past the end: the last position
    EXPECT_EQ(FieldOrder(*query).back(), "NAME");
    EXPECT_EQ(WorkNames().back(), "NAME");
    EXPECT_EQ(Work("NAME").Index, 5);
}

TEST_F(HandlersTest, AnIndexEditWithNothingSelectedStillReordersAndDropsVanishedFields) {
    // The requery leaves three fields in a new order. The list still holds six items, and no item
    // is selected.
    Requery("SELECT AKTIV, NAME, KDNR FROM KUNDEN");
    SelectNothing();
    // The Index edit moves nothing, but the working list is rebuilt in the dataset's order.
    // Records of fields that have gone, such as UMSATZ, are dropped.
    Enter("Index", "2");
    EXPECT_EQ(WorkNames(), (Texts{"AKTIV", "NAME", "KDNR"}));
    EXPECT_EQ(WorkIndexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ItemsOf(W().ListBox1->Items), kFieldNames);
    EXPECT_EQ(FieldOrder(*query), (Texts{"AKTIV", "NAME", "KDNR"}));
}

// A second KDNR record is put at the front of the working list.
TEST_F(HandlersTest, TheReorderingKeepsEveryRecordOfAName) {
    TFeld copy = Work("KDNR");
    copy.SetCaption("zweite");
    W().WorkFields.push_front(copy);
    Select({kName});
    // After the pass both KDNR records sit together at KDNR's position with Index 1. The copy
    // still comes before the original.
    Enter("Index", " 0");  // NAME stays where it is; the pass still runs
    EXPECT_EQ(WorkNames(), (Texts{"NAME", "KDNR", "KDNR", "UMSATZ", "GEBURT", "AKTIV", "NOTIZ"}));
    EXPECT_EQ(WorkIndexes(), (std::vector<int>{0, 1, 1, 2, 3, 4, 5}));
    EXPECT_EQ(std::next(W().WorkFields.begin())->Caption(), "zweite");
}

// ---- Double clicks ------------------------------------------------------------------

struct ToggleCase {
    const char* row;
    // Member pointers let one loop cover both flags, live and in the record.
    bool (vcl::TField::*live)() const noexcept;
    bool TFeld::*work;
};

TEST_F(HandlersTest, ADoubleClickTogglesTheFlagOfAllSelectedFields) {
    const ToggleCase cases[] = {{"Visible", &vcl::TField::Visible, &TFeld::Visible},
                                {"Readonly", &vcl::TField::ReadOnly, &TFeld::Readonly}};
    const Texts names = {"NAME", "KDNR", "UMSATZ"};
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.row);
        // KDNR's record is set by hand to the opposite of NAME's. The three rows then disagree, so
        // the row shows "<?>".
        const_cast<TFeld&>(Work("KDNR")).*c.work = !(Work("NAME").*c.work);  // the rows differ
        Select({kName, kKdnr, kUmsatz});
        ASSERT_EQ(Row(c.row).Text(), "<?>");
        // From "<?>", a double click turns the flag on for all three fields.
        vcl::User::DblClick(Row(c.row));
        EXPECT_EQ(Row(c.row).Text(), "TRUE");
        for (const std::string& name : names) {
            EXPECT_TRUE((Live(name).*c.live)()) << name;
            EXPECT_TRUE(Work(name).*c.work) << name;
        }
        vcl::User::DblClick(Row(c.row));
        EXPECT_EQ(Row(c.row).Text(), "FALSE");
        for (const std::string& name : names) {
            EXPECT_FALSE((Live(name).*c.live)()) << name;
            EXPECT_FALSE(Work(name).*c.work) << name;
        }
        SelectNothing();
        vcl::User::PasteText(Row(c.row), "");
        vcl::User::DblClick(Row(c.row));  // an empty row turns the flag on; nothing is selected
        // With nothing selected, the row is not rewritten and stays empty.
        EXPECT_EQ(Row(c.row).Text(), "");
    }
}

// ---- Colour button ------------------------------------------------------------------

TEST_F(HandlersTest, TheColourButtonPutsThePickedColourIntoTheColorRow) {
    // Records the colour each opening of the dialog started from.
    std::vector<vcl::TColor> openedWith;
    std::optional<vcl::TColor> answer = vcl::clRed;
    // The hook replaces the dialog and returns the earlier hook, which is put back at the end.
    const auto previous = vcl::SetColorDialogHook([&](vcl::TColor current) {
        openedWith.push_back(current);
        return answer;
    });
    Select({kKdnr, kAktiv});
    vcl::User::Click(*W().SpeedButton1);
    // clRed shows in the Color row as 255 and goes to both selected records.
    EXPECT_EQ(Row("Color").Text(), "255");
    EXPECT_EQ(Work("KDNR").Color, 255);
    EXPECT_EQ(Work("AKTIV").Color, 255);

    answer.reset();  // the user cancels
    Enter("Color", "7");
    // With the dialog cancelled, the row and the records keep the typed 7.
    vcl::User::Click(*W().SpeedButton1);
    EXPECT_EQ(Row("Color").Text(), "7");
    EXPECT_EQ(Work("KDNR").Color, 7);
    // The second opening starts from clRed, the last colour picked, not from the 7 in the row.
    EXPECT_EQ(openedWith, (std::vector<vcl::TColor>{vcl::clBlack, vcl::clRed}));  // the last colour chosen
    vcl::SetColorDialogHook(previous);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

TEST_F(HandlersTest, TheRowTableNamesEachRowItsControlAndTheTextsItTakes) {
    // PropertyRows lists the ten rows in the same order as Rows() and Row.
    const auto& rows = TMainSpaltwerkEdtior::PropertyRows();
    ASSERT_EQ(rows.size(), 10u);
    const Texts names = {"Index",  "Caption", "EditMask", "DisplayMask", "Visible",
                         "Readonly", "Length", "Color",   "Function",    "Value"};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].Name, names[k]);
        EXPECT_EQ(&W().RowControl(rows[k]), &Row(names[k]));
        // A lookup by the name in capitals finds the same entry, so PropertyRow ignores letter
        // case.
        EXPECT_EQ(TMainSpaltwerkEdtior::PropertyRow(vcl::UpperCase(names[k])), &rows[k]);
    }
    EXPECT_EQ(TMainSpaltwerkEdtior::PropertyRow("Colour"), nullptr);

    struct Case {
        const char* row;
        const char* field;
        const char* text;
        bool accepted;
    };
    // Accepts answers for a field and a text. " 2 " is taken for Index but "zwei" is not. "12a" is
    // refused for Length but taken for Color, which stored 12 above. " Lower" is refused here even
    // though that row stored 0 earlier. "x" is refused as NAME's display mask.
    const Case cases[] = {
        {"Index", "NAME", " 2 ", true},        {"Index", "NAME", "zwei", false},
        {"Length", "KDNR", "12a", false},      {"Color", "KDNR", "12a", true},
        {"Function", "KDNR", "lowerequal", true}, {"Function", "KDNR", " Lower", false},
        {"DisplayMask", "UMSATZ", "#,##0", true}, {"DisplayMask", "AKTIV", "ja;nein", true},
        {"DisplayMask", "NAME", "x", false},   {"Caption", "NAME", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMainSpaltwerkEdtior::PropertyRow(c.row)->Accepts(Live(c.field), c.text), c.accepted)
            << c.row << " " << c.field << " '" << c.text << "'";
}

}  // namespace
}  // namespace editor_test
