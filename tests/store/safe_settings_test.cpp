// The settings file under faults: files that end early, bad lines quoted safely, and two
// instances (two processes) writing one file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "store/settings_fixture.h"
#include "store/settings_model.h"

namespace {

using namespace store_testing;

// Runs `work` in a child process and answers its exit status (-1 when it did not exit).
template <class Work>
pid_t StartProcess(Work work) {
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 1;
        try {
            status = work() ? 0 : 1;
        } catch (...) {
        }
        ::_exit(status);
    }
    return child;
}

int ExitStatus(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(SettingsFileTest, AFileThatEndsEarlyIsReadAndKeptAsBadBeforeTheNextWrite) {
    // The file announces 2 datasets, and B announces 2 fields, but B's second field stops after
    // its index, name and caption lines ("0", "Z", "Cap"). Entries come back in reverse file
    // order, so B is at the front. B keeps both fields because a record that is partly read still
    // enters. The run call makes Close write. The file as it was is kept beside the new one as
    // ZRKFIELD.INI.bad, and one error names that copy.
    const std::string cut = FileText().Lines({"Version 2", "2"}).DataSet(1, "A").Field("X").DataSet(2, "B").Field("Y")
                                .Lines({"0", "Z", "Cap"}).str();
    Given(cut);
    EXPECT_NO_THROW(store->Open());  // read as far as it goes, as ever
    EXPECT_EQ(Names(*store), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(store->FelderList().front()->Fields.size(), 2u);
    store->run();
    store->Close();
    EXPECT_EQ(ReadBytes(File().string() + ".bad"), cut);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ZRKFIELD.INI.bad"), std::string::npos) << errors[0];
}

// endLine is the number of lines the file holds. For example, "a missing field" is 2 head lines,
// plus 4 dataset lines, plus 11 lines of X, which gives 17. "a missing entry" is 2 plus 4, which
// gives 6. A control character in a name appears in the message as \xHH, so the message never
// carries the raw byte.
TEST_F(SettingsFileTest, TheReadSaysWhereAFileEndedEarly) {
    struct Case {
        const char* name;
        std::string file;
        bool complete;
        int endLine;
        std::string message;
    };
    const Case cases[] = {
        {"whole", kExample, true, 0, ""},
        {"a field cut short", CrLf({"Version 2", "1", "3", "A", "0", "F", "0", "X", "Cap"}), false, 9,
         "the file ends inside dataset entry A"},
        {"a missing field", FileText().Lines({"Version 2", "1"}).DataSet(2, "A").Field("X").str(), false, 17,
         "the file ends inside dataset entry A"},
        {"a missing entry", FileText().Lines({"Version 2", "3"}).DataSet(0, "A").str(), false, 6,
         "the file ends after 1 of 3 dataset entries"},
        {"a name with controls", CrLf({"Version 2", "1", "1", "\x1b]0;x\x07"}), false, 4,
         "the file ends inside dataset entry \\x1B]0;x\\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSettingsModel model;
        const TSettingsReadInfo info = ReadSettings(c.file, model);
        EXPECT_EQ(info.Complete, c.complete);
        EXPECT_EQ(info.EndLine, c.endLine);
        if (!c.complete) {
            EXPECT_EQ(EndingMessage(info), c.message);
        }
    }
}

TEST_F(SettingsFileTest, ABadLineIsQuotedEscapedAndCut) {
    const std::string line = "\x1b[2J" + std::string(10000, '9') + "\r";
    TSettingsModel model;
    try {
        ReadSettings(CrLf({"Version 2", "1", line}), model);
        FAIL() << "no error";
    } catch (const ESettingsConvertError& e) {
        const std::string message = e.what();
        EXPECT_EQ(e.LineNo(), 3);
        EXPECT_EQ(message.find('\x1b'), std::string::npos) << message;
        EXPECT_LT(message.size(), 200u);
        EXPECT_EQ(message.rfind("'\\x1B[2J999", 0), 0u) << message;
    }
}

// The child opens a writer that replaces the file safely, writes one line, and kills itself with
// SIGKILL. The writer never finishes, so exactly one temporary file named after ZRKFIELD.INI must
// remain. Close must remove that file and only that file.
TEST_F(SettingsFileTest, CloseRemovesTheTemporaryFileOfAWriterKilledWhileWriting) {
    Given(kExample);
    store->Open();
    store->run();
    // A writer in another process is killed while it writes: its temporary file stays.
    const std::string path = TMainSpaltwerk::SettingsDirectory + "\\ZRKFIELD.INI";
    const pid_t child = ::fork();
    if (child == 0) {
        vcl::TTextWriter writer(path, vcl::TTextWriter::Replace::Safely);
        writer.WriteLn("half written");
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The names are sorted so they can be compared with alike, which is already listed in sorted
    // order.
    auto temporaries = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(File().parent_path()))
            if (e.path().filename().string().starts_with("ZRKFIELD.INI.tmp")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(temporaries().size(), 1u);
    // Names that only look alike are no writer's temporary files: they stay.
    const std::vector<std::string> alike = {"ZRKFIELD.INI.tmp", "ZRKFIELD.INI.tmp.12.3", "ZRKFIELD.INI.tmp.12.3.0badcafX",
                                            "ZRKFIELD.INI.tmp.12.3.0badcafe.old", "ZRKFIELD.INI.tmp.x.3.0badcafe"};
    // Each of these names matches the start of the writer's pattern but not the whole of it. Close
    // must leave all of them, and also the temporary-style name that belongs to another file.
    for (const std::string& name : alike) WriteBytes(File().parent_path() / name, "not ours");
    WriteBytes(File().parent_path() / "OTHER.INI.tmp.12.3.0badcafe", "another file's");

    store->Close();
    EXPECT_EQ(ReadBytes(File()), kExample);
    EXPECT_EQ(temporaries(), alike);
    EXPECT_TRUE(fs::exists(File().parent_path() / "OTHER.INI.tmp.12.3.0badcafe"));
}

TEST_F(SettingsFileTest, WhenNoOneElseWroteTheFileCloseWritesExactlyTheStore) {
    Given(kExample);
    store->Open();
    WriteBack();
    EXPECT_EQ(ReadBytes(File()), kExample);
}

// Store whose file another process replaces between Open and Close.
TEST_F(SettingsFileTest, AnotherInstancesEntriesSurviveAndThisStoresChangesWin) {
    // Three datasets are read. Another process then adds THEIRS, changes BOTH and writes the file
    // first. This store then deletes GONE, changes BOTH, adds MINE and closes. The file must keep
    // OLD and THEIRS, lose GONE, and hold this store's caption for BOTH. DataSet entries carry
    // form name F and tag 0, which is the key FindFelder looks up.
    Given(FileText().Lines({"Version 2", "3"}).DataSet(1, "OLD").Field("X").DataSet(1, "GONE").Field("X")
              .DataSet(1, "BOTH").Field("X").str());
    store->Open();
    store->run();
    // The other instance: adds THEIRS, changes BOTH, writes.
    const pid_t other = StartProcess([] {
        TMainSpaltwerk theirs(nullptr);
        theirs.Open();
        theirs.run();
        auto entry = std::make_unique<TFelder>();
        entry->DataSetName = "THEIRS";
        theirs.FELD_ADD(theirs.FELDER_ADD(std::move(entry)), std::make_unique<TFeld>());
        TFelder* both = theirs.FindFelder("F", "BOTH", 0);
        both->Fields.front().SetCaption("their caption");
        theirs.Close();
        return true;
    });
    // Waiting here makes the other process's write land between this store's Open and Close.
    ASSERT_EQ(ExitStatus(other), 0);
    // This instance: deletes GONE, changes BOTH, adds MINE.
    store->DeleteFelder(store->FindFelder("F", "GONE", 0));
    store->FindFelder("F", "BOTH", 0)->Fields.front().SetCaption("my caption");
    auto mine = std::make_unique<TFelder>();
    mine->DataSetName = "MINE";
    store->FELDER_ADD(std::move(mine));
    store->Close();

    TSettingsModel written;
    ReadSettings(ReadBytes(File()), written);
    std::vector<std::string> names;
    for (const auto& e : written.FelderList()) names.push_back(e->DataSetName.str());
    // Only which entries are present is checked, not their order, so the names are sorted.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BOTH", "MINE", "OLD", "THEIRS"}));
    EXPECT_EQ(written.FindFelder("F", "BOTH", 0)->Fields.front().Caption(), "my caption");
    EXPECT_TRUE(errors.empty());
}

// Two instances closing at the same moment, round after round: every file written is whole
// and holds the entries of both.
TEST_F(SettingsFileTest, TwoInstancesClosingTogetherNeverTearTheFileAndLoseNothing) {
    // The test runs at most 300 rounds within 12 seconds and needs at least 50 rounds for the
    // result to count.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    const std::string base = FileText().Lines({"Version 2", "1"}).DataSet(1, "BASE").Field("X").str();
    int rounds = 0;
    for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        Given(base);
        // Each child opens the file, switches to Learn so that Close writes, adds its own entry
        // with the given number of fields, and closes. Both children are started before either is
        // waited for, so their Close calls can overlap.
        auto instance = [](const char* name, int fields) {
            return [name, fields] {
                TMainSpaltwerk s(nullptr);
                s.Open();
                s.Learn();
                auto entry = std::make_unique<TFelder>();
                entry->DataSetName = name;
                TFelder* stored = s.FELDER_ADD(std::move(entry));
                for (int i = 0; i < fields; ++i) {
                    auto field = std::make_unique<TFeld>();
                    field->SetFieldName("F" + std::to_string(i));
                    s.FELD_ADD(stored, std::move(field));
                }
                s.Close();
                return true;
            };
        };
        const pid_t a = StartProcess(instance("A", 300));
        const pid_t b = StartProcess(instance("B", 500));
        ASSERT_EQ(ExitStatus(a), 0) << "round " << rounds;
        ASSERT_EQ(ExitStatus(b), 0) << "round " << rounds;
        TSettingsModel written;
        const TSettingsReadInfo info = ReadSettings(ReadBytes(File()), written);
        // The file counts as torn if the read ended early or left lines over after the announced
        // entries.
        ASSERT_TRUE(info.Complete && info.LinesLeft == 0) << "round " << rounds << ": torn";
        ASSERT_NE(written.FindFelder("F", "BASE", 0), nullptr) << "round " << rounds;
        // The entries the children add have no form name, so they are found under an empty form.
        ASSERT_NE(written.FindFelder("", "A", 0), nullptr) << "round " << rounds;
        ASSERT_NE(written.FindFelder("", "B", 0), nullptr) << "round " << rounds;
        ASSERT_EQ(written.FindFelder("", "A", 0)->Fields.size(), 300u);
        ASSERT_EQ(written.FindFelder("", "B", 0)->Fields.size(), 500u);
    }
    EXPECT_GE(rounds, 50) << "too few rounds ran to say anything";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(File().parent_path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the settings file and its lock file may remain; no temporary file from any round.
    EXPECT_EQ(left, (std::vector<std::string>{"ZRKFIELD.INI", "ZRKFIELD.INI.lock"}));  // no temporary file left
    RecordProperty("rounds", rounds);
}

}  // namespace
