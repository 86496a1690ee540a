// Learning the presentation of a bound dataset when it closes.
#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "binding_fixture.h"
#include "support/pg_server.h"
#include "vcl/dbgrids.h"

namespace bindingtest {
namespace {

class LearnTest : public BindingTest {
protected:
    // Binding the query from the start lets every test's opens and closes in LearnTest go through
    // the binding.
    LearnTest() { binding->SetDataSet(query); }
    // Setting fsOFF first means a close of the query while the form is torn down runs outside
    // fsLEARN, so it learns nothing and the stored entry is left as the test made it.
    ~LearnTest() override { main->Status = fsOFF; }
};

// Each of the six fields gets a colour rule and a display mask, so the test can tell which stored
// values survive learning and which are taken from the live fields.
TEST_F(LearnTest, ClosingInLearnReplacesTheEntryWithTheLiveFields) {
    // An old entry with colour rules and a display mask on a text field.
    TFelder* old = StoreEntry(*main, "QUERY1", 0, "FORM1", kAllCustomerFields);
    for (TFeld& f : old->Fields) {
        f.Color = 255;
        f.Function = cfEqual;
        f.SetValue("x");
        f.SetDisplayMask("mask");
    }
    // Opening in fsWORK applies the old entry; the changes below are then made on the applied
    // fields.
    main->Status = fsWORK;
    query->Open();
    // Moving City to index 0 makes the live order City, Id, Name, Amount, Active, Born, which is
    // the order the learnt list must show.
    query->FindField("City")->SetIndex(0);
    query->FindField("Name")->SetDisplayLabel("Kunde");
    query->FindField("Name")->SetDisplayWidth(44);
    query->FindField("Name")->SetEditMask(">LLLL");
    query->FindField("Amount")->SetVisible(false);
    query->FindField("Amount")->SetReadOnly(true);
    // An empty label and a zero width put the field back to its defaults, so the learnt caption is
    // the field name "Amount" and the learnt length is the width read just below.
    query->FindField("Amount")->SetDisplayLabel("");  // back to the field name
    query->FindField("Amount")->SetDisplayWidth(0);    // back to the default width
    static_cast<vcl::TNumericField*>(query->FindField("Amount"))->SetDisplayFormat("#,##0.00");
    static_cast<vcl::TBooleanField*>(query->FindField("Active"))->SetDisplayValues("Ja, wirklich;Nein, nie und nimmer");
    // The default width is read from the field only after the reset, because the learnt Length
    // must equal what the field reports at close.
    const int defaultAmountWidth = query->FindField("Amount")->DisplayWidth();
    // The status changes only now because learning is decided when the dataset closes, not when it
    // opened.
    main->Status = fsLEARN;
    query->Close();

    // The learnt entry takes the old entry's place under the same key; one entry, not two.
    ASSERT_EQ(main->FelderList().size(), 1u);
    TFelder* learnt = main->FindFelder("Form1", "Query1", 0);
    ASSERT_NE(learnt, nullptr);
    std::vector<std::string> names;
    for (const TFeld& f : learnt->Fields) {
        names.push_back(std::string(f.FieldName()));
        EXPECT_EQ(f.Color, 255) << f.FieldName();  // each field learnt again keeps its rule
        EXPECT_EQ(f.Function, cfEqual) << f.FieldName();
        EXPECT_EQ(f.Value(), "x") << f.FieldName();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"CITY", "ID", "NAME", "AMOUNT", "ACTIVE", "BORN"}));
    int position = 0;
    // Index is renumbered by list position, 0 for CITY up to 5 for BORN, whatever the stored
    // numbers were.
    for (const TFeld& f : learnt->Fields) EXPECT_EQ(f.Index, position++);

    const auto field = [&](std::string_view name) -> const TFeld& {
        for (const TFeld& f : learnt->Fields)
            if (f.FieldName() == name) return f;
        throw std::runtime_error("no field");
    };
    EXPECT_EQ(field("NAME").Caption(), "Kunde");
    EXPECT_EQ(field("NAME").Length, 44);
    EXPECT_EQ(field("NAME").EditMask(), ">LLLL");
    EXPECT_EQ(field("NAME").DisplayMask(), "");  // a text field has none, whatever was stored
    EXPECT_TRUE(field("NAME").Visible);
    EXPECT_EQ(field("AMOUNT").Caption(), "Amount");
    EXPECT_EQ(field("AMOUNT").Length, defaultAmountWidth);
    EXPECT_FALSE(field("AMOUNT").Visible);
    EXPECT_TRUE(field("AMOUNT").Readonly);
    EXPECT_EQ(field("AMOUNT").DisplayMask(), "#,##0.00");
    // The Boolean display values are kept only up to 20 characters: "Ja, wirklich;" is 13 and
    // "Nein, n" is 7.
    EXPECT_EQ(field("ACTIVE").DisplayMask(), "Ja, wirklich;Nein, n");  // cut to 20
    // Closing also drops the entry that was applied at the last open.
    EXPECT_EQ(binding->CurrentFelder(), nullptr);

    // What was learnt comes back at the next open in fsWORK; the hidden field stays hidden.
    main->Status = fsWORK;
    // The next fsWORK open applies the learnt entry, so the live fields take its order, visibility
    // and caption.
    query->Open();
    EXPECT_EQ(query->Fields(0)->FieldName(), "City");
    EXPECT_FALSE(query->FindField("Amount")->Visible());
    EXPECT_EQ(query->FindField("Name")->DisplayLabel(), "Kunde");
    EXPECT_EQ(binding->CurrentFelder(), learnt);
}

// Each pass opens in fsWORK so that the entry is applied, then closes under a status other than
// fsLEARN.
TEST_F(LearnTest, OutsideLearnNothingIsLearntButTheAppliedEntryIsForgotten) {
    TFelder* entry = StoreEntry(*main, "QUERY1", 0, "FORM1", kAllCustomerFields);
    for (TFSTATUS status : {fsWORK, fsGO, fsOFF}) {
        SCOPED_TRACE(int(status));
        main->Status = fsWORK;
        query->Open();
        EXPECT_EQ(binding->CurrentFelder(), entry);
        query->FindField("Name")->SetDisplayLabel("changed");
        // ColorOn is forced on so that the check after the close shows that the close turns it
        // off.
        binding->ColorOn = true;
        main->Status = status;
        query->Close();
        EXPECT_EQ(binding->CurrentFelder(), nullptr);
        EXPECT_FALSE(binding->ColorOn);
        EXPECT_EQ(main->FindFelder("Form1", "Query1", 0), entry);
        EXPECT_EQ(entry->Fields.size(), kAllCustomerFields.size());
        // The stored caption is still "ID" although the live label of Name was changed, so nothing
        // of the live fields was written back.
        EXPECT_EQ(entry->Fields.front().Caption(), "ID");
    }
}

TEST_F(LearnTest, ATableIsLearntAsAQueryIs) {
    binding->SetDataSet(table);
    main->Status = fsLEARN;
    table->Open();
    table->Close();
    TFelder* learnt = main->FindFelder("Form1", "Table1", 0);
    ASSERT_NE(learnt, nullptr);
    EXPECT_EQ(learnt->Fields.size(), kAllCustomerFields.size());
}

TEST_F(LearnTest, TheApplicationsOwnHandlerRunsFirstAndWhatItChangesIsLearnt) {
    // The binding is taken off the query before the application's own handler is set and is put
    // back after it, so the handler is in place when the binding takes the dataset.
    query->Close();
    binding->SetDataSet(nullptr);
    query->BeforeClose = [](vcl::TDataSet* ds) { ds->FindField("City")->SetDisplayLabel("Stadt"); };
    binding->SetDataSet(query);
    main->Status = fsLEARN;
    query->Open();
    query->Close();
    TFelder* learnt = main->FindFelder("Form1", "Query1", 0);
    ASSERT_NE(learnt, nullptr);
    // City is the third column of Kunden (Id, Name, City), and it is learnt with the caption the
    // handler set at close.
    EXPECT_EQ(std::next(learnt->Fields.begin(), 2)->Caption(), "Stadt");
}

TEST_F(LearnTest, TheAppliedEntryIsForgottenBeforeTheApplicationsOwnHandlerRuns) {
    StoreEntry(*main, "QUERY1", 0, "FORM1", kAllCustomerFields);
    binding->SetDataSet(nullptr);
    bool ran = false;
    TFelder* seen = nullptr;
    // The handler records what the binding holds when it runs; null shows that the applied entry
    // was dropped before this handler ran.
    query->BeforeClose = [&](vcl::TDataSet*) {
        ran = true;
        seen = binding->CurrentFelder();
    };
    binding->SetDataSet(query);
    main->Status = fsWORK;
    query->Open();
    ASSERT_NE(binding->CurrentFelder(), nullptr);
    query->Close();
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, nullptr);
}

// The rows of a statement that has no columns at all.
struct NoColumns : vcl::TDataCursor {
    // Returning false at once gives a statement with no rows.
    bool Fetch(std::span<vcl::TFieldValue>) override { return false; }
};

// A query without any fields.
class FieldlessQuery : public vcl::TQuery {
public:
    using vcl::TQuery::TQuery;

protected:
    // The replaced cursor opens the query with zero fields.
    std::unique_ptr<vcl::TDataCursor> OpenCursor() override { return std::make_unique<NoColumns>(); }
};

TEST_F(LearnTest, ADataSetWithoutFieldsIsLearntWithoutSettingsWhichFitAtTheNextOpen) {
    auto* bare = new FieldlessQuery(form);
    bare->SetName("Bare");
    binding->SetDataSet(bare);
    main->Status = fsLEARN;
    bare->Open();
    ASSERT_EQ(bare->FieldCount(), 0);
    bare->Close();
    TFelder* learnt = main->FindFelder("Form1", "Bare", 0);
    ASSERT_NE(learnt, nullptr);
    EXPECT_TRUE(learnt->Fields.empty());

    // With AutoEdit on, an entry that did not fit would be sent to the editor, so an empty
    // EditCalls shows that the fieldless entry fits.
    main->AutoEdit = true;
    main->Status = fsWORK;
    bare->Open();
    EXPECT_TRUE(EditCalls().empty());  // 0 settings found for 0 fields: it fits
    EXPECT_EQ(binding->CurrentFelder(), learnt);
    EXPECT_EQ(main->FelderList().size(), 1u);
    // fsOFF before the close keeps this close from learning again.
    main->Status = fsOFF;
    bare->Close();
}

TEST_F(LearnTest, AFieldLearntAgainKeepsItsRuleAndRulesOfFieldsGoneAreDropped) {
    // Stored: rules on NAME and on a field the query no longer has; no setting for BORN.
    TFelder* old = StoreEntry(*main, "QUERY1", 0, "FORM1", {"ID", "GONE", "NAME", "CITY", "AMOUNT", "ACTIVE"});
    for (TFeld& f : old->Fields) {
        if (f.FieldName() != "NAME" && f.FieldName() != "GONE") continue;
        f.Color = 0x0000FF;
        f.Function = cfHigher;
        f.SetValue("M");
    }
    main->Status = fsLEARN;
    query->Open();
    // Removing Name and putting it back at index 4 gives the live order Id, City, Amount, Active,
    // Name, Born, which the learnt list follows.
    query->FindField("Name")->SetIndex(4);
    query->FindField("Name")->SetDisplayLabel("Kunde");
    query->Close();

    TFelder* learnt = main->FindFelder("Form1", "Query1", 0);
    ASSERT_NE(learnt, nullptr);
    std::vector<std::string> rules;
    for (const TFeld& f : learnt->Fields)
        rules.push_back(std::string(f.FieldName()) + ":" + std::to_string(f.Color) + "/" +
                        std::to_string(int(f.Function)) + "/" + std::string(f.Value()));
    // Fields without a stored rule get Color -1 and Function 0 with an empty value; the rule of
    // GONE is gone because the query has no such field.
    EXPECT_EQ(rules, (std::vector<std::string>{"ID:-1/0/", "CITY:-1/0/", "AMOUNT:-1/0/", "ACTIVE:-1/0/",
                                               "NAME:255/5/M", "BORN:-1/0/"}));
    EXPECT_EQ(std::next(learnt->Fields.begin(), 4)->Caption(), "Kunde");  // the rest as learnt

    // The kept rule paints its field at its new place.
    main->Status = fsWORK;
    query->Open();
    // The grid is not owned by anything and serves only as the source of a fixed colour for COLOR.
    vcl::TDBGrid grid(nullptr);
    const std::string marks = [&] {
        std::string m;
        for (int row = 1; row <= 3; ++row) {
            query->SetRecNo(row);
            m += binding->COLOR(query->FindField("Name"), &grid) == 0x0000FF ? 'x' : '.';
        }
        return m;
    }();
    // cfHigher compares the text with "M"; the rows are read in the order Meier, Schulz, Abel.
    EXPECT_EQ(marks, "xx.");  // Meier and Schulz are higher than "M", Abel is not
}

// Columns whose names are longer than a setting keeps (31 and 33 characters), on the
// connection's engine.
void ExpectLongNamesKeepTheirLayoutAfterLearning(vcl::TDatabase& db, TMainSpaltwerk& main, TSpaltwerk& binding,
                                                 vcl::TQuery& query, const std::string& table) {
    // A setting keeps at most 30 characters of a field name, as the check against cut further down
    // shows; these two names are longer than that.
    const std::string turnover = "umsatz_des_laufenden_jahres_eur";    // 31
    const std::string orders = "bestellungen_des_laufenden_jahres";  // 33
    // A table column named with exactly the cut form exists but is not selected until the last
    // part, where it competes for the stored setting.
    const std::string cut = turnover.substr(0, 30);
    db.ExecSQL("CREATE TABLE " + table + "(kurz INTEGER, " + turnover + " INTEGER, " + orders + " INTEGER, " + cut +
               " INTEGER)");
    db.ExecSQL("INSERT INTO " + table + " VALUES (1, 2, 3, 4)");
    query.SetSQL("SELECT kurz, " + turnover + ", " + orders + " FROM " + table);
    binding.SetDataSet(&query);
    main.Status = fsLEARN;
    query.Open();
    query.FindField(orders)->SetIndex(0);
    query.FindField(orders)->SetDisplayLabel("Bestellungen");
    query.FindField(turnover)->SetDisplayWidth(17);
    query.Close();
    TFelder* learnt = main.FindFelder("Form1", "Query1", 0);
    ASSERT_NE(learnt, nullptr);
    ASSERT_EQ(learnt->Fields.size(), 3u);
    // After orders is moved to the front, the learnt order is orders, kurz, turnover, so turnover
    // is the third setting.
    TFeld& turnoverSetting = *std::next(learnt->Fields.begin(), 2);
    ASSERT_EQ(turnoverSetting.FieldName(), vcl::UpperCase(cut));
    turnoverSetting.Function = cfTrue;  // a rule on the 31-character column
    turnoverSetting.Color = 0x00FF00;

    // AutoEdit is on so that a learnt entry that did not fit would reach the editor; the callers
    // check EditCalls afterwards.
    main.AutoEdit = true;
    main.Status = fsWORK;
    query.Open();
    ASSERT_EQ(query.FieldCount(), 3);
    EXPECT_EQ(query.Fields(0)->FieldName(), orders);
    EXPECT_EQ(query.Fields(0)->DisplayLabel(), "Bestellungen");
    EXPECT_EQ(query.Fields(2)->FieldName(), turnover);
    EXPECT_EQ(query.Fields(2)->DisplayWidth(), 17);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(query.Fields(i)->Visible()) << query.Fields(i)->FieldName();
    vcl::TDBGrid grid(nullptr);
    // The rule stored under the cut name colours the column whose full name is 31 characters long.
    EXPECT_EQ(binding.COLOR(query.Fields(2), &grid), 0x00FF00);
    EXPECT_EQ(binding.COLOR(query.Fields(0), &grid), grid.FixedColor());
    query.Close();

    // Learnt again, the long-named column keeps its rule (the others have none).
    main.Status = fsLEARN;
    query.Open();
    query.Close();
    learnt = main.FindFelder("Form1", "Query1", 0);
    ASSERT_NE(learnt, nullptr);
    std::string ruled;
    for (const TFeld& f : learnt->Fields)
        if (f.Function == cfTrue && f.Color == 0x00FF00) ruled += std::string(f.FieldName());
    EXPECT_EQ(ruled, vcl::UpperCase(cut));

    // A column whose whole name is the stored one is the one the setting names.
    query.SetSQL("SELECT kurz, " + turnover + ", " + orders + ", " + cut + " FROM " + table);
    // AutoEdit is off because this open, with four columns against three settings, is not meant to
    // reach the editor.
    main.AutoEdit = false;
    main.Status = fsWORK;
    query.Open();
    EXPECT_TRUE(query.FindField(cut)->Visible());
    // With the column named cut now present, the stored setting belongs to it, and turnover, left
    // without a setting, is hidden.
    EXPECT_FALSE(query.FindField(turnover)->Visible());
    main.Status = fsOFF;
    query.Close();
}

TEST_F(LearnTest, AColumnNameLongerThanASettingKeepsItsLayoutAfterLearning) {
    ExpectLongNamesKeepTheirLayoutAfterLearning(*db, *main, *binding, *query, "Lang");
    EXPECT_TRUE(EditCalls().empty());  // the learnt entry fits
}

TEST_F(LearnTest, AColumnNameLongerThanASettingKeepsItsLayoutAfterLearningOnPostgreSQL) {
    const std::string server = testing_support::PgServer();
    SPALTWERK_REQUIRE_PG_SERVER(server);
    // A schema name of its own keeps this run's tables apart from others on the same server.
    const std::string schema = testing_support::PgUniqueName("learn_long");
    vcl::TDatabase(nullptr, server).ExecSQL("CREATE SCHEMA " + schema);
    {
        auto* pg = new vcl::TDatabase(form, testing_support::PgSearchPath(server, schema));
        query->SetDatabase(pg);
        ExpectLongNamesKeepTheirLayoutAfterLearning(*pg, *main, *binding, *query, "lang");
        EXPECT_TRUE(EditCalls().empty());
        // The query goes back to the fixture's database before pg is deleted, so it never holds
        // the freed connection.
        query->SetDatabase(db);
        delete pg;
    }
    // A separate connection drops the schema and, with CASCADE, the table made in it.
    vcl::TDatabase(nullptr, server).ExecSQL("DROP SCHEMA " + schema + " CASCADE");
}

TEST_F(LearnTest, ALongNameWhoseCutFormIsStoredLeavesThatEntryAlone) {
    // The entry is stored under a 30-character name, and the query's name is 31 characters, one
    // longer.
    TFelder* stored = StoreEntry(*main, std::string(30, 'Q'), 0, "FORM1", {"NAME"});
    query->SetName(std::string(31, 'Q'));
    main->Status = fsLEARN;
    query->Open();
    query->Close();
    // After learning there is still one entry, the stored one, with its single setting unchanged.
    ASSERT_EQ(main->FelderList().size(), 1u);
    EXPECT_EQ(main->FelderList().front().get(), stored);
    EXPECT_EQ(stored->Fields.size(), 1u);
}

}  // namespace
}  // namespace bindingtest
