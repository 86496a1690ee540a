#include "store/line_scanner.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vcl/sysutils.h"

namespace spaltwerk {

TLineScanner::TLineScanner(std::string_view contents)
    : at_(contents.data()), end_(contents.data() + contents.size()), scan_(at_) {}

TLineScanner::TLineScanner(vcl::TFileSource& file, std::size_t pieceBytes)
    : file_(&file), pieceBytes_(std::max<std::size_t>(pieceBytes, 2)), noMore_(false) {
    unread_ = file.Size() - std::min(file.Position(), file.Size());
    // A file smaller than a piece is read at its size (+ 1: its end shows at once).
    capacity_ = static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes_, unread_ + 1));
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    at_ = end_ = scan_ = buffer_.get();
}

TLineScanner::~TLineScanner() = default;

bool TLineScanner::ScanBlock() {
    if (scan_ == end_) return false;
    const std::size_t length = std::min<std::size_t>(64, static_cast<std::size_t>(end_ - scan_));
    std::uint64_t cr = 0, lf = 0;
#if defined(__SSE2__)
    if (length == 64) {
        // One compare per 16 bytes for each kind of line end; their masks make the block's.
        const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scan_ + 16 * i));
            cr |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, crs)))} << (16 * i);
            lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lfs)))} << (16 * i);
        }
    } else
#endif
    {
        for (std::size_t i = 0; i < length; ++i) {
            cr |= std::uint64_t{scan_[i] == '\r'} << i;
            lf |= std::uint64_t{scan_[i] == '\n'} << i;
        }
    }
    // The LF of a CR LF ends no line of its own: Line takes it with its CR.
    const std::uint64_t ends = cr | (lf & ~(cr << 1));
    block_ = scan_;
    scan_ += length;
    ends_ = ends;
    return true;
}

std::uint64_t TLineScanner::BytesLeft() const noexcept { return static_cast<std::uint64_t>(end_ - at_) + unread_; }

bool TLineScanner::ReadMore() {
    if (noMore_) return false;
    const auto rest = static_cast<std::size_t>(end_ - at_);
    if (capacity_ - rest < std::min(pieceBytes_, capacity_) / 2) {
        // A line longer than the room behind it, or a file that grew: a larger buffer.
        const std::size_t larger = rest + pieceBytes_;
        auto grown = std::make_unique_for_overwrite<char[]>(larger);
        if (rest != 0) std::memcpy(grown.get(), at_, rest);
        buffer_ = std::move(grown);
        capacity_ = larger;
    } else if (rest != 0) {
        std::memmove(buffer_.get(), at_, rest);
    }
    at_ = scan_ = buffer_.get();
    ends_ = 0;
    const std::size_t read = file_->Read(buffer_.get() + rest, capacity_ - rest);
    end_ = buffer_.get() + rest + read;
    unread_ -= std::min<std::uint64_t>(unread_, read);
    noMore_ = read == 0;
    return read != 0;
}

std::string_view TLineScanner::LineAcrossPieces() {
    if (!noMore_) {
        // Once more with the next piece behind, or knowing that none comes.
        ReadMore();
        --lineNo_;
        return Line();
    }
    // The text's last line, which has no line end (or, past the end, an empty one).
    const std::string_view line(at_, static_cast<std::size_t>(end_ - at_));
    at_ = end_;
    return line;
}

}  // namespace spaltwerk
