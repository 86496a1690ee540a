// Data entry through datasets, each beside its baseline in the same run:
//   A. 10,000 posts of one changed field through a TTable in one transaction (Edit, set the
//      field, Post, Next), beside B. the same prepared UPDATE (the statement the table's
//      resolver sends) run 10,000 times directly through the engine's C API;
//   C. opening a table of a million rows that can be edited and reading its first screen
//      (50 rows), beside D. the same table opened read-only.
// On SQLite always; on PostgreSQL too when SPALTWERK_PG names a server (scripts/pg-server
// start DIR prints a throw-away one's), over its local socket. Prints the ratios A/B, C/D.
//
// The posts change rows the table read before the timing starts (reading is the open's
// business, measured in C); the baseline changes other rows, so that neither side finds
// the other's changes.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_server.h"
#include "bench_tables.h"
#include "db/db.h"
#include "db/dbtables.h"
#include "db/pgsql.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kPosts = 10000;
constexpr int kScreenRows = 50;

// The table as it opened before rows could be edited: no resolver, read-only.
class TReadOnlyTable : public vcl::TTable {
public:
    using vcl::TTable::TTable;

protected:
    std::unique_ptr<vcl::TDataResolver> OpenResolver(vcl::TDataCursor&, std::string& reason) override {
        reason = "opened read-only";
        return nullptr;
    }
};

// Opens "people" as a Table (editable or not) and reads its first screen, per iteration.
template <class Table>
void OpenAndReadScreens(benchmark::State& state, vcl::TDatabase& db) {
    Table table(nullptr);
    table.SetDatabase(&db);
    table.SetTableName("people");
    std::size_t bytes = 0;
    for (auto _ : state) {
        table.Open();
        for (int row = 0; row < kScreenRows && !table.Eof(); ++row, table.Next())
            for (int i = 0; i < table.FieldCount(); ++i) bytes += table.Fields(i)->DisplayText().size();
        table.Close();
    }
    benchmark::DoNotOptimize(bytes);
}

// Posts a new amount to each of the first kPosts records, all in one transaction.
void PostAmounts(vcl::TDatabase& db, vcl::TTable& table, double base) {
    vcl::TField* amount = table.FieldByName("amount");
    db.StartTransaction();
    table.First();
    for (int i = 0; i < kPosts; ++i) {
        table.Edit();
        amount->SetAsFloat(base + i * 0.25);
        table.Post();
        table.Next();
    }
    db.Commit();
}

// The amounts of the rows after the first kPosts as the tables are filled (id * 0.25).
std::vector<double> FilledAmounts() {
    std::vector<double> amounts(kPosts);
    for (int i = 0; i < kPosts; ++i) amounts[static_cast<std::size_t>(i)] = (kPosts + 1 + i) * 0.25;
    return amounts;
}

// The table opened with its first kPosts records read, ready for posting.
void OpenForPosts(vcl::TTable& table, vcl::TDatabase& db, const char* name) {
    table.SetDatabase(&db);
    table.SetTableName(name);
    table.Open();
    table.MoveBy(kPosts);
    table.First();
}

// ---- SQLite ----

bench::PeopleDatabase& SQLite() {
    static bench::PeopleDatabase instance(kRows, "posts");
    return instance;
}

void BM_SQLitePostsThroughTable(benchmark::State& state) {
    vcl::TTable table(nullptr);
    OpenForPosts(table, SQLite().Database(), "people");
    double base = 1;
    for (auto _ : state) PostAmounts(SQLite().Database(), table, base += 1);
}

void BM_SQLitePreparedUpdate(benchmark::State& state) {
    sqlite3* db = SQLite().Database().Handle();
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE \"main\".\"people\" SET \"amount\" = ? WHERE \"id\" = ? AND \"amount\" IS ?", -1,
                       &update, nullptr);
    // Rows after the table's, their amounts as the last call left them.
    static std::vector<double> amounts = FilledAmounts();
    static double base = 1;
    for (auto _ : state) {
        base += 1;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kPosts; ++i) {
            double& amount = amounts[static_cast<std::size_t>(i)];
            const double value = base + i * 0.25;
            sqlite3_bind_double(update, 1, value);
            sqlite3_bind_int64(update, 2, kPosts + 1 + i);
            sqlite3_bind_double(update, 3, amount);
            if (sqlite3_step(update) != SQLITE_DONE || sqlite3_changes(db) != 1) state.SkipWithError("update failed");
            sqlite3_reset(update);
            amount = value;
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(update);
}

void BM_SQLiteOpenEditable(benchmark::State& state) { OpenAndReadScreens<vcl::TTable>(state, SQLite().Database()); }

void BM_SQLiteOpenReadOnly(benchmark::State& state) { OpenAndReadScreens<TReadOnlyTable>(state, SQLite().Database()); }

// ---- PostgreSQL ----

std::string Server() { return bench::PgServer(); }

const std::string& Schema() {
    static const std::string schema = bench::PgSchemaName("bench_posts");
    return schema;
}

std::string Connection() { return bench::PgConnectionIn(Schema()); }

vcl::TDatabase& Pg() {
    static vcl::TDatabase db(nullptr, Connection());
    return db;
}

// "people" with a million rows, and "posted" with the first 2 * kPosts of them.
void CreatePgTables() {
    vcl::TDatabase db(nullptr, Server());
    db.ExecSQL("CREATE SCHEMA " + Schema() + "; SET search_path TO " + Schema());
    db.ExecSQL("CREATE TABLE people(id SERIAL PRIMARY KEY, name VARCHAR(30), city VARCHAR(20), amount DOUBLE PRECISION, "
               "price NUMERIC(10,2), qty SMALLINT, flags INTEGER, ratio REAL, active BOOLEAN, born DATE, at TIME, "
               "stamp TIMESTAMP, note TEXT, memo TEXT, code CHAR(4), score DOUBLE PRECISION, big BIGINT, "
               "weight DOUBLE PRECISION, created TIMESTAMP, data BYTEA)");
    db.ExecSQL("INSERT INTO people SELECT n, 'Name ' || n, (ARRAY['Berlin', 'Essen', 'Hamburg'])[n % 3 + 1], n * 0.25, "
               "n % 1000 + 0.5, n % 300, n % 65536, 1.0 / n, n % 2 = 1, DATE '1980-05-17', TIME '12:34:56', "
               "TIMESTAMP '2024-02-29 18:30:15', 'a note', 'a longer memo text for row ' || n, 'C' || n % 1000, "
               "n * 1.5, 10000000000 + n, n / 7.0, TIMESTAMP '2024-02-29 12:00:00', '\\x01020304'::bytea "
               "FROM generate_series(1, " + std::to_string(kRows) + ") AS n");
    db.ExecSQL("CREATE TABLE posted AS SELECT * FROM people WHERE id <= " + std::to_string(2 * kPosts));
    db.ExecSQL("ALTER TABLE posted ADD PRIMARY KEY (id)");
    db.ExecSQL("VACUUM (FREEZE, ANALYZE) people");
    db.ExecSQL("VACUUM (FREEZE, ANALYZE) posted");
}

void BM_PgPostsThroughTable(benchmark::State& state) {
    vcl::TTable table(nullptr);
    OpenForPosts(table, Pg(), "posted");
    double base = 1;
    for (auto _ : state) PostAmounts(Pg(), table, base += 1);
}

void BM_PgPreparedUpdate(benchmark::State& state) {
    PGconn* conn = bench::ConnectLibpq(state, Connection());
    if (conn == nullptr) return;
    PQclear(PQprepare(conn, "update",
                      ("UPDATE " + Schema() + ".posted SET amount = $1 WHERE id = $2 AND amount IS NOT DISTINCT FROM $3")
                          .c_str(),
                      0, nullptr));
    static std::vector<double> amounts = FilledAmounts();
    static double base = 1;
    char value[32], key[32], old[32];
    const char* params[] = {value, key, old};
    for (auto _ : state) {
        base += 1;
        PQclear(PQexec(conn, "BEGIN"));
        for (int i = 0; i < kPosts; ++i) {
            double& amount = amounts[static_cast<std::size_t>(i)];
            const double next = base + i * 0.25;
            std::snprintf(value, sizeof value, "%.17g", next);
            std::snprintf(key, sizeof key, "%d", kPosts + 1 + i);
            std::snprintf(old, sizeof old, "%.17g", amount);
            PGresult* result = PQexecPrepared(conn, "update", 3, params, nullptr, nullptr, 0);
            if (PQresultStatus(result) != PGRES_COMMAND_OK || std::string(PQcmdTuples(result)) != "1")
                state.SkipWithError("update failed");
            PQclear(result);
            amount = next;
        }
        PQclear(PQexec(conn, "COMMIT"));
    }
    PQfinish(conn);
}

void BM_PgOpenEditable(benchmark::State& state) { OpenAndReadScreens<vcl::TTable>(state, Pg()); }

void BM_PgOpenReadOnly(benchmark::State& state) { OpenAndReadScreens<TReadOnlyTable>(state, Pg()); }

void Ratio(std::map<std::string, double>& times, const char* a, const char* b, const char* what, double target) {
    if (times[a] > 0 && times[b] > 0)
        std::printf("ratio %s: %.2f (target <= %.1f)\n", what, times[a] / times[b], target);
}

}  // namespace

int main(int argc, char** argv) {
    const bool pg = !Server().empty();
    benchmark::RegisterBenchmark("BM_SQLitePostsThroughTable", BM_SQLitePostsThroughTable)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SQLitePreparedUpdate", BM_SQLitePreparedUpdate)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SQLiteOpenEditable", BM_SQLiteOpenEditable)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_SQLiteOpenReadOnly", BM_SQLiteOpenReadOnly)->Unit(benchmark::kMicrosecond);
    if (pg) {
        benchmark::RegisterBenchmark("BM_PgPostsThroughTable", BM_PgPostsThroughTable)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PgPreparedUpdate", BM_PgPreparedUpdate)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PgOpenEditable", BM_PgOpenEditable)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_PgOpenReadOnly", BM_PgOpenReadOnly)->Unit(benchmark::kMicrosecond);
    } else {
        std::fprintf(stderr, "bench_posts: SPALTWERK_PG is unset: SQLite only\n");
    }
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    int status = 0;
    try {
        auto times = bench::RunBenchmarks(count, args.data(), kRows, [pg] {
            SQLite();
            if (pg) CreatePgTables();
        });
        Ratio(times, "BM_SQLitePostsThroughTable", "BM_SQLitePreparedUpdate", "A/B SQLite (10,000 posts / prepared UPDATE)", 1.3);
        Ratio(times, "BM_SQLiteOpenEditable", "BM_SQLiteOpenReadOnly", "C/D SQLite (editable open + 50 rows / read-only)", 1.2);
        Ratio(times, "BM_PgPostsThroughTable", "BM_PgPreparedUpdate", "A/B PostgreSQL (10,000 posts / prepared UPDATE)", 1.3);
        Ratio(times, "BM_PgOpenEditable", "BM_PgOpenReadOnly", "C/D PostgreSQL (editable open + 50 rows / read-only)", 1.2);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_posts: %s\n", e.what());
        status = 1;
    }
    if (pg) {
        try {
            Pg().Close();
            vcl::TDatabase(nullptr, Server()).ExecSQL("DROP SCHEMA IF EXISTS " + Schema() + " CASCADE");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_posts: cleaning up: %s\n", e.what());
            status = 1;
        }
    }
    return status;
}
