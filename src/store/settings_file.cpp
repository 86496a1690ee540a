#include "store/settings_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "store/line_scanner.h"
#include "store/main_spaltwerk.h"
#include "store/settings_model.h"

namespace spaltwerk {

namespace {

// ---- The lines of a field entry ---------------------------------------------------------

// Which member of TFeld a line fills.
enum class TMember : std::uint8_t { Index, FieldName, Caption, EditMask, DisplayMask, Visible, Readonly, Length,
                                     Color, Function, Value };
// What a line holds: a number, a text of a capacity, a flag ("T" or "F"), or the code of a
// colour condition (a number, FunctionCode).
enum class TKind : std::uint8_t { Number, Text, Flag, Code };

struct TFieldLine {
    TMember member;
    TKind kind;
    std::uint8_t capacity;  // of a text
};

// The lines of a field entry in file order, as version 2 has them; versions 1 and 0 have
// the first 9 and 8 of them (FieldLines). Reader, writer and size estimates all go by it.
constexpr TFieldLine kFieldLines[] = {
    {TMember::Index, TKind::Number, 0},
    {TMember::FieldName, TKind::Text, TFeld::kNameCapacity},
    {TMember::Caption, TKind::Text, TFeld::kNameCapacity},
    {TMember::EditMask, TKind::Text, TFeld::kMaskCapacity},
    {TMember::DisplayMask, TKind::Text, TFeld::kMaskCapacity},
    {TMember::Visible, TKind::Flag, 0},
    {TMember::Readonly, TKind::Flag, 0},
    {TMember::Length, TKind::Number, 0},
    {TMember::Color, TKind::Number, 0},
    {TMember::Function, TKind::Code, 0},
    {TMember::Value, TKind::Text, TFeld::kMaskCapacity},
};

constexpr std::span<const TFieldLine> FieldLines(int version) noexcept {
    return std::span(kFieldLines).first(version > 1 ? 11 : version > 0 ? 9 : 8);
}

// The shortest a line of this kind can be, its line end (a lone LF) included.
constexpr std::size_t ShortestLine(TKind kind) noexcept { return kind == TKind::Text ? 1 : 2; }
// The longest one the writer makes, with its CR LF.
constexpr std::size_t LongestLine(const TFieldLine& line) noexcept {
    return (line.kind == TKind::Text ? line.capacity : line.kind == TKind::Flag ? 1 : 11) + 2;
}

constexpr std::size_t ShortestField(int version) noexcept {
    std::size_t bytes = 0;
    for (const TFieldLine& line : FieldLines(version)) bytes += ShortestLine(line.kind);
    return bytes;
}

constexpr std::size_t LongestField() noexcept {
    std::size_t bytes = 0;
    for (const TFieldLine& line : kFieldLines) bytes += LongestLine(line);
    return bytes;
}

// The member a number or flag line fills, of a record or of a record that is only read.
template <class Feld>
auto& NumberMember(Feld& field, TMember member) noexcept {
    return member == TMember::Index ? field.Index : member == TMember::Length ? field.Length : field.Color;
}
template <class Feld>
auto& FlagMember(Feld& field, TMember member) noexcept {
    return member == TMember::Visible ? field.Visible : field.Readonly;
}
// Where a text member stands among TFeld::Texts.
constexpr std::size_t TextSlot(TMember member) noexcept {
    switch (member) {
        case TMember::FieldName: return 0;
        case TMember::Caption: return 1;
        case TMember::EditMask: return 2;
        case TMember::DisplayMask: return 3;
        default: return 4;
    }
}
[[gnu::always_inline]] inline void SetTextMember(TFeld& field, TMember member, std::string_view text) {
    switch (member) {
        case TMember::FieldName: return field.SetFieldName(text);
        case TMember::Caption: return field.SetCaption(text);
        case TMember::EditMask: return field.SetEditMask(text);
        case TMember::DisplayMask: return field.SetDisplayMask(text);
        default: return field.SetValue(text);
    }
}

// ---- Reading ----------------------------------------------------------------------------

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
        if (valid) return negative ? -static_cast<int>(value) : static_cast<int>(value);
    }
    int value = 0;
    if (!vcl::TryStrToInt(line, value))
        throw ESettingsConvertError("'" + vcl::EscapeForMessage(line) + "' is not a valid integer value", lineNo);
    return value;
}

// True exactly when a flag line holds a capital T.
bool FlagOf(std::string_view line) noexcept { return line.find('T') != std::string_view::npos; }

// Reads the lines of a text in order. A guarded read is taken only while the text has not
// ended, so that a value whose line is missing keeps what it had; MissedALine says whether
// one was missing.
class TSettingsLines {
public:
    explicit TSettingsLines(TLineScanner& in) : in_(in) {}

    bool Ended() { return in_.Ended(); }
    int LineNo() const noexcept { return in_.LineNo(); }
    std::uint64_t BytesLeft() const noexcept { return in_.BytesLeft(); }
    // Unguarded: past the end an empty line.
    std::string_view Line() { return in_.Line(); }
    int Number() {
        const std::string_view line = in_.Line();
        return NumberOf(line, in_.LineNo());
    }

    // Guarded reads.
    bool Text(String30& text) {
        if (Ended()) return Missed();
        text.Assign(in_.Line());
        return true;
    }
    bool Number(int& value) {
        if (Ended()) return Missed();
        value = Number();
        return true;
    }
    // The lines of a field entry of the version; how many of them the text still held.
    int Field(int version, TFeld& field) {
        return version > 1 ? Field<11>(field) : version > 0 ? Field<9>(field) : Field<8>(field);
    }

    bool MissedALine() const noexcept { return missed_; }
    int CountLinesLeft() {
        int left = 0;
        for (; !Ended(); in_.Line()) ++left;
        return left;
    }

private:
    bool Missed() noexcept {
        missed_ = true;
        return false;
    }
    // The first `count` lines of the table, each turned into its member as the line's
    // kind says (the loop unrolled, so that each line's kind is known where it is read).
    template <std::size_t count>
    int Field(TFeld& field) {
        int taken = 0;
#pragma GCC unroll 11
        for (const TFieldLine& line : std::span(kFieldLines).template first<count>()) {
            if (Ended()) return Missed(), taken;
            ++taken;
            const std::string_view text = in_.Line();
            switch (line.kind) {
                case TKind::Number: NumberMember(field, line.member) = NumberOf(text, in_.LineNo()); break;
                case TKind::Text: SetTextMember(field, line.member, text); break;
                case TKind::Flag: FlagMember(field, line.member) = FlagOf(text); break;
                case TKind::Code: field.Function = FunctionOfCode(NumberOf(text, in_.LineNo())); break;
            }
        }
        return taken;
    }

    TLineScanner& in_;
    bool missed_ = false;
};

// Reads the version line, if the file starts with one, and the dataset count.
int ReadHeader(TSettingsLines& in, int& version) {
    const std::string_view first = in.Line();
    if (first.find("Version") == std::string_view::npos) return NumberOf(first, in.LineNo());
    version = NumberOf(TMainSpaltwerk::TRIM(TMainSpaltwerk::SUBSTR(first, 8, 10)), in.LineNo());
    return in.Number();  // unguarded: a file ending here has an empty count line
}

// Notes that the file ended before its counts were met, inside the named entry (if any).
void NoteEnd(TSettingsLines& in, TSettingsReadInfo& info, std::string_view inside) {
    info.Complete = false;
    info.EndLine = in.LineNo();
    info.EndedInside = std::string(inside);
}

// Room for `announced` things of at least `shortest` bytes each, as many as the rest of
// the file can hold: a count that lies costs memory in proportion to the file, never more.
std::size_t RoomFor(int announced, std::uint64_t bytesLeft, std::size_t shortest) {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(announced, 0)), bytesLeft / shortest + 1));
}

// Reads `count` entries into the model; false when the file ended before.
bool ReadEntries(TSettingsLines& in, TSettingsModel& model, int count, TSettingsReadInfo& info) {
    for (int i = 0; i < count; ++i) {
        if (in.Ended()) {
            NoteEnd(in, info, {});
            return false;
        }
        const int fieldCount = in.Number();
        String30 name, form;
        int tag = 0;
        const bool named = in.Text(name);
        const bool tagged = in.Number(tag);
        const bool formed = in.Text(form);
        const auto endedInside = [&] {
            NoteEnd(in, info, name.view());
            return false;
        };
        if (!named) return endedInside();  // only the count line was left (name is empty)
        auto entry = std::make_unique<TFelder>();
        entry->DataSetName = name;
        entry->Tag = tag;
        entry->FormName = form;

        ++info.Datasets;
        TFelder* stored = model.FELDER_ADD(std::move(entry));
        if (stored == nullptr) ++info.SkippedDatasets;
        if (!tagged || !formed) return endedInside();
        for (int k = 0; k < fieldCount; ++k) {
            TFeld field;
            if (in.Field(info.Version, field) == 0) return endedInside();
            ++info.Fields;
            if (model.FELD_ADD(stored, std::move(field)) == nullptr) ++info.SkippedFields;
            if (in.MissedALine()) return endedInside();  // the field was cut short
        }
    }
    return true;
}

TSettingsReadInfo Read(TLineScanner& scanner, TSettingsModel& model) {
    TSettingsLines in(scanner);
    TSettingsReadInfo info;
    if (in.Ended()) return info;
    const int count = ReadHeader(in, info.Version);
    info.DatasetsAnnounced = count;
    // Room in the model's tables for the entries announced, but for no more than the rest
    // of the file can hold with a field each (beyond, the tables grow as they fill).
    constexpr std::size_t kShortestEntry = 7;  // the count, name, tag and form lines, the shortest
    if (count > 0) model.ReserveEntries(RoomFor(count, in.BytesLeft(), kShortestEntry + ShortestField(info.Version)));
    if (ReadEntries(in, model, count, info)) info.LinesLeft = in.CountLinesLeft();
    return info;
}

// ---- Writing ----------------------------------------------------------------------------

// Lines of the numbers -1 to 999, the ones a settings file is mostly made of, each with its
// CR LF and its length in the last byte: a line goes out as one move of eight bytes.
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
        if (*p == '\r' || *p == '\n') return true;
    return false;
}

// Formats the lines of one record straight into the writer's buffer.
class TRecordFormatter {
public:
    // Room for the longest record (a field entry, or a dataset entry's four lines), and 8
    // bytes more for whole moves.
    static constexpr std::size_t kLongestRecord = std::max<std::size_t>(LongestField(), 2 * (11 + 2) + 2 * (String30::Capacity + 2)) + 8;

    explicit TRecordFormatter(vcl::TTextWriter& out) : out_(out) {}
    void Begin() { start_ = p_ = out_.Reserve(kLongestRecord); }
    void End() { out_.Advance(static_cast<std::size_t>(p_ - start_)); }

    // CR and LF inside a text become blanks, so that every value keeps to its line.
    void Text(std::string_view text) {
        if (!text.empty()) std::memcpy(p_, text.data(), text.size());
        for (char* c = p_; c != p_ + text.size(); ++c)
            if (*c == '\r' || *c == '\n') *c = ' ';
        p_ += text.size();
        LineEnd();
    }
    // A record's text known to hold no CR or LF (and so at most 32 bytes long).
    void CleanText(std::string_view text) {
        CopyShortText(p_, text.data(), text.size());
        p_ += text.size();
        LineEnd();
    }
    void Number(long long number) {
        if (number >= -1 && number < 1000) {
            const auto& t = kSmallNumbers.line[static_cast<std::size_t>(number + 1)];
            std::memcpy(p_, t.data(), 8);
            p_ += t[7];
            return;
        }
        p_ = std::to_chars(p_, p_ + 20, number).ptr;
        LineEnd();
    }
    void Flag(bool value) {
        *p_++ = value ? 'T' : 'F';
        LineEnd();
    }
    void Field(const TFeld& field) {
        // The texts are kept one after the other: one look at them all tells whether any
        // needs its line ends replaced.
        const std::array<std::string_view, 5> texts = field.Texts();
        if (HoldsLineEnd(field.AllTexts()))
            FieldLines<false>(field, texts);
        else
            FieldLines<true>(field, texts);
    }

private:
    void LineEnd() {
        *p_++ = '\r';
        *p_++ = '\n';
    }

    template <bool Clean>
    void FieldLines(const TFeld& field, const std::array<std::string_view, 5>& texts) {
        Begin();
#pragma GCC unroll 11
        for (const TFieldLine& line : kFieldLines) {
            switch (line.kind) {
                case TKind::Number: Number(NumberMember(field, line.member)); break;
                case TKind::Text: Clean ? CleanText(texts[TextSlot(line.member)]) : Text(texts[TextSlot(line.member)]); break;
                case TKind::Flag: Flag(FlagMember(field, line.member)); break;
                case TKind::Code: Number(FunctionCode(field.Function)); break;
            }
        }
        End();
    }

    vcl::TTextWriter& out_;
    char* start_ = nullptr;
    char* p_ = nullptr;
};

// Asks for the memory of an entry's records while the entry before is written: records lie
// wherever they were allocated, and waiting for each in turn takes longer than formatting.
void Prefetch(const TFelder& entry) {
    for (const TFeld& field : entry.Fields) __builtin_prefetch(&field);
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

TSettingsReadInfo ReadSettings(std::string_view contents, TSettingsModel& model) {
    TLineScanner in(contents);
    return Read(in, model);
}

TSettingsReadInfo ReadSettings(vcl::TFileSource& file, TSettingsModel& model) {
    TLineScanner in(file, kSettingsPieceBytes);
    return Read(in, model);
}

TSettingsReadInfo ReadSettings(vcl::TFileSource& file, TMainSpaltwerk& store) { return ReadSettings(file, store.Model()); }

void WriteSettings(const TSettingsModel& model, vcl::TTextWriter& out) {
    const auto& entries = model.FelderList();
    out.WriteLn("Version 2");
    out.WriteLn(static_cast<long long>(entries.size()));
    TRecordFormatter lines(out);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const auto& entry = *it;
        if (const auto next = std::next(it); next != entries.end()) Prefetch(**next);
        lines.Begin();
        lines.Number(static_cast<long long>(entry->Fields.size()));
        lines.Text(entry->DataSetName.view());
        lines.Number(entry->Tag.get());
        lines.Text(entry->FormName.view());
        lines.End();
        for (const TFeld& field : entry->Fields) lines.Field(field);
    }
}

void WriteSettings(const TMainSpaltwerk& store, vcl::TTextWriter& out) { WriteSettings(store.Model(), out); }

}  // namespace spaltwerk
