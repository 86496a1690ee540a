// Safe replacement of a file: permissions and links kept, no temporary file left, writers
// taking turns; and the reader, which reads only regular files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_drive.h"
#include "vcl/sysutils.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempDrive;
using testing_support::WriteBytes;

class SafeReplaceTest : public ::testing::Test {
protected:
    TempDrive drive;
    fs::path Dir() const { return drive.Root() / "C"; }

    void Replace(const std::string& path, std::string_view line) {
        vcl::TTextWriter writer(path, vcl::TTextWriter::Replace::Safely);
        writer.WriteLn(line);
        writer.Commit();
    }
    // The names in the folder beside the lock files.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Dir()))
            if (e.path().extension() != ".lock") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SafeReplaceTest, KeepsThePermissionsOfTheReplacedFile) {
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0644)}) {
        WriteBytes(Dir() / "s.ini", "old\r\n");
        fs::permissions(Dir() / "s.ini", mode);
        Replace("C:\\s.ini", "new");
        EXPECT_EQ(ReadBytes(Dir() / "s.ini"), "new\r\n");
        EXPECT_EQ(fs::status(Dir() / "s.ini").permissions(), mode);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"s.ini"});  // no temporary file left
}

TEST_F(SafeReplaceTest, EveryReplacedFileIsLetGoOf) {
    auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    WriteBytes(Dir() / "s.ini", "0\r\n");
    const auto before = openDescriptors();
    for (int i = 1; i <= 50; ++i) Replace("C:\\s.ini", std::to_string(i));
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(ReadBytes(Dir() / "s.ini"), "50\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"s.ini"});
}

TEST_F(SafeReplaceTest, FollowsASymbolicLinkAndKeepsIt) {
    WriteBytes(Dir() / "real/s.ini", "old\r\n");
    fs::create_symlink("real/s.ini", Dir() / "link.ini");
    Replace("C:\\link.ini", "new");
    EXPECT_TRUE(fs::is_symlink(Dir() / "link.ini"));
    EXPECT_EQ(ReadBytes(Dir() / "real/s.ini"), "new\r\n");
    // A link whose file is not there yet leads to where the file is created.
    fs::create_symlink("real/later.ini", Dir() / "dangling.ini");
    Replace("C:\\dangling.ini", "first");
    EXPECT_TRUE(fs::is_symlink(Dir() / "dangling.ini"));
    EXPECT_EQ(ReadBytes(Dir() / "real/later.ini"), "first\r\n");
}

TEST_F(SafeReplaceTest, TwoWritersUseTwoTemporaryFiles) {
    fs::create_directories(Dir());
    // The first writer holds the lock; a second one in another process must wait for it.
    auto* first = new vcl::TTextWriter("C:\\s.ini", vcl::TTextWriter::Replace::Safely);
    first->WriteLn("first");
    const std::string lockFile = (Dir() / "s.ini.lock").string();
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(lockFile.c_str(), O_RDWR);
        const bool busy = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::_exit(busy ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock was free while a writer held it";
    first->Commit();
    delete first;
    const int fd = ::open(lockFile.c_str(), O_RDWR);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "Commit gives the lock back";
    ::close(fd);
    // A stale file of the old fixed temporary name is neither used nor removed.
    WriteBytes(Dir() / "s.ini.tmp", "stale");
    Replace("C:\\s.ini", "second");
    EXPECT_EQ(ReadBytes(Dir() / "s.ini"), "second\r\n");
    EXPECT_EQ(ReadBytes(Dir() / "s.ini.tmp"), "stale");
}

TEST_F(SafeReplaceTest, ReaderRefusesWhatIsNoRegularFileAtOnce) {
    fs::create_directories(Dir());
    ASSERT_EQ(::mkfifo((Dir() / "fifo").c_str(), 0600), 0);
    EXPECT_THROW(vcl::TTextReader("C:\\fifo"), vcl::EInOutError);  // never waits for a writer
    EXPECT_THROW(vcl::TTextReader("/dev/zero"), vcl::EInOutError);  // never reads without end
    WriteBytes(Dir() / "big", std::string(1000, 'x'));
    EXPECT_THROW(vcl::TTextReader("C:\\big", 999), vcl::EInOutError);
    EXPECT_EQ(vcl::TTextReader("C:\\big", 1000).Contents().size(), 1000u);
}

TEST_F(SafeReplaceTest, StampChangesWhenTheFileIsReplaced) {
    WriteBytes(Dir() / "s.ini", "old\r\n");
    const vcl::TTextReader reader("C:\\s.ini");
    EXPECT_EQ(vcl::FileStampOf("C:\\s.ini"), reader.Stamp());
    Replace("C:\\s.ini", "old");  // the same bytes, but a new file
    EXPECT_NE(vcl::FileStampOf("C:\\s.ini"), reader.Stamp());
    EXPECT_FALSE(vcl::FileStampOf("C:\\none.ini").has_value());
}

}  // namespace
