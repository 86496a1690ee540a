// The edit mask engine.

#include "db/mask.h"

#include <algorithm>

#include "vcl/sysutils.h"

namespace vcl {

namespace {

// Windows-1252 letters: A-Z, a-z, the accented ones from 0xC0 (not the signs of
// multiplication and division) and Š Œ Ž š œ ž Ÿ.
bool IsLetter(char c) noexcept {
    // Cast to unsigned so that bytes from 0x80 compare as 128 to 255, not as negative numbers.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
    if (u >= 0xC0) return u != 0xD7 && u != 0xF7;
    return u == 0x8A || u == 0x8C || u == 0x8E || u == 0x9A || u == 0x9C || u == 0x9E || u == 0x9F;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Upper- and lower-case pairs outside the two plain runs (a-z, 0xE0-0xFE).
constexpr unsigned char kCasePairs[][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};

char ToUpper(char c) noexcept {
    const auto u = static_cast<unsigned char>(c);
    // Plain ASCII and the 0xE0 to 0xFE run move down by 32: 'a' (0x61) becomes 'A' (0x41), 0xE9
    // becomes 0xC9; 0xFF has no partner in the run and is found among the pairs.
    if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
    for (const auto& pair : kCasePairs)
        if (u == pair[1]) return static_cast<char>(pair[0]);
    return c;
}

char ToLower(char c) noexcept {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    // 0xDF lies outside 0xC0 to 0xDE and has no pair, so it stays unchanged, as it does under
    // ToUpper.
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
    for (const auto& pair : kCasePairs)
        if (u == pair[0]) return static_cast<char>(pair[1]);
    return c;
}

// The view holds nine characters without its terminating zero, so a literal's Kind of 0 is never
// taken for an input kind.
bool IsInputKind(char c) noexcept { return std::string_view("LlAaCc09#").find(c) != std::string_view::npos; }

bool IsRequiredKind(char c) noexcept { return c == 'L' || c == 'A' || c == 'C' || c == '0'; }

bool Fits(char kind, char key) noexcept {
    switch (kind) {
        case 'L': case 'l': return IsLetter(key);
        case 'A': case 'a': return IsLetter(key) || IsDigit(key);
        // Bytes from 0x80 pass, being at least 32 once unsigned; only control characters and 127
        // are refused.
        case 'C': case 'c': return static_cast<unsigned char>(key) >= 32 && key != 127;
        case '0': case '9': return IsDigit(key);
        case '#': return IsDigit(key) || key == '+' || key == '-';
        default: return false;
    }
}

// The sections split at the ';' that no '\' escapes.
std::vector<std::string_view> Sections(std::string_view mask) {
    // A '\' skips the character after it, so "\;" stays in its section; the backslash itself is
    // kept for the constructor to read.
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '\\') {
            ++i;
        } else if (mask[i] == ';' && sections.size() < 2) {
            sections.push_back(mask.substr(start, i - start));
            start = i + 1;
        }
    }
    // There is always at least one section, even for an empty mask.
    sections.push_back(mask.substr(start));
    return sections;
}

}  // namespace

TEditMask::TEditMask(std::string_view mask) {
    const std::vector<std::string_view> sections = Sections(mask);
    // An empty section keeps the default; only "0" turns saving literals off.
    if (sections.size() > 1 && !sections[1].empty()) saveLiterals_ = sections[1] != "0";
    // Only the first character of the third section is used as the blank.
    if (sections.size() > 2 && !sections[2].empty()) blank_ = sections[2][0];
    const std::string_view pattern = sections[0];
    TCase conversion = TCase::Keep;
    auto literal = [&](char c) { positions_.push_back(TPosition{0, c, false, TCase::Keep}); };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            // A '\' at the very end of the pattern adds nothing.
            if (i + 1 < pattern.size()) literal(pattern[++i]);
        } else if (c == '<' && i + 1 < pattern.size() && pattern[i + 1] == '>') {
            conversion = TCase::Keep;
            ++i;
        } else if (c == '>') {
            conversion = TCase::Upper;
        } else if (c == '<') {
            conversion = TCase::Lower;
        } else if (c == '!') {
            leadingBlanks_ = true;
        } else if (c == ':') {
            // The separator is copied into the position now, so a later change to FormatSettings
            // does not reach an existing mask.
            literal(FormatSettings.TimeSeparator);
        } else if (c == '/') {
            literal(FormatSettings.DateSeparator);
        } else if (c == '_') {
            literal(' ');
        } else if (IsInputKind(c)) {
            // Each input keeps the conversion in force where it stands: ">LL<ll" gives Upper,
            // Upper, Lower, Lower.
            positions_.push_back(TPosition{c, 0, IsRequiredKind(c), conversion});
        } else {
            literal(c);
        }
    }
}

bool TEditMask::IsLiteral(int position) const noexcept {
    // A position out of range is not a literal, so NextInput stops at Length.
    return position >= 0 && position < Length() && positions_[static_cast<std::size_t>(position)].Kind == 0;
}

std::string TEditMask::EmptyText() const {
    std::string text;
    text.reserve(positions_.size());
    // For "00-00" this gives "__-__".
    for (const TPosition& p : positions_) text += p.Kind == 0 ? p.Literal : blank_;
    return text;
}

int TEditMask::NextInput(int from) const noexcept {
    while (from < Length() && IsLiteral(from)) ++from;
    return from;
}

bool TEditMask::Filled(std::string_view shown, int position) const noexcept {
    return static_cast<std::size_t>(position) < shown.size() && shown[static_cast<std::size_t>(position)] != blank_;
}

TEditMask::TKeyResult TEditMask::Key(std::string& shown, int caret, char key) const {
    // A shown text of the wrong length is padded with blanks or cut to the mask's length before
    // any check.
    if (shown.size() != positions_.size()) shown.resize(positions_.size(), blank_);
    int at = std::max(caret, 0);
    // A literal the caret was just moved past, typed as well: taken, nothing more.
    for (int back = std::min(at, Length()) - 1; back >= 0 && IsLiteral(back); --back)
        if (positions_[static_cast<std::size_t>(back)].Literal == key) return {true, at};
    for (; at < Length() && IsLiteral(at); ++at)
        if (positions_[static_cast<std::size_t>(at)].Literal == key) return {true, NextInput(at + 1)};
    // No input position at or after the caret: refused, with the caller's caret returned.
    if (at >= Length()) return {false, caret};
    const TPosition& p = positions_[static_cast<std::size_t>(at)];
    const std::size_t index = static_cast<std::size_t>(at);
    // A space is stored as itself only in 'C' and 'c' positions; elsewhere it empties the
    // position.
    if (key == blank_ || (key == ' ' && p.Kind != 'C' && p.Kind != 'c')) {
        shown[index] = blank_;
        return {true, NextInput(at + 1)};
    }
    if (!Fits(p.Kind, key)) return {false, caret};
    shown[index] = p.Case == TCase::Upper ? ToUpper(key) : p.Case == TCase::Lower ? ToLower(key) : key;
    return {true, NextInput(at + 1)};
}

int TEditMask::Apply(std::string_view typed, std::string& shown) const {
    shown = EmptyText();
    int caret = 0;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const TKeyResult result = Key(shown, caret, typed[i]);
        if (!result.Accepted) return static_cast<int>(i);
        caret = result.Caret;
    }
    return -1;
}

std::string TEditMask::ShownText(std::string_view value) const {
    std::string shown = EmptyText();
    // The characters that land in positions: every one (literals included) or inputs only.
    int slots = 0;
    // For "00-00" this is 5 when literals are saved and 4 when they are not.
    for (int p = 0; p < Length(); ++p) slots += saveLiterals_ || !IsLiteral(p) ? 1 : 0;
    std::string padded(value.substr(0, static_cast<std::size_t>(slots)));
    // With '!', value "12" for "!9999;0" becomes "  12"; the spaces then leave the first two
    // positions blank.
    if (leadingBlanks_) padded.insert(0, static_cast<std::size_t>(slots) - padded.size(), ' ');
    std::size_t next = 0;
    for (int p = 0; p < Length() && next < padded.size(); ++p) {
        if (IsLiteral(p)) {
            // A saved literal's character is consumed here without being compared with the mask's
            // literal.
            if (saveLiterals_) ++next;
            continue;
        }
        const char c = padded[next++];
        // Key runs on a copy, and Filled then checks position p, so a character that is refused,
        // or is taken only as a match for the literal before p, leaves p blank.
        std::string one = shown;
        if (Key(one, p, c).Accepted && Filled(one, p)) shown[static_cast<std::size_t>(p)] = one[static_cast<std::size_t>(p)];
    }
    return shown;
}

std::string TEditMask::Value(std::string_view shown, bool withLiterals) const {
    std::string value;
    std::size_t empty = 0;
    bool typed = false;
    for (int p = 0; p < Length(); ++p) {
        if (IsLiteral(p)) {
            if (withLiterals) value += positions_[static_cast<std::size_t>(p)].Literal;
        } else if (Filled(shown, p)) {
            value += shown[static_cast<std::size_t>(p)];
            typed = true;
        } else if (leadingBlanks_) {
            // Example: "!999" with shown "_1_" counts two empty positions and yields "  1".
            ++empty;  // moved to the front below
        } else {
            value += ' ';
        }
    }
    // A text with only literals and blanks gives an empty value, even when literals are saved.
    if (!typed) return {};
    if (leadingBlanks_) return std::string(empty, ' ') + value;
    // Empty positions at the end go, with the literals among them.
    if (EndsEmpty(shown)) {
        std::size_t keep = 0;
        for (int p = 0, length = 0; p < Length(); ++p) {
            // length counts the characters the value holds so far; for "00-00" with literals and
            // shown "12-__", keep becomes 2 and "12-  " is cut to "12".
            if (!IsLiteral(p) || withLiterals) ++length;
            if (!IsLiteral(p) && Filled(shown, p)) keep = static_cast<std::size_t>(length);
        }
        value.erase(keep);
    }
    return value;
}

bool TEditMask::EndsEmpty(std::string_view shown) const noexcept {
    for (int p = Length() - 1; p >= 0; --p) {
        if (IsLiteral(p)) continue;
        return !Filled(shown, p);
    }
    // A mask with no input positions never ends empty.
    return false;
}

int TEditMask::MissingPosition(std::string_view shown) const {
    for (int p = 0; p < Length(); ++p)
        if (positions_[static_cast<std::size_t>(p)].Required && !Filled(shown, p)) return p;
    return -1;
}

}  // namespace vcl
