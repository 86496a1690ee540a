#include "store/settings_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/main_spaltwerk.h"
#include "store/settings_model.h"

namespace spaltwerk {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The CR and the LF bytes among `length` (at most 64) bytes from p on: bit i for p[i].
[[gnu::always_inline]] inline void LineEndBits(const char* p, std::size_t length, std::uint64_t& cr,
                                                std::uint64_t& lf) noexcept {
    cr = lf = 0;
#if defined(__SSE2__)
    if (length == 64) {
        const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
        auto bits = [p](int i, __m128i of) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, of))))
                   << (16 * i);
        };
        cr = bits(0, crs) | bits(1, crs) | bits(2, crs) | bits(3, crs);
        lf = bits(0, lfs) | bits(1, lfs) | bits(2, lfs) | bits(3, lfs);
        return;
    }
#endif
    for (std::size_t i = 0; i < length; ++i) {
        cr |= static_cast<std::uint64_t>(p[i] == '\r') << i;
        lf |= static_cast<std::uint64_t>(p[i] == '\n') << i;
    }
}

// Numbers, as the file has them: optional leading blanks, an optional sign, digits, nothing
// else, 32 bits. The most common ones (up to nine digits, maybe a minus) are read here.
[[gnu::always_inline]] inline int NumberOf(std::string_view line, int lineNo) {
    const bool negative = !line.empty() && line[0] == '-';
    const char* const digits = line.data() + negative;
    const std::size_t length = line.size() - negative;
    if (length - 1 < 9) {  // 1 to 9 digits: no overflow
        unsigned value = 0;
        bool valid = true;
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned digit = static_cast<unsigned char>(digits[i]) - unsigned{'0'};
            valid &= digit < 10;
            value = value * 10 + digit;
        }
        if (valid) [[likely]]
            return negative ? -static_cast<int>(value) : static_cast<int>(value);
    }
    int value = 0;
    if (!vcl::TryStrToInt(line, value))
        throw ESettingsConvertError("'" + vcl::EscapeForMessage(line) + "' is not a valid integer value", lineNo);
    return value;
}

// True exactly when a flag line holds a capital T.
inline bool FlagOf(std::string_view line) noexcept {
    return line.size() == 1 ? line[0] == 'T' : line.find('T') != std::string_view::npos;
}

// A line taken: trivial, so that an array of them is not cleared before it is filled.
struct TLineSpan {
    const char* data;
    std::size_t size;
    operator std::string_view() const noexcept { return {data, size}; }  // NOLINT(google-explicit-constructor)
};

// The place of the lowest bit set; bits must not be 0 (no test for it, unlike countr_zero).
[[gnu::always_inline]] inline std::size_t LowestBit(std::uint64_t bits) noexcept {
    return static_cast<std::size_t>(__builtin_ctzll(bits));
}

// Where a scan for line ends stands: the next line's beginning, and the line ends of the
// block of 64 bytes scanned last that lie at or after it.
struct TLineCursor {
    const char* p = nullptr;      // where the next line begins
    const char* scan = nullptr;   // the next block to scan
    const char* block = nullptr;  // the block scanned last
    std::uint64_t ends = 0;       // its line ends not yet taken (CR, or LF): bit i for block[i]
    std::uint64_t lasts = 0;      // the last byte of each of those ends (the LF of a CR LF)

    // The line from p to the block's first line end; p moves past that end. There must be
    // one (ends not 0, and then neither is lasts).
    [[gnu::always_inline]] std::string_view TakeLine() noexcept {
        const char* const end = block + LowestBit(ends);
        const std::string_view line(p, static_cast<std::size_t>(end - p));
        p = block + LowestBit(lasts) + 1;
        ends &= ends - 1;
        lasts &= lasts - 1;
        return line;
    }

    // Scans the blocks from `scan` up to the first that holds a line end; false when none
    // before `limit` (the end of what is in memory) does. moreMayCome: the text may go on
    // behind limit, so a CR on its last byte waits until the next byte is known.
    [[gnu::always_inline]] bool ScanBlocks(const char* limit, bool moreMayCome) noexcept {
        while (scan != limit) {
            const std::size_t length = std::min<std::size_t>(64, static_cast<std::size_t>(limit - scan));
            std::uint64_t cr, lf;
            LineEndBits(scan, length, cr, lf);
            const std::uint64_t lfAfterCR = lf & cr << 1;  // the LF of a CR LF pair
            std::uint64_t found = cr | (lf & ~lfAfterCR);
            std::uint64_t lastBytes = (cr & ~(lfAfterCR >> 1)) | lf;
            const std::uint64_t last = std::uint64_t{1} << (length - 1);
            block = scan;
            scan += length;
            // A CR on the block's last byte whose LF comes next is left to the next block,
            // which begins at it, so that a pair never spans two blocks; at the end of what
            // is in memory, one whose next byte is not known yet waits for the next piece.
            if ((cr & last) != 0 && (scan == limit ? moreMayCome : *scan == '\n')) {
                found &= ~last;
                lastBytes &= ~last;
                if (scan != limit) --scan;
            }
            if (found != 0) {
                ends = found;
                lasts = lastBytes;
                return true;
            }
        }
        return false;
    }
};

// Scans the file line by line where it lies: in memory, or in a buffer that a file is read
// into piece by piece (so that reading a large file never holds all of it; the next piece is
// read on another thread while the last one is scanned). Line ends are found 64 bytes at a
// time: one pass of compares over a block gives the bit mask of its line ends, and each line
// then costs a count of trailing zeros. Each read inside the entries is taken only while the
// file has not ended and tells whether it took a line, so that a value whose line is
// missing keeps what it had.
class TScanner {
public:
    // The text from its byte `from` on.
    explicit TScanner(std::string_view contents, std::uint64_t from = 0)
        : from_(std::min<std::uint64_t>(from, contents.size())), size_(contents.size() - from_), received_(size_),
          end_(contents.data() + contents.size()) {
        at_.p = at_.scan = begin_ = contents.data() + from_;
    }
    // The file from where it stands (beginning there, reading on as it is read), or from its
    // byte `from` on (reading each piece at its place, beside any other reader of the file).
    explicit TScanner(vcl::TFileSource& source, std::optional<std::uint64_t> from = {})
        : source_(&source), positioned_(from.has_value()), from_(from.value_or(source.Position())),
          size_(source.Size() - std::min(from_, source.Size())), current_(kCarry), next_(kCarry) {
        at_.p = at_.scan = begin_ = end_ = current_.Piece();
    }
    // A piece being read ahead holds on to the scanner: it stays where it is.
    TScanner(TScanner&&) = delete;
    TScanner& operator=(TScanner&&) = delete;

    bool Ended() { return at_.p == end_ && !ReadMore(); }
    int LineNo() const noexcept { return line_; }

    // Unguarded: past the end it reads an empty line. The view lasts until the next read.
    // Always inline: it is a few instructions, taken millions of times.
    [[gnu::always_inline]] std::string_view Line() {
        ++line_;
        if (at_.ends != 0 || FindEnd()) [[likely]]
            return at_.TakeLine();
        return RestOfText();
    }
    // Unguarded, as Line.
    int Number() {
        const std::string_view line = Line();
        return NumberOf(line, line_);
    }

    // Takes the next `count` lines when all of them end in what is in memory now, as they
    // nearly always do (else takes none and says so). Their views stay valid until the next
    // read: no piece is read meanwhile.
    template <std::size_t count>
    [[gnu::noinline]] bool TakeLines(TLineSpan (&lines)[count]) {
        TLineCursor at = at_;  // a copy, kept in registers and given back when all is there
#pragma GCC unroll 16
        for (TLineSpan& line : lines) {
            if (at.ends == 0 && !at.ScanBlocks(end_, MoreMayCome())) return false;
            const std::string_view taken = at.TakeLine();
            line = {taken.data(), taken.size()};
        }
        at_ = at;
        line_ += static_cast<int>(count);
        return true;
    }

    template <class Set>
    bool Text(Set&& set) {
        if (Ended()) return Missed();
        set(Line());
        return true;
    }
    bool Number(int& value) {
        if (Ended()) return Missed();
        value = Number();
        return true;
    }
    bool Flag(bool& value) {
        if (Ended()) return Missed();
        value = FlagOf(Line());
        return true;
    }

    // Whether a guarded read found the file ended.
    bool MissedALine() const noexcept { return missed_; }

    int CountLinesLeft() {
        int left = 0;
        for (; !Ended(); Line()) ++left;
        return left;
    }

    // Whether from now on the next piece is read on another thread while this one is
    // scanned (as at first), or when it is needed, on this thread: for while every core has a
    // scan of its own, and a thread for reading would only take turns with them.
    void ReadPiecesAhead(bool ahead) noexcept { readAhead_ = ahead; }

    // Where the next line begins, counted in bytes from the beginning of the text.
    std::uint64_t Offset() const noexcept { return from_ + received_ - static_cast<std::uint64_t>(end_ - at_.p); }
    // Goes back to the beginning of a line read before, if it is still in memory (true), and
    // counts lines from there anew.
    bool GoBackTo(std::uint64_t offset) noexcept {
        const std::uint64_t ahead = from_ + received_ - offset;  // the bytes from there to end_
        if (offset > Offset() || ahead > static_cast<std::uint64_t>(end_ - begin_)) return false;
        at_ = TLineCursor{};
        at_.p = at_.scan = end_ - ahead;
        line_ = 0;
        return true;
    }

    // About how many bytes are still to be read (a file may have grown since it was opened).
    std::uint64_t BytesLeft() const noexcept {
        const auto buffered = static_cast<std::uint64_t>(end_ - at_.p);
        return received_ >= size_ ? buffered : buffered + size_ - received_;
    }

private:
    static constexpr std::size_t kPiece = kSettingsPieceBytes;
    static constexpr std::size_t kCarry = 64 * 1024;

    // A buffer for one piece of the file, with room before it for the unread end of the
    // piece before (the beginning of a line that continues in this one).
    struct TPieceBuffer {
        explicit TPieceBuffer(std::size_t room) : carry(room) {
            if (room != 0) data = std::make_unique_for_overwrite<char[]>(carry + kPiece);
        }
        char* Piece() noexcept { return data.get() + carry; }
        // Makes `bytes` of room before the piece, keeping its first `filled` bytes.
        void MakeRoomBefore(std::size_t bytes, std::size_t filled) {
            const std::size_t room = std::max(bytes, carry * 2);
            auto larger = std::make_unique_for_overwrite<char[]>(room + kPiece);
            std::memcpy(larger.get() + room, Piece(), filled);
            data = std::move(larger);
            carry = room;
        }
        std::unique_ptr<char[]> data;
        std::size_t carry;
    };

    bool MoreMayCome() const noexcept { return source_ != nullptr && !ended_; }

    // Finds the end of the line at p when the block scanned last has none left: in a later
    // block, or in the next piece. False when the text ends without one.
    [[gnu::noinline]] bool FindEnd() {
        for (;;) {
            if (at_.ScanBlocks(end_, MoreMayCome())) return true;
            // When the file has ended, what was left unscanned is scanned once more.
            if (!ReadMore() && at_.scan == end_) return false;
        }
    }
    // The last line of the text, ended by nothing.
    std::string_view RestOfText() noexcept {
        const std::string_view line(at_.p, static_cast<std::size_t>(end_ - at_.p));
        at_.p = end_;
        return line;
    }

    // Reads the next piece of the file behind what is still unread; false at its end.
    bool ReadMore() {
        if (source_ == nullptr || ended_) return false;
        const std::size_t n = pending_.valid() ? pending_.get() : ReadPiece(next_, from_ + received_);
        received_ += n;
        if (n == 0) {
            ended_ = true;
            at_.scan = at_.p;  // a CR left on the last byte is a line end after all
            return false;
        }
        // The unread rest of the last piece goes in front of the new one, and is scanned
        // again from its beginning.
        const std::size_t unread = static_cast<std::size_t>(end_ - at_.p);
        if (unread > next_.carry) next_.MakeRoomBefore(unread, n);
        char* const piece = next_.Piece();
        if (unread != 0) std::memcpy(piece - unread, at_.p, unread);
        at_ = TLineCursor{};
        at_.p = at_.scan = begin_ = piece - unread;
        end_ = piece + n;
        std::swap(current_, next_);
        // While this piece is scanned, the next one is read in the other buffer.
        if (received_ < size_ && readAhead_) ReadAhead();
        return true;
    }

    // Reads the piece at `offset` (where the pieces read so far end) into the buffer.
    std::size_t ReadPiece(TPieceBuffer& into, std::uint64_t offset) {
        return positioned_ ? source_->ReadAt(offset, into.Piece(), kPiece) : source_->Read(into.Piece(), kPiece);
    }

    void ReadAhead() {
        try {
            pending_ = std::async(std::launch::async, &TScanner::ReadPiece, this, std::ref(next_), from_ + received_);
        } catch (const std::system_error&) {
            // No thread to be had: the next piece is read when it is needed.
        }
    }

    bool Missed() noexcept {
        missed_ = true;
        return false;
    }

    vcl::TFileSource* source_ = nullptr;
    bool positioned_ = false;     // each piece is read at its place
    std::uint64_t from_ = 0;      // where in the text this scan began
    std::uint64_t size_ = 0;      // the bytes from there to the end (of the file when opened)
    std::uint64_t received_ = 0;  // what the pieces scanned so far brought
    TPieceBuffer current_{0};     // the piece being scanned
    TPieceBuffer next_{0};        // the next piece, being read meanwhile
    std::future<std::size_t> pending_;  // that read; declared after the buffers, so it ends first
    TLineCursor at_;
    const char* begin_ = nullptr;  // the first byte in memory
    const char* end_ = nullptr;   // the end of what is in memory
    bool ended_ = false;          // nothing more to read behind end_
    bool readAhead_ = true;       // the next piece is read on another thread meanwhile
    int line_ = 0;
    bool missed_ = false;
};

// Reads the version line, if the file starts with one, and the dataset count.
int ReadHeader(TScanner& in, int& version) {
    const std::string_view first = in.Line();
    if (first.find("Version") == std::string_view::npos) return NumberOf(first, in.LineNo());
    version = NumberOf(TMainSpaltwerk::TRIM(TMainSpaltwerk::SUBSTR(first, 8, 10)), in.LineNo());
    return in.Number();  // unguarded: a file ending here has an empty count line
}

// A field entry of `count` lines (by the file's version), all of them in memory.
template <std::size_t count>
void FillField(const TLineSpan (&line)[count], int lastLineNo, TFeld& field) {
    const int first = lastLineNo - static_cast<int>(count - 1);  // the line number of line[0]
    field.Index = NumberOf(line[0], first);  // replaced by FELD_ADD with the field's position
    field.SetTexts(line[1], line[2], line[3], line[4], count > 10 ? line[count - 1] : std::string_view());
    field.Visible = FlagOf(line[5]);
    field.Readonly = FlagOf(line[6]);
    field.Length = NumberOf(line[7], first + 7);
    if constexpr (count > 8) field.Color = NumberOf(line[8], first + 8);
    if constexpr (count > 9) field.Function = FunctionOfCode(NumberOf(line[9], first + 9));
}

template <std::size_t count>
bool TakeField(TScanner& in, TFeld& field) {
    TLineSpan lines[count];
    if (!in.TakeLines(lines)) return false;
    FillField(lines, in.LineNo(), field);
    return true;
}

// One field entry; false when the file has ended before it.
bool ReadField(TScanner& in, int version, TFeld& field) {
    if (version > 1 ? TakeField<11>(in, field) : version > 0 ? TakeField<9>(in, field) : TakeField<8>(in, field))
        return true;
    // Lines that continue in the next piece, or a file that ends in the entry: one by one.
    if (in.Ended()) return false;

    in.Number(field.Index);  // replaced by FELD_ADD with the field's position
    in.Text([&](std::string_view text) { field.SetFieldName(text); });
    in.Text([&](std::string_view text) { field.SetCaption(text); });
    in.Text([&](std::string_view text) { field.SetEditMask(text); });
    in.Text([&](std::string_view text) { field.SetDisplayMask(text); });
    in.Flag(field.Visible);
    in.Flag(field.Readonly);
    in.Number(field.Length);
    if (version > 0) in.Number(field.Color);
    if (version > 1) {
        int code = 0;
        if (in.Number(code)) field.Function = FunctionOfCode(code);
        in.Text([&](std::string_view text) { field.SetValue(text); });
    }
    return true;
}

// Notes that the file ended before its counts were met, inside the named entry (if any).
void NoteEnd(TScanner& in, TSettingsReadInfo& info, std::string_view inside) {
    info.Complete = false;
    info.EndLine = in.LineNo();
    info.EndedInside = std::string(inside);
}

// Room for the fields an entry announces, as many as the rest of the file can hold: a count
// that lies costs memory in proportion to the file, never more.
std::size_t RoomFor(int announced, const TScanner& in, int version) {
    const std::uint64_t shortestField = version > 1 ? 19 : 12;  // its lines, empty, LF ends
    return static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(announced),
                                                            in.BytesLeft() / shortestField + 1));
}

// Why reading the entries stopped.
enum class TStop {
    Counted,               // every entry the file announced was read
    EndedBetweenEntries,   // the file ended where the next entry would have begun
    EndedInside,           // the file ended inside an entry (or after its count line)
    Asked,                 // atEntry asked to stop
};

// Reads up to `count` entries into the model. Before each one, atEntry(in, entriesLeft) may
// stop the reading there (true).
template <class AtEntry>
TStop ReadEntries(TScanner& in, TSettingsModel& model, int count, TSettingsReadInfo& info, AtEntry atEntry) {
    for (int i = 0; i < count; ++i) {
        if (atEntry(in, count - i)) return TStop::Asked;
        if (in.Ended()) {
            NoteEnd(in, info, {});
            return TStop::EndedBetweenEntries;
        }
        const int fieldCount = in.Number();
        auto entry = std::make_unique<TFelder>();
        String30 name, form;
        int tag = 0;
        const bool named = in.Text([&](std::string_view text) { name.Assign(text); });
        const bool tagged = in.Number(tag);
        const bool formed = in.Text([&](std::string_view text) { form.Assign(text); });
        const auto endedInside = [&] {
            NoteEnd(in, info, name.view());
            return TStop::EndedInside;
        };
        if (!named) return endedInside();  // only the count line was left (name is empty)
        entry->DataSetName = name;
        entry->Tag = tag;
        entry->FormName = form;

        ++info.Datasets;
        TFelder* stored = model.FELDER_ADD(std::move(entry));
        if (stored == nullptr) ++info.SkippedDatasets;
        if (!tagged || !formed) return endedInside();
        if (stored != nullptr && fieldCount > 0) stored->Fields.reserve(RoomFor(fieldCount, in, info.Version));
        for (int k = 0; k < fieldCount; ++k) {
            TFeld field;
            if (!ReadField(in, info.Version, field)) return endedInside();
            ++info.Fields;
            if (model.FELD_ADD(stored, std::move(field)) == nullptr) ++info.SkippedFields;
            if (in.MissedALine()) return endedInside();  // the field was cut short
        }
    }
    return TStop::Counted;
}

// ---- The second half of a large file, read on a thread of its own ----------------------

// The lines of a field entry in a file of this version.
constexpr std::size_t FieldLines(int version) noexcept { return version > 1 ? 11 : version > 0 ? 9 : 8; }

// What a line looks like, for finding where an entry begins.
struct TLineLook {
    std::uint64_t offset;  // where the line begins
    bool flag;             // "T" or "F"
    bool number;           // a number as the file has them
    int value;             // that number
};

TLineLook LookOf(std::uint64_t offset, std::string_view line) {
    TLineLook look{offset, line.size() == 1 && (line[0] == 'T' || line[0] == 'F'), false, 0};
    look.number = !look.flag && vcl::TryStrToInt(line, look.value);
    return look;
}

// Whether the lines from `at` on look like the beginning of a dataset entry of the file's
// version: a count of at least one, a name that is no number, a number (the tag), a form
// name, and a field (two, when the count has them) with its numbers and flags in their
// places. Of the lines inside a field, only its Length line starts something alike (Length,
// Color, Function, Value and the next field), and there the name would be a number.
bool LooksLikeEntryStart(const std::vector<TLineLook>& lines, std::size_t at, int version) {
    const std::size_t fieldLines = FieldLines(version);
    const auto number = [&](std::size_t i) { return i < lines.size() && lines[i].number; };
    const auto flag = [&](std::size_t i) { return i < lines.size() && lines[i].flag; };
    const auto field = [&](std::size_t f) {
        return f + fieldLines <= lines.size() && number(f) && flag(f + 5) && flag(f + 6) && number(f + 7) &&
               (version < 1 || number(f + 8)) && (version < 2 || number(f + 9));
    };
    if (!number(at) || lines[at].value < 1 || number(at + 1) || !number(at + 2)) return false;
    return field(at + 4) && (lines[at].value < 2 || field(at + 4 + fieldLines));
}

// Reads the second half of a large text on a thread of its own while the caller reads the
// first. From a place in the middle on, the thread looks for a line that begins a dataset
// entry by the look of the lines after it, and reads from there into a model of its own.
// When the caller's reading arrives between two entries exactly there, it takes those
// entries over as FELDER_ADD would have added them, and the reading is done: the same
// model, the same result, as reading on would give, because from the beginning of an
// entry the rest of the file reads the same whoever reads it. When it arrives anywhere
// else (the look deceived), the thread is stopped and its work dropped.
class TSecondHalf {
public:
    // The text is `contents`, or the file when `file` is given; `from` is where to begin looking.
    TSecondHalf(std::string_view contents, vcl::TFileSource* file, std::uint64_t from, int version)
        : contents_(contents), file_(file), from_(from), version_(version), watchFrom_(from) {
        info_.Version = version;
        thread_ = std::thread(&TSecondHalf::Run, this);  // std::system_error when none is to be had
    }
    TSecondHalf(const TSecondHalf&) = delete;
    TSecondHalf& operator=(const TSecondHalf&) = delete;
    ~TSecondHalf() {
        stopping_.store(true, std::memory_order_relaxed);
        if (thread_.joinable()) thread_.join();
    }

    // Asked before each entry the caller reads, at the entry's beginning: true when the
    // second half begins here and was taken over (what made it stop is thrown from here,
    // as if the caller had met it).
    bool Meets(TScanner& in, int entriesLeft, TSettingsModel& model, TSettingsReadInfo& info) {
        if (in.Offset() < watchFrom_) [[likely]]
            return false;
        if (Arrived(in.Offset(), in.LineNo(), entriesLeft, model, info)) return true;
        if (watchFrom_ == kNever) in.ReadPiecesAhead(true);  // reading on alone
        return false;
    }

private:
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};
    static constexpr std::size_t kProbeLines = 4096;

    [[gnu::noinline]] bool Arrived(std::uint64_t offset, int lineNo, int entriesLeft, TSettingsModel& model,
                                   TSettingsReadInfo& info) {
        // The look from from_ on takes a few thousand lines at most: when it is not done
        // yet (a small file), it is waited for.
        probe_.wait(kProbing, std::memory_order_acquire);
        if (probe_.load(std::memory_order_acquire) != kFound || offset > start_) {  // none found, or passed
            Abandon();
            return false;
        }
        if (offset < start_) {
            watchFrom_ = start_;
            return false;
        }
        thread_.join();
        watchFrom_ = kNever;
        // The caller would stop after entriesLeft more entries: taken over is what ends the
        // same within them.
        const bool endsEarly = info_.Datasets < entriesLeft;
        if (!endsEarly && !(info_.Datasets == entriesLeft && stop_ == TStop::EndedBetweenEntries)) return false;
        if (!handedOver_) return false;  // no memory to hand the entries over: read again
        TakeOver(lineNo, endsEarly, model, info);
        return true;
    }

    void Abandon() noexcept {
        stopping_.store(true, std::memory_order_relaxed);
        watchFrom_ = kNever;
    }

    // Moves the entries into the model and the counts into info; lineNo: the caller's lines
    // so far; endsEarly: the file ends before the entries the caller expects.
    void TakeOver(int lineNo, bool endsEarly, TSettingsModel& model, TSettingsReadInfo& info) {
        const TSettingsModel::TSkipped skipped = model.TakeOver(std::move(*handedOver_));
        info.Datasets += info_.Datasets;
        info.Fields += info_.Fields;
        info.SkippedDatasets += info_.SkippedDatasets + skipped.Entries;
        info.SkippedFields += info_.SkippedFields + skipped.Fields;
        info.SecondThreadFromLine = lineNo + 1;
        if (endsEarly && !info_.Complete) {
            info.Complete = false;
            info.EndLine = lineNo + info_.EndLine;
            info.EndedInside = info_.EndedInside;
        }
        if (!error_) return;
        if (!convertErrorLine_) std::rethrow_exception(error_);
        try {
            std::rethrow_exception(error_);
        } catch (const ESettingsConvertError& e) {
            throw ESettingsConvertError(e.what(), lineNo + *convertErrorLine_);  // its line in the whole file
        }
    }

    void Run() noexcept {
        try {
            std::optional<TScanner> looked, anew;
            ScanFrom(looked, from_);
            looked->ReadPiecesAhead(false);
            start_ = FindEntryStart(*looked);
            Probed(start_ != kNever ? kFound : kNone);
            if (start_ == kNever) return;
            TScanner* in = &*looked;
            if (!looked->GoBackTo(start_)) {  // the look went on into the next piece
                looked.reset();
                ScanFrom(anew, start_);
                anew->ReadPiecesAhead(false);
                in = &*anew;
            }
            stop_ = ReadEntries(*in, entries_, INT_MAX, info_, [this](const TScanner&, int) {
                return stopping_.load(std::memory_order_relaxed);
            });
        } catch (const ESettingsConvertError& e) {
            convertErrorLine_ = e.LineNo();
            error_ = std::current_exception();
        } catch (...) {
            error_ = std::current_exception();
        }
        Probed(kNone);  // when looking failed; else it was said already
        if (stopping_.load(std::memory_order_relaxed)) return;
        try {
            handedOver_.emplace(entries_.HandOver());  // here, where the entries are at hand
        } catch (...) {
            handedOver_.reset();  // the entries stay in entries_: the caller reads them itself
        }
    }

    void Probed(int result) noexcept {
        int probing = kProbing;
        if (probe_.compare_exchange_strong(probing, result, std::memory_order_release)) probe_.notify_all();
    }

    void ScanFrom(std::optional<TScanner>& in, std::uint64_t offset) const {
        if (file_ != nullptr)
            in.emplace(*file_, offset);
        else
            in.emplace(contents_, offset);
    }

    // The first line after the one `in` begins in that looks like the beginning of an entry,
    // or kNever.
    std::uint64_t FindEntryStart(TScanner& in) {
        const std::size_t needed = 4 + 2 * FieldLines(version_);  // the lines after a beginning that tell
        if (in.Ended()) return kNever;
        in.Line();  // the line from_ fell into, or its end only
        std::vector<TLineLook> lines;
        while (lines.size() < kProbeLines && !in.Ended()) {
            if (stopping_.load(std::memory_order_relaxed)) return kNever;
            const std::uint64_t offset = in.Offset();
            lines.push_back(LookOf(offset, in.Line()));
            if (lines.size() >= needed && LooksLikeEntryStart(lines, lines.size() - needed, version_))
                return lines[lines.size() - needed].offset;
        }
        // The last lines, with what follows them as far as the text goes.
        for (std::size_t at = lines.size() < needed ? 0 : lines.size() - needed + 1; at < lines.size(); ++at)
            if (LooksLikeEntryStart(lines, at, version_)) return lines[at].offset;
        return kNever;
    }

    const std::string_view contents_;
    vcl::TFileSource* const file_;
    const std::uint64_t from_;
    const int version_;
    std::uint64_t watchFrom_;  // the caller's: the offset from which on Meets looks closer

    // Written by the thread; read by the caller once probe_ says so (start_) or after the join.
    enum : int { kProbing, kFound, kNone };
    std::atomic<bool> stopping_{false};
    std::atomic<int> probe_{kProbing};
    std::uint64_t start_ = kNever;
    TSettingsModel entries_;
    std::optional<TSettingsModel::THandedOver> handedOver_;  // the entries, once read (none: no memory for it)
    TSettingsReadInfo info_;
    std::optional<TStop> stop_;  // none when reading failed
    std::exception_ptr error_;                // what stopped the reading, if anything did
    std::optional<int> convertErrorLine_;     // for a conversion error, its line counted from start_
    std::thread thread_;  // last: started when all the rest is there
};

// Decimal texts of the numbers 0 to 999, the ones a settings file is made of.
// Lines of the numbers -1 to 999, the ones a settings file is made of, each with its CR LF
// and its length in the last byte: a line goes out as one move of eight bytes.
struct TSmallNumbers {
    std::array<std::array<char, 8>, 1001> line{};  // [0] is -1
    constexpr TSmallNumbers() {
        for (int n = -1; n < 1000; ++n) {
            auto& t = line[static_cast<std::size_t>(n + 1)];
            std::size_t length = 0;
            if (n < 0) {
                t[length++] = '-';
                t[length++] = '1';
            } else {
                if (n >= 100) t[length++] = static_cast<char>('0' + n / 100);
                if (n >= 10) t[length++] = static_cast<char>('0' + n / 10 % 10);
                t[length++] = static_cast<char>('0' + n % 10);
            }
            t[length++] = '\r';
            t[length++] = '\n';
            t[7] = static_cast<char>(length);
        }
    }
};
constexpr TSmallNumbers kSmallNumbers;

// Formats the lines of one record straight into the writer's buffer.
class TRecordFormatter {
public:
    // The longest record: 5 texts (120 bytes), 2 flags and 4 numbers, each with CR LF.
    static constexpr std::size_t kLongestRecord = 5 * 30 + 2 + 4 * 11 + 11 * 2 + 8;  // + 8: room for whole moves

    explicit TRecordFormatter(vcl::TTextWriter& out) : out_(out) {}
    void Begin() { start_ = p_ = out_.Reserve(kLongestRecord); }
    void End() { out_.Advance(static_cast<std::size_t>(p_ - start_)); }

    // CR and LF inside a text become blanks, so that every value keeps to its line.
    void Text(std::string_view text) {
        if (!text.empty()) std::memcpy(p_, text.data(), text.size());
        for (char* c = p_; c != p_ + text.size(); ++c)
            if (static_cast<unsigned char>(*c) <= '\r' && IsLineEnd(*c)) *c = ' ';
        p_ += text.size();
        LineEnd();
    }
    // A record's text known to hold no CR or LF, and at most 32 bytes long.
    void CleanText(std::string_view text) {
        CopyShortText(p_, text.data(), text.size());
        p_ += text.size();
        LineEnd();
    }
    [[gnu::always_inline]] void Number(long long number) {
        if (number >= -1 && number < 1000) {
            const auto& t = kSmallNumbers.line[static_cast<std::size_t>(number + 1)];
            std::memcpy(p_, t.data(), 8);
            p_ += t[7];
            return;
        }
        p_ = std::to_chars(p_, p_ + 20, number).ptr;
        LineEnd();
    }
    // The Visible and the Readonly line: "T" for true, "F" for false.
    void Flags(bool first, bool second) {
        static constexpr char kLines[4][8] = {"F\r\nF\r\n", "F\r\nT\r\n", "T\r\nF\r\n", "T\r\nT\r\n"};
        std::memcpy(p_, kLines[(first ? 2 : 0) + (second ? 1 : 0)], 8);
        p_ += 6;
    }

private:
    void LineEnd() {
        *p_++ = '\r';
        *p_++ = '\n';
    }

    vcl::TTextWriter& out_;
    char* start_ = nullptr;
    char* p_ = nullptr;
};

// Whether any byte of the text is a CR or an LF, eight bytes at a time.
bool HoldsLineEnd(std::string_view text) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto anyZeroByte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (anyZeroByte(word ^ (kOnes * '\n')) || anyZeroByte(word ^ (kOnes * '\r'))) return true;
    }
    for (; n != 0; ++p, --n)
        if (IsLineEnd(*p)) return true;
    return false;
}

template <bool Clean>
void WriteFieldLines(TRecordFormatter& lines, const TFeld& field) {
    auto text = [&lines](std::string_view t) {
        if constexpr (Clean)
            lines.CleanText(t);
        else
            lines.Text(t);
    };
    lines.Begin();
    lines.Number(field.Index);
    text(field.FieldName());
    text(field.Caption());
    text(field.EditMask());
    text(field.DisplayMask());
    lines.Flags(field.Visible, field.Readonly);
    lines.Number(field.Length);
    lines.Number(field.Color);
    lines.Number(FunctionCode(field.Function));
    text(field.Value());
    lines.End();
}

void WriteField(TRecordFormatter& lines, const TFeld& field) {
    // The texts are kept one after the other: one look at them all tells whether any
    // needs its line ends replaced.
    if (HoldsLineEnd(field.AllTexts()))
        WriteFieldLines<false>(lines, field);
    else
        WriteFieldLines<true>(lines, field);
}

// Asks for the memory of the entry after next and of the next entry's records while this
// one is written: entries and their records lie wherever they were allocated, and waiting
// for each in turn would take longer than formatting them.
template <class Iterator>
void PrefetchNext(Iterator at, Iterator end) {
    if (++at == end) return;
    const TFelder& next = **at;
    if (++at != end) __builtin_prefetch(&**at);
    next.Fields.ForEachRun([](const TFeld* first, std::size_t count) {
        const char* records = reinterpret_cast<const char*>(first);
        for (std::size_t offset = 0; offset < count * sizeof(TFeld); offset += 64) __builtin_prefetch(records + offset);
    });
}

}  // namespace

int FunctionCode(TFFUNKTION function) noexcept { return function <= cfNot ? static_cast<int>(function) - 1 : -1; }

TFFUNKTION FunctionOfCode(int code) noexcept {
    return code >= -1 && code <= static_cast<int>(cfNot) - 1 ? static_cast<TFFUNKTION>(code + 1) : cfFalse;
}

std::string EndingMessage(const TSettingsReadInfo& info) {
    if (!info.EndedInside.empty())
        return "the file ends inside dataset entry " + vcl::EscapeForMessage(info.EndedInside);
    return "the file ends after " + std::to_string(info.Datasets) + " of " + std::to_string(info.DatasetsAnnounced) +
           " dataset entries";
}

namespace {
// Reads the text (contents, or the file when one is given) that `in` scans.
TSettingsReadInfo Read(TScanner& in, TSettingsModel& model, const TSettingsReadOptions& options,
                       std::string_view contents, vcl::TFileSource* file) {
    TSettingsReadInfo info;
    if (in.Ended()) return info;
    const int count = ReadHeader(in, info.Version);
    info.DatasetsAnnounced = count;
    const std::uint64_t left = in.BytesLeft();
    std::optional<TSecondHalf> half;
    if (count > 1 && left >= options.SecondThreadFrom) {
        try {
            // A little before the middle: this thread also has to add what the other read.
            half.emplace(contents, file, in.Offset() + left / 20 * 9, info.Version);
            in.ReadPiecesAhead(false);
        } catch (const std::system_error&) {
            // No thread to be had: all is read here.
        }
    }
    // Room in the model's tables for the entries announced, but for no more than one per 128
    // bytes of the file (an entry with its fields seldom takes less; beyond, the tables grow
    // as they fill), so that a count that lies costs little.
    if (count > 0)
        model.ReserveEntries(
            static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(count), left / 128 + 1)));
    const TStop stop = ReadEntries(in, model, count, info, [&](TScanner& at, int entriesLeft) {
        return half.has_value() && half->Meets(at, entriesLeft, model, info);
    });
    info.LinesLeft = stop == TStop::Asked ? 0 : in.CountLinesLeft();  // the second half ended with the file
    return info;
}
}  // namespace

TSettingsReadInfo ReadSettings(std::string_view contents, TSettingsModel& model, TSettingsReadOptions options) {
    TScanner in(contents);
    return Read(in, model, options, contents, nullptr);
}

TSettingsReadInfo ReadSettings(vcl::TFileSource& file, TSettingsModel& model, TSettingsReadOptions options) {
    TScanner in(file);
    return Read(in, model, options, {}, &file);
}

TSettingsReadInfo ReadSettings(vcl::TFileSource& file, TMainSpaltwerk& store) { return ReadSettings(file, store.Model()); }

void WriteSettings(const TSettingsModel& model, vcl::TTextWriter& out) {
    const auto& entries = model.FelderList();
    out.WriteLn("Version 2");
    out.WriteLn(static_cast<long long>(entries.size()));
    TRecordFormatter lines(out);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const auto entry = *it;
        PrefetchNext(it, entries.end());
        lines.Begin();
        lines.Number(static_cast<long long>(entry->Fields.size()));
        lines.Text(entry->DataSetName.view());
        lines.Number(entry->Tag.get());
        lines.Text(entry->FormName.view());
        lines.End();
        for (const TFeld& field : entry->Fields) WriteField(lines, field);
    }
}

void WriteSettings(const TMainSpaltwerk& store, vcl::TTextWriter& out) { WriteSettings(store.Model(), out); }

}  // namespace spaltwerk
