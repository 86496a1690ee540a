// The settings model on its own: keys that change through the model, and fields of entries
// with very many fields.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/settings_model.h"
#include "vcl/sysutils.h"

namespace {

using namespace spaltwerk;

TFelder* Add(TSettingsModel& model, std::string_view name, int tag = 0, std::string_view form = "F") {
    auto entry = std::make_unique<TFelder>();
    entry->DataSetName = name;
    entry->Tag = tag;
    entry->FormName = form;
    return model.FELDER_ADD(std::move(entry));
}

TEST(SettingsModelTest, ARenamedEntryIsFoundUnderItsNewKeyOnly) {
    TSettingsModel model;
    TFelder* entry = Add(model, "OLD");
    Add(model, "OTHER");
    const auto generation = model.Generation();

    entry->DataSetName = "new";  // stored names stay upper-case
    EXPECT_EQ(entry->DataSetName, "NEW");
    EXPECT_EQ(model.FindFelder("f", "new", 0), entry);
    EXPECT_EQ(model.FindFelder("F", "OLD", 0), nullptr);
    EXPECT_GT(model.Generation(), generation) << "holders of the entry must look again";
    entry->Tag = 7;
    EXPECT_EQ(model.FindFelder("F", "NEW", 7), entry);
    EXPECT_EQ(model.FindFelder("F", "NEW", 0), nullptr);
    entry->FormName = "G";
    EXPECT_EQ(model.FindFelder("G", "NEW", 7), entry);
    EXPECT_NE(Add(model, "OLD"), nullptr) << "the old key is free again";
    EXPECT_EQ(Add(model, "NEW", 7, "G"), nullptr) << "the new key is taken";

    // A key another entry holds is refused, and the entry keeps its own.
    Add(model, "TAKEN", 7, "G");
    EXPECT_THROW(entry->DataSetName = "TAKEN", vcl::EListError);
    entry->Tag = 7;
    EXPECT_EQ(entry->DataSetName, "NEW");
    EXPECT_EQ(model.FindFelder("G", "NEW", 7), entry);
    EXPECT_EQ(model.FelderList().size(), 4u);

    // An entry no model holds is only a record.
    TFelder loose;
    loose.DataSetName = "lower";
    EXPECT_EQ(loose.DataSetName, "lower");
    TFelder copy = *entry;  // a copy is a new, loose entry
    copy.DataSetName = "OTHER";
    EXPECT_EQ(entry->DataSetName, "NEW");
}

TEST(SettingsModelTest, ASerialTellsTheVeryEntryTakenFromANewOneAtItsAddress) {
    TSettingsModel model;
    TFelder* first = Add(model, "A");
    const auto serial = model.SerialOf(first);
    EXPECT_NE(serial, 0u);
    EXPECT_TRUE(model.Holds(first, serial));
    model.ReplaceFields(first, TFeldList(1));  // other fields, the same entry
    EXPECT_TRUE(model.Holds(first, serial));

    model.DeleteFelder(first);
    EXPECT_FALSE(model.Holds(first, serial));
    TFelder* again = Add(model, "A");  // the allocator may well hand out the same address
    EXPECT_NE(model.SerialOf(again), serial);
    EXPECT_FALSE(model.Holds(again, serial));

    // A renamed entry is no longer the entry of the key it was taken under; a refused
    // rename leaves it as it was.
    const auto beforeRename = model.SerialOf(again);
    again->Tag = 3;
    EXPECT_FALSE(model.Holds(again, beforeRename));
    const auto renamed = model.SerialOf(again);
    EXPECT_TRUE(model.Holds(again, renamed));
    Add(model, "B", 3);
    EXPECT_THROW(again->DataSetName = "B", vcl::EListError);
    again->Tag = 3;  // unchanged
    EXPECT_TRUE(model.Holds(again, renamed));

    // An entry adopted from another model gets a serial of its new model.
    TSettingsModel other;
    TFelder* adopted = Add(other, "C");
    const auto there = other.SerialOf(adopted);
    ASSERT_EQ(model.AdoptMissing(other), 1);
    EXPECT_FALSE(other.Holds(adopted, there));
    const auto here = model.SerialOf(adopted);
    EXPECT_TRUE(model.Holds(adopted, here));
    std::size_t sharing = 0;
    for (const auto& held : model.FelderList()) sharing += model.SerialOf(held.get()) == here ? 1 : 0;
    EXPECT_EQ(sharing, 1u);

    // Nothing the model does not hold has a serial, and serial 0 names nothing.
    TFelder loose;
    EXPECT_EQ(model.SerialOf(&loose), 0u);
    EXPECT_EQ(model.SerialOf(nullptr), 0u);
    EXPECT_FALSE(model.Holds(&loose, 0));
    EXPECT_FALSE(model.Holds(nullptr, 0));
    EXPECT_FALSE(model.Holds(adopted, 0));
}

TEST(SettingsModelTest, ManyFieldsAreCheckedForRepeatedNames) {
    TSettingsModel model;
    TFelder* entry = Add(model, "WIDE");
    auto field = [](const std::string& name) {
        TFeld f;
        f.SetFieldName(name);
        return f;
    };
    for (int i = 0; i < 1000; ++i) ASSERT_NE(model.FELD_ADD(entry, field("F" + std::to_string(i))), nullptr);
    EXPECT_EQ(model.FELD_ADD(entry, field("F0")), nullptr);
    EXPECT_EQ(model.FELD_ADD(entry, field("F999")), nullptr);
    EXPECT_NE(model.FELD_ADD(entry, field("f5")), nullptr) << "the name as handed in counts";
    EXPECT_EQ(entry->Fields.back().Index, 1000);

    // A list replaced: the check follows the new list.
    TFeldList replaced;
    replaced.push_back(field("ONLY"));
    for (int i = 0; i < 40; ++i) replaced.push_back(field("G" + std::to_string(i)));
    const auto generation = model.Generation();
    model.ReplaceFields(entry, std::move(replaced));
    EXPECT_GT(model.Generation(), generation) << "holders of the old records must look again";
    EXPECT_EQ(entry->Fields.size(), 41u);
    EXPECT_NE(model.FELD_ADD(entry, field("F0")), nullptr);
    EXPECT_EQ(model.FELD_ADD(entry, field("ONLY")), nullptr);
    EXPECT_EQ(model.FELD_ADD(entry, field("G39")), nullptr);
}

TEST(SettingsModelTest, AdoptingTakesOnlyKeysNeitherHeldNorDropped) {
    TSettingsModel mine, theirs;
    Add(mine, "KEPT");
    mine.DeleteFelder(Add(mine, "DROPPED"));
    Add(theirs, "KEPT")->Fields.emplace_back();
    Add(theirs, "DROPPED");
    Add(theirs, "NEW1");
    Add(theirs, "NEW2");
    EXPECT_EQ(mine.AdoptMissing(theirs), 2);
    std::vector<std::string> names;
    for (const auto& e : mine.FelderList()) names.push_back(e->DataSetName.str());
    EXPECT_EQ(names, (std::vector<std::string>{"KEPT", "NEW2", "NEW1"}));
    EXPECT_TRUE(mine.FindFelder("F", "KEPT", 0)->Fields.empty()) << "this model's entry wins";
    EXPECT_NE(mine.FindFelder("F", "NEW1", 0), nullptr);
    EXPECT_EQ(theirs.FelderList().size(), 2u);
    mine.ForgetChanges();
    EXPECT_EQ(mine.AdoptMissing(theirs), 1);  // DROPPED may come back once forgotten
}

TEST(SettingsModelTest, LookupsFollowManyAddsDeletesAndRenames) {
    // Random keys from a small set, so that adds meet taken keys and deletes and renames
    // leave gaps in the lookup tables; every entry must stay findable, and only it.
    TSettingsModel model;
    std::map<std::string, TFelder*> expected;
    std::mt19937 random(7);
    auto name = [&] { return "D" + std::to_string(random() % 300); };
    for (int step = 0; step < 20000; ++step) {
        const std::string key = name();
        const auto known = expected.find(key);
        switch (random() % 3) {
            case 0: {
                TFelder* added = Add(model, key);
                ASSERT_EQ(added == nullptr, known != expected.end()) << key;
                if (added != nullptr) expected[key] = added;
                break;
            }
            case 1:
                if (known != expected.end()) {
                    model.DeleteFelder(known->second);
                    EXPECT_FALSE(model.Holds(known->second));
                    expected.erase(known);
                }
                break;
            default: {
                const std::string to = name();
                if (known == expected.end() || expected.contains(to)) break;
                known->second->DataSetName = to;
                expected[to] = known->second;
                expected.erase(key);
            }
        }
    }
    ASSERT_EQ(model.FelderList().size(), expected.size());
    for (int n = 0; n < 300; ++n) {
        const std::string key = "D" + std::to_string(n);
        const auto known = expected.find(key);
        TFelder* found = model.FindFelder("F", key, 0);
        EXPECT_EQ(found, known == expected.end() ? nullptr : known->second) << key;
        if (found != nullptr) {
            EXPECT_TRUE(model.Holds(found));
        }
    }
    // The list, both ways, holds exactly those entries.
    std::size_t forward = 0, backward = 0;
    for (const auto& entry : model.FelderList()) forward += expected.contains(entry->DataSetName.str()) ? 1 : 0;
    for (auto it = model.FelderList().rbegin(); it != model.FelderList().rend(); ++it) ++backward;
    EXPECT_EQ(forward, expected.size());
    EXPECT_EQ(backward, expected.size());
}

}  // namespace
