// Opening a PostgreSQL table of a million rows and showing its first screen, as a bound
// dataset does: open, apply a stored layout to all 20 fields, read 50 rows, close.
// Measured beside libpq alone doing what a program would write by hand for the same 50
// rows (BEGIN, DECLARE a cursor, FETCH 50, read every value as text, CLOSE, COMMIT); prints
// the ratio.
//
// Each benchmark iteration runs the work 9 times and counts the median of those runs (manual
// time), the same for both sides: on a shared machine a run the scheduler stalls for
// milliseconds would otherwise decide a mean of runs that take a fraction of one. The CPU
// column is that of all 9 runs.
//
// Needs a server: SPALTWERK_PG names it (scripts/pg-server start DIR prints a throw-away
// one's). The table goes into a schema of its own, dropped at the end.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_layout.h"
#include "bench_server.h"
#include "bench_tables.h"
#include "db/dbtables.h"
#include "db/pgsql.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kScreenRows = 50;

struct Column {
    const char* name;
    const char* type;
    const char* value;  // of row n
};

// The columns of bench::kColumns in the server's types.
constexpr Column kPgColumns[] = {
    {"id", "SERIAL PRIMARY KEY", "n"},
    {"name", "VARCHAR(30)", "'Name ' || n"},
    {"city", "VARCHAR(20)", "(ARRAY['Berlin', 'K\xC3\xB6ln', 'M\xC3\xBCnchen', 'Hamburg', 'Essen'])[n % 5 + 1]"},
    {"amount", "MONEY", "n * 0.25"},
    {"price", "NUMERIC(10,2)", "n % 1000 + 0.5"},
    {"qty", "SMALLINT", "n % 300"},
    {"flags", "INTEGER", "n % 65536"},
    {"ratio", "REAL", "1.0 / n"},
    {"active", "BOOLEAN", "n % 2 = 1"},
    {"born", "DATE", "DATE '1980-05-17'"},
    {"at", "TIME", "TIME '12:34:56'"},
    {"stamp", "TIMESTAMP", "TIMESTAMP '2024-02-29 18:30:15'"},
    {"note", "TEXT", "'a note'"},
    {"memo", "TEXT", "'a longer memo text for row ' || n"},
    {"code", "CHAR(4)", "'C' || n % 1000"},
    {"score", "DOUBLE PRECISION", "n * 1.5"},
    {"big", "BIGINT", "10000000000 + n"},
    {"weight", "DOUBLE PRECISION", "n / 7.0"},
    {"created", "TIMESTAMP", "TIMESTAMP '2024-02-29 12:00:00'"},
    {"data", "BYTEA", "'\\x01020304'::bytea"},
};

constexpr int kSamples = 9;

// Runs `work` kSamples times per iteration and reports the median run's time.
template <class Work>
void MeasureMedian(benchmark::State& state, Work work) {
    for (auto _ : state) {
        std::array<double, kSamples> seconds{};
        for (double& s : seconds) {
            const auto start = std::chrono::steady_clock::now();
            work();
            s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        std::nth_element(seconds.begin(), seconds.begin() + kSamples / 2, seconds.end());
        state.SetIterationTime(seconds[kSamples / 2]);
    }
}

std::string Server() { return bench::PgServer(); }

const std::string& Schema() {
    static const std::string schema = bench::PgSchemaName("bench_pg");
    return schema;
}

std::string Connection() { return bench::PgConnectionIn(Schema()); }

void CreatePeople() {
    vcl::TDatabase db(nullptr, Server());
    std::string create = "CREATE TABLE people(", select = "SELECT ";
    for (std::size_t i = 0; i < std::size(kPgColumns); ++i) {
        create += std::string(i ? ", " : "") + kPgColumns[i].name + " " + kPgColumns[i].type;
        select += std::string(i ? ", " : "") + kPgColumns[i].value;
    }
    db.ExecSQL("CREATE SCHEMA " + Schema() + "; SET search_path TO " + Schema());
    db.ExecSQL(create + ")");
    db.ExecSQL("INSERT INTO people " + vcl::Utf8ToWin1252(select) + " FROM generate_series(1, " + std::to_string(kRows) +
               ") AS n");
    // Vacuumed now, so that autovacuum does not set about the new rows while they are
    // measured.
    db.ExecSQL("VACUUM (FREEZE, ANALYZE) people");
    // The new pages written out now rather than by the checkpointer while measuring (needs
    // the right to; without it the figures may be noisier).
    try {
        db.ExecSQL("CHECKPOINT");
    } catch (const vcl::EDBEngineError& e) {
        std::fprintf(stderr, "bench_pg: no CHECKPOINT: %s\n", e.what());
    }
    ::sync();  // and the system's write-back of them done before measuring
}

vcl::TDatabase& Database() {
    static vcl::TDatabase db(nullptr, Connection());
    return db;
}

void BM_PgTableOpenLayoutFirstScreen(benchmark::State& state) {
    const std::vector<bench::StoredField> layout = bench::StoredLayout(kPgColumns);
    vcl::TTable table(nullptr);
    table.SetDatabase(&Database());
    table.SetTableName("people");
    std::size_t bytes = 0;
    MeasureMedian(state, [&] {
        bytes += bench::OpenWithLayoutAndReadScreen(table, layout, kScreenRows);
    });
    benchmark::DoNotOptimize(bytes);
}

// libpq's own cursor fetch: the baseline.
void BM_LibpqCursorFirstScreen(benchmark::State& state) {
    PGconn* conn = bench::ConnectLibpq(state, Connection());
    if (conn == nullptr) return;
    auto exec = [conn](const char* sql) { PQclear(PQexec(conn, sql)); };
    std::size_t bytes = 0;
    const std::string fetch = "FETCH FORWARD " + std::to_string(kScreenRows) + " FROM c";
    MeasureMedian(state, [&] {
        exec("BEGIN");
        exec("DECLARE c NO SCROLL CURSOR FOR SELECT * FROM \"people\"");
        PGresult* rows = PQexec(conn, fetch.c_str());
        const int columns = PQnfields(rows);
        for (int row = 0; row < PQntuples(rows); ++row)
            for (int i = 0; i < columns; ++i) {
                PQgetvalue(rows, row, i);
                bytes += static_cast<std::size_t>(PQgetlength(rows, row, i));
            }
        PQclear(rows);
        exec("CLOSE c");
        exec("COMMIT");
    });
    benchmark::DoNotOptimize(bytes);
    PQfinish(conn);
}

BENCHMARK(BM_PgTableOpenLayoutFirstScreen)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpqCursorFirstScreen)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (Server().empty()) {
        std::fprintf(stderr, "bench_pg needs a PostgreSQL server: set SPALTWERK_PG to its connection string\n"
                             "(scripts/pg-server start DIR starts a throw-away one and prints it)\n");
        return 1;
    }
    // The two benchmarks' repetitions in random turns, so that a change in the machine's load
    // during the run falls on both alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    int status = 0;
    try {
        auto times = bench::RunBenchmarks(count, args.data(), kRows, CreatePeople);
        const double a = times["BM_PgTableOpenLayoutFirstScreen"];
        const double b = times["BM_LibpqCursorFirstScreen"];
        if (a > 0 && b > 0)
            std::printf("ratio A/B (dataset open + layout + 50 rows / libpq cursor + 50 rows): %.2f (target <= 1.2)\n",
                        a / b);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pg: %s\n", e.what());
        status = 1;
    }
    try {
        Database().Close();
        vcl::TDatabase(nullptr, Server()).ExecSQL("DROP SCHEMA IF EXISTS " + Schema() + " CASCADE");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pg: cleaning up: %s\n", e.what());
        status = 1;
    }
    return status;
}
