// The lines of a settings text, one after the other: from memory, or from a file read in
// pieces, so that reading a large file never holds all of it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace vcl {
class TFileSource;
}

namespace spaltwerk {

// A line ends at CR LF, LF or CR; lines come without their end. A file is read from where
// it stands, on the caller's thread, a piece of `pieceBytes` at a time (one read at its
// size when it is smaller).
class TLineScanner {
public:
    explicit TLineScanner(std::string_view contents);
    TLineScanner(vcl::TFileSource& file, std::size_t pieceBytes);
    ~TLineScanner();
    TLineScanner(const TLineScanner&) = delete;
    TLineScanner& operator=(const TLineScanner&) = delete;

    // Whether every line has been taken.
    bool Ended() { return at_ == end_ && !ReadMore(); }
    // The next line; past the end an empty one. The view lasts until the next call.
    std::string_view Line() {
        ++lineNo_;
        for (;;) {
            while (ends_ == 0)
                if (!ScanBlock()) return LineAcrossPieces();
            const char* const p = block_ + std::countr_zero(ends_);
            ends_ &= ends_ - 1;
            if (p < at_) continue;  // the LF of a CR LF across two blocks, taken with its CR
            if (*p == '\r' && p + 1 == end_ && !noMore_) return LineAcrossPieces();  // maybe half a CR LF
            const std::string_view line(at_, static_cast<std::size_t>(p - at_));
            at_ = p + (*p == '\r' && p + 1 != end_ && p[1] == '\n' ? 2 : 1);
            return line;
        }
    }
    // The number (from 1) of the line taken last; 0 before the first.
    int LineNo() const noexcept { return lineNo_; }
    // About how many bytes are left (for estimates: a file may grow while it is read).
    std::uint64_t BytesLeft() const noexcept;

private:
    // Finds the line ends (CR and LF) of the next up to 64 bytes in memory: bit i of ends_
    // for block_[i]. False when everything in memory was scanned.
    bool ScanBlock();
    // Reads the next piece behind what is left in memory; false at the end of the text.
    bool ReadMore();
    // The rest of Line, when the line's end is not in memory yet.
    std::string_view LineAcrossPieces();

    vcl::TFileSource* file_ = nullptr;
    std::size_t pieceBytes_ = 0;
    std::unique_ptr<char[]> buffer_;  // the pieces, behind the unread rest of the last one
    std::size_t capacity_ = 0;
    std::uint64_t unread_ = 0;  // of the file's size when opened, the bytes not read yet
    const char* at_ = nullptr;   // where the next line begins
    const char* end_ = nullptr;  // the end of what is in memory
    const char* block_ = nullptr;  // the block scanned last
    const char* scan_ = nullptr;   // the next block to scan
    std::uint64_t ends_ = 0;       // the line ends in block_ not looked at yet
    bool noMore_ = true;         // nothing follows end_
    int lineNo_ = 0;
};

}  // namespace spaltwerk
