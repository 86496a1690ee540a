// Datasets and fields without a database: the in-memory dataset, field properties,
// value conversions and the declared-type table.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "db/db.h"
#include "db/dbtables.h"
#include "db/db_support.h"

namespace {

using namespace vcl;

// A dataset of three columns and three records.
class MemDataSetTest : public ::testing::Test {
protected:
    // The fields are defined before any record, so each AppendRecord list lines up with Id, Name
    // and Born in that order. The third record stores a number, not text, in the date column.
    // RecordsReadThroughTheFields reads that number back as a date.
    void SetUp() override {
        ds.SetName("People");
        ds.AddFieldDef("Id", ftInteger);
        ds.AddFieldDef("Name", ftString, 20);
        ds.AddFieldDef("Born", ftDate);
        ds.AppendRecord({1LL, "Anna", "1980-05-17"});
        ds.AppendRecord({2LL, "Bert", Null});
        ds.AppendRecord({3LL, "Cleo", 30000.0});
    }

    // The dataset has no owner and lives as long as the fixture. It starts closed, holding
    // definitions and records but no field objects.
    TMemDataSet ds{nullptr};
};

// Field objects are made by Open and dropped by Close. Label, visibility and position changes made
// while open are therefore gone after a close and reopen.
TEST_F(MemDataSetTest, OpensWithFreshFieldsEachTime) {
    EXPECT_EQ(ds.FieldCount(), 0);
    ds.Open();
    ASSERT_EQ(dbtest::FieldOrder(ds), "Id,Name,Born");
    // FieldByName matches names whatever their letter case, so "name" here and "NAME" below both
    // find the Name field.
    TField* name = ds.FieldByName("name");
    name->SetDisplayLabel("Vorname");
    name->SetVisible(false);
    name->SetIndex(0);
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    ds.Open();
    // The field is fetched again after the reopen because Close dropped the one changed above; the
    // new one is back at its defined position 1 with its default label.
    name = ds.FieldByName("NAME");
    EXPECT_EQ(name->DisplayLabel(), "Name");
    EXPECT_TRUE(name->Visible());
    EXPECT_EQ(name->Index(), 1);
}

// The in-memory dataset derives from TDataSet without passing through TDBDataSet. Code that casts
// to a table, query or database dataset treats it as none of them.
TEST_F(MemDataSetTest, IsNeitherTableNorQuery) {
    TDataSet* base = &ds;
    EXPECT_NE(dynamic_cast<TMemDataSet*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<TTable*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<TQuery*>(base), nullptr);
    EXPECT_EQ(dynamic_cast<TDBDataSet*>(base), nullptr);
}

// Fields exist from AfterOpen through BeforeClose: the log shows zero fields before opening and
// after closing, and three in between.
TEST_F(MemDataSetTest, EventsInOrderWithFieldsPresentBeforeClose) {
    std::vector<std::string> log;
    dbtest::RecordEvents(ds, log);
    ds.Open();
    ds.Close();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeOpen inactive fields=0", "AfterOpen active fields=3",
                                              "BeforeClose active fields=3", "AfterClose inactive fields=0"}));
}

// A field reads the current record, so the same field pointer gives the next record's value after
// each Next. A Null reads as an empty string with IsNull true.
TEST_F(MemDataSetTest, RecordsReadThroughTheFields) {
    ds.Open();
    TField* id = ds.FieldByName("Id");
    TField* born = ds.FieldByName("Born");
    EXPECT_EQ(born->AsString(), "1980-05-17");
    ds.Next();
    EXPECT_TRUE(born->IsNull());
    EXPECT_EQ(born->AsString(), "");
    ds.Next();
    EXPECT_EQ(id->AsInteger(), 3);
    // The third record stored 30000.0 in the date column; the date field turns that number into
    // date text on read.
    EXPECT_EQ(born->AsString(), "1982-02-18");
}

// Last moves onto the final record and sets Eof. A record appended while open extends the list, so
// Next can move onto it and Eof clears again.
TEST_F(MemDataSetTest, RecordAppendedWhileOpenIsReachedAtTheEnd) {
    ds.Open();
    ds.Last();
    ASSERT_TRUE(ds.Eof());
    ds.AppendRecord({4LL, "Dora", Null});
    ds.Next();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "Dora");
    EXPECT_EQ(ds.RecordCount(), 4);
}

// Each refused definition or append leaves the dataset as it was, as the closing counts of three
// definitions and three records show. Once open, definitions and records can no longer be changed.
TEST_F(MemDataSetTest, DefinitionErrorsAreReported) {
    EXPECT_THROW(ds.AddFieldDef("ID", ftFloat), EDatabaseError);      // duplicate, letter case ignored
    EXPECT_THROW(ds.AddFieldDef("Raw", ftBytes), EDatabaseError);     // no field class
    EXPECT_THROW(ds.AddFieldDef("", ftString), EDatabaseError);
    // AppendRecord needs one value per definition; two values for three fields is refused.
    EXPECT_THROW(ds.AppendRecord({1LL, "too few"}), EDatabaseError);
    ds.Open();
    EXPECT_THROW(ds.AddFieldDef("Later", ftString), EDatabaseError);
    EXPECT_THROW(ds.ClearRecords(), EDatabaseError);
    EXPECT_EQ(ds.FieldDefCount(), 3);
    EXPECT_EQ(ds.StoredRecordCount(), 3);
}

// A definition added after records exist gives those records no value, so the field reads as Null.
// ftMemo makes a TMemoField.
TEST_F(MemDataSetTest, FieldAddedLaterIsNullInEarlierRecords) {
    ds.AddFieldDef("Note", ftMemo);
    ds.Open();
    EXPECT_TRUE(ds.FieldByName("Note")->IsNull());
    EXPECT_NE(dynamic_cast<TMemoField*>(ds.FieldByName("Note")), nullptr);
}

// An exception from BeforeOpen stops the open before any field is made. One from BeforeClose stops
// the close with the fields still present. SetActive(false) then closes once the throwing handler
// is cleared.
TEST(DataSetTest, ErrorInBeforeOpenLeavesClosedAndInBeforeCloseLeavesOpen) {
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("A", ftInteger);
    bool refuse = true;
    ds.BeforeOpen = [&](TDataSet*) {
        if (refuse) throw EDatabaseError("not now");
    };
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 0);
    refuse = false;
    ds.Open();
    ds.BeforeClose = [](TDataSet*) { throw EDatabaseError("stay"); };
    EXPECT_THROW(ds.Close(), EDatabaseError);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 1);
    ds.BeforeClose = nullptr;
    ds.SetActive(false);
    EXPECT_FALSE(ds.Active());
}

// Opening again from BeforeOpen, or closing again from BeforeClose, does not run the After events
// a second time: each count stays at one.
TEST(DataSetTest, HandlersOpeningOrClosingAgainDoNothingMore) {
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("A", ftInteger);
    int afterOpen = 0, afterClose = 0;
    ds.BeforeOpen = [](TDataSet* d) { d->Open(); };
    ds.AfterOpen = [&](TDataSet*) { ++afterOpen; };
    ds.BeforeClose = [](TDataSet* d) { d->Close(); };
    ds.AfterClose = [&](TDataSet*) { ++afterClose; };
    ds.Open();
    ds.Close();
    EXPECT_EQ(afterOpen, 1);
    EXPECT_EQ(afterClose, 1);
}

// The AfterOpen handler clears its own slot while it runs, yet its captured string must still be
// readable, which seen checks. AfterClose deletes the dataset, so Close must touch nothing of it
// afterwards.
TEST(DataSetTest, HandlerMayReplaceItsSlotAndAfterCloseMayDestroyTheDataset) {
    auto* ds = new TMemDataSet(nullptr);
    ds->AddFieldDef("A", ftInteger);
    std::string seen;
    // A capture too large for the slot's own storage, so losing it would be noticed.
    ds->AfterOpen = [ds, &seen, tag = std::string(64, 'x')](TDataSet*) {
        ds->AfterOpen = nullptr;
        seen = tag;
    };
    ds->AfterClose = [](TDataSet* d) { delete d; };
    ds->Open();
    EXPECT_EQ(seen, std::string(64, 'x'));
    // The slot the handler emptied stays empty after Open returns.
    EXPECT_FALSE(ds->AfterOpen);
    ds->Close();  // deletes it; the sanitizer build sees any later touch
}

// Destroying an open dataset raises neither BeforeClose nor AfterClose, so handlers that capture
// locals are never called during destruction.
TEST(DataSetTest, DestructorRaisesNoEvents) {
    int events = 0;
    {
        TMemDataSet ds(nullptr);
        ds.AddFieldDef("A", ftInteger);
        ds.Open();
        ds.BeforeClose = [&](TDataSet*) { ++events; };
        ds.AfterClose = [&](TDataSet*) { ++events; };
    }
    EXPECT_EQ(events, 0);
}

TEST(DataSetTest, ListenerOfAFieldHearsItGoWhenTheDatasetCloses) {
    // A component that forgets a field it was told about.
    struct Watcher : TComponent {
        Watcher() : TComponent(nullptr) {}
        TComponent* watched = nullptr;
        // The base Notification runs first; then the watcher drops its pointer only when the
        // removed component is the one it holds.
        void Notification(TComponent* c, TOperation op) override {
            TComponent::Notification(c, op);
            if (op == TOperation::opRemove && c == watched) watched = nullptr;
        }
    };
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("A", ftInteger);
    ds.Open();
    Watcher w;
    w.watched = ds.Fields(0);
    // The watcher registers with the field, not the dataset. Close destroys the field and sends
    // opRemove, which clears watched.
    w.FreeNotification(ds.Fields(0));
    ds.Close();
    EXPECT_EQ(w.watched, nullptr);
}

// ---- Field properties ---------------------------------------------------------------------------

class FieldOrderTest : public ::testing::Test {
protected:
    // Five integer fields, A to E in defined order. The dataset is opened so that index changes
    // act on live field objects.
    void SetUp() override {
        for (const char* name : {"A", "B", "C", "D", "E"}) ds.AddFieldDef(name, ftInteger);
        ds.Open();
    }
    TMemDataSet ds{nullptr};
};

// The cases run in sequence, each starting from the order the previous one left. For example, A to
// 3 from A,B,C,D,E takes A out and puts it at position 3, giving B,C,D,A,E. An index of 99 lands
// last and -4 lands first.
TEST_F(FieldOrderTest, SettingIndexMovesTheFieldAndShiftsTheOthers) {
    struct Case {
        const char* field;
        int index;
        const char* order;
    };
    const Case cases[] = {
        {"A", 3, "B,C,D,A,E"},   // forward: those between move up
        {"E", 0, "E,B,C,D,A"},   // backward: those between move down
        {"C", 2, "E,B,C,D,A"},   // same place
        {"B", 99, "E,C,D,A,B"},  // past the end: last
        {"D", -4, "D,E,C,A,B"},  // before the start: first
    };
    for (const Case& c : cases) {
        ds.FieldByName(c.field)->SetIndex(c.index);
        EXPECT_EQ(dbtest::FieldOrder(ds), c.order) << c.field << " to " << c.index;
        // After every move, each field's Index must equal its position in the list.
        for (int i = 0; i < ds.FieldCount(); ++i) EXPECT_EQ(ds.Fields(i)->Index(), i);
    }
    // FieldNo keeps the defined column number: 1 for A, the first defined, wherever A now sits.
    EXPECT_EQ(ds.FieldByName("A")->FieldNo(), 1);  // the source column does not move
}

// FindField gives nullptr for unknown or empty names, while FieldByName throws EDatabaseError with
// the dataset name in front. Fields(5) is out of range for five fields and throws EListError.
TEST_F(FieldOrderTest, FindFieldIgnoresLetterCase) {
    EXPECT_EQ(ds.FindField("c"), ds.Fields(2));
    EXPECT_EQ(ds.FindField("X"), nullptr);
    EXPECT_EQ(ds.FindField(""), nullptr);
    try {
        ds.SetName("Numbers");
        ds.FieldByName("X");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Numbers: Field 'X' not found");
    }
    EXPECT_THROW(ds.Fields(5), EListError);
}

// An empty label falls back to the field name. A width of zero or below falls back to the type
// default, 11 for an integer.
TEST_F(FieldOrderTest, PresentationPropertiesFallBackToDefaults) {
    TField* f = ds.Fields(0);
    EXPECT_EQ(f->DisplayLabel(), "A");
    f->SetDisplayLabel("Alpha");
    EXPECT_EQ(f->DisplayLabel(), "Alpha");
    f->SetDisplayLabel("");
    EXPECT_EQ(f->DisplayLabel(), "A");
    EXPECT_EQ(f->DisplayWidth(), 11);
    f->SetDisplayWidth(4);
    EXPECT_EQ(f->DisplayWidth(), 4);
    f->SetDisplayWidth(0);
    EXPECT_EQ(f->DisplayWidth(), 11);
    f->SetDisplayWidth(-7);
    EXPECT_EQ(f->DisplayWidth(), 11);
    f->SetEditMask("999;0;_");
    f->SetReadOnly(true);
    EXPECT_EQ(f->EditMask(), "999;0;_");
    EXPECT_TRUE(f->ReadOnly());
    // Only numeric fields carry DisplayFormat, hence the cast.
    auto* numeric = dynamic_cast<TNumericField*>(f);
    ASSERT_NE(numeric, nullptr);
    numeric->SetDisplayFormat("#,##0");
    EXPECT_EQ(numeric->DisplayFormat(), "#,##0");
}

// String width is the size, or 255 when the size is 0. For BCD the size is the scale, here 2; the
// width is 20 and the precision defaults to 18.
TEST(FieldKindTest, DefaultWidthsAndClassTree) {
    struct Case {
        TFieldType type;
        int size;
        int width;
        bool numeric, dateTime, integer, blob;
    };
    const Case cases[] = {
        {ftString, 30, 30, false, false, false, false},  {ftString, 0, 255, false, false, false, false},
        {ftInteger, 0, 11, true, false, true, false},    {ftAutoInc, 0, 11, true, false, true, false},
        {ftSmallint, 0, 6, true, false, true, false},    {ftWord, 0, 5, true, false, true, false},
        {ftFloat, 0, 10, true, false, false, false},     {ftCurrency, 0, 10, true, false, false, false},
        {ftBCD, 2, 20, true, false, false, false},       {ftBoolean, 0, 5, false, false, false, false},
        {ftDate, 0, 10, false, true, false, false},      {ftTime, 0, 8, false, true, false, false},
        {ftDateTime, 0, 19, false, true, false, false},  {ftMemo, 0, 10, false, false, false, true},
        {ftBlob, 0, 10, false, false, false, true},
    };
    TMemDataSet ds(nullptr);
    // The fields are named F0, F1 and so on by case index, so Fields(i) pairs with cases[i].
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ds.AddFieldDef("F" + std::to_string(i), cases[i].type, cases[i].size);
    ds.Open();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        TField* f = ds.Fields(static_cast<int>(i));
        SCOPED_TRACE(FieldTypeName(c.type));
        EXPECT_EQ(f->DataType(), c.type);
        EXPECT_EQ(f->DisplayWidth(), c.width);
        EXPECT_EQ(dynamic_cast<TNumericField*>(f) != nullptr, c.numeric);
        EXPECT_EQ(dynamic_cast<TDateTimeField*>(f) != nullptr, c.dateTime);
        EXPECT_EQ(dynamic_cast<TIntegerField*>(f) != nullptr, c.integer);
        EXPECT_EQ(dynamic_cast<TBlobField*>(f) != nullptr, c.blob);
    }
    // Index 7 is the ftCurrency case and index 8 the ftBCD case.
    EXPECT_NE(dynamic_cast<TFloatField*>(ds.Fields(7)), nullptr);  // currency is a float field
    EXPECT_EQ(ds.Fields(8)->Size(), 2);
    EXPECT_EQ(dynamic_cast<TBCDField*>(ds.Fields(8))->Precision(), 18);
}

// ---- Values -------------------------------------------------------------------------------------

// One stored value read through one kind of field.
struct ValueCase {
    // Declared type of the single column.
    TFieldType type;
    // Value stored in the single record, possibly of another kind than the column.
    TFieldValue value;
    // Text AsString must return.
    std::string asString;
};

class FieldValueTest : public ::testing::TestWithParam<ValueCase> {};

// Each case builds a one-column, one-record dataset, so Fields(0) reads exactly the stored value.
TEST_P(FieldValueTest, AsStringGivesThePlainValue) {
    const ValueCase& c = GetParam();
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("V", c.type);
    ds.AppendRecord({c.value});
    ds.Open();
    EXPECT_EQ(ds.Fields(0)->AsString(), c.asString);
}

// A value of another kind is converted where the column type allows: 2.5 in an integer column
// reads "2.5", and 7 in a string column reads "7". Text that is no boolean or date and time reads
// back unchanged, and 1e300 in a date and time column reads as the number. Floats lose trailing
// zeros, so 3.0 reads "3".
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldValueTest,
    ::testing::Values(ValueCase{ftInteger, 42LL, "42"}, ValueCase{ftInteger, -9000000000LL, "-9000000000"},
                      ValueCase{ftInteger, Null, ""}, ValueCase{ftInteger, 2.5, "2.5"},
                      ValueCase{ftFloat, 0.1, "0.1"}, ValueCase{ftFloat, 3.0, "3"},
                      ValueCase{ftFloat, 1e20, "1e+20"}, ValueCase{ftFloat, 1.0 / 3, "0.3333333333333333"},
                      ValueCase{ftCurrency, 1234.5, "1234.5"}, ValueCase{ftString, "B\xE4r \x80", "B\xE4r \x80"},
                      ValueCase{ftString, 7LL, "7"}, ValueCase{ftBoolean, 1LL, "True"},
                      ValueCase{ftBoolean, 0LL, "False"}, ValueCase{ftBoolean, "t", "True"},
                      ValueCase{ftBoolean, "false", "False"}, ValueCase{ftBoolean, "maybe", "maybe"},
                      ValueCase{ftDate, "2024-02-29", "2024-02-29"}, ValueCase{ftDate, 45351.75, "2024-02-29"},
                      ValueCase{ftTime, "07:05", "07:05:00"}, ValueCase{ftTime, 0.5, "12:00:00"},
                      ValueCase{ftDateTime, "2024-02-29 18:30:15.250", "2024-02-29 18:30:15.250"},
                      ValueCase{ftDateTime, "2024-02-29T18:30:15", "2024-02-29 18:30:15"},
                      ValueCase{ftDateTime, 45351LL, "2024-02-29 00:00:00"},
                      ValueCase{ftDateTime, "last tuesday", "last tuesday"},
                      ValueCase{ftDateTime, 1e300, "1e+300"},
                      ValueCase{ftBlob, TBlobData{std::string("\0\x01\xFF", 3)}, std::string("\0\x01\xFF", 3)},
                      ValueCase{ftMemo, "lang\r\nText", "lang\r\nText"}));

// Each Next moves to the next text in the list. AsInteger accepts surrounding spaces and a leading
// plus sign but not "2.5". "T" is a boolean but no float. Error messages name both the field and
// the value.
TEST(FieldConversionTest, ConvertsOrRaisesEConvertError) {
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("S", ftString);
    for (const char* text : {" 12 ", "+7", "2.5", "1e3", "T", "no", "2024-01-02 03:04:05", "99:00"})
        ds.AppendRecord({text});
    // 9000000000 is beyond the 32-bit range, so AsInteger refuses it while AsLargeInt reads it.
    ds.AppendRecord({9000000000LL});
    ds.AppendRecord({TBlobData{"x"}});
    ds.Open();
    TField* f = ds.Fields(0);
    EXPECT_EQ(f->AsInteger(), 12);
    ds.Next();
    EXPECT_EQ(f->AsInteger(), 7);
    ds.Next();
    EXPECT_THROW(f->AsInteger(), EConvertError);
    EXPECT_EQ(f->AsFloat(), 2.5);
    ds.Next();
    EXPECT_EQ(f->AsFloat(), 1000.0);
    ds.Next();
    EXPECT_TRUE(f->AsBoolean());
    EXPECT_THROW(f->AsFloat(), EConvertError);
    ds.Next();
    EXPECT_THROW(f->AsBoolean(), EConvertError);
    try {
        f->AsDateTime();
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Field 'S': 'no' is not a valid date and time value");
    }
    ds.Next();
    // The date and time is a double built from date and time parts, so it is compared with
    // DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(f->AsDateTime(), EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 5, 0));
    ds.Next();
    EXPECT_THROW(f->AsDateTime(), EConvertError);  // no 99th hour
    ds.Next();
    EXPECT_THROW(f->AsInteger(), EConvertError);   // beyond 32 bits
    EXPECT_EQ(f->AsLargeInt(), 9000000000LL);
    ds.Next();
    EXPECT_THROW(f->AsFloat(), EConvertError);
    EXPECT_EQ(f->AsString(), "x");
}

// With no records there is no current record. Every accessor then returns its empty value rather
// than throwing.
TEST(FieldConversionTest, NullAndNoCurrentRecordReadAsEmpty) {
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("N", ftFloat);
    ds.Open();  // no records
    TField* f = ds.Fields(0);
    EXPECT_TRUE(f->IsNull());
    EXPECT_EQ(f->AsString(), "");
    EXPECT_EQ(f->AsInteger(), 0);
    EXPECT_EQ(f->AsFloat(), 0.0);
    EXPECT_FALSE(f->AsBoolean());
    EXPECT_EQ(f->AsDateTime(), 0.0);
}

// ---- Declared types -----------------------------------------------------------------------------

TEST(DeclaredTypeTest, ReadsSizesAndPrecisions) {
    struct Case {
        const char* declared;
        TFieldType type;
        int size, precision;
    };
    // Spaces inside the parentheses are allowed. A size that is not a number falls back to 255.
    // For DECIMAL(10, 2) the first number becomes Precision and the second Size. Empty or unknown
    // declarations give ftUnknown.
    const Case cases[] = {
        {"varchar( 30 )", ftString, 30, 0}, {"NVARCHAR(7)", ftString, 7, 0},
        {"CHARACTER", ftString, 255, 0},    {"VARCHAR(x)", ftString, 255, 0},
        {"DECIMAL(10, 2)", ftBCD, 2, 10},   {"NUMERIC", ftBCD, 0, 0},
        {"UNSIGNED BIG INT", ftInteger, 0, 0}, {"DOUBLE PRECISION", ftFloat, 0, 0},
        {"DATETIME", ftDateTime, 0, 0},     {"date", ftDate, 0, 0},
        {"", ftUnknown, 0, 0},              {"GEOMETRY", ftUnknown, 0, 0},
    };
    for (const Case& c : cases) {
        const TFieldDef def = FieldDefForDeclaredType(c.declared);
        EXPECT_EQ(def.DataType, c.type) << c.declared;
        EXPECT_EQ(def.Size, c.size) << c.declared;
        EXPECT_EQ(def.Precision, c.precision) << c.declared;
    }
}

// Every row of FieldTypeMappings names a class, which must match what CreateField makes for that
// row's type. The loop also checks that a CHAR pattern row and an autoinc row are present.
TEST(DeclaredTypeTest, QuotableTableAgreesWithTheFieldClasses) {
    const auto rows = FieldTypeMappings();
    ASSERT_FALSE(rows.empty());
    bool sawChar = false, sawAutoInc = false;
    for (const auto& row : rows) {
        EXPECT_EQ(row.ClassName, CreateField(row.DataType)->ClassName()) << row.DeclaredType;
        sawChar = sawChar || (row.DeclaredType == "*CHAR*(n)" && row.ClassName == "TStringField");
        sawAutoInc = sawAutoInc || row.ClassName == "TAutoIncField";
    }
    EXPECT_TRUE(sawChar);
    EXPECT_TRUE(sawAutoInc);
}

}  // namespace
