// The field record's packed texts and the field list's blocks.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "store/records.h"

namespace {

using spaltwerk::TFeld;
using spaltwerk::TFeldList;

// The five texts, in their order, as one list.
std::vector<std::string> Texts(const TFeld& f) {
    return {std::string(f.FieldName()), std::string(f.Caption()), std::string(f.EditMask()),
            std::string(f.DisplayMask()), std::string(f.Value())};
}

using Setter = void (TFeld::*)(std::string_view);
constexpr Setter kSetters[] = {&TFeld::SetFieldName, &TFeld::SetCaption, &TFeld::SetEditMask, &TFeld::SetDisplayMask,
                               &TFeld::SetValue};
constexpr std::size_t kCapacities[] = {30, 30, 20, 20, 20};

TEST(FieldRecordTest, EachTextKeepsItsOwnValueWhateverTheOrderAndLengthOfChanges) {
    // Texts set in every order, growing and shrinking, so that the record moves between
    // holding its texts itself and on the heap (over 44 bytes together) and back.
    const std::vector<std::vector<std::string>> rounds = {
        {"KDNR", "Kunden-Nr.", "", "#,##0", "Meier"},
        {std::string(40, 'n'), std::string(40, 'c'), std::string(25, 'e'), std::string(25, 'd'), std::string(25, 'v')},
        {"", "x", "", "", ""},
        {"A", "", "", "", std::string(20, 'w')},
        {std::string(30, 'n'), std::string(14, 'c'), "", "", ""},  // exactly 44: still in the record
        {std::string(30, 'n'), std::string(15, 'c'), "", "", ""},  // 45: on the heap
    };
    for (const bool backwards : {false, true}) {
        TFeld f;
        std::vector<std::string> expected(5);
        for (const auto& round : rounds) {
            for (std::size_t k = 0; k < 5; ++k) {
                const std::size_t i = backwards ? 4 - k : k;
                (f.*kSetters[i])(round[i]);
                expected[i] = round[i].substr(0, kCapacities[i]);
                ASSERT_EQ(Texts(f), expected) << "text " << i << (backwards ? ", backwards" : "");
            }
            // Copies and moves carry the texts, wherever they are kept.
            TFeld copy = f;
            TFeld moved = std::move(copy);
            EXPECT_EQ(Texts(moved), expected);
            copy = moved;
            moved = std::move(copy);
            EXPECT_EQ(Texts(moved), expected);
        }
    }
}

TEST(FieldRecordTest, ATextMayBeSetFromTheRecordItself) {
    TFeld f;
    f.SetFieldName("NAME");
    f.SetCaption(std::string(30, 'c'));
    f.SetValue(f.FieldName());
    f.SetFieldName(f.Caption());  // grows the record onto the heap while reading from it
    f.SetCaption(f.Caption().substr(2, 5));
    EXPECT_EQ(Texts(f), (std::vector<std::string>{std::string(30, 'c'), "ccccc", "", "", "NAME"}));
}

TEST(FieldListTest, RecordsStayWhereTheyAreWhileTheListGrows) {
    TFeldList list;
    list.reserve(3);
    std::vector<const TFeld*> addresses;
    for (int i = 0; i < 100; ++i) {
        TFeld f;
        f.Index = i;
        addresses.push_back(&list.push_back(std::move(f)));
    }
    ASSERT_EQ(list.size(), 100u);
    int i = 0;
    for (const TFeld& f : list) {
        EXPECT_EQ(&f, addresses[static_cast<std::size_t>(i)]);
        EXPECT_EQ(f.Index, i++);
    }
    EXPECT_EQ(std::prev(list.end())->Index, 99);
    EXPECT_EQ(std::next(list.begin(), 57)->Index, 57);
    EXPECT_EQ(std::distance(list.begin(), list.end()), 100);

    // Taking records off the end and adding again reuses the room.
    for (int k = 0; k < 60; ++k) list.pop_back();
    EXPECT_EQ(list.back().Index, 39);
    EXPECT_EQ(&list.back(), addresses[39]);
    list.emplace_back().Index = 40;
    EXPECT_EQ(&list.back(), addresses[40]);
    EXPECT_EQ(std::prev(list.end())->Index, 40);

    // Copies are deep; a list emptied is empty.
    const TFeldList copy = list;
    list.front().Index = -1;
    EXPECT_EQ(copy.front().Index, 0);
    EXPECT_EQ(copy.size(), 41u);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    list.reserve(10);  // room without records is still an empty list
    EXPECT_EQ(list.begin(), list.end());
    list.emplace_back().Index = 7;
    EXPECT_EQ(list.front().Index, 7);
    EXPECT_EQ(std::distance(list.begin(), list.end()), 1);
}

}  // namespace
