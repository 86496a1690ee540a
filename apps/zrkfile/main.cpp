// zrkfile: checks, shows and upgrades settings files with the store's own reader and writer.

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "store/conditions.h"
#include "store/settings_file.h"
#include "store/settings_model.h"
#include "vcl/sysutils.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOk = apps::kExitDone;
constexpr int kFailed = apps::kExitFailed;

const char* const kToolHelp = "Checks, shows and upgrades Spaltwerk settings files (such as ZRKFIELD.INI).";

const char* const kCheckHelp =
    "Prints\n"
    "  ok: D datasets, F fields, version V\n"
    "and exits 0 when the store accepts FILE; otherwise prints\n"
    "  error: line N: MESSAGE\n"
    "on standard error and exits 1. Entries that repeat an earlier key, and\n"
    "lines after the last entry, are reported as warnings on standard error.";

const char* const kDumpHelp =
    "Shows the dataset entries in file order, each with a table of its field\n"
    "entries, as the store keeps them: names upper-cased, texts cut to their\n"
    "length, entries that repeat an earlier key left out. Control characters\n"
    "show as \\xHH.";

const char* const kUpgradeHelp =
    "FILE may be of version 0, 1 or 2. The new file is written beside the\n"
    "target and renamed over it only when complete; nothing is written when\n"
    "FILE cannot be read. As the store writes them, the dataset entries come\n"
    "out in reverse order.";

std::string Utf8(std::string_view text) { return vcl::Win1252ToUtf8(text); }

int Failure(std::string_view message) {
    std::cerr << "error: " << message << "\n";
    return kFailed;
}

// A file name from the command line, as a message may show it.
std::string Named(const std::string& file) { return vcl::EscapeForMessage(file, 4096); }

// The class library maps drive letters and backslashes; a plain path must reach the file
// system untouched, so it is made absolute, and backslashes are refused.
std::optional<std::string> PlainPath(const std::string& path, std::string& problem) {
    if (path.find('\\') != std::string::npos) {
        problem = Named(path) + ": file names with backslashes are not supported";
        return std::nullopt;
    }
    return fs::absolute(path).string();
}

// Settings files are a few megabytes at most; anything far larger is no settings file.
constexpr std::uint64_t kLargestFile = 256ull << 20;

struct Loaded {
    spaltwerk::TSettingsReadInfo info;
};

// Whether FILE is something to read: there, a regular file (never waiting on a FIFO or
// reading a device without end), not too large. Prints the problem when it is not.
bool Readable(const std::string& file, const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);  // follows links, never opens
    if (!fs::exists(status)) return Failure(Named(file) + ": no such file"), false;
    if (fs::is_directory(status)) return Failure(Named(file) + ": is a directory"), false;
    if (!fs::is_regular_file(status)) return Failure(Named(file) + ": is not a regular file"), false;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kLargestFile)
        return Failure(Named(file) + ": " + std::to_string(size) + " bytes, more than a settings file may hold (" +
                       std::to_string(kLargestFile >> 20) + " MiB)"),
               false;
    return true;
}

// Reads FILE into the model; prints the error and returns null when it cannot.
std::optional<Loaded> Load(const std::string& file, spaltwerk::TSettingsModel& model) {
    std::string problem;
    const auto path = PlainPath(file, problem);
    if (!path) {
        Failure(problem);
        return std::nullopt;
    }
    if (!Readable(file, *path)) return std::nullopt;
    try {
        vcl::TFileSource source(*path, kLargestFile);
        return Loaded{spaltwerk::ReadSettings(source, model)};
    } catch (const spaltwerk::ESettingsConvertError& e) {
        Failure("line " + std::to_string(e.LineNo()) + ": " + Utf8(e.what()));
    } catch (const spaltwerk::ESettingsInOutError& e) {
        Failure("line " + std::to_string(e.LineNo()) + ": " + Utf8(e.what()));
    } catch (const vcl::Exception& e) {
        Failure(Utf8(e.what()));
    }
    return std::nullopt;
}

// A file that ended before its counts were met: said with the line at which it ended.
int Incomplete(const Loaded& loaded) {
    return Failure("line " + std::to_string(loaded.info.EndLine) + ": " + Utf8(spaltwerk::EndingMessage(loaded.info)));
}

// "1 field", "2 fields", "2 dataset entries".
std::string Plural(int n, std::string_view word) {
    std::string text = std::to_string(n) + " " + std::string(word);
    if (n == 1) return text;
    if (text.ends_with("y")) return text.substr(0, text.size() - 1) + "ies";
    return text + "s";
}

void WarnAboutSkipped(const Loaded& loaded) {
    const auto& info = loaded.info;
    if (info.SkippedDatasets > 0 || info.SkippedFields > 0)
        std::cerr << "warning: left out as repeated keys or names: " << Plural(info.SkippedDatasets, "dataset entry")
                  << ", " << Plural(info.SkippedFields, "field entry") << "\n";
    const int left = loaded.info.LinesLeft;
    if (left > 0)
        std::cerr << "warning: " << Plural(left, "line") << " after the last entry " << (left == 1 ? "is" : "are")
                  << " not read\n";
}

int Check(const std::vector<std::string>& args) {
    spaltwerk::TSettingsModel model;
    const auto loaded = Load(args[0], model);
    if (!loaded) return kFailed;
    WarnAboutSkipped(*loaded);
    if (!loaded->info.Complete) return Incomplete(*loaded);
    std::cout << "ok: " << Plural(loaded->info.Datasets, "dataset") << ", " << Plural(loaded->info.Fields, "field")
              << ", version " << loaded->info.Version << "\n";
    return kOk;
}

// ---- dump -----------------------------------------------------------------------------

// Terminal text: UTF-8, control characters made visible (texts are short: none is cut).
std::string Shown(std::string_view text) { return Utf8(vcl::EscapeForMessage(text)); }

// Columns on a terminal: one per code point (no character of the code page is wide).
std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
    return width;
}

std::string FunctionName(spaltwerk::TFFUNKTION f) {
    return f <= spaltwerk::cfNot ? std::string("cf") + spaltwerk::kConditionNames[f] : "?";
}

// A table whose columns are as wide as their widest cell; numbers align to the right.
class Table {
public:
    explicit Table(std::vector<std::string> header, std::vector<bool> rightAligned)
        : right_(std::move(rightAligned)) {
        rows_.push_back(std::move(header));
    }
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }

    void Print(std::ostream& out, std::string_view indent) const {
        std::vector<std::size_t> widths(rows_.front().size(), 0);
        for (const auto& row : rows_)
            for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
        for (const auto& row : rows_) {
            std::string line(indent);
            for (std::size_t i = 0; i < row.size(); ++i) {
                const std::string pad(widths[i] - DisplayWidth(row[i]), ' ');
                line += right_[i] ? pad + row[i] : row[i] + pad;
                if (i + 1 < row.size()) line += "  ";
            }
            out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
        }
    }

private:
    std::vector<bool> right_;
    std::vector<std::vector<std::string>> rows_;
};

void DumpEntry(const spaltwerk::TFelder& entry) {
    std::cout << "\n"
              << "DataSetName " << Shown(entry.DataSetName) << "  Tag " << entry.Tag << "  FormName "
              << (entry.FormName.empty() ? "(none)" : Shown(entry.FormName)) << "  "
              << Plural(static_cast<int>(entry.Fields.size()), "field") << "\n";
    if (entry.Fields.empty()) return;
    Table table({"Index", "FieldName", "Caption", "EditMask", "DisplayMask", "Visible", "Readonly", "Length", "Color",
                 "Function", "Value"},
                {true, false, false, false, false, false, false, true, true, false, false});
    for (const spaltwerk::TFeld& f : entry.Fields)
        table.Add({std::to_string(f.Index), Shown(f.FieldName()), Shown(f.Caption()), Shown(f.EditMask()),
                   Shown(f.DisplayMask()), f.Visible ? "T" : "F", f.Readonly ? "T" : "F", std::to_string(f.Length),
                   std::to_string(f.Color), FunctionName(f.Function), Shown(f.Value())});
    table.Print(std::cout, "  ");
}

int Dump(const std::vector<std::string>& args) {
    spaltwerk::TSettingsModel model;
    const auto loaded = Load(args[0], model);
    if (!loaded) return kFailed;
    WarnAboutSkipped(*loaded);
    const auto& entries = model.FelderList();
    std::cout << Named(args[0]) << ": version " << loaded->info.Version << ", "
              << Plural(static_cast<int>(entries.size()), "dataset entry") << "\n";
    // The store keeps the latest first; the file order is the reverse.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) DumpEntry(**it);
    // What could be read is shown; that the file is incomplete is said after it.
    return loaded->info.Complete ? kOk : Incomplete(*loaded);
}

// ---- upgrade --------------------------------------------------------------------------

int Upgrade(const std::vector<std::string>& args) {
    spaltwerk::TSettingsModel model;
    const auto loaded = Load(args[0], model);
    if (!loaded) return kFailed;
    WarnAboutSkipped(*loaded);
    // Writing what an incomplete file holds would lose the rest for good.
    if (!loaded->info.Complete) return Incomplete(*loaded);
    const std::string& target = args.size() > 1 ? args[1] : args[0];
    std::string problem;
    const auto path = PlainPath(target, problem);
    if (!path) return Failure(problem);
    try {
        vcl::TTextWriter writer(*path, vcl::TTextWriter::Replace::Safely);
        spaltwerk::WriteSettings(model, writer);
        writer.Commit();
    } catch (const vcl::Exception& e) {
        return Failure(Utf8(e.what()));
    }
    std::cout << "upgraded: " << Named(args[0]) << " (version " << loaded->info.Version << ") -> " << Named(target)
              << " (version 2), " << Plural(static_cast<int>(model.FelderList().size()), "dataset entry") << "\n";
    return kOk;
}

// A file name on the command line; an empty one is a bad argument.
const CLI::Validator kNonEmpty(
    [](const std::string& name) { return name.empty() ? std::string("empty file name") : std::string(); }, "", "");

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(kToolHelp, "zrkfile");
    apps::UseConventions(app, "zrkfile COMMAND --help shows the help of one command.");
    app.require_subcommand(1);

    std::vector<std::string> args(2);
    CLI::App* check = apps::AddCommand(app, "check", "read FILE and say whether the store accepts it", kCheckHelp);
    check->add_option("FILE", args[0], "the settings file")->required()->check(kNonEmpty);
    CLI::App* dump = apps::AddCommand(app, "dump", "show every dataset entry and its fields as a table", kDumpHelp);
    dump->add_option("FILE", args[0], "the settings file")->required()->check(kNonEmpty);
    CLI::App* upgrade = apps::AddCommand(app, "upgrade", "write FILE again in the version 2 layout, to\nOUT or in place",
                                         kUpgradeHelp);
    upgrade->add_option("FILE", args[0], "the settings file to read")->required()->check(kNonEmpty);
    upgrade->add_option("OUT", args[1], "where to write it (default: FILE itself)")->check(kNonEmpty);

    if (const auto exit = apps::ParseCommandLine(app, argc, argv)) return *exit;
    if (check->parsed()) return Check({args[0]});
    if (dump->parsed()) return Dump({args[0]});
    if (args[1].empty()) args.pop_back();
    return Upgrade(args);
}
