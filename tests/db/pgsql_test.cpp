// Datasets on PostgreSQL: field classes from the server's column types, rows read in
// batches as the cursor moves, and the errors of a refused or lost connection or of a
// statement failing halfway through its rows.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/socket.h>

#include <functional>

#include <memory>
#include <string>

#include "support/pg_server.h"
#include "db/db.h"
#include "db/dbtables.h"
#include "db/pgsql.h"

namespace {

using namespace vcl;

class PgTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testing_support::PgServer();
        // TearDown treats an empty schema_ as "no schema was made" and returns at once, so schema_
        // must stay empty until the server check here has passed.
        SPALTWERK_REQUIRE_PG_SERVER(server_);
        schema_ = testing_support::PgUniqueName("pgtest");
        // A temporary TDatabase on the plain server connection creates the schema and is destroyed
        // at the end of the statement; only db below works inside the schema.
        TDatabase(nullptr, server_).ExecSQL("CREATE SCHEMA " + schema_);
        // Connection() puts the schema on the search path, so every unqualified table a test
        // creates or reads lands in this test's own schema.
        db = std::make_unique<TDatabase>(nullptr, Connection());
    }

    void TearDown() override {
        if (schema_.empty()) return;
        // The test's own session, with any cursor or transaction still open in it, is closed
        // before the drop, so no lock it holds can keep DROP SCHEMA waiting.
        db.reset();
        TDatabase(nullptr, server_).ExecSQL("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }

    // Each call yields the same connection string, and every TDatabase built from it is a separate
    // session on the same schema, as the watcher and the lost connections below need.
    std::string Connection() const { return testing_support::PgSearchPath(server_, schema_); }

    // The query comes back unopened and bound to the given database, which must outlive it.
    std::unique_ptr<TQuery> Query(TDatabase& database, const std::string& sql) {
        auto q = std::make_unique<TQuery>(nullptr);
        q->SetDatabase(&database);
        q->SetSQL(sql);
        return q;
    }

    // Reads column 0 of the first row as long long; std::get throws std::bad_variant_access if
    // that column holds another type, and a result without rows raises EDatabaseError.
    long long Scalar(TDatabase& database, const std::string& sql) {
        TSQLStatement statement(database, sql);
        if (!statement.Step()) throw EDatabaseError("no row");
        return std::get<long long>(statement.Column(0));
    }

    // Fills a table nums with one column n holding 1 to count, for tests that need more rows than
    // one batch.
    void MakeNumbers(int count) {
        db->ExecSQL("CREATE TABLE nums AS SELECT n FROM generate_series(1, " + std::to_string(count) + ") AS n");
    }

    std::string server_, schema_;
    std::unique_ptr<TDatabase> db;
};

TEST_F(PgTest, FieldClassesFromTheServersColumnTypes) {
    struct Case {
        const char* declared;
        const char* literal;
        const char* className;
        int size;
        int precision;  // of a TBCDField
        const char* text;  // AsString
    };
    const Case cases[] = {
        {"SERIAL", "DEFAULT", "TAutoIncField", 0, 0, "1"},
        {"BIGINT GENERATED ALWAYS AS IDENTITY", "DEFAULT", "TAutoIncField", 0, 0, "1"},
        {"SMALLINT", "-32768", "TSmallintField", 0, 0, "-32768"},
        {"INTEGER", "2147483647", "TIntegerField", 0, 0, "2147483647"},
        {"BIGINT", "-9223372036854775808", "TIntegerField", 0, 0, "-9223372036854775808"},
        {"NUMERIC(10,2)", "12345678.91", "TBCDField", 2, 10, "12345678.91"},
        {"NUMERIC", "7", "TBCDField", 0, 18, "7"},
        {"MONEY", "-1234.5", "TCurrencyField", 0, 0, "-1234.5"},
        {"REAL", "0.5", "TFloatField", 0, 0, "0.5"},
        {"DOUBLE PRECISION", "1e300", "TFloatField", 0, 0, "1e+300"},
        {"BOOLEAN", "true", "TBooleanField", 0, 0, "True"},
        {"DATE", "'2024-02-29'", "TDateField", 0, 0, "2024-02-29"},
        {"TIME", "'18:30:15.25'", "TTimeField", 0, 0, "18:30:15.250"},
        {"TIMESTAMP", "'2023-12-24 18:30:00'", "TDateTimeField", 0, 0, "2023-12-24 18:30:00"},
        {"TIMESTAMPTZ", "'2023-12-24 18:30:00+00'", "TDateTimeField", 0, 0, "2023-12-24 18:30:00"},
        {"CHAR(5)", "'ab'", "TStringField", 5, 0, "ab   "},
        {"VARCHAR(30)", "'B\xE4r'", "TStringField", 30, 0, "B\xE4r"},
        {"VARCHAR", "'x'", "TStringField", 255, 0, "x"},
        {"TEXT", "'long'", "TStringField", 255, 0, "long"},
        {"BYTEA", "'\\x00ff'", "TBlobField", 0, 0, ""},  // two bytes, checked below
        {"UUID", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "TStringField", 255, 0, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
    };
    // The time zone is set first so the TIMESTAMPTZ literal written at +00 reads back as 18:30:00,
    // independent of the server's default zone.
    std::string create = "SET TIME ZONE 'UTC'; CREATE TABLE kinds(", values;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Columns are named by index: i = 0 gives "c0 SERIAL", i = 1 gives ", c1 BIGINT GENERATED
        // ALWAYS AS IDENTITY", so cases[i] checks Fields(i) and c7 is the MONEY column.
        create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].declared;
        values += std::string(i ? ", " : "") + cases[i].literal;
    }
    db->ExecSQL(create + ")");
    // OVERRIDING SYSTEM VALUE lets one INSERT cover the GENERATED ALWAYS identity column; DEFAULT
    // still takes the generated value there, so both key columns read 1.
    db->ExecSQL("INSERT INTO kinds OVERRIDING SYSTEM VALUE VALUES (" + values + ")");
    TTable t(nullptr);
    t.SetDatabase(db.get());
    t.SetTableName("kinds");
    t.Open();
    ASSERT_EQ(t.FieldCount(), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.declared);
        TField* f = t.Fields(static_cast<int>(i));
        EXPECT_STREQ(f->ClassName(), c.className);
        EXPECT_EQ(f->Size(), c.size);
        if (auto* bcd = dynamic_cast<TBCDField*>(f)) {
            EXPECT_EQ(bcd->Precision(), c.precision);
        }
        // A BYTEA value holds a zero byte, so it cannot sit in the const char* text column and is
        // compared as a two-byte string.
        if (std::string_view(c.declared) == "BYTEA")
            EXPECT_EQ(f->AsString(), std::string("\0\xFF", 2));
        else
            EXPECT_EQ(f->AsString(), c.text);
    }
    EXPECT_DOUBLE_EQ(t.FieldByName("c7")->AsFloat(), -1234.5);
    // AsFloat gives the plain amount, while the display text groups thousands and always shows two
    // decimals.
    EXPECT_EQ(t.FieldByName("c7")->DisplayText(), "-1.234,50");
    EXPECT_DOUBLE_EQ(t.FieldByName("c11")->AsDateTime(), EncodeDate(2024, 2, 29));
    // c4 holds the smallest 64-bit value: AsLargeInt reads it, and AsInteger must refuse it rather
    // than truncate.
    EXPECT_EQ(t.FieldByName("c4")->AsLargeInt(), INT64_MIN);
    EXPECT_THROW(t.FieldByName("c4")->AsInteger(), EConvertError);  // 64 bits do not fit 32
    // The same classes for a query's columns taken from the table.
    auto q = Query(*db, "SELECT c0, c5 * 2 AS twice FROM kinds");
    // c5 * 2 is computed on the server, yet it still comes back as NUMERIC: 12345678.91 times 2 is
    // 24691357.82, read through a TBCDField.
    q->Open();
    EXPECT_STREQ(q->Fields(0)->ClassName(), "TAutoIncField");
    EXPECT_STREQ(q->Fields(1)->ClassName(), "TBCDField");
    EXPECT_EQ(q->Fields(1)->AsFloat(), 24691357.82);
}

TEST_F(PgTest, AFirstScreenCostsOneBatchOfAMillionRows) {
    // The sequence counts every row the server has produced for the query, whether or not the
    // client has fetched it.
    db->ExecSQL("CREATE SEQUENCE produced; CREATE TABLE big AS SELECT n FROM generate_series(1, 1000000) AS n");
    auto q = Query(*db, "SELECT n, nextval('produced') AS p FROM big");
    q->Open();
    // 49 steps from the first row land on row 50.
    for (int i = 0; i < 49; ++i) q->Next();
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 50);
    // Sequences ignore transactions: another session sees how many rows the server made.
    TDatabase watcher(nullptr, Connection());
    // The watcher is another session, so last_value shows how far the server has run; at most 64
    // means the first batch holds no more than 64 rows.
    EXPECT_LE(Scalar(watcher, "SELECT last_value FROM produced"), 64);
    q->MoveBy(1000);
    // The bound allows batches of 64, 128, 256, 512 and 1024 rows, 1984 in all; four of them reach
    // only row 960, so reaching row 1050 may take the fifth.
    EXPECT_LE(Scalar(watcher, "SELECT last_value FROM produced"), 64 + 128 + 256 + 512 + 1024);
    EXPECT_EQ(q->FieldByName("n")->AsInteger(), 1050);
}

TEST_F(PgTest, AStatementFailingHalfwayIsAnErrorNotTheEnd) {
    MakeNumbers(300);
    // Row 150 divides by zero, so the server fails only after it has sent the rows before it.
    auto q = Query(*db, "SELECT 1000 / (n - 150) AS r FROM nums");
    q->Open();
    q->MoveBy(50);  // within the first batch
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            // From row 51 this move needs row 71, beyond the 64 rows of the first batch; the next
            // fetch runs into row 150 and fails.
            q->MoveBy(20);
            FAIL() << "no error";
        } catch (const EPGEngineError& e) {
            EXPECT_STREQ(e.what(), "division by zero");
            EXPECT_EQ(e.SQLState(), "22012");
        }
        // A second move must raise the same error again rather than report the end of the data.
        EXPECT_FALSE(q->Eof());
    }
    EXPECT_EQ(q->RecNo(), 64);  // the rows read before the error stay
    // RecordCount needs every row, so it meets the same error.
    EXPECT_THROW(q->RecordCount(), EPGEngineError);
    q->Prior();
    // Row 63 holds 1000 / (63 - 150) = 1000 / -87, which integer division truncates to -11 on the
    // server as in C++.
    EXPECT_EQ(q->Fields(0)->AsInteger(), 1000 / (63 - 150));
    // The connection is usable again.
    db->ExecSQL("INSERT INTO nums VALUES (0)");
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM nums"), 301);
}

TEST_F(PgTest, ALostConnectionIsAnErrorNotTheEnd) {
    MakeNumbers(1000);
    // The backend process id of db's own session, so the admin session can end that session alone.
    const long long pid = Scalar(*db, "SELECT pg_backend_pid()");
    auto q = Query(*db, "SELECT n FROM nums");
    q->Open();
    // Ten steps stay within the first batch; the kill only shows on the fetch that MoveBy(100)
    // needs.
    q->MoveBy(10);
    // What a server shutting down does to its sessions.
    TDatabase admin(nullptr, server_);
    EXPECT_EQ(Scalar(admin, "SELECT count(*) FROM pg_terminate_backend(" + std::to_string(pid) + ")"), 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            q->MoveBy(100);
            FAIL() << "read on after the connection was lost";
        } catch (const EPGEngineError& e) {
            const std::string state = e.SQLState();
            // 57P01 is PostgreSQL's admin_shutdown, sent to a terminated session, and 08006 its
            // connection_failure; which one arrives depends on whether the server's notice is read
            // before the socket closes.
            EXPECT_TRUE(state == "57P01" || state == "08006") << state << ": " << e.what();
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_FALSE(q->Eof());
    }
    // The connection itself is gone, not just the cursor.
    EXPECT_THROW(db->ExecSQL("SELECT 1"), EPGEngineError);
    EXPECT_THROW(q->RecordCount(), EPGEngineError);
    q->Close();
    db->Close();  // connects again on the next use
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM nums"), 1000);
}

TEST_F(PgTest, ARefusedConnectionNamesTheReason) {
    // Three ways to name a server that cannot be reached: keyword/value, URI, and a socket
    // directory that does not exist; connect_timeout=2 caps the wait at two seconds each.
    const char* unreachable[] = {"host=127.0.0.1 port=1 dbname=x connect_timeout=2",
                                 "postgresql://127.0.0.1:1/x?connect_timeout=2",
                                 "host=/nonexistent/socket/dir dbname=x"};
    for (const char* name : unreachable) {
        try {
            // The constructor connects at once, so a refusal throws during construction.
            TDatabase refused(nullptr, name);
            ADD_FAILURE() << "connected to " << name;
        } catch (const EPGEngineError& e) {
            EXPECT_EQ(e.SQLState(), "08001") << name;
            EXPECT_TRUE(std::string(e.what()).starts_with("Cannot connect to the PostgreSQL server: ")) << e.what();
        }
    }
    try {
        // Here the server is reachable and refuses only the database, so the message it sends
        // names the database.
        TDatabase wrong(nullptr, testing_support::PgDatabase(server_, "no_such_database"));
        ADD_FAILURE() << "connected to a missing database";
    } catch (const EPGEngineError& e) {
        EXPECT_NE(std::string(e.what()).find("\"no_such_database\" does not exist"), std::string::npos) << e.what();
    }
}

TEST_F(PgTest, ACommitOfAFailedTransactionIsNoSuccess) {
    MakeNumbers(3);
    db->StartTransaction();
    db->ExecSQL("DELETE FROM nums");
    // A statement failing inside a transaction puts it into PostgreSQL's aborted state, in which
    // the DELETE before it cannot be committed.
    EXPECT_THROW(db->ExecSQL("SELEC"), EPGEngineError);
    try {
        db->Commit();
        FAIL() << "committed";
    } catch (const EPGEngineError& e) {
        // 25P02 is PostgreSQL's in_failed_sql_transaction.
        EXPECT_EQ(e.SQLState(), "25P02");
    }
    EXPECT_FALSE(db->InTransaction());
    // The DELETE was undone, so all three rows remain.
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM nums"), 3);
}

TEST_F(PgTest, AFailingOpenLeavesOtherDatasetsReading) {
    MakeNumbers(500);
    auto reading = Query(*db, "SELECT n FROM nums ORDER BY n");
    reading->Open();
    // The failing query is a temporary destroyed at the end of this statement; its failed open
    // must not end the other query's open cursor.
    EXPECT_THROW(Query(*db, "SELECT nope FROM nums")->Open(), EPGEngineError);
    // MoveBy returns the number of rows actually moved, and 400 steps from row 1 reach the row
    // holding 401.
    EXPECT_EQ(reading->MoveBy(400), 400);
    EXPECT_EQ(reading->Fields(0)->AsInteger(), 401);
    db->StartTransaction();
    // In PostgreSQL an error in a transaction would otherwise fail every later statement with
    // 25P02, as shown above; here the DELETE and the commit must still succeed, leaving 500 - 1 =
    // 499 rows.
    EXPECT_THROW(Query(*db, "SELECT nope FROM nums")->Open(), EPGEngineError);
    db->ExecSQL("DELETE FROM nums WHERE n = 1");  // the transaction goes on
    db->Commit();
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM nums"), 499);
}

TEST(PgPlaceholderTest, QuestionMarksBecomeNumberedOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT ?, ?", "SELECT $1, $2"},
        {"SELECT ?2, ?, ?1", "SELECT $2, $3, $1"},
        {"SELECT '?', \"a?\", ?", "SELECT '?', \"a?\", $1"},
        {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1"},
        {"SELECT E'\\' ?', ?", "SELECT E'\\' ?', $1"},
        {"SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2"},
        {"SELECT /* ? */ ?", "SELECT /* ? */ $1"},
        {"SELECT $$ ? $$, $tag$ ? $tag$, ?", "SELECT $$ ? $$, $tag$ ? $tag$, $1"},
        {"SELECT $1, $2", "SELECT $1, $2"},
        {"SELECT a$b, ? FROM t$x", "SELECT a$b, $1 FROM t$x"},
    };
    for (const Case& c : cases) EXPECT_EQ(PgPlaceholders(c.sql), c.expected) << c.sql;
}

TEST(PgMappingTest, TheTableNamesEveryTypeOnce) {
    const auto rows = PgFieldTypeMappings();
    // At least 20 rows, the first for smallint, and none may map to ftUnknown.
    ASSERT_GE(rows.size(), 20u);
    EXPECT_EQ(rows.front().DeclaredType, "smallint");
    EXPECT_EQ(rows.front().ClassName, "TSmallintField");
    for (const auto& row : rows) EXPECT_NE(row.DataType, ftUnknown) << row.DeclaredType;
}

}  // namespace

namespace {

// Values the model cannot hold exactly are marked, refuse editing, and are left out of an
// update, so that saving another column of the row keeps them as they are.
TEST_F(PgTest, NothingIsWrittenBackAltered) {
    db->ExecSQL("CREATE TABLE alt(id INTEGER PRIMARY KEY, t TEXT, m MONEY, n NUMERIC(30,2), ts TIMESTAMPTZ, d DATE, "
                "ok TEXT)");
    // Each of t, m, n, ts and d holds a value the field model does not keep exactly: Unicode
    // escapes in text, a MONEY amount with 19 digits, a 22-digit NUMERIC, and a date before the
    // common era.
    db->ExecSQL("INSERT INTO alt VALUES (1, U&'\\4E2D\\6587 \\2713 \\03A9mega', 92233720368547758.07, "
                "12345678901234567890.12, '0044-03-15 12:00:00+00 BC', '0044-03-15 BC', 'plain')");
    // An md5 over the text of the five inexact columns changes if any one of them is rewritten; ok
    // is left out because the test changes it on purpose.
    const std::string fingerprint = "SELECT md5(t || m::text || n::text || ts::text || d::text) AS f FROM alt";
    // Each call opens a fresh query, so it reads what the server holds at that moment.
    auto Fingerprint = [&] {
        auto q = Query(*db, fingerprint);
        q->Open();
        return q->Fields(0)->AsString();
    };
    const std::string before = Fingerprint();
    auto t = std::make_unique<TTable>(nullptr);
    t->SetDatabase(db.get());
    t->SetTableName("alt");
    t->Open();
    t->Edit();
    for (const char* name : {"t", "m", "n", "ts", "d"}) {
        SCOPED_TRACE(name);
        TField* f = t->FieldByName(name);
        EXPECT_FALSE(f->IsExact());
        EXPECT_FALSE(f->CanModify());
        EXPECT_NE(f->CannotModifyReason().find("altered"), std::string::npos) << f->CannotModifyReason();
        try {
            f->SetAsString("1");
            ADD_FAILURE() << "changed";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("Field '" + std::string(name) + "' cannot be modified"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(t->FieldByName("ts")->AsString().substr(0, 4), "0044");
    EXPECT_NE(t->FieldByName("ts")->AsString().find("BC"), std::string::npos);  // the era shows
    EXPECT_TRUE(t->FieldByName("ok")->IsExact());
    t->FieldByName("ok")->SetAsString("changed");
    // The update leaves out the inexact columns, so the fingerprint read afterwards equals the one
    // read before.
    t->Post();
    EXPECT_EQ(Fingerprint(), before);
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM alt WHERE ok = 'changed'"), 1);
    t->Delete();  // found by its key and the exact columns
    EXPECT_EQ(Scalar(*db, "SELECT count(*) FROM alt"), 0);
}

// A connection lost under Next, Last or Commit raises its error with SQLSTATE 08006, and
// so does every later call.
TEST_F(PgTest, ALostConnectionCarriesItsSQLState) {
    MakeNumbers(1000);
    struct Case {
        const char* name;
        std::function<void(TDatabase&, TQuery&)> operation;
    };
    // Moving 200 rows from the start needs a fetch beyond the first batch, Last reads to the end,
    // and Commit has the open transaction to end.
    const Case cases[] = {
        {"Next", [](TDatabase&, TQuery& q) { q.MoveBy(200); }},
        {"Last", [](TDatabase&, TQuery& q) { q.Last(); }},
        {"Commit", [](TDatabase& d, TQuery&) { d.Commit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own connection, so a socket closed in one case cannot affect the
        // next; q is declared after lost and so is destroyed before it.
        TDatabase lost(nullptr, Connection());
        auto q = Query(lost, "SELECT n FROM nums");
        // The transaction is started before the query opens, so the Commit case has something to
        // commit.
        lost.StartTransaction();
        q->Open();
        // What a network failure does: the socket ends under the connection.
        ::shutdown(PQsocket(lost.PgConnection()->Conn()), SHUT_RDWR);
        // The second attempt must report 08006 too, not succeed or act as if the data had ended.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                c.operation(lost, *q);
                ADD_FAILURE() << "went on without the connection";
            } catch (const EPGEngineError& e) {
                EXPECT_EQ(e.SQLState(), "08006") << e.what();
                EXPECT_FALSE(std::string(e.what()).empty());
            }
        }
    }
}

}  // namespace
