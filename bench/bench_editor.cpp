// The editor window with many fields: selecting all fields of the list (a click on the
// first item, a Shift click on the last) shows their settings in the ten rows. Measured
// for 300 and for 1,000 fields; the time should grow with the number of fields, not with
// its square. Prints the ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_tables.h"
#include "editor/editor.h"
#include "editor/editor_window.h"
#include "store/main_spaltwerk.h"
#include "store/records.h"
#include "db/dbtables.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

namespace {

// An application whose editor window shows a query of `fields` columns (one row), with a
// stored setting for every field.
class WideEditor {
public:
    explicit WideEditor(int fields) {
        form_ = new vcl::TForm(&app_);
        form_->SetName("Form1");
        store_ = new spaltwerk::TMainSpaltwerk(form_);
        db_ = new vcl::TDatabase(form_, ":memory:");
        std::string create = "CREATE TABLE wide(", insert = "INSERT INTO wide VALUES (";
        for (int i = 0; i < fields; ++i) {
            create += (i ? ", c" : "c") + std::to_string(i) + (i % 2 ? " INTEGER" : " VARCHAR(20)");
            insert += i ? ", 1" : "1";
        }
        db_->ExecSQL(create + ")");
        db_->ExecSQL(insert + ")");
        query_ = new vcl::TQuery(form_);
        query_->SetName("Wide");
        query_->SetDatabase(db_);
        query_->SetSQL("SELECT * FROM wide");
        query_->Open();

        auto entry = std::make_unique<spaltwerk::TFelder>();
        entry->FormName = "FORM1";
        entry->DataSetName = "WIDE";
        spaltwerk::TFelder* stored = store_->FELDER_ADD(std::move(entry));
        for (int i = 0; i < fields; ++i) {
            auto feld = std::make_unique<spaltwerk::TFeld>();
            feld->Index = i;
            feld->SetFieldName("C" + std::to_string(i));
            feld->SetCaption("Spalte " + std::to_string(i % 7));
            feld->Visible = true;
            feld->Length = 10 + i % 3;
            store_->FELD_ADD(stored, std::move(feld));
        }
        store_->Editor->EDIT(query_, stored);
    }
    ~WideEditor() {
        store_->Status = spaltwerk::fsOFF;  // nothing to write
        delete form_;
    }
    WideEditor(const WideEditor&) = delete;
    WideEditor& operator=(const WideEditor&) = delete;

    vcl::TListBox& List() { return *store_->Editor->Form()->ListBox1; }
    spaltwerk::TMainSpaltwerkEdtior& Window() { return *store_->Editor->Form(); }

private:
    vcl::TApplication app_;
    vcl::TForm* form_ = nullptr;
    spaltwerk::TMainSpaltwerk* store_ = nullptr;
    vcl::TDatabase* db_ = nullptr;
    vcl::TQuery* query_ = nullptr;
};

void SelectAll(benchmark::State& state) {
    const int fields = static_cast<int>(state.range(0));
    WideEditor editor(fields);
    vcl::TListBox& list = editor.List();
    if (list.Items.Count() != fields) {
        state.SkipWithError("the editor does not list every field");
        return;
    }
    for (auto _ : state) {
        vcl::User::ClickItem(list, 0);
        vcl::User::ClickItem(list, fields - 1, {vcl::ssShift});
        benchmark::ClobberMemory();
    }
    if (list.SelCount() != fields || editor.Window().Edit4->Text() != "<?>")
        state.SkipWithError("the rows do not show the whole selection");
}

void BM_SelectAll300(benchmark::State& state) { SelectAll(state); }
void BM_SelectAll1000(benchmark::State& state) { SelectAll(state); }

BENCHMARK(BM_SelectAll300)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectAll1000)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double small = reporter.times["BM_SelectAll300"], large = reporter.times["BM_SelectAll1000"];
    if (small > 0 && large > 0)
        std::printf("ratio (select all of 1,000 fields / of 300): %.2f (target <= 4)\n", large / small);
    return 0;
}
