/*
 * Turns a dataset into its settings key (its owning form's name, empty when the owner is no form,
 * its name and its tag) and builds a fresh entry from a key.
 */
#include "store/settings_key.h"

#include "store/records.h"
#include "db/db.h"
#include "vcl/forms.h"

namespace spaltwerk {

TSettingsKey SettingsKeyOf(const vcl::TDataSet& dataset) {
    const auto* form = dynamic_cast<const vcl::TForm*>(dataset.Owner());
    return {form != nullptr ? form->Name() : std::string(), dataset.Name(), dataset.Tag()};
}

std::unique_ptr<TFelder> NewFelder(const TSettingsKey& key) {
    auto entry = std::make_unique<TFelder>();
    // Names are copied as given; FELDER_ADD upper-cases them when the entry is stored.
    entry->DataSetName = key.DataSetName;
    entry->Tag = key.Tag;
    entry->FormName = key.FormName;
    return entry;
}

}  // namespace spaltwerk
