// The settings records: one TFelder per dataset, owning one TFeld per field.
#pragma once

#include <concepts>
#include <cstdint>
#include <list>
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

// The settings of one field. Every creator starts with no colour rule (Color -1, cfFalse,
// empty Value), which the defaults give.
struct TFeld {
    int Index = 0;
    String30 FieldName;  // upper-case once stored
    String30 Caption;
    String20 EditMask;
    String20 DisplayMask;
    bool Visible = false;
    bool Readonly = false;
    int Length = 0;
    int Color = -1;
    TFFUNKTION Function = cfFalse;
    String20 Value;
};

class TSettingsModel;
struct TFelder;

// Changes the key of an entry that a model holds: `apply` sets the new part, the model moves
// the entry in its indexes (settings_model.cpp).
void ChangeStoredKey(TFelder& entry, void (*apply)(void* context), void* context);

// One part of a dataset entry's key (DataSetName, Tag, FormName). It reads like the value
// it holds; writing it while a settings model holds the entry goes through the model, which
// moves the entry in its indexes, so that a renamed entry is found under its new key and
// never under its old one.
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
    std::list<TFeld> Fields;  // in field order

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
    friend void ChangeStoredKey(TFelder& entry, void (*apply)(void* context), void* context);
    void CopyKey(const TFelder& other) {
        DataSetName = other.DataSetName;
        Tag = other.Tag;
        FormName = other.FormName;
    }
    // The model that holds the entry, told of every change of its key.
    TSettingsModel* model_ = nullptr;
};

template <class T>
void TKeyPart<T>::Set(const T& value) {
    if (entry_->model_ == nullptr) {
        value_ = value;
        return;
    }
    if (value_ == value) return;
    struct Change {
        TKeyPart* part;
        const T* value;
    } change{this, &value};
    ChangeStoredKey(*entry_, [](void* c) {
        auto* ch = static_cast<Change*>(c);
        ch->part->value_ = *ch->value;
    }, &change);
}

}  // namespace spaltwerk
