// The editing cycle of a dataset (state machine, events, edit buffer, write-back through
// the resolver) and the field setters, on an in-memory dataset.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/db.h"

namespace {

using namespace vcl;

// Hears a data source's data events and writes them into a log.
class TEventLog : public TDataAware {
public:
    // Keeps a reference to the log, so the vector must outlive this object; the fixture declares
    // `log` before `events` for that reason.
    explicit TEventLog(std::vector<std::string>& log) : log_(log) {}
    void DataChanged(TDataEvent event) override {
        static const char* const kNames[] = {"DataSetChange", "Scroll", "LayoutChange", "RecordChange", "UpdateState"};
        // Indexes the names by the event's value, so the order of kNames must follow the order of
        // TDataEvent's enumerators.
        log_.push_back(kNames[event]);
    }

private:
    std::vector<std::string>& log_;
};

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    // Puts a space only between items, so "a b c" has no leading space and an empty vector yields
    // "".
    for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
    return text;
}

// Turns states into names so that a failing EXPECT_STREQ shows readable words; a value outside the
// switch gives "?".
const char* StateName(TDataSetState state) {
    switch (state) {
        case dsInactive: return "inactive";
        case dsBrowse: return "browse";
        case dsEdit: return "edit";
        case dsInsert: return "insert";
        case dsOpening: return "opening";
    }
    return "?";
}

class EditingTest : public ::testing::Test {
protected:
    // Builds three rows, the third with a null AMOUNT, and links the event log to the source
    // before Open, so data events reach the log from the start.
    void SetUp() override {
        ds.AddFieldDef("ID", ftInteger);
        ds.AddFieldDef("NAME", ftString, 10);
        ds.AddFieldDef("AMOUNT", ftFloat);
        ds.AppendRecord({1LL, std::string("one"), 1.5});
        ds.AppendRecord({2LL, std::string("two"), 2.5});
        ds.AppendRecord({3LL, std::string("three"), Null});
        source.SetDataSet(&ds);
        source.AddLink(&events);
        ds.Open();
    }

    // Every dataset event writes its name into the log.
    void RecordEvents() {
        // Each handler is a closure holding a string literal's pointer, which has static storage,
        // so it stays valid while the dataset keeps the handler.
        auto entry = [this](const char* name) { return [this, name](TDataSet*) { log.push_back(name); }; };
        ds.BeforeEdit = entry("BeforeEdit");
        ds.AfterEdit = entry("AfterEdit");
        ds.BeforeInsert = entry("BeforeInsert");
        ds.AfterInsert = entry("AfterInsert");
        ds.OnNewRecord = entry("OnNewRecord");
        ds.BeforePost = entry("BeforePost");
        ds.AfterPost = entry("AfterPost");
        ds.BeforeCancel = entry("BeforeCancel");
        ds.AfterCancel = entry("AfterCancel");
        ds.BeforeDelete = entry("BeforeDelete");
        ds.AfterDelete = entry("AfterDelete");
        ds.BeforeClose = entry("BeforeClose");
        ds.AfterClose = entry("AfterClose");
    }

    // Renders the stored row rather than the edit buffer, joined with "|"; a double keeps the
    // first three characters of std::to_string, so 1.5 gives "1.500000" then "1.5", and 4 gives
    // "4.0".
    std::string Stored(int record) {
        std::string text;
        for (const TFieldValue& v : ds.StoredRecord(record)) {
            if (!text.empty()) text += "|";
            if (const auto* i = std::get_if<long long>(&v)) text += std::to_string(*i);
            else if (const auto* d = std::get_if<double>(&v)) text += std::to_string(*d).substr(0, 3);
            else if (const auto* s = std::get_if<std::string>(&v)) text += *s;
            else text += "null";
        }
        return text;
    }

    TField* Field(const char* name) { return ds.FieldByName(name); }

    TMemDataSet ds{nullptr};
    TDataSource source{nullptr};
    // Declared before `events`, because members are built in declaration order and TEventLog binds
    // to this vector when it is constructed.
    std::vector<std::string> log;
    TEventLog events{log};
};

TEST_F(EditingTest, StateMachine) {
    struct Case {
        const char* name;
        // The loop builds this state before the operation runs; in the edit case NAME is changed
        // so there is something to post or cancel.
        TDataSetState before;  // browse, edit (NAME changed) or insert
        std::function<void(TDataSet&)> operation;
        TDataSetState after;
        const char* events;
        // An empty string means no error is expected; the loop tests it with `*c.error == 0`.
        const char* error;  // part of the message, or empty
    };
    const Case cases[] = {
        {"Edit", dsBrowse, [](TDataSet& d) { d.Edit(); }, dsEdit, "BeforeEdit UpdateState AfterEdit", ""},
        {"Edit again", dsEdit, [](TDataSet& d) { d.Edit(); }, dsEdit, "", ""},
        {"Insert", dsBrowse, [](TDataSet& d) { d.Insert(); }, dsInsert,
         "BeforeInsert OnNewRecord DataSetChange UpdateState AfterInsert", ""},
        {"Insert while editing posts first", dsEdit, [](TDataSet& d) { d.Insert(); }, dsInsert,
         "BeforePost UpdateState RecordChange AfterPost BeforeInsert OnNewRecord DataSetChange UpdateState AfterInsert", ""},
        {"Post an edit", dsEdit, [](TDataSet& d) { d.Post(); }, dsBrowse, "BeforePost UpdateState RecordChange AfterPost", ""},
        {"Post an insert", dsInsert, [](TDataSet& d) { d.Post(); }, dsBrowse, "BeforePost UpdateState RecordChange AfterPost", ""},
        {"Post in browse", dsBrowse, [](TDataSet& d) { d.Post(); }, dsBrowse, "", "not in edit or insert mode"},
        {"Cancel an edit", dsEdit, [](TDataSet& d) { d.Cancel(); }, dsBrowse, "BeforeCancel UpdateState RecordChange AfterCancel", ""},
        {"Cancel an insert", dsInsert, [](TDataSet& d) { d.Cancel(); }, dsBrowse,
         "BeforeCancel UpdateState DataSetChange AfterCancel", ""},
        {"Cancel in browse", dsBrowse, [](TDataSet& d) { d.Cancel(); }, dsBrowse, "", ""},
        {"Delete", dsBrowse, [](TDataSet& d) { d.Delete(); }, dsBrowse, "BeforeDelete DataSetChange AfterDelete", ""},
        {"Delete while inserting cancels", dsInsert, [](TDataSet& d) { d.Delete(); }, dsBrowse,
         "BeforeCancel UpdateState DataSetChange AfterCancel", ""},
        {"Next while editing posts", dsEdit, [](TDataSet& d) { d.Next(); }, dsBrowse,
         "BeforePost UpdateState RecordChange AfterPost Scroll", ""},
        {"Close while editing cancels", dsEdit, [](TDataSet& d) { d.Close(); }, dsInactive,
         "BeforeCancel UpdateState RecordChange AfterCancel BeforeClose DataSetChange AfterClose", ""},
        {"Refresh while editing cancels", dsEdit, [](TDataSet& d) { d.Refresh(); }, dsBrowse,
         "BeforeCancel UpdateState RecordChange AfterCancel DataSetChange", ""},
        {"Post refused by BeforePost", dsEdit,
         [](TDataSet& d) {
             // Replaces the recording handler that RecordEvents set, so a refused post logs no
             // events at all.
             d.BeforePost = [](TDataSet*) { throw EDatabaseError("not now"); };
             d.Post();
         },
         dsEdit, "", "not now"},
        {"Edit refused by BeforeEdit", dsBrowse,
         [](TDataSet& d) {
             d.BeforeEdit = [](TDataSet*) { throw EDatabaseError("no editing"); };
             d.Edit();
         },
         dsBrowse, "", "no editing"},
    };
    // Close then Open puts every case back on the first row in browse with no pending changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.Close();
        ds.Open();
        if (c.before == dsEdit) {
            ds.Edit();
            Field("NAME")->SetAsString("changed");
        } else if (c.before == dsInsert) {
            ds.Insert();
        }
        // Clears what the setup's Edit or Insert logged, so only the operation's events are
        // compared.
        log.clear();
        // Installed after the setup, so the setup's own BeforeEdit or BeforeInsert are never
        // recorded.
        RecordEvents();
        std::string error;
        try {
            c.operation(ds);
        } catch (const EDatabaseError& e) {
            error = e.what();
        }
        EXPECT_STREQ(StateName(ds.State()), StateName(c.after));
        EXPECT_EQ(Joined(log), c.events);
        // An empty expected message demands no error; otherwise the caught message must contain
        // it, and it is printed on failure.
        if (*c.error == 0)
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Removes the throwing handlers that cases installed; the next case's setup calls Edit
        // before RecordEvents runs again, so a leftover BeforeEdit would throw there.
        ds.BeforePost = nullptr;
        ds.BeforeEdit = nullptr;
        ds.BeforeClose = ds.AfterClose = nullptr;
        // Drops any edit or insert the case left open; in browse Cancel does nothing, as the
        // "Cancel in browse" case shows.
        if (ds.Active()) ds.Cancel();
    }
}

// The setter changes only the edit buffer; the stored row changes at Post, and a later Cancel
// restores the posted value.
TEST_F(EditingTest, PostWritesTheBufferBackAndIntoTheRow) {
    ds.Edit();
    Field("NAME")->SetAsString("uno");
    EXPECT_EQ(Field("NAME")->AsString(), "uno");  // the buffer shows
    EXPECT_EQ(Stored(0), "1|one|1.5");            // nothing written yet
    EXPECT_TRUE(ds.Modified());
    ds.Post();
    EXPECT_EQ(Stored(0), "1|uno|1.5");
    EXPECT_EQ(Field("NAME")->AsString(), "uno");
    EXPECT_FALSE(ds.Modified());

    ds.Edit();
    Field("NAME")->SetAsString("lost");
    ds.Cancel();
    EXPECT_EQ(Field("NAME")->AsString(), "uno");
    EXPECT_EQ(Stored(0), "1|uno|1.5");
}

TEST_F(EditingTest, InsertPutsTheRecordAtTheCursorAppendAfterTheLast) {
    // RecNo is 1-based here: after one Next the cursor is on record 2.
    ds.Next();  // on "two"
    ds.OnNewRecord = [](TDataSet* d) { d->FieldByName("AMOUNT")->SetAsFloat(9); };
    // Insert places the new record at the cursor, so it takes RecNo 2 and pushes "two" down to 3.
    ds.Insert();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Field("AMOUNT")->AsFloat(), 9);  // the default from OnNewRecord
    Field("ID")->SetAsInteger(10);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(Field("ID")->AsInteger(), 10);
    ds.Next();
    EXPECT_EQ(Field("NAME")->AsString(), "two");
    // Append goes after the last row whatever the cursor, so with four rows it becomes RecNo 5.
    ds.Append();
    Field("ID")->SetAsInteger(11);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.StoredRecordCount(), 5);
    // Opened again, the new records come once each (the stored order: appended last).
    ds.Close();
    ds.Open();
    std::vector<int> ids;
    for (; !ds.Eof(); ds.Next()) ids.push_back(Field("ID")->AsInteger());
    // After reopening, the stored order is shown, where both new records come after the original
    // three.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 10, 11}));
}

TEST_F(EditingTest, ARecordInsertedWhileReadingIsNotReadTwice) {
    // The cursor has not reached the stored end when the new record is stored there.
    ds.Insert();
    Field("ID")->SetAsInteger(7);
    ds.Post();
    std::vector<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(Field("ID")->AsInteger());
    // 7 appears once and first, then the three original ids.
    EXPECT_EQ(ids, (std::vector<int>{7, 1, 2, 3}));
}

TEST_F(EditingTest, DeleteRemovesTheRecordAndTheNextTakesItsPlace) {
    // The cursor moves to "two"; deleting it shows the next one, id 3.
    ds.Next();
    ds.Delete();
    EXPECT_EQ(Field("ID")->AsInteger(), 3);
    EXPECT_EQ(ds.StoredRecordCount(), 2);
    ds.Delete();
    // Deleting the last row moves the cursor back to the one before, id 1.
    EXPECT_EQ(Field("ID")->AsInteger(), 1);  // the last went: the one before
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    // Delete on an empty dataset is refused with EDatabaseError.
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    ds.Edit();  // an empty dataset: edits a new record
    EXPECT_EQ(ds.State(), dsInsert);
}

TEST_F(EditingTest, AFailingPostStopsTheMoveAndKeepsTheValues) {
    // Making NAME required and clearing it makes the post inside Next fail.
    Field("NAME")->SetRequired(true);
    ds.Edit();
    Field("NAME")->Clear();
    Field("AMOUNT")->SetAsFloat(4);
    try {
        ds.Next();
        FAIL() << "moved";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'NAME' must have a value");
    }
    // The failed post leaves the cursor on record 1, the state edit and the buffer intact, so the
    // user can correct and move on.
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(Field("AMOUNT")->AsFloat(), 4);
    Field("NAME")->SetAsString("back");
    ds.Next();
    // The second Next posts the corrected buffer: NAME "back" and AMOUNT 4 rendered as "4.0".
    EXPECT_EQ(Stored(0), "1|back|4.0");
}

TEST_F(EditingTest, AReadingMoveShowsTheEditBufferAndDoesNotPost) {
    ds.Edit();
    Field("NAME")->SetAsString("edited");
    // While controls are disabled, moving reads other rows without posting the edit.
    ds.DisableControls();  // as a grid reading its rows to paint them
    ds.Next();
    EXPECT_EQ(Field("NAME")->AsString(), "two");
    // Setters work only on the row being edited; on another row they throw.
    EXPECT_THROW(Field("NAME")->SetAsString("x"), EDatabaseError);  // not the record edited
    ds.Prior();
    // Coming back to the edited row shows the unposted buffer, and the stored row is still
    // "1|one|1.5".
    EXPECT_EQ(Field("NAME")->AsString(), "edited");
    ds.EnableControls();
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(Stored(0), "1|one|1.5");
}

TEST_F(EditingTest, ChangesAreRefusedWithTheFieldNamedAndNothingChanged) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void()> change;
        const char* message;
    };
    const Case cases[] = {
        {"not editing", [] {}, [this] { Field("NAME")->SetAsString("x"); },
         "Field 'NAME' cannot be modified: the dataset is not in edit or insert mode"},
        {"read-only field", [this] { Field("NAME")->SetReadOnly(true); ds.Edit(); },
         [this] { Field("NAME")->SetAsString("x"); }, "Field 'NAME' is read-only"},
        {"read-only field, Clear", [this] { Field("NAME")->SetReadOnly(true); ds.Edit(); },
         [this] { Field("NAME")->Clear(); }, "Field 'NAME' is read-only"},
        {"read-only field, SetText", [this] { Field("NAME")->SetReadOnly(true); ds.Edit(); },
         [this] { Field("NAME")->SetText("x"); }, "Field 'NAME' is read-only"},
        {"too long", [this] { ds.Edit(); }, [this] { Field("NAME")->SetAsString("eleven char"); },
         "Field 'NAME' cannot take a text of 11 characters: the column holds at most 10"},
    };
    // Each case starts from a reopened dataset, so a read-only flag or edit state from the
    // previous one does not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.Close();
        ds.Open();
        c.setUp();
        log.clear();
        try {
            c.change();
            // Reaching here means the change was accepted, which fails the case without stopping
            // the loop.
            ADD_FAILURE() << "taken";
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // After a refusal the field keeps "one" and no data event was sent, so nothing changed.
        EXPECT_EQ(Field("NAME")->AsString(), "one");
        EXPECT_EQ(Joined(log), "");  // no data event: nothing changed
        // Cleared before Cancel so the next case's field starts writable.
        Field("NAME")->SetReadOnly(false);
        ds.Cancel();
    }
}

TEST_F(EditingTest, ValidateSeesTheNewValueAndMayRefuseItChangeFollows) {
    std::vector<std::string> seen;
    // OnValidate sees the new value through AsString before it is kept; throwing refuses it and
    // keeps the old value.
    Field("NAME")->OnValidate = [&](TField* f) {
        seen.push_back("validate " + f->AsString());
        if (f->AsString() == "bad") throw EDatabaseError("bad name");
    };
    Field("NAME")->OnChange = [&](TField* f) { seen.push_back("change " + f->AsString()); };
    ds.Edit();
    Field("NAME")->SetAsString("good");
    EXPECT_THROW(Field("NAME")->SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(Field("NAME")->AsString(), "good");
    // OnChange runs only after a value passed validation, so "bad" is validated but never reported
    // as a change.
    EXPECT_EQ(Joined(seen), "validate good change good validate bad");
}

// Every setter on every kind: the value it leaves, or the error it raises (the field keeps
// its value then).
TEST(FieldSetters, ConversionsByKind) {
    struct Case {
        TFieldType type;
        int size;
        std::function<void(TField&)> set;
        std::string asString;  // after; or the error message
        bool error;
    };
    // Reset before the cases, which rely on the default separators and date order.
    FormatSettings = TFormatSettings{};  // decimal ',' thousands '.', dates dd.mm.yyyy
    // Examples: SetText("1.234") on an integer gives 1234, because '.' is the thousands separator
    // here; SetAsFloat(3.5) is refused since 3.5 has a fractional part; 2023-02-29 fails because
    // 2023 has no 29 February.
    const Case cases[] = {
        {ftInteger, 0, [](TField& f) { f.SetAsString(" 42 "); }, "42", false},
        {ftInteger, 0, [](TField& f) { f.SetAsString("4x2"); }, "Field 'F': '4x2' is not a valid integer value", true},
        {ftInteger, 0, [](TField& f) { f.SetAsFloat(3.5); }, "Field 'F': '3.5' is not a valid integer value", true},
        {ftInteger, 0, [](TField& f) { f.SetAsFloat(3); }, "3", false},
        {ftInteger, 0, [](TField& f) { f.SetAsBoolean(true); }, "1", false},
        {ftInteger, 0, [](TField& f) { f.SetText("1.234"); }, "1234", false},
        {ftSmallint, 0, [](TField& f) { f.SetAsInteger(40000); }, "Field 'F' cannot take 40000: the column holds -32768 to 32767", true},
        {ftWord, 0, [](TField& f) { f.SetAsInteger(-1); }, "Field 'F' cannot take -1: the column holds 0 to 65535", true},
        {ftFloat, 0, [](TField& f) { f.SetText("1.234,5"); }, "1234.5", false},
        {ftFloat, 0, [](TField& f) { f.SetAsString("1e3"); }, "1000", false},
        {ftFloat, 0, [](TField& f) { f.SetAsString("abc\x01"); }, "Field 'F': 'abc\\x01' is not a valid floating point value", true},
        {ftBCD, 2, [](TField& f) { f.SetAsString("12.25"); }, "12.25", false},
        {ftBoolean, 0, [](TField& f) { f.SetAsString("true"); }, "True", false},
        {ftBoolean, 0, [](TField& f) { f.SetText("0"); }, "False", false},
        {ftBoolean, 0, [](TField& f) { f.SetAsString("maybe"); }, "Field 'F': 'maybe' is not a valid boolean value", true},
        {ftDate, 0, [](TField& f) { f.SetText("31.12.2024"); }, "2024-12-31", false},
        {ftDate, 0, [](TField& f) { f.SetAsString("2024-02-29"); }, "2024-02-29", false},
        {ftDate, 0, [](TField& f) { f.SetAsString("2023-02-29"); }, "Field 'F': '2023-02-29' is not a valid date and time value", true},
        {ftDateTime, 0, [](TField& f) { f.SetAsDateTime(EncodeDate(2024, 5, 1) + EncodeTime(12, 30, 0, 0)); }, "2024-05-01 12:30:00", false},
        {ftTime, 0, [](TField& f) { f.SetText("18:05:09"); }, "18:05:09", false},
        {ftString, 5, [](TField& f) { f.SetAsInteger(12345); }, "12345", false},
        {ftString, 5, [](TField& f) { f.SetAsFloat(0.5); }, "0.5", false},
        {ftString, 5, [](TField& f) { f.SetText(""); }, "", false},
        {ftMemo, 0, [](TField& f) { f.SetAsString(std::string("a\0b", 3)); }, std::string("a\0b", 3), false},
    };
    // Each case gets its own dataset with one null row, so an error case can check that the field
    // is still null.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(FieldTypeName(c.type)) + " -> " + c.asString);
        TMemDataSet ds(nullptr);
        ds.AddFieldDef("F", c.type, c.size);
        ds.AppendRecord({Null});
        ds.Open();
        ds.Edit();
        TField& f = *ds.Fields(0);
        try {
            c.set(f);
            EXPECT_FALSE(c.error);
            EXPECT_EQ(f.AsString(), c.asString);
        } catch (const Exception& e) {
            EXPECT_TRUE(c.error) << e.what();
            EXPECT_EQ(e.what(), c.asString);
            // A refused value must leave the field at its starting null.
            EXPECT_TRUE(f.IsNull());
        }
    }
}

TEST(FieldSetters, EditTextFollowsEditFormatAndTheFormatSettings) {
    FormatSettings = TFormatSettings{};
    TMemDataSet ds(nullptr);
    ds.AddFieldDef("PRICE", ftFloat);
    ds.AddFieldDef("DAY", ftDate);
    ds.AppendRecord({1234.5, std::string("2024-03-01")});
    ds.Open();
    // The edit format setter belongs to TNumericField, so the field is cast to it.
    auto* price = dynamic_cast<TNumericField*>(ds.FieldByName("PRICE"));
    // Without an edit format, Text shows the number with the decimal comma.
    EXPECT_EQ(price->Text(), "1234,5");
    price->SetEditFormat("#,##0.00");
    // "#,##0.00" adds the thousands dot and two decimals, so 1234.5 shows as "1.234,50".
    EXPECT_EQ(price->Text(), "1.234,50");
    ds.Edit();
    // Parsing what Text shows gives back 1234.5, so the edit format and the parser agree.
    price->SetText(price->Text());  // what the edit shows reads back to the same number
    EXPECT_EQ(price->AsFloat(), 1234.5);
    EXPECT_EQ(ds.FieldByName("DAY")->Text(), "01.03.2024");
    // Blank text clears the field to null rather than failing to parse.
    price->SetText("  ");
    EXPECT_TRUE(price->IsNull());
}

TEST(FieldSetters, ADatasetWithoutWriteBackRefusesWithItsReason) {
    // A dataset whose source has no writer.
    class TReadOnlySet : public TDataSet {
    public:
        using TDataSet::TDataSet;

    protected:
        // Opens a cursor that yields one row with N = 1; nothing is provided for writing rows
        // back.
        std::unique_ptr<TDataCursor> OpenCursor() override {
            struct TOne : TDataCursor {
                bool done = false;
                bool Fetch(std::span<TFieldValue> row) override {
                    if (done) return false;
                    row[0] = 1LL;
                    // The assignment marks the cursor done and returns true, so the second Fetch
                    // returns false and ends the data after one row.
                    return done = true;
                }
            };
            auto cursor = std::make_unique<TOne>();
            cursor->FieldDefs.push_back(TFieldDef{"N", ftInteger});
            return cursor;
        }
    } ds(nullptr);
    ds.Open();
    // With no way to write back, the dataset reports itself read-only and gives the reason as
    // text.
    EXPECT_FALSE(ds.CanModify());
    EXPECT_EQ(ds.CannotModifyReason(), "the dataset has no way to write its records back");
    try {
        // Edit is refused with the reason appended to the message, and the state stays browse.
        ds.Edit();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot modify a read-only dataset: the dataset has no way to write its records back");
    }
    EXPECT_EQ(ds.State(), dsBrowse);
    // The field follows its dataset and reports that it cannot be modified either.
    EXPECT_FALSE(ds.Fields(0)->CanModify());
}

}  // namespace
