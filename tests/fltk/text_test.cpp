// Text at the boundary between the model (Windows-1252) and FLTK (UTF-8, with characters
// that mean something in labels, menu items and browser lines).
#include <gtest/gtest.h>

#include <string>

#include "vcl_fltk/text.h"

namespace {

TEST(FltkText, ModelTextCrossesAsUtf8AndBack) {
    EXPECT_EQ(vcl_fltk::ToWindow("Gr\xFC\xDF" "e \x80"), "Gr\u00FC\u00DFe \u20AC");
    EXPECT_EQ(vcl_fltk::FromWindow("Gr\u00FC\u00DFe \u20AC"), "Gr\xFC\xDF" "e \x80");
    EXPECT_EQ(vcl_fltk::FromWindow("a\u2192b \U0001F600"), "a?b ?");  // no Windows-1252 byte: '?'
}

TEST(FltkText, SpecialCharactersAreEscapedWhereFltkWouldInterpretThem) {
    struct Case {
        std::string (*escape)(std::string_view);
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {vcl_fltk::MenuItemText, "FormKunden.QKunden", "FormKunden.QKunden"},
        {vcl_fltk::MenuItemText, "A/B", "A\\/B"},        // no submenu
        {vcl_fltk::MenuItemText, "_Kunden", "\\_Kunden"},  // no divider
        {vcl_fltk::MenuItemText, "C:\\x", "C:\\\\x"},
        {vcl_fltk::MenuItemText, "Soll & Haben", "Soll && Haben"},  // no shortcut
        {vcl_fltk::MenuItemText, "@menu", "@@menu"},                // no symbol
        {vcl_fltk::BrowserLine, "@b fett", "@.@b fett"},            // no format code
        {vcl_fltk::BrowserLine, "KDNR", "@.KDNR"},
        {vcl_fltk::LabelText, "&Save", "&Save"},  // the accelerator keeps its meaning
        {vcl_fltk::LabelText, "a@b", "a@@b"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.escape(c.in), c.out) << c.in;
}

}  // namespace
