#include "store/settings_model.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <functional>

#include "vcl/sysutils.h"

namespace spaltwerk {

namespace {
// Whether a text holds a letter a to z, eight bytes at a time (overlapping at the end):
// field names are short, and most hold none.
bool HoldsLowerCaseLetter(std::string_view text) noexcept {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHighs = 0x8080808080808080ull, kOnes = kLow7 / 0x7F;
    // Sets the high bit of each byte from 'a' to 'z' (bytes of 0x80 and more are none).
    auto letters = [](std::uint64_t w) {
        const std::uint64_t low = w & kLow7;
        return (kOnes * (127 + 'z' + 1) - low) & ~w & (low + kOnes * (127 - ('a' - 1))) & kHighs;
    };
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t w = 0;
    if (n >= 8) {
        for (std::size_t at = 0; at + 8 < n; at += 8) {
            std::memcpy(&w, p + at, 8);
            if (letters(w) != 0) return true;
        }
        std::memcpy(&w, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        w = head | std::uint64_t{tail} << 32;
    } else if (n != 0) {
        w = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
            static_cast<unsigned char>(p[n - 1]) << 16;
    }
    return letters(w) != 0;
}

// Upper-cases a field's name where it holds a letter a to z. Whether it changed the name.
bool UpperNameInPlace(TFeld& field) {
    const std::string_view name = field.FieldName();
    if (!HoldsLowerCaseLetter(name)) return false;
    field.SetFieldName(vcl::UpperCase(name));
    return true;
}

std::uint64_t NameHash(std::string_view name) noexcept { return std::hash<std::string_view>()(name); }

// A hash of a field name from its length and its first and last bytes (up to eight each),
// cheap enough to take for every field read.
inline std::uint64_t QuickNameHash(std::string_view name) noexcept {
    const char* const d = name.data();
    const std::size_t n = name.size();
    std::uint64_t head = 0, tail = 0;
    if (n >= 8) {
        std::memcpy(&head, d, 8);
        std::memcpy(&tail, d + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t h = 0, t = 0;
        std::memcpy(&h, d, 4);
        std::memcpy(&t, d + n - 4, 4);
        head = h;
        tail = t;
    } else if (n != 0) {
        head = static_cast<unsigned char>(d[0]) | static_cast<unsigned char>(d[n / 2]) << 8 |
               static_cast<unsigned char>(d[n - 1]) << 16;
    }
    std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ n) * 0xC2B2AE3D27D4EB4Full;
    return h ^ (h >> 31);
}

}  // namespace

TSettingsModel::~TSettingsModel() { Clear(); }

std::size_t TSettingsModel::TKeyHash::operator()(const TKey& key) const noexcept {
    return HashOf(key.DataSetName.view(), key.Tag, key.FormName.view());
}

std::uint64_t TSettingsModel::HashOf(std::string_view dataSetName, int tag, std::string_view formName) noexcept {
    const std::hash<std::string_view> text;
    std::uint64_t h = text(dataSetName);
    h = h * 31 + text(formName);
    return h * 31 + static_cast<std::uint32_t>(tag);
}

std::uint64_t TSettingsModel::HashOf(const TFelder& entry) noexcept {
    return HashOf(entry.DataSetName.view(), entry.Tag, entry.FormName.view());
}

std::uint64_t TSettingsModel::HashOf(const TFelder* address) noexcept {
    // Addresses of allocations differ in their middle bits; a multiplication spreads them.
    return (reinterpret_cast<std::uintptr_t>(address) >> 4) * 0x9E3779B97F4A7C15ull;
}

// ---- The tables -----------------------------------------------------------------------

void TSettingsModel::TEntryTable::Reserve(std::size_t count) {
    if (count * 2 <= slots_.size()) return;
    std::vector<TSlot> old(std::max<std::size_t>(16, std::bit_ceil(count * 2)));
    old.swap(slots_);
    used_ = 0;
    for (const TSlot& slot : old)
        if (slot.entry != nullptr) Add(slot.hash, slot.entry);
}

void TSettingsModel::TEntryTable::Add(std::uint64_t hash, TFelder* entry) {
    if ((used_ + 1) * 2 > slots_.size()) Reserve(std::max<std::size_t>(8, slots_.size()));  // doubles it
    std::size_t at = hash & Mask();
    while (slots_[at].entry != nullptr) at = (at + 1) & Mask();
    slots_[at] = {hash, entry};
    ++used_;
}

void TSettingsModel::TEntryTable::Remove(std::uint64_t hash, const TFelder* entry) noexcept {
    std::size_t at = hash & Mask();
    while (slots_[at].entry != entry) at = (at + 1) & Mask();
    // Moves later slots of the run back into the gap where their probe allows, so that
    // every lookup still finds its slot without passing a free one.
    for (std::size_t next = (at + 1) & Mask(); slots_[next].entry != nullptr; next = (next + 1) & Mask()) {
        const std::size_t home = slots_[next].hash & Mask();
        const bool gapOnItsPath = at <= next ? (home <= at || home > next) : (home <= at && home > next);
        if (gapOnItsPath) {
            slots_[at] = slots_[next];
            at = next;
        }
    }
    slots_[at] = {};
    --used_;
}

void TSettingsModel::TEntryTable::Clear() noexcept {
    slots_.clear();
    slots_.shrink_to_fit();
    used_ = 0;
}

TFelder* TSettingsModel::FindKey(std::uint64_t hash, std::string_view dataSetName, int tag,
                                 std::string_view formName) const noexcept {
    return byKey_.Find(hash, [&](const TFelder* entry) {
        return entry->Tag.get() == tag && entry->DataSetName.view() == dataSetName && entry->FormName.view() == formName;
    });
}

bool TSettingsModel::Holds(const TFelder* entry) const noexcept {
    return entry != nullptr && byAddress_.Find(HashOf(entry), [&](const TFelder* e) { return e == entry; }) != nullptr;
}

// ---- The list -------------------------------------------------------------------------

void TSettingsModel::Insert(std::unique_ptr<TFelder> entry, std::uint64_t keyHash, bool atHead) {
    TFelder* raw = entry.get();
    // The list's node first: the tables' Add may fail too, and then the node goes again.
    const auto place = entries_.insert(atHead ? entries_.begin() : entries_.end(), std::move(entry));
    try {
        byKey_.Add(keyHash, raw);
        try {
            byAddress_.Add(HashOf(raw), raw);
        } catch (...) {
            byKey_.Remove(keyHash, raw);
            throw;
        }
    } catch (...) {
        entry = std::move(*place);  // destroyed with the unique_ptr, as a rejected entry is
        entries_.erase(place);
        throw;
    }
    raw->place_ = place;
    raw->model_ = this;
    raw->serial_ = ++lastSerial_;
}

std::unique_ptr<TFelder> TSettingsModel::Unlink(TFelder& entry) noexcept {
    byKey_.Remove(HashOf(entry), &entry);
    byAddress_.Remove(HashOf(&entry), &entry);
    ForgetIndex(&entry);
    std::unique_ptr<TFelder> owner = std::move(*entry.place_);
    entries_.erase(entry.place_);
    entry.model_ = nullptr;
    entry.serial_ = 0;
    return owner;
}

void TSettingsModel::ReserveEntries(std::size_t count) {
    byKey_.Reserve(entries_.size() + count);
    byAddress_.Reserve(entries_.size() + count);
}

TFelder* TSettingsModel::FELDER_ADD(std::unique_ptr<TFelder> entry) {
    if (!entry) return nullptr;
    entry->DataSetName = vcl::UpperCase(entry->DataSetName.view());
    entry->FormName = vcl::UpperCase(entry->FormName.view());
    const std::uint64_t hash = HashOf(*entry);
    if (FindKey(hash, entry->DataSetName, entry->Tag, entry->FormName) != nullptr)
        return nullptr;  // a duplicate: destroyed with the unique_ptr
    TFelder* raw = entry.get();
    Insert(std::move(entry), hash, true);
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
    if (entry == nullptr || entry == recentNames_.entry) recentNames_ = {};
    if (entry != nullptr) fieldIndexes_.erase(entry);
}

void TSettingsModel::TNameFilter::Rebuild(const TFelder& of, std::uint64_t generation) noexcept {
    bits = {};
    for (const TFeld& stored : of.Fields) Add(QuickNameHash(stored.FieldName()));
    entry = &of;
    size = of.Fields.size();
    last = size == 0 ? nullptr : &of.Fields.back();
    this->generation = generation;
}

bool TSettingsModel::IndexHasFieldNamed(TFelder& entry, std::string_view name) {
    TFieldIndex& index = IndexOf(entry);
    const bool fresh = index.size == entry.Fields.size() && index.last == &entry.Fields.back() &&
                       index.generation == generation_;
    if (!fresh) {
        index.Clear();
        for (const TFeld& stored : entry.Fields) index.Add(NameHash(stored.FieldName()));
        index.size = entry.Fields.size();
        index.last = &entry.Fields.back();
        index.generation = generation_;
    }
    return index.Contains(NameHash(name)) && WalkFindsName(entry, name);  // a hash matched: make sure
}

bool TSettingsModel::WalkFindsName(const TFelder& entry, std::string_view name) noexcept {
    for (const TFeld& stored : entry.Fields)
        if (stored.FieldName() == name) return true;
    return false;
}

void TSettingsModel::NoteInIndex(TFelder& entry) {
    const TFeld& added = entry.Fields.back();
    const std::size_t size = entry.Fields.size();
    TFieldIndex& index = IndexOf(entry);
    if (index.size + 1 != size || index.generation != generation_) return;  // rebuilt when next asked
    index.Add(NameHash(added.FieldName()));
    index.size = size;
    index.last = &added;
}

TFeld* TSettingsModel::FELD_ADD(TFelder* entry, TFeld&& field) {
    if (entry == nullptr) return nullptr;
    TFeldList& fields = entry->Fields;
    // The name as handed in: a lower-case letter never matches the upper-case stored names.
    const std::string_view name = field.FieldName();
    const std::uint64_t handedIn = QuickNameHash(name);
    // Small entries are looked through with the filter of the entry fields were added to
    // last, kept up to date here; larger ones with their index.
    const bool small = fields.size() < kIndexedFrom;
    if (small) {
        if (!recentNames_.FreshFor(*entry, generation_)) recentNames_.Rebuild(*entry, generation_);
        if (recentNames_.MayHold(handedIn) && WalkFindsName(*entry, name)) return nullptr;  // it may err on yes
    } else if (IndexHasFieldNamed(*entry, name)) {
        return nullptr;
    }
    const bool upperAlready = !UpperNameInPlace(field);
    if (fields.empty()) {
        field.Index = 0;
    } else {
        const int last = fields.back().Index;
        field.Index = last == INT_MAX ? INT_MAX : last + 1;
    }
    TFeld& added = fields.emplace_back(std::move(field));
    if (small) {
        recentNames_.Add(upperAlready ? handedIn : QuickNameHash(added.FieldName()));
        recentNames_.size = fields.size();
        recentNames_.last = &added;
    }
    if (fields.size() > kIndexedFrom) NoteInIndex(*entry);  // below, the index is built when first needed
    return &added;
}

TFelder* TSettingsModel::FindFelder(std::string_view FormName, std::string_view DataSetName, int Tag) const {
    // Stored names are cut to their capacity; a longer name can never equal one.
    if (FormName.size() > String30::Capacity || DataSetName.size() > String30::Capacity) return nullptr;
    const std::string name = vcl::UpperCase(DataSetName), form = vcl::UpperCase(FormName);
    return FindKey(HashOf(name, Tag, form), name, Tag, form);
}

void TSettingsModel::DeleteFelder(TFelder* entry) {
    if (!Holds(entry)) return;
    dropped_.insert(KeyOf(*entry));
    Unlink(*entry);  // destroyed with the returned owner
    ++generation_;
}

void TSettingsModel::Clear() noexcept {
    byKey_.Clear();
    byAddress_.Clear();
    fieldIndexes_.clear();
    ForgetIndex(nullptr);
    entries_.clear();
    ++generation_;
}

void TSettingsModel::Rekey(TFelder& entry, const TKey& after) {
    const TKey before = KeyOf(entry);
    if (after == before) return;
    const std::uint64_t afterHash = HashOf(after.DataSetName, after.Tag, after.FormName);
    if (FindKey(afterHash, after.DataSetName, after.Tag, after.FormName) != nullptr) {
        throw vcl::EListError("A dataset entry " + vcl::EscapeForMessage(after.FormName.view()) + "." +
                              vcl::EscapeForMessage(after.DataSetName.view()) + " (Tag " + std::to_string(after.Tag) +
                              ") is stored already");
    }
    byKey_.Remove(HashOf(entry), &entry);
    entry.DataSetName.value_ = after.DataSetName;
    entry.Tag.value_ = after.Tag;
    entry.FormName.value_ = after.FormName;
    byKey_.Add(afterHash, &entry);
    dropped_.insert(before);
    dropped_.erase(after);
    entry.serial_ = ++lastSerial_;  // no longer the entry of the key it was taken under
    ++generation_;
}

void RekeyStored(TFelder& entry, const String30& dataSetName, int tag, const String30& formName) {
    // Stored names are upper-case, whoever renames them.
    entry.model_->Rekey(entry, {vcl::UpperCase(dataSetName.view()), tag, vcl::UpperCase(formName.view())});
}

void TSettingsModel::ReplaceFields(TFelder* entry, TFeldList fields) {
    if (entry == nullptr) return;
    entry->Fields.swap(fields);  // the old records go with `fields`
    if (!Holds(entry)) return;   // a loose entry: nobody points into it through the model
    ForgetIndex(entry);
    ++generation_;
}

int TSettingsModel::AdoptMissing(TSettingsModel& other) {
    int adopted = 0;
    for (auto it = other.entries_.begin(); it != other.entries_.end();) {
        TFelder& entry = **it++;
        const std::uint64_t hash = HashOf(entry);
        if (FindKey(hash, entry.DataSetName, entry.Tag, entry.FormName) == nullptr && !Dropped(entry)) {
            Insert(other.Unlink(entry), hash, false);
            ++adopted;
        }
    }
    if (adopted > 0) ++other.generation_;
    return adopted;
}

}  // namespace spaltwerk
