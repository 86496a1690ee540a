// Opening a table of a million rows and showing its first screen, as a bound dataset does:
// open, apply a stored layout to all 20 fields, read 50 rows, close. Measured beside SQLite
// alone preparing the same SELECT and reading 50 rows as text; prints the ratio.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_layout.h"
#include "bench_tables.h"
#include "db/db.h"
#include "db/dbtables.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kScreenRows = 50;

bench::PeopleDatabase& Bench() {
    static bench::PeopleDatabase instance(kRows, "dataset");
    return instance;
}

void BM_TableOpenLayoutFirstScreen(benchmark::State& state) {
    vcl::TDatabase& db = Bench().Database();
    const std::vector<bench::StoredField> layout = bench::StoredLayout(bench::kColumns);
    vcl::TTable table(nullptr);
    table.SetDatabase(&db);
    table.SetTableName("people");
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes += bench::OpenWithLayoutAndReadScreen(table, layout, kScreenRows);
    }
    benchmark::DoNotOptimize(bytes);
}

void BM_SQLitePrepareFirstScreen(benchmark::State& state) {
    sqlite3* db = Bench().Database().Handle();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes += bench::SQLiteFirstScreen(db, kScreenRows);
    }
    benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_TableOpenLayoutFirstScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SQLitePrepareFirstScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    auto times = bench::RunBenchmarks(argc, argv, kRows, [] { Bench(); });
    const double a = times["BM_TableOpenLayoutFirstScreen"];
    const double b = times["BM_SQLitePrepareFirstScreen"];
    if (a > 0 && b > 0)
        std::printf("ratio A/B (dataset open + layout + 50 rows / SQLite prepare + 50 rows): %.2f (target <= 1.2)\n",
                    a / b);
    return 0;
}
