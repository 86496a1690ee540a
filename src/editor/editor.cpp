/*
 * Keeps the list of datasets the field editor was opened for, each as an owned TMerken record that
 * pairs a query or table with its settings entry and that entry's serial, and it drives the one
 * editor window. Opening finds or adds a record, re-follows every record's entry to the store's
 * current one, fills the window's table box with the records' keys and has refresh_query rebuild
 * the field list. Records and the window are children of the controller. Datasets are watched
 * through free notifications, so Notification and DataSetGone drop the records of a dataset that
 * is destroyed. The window's Busy flag is raised around every fill so its change handlers do not
 * write back what is being shown.
 */
#include "editor/editor.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "editor/editor_window.h"
#include "store/field_masks.h"
#include "store/main_spaltwerk.h"
#include "db/dbtables.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"

namespace spaltwerk {

// A dataset named "Grid" owned by a component named "Orders" gives "Orders.Grid". A null dataset
// gives an empty string.
std::string DataSetKey(const vcl::TComponent* dataset) {
    if (dataset == nullptr) return {};
    const vcl::TComponent* owner = dataset->Owner();
    return owner != nullptr ? owner->Name() + "." + dataset->Name() : dataset->Name();
}

// Table is looked at first, so a record with both set is keyed and watched by its table.
vcl::TDataSet* TMerken::DataSet() const noexcept {
    if (Table != nullptr) return Table;
    return Query;
}

std::string TMerken::Key() const { return DataSetKey(DataSet()); }

TMerken::~TMerken() = default;

// ---- Controller ---------------------------------------------------------------------

TEditor::TEditor(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TEditor::~TEditor() {
    // The window and the records went in the destroy path, while the list that names them
    // still existed; being owned, they left without notices back to the controller.
    form_ = nullptr;
    merken_.clear();
}

// Null when the owner is not a TMainSpaltwerk; the store lookups below then fall back as each one
// describes.
TMainSpaltwerk* TEditor::Main() const noexcept { return dynamic_cast<TMainSpaltwerk*>(Owner()); }

void TEditor::EDIT(vcl::TQuery* query, TFelder* felder) {
    if (query != nullptr) Open(query, nullptr, felder);
}

void TEditor::EDITT(vcl::TTable* table, TFelder* felder) {
    if (table != nullptr) Open(nullptr, table, felder);
}

void TEditor::OUT(vcl::TQuery* query) { Forget(query, nullptr); }

void TEditor::OUTT(vcl::TTable* table) { Forget(nullptr, table); }

void TEditor::Open(vcl::TQuery* query, vcl::TTable* table, TFelder* felder) {
    if (felder == nullptr) return;
    try {
        if (form_ == nullptr) form_ = new TMainSpaltwerkEdtior(this);
        TMainSpaltwerkEdtior& window = *form_;
        // Busy stays raised while the table box is filled, because setting its text would
        // otherwise run ComboBox4Change and refresh the list too early. It is lowered again before
        // refresh_query, which does nothing while Busy is set.
        window.Busy = true;
        // Runs before the lookup, so a record whose entry the store replaced is matched under its
        // current entry and is not added a second time.
        FollowEntries();
        TMerken* record = FindOrAddRecord(query, table, felder);
        // Taken before the window changes dataset, so that at the end it can be released if
        // nothing else uses it.
        vcl::TDataSet* previous = window.DataSet();
        window.Editor = this;
        window.Felder = felder;
        window.FelderSerial = record->Serial;
        if (query != nullptr)
            window.Query = query;
        else
            window.Table = table;
        FillTableBox(record->Key());
        window.Busy = false;
        refresh_query(record->Key());
        window.SetCaption("Tabulon ");
        window.Show();
        // Selecting the first field and then calling ComboBox1Change fills the property rows for
        // that field.
        if (window.ListBox1->Items.Count() > 0) window.ListBox1->SetItemIndex(0);
        window.ComboBox1Change(&window);
        window.Busy = false;
        if (previous != window.DataSet()) ReleaseIfUnused(previous);
    } catch (...) {
        // Opening the editor never disturbs the caller. What was done stays done, but the
        // window must not stay deaf to the user's edits.
        if (form_ != nullptr) form_->Busy = false;
    }
}

// A record matches only on the same dataset and the same entry pointer, so the same dataset with
// another entry gets a second record. The new record is owned by the controller as a component:
// release() hands it to that ownership, and the list keeps only a pointer.
TMerken* TEditor::FindOrAddRecord(vcl::TQuery* query, vcl::TTable* table, TFelder* felder) {
    for (TMerken* record : merken_) {
        const bool sameDataSet = query != nullptr ? record->Query == query : record->Table == table;
        if (sameDataSet && record->Felder == felder) return record;
    }
    auto record = std::make_unique<TMerken>(this);
    record->Query = query;
    record->Table = table;
    record->Felder = felder;
    record->Serial = SerialOf(felder);
    merken_.push_back(record.get());
    FreeNotification(record->DataSet());  // a dataset that goes away takes its records along
    return record.release();
}

// Setting the box's text runs its change handler, so every caller holds Busy around this.
void TEditor::FillTableBox(const std::string& text) {
    vcl::TComboBox& box = *form_->ComboBox4;
    box.Items.Clear();
    for (const TMerken* record : merken_) box.Items.Add(record->Key());
    box.SetText(text);
}

// ---- Following replaced entries -----------------------------------------------------

std::uint64_t TEditor::SerialOf(const TFelder* felder) const noexcept {
    const TMainSpaltwerk* main = Main();
    return main != nullptr ? main->SerialOf(felder) : 0;
}

TFelder* TEditor::Follow(TFelder* felder, std::uint64_t& serial, const vcl::TDataSet* dataset) const {
    // An entry the store never held is the caller's own; the store cannot vouch for it.
    if (felder == nullptr || serial == 0) return felder;
    const TMainSpaltwerk* main = Main();
    if (main == nullptr) return nullptr;
    if (main->Holds(felder, serial)) return felder;
    if (dataset == nullptr) return nullptr;
    const TSettingsKey key = SettingsKeyOf(*dataset);
    TFelder* found = main->FindFelder(key.FormName, key.DataSetName, key.Tag);
    if (found != nullptr) serial = main->SerialOf(found);
    return found;
}

// An entry Follow finds is returned as it is. Only when Follow gives null is a new entry added
// under the dataset's key, and a FELDER_ADD that returns null falls through to the error.
TFelder* TEditor::EntryForSave(TFelder* felder, std::uint64_t& serial, const vcl::TDataSet* dataset) {
    if (TFelder* found = Follow(felder, serial, dataset)) return found;
    TMainSpaltwerk* main = Main();
    if (main != nullptr && dataset != nullptr) {
        if (TFelder* added = main->FELDER_ADD(NewFelder(SettingsKeyOf(*dataset)))) {
            serial = main->SerialOf(added);
            return added;
        }
    }
    throw vcl::EDatabaseError("Einstellungen f\xFCr " + DataSetKey(dataset) + " nicht gefunden !");
}

void TEditor::FollowEntries() {
    std::vector<TMerken*> dropped;
    std::vector<const TMerken*> kept;
    for (TMerken* record : merken_) {
        record->Felder = Follow(record->Felder, record->Serial, record->DataSet());
        // Records are compared in list order, so of two that now name the same dataset and entry,
        // the first one stays and the later one is dropped.
        const bool repeats = std::any_of(kept.begin(), kept.end(), [&](const TMerken* earlier) {
            return earlier->Query == record->Query && earlier->Table == record->Table &&
                   earlier->Felder == record->Felder;
        });
        if (record->Felder == nullptr || repeats)
            dropped.push_back(record);
        else
            kept.push_back(record);
    }
    // With nothing dropped, the table box stays as it was.
    if (dropped.empty()) return;
    RemoveRecords(dropped);
    if (form_ != nullptr) {  // the table box lists only what can still be shown
        TBusyScope busy(form_->Busy);
        // The box keeps its current text, so the key on show survives the refill.
        FillTableBox(form_->ComboBox4->Text());
    }
}

// ---- Forgetting datasets ------------------------------------------------------------

void TEditor::Forget(vcl::TQuery* query, vcl::TTable* table) {
    // The window is closed even when no record matches or both arguments are null.
    if (form_ != nullptr) form_->Close();
    // Without a dataset there is nothing to forget: a null Query is what every table's
    // record holds.
    if (query == nullptr && table == nullptr) return;
    std::vector<TMerken*> gone;
    for (TMerken* record : merken_)
        if (query != nullptr ? record->Query == query : record->Table == table) gone.push_back(record);
    RemoveRecords(gone);
}

// Each record's dataset is noted before the record is deleted, since the record is gone
// afterwards. The datasets are released only after all the deletions, when the list no longer
// names any of the removed records.
void TEditor::RemoveRecords(const std::vector<TMerken*>& records) {
    std::vector<vcl::TDataSet*> datasets;
    for (TMerken* record : records) {
        std::erase(merken_, record);
        datasets.push_back(record->DataSet());
        delete record;
    }
    for (vcl::TDataSet* dataset : datasets) ReleaseIfUnused(dataset);
}

void TEditor::ReleaseIfUnused(vcl::TDataSet* dataset) {
    // While the controller itself is being destroyed, notifications are left as they are.
    if (dataset == nullptr || Destroying()) return;
    const bool used = std::any_of(merken_.begin(), merken_.end(),
                                  [&](const TMerken* record) { return record->DataSet() == dataset; });
    const bool shown = form_ != nullptr && (form_->Query == dataset || form_->Table == dataset);
    if (!used && !shown) RemoveFreeNotification(dataset);
}

// Three kinds of component can leave: the window, one of the controller's own records, or a
// watched dataset. The window is owned by the controller too, so it must be tested first.
void TEditor::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    if (operation != vcl::TOperation::opRemove) return;
    if (component == form_) {
        form_ = nullptr;
    } else if (component->Owner() == this) {
        // A record destroyed elsewhere is only unlinked here, not deleted again.
        std::erase_if(merken_, [&](const TMerken* record) { return record == component; });
    } else {
        DataSetGone(component);
    }
}

// The records are deleted here, but the dataset's free notification is not released, since that
// dataset is already going.
void TEditor::DataSetGone(const vcl::TComponent* dataset) {
    std::vector<TMerken*> gone;
    for (TMerken* record : merken_)
        if (record->DataSet() == dataset) gone.push_back(record);
    for (TMerken* record : gone) {
        std::erase(merken_, record);
        delete record;
    }
    if (form_ == nullptr) return;
    const bool shown = form_->Query == dataset || form_->Table == dataset;
    if (shown) form_->ForgetDataSet(dataset);
    // The table box is refilled when the window showed the dataset or when records went with it.
    if (shown || !gone.empty()) {
        TBusyScope busy(form_->Busy);
        FillTableBox(form_->ComboBox4->Text());
    }
}

// ---- The field list -----------------------------------------------------------------

void TEditor::refresh_query(const std::string& Key) {
    TMainSpaltwerkEdtior* window = form_;
    // Busy guards against re-entry from the change handlers this fill fires, and it is held for
    // the whole rebuild.
    if (window == nullptr || window->Busy) return;
    TBusyScope busy(window->Busy);
    FollowEntries();  // never read an entry the store has destroyed

    const std::string wanted = vcl::UpperCase(Key);
    const TMerken* found = nullptr;
    for (const TMerken* record : merken_)
        if (vcl::UpperCase(record->Key()) == wanted) found = record;  // the last one wins
    window->ListBox1->Items.Clear();
    // An unknown key empties the field list but leaves the window pointing at its earlier dataset.
    if (found == nullptr) return;

    vcl::TDataSet* previous = window->DataSet();
    window->Query = found->Query;
    window->Table = found->Table;
    window->Felder = found->Felder;
    window->FelderSerial = found->Serial;
    window->WorkFields.clear();

    // The stored settings by the field they name; of several for one field the last wins.
    vcl::TDataSet& dataset = *found->DataSet();
    const TFieldsBySetting fields(dataset);
    // The map is assigned in list order, so a later setting for the same field overwrites an
    // earlier one.
    std::unordered_map<const vcl::TField*, const TFeld*> stored;
    for (const TFeld& setting : found->Felder->Fields)
        if (const vcl::TField* field = fields.Find(setting.FieldName())) stored[field] = &setting;

    // The working list follows the dataset's field order, one record per field. A field takes its
    // stored settings when there are any, and otherwise settings made from the live field, so
    // fields without a saved entry still appear.
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        const vcl::TField& field = *dataset.Fields(i);
        TFeld record = SettingsOfField(field);
        if (const auto match = stored.find(&field); match != stored.end()) record = *match->second;
        window->WorkFields.push_back(record);
        window->ListBox1->Items.Add(std::string(record.FieldName()));
    }
    if (previous != window->DataSet()) ReleaseIfUnused(previous);
}

}  // namespace spaltwerk
