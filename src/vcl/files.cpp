#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "vcl/sysutils.h"

namespace fs = std::filesystem;

namespace vcl {

namespace {
std::optional<fs::path>& driveRootOverride() {
    static std::optional<fs::path> root;
    return root;
}

fs::path DefaultDriveRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        return fs::path(xdg) / "spaltwerk" / "drives";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "share" / "spaltwerk" / "drives";
    return fs::temp_directory_path() / "spaltwerk" / "drives";
}

std::string SystemMessage(int error) { return std::strerror(error); }
}  // namespace

fs::path DriveRoot() { return driveRootOverride().value_or(DefaultDriveRoot()); }
void SetDriveRoot(const fs::path& root) { driveRootOverride() = root; }
void ResetDriveRoot() { driveRootOverride().reset(); }

fs::path MapPath(std::string_view windowsPath) {
    std::string rest(windowsPath);
    for (char& c : rest)
        if (c == '\\') c = '/';
    const bool hasDrive = rest.size() >= 2 && rest[1] == ':' &&
                          ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if (!hasDrive) return fs::path(rest);
    const std::string drive = UpperCase(rest.substr(0, 1));
    rest.erase(0, 2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return DriveRoot() / drive / rest;
}

bool DirectoryExists(std::string_view path) {
    std::error_code ec;
    return fs::is_directory(MapPath(path), ec);
}

bool ForceDirectories(std::string_view path) {
    std::error_code ec;
    const fs::path p = MapPath(path);
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

bool FileExists(std::string_view path) {
    std::error_code ec;
    return fs::is_regular_file(MapPath(path), ec);
}

// ---- Stamps and links ------------------------------------------------------------------

namespace {
TFileStamp StampOf(const struct stat& st) {
    TFileStamp stamp;
    stamp.Device = static_cast<std::uint64_t>(st.st_dev);
    stamp.Inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.Size = static_cast<std::int64_t>(st.st_size);
    stamp.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

void CloseQuietly(int fd) noexcept {
    if (fd >= 0) ::close(fd);
}
}  // namespace

std::optional<TFileStamp> FileStampOf(std::string_view path) {
    struct stat st {};
    if (::stat(MapPath(path).c_str(), &st) != 0) return std::nullopt;
    return StampOf(st);
}

fs::path FollowLinks(const fs::path& path) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {  // as many as the system itself follows
        std::error_code ec;
        if (!fs::is_symlink(p, ec)) return p;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) return p;
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;  // a loop: the write fails on it as it would fail on the link
}

// ---- TTextReader ----------------------------------------------------------------------

TFileSource::TFileSource(std::string_view path, std::uint64_t maxBytes)
    : shown_(EscapeForMessage(path, 4096)), maxBytes_(maxBytes) {
    const fs::path p = MapPath(path);
    // Non-blocking, so that opening a FIFO never waits for a writer.
    fd_ = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw EInOutError("Cannot open " + shown_ + ": " + SystemMessage(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int error = errno;
        CloseQuietly(fd_);
        throw EInOutError("Cannot read " + shown_ + ": " + SystemMessage(error));
    }
    if (!S_ISREG(st.st_mode)) {
        CloseQuietly(fd_);
        throw EInOutError("Cannot read " + shown_ + ": " +
                          (S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file"));
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        CloseQuietly(fd_);
        throw EInOutError("Cannot read " + shown_ + ": it holds " + std::to_string(st.st_size) +
                          " bytes, more than the " + std::to_string(maxBytes) + " a settings file may hold");
    }
    stamp_ = StampOf(st);
}

TFileSource::~TFileSource() { CloseQuietly(fd_); }

void TFileSource::ThrowGrown() const {
    throw EInOutError("Cannot read " + shown_ + ": it grew beyond the " + std::to_string(maxBytes_) +
                      " bytes a settings file may hold");
}

std::size_t TFileSource::Read(char* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EInOutError("Cannot read " + shown_ + ": " + SystemMessage(errno));
        consumed_ += static_cast<std::uint64_t>(n);
        if (consumed_ > maxBytes_) ThrowGrown();
        return static_cast<std::size_t>(n);
    }
}

TTextReader::TTextReader(std::string_view path, std::uint64_t maxBytes) {
    TFileSource source(path, maxBytes);
    stamp_ = source.Stamp();
    // One read at the file's size; a file that grows meanwhile is read to its new end.
    std::size_t capacity = static_cast<std::size_t>(source.Size()) + 1;  // + 1: the end shows at once
    data_ = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t filled = 0;
    for (;;) {
        if (filled == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), data_.get(), filled);
            data_ = std::move(larger);
            capacity *= 2;
        }
        const std::size_t n = source.Read(data_.get() + filled, capacity - filled);
        if (n == 0) break;
        filled += n;
    }
    size_ = filled;
}

std::string_view TTextReader::ReadLnView() {
    ++line_;
    const char* const begin = data_.get() + pos_;
    const char* const end = data_.get() + size_;
    // Settings lines are a few characters long: a plain scan beats a library call per line.
    const char* p = begin;
    while (p != end && *p != '\n' && *p != '\r') ++p;
    const std::string_view line(begin, static_cast<std::size_t>(p - begin));
    if (p != end) {
        if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
        ++p;
    }
    pos_ = static_cast<std::size_t>(p - data_.get());
    return line;
}

// ---- TFileLock ------------------------------------------------------------------------

TFileLock::TFileLock(const fs::path& file) {
    const fs::path lockFile = fs::path(file).concat(".lock");
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)  // where no lock file can be created, neither can the file
        throw EInOutError("Cannot create " + EscapeForMessage(file.string(), 4096) + ": " + SystemMessage(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        CloseQuietly(fd_);
        throw EInOutError("Cannot lock " + EscapeForMessage(file.string(), 4096) + ": " + SystemMessage(error));
    }
}

TFileLock::~TFileLock() { CloseQuietly(fd_); }  // closing gives the lock back

// ---- TTextWriter ----------------------------------------------------------------------

namespace {
// A new file beside the target under a name no other writer uses.
int CreateUniqueBeside(const fs::path& target, fs::path& created) {
    static unsigned counter = 0;
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp.%ld.%u.%08x", static_cast<long>(::getpid()), counter++, random());
        created = fs::path(target).concat(suffix);
        // 0666 less the umask, as a new file gets; the target's permissions come at Commit.
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Syncs the folder that holds the file, so that a rename in it survives a power failure;
// 0, or the error that stopped it. A file system that cannot sync folders (EINVAL) has
// nothing to lose there.
int SyncFolder(const fs::path& file) noexcept {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

// Whether a name is one CreateUniqueBeside gives for the target: "<name>.tmp.<pid>.<n>.<8 hex>".
bool IsTemporaryOf(std::string_view candidate, std::string_view target) {
    const std::string prefix = std::string(target) + ".tmp.";
    if (!candidate.starts_with(prefix)) return false;
    candidate.remove_prefix(prefix.size());
    auto digits = [&](auto isDigit, std::size_t exactly) {
        std::size_t n = 0;
        while (n < candidate.size() && isDigit(candidate[n])) ++n;
        const bool ok = n != 0 && (exactly == 0 || n == exactly);
        candidate.remove_prefix(n);
        return ok;
    };
    const auto decimal = [](char c) { return c >= '0' && c <= '9'; };
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    auto dot = [&] {
        if (candidate.empty() || candidate.front() != '.') return false;
        candidate.remove_prefix(1);
        return true;
    };
    return digits(decimal, 0) && dot() && digits(decimal, 0) && dot() && digits(hex, 8) && candidate.empty();
}

// Removes the temporary files of writers of the target that died before they finished
// (killed, or the machine went down). Only under the target's lock: every writer holds it
// from before it creates its temporary file until that file is renamed or removed, so a
// writer that held it before is gone. What cannot be removed stays; the write goes on.
void RemoveStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (!IsTemporaryOf(candidate, name)) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
    }
}
}  // namespace

TTextWriter::TTextWriter(std::string_view path, Replace mode)
    : target_(MapPath(path)), file_(target_), buffer_(new char[kBufferSize]) {
    if (target_.filename().empty())
        throw EInOutError("Cannot create " + EscapeForMessage(path, 4096) + ": the name names a folder");
    if (mode == Replace::Safely) {
        target_ = FollowLinks(target_);
        lock_ = std::make_unique<TFileLock>(target_);
        RemoveStaleTemporaries(target_);
        fd_ = CreateUniqueBeside(target_, file_);
    } else {
        fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (fd_ < 0) throw EInOutError("Cannot create " + EscapeForMessage(path, 4096) + ": " + SystemMessage(errno));
}

TTextWriter::~TTextWriter() {
    CloseQuietly(fd_);
    if (!replaced_ && file_ != target_) {
        std::error_code ec;
        fs::remove(file_, ec);  // an unfinished temporary file never replaces the target
    }
}

void TTextWriter::Fail(std::string_view what, int error) const {
    throw EInOutError(std::string(what) + " " + EscapeForMessage(target_.string(), 4096) + ": " + SystemMessage(error));
}

namespace {
// Writes all bytes; 0, or the error that stopped it.
int WriteFully(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Writes a full buffer and asks the system to start writing those bytes to the disk at
// once: the sync at Commit then waits for the last of them only, instead of the whole file.
int WriteAndStartWriteback(int fd, const char* data, std::size_t size) noexcept {
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    const int error = WriteFully(fd, data, size);
    if (error == 0 && offset >= 0)  // a hint only: where it cannot be given, the sync does it all
        ::sync_file_range(fd, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    return error;
}
}  // namespace

void TTextWriter::WriteAll(const char* data, std::size_t size) {
    if (fd_ < 0) throw EInOutError("File " + EscapeForMessage(file_.string(), 4096) + " is closed");
    if (const int error = WriteAndStartWriteback(fd_, data, size); error != 0) Fail("Cannot write", error);
}

void TTextWriter::WriteLong(std::string_view text) {
    Flush();
    if (text.size() <= kBufferSize) {
        Write(text);
        return;
    }
    WriteAll(text.data(), text.size());  // too long to collect: straight out
}

void TTextWriter::WriteLn(long long number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    WriteLn(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void TTextWriter::Flush() {
    if (used_ == 0) return;
    WriteAll(buffer_.get(), used_);
    used_ = 0;
}

void TTextWriter::Commit() {
    Flush();
    if (fd_ < 0) throw EInOutError("File " + EscapeForMessage(file_.string(), 4096) + " is closed");
    if (::fsync(fd_) != 0) Fail("Cannot write", errno);
    if (file_ != target_) {
        // The new file gets the permissions (and, where allowed, the owner) of the old one.
        struct stat st {};
        if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            [[maybe_unused]] const int owned = ::fchown(fd_, st.st_uid, st.st_gid);
            if (::fchmod(fd_, st.st_mode & 07777) != 0) Fail("Cannot keep the permissions of", errno);
        }
    }
    if (struct stat written {}; ::fstat(fd_, &written) == 0) stamp_ = StampOf(written);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) Fail("Cannot write", errno);
    if (file_ != target_) {
        if (::rename(file_.c_str(), target_.c_str()) != 0) Fail("Cannot replace", errno);
        replaced_ = true;
        const int folderError = SyncFolder(target_);
        lock_.reset();
        if (folderError != 0)
            throw EInOutError("Cannot write " + EscapeForMessage(target_.string(), 4096) +
                              ": the new file is in place, but its folder could not be synced (" +
                              SystemMessage(folderError) + "), so the replacement may not survive a power failure");
    }
    replaced_ = true;
    lock_.reset();
}

}  // namespace vcl
