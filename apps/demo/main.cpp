// spaltwerk-demo: a small customer database application that uses the Spaltwerk components
// as an application developer would, and tours the whole cycle: learn, edit, save, restart.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "customer_form.h"
#include "editor/editor.h"
#include "editor_session.h"
#include "row_value.h"
#include "sample_data.h"
#include "store/settings_file.h"
#include "window_app.h"
#include "vcl/dialogs.h"
#include "vcl/graphics.h"
#include "db/pgsql.h"
#include "vcl/sysutils.h"
#include "vcl/text/formtext.h"
#include "vcl/text/terminal.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDescription =
    "A small customer database application built on the Spaltwerk components:\n"
    "customers (the query QKunden) and their orders (the table TAuftraege), each\n"
    "shown in a grid. Without a command it opens its window when a display is\n"
    "available (or with --gui); otherwise (or with --text) it tours the whole\n"
    "cycle on the terminal: it learns the layouts, edits them in the field editor\n"
    "window, saves, closes the store (which writes the settings file) and starts\n"
    "again.";

constexpr const char* kWhere =
    "The database lives in $XDG_DATA_HOME/spaltwerk-demo/kunden.db. The settings\n"
    "live in C:\\WINDOWS\\ZRK\\KUNDEN.INI below the drive root, which is\n"
    "$XDG_DATA_HOME/spaltwerk/drives. XDG_DATA_HOME defaults to ~/.local/share;\n"
    "--root DIR keeps both below DIR; --database URL puts the tables on a\n"
    "PostgreSQL server instead.";

constexpr const char* kSetHelp =
    "Rows and what they take:\n"
    "  Index              the field's position, 0 to the number of fields - 1\n"
    "  Caption            the column title (at most 30 characters)\n"
    "  EditMask           the edit mask (at most 20)\n"
    "  DisplayMask        the display format of a number, date or time field, or\n"
    "                     the display values of a Boolean field such as ja;nein\n"
    "                     (at most 20)\n"
    "  Visible, Readonly  TRUE or FALSE\n"
    "  Length             the column width in characters, 0 (the field's own\n"
    "                     width) to 255\n"
    "  Color              the colour rule's colour: 0 to 16777215, red in the\n"
    "                     lowest byte (255 red, 65535 yellow); -1 none\n"
    "  Function           when the rule paints: False True Lower LowerEqual\n"
    "                     Equal Higher HigherEqual Not (compared with Value)\n"
    "  Value              the value the rule compares with (at most 20)\n"
    "A value its row does not take is refused (exit 1) and nothing is written.\n"
    "\n"
    "Examples (after the last three, turnover over 10.000 is red):\n"
    "  spaltwerk-demo set QKunden NAME Caption Kundenname\n"
    "  spaltwerk-demo set QKunden UMSATZ Color 255\n"
    "  spaltwerk-demo set QKunden UMSATZ Function Higher\n"
    "  spaltwerk-demo set QKunden UMSATZ Value 10000";

struct TOptions {
    std::optional<fs::path> root;
    std::string database;  // a PostgreSQL server (Windows-1252); empty for the SQLite file
    bool colour = vcl::ColorWanted(stdout);
    bool gui = false;   // --gui: the window, or an error without a display
    bool text = false;  // --text: the terminal tour even with a display
};

// The operands of the set command, as given (UTF-8).
struct TSetArguments {
    std::string dataSet, field, row, value;
};

// Whether --database names a PostgreSQL server (a URI or a connection string): CLI11's
// complaint when it does not.
std::string CheckDatabaseOption(const std::string& url) {
    if (vcl::IsPostgreSQLName(vcl::Utf8ToWin1252(url))) return {};
    return "--database takes a PostgreSQL URI (postgresql://...) or connection string "
           "(host=... dbname=...)";
}

fs::path DataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "share";
    return fs::temp_directory_path();
}

// Where the database lives: the SQLite file's path, or the server's URL as --database gave
// it. The settings follow the drive root, which --root moves too.
fs::path DatabasePath(const TOptions& options) {
    if (options.root) vcl::SetDriveRoot(*options.root / "drives");
    if (!options.database.empty()) return options.database;
    if (options.root) return *options.root / "kunden.db";
    return DataHome() / "spaltwerk-demo" / "kunden.db";
}

bool OnServer(const fs::path& database) { return vcl::IsPostgreSQLName(database.string()); }

std::string SettingsWindowsPath() { return std::string("C:\\WINDOWS\\ZRK\\") + demo::kSettingsFileName; }

// ---- Output -------------------------------------------------------------------------------

class TOutput {
public:
    explicit TOutput(bool colour) : colour_(colour) {}
    void Stage(const std::string& title) const {
        std::cout << '\n' << (colour_ ? "\x1b[1m" : "") << "== " << title << (colour_ ? "\x1b[0m" : "") << "\n";
    }
    void Say(const std::string& win1252) const {
        if (sink_)
            sink_(win1252);
        else
            std::cout << vcl::Win1252ToUtf8(win1252) << '\n';
    }
    // The same output, saying its notices to `sink` instead (a window's status line).
    TOutput SayingTo(std::function<void(const std::string&)> sink) const {
        TOutput out = *this;
        out.sink_ = std::move(sink);
        return out;
    }
    // A grid of eight rows under its title, which says which rows these are of how many.
    void Grid(const char* title, vcl::TDBGrid& grid) const {
        grid.SetVisibleRowCount(8);
        grid.Paint();
        std::cout << "-- " << title << RowsShown(grid) << '\n' << vcl::RenderGridText(grid, colour_);
    }
    void Grids(demo::TKundenForm& form) const {
        Grid("Kunden (QKunden)", *form.GridKunden);
        Grid("Auftr\xC3\xA4ge (TAuftraege)", *form.GridAuftraege);
    }
    // The window as text, then the tooltips of its controls in tab order, as the mouse
    // would show them.
    void Window(const spaltwerk::TMainSpaltwerkEdtior& window) const {
        std::cout << vcl::RenderFormText(window);
        std::vector<std::string> hints;
        for (const vcl::TWinControl* control : window.ControlsInTabOrder())
            if (!control->Hint().empty()) hints.push_back(control->Hint());
        if (window.ShowHint() && !hints.empty()) Say(Wrapped("Tooltips: ", hints, " \xB7 "));
    }

private:
    static std::string RowsShown(vcl::TDBGrid& grid) {
        vcl::TDataSet* dataSet = grid.DataSource() == nullptr ? nullptr : grid.DataSource()->DataSet();
        if (dataSet == nullptr || !dataSet->Active()) return "";
        const int count = dataSet->RecordCount();
        if (count == 0) return ": no rows";
        const int first = std::max(1, grid.TopRow());
        const int last = std::min(count, first + grid.VisibleRowCount() - 1);
        return ": rows " + std::to_string(first) + " to " + std::to_string(last) + " of " + std::to_string(count);
    }
    // The items after the lead, separated, in lines that fit kWidth columns (one byte is one
    // column in the code page).
    static std::string Wrapped(const std::string& lead, const std::vector<std::string>& items,
                               const std::string& separator) {
        std::string text = lead;
        std::size_t column = lead.size();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0 && column + separator.size() + items[i].size() > kWidth) {
                text += separator.substr(0, separator.find_last_not_of(' ') + 1) + "\n  ";
                column = 2;
            } else if (i > 0) {
                text += separator;
                column += separator.size();
            }
            text += items[i];
            column += items[i].size();
        }
        return text;
    }
    static constexpr std::size_t kWidth = 100;

    bool colour_;
    std::function<void(const std::string&)> sink_;  // where notices go instead of standard output
};

// One line on standard error, with the program's name. The package's messages are
// Windows-1252.
void ReportError(const std::exception& e) {
    std::cerr << "spaltwerk-demo: error: " << vcl::Win1252ToUtf8(e.what()) << '\n';
}

// ---- The application ----------------------------------------------------------------------

// The application object with its one form, as the program starts them. Errors of window
// handlers are reported on standard error and remembered.
class TRun {
public:
    explicit TRun(const fs::path& databasePath) {
        app_.OnException = [this](vcl::TObject*, const std::exception& e) {
            ReportError(e);
            failed_ = true;
        };
        form_ = new demo::TKundenForm(&app_, databasePath.string());
    }
    demo::TKundenForm& Form() { return *form_; }
    bool Failed() const { return failed_; }

private:
    vcl::TApplication app_;
    demo::TKundenForm* form_ = nullptr;  // owned by app_
    bool failed_ = false;
};

void PrepareDatabase(const fs::path& path) {
    if (!OnServer(path)) fs::create_directories(path.parent_path());
    vcl::TDatabase database(nullptr, path.string());
    demo::CreateSampleData(database);
}

// Opens the store; a damaged settings file stops the program and stays as it is.
void OpenStore(demo::TKundenForm& form) {
    // The store's message quotes the file's text: escaped (again, which changes nothing
    // escaped already) and cut, since the file may hold anything.
    constexpr std::size_t kQuoteLimit = 300;
    auto damaged = [&form](const std::string& what) {
        return std::runtime_error("the settings file " + vcl::Utf8ToWin1252(vcl::MapPath(form.Store->FilePath()).string()) +
                                  " is damaged: " + vcl::EscapeForMessage(what, kQuoteLimit) +
                                  "\nIt is kept as it is: repair it (zrkfile check shows the line) or remove it "
                                  "(spaltwerk-demo reset).");
    };
    try {
        form.Store->Open();
    } catch (const spaltwerk::ESettingsConvertError& e) {
        throw damaged("line " + vcl::IntToStr(e.LineNo()) + ": " + e.what());
    } catch (const spaltwerk::ESettingsInOutError& e) {
        throw damaged("line " + vcl::IntToStr(e.LineNo()) + ": " + e.what());
    } catch (const vcl::EInOutError& e) {
        throw std::runtime_error("the settings file cannot be read: " + vcl::EscapeForMessage(e.what(), kQuoteLimit));
    }
}

// The first layouts learnt: the customer number read-only and the postcode with a mask of
// five digits, so that a user meets both in the grid at once.
void LearnLayouts(demo::TKundenForm& form) {
    form.Store->Learn();
    form.OpenDataSets();
    form.QKunden->FieldByName("KDNR")->SetReadOnly(true);
    form.QKunden->FieldByName("PLZ")->SetEditMask("00000;1;_");
    form.CloseDataSets();
}

// Opens the store. When its settings file does not exist yet, says so and where it will be
// written, in place of the store's own notice (which names the file as the component knows
// it and reads like an error); other messages are shown as they come. True when the file
// existed.
bool OpenStoreSaying(demo::TKundenForm& form, const TOutput& out) {
    const bool known = vcl::FileExists(SettingsWindowsPath());
    if (!known)
        out.Say("No settings yet. The store keeps them in " + SettingsWindowsPath() + ", which is\n  " +
                vcl::Utf8ToWin1252(vcl::MapPath(SettingsWindowsPath()).string()) +
                " on this machine,\n  and writes that file when it closes.");
    vcl::TShowMessageHook previous = vcl::SetShowMessageHook([&out, known](const std::string& message) {
        if (known) out.Say("(message) " + message);
    });
    try {
        OpenStore(form);
    } catch (...) {
        vcl::SetShowMessageHook(std::move(previous));
        throw;
    }
    vcl::SetShowMessageHook(std::move(previous));
    return known;
}

// The window's first layout also paints turnovers over 20.000 red, so that a user who
// raises one in the grid sees the rule act once it is posted.
void AddTurnoverRule(demo::TKundenForm& form) {
    spaltwerk::TFelder* entry = form.Store->FindFelder(form.Name(), form.QKunden->Name(), form.QKunden->Tag());
    if (entry == nullptr) return;
    for (spaltwerk::TFeld& field : entry->Fields) {
        if (field.FieldName() != "UMSATZ") continue;
        field.Color = vcl::clRed;
        field.Function = spaltwerk::cfHigher;
        field.SetValue("20000");
    }
}

// Opens the store and, when it has no settings yet, learns the layouts first (for the
// window, with the turnover rule).
void OpenWorking(demo::TKundenForm& form, const TOutput& out, bool turnoverRule = false) {
    if (!OpenStoreSaying(form, out)) {
        out.Say("Learning the layouts of both datasets first.");
        LearnLayouts(form);
        if (turnoverRule) AddTurnoverRule(form);
    }
    form.Store->run();
    form.OpenDataSets();
}

void CloseStore(demo::TKundenForm& form, const TOutput& out) {
    form.CloseDataSets();
    form.Store->Close();
    out.Say("Settings written to " + vcl::Utf8ToWin1252(vcl::MapPath(form.Store->FilePath()).string()));
}

// The tour's data entry, through the calls a program makes: a turnover raised above the
// colour rule's value and posted, then an edit the read-only setting refuses.
void DataEntry(demo::TKundenForm& form, const TOutput& out) {
    out.Stage("6. Data entry: a program edits the dataset, the settings govern it");
    vcl::TQuery& customers = *form.QKunden;
    customers.First();
    while (!customers.Eof() && customers.FieldByName("UMSATZ")->AsFloat() > 20000) customers.Next();
    const std::string name = customers.FieldByName("NAME")->AsString();
    customers.Edit();
    customers.FieldByName("UMSATZ")->SetAsFloat(24999.5);
    customers.Post();
    out.Say("Edit, UMSATZ := 24999.5, Post: the turnover of " + name + " (record " +
            vcl::IntToStr(customers.RecNo()) + ") is saved, and its cell is red now:");
    out.Grid("Kunden (QKunden)", *form.GridKunden);

    // The end user makes the name read-only in the field editor (not saved: this run only).
    demo::TEditorSession editor(form);
    editor.PressHotKey();
    editor.ChooseDataSet("FormKunden.QKunden");
    editor.SelectField("NAME");
    editor.Type("Readonly", "TRUE");
    editor.Close();
    customers.Edit();
    try {
        customers.FieldByName("NAME")->SetAsString("Neumann");
        out.Say("The read-only name took a value: that is wrong.");
    } catch (const vcl::EDatabaseError& e) {
        out.Say("With Readonly TRUE set in the editor, NAME := 'Neumann' is refused: " + std::string(e.what()));
    }
    customers.Cancel();
}

// ---- Commands -----------------------------------------------------------------------------

int Tour(const fs::path& databasePath, const TOutput& out) {
    {
        TRun first(databasePath);
        demo::TKundenForm& form = first.Form();
        out.Stage("1. Learning: the store records the layouts when the datasets close");
        OpenStoreSaying(form, out);
        form.Store->Learn();
        form.OpenDataSets();
        out.Grids(form);
        form.CloseDataSets();
        out.Say("Both datasets closed in the learning status: their layouts are stored.");

        out.Stage("2. Working: the stored layouts are applied when the datasets open");
        form.Store->run();
        form.OpenDataSets();
        out.Say("Status fsWORK. Ctrl+Alt+Shift+F9 on the form opens the field editor.");

        out.Stage("3. The field editor window, through its own controls");
        demo::TEditorSession editor(form);
        editor.PressHotKey();
        editor.ChooseDataSet("FormKunden.QKunden");
        editor.SelectField("VORNAME");
        editor.Type("Visible", "FALSE");
        editor.SelectField("NAME");
        editor.Type("Caption", "Kundenname");
        editor.Type("Length", "14");
        editor.SelectField("ORT");
        editor.Type("Index", "1");
        editor.Type("Length", "12");
        editor.SelectField("UMSATZ");
        editor.Type("Caption", "Umsatz \x80");
        editor.Type("DisplayMask", "#,##0.00");
        editor.Type("Length", "12");
        editor.Type("Color", vcl::IntToStr(vcl::clRed));
        editor.Type("Function", "HIGHER");
        editor.Type("Value", "20000");
        editor.SelectField("AKTIV");
        editor.Type("DisplayMask", "ja;nein");
        editor.Type("Caption", "Aktiv");
        editor.SelectFields({"PLZ", "KUNDE_SEIT"});
        out.Say("Customers: first name hidden, name renamed, city moved to position 1, turnover over\n"
                "20.000 in red; two fields selected at once show <?> where they differ:");
        out.Window(editor.Window());
        editor.Save();

        editor.ChooseDataSet("FormKunden.TAuftraege");
        editor.SelectField("LIEFERTERMIN");
        editor.Type("Caption", "Liefertermin");
        editor.Type("Length", "12");
        editor.Type("Color", vcl::IntToStr(vcl::clYellow));
        editor.Type("Function", "LOWER");
        editor.SelectField("BEZAHLT");
        editor.Type("DisplayMask", "bezahlt;offen");
        editor.Type("Length", "7");
        editor.SelectFields({"ARTIKEL"});
        editor.Type("Length", "22");
        editor.SelectFields({"KDNR"});
        editor.Type("Visible", "FALSE");
        editor.Save();
        out.Say("Orders: delivery dates before now (overdue) in yellow, paid shown as bezahlt/offen:");
        out.Window(editor.Window());
        editor.Close();
        out.Say("Saved and closed. The grids as they paint now:");
        out.Grids(form);

        out.Stage("4. Closing the store writes the settings file");
        CloseStore(form, out);
        if (first.Failed()) return 1;
    }
    {
        out.Stage("5. The next run: Open, run, open the datasets");
        TRun second(databasePath);
        demo::TKundenForm& form = second.Form();
        OpenStore(form);
        form.Store->run();
        form.OpenDataSets();
        out.Grids(form);
        DataEntry(form, out);
        form.CloseDataSets();
        form.Store->Close();
        if (second.Failed()) return 1;
    }
    return 0;
}

int Show(const fs::path& databasePath, const TOutput& out) {
    TRun run(databasePath);
    OpenWorking(run.Form(), out);
    out.Grids(run.Form());
    run.Form().CloseDataSets();
    run.Form().Store->Close();
    return run.Failed() ? 1 : 0;
}

// Checks the operands of set before the store opens, so that nothing is learnt or written
// for a change that cannot be made: the dataset, its field (the dataset is opened for it,
// which does nothing else while the store is closed), the row, and the value against the
// row and the field's kind.
// Returns the text to enter.
std::string CheckSetArguments(vcl::TDBDataSet& dataSet, const std::string& fieldName, const std::string& row,
                              const std::string& value) {
    dataSet.Open();
    const vcl::TField* field = dataSet.FindField(fieldName);
    if (field == nullptr) {
        std::string fields;
        for (int i = 0; i < dataSet.FieldCount(); ++i) fields += (i == 0 ? "" : ", ") + dataSet.Fields(i)->FieldName();
        throw demo::EValueRefused(dataSet.Name() + " has no field '" + vcl::EscapeForMessage(fieldName) +
                                  "'; its fields: " + fields);
    }
    // The lists' items come from the editor window's own row table.
    const auto items = [](std::string_view rowName) {
        const auto* row = spaltwerk::TMainSpaltwerkEdtior::PropertyRow(rowName);
        return std::vector<std::string>(row->Items.begin(), row->Items.end());
    };
    const demo::TRowChoices choices{items("Visible"), items("Function")};
    std::string text = demo::CheckedRowValue(row, value, *field, choices);
    dataSet.Close();
    return text;
}

int Set(const fs::path& databasePath, const TOutput& out, const TSetArguments& args) {
    TRun run(databasePath);
    demo::TKundenForm& form = run.Form();
    const std::string dataSetName = vcl::Utf8ToWin1252(args.dataSet);
    vcl::TDBDataSet* dataSet = form.DataSetNamed(dataSetName);
    if (dataSet == nullptr)
        throw demo::EValueRefused("no dataset '" + vcl::EscapeForMessage(dataSetName) + "' (QKunden or TAuftraege)");
    const std::string field = vcl::Utf8ToWin1252(args.field);
    const std::string row = demo::RowName(vcl::Utf8ToWin1252(args.row));
    const std::string text = CheckSetArguments(*dataSet, field, row, vcl::Utf8ToWin1252(args.value));

    OpenWorking(form, out);
    demo::TEditorSession editor(form);
    editor.PressHotKey();
    editor.ChooseDataSet(form.Name() + "." + dataSet->Name());
    editor.SelectField(field);
    editor.Enter(row, text);
    if (run.Failed()) return 1;  // the row refused the value: nothing is saved
    editor.Save();
    editor.Close();
    out.Grid(dataSet == form.QKunden ? "Kunden (QKunden)" : "Auftr\xC3\xA4ge (TAuftraege)",
             dataSet == form.QKunden ? *form.GridKunden : *form.GridAuftraege);
    CloseStore(form, out);
    return run.Failed() ? 1 : 0;
}

int Reset(const fs::path& databasePath, const TOutput& out) {
    const fs::path settings = vcl::MapPath(SettingsWindowsPath());
    std::vector<fs::path> files = {settings, fs::path(settings.string() + ".bad")};
    if (OnServer(databasePath)) {
        vcl::TDatabase database(nullptr, databasePath.string());
        if (demo::DropSampleData(database)) out.Say("dropped the tables KUNDEN and AUFTRAEGE on the server");
    } else {
        files.insert(files.begin(), databasePath);
    }
    for (const fs::path& p : files) {
        std::error_code ec;
        if (fs::remove(p, ec)) out.Say("removed " + vcl::Utf8ToWin1252(p.string()));
        if (ec) throw std::runtime_error("cannot remove " + vcl::Utf8ToWin1252(p.string()) + ": " + ec.message());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(kDescription, "spaltwerk-demo");
    apps::UseConventions(app, kWhere);
    app.fallthrough();  // the options may also follow the command
    TOptions options;
    app.add_option("--root", options.root, "keep the database and the settings below DIR")->option_text("DIR");
    app.add_option("--database", options.database,
                   "the sample's tables on a PostgreSQL server instead\n"
                   "of the SQLite file: postgresql://user@host/dbname\n"
                   "or \"host=... dbname=...\"; the first run there\n"
                   "creates and fills them")
        ->option_text("URL")
        ->check(CheckDatabaseOption);
    // Each takes effect as it is read, so that the last of them counts.
    app.add_flag_callback("--plain", [&options] { options.colour = false; },
                          "no colours (the default when standard output is\nnot a terminal)")
        ->trigger_on_parse();
    app.add_flag_callback("--color", [&options] { options.colour = true; },
                          "colours even when standard output is not a\nterminal")
        ->trigger_on_parse();
    CLI::Option* gui = app.add_flag("--gui", options.gui,
                                    "without a command: open the window (an error when\n"
                                    "no display can be opened)");
    app.add_flag("--text", options.text,
                 "without a command: the terminal tour, even when a\n"
                 "display is available")
        ->excludes(gui);

    CLI::App* show = apps::AddCommand(app, "show", "show both grids as the stored settings present\nthem");
    CLI::App* reset = apps::AddCommand(app, "reset", "remove the sample database and its settings file");
    TSetArguments setArgs;
    CLI::App* set = apps::AddCommand(app, "set", "change one property row of one field through\n"
                                                 "the editor window, and store it", kSetHelp);
    set->add_option("DATASET", setArgs.dataSet, "QKunden or TAuftraege")->required();
    set->add_option("FIELD", setArgs.field, "a field of the dataset, such as NAME")->required();
    set->add_option("ROW", setArgs.row, "a row of the editor window, such as Caption")->required();
    set->add_option("VALUE", setArgs.value, "what the row takes (below)")->required();
    app.require_subcommand(0, 1);
    for (CLI::App* command : {show, reset, set}) command->excludes(gui);  // the window takes no command

    if (const auto exit = apps::ParseCommandLine(app, argc, argv)) return *exit;
    try {
        if (options.root) options.root = fs::absolute(*options.root);
        options.database = vcl::Utf8ToWin1252(options.database);
        const fs::path databasePath = DatabasePath(options);
        const TOutput out(options.colour);
        if (reset->parsed()) return Reset(databasePath, out);
        PrepareDatabase(databasePath);
        if (show->parsed()) return Show(databasePath, out);
        if (set->parsed()) return Set(databasePath, out, setArgs);
        if (options.gui || (!options.text && demo::CanShowWindows()))
            return demo::RunWindowApp(databasePath, [&out](demo::TKundenForm& form, const demo::TSay& say) {
                OpenWorking(form, out.SayingTo(say), /*turnoverRule=*/true);
            });
        return Tour(databasePath, out);
    } catch (const std::exception& e) {
        ReportError(e);
        return apps::kExitFailed;
    }
}
