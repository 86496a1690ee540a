// The settings of every dataset, without a component: the list of dataset entries with its
// lookup indexes, the list operations, and the change counter that tells holders of
// pointers into it when to look again.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/records.h"

namespace spaltwerk {

class TSettingsModel {
public:
    using TFelderList = std::list<std::unique_ptr<TFelder>>;

    TSettingsModel() = default;
    ~TSettingsModel();
    TSettingsModel(const TSettingsModel&) = delete;
    TSettingsModel& operator=(const TSettingsModel&) = delete;

    // Takes a dataset entry with upper-cased names and puts it at the head. Returns it, or
    // null when its key is already stored (the entry is then destroyed).
    TFelder* FELDER_ADD(std::unique_ptr<TFelder> entry);
    // Appends a field to the entry with an upper-cased name, numbered after the last field.
    // Returns the stored record, or null (field destroyed) when the entry is null or holds a
    // field whose name equals the new name as handed in.
    TFeld* FELD_ADD(TFelder* entry, std::unique_ptr<TFeld> field);
    // The same for a record handed over by value (one allocation less per field).
    TFeld* FELD_ADD(TFelder* entry, TFeld&& field);
    // The entry with this key (names upper-cased, not cut), or null.
    TFelder* FindFelder(std::string_view FormName, std::string_view DataSetName, int Tag) const;
    // Destroys a stored entry with its fields. Null, or an entry the model does not hold,
    // is ignored.
    void DeleteFelder(TFelder* entry);
    // Destroys every entry.
    void Clear() noexcept;

    // The dataset entries, head first (the most recently added first).
    const TFelderList& FelderList() const noexcept { return felder_; }

    // Pointers into the model may go stale: the generation goes up whenever an entry is
    // destroyed or renamed, whenever an entry's field list may have been replaced
    // (FieldsReplaced), and with Touch. Whoever keeps a TFelder* or TFeld* remembers the
    // generation and re-validates (Holds, FindFelder) once it moved.
    std::uint64_t Generation() const noexcept { return generation_; }
    void FieldsReplaced() noexcept { ++generation_; }
    void Touch() noexcept { ++generation_; }
    // Whether the entry is one of the model's entries; O(1).
    bool Holds(const TFelder* entry) const noexcept { return entry != nullptr && positions_.contains(entry); }

    // What another writer's file may bring back: keys of entries destroyed or renamed since
    // the last ForgetChanges, which must not return from a file written meanwhile.
    bool Dropped(const TFelder& entry) const { return dropped_.contains(KeyOf(entry)); }
    void ForgetChanges() noexcept { dropped_.clear(); }
    // Moves the entries of `other` whose keys this model neither holds nor dropped to the
    // tail of this list, keeping their order; returns how many.
    int AdoptMissing(TSettingsModel& other);

private:
    friend void ChangeStoredKey(TFelder& entry, void (*apply)(void*), void* context);

    struct TKey {
        String30 DataSetName;
        int Tag = 0;
        String30 FormName;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        std::size_t operator()(const TKey& key) const noexcept;
    };
    static TKey KeyOf(const TFelder& entry) { return {entry.DataSetName, entry.Tag, entry.FormName}; }

    // Field names of an entry with many fields, as hashes in an open-addressing table, so
    // that adding a field need not walk all the others. Valid while the list is the one it
    // was built for: same size, same last record, no replacement since (generation).
    struct TFieldIndex {
        std::vector<std::uint64_t> slots;  // a power of two of them; 0 marks a free slot
        std::size_t used = 0;
        std::size_t size = 0;
        const TFeld* last = nullptr;
        std::uint64_t generation = 0;

        void Clear() noexcept;
        void Add(std::uint64_t hash);
        bool Contains(std::uint64_t hash) const noexcept;
    };
    static constexpr std::size_t kIndexedFrom = 32;  // below, walking the list is cheaper
    TFieldIndex& IndexOf(const TFelder& entry);
    void ForgetIndex(const TFelder* entry) noexcept;
    bool HasFieldNamed(TFelder& entry, std::string_view name);
    void NoteField(TFelder& entry);

    void Insert(std::unique_ptr<TFelder> entry, bool atHead);
    void Rekey(TFelder& entry, void (*apply)(void*), void* context);

    TFelderList felder_;
    std::unordered_map<TKey, TFelder*, TKeyHash> byKey_;
    std::unordered_map<const TFelder*, TFelderList::iterator> positions_;
    std::unordered_map<const TFelder*, TFieldIndex> fieldIndexes_;
    // The index used last: fields are added to one entry after the other.
    const TFelder* lastIndexed_ = nullptr;
    TFieldIndex* lastIndex_ = nullptr;
    std::unordered_set<TKey, TKeyHash> dropped_;
    std::uint64_t generation_ = 0;
};

}  // namespace spaltwerk
