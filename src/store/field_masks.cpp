/*
 * Converts between live fields and stored settings. It reads or sets a field's display mask by
 * field kind, copies a field's present settings into a TFeld, and finds the live field that a
 * stored name (upper-cased and cut) refers to. FieldOfSetting scans the fields for one name, while
 * TFieldsBySetting builds two maps once and applies the same rule to many names. In both, a full
 * name match wins over a cut-name match, and a cut name shared by several fields finds nothing.
 */
#include "store/field_masks.h"

#include "db/db.h"
#include "vcl/sysutils.h"

namespace spaltwerk {

// TNumericField is the base of the integer, smallint, word, float, currency and BCD kinds;
// TDateTimeField of the date and time kinds.
std::optional<std::string> DisplayMaskOf(const vcl::TField& field) {
    if (const auto* numeric = dynamic_cast<const vcl::TNumericField*>(&field)) return numeric->DisplayFormat();
    if (const auto* moment = dynamic_cast<const vcl::TDateTimeField*>(&field)) return moment->DisplayFormat();
    if (const auto* flag = dynamic_cast<const vcl::TBooleanField*>(&field)) return flag->DisplayValues();
    return std::nullopt;
}

bool SetDisplayMask(vcl::TField& field, std::string mask) {
    if (auto* numeric = dynamic_cast<vcl::TNumericField*>(&field)) {
        numeric->SetDisplayFormat(std::move(mask));
    } else if (auto* moment = dynamic_cast<vcl::TDateTimeField*>(&field)) {
        moment->SetDisplayFormat(std::move(mask));
    } else if (auto* flag = dynamic_cast<vcl::TBooleanField*>(&field)) {
        flag->SetDisplayValues(std::move(mask));
    } else {
        return false;
    }
    return true;
}

TFeld SettingsOfField(const vcl::TField& field) {
    TFeld feld;
    feld.Index = field.Index();
    feld.SetFieldName(field.FieldName());
    feld.SetCaption(field.DisplayLabel());
    feld.SetEditMask(field.EditMask());
    // A kind without a display mask is stored with an empty mask.
    feld.SetDisplayMask(DisplayMaskOf(field).value_or(std::string()));
    feld.Visible = field.Visible();
    feld.Readonly = field.ReadOnly();
    feld.Length = field.DisplayWidth();
    return feld;
}

// ---- Which live field a stored setting names ------------------------------------------

std::string StoredFieldName(std::string_view fieldName) {
    // The name is cut before it is upper-cased.
    return vcl::UpperCase(fieldName.substr(0, TFeld::kNameCapacity));
}

namespace {

bool LongerThanStored(std::string_view fieldName) noexcept { return fieldName.size() > TFeld::kNameCapacity; }

}  // namespace

vcl::TField* FieldOfSetting(const vcl::TDataSet& dataSet, std::string_view storedName) {
    if (vcl::TField* field = dataSet.FindField(storedName)) return field;
    // Only a name exactly kNameCapacity long can be a cut one; if the capacity were 10,
    // "Customer_Number" would be stored as "CUSTOMER_N".
    if (storedName.size() != TFeld::kNameCapacity) return nullptr;  // a cut name is that long
    const std::string wanted = vcl::UpperCase(storedName);
    vcl::TField* found = nullptr;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        vcl::TField* field = dataSet.Fields(i);
        // Only names longer than the capacity were cut. A field whose full name equals the stored
        // name was already returned by FindField.
        if (!LongerThanStored(field->FieldName()) || StoredFieldName(field->FieldName()) != wanted) continue;
        if (found != nullptr) return nullptr;  // two fields share the stored name
        found = field;
    }
    return found;
}

TFieldsBySetting::TFieldsBySetting(const vcl::TDataSet& dataSet) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        vcl::TField* field = dataSet.Fields(i);
        // try_emplace keeps the first field of each upper-cased name and ignores later ones.
        byName_.try_emplace(vcl::UpperCase(field->FieldName()), field);
        if (!LongerThanStored(field->FieldName())) continue;
        const auto [place, added] = byCutName_.try_emplace(StoredFieldName(field->FieldName()), field);
        // A second field with the same cut name marks that entry null, so Find reports the name as
        // ambiguous.
        if (!added) place->second = nullptr;
    }
}

vcl::TField* TFieldsBySetting::Find(std::string_view storedName) const {
    const std::string wanted = vcl::UpperCase(storedName);
    // A full-name hit is checked first, as in FieldOfSetting.
    if (const auto named = byName_.find(wanted); named != byName_.end()) return named->second;
    const auto cut = byCutName_.find(wanted);
    return cut != byCutName_.end() ? cut->second : nullptr;
}

}  // namespace spaltwerk
