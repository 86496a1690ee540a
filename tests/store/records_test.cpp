// The field record's packed texts, and the field list's records staying in place.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "store/records.h"
#include "store/settings_model.h"

namespace {

using spaltwerk::TFeld;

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
    // Bindings and the editor keep pointers to stored fields while more are added.
    spaltwerk::TSettingsModel model;
    auto entry = std::make_unique<spaltwerk::TFelder>();
    entry->DataSetName = "WIDE";
    spaltwerk::TFelder* stored = model.FELDER_ADD(std::move(entry));
    std::vector<const TFeld*> addresses;
    for (int i = 0; i < 1000; ++i) {
        TFeld f;
        f.SetFieldName("F" + std::to_string(i));
        addresses.push_back(model.FELD_ADD(stored, std::move(f)));
    }
    ASSERT_EQ(stored->Fields.size(), 1000u);
    std::size_t i = 0;
    for (const TFeld& f : stored->Fields) {
        EXPECT_EQ(&f, addresses[i]);
        EXPECT_EQ(f.Index, static_cast<int>(i++));
    }
}

}  // namespace
