// Runs the built zrkfile program end to end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_drive.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CrLf;
using testing_support::ReadBytes;
using testing_support::TempDrive;
using testing_support::WriteBytes;

using ToolRun = testing_support::ProgramRun;

// Each test runs the built zrkfile binary in its own temporary directory. The build and source
// folders come from environment variables, and both must be set, or else the test is skipped.
class ZrkfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("SPALTWERK_BUILD_DIR");
        const char* source = std::getenv("SPALTWERK_SOURCE_DIR");
        if (build == nullptr || source == nullptr) GTEST_SKIP() << "run through ctest, which names the build";
        tool_ = fs::path(build) / "zrkfile";
        sample_ = fs::path(source) / "samples" / "ZRKFIELD.INI";
    }

    // The result holds the exit status and the text the program wrote to stdout and to stderr,
    // kept apart as out and err.
    ToolRun Zrkfile(const std::vector<std::string>& args) const {
        return testing_support::RunProgram(tool_, args, dir.Root());
    }
    // Returns the full path as a string, because the tests hand it straight to the program as an
    // argument.
    std::string Put(const std::string& name, const std::string& bytes) const {
        WriteBytes(dir.Root() / name, bytes);
        return (dir.Root() / name).string();
    }

    TempDrive dir;
    fs::path tool_, sample_;
};

TEST_F(ZrkfileTest, CheckAcceptsTheSample) {
    const std::string sample = ReadBytes(sample_);  // the worked example: 28 lines ending in CR LF
    std::size_t lineEnds = 0;
    // Each search starts 2 bytes past the last CR LF found. Since the file also ends in CR LF, 28
    // line ends mean 28 lines.
    for (std::size_t at = sample.find("\r\n"); at != std::string::npos; at = sample.find("\r\n", at + 2)) ++lineEnds;
    EXPECT_EQ(lineEnds, 28u);
    EXPECT_TRUE(sample.ends_with("\r\nMeier\r\n"));
    const ToolRun r = Zrkfile({"check", sample_.string()});
    EXPECT_EQ(r.status, 0);
    // The words follow their counts: "1 dataset" is singular and "2 fields" is plural.
    EXPECT_EQ(r.out, "ok: 1 dataset, 2 fields, version 2\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(ZrkfileTest, CheckNamesTheLineWhereReadingFailed) {
    struct Case { const char* name; std::string bytes; std::string err; };
    const Case cases[] = {
        {"bad count", CrLf({"Version 2", "x"}), "error: line 2: 'x' is not a valid integer value\n"},
        {"ends after the version", CrLf({"Version 2"}), "error: line 2: '' is not a valid integer value\n"},
        {"bad version", CrLf({"Version 2 beta", "0"}), "error: line 1: '2 beta' is not a valid integer value\n"},
        {"bad tag", CrLf({"Version 2", "1", "0", "A", "\xE4", "F"}),
         "error: line 5: '\xC3\xA4' is not a valid integer value\n"},
    };
    // Every case writes to the same bad.ini, overwriting the one before it.
    for (const Case& c : cases) {
        const ToolRun r = Zrkfile({"check", Put("bad.ini", c.bytes)});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST_F(ZrkfileTest, CheckCountsEveryVersionAndWarnsOfWhatItLeavesOut) {
    // A version 0 file has no version line, so it starts with the dataset count of 2. A has one
    // field of 8 lines, and B has none, for 17 lines in all.
    const std::string v0 = CrLf({"2", "1", "A", "0", "F", "0", "X", "", "", "", "T", "F", "5", "0", "B", "0", "F"});
    ToolRun r = Zrkfile({"check", Put("v0.ini", v0)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ok: 2 datasets, 1 field, version 0\n");

    // The second key differs from the first only in case, so it counts as a repeat and is left
    // out. The final "junk" line follows the last entry. Both facts are warnings, and the exit
    // status stays 0.
    const std::string repeated = CrLf({"Version 2", "2", "0", "A", "0", "F", "0", "a", "0", "f", "junk"});
    r = Zrkfile({"check", Put("rep.ini", repeated)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "ok: 2 datasets, 0 fields, version 2\n");
    EXPECT_EQ(r.err,
              "warning: left out as repeated keys or names: 1 dataset entry, 0 field entries\n"
              "warning: 1 line after the last entry is not read\n");

    // With a count of 0, both lines after it are left unread, so the warning uses the plural.
    r = Zrkfile({"check", Put("rest.ini", CrLf({"Version 2", "0", "junk", "more"}))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "warning: 2 lines after the last entry are not read\n");
}

TEST_F(ZrkfileTest, DumpShowsATableAlignedOnTheTerminal) {
    ToolRun r = Zrkfile({"dump", sample_.string()});
    EXPECT_EQ(r.status, 0);
    // Numbers are right-aligned and text is left-aligned. Each column is as wide as its widest
    // cell or its header, with two spaces between columns. Function code -1 shows as cfFalse and 3
    // as cfEqual.
    EXPECT_EQ(r.out,
              sample_.string() + ": version 2, 1 dataset entry\n"
              "\n"
              "DataSetName QKUNDEN  Tag 0  FormName FORM1  2 fields\n"
              "  Index  FieldName  Caption     EditMask  DisplayMask  Visible  Readonly  Length  Color  Function  Value\n"
              "      0  KDNR       Kunden-Nr.            #,##0        T        T              8     -1  cfFalse\n"
              "      1  NAME       Name                               T        F             30    255  cfEqual   Meier\n");

    // Single-byte text reaches the terminal as UTF-8; widths count characters, not bytes.
    const std::string file = CrLf({"Version 2", "2", "1", "A", "0", "", "0", "X", "B\xE4" "cker\t", "", "", "T", "F",
                                   "1", "-1", "-1", "", "0", "Z", "7", "G"});
    r = Zrkfile({"dump", Put("text.ini", file)});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("DataSetName A  Tag 0  FormName (none)  1 field\n"
                         "  Index  FieldName  Caption     EditMask  DisplayMask  Visible"),
              std::string::npos)
        << r.out;
    // The caption is 10 characters but 12 bytes, and its tab is written out as an escape. It
    // exactly fills the Caption column, so 25 spaces follow: a gap of 2, the empty EditMask column
    // of 8, a gap of 2, the empty DisplayMask column of 11, and a gap of 2.
    EXPECT_NE(r.out.find("      0  X          B\xC3\xA4" "cker\\x09" + std::string(25, ' ') + "T"), std::string::npos)
        << r.out;
    EXPECT_LT(r.out.find("DataSetName A "), r.out.find("DataSetName Z "));  // file order
    EXPECT_NE(r.out.find("DataSetName Z  Tag 7  FormName G  0 fields\n"), std::string::npos);
}

TEST_F(ZrkfileTest, UpgradeWritesVersionTwoToAnotherFileOrInPlace) {
    // In this version 1 file the first entry's name and form are lower-case. Its single field has
    // index 9 and the visibility texts TRUE and no.
    const std::string v1 = CrLf({"Version 1", "2", "1", "a", "0", "f", "9", "x", "Cap", "", "", "TRUE", "no", "5",
                                 "255", "0", "B", "1", ""});
    // In the upgraded file B comes before A, names and forms are upper-case, the index becomes 0
    // and the flags become T and F. Version 2 adds a function code of -1 and an empty value to the
    // field.
    const std::string expected = CrLf({"Version 2", "2", "0", "B", "1", "", "1", "A", "0", "F", "0", "X", "Cap", "",
                                       "", "T", "F", "5", "255", "-1", ""});
    const std::string in = Put("old.ini", v1);
    const std::string out = (dir.Root() / "new.ini").string();
    ToolRun r = Zrkfile({"upgrade", in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(out), expected);
    EXPECT_EQ(ReadBytes(in), v1);

    // With no output argument the input file itself is replaced. The check below re-reads it to
    // confirm it is whole.
    r = Zrkfile({"upgrade", in});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(in), expected);
    EXPECT_FALSE(fs::exists(in + ".tmp"));
    EXPECT_EQ(Zrkfile({"check", in}).out, "ok: 2 datasets, 1 field, version 2\n");
}

TEST_F(ZrkfileTest, UpgradeWritesNothingWhenTheFileCannotBeRead) {
    const std::string bad = CrLf({"Version 2", "1", "0", "A", "x", "F"});
    const std::string in = Put("bad.ini", bad);
    const std::string out = (dir.Root() / "new.ini").string();
    ToolRun r = Zrkfile({"upgrade", in, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: line 5: 'x' is not a valid integer value\n");
    // The failed read creates no output file, and the in-place run below leaves the input byte for
    // byte as it was.
    EXPECT_FALSE(fs::exists(out));
    r = Zrkfile({"upgrade", in});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(in), bad);

    // The parent folder of the target does not exist, so creating the output fails.
    r = Zrkfile({"upgrade", sample_.string(), (dir.Root() / "no" / "dir" / "x.ini").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("error: Cannot create ", 0), 0u) << r.err;
}

TEST_F(ZrkfileTest, AFolderThatCannotBeSyncedAfterTheRenameIsAWriteErrorSayingTheFileIsInPlace) {
    // The folder's open or its sync fails (an I/O error injected into those calls only):
    // the new file is in place, but the rename may not survive a power failure.
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is needed to inject the error";
    const std::string v1 = CrLf({"Version 1", "1", "1", "A", "0", "F", "0", "X", "Cap", "", "", "T", "F", "5", "255"});
    const std::string expected =
        CrLf({"Version 2", "1", "1", "A", "0", "F", "0", "X", "Cap", "", "", "T", "F", "5", "255", "-1", ""});
    // Each injected call gets its own folder, and strace's -P option limits both tracing and
    // injection to calls on that folder. The options -f, -qq and -o /dev/null follow child
    // processes and throw the trace away.
    for (const char* call : {"openat", "fsync"}) {
        SCOPED_TRACE(call);
        const std::string in = Put(std::string("d") + call + "/s.ini", v1);
        const std::string folder = fs::path(in).parent_path().string();
        // The leak checker of a sanitized build cannot run under strace: it stays off there.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        // Any ASan options the run already has are kept, and leak detection is switched off after
        // them.
        const std::string options = std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0";
        const ToolRun r = testing_support::RunProgram(
            "env", {options, "strace", "-f", "-qq", "-o", "/dev/null", "-P", folder, "-e", std::string("trace=") + call,
                    "-e", std::string("inject=") + call + ":error=EIO", tool_.string(), "upgrade", in},
            dir.Root());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("error: Cannot write " + in + ": the new file is in place, but its folder could not be "
                             "synced (Input/output error)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        // The content was replaced even though the folder sync failed, and the loop below allows
        // only s.ini and lock files in the folder, so no temporary file is left behind.
        EXPECT_EQ(ReadBytes(in), expected);
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_TRUE(e.path().filename() == "s.ini" || e.path().extension() == ".lock") << e.path();
    }
}

TEST_F(ZrkfileTest, MissingFilesAreClearErrors) {
    const std::string missing = (dir.Root() / "none.ini").string();
    // All three commands give the same message for a path that does not exist.
    for (const char* command : {"check", "dump", "upgrade"}) {
        const ToolRun r = Zrkfile({command, missing});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "error: " + missing + ": no such file\n") << command;
    }
    EXPECT_EQ(Zrkfile({"check", dir.Root().string()}).err, "error: " + dir.Root().string() + ": is a directory\n");
    EXPECT_EQ(Zrkfile({"check", "a\\b.ini"}).err, "error: a\\b.ini: file names with backslashes are not supported\n");
}

TEST_F(ZrkfileTest, BadArgumentsExitWithTwoAndHelpWithZero) {
    // The complaint names the program (and command), says what is wrong, and where help is.
    struct Case { std::vector<std::string> args; std::string err; };
    // Each complaint names the program, and the command when there is one, followed by a hint to
    // the matching help. An empty string counts as a bad file name rather than as a missing one.
    const Case cases[] = {
        {{}, "zrkfile: missing command\nTry 'zrkfile --help'.\n"},
        {{"show", "x"}, "zrkfile: unknown command 'show'\nTry 'zrkfile --help'.\n"},
        {{"--bogus"}, "zrkfile: unknown option '--bogus'\nTry 'zrkfile --help'.\n"},
        {{"-q", "check", "a"}, "zrkfile check: The following argument was not expected: -q\nTry 'zrkfile check --help'.\n"},
        {{"check"}, "zrkfile check: FILE is required\nTry 'zrkfile check --help'.\n"},
        {{"check", "a", "b"}, "zrkfile check: The following argument was not expected: b\nTry 'zrkfile check --help'.\n"},
        {{"upgrade", "a", "b", "c"},
         "zrkfile upgrade: The following argument was not expected: c\nTry 'zrkfile upgrade --help'.\n"},
        {{"dump", "-x", "a"}, "zrkfile dump: The following argument was not expected: -x\nTry 'zrkfile dump --help'.\n"},
        {{"dump", ""}, "zrkfile dump: FILE: empty file name\nTry 'zrkfile dump --help'.\n"},
        {{"upgrade", "a", ""}, "zrkfile upgrade: OUT: empty file name\nTry 'zrkfile upgrade --help'.\n"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Zrkfile(c.args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"check", "--help"}, {"dump", "x", "--help"}, {"upgrade", "-h"}}) {
        const ToolRun r = Zrkfile(args);
        EXPECT_EQ(r.status, 0) << ::testing::PrintToString(args);
        EXPECT_NE(r.out.find("Usage: zrkfile"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Exit status: 0 done, 1 the work failed, 2 bad arguments"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
        // Measures each line from its first byte up to its newline, so every line of the help text
        // must be at most 80 characters.
        for (std::size_t from = 0, to; (to = r.out.find('\n', from)) != std::string::npos; from = to + 1)
            EXPECT_LE(to - from, 80u) << r.out.substr(from, to - from);
    }
    const ToolRun version = Zrkfile({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("zrkfile (Spaltwerk) ", 0), 0u) << version.out;
    // After "--" a name starting with a dash is a file.
    EXPECT_EQ(Zrkfile({"check", "--", "-x"}).err.rfind("error: -x: no such file", 0), 0u);
}

TEST_F(ZrkfileTest, AFileThatEndsEarlyIsAnErrorNamingTheLine) {
    // The file stops after the name and caption of the first field, 9 lines in. The error names
    // the last line that exists.
    const std::string cut = CrLf({"Version 2", "1", "2", "QKUNDEN", "0", "FORM1", "0", "KDNR", "Kunden-Nr."});
    const std::string in = Put("cut.ini", cut);
    ToolRun r = Zrkfile({"check", in});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "error: line 9: the file ends inside dataset entry QKUNDEN\n");
    // The file is left unchanged, since an upgrade would keep only the part that was read.
    r = Zrkfile({"upgrade", in});  // writing what is left would lose the rest for good
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(in), cut);
    r = Zrkfile({"dump", in});  // shows what there is, then says it is incomplete
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("KDNR"), std::string::npos) << r.out;
    EXPECT_EQ(Zrkfile({"check", Put("few.ini", CrLf({"Version 2", "2", "0", "A", "0", "F"}))}).err,
              "error: line 6: the file ends after 1 of 2 dataset entries\n");
}

TEST_F(ZrkfileTest, NoControlByteFromAFileReachesTheTerminal) {
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J\r";
    // The first file puts the text into the dataset count, followed by 5000 more characters. The
    // second puts it in every name and text field, and adds the bytes 0x9D and 0x90 as an edit
    // mask. The third ends right after a name made of that text.
    const std::vector<std::string> files = {
        Put("bad.ini", CrLf({"Version 2", "1", hostile + std::string(5000, '7')})),
        Put("names.ini", CrLf({"Version 2", "1", "1", hostile, "0", hostile, "0", hostile, hostile, "\x9d\x90", "", "T",
                               "F", "1", "-1", "-1", hostile})),
        Put("cut.ini", CrLf({"Version 2", "1", "1", hostile})),
    };
    for (const std::string& file : files)
        for (const char* command : {"check", "dump", "upgrade"}) {
            const ToolRun r = Zrkfile({command, file});
            for (const std::string* text : {&r.out, &r.err})
                for (char c : *text) {
                    const auto b = static_cast<unsigned char>(c);
                    // Only a newline may appear below 0x20, so the program has to escape CR, tab
                    // and every other such byte before writing it.
                    ASSERT_TRUE(b >= 0x20 || c == '\n') << command << " " << file << ": byte " << int(b) << " in " << *text;
                }
            // Neither C1 controls (U+0080 to U+009F in UTF-8) nor a message as long as the line.
            EXPECT_EQ(r.out.find("\xC2\x9D"), std::string::npos);
            EXPECT_EQ(r.err.find("\xC2\x90"), std::string::npos);
            // The 5000-character value has to be shortened, or the message would be far longer
            // than 400 bytes.
            EXPECT_LT(r.err.size(), 400u) << r.err;
        }
}

TEST_F(ZrkfileTest, WhatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
    const std::string fifo = (dir.Root() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO would block on its first read and /dev/zero never ends, so both have to be refused
    // before any reading starts.
    for (const std::string& file : {fifo, std::string("/dev/zero")}) {
        const ToolRun r = Zrkfile({"check", file});  // would block or read for ever
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "error: " + file + ": is not a regular file\n");
    }
    const std::string huge = (dir.Root() / "huge.ini").string();
    // 300 << 20 is 314572800 bytes, above the limit of 256 MiB (268435456 bytes). The file is
    // sparse, so it takes up no disk space.
    fs::resize_file(Put("huge.ini", ""), 300ull << 20);  // sparse: costs no disk
    const ToolRun r = Zrkfile({"check", huge});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: " + huge + ": 314572800 bytes, more than a settings file may hold (256 MiB)\n");
}

TEST_F(ZrkfileTest, ConcurrentUpgradesOfOneTargetLeaveOneWholeOutput) {
    // Two different inputs upgraded into one target at the same time, round after round.
    const std::string a = Put("a.ini", CrLf({"Version 2", "1", "0", std::string(30, 'A'), "0", "F"}));
    // A version 1 file with one entry named B that has 400 fields of 9 lines each, which makes its
    // output much longer than the one from a.ini.
    std::string manyFields = "Version 1\r\n1\r\n400\r\nB\r\n0\r\nF\r\n";
    for (int i = 0; i < 400; ++i) manyFields += "0\r\nF" + std::to_string(i) + "\r\nCap\r\n\r\n\r\nT\r\nF\r\n10\r\n-1\r\n";
    const std::string b = Put("b.ini", manyFields);
    const std::string target = (dir.Root() / "target.ini").string();
    // Upgrading each input alone, one after the other, gives the only two outputs that are allowed
    // in the target.
    ASSERT_EQ(Zrkfile({"upgrade", a, target}).status, 0);
    const std::string outA = ReadBytes(target);
    ASSERT_EQ(Zrkfile({"upgrade", b, target}).status, 0);
    const std::string outB = ReadBytes(target);
    // Starts both upgrades in the background and waits for both. All their output is thrown away,
    // and only the exit status of the subshell reaches std::system.
    const std::string both = "( " + testing_support::ShellQuoted(tool_.string()) + " upgrade " +
                             testing_support::ShellQuoted(a) + " " + testing_support::ShellQuoted(target) + " & " +
                             testing_support::ShellQuoted(tool_.string()) + " upgrade " + testing_support::ShellQuoted(b) +
                             " " + testing_support::ShellQuoted(target) + " & wait ) >/dev/null 2>&1";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    int rounds = 0;
    // The loop runs at most 200 rounds or 6 seconds, whichever ends first. After each round the
    // target must equal one of the two whole outputs, never a mix of the two.
    for (; rounds < 200 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        ASSERT_EQ(std::system(both.c_str()), 0);
        const std::string written = ReadBytes(target);
        ASSERT_TRUE(written == outA || written == outB) << "round " << rounds << ": torn";
    }
    // At least 20 rounds must finish, so a slow machine cannot pass the test after only a few
    // races.
    EXPECT_GE(rounds, 20);
}

}  // namespace
