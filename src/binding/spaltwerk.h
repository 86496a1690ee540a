// The binding of one dataset to the settings store: it chains the dataset's open and close
// events and its form's key event, applies the stored settings when the dataset opens,
// learns them when it closes, and opens the editor on the hot key.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "store/fixed_string.h"
#include "store/main_spaltwerk.h"
#include "store/records.h"
#include "store/settings_key.h"
#include "vcl/classes.h"
#include "db/db.h"
#include "vcl/dbgrids.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/sysutils.h"

namespace vcl {
class TDBGrid;
}

namespace spaltwerk {

class TMainSpaltwerk;
class TSpaltwerk;
struct TFelder;
struct TFeld;

// The current moment, read from the clock the first time it is asked for and kept from
// then on: the cells of one paint compare with one moment.
class TMoment {
public:
    vcl::TDateTime Get();
    // The next Get reads the clock again.
    void Forget() noexcept { taken_ = false; }

private:
    vcl::TDateTime value_ = 0;
    bool taken_ = false;
};

// A colour rule's comparison value, read once for each kind of field it may meet, with the
// text it was read from: a rule whose Value was changed in place is read again.
struct TRuleValue {
    String20 Text;
    double Number = 0;
    bool Flag = false;
    bool HasMoment = false;  // false: the rule compares with the current moment
    vcl::TDateTime Moment = 0;
    // Moment as the text of its day ("YYYY-MM-DD", with a closing zero) and the time
    // within that day, for dates stored as text; HasDay false when it has no such text.
    bool HasDay = false;
    std::array<char, 11> Day{};
    double TimeOfDay = 0;
};

// The handlers a binding installs. Each is a small type of its own, so that
// `slot.target<BindingKeyHandler>()` tells whether a slot still holds a binding's handler,
// and whose.
struct BindingAfterOpenHandler {
    TSpaltwerk* self;
    void operator()(vcl::TDataSet* DataSet) const;
};
struct BindingBeforeCloseHandler {
    TSpaltwerk* self;
    void operator()(vcl::TDataSet* DataSet) const;
};
struct BindingKeyHandler {
    TSpaltwerk* self;
    void operator()(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift) const;
};

class TSpaltwerk : public vcl::TComponent {
public:
    // Searches the store at once (MakeActive).
    explicit TSpaltwerk(vcl::TComponent* owner);
    // Tells the editor to forget the dataset, and gives the dataset and the form back the
    // handlers they had, where their slots still hold this binding's handlers.
    ~TSpaltwerk() override;

    // Whether a store is known. Cleared again when that store goes away, so that the next
    // open or close searches anew.
    bool IsActive() const noexcept { return main_ != nullptr; }
    TMainSpaltwerk* Main() const noexcept { return main_; }

    vcl::TDataSet* DataSet() const noexcept { return dataSet_; }
    // Gives the old dataset its handlers back, takes over the new one's AfterOpen and
    // BeforeClose, and (again) the owner form's OnKeyDown. Null leaves the binding without
    // a dataset.
    void SetDataSet(vcl::TDataSet* Value);

    // The handlers found in the slots when the binding took them over; called first.
    vcl::TDataSetNotifyEvent OldAfterOpen;
    vcl::TDataSetNotifyEvent OldBeforeClose;
    vcl::TKeyEvent OldKeyDown;

    // False makes the binding rebuild its colour table before it answers the next cell.
    bool ColorOn = false;
    void SetColorOff();
    // The colour rules by field position, as last built: entry n is the rule of the field
    // that stood at position n then, found by its name among the first 256 settings.
    const std::array<TFeld*, 256>& ColorTable() const noexcept { return colorTable_; }

    // The entry applied at the last open, or null. It stays the source of the colour rules
    // while the store holds it, whatever names or tag the dataset takes meanwhile. Only
    // when the store has destroyed it is the entry that now holds its key taken instead,
    // so a freed entry is never handed out.
    TFelder* CurrentFelder();

    // Searches the forms of the application object for the store; the last one found wins.
    void MakeActive();

    // The handler in the owner form's OnKeyDown: the hot key Ctrl+Alt+Shift+F9 opens the
    // editor for the dataset while the store works.
    void OnKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
    // Whether the focused control of the form is a grid showing the dataset of another
    // binding: when several answer the hot key, the one whose grid has the focus wins.
    bool FocusIsOnAnotherBinding() const;
    // The handler in the dataset's AfterOpen: applies the stored settings in fsWORK.
    void AfterOpen(vcl::TDataSet* DataSet);
    // The handler in the dataset's BeforeClose: learns the settings in fsLEARN.
    void BeforeClose(vcl::TDataSet* DataSet);

    // The colour of the field's cell in the row being drawn: the rule's colour when the
    // field's own rule (the setting of its name in CurrentFelder) holds for the field's
    // value, else the grid's FixedColor. Called once per painted cell: one table lookup by
    // the field's position, the table rebuilt only after SetColorOff, when the dataset's
    // fields moved or when the store deleted or replaced entries.
    vcl::TColor COLOR(vcl::TField* Field, vcl::TDBGrid* Grid);
    // As COLOR, for the cells of one paint: a date rule that compares with the current
    // moment takes it from `now`, once per paint instead of once per cell.
    // Inline: it runs for every painted cell, and most cells end at a field without a rule.
    vcl::TColor COLOR(vcl::TField* Field, vcl::TDBGrid* Grid, TMoment& now) {
        if (Grid == nullptr) return kNoColour;
        const vcl::TColor result = Grid->FixedColor();
        if (Field == nullptr || main_ == nullptr) return result;
        const int index = Field->Index();
        if (index < 0 || index >= static_cast<int>(colorTable_.size())) return result;
        const auto slot = static_cast<std::size_t>(index);
        if (!ColorTableFits(*Field, slot)) return result;
        const TFeld* rule = colorTable_[slot];
        if (rule == nullptr || rule->Function == cfFalse) return result;
        return RuleColour(*rule, slot, *Field, result, now);
    }

    // The field positions whose rule is in force (a condition other than cfFalse), the
    // colour table brought up to date first. A paint asks once for its cells.
    std::bitset<256> RuledPositions();

    // The key formed afresh from the bound dataset (empty without one).
    TSettingsKey SettingsKey() const;

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    // Which kind of dataset the binding serves: only queries and tables are configured.
    enum class TKind { None, Query, Table };
    TKind Kind() const noexcept;

    static constexpr vcl::TColor kNoColour = -1;
    // The colour of a cell whose field has a rule: the rule's when it holds.
    vcl::TColor RuleColour(const TFeld& rule, std::size_t slot, const vcl::TField& field, vcl::TColor otherwise,
                           TMoment& now);
    // The table points into the store's records: rebuilt when they may have been freed.
    void EnsureColorTable() {
        if (!ColorOn || main_->Generation() != tableGeneration_) RebuildColorTable();
    }
    // Whether the table's entry `slot` is the rule of this field, rebuilt first if needed.
    // A field that stands elsewhere than when the table was built (a move whose data event
    // is still held back) rebuilds it; a field of another dataset has no rule here.
    bool ColorTableFits(const vcl::TField& field, std::size_t slot) {
        EnsureColorTable();
        if (tableFields_[slot] == &field) [[likely]]
            return true;
        if (field.DataSet() != dataSet_) return false;
        RebuildColorTable();
        return tableFields_[slot] == &field;
    }
    void RebuildColorTable();
    // Whether the table was built for the fields standing where they stand now.
    bool TableFieldsInPlace() const;
    void Apply();
    void Learn();
    void OpenEditor(TFelder* entry);

    void Watch(vcl::TComponent* component);
    // Links the layout listener to the dataset (or to none).
    void HearLayoutOf(vcl::TDataSet* dataSet);
    void WatchBindingIn(const vcl::TDataSetNotifyEvent& slot);
    void WatchBindingIn(const vcl::TKeyEvent& slot);
    void ForgetDataSet();
    void ForgetMain();

    TMainSpaltwerk* main_ = nullptr;
    vcl::TDataSet* dataSet_ = nullptr;
    vcl::TForm* keyForm_ = nullptr;  // the form whose OnKeyDown this binding took over
    // The entry applied at open, with its serial in the store and the key it was found
    // under: once the store no longer holds that very entry, the entry now under the key
    // takes its place.
    TFelder* currentFelder_ = nullptr;
    std::uint64_t felderSerial_ = 0;
    TSettingsKey felderKey_;
    std::array<TFeld*, 256> colorTable_{};
    std::array<const vcl::TField*, 256> tableFields_{};  // the field at each position when it was built
    std::array<TRuleValue, 256> ruleValues_{};  // the comparison values of colorTable_'s rules
    std::uint64_t tableGeneration_ = 0;  // the store's generation when colorTable_ was built

    // Hears the dataset's data events: when its fields move (or it opens or closes), the
    // table is out of date.
    class TLayoutListener final : public vcl::TDataAware {
    public:
        explicit TLayoutListener(TSpaltwerk& binding) : binding_(binding) {}
        void DataChanged(vcl::TDataEvent event) override {
            if (event != vcl::deDataSetScroll) binding_.ColorOn = false;
        }

    private:
        TSpaltwerk& binding_;
    };
    TLayoutListener layoutListener_{*this};
    std::unique_ptr<vcl::TDataSource> layoutSource_;  // links the listener to the dataset
};

}  // namespace spaltwerk
