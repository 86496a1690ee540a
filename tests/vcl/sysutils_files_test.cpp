/*
 * Tests the file helpers of vcl/sysutils against a temporary drive root: mapping drive-letter
 * paths, creating directories, reading lines and writing CR LF lines. Each test gets a fresh
 * TempDrive through FilesTest, so a path such as "C:\\f.txt" resolves to a file the test itself
 * wrote with WriteBytes and checks with ReadBytes. The writer tests run both replace modes, cross
 * the writer's buffer and force failures with FileSizeLimit, and check that the old file, a
 * directory in the way and the folder's listing stay as they were.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_drive.h"
#include "vcl/sysutils.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempDrive;
using testing_support::WriteBytes;

// While the fixture's TempDrive lives, MapPath resolves drive letters below its Root(), as the
// first test checks.
class FilesTest : public ::testing::Test {
protected:
    TempDrive drive;
};

TEST_F(FilesTest, MapPathPutsDriveLettersBelowTheRoot) {
    // The letter becomes a directory name below the root and the backslashes of the rest become
    // slashes.
    EXPECT_EQ(vcl::MapPath("C:\\WINDOWS\\ZRK\\ZRKFIELD.INI"), drive.Root() / "C" / "WINDOWS/ZRK/ZRKFIELD.INI");
    // A lower-case letter maps to the same upper-case directory.
    EXPECT_EQ(vcl::MapPath("d:\\x"), drive.Root() / "D" / "x");
    // A bare drive maps to the letter's directory with an empty rest.
    EXPECT_EQ(vcl::MapPath("C:"), drive.Root() / "C" / "");
    EXPECT_EQ(vcl::MapPath("/tmp/a"), fs::path("/tmp/a"));  // no drive: used as it stands
    // A relative path only has its backslashes turned into slashes; it is not put below the root.
    EXPECT_EQ(vcl::MapPath("rel\\a"), fs::path("rel/a"));
}

// ForceDirectories reports success when the levels already exist and failure when a file blocks a
// level; FileExists is true for regular files only.
TEST_F(FilesTest, ForceDirectoriesCreatesEveryMissingLevel) {
    EXPECT_FALSE(vcl::DirectoryExists("C:\\A\\B\\C"));
    EXPECT_TRUE(vcl::ForceDirectories("C:\\A\\B\\C"));
    EXPECT_TRUE(vcl::DirectoryExists("C:\\A\\B\\C"));
    EXPECT_TRUE(vcl::ForceDirectories("C:\\A\\B\\C"));  // already there
    WriteBytes(drive.Root() / "C/A/F", "x");
    EXPECT_FALSE(vcl::ForceDirectories("C:\\A\\F\\G"));  // a file stands in the way
    EXPECT_TRUE(vcl::FileExists("C:\\A\\F"));
    EXPECT_FALSE(vcl::FileExists("C:\\A\\B"));  // a directory is no file
    EXPECT_FALSE(vcl::FileExists("C:\\A\\NONE"));
}

// Each case writes the bytes, reads until Eof and compares. CR LF counts as one end, a lone LF or
// CR as one each, so "a\r\n\nb\r\rc" gives a, "", b, "", c. A last line without an end still
// counts, and an empty file gives no lines.
TEST_F(FilesTest, ReaderSplitsAtEveryKindOfLineEnd) {
    struct Case { const char* name; std::string bytes; std::vector<std::string> lines; };
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\n\nb\r\rc", {"a", "", "b", "", "c"}},
        {"no end on the last line", "a\r\nb", {"a", "b"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"empty file", "", {}},
        {"bytes above 127 and NUL", std::string("\xE4\0z\r\n", 5), {std::string("\xE4\0z", 3)}},
    };
    for (const Case& c : cases) {
        WriteBytes(drive.Root() / "C/f.txt", c.bytes);
        vcl::TTextReader reader("C:\\f.txt");
        std::vector<std::string> lines;
        while (!reader.Eof()) lines.push_back(reader.ReadLn());
        EXPECT_EQ(lines, c.lines) << c.name;
        // LineNo counts the lines read so far.
        EXPECT_EQ(reader.LineNo(), static_cast<int>(c.lines.size())) << c.name;
        // A ReadLn after the end returns an empty line and still moves LineNo on by one.
        EXPECT_EQ(reader.ReadLn(), "") << "past the end: " << c.name;
        EXPECT_EQ(reader.LineNo(), static_cast<int>(c.lines.size()) + 1) << c.name;
    }
}

// A missing name and a directory both fail in the constructor.
TEST_F(FilesTest, ReaderOfAMissingFileRaisesAnIoError) {
    EXPECT_THROW(vcl::TTextReader("C:\\none.txt"), vcl::EInOutError);
    fs::create_directories(drive.Root() / "C/dir");
    EXPECT_THROW(vcl::TTextReader("C:\\dir"), vcl::EInOutError);
}

// Both replace modes must give the same bytes; an integer is written in its decimal form and a
// byte above 127 is written as it stands.
TEST_F(FilesTest, WriterEndsEveryLineWithCrLf) {
    fs::create_directories(drive.Root() / "C");
    for (auto mode : {vcl::TTextWriter::Replace::Directly, vcl::TTextWriter::Replace::Safely}) {
        {
            vcl::TTextWriter writer("C:\\out.txt", mode);
            writer.WriteLn("Version 2");
            writer.WriteLn(-12);
            writer.WriteLn("");
            writer.WriteLn("\xE4");
            writer.Commit();
        }
        EXPECT_EQ(ReadBytes(drive.Root() / "C/out.txt"), "Version 2\r\n-12\r\n\r\n\xE4\r\n");
        // Neither mode leaves a temporary file beside the target after Commit.
        EXPECT_FALSE(fs::exists(drive.Root() / "C/out.txt.tmp"));
    }
}

TEST_F(FilesTest, WriterKeepsEveryByteAcrossItsBuffer) {
    fs::create_directories(drive.Root() / "C");
    // 3 << 20 is 3,145,728 bytes, so this one line alone crosses the buffer.
    const std::string huge(3 << 20, 'h');  // longer than the writer collects at once
    std::string expected;
    {
        vcl::TTextWriter writer("C:\\big.txt");
        for (int i = 0; i < 300000; ++i) {  // many short lines cross the buffer's end
            writer.WriteLn(i);
            expected += std::to_string(i) + "\r\n";
        }
        writer.WriteLn(huge);
        // Write adds no line end, and a CR LF inside its text goes out unchanged.
        writer.Write("no end, ");
        writer.Write("a\r\nb");
        // The lowest long long has no positive counterpart of the same type; it must still print
        // as -9223372036854775808.
        writer.WriteLn(-9223372036854775807LL - 1);
        writer.Commit();
    }
    expected += huge + "\r\nno end, a\r\nb-9223372036854775808\r\n";
    EXPECT_EQ(ReadBytes(drive.Root() / "C/big.txt"), expected);
}

TEST_F(FilesTest, ReaderViewsStayValidWhileTheReaderLives) {
    WriteBytes(drive.Root() / "C/v.txt", "first\r\nsecond\nthird");
    vcl::TTextReader reader("C:\\v.txt");
    // The first view is compared only after two more reads, so reading on must not move or
    // overwrite the bytes it points into.
    const std::string_view first = reader.ReadLnView();
    const std::string second = reader.ReadLn();
    const std::string_view third = reader.ReadLnView();
    EXPECT_EQ(first, "first");
    EXPECT_EQ(second, "second");
    EXPECT_EQ(third, "third");
    EXPECT_TRUE(reader.Eof());
}

TEST_F(FilesTest, SafeWriterLeavesTheOldFileUntilCommit) {
    WriteBytes(drive.Root() / "C/keep.txt", "old\r\n");
    {
        vcl::TTextWriter writer("C:\\keep.txt", vcl::TTextWriter::Replace::Safely);
        writer.WriteLn("new");
        // In Safely mode the old contents stay readable while the new ones are written.
        EXPECT_EQ(ReadBytes(drive.Root() / "C/keep.txt"), "old\r\n");
        // Left without Commit, as when an error ends the writing.
    }
    // Leaving without Commit keeps the old file and removes the partial one.
    EXPECT_EQ(ReadBytes(drive.Root() / "C/keep.txt"), "old\r\n");
    EXPECT_FALSE(fs::exists(drive.Root() / "C/keep.txt.tmp"));
}

TEST_F(FilesTest, FailingSafeWriteKeepsTheOldFile) {
    WriteBytes(drive.Root() / "C/keep.txt", "old\r\n");
    {
        // "new and longer\r\n" is 16 bytes, above the 4-byte limit, so the failure surfaces at
        // Commit.
        const testing_support::FileSizeLimit full(4);  // every longer write fails
        vcl::TTextWriter writer("C:\\keep.txt", vcl::TTextWriter::Replace::Safely);
        writer.WriteLn("new and longer");
        EXPECT_THROW(writer.Commit(), vcl::EInOutError);
    }
    EXPECT_EQ(ReadBytes(drive.Root() / "C/keep.txt"), "old\r\n");
}

TEST_F(FilesTest, AWriteThatFailsWhileTheNextBufferFillsIsReported) {
    // Full buffers go out while lines are still being written; an error met there is raised
    // at once, and the old file stays.
    WriteBytes(drive.Root() / "C/keep.txt", "old\r\n");
    {
        // 1 << 20 is 1,048,576 bytes; 400000 lines of up to 20 bytes come to several megabytes, so
        // the limit is met while WriteLn still runs.
        const testing_support::FileSizeLimit full(1 << 20);  // a little over one buffer fits
        vcl::TTextWriter writer("C:\\keep.txt", vcl::TTextWriter::Replace::Safely);
        const auto writeAll = [&] {
            for (int i = 0; i < 400000; ++i) writer.WriteLn("line number " + std::to_string(i));
            writer.Commit();
        };
        EXPECT_THROW(writeAll(), vcl::EInOutError);
    }
    EXPECT_EQ(ReadBytes(drive.Root() / "C/keep.txt"), "old\r\n");
    // rfind at position 0 checks that every entry's name starts with "keep.txt".
    for (const auto& entry : fs::directory_iterator(drive.Root() / "C"))
        EXPECT_EQ(entry.path().filename().string().rfind("keep.txt", 0), 0u) << entry.path();
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(drive.Root() / "C")) ++files;
    EXPECT_EQ(files, 2u) << "the file and its lock file; no temporary file is left";
}

// A directory cannot be replaced by a file; Commit fails and the directory and its contents
// remain.
TEST_F(FilesTest, SafeWriteOverADirectoryFailsAndLeavesIt) {
    fs::create_directories(drive.Root() / "C/target/inside");
    {
        vcl::TTextWriter writer("C:\\target", vcl::TTextWriter::Replace::Safely);
        writer.WriteLn("new");
        EXPECT_THROW(writer.Commit(), vcl::EInOutError);
    }
    EXPECT_TRUE(fs::is_directory(drive.Root() / "C/target/inside"));
    EXPECT_FALSE(fs::exists(drive.Root() / "C/target.tmp"));
}

TEST_F(FilesTest, WriterIntoAMissingDirectoryRaisesAnIoError) {
    // The writer's constructor already fails when the folder does not exist.
    EXPECT_THROW(vcl::TTextWriter("C:\\no\\such\\dir\\f.txt"), vcl::EInOutError);
}

}  // namespace
