#include "binding/spaltwerk.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <memory>
#include <unordered_map>
#include <variant>

#include "binding/chaining.h"
#include "editor/editor.h"
#include "store/conversions.h"
#include "store/field_masks.h"
#include "store/main_spaltwerk.h"
#include "store/records.h"
#include "vcl/dbgrids.h"
#include "db/dbtables.h"
#include "vcl/sysutils.h"

namespace spaltwerk {

namespace {

using chaining::CallKept;
using chaining::GiveBack;
using chaining::OwnerIn;
using chaining::SpliceOut;

// Carries one stored field setting onto the live field, in the order the settings
// depend on (the position first).
void ApplyField(vcl::TField& field, const TFeld& feld) {
    field.SetIndex(feld.Index);
    field.SetEditMask(std::string(feld.EditMask()));
    field.SetDisplayLabel(std::string(feld.Caption()));
    field.SetReadOnly(feld.Readonly);
    field.SetVisible(feld.Visible);
    field.SetDisplayWidth(feld.Length);
    SetDisplayMask(field, std::string(feld.DisplayMask()));
}

// ---- Keeping colour rules over learning ----------------------------------------------------

// A stored setting's colour rule, kept while its entry is learnt again.
struct TColourRule {
    int Color = -1;
    TFFUNKTION Function = cfFalse;
    std::string Value;
};
// By the upper-cased stored name, as FELD_ADD tells names apart; the first of a name.
using TColourRules = std::unordered_map<std::string, TColourRule>;

TColourRules RulesOf(const TFelder& entry) {
    TColourRules rules;
    for (const TFeld& feld : entry.Fields)
        if (feld.Function != cfFalse || feld.Color != -1 || !feld.Value().empty())
            rules.try_emplace(vcl::UpperCase(feld.FieldName()),
                              TColourRule{feld.Color, feld.Function, std::string(feld.Value())});
    return rules;
}

// A field learnt again keeps the rule of the setting it replaces; a new field has none.
void KeepRule(const TColourRules& rules, TFeld& learnt) {
    if (rules.empty()) return;
    const auto kept = rules.find(StoredFieldName(learnt.FieldName()));
    if (kept == rules.end()) return;
    learnt.Color = kept->second.Color;
    learnt.Function = kept->second.Function;
    learnt.SetValue(kept->second.Value);
}


// ---- Colour rules ---------------------------------------------------------------------------

// Days of 0001-01-01 and of 10000-01-01: the days "YYYY-MM-DD" can write.
constexpr double kFirstIsoDay = -693593;
constexpr double kPastLastIsoDay = 2958466;
constexpr std::size_t kIsoDayLength = 10;

// How the field's value (left) relates to the comparison value (right), as a bit: equal
// (neither is lower, NaN included), lower, higher.
enum TRelation : unsigned { rlEqual = 1, rlLower = 2, rlHigher = 4 };

// The relations under which each condition holds, by condition; a condition byte beyond
// cfNot never holds.
constexpr unsigned kHoldsWhen[] = {
    0,                             // cfFalse
    rlEqual | rlLower | rlHigher,  // cfTrue
    rlLower,                       // cfLower
    rlLower | rlEqual,             // cfLowerEqual
    rlEqual,                       // cfEqual
    rlHigher,                      // cfHigher
    rlHigher | rlEqual,            // cfHigherEqual
    rlLower | rlHigher,            // cfNot
};

bool HoldsUnder(TFFUNKTION condition, unsigned relation) noexcept {
    return condition < std::size(kHoldsWhen) && (kHoldsWhen[condition] & relation) != 0;
}

// Whether the condition holds between the field's value (left) and the comparison value.
template <class T>
bool ConditionHolds(TFFUNKTION condition, const T& left, const T& right) {
    return HoldsUnder(condition, left < right ? rlLower : (right < left ? rlHigher : rlEqual));
}

// ---- Dates stored as ISO text ----------------------------------------------------------------
// A date column keeps "YYYY-MM-DD" text. Such text sorts as its dates do, so a date rule
// compares it with the comparison day's text instead of converting it for every cell.

// The comparison moment's day as "YYYY-MM-DD" and the time within it; false outside the
// years 1 to 9999.
bool ReadIsoDay(vcl::TDateTime moment, TRuleValue& read) {
    const double day = std::floor(moment);
    if (!(day >= kFirstIsoDay && day < kPastLastIsoDay)) return false;
    int year = 0, month = 0, dayOfMonth = 0;
    vcl::DecodeDate(day, year, month, dayOfMonth);
    std::snprintf(read.Day.data(), read.Day.size(), "%04d-%02d-%02d", year, month, dayOfMonth);
    read.TimeOfDay = moment - day;
    return true;
}

// How a date stored as ISO text relates to the comparison moment; 0 when the field holds
// anything else, which is then converted as usual.
unsigned IsoDayRelation(const vcl::TField& field, const TRuleValue& read) noexcept {
    const auto* text = std::get_if<std::string>(&field.Value());
    if (text == nullptr || !vcl::IsIsoDate(*text)) return 0;
    for (std::size_t i = 0; i < kIsoDayLength; ++i)  // digits and '-': plain char order is date order
        if ((*text)[i] != read.Day[i]) return (*text)[i] < read.Day[i] ? rlLower : rlHigher;
    return read.TimeOfDay > 0 ? rlLower : rlEqual;  // the stored day begins at midnight
}

// A number field's value read in place; what is stored as text goes the field's own way.
double NumberOf(const vcl::TField& field) {
    const vcl::TFieldValue& stored = field.Value();
    if (const auto* number = std::get_if<double>(&stored)) return *number;
    if (const auto* whole = std::get_if<long long>(&stored)) return static_cast<double>(*whole);
    return field.AsFloat();
}

// Whether the text is still the one a rule value was read from: a short loop, as these
// texts are a few characters long.
bool SameText(const String20& read, std::string_view value) noexcept {
    const std::size_t size = read.size();
    if (size != value.size()) return false;
    const char* a = read.view().data();
    const char* b = value.data();
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Text as stored, compared byte by byte by unsigned code (a prefix is lower); the stored
// text is read in place, without a copy.
bool TextRuleHolds(TFFUNKTION condition, const vcl::TField& field, std::string_view value) {
    const vcl::TFieldValue& stored = field.Value();
    if (const auto* text = std::get_if<std::string>(&stored))
        return ConditionHolds(condition, std::string_view(*text), value);
    return ConditionHolds(condition, std::string_view(field.AsString()), value);
}

// Whether a text holds anything once blanks and control characters are trimmed.
bool HasContent(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32) return true;
    return false;
}

// Reads a rule's comparison value once for every kind of field: as a number, as a flag,
// and as a date and time (none when blank or no date: the rule then compares with now).
void ReadRuleValue(TRuleValue& read, std::string_view value) {
    read.Text = value;
    const std::string_view text = read.Text.view();
    read.Number = StringToFLOAT_(text);
    read.Flag = StringToBool_(text);
    read.HasMoment = HasContent(text) && vcl::TryStrToDateTime(text, read.Moment);
    read.HasDay = read.HasMoment && ReadIsoDay(read.Moment, read);
}

// How a field's value is compared with a rule's value, by the field's data type.
enum class TComparison { Never, Text, Number, Boolean, Moment };

TComparison ComparisonOf(vcl::TFieldType type) noexcept {
    switch (type) {
        case vcl::ftString:
        case vcl::ftBytes:
        case vcl::ftVarBytes: return TComparison::Text;
        case vcl::ftSmallint:
        case vcl::ftInteger:
        case vcl::ftWord:
        case vcl::ftFloat:
        case vcl::ftCurrency:
        case vcl::ftBCD: return TComparison::Number;
        case vcl::ftBoolean: return TComparison::Boolean;
        case vcl::ftDate:
        case vcl::ftTime:
        case vcl::ftDateTime: return TComparison::Moment;
        default: return TComparison::Never;  // auto-increment, blobs, memos and the rest
    }
}

// Whether the rule holds for the field's value; `read` is the rule's value as last read.
bool RuleHolds(const TFeld& rule, TRuleValue& read, const vcl::TField& field, TMoment& now) {
    const TFFUNKTION condition = rule.Function;
    if (condition == cfFalse) return false;  // most fields of an entry have no rule
    const TComparison comparison = ComparisonOf(field.DataType());
    if (comparison == TComparison::Never) return false;
    if (condition == cfTrue) return true;
    if (comparison == TComparison::Text) return TextRuleHolds(condition, field, rule.Value());
    if (!SameText(read.Text, rule.Value())) ReadRuleValue(read, rule.Value());  // changed in place
    switch (comparison) {
        case TComparison::Number: return ConditionHolds(condition, NumberOf(field), read.Number);
        case TComparison::Boolean: return ConditionHolds(condition, field.AsBoolean(), read.Flag);
        case TComparison::Moment:
            if (read.HasDay)
                if (const unsigned relation = IsoDayRelation(field, read)) return HoldsUnder(condition, relation);
            return ConditionHolds(condition, field.AsDateTime(), read.HasMoment ? read.Moment : now.Get());
        case TComparison::Text:
        case TComparison::Never: break;
    }
    return false;
}

}  // namespace

vcl::TDateTime TMoment::Get() {
    if (!taken_) {
        value_ = vcl::Now();
        taken_ = true;
    }
    return value_;
}

void BindingAfterOpenHandler::operator()(vcl::TDataSet* DataSet) const { self->AfterOpen(DataSet); }
void BindingBeforeCloseHandler::operator()(vcl::TDataSet* DataSet) const { self->BeforeClose(DataSet); }
void BindingKeyHandler::operator()(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift) const {
    self->OnKeyDown(Sender, Key, Shift);
}

TSpaltwerk::TSpaltwerk(vcl::TComponent* owner) : vcl::TComponent(owner) {
    MakeActive();
    SetColorOff();
}

TSpaltwerk::~TSpaltwerk() {
    if (main_ != nullptr && main_->Editor != nullptr) {
        // A destructor must not throw: an error of the editor goes to the application's
        // error report instead.
        try {
            if (auto* query = dynamic_cast<vcl::TQuery*>(dataSet_))
                main_->Editor->OUT(query);
            else if (auto* table = dynamic_cast<vcl::TTable*>(dataSet_))
                main_->Editor->OUTT(table);
        } catch (...) {
            try {
                if (vcl::Application != nullptr) vcl::Application->HandleCurrentException(this);
            } catch (...) {
            }
        }
    }
    if (dataSet_ != nullptr) {
        GiveBack<BindingAfterOpenHandler>(dataSet_->AfterOpen, OldAfterOpen, this);
        GiveBack<BindingBeforeCloseHandler>(dataSet_->BeforeClose, OldBeforeClose, this);
    }
    if (keyForm_ != nullptr) GiveBack<BindingKeyHandler>(keyForm_->OnKeyDown, OldKeyDown, this);
}

// ---- Taking over the events -------------------------------------------------------------

void TSpaltwerk::SetDataSet(vcl::TDataSet* Value) {
    if (keyForm_ != nullptr) keyForm_->OnKeyDown = OldKeyDown;
    keyForm_ = dynamic_cast<vcl::TForm*>(Owner());
    if (keyForm_ != nullptr) {
        OldKeyDown = keyForm_->OnKeyDown;
        WatchBindingIn(OldKeyDown);
        keyForm_->OnKeyDown = BindingKeyHandler{this};
        Watch(keyForm_);
    } else {
        OldKeyDown = nullptr;
    }

    if (dataSet_ != nullptr) {
        dataSet_->AfterOpen = OldAfterOpen;
        dataSet_->BeforeClose = OldBeforeClose;
    }
    OldAfterOpen = nullptr;
    OldBeforeClose = nullptr;
    dataSet_ = Value;
    if (dataSet_ != nullptr) {
        Watch(dataSet_);
        OldAfterOpen = dataSet_->AfterOpen;
        OldBeforeClose = dataSet_->BeforeClose;
        WatchBindingIn(OldAfterOpen);
        WatchBindingIn(OldBeforeClose);
        dataSet_->AfterOpen = BindingAfterOpenHandler{this};
        dataSet_->BeforeClose = BindingBeforeCloseHandler{this};
    }
    HearLayoutOf(dataSet_);
    currentFelder_ = nullptr;
    ColorOn = false;
}

void TSpaltwerk::HearLayoutOf(vcl::TDataSet* dataSet) {
    if (layoutSource_ == nullptr) {
        layoutSource_ = std::make_unique<vcl::TDataSource>(nullptr);
        layoutSource_->AddLink(&layoutListener_);
    }
    layoutSource_->SetDataSet(dataSet);
}

void TSpaltwerk::MakeActive() {
    currentFelder_ = nullptr;
    ColorOn = false;
    vcl::TApplication* app = vcl::Application;
    if (app == nullptr) return;
    for (int i = 0; i < app->ComponentCount(); ++i) {
        auto* form = dynamic_cast<vcl::TForm*>(app->Components(i));
        if (form == nullptr) continue;
        for (int k = 0; k < form->ComponentCount(); ++k) {
            auto* found = dynamic_cast<TMainSpaltwerk*>(form->Components(k));
            // A store already going away could no longer tell us that it went.
            if (found == nullptr || found->Destroying()) continue;
            main_ = found;
            Watch(main_);
        }
    }
}

void TSpaltwerk::SetColorOff() {
    ColorOn = false;
    // The cells look different now: the grids showing the dataset repaint.
    if (dataSet_ != nullptr) dataSet_->DataEvent(vcl::deLayoutChange);
}

TFelder* TSpaltwerk::CurrentFelder() {
    if (currentFelder_ == nullptr || main_ == nullptr) return nullptr;
    if (!main_->Holds(currentFelder_, felderSerial_)) {
        // Destroyed or renamed: the entry now under the key takes its place.
        currentFelder_ = main_->FindFelder(felderKey_.FormName, felderKey_.DataSetName, felderKey_.Tag);
        felderSerial_ = main_->SerialOf(currentFelder_);
    }
    return currentFelder_;
}

// ---- Colouring ---------------------------------------------------------------------------

vcl::TColor TSpaltwerk::RuleColour(const TFeld& rule, std::size_t slot, const vcl::TField& field,
                                   vcl::TColor otherwise, TMoment& now) {
    try {
        return RuleHolds(rule, ruleValues_[slot], field, now) ? rule.Color : otherwise;
    } catch (const vcl::EConvertError&) {
        return otherwise;  // a stored value that is no value of the field's type: no rule holds
    } catch (const vcl::EOverflow&) {
        return otherwise;
    }
}

std::bitset<256> TSpaltwerk::RuledPositions() {
    std::bitset<256> ruled;
    if (main_ == nullptr) return ruled;
    EnsureColorTable();
    if (!TableFieldsInPlace()) RebuildColorTable();
    for (std::size_t slot = 0; slot < colorTable_.size(); ++slot)
        if (colorTable_[slot] != nullptr && colorTable_[slot]->Function != cfFalse) ruled.set(slot);
    return ruled;
}

bool TSpaltwerk::TableFieldsInPlace() const {
    const int count = dataSet_ != nullptr ? dataSet_->FieldCount() : 0;
    for (std::size_t slot = 0; slot < tableFields_.size(); ++slot)
        if (tableFields_[slot] != (static_cast<int>(slot) < count ? dataSet_->Fields(static_cast<int>(slot)) : nullptr))
            return false;
    return true;
}

vcl::TColor TSpaltwerk::COLOR(vcl::TField* Field, vcl::TDBGrid* Grid) {
    TMoment now;  // a cell on its own: the clock is read when a rule needs it
    return COLOR(Field, Grid, now);
}

void TSpaltwerk::RebuildColorTable() {
    colorTable_.fill(nullptr);
    tableFields_.fill(nullptr);
    const int count = dataSet_ != nullptr ? dataSet_->FieldCount() : 0;
    for (int position = 0; position < count && position < static_cast<int>(tableFields_.size()); ++position)
        tableFields_[static_cast<std::size_t>(position)] = dataSet_->Fields(position);
    TFelder* entry = CurrentFelder();
    if (entry != nullptr && count > 0) {
        // Each rule goes to the place where its field stands now; settings after the 256th
        // and fields from position 256 on take no part.
        const TFieldsBySetting fields(*dataSet_);
        std::size_t considered = 0;
        for (TFeld& feld : entry->Fields) {
            if (considered++ == colorTable_.size()) break;
            const vcl::TField* field = fields.Find(feld.FieldName());
            if (field == nullptr || field->Index() < 0 || field->Index() >= static_cast<int>(colorTable_.size()))
                continue;
            const auto slot = static_cast<std::size_t>(field->Index());
            if (colorTable_[slot] != nullptr) continue;  // a name is taken once
            ReadRuleValue(ruleValues_[slot], feld.Value());
            colorTable_[slot] = &feld;
        }
    }
    tableGeneration_ = main_->Generation();
    ColorOn = true;
}

TSettingsKey TSpaltwerk::SettingsKey() const {
    return dataSet_ == nullptr ? TSettingsKey{} : SettingsKeyOf(*dataSet_);
}

TSpaltwerk::TKind TSpaltwerk::Kind() const noexcept {
    if (dynamic_cast<const vcl::TQuery*>(dataSet_) != nullptr) return TKind::Query;
    if (dynamic_cast<const vcl::TTable*>(dataSet_) != nullptr) return TKind::Table;
    return TKind::None;
}

// ---- The three handlers -----------------------------------------------------------------

bool TSpaltwerk::FocusIsOnAnotherBinding() const {
    if (keyForm_ == nullptr) return false;
    const auto* grid = dynamic_cast<const vcl::TDBGrid*>(keyForm_->ActiveControl());
    const vcl::TDataSet* shown = grid != nullptr ? grid->DataSet() : nullptr;
    if (shown == nullptr || shown == dataSet_) return false;
    for (int i = 0; i < keyForm_->ComponentCount(); ++i) {
        const auto* other = dynamic_cast<const TSpaltwerk*>(keyForm_->Components(i));
        if (other != nullptr && other != this && other->dataSet_ == shown) return true;
    }
    return false;
}

void TSpaltwerk::OnKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift) {
    if (!CallKept(OldKeyDown, this, Sender, Key, Shift)) return;
    // The key as the kept handler left it: it may have swallowed the stroke.
    const bool hotKey = Key == vcl::VK_F9 && Shift.Contains(vcl::ssShift) && Shift.Contains(vcl::ssAlt) &&
                        Shift.Contains(vcl::ssCtrl);
    if (!hotKey || main_ == nullptr || main_->Status != fsWORK || Kind() == TKind::None) return;
    if (FocusIsOnAnotherBinding()) return;  // that binding opens the editor on its dataset
    const TSettingsKey key = SettingsKey();
    OpenEditor(main_->FindFelder(key.FormName, key.DataSetName, key.Tag));
}

void TSpaltwerk::AfterOpen(vcl::TDataSet* DataSet) {
    if (!CallKept(OldAfterOpen, this, DataSet)) return;
    if (dataSet_ == nullptr) return;
    if (main_ == nullptr) MakeActive();
    if (main_ != nullptr && main_->Status == fsWORK && Kind() != TKind::None) Apply();
    SetColorOff();
}

void TSpaltwerk::BeforeClose(vcl::TDataSet* DataSet) {
    // First, in every status: the entry may be deleted below or by another binding.
    currentFelder_ = nullptr;
    if (!CallKept(OldBeforeClose, this, DataSet)) return;
    if (dataSet_ == nullptr) return;
    if (main_ == nullptr) MakeActive();
    if (main_ != nullptr && main_->Status == fsLEARN && Kind() != TKind::None) Learn();
    SetColorOff();
}

// ---- Applying and learning --------------------------------------------------------------

void TSpaltwerk::Apply() {
    const TSettingsKey key = SettingsKey();
    TFelder* entry = main_->FindFelder(key.FormName, key.DataSetName, key.Tag);
    currentFelder_ = entry;
    felderSerial_ = main_->SerialOf(entry);
    felderKey_ = key;
    ColorOn = false;

    // A missing entry never fits: 0 fields against 1 applied.
    int fieldCount = 0;
    int applied = 1;
    if (entry != nullptr) {
        fieldCount = dataSet_->FieldCount();
        applied = 0;
        // Hide everything first: a field the entry does not name stays hidden.
        for (int i = 0; i < fieldCount; ++i) dataSet_->Fields(i)->SetVisible(false);
        for (const TFeld& feld : entry->Fields) {
            vcl::TField* field = FieldOfSetting(*dataSet_, feld.FieldName());
            if (field == nullptr) continue;
            ++applied;
            ApplyField(*field, feld);
        }
    }
    if (fieldCount == applied || !(main_->AutoEdit || main_->AutoLearn)) return;
    if (entry == nullptr) entry = main_->FELDER_ADD(NewFelder(key));  // null when the store rejects it
    if (main_->AutoEdit) OpenEditor(entry);
}

void TSpaltwerk::Learn() {
    const TSettingsKey key = SettingsKey();
    TFelder* old = main_->FindFelder(key.FormName, key.DataSetName, key.Tag);
    const TColourRules rules = old != nullptr ? RulesOf(*old) : TColourRules{};
    main_->DeleteFelder(old);
    TFelder* entry = main_->FELDER_ADD(NewFelder(key));
    // A rejected entry (its cut names equal a stored one) would discard every field too.
    if (entry == nullptr) return;
    for (int i = 0; i < dataSet_->FieldCount(); ++i) {
        TFeld learnt = SettingsOfField(*dataSet_->Fields(i));
        KeepRule(rules, learnt);
        main_->FELD_ADD(entry, std::make_unique<TFeld>(std::move(learnt)));
    }
}

void TSpaltwerk::OpenEditor(TFelder* entry) {
    if (main_ == nullptr || main_->Editor == nullptr) return;
    if (auto* query = dynamic_cast<vcl::TQuery*>(dataSet_))
        main_->Editor->EDIT(query, entry);
    else if (auto* table = dynamic_cast<vcl::TTable*>(dataSet_))
        main_->Editor->EDITT(table, entry);
}

// ---- Hearing what goes away -------------------------------------------------------------

void TSpaltwerk::Watch(vcl::TComponent* component) {
    if (component != nullptr) FreeNotification(component);
}

void TSpaltwerk::WatchBindingIn(const vcl::TDataSetNotifyEvent& slot) {
    Watch(OwnerIn<BindingAfterOpenHandler>(slot));
    Watch(OwnerIn<BindingBeforeCloseHandler>(slot));
}

void TSpaltwerk::WatchBindingIn(const vcl::TKeyEvent& slot) { Watch(OwnerIn<BindingKeyHandler>(slot)); }

void TSpaltwerk::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    if (operation != vcl::TOperation::opRemove) return;
    if (component == dataSet_) ForgetDataSet();
    if (component == keyForm_) {
        keyForm_ = nullptr;
        OldKeyDown = nullptr;
    }
    if (component == main_) ForgetMain();
    SpliceOut<BindingAfterOpenHandler>(OldAfterOpen, component, &TSpaltwerk::OldAfterOpen, this);
    SpliceOut<BindingBeforeCloseHandler>(OldBeforeClose, component, &TSpaltwerk::OldBeforeClose, this);
    SpliceOut<BindingKeyHandler>(OldKeyDown, component, &TSpaltwerk::OldKeyDown, this);
}

void TSpaltwerk::ForgetDataSet() {
    // The kept handlers belonged to the dataset's slots; they go with it.
    dataSet_ = nullptr;
    OldAfterOpen = nullptr;
    OldBeforeClose = nullptr;
    currentFelder_ = nullptr;
    ColorOn = false;
}

void TSpaltwerk::ForgetMain() {
    // The entries went with the store; the next open or close searches again.
    main_ = nullptr;
    currentFelder_ = nullptr;
    colorTable_.fill(nullptr);
    ColorOn = false;
}

}  // namespace spaltwerk
