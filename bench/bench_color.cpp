// The colour decision on the paint path. First COLOR for one cell with a warm colour table,
// for a numeric, a text and a date rule, beside reading the same cell's value alone. Then a
// screen of 50 rows x 20 columns (rows already read) painted with a colour component and
// four rules, beside the same paint without one. Prints the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_rules.h"
#include "bench_tables.h"
#include "binding/color_spaltwerk.h"
#include "binding/spaltwerk.h"
#include "store/main_spaltwerk.h"
#include "store/records.h"
#include "vcl/dbgrids.h"
#include "vcl/forms.h"

namespace {

using spaltwerk::TFeld;
using spaltwerk::TFelder;

constexpr int kRows = 5000;
constexpr int kScreenRows = 50;

bench::PeopleDatabase& Bench() {
    static bench::PeopleDatabase instance(kRows, "color");
    return instance;
}

// An application with the store and a grid of "people" whose table is bound by a
// binding that applied an entry naming all 20 fields (in table order) with the rules.
class ColouredScreen {
public:
    explicit ColouredScreen(bool withColour) : screen_(Bench().Database(), kScreenRows) {
        form_ = new vcl::TForm(&app_);
        store_ = new spaltwerk::TMainSpaltwerk(form_);
        StoreEntry();
        store_->Status = spaltwerk::fsWORK;
        binding_ = new spaltwerk::TSpaltwerk(form_);
        vcl::TTable& table = screen_.table;
        table.SetName("People");
        binding_->SetDataSet(&table);
        table.Close();
        table.Open();  // the binding applies the entry
        table.Last();
        table.First();
        if (withColour) {
            auto* colour = new spaltwerk::TColorSpaltwerk(form_);
            colour->SETDBG(&screen_.grid);
            colour->SETFST(binding_);
        }
    }
    ~ColouredScreen() {
        store_->Status = spaltwerk::fsOFF;  // nothing to write
        delete form_;  // its components let go of the grid and the table first
    }
    ColouredScreen(const ColouredScreen&) = delete;
    ColouredScreen& operator=(const ColouredScreen&) = delete;

    vcl::TDBGrid& Grid() { return screen_.grid; }
    vcl::TTable& Table() { return screen_.table; }
    spaltwerk::TSpaltwerk& Binding() { return *binding_; }

private:
    void StoreEntry() {
        bench::StoreColouredEntry(*store_, "");
    }

    vcl::TApplication app_;
    bench::PeopleGrid screen_;
    vcl::TForm* form_ = nullptr;
    spaltwerk::TMainSpaltwerk* store_ = nullptr;
    spaltwerk::TSpaltwerk* binding_ = nullptr;
};

// COLOR for the cell of one field on record 20, the table warm.
void ColorOfOneCell(benchmark::State& state, const char* fieldName) {
    ColouredScreen screen(true);
    screen.Table().SetRecNo(20);
    vcl::TField* field = screen.Table().FindField(fieldName);
    vcl::TDBGrid* grid = &screen.Grid();
    screen.Binding().COLOR(field, grid);  // builds the table
    for (auto _ : state) benchmark::DoNotOptimize(screen.Binding().COLOR(field, grid));
}

void BM_ColorNumeric(benchmark::State& state) { ColorOfOneCell(state, "qty"); }
void BM_ColorText(benchmark::State& state) { ColorOfOneCell(state, "name"); }
void BM_ColorDate(benchmark::State& state) { ColorOfOneCell(state, "born"); }

// The baseline: the same numeric cell's value alone.
void BM_ReadNumericValue(benchmark::State& state) {
    ColouredScreen screen(false);
    screen.Table().SetRecNo(20);
    vcl::TField* field = screen.Table().FindField("qty");
    for (auto _ : state) benchmark::DoNotOptimize(field->AsFloat());
}

void PaintScreen(benchmark::State& state, bool withColour) {
    ColouredScreen screen(withColour);
    for (auto _ : state) {
        screen.Grid().Paint();
        benchmark::ClobberMemory();
    }
    const vcl::TCanvasCell* born = screen.Grid().PaintedCell(9, 2);
    if (born == nullptr || (born->BrushColor == bench::kRuleColour) != withColour)
        state.SkipWithError("the screen was not painted as expected");
    state.SetItemsProcessed(state.iterations() * kScreenRows * static_cast<long long>(std::size(bench::kColumns)));
}

void BM_PaintWithColour(benchmark::State& state) { PaintScreen(state, true); }
void BM_PaintWithoutColour(benchmark::State& state) { PaintScreen(state, false); }

// The two paints in alternation, each timed on its own, so that a slow phase of the machine
// weighs on both alike: the ratio of their medians is the figure that compares them.
void BM_PaintColourRatio(benchmark::State& state) {
    ColouredScreen coloured(true);
    ColouredScreen plain(false);
    using Clock = std::chrono::steady_clock;
    auto timed = [](vcl::TDBGrid& grid) {
        const auto start = Clock::now();
        grid.Paint();
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    std::vector<double> with, without;
    for (auto _ : state) {
        with.push_back(timed(coloured.Grid()));
        without.push_back(timed(plain.Grid()));
        state.SetIterationTime((with.back() + without.back()) / 1e6);
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (with.empty()) return;
    const double w = median(with), wo = median(without);
    state.counters["with_us"] = w;
    state.counters["without_us"] = wo;
    state.counters["ratio"] = w / wo;
}

BENCHMARK(BM_ColorNumeric);
BENCHMARK(BM_ColorText);
BENCHMARK(BM_ColorDate);
BENCHMARK(BM_ReadNumericValue);
BENCHMARK(BM_PaintWithColour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintWithoutColour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintColourRatio)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    auto times = bench::RunBenchmarks(argc, argv, kRows, [] { Bench(); });
    auto& t = times;
    const double read = t["BM_ReadNumericValue"];
    const std::map<std::string, const char*> targets = {{"BM_ColorNumeric", " (target < 12 ns)"},
                                                        {"BM_ColorDate", " (target < 25 ns)"}};
    for (const char* name : {"BM_ColorNumeric", "BM_ColorText", "BM_ColorDate"})
        if (t[name] > 0 && read > 0)
            std::printf("%s: %.1f ns per cell, %.2f x reading the value alone%s\n", name, t[name], t[name] / read,
                        targets.contains(name) ? targets.at(name) : "");
    const double with = t["BM_PaintWithColour"], without = t["BM_PaintWithoutColour"];
    if (with > 0 && without > 0)
        std::printf("ratio (paint 50 x 20 with colouring / without): %.2f (target <= 1.1)\n", with / without);
    return 0;
}
