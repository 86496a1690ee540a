// The settings file, each operation timed beside a baseline in the same iteration:
//   BM_Read:    read a store of 10,000 datasets x 20 fields (about 2.2 million lines) and
//               destroy it again, beside reading the file into memory and splitting it into
//               lines with memchr, both on one thread (target: ratio <= 2.0);
//   BM_Write:   write it as Close does (lock, temporary file, sync, rename, folder sync),
//               beside one buffered write of the same bytes with the same syncs, the
//               file's and its folder's (target: <= 1.6);
//               BM_Write_unsynced: both without syncing (ours still starts the disk
//               writes early, as it always does), which shows the formatting;
//   BM_ReadScaling: 100,000 datasets beside 10,000 (target: <= 12);
//   BM_ReadWide: one entry of 100,000 fields beside 5,000 entries of 20 fields (target: <= 3);
//   BM_Memory:  the peak of heap memory while a 100,000-dataset store is read, and what the
//               store keeps, beside the file's size (target: peak <= 2).
// The counter "ratio" is ours / baseline over all iterations.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "store/main_spaltwerk.h"
#include "store/settings_file.h"
#include "store/settings_model.h"
#include "vcl/sysutils.h"

// ---- Heap accounting, on only while BM_Memory measures --------------------------------

namespace {
std::atomic<bool> gCounting{false};
std::atomic<std::int64_t> gInUse{0};
std::atomic<std::int64_t> gPeak{0};

void* Counted(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    if (gCounting.load(std::memory_order_relaxed)) {
        const auto now = gInUse += static_cast<std::int64_t>(malloc_usable_size(p));
        if (now > gPeak.load(std::memory_order_relaxed)) gPeak = now;
    }
    return p;
}
void Uncounted(void* p) noexcept {
    if (p == nullptr) return;
    if (gCounting.load(std::memory_order_relaxed)) gInUse -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) { return Counted(size); }
void* operator new[](std::size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { Uncounted(p); }

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using spaltwerk::TSettingsModel;

std::string Number(const char* prefix, int n, int width) {
    std::string digits = std::to_string(n);
    return prefix + std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size()))), '0') +
           digits;
}

void Fill(TSettingsModel& model, int dataSets, int fields) {
    for (int d = 0; d < dataSets; ++d) {
        auto entry = std::make_unique<spaltwerk::TFelder>();
        entry->DataSetName = Number("QUERY", d, 5);
        entry->Tag = d % 3;
        entry->FormName = Number("FORM", d % 50, 2);
        spaltwerk::TFelder* stored = model.FELDER_ADD(std::move(entry));
        for (int f = 0; f < fields; ++f) {
            spaltwerk::TFeld field;
            field.SetFieldName(Number("FIELD", f, 2));
            field.SetCaption("Caption of field " + std::to_string(f));
            field.SetDisplayMask(f % 4 == 0 ? "#,##0.00" : "");
            field.Visible = f % 5 != 0;
            field.Readonly = f % 2 == 0;
            field.Length = 10 + f % 40;
            field.Color = f % 3 == 0 ? 255 : -1;
            field.Function = f % 3 == 0 ? spaltwerk::cfEqual : spaltwerk::cfFalse;
            field.SetValue(f % 3 == 0 ? "Meier" : "");
            model.FELD_ADD(stored, std::move(field));
        }
    }
}

// The whole file with one read at its size, as a reader that knows the size does it.
std::string ReadAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    struct stat st {};
    ::fstat(fd, &st);
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t filled = 0;
    for (ssize_t n; filled < data.size() && (n = ::read(fd, data.data() + filled, data.size() - filled)) > 0;)
        filled += static_cast<std::size_t>(n);
    ::close(fd);
    data.resize(filled);
    return data;
}

// A folder for the run's settings files, each written once when first asked for.
struct Files {
    fs::path dir;
    std::map<std::pair<int, int>, std::string> written;

    Files() {
        std::string pattern = (fs::temp_directory_path() / "spaltwerk-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    const std::string& Of(int dataSets, int fields) {
        auto& file = written[{dataSets, fields}];
        if (file.empty()) {
            file = (dir / ("S" + std::to_string(dataSets) + "x" + std::to_string(fields) + ".INI")).string();
            TSettingsModel model;
            Fill(model, dataSets, fields);
            vcl::TTextWriter writer(file, vcl::TTextWriter::Replace::Safely);
            spaltwerk::WriteSettings(model, writer);
            writer.Commit();
        }
        return file;
    }
};

Files& Shared() {
    static Files files;
    return files;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void Report(benchmark::State& state, double ours, double baseline) {
    state.counters["ours_ms"] = ours * 1000 / static_cast<double>(state.iterations());
    state.counters["baseline_ms"] = baseline * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / baseline;
}

// Reads a settings file into a new store and destroys it: the time of both.
double TimedReadAndDestroy(const std::string& file, int expectedDataSets, benchmark::State& state) {
    auto store = std::make_unique<spaltwerk::TMainSpaltwerk>(nullptr);
    const auto start = Clock::now();
    {
        vcl::TFileSource source(file);
        const auto info = spaltwerk::ReadSettings(source, *store);
        if (info.Datasets != expectedDataSets || !info.Complete) state.SkipWithError("short read");
    }
    store.reset();
    return Seconds(start);
}

double TimedSplit(const std::string& file) {
    const auto start = Clock::now();
    const std::string data = ReadAll(file);
    std::size_t count = 0;
    for (const char *p = data.data(), *end = p + data.size(); p < end; ++count) {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = lf != nullptr ? static_cast<const char*>(lf) + 1 : end;
    }
    benchmark::DoNotOptimize(count);
    return Seconds(start);
}

void BM_Read(benchmark::State& state) {
    const std::string& file = Shared().Of(10000, 20);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        baseline += TimedSplit(file);
        const double took = TimedReadAndDestroy(file, 10000, state);
        ours += took;
        state.SetIterationTime(took);
    }
    Report(state, ours, baseline);
}

template <bool Synced>
void BM_Write(benchmark::State& state) {
    const std::string& file = Shared().Of(10000, 20);
    const std::string bytes = ReadAll(file);
    TSettingsModel model;
    Fill(model, 10000, 20);
    const std::string target = (Shared().dir / "OUT.INI").string();
    const std::string plain = (Shared().dir / "PLAIN.INI").string();
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            std::FILE* out = std::fopen(plain.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fflush(out);
            if (Synced) ::fsync(::fileno(out));
            std::fclose(out);
            if (Synced) {  // the same syncs as a safe replacement: the file's and its folder's
                const int folder = ::open(Shared().dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::fsync(folder);
                ::close(folder);
            }
        }
        baseline += Seconds(start);

        start = Clock::now();
        if (Synced) {
            vcl::TTextWriter writer(target, vcl::TTextWriter::Replace::Safely);
            spaltwerk::WriteSettings(model, writer);
            writer.Commit();  // flush, sync, rename, folder sync: what Close does
        } else {
            // Without Commit the writer never syncs; it also drops its last buffer (under
            // 1 MB of about 12), which slightly favours this side.
            vcl::TTextWriter writer(target, vcl::TTextWriter::Replace::Directly);
            spaltwerk::WriteSettings(model, writer);
        }
        const double took = Seconds(start);
        ours += took;
        state.SetIterationTime(took);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    Report(state, ours, baseline);
}

// Reading one file beside reading another, both with their stores' destruction.
void ReadBeside(benchmark::State& state, std::pair<int, int> ours, std::pair<int, int> baseline) {
    const std::string& oursFile = Shared().Of(ours.first, ours.second);
    const std::string& baselineFile = Shared().Of(baseline.first, baseline.second);
    double oursTime = 0, baselineTime = 0;
    for (auto _ : state) {
        baselineTime += TimedReadAndDestroy(baselineFile, baseline.first, state);
        const double took = TimedReadAndDestroy(oursFile, ours.first, state);
        oursTime += took;
        state.SetIterationTime(took);
    }
    Report(state, oursTime, baselineTime);
}

void BM_ReadScaling(benchmark::State& state) { ReadBeside(state, {100000, 20}, {10000, 20}); }
void BM_ReadWide(benchmark::State& state) { ReadBeside(state, {1, 100000}, {5000, 20}); }

void BM_Memory(benchmark::State& state) {
    const std::string& file = Shared().Of(100000, 20);
    const double fileBytes = static_cast<double>(fs::file_size(file));
    double peak = 0, kept = 0;
    for (auto _ : state) {
        auto store = std::make_unique<spaltwerk::TMainSpaltwerk>(nullptr);
        gInUse = 0;
        gPeak = 0;
        gCounting = true;
        {
            vcl::TFileSource source(file);
            spaltwerk::ReadSettings(source, *store);
        }
        kept = static_cast<double>(gInUse.load());
        peak = static_cast<double>(gPeak.load());
        gCounting = false;
        store.reset();
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["kept_MB"] = kept / 1e6;
    state.counters["ratio"] = peak / fileBytes;
}

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Write, true)->Name("BM_Write")->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Write, false)->Name("BM_Write_unsynced")->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ReadScaling)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ReadWide)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The C library's allocator hands freed memory back to the system, or not, depending on
// thresholds it adjusts as a program runs; a read that follows a trimmed heap pays for
// fresh pages, one that follows an untrimmed one does not, and which one a benchmark
// iteration meets drifts over a run (by a third of a read here). Both sides therefore run
// with the thresholds fixed: nothing is trimmed, nothing is mapped apart, and what each
// side measures is its own work.
int main(int argc, char** argv) {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
