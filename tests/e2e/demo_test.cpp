// Runs the sample application as its users do: separate processes on one data root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;
using testing_support::ReadBytes;
using testing_support::TempDrive;
using testing_support::WriteBytes;

// 24-bit background colours as the grid rendering writes them.
const std::string kRedBackground = "\x1b[48;2;255;0;0m";
// In the sequence 48;2;R;G;B the three numbers are red, green and blue, so full red plus full
// green with no blue gives yellow; the tests search for these exact bytes, so any other spelling
// of the same colour would not be found.
const std::string kYellowBackground = "\x1b[48;2;255;255;0m";

// gtest builds a new fixture for each test, so every test gets its own TempDrive and its runs
// never see another test's data root or settings file.
class DemoTest : public ::testing::Test {
protected:
    // BuiltProgram yields an empty path when the build is not named; only the demo's absence skips
    // the test, and the scratch folder is created before any run is handed it.
    void SetUp() override {
        demo_ = testing_support::BuiltProgram("spaltwerk-demo");
        zrkfile_ = testing_support::BuiltProgram("zrkfile");
        if (demo_.empty()) GTEST_SKIP() << "run through ctest, which names the build";
        fs::create_directories(scratch_);
    }

    // The stored settings as zrkfile lists them, in a fixed order: every read and write of
    // the file reverses the order of the dataset entries, which means nothing.
    std::multiset<std::string> StoredSettings() const {
        const ProgramRun dump = testing_support::RunProgram(zrkfile_, {"dump", SettingsFile().string()}, scratch_);
        // A multiset keeps duplicate lines as counts but forgets their order, so dumps listing A
        // then B and B then A compare equal.
        std::multiset<std::string> lines;
        std::istringstream in(dump.out);
        for (std::string line; std::getline(in, line);) lines.insert(line);
        return lines;
    }

    ProgramRun Demo(std::vector<std::string> args) const {
        // The data root goes in front of the caller's arguments, so Demo({"show"}) runs the demo
        // with --root pointing to the data folder and then show.
        args.insert(args.begin(), {"--root", (root_.Root() / "data").string()});
        return testing_support::RunProgram(demo_, args, scratch_);
    }
    // The settings the program calls C:\WINDOWS\ZRK\KUNDEN.INI live under the data root's drives/C
    // folder, which is what the first-run test sees printed side by side.
    fs::path SettingsFile() const { return root_.Root() / "data" / "drives" / "C" / "WINDOWS" / "ZRK" / "KUNDEN.INI"; }

    TempDrive root_;
    // Declared after root_ so that root_ is constructed first; members initialise in declaration
    // order, and reordering them would read an unbuilt drive.
    fs::path scratch_ = root_.Root() / "scratch";
    fs::path demo_, zrkfile_;
};

// Columns on a terminal: one per code point.
std::size_t Columns(const std::string& utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: for "ü" (C3 BC) only C3
    // counts, giving 1. Escape bytes would count too, so this is only used on plain output.
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The lines of the painted customers grid (up to the orders grid).
std::string CustomersGrid(const std::string& out) {
    // The last customers heading is taken, so an earlier painting in the same output is ignored;
    // if no orders heading follows, to is npos and the substring runs to the end.
    const auto from = out.rfind("-- Kunden");
    const auto to = out.find("-- Auftr", from);
    return out.substr(from, to - from);
}

TEST_F(DemoTest, ALayoutLearntAndEditedInOneRunIsAppliedInTheNext) {
    const ProgramRun tour = Demo({"--plain"});
    ASSERT_EQ(tour.status, 0) << tour.err;
    EXPECT_NE(tour.out.find("== 5. The next run"), std::string::npos);
    EXPECT_NE(tour.out.find("Tabulon"), std::string::npos) << "the editor window is shown";
    EXPECT_NE(tour.out.find("<?>"), std::string::npos) << "two fields selected at once";
    EXPECT_NE(tour.out.find("Feld\xC3\xBC" "berschrift \xC2\xB7 "), std::string::npos) << "German hints in UTF-8";
    EXPECT_NE(tour.out.find("Schlie\xC3\x9F" "en"), std::string::npos);
    std::istringstream lines(tour.out);
    // Each line of the plain tour must fit 100 terminal columns, counted by code points.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(Columns(line), 100u) << line;
    ASSERT_TRUE(fs::exists(SettingsFile()));

    const ProgramRun check = testing_support::RunProgram(zrkfile_, {"check", SettingsFile().string()}, scratch_);
    EXPECT_EQ(check.status, 0) << check.err;
    // The whole summary line is compared, so any extra dataset or field the tour stores fails
    // here.
    EXPECT_EQ(check.out, "ok: 2 datasets, 16 fields, version 2\n");

    // --color asks for escapes even though standard output is captured, unlike the plain run in
    // the next test.
    const ProgramRun show = Demo({"--color", "show"});
    ASSERT_EQ(show.status, 0) << show.err;
    const std::string customers = CustomersGrid(show.out);
    EXPECT_NE(customers.find("Kundenname"), std::string::npos);
    EXPECT_NE(customers.find("Umsatz \xE2\x82\xAC"), std::string::npos) << "the euro sign in UTF-8";
    EXPECT_EQ(customers.find("VORNAME"), std::string::npos) << "the hidden column stays hidden";
    // Heading order in the grid text shows column order: the city heading must come before the
    // learnt customer-name caption.
    EXPECT_LT(customers.find("ORT"), customers.find("Kundenname")) << "the city was moved to position 1";
    EXPECT_NE(customers.find(kRedBackground), std::string::npos) << "turnover over 20.000 is red";
    EXPECT_NE(show.out.find(kYellowBackground), std::string::npos) << "overdue deliveries are yellow";
    EXPECT_NE(show.out.find("bezahlt"), std::string::npos);
}

TEST_F(DemoTest, PlainOutputHasNoEscapes) {
    const ProgramRun show = Demo({"show"});  // standard output is a file: plain text
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(show.out.find('\x1b'), std::string::npos);
    EXPECT_NE(show.out.find("Kunden"), std::string::npos);
}

TEST_F(DemoTest, SetChangesOneRowAndItSurvivesTheNextRun) {
    ASSERT_EQ(Demo({"show"}).status, 0);
    const ProgramRun set = Demo({"set", "QKunden", "NAME", "Caption", "Familienname"});
    ASSERT_EQ(set.status, 0) << set.err;
    // The field name is given in lower case and still accepted; its column heading MENGE must then
    // be gone from the whole output.
    const ProgramRun hide = Demo({"set", "TAuftraege", "menge", "Visible", "FALSE"});
    ASSERT_EQ(hide.status, 0) << hide.err;
    const ProgramRun show = Demo({"show"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(CustomersGrid(show.out).find("Familienname"), std::string::npos);
    EXPECT_EQ(show.out.find("MENGE"), std::string::npos);
}

TEST_F(DemoTest, SetRefusesWhatTheEditorRefuses) {
    ASSERT_EQ(Demo({"show"}).status, 0);
    const std::multiset<std::string> before = StoredSettings();
    // Every write reverses the dataset entries, so an unchanged rewrite would still alter the
    // bytes; this comparison catches a write that the multiset comparison cannot.
    const std::string bytesBefore = ReadBytes(SettingsFile());
    // Each refusal is one line on standard error that names the program; exit 1, nothing
    // written.
    struct Case { std::vector<std::string> args; const char* says; };
    const Case cases[] = {
        {{"set", "QKunden", "NAME", "Length", "abc"}, "not a valid integer"},
        {{"set", "QKunden", "NAME", "Length", "-3"}, "no width: 0 (the field's own width) to 255"},
        {{"set", "QKunden", "NAME", "Length", "256"}, "no width: 0 (the field's own width) to 255"},
        {{"set", "QKunden", "NAME", "Visible", "ja"}, "'ja' is not one of: FALSE, TRUE"},
        {{"set", "QKunden", "NAME", "Readonly", "yes"}, "FALSE, TRUE"},
        {{"set", "QKunden", "UMSATZ", "Color", "abc"}, "Color: 'abc' is not a valid integer"},
        {{"set", "QKunden", "UMSATZ", "Color", "16777216"}, "no colour"},
        {{"set", "QKunden", "UMSATZ", "Function", "Bigger"}, "'Bigger' is not a condition"},
        {{"set", "QKunden", "NAME", "DisplayMask", "#,##0"}, "takes no display mask"},
        {{"set", "QKunden", "NAME", "Index", "8"}, "(0 to 7)"},
        {{"set", "QKunden", "NAME", "Value", ""}, "changes nothing"},
        {{"set", "QKunden", "NAME", "Caption", "<?>"}, "changes nothing"},
        {{"set", "QKunden", "NAME", "Caption", std::string(31, 'x')}, "30 characters"},
        {{"set", "QKunden", "NAME", "Caption", "Kunden\x1b[31m"}, "\\x1B[31m"},
        {{"set", "QKunden", "NOSUCH", "Caption", "x"}, "QKunden has no field 'NOSUCH'"},
        {{"set", "Lieferanten", "NAME", "Caption", "x"}, "no dataset"},
        {{"set", "L\xC3\xBC" "\x1b", "NAME", "Caption", "x"}, "no dataset 'L\xC3\xBC\\x1B'"},
        {{"set", "QKunden", "NAME", "Colour", "1"}, "no row"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = Demo(c.args);
        // The row and value label each failure, for example "Length abc".
        const std::string what = c.args[3] + " " + c.args[4];
        EXPECT_EQ(r.status, 1) << what << ": " << r.err;
        // rfind with position 0 can only match at the start, so this checks that the message
        // begins with the program name.
        EXPECT_EQ(r.err.rfind("spaltwerk-demo: ", 0), 0u) << what << ": " << r.err;
        // Exactly one newline: a single line of error, even for the caption holding an escape or
        // the 31-character caption.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(r.out.find("Settings written"), std::string::npos) << what;
    }
    EXPECT_EQ(StoredSettings(), before) << "nothing refused reaches the file";
    EXPECT_EQ(ReadBytes(SettingsFile()), bytesBefore) << "the file is not even written again";

    // A missing argument is a usage error with status 2, not the status 1 of a refused value.
    const ProgramRun missing = Demo({"set", "QKunden", "NAME"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("ROW is required"), std::string::npos) << missing.err;
}

TEST_F(DemoTest, ARefusedSetOnTheFirstRunWritesNoSettings) {
    // Refused before any settings exist: not even the file's first writing may happen.
    const ProgramRun r = Demo({"set", "QKunden", "AKTIV", "Visible", "ja"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

// Lower-case field names, row names and list values such as "higher" and "false" are all accepted.
TEST_F(DemoTest, SetEntersListValuesInAnyCaseAndAColourRuleShows) {
    // The README's example: a colour, the condition and its value, one run each.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "QKunden", "UMSATZ", "Color", "255"},
                                                 {"set", "QKunden", "umsatz", "Function", "higher"},
                                                 {"set", "QKunden", "UMSATZ", "Value", "10000"},
                                                 {"set", "QKunden", "UMSATZ", "DisplayMask", "#,##0"},
                                                 {"set", "TAuftraege", "MENGE", "visible", "false"}}) {
        const ProgramRun r = Demo(args);
        ASSERT_EQ(r.status, 0) << args[3] << ": " << r.err;
        EXPECT_NE(r.out.find("Settings written"), std::string::npos);
    }
    const ProgramRun show = Demo({"--color", "show"});
    ASSERT_EQ(show.status, 0) << show.err;
    // UMSATZ with condition higher and value 10000 paints turnover above it red.
    EXPECT_NE(CustomersGrid(show.out).find(kRedBackground), std::string::npos) << "turnover over 10.000 is red";
    // The mask #,##0 prints the value without decimals and with a dot between thousands, as
    // 18.796.
    EXPECT_NE(CustomersGrid(show.out).find("18.796"), std::string::npos) << "the display mask without decimals";
    EXPECT_EQ(show.out.find("MENGE"), std::string::npos);
    const ProgramRun dump = testing_support::RunProgram(zrkfile_, {"dump", SettingsFile().string()}, scratch_);
    // The condition typed as "higher" is stored under the name cfHigher.
    EXPECT_NE(dump.out.find("cfHigher"), std::string::npos) << dump.out;
}

TEST_F(DemoTest, TheFirstRunSaysWhereTheSettingsWillBeAndGridsSayWhichRowsTheyShow) {
    const ProgramRun show = Demo({"show"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("No settings yet"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("C:\\WINDOWS\\ZRK\\KUNDEN.INI"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find(SettingsFile().string()), std::string::npos) << "the real path beside it";
    EXPECT_EQ(show.out.find("nicht gefunden"), std::string::npos);
    // The heading names the dataset and shows that eight of 300 customers are painted; the orders
    // grid shows eight of 900.
    EXPECT_NE(show.out.find("-- Kunden (QKunden): rows 1 to 8 of 300\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find(": rows 1 to 8 of 900\n"), std::string::npos) << show.out;

    // The first show writes the settings, so the second run no longer announces their absence.
    const ProgramRun again = Demo({"show"});
    EXPECT_EQ(again.out.find("No settings yet"), std::string::npos) << again.out;
}

TEST_F(DemoTest, ADamagedSettingsFileIsReportedAndKept) {
    const std::string damaged = "Version 2\r\n1\r\n2\r\nQKUNDEN\r\nnull\r\n";
    WriteBytes(SettingsFile(), damaged);
    const ProgramRun show = Demo({"show"});
    EXPECT_EQ(show.status, 1);
    EXPECT_NE(show.err.find("damaged"), std::string::npos) << show.err;
    EXPECT_NE(show.err.find("line 5"), std::string::npos) << show.err;
    // The damaged file is left byte for byte as it was, not replaced by defaults.
    EXPECT_EQ(ReadBytes(SettingsFile()), damaged);

    // Whatever the file holds, no control character of it reaches the terminal.
    const std::string binary = "Version 2\r\n\x1b[2J\x07" + std::string(5000, 'x') + "\r\n";
    WriteBytes(SettingsFile(), binary);
    const ProgramRun shown = Demo({"show"});
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.err.find('\x1b'), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.find('\x07'), std::string::npos) << shown.err;
    // The escape appears spelled out as \x1B, as in the refused set with an escape in its dataset
    // name.
    EXPECT_NE(shown.err.find("\\x1B[2J"), std::string::npos) << shown.err;
    // Under 1000 bytes although the line is over 5000, so the reported line is shortened.
    EXPECT_LT(shown.err.size(), 1000u);
    EXPECT_EQ(ReadBytes(SettingsFile()), binary);
}

TEST_F(DemoTest, ResetRemovesTheDatabaseAndTheSettings) {
    ASSERT_EQ(Demo({"show"}).status, 0);
    ASSERT_TRUE(fs::exists(SettingsFile()));
    const ProgramRun reset = Demo({"reset"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_FALSE(fs::exists(SettingsFile()));
    // reset removes the SQLite file beside the settings as well.
    EXPECT_FALSE(fs::exists(root_.Root() / "data" / "kunden.db"));
}

TEST_F(DemoTest, HelpVersionAndBadArguments) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"set", "--help"}, {"show", "-h"}}) {
        const ProgramRun help = testing_support::RunProgram(demo_, args, scratch_);
        // Both spellings of help, before or after a command, exit with 0.
        EXPECT_EQ(help.status, 0) << args[0];
        EXPECT_NE(help.out.find("Usage: spaltwerk-demo"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("Exit status: 0 done, 1 the work failed, 2 bad arguments"), std::string::npos);
        std::istringstream lines(help.out);
        // Help lines must fit 80 columns, narrower than the 100 allowed for the tour.
        for (std::string line; std::getline(lines, line);) EXPECT_LE(Columns(line), 80u) << line;
    }
    const ProgramRun version = testing_support::RunProgram(demo_, {"--version"}, scratch_);
    EXPECT_EQ(version.status, 0);
    // Only the prefix is checked; the version number after it is left free.
    EXPECT_EQ(version.out.rfind("spaltwerk-demo (Spaltwerk) ", 0), 0u) << version.out;

    struct Case { std::vector<std::string> args; const char* says; };
    // Each bad argument exits with 2 and points the user to --help; errors after a command name
    // that command.
    const Case cases[] = {
        {{"dance"}, "spaltwerk-demo: unknown command 'dance'"},
        {{"--frobnicate"}, "--frobnicate"},
        {{"--root"}, "--root"},
        {{"show", "extra"}, "spaltwerk-demo show: "},
        {{"reset", "now"}, "spaltwerk-demo reset: "},
    };
    for (const Case& c : cases) {
        const ProgramRun r = testing_support::RunProgram(demo_, c.args, scratch_);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
}

TEST_F(DemoTest, TheLastOfPlainAndColorCounts) {
    // Whichever of --plain and --color comes last wins, even when it follows the command.
    EXPECT_EQ(Demo({"--color", "--plain", "show"}).out.find('\x1b'), std::string::npos);
    EXPECT_NE(Demo({"--plain", "show", "--color"}).out.find('\x1b'), std::string::npos);
}

}  // namespace
