// "Save", "Close", and what the window does when the store or the datasets change beneath it.
#include <gtest/gtest.h>

#include "binding/spaltwerk.h"
#include "editor/editor_fixture.h"

namespace editor_test {
namespace {

using namespace spaltwerk;

// Two saves leave one copy of the working list. It holds six names in working order, keeps the
// stored spelling "kdnr" and its Index 9, and has 100 on UMSATZ. "ALT", which the query lacks, is
// gone.
TEST_F(EditorFixture, SaveReplacesTheStoredFieldsByAnExactCopyOfTheWorkingList) {
    // The binding is owned by the form. Its colour flag is turned on below so that the save can be
    // seen to clear it.
    auto* binding = new TSpaltwerk(form1);
    TFeld& stored = Store(*entry, "kdnr", "Nummer");
    stored.Index = 9;
    Store(*entry, "ALT", "vorbei");
    Editor().EDIT(query, entry);
    Select({kUmsatz});
    vcl::User::PasteText(*W().Edit17, "100");
    binding->ColorOn = true;
    // Taken before saving, so that the check below shows the save raised the store's generation.
    const auto generation = main->Generation();

    for (int save = 0; save < 2; ++save) vcl::User::Click(*W().Button1);
    EXPECT_EQ(StoredNames(*entry), (Texts{"NAME", "kdnr", "UMSATZ", "GEBURT", "AKTIV", "NOTIZ"}));
    EXPECT_EQ(std::next(entry->Fields.begin())->Index, 9);  // not renumbered
    EXPECT_EQ(std::next(entry->Fields.begin(), 2)->Value(), "100");
    EXPECT_FALSE(binding->ColorOn);  // every binding rebuilds its colour rules
    EXPECT_GT(main->Generation(), generation);
    EXPECT_TRUE(W().Visible());  // the window stays open
    // Only the shown dataset's entry is written, so the table's entry stays empty.
    EXPECT_TRUE(tableEntry->Fields.empty());
}

// With the query closed, the working list is empty. Saving it still replaces the stored NAME field
// rather than being skipped.
TEST_F(EditorFixture, SavingAnEmptyWorkingListLeavesTheEntryWithoutFields) {
    Store(*entry, "NAME", "Kunde");
    query->Close();
    Editor().EDIT(query, entry);
    ASSERT_TRUE(W().WorkFields.empty());
    vcl::User::Click(*W().Button1);
    EXPECT_TRUE(entry->Fields.empty());
}

TEST_F(EditorFixture, CloseHidesAndTheNextOpeningDropsUnsavedWorkingChanges) {
    Editor().EDIT(query, entry);
    Select({kName});
    vcl::User::PasteText(*W().Edit4, "Kunde");
    vcl::User::PasteText(*W().Edit12, "255");
    vcl::User::Click(*W().Button2);
    EXPECT_FALSE(W().Visible());
    EXPECT_TRUE(entry->Fields.empty());  // nothing saved

    Editor().EDIT(query, entry);
    // The colour typed before Close lived only in the working list, so the next opening shows -1
    // again.
    EXPECT_EQ(Work("NAME").Color, -1);
    EXPECT_EQ(Work("NAME").Caption(), "Kunde");  // read again from the live field, which kept it
    // Row 1 is the Caption row. The ten rows run Index, Caption, EditMask, DisplayMask, Visible,
    // Readonly, Length, Color, Function, Value.
    EXPECT_EQ(Rows()[1], "Kunde");
}

// ---- Entries the store replaces -----------------------------------------------------

// Learning on close destroys the dataset's entry and adds a new one under the same key.
TFelder* Relearn(TMainSpaltwerk& main, TFelder* old) {
    // The key is copied before DeleteFelder, because old must not be read once the store has
    // deleted it. The store then owns both new objects through the moved pointers.
    auto fresh = std::make_unique<TFelder>();
    fresh->DataSetName = old->DataSetName;
    fresh->Tag = old->Tag;
    fresh->FormName = old->FormName;
    main.DeleteFelder(old);
    TFelder* added = main.FELDER_ADD(std::move(fresh));
    auto learnt = std::make_unique<TFeld>();
    learnt->SetFieldName("NAME");
    learnt->SetCaption("gelernt");
    main.FELD_ADD(added, std::move(learnt));
    return added;
}

// The window shows the query and also remembers the table. Relearn then replaces the query's entry
// behind the window's back.
TEST_F(EditorFixture, SaveAfterLearningWritesIntoTheNewEntry) {
    Store(*entry, "NAME", "alt");
    Editor().EDIT(query, entry);
    Editor().EDITT(table, tableEntry);
    vcl::User::PickItem(*W().ComboBox4, "Form1.Query1");
    Select({kKdnr});
    vcl::User::PasteText(*W().Edit4, "Nummer");

    TFelder* fresh = Relearn(*main, entry);
    // The fixture's pointer would dangle after Relearn, so it is cleared.
    entry = nullptr;
    vcl::User::Click(*W().Button1);
    // Save finds the entry again by its key and points the window at it. It writes the full
    // working list over the single learnt field.
    EXPECT_EQ(W().Felder, fresh);
    EXPECT_EQ(StoredNames(*fresh), kFieldNames);
    EXPECT_EQ(std::next(fresh->Fields.begin())->Caption(), "Nummer");

    // The record follows too: choosing the query again reads the new entry.
    TFelder* again = Relearn(*main, fresh);
    vcl::User::PickItem(*W().ComboBox4, "Form1.Table1");
    vcl::User::PickItem(*W().ComboBox4, "Form1.Query1");
    EXPECT_EQ(W().Felder, again);
    EXPECT_EQ(Work("NAME").Caption(), "gelernt");
    ASSERT_EQ(Editor().MerkenList().size(), 2u);
    EXPECT_EQ(Editor().MerkenList()[0]->Felder, again);

    // Opening with the new entry finds the followed record: no second one.
    Editor().EDIT(query, again);
    EXPECT_EQ(Editor().MerkenList().size(), 2u);
    EXPECT_EQ(ItemsOf(W().ComboBox4->Items), (Texts{"Form1.Query1", "Form1.Table1"}));
    EXPECT_TRUE(errors.empty());
}

// With the entry deleted, Save adds a new one under the query's key, looked up here as FORM1,
// QUERY1 and tag 0.
TEST_F(EditorFixture, SaveAfterTheEntryWasDeletedAddsItAgain) {
    Editor().EDIT(query, entry);
    main->DeleteFelder(entry);
    entry = nullptr;
    vcl::User::Click(*W().Button1);
    TFelder* added = main->FindFelder("FORM1", "QUERY1", 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(W().Felder, added);
    EXPECT_EQ(StoredNames(*added), kFieldNames);
    EXPECT_TRUE(errors.empty());
}

// A changed Tag moves the entry to another key, so Save adds a new entry for tag 0 instead of
// writing into the old one.
TEST_F(EditorFixture, SaveAfterTheEntryWasRenamedAwayWritesIntoTheDatasetsEntryOnly) {
    Store(*entry, "NAME", "alt");
    Editor().EDIT(query, entry);
    entry->Tag = 5;  // now another dataset's settings
    vcl::User::Click(*W().Button1);
    TFelder* added = main->FindFelder("FORM1", "QUERY1", 0);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, entry);
    EXPECT_EQ(W().Felder, added);
    EXPECT_EQ(StoredNames(*added), kFieldNames);
    EXPECT_EQ(StoredNames(*entry), Texts{"NAME"});  // the renamed entry is left as it was
    EXPECT_TRUE(errors.empty());
}

// Once the query's entry is gone, choosing another dataset drops the query's record from the table
// box and the record list. A later EDITT does not bring it back.
TEST_F(EditorFixture, RecordsWhoseEntryIsGoneForGoodAreDropped) {
    Editor().EDITT(table, tableEntry);
    Editor().EDIT(query, entry);
    main->DeleteFelder(entry);
    entry = nullptr;
    vcl::User::PickItem(*W().ComboBox4, "Form1.Table1");
    EXPECT_EQ(ItemsOf(W().ComboBox4->Items), Texts{"Form1.Table1"});
    EXPECT_EQ(W().ComboBox4->Text(), "Form1.Table1");
    EXPECT_EQ(W().Table, table);
    ASSERT_EQ(Editor().MerkenList().size(), 1u);
    EXPECT_EQ(Editor().MerkenList()[0]->Table, table);
    Editor().EDITT(table, tableEntry);
    EXPECT_EQ(ItemsOf(W().ComboBox4->Items), Texts{"Form1.Table1"});
}

// ---- Datasets that go away ----------------------------------------------------------

TEST_F(EditorFixture, ADatasetDestroyedBesideTheShownOneLosesItsRecords) {
    // Deleting the query, which is not shown, removes only its record. The shown table keeps its
    // six fields.
    Editor().EDIT(query, entry);
    Editor().EDITT(table, tableEntry);  // shown
    delete query;
    query = nullptr;
    EXPECT_EQ(ItemsOf(W().ComboBox4->Items), Texts{"Form1.Table1"});
    EXPECT_EQ(W().ComboBox4->Text(), "Form1.Table1");
    ASSERT_EQ(Editor().MerkenList().size(), 1u);
    EXPECT_EQ(W().Table, table);
    EXPECT_EQ(W().ListBox1->Items.Count(), 6);
}

// Destroying the shown dataset clears the window's dataset, entry, working list, field list and
// table box text. The other dataset's record stays available to choose.
TEST_F(EditorFixture, TheShownDatasetDestroyedLeavesTheWindowEmpty) {
    Editor().EDIT(query, entry);
    Select({kKdnr, kAktiv});
    Editor().EDITT(table, tableEntry);
    Editor().EDIT(query, entry);  // shown again
    delete query;
    query = nullptr;

    EXPECT_EQ(W().Query, nullptr);
    EXPECT_EQ(W().Table, nullptr);
    EXPECT_EQ(W().Felder, nullptr);
    EXPECT_TRUE(W().WorkFields.empty());
    EXPECT_EQ(W().ListBox1->Items.Count(), 0);
    EXPECT_EQ(Rows(), Texts(10, ""));
    EXPECT_EQ(ItemsOf(W().ComboBox4->Items), Texts{"Form1.Table1"});
    EXPECT_EQ(W().ComboBox4->Text(), "");
    EXPECT_FALSE(W().Busy);

    // The rows and "Save" reach nothing; the table can still be chosen.
    vcl::User::PasteText(*W().Edit4, "ins Leere");
    vcl::User::Click(*W().Button1);
    EXPECT_TRUE(entry->Fields.empty());
    vcl::User::PickItem(*W().ComboBox4, "Form1.Table1");
    EXPECT_EQ(W().Table, table);
    EXPECT_EQ(W().ListBox1->Items.Count(), 6);
    EXPECT_TRUE(errors.empty());
}

// After OUT, the hidden window still names the query, and deleting the query still clears that
// pointer. The next EDITT therefore starts from the table alone.
TEST_F(EditorFixture, ADatasetForgottenByOutAndThenDestroyedIsNotKept) {
    Editor().EDIT(query, entry);
    Editor().OUT(query);
    EXPECT_EQ(W().Query, query);  // the hidden window still names it
    delete query;
    query = nullptr;
    EXPECT_EQ(W().Query, nullptr);
    Editor().EDITT(table, tableEntry);
    EXPECT_EQ(W().Table, table);
    EXPECT_EQ(ItemsOf(W().ListBox1->Items), kFieldNames);
}

// The store knows the 31-character column by a name cut to 30 characters in upper case. The
// working list, the rows and the saved entry all use that stored name.
TEST_F(EditorFixture, AColumnNameLongerThanASettingIsShownEditedAndSavedByItsStoredName) {
    const std::string longName = "umsatz_des_laufenden_jahres_eur";  // 31 characters
    const std::string stored = "UMSATZ_DES_LAUFENDEN_JAHRES_EU";
    Requery("SELECT NAME, KDNR AS " + longName + " FROM KUNDEN");
    Store(*entry, stored, "Umsatz");
    Store(*entry, "NAME", "Name").Index = 1;
    Editor().EDIT(query, entry);
    EXPECT_EQ(WorkNames(), (Texts{"NAME", stored}));
    Select({1});
    EXPECT_EQ(Rows()[1], "Umsatz");  // the stored setting, found by its cut name

    vcl::User::PasteText(*W().Edit4, "Jahresumsatz");
    EXPECT_EQ(Live(longName).DisplayLabel(), "Jahresumsatz");
    vcl::User::PasteText(*W().Edit2, " 0");  // the row shows the stored 0: a change all the same
    EXPECT_EQ(Live(longName).Index(), 0);
    // Index 0 moved the long column ahead of NAME in the working list, and the save keeps that
    // order.
    EXPECT_EQ(WorkNames(), (Texts{stored, "NAME"}));
    vcl::User::Click(*W().Button1);
    EXPECT_EQ(StoredNames(*entry), (Texts{stored, "NAME"}));
    EXPECT_EQ(entry->Fields.begin()->Caption(), "Jahresumsatz");
}

}  // namespace
}  // namespace editor_test
