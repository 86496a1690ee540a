/*
 * Tests reading and writing the settings file through TMainSpaltwerk and ReadSettings. A file
 * starts with an optional version line and a dataset count; each dataset has 4 head lines, and
 * each field has 8, 9 or 11 lines for versions 0, 1 and 2 and above. The cases check that a worked
 * example round-trips byte for byte, that flags, numbers and function codes follow fixed line
 * rules, and that an error keeps what was stored before the failing record. A file read from disk
 * in pieces must give the same model, counts and errors as its text read from memory, wherever a
 * piece, a 64-byte scan block or a line end falls. Through the fixture, each case writes the file
 * with Given and calls Open; a run or Learn call then decides whether Close, or destroying the
 * store, writes the file back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/main_spaltwerk.h"
#include "store/settings_file.h"
#include "store/settings_fixture.h"
#include "support/file_size_limit.h"

namespace {

using namespace store_testing;

TEST_F(SettingsFileTest, WorkedExampleReadsAndWritesBackByteForByte) {
    Given(kExample);
    store->Open();
    EXPECT_EQ(store->Status, fsGO);
    ASSERT_EQ(store->FelderList().size(), 1u);
    const TFelder& entry = *store->FelderList().front();
    EXPECT_EQ(entry.DataSetName, "QKUNDEN");
    EXPECT_EQ(entry.FormName, "FORM1");
    ASSERT_EQ(entry.Fields.size(), 2u);
    const TFeld& kdnr = entry.Fields.front();
    EXPECT_EQ(kdnr.Caption(), "Kunden-Nr.");
    EXPECT_EQ(kdnr.DisplayMask(), "#,##0");
    EXPECT_TRUE(kdnr.Visible);
    EXPECT_TRUE(kdnr.Readonly);
    EXPECT_EQ(kdnr.Length, 8);
    EXPECT_EQ(kdnr.Color, -1);
    EXPECT_EQ(kdnr.Function, cfFalse);
    const TFeld& name = entry.Fields.back();
    EXPECT_EQ(name.Index, 1);
    EXPECT_FALSE(name.Readonly);
    EXPECT_EQ(name.Color, 255);
    EXPECT_EQ(name.Function, cfEqual);
    EXPECT_EQ(name.Value(), "Meier");

    // Each pass switches the mode, closes and compares. Close must set fsOFF, and both run and
    // Learn must write the same bytes that were read.
    for (auto mode : {&TMainSpaltwerk::run, &TMainSpaltwerk::Learn}) {
        (store.get()->*mode)();
        store->Close();
        EXPECT_EQ(store->Status, fsOFF);
        EXPECT_EQ(ReadBytes(File()), kExample);
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(fs::exists(File().string() + ".tmp"));
}

TEST_F(SettingsFileTest, ReadingFollowsTheVersionAndTheLineRules) {
    struct Case {
        const char* name;
        std::string file;
        int errorLine;  // 0: no error
        std::function<void(const TMainSpaltwerk&)> check;
    };
    auto noEntries = [](const TMainSpaltwerk& s) { EXPECT_TRUE(s.FelderList().empty()); };
    // Fields that fail to read are dropped, but their entry was already stored. The result is a
    // single entry with no fields.
    auto emptyA = [](const TMainSpaltwerk& s) {  // the entry was stored before its field failed
        ASSERT_EQ(s.FelderList().size(), 1u);
        EXPECT_TRUE(s.FelderList().front()->Fields.empty());
    };
    auto firstField = [](const TMainSpaltwerk& s) -> const TFeld& { return s.FelderList().front()->Fields.front(); };
    const Case cases[] = {
        {"empty file", "", 0, noEntries},
        {"one empty line", "\r\n", 1, noEntries},
        {"no datasets", CrLf({"Version 2", "0"}), 0, noEntries},
        {"negative count", CrLf({"Version 2", "-3", "junk"}), 0, noEntries},
        {"only the version line", CrLf({"Version 2"}), 2, noEntries},
        {"version with a word after it", CrLf({"Version 2 beta", "0"}), 1, noEntries},
        {"version without number", CrLf({"Version", "0"}), 1, noEntries},
        {"version anywhere in the line", CrLf({"x Version", "0"}), 1, noEntries},
        {"version 0",
         FileText().Line("3").DataSet(1, "A").Field("X", 0).DataSet(1, "B").Field("Y", 0).DataSet(2, "C")
             .Field("Z", 0).Field("W", 0).str(),
         0,
         [](const TMainSpaltwerk& s) {
             EXPECT_EQ(Names(s), (std::vector<std::string>{"C", "B", "A"}));
             for (const auto& e : s.FelderList())
                 for (const TFeld& f : e->Fields) {
                     EXPECT_EQ(f.Color, -1);
                     EXPECT_EQ(f.Function, cfFalse);
                     EXPECT_TRUE(f.Value().empty());
                     EXPECT_EQ(f.Length, 10);
                 }
         }},
        {"version 1",
         FileText().Lines({"Version 1", "1"}).DataSet(2, "A").Lines({"0", "X", "Cap", "", "", "T", "F", "10", "255"})
             .Field("Y", 1).str(),
         0,
         [&](const TMainSpaltwerk& s) {
             const auto& fields = s.FelderList().front()->Fields;
             ASSERT_EQ(fields.size(), 2u);
             EXPECT_EQ(fields.front().Color, 255);
             EXPECT_EQ(fields.front().Function, cfFalse);
             EXPECT_TRUE(fields.front().Value().empty());
             EXPECT_EQ(fields.back().FieldName(), "Y");
             EXPECT_EQ(fields.back().Length, 10);
         }},
        {"Version2 without blank", FileText().Lines({"Version2", "1"}).DataSet(1, "A").Field("X", 2, "T", "7", "3").str(),
         0, [&](const TMainSpaltwerk& s) { EXPECT_EQ(firstField(s).Function, cfEqual); }},
        {"Version 7 reads like 2", FileText().Lines({"Version 7", "1"}).DataSet(1, "A").Field("X", 2, "T", "7", "3").str(),
         0, [&](const TMainSpaltwerk& s) { EXPECT_EQ(firstField(s).Function, cfEqual); }},
        {"Version 12 reads like 2", FileText().Lines({"Version 12", "1"}).DataSet(1, "A").Field("X", 2).str(), 0,
         [&](const TMainSpaltwerk& s) { EXPECT_EQ(firstField(s).FieldName(), "X"); }},
        {"length with a trailing blank", FileText().Lines({"Version 2", "1"}).DataSet(1, "A").Field("X", 2, "T", "12 ").str(),
         14, emptyA},
        {"length with a leading blank", FileText().Lines({"Version 2", "1"}).DataSet(1, "A").Field("X", 2, "T", " 12").str(),
         0, [&](const TMainSpaltwerk& s) { EXPECT_EQ(firstField(s).Length, 12); }},
        {"function code x", FileText().Lines({"Version 2", "1"}).DataSet(1, "A").Field("X", 2, "T", "1", "x").str(), 16,
         emptyA},
        {"the same dataset twice",
         FileText().Lines({"Version 2", "2"}).DataSet(1, "A").Field("FIRST").DataSet(2, "a").Field("X").Field("Y").str(), 0,
         [&](const TMainSpaltwerk& s) {
             ASSERT_EQ(s.FelderList().size(), 1u);
             ASSERT_EQ(s.FelderList().front()->Fields.size(), 1u);
             EXPECT_EQ(firstField(s).FieldName(), "FIRST");
         }},
        {"the same field twice", FileText().Lines({"Version 2", "1"}).DataSet(3, "A").Field("X").Field("X").Field("Y").str(),
         0,
         [](const TMainSpaltwerk& s) {
             const auto& fields = s.FelderList().front()->Fields;
             ASSERT_EQ(fields.size(), 2u);
             EXPECT_EQ(fields.back().FieldName(), "Y");
             EXPECT_EQ(fields.back().Index, 1);
         }},
        {"lower-case names", FileText().Lines({"Version 2", "1"}).DataSet(1, "qk", "0", "form1").Field("kdnr").str(), 0,
         [&](const TMainSpaltwerk& s) {
             EXPECT_NE(s.FindFelder("FORM1", "QK", 0), nullptr);
             EXPECT_EQ(firstField(s).FieldName(), "KDNR");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new store, because a second Open on the same store would merge with
        // what it already holds.
        store = std::make_unique<TMainSpaltwerk>(nullptr);
        Given(c.file);
        // The error line is 0 when Open threw nothing. Status becomes fsGO whether or not the read
        // failed.
        EXPECT_EQ(OpenNotingErrorLine(), c.errorLine);
        EXPECT_EQ(store->Status, fsGO);
        c.check(*store);
    }
}

TEST_F(SettingsFileTest, FlagsAreTrueExactlyWithACapitalT) {
    struct Case { const char* line; bool value; };
    // A flag is true when its line contains a capital T anywhere, so "NOT" and "xTx" give true,
    // while "t" and the empty line give false.
    for (const Case& c : {Case{"T", true}, Case{"t", false}, Case{"TRUE", true}, Case{"NOT", true}, Case{"F", false},
                          Case{"FALSE", false}, Case{"", false}, Case{"xTx", true}}) {
        store = std::make_unique<TMainSpaltwerk>(nullptr);
        Given(FileText().Lines({"Version 2", "1"}).DataSet(1, "A").Field("X", 2, c.line, "10", "-1", c.line).str());
        store->Open();
        const TFeld& field = store->FelderList().front()->Fields.front();
        EXPECT_EQ(field.Visible, c.value) << c.line;
        EXPECT_EQ(field.Readonly, c.value) << c.line;
    }
}

TEST_F(SettingsFileTest, NumbersAreBlanksASignAndDigitsWithin32Bits) {
    // The Length line (line 14) of the only field, read as the file gives it.
    struct Case { const char* line; int value; int errorLine; };
    for (const Case& c : {Case{"7", 7, 0}, Case{"0007", 7, 0}, Case{"-7", -7, 0}, Case{"+7", 7, 0}, Case{"  -7", -7, 0},
                          Case{"123456789", 123456789, 0}, Case{"1234567890", 1234567890, 0},
                          Case{"2147483647", 2147483647, 0}, Case{"-2147483648", -2147483647 - 1, 0},
                          Case{"000000000012", 12, 0}, Case{"2147483648", 0, 14}, Case{"-2147483649", 0, 14},
                          Case{"99999999999999999999", 0, 14}, Case{"", 0, 14}, Case{"-", 0, 14}, Case{"+", 0, 14},
                          Case{"--7", 0, 14}, Case{"7-", 0, 14}, Case{"1 2", 0, 14}, Case{"0x10", 0, 14},
                          Case{"1e3", 0, 14}}) {
        SCOPED_TRACE(c.line);
        store = std::make_unique<TMainSpaltwerk>(nullptr);
        Given(FileText().Lines({"Version 2", "1"}).DataSet(1, "A").Field("X", 2, "T", c.line).str());
        EXPECT_EQ(OpenNotingErrorLine(), c.errorLine);
        if (c.errorLine == 0) {
            EXPECT_EQ(store->FelderList().front()->Fields.front().Length, c.value);
        }
    }
}

TEST_F(SettingsFileTest, FunctionCodesAreTheOrdinalMinusOne) {
    struct Case { const char* code; TFFUNKTION function; };
    for (const Case& c : {Case{"-1", cfFalse}, Case{"0", cfTrue}, Case{"1", cfLower}, Case{"2", cfLowerEqual},
                          Case{"3", cfEqual}, Case{"4", cfHigher}, Case{"5", cfHigherEqual}, Case{"6", cfNot},
                          Case{"7", cfFalse}, Case{"9", cfFalse}, Case{"-5", cfFalse}, Case{"-2147483648", cfFalse}}) {
        store = std::make_unique<TMainSpaltwerk>(nullptr);
        Given(FileText().Lines({"Version 2", "1"}).DataSet(1, "A").Field("X", 2, "T", "1", c.code).str());
        store->Open();
        EXPECT_EQ(store->FelderList().front()->Fields.front().Function, c.function) << c.code;
    }
    for (int ordinal = 0; ordinal <= 7; ++ordinal)
        EXPECT_EQ(FunctionOfCode(FunctionCode(static_cast<TFFUNKTION>(ordinal))), ordinal);
    EXPECT_EQ(FunctionCode(static_cast<TFFUNKTION>(200)), -1);
}

TEST_F(SettingsFileTest, AnErrorKeepsWhatWasAddedAndDropsTheRecordBeingFilled) {
    // Dataset B's second field has a bad Color line; dataset C's Tag is bad.
    Given(FileText().Lines({"Version 2", "2"}).DataSet(1, "A").Field("X").DataSet(2, "B").Field("Y").Lines(
        {"5", "Z", "Cap", "", "", "T", "F", "10", "red", "-1", ""}).str());
    EXPECT_EQ(OpenNotingErrorLine(), 2 + 4 + 11 + 4 + 11 + 9);
    EXPECT_EQ(Names(*store), (std::vector<std::string>{"B", "A"}));
    ASSERT_EQ(store->FelderList().front()->Fields.size(), 1u);
    EXPECT_EQ(store->FelderList().front()->Fields.front().FieldName(), "Y");

    store = std::make_unique<TMainSpaltwerk>(nullptr);
    // C's Tag line "zero" fails while C's head is being read, so C never enters and the list stays
    // empty. Open still throws the error and leaves Status at fsGO.
    Given(CrLf({"Version 2", "1", "0", "C", "zero", "F"}));
    EXPECT_THROW(store->Open(), vcl::EConvertError);
    EXPECT_TRUE(store->FelderList().empty());
    EXPECT_EQ(store->Status, fsGO);
}

TEST_F(SettingsFileTest, ReadingStopsWhereTheFileEnds) {
    // Counts far beyond the file are answered at once.
    Given(FileText().Lines({"Version 2", "2147483647"}).DataSet(INT_MAX, "A").Field("X").str());
    // The file is read through a file source, so the rule that reading ends at the end of the file
    // also holds when reading in pieces from disk.
    const TSettingsReadInfo info = [&] {
        vcl::TFileSource file(File().string());
        return ReadSettings(file, *store);
    }();
    EXPECT_EQ(info.Datasets, 1);
    EXPECT_EQ(info.Fields, 1);
    EXPECT_EQ(store->FelderList().front()->Fields.size(), 1u);
}

// What a model holds, entry by entry, field by field, as lines to compare.
std::vector<std::string> Described(const TSettingsModel& model) {
    std::vector<std::string> lines;
    for (const auto& entry : model.FelderList()) {
        lines.push_back(entry->DataSetName.str() + "/" + std::to_string(entry->Tag.get()) + "/" + entry->FormName.str());
        for (const TFeld& f : entry->Fields)
            lines.push_back(std::to_string(f.Index) + "|" + std::string(f.FieldName()) + "|" + std::string(f.Caption()) +
                            "|" + std::string(f.DisplayMask()) + "|" + (f.Visible ? "T" : "F") + "|" +
                            std::to_string(f.Length) + "|" + std::to_string(f.Color) + "|" + std::string(f.Value()));
    }
    return lines;
}

// A settings file of 3,000 entries of 20 fields (about 3 MB) whose first caption line is
// `padding` bytes long, and whose field 7 of entry `longAt` holds a value line of `longLine`
// bytes; with the given line end.
std::string PaddedFile(std::size_t padding, int longAt, std::size_t longLine, std::string_view lineEnd) {
    std::string text;
    auto line = [&](std::string_view l) {
        text += l;
        text += lineEnd;
    };
    const int entries = 3000;
    line("Version 2");
    line(std::to_string(entries));
    for (int e = 0; e < entries; ++e) {
        for (const std::string& l : {std::string("20"), "SET" + std::to_string(e), std::to_string(e % 5), std::string("FORM")})
            line(l);
        for (int f = 0; f < 20; ++f) {
            const std::string caption = e == 0 && f == 0 ? std::string(padding, 'c') : "Caption " + std::to_string(f);
            for (const std::string& l : {std::to_string(f), "F" + std::to_string(f), caption, std::string(),
                                         std::string(f % 3 == 0 ? "#,##0" : ""), std::string("T"), std::string("F"),
                                         std::to_string(f), std::string("255"), std::string("3"),
                                         e == longAt && f == 7 ? std::string(longLine, 'v') : std::string("Meier")})
                line(l);
        }
    }
    return text;
}

TEST_F(SettingsFileTest, AFileReadInPiecesGivesWhatReadingItWholeGives) {
    // Large files are read in pieces. Wherever a piece ends (on the last byte of a line, between
    // the CR and the LF of one, inside a line) and when a line longer than the room kept for
    // it crosses into the next piece, the file reads as it does from memory.
    const std::size_t piece = kSettingsPieceBytes;
    struct Case {
        const char* name;
        std::ptrdiff_t lineEndAt;  // where a line's end shall lie, from the first piece's end
    } cases[] = {
        {"the piece ends on a line's CR (or its only line end character)", -1},
        {"the piece ends right after a line end", -3},
        {"the piece ends inside a line", 4},
    };
    for (const std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", line end " + (lineEnd == "\n" ? "LF" : lineEnd == "\r" ? "CR" : "CR LF"));
            // With a padding of 200 bytes some line end begins within the next 40 bytes of
            // the wanted place; the padding shrinks by the distance.
            const std::string probe = PaddedFile(200, -1, 0, lineEnd);
            // wanted is measured from the end of the first piece; for example, lineEndAt -1 gives
            // piece - 1, the first piece's last byte. found is the first line-end character at or
            // after wanted. Making the padding shorter by (found - wanted) moves that character
            // exactly onto wanted.
            const auto wanted = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece) + c.lineEndAt);
            const std::size_t found = probe.find(lineEnd[0], wanted);
            ASSERT_LT(found - wanted, 200u);
            // A line of 300,000 bytes (more than the room before a piece) crosses the second
            // end: it is put into the entry that begins 150,000 bytes or so before that end.
            int longAt = 0;
            // This finds the first entry whose next entry begins later than 150,000 bytes before
            // the end of the second piece. The long value placed in field 7 of that entry then
            // reaches past that end.
            for (std::size_t at = 0;; ++longAt) {
                at = probe.find(std::string(lineEnd) + "SET" + std::to_string(longAt + 1) + std::string(lineEnd), at);
                if (at > 2 * piece - 150000) break;
            }
            const std::string text = PaddedFile(200 - (found - wanted), longAt, 300000, lineEnd);
            ASSERT_EQ(text[wanted], lineEnd[0]);
            // The padding is made of c characters and every other value is "Meier". So the first
            // run of 1,000 v characters marks where the long line starts, and it must cross the
            // end of the second piece.
            const std::size_t longStart = text.find(std::string(1000, 'v'));
            ASSERT_LT(longStart, 2 * piece);
            ASSERT_GT(longStart + 300000, 2 * piece);

            Given(text);
            TSettingsModel whole, pieces;
            const TSettingsReadInfo fromMemory = ReadSettings(text, whole);
            vcl::TFileSource file(File().string());
            const TSettingsReadInfo fromFile = ReadSettings(file, pieces);
            EXPECT_TRUE(fromFile.Complete);
            EXPECT_EQ(fromFile.Fields, 3000 * 20);
            EXPECT_EQ(fromFile.LinesLeft, fromMemory.LinesLeft);
            ASSERT_EQ(Described(pieces), Described(whole));
            // The entry holding the long line still ends up with all 20 of its fields after the
            // line crosses into the next piece.
            EXPECT_EQ(pieces.FindFelder("FORM", "SET" + std::to_string(longAt), longAt % 5)->Fields.size(), 20u);
        }
    }
}

TEST_F(SettingsFileTest, MixedLineEndsAreFoundWhereverTheyFallInTheScan) {
    // Line ends are found 64 bytes at a time. Captions of every length from 0 to 70 put the
    // ends on every place of such a block, each line ending in CR LF, LF or CR at random (a
    // CR LF split across two blocks, an LF after a CR ended line, a CR before a CR LF).
    std::string text;
    // A fixed seed and a linear congruential step make the mix of line ends the same on every run.
    std::uint32_t random = 12345;
    char lastEnd = 0;
    auto line = [&](const std::string& l) {
        random = random * 1103515245u + 12345u;
        const unsigned pick = (random >> 16) % 3;
        std::string end = pick == 0 ? "\r\n" : pick == 1 ? "\n" : "\r";
        // An empty line ended by LF right after a CR would read as that CR's LF.
        if (l.empty() && lastEnd == '\r' && end == "\n") end = "\r\n";
        text += l + end;
        lastEnd = end.back();
    };
    // Caption lengths run from 0 to 70 (f % 71), and 284 fields repeat that range 4 times. This
    // puts line ends on every offset of a 64-byte block, and with different line ends before them
    // each time.
    const int fields = 71 * 4;
    for (const std::string& l : {std::string("Version 2"), std::string("1"), std::to_string(fields), std::string("SET"),
                                 std::string("0"), std::string("FORM")})
        line(l);
    auto caption = [](int f) { return std::string(static_cast<std::size_t>(f % 71), static_cast<char>('a' + f % 26)); };
    for (int f = 0; f < fields; ++f)
        for (const std::string& l : {std::to_string(f), "F" + std::to_string(f), caption(f), std::string(), std::string(),
                                     std::string("T"), std::string("F"), std::to_string(f % 40), std::string("-1"),
                                     std::string("-1"), std::string(f % 2 == 0 ? "" : "v")})
            line(l);

    TSettingsModel model;
    const TSettingsReadInfo info = ReadSettings(text, model);
    EXPECT_TRUE(info.Complete);
    EXPECT_EQ(info.LinesLeft, 0);
    const TFelder* entry = model.FindFelder("FORM", "SET", 0);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->Fields.size(), static_cast<std::size_t>(fields));
    int f = 0;
    for (const TFeld& field : entry->Fields) {
        SCOPED_TRACE("field " + std::to_string(f));
        EXPECT_EQ(field.FieldName(), "F" + std::to_string(f));
        // Captions longer than TFeld::kNameCapacity come back cut to that length, so the expected
        // caption is cut the same way.
        EXPECT_EQ(field.Caption(), caption(f).substr(0, TFeld::kNameCapacity));
        EXPECT_TRUE(field.Visible);
        EXPECT_FALSE(field.Readonly);
        EXPECT_EQ(field.Length, f % 40);
        EXPECT_EQ(field.Value(), f % 2 == 0 ? "" : "v");
        ++f;
    }
}

TEST_F(SettingsFileTest, TheLastLineEndIsOneWhereverItFalls) {
    // The file's last CR LF (or CR, or LF) on every place of a 64-byte block, the CR LF split
    // across two blocks among them: read from memory and from a file, nothing is left over.
    for (const std::string_view lineEnd : {"\r\n", "\r", "\n"}) {
        // Value lengths from 0 to 69 move the file's last line end through every offset of a
        // 64-byte block. With CR LF, one of these lengths splits the pair across two blocks.
        for (std::size_t padding = 0; padding < 70; ++padding) {
            SCOPED_TRACE(std::to_string(padding) + (lineEnd == "\r\n" ? " CR LF" : lineEnd == "\r" ? " CR" : " LF"));
            std::string text;
            for (const std::string& l : {std::string("Version 2"), std::string("1"), std::string("1"), std::string("A"),
                                         std::string("0"), std::string(""), std::string("0"), std::string("X"),
                                         std::string("Cap"), std::string(), std::string(), std::string("T"),
                                         std::string("F"), std::string("10"), std::string("-1"), std::string("-1"),
                                         std::string(padding, 'v')})
                text += l + std::string(lineEnd);
            TSettingsModel fromMemory, fromFile;
            const TSettingsReadInfo memoryInfo = ReadSettings(text, fromMemory);
            Given(text);
            vcl::TFileSource file(File().string());
            const TSettingsReadInfo fileInfo = ReadSettings(file, fromFile);
            for (const TSettingsReadInfo* info : {&memoryInfo, &fileInfo}) {
                EXPECT_TRUE(info->Complete);
                // Zero lines left means the final line end was taken as the end of the last line,
                // not as the start of one more, empty, line.
                EXPECT_EQ(info->LinesLeft, 0);
                EXPECT_EQ(info->Fields, 1);
            }
            for (const TSettingsModel* model : {&fromMemory, &fromFile})
                EXPECT_EQ(model->FelderList().front()->Fields.front().Value(),
                          std::string(std::min<std::size_t>(padding, TFeld::kMaskCapacity), 'v'));
        }
    }
}

// What one read gave: the model as lines, what the read found, and what it threw.
std::vector<std::string> Outcome(const std::function<TSettingsReadInfo(TSettingsModel&)>& read) {
    TSettingsModel model;
    std::string result;
    try {
        const TSettingsReadInfo i = read(model);
        result = "version " + std::to_string(i.Version) + ", " + std::to_string(i.Datasets) + " datasets (" +
                 std::to_string(i.SkippedDatasets) + " skipped) of " + std::to_string(i.DatasetsAnnounced) + ", " +
                 std::to_string(i.Fields) + " fields (" + std::to_string(i.SkippedFields) + " skipped), " +
                 (i.Complete ? "complete" : "ends at line " + std::to_string(i.EndLine) + " in '" + i.EndedInside + "'") +
                 ", " + std::to_string(i.LinesLeft) + " lines left";
    } catch (const ESettingsConvertError& e) {
        result = "line " + std::to_string(e.LineNo()) + ": " + e.what();
    }
    std::vector<std::string> lines = Described(model);
    lines.push_back(result);
    return lines;
}

// A settings file of random make: entries and fields with repeated and lower-case names,
// counts that may be too high or too low, maybe a number that is none, maybe cut short.
std::string RandomFile(std::uint32_t seed) {
    std::uint32_t random = seed;
    auto next = [&](std::uint32_t below) {
        random = random * 1103515245u + 12345u;
        return (random >> 8) % below;
    };
    const int version = static_cast<int>(next(3));
    const std::string lineEnd = next(4) == 0 ? "\n" : "\r\n";
    std::vector<std::string> lines;
    const int entries = 20 + static_cast<int>(next(100));
    if (version > 0 || next(2) == 0) lines.push_back("Version " + std::to_string(version));
    lines.push_back(std::to_string(next(8) == 0 ? entries - 5 : next(8) == 0 ? entries + 5 : entries));
    const int lying = next(8) == 0 ? static_cast<int>(next(static_cast<std::uint32_t>(entries))) : -1;
    for (int e = 0; e < entries; ++e) {
        const int fields = static_cast<int>(next(30));
        const bool lies = e == lying;  // a field count that does not match the fields
        for (const std::string& l : {std::to_string(lies ? fields + 1 : fields), (next(2) != 0 ? "set" : "SET") + std::to_string(next(60)),
                                     std::to_string(next(3)), std::string(next(2) != 0 ? "Form" : "FORM")})
            lines.push_back(l);
        for (int f = 0; f < fields; ++f) {
            const std::vector<std::string> field = {std::to_string(f), (next(4) == 0 ? "f" : "F") + std::to_string(next(40)),
                                                    "Caption " + std::to_string(f), "", next(3) == 0 ? "#,##0" : "",
                                                    next(2) != 0 ? "T" : "F", next(5) == 0 ? "T" : "F",
                                                    std::to_string(next(300)), std::to_string(static_cast<int>(next(300)) - 1),
                                                    std::to_string(static_cast<int>(next(8)) - 1), next(3) == 0 ? "Meier" : ""};
            // The field's 11 lines are cut to the count for the chosen version: 11 for version 2,
            // 9 for version 1, 8 for version 0.
            lines.insert(lines.end(), field.begin(), field.begin() + (version > 1 ? 11 : version > 0 ? 9 : 8));
        }
    }
    if (next(6) == 0) lines.push_back("after the last entry");
    if (next(6) == 0) {  // a number line that is none
        // The search starts past the version and count lines. It moves forward to the first
        // non-empty line made only of digits and minus signs. If none is left, nothing is changed.
        std::size_t at = 2 + next(static_cast<std::uint32_t>(lines.size() - 2));
        while (at < lines.size() && (lines[at].empty() || lines[at].find_first_not_of("-0123456789") != std::string::npos))
            ++at;
        if (at < lines.size()) lines[at] = "1x";
    }
    std::string text;
    for (const std::string& l : lines) text += l + lineEnd;
    if (next(4) == 0) text.resize(next(static_cast<std::uint32_t>(text.size())));  // cut anywhere
    return text;
}

TEST_F(SettingsFileTest, AFileReadsAsItsTextReadsFromMemory) {
    // Each file of random make read from memory and from the file: the same model, the same
    // result, the same error.
    for (std::uint32_t seed = 1; seed <= 240; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string text = RandomFile(seed);
        Given(text);
        const std::vector<std::string> fromMemory = Outcome([&](TSettingsModel& m) { return ReadSettings(text, m); });
        const std::vector<std::string> fromFile = Outcome([&](TSettingsModel& m) {
            vcl::TFileSource file(File().string());
            return ReadSettings(file, m);
        });
        ASSERT_EQ(fromFile, fromMemory);
    }

    // A file read on from where its reader stands: lines count from there.
    const std::string text = RandomFile(7), before = "read already\r\n";
    Given(before + text);
    const std::vector<std::string> fromMemory = Outcome([&](TSettingsModel& m) { return ReadSettings(text, m); });
    const std::vector<std::string> fromFile = Outcome([&](TSettingsModel& m) {
        vcl::TFileSource file(File().string());
        std::string skipped(before.size(), '\0');
        // The reader already stands past the first line, so error and end lines must count from
        // there. They then match the lines of the text read on its own.
        EXPECT_EQ(file.Read(skipped.data(), skipped.size()), before.size());
        return ReadSettings(file, m);
    });
    EXPECT_EQ(fromFile, fromMemory);
}

TEST_F(SettingsFileTest, RecordsPartlyReadEnterAndRecordsOfMissingLinesDoNot) {
    struct Case { const char* name; std::string file; std::vector<std::string> entries; std::size_t fieldsOfHead; };
    // A field or dataset head cut short still enters, with the lines it did read. A dataset with
    // nothing but its count line does not enter. In that last case, only A remains, with its one
    // field.
    const Case cases[] = {
        {"a field cut after its caption", CrLf({"Version 2", "1", "3", "A", "0", "F", "0", "X", "Cap"}), {"A"}, 1},
        {"a field of only its index line", CrLf({"Version 2", "1", "3", "A", "0", "F", "0"}), {"A"}, 1},
        {"a dataset of only its name", CrLf({"Version 2", "1", "3", "A"}), {"A"}, 0},
        {"a dataset of only its count line", FileText().Lines({"Version 2", "2"}).DataSet(1, "A").Field("X").Line("4").str(),
         {"A"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<TMainSpaltwerk>(nullptr);
        Given(c.file);
        store->Open();
        EXPECT_EQ(Names(*store), c.entries);
        ASSERT_FALSE(store->FelderList().empty());
        EXPECT_EQ(store->FelderList().front()->Fields.size(), c.fieldsOfHead);
    }
    // What was read is kept; what was missing keeps the record's initial contents.
    const TFeld& cut = [&]() -> const TFeld& {
        store = std::make_unique<TMainSpaltwerk>(nullptr);
        Given(CrLf({"Version 2", "1", "3", "A", "0", "F", "0", "X", "Cap"}));
        store->Open();
        return store->FelderList().front()->Fields.front();
    }();
    EXPECT_EQ(cut.Caption(), "Cap");
    EXPECT_TRUE(cut.EditMask().empty());
    EXPECT_EQ(cut.Color, -1);
    EXPECT_EQ(cut.Function, cfFalse);
}

TEST_F(SettingsFileTest, DatasetsComeBackInReverseOrderAndLongTextsCut) {
    const std::string caption40(40, 'c');
    const std::string value25(25, 'v');
    // The file lists datasets A, B, C, and C has one field with a 40-byte caption and a 25-byte
    // value. The list holds C, B, A and is written in that order. The caption is cut to 30 bytes
    // and the value to 20, so the file written back differs from the one read.
    Given(FileText().Lines({"Version 2", "3"}).DataSet(0, "A").DataSet(0, "B").DataSet(1, "C")
              .Lines({"0", "X", caption40, "", "", "T", "F", "5", "-1", "3", value25}).str());
    store->Open();
    EXPECT_EQ(Names(*store), (std::vector<std::string>{"C", "B", "A"}));
    WriteBack();
    const std::string expected = FileText().Lines({"Version 2", "3"}).DataSet(1, "C")
        .Lines({"0", "X", caption40.substr(0, 30), "", "", "T", "F", "5", "-1", "3", value25.substr(0, 20)})
        .DataSet(0, "B").DataSet(0, "A").str();
    EXPECT_EQ(ReadBytes(File()), expected);
}

TEST_F(SettingsFileTest, OpenTwiceAddsOnlyNewKeysAndMemoryWins) {
    Given(FileText().Lines({"Version 2", "1"}).DataSet(1, "A").Field("FROMFILE").str());
    store->Open();
    // The second file repeats A with a changed field and adds B. Only B is added, at the front; A
    // keeps the field it got from the first read.
    Given(FileText().Lines({"Version 2", "2"}).DataSet(1, "A").Field("CHANGED").DataSet(0, "B").str());
    store->Open();
    EXPECT_EQ(Names(*store), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(store->FindFelder("F", "A", 0)->Fields.front().FieldName(), "FROMFILE");
}

TEST_F(SettingsFileTest, MissingFileIsAMessageNamingTheUpperCasedPath) {
    struct Case { const char* fileName; const char* message; };
    for (const Case& c : {Case{"ZRKFIELD.INI", "C:\\WINDOWS\\ZRK\\ZRKFIELD.INI nicht gefunden !"},
                          Case{"my\xE4.ini", "C:\\WINDOWS\\ZRK\\MY\xE4.INI nicht gefunden !"},
                          Case{"", "C:\\WINDOWS\\ZRK\\ nicht gefunden !"}}) {
        messages.clear();
        store->FileName = c.fileName;
        // Open sets the status to fsGO even when the file is missing, and it creates the
        // directory.
        store->Status = fsWORK;
        store->Open();
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(store->Status, fsGO);
        EXPECT_TRUE(fs::is_directory(drive.Root() / "C/WINDOWS/ZRK"));
    }
}

TEST_F(SettingsFileTest, FileNameIsUpperCasedForReadingAndWriting) {
    // drive.Root() / "C/WINDOWS/ZRK" is where the fixture keeps the path C:\WINDOWS\ZRK. The
    // lower-case name "other.ini" both reads and writes OTHER.INI.
    WriteBytes(drive.Root() / "C/WINDOWS/ZRK/OTHER.INI", kExample);
    store->FileName = "other.ini";
    store->Open();
    EXPECT_EQ(store->FelderList().size(), 1u);
    fs::remove(drive.Root() / "C/WINDOWS/ZRK/OTHER.INI");
    WriteBack();
    EXPECT_EQ(ReadBytes(drive.Root() / "C/WINDOWS/ZRK/OTHER.INI"), kExample);
}

TEST_F(SettingsFileTest, CloseWritesOnlyInLearnAndWork) {
    // In fsOFF and fsGO, Close writes nothing and leaves the status as it is.
    for (TFSTATUS status : {fsOFF, fsGO}) {
        store->Status = status;
        store->Close();
        EXPECT_EQ(store->Status, status);
        EXPECT_FALSE(fs::exists(File()));
    }
    store->Status = fsWORK;
    store->Close();  // the directory is created on the way
    EXPECT_EQ(store->Status, fsOFF);
    // An empty store is written as just the version line and a count of 0.
    EXPECT_EQ(ReadBytes(File()), CrLf({"Version 2", "0"}));
}

TEST_F(SettingsFileTest, TextsWithLineEndsAreWrittenWithBlanks) {
    TFelder* entry = store->FELDER_ADD([] {
        auto e = std::make_unique<TFelder>();
        e->DataSetName = "A\rB";
        return e;
    }());
    auto field = std::make_unique<TFeld>();
    field->SetFieldName("X");
    field->SetCaption("two\r\nlines");
    field->SetValue("\n");
    field->Function = static_cast<TFFUNKTION>(42);  // a byte outside the enumeration
    store->FELD_ADD(entry, std::move(field));
    store->Status = fsWORK;
    store->Close();
    // Each CR and each LF becomes one blank: "A\rB" becomes "A B", and "two\r\nlines" becomes "two
    // lines". A Function value outside the enumeration is written as -1. The entry has no form
    // name, so its form line is empty.
    EXPECT_EQ(ReadBytes(File()), CrLf({"Version 2", "1", "1", "A B", "0", "", "0", "X", "two  lines", "", "", "F", "F",
                                       "0", "-1", "-1", " "}));
}

class SettingsFileWithoutApplicationTest : public ::testing::Test {
protected:
    TempDrive drive;
};

// With no application object, Open reads nothing and leaves the status at fsOFF, and Close writes
// nothing even in fsWORK.
TEST_F(SettingsFileWithoutApplicationTest, OpenAndCloseDoNothing) {
    ASSERT_EQ(vcl::Application, nullptr);
    TMainSpaltwerk store(nullptr);
    WriteBytes(drive.Root() / "C/WINDOWS/ZRK/ZRKFIELD.INI", kExample);
    store.Open();
    EXPECT_EQ(store.Status, fsOFF);
    EXPECT_TRUE(store.FelderList().empty());
    store.Status = fsWORK;
    store.Close();
    EXPECT_EQ(store.Status, fsWORK);
    EXPECT_EQ(ReadBytes(drive.Root() / "C/WINDOWS/ZRK/ZRKFIELD.INI"), kExample);
    // The status is set back to fsOFF so the store does not try to write when it is destroyed; a
    // store in Learn does write when destroyed.
    store.Status = fsOFF;
}

TEST_F(SettingsFileTest, AFailingWriteRaisesAndLeavesTheOldFile) {
    Given(kExample);
    store->Open();
    store->FELDER_ADD(std::make_unique<TFelder>());
    store->run();
    {
        // Writes beyond 16 bytes fail, so Close throws EInOutError. The status is then fsOFF, the
        // store keeps both entries, and the file holds what it held before.
        const testing_support::FileSizeLimit full(16);  // the disk fills up while writing
        EXPECT_THROW(store->Close(), vcl::EInOutError);
    }
    EXPECT_EQ(store->Status, fsOFF);
    EXPECT_EQ(store->FelderList().size(), 2u);
    EXPECT_EQ(ReadBytes(File()), kExample);
}

TEST_F(SettingsFileTest, AFileWithAnEmptyNameCannotBeWritten) {
    store->FileName = "";
    store->Status = fsWORK;
    EXPECT_THROW(store->Close(), vcl::EInOutError);
    // With an empty name, Close throws and leaves nothing behind in the directory.
    EXPECT_TRUE(fs::is_empty(drive.Root() / "C/WINDOWS/ZRK"));
}

TEST_F(SettingsFileTest, AFileNotReadCompletelyIsKeptBesideBeforeItIsReplaced) {
    // B's Tag line "oops" fails, so A is the only entry kept. Close in run mode writes A alone and
    // keeps the broken file beside it as .bad, reporting one error under its Windows-style path.
    const std::string broken = FileText().Lines({"Version 2", "2"}).DataSet(1, "A").Field("X").DataSet(0, "B", "oops").str();
    Given(broken);
    EXPECT_THROW(store->Open(), vcl::EConvertError);
    store->run();
    store->Close();
    EXPECT_EQ(ReadBytes(File().string() + ".bad"), broken);
    EXPECT_EQ(ReadBytes(File()),
              CrLf({"Version 2", "1", "1", "A", "0", "F", "0", "X", "Cap", "", "", "T", "F", "10", "-1", "-1", ""}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("C:\\WINDOWS\\ZRK\\ZRKFIELD.INI.bad"), std::string::npos) << errors[0];

    // Once replaced, the file is the store's own: later writes keep no copy.
    fs::remove(File().string() + ".bad");
    store->Learn();
    store->Status = fsWORK;
    store->Close();
    EXPECT_FALSE(fs::exists(File().string() + ".bad"));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(SettingsFileTest, AFileReadCompletelyLaterNeedsNoCopy) {
    // The first Open fails on the count line "x". The second Open reads a complete file, after
    // which a write keeps no copy and reports no error.
    Given(CrLf({"Version 2", "x"}));
    EXPECT_THROW(store->Open(), vcl::EConvertError);
    Given(kExample);
    store->Open();
    WriteBack();
    EXPECT_FALSE(fs::exists(File().string() + ".bad"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsFileTest, DestroyingTheStoreWritesTheFile) {
    Given(kExample);
    store->Open();
    store->DeleteFelder(store->FelderList().front().get());  // a write now would change the file
    // Destroying the store in fsGO writes nothing, so the deleted entry is still in the file.
    store.reset();  // in fsGO: nothing written
    EXPECT_EQ(ReadBytes(File()), kExample);

    store = std::make_unique<TMainSpaltwerk>(nullptr);
    store->Open();
    store->DeleteFelder(store->FelderList().front().get());
    store->Learn();
    // Destroying the store in Learn writes the now empty store.
    store.reset();
    EXPECT_EQ(ReadBytes(File()), CrLf({"Version 2", "0"}));
}

TEST_F(SettingsFileTest, AWriteErrorWhileDestroyingIsReportedNotThrown) {
    // A directory stands where the file should go, so the write fails. Destroying the store
    // reports that failure through errors instead of throwing.
    fs::create_directories(File());  // a directory where the file should go
    store->Open();
    store->run();
    EXPECT_NO_THROW(store.reset());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ZRKFIELD.INI"), std::string::npos) << errors[0];
}

}  // namespace
