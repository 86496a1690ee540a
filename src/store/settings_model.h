// The settings of every dataset, without a component: the list of dataset entries with its
// lookup indexes, the list operations, and what tells holders of pointers into it when to
// look again (the entries' serials and the generation).
#pragma once

#include <cstdint>
#include <array>
#include <cstddef>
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
    // The dataset entries, head first; each element owns its entry.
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
    // Makes room for `count` more entries (a reader that knows how many will come).
    void ReserveEntries(std::size_t count);

    // The dataset entries, head first (the most recently added first).
    const TFelderList& FelderList() const noexcept { return entries_; }

    // Replaces the fields of a stored entry by `fields` (the old records are destroyed) and
    // moves the generation, so that whoever points at the old records looks again. This is
    // the way to replace a stored entry's list. A null entry is ignored; one the model does
    // not hold only gets the list.
    void ReplaceFields(TFelder* entry, TFeldList fields);

    // Whether the entry is one of the model's entries; O(1), for any address.
    bool Holds(const TFelder* entry) const noexcept;

    // Whether a pointer into the model may still be used. Two questions serve:
    // - Is this still the very entry I took? The model gives each entry a serial when it
    //   takes it, and a new one when its key changes; serials are never reused, so a new
    //   entry at a destroyed one's address has another. Keep SerialOf(entry) beside the
    //   pointer and ask Holds(entry, serial) before using it again.
    // - Has anything been freed since? The generation goes up whenever an entry is
    //   destroyed or renamed, its fields replaced (ReplaceFields), and with Touch; a cache
    //   of pointers (to entries or to their fields) stays valid while it has not moved.
    // The serial of a held entry; 0 for null and for an entry the model does not hold.
    std::uint64_t SerialOf(const TFelder* entry) const noexcept { return Holds(entry) ? entry->serial_ : 0; }
    bool Holds(const TFelder* entry, std::uint64_t serial) const noexcept {
        return serial != 0 && Holds(entry) && entry->serial_ == serial;
    }
    std::uint64_t Generation() const noexcept { return generation_; }
    void Touch() noexcept { ++generation_; }

    // What another writer's file may bring back: keys of entries destroyed or renamed since
    // the last ForgetChanges, which must not return from a file written meanwhile.
    bool Dropped(const TFelder& entry) const { return dropped_.contains(KeyOf(entry)); }
    void ForgetChanges() noexcept { dropped_.clear(); }
    // Moves the entries of `other` whose keys this model neither holds nor dropped to the
    // tail of this list, keeping their order; returns how many.
    int AdoptMissing(TSettingsModel& other);

private:
    friend void RekeyStored(TFelder& entry, const String30& dataSetName, int tag, const String30& formName);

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
    static std::uint64_t HashOf(std::string_view dataSetName, int tag, std::string_view formName) noexcept;
    static std::uint64_t HashOf(const TFelder& entry) noexcept;
    static std::uint64_t HashOf(const TFelder* address) noexcept;

    // The entries by a hash (of their key, or of their address), in one array with linear
    // probing: no allocation per entry, and a lookup touches one or two cache lines.
    class TEntryTable {
    public:
        template <class Matches>
        TFelder* Find(std::uint64_t hash, Matches matches) const noexcept {
            if (slots_.empty()) return nullptr;
            for (std::size_t at = hash & Mask(); slots_[at].entry != nullptr; at = (at + 1) & Mask())
                if (slots_[at].hash == hash && matches(slots_[at].entry)) return slots_[at].entry;
            return nullptr;
        }
        void Add(std::uint64_t hash, TFelder* entry);
        // Room for `count` entries in all, so that adding them never grows the table.
        void Reserve(std::size_t count);
        // Removes the slot of this entry, which must be in the table under this hash.
        void Remove(std::uint64_t hash, const TFelder* entry) noexcept;
        void Clear() noexcept;

    private:
        struct TSlot {
            std::uint64_t hash = 0;
            TFelder* entry = nullptr;  // null: free
        };
        std::size_t Mask() const noexcept { return slots_.size() - 1; }
        std::vector<TSlot> slots_;  // a power of two of them, at most half used
        std::size_t used_ = 0;
    };
    TFelder* FindKey(std::uint64_t hash, std::string_view dataSetName, int tag, std::string_view formName) const noexcept;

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
    static constexpr std::size_t kIndexedFrom = 32;  // below, the filter and a walk are cheaper

    // For the entry fields were added to last (fields come one entry after the other), a
    // small Bloom filter of its field names: most new names pass it without a walk of the
    // list. Valid on the same terms as an index.
    struct TNameFilter {
        const TFelder* entry = nullptr;
        std::size_t size = 0;
        const TFeld* last = nullptr;
        std::uint64_t generation = 0;
        std::array<std::uint64_t, 4> bits{};  // two bits of 256 per name

        bool FreshFor(const TFelder& of, std::uint64_t generation) const noexcept {
            return entry == &of && size == of.Fields.size() && (size == 0 || last == &of.Fields.back()) &&
                   this->generation == generation;
        }
        void Rebuild(const TFelder& of, std::uint64_t generation) noexcept;
        void Add(std::uint64_t hash) noexcept {
            bits[hash >> 62] |= std::uint64_t{1} << (hash >> 56 & 63);
            bits[hash >> 54 & 3] |= std::uint64_t{1} << (hash >> 48 & 63);
        }
        bool MayHold(std::uint64_t hash) const noexcept {
            return (bits[hash >> 62] >> (hash >> 56 & 63) & 1) != 0 && (bits[hash >> 54 & 3] >> (hash >> 48 & 63) & 1) != 0;
        }
    };
    TNameFilter recentNames_;
    TFieldIndex& IndexOf(const TFelder& entry);
    void ForgetIndex(const TFelder* entry) noexcept;
    // Whether a field of the entry has this name: by its index, and a look at each field
    // when a hash matches.
    bool IndexHasFieldNamed(TFelder& entry, std::string_view name);
    static bool WalkFindsName(const TFelder& entry, std::string_view name) noexcept;
    // Puts the entry's last field, just added, into its index (while that is up to date).
    void NoteInIndex(TFelder& entry);

    // Links a new entry in (at the head or the tail) and out of the list and the tables.
    void Insert(std::unique_ptr<TFelder> entry, std::uint64_t keyHash, bool atHead);
    std::unique_ptr<TFelder> Unlink(TFelder& entry) noexcept;
    void Rekey(TFelder& entry, const TKey& after);

    TFelderList entries_;
    TEntryTable byKey_;
    TEntryTable byAddress_;
    std::unordered_map<const TFelder*, TFieldIndex> fieldIndexes_;
    // The index used last: fields are added to one entry after the other.
    const TFelder* lastIndexed_ = nullptr;
    TFieldIndex* lastIndex_ = nullptr;
    std::unordered_set<TKey, TKeyHash> dropped_;
    std::uint64_t generation_ = 0;
    std::uint64_t lastSerial_ = 0;
};

}  // namespace spaltwerk
