// The edit mask engine, and a field's SetText and Post through its mask.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db.h"
#include "db/mask.h"

namespace {

using namespace vcl;

TEST(EditMask, TypedKeys) {
    FormatSettings = TFormatSettings{};  // date separator '.', time separator ':'
    struct Case {
        const char* mask;
        const char* keys;
        const char* shown;         // after typing the keys from the start
        int refused;               // index of the first refused key, or -1
        const char* withLiterals;  // Value(shown, true)
        const char* without;       // Value(shown, false)
        const char* stored;        // Value(shown): as the mask saves it
        bool complete;
    };
    const Case cases[] = {
        {"00000;0;_", "12345", "12345", -1, "12345", "12345", "12345", true},
        {"00000;0;_", "123", "123__", -1, "123", "123", "123", false},
        {"00000;0;_", "12a45", "12___", 2, "12", "12", "12", false},
        {"00000;0;_", "123456", "12345", 5, "12345", "12345", "12345", true},
        {"(000) 000-0000;1;_", "0301234567", "(030) 123-4567", -1, "(030) 123-4567", "0301234567", "(030) 123-4567", true},
        {"(000) 000-0000;0;*", "(030) 12", "(030) 12*-****", -1, "(030) 12", "03012", "03012", false},
        {">LL<ll", "abCD", "ABcd", -1, "ABcd", "ABcd", "ABcd", true},
        {">L<>l", "xY", "XY", -1, "XY", "XY", "XY", true},
        {">L", "\xE9", "\xC9", -1, "\xC9", "\xC9", "\xC9", true},  // é upper-cased É
        {"\\L0", "L5", "L5", -1, "L5", "5", "L5", true},
        {"\\L0", "5", "L5", -1, "L5", "5", "L5", true},  // the literal passed over
        {"00/00/0000", "01122024", "01.12.2024", -1, "01.12.2024", "01122024", "01.12.2024", true},
        {"00:00", "1230", "12:30", -1, "12:30", "1230", "12:30", true},
        {"aaa", "a1", "a1_", -1, "a1", "a1", "a1", true},
        {"ccc", "a b", "a b", -1, "a b", "a b", "a b", true},
        {"#99", "-5", "-5_", -1, "-5", "-5", "-5", true},
        {"#99", "x", "___", 0, "", "", "", true},
        {"0_0", "12", "1 2", -1, "1 2", "12", "1 2", true},
        {"L0;0;_", "_5", "_5", -1, " 5", " 5", " 5", false},  // the blank key leaves a position empty
        {"0\\;0;0", "12", "1;2", -1, "1;2", "12", "12", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " <- " + c.keys);
        const TEditMask mask(c.mask);
        std::string shown;
        EXPECT_EQ(mask.Apply(c.keys, shown), c.refused);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(mask.Value(shown, true), c.withLiterals);
        EXPECT_EQ(mask.Value(shown, false), c.without);
        EXPECT_EQ(mask.Value(shown), c.stored);
        EXPECT_EQ(mask.IsComplete(shown), c.complete);
        // A stored value shows as it was typed, and a shown text typed again gives itself.
        EXPECT_EQ(mask.ShownText(mask.Value(shown)), shown);
        std::string again;
        EXPECT_EQ(mask.Apply(shown, again), -1);
        EXPECT_EQ(again, shown);
    }
}

TEST(EditMask, CaretSkipsLiteralsAndStaysOnARefusedKey) {
    const TEditMask mask("(000) 00;1;_");
    std::string shown = mask.EmptyText();
    EXPECT_EQ(shown, "(___) __");
    struct Step {
        int caret;
        char key;
        bool accepted;
        int next;
    };
    const Step steps[] = {
        {0, '1', true, 2},   // the '(' passed over
        {2, 'x', false, 2},  // refused: the caret stays
        {2, '2', true, 3},
        {3, '3', true, 6},   // ") " skipped
        {6, ')', true, 6},   // the literal just passed, typed: taken, the caret stays
        {6, '-', false, 6},  // no such literal here
        {6, '4', true, 7},
        {7, '5', true, 8},
        {8, '6', false, 8},  // the end
        {0, '(', true, 1},   // typing the literal moves past it
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(1, s.key) + " at " + std::to_string(s.caret));
        const TEditMask::TKeyResult result = mask.Key(shown, s.caret, s.key);
        EXPECT_EQ(result.Accepted, s.accepted);
        EXPECT_EQ(result.Caret, s.next);
    }
    EXPECT_EQ(shown, "(123) 45");
    EXPECT_TRUE(mask.IsLiteral(0));
    EXPECT_FALSE(mask.IsLiteral(1));
}

TEST(EditMask, LeadingBlanksWithExclamationMark) {
    const TEditMask right("!9999;0;_"), left("9999;0;_");
    EXPECT_EQ(right.ShownText("12"), "__12");
    EXPECT_EQ(left.ShownText("12"), "12__");
    EXPECT_EQ(right.Value("__12"), "  12");
    EXPECT_EQ(right.Value("12__"), "  12");  // typed at the start, stored at the end
    EXPECT_EQ(right.ShownText(right.Value("12__")), "__12");
    EXPECT_EQ(left.Value("12__"), "12");
    EXPECT_EQ(left.Value("__12"), "  12");
    EXPECT_EQ(left.ShownText("  12"), "__12");
}

class MaskedFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds.AddFieldDef("PLZ", ftString, 10);
        ds.AddFieldDef("PHONE", ftString, 20);
        ds.AppendRecord({std::string("10115"), Null});
        ds.Open();
        plz = ds.FieldByName("PLZ");
        phone = ds.FieldByName("PHONE");
        plz->SetEditMask("00000;0;_");
        phone->SetEditMask("(000) 000;1;_");
        ds.Edit();
    }

    TMemDataSet ds{nullptr};
    TField* plz = nullptr;
    TField* phone = nullptr;
};

TEST_F(MaskedFieldTest, SetTextStoresTheMasksValue) {
    phone->SetText("030123");
    EXPECT_EQ(phone->AsString(), "(030) 123");
    phone->SetText("(040) 555");  // the shown text itself
    EXPECT_EQ(phone->AsString(), "(040) 555");
    plz->SetText("80331");
    EXPECT_EQ(plz->AsString(), "80331");
    plz->SetText("_____");  // nothing typed: null
    EXPECT_TRUE(plz->IsNull());
}

TEST_F(MaskedFieldTest, ARefusedKeyRaisesAConversionErrorAndKeepsTheValue) {
    try {
        plz->SetText("80a31");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Field 'PLZ': '80a31' does not fit the edit mask '00000;0;_' (position 3)");
    }
    EXPECT_EQ(plz->AsString(), "10115");
}

TEST_F(MaskedFieldTest, AnIncompleteRequiredPositionRefusesPost) {
    plz->SetText("803");
    try {
        ds.Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'PLZ': invalid input value (position 4 is required)");
    }
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(plz->AsString(), "803");
    plz->SetText("80331");
    ds.Post();
    EXPECT_EQ(ds.StoredRecord(0)[0], TFieldValue(std::string("80331")));
}

}  // namespace
