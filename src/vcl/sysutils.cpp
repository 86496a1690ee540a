/*
 * Text helpers for single-byte Windows-1252 strings: ASCII-only case mapping, trimming, quoting
 * outside text in messages, strict integer parsing, and conversion to and from UTF-8. StrToInt
 * only adds the exception to TryStrToInt. Both converters go through one table for the bytes 0x80
 * to 0x9F: CodePointOf reads it forwards for Win1252ToUtf8, and ByteOf searches it backwards for
 * Utf8ToWin1252. Utf8ToWin1252 writes '?' for whatever it cannot map.
 */
#include "vcl/sysutils.h"

#include <array>
#include <climits>
#include <cstdint>

namespace vcl {

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string Trim(std::string_view s) {
    // Bytes are compared unsigned, so only bytes 0 to 32 count as blank, and bytes from 0x80 up
    // stay.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string EscapeForMessage(std::string_view text, std::size_t limit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // With limit 80, a 100-byte text keeps its first 80 bytes, each control byte as four
    // characters (0x1B becomes \x1B), followed by "... (100 bytes)".
    const std::string_view shown = text.substr(0, limit);
    std::string out;
    out.reserve(shown.size() + 24);
    for (char c : shown) {
        const auto b = static_cast<unsigned char>(c);
        if (IsControlByte(b)) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    if (shown.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string IntToStr(long long value) { return std::to_string(value); }

bool TryStrToInt(std::string_view s, int& value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // Empty text, blanks only or a lone sign fail here; value changes only on success.
    if (i == s.size()) return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // The cap of INT_MAX + 1 lets "-2147483648" through, since it fits after negation, and
        // keeps long digit runs from overflowing v; "2147483648" passes here but fails the range
        // check after the loop.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(std::string_view s) {
    int v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
    return v;
}

namespace {
// Code points of the bytes 0x80 to 0x9F; the undefined ones keep their own number.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePointOf(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : b;
}

// Three bytes at most suffice for every code point that CodePointOf yields; 0xE9, for example,
// gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int ByteOf(char32_t cp) {
    // The table holds the five undefined bytes under their own number, so they map back to
    // themselves; a code point that is neither in these ranges nor in the table gives -1.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[static_cast<std::size_t>(i)] == cp) return 0x80 + i;
    return -1;
}
}  // namespace

std::string Win1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    for (char c : s) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToWin1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // A bad lead byte, or a sequence cut off by the end of the text, costs one '?' and one
        // byte, and decoding resumes at the next byte.
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out += '?';
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cb & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cb & 0x3F);
        }
        // Overlong forms would let a forbidden byte (a path separator, a control) slip in
        // disguised, so they count as malformed.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, which is below 0x80, so it gives '?' and a step of one byte; the
        // lone 80 then has length 0 and gives a second '?'.
        if (!ok || cp < kSmallest[len]) {
            out += '?';
            ++i;
            continue;
        }
        const int byte = ByteOf(cp);
        // Four-byte sequences decode correctly but have no Windows-1252 byte, so they become '?'
        // and consume all four bytes.
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

}  // namespace vcl
