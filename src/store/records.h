// The settings records: one TFelder per dataset, owning one TFeld per field.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "store/fixed_string.h"

namespace spaltwerk {

// Status of the store: whether bindings apply stored settings, learn them, or neither.
enum TFSTATUS : std::uint8_t { fsOFF, fsGO, fsLEARN, fsWORK };

// Condition of a field's colour rule.
enum TFFUNKTION : std::uint8_t { cfFalse, cfTrue, cfLower, cfLowerEqual, cfEqual, cfHigher, cfHigherEqual, cfNot };

// Copies at most 32 bytes with a few moves of fixed size (overlapping where the length is
// not one of them) instead of a call: texts of records are that short.
inline void CopyShortText(char* to, const char* from, std::size_t length) noexcept {
    if (length >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + length - 16, from + length - 16, 16);
    } else if (length >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else if (length != 0) {
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

// The settings of one field. Every creator starts with no colour rule (Color -1, cfFalse,
// empty Value), which the defaults give.
//
// The five texts are kept packed one after the other, each cut to its capacity (30 for
// FieldName and Caption, 20 for the others): in the record itself while together they fit
// (most do), else in one block of the largest size on the heap. A record is thus 64 bytes
// instead of the 125 that five fixed-capacity texts would take.
struct TFeld {
    int Index = 0;
    int Length = 0;
    int Color = -1;
    TFFUNKTION Function = cfFalse;
    bool Visible = false;
    bool Readonly = false;

    TFeld() noexcept {}  // the texts are empty; their storage is filled as they are set
    TFeld(const TFeld& other);
    // A move takes the texts, or their heap block, along.
    TFeld(TFeld&& other) noexcept
        : Index(other.Index), Length(other.Length), Color(other.Color), Function(other.Function),
          Visible(other.Visible), Readonly(other.Readonly), ends_(other.ends_) {
        std::memcpy(texts_, other.texts_, kInline);
        other.ends_ = {};
    }
    TFeld& operator=(const TFeld& other);
    TFeld& operator=(TFeld&& other) noexcept;
    ~TFeld() {
        if (OnHeap()) DeleteHeapBlock(Heap());
    }

    std::string_view FieldName() const noexcept { return Text(kFieldName); }  // upper-case once stored
    std::string_view Caption() const noexcept { return Text(kCaption); }
    std::string_view EditMask() const noexcept { return Text(kEditMask); }
    std::string_view DisplayMask() const noexcept { return Text(kDisplayMask); }
    std::string_view Value() const noexcept { return Text(kValue); }
    // The five texts one after the other, as they are kept.
    std::string_view AllTexts() const noexcept { return {Storage(), ends_[kTextCount - 1]}; }
    // The five texts at once, in the order FieldName, Caption, EditMask, DisplayMask, Value.
    std::array<std::string_view, 5> Texts() const noexcept {
        const char* const at = Storage();
        return {std::string_view(at, ends_[0]), std::string_view(at + ends_[0], ends_[1] - ends_[0]),
                std::string_view(at + ends_[1], ends_[2] - ends_[1]), std::string_view(at + ends_[2], ends_[3] - ends_[2]),
                std::string_view(at + ends_[3], ends_[4] - ends_[3])};
    }

    void SetFieldName(std::string_view text) { SetText(kFieldName, text); }
    void SetCaption(std::string_view text) { SetText(kCaption, text); }
    void SetEditMask(std::string_view text) { SetText(kEditMask, text); }
    void SetDisplayMask(std::string_view text) { SetText(kDisplayMask, text); }
    void SetValue(std::string_view text) { SetText(kValue, text); }
    // All five at once (as a file is read): packed in one go where they fit in the record.
    void SetTexts(std::string_view fieldName, std::string_view caption, std::string_view editMask,
                  std::string_view displayMask, std::string_view value) {
        const std::size_t n0 = std::min(fieldName.size(), kNameCapacity), n1 = std::min(caption.size(), kNameCapacity),
                          n2 = std::min(editMask.size(), kMaskCapacity), n3 = std::min(displayMask.size(), kMaskCapacity),
                          n4 = std::min(value.size(), kMaskCapacity);
        const std::size_t e0 = n0, e1 = e0 + n1, e2 = e1 + n2, e3 = e2 + n3, e4 = e3 + n4;
        if (e4 > kInline || OnHeap()) [[unlikely]] {
            ReleaseHeap();
            SetFieldName(fieldName);
            SetCaption(caption);
            SetEditMask(editMask);
            SetDisplayMask(displayMask);
            SetValue(value);
            return;
        }
        CopyShortText(texts_, fieldName.data(), n0);
        CopyShortText(texts_ + e0, caption.data(), n1);
        CopyShortText(texts_ + e1, editMask.data(), n2);
        CopyShortText(texts_ + e2, displayMask.data(), n3);
        CopyShortText(texts_ + e3, value.data(), n4);
        ends_ = {static_cast<std::uint8_t>(e0), static_cast<std::uint8_t>(e1), static_cast<std::uint8_t>(e2),
                 static_cast<std::uint8_t>(e3), static_cast<std::uint8_t>(e4)};
    }

    static constexpr std::size_t kNameCapacity = 30;  // FieldName and Caption
    static constexpr std::size_t kMaskCapacity = 20;  // EditMask, DisplayMask and Value

private:
    enum TTextSlot : std::uint8_t { kFieldName, kCaption, kEditMask, kDisplayMask, kValue, kTextCount };
    static constexpr std::size_t kAllTexts = 2 * kNameCapacity + 3 * kMaskCapacity;
    static constexpr std::size_t kInline = 44;

    std::string_view Text(TTextSlot slot) const noexcept {
        const std::size_t begin = slot == 0 ? 0 : ends_[slot - 1];
        return {Storage() + begin, ends_[slot] - begin};
    }
    // Texts are most often set in order into a record that holds none after them (a file
    // is read so): that case copies in place; the others repack.
    void SetText(TTextSlot slot, std::string_view text) {
        const std::size_t begin = slot == 0 ? 0 : ends_[slot - 1];
        const std::size_t length = std::min(text.size(), slot < kEditMask ? kNameCapacity : kMaskCapacity);
        if (ends_[kTextCount - 1] != begin || begin + length > kInline) return Repack(slot, text.substr(0, length));
        CopyShortText(texts_ + begin, text.data(), length);
        for (std::size_t i = slot; i < kTextCount; ++i) ends_[i] = static_cast<std::uint8_t>(begin + length);
    }
    void Repack(TTextSlot slot, std::string_view text);
    static char* NewHeapBlock() { return new char[kAllTexts]; }
    static void DeleteHeapBlock(char* block) noexcept { delete[] block; }
    bool OnHeap() const noexcept { return ends_[kTextCount - 1] > kInline; }
    const char* Storage() const noexcept { return OnHeap() ? Heap() : texts_; }
    char* Heap() const noexcept {
        char* block;
        std::memcpy(&block, texts_, sizeof block);
        return block;
    }
    void ReleaseHeap() noexcept {
        if (OnHeap()) DeleteHeapBlock(Heap());
        ends_ = {};
    }

    // Where each text ends in the packed storage (the next begins there).
    std::array<std::uint8_t, kTextCount> ends_{};
    // The texts, or (when they do not fit) the address of their heap block.
    char texts_[kInline];
};
static_assert(sizeof(TFeld) == 64);

// The field entries of one dataset, in field order. A record stays where it is while
// others are added at the end, so pointers to it stay valid until it goes itself.
using TFeldList = std::deque<TFeld>;

class TSettingsModel;
struct TFelder;

// Gives an entry that a model holds a new key: the model upper-cases the names and finds
// the entry under the new key from then on (settings_model.cpp). vcl::EListError, with
// the entry unchanged, when another entry holds that key.
void RekeyStored(TFelder& entry, const String30& dataSetName, int tag, const String30& formName);

// One part of a dataset entry's key (DataSetName, Tag, FormName). It reads like the value
// it holds; writing it while a settings model holds the entry goes through the model, so
// that a renamed entry is found under its new key and never under its old one.
template <class T>
class TKeyPart {
public:
    const T& get() const noexcept { return value_; }
    operator const T&() const noexcept { return value_; }  // NOLINT(google-explicit-constructor)

    template <class V>
        requires std::constructible_from<T, const V&>
    TKeyPart& operator=(const V& value) {
        Set(T(value));
        return *this;
    }
    TKeyPart& operator=(const TKeyPart& other) {
        Set(other.value_);
        return *this;
    }

    // The texts' own reading operations, for the text parts.
    std::string_view view() const noexcept requires(!std::is_arithmetic_v<T>) { return value_.view(); }
    std::string str() const requires(!std::is_arithmetic_v<T>) { return value_.str(); }
    std::size_t size() const noexcept requires(!std::is_arithmetic_v<T>) { return value_.size(); }
    bool empty() const noexcept requires(!std::is_arithmetic_v<T>) { return value_.empty(); }
    const char* data() const noexcept requires(!std::is_arithmetic_v<T>) { return value_.data(); }
    operator std::string_view() const noexcept requires(!std::is_arithmetic_v<T>) { return value_.view(); }  // NOLINT
    explicit operator std::string() const requires(!std::is_arithmetic_v<T>) { return value_.str(); }

    friend bool operator==(const TKeyPart& a, const TKeyPart& b) noexcept { return a.value_ == b.value_; }
    friend bool operator==(const TKeyPart& a, int b) noexcept requires std::is_arithmetic_v<T> { return a.value_ == b; }
    template <class V>
        requires(!std::is_arithmetic_v<T> && std::convertible_to<const V&, std::string_view>)
    friend bool operator==(const TKeyPart& a, const V& b) noexcept {
        return a.value_.view() == std::string_view(b);
    }
    friend std::ostream& operator<<(std::ostream& os, const TKeyPart& part) { return os << part.value_; }

private:
    friend struct TFelder;
    friend class TSettingsModel;
    explicit TKeyPart(TFelder* entry) noexcept : entry_(entry) {}
    void Set(const T& value);

    T value_{};
    TFelder* entry_;
};

// The settings of one dataset, keyed by DataSetName, Tag and FormName.
struct TFelder {
    TKeyPart<String30> DataSetName{this};  // upper-case once stored
    TKeyPart<int> Tag{this};
    TKeyPart<String30> FormName{this};  // upper-case once stored; empty when the dataset's owner is no form
    // In field order. A stored entry's list is replaced through its model (ReplaceFields),
    // so that whoever points into it hears of it.
    TFeldList Fields;

    TFelder() = default;
    // A copy is a new entry that no model holds yet.
    TFelder(const TFelder& other) : Fields(other.Fields) { CopyKey(other); }
    TFelder& operator=(const TFelder& other) {
        if (this != &other) {
            CopyKey(other);
            Fields = other.Fields;
        }
        return *this;
    }

private:
    friend class TSettingsModel;
    template <class T>
    friend class TKeyPart;
    friend void RekeyStored(TFelder& entry, const String30& dataSetName, int tag, const String30& formName);
    void CopyKey(const TFelder& other) {
        DataSetName = other.DataSetName;
        Tag = other.Tag;
        FormName = other.FormName;
    }
    // The model that holds the entry (told of every change of its key), the entry's place
    // in that model's list, and the serial it gave the entry (see TSettingsModel::SerialOf).
    TSettingsModel* model_ = nullptr;
    std::list<std::unique_ptr<TFelder>>::iterator place_{};
    std::uint64_t serial_ = 0;
};

template <class T>
void TKeyPart<T>::Set(const T& value) {
    if (entry_->model_ == nullptr) {
        value_ = value;
        return;
    }
    if (value_ == value) return;
    TFelder& entry = *entry_;
    String30 dataSetName = entry.DataSetName.get(), formName = entry.FormName.get();
    int tag = entry.Tag.get();
    if constexpr (std::is_arithmetic_v<T>)
        tag = value;
    else
        (this == &entry.DataSetName ? dataSetName : formName) = value;
    RekeyStored(entry, dataSetName, tag, formName);
}

}  // namespace spaltwerk
