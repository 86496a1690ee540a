// What the store keeps of a live field. Its display mask is the display format of the
// numeric and date/time kinds, the display values of a Boolean field; other kinds have none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "store/records.h"

namespace vcl {
class TDataSet;
class TField;
}

namespace spaltwerk {

// The field's display mask, or nothing for a kind that has none (text, memo, blob).
std::optional<std::string> DisplayMaskOf(const vcl::TField& field);
// Sets the field's display mask; false, with nothing changed, for a kind that has none.
bool SetDisplayMask(vcl::TField& field, std::string mask);

// The field's present settings as a record, without a colour rule: what learning stores
// and what the editor starts from for a field without stored settings.
TFeld SettingsOfField(const vcl::TField& field);

// ---- Which live field a stored setting names ------------------------------------------
// A setting keeps its field's name upper-cased and cut to TFeld::kNameCapacity characters.
// Applying, colouring, learning and the editor all find a setting's field by one rule:
// the field of that name (letter case ignored, as FindField finds it); when the dataset has
// none, the one field whose name, cut and upper-cased, is the stored name. Several such
// fields name none, as the setting cannot tell them apart.

// The name a field is stored under.
std::string StoredFieldName(std::string_view fieldName);
// The field the stored name names, or null.
vcl::TField* FieldOfSetting(const vcl::TDataSet& dataSet, std::string_view storedName);

// The same answer for many names, from a look at the dataset's fields once. Valid while
// the dataset keeps its fields.
class TFieldsBySetting {
public:
    explicit TFieldsBySetting(const vcl::TDataSet& dataSet);
    vcl::TField* Find(std::string_view storedName) const;

private:
    std::unordered_map<std::string, vcl::TField*> byName_;  // upper-cased, the first of a name
    std::unordered_map<std::string, vcl::TField*> byCutName_;  // names longer than the cut; null for several
};

}  // namespace spaltwerk
