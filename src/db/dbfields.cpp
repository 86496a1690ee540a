// Field classes, value conversions and the mapping from declared column types to fields.

#include <charconv>
#include <cmath>
#include <cstdint>

#include <algorithm>

#include "db/db.h"
#include "db/mask.h"

namespace vcl {

// ---- Declared column types ------------------------------------------------------------------

namespace {

// How a rule's Pattern is compared with the declared type name: Name needs the whole name to be
// equal, Contains needs the pattern only as a substring.
enum class TMatch { Name, Contains };

// One row of the declared-type table; FieldDefForDeclaredType and FieldTypeMappings both walk the
// rows in the same order.
struct TDeclaredTypeRule {
    // Compared with the upper-cased declared name, so patterns are written in upper case to make
    // matching case-insensitive.
    std::string_view Pattern;
    TMatch Match;
    TFieldType DataType;
    // Size used for a string column when the declared type gives no positive length; 0 for every
    // other kind.
    int DefaultSize;
};

// First match wins. Whole names come first; then, in the spirit of SQLite's type affinity,
// names that contain a telling part (BIGINT, NVARCHAR, DOUBLE PRECISION, ...).
constexpr TDeclaredTypeRule kDeclaredTypeRules[] = {
    {"SMALLINT",  TMatch::Name,     ftSmallint, 0},
    {"WORD",      TMatch::Name,     ftWord,     0},
    {"BOOLEAN",   TMatch::Name,     ftBoolean,  0},
    {"BOOL",      TMatch::Name,     ftBoolean,  0},
    {"DATETIME",  TMatch::Name,     ftDateTime, 0},
    {"TIMESTAMP", TMatch::Name,     ftDateTime, 0},
    {"DATE",      TMatch::Name,     ftDate,     0},
    {"TIME",      TMatch::Name,     ftTime,     0},
    {"CURRENCY",  TMatch::Name,     ftCurrency, 0},
    {"MONEY",     TMatch::Name,     ftCurrency, 0},
    {"DECIMAL",   TMatch::Name,     ftBCD,      0},
    {"NUMERIC",   TMatch::Name,     ftBCD,      0},
    {"MEMO",      TMatch::Name,     ftMemo,     0},
    {"INT",       TMatch::Contains, ftInteger,  0},
    {"CHAR",      TMatch::Contains, ftString,   DefaultStringSize},
    {"CLOB",      TMatch::Contains, ftMemo,     0},
    {"TEXT",      TMatch::Contains, ftString,   DefaultStringSize},
    {"BLOB",      TMatch::Contains, ftBlob,     0},
    {"REAL",      TMatch::Contains, ftFloat,    0},
    {"FLOA",      TMatch::Contains, ftFloat,    0},
    {"DOUB",      TMatch::Contains, ftFloat,    0},
};

bool Matches(const TDeclaredTypeRule& rule, std::string_view name) {
    // Example: the CHAR rule with Contains matches "NVARCHAR", while the DATE rule with Name does
    // not match "DATETIME" because the whole name must be equal.
    return rule.Match == TMatch::Name ? name == rule.Pattern : name.find(rule.Pattern) != std::string_view::npos;
}

// The numbers inside "(...)": "DECIMAL(10, 2)" gives 10 and 2; a missing or unreadable
// number gives 0.
void ReadTypeParameters(std::string_view params, int& first, int& second) {
    // Both outputs start at 0, so a part that is missing or fails to parse leaves 0.
    first = second = 0;
    int* target = &first;
    std::size_t start = 0;
    // At most two parts are read, so "(10,2,5)" gives 10 and 2 and ignores the rest; the start <=
    // size test stops the loop once the last part has been read with no comma after it.
    for (int k = 0; k < 2 && start <= params.size(); ++k) {
        std::size_t end = params.find(',', start);
        if (end == std::string_view::npos) end = params.size();
        // Blanks around each part are dropped, so "(10, 2)" reads the same as "(10,2)".
        const std::string part = Trim(params.substr(start, end - start));
        int value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The whole part must be a positive number: "12x", "0" and "-3" all leave the target at 0.
        if (ec == std::errc() && ptr == part.data() + part.size() && value > 0) *target = value;
        // After the first pass every later part goes to second.
        target = &second;
        start = end + 1;
    }
}

}  // namespace

TFieldDef FieldDefForDeclaredType(std::string_view declaredType) {
    // Upper-casing makes "varchar(40)" and "VARCHAR(40)" map alike against the upper-case
    // patterns.
    const std::string upper = UpperCase(declaredType);
    const std::size_t open = upper.find('(');
    // Without '(' open is npos and substr takes the whole text, so the name is all of the trimmed
    // text.
    const std::string name = Trim(std::string_view(upper).substr(0, open));
    int first = 0, second = 0;
    if (open != std::string::npos) {
        // An unclosed '(' still has its parameters read up to the end of the text.
        const std::size_t close = upper.find(')', open);
        ReadTypeParameters(std::string_view(upper).substr(open + 1, close == std::string::npos ? close : close - open - 1),
                           first, second);
    }
    TFieldDef def;
    // An empty declared type returns the default TFieldDef untouched, as does a name that no rule
    // matches.
    if (name.empty()) return def;
    // The first matching rule decides: "SMALLINT" meets its Name row before the Contains row for
    // INT, "BIGINT" falls through to INT and becomes ftInteger, and "VARCHAR(40)" reaches CHAR and
    // gets size 40.
    for (const TDeclaredTypeRule& rule : kDeclaredTypeRules) {
        if (!Matches(rule, name)) continue;
        def.DataType = rule.DataType;
        if (rule.DataType == ftString) {
            // A string length comes from the first parameter; "TEXT" with no parameter gets the
            // rule's DefaultSize.
            def.Size = first > 0 ? first : rule.DefaultSize;
        } else if (rule.DataType == ftBCD) {
            // For DECIMAL(10,2) precision is 10 and Size holds the scale 2; TBCDField::CheckDigits
            // later turns these into 8 digits before the point.
            def.Precision = first;
            def.Size = second;
        }
        break;
    }
    return def;
}

// Picks a field type from the alternative a value holds, for columns whose type the declared-type
// rules do not decide.
TFieldDef FieldDefForValue(const TFieldValue& value) {
    TFieldDef def;
    if (std::holds_alternative<long long>(value)) {
        def.DataType = ftInteger;
    } else if (std::holds_alternative<double>(value)) {
        def.DataType = ftFloat;
    } else if (std::holds_alternative<TBlobData>(value)) {
        def.DataType = ftBlob;
    } else {
        // Null and text both become a string field of the default size.
        def.DataType = ftString;
        def.Size = DefaultStringSize;
    }
    return def;
}

// Builds a table of declared-type patterns, the field class each yields and its type, listed in
// the order the rules are tried.
std::vector<TFieldTypeMapping> FieldTypeMappings() {
    std::vector<TFieldTypeMapping> rows;
    auto add = [&](std::string declared, TFieldType type) {
        // A field is created only to read its class name; CreateField throws for a type with no
        // class, so every type added here must have one.
        rows.push_back({std::move(declared), CreateField(type)->ClassName(), type});
    };
    for (const TDeclaredTypeRule& rule : kDeclaredTypeRules) {
        std::string declared(rule.Pattern);
        // Contains rules are shown wrapped in '*', e.g. "*INT*", to mark a substring match; string
        // and decimal rows add the parameters FieldDefForDeclaredType reads for them.
        if (rule.Match == TMatch::Contains) declared = "*" + declared + "*";
        if (rule.DataType == ftString) declared += "(n)";
        if (rule.DataType == ftBCD) declared += "(p,s)";
        add(declared, rule.DataType);
    }
    // The rows after the rule table cover columns the rules alone do not decide: the
    // auto-increment key and columns typed by their first value, as FieldDefForValue does.
    add("INTEGER PRIMARY KEY AUTOINCREMENT", ftAutoInc);
    add("none or other, first value whole", ftInteger);
    add("none or other, first value real", ftFloat);
    add("none or other, first value binary", ftBlob);
    add("none or other, first value text or null", ftString);
    return rows;
}

const char* FieldTypeName(TFieldType type) noexcept {
    static constexpr const char* kNames[] = {
        "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency",
        "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo",
        "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary"};
    // The enum value indexes the name list, so the list must follow the enum's order; any value
    // past its end reads as "ftUnknown".
    const auto i = static_cast<std::size_t>(type);
    return i < std::size(kNames) ? kNames[i] : "ftUnknown";
}

std::unique_ptr<TField> CreateField(TFieldType type) {
    // Types without a field class here, such as ftBytes or ftGraphic, fall to the default and
    // throw.
    switch (type) {
        case ftString: return std::make_unique<TStringField>();
        case ftSmallint: return std::make_unique<TSmallintField>();
        case ftInteger: return std::make_unique<TIntegerField>();
        case ftWord: return std::make_unique<TWordField>();
        case ftBoolean: return std::make_unique<TBooleanField>();
        case ftFloat: return std::make_unique<TFloatField>();
        case ftCurrency: return std::make_unique<TCurrencyField>();
        case ftBCD: return std::make_unique<TBCDField>();
        case ftDate: return std::make_unique<TDateField>();
        case ftTime: return std::make_unique<TTimeField>();
        case ftDateTime: return std::make_unique<TDateTimeField>();
        case ftAutoInc: return std::make_unique<TAutoIncField>();
        case ftBlob: return std::make_unique<TBlobField>();
        case ftMemo: return std::make_unique<TMemoField>();
        default: break;
    }
    throw EDatabaseError(std::string("No field class for field type ") + FieldTypeName(type));
}

// ---- Text forms of values ---------------------------------------------------------------------

namespace {

// std::to_chars without a format writes the shortest text that reads back to the same double, e.g.
// 0.1 as "0.1"; 32 chars hold any such text.
std::string FloatText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Drops the blanks around a number and a leading '+', which from_chars does not take.
std::string_view NumberText(std::string_view text) {
    // Every char up to 32, space and the control characters, counts as blank.
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    text = text.substr(b, e - b);
    // A '+' is dropped only when something follows it and that is not '-', so "+5" becomes "5"
    // while "+-5" is kept and then fails to parse.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

bool ParseLargeInt(std::string_view text, long long& value) {
    text = NumberText(text);
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed and fit in long long: "12abc", empty text and a
    // value past the range all fail.
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseFloat(std::string_view text, double& value) {
    text = NumberText(text);
    // Same rules as ParseLargeInt; std::from_chars also reads exponents such as "1e5" and the
    // words "inf" and "nan", which TFloatField::PutFloat and TBCDField::PutFloat then refuse as
    // not finite.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseBoolean(std::string_view text, bool& value) {
    // Case and surrounding blanks are ignored, so " true " and "t" both read as true.
    const std::string word = UpperCase(Trim(text));
    if (word == "T" || word == "TRUE" || word == "1") {
        value = true;
    } else if (word == "F" || word == "FALSE" || word == "0") {
        value = false;
    } else {
        // Any other word, empty text included, leaves value unchanged and fails.
        return false;
    }
    return true;
}

// Reads exactly count digits at pos.
bool ReadDigits(std::string_view s, std::size_t& pos, int count, int& value) {
    // Fails without reading anything when fewer than count chars remain.
    if (pos + static_cast<std::size_t>(count) > s.size()) return false;
    value = 0;
    for (int k = 0; k < count; ++k) {
        // pos moves on even when a non-digit fails the read; callers then give up on the whole
        // text.
        const char c = s[pos++];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool ReadSeparator(std::string_view s, std::size_t& pos, char separator) {
    if (pos >= s.size() || s[pos] != separator) return false;
    ++pos;
    return true;
}

// "HH:MM[:SS[.f...]]" from pos to the end; digits after the milliseconds are ignored.
bool ReadTime(std::string_view s, std::size_t pos, TDateTime& time) {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    // Hours and minutes are required and need two digits each, so "9:30" fails.
    if (!ReadDigits(s, pos, 2, hour) || !ReadSeparator(s, pos, ':') || !ReadDigits(s, pos, 2, minute)) return false;
    if (pos < s.size()) {
        if (!ReadSeparator(s, pos, ':') || !ReadDigits(s, pos, 2, second)) return false;
        if (pos < s.size()) {
            // A '.' must be followed by at least one digit.
            if (!ReadSeparator(s, pos, '.') || pos == s.size()) return false;
            // The scale falls 100, 10, 1, then 0 by integer division, so ".5" gives 500 ms, ".25"
            // gives 250 ms and ".123456" gives 123 ms, while the later digits must still be
            // digits.
            for (int scale = 100; pos < s.size(); ++pos, scale /= 10) {
                if (s[pos] < '0' || s[pos] > '9') return false;
                millisecond += (s[pos] - '0') * scale;
            }
        }
    }
    // TryEncodeTime decides the ranges, so an hour of 25 fails here rather than in the reader.
    return TryEncodeTime(hour, minute, second, millisecond, time);
}

// The text without leading and trailing blanks and control characters, as Trim, in place.
std::string_view Trimmed(std::string_view s) noexcept {
    // Works on the view itself and makes no new string, unlike Trim.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool ParseDateTime(std::string_view text, TDateTime& value) {
    const std::string_view s = Trimmed(text);  // read in place: a date per painted cell
    // Text whose third char is ':' is read as a time alone, giving a moment with only the
    // time-of-day fraction.
    if (s.size() >= 3 && s[2] == ':') return ReadTime(s, 0, value);
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0;
    // The date must be exactly "YYYY-MM-DD" with dashes and leading zeros; TryEncodeDate rejects a
    // day that the month does not have.
    if (!ReadDigits(s, pos, 4, year) || !ReadSeparator(s, pos, '-') || !ReadDigits(s, pos, 2, month) ||
        !ReadSeparator(s, pos, '-') || !ReadDigits(s, pos, 2, day) || !TryEncodeDate(year, month, day, value))
        return false;
    // A date alone gives a moment at midnight.
    if (pos == s.size()) return true;
    // Date and time are joined by one space or a 'T'; any other char after the date fails.
    if (s[pos] != ' ' && s[pos] != 'T') return false;
    TDateTime time = 0;
    // The time must run to the end of the text, so a trailing 'Z' or offset fails.
    if (!ReadTime(s, pos + 1, time)) return false;
    // The time's fraction of a day is added to the whole days of the date.
    value += time;
    return true;
}

// The value as a number; false for null, binary data and text that is no number.
bool NumberOf(const TFieldValue& v, double& number) {
    // Whole numbers are widened to double; past 2^53 they may lose their last digits.
    if (const auto* i = std::get_if<long long>(&v)) {
        number = static_cast<double>(*i);
        return true;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        number = *d;
        return true;
    }
    const auto* s = std::get_if<std::string>(&v);
    return s != nullptr && ParseFloat(*s, number);
}

// The value as a whole number when it is one (stored as such, or as text of one).
bool WholeNumberOf(const TFieldValue& v, long long& number) {
    // A double, even 3.0, does not count here; only stored integers and integer text do.
    if (const auto* i = std::get_if<long long>(&v)) {
        number = *i;
        return true;
    }
    const auto* s = std::get_if<std::string>(&v);
    return s != nullptr && ParseLargeInt(*s, number);
}

// The value as a flag: numbers are true when not 0; text by ParseBoolean.
bool FlagOf(const TFieldValue& v, bool& flag) {
    // Any nonzero number is true, so 2 and -0.5 both give true.
    if (const auto* i = std::get_if<long long>(&v)) {
        flag = *i != 0;
        return true;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        flag = *d != 0;
        return true;
    }
    const auto* s = std::get_if<std::string>(&v);
    return s != nullptr && ParseBoolean(*s, flag);
}

// The value as a moment: numbers are days, text by ParseDateTime.
bool MomentOf(const TFieldValue& v, TDateTime& moment) {
    // Numbers are taken as day counts as they stand, with any fraction as the time of day.
    if (const auto* i = std::get_if<long long>(&v)) {
        moment = static_cast<double>(*i);
        return true;
    }
    if (const auto* d = std::get_if<double>(&v)) {
        moment = *d;
        return true;
    }
    const auto* s = std::get_if<std::string>(&v);
    return s != nullptr && ParseDateTime(*s, moment);
}

// Days of 0001-01-01 and of 10000-01-01, the range that has a four-digit year.
constexpr double kFirstDay = -693593;
// These bounds limit what MomentText writes as a date, so every date it writes has a four-digit
// year; TDateTimeField::PutDateTime refuses moments outside them.
constexpr double kPastLastDay = 2958466;

using TPart = TDateTimeField::TPart;

// Appends value as count digits with leading zeros.
void AppendDigits(std::string& out, int value, int count) {
    // Four places are enough for the years that pass MomentText's range check; a value with more
    // digits than count keeps only its last count digits.
    char digits[4];
    for (int k = count - 1; k >= 0; --k, value /= 10) digits[k] = static_cast<char>('0' + value % 10);
    out.append(digits, static_cast<std::size_t>(count));
}

// Neither helper checks bounds; IsIsoTime checks the size before calling them.
bool IsDigitAt(std::string_view s, std::size_t i) noexcept { return s[i] >= '0' && s[i] <= '9'; }
int TwoDigitsAt(std::string_view s, std::size_t i) noexcept { return (s[i] - '0') * 10 + (s[i + 1] - '0'); }

// "HH:MM:SS", a valid time of day.
bool IsIsoTime(std::string_view s) noexcept {
    // Exactly eight chars, so no fraction is allowed and "12:30:00.5" is not moment text.
    if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
    for (std::size_t i : {0, 1, 3, 4, 6, 7})
        if (!IsDigitAt(s, i)) return false;
    // Hours must be 00 to 23, minutes and seconds 00 to 59.
    return TwoDigitsAt(s, 0) <= 23 && TwoDigitsAt(s, 3) <= 59 && TwoDigitsAt(s, 6) <= 59;
}

// Whether the text is what MomentText writes for this part of a moment. Such text reads
// back to a moment that is written as the same text, so it is handed through unchanged.
bool IsMomentText(std::string_view s, TPart shown) noexcept {
    // Time text with milliseconds fails every case here, so AsString rewrites it through
    // MomentText instead of handing it through.
    switch (shown) {
        case TPart::Date: return IsIsoDate(s);
        case TPart::Time: return IsIsoTime(s);
        // The Both form is "YYYY-MM-DD HH:MM:SS": 19 chars with a space at index 10.
        case TPart::Both: return s.size() == 19 && s[10] == ' ' && IsIsoDate(s.substr(0, 10)) && IsIsoTime(s.substr(11));
    }
    return false;
}

std::string MomentText(TDateTime value, TPart shown) {
    // Infinities, NaN and days outside four-digit years are written as the plain number instead of
    // a date.
    if (!std::isfinite(value) || value < kFirstDay || value >= kPastLastDay) return FloatText(value);
    std::string text;
    // 23 chars fit the longest form, "YYYY-MM-DD HH:MM:SS.mmm" (10 + 1 + 8 + 4).
    text.reserve(23);
    // Date writes the date only, Time the time only, and Both writes each, separated by a space.
    if (shown != TPart::Time) {
        int y, m, d;
        DecodeDate(value, y, m, d);
        AppendDigits(text, y, 4);
        text += '-';
        AppendDigits(text, m, 2);
        text += '-';
        AppendDigits(text, d, 2);
    }
    if (shown != TPart::Date) {
        int h, n, s, ms;
        DecodeTime(value, h, n, s, ms);
        if (!text.empty()) text += ' ';
        AppendDigits(text, h, 2);
        text += ':';
        AppendDigits(text, n, 2);
        text += ':';
        AppendDigits(text, s, 2);
        // Milliseconds are written only when not zero, so whole seconds keep the 8-char time that
        // IsIsoTime accepts.
        if (ms != 0) {
            text += '.';
            AppendDigits(text, ms, 3);
        }
    }
    return text;
}

}  // namespace

// Accepts only "YYYY-MM-DD" naming a real day with a year from 1 to 9999.
bool IsIsoDate(std::string_view s) noexcept {
    // Checked digit by digit without a loop: a date rule asks this for every painted cell.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    // Casting to unsigned turns chars below '0' into huge values, so the single test for above 9
    // rejects chars on both sides of the digits; for a space, -16 wraps to a value far above 9.
    auto digit = [&s](std::size_t i) { return static_cast<unsigned>(s[i] - '0'); };
    const unsigned y0 = digit(0), y1 = digit(1), y2 = digit(2), y3 = digit(3);
    const unsigned m0 = digit(5), m1 = digit(6), d0 = digit(8), d1 = digit(9);
    if (y0 > 9 || y1 > 9 || y2 > 9 || y3 > 9 || m0 > 9 || m1 > 9 || d0 > 9 || d1 > 9) return false;
    const int year = static_cast<int>(((y0 * 10 + y1) * 10 + y2) * 10 + y3);
    const int month = static_cast<int>(m0 * 10 + m1);
    const int day = static_cast<int>(d0 * 10 + d1);
    // February allows 29 here; the leap rule below settles day 29.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    if (month != 2 || day != 29) return true;
    // Years divisible by 4 are leap unless divisible by 100 and not by 400: year 100 fails, year
    // 400 passes.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;  // a leap day
}

// ---- TField -----------------------------------------------------------------------------------

TField::TField() : TComponent(nullptr) {}

TField::~TField() = default;

// A field not attached to a dataset ignores the new index.
void TField::SetIndex(int index) {
    if (dataSet_ == nullptr) return;
    const int before = index_;
    dataSet_->MoveField(this, index);
    // MoveField may leave the index where it was; only an actual move tells views the layout
    // changed.
    if (index_ != before) LayoutChanged();
}

// Sends deLayoutChange to the dataset; does nothing for a field with no dataset.
void TField::LayoutChanged() {
    if (dataSet_ != nullptr) dataSet_->DataEvent(deLayoutChange);
}

void TField::SetDisplayLabel(std::string label) {
    // Setting the same label again raises no layout event.
    if (label == displayLabel_) return;
    displayLabel_ = std::move(label);
    LayoutChanged();
}

void TField::Define(const TFieldDef& def) {
    // Size, the whole definition (read back through Column) and the Required flag all come from
    // the definition.
    size_ = def.Size;
    column_ = def;
    required_ = def.Required;
}

void TField::SetEditMask(std::string mask) {
    // Unlike label, width and visibility, a new mask raises no layout event; SetReadOnly below
    // behaves the same.
    if (mask != editMask_) editMask_ = std::move(mask);
}

void TField::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    LayoutChanged();
}

void TField::SetReadOnly(bool readOnly) {
    if (readOnly != readOnly_) readOnly_ = readOnly;
}

void TField::SetDisplayWidth(int width) {
    // Negative widths are stored as 0.
    width = width > 0 ? width : 0;
    if (width == displayWidth_) return;
    displayWidth_ = width;
    LayoutChanged();
}

const TFieldValue& TField::Value() const noexcept {
    // Returned for a field with no dataset, so callers get a reference to a null value instead of
    // a failure.
    static const TFieldValue kNull;
    // While Store runs OnValidate, the field reads the value being validated rather than the
    // stored one.
    if (validating_ != nullptr) return *validating_;
    // fieldNo_ counts from 1, the dataset's cells from 0.
    return dataSet_ != nullptr ? dataSet_->CurrentValue(fieldNo_ - 1) : kNull;
}

bool TField::IsNull() const noexcept { return std::holds_alternative<std::monostate>(Value()); }

std::string TField::DisplayText() const {
    // Binary values show as a marker, where AsString would return the raw bytes.
    if (std::holds_alternative<TBlobData>(Value())) return "(BLOB)";
    return AsString();
}

void TField::ConvertError(std::string_view text, std::string_view what) const {
    // Always throws; the text is escaped so control chars in bad input do not garble the message.
    throw EConvertError("Field '" + fieldName_ + "': '" + EscapeForMessage(text) + "' is not a valid " +
                        std::string(what) + " value");
}

void TField::FieldError(std::string_view message) const {
    throw EDatabaseError("Field '" + fieldName_ + "' " + std::string(message));
}

std::string TField::AsString() const {
    const TFieldValue& v = Value();
    // Each alternative is written in its natural form; null gives empty text.
    if (const auto* i = std::get_if<long long>(&v)) return IntToStr(*i);
    if (const auto* d = std::get_if<double>(&v)) return FloatText(*d);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    if (const auto* b = std::get_if<TBlobData>(&v)) return b->Bytes;
    return {};
}

long long TField::AsLargeInt() const {
    const TFieldValue& v = Value();
    if (const auto* i = std::get_if<long long>(&v)) return *i;
    if (const auto* d = std::get_if<double>(&v)) {
        // The range of long long, written so that NaN fails too.
        if (!(*d >= -9223372036854775808.0 && *d < 9223372036854775808.0)) ConvertError(FloatText(*d), "integer");
        // Rounds half away from zero: 2.5 gives 3, -2.5 gives -3.
        return std::llround(*d);
    }
    if (const auto* s = std::get_if<std::string>(&v)) {
        long long result = 0;
        if (!ParseLargeInt(*s, result)) ConvertError(*s, "integer");
        return result;
    }
    if (std::holds_alternative<TBlobData>(v)) ConvertError("(BLOB)", "integer");
    // Null reads as 0 rather than failing.
    return 0;
}

int TField::AsInteger() const {
    const long long value = AsLargeInt();
    // Values outside 32-bit int, e.g. 3000000000, fail rather than wrap.
    if (value < INT32_MIN || value > INT32_MAX) ConvertError(IntToStr(value), "integer");
    return static_cast<int>(value);
}

double TField::AsFloat() const {
    const TFieldValue& v = Value();
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) {
        double result = 0;
        if (!ParseFloat(*s, result)) ConvertError(*s, "floating point");
        return result;
    }
    if (std::holds_alternative<TBlobData>(v)) ConvertError("(BLOB)", "floating point");
    // Null reads as 0.
    return 0;
}

bool TField::AsBoolean() const {
    const TFieldValue& v = Value();
    if (const auto* i = std::get_if<long long>(&v)) return *i != 0;
    if (const auto* d = std::get_if<double>(&v)) return *d != 0;
    if (const auto* s = std::get_if<std::string>(&v)) {
        bool result = false;
        if (!ParseBoolean(*s, result)) ConvertError(*s, "boolean");
        return result;
    }
    if (std::holds_alternative<TBlobData>(v)) ConvertError("(BLOB)", "boolean");
    // Null reads as false.
    return false;
}

TDateTime TField::AsDateTime() const {
    const TFieldValue& v = Value();
    // A number is a day count with the fraction as the time of day; null reads as 0.
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    if (const auto* s = std::get_if<std::string>(&v)) {
        TDateTime result = 0;
        if (!ParseDateTime(*s, result)) ConvertError(*s, "date and time");
        return result;
    }
    if (std::holds_alternative<TBlobData>(v)) ConvertError("(BLOB)", "date and time");
    return 0;
}

// ---- Field kinds --------------------------------------------------------------------------------

void TStringField::Define(const TFieldDef& def) {
    // A string column with no positive size gets DefaultStringSize, so a definition without a
    // length still gives a sized string field.
    TFieldDef sized = def;
    if (sized.Size <= 0) sized.Size = DefaultStringSize;
    TField::Define(sized);
}

void TNumericField::SetDisplayFormat(std::string format) {
    if (format == displayFormat_) return;
    displayFormat_ = std::move(format);
    LayoutChanged();
}

std::string TNumericField::DisplayText() const {
    const TFieldValue& v = Value();
    // An empty display format falls back to the kind's DefaultDisplayFormat.
    const std::string_view format =
        displayFormat_.empty() ? std::string_view(DefaultDisplayFormat()) : std::string_view(displayFormat_);
    long long whole = 0;
    // Whole numbers directly, so that those beyond double's 53 bits keep every digit.
    if (format.empty() && WholeNumberOf(v, whole)) return IntToStr(whole);
    double number = 0;
    // Null, binary data and non-numeric text use the generic display.
    if (!NumberOf(v, number)) return TField::DisplayText();
    return FormatFloat(format, number);
}

void TBCDField::Define(const TFieldDef& def) {
    TField::Define(def);
    // A definition without a precision keeps the precision the field already had.
    if (def.Precision > 0) precision_ = def.Precision;
}

void TBooleanField::SetDisplayValues(std::string values) {
    if (values != displayValues_) displayValues_ = std::move(values);
}

std::string TBooleanField::AsString() const {
    bool flag = false;
    // Null and values that are neither numbers nor boolean words fall back to the plain text;
    // otherwise the flag is written as "True" or "False".
    if (!FlagOf(Value(), flag)) return TField::AsString();
    return flag ? "True" : "False";
}

std::string TBooleanField::DisplayText() const {
    bool flag = false;
    if (!FlagOf(Value(), flag)) return TField::DisplayText();
    // DisplayValues take the form "yes-text;no-text", so "Yes;No" shows Yes and No; without a ';'
    // only true shows the text and false shows empty text.
    if (displayValues_.empty()) return flag ? "True" : "False";
    const std::size_t semicolon = displayValues_.find(';');
    if (semicolon == std::string::npos) return flag ? displayValues_ : std::string();
    return flag ? displayValues_.substr(0, semicolon) : displayValues_.substr(semicolon + 1);
}

void TDateTimeField::SetDisplayFormat(std::string format) {
    if (format == displayFormat_) return;
    displayFormat_ = std::move(format);
    LayoutChanged();
}

std::string TDateTimeField::AsString() const {
    const TFieldValue& stored = Value();
    // Text already in the exact form MomentText would write is returned as stored, sparing a parse
    // and rewrite on each call.
    if (const auto* text = std::get_if<std::string>(&stored); text != nullptr && IsMomentText(*text, Shown()))
        return *text;  // as a date column stores it: no reading and writing again
    TDateTime moment = 0;
    // Null, binary data and unreadable text fall back to the generic text.
    if (!MomentOf(stored, moment)) return TField::AsString();
    return MomentText(moment, Shown());
}

std::string TDateTimeField::DisplayText() const {
    TDateTime moment = 0;
    if (!MomentOf(Value(), moment)) return TField::DisplayText();
    std::string_view format = displayFormat_;
    // Without a display format, the part shown picks the default format handed to FormatDateTime.
    if (format.empty()) {
        switch (Shown()) {
            case TPart::Date: format = "ddddd"; break;  // ShortDateFormat
            case TPart::Time: format = "tt"; break;     // LongTimeFormat
            case TPart::Both: format = "c"; break;      // both, no time at midnight
        }
    }
    // FormatDateTime may throw for a moment it cannot format; the ISO-like AsString is used then.
    try {
        return FormatDateTime(format, moment);
    } catch (const EConvertError&) {
        return AsString();  // outside the calendar FormatDateTime knows
    }
}

}  // namespace vcl

// ---- Changing values ---------------------------------------------------------------------------

namespace vcl {

bool TField::IsExact() const noexcept {
    // A field with no dataset counts as exact; otherwise the dataset tells whether the current
    // row's cell was read without change.
    return dataSet_ == nullptr || dataSet_->CellExact(dataSet_->current_, fieldNo_ - 1);
}

std::string TField::CannotModifyReason() const {
    // Reasons are checked in order and the first found is returned; empty text means the field can
    // be modified.
    if (readOnly_) return "the field is read-only";
    if (dataSet_ == nullptr) return "the field belongs to no dataset";
    if (!dataSet_->CanModify()) return dataSet_->CannotModifyReason();
    // An inexact cell cannot be written even when the dataset is writable, since storing it back
    // would replace the database value with its altered form.
    if (!IsExact())
        return "its value was read from the database altered (the model cannot hold it exactly), so writing it "
               "back would change it";
    return {};
}

void TField::CheckCanChange() const {
    // readOnly_ is tested first for a shorter message, though CannotModifyReason would report it
    // too.
    if (readOnly_) FieldError("is read-only");
    const std::string reason = CannotModifyReason();
    if (!reason.empty()) FieldError("cannot be modified: " + reason);
    // dataSet_ is not null here: CannotModifyReason returns a reason for a field with no dataset,
    // and FieldError has thrown.
    const TDataSetState state = dataSet_->State();
    if (state != dsEdit && state != dsInsert) FieldError("cannot be modified: the dataset is not in edit or insert mode");
    // Only the row being edited can change; once the cursor has moved off it, nothing is written.
    if (dataSet_->current_ != dataSet_->editRow_) FieldError("cannot be modified: it is not on the record being edited");
}

// Stores without checking; the setters reach it only after CheckCanChange, which ensures a dataset
// and an edit row.
void TField::Store(TFieldValue value) {
    // OnValidate may throw to refuse the value, and then nothing is stored.
    if (OnValidate) {
        validating_ = &value;
        try {
            const TFieldNotifyEvent validate = OnValidate;  // a copy: it may replace its slot
            validate(this);
        } catch (...) {
            // Cleared on the way out so that Value() never points at the destroyed argument.
            validating_ = nullptr;
            throw;
        }
        validating_ = nullptr;
    }
    // Handlers of deRecordChange may destroy this field; the weak reference tells whether it still
    // exists before OnChange is touched.
    const TWeakRef<TField> self(this);
    // The dataset pointer is held in a local, so the calls below do not read it from the field.
    TDataSet* dataSet = dataSet_;
    dataSet->PutBuffer(fieldNo_ - 1, std::move(value));
    dataSet->DataEvent(deRecordChange);
    if (self.Gone()) return;
    if (!OnChange) return;
    // Copied for the same reason as OnValidate: the handler may replace its own slot.
    const TFieldNotifyEvent change = OnChange;
    change(this);
}

void TField::SetAsString(std::string_view text) {
    // Each setter checks first, then hands the value to the kind's Put method, which converts and
    // stores it.
    CheckCanChange();
    PutString(text);
}

void TField::SetAsLargeInt(long long value) {
    CheckCanChange();
    PutLargeInt(value);
}

void TField::SetAsFloat(double value) {
    CheckCanChange();
    PutFloat(value);
}

void TField::SetAsBoolean(bool value) {
    CheckCanChange();
    PutBoolean(value);
}

void TField::SetAsDateTime(TDateTime value) {
    CheckCanChange();
    PutDateTime(value);
}

void TField::Clear() {
    // Null is stored directly, not through a Put method, so no kind-specific conversion applies.
    CheckCanChange();
    Store(Null);
}

void TField::SetText(std::string_view text) {
    CheckCanChange();
    if (editMask_.empty()) {
        // Without a mask, blank-only text clears a non-string field; a string field keeps its
        // spaces and is cleared only by exactly empty text.
        if (Trimmed(text).empty() && DataType() != ftString) return Store(Null);
        if (text.empty()) return Store(Null);
        return PutText(text);
    }
    // Apply writes the masked text into shown and returns the 0-based position of the first
    // refused char, or a negative value when every char fits; the message reports that position
    // counting from 1.
    const TEditMask mask(editMask_);
    std::string shown;
    const int refused = mask.Apply(text, shown);
    if (refused >= 0)
        throw EConvertError("Field '" + fieldName_ + "': '" + EscapeForMessage(text) + "' does not fit the edit mask '" +
                            EscapeForMessage(editMask_) + "' (position " + IntToStr(refused + 1) + ")");
    const std::string value = mask.Value(shown);
    // The value taken from the masked text; when it is empty the field is cleared.
    if (value.empty()) return Store(Null);
    PutText(value);
}

std::string TField::Text() const { return AsString(); }

// The base conversions all go through text, so a plain field stores numbers, flags and moments as
// their text forms, e.g. PutLargeInt(5) stores "5"; the field kinds below override them.
void TField::PutString(std::string_view text) { Store(std::string(text)); }
void TField::PutLargeInt(long long value) { PutString(IntToStr(value)); }
void TField::PutFloat(double value) { PutString(FloatText(value)); }
void TField::PutBoolean(bool value) { PutString(value ? "True" : "False"); }
// Moments are written in the full "YYYY-MM-DD HH:MM:SS" form.
void TField::PutDateTime(TDateTime value) { PutString(MomentText(value, TPart::Both)); }

void TStringField::PutString(std::string_view text) {
    // A MaxLength of 0 or below means no limit; the length compared is text.size(), the number of
    // chars in the string.
    const int limit = Column().MaxLength;
    if (limit > 0 && text.size() > static_cast<std::size_t>(limit))
        FieldError("cannot take a text of " + IntToStr(static_cast<long long>(text.size())) +
                   " characters: the column holds at most " + IntToStr(limit));
    Store(std::string(text));
}

// Bytes are kept as binary data, not as text.
void TBlobField::PutString(std::string_view bytes) { Store(TBlobData{std::string(bytes)}); }
void TMemoField::PutString(std::string_view text) { Store(std::string(text)); }

// ---- Numbers ----

void TNumericField::SetEditFormat(std::string format) {
    if (format == editFormat_) return;
    editFormat_ = std::move(format);
}

// Null gives empty text for editing.
std::string TNumericField::Text() const {
    if (IsNull()) return {};
    // An edit format takes precedence over everything below.
    if (!editFormat_.empty()) {
        double number = 0;
        if (NumberOf(Value(), number)) return FormatFloat(editFormat_, number);
    }
    long long whole = 0;
    // Whole numbers, stored or as text, print exactly without passing through double.
    if (WholeNumberOf(Value(), whole)) return IntToStr(whole);
    double number = 0;
    if (!NumberOf(Value(), number)) return AsString();
    // The shortest text that reads back to the number, with the decimal separator.
    std::string text = FloatText(number);
    // Example: 2.5 with ',' as DecimalSeparator edits as "2,5", and PutText turns it back.
    std::replace(text.begin(), text.end(), '.', FormatSettings.DecimalSeparator);
    return text;
}

void TNumericField::PutText(std::string_view text) {
    // The format settings' separators: thousands dropped, the decimal one made a point.
    std::string plain;
    // With ',' as decimal and '.' as thousands separator, "1.234,5" becomes "1234.5".
    const char decimal = FormatSettings.DecimalSeparator, thousands = FormatSettings.ThousandSeparator;
    for (char c : text) {
        // When both separators are the same char, it is taken as the decimal one.
        if (c == thousands && thousands != decimal) continue;
        plain += c == decimal ? '.' : c;
    }
    PutString(plain);
}

void TIntegerField::PutString(std::string_view text) {
    long long value = 0;
    // Integer text is parsed first and then range-checked by PutLargeInt.
    if (!ParseLargeInt(text, value)) ConvertError(text, "integer");
    PutLargeInt(value);
}

void TIntegerField::PutLargeInt(long long value) {
    // Lowest and Highest are the bounds of the field kind.
    if (value < Lowest() || value > Highest())
        FieldError("cannot take " + IntToStr(value) + ": the column holds " + IntToStr(Lowest()) + " to " +
                   IntToStr(Highest()));
    Store(value);
}

void TIntegerField::PutFloat(double value) {
    // Only finite whole doubles in long long range pass: 2.0 stores 2, while 2.5 and NaN fail.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0) || value != std::trunc(value))
        ConvertError(FloatText(value), "integer");
    PutLargeInt(static_cast<long long>(value));
}

void TFloatField::PutString(std::string_view text) {
    double value = 0;
    if (!ParseFloat(text, value)) ConvertError(text, "floating point");
    PutFloat(value);
}

void TFloatField::PutFloat(double value) {
    // NaN and infinities, including "inf" and "nan" text read by ParseFloat, are refused.
    if (!std::isfinite(value)) ConvertError(FloatText(value), "floating point");
    Store(value);
}

void TBCDField::CheckDigits(double magnitude) const {
    // Digits allowed before the point are precision minus scale, with a negative scale counted as
    // 0; for DECIMAL(10,2), 10 - 2 = 8, so 99999999.5 passes and 100000000 fails.
    const int before = precision_ - std::max(Size(), 0);
    // 18 or more digits before the point are not checked.
    if (before >= 18 || std::fabs(magnitude) < std::pow(10.0, before)) return;
    FieldError("cannot take " + FloatText(magnitude) + ": the column holds " + IntToStr(before) +
               " digits before the point");
}

void TBCDField::PutString(std::string_view text) {
    long long whole = 0;
    // Integer text is kept as a whole number so large values keep every digit; any other text is
    // read as a double.
    if (ParseLargeInt(text, whole)) return PutLargeInt(whole);
    double value = 0;
    if (!ParseFloat(text, value)) ConvertError(text, "decimal");
    PutFloat(value);
}

void TBCDField::PutLargeInt(long long value) {
    CheckDigits(static_cast<double>(value));
    Store(value);
}

void TBCDField::PutFloat(double value) {
    if (!std::isfinite(value)) ConvertError(FloatText(value), "decimal");
    CheckDigits(value);
    Store(value);
}

// ---- Booleans, moments ----

void TBooleanField::PutString(std::string_view text) {
    bool flag = false;
    // The standard words come first; then the field's display values are tried case-insensitively,
    // only when they hold a ';', so with "Yes;No" the text "no" stores false.
    if (ParseBoolean(text, flag)) return PutBoolean(flag);
    const std::string word = UpperCase(Trim(text));
    const std::size_t semicolon = displayValues_.find(';');
    if (!displayValues_.empty() && semicolon != std::string::npos) {
        if (word == UpperCase(displayValues_.substr(0, semicolon))) return PutBoolean(true);
        if (word == UpperCase(displayValues_.substr(semicolon + 1))) return PutBoolean(false);
    }
    ConvertError(text, "boolean");
}

// Flags are stored as the integers 1 and 0.
void TBooleanField::PutBoolean(bool value) { Store(static_cast<long long>(value ? 1 : 0)); }

// A moment cannot become a flag, so this always throws.
void TBooleanField::PutDateTime(TDateTime value) { ConvertError(FloatText(value), "boolean"); }

std::string TDateTimeField::Text() const {
    TDateTime moment = 0;
    // Null and unreadable values fall back to AsString.
    if (IsNull() || !MomentOf(Value(), moment)) return AsString();
    try {
        switch (Shown()) {
            // Locale-formatted text for editing; a formatting failure falls back to AsString.
            case TPart::Date: return DateToStr(moment);
            case TPart::Time: return TimeToStr(moment);
            case TPart::Both: return DateTimeToStr(moment);
        }
    } catch (const EConvertError&) {
    }
    return AsString();
}

void TDateTimeField::PutDateTime(TDateTime value) {
    // NaN, infinities and days outside four-digit years are refused.
    if (!std::isfinite(value) || value < kFirstDay || value >= kPastLastDay) ConvertError(FloatText(value), "date and time");
    // Stored as text of the part shown, so a date-only field drops the time of day and a time-only
    // field drops the date.
    Store(MomentText(value, Shown()));
}

void TDateTimeField::PutString(std::string_view text) {
    TDateTime moment = 0;
    // Only the strict form read by ParseDateTime is taken here; PutText also takes locale forms.
    if (!ParseDateTime(text, moment)) ConvertError(text, "date and time");
    PutDateTime(moment);
}

void TDateTimeField::PutText(std::string_view text) {
    TDateTime moment = 0;
    // The ISO-like form is tried first, then the locale's form through TryStrToDateTime.
    if (ParseDateTime(text, moment) || TryStrToDateTime(text, moment)) return PutDateTime(moment);
    ConvertError(text, "date and time");
}

// A flag cannot become a moment, so this always throws.
void TDateTimeField::PutBoolean(bool value) { ConvertError(value ? "True" : "False", "date and time"); }

}  // namespace vcl
