// Outside text quoted in messages: escaped and cut.
#include <gtest/gtest.h>

#include <string>

#include "vcl/sysutils.h"

namespace {

TEST(EscapeForMessage, ShowsControlsAndUndefinedBytesAsEscapes) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"Kunden-Nr.", "Kunden-Nr."},
        {"", ""},
        {"\x1b[31mrot", "\\x1B[31mrot"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {"del\x7f", "del\\x7F"},
        {"\x81\x8d\x8f\x90\x9d", "\\x81\\x8D\\x8F\\x90\\x9D"},
        {"M\xFCller \x80 \x9b", "M\xFCller \x80 \x9b"},  // printable in Windows-1252
    };
    for (const Case& c : cases) EXPECT_EQ(vcl::EscapeForMessage(c.text), c.shown) << c.shown;
}

TEST(EscapeForMessage, CutsLongTextAndSaysHowLongItWas) {
    const std::string line(100 * 1000 * 1000, 'x');
    const std::string shown = vcl::EscapeForMessage(line);
    EXPECT_EQ(shown, std::string(vcl::kMessageTextLimit, 'x') + "... (100000000 bytes)");
    EXPECT_EQ(vcl::EscapeForMessage("abcdef", 3), "abc... (6 bytes)");
    EXPECT_EQ(vcl::EscapeForMessage("abc", 3), "abc");
}

}  // namespace
