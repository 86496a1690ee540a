// Applying the stored settings when a bound dataset opens.
#include <gtest/gtest.h>

#include "binding_fixture.h"
#include "store/field_masks.h"
#include "db/db_support.h"

namespace bindingtest {
namespace {

class ApplyTest : public BindingTest {
protected:
    // Each test starts with the binding on the query and the store in work status; the destructor
    // turns the status off again, so a test that changes it leaves nothing behind.
    ApplyTest() {
        binding->SetDataSet(query);
        main->Status = fsWORK;
    }
    ~ApplyTest() override { main->Status = fsOFF; }
};

// How a case prepares the stored entry before the open: none, one naming every customer field, or
// one that also names a field the dataset lacks.
enum class Stored { None, Fitting, NotFitting };

struct CompletionCase {
    const char* name;
    Stored stored;
    bool autoLearn;
    bool autoEdit;
    bool entryAdded;
    bool editorOpens;
};

TEST_F(ApplyTest, CompletesAMissingOrUnfittingEntryAsAutoEditAndAutoLearnAsk) {
    // Read by row: with no entry, either flag adds an empty one but only AutoEdit opens the
    // editor. A fitting entry never opens it. An unfitting entry is never replaced, and only
    // AutoEdit opens the editor on it.
    const CompletionCase cases[] = {
        {"none, neither", Stored::None, false, false, false, false},
        {"none, learn", Stored::None, true, false, true, false},
        {"none, edit", Stored::None, false, true, true, true},
        {"none, both", Stored::None, true, true, true, true},
        {"fits, both", Stored::Fitting, true, true, false, false},
        {"fits, neither", Stored::Fitting, false, false, false, false},
        {"does not fit, learn", Stored::NotFitting, true, false, false, false},
        {"does not fit, neither", Stored::NotFitting, false, false, false, false},
        {"does not fit, edit", Stored::NotFitting, false, true, false, true},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        while (!main->FelderList().empty()) main->DeleteFelder(main->FelderList().front().get());
        // Earlier cases leave entries in the store, so each case first deletes them all to stay
        // independent.
        TFelder* found = nullptr;
        if (c.stored == Stored::Fitting) found = StoreEntry(*main, "QUERY1", 0, "FORM1", kAllCustomerFields);
        if (c.stored == Stored::NotFitting) found = StoreEntry(*main, "QUERY1", 0, "FORM1", {"NAME", "GONE"});
        main->AutoLearn = c.autoLearn;
        main->AutoEdit = c.autoEdit;
        editor->Calls.clear();

        query->Open();
        // The lookup uses other letter case than the stored QUERY1 and FORM1, so it is expected to
        // ignore case; an added entry keeps the upper-case names.
        TFelder* now = main->FindFelder("Form1", "Query1", 0);
        if (c.stored == Stored::None) {
            EXPECT_EQ(now != nullptr, c.entryAdded);
            if (now != nullptr) {
                EXPECT_TRUE(now->Fields.empty());
                EXPECT_EQ(now->DataSetName, "QUERY1");
                EXPECT_EQ(now->FormName, "FORM1");
            }
            EXPECT_EQ(binding->CurrentFelder(), nullptr);  // the new entry applies from the next open
        } else {
            EXPECT_EQ(now, found);
            EXPECT_EQ(binding->CurrentFelder(), found);
        }
        // One entry when one was stored or added, none otherwise: opening never duplicates a
        // stored entry.
        EXPECT_EQ(main->FelderList().size(), (c.stored != Stored::None || c.entryAdded) ? 1u : 0u);
        if (c.editorOpens)
            EXPECT_EQ(editor->Calls, (std::vector<EditorCall>{{"EDIT", query, now}}));
        else
            EXPECT_TRUE(editor->Calls.empty());
        EXPECT_FALSE(binding->ColorOn);
        // Closing lets the next case open the query again, which applies the settings afresh.
        query->Close();
    }
}

TEST_F(ApplyTest, ATableOpensTheEditorWithEDITT) {
    // A table's editor call is EDITT where a query's is EDIT.
    binding->SetDataSet(table);
    main->AutoEdit = true;
    table->Open();
    TFelder* added = main->FindFelder("Form1", "Table1", 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(editor->Calls, (std::vector<EditorCall>{{"EDITT", table, added}}));
}

TEST_F(ApplyTest, PresentsTheFieldsAsStored) {
    // Lower-case names here still match Query1 and Form1.
    TFelder* entry = main->FELDER_ADD(Entry("query1", 0, "form1"));
    struct Setting {
        const char* name;
        const char* caption;
        const char* mask;
        bool visible;
        bool readOnly;
        int length;
    };
    // Stored in the order the dataset should show them; Id is not named.
    const Setting settings[] = {
        {"CITY", "Ort", "", true, false, 12},
        {"NAME", "Kunde", ">LLL", true, true, 25},
        {"AMOUNT", "Betrag", "", false, false, 9},
        {"ACTIVE", "", "", true, false, 3},
        {"BORN", "Geboren", "99.99.9999", true, true, 11},
    };
    for (const Setting& s : settings) {
        auto feld = Feld(s.name, s.length);
        feld->SetCaption(s.caption);
        feld->SetEditMask(s.mask);
        feld->Visible = s.visible;
        feld->Readonly = s.readOnly;
        main->FELD_ADD(entry, std::move(feld));
    }
    query->Open();
    // Stored fields come first in stored order; Id, which no setting names, goes last.
    EXPECT_EQ(dbtest::FieldOrder(*query), "City,Name,Amount,Active,Born,Id");
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        const vcl::TField* f = query->FindField(s.name);
        ASSERT_NE(f, nullptr);
        // An empty caption leaves the field name as the display label.
        EXPECT_EQ(f->DisplayLabel(), *s.caption ? s.caption : f->FieldName());
        EXPECT_EQ(f->EditMask(), s.mask);
        EXPECT_EQ(f->Visible(), s.visible);
        EXPECT_EQ(f->ReadOnly(), s.readOnly);
        EXPECT_EQ(f->DisplayWidth(), s.length);
    }
    EXPECT_FALSE(query->FindField("Id")->Visible());  // not named: hidden
    EXPECT_EQ(binding->CurrentFelder(), entry);
}

// The read-only state and the edit mask the settings give a field govern data entry.
TEST_F(ApplyTest, StoredReadOnlyAndEditMaskGovernDataEntry) {
    // The same checks run for a query and for a table.
    for (vcl::TDBDataSet* ds : {static_cast<vcl::TDBDataSet*>(query), static_cast<vcl::TDBDataSet*>(table)}) {
        SCOPED_TRACE(ds->Name());
        binding->SetDataSet(ds);
        while (!main->FelderList().empty()) main->DeleteFelder(main->FelderList().front().get());
        TFelder* entry = main->FELDER_ADD(Entry(ds->Name(), 0, "Form1"));
        for (const std::string& name : kAllCustomerFields) {
            auto feld = Feld(name);
            feld->Readonly = name == "NAME";
            // Only Name is read-only, and only City gets a mask of five digits.
            if (name == "CITY") feld->SetEditMask("00000;0;_");
            main->FELD_ADD(entry, std::move(feld));
        }
        ds->Open();
        ASSERT_TRUE(ds->CanModify()) << ds->CannotModifyReason();
        ds->Edit();
        try {
            // The write must throw EDatabaseError with exactly this text; a field that takes the
            // value fails the test.
            ds->FieldByName("Name")->SetAsString("Maier");
            ADD_FAILURE() << "a read-only field took a value";
        } catch (const vcl::EDatabaseError& e) {
            EXPECT_STREQ(e.what(), "Field 'Name' is read-only");
        }
        vcl::TField* city = ds->FieldByName("City");
        // The letter o where the mask wants a digit is rejected by SetText itself, before Post.
        EXPECT_THROW(city->SetText("1o115"), vcl::EConvertError);
        // Three digits leave the fourth of five positions empty, and Post must reject that with
        // the message below.
        city->SetText("101");
        try {
            ds->Post();
            ADD_FAILURE() << "an incomplete mask was posted";
        } catch (const vcl::EDatabaseError& e) {
            EXPECT_STREQ(e.what(), (ds->Name() + ": Field 'City': invalid input value (position 4 is required)").c_str());
        }
        city->SetText("10115");
        ds->Post();
        // A separate query reads the row back: Name keeps its old value because the write was
        // refused, and City holds the posted digits.
        vcl::TQuery check(nullptr);
        check.SetDatabase(db);
        check.SetSQL("SELECT Name, City FROM Kunden WHERE Id = 1");
        check.Open();
        EXPECT_EQ(check.Fields(0)->AsString(), "Meier");
        EXPECT_EQ(check.Fields(1)->AsString(), "10115");
        ds->Close();
        // Restores City so the next dataset in the loop starts from the same row.
        db->ExecSQL("UPDATE Kunden SET City = 'Berlin' WHERE Id = 1");
    }
}

TEST_F(ApplyTest, CarriesTheDisplayMaskOnlyToTheKindsThatHaveOne) {
    query->Close();
    db->ExecSQL(
        "CREATE TABLE Kinds(Auto INTEGER PRIMARY KEY AUTOINCREMENT, Small SMALLINT, Whole INTEGER, Real1 REAL, "
        "Money CURRENCY, Dec DECIMAL(10,2), Day DATE, Clock TIME, Moment DATETIME, Flag BOOLEAN, Word1 WORD, "
        "Txt VARCHAR(10), Memo1 MEMO)");
    query->SetSQL("SELECT * FROM Kinds");
    struct Case {
        const char* field;
        bool takesFormat;
    };
    // Numeric and date-time kinds, the autoincrement and WORD columns among them, take the mask as
    // DisplayFormat; boolean, text and memo fields do not.
    const Case cases[] = {{"AUTO", true},  {"SMALL", true},  {"WHOLE", true}, {"REAL1", true}, {"MONEY", true},
                          {"DEC", true},   {"DAY", true},    {"CLOCK", true}, {"MOMENT", true}, {"WORD1", true},
                          {"FLAG", false}, {"TXT", false},   {"MEMO1", false}};
    TFelder* entry = main->FELDER_ADD(Entry("Query1", 0, "Form1"));
    for (const Case& c : cases) {
        auto feld = Feld(c.field);
        feld->SetDisplayMask("#0.0;J;N");
        main->FELD_ADD(entry, std::move(feld));
    }
    query->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        vcl::TField* f = query->FindField(c.field);
        ASSERT_NE(f, nullptr);
        // "-" marks a field with neither kind of DisplayFormat, so a format on the wrong kind
        // shows up as a mismatch.
        std::string format = "-";
        if (auto* n = dynamic_cast<vcl::TNumericField*>(f)) format = n->DisplayFormat();
        if (auto* d = dynamic_cast<vcl::TDateTimeField*>(f)) format = d->DisplayFormat();
        // A boolean field receives the same string as its DisplayValues.
        if (auto* b = dynamic_cast<vcl::TBooleanField*>(f)) {
            EXPECT_EQ(b->DisplayValues(), "#0.0;J;N");
        }
        EXPECT_EQ(format, c.takesFormat ? "#0.0;J;N" : "-");
    }
    // A stored empty mask clears what the field had.
    query->Close();
    // Every setting's display mask is emptied before the reopen, to check that the earlier format
    // is removed, not kept.
    for (TFeld& feld : entry->Fields) feld.SetDisplayMask("");
    query->Open();
    EXPECT_EQ(static_cast<vcl::TNumericField*>(query->FindField("WHOLE"))->DisplayFormat(), "");
    EXPECT_EQ(static_cast<vcl::TBooleanField*>(query->FindField("FLAG"))->DisplayValues(), "");
}

TEST_F(ApplyTest, AnEntryWithoutFieldsHidesEverythingAndDoesNotFit) {
    // An entry with zero settings hides every field and counts as not fitting, so AutoEdit opens
    // the editor on it.
    TFelder* entry = StoreEntry(*main, "QUERY1", 0, "FORM1", {});
    main->AutoEdit = true;
    query->Open();
    for (int i = 0; i < query->FieldCount(); ++i) EXPECT_FALSE(query->Fields(i)->Visible()) << i;
    EXPECT_EQ(EditCalls(), (std::vector<EditorCall>{{"EDIT", query, entry}}));
}

TEST_F(ApplyTest, AFieldTheDataSetGainedStaysHiddenAndTheEntryDoesNotFit) {
    // Born has no setting, so it stays hidden and the entry does not fit; the single EDIT call
    // shows the editor opened once.
    StoreEntry(*main, "QUERY1", 0, "FORM1", {"ID", "NAME", "CITY", "AMOUNT", "ACTIVE"});
    main->AutoEdit = true;
    query->Open();
    EXPECT_FALSE(query->FindField("Born")->Visible());
    EXPECT_TRUE(query->FindField("Name")->Visible());
    EXPECT_EQ(EditCalls().size(), 1u);
}

TEST_F(ApplyTest, ASettingForAFieldTheDataSetLacksIsSkippedAndTheEntryDoesNotFit) {
    // As many settings as the dataset has fields, but one names a field it no longer has.
    TFelder* entry = StoreEntry(*main, "QUERY1", 0, "FORM1", {"ID", "NAME", "GONE", "CITY", "AMOUNT", "ACTIVE"});
    main->AutoEdit = true;
    query->Open();
    // Equal counts show that fit is judged by the names, not by the count alone.
    ASSERT_EQ(entry->Fields.size(), static_cast<std::size_t>(query->FieldCount()));
    EXPECT_TRUE(query->FindField("City")->Visible());
    EXPECT_FALSE(query->FindField("Born")->Visible());
    EXPECT_EQ(EditCalls(), (std::vector<EditorCall>{{"EDIT", query, entry}}));
}

TEST_F(ApplyTest, StoredEmptyTextsClearWhatTheFieldHad) {
    // The application's own handler gives the fresh fields a presentation first.
    binding->SetDataSet(nullptr);
    // The handler is set while no dataset is bound, then the query is bound again, so the handler
    // is in place before the binding attaches.
    query->AfterOpen = [](vcl::TDataSet* ds) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            vcl::TField* f = ds->Fields(i);
            f->SetDisplayLabel("Vorher");
            f->SetEditMask("999");
            SetDisplayMask(*f, "0.00");
        }
    };
    binding->SetDataSet(query);
    TFelder* entry = StoreEntry(*main, "QUERY1", 0, "FORM1", kAllCustomerFields);
    // Only the captions are emptied; the other texts stay as StoreEntry made them, and the checks
    // below expect all three to end empty despite the handler's values.
    for (TFeld& feld : entry->Fields) feld.SetCaption("");
    query->Open();
    for (int i = 0; i < query->FieldCount(); ++i) {
        const vcl::TField* f = query->Fields(i);
        SCOPED_TRACE(f->FieldName());
        EXPECT_EQ(f->DisplayLabel(), f->FieldName());
        EXPECT_EQ(f->EditMask(), "");
        EXPECT_EQ(DisplayMaskOf(*f).value_or(""), "");
    }
}

TEST_F(ApplyTest, OutsideWorkNothingIsAppliedAddedOrOpened) {
    main->AutoEdit = true;
    StoreEntry(*main, "QUERY1", 0, "FORM1", {"NAME"});
    // Each status other than work must leave the fields as they open: Id visible and no current
    // entry.
    for (TFSTATUS status : {fsOFF, fsGO, fsLEARN}) {
        SCOPED_TRACE(int(status));
        main->Status = status;
        query->Open();
        EXPECT_TRUE(query->FindField("Id")->Visible());
        EXPECT_EQ(binding->CurrentFelder(), nullptr);
        query->Close();
    }
    // Over all three opens, no editor opened and the store still holds only the one stored entry.
    EXPECT_TRUE(editor->Calls.empty());
    EXPECT_EQ(main->FelderList().size(), 1u);
}

TEST_F(ApplyTest, AnEntryAddedByAutoLearnHidesEverythingFromTheNextOpen) {
    // With the fixture's settings, the first open adds an entry but leaves every field visible;
    // that entry has no fields, so the second open hides them all.
    query->Open();
    EXPECT_TRUE(query->FindField("Name")->Visible());
    ASSERT_NE(main->FindFelder("Form1", "Query1", 0), nullptr);
    query->Close();
    query->Open();
    for (int i = 0; i < query->FieldCount(); ++i) EXPECT_FALSE(query->Fields(i)->Visible()) << i;
}

TEST_F(ApplyTest, ANameLongerThanThirtyIsNeverFoundAndOnlyAddedOnce) {
    // 31 characters is one more than the store keeps, so the name is cut to 30 Qs and a lookup
    // with the full name never finds it.
    const std::string longName(31, 'Q');
    query->SetName(longName);
    main->AutoEdit = true;
    query->Open();
    query->Close();
    // The second open again finds nothing and makes another entry, which the store drops, so the
    // editor receives null.
    query->Open();
    ASSERT_EQ(main->FelderList().size(), 1u);
    EXPECT_EQ(main->FelderList().front()->DataSetName, std::string(30, 'Q'));
    // The second open made an entry the store discarded: the editor got none.
    EXPECT_EQ(EditCalls(), (std::vector<EditorCall>{{"EDIT", query, main->FelderList().front().get()},
                                                    {"EDIT", query, nullptr}}));
}

}  // namespace
}  // namespace bindingtest
