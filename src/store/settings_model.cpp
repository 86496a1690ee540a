#include "store/settings_model.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "vcl/sysutils.h"

namespace spaltwerk {

namespace {
// Upper-cases a stored text where it holds a letter a to z; most names hold none.
template <std::size_t N>
void UpperInPlace(FixedString<N>& text) {
    const std::string_view view = text.view();
    if (std::none_of(view.begin(), view.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return;
    text = vcl::UpperCase(view);
}

std::uint64_t NameHash(std::string_view name) noexcept { return std::hash<std::string_view>()(name); }

std::string KeyText(const TFelder& entry) {
    return vcl::EscapeForMessage(entry.FormName.view()) + "." + vcl::EscapeForMessage(entry.DataSetName.view()) +
           " (Tag " + std::to_string(entry.Tag.get()) + ")";
}
}  // namespace

TSettingsModel::~TSettingsModel() { Clear(); }

std::size_t TSettingsModel::TKeyHash::operator()(const TKey& key) const noexcept {
    const std::hash<std::string_view> text;
    std::size_t h = text(key.DataSetName.view());
    h = h * 31 + text(key.FormName.view());
    return h * 31 + std::hash<int>()(key.Tag);
}

void TSettingsModel::Insert(std::unique_ptr<TFelder> entry, bool atHead) {
    TFelder* raw = entry.get();
    const auto [slot, added] = byKey_.try_emplace(KeyOf(*raw), raw);
    (void)added;
    try {
        const auto where = atHead ? felder_.begin() : felder_.end();
        const auto position = felder_.insert(where, std::move(entry));
        try {
            positions_.emplace(raw, position);
        } catch (...) {
            felder_.erase(position);
            throw;
        }
    } catch (...) {
        byKey_.erase(slot);
        throw;
    }
    raw->model_ = this;
}

TFelder* TSettingsModel::FELDER_ADD(std::unique_ptr<TFelder> entry) {
    if (!entry) return nullptr;
    entry->DataSetName = vcl::UpperCase(entry->DataSetName.view());
    entry->FormName = vcl::UpperCase(entry->FormName.view());
    if (byKey_.contains(KeyOf(*entry))) return nullptr;  // a duplicate: destroyed with the unique_ptr
    TFelder* raw = entry.get();
    Insert(std::move(entry), true);
    return raw;
}

TFeld* TSettingsModel::FELD_ADD(TFelder* entry, std::unique_ptr<TFeld> field) {
    if (!field) return nullptr;
    return FELD_ADD(entry, std::move(*field));  // the record itself goes with the unique_ptr
}

void TSettingsModel::TFieldIndex::Clear() noexcept {
    std::fill(slots.begin(), slots.end(), 0);
    used = 0;
}

void TSettingsModel::TFieldIndex::Add(std::uint64_t hash) {
    if (hash == 0) hash = 1;  // 0 marks a free slot
    if ((used + 1) * 2 > slots.size()) {  // at most half full: probes stay short
        std::vector<std::uint64_t> old(std::max<std::size_t>(64, slots.size() * 2), 0);
        old.swap(slots);
        used = 0;
        for (const std::uint64_t h : old)
            if (h != 0) Add(h);
    }
    const std::size_t mask = slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots[at] != 0) {
        if (slots[at] == hash) return;
        at = (at + 1) & mask;
    }
    slots[at] = hash;
    ++used;
}

bool TSettingsModel::TFieldIndex::Contains(std::uint64_t hash) const noexcept {
    if (slots.empty()) return false;
    if (hash == 0) hash = 1;
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask; slots[at] != 0; at = (at + 1) & mask)
        if (slots[at] == hash) return true;
    return false;
}

TSettingsModel::TFieldIndex& TSettingsModel::IndexOf(const TFelder& entry) {
    if (lastIndexed_ != &entry) {
        lastIndex_ = &fieldIndexes_[&entry];  // node-based: the address stays until erased
        lastIndexed_ = &entry;
    }
    return *lastIndex_;
}

void TSettingsModel::ForgetIndex(const TFelder* entry) noexcept {
    if (entry == nullptr || entry == lastIndexed_) {
        lastIndexed_ = nullptr;
        lastIndex_ = nullptr;
    }
    if (entry != nullptr) fieldIndexes_.erase(entry);
}

bool TSettingsModel::HasFieldNamed(TFelder& entry, std::string_view name) {
    if (entry.Fields.size() < kIndexedFrom) {
        // Names of one dataset often share their beginning: the last byte tells most apart.
        for (const TFeld& stored : entry.Fields) {
            const std::string_view other = stored.FieldName.view();
            if (other.size() == name.size() && (name.empty() || other.back() == name.back()) && other == name) return true;
        }
        return false;
    }
    TFieldIndex& index = IndexOf(entry);
    const bool fresh = index.size == entry.Fields.size() && index.last == &entry.Fields.back() &&
                       index.generation == generation_;
    if (!fresh) {
        index.Clear();
        for (const TFeld& stored : entry.Fields) index.Add(NameHash(stored.FieldName));
        index.size = entry.Fields.size();
        index.last = &entry.Fields.back();
        index.generation = generation_;
    }
    if (!index.Contains(NameHash(name))) return false;
    for (const TFeld& stored : entry.Fields)  // a hash matched: make sure
        if (stored.FieldName == name) return true;
    return false;
}

void TSettingsModel::NoteField(TFelder& entry) {
    if (entry.Fields.size() <= kIndexedFrom) return;  // no index yet: built when first needed
    TFieldIndex& index = IndexOf(entry);
    if (index.size + 1 != entry.Fields.size() || index.generation != generation_) return;  // rebuilt when next asked
    index.Add(NameHash(entry.Fields.back().FieldName));
    index.size = entry.Fields.size();
    index.last = &entry.Fields.back();
}

TFeld* TSettingsModel::FELD_ADD(TFelder* entry, TFeld&& field) {
    if (entry == nullptr) return nullptr;
    // The name as handed in: a lower-case letter never matches the upper-case stored names.
    if (HasFieldNamed(*entry, field.FieldName)) return nullptr;
    UpperInPlace(field.FieldName);
    if (entry->Fields.empty()) {
        field.Index = 0;
    } else {
        const int last = entry->Fields.back().Index;
        field.Index = last == INT_MAX ? INT_MAX : last + 1;
    }
    entry->Fields.push_back(std::move(field));
    NoteField(*entry);
    return &entry->Fields.back();
}

TFelder* TSettingsModel::FindFelder(std::string_view FormName, std::string_view DataSetName, int Tag) const {
    // Stored names are cut to their capacity; a longer name can never equal one.
    if (FormName.size() > String30::Capacity || DataSetName.size() > String30::Capacity) return nullptr;
    const auto found = byKey_.find(TKey{vcl::UpperCase(DataSetName), Tag, vcl::UpperCase(FormName)});
    return found == byKey_.end() ? nullptr : found->second;
}

void TSettingsModel::DeleteFelder(TFelder* entry) {
    const auto position = positions_.find(entry);
    if (position == positions_.end()) return;
    dropped_.insert(KeyOf(*entry));
    byKey_.erase(KeyOf(*entry));
    ForgetIndex(entry);
    felder_.erase(position->second);
    positions_.erase(position);
    ++generation_;
}

void TSettingsModel::Clear() noexcept {
    byKey_.clear();
    positions_.clear();
    fieldIndexes_.clear();
    ForgetIndex(nullptr);
    felder_.clear();
    ++generation_;
}

void TSettingsModel::Rekey(TFelder& entry, void (*apply)(void*), void* context) {
    const TKey before = KeyOf(entry);
    apply(context);
    // Stored names are upper-case, whoever renames them.
    entry.DataSetName.value_ = vcl::UpperCase(entry.DataSetName.view());
    entry.FormName.value_ = vcl::UpperCase(entry.FormName.view());
    const TKey after = KeyOf(entry);
    if (after == before) return;
    if (byKey_.contains(after)) {
        const std::string taken = KeyText(entry);
        entry.DataSetName.value_ = before.DataSetName;
        entry.Tag.value_ = before.Tag;
        entry.FormName.value_ = before.FormName;
        throw vcl::EListError("A dataset entry " + taken + " is stored already");
    }
    byKey_.erase(before);
    byKey_.emplace(after, &entry);
    dropped_.insert(before);
    dropped_.erase(after);
    ++generation_;
}

void ChangeStoredKey(TFelder& entry, void (*apply)(void*), void* context) {
    entry.model_->Rekey(entry, apply, context);
}

int TSettingsModel::AdoptMissing(TSettingsModel& other) {
    int adopted = 0;
    for (auto it = other.felder_.begin(); it != other.felder_.end();) {
        TFelder& entry = **it;
        const TKey key = KeyOf(entry);
        if (byKey_.contains(key) || dropped_.contains(key)) {
            ++it;
            continue;
        }
        std::unique_ptr<TFelder> moved = std::move(*it);
        other.byKey_.erase(key);
        other.positions_.erase(&entry);
        other.ForgetIndex(&entry);
        it = other.felder_.erase(it);
        moved->model_ = nullptr;
        Insert(std::move(moved), false);
        ++adopted;
    }
    if (adopted > 0) ++other.generation_;
    return adopted;
}

}  // namespace spaltwerk
