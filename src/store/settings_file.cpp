#include "store/settings_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/main_spaltwerk.h"
#include "store/settings_model.h"

namespace spaltwerk {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The line ends of a stretch of text: for each line end, in order, where it lies and whether
// it is a CR LF pair. A line then costs the scanner a load and an addition, and the index of
// the next piece of a file is made on the thread that reads that piece.
class TLineIndex {
public:
    // Indexes the n bytes at data. afterCR: the byte before them (not indexed) is a CR whose
    // line end is decided here (CR LF when data begins with LF). A CR on the last byte is
    // left out: whether an LF follows is not known yet; the next stretch, or the end of the
    // text, decides.
    void Build(const char* data, std::size_t n, bool afterCR);

    std::size_t Count() const noexcept { return count_; }
    // Entry i: (position of the line end + 1, counted from the stretch's first byte) * 2,
    // plus 1 for a CR LF pair. Position -1 is the CR before the stretch.
    std::uint32_t operator[](std::size_t i) const noexcept { return entries_[i]; }

private:
    void Reserve(std::size_t entries) {
        if (entries <= capacity_) return;
        const std::size_t capacity = std::max(entries, capacity_ * 2);
        auto larger = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
        if (count_ != 0) std::memcpy(larger.get(), entries_.get(), count_ * sizeof(std::uint32_t));
        entries_ = std::move(larger);
        capacity_ = capacity;
    }
    void Add(std::size_t positionPlusOne, bool pair) noexcept {
        entries_[count_++] = static_cast<std::uint32_t>(positionPlusOne << 1 | static_cast<std::size_t>(pair));
    }

    std::unique_ptr<std::uint32_t[]> entries_;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
};

// The CR and the LF bytes among `length` (at most 64) bytes from p on: bit i for p[i].
void LineEndBits(const char* p, std::size_t length, std::uint64_t& cr, std::uint64_t& lf) noexcept {
    cr = lf = 0;
#if defined(__SSE2__)
    if (length == 64) {
        const __m128i crs = _mm_set1_epi8('\r'), lfs = _mm_set1_epi8('\n');
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            cr |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)))) << (16 * i);
            lf |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)))) << (16 * i);
        }
        return;
    }
#endif
    for (std::size_t i = 0; i < length; ++i) {
        cr |= static_cast<std::uint64_t>(p[i] == '\r') << i;
        lf |= static_cast<std::uint64_t>(p[i] == '\n') << i;
    }
}

void TLineIndex::Build(const char* data, std::size_t n, bool afterCR) {
    count_ = 0;
    Reserve(n / 4 + 65);  // settings lines are rarely shorter; more is made room for below
    if (n == 0) return;
    std::uint64_t crBefore = 0;  // the CR just before the block, as bit 0
    if (afterCR) {
        Add(0, data[0] == '\n');
        crBefore = 1;
    }
    for (std::size_t at = 0; at < n; at += 64) {
        const std::size_t length = std::min<std::size_t>(64, n - at);
        Reserve(count_ + length);
        std::uint64_t cr, lf;
        LineEndBits(data + at, length, cr, lf);
        // An LF right after a CR belongs to it; the pair is noted at the CR.
        const std::uint64_t lfAfterCR = lf & (cr << 1 | crBefore);
        const bool lfNext = at + 64 < n && data[at + 64] == '\n';
        const std::uint64_t pairs = lfAfterCR >> 1 | (lfNext ? cr & (std::uint64_t{1} << 63) : 0);
        crBefore = cr >> 63;
        std::uint64_t ends = cr | (lf & ~lfAfterCR);
        if (at + length == n) ends &= ~(cr & std::uint64_t{1} << (length - 1));  // a CR on the last byte waits
        for (; ends != 0; ends &= ends - 1) {
            const int bit = std::countr_zero(ends);
            Add(at + static_cast<std::size_t>(bit) + 1, (pairs >> bit & 1) != 0);
        }
    }
}

// Scans the file line by line where it lies: in memory, or in a buffer that a file is read
// into piece by piece (so that reading a large file never holds all of it). The line ends
// of each piece are indexed once (TLineIndex), on the thread that reads the piece while the
// last one is scanned. Numbers are converted while they are scanned. Each read inside the
// entries is taken only while the file has not ended and tells whether it took a line, so
// that a value whose line is missing keeps what it had.
class TScanner {
public:
    explicit TScanner(std::string_view contents)
        : size_(contents.size()), rest_(contents), p_(contents.data()), end_(contents.data()) {}
    explicit TScanner(vcl::TFileSource& source)
        : source_(&source), size_(source.Size()), current_(kCarry), next_(kCarry) {
        p_ = end_ = current_.Piece();
        Index(current_.index, p_);
    }

    bool Ended() { return p_ == end_ && !ReadMore(); }
    int LineNo() const noexcept { return line_; }

    // Unguarded: past the end it reads an empty line. The view lasts until the next read.
    // Always inline: it is a few instructions, taken millions of times.
    [[gnu::always_inline]] std::string_view Line() {
        ++line_;
        if (at_ != ends_) [[likely]]
            return TakeLine((*index_)[at_++]);
        return LastLineOfPiece();
    }

    // Strict: optional leading blanks, an optional sign, digits, nothing else, 32 bits.
    int Number() {
        // Most numbers are a few digits, read as the line is taken.
        if (at_ != ends_) [[likely]] {
            const std::uint32_t entry = (*index_)[at_];
            const char* const end = EndOf(entry);
            const char* p = p_;
            const bool negative = p != end && *p == '-';
            p += negative;
            const char* const digits = p;
            int value = 0;
            while (p != end && p - digits < 9 && static_cast<unsigned char>(*p - '0') < 10) value = value * 10 + (*p++ - '0');
            if (p == end && p != digits) {
                ++at_;
                ++line_;
                p_ = NextAfter(entry);
                return negative ? -value : value;
            }
        }
        return SlowNumber();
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
    // True exactly when the line holds a capital T.
    bool Flag(bool& value) {
        if (Ended()) return Missed();
        value = false;
        for (const char c : Line()) value |= c == 'T';  // flag lines are a letter or two: no call
        return true;
    }

    // Whether a guarded read found the file ended.
    bool MissedALine() const noexcept { return missed_; }

    int CountLinesLeft() {
        int left = 0;
        for (; !Ended(); Line()) ++left;
        return left;
    }

    // About how many bytes are still to be read (a file may have grown since it was opened).
    std::uint64_t BytesLeft() const noexcept {
        const auto buffered = static_cast<std::uint64_t>(end_ - p_);
        return received_ >= size_ ? buffered : buffered + size_ - received_;
    }

private:
    static constexpr std::size_t kPiece = kSettingsPieceBytes;
    static constexpr std::size_t kCarry = 64 * 1024;
    // A text in memory is indexed in stretches this long: the index's positions are 31 bits.
    static constexpr std::size_t kTextStretch = std::size_t{1} << 30;

    // A buffer for one piece of the file, with room before it for the unread end of the
    // piece before (the beginning of a line that continues in this one), and the index of
    // the piece's line ends.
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
        // Reads the next piece and indexes it; afterCR: the piece before ended with a CR.
        std::size_t Fill(vcl::TFileSource& source, bool afterCR) {
            const std::size_t n = source.Read(Piece(), kPiece);
            index.Build(Piece(), n, afterCR);
            return n;
        }
        std::unique_ptr<char[]> data;
        std::size_t carry;
        TLineIndex index;
    };

    // Scans by this index from now on; its positions count from `first`.
    void Index(const TLineIndex& index, const char* first) noexcept {
        index_ = &index;
        base_ = first - 1;
        at_ = 0;
        ends_ = index.Count();
    }
    // Where the line that an index entry ends ends, and where the line after it begins.
    const char* EndOf(std::uint32_t entry) const noexcept { return base_ + (entry >> 1); }
    const char* NextAfter(std::uint32_t entry) const noexcept { return EndOf(entry) + 1 + (entry & 1); }
    // The line from p_ to the end an index entry gives; p_ moves past that end.
    std::string_view TakeLine(std::uint32_t entry) noexcept {
        const std::string_view line(p_, static_cast<std::size_t>(EndOf(entry) - p_));
        p_ = NextAfter(entry);
        return line;
    }

    // The line at p_ when the piece's index has no end left for it: it continues in the next
    // piece, or it is the last line of the text (ended by a CR, or by nothing).
    std::string_view LastLineOfPiece() {
        while (at_ == ends_) {
            if (!ReadMore()) {
                const char* end = end_;
                if (end != p_ && end[-1] == '\r') --end;
                const std::string_view line(p_, static_cast<std::size_t>(end - p_));
                p_ = end_;
                return line;
            }
        }
        return TakeLine((*index_)[at_++]);
    }

    // Indexes the next stretch of a text in memory; false at its end. The stretches lie one
    // after the other, so the line that continues from one into the next stays where it is.
    bool IndexMoreOfText() {
        if (rest_.empty()) return false;
        const bool afterCR = end_ != p_ && end_[-1] == '\r';
        const std::size_t n = std::min(rest_.size(), kTextStretch);
        memoryIndex_.Build(rest_.data(), n, afterCR);
        Index(memoryIndex_, rest_.data());
        end_ = rest_.data() + n;
        rest_.remove_prefix(n);
        received_ += n;
        return true;
    }

    // Reads the next piece of the file behind what is still unread; false at its end.
    bool ReadMore() {
        if (source_ == nullptr) return IndexMoreOfText();
        if (ended_) return false;
        const bool afterCR = end_ != p_ && end_[-1] == '\r';
        const std::size_t n = pending_.valid() ? pending_.get() : next_.Fill(*source_, afterCR);
        received_ += n;
        if (n == 0) {
            ended_ = true;
            return false;
        }
        // The unread rest of the last piece goes in front of the new one.
        const std::size_t unread = static_cast<std::size_t>(end_ - p_);
        if (unread > next_.carry) next_.MakeRoomBefore(unread, n);
        char* const piece = next_.Piece();
        if (unread != 0) std::memcpy(piece - unread, p_, unread);
        p_ = piece - unread;
        end_ = piece + n;
        std::swap(current_, next_);
        Index(current_.index, piece);
        // While this piece is scanned, the next one is read and indexed in the other buffer.
        if (received_ < size_) ReadAhead(end_[-1] == '\r');
        return true;
    }

    void ReadAhead(bool afterCR) {
        try {
            pending_ = std::async(std::launch::async, &TPieceBuffer::Fill, &next_, std::ref(*source_), afterCR);
        } catch (const std::system_error&) {
            // No thread to be had: the next piece is read when it is needed.
        }
    }

    // Any number line: with blanks before it, a plus sign, ten digits, or at a piece's end.
    int SlowNumber() {
        const std::string_view line = Line();
        const char* p = line.data();
        const char* const end = p + line.size();
        while (p != end && *p == ' ') ++p;
        bool negative = false;
        if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
        const char* const digits = p;
        long long value = 0;
        while (p != end && static_cast<unsigned char>(*p - '0') < 10 && value <= INT_MAX) value = value * 10 + (*p++ - '0');
        if (p == digits || p != end || (negative ? -value < INT_MIN : value > INT_MAX))
            throw ESettingsConvertError("'" + vcl::EscapeForMessage(line) + "' is not a valid integer value", line_);
        return static_cast<int>(negative ? -value : value);
    }

    bool Missed() noexcept {
        missed_ = true;
        return false;
    }

    vcl::TFileSource* source_ = nullptr;
    std::uint64_t size_ = 0;      // the file's size when opened
    std::uint64_t received_ = 0;  // what the pieces scanned so far brought
    std::string_view rest_;       // of a text in memory: what is not indexed yet
    TLineIndex memoryIndex_;      // the index of its stretch being scanned
    TPieceBuffer current_{0};     // the piece being scanned
    TPieceBuffer next_{0};        // the next piece, being read meanwhile
    std::future<std::size_t> pending_;  // that read; declared after the buffers, so it ends first
    const char* p_ = nullptr;     // where the next line begins
    const char* end_ = nullptr;   // the end of what is in memory
    bool ended_ = false;          // nothing more to read behind end_
    const TLineIndex* index_ = nullptr;  // the line ends from p_ on
    const char* base_ = nullptr;  // where the index counts from, less one
    std::size_t at_ = 0;          // the index's entry for the line at p_
    std::size_t ends_ = 0;        // the index's entries
    int line_ = 0;
    bool missed_ = false;
};

int StrictNumber(std::string_view text, int lineNo) {
    int value = 0;
    if (!vcl::TryStrToInt(text, value))
        throw ESettingsConvertError("'" + vcl::EscapeForMessage(text) + "' is not a valid integer value", lineNo);
    return value;
}

// Reads the version line, if the file starts with one, and the dataset count.
int ReadHeader(TScanner& in, int& version) {
    const std::string_view first = in.Line();
    if (first.find("Version") == std::string_view::npos) return StrictNumber(first, in.LineNo());
    version = StrictNumber(TMainSpaltwerk::TRIM(TMainSpaltwerk::SUBSTR(first, 8, 10)), in.LineNo());
    return in.Number();  // unguarded: a file ending here has an empty count line
}

// One field entry; false when the file has ended before it.
bool ReadField(TScanner& in, int version, TFeld& field) {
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

void ReadEntries(TScanner& in, TSettingsModel& model, int count, TSettingsReadInfo& info) {
    for (int i = 0; i < count; ++i) {
        if (in.Ended()) return NoteEnd(in, info, {});
        const int fieldCount = in.Number();
        auto entry = std::make_unique<TFelder>();
        String30 name, form;
        int tag = 0;
        const bool named = in.Text([&](std::string_view text) { name.Assign(text); });
        const bool tagged = in.Number(tag);
        const bool formed = in.Text([&](std::string_view text) { form.Assign(text); });
        if (!named) return NoteEnd(in, info, {});  // only the count line was left
        entry->DataSetName = name;
        entry->Tag = tag;
        entry->FormName = form;

        ++info.Datasets;
        TFelder* stored = model.FELDER_ADD(std::move(entry));
        if (stored == nullptr) ++info.SkippedDatasets;
        if (!tagged || !formed) return NoteEnd(in, info, name.view());
        if (stored != nullptr && fieldCount > 0) stored->Fields.reserve(RoomFor(fieldCount, in, info.Version));
        for (int k = 0; k < fieldCount; ++k) {
            TFeld field;
            if (!ReadField(in, info.Version, field)) return NoteEnd(in, info, name.view());
            ++info.Fields;
            if (model.FELD_ADD(stored, std::move(field)) == nullptr) ++info.SkippedFields;
            if (in.MissedALine()) return NoteEnd(in, info, name.view());  // the field was cut short
        }
    }
}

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
TSettingsReadInfo Read(TScanner& in, TSettingsModel& model) {
    TSettingsReadInfo info;
    if (in.Ended()) return info;
    const int count = ReadHeader(in, info.Version);
    info.DatasetsAnnounced = count;
    ReadEntries(in, model, count, info);
    info.LinesLeft = in.CountLinesLeft();
    return info;
}
}  // namespace

TSettingsReadInfo ReadSettings(std::string_view contents, TSettingsModel& model) {
    TScanner in(contents);
    return Read(in, model);
}

TSettingsReadInfo ReadSettings(vcl::TFileSource& file, TSettingsModel& model) {
    TScanner in(file);
    return Read(in, model);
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
