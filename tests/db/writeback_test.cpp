// Editing datasets on SQLite and on PostgreSQL: updates, inserts and deletes by key, read
// back through a second connection; conflicts; read-only datasets and fields; values the
// columns cannot hold; values stored exactly; transactions; the lazy cursor.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/pg_server.h"
#include "support/temp_drive.h"
#include "db/db.h"
#include "db/dbtables.h"
#include "db/pgsql.h"

namespace {

using namespace vcl;

enum class TEngine { SQLite, PostgreSQL };

// Each test runs once per engine; db makes the changes and other is a second connection that reads
// them back, so a change counts only once it is stored.
class WriteBackTest : public ::testing::TestWithParam<TEngine> {
protected:
    void SetUp() override {
        if (GetParam() == TEngine::SQLite) {
            // The SQLite file sits at a fixed path, so its folder must exist before the database
            // is opened.
            ASSERT_TRUE(ForceDirectories("C:\\DATA"));
            name_ = "C:\\DATA\\SHOP.DB";
            db = std::make_unique<TDatabase>(nullptr, name_);
            // Readers and a writer side by side, as several users of one file work.
            db->ExecSQL("PRAGMA journal_mode=WAL");
        } else {
            const std::string server = testing_support::PgServer();
            SPALTWERK_REQUIRE_PG_SERVER(server);
            schema_ = testing_support::PgUniqueName("writeback");
            TDatabase(nullptr, server).ExecSQL("CREATE SCHEMA " + schema_);
            name_ = testing_support::PgSearchPath(server, schema_);
            db = std::make_unique<TDatabase>(nullptr, name_);
        }
        // Opened after db has created the file or the schema, on the same name.
        other = std::make_unique<TDatabase>(nullptr, name_);
        // SERIAL on PostgreSQL and INTEGER PRIMARY KEY on SQLite both let the database make the
        // key, so the three rows below get ids 1, 2 and 3 and an appended row gets 4.
        db->ExecSQL(std::string("CREATE TABLE customers(id ") + (Pg() ? "SERIAL" : "INTEGER") +
                    " PRIMARY KEY, name VARCHAR(20) NOT NULL, city VARCHAR(20) DEFAULT 'Berlin', turnover " +
                    "NUMERIC(10,2), note " + (Pg() ? "BYTEA" : "BLOB") + ")");
        // Weber's city is NULL on purpose, so the 'Berlin' default shows only on rows inserted
        // without a city.
        db->ExecSQL("INSERT INTO customers(name, city, turnover) VALUES ('Meier', 'Hamburg', 1200.5), "
                    "('Schulz', 'Bonn', 80), ('Weber', NULL, NULL)");
    }

    void TearDown() override {
        // Both connections are closed before the schema is dropped; on SQLite schema_ stays empty
        // and nothing is dropped.
        other.reset();
        db.reset();
        if (!schema_.empty()) TDatabase(nullptr, testing_support::PgServer()).ExecSQL("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }

    bool Pg() const { return GetParam() == TEngine::PostgreSQL; }

    std::unique_ptr<TTable> Table(const std::string& name) {
        auto t = std::make_unique<TTable>(nullptr);
        t->SetDatabase(db.get());
        t->SetTableName(name);
        return t;
    }

    std::unique_ptr<TQuery> Query(TDatabase& database, const std::string& sql) {
        auto q = std::make_unique<TQuery>(nullptr);
        q->SetDatabase(&database);
        q->SetSQL(sql);
        return q;
    }

    // The rows as the second connection sees them: "id name city turnover", one a line.
    std::string Seen(const std::string& where = "") {
        // The where text goes before ORDER BY; each row becomes one line with NULL shown as "-",
        // for example "3 Weber - -".
        auto q = Query(*other, "SELECT id, name, city, turnover FROM customers " + where + " ORDER BY id");
        q->Open();
        std::string text;
        for (; !q->Eof(); q->Next()) {
            for (int i = 0; i < q->FieldCount(); ++i) text += (i ? " " : "") + (q->Fields(i)->IsNull() ? "-" : q->Fields(i)->AsString());
            text += "\n";
        }
        return text;
    }

    testing_support::TempDrive root_;
    std::string name_, schema_;
    std::unique_ptr<TDatabase> db, other;
};

// The lambda names each instance, so the test names read SQLite or PostgreSQL rather than an
// index.
INSTANTIATE_TEST_SUITE_P(Engines, WriteBackTest, ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return info.param == TEngine::SQLite ? "SQLite" : "PostgreSQL"; });

TEST_P(WriteBackTest, UpdateInsertAndDeleteReachASecondConnection) {
    auto t = Table("customers");
    t->Open();
    ASSERT_TRUE(t->CanModify()) << t->CannotModifyReason();
    t->Edit();
    t->FieldByName("name")->SetAsString("Meyer");
    t->FieldByName("turnover")->SetAsFloat(1500);
    t->Post();
    EXPECT_EQ(Seen("WHERE id = 1"), "1 Meyer Hamburg 1500\n");

    t->Append();
    t->FieldByName("name")->SetAsString("Neumann");
    t->Post();
    // The key the database made and the default it filled in are read back.
    EXPECT_EQ(t->FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(t->FieldByName("city")->AsString(), "Berlin");
    EXPECT_EQ(Seen("WHERE id = 4"), "4 Neumann Berlin -\n");

    t->First();
    t->Next();
    // First then Next reach Schulz, id 2; after the delete the cursor shows the row that followed,
    // Weber.
    t->Delete();
    EXPECT_EQ(t->FieldByName("name")->AsString(), "Weber");
    EXPECT_EQ(Seen("WHERE id = 2"), "");
}

TEST_P(WriteBackTest, AConflictKeepsTheUsersValues) {
    auto t = Query(*db, "SELECT * FROM customers ORDER BY id");
    t->Open();
    t->Edit();
    t->FieldByName("city")->SetAsString("Kiel");
    // The literal is split after \xFC because a hex escape would also take the hex digits b, e and
    // c that follow it.
    other->ExecSQL("UPDATE customers SET city = 'L\xFC" "beck' WHERE id = 1");
    try {
        // Post finds the row's city no longer as it was read and refuses to overwrite it.
        t->Post();
        FAIL() << "posted over another user's change";
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "The record was changed by another user");
    }
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_EQ(t->FieldByName("city")->AsString(), "Kiel");
    EXPECT_EQ(Seen("WHERE id = 1"), "1 Meier L\xFC" "beck 1200.5\n");
    // A change of another column of the same row goes through: only the columns changed
    // are compared.
    t->Cancel();
    t->Refresh();
    EXPECT_EQ(t->FieldByName("city")->AsString(), "L\xFC" "beck");
    // Only turnover changes here; the post compares just city, which still matches, and turnover
    // keeps the other user's 1.
    other->ExecSQL("UPDATE customers SET turnover = 1 WHERE id = 1");
    t->Edit();
    t->FieldByName("city")->SetAsString("Kiel");
    t->Post();
    EXPECT_EQ(Seen("WHERE id = 1"), "1 Meier Kiel 1\n");
    // A row deleted meanwhile.
    other->ExecSQL("DELETE FROM customers WHERE id = 2");
    t->Next();
    // Row 2 is gone from the table but still shown by the dataset; the delete finds nothing and
    // raises, and the row stays shown.
    EXPECT_THROW(t->Delete(), EDatabaseError);
    EXPECT_EQ(t->FieldByName("name")->AsString(), "Schulz");
}

TEST_P(WriteBackTest, WhatCannotBeEditedSaysWhy) {
    db->ExecSQL("CREATE TABLE log(at VARCHAR(10), what VARCHAR(10))");
    db->ExecSQL("INSERT INTO log VALUES ('08:00', 'start')");
    struct Case {
        const char* sql;  // a query, or a table name after "table "
        const char* reason;
    };
    const std::string noKeyReason = Pg() ? "the table " : "";
    // An empty reason means the dataset must be editable; otherwise the reason text must appear
    // both in CannotModifyReason and in the error of Edit.
    const Case cases[] = {
        {"SELECT id, name FROM customers", ""},
        {"SELECT name, id FROM customers WHERE city IS NOT NULL", ""},
        {"SELECT name FROM customers", "the key column"},
        {"SELECT id, upper(name) AS u FROM customers", "the column 'u' is computed, not read from a table"},
        {"SELECT c.id, l.what FROM customers c, log l", "the rows come from more than one table"},
        {"SELECT id, name, name FROM customers", "is read twice"},
        {"table log", Pg() ? "has no primary key" : ""},  // SQLite: by its rowid
        {"SELECT at, what FROM log", "has no primary key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::unique_ptr<TDBDataSet> ds;
        // The table name follows the six characters of "table ".
        if (std::string_view(c.sql).starts_with("table "))
            ds = Table(c.sql + 6);
        else
            ds = Query(*db, c.sql);
        ds->Open();
        EXPECT_EQ(ds->CanModify(), *c.reason == 0);
        if (*c.reason == 0) {
            EXPECT_EQ(ds->CannotModifyReason(), "");
            continue;
        }
        EXPECT_NE(ds->CannotModifyReason().find(c.reason), std::string::npos) << ds->CannotModifyReason();
        try {
            ds->Edit();
            ADD_FAILURE() << "edited";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // Insert and Delete are refused for the same reason, and none of the three calls may leave
        // browse state.
        EXPECT_THROW(ds->Insert(), EDatabaseError);
        EXPECT_THROW(ds->Delete(), EDatabaseError);
        EXPECT_EQ(ds->State(), dsBrowse);
    }
}

TEST_P(WriteBackTest, ATableWithoutKeyOnSQLiteIsEditedByItsRowid) {
    if (Pg()) GTEST_SKIP() << "PostgreSQL tables without a primary key are read-only (above)";
    db->ExecSQL("CREATE TABLE log(at VARCHAR(10), what VARCHAR(10))");
    // The two rows are identical, so only their rowids tell them apart.
    db->ExecSQL("INSERT INTO log VALUES ('08:00', 'start'), ('08:00', 'start')");  // twins
    auto t = Table("log");
    t->Open();
    EXPECT_EQ(t->FieldCount(), 2);  // the rowid is no field
    t->Next();
    t->Edit();
    t->FieldByName("what")->SetAsString("stop");
    t->Post();  // only the second twin changes
    // Ordered by rowid, the first twin keeps "start" and the second reads "stop".
    auto q = Query(*other, "SELECT group_concat(what, ',') AS w FROM (SELECT what FROM log ORDER BY rowid)");
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), "start,stop");
}

TEST_P(WriteBackTest, ReadOnlyFieldsAndValuesTheColumnCannotHoldAreRefusedBeforeSending) {
    auto t = Table("customers");
    t->Open();
    // Marking the field read-only makes SetAsString refuse it even though the dataset is in edit
    // state.
    t->FieldByName("city")->SetReadOnly(true);
    t->Edit();
    EXPECT_THROW(t->FieldByName("city")->SetAsString("Kiel"), EDatabaseError);
    try {
        t->FieldByName("name")->SetAsString("A name of twenty-one!");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'name' cannot take a text of 21 characters: the column holds at most 20");
    }
    try {
        // NUMERIC(10,2) leaves 10 - 2 = 8 digits before the point, and 123456789 has 9.
        t->FieldByName("turnover")->SetAsFloat(123456789);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'turnover' cannot take 123456789: the column holds 8 digits before the point");
    }
    if (Pg()) {
        // On PostgreSQL SERIAL is a 32-bit integer and 3000000000 exceeds 2147483647; SQLite's
        // INTEGER column takes 64 bits, so it has no such limit.
        EXPECT_THROW(t->FieldByName("id")->SetAsLargeInt(3000000000LL), EDatabaseError);
    }
    // With name cleared, the NOT NULL check happens at Post, before anything is sent.
    t->FieldByName("name")->Clear();
    try {
        t->Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'name' must have a value");  // NOT NULL without a default
    }
    t->Cancel();
    // After Cancel the second connection still sees the row as set up, so none of the refused
    // values reached the database.
    EXPECT_EQ(Seen("WHERE id = 1"), "1 Meier Hamburg 1200.5\n");
}

TEST_P(WriteBackTest, ValuesAreStoredExactlyNeverAsSqlText) {
    auto t = Table("customers");
    t->Open();
    // Quotes, a semicolon and SQL words; stored as text, they must come back unchanged.
    const std::string name = "O'Brien\"; DROP";
    // Eight bytes: a leading zero byte, then quotes, a comment marker and 0xFF, which only binary
    // storage returns intact.
    const std::string note = std::string("\0a'\";--\xFF", 8);
    t->Edit();
    t->FieldByName("name")->SetAsString(name);
    t->FieldByName("note")->SetAsString(note);
    t->Post();
    if (!Pg()) {  // SQLite text keeps a zero byte; PostgreSQL text refuses one (bytea above)
        t->Edit();
        t->FieldByName("city")->SetAsString(std::string("a\0b", 3));
        t->Post();
    }
    auto q = Query(*other, "SELECT name, note, city FROM customers WHERE id = 1");
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), name);
    EXPECT_EQ(q->Fields(1)->AsString(), note);
    if (!Pg()) {
        EXPECT_EQ(q->Fields(2)->AsString(), std::string("a\0b", 3));
    }
    // "DROP" is found because it is stored in Meier's name; Seen reading the table at all shows
    // the statement ran as data.
    EXPECT_EQ(Seen().find("DROP") != std::string::npos, true);  // the table is still there
}

TEST_P(WriteBackTest, PostsInATransactionCommitOrRollBackTogether) {
    auto t = Table("customers");
    t->Open();
    db->StartTransaction();
    t->Edit();
    t->FieldByName("city")->SetAsString("Kiel");
    t->Post();
    t->Next();
    t->Delete();
    // Rollback undoes both the edit and the delete, so the second connection sees all three
    // original rows.
    db->Rollback();
    EXPECT_EQ(Seen(), "1 Meier Hamburg 1200.5\n2 Schulz Bonn 80\n3 Weber - -\n");
    EXPECT_EQ(t->RecNo(), 2);  // read again: the undone post and delete show no more
    t->First();
    EXPECT_EQ(t->FieldByName("city")->AsString(), "Hamburg");
    db->StartTransaction();
    t->First();
    t->Edit();
    t->FieldByName("city")->SetAsString("Kiel");
    t->Post();
    t->Append();
    t->FieldByName("name")->SetAsString("Neu");
    t->Post();
    // The committed rows show together; the appended row got id 4 and the 'Berlin' default.
    db->Commit();
    EXPECT_EQ(Seen(), "1 Meier Kiel 1200.5\n2 Schulz Bonn 80\n3 Weber - -\n4 Neu Berlin -\n");
}

TEST_P(WriteBackTest, TheLazyCursorReadsOnWithTheRowsChangedInPlace) {
    db->ExecSQL("DELETE FROM customers");
    db->StartTransaction();
    // One prepared statement is rebound and run 500 times within a single transaction.
    TSQLStatement insert(*db, "INSERT INTO customers(id, name) VALUES (?, ?)");
    for (int i = 1; i <= 500; ++i) {
        insert.BindInteger(1, i);
        insert.BindText(2, "c" + std::to_string(i));
        insert.ExecSQL();
    }
    db->Commit();
    // Explicit ids do not advance PostgreSQL's sequence, so it is set to 500 and the next SERIAL
    // key is 501, not 1.
    if (Pg()) db->ExecSQL("SELECT setval('customers_id_seq', 500)");
    auto t = Table("customers");
    // Open reads only the first batch; the edits below happen while the rest of the 500 rows are
    // still unread.
    t->Open();
    t->Edit();
    t->FieldByName("name")->SetAsString("first");
    t->Post();
    t->Insert();  // before the first
    t->FieldByName("name")->SetAsString("new");
    t->Post();
    EXPECT_EQ(t->RecNo(), 1);
    t->Next();
    t->Next();
    // After the insert the order is new, first, c2, so two steps from row 1 reach c2.
    t->Delete();  // c2
    std::vector<std::string> names;
    for (t->First(); !t->Eof(); t->Next()) names.push_back(t->FieldByName("name")->AsString());
    // 501 stored rows minus the one deleted leave 500, and the inserted row must appear once
    // although the cursor has yet to read the table's remaining rows.
    ASSERT_EQ(names.size(), 500u);  // 500 + 1 - 1, none read twice
    EXPECT_EQ(names[0], "new");
    EXPECT_EQ(names[1], "first");
    EXPECT_EQ(names[2], "c3");
    EXPECT_EQ(names[499], "c500");
}

TEST_P(WriteBackTest, ARowInsertedUnderATextKeyIsNotReadASecondTime) {
    db->ExecSQL("CREATE TABLE codes(code VARCHAR(10) PRIMARY KEY, name VARCHAR(20))");
    db->StartTransaction();
    TSQLStatement insert(*db, "INSERT INTO codes(code, name) VALUES (?, ?)");
    for (int i = 1; i <= 300; ++i) {
        insert.BindText(1, "k" + std::to_string(1000 + i));
        insert.BindText(2, "n" + std::to_string(i));
        insert.ExecSQL();
    }
    db->Commit();
    auto t = Table("codes");
    t->Open();  // one screen read, the rest still to come
    t->Insert();
    // As text, "k9999" sorts after every key from k1001 to k1300, so the cursor meets this row
    // again at the table's end.
    t->FieldByName("code")->SetAsString("k9999");
    t->FieldByName("name")->SetAsString("new");
    t->Post();
    EXPECT_EQ(t->FieldByName("code")->AsString(), "k9999");
    int rows = 0, inserted = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        ++rows;
        if (t->FieldByName("code")->AsString() == "k9999") ++inserted;
    }
    EXPECT_EQ(rows, 301);  // the stored row, read at the table's end, is the one already shown
    EXPECT_EQ(inserted, 1);
}

}  // namespace
