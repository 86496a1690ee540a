// The dataset behaviours every engine shares, run on SQLite and on PostgreSQL: the cursor
// and bookmarks, bound parameters, quoted names, the Windows-1252 edge, errors with the
// engine's message and code, transactions, and datasets that stay open across writes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/pg_server.h"
#include "db/db.h"
#include "db/dbtables.h"
#include "db/pgsql.h"

namespace {

using namespace vcl;

// The two backends every EngineTest case runs on; INSTANTIATE_TEST_SUITE_P below passes both
// values, so each test body must hold for either engine.
enum class TEngine { SQLite, PostgreSQL };

// What differs between the engines: a few words of SQL and the texts of their errors.
struct TDialect {
    // BulkInsertWithAssignedKeys relies on both forms starting a fresh table's keys at 1 and
    // counting up by 1, so that row 4 has id 4 and the 300th insert has id 300.
    const char* autoIncKey;       // an integer key the database assigns
    // Column type for the raw-bytes column in ParametersAreBoundNeverSpliced, which must give back
    // a NUL and a 0xFF byte unchanged.
    const char* blobType;
    // Called with 256 to make a character that Windows-1252 cannot hold.
    const char* charFunction;     // a character by its code point
    // A printf format that MakeNumbers fills with snprintf; the expression must yield a column
    // named n, because the INSERT selects n from it.
    const char* seriesTable;      // n = 1..count as a table expression, %d for count
    // Matched as a substring of e.what() rather than as the whole message, because the unknown
    // table name differs from case to case.
    const char* missingTable;     // part of the message for an unknown table
};

// With count 3, the recursive CTE yields 1, then 2, then 3, and stops once n < 3 fails at n = 3.
// Both templates are wrapped in parentheses so that MakeNumbers can append " AS s".
const TDialect kSQLite{"INTEGER PRIMARY KEY AUTOINCREMENT", "BLOB", "char",
                       "(WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %d) SELECT n FROM s)",
                       "no such table"};
const TDialect kPostgreSQL{"SERIAL PRIMARY KEY", "BYTEA", "chr", "(SELECT generate_series(1, %d) AS n)",
                           "does not exist"};

// Each test gets a fresh database in db. For PostgreSQL it also gets a schema, named in schema_,
// which TearDown drops.
class EngineTest : public ::testing::TestWithParam<TEngine> {
protected:
    // ":memory:" gives each SQLite test an empty private database that needs no cleanup; schema_
    // stays empty, so TearDown returns at once.
    void SetUp() override {
        if (GetParam() == TEngine::SQLite) {
            db = std::make_unique<TDatabase>(nullptr, ":memory:");
            return;
        }
        const std::string server = testing_support::PgServer();
        SPALTWERK_REQUIRE_PG_SERVER(server);
        // Each test in a schema of its own, dropped afterwards; the connection string names
        // it, so that a connection made again finds it too.
        schema_ = testing_support::PgUniqueName("engines");
        // The temporary TDatabase is destroyed at the end of this statement, before db connects
        // with a search path that names the new schema.
        TDatabase(nullptr, server).ExecSQL("CREATE SCHEMA " + schema_);
        db = std::make_unique<TDatabase>(nullptr, testing_support::PgSearchPath(server, schema_));
    }

    // Uses its own connection to the server, so cleanup still works after a test has closed or
    // reset db, as the last two tests do. CASCADE drops the test's tables along with the schema.
    void TearDown() override {
        if (schema_.empty()) return;
        TDatabase cleaner(nullptr, testing_support::PgServer());
        cleaner.ExecSQL("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }

    // Pg and Sql let one test body choose its expectations and SQL words by the running engine.
    bool Pg() const { return GetParam() == TEngine::PostgreSQL; }
    const TDialect& Sql() const { return Pg() ? kPostgreSQL : kSQLite; }

    // A table "nums" with n rows: n = 1..count, sq = n*n, label 'row n'.
    void MakeNumbers(int count) {
        // 200 bytes hold either template with a count of several digits; snprintf truncates rather
        // than writing past the buffer.
        char series[200];
        std::snprintf(series, sizeof series, Sql().seriesTable, count);
        // VARCHAR(12) fits 'row ' plus up to 8 digits.
        db->ExecSQL("CREATE TABLE nums(n INTEGER, sq BIGINT, label VARCHAR(12))");
        // A single INSERT ... SELECT fills every row in one statement instead of one round trip
        // per row.
        db->ExecSQL(std::string("INSERT INTO nums SELECT n, n * n, 'row ' || n FROM ") + series + " AS s");
    }

    // Returns a table bound to db but not yet opened, so each test can check the dataset both
    // before and after Open.
    std::unique_ptr<TTable> Table(const std::string& name) {
        auto t = std::make_unique<TTable>(nullptr);
        t->SetDatabase(db.get());
        t->SetTableName(name);
        return t;
    }

    // SetSQL only stores the text; the malformed SQL in the tests below first fails at Open.
    std::unique_ptr<TQuery> Query(const std::string& sql) {
        auto q = std::make_unique<TQuery>(nullptr);
        q->SetDatabase(db.get());
        q->SetSQL(sql);
        return q;
    }

    // Opens a new query on each call, so the count reflects what db sees right now, including
    // uncommitted changes of its own transaction. AsLargeInt reads count(*) whichever integer
    // width the engine returns.
    long long Count(const std::string& table) {
        auto q = Query("SELECT count(*) AS c FROM " + table);
        q->Open();
        return q->Fields(0)->AsLargeInt();
    }

    // Some tests close or reset this connection on purpose.
    std::unique_ptr<TDatabase> db;
    // Empty for SQLite; TearDown uses that to tell the engines apart.
    std::string schema_;
};

// The lambda names the instances, so tests appear as .../SQLite and .../PostgreSQL instead of /0
// and /1.
INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return info.param == TEngine::SQLite ? "SQLite" : "PostgreSQL"; });

// Asking for the other engine's native handle throws: Handle is the SQLite connection and
// PgConnection is the PostgreSQL one.
TEST_P(EngineTest, TheNameChoosesTheEngine) {
    EXPECT_EQ(db->IsPostgreSQL(), Pg());
    if (Pg())
        EXPECT_THROW(db->Handle(), EDatabaseError);
    else
        EXPECT_THROW(db->PgConnection(), EDatabaseError);
}

TEST_P(EngineTest, CursorMovesAcrossFetchedRowsAndBookmarks) {
    MakeNumbers(300);  // more than a first batch
    auto t = Table("nums");
    t->Open();
    // "N" finds column n, so field lookup ignores case at least for a to z.
    TField* n = t->FieldByName("N");
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(n->AsInteger(), 1);
    // Starting on row 1, 99 calls to Next land on row 100.
    for (int i = 0; i < 99; ++i) t->Next();
    EXPECT_EQ(n->AsInteger(), 100);
    // The bookmark lets the cursor return to row 100 after moving 150 rows further into rows
    // fetched later.
    const TDataSet::TBookmark hundred = t->GetBookmark();
    // MoveBy returns the number of rows actually moved. From row 100, +150 reaches row 250, whose
    // sq is 62500.
    EXPECT_EQ(t->MoveBy(150), 150);
    EXPECT_EQ(t->FieldByName("sq")->AsLargeInt(), 250LL * 250);
    t->GotoBookmark(hundred);
    EXPECT_EQ(n->AsInteger(), 100);
    EXPECT_EQ(t->FieldByName("label")->AsString(), "row 100");
    // From row 100, -200 stops at row 1 after 99 rows, and the return value shows that shortfall.
    EXPECT_EQ(t->MoveBy(-200), -99);
    EXPECT_TRUE(t->Bof());
    t->SetRecNo(290);
    // From row 290, +50 can only move 10 rows, to row 300. The cursor stays on that last row with
    // Eof set.
    EXPECT_EQ(t->MoveBy(50), 10);
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(n->AsInteger(), 300);
    // RecordCount gives all 300 rows, however many had been fetched so far.
    EXPECT_EQ(t->RecordCount(), 300);
    t->First();
    EXPECT_EQ(t->RecNo(), 1);
    t->Last();
    EXPECT_EQ(t->RecNo(), 300);
    t->Close();

    // The delete runs while t is closed; reopening must handle a table with no rows.
    db->ExecSQL("DELETE FROM nums");
    t->Open();
    EXPECT_TRUE(t->Eof() && t->Bof() && t->IsEmpty());
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_EQ(t->FieldCount(), 3);  // the columns are known without a row
}

// One prepared TSQLStatement runs twice, with all four parameters bound again between runs.
TEST_P(EngineTest, ParametersAreBoundNeverSpliced) {
    MakeNumbers(1);
    db->ExecSQL(std::string("CREATE TABLE vals(t TEXT, i BIGINT, f DOUBLE PRECISION, b ") + Sql().blobType + ")");
    // If spliced into SQL, evil would close the string literal and drop nums. The explicit length
    // of 5 keeps the leading NUL byte, which a C string would end at.
    const std::string evil = "x'); DROP TABLE nums; --", bytes("\0\x01\xFF'\\", 5);
    TSQLStatement insert(*db, "INSERT INTO vals VALUES (?, ?, ?, ?)");
    insert.BindText(1, evil);
    // 2^53 + 1 = 9007199254740993. Any pass through a double would bring it back as
    // 9007199254740992.
    insert.BindInteger(2, 9007199254740993LL);  // beyond a double's 53 bits
    insert.BindFloat(3, 0.1);
    insert.BindBlob(4, bytes);
    insert.ExecSQL();
    // TFieldValue(Null) binds SQL NULL; the second row checks that it reads back as IsNull.
    insert.Bind(1, TFieldValue(Null));
    insert.Bind(2, TFieldValue(-1LL));
    insert.Bind(3, TFieldValue(Null));
    insert.Bind(4, TFieldValue(Null));
    insert.ExecSQL();
    // Parameter indexes start at 1, so only 1 to 4 exist here.
    EXPECT_THROW(insert.BindInteger(5, 1), EDBEngineError);  // no fifth parameter

    auto t = Table("vals");
    t->Open();
    EXPECT_EQ(t->FieldByName("t")->AsString(), evil);
    EXPECT_EQ(t->FieldByName("i")->AsLargeInt(), 9007199254740993LL);
    // DisplayText must show every digit, not a rounded or exponent form.
    EXPECT_EQ(t->FieldByName("i")->DisplayText(), "9007199254740993");
    // Exact equality holds because the double goes into a DOUBLE PRECISION column and comes back
    // bit for bit.
    EXPECT_EQ(t->FieldByName("f")->AsFloat(), 0.1);
    EXPECT_EQ(std::get<TBlobData>(t->FieldByName("b")->Value()).Bytes, bytes);
    t->Next();
    EXPECT_TRUE(t->FieldByName("t")->IsNull());
    EXPECT_TRUE(t->FieldByName("b")->IsNull());
    // nums still has its one row, so the DROP TABLE inside evil never ran.
    EXPECT_EQ(Count("nums"), 1);

    // Numbered placeholders, and reading rows through a statement.
    TSQLStatement select(*db, "SELECT ?2 + 1, ?1 || CAST('b' AS TEXT)");
    // The placeholders are used in the opposite order from their numbers: ?2 + 1 gives 42 and ?1
    // || 'b' gives "ab".
    select.BindText(1, "a");
    select.BindInteger(2, 41);
    // The column count is known before the first Step.
    EXPECT_EQ(select.ColumnCount(), 2);
    // Step is true for each row produced; this statement has one row, so the second Step is false.
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.Column(0), TFieldValue(42LL));
    EXPECT_EQ(select.Column(1), TFieldValue(std::string("ab")));
    EXPECT_FALSE(select.Step());
    // Columns count from 0, so index 2 is past the two columns and throws EListError rather than
    // an engine error.
    EXPECT_THROW(select.Column(2), EListError);
}

// In the SQL, "we""ird" names the table we"ird. Table receives the bare name, so TTable must do
// the quoting itself.
TEST_P(EngineTest, TableNameIsQuotedSoItCannotInject) {
    MakeNumbers(2);
    db->ExecSQL("CREATE TABLE \"we\"\"ird\"(x TEXT); INSERT INTO \"we\"\"ird\" VALUES ('found')");
    auto t = Table("we\"ird");
    t->Open();
    EXPECT_EQ(t->FieldByName("x")->AsString(), "found");
    t->Close();
    // Once each name is quoted whole, it names a table that does not exist. Open therefore fails
    // with a missing-table error instead of running the text after the quote.
    for (const char* evil : {"nums\"; DROP TABLE nums; --", "nums\" WHERE 0 = 1 --", "\""}) {
        t->SetTableName(evil);
        try {
            t->Open();
            FAIL() << "opened " << evil;
        } catch (const EDBEngineError& e) {
            EXPECT_NE(std::string(e.what()).find(Sql().missingTable), std::string::npos) << e.what();
        }
        EXPECT_FALSE(t->Active());
    }
    // The count of 2 shows no DROP or WHERE from the names took effect.
    EXPECT_EQ(Count("nums"), 2);
}

TEST_P(EngineTest, Windows1252TextCrossesTheEdgeBothWays) {
    // "Größe", "Bücher" and "Bär €" in Windows-1252.
    const std::string column = "Gr\xF6\xDF" "e", table = "B\xFC" "cher", value = "B\xE4r \x80";
    // QuoteIdentifier quotes the non-ASCII names; they are converted at the edge just as values
    // are.
    db->ExecSQL("CREATE TABLE " + QuoteIdentifier(table) + "(" + QuoteIdentifier(column) + " VARCHAR(20))");
    TSQLStatement insert(*db, "INSERT INTO " + QuoteIdentifier(table) + " VALUES (?)");
    insert.BindText(1, value);
    insert.ExecSQL();
    // The value arrives a second time spliced into the statement text, so both the text of the SQL
    // and bound parameters go through the conversion.
    db->ExecSQL("INSERT INTO " + QuoteIdentifier(table) + " VALUES ('" + value + "')");
    // U+0100 has no Windows-1252 byte: it reads as '?'.
    db->ExecSQL("INSERT INTO " + QuoteIdentifier(table) + " VALUES ('a' || " + Sql().charFunction + "(256) || 'b')");

    auto t = Table(table);
    t->Open();
    // The field name comes back as the same Windows-1252 bytes used to create the column.
    EXPECT_EQ(t->Fields(0)->FieldName(), column);
    EXPECT_EQ(t->Fields(0)->AsString(), value);
    t->Next();
    EXPECT_EQ(t->Fields(0)->AsString(), value);
    t->Next();
    // The third row holds the U+0100 character, which reads back as '?'.
    EXPECT_EQ(t->Fields(0)->AsString(), "a?b");
    // The result has three rows, but Fields reads the first one, which holds value.
    auto bytes = Query("SELECT length(" + QuoteIdentifier(column) + ") AS l FROM " + QuoteIdentifier(table));
    bytes->Open();
    EXPECT_EQ(bytes->Fields(0)->AsInteger(), 5);  // characters, not the bytes of UTF-8
}

// Each case gives one action and the exact message and code expected from each engine.
TEST_P(EngineTest, ErrorsCarryTheEnginesMessageAndCode) {
    db->ExecSQL("CREATE TABLE u(k INTEGER UNIQUE)");
    struct Case {
        std::function<void()> action;
        const char* sqliteMessage;
        int sqliteCode;
        const char* pgMessage;
        const char* pgState;
    };
    const Case cases[] = {
        {[&] { db->ExecSQL("SELEC 1"); }, "near \"SELEC\": syntax error", 1, "syntax error at or near \"SELEC\"", "42601"},
        {[&] { Query("SELECT * FROM nope")->Open(); }, "no such table: nope", 1, "relation \"nope\" does not exist", "42P01"},
        {[&] { Table("nope")->Open(); }, "no such table: nope", 1, "relation \"nope\" does not exist", "42P01"},
        {[&] { db->ExecSQL("INSERT INTO u VALUES (1); INSERT INTO u VALUES (1)"); }, "UNIQUE constraint failed: u.k",
         2067, "duplicate key value violates unique constraint \"u_k_key\"", "23505"},
        {[&] { db->Commit(); }, "cannot commit - no transaction is active", 1, "There is no transaction in progress",
         "25P01"},
    };
    // EXPECT_STREQ compares the whole of e.what(), so the engine's text must come through with
    // nothing added. The Pg checks confirm that each engine's error reaches the handler meant for
    // it.
    for (const Case& c : cases) {
        try {
            c.action();
            // ADD_FAILURE, not FAIL, so the loop goes on to the remaining cases.
            ADD_FAILURE() << "no error for " << c.sqliteMessage;
        } catch (const EPGEngineError& e) {
            EXPECT_TRUE(Pg());
            EXPECT_STREQ(e.what(), c.pgMessage);
            EXPECT_EQ(e.SQLState(), c.pgState) << c.pgMessage;
        } catch (const EDBEngineError& e) {
            EXPECT_FALSE(Pg());
            EXPECT_STREQ(e.what(), c.sqliteMessage);
            EXPECT_EQ(e.ErrorCode(), c.sqliteCode) << c.sqliteMessage;
        }
    }
    // On SQLite, the first INSERT stays after the second fails, which leaves one row.
    EXPECT_EQ(Count("u"), Pg() ? 0 : 1);  // PostgreSQL runs the two statements as one
}

// Open must reject a statement that returns no rows, text with two statements, and blank text, and
// must leave the query inactive in each case.
TEST_P(EngineTest, AQueryIsOneStatementThatReturnsRows) {
    MakeNumbers(1);
    for (const char* sql : {"INSERT INTO nums VALUES (9, 81, 'x')", "SELECT 1; DELETE FROM nums", "  "}) {
        auto q = Query(sql);
        EXPECT_THROW(q->Open(), EDatabaseError) << sql;
        EXPECT_FALSE(q->Active());
    }
    EXPECT_EQ(Count("nums"), 1);  // nothing above ran
}

TEST_P(EngineTest, TransactionsCommitAndRollBack) {
    MakeNumbers(3);
    EXPECT_FALSE(db->InTransaction());
    db->StartTransaction();
    EXPECT_TRUE(db->InTransaction());
    // A nested StartTransaction throws, just as Rollback does below when no transaction is open.
    EXPECT_THROW(db->StartTransaction(), EDBEngineError);
    db->ExecSQL("DELETE FROM nums");
    // RowsAffected reports the last ExecSQL: all 3 rows.
    EXPECT_EQ(db->RowsAffected(), 3);
    EXPECT_EQ(Count("nums"), 0);  // the transaction sees its own change
    db->Rollback();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(Count("nums"), 3);
    db->StartTransaction();
    db->ExecSQL("UPDATE nums SET label = 'x' WHERE n > 1");
    // Of rows 1 to 3, only rows 2 and 3 have n > 1.
    EXPECT_EQ(db->RowsAffected(), 2);
    db->Commit();
    EXPECT_THROW(db->Rollback(), EDBEngineError);
    auto q = Query("SELECT count(*) AS c FROM nums WHERE label = 'x'");
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 2);
}

// The database assigns the keys; all 300 inserts run in one transaction through one prepared
// statement.
TEST_P(EngineTest, BulkInsertWithAssignedKeys) {
    db->ExecSQL(std::string("CREATE TABLE bulk(id ") + Sql().autoIncKey + ", v REAL, s TEXT)");
    db->StartTransaction();
    TSQLStatement insert(*db, "INSERT INTO bulk(v, s) VALUES (?, ?)");
    for (int i = 0; i < 300; ++i) {
        insert.BindFloat(1, i * 0.5);
        // Both branches build a TFieldValue, so the ternary has one type: odd i gets "odd" and
        // even i gets NULL.
        insert.Bind(2, i % 2 ? TFieldValue("odd") : TFieldValue(Null));
        insert.ExecSQL();
    }
    // LastInsertRowId is the key given to the last row; a new table's 300th row gets 300.
    EXPECT_EQ(db->LastInsertRowId(), 300);
    db->Commit();
    auto t = Table("bulk");
    t->Open();
    // The auto-increment column maps to TAutoIncField on both engines.
    EXPECT_STREQ(t->FieldByName("id")->ClassName(), "TAutoIncField");
    EXPECT_EQ(t->RecordCount(), 300);
    // Row 4 was inserted with i = 3, so v = 1.5, and s = "odd" because 3 is odd.
    t->SetRecNo(4);
    EXPECT_EQ(t->FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(t->FieldByName("v")->AsString(), "1.5");
    EXPECT_EQ(t->FieldByName("s")->AsString(), "odd");
}

TEST_P(EngineTest, DatasetsReadOnAcrossWritesAndTransactions) {
    MakeNumbers(500);
    auto t = Table("nums");
    auto other = Query("SELECT n FROM nums WHERE n > 250 ORDER BY n");
    t->Open();
    other->Open();
    // Moves from row 1 to row 10.
    t->MoveBy(9);
    db->ExecSQL("INSERT INTO nums VALUES (1000, 0, 'late')");  // while both are open
    // From row 10, +200 reaches n = 210, so the earlier insert has not disturbed the cursor.
    EXPECT_EQ(t->MoveBy(200), 200);
    EXPECT_EQ(t->FieldByName("n")->AsInteger(), 210);
    db->StartTransaction();
    // Rows already read by t and other are deleted while both datasets stay open.
    db->ExecSQL("DELETE FROM nums WHERE n <= 100");
    auto inside = Query("SELECT min(n) AS m FROM nums");
    inside->Open();
    EXPECT_EQ(inside->Fields(0)->AsInteger(), 101);
    auto later = Table("nums");
    // later is opened inside the transaction and read only after Commit.
    later->Open();
    db->Commit();
    EXPECT_EQ(later->FieldByName("n")->AsInteger(), 101);
    // 500 rows minus the 100 deleted, plus the late row with n = 1000, leaves 401.
    EXPECT_EQ(later->RecordCount(), 401);
    // The late row may or may not show; the rows deleted after being read stay read.
    EXPECT_GE(t->RecordCount(), 500);
    EXPECT_LE(t->RecordCount(), 501);
    EXPECT_GE(other->RecordCount(), 250);
    EXPECT_LE(other->RecordCount(), 251);
    t->Close();
    EXPECT_EQ(Count("nums"), 401);
}

TEST_P(EngineTest, ClosingOrDestroyingTheDatabaseClosesItsDatasets) {
    MakeNumbers(300);
    auto t = Table("nums");
    auto q = Query("SELECT * FROM nums");
    int events = 0;
    // events counts only q's AfterClose calls.
    q->AfterClose = [&](TDataSet*) { ++events; };
    t->Open();
    q->Open();
    t->Next();
    // Closing the database closes every dataset on it and fires q's AfterClose once.
    db->Close();
    EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(t->Active());
    EXPECT_EQ(events, 1);
    if (!Pg()) MakeNumbers(300);  // a new, empty ":memory:" database
    // Opening a dataset connects its closed database again.
    q->Open();  // connects again
    EXPECT_TRUE(db->Connected());
    // Destroying db detaches q: the query becomes inactive, loses its database pointer, and fires
    // no close event.
    db.reset();
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->Database(), nullptr);
    EXPECT_EQ(events, 1);  // destruction raises no events
}

// IsPostgreSQLName decides by the text alone. URI schemes match in any case, and key=value strings
// match even with spaces around =, while paths, ":memory:" and the empty name count as SQLite.
TEST(EngineChoiceTest, ConnectionStringsAndUrisMeanPostgreSQL) {
    struct Case {
        const char* name;
        bool postgres;
    };
    const Case cases[] = {
        {"postgresql://user@db.example:5432/kunden", true},
        {"POSTGRES://localhost/x", true},
        {"host=/run/pg port=5433 dbname=kunden", true},
        {"  dbname = kunden", true},
        {":memory:", false},
        {"C:\\DATA\\KUNDEN.DB", false},
        {"/home/anna/kunden.db", false},
        {"kunden=1.db", true},  // reads as a connection string
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPostgreSQLName(c.name), c.postgres) << c.name;
}

}  // namespace
