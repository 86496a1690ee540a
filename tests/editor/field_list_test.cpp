// The field list and the working list of the dataset shown.
#include <gtest/gtest.h>

#include "editor/editor_fixture.h"
#include "db/db.h"

namespace editor_test {
namespace {

using spaltwerk::cfEqual;
using spaltwerk::cfFalse;

// With no stored settings, each working record is built from the live field as it stands at EDIT.
// So the properties set here should reappear in the records. Moving UMSATZ to index 0 shifts NAME
// and KDNR down one place, giving the list order checked below.
TEST_F(EditorFixture, WorkingRecordsStartFromTheLiveFields) {
    Live("UMSATZ").SetIndex(0);  // the list follows the present field order
    dynamic_cast<vcl::TCurrencyField&>(Live("UMSATZ")).SetDisplayFormat("#,##0.00");
    dynamic_cast<vcl::TBooleanField&>(Live("AKTIV")).SetDisplayValues("Ja, sicher;Nein, niemals doch");
    dynamic_cast<vcl::TDateField&>(Live("GEBURT")).SetDisplayFormat("dd.mm.yyyy");
    Live("NAME").SetDisplayLabel("Kunde");
    Live("NAME").SetEditMask(">ccc");
    Live("KDNR").SetVisible(false);
    Live("KDNR").SetReadOnly(true);
    Live("KDNR").SetDisplayWidth(7);
    // EDIT reads the query's fields together with the entry, which holds no stored fields yet.
    Editor().EDIT(query, entry);

    EXPECT_EQ(ItemsOf(W().ListBox1->Items), (Texts{"UMSATZ", "NAME", "KDNR", "GEBURT", "AKTIV", "NOTIZ"}));
    EXPECT_EQ(WorkNames(), ItemsOf(W().ListBox1->Items));
    // Indexes are the live positions after the move, numbered 0 to 5 in list order.
    EXPECT_EQ(WorkIndexes(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Work("UMSATZ").DisplayMask(), "#,##0.00");
    // The display values are 29 characters long, and the working record keeps only the first 20.
    EXPECT_EQ(Work("AKTIV").DisplayMask(), "Ja, sicher;Nein, nie");  // cut to 20
    EXPECT_EQ(Work("GEBURT").DisplayMask(), "dd.mm.yyyy");
    EXPECT_EQ(Work("NOTIZ").DisplayMask(), "");
    EXPECT_EQ(Work("NAME").Caption(), "Kunde");
    EXPECT_EQ(Work("NAME").EditMask(), ">ccc");
    // NAME was created as VARCHAR(40). It has no display width of its own, so its length comes out
    // as 40.
    EXPECT_EQ(Work("NAME").Length, 40);
    EXPECT_EQ(Work("KDNR").Caption(), "KDNR");  // no label: the field name
    EXPECT_FALSE(Work("KDNR").Visible);
    EXPECT_TRUE(Work("KDNR").Readonly);
    EXPECT_EQ(Work("KDNR").Length, 7);
    // No live property feeds Color, Function or Value, so each record starts at -1, cfFalse and an
    // empty value.
    for (const TFeld& f : W().WorkFields) {
        EXPECT_EQ(f.Color, -1);
        EXPECT_EQ(f.Function, cfFalse);
        EXPECT_EQ(f.Value(), "");
    }
}

// Stored records are matched to live fields regardless of letter case. NAME is stored twice, and
// the later record ("zweiter") is the one expected. GONE names no field, so it yields no record at
// all.
TEST_F(EditorFixture, StoredSettingsAreLaidOverTheLastMatchWinning) {
    TFeld& kdnr = Store(*entry, "kdnr", "Nummer");  // letter case differs from the live name
    kdnr.Index = 17;
    kdnr.Color = 255;
    kdnr.Function = cfEqual;
    kdnr.SetValue("5");
    Store(*entry, "NAME", "erster");
    Store(*entry, "NAME", "zweiter");
    Store(*entry, "GONE", "vorbei");  // the dataset has no such field
    Store(*entry, "NOTIZ", "Notiz").SetDisplayMask("@");  // a memo field has a mask only when stored
    Editor().EDIT(query, entry);

    // The list shows the stored spelling "kdnr" but keeps the live field order.
    EXPECT_EQ(ItemsOf(W().ListBox1->Items), (Texts{"NAME", "kdnr", "UMSATZ", "GEBURT", "AKTIV", "NOTIZ"}));
    EXPECT_EQ(WorkNames(), ItemsOf(W().ListBox1->Items));
    // Work asks for "KDNR" in capitals and still finds the record whose name is "kdnr".
    const TFeld& work = Work("KDNR");
    EXPECT_EQ(work.FieldName(), "kdnr");
    EXPECT_EQ(work.Index, 17);  // the stored index, not the live position
    EXPECT_EQ(work.Caption(), "Nummer");
    EXPECT_EQ(work.Color, 255);
    EXPECT_EQ(work.Function, cfEqual);
    EXPECT_EQ(work.Value(), "5");
    EXPECT_EQ(Work("NAME").Caption(), "zweiter");
    EXPECT_EQ(Work("NOTIZ").DisplayMask(), "@");
    EXPECT_EQ(W().WorkRecord("GONE"), nullptr);
}

// The alias is 35 characters long. The list item and the stored record both carry only its first
// 30 characters.
TEST_F(EditorFixture, ANameLongerThanThirtyCharactersIsListedCutAndMatchesItsField) {
    const std::string longName = "EIN_SEHR_LANGER_FELDNAME_MIT_35_ZEI";
    ASSERT_EQ(longName.size(), 35u);
    // The statement yields just NAME and the alias, so the list holds two items.
    Requery("SELECT NAME, KDNR AS " + longName + " FROM KUNDEN");
    Store(*entry, longName.substr(0, 30), "gespeichert");
    Editor().EDIT(query, entry);
    EXPECT_EQ(ItemsOf(W().ListBox1->Items), (Texts{"NAME", longName.substr(0, 30)}));
    EXPECT_EQ(W().WorkFields.back().Caption(), "gespeichert");  // its stored setting

    // Edits reach it: the cut name finds the one field it was cut from.
    Select({0, 1});
    vcl::User::PasteText(*W().Edit4, "Titel");
    EXPECT_EQ(Live("NAME").DisplayLabel(), "Titel");
    // Fields(1) is the aliased column. Its label changing shows that the 30-character item found
    // the 35-character field.
    EXPECT_EQ(query->Fields(1)->DisplayLabel(), "Titel");
    EXPECT_EQ(W().WorkFields.back().Caption(), "Titel");
    // An Index edit moves it and keeps its working record: both go to 0, the last one wins.
    vcl::User::PasteText(*W().Edit2, " 0");  // the row shows both 0: a change all the same
    // Both fields move to 0 in selection order: NAME first, then the alias, which pushes NAME back
    // to 1.
    EXPECT_EQ(FieldOrder(*query), (Texts{longName, "NAME"}));
    EXPECT_EQ(WorkNames(), (Texts{longName.substr(0, 30), "NAME"}));
    EXPECT_EQ(W().ListBox1->Items.Count(), 2);
    EXPECT_TRUE(errors.empty());
}

// The dataset is closed, so there are no fields. The stored NAME setting therefore yields no
// working record, and every row is blank.
TEST_F(EditorFixture, AClosedDatasetHasNoFieldsButIsShown) {
    query->Close();
    Store(*entry, "NAME", "Kunde");
    Editor().EDIT(query, entry);
    EXPECT_EQ(W().ListBox1->Items.Count(), 0);
    EXPECT_TRUE(W().WorkFields.empty());
    // Query and Felder still point at what EDIT was given, even though nothing is listed.
    EXPECT_EQ(W().Query, query);
    EXPECT_EQ(W().Felder, entry);
    EXPECT_EQ(Rows(), Texts(10, ""));
}

// EDITT makes the table the shown dataset. The refresh key differs from "Form1.Query1" only in
// letter case, yet it switches back to the query and clears Table.
TEST_F(EditorFixture, KeysAreComparedWithoutLetterCase) {
    Editor().EDIT(query, entry);
    Editor().EDITT(table, tableEntry);
    Editor().refresh_query("form1.QUERY1");
    EXPECT_EQ(W().Query, query);
    EXPECT_EQ(W().Table, nullptr);
    EXPECT_EQ(W().Felder, entry);
    EXPECT_EQ(W().ListBox1->Items.Count(), 6);
}

// "Form1.Nichts" names no dataset. The list is emptied, but Query and the six working records from
// the earlier EDIT remain.
TEST_F(EditorFixture, AnUnknownKeyEmptiesTheListButKeepsTheWorkingList) {
    Store(*entry, "NAME", "Kunde");
    Editor().EDIT(query, entry);
    Editor().refresh_query("Form1.Nichts");
    EXPECT_EQ(W().ListBox1->Items.Count(), 0);
    EXPECT_EQ(W().Query, query);
    EXPECT_EQ(W().WorkFields.size(), 6u);

    // "Save" then writes the working list back into the query's own entry.
    vcl::User::Click(*W().Button1);
    // Save writes the six records in KUNDEN order, with NAME first carrying its stored caption.
    // The table's entry, not shown at that point, stays empty.
    EXPECT_EQ(StoredNames(*entry), kFieldNames);
    EXPECT_EQ(entry->Fields.front().Caption(), "Kunde");
    EXPECT_TRUE(tableEntry->Fields.empty());
}

// Busy is set by hand here. refresh_query leaves Table and the list as they were and does not
// clear the flag.
TEST_F(EditorFixture, RefreshDoesNothingWhileTheWindowIsBusy) {
    Editor().EDIT(query, entry);
    Editor().EDITT(table, tableEntry);
    W().Busy = true;
    Editor().refresh_query("Form1.Query1");
    EXPECT_EQ(W().Table, table);
    EXPECT_EQ(W().ListBox1->Items.Count(), 6);
    EXPECT_TRUE(W().Busy);
}

// The KDNR setting is stored after the query was last shown, so it can only reach the working list
// when the query is shown again.
TEST_F(EditorFixture, TypingIntoTheTableBoxShowsTheDatasetOnceItsKeyIsComplete) {
    Editor().EDIT(query, entry);
    Editor().EDITT(table, tableEntry);
    Store(*entry, "KDNR", "Nummer");
    // "Form1.Que" is only the start of a key. The list and rows are emptied, but no dataset is
    // chosen.
    vcl::User::TypeText(*W().ComboBox4, "Form1.Que");
    EXPECT_EQ(W().ListBox1->Items.Count(), 0);
    EXPECT_EQ(Rows(), Texts(10, ""));
    EXPECT_EQ(W().Table, table);  // still the previous dataset

    // The full key in small letters picks the query. The first item is selected, so the Caption
    // row, Rows()[1], shows NAME.
    vcl::User::TypeText(*W().ComboBox4, "form1.query1");
    EXPECT_EQ(W().Query, query);
    EXPECT_EQ(ItemsOf(W().ListBox1->Items), kFieldNames);
    EXPECT_TRUE(W().ListBox1->Selected(0));
    EXPECT_EQ(Rows()[1], "NAME");
    // The setting stored at the start of the test is now laid over KDNR.
    EXPECT_EQ(Work("KDNR").Caption(), "Nummer");

    // Picking the second item of the box switches to the table and its entry, and clears Query.
    vcl::User::PickItem(*W().ComboBox4, 1);
    EXPECT_EQ(W().Table, table);
    EXPECT_EQ(W().Query, nullptr);
    EXPECT_EQ(W().Felder, tableEntry);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace editor_test
