// The grid in a real window (needs an X display; run it under
// xvfb-run -a -s "-screen 0 2560x1600x24"): a full repaint of a window showing 50 rows x 20
// columns of "people" coloured by four rules, painted by the model through the FLTK canvas,
// CPU time in this program, beside the same paint into the recording canvas (headless) in
// the same run. Then the
// time from nothing to the first drawn window: widget set, application, form, store and
// bindings, dataset opened, window shown and drawn after its first Expose.

#include <benchmark/benchmark.h>

#include <FL/Fl.H>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_rules.h"
#include "bench_tables.h"
#include "binding/color_spaltwerk.h"
#include "binding/spaltwerk.h"
#include "store/main_spaltwerk.h"
#include "store/records.h"
#include "vcl/dbgrids.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl_fltk/widgets.h"
#include "vcl_fltk/widgetset.h"

namespace {

using spaltwerk::TFeld;
using spaltwerk::TFelder;

constexpr int kRows = 2000;
constexpr int kScreenRows = 50;

bench::PeopleDatabase& Bench() {
    static bench::PeopleDatabase instance(kRows, "window");
    return instance;
}

struct RuleSpec {
    const char* field;
    spaltwerk::TFFUNKTION condition;
    const char* value;
};
constexpr RuleSpec kRules[] = {
    {"qty", spaltwerk::cfHigher, "25"},
    {"amount", spaltwerk::cfHigher, "5"},
    {"name", spaltwerk::cfLower, "Name 3"},
    {"born", spaltwerk::cfLower, "01.01.1990"},
};

// A form with a grid of "people" (every row read), bound and coloured by four rules, as
// large as 50 rows and 20 columns need.
class ColouredForm {
public:
    ColouredForm() {
        form_ = new vcl::TForm(&app_);
        form_->SetName("BenchForm");
        store_ = new spaltwerk::TMainSpaltwerk(form_);
        StoreEntry();
        store_->Status = spaltwerk::fsWORK;
        table_ = new vcl::TTable(form_);
        table_->SetName("People");
        table_->SetDatabase(&Bench().Database());
        table_->SetTableName("people");
        binding_ = new spaltwerk::TSpaltwerk(form_);
        binding_->SetDataSet(table_);
        table_->Open();  // the binding applies the entry
        table_->Last();
        table_->First();
        source_ = new vcl::TDataSource(form_);
        source_->SetDataSet(table_);
        grid_ = new vcl::TDBGrid(form_);
        grid_->SetDataSource(source_);
        grid_->SetBounds(0, 0, 2000, 1100);
        grid_->SetVisibleRowCount(kScreenRows);
        auto* colour = new spaltwerk::TColorSpaltwerk(form_);
        colour->SETDBG(grid_);
        colour->SETFST(binding_);
        form_->SetClientWidth(2000);
        form_->SetClientHeight(1100);
    }
    ~ColouredForm() { store_->Status = spaltwerk::fsOFF; }  // nothing to write
    ColouredForm(const ColouredForm&) = delete;
    ColouredForm& operator=(const ColouredForm&) = delete;

    vcl::TForm& Form() { return *form_; }
    vcl::TDBGrid& Grid() { return *grid_; }

private:
    void StoreEntry() {
        bench::StoreColouredEntry(*store_, "BENCHFORM");
    }

    vcl::TApplication app_;
    vcl::TForm* form_;
    spaltwerk::TMainSpaltwerk* store_;
    vcl::TTable* table_;
    spaltwerk::TSpaltwerk* binding_;
    vcl::TDataSource* source_;
    vcl::TDBGrid* grid_;
};

vcl_fltk::TFltkWidgetSet& Widgets() {
    static vcl_fltk::TFltkWidgetSet widgets;
    return widgets;
}

// Whether the last paint showed 50 rows of 20 columns.
bool PaintedFullScreen(const vcl::TDBGrid& grid) {
    const vcl::TGridLayout& layout = grid.PaintedLayout();
    return layout.Rows >= kScreenRows && layout.Columns.size() == 20;
}

// The same, headless, with the rules' colour in it.
bool RecordedFullScreen(const vcl::TDBGrid& grid) {
    const vcl::TCanvasCell* corner = grid.PaintedCell(19, kScreenRows);
    const vcl::TCanvasCell* born = grid.PaintedCell(9, 2);
    return corner != nullptr && born != nullptr && born->BrushColor == bench::kRuleColour;
}

void BM_WindowRepaint(benchmark::State& state) {
    vcl_fltk::TFltkWidgetSet& widgets = Widgets();
    ColouredForm screen;
    screen.Form().Show();
    widgets.Refresh();
    if (!widgets.WaitUntil([&] { return widgets.Drawn(screen.Form()); }, 30)) {
        state.SkipWithError("the window was never drawn");
        return;
    }
    // As large as 50 rows of 20 columns in the window's font (with frame and scroll bar).
    const vcl::TGridLayout layout = screen.Grid().Layout();
    screen.Grid().SetBounds(0, 0, layout.Columns.back().Right + 1 + 4 + Fl::scrollbar_size(),
                            (layout.RowHeight + 1) * (kScreenRows + 1) + 4);
    widgets.WaitUntil([] { return Fl::wait(0) == 0; }, 5);
    auto* table = dynamic_cast<vcl_fltk::TGridTable*>(widgets.WidgetOf(screen.Grid()));
    const int before = widgets.GridDraws(screen.Grid());
    for (auto _ : state) {
        table->redraw();
        Fl::flush();  // draws every cell through the model and copies the picture to the window
    }
    if (widgets.GridDraws(screen.Grid()) - before != static_cast<int>(state.iterations()) ||
        screen.Grid().VisibleRowCount() != kScreenRows || !PaintedFullScreen(screen.Grid()))
        state.SkipWithError("the window did not show 50 x 20 cells (is the screen 2560x1600?)");
    screen.Form().Close();
    widgets.Refresh();
}

void BM_HeadlessPaint(benchmark::State& state) {
    ColouredForm screen;  // never shown: no window
    for (auto _ : state) {
        screen.Grid().SetTopRow(1);
        screen.Grid().SetVisibleRowCount(kScreenRows);
        screen.Grid().Paint();
        benchmark::ClobberMemory();
    }
    if (!RecordedFullScreen(screen.Grid())) state.SkipWithError("the screen was not painted as expected");
}

// From nothing to the first drawn window, real time.
void BM_FirstDrawnWindow(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bool drawn = false;
        {
            vcl_fltk::TFltkWidgetSet& widgets = Widgets();
            ColouredForm screen;
            screen.Form().Show();
            widgets.Refresh();
            drawn = widgets.WaitUntil([&] { return widgets.Drawn(screen.Form()); }, 30);
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
            screen.Form().Close();
            widgets.Refresh();
        }
        if (!drawn) state.SkipWithError("the window was never drawn");
    }
}

// A shown window of the coloured grid, 50 x 20 cells, with the grid focused on (row 1, name).
class ShownScreen {
public:
    explicit ShownScreen(benchmark::State& state) : widgets_(Widgets()) {
        // A message box would wait for a user: messages go to standard error.
        vcl::SetShowMessageHook([](const std::string& m) { std::fprintf(stderr, "message: %s\n", m.c_str()); });
        screen_.Form().Show();
        if (!widgets_.WaitUntil([&] { return widgets_.Drawn(screen_.Form()); }, 30)) state.SkipWithError("no window");
        vcl::User::ClickCell(screen_.Grid(), 1, 1);
        Fl::flush();
    }
    ~ShownScreen() { screen_.Form().Close(); }
    ShownScreen(const ShownScreen&) = delete;
    ShownScreen& operator=(const ShownScreen&) = delete;
    vcl::TDBGrid& Grid() { return screen_.Grid(); }

private:
    vcl_fltk::TFltkWidgetSet& widgets_;
    ColouredForm screen_;
};

// A key stroke in the cell's editor until the window shows it: one typed character and one
// Backspace per iteration (two strokes, two repaints).
void BM_EditKeyToRepaint(benchmark::State& state) {
    ShownScreen screen(state);
    vcl::User::BeginEdit(screen.Grid());
    for (auto _ : state) {
        vcl::User::EditChar(screen.Grid(), 'x');
        Fl::flush();
        vcl::User::GridKey(screen.Grid(), vcl::VK_BACK, {});
        Fl::flush();
    }
    vcl::User::CancelEdit(screen.Grid());
    state.SetItemsProcessed(state.iterations() * 2);
}

// Enter on an edited cell until the window shows the posted row: the name's last character
// alternates, so that every post writes a row to the database.
void BM_PostToRepaint(benchmark::State& state) {
    ShownScreen screen(state);
    int n = 0;
    for (auto _ : state) {
        vcl::User::BeginEdit(screen.Grid());
        vcl::User::GridKey(screen.Grid(), vcl::VK_BACK, {});  // the last character typed anew
        vcl::User::EditChar(screen.Grid(), static_cast<char>('a' + (n++ % 2)));
        if (!vcl::User::AcceptEdit(screen.Grid())) {
            state.SkipWithError("the post failed");
            break;
        }
        Fl::flush();
    }
}

BENCHMARK(BM_WindowRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditKeyToRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostToRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstDrawnWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Keeps CPU times per iteration (the median when repetitions are asked for).
class CpuReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !cpu.contains(name + "/median"))) {
                cpu[name] = run.GetAdjustedCPUTime();
                real[name] = run.GetAdjustedRealTime();
            }
            if (median) cpu[name + "/median"] = 1;
        }
    }
    std::map<std::string, double> cpu, real;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "Creating %d rows of %zu columns...\n", kRows, std::size(bench::kColumns));
    Bench();
    CpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double window = reporter.cpu["BM_WindowRepaint"], headless = reporter.cpu["BM_HeadlessPaint"];
    if (window > 0 && headless > 0)
        std::printf("ratio (CPU time: window repaint of 50 x 20 coloured cells / the same paint headless): %.2f\n",
                    window / headless);
    if (reporter.real["BM_FirstDrawnWindow"] > 0)
        std::printf("first drawn window: %.1f ms\n", reporter.real["BM_FirstDrawnWindow"]);
    return 0;
}
