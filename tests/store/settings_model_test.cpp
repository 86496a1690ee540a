// The settings model on its own: keys that change through the model, and fields of entries
// with very many fields.
#include <gtest/gtest.h>

#include <memory>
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

TEST(SettingsModelTest, ManyFieldsAreCheckedForRepeatedNames) {
    TSettingsModel model;
    TFelder* entry = Add(model, "WIDE");
    auto field = [](const std::string& name) {
        TFeld f;
        f.FieldName = name;
        return f;
    };
    for (int i = 0; i < 1000; ++i) ASSERT_NE(model.FELD_ADD(entry, field("F" + std::to_string(i))), nullptr);
    EXPECT_EQ(model.FELD_ADD(entry, field("F0")), nullptr);
    EXPECT_EQ(model.FELD_ADD(entry, field("F999")), nullptr);
    EXPECT_NE(model.FELD_ADD(entry, field("f5")), nullptr) << "the name as handed in counts";
    EXPECT_EQ(entry->Fields.back().Index, 1000);

    // A list replaced from outside: the check follows the new list.
    entry->Fields.clear();
    entry->Fields.push_back(field("ONLY"));
    for (int i = 0; i < 40; ++i) entry->Fields.push_back(field("G" + std::to_string(i)));
    model.FieldsReplaced();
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

}  // namespace
