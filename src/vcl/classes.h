// Components: ownership, names, tags, free notification and the palette registry.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// GCC's -Wmismatched-new-delete takes the destroying operator delete of TComponent (below)
// for a mismatch with the global operator new in some inlined deleting destructors; the pair
// is correct (it releases with the global operator delete), so the check is off for
// component code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace vcl {

using Word = std::uint16_t;
using Byte = std::uint8_t;

class TObject {
public:
    virtual ~TObject() = default;
};

// A small set of enumeration values (the class library's "set of"): shift states, border
// icons, font styles. The enumerators must be below 32.
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (auto i : items) bits_ |= Bit(i);
    }
    constexpr bool Contains(E i) const noexcept { return (bits_ & Bit(i)) != 0; }
    constexpr TSet& Include(E i) noexcept { bits_ |= Bit(i); return *this; }
    constexpr TSet& Exclude(E i) noexcept { bits_ &= ~Bit(i); return *this; }
    constexpr bool Empty() const noexcept { return bits_ == 0; }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    static constexpr std::uint32_t Bit(E i) { return std::uint32_t{1} << static_cast<unsigned>(i); }
    std::uint32_t bits_ = 0;
};

// Event that only names its sender (a click, a change).
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum class TOperation { opInsert, opRemove };

// The base of everything placed on a form. The owner deletes what it owns, last created
// first; deleting a component removes it from its owner. Components that refer to one
// another register with FreeNotification and hear through Notification when the other
// goes away, so no reference and no installed handler outlives its object.
template <class T>
class TWeakRef;

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const noexcept { return owner_; }
    const std::string& Name() const noexcept { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int Tag() const noexcept { return tag_; }
    void SetTag(int tag) noexcept { tag_ = tag; }

    int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    // The owned component with this name (letter case ignored for a-z), or null.
    TComponent* FindComponent(std::string_view name) const;

    // Two-way: either side hears Notification(other, opRemove) when the other is destroyed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // True from the moment destruction has begun.
    bool Destroying() const noexcept { return destroying_; }

    // The one destroy path of every component freed with delete (by its owner, a smart
    // pointer or anyone), run on the whole object before any destructor: Ending runs, the
    // listeners hear of the end (they still find every member), the owned components are
    // deleted (last created first; they may still use their owner's members) and the
    // component leaves its owner. Then the destructors run; they find no owned component.
    // No class writes any of this by hand. A component on the stack or inside another
    // object takes the same path from its base destructor, after its own members are gone:
    // its class keeps nothing there that its listeners or owned components read.
    static void operator delete(TComponent* component, std::destroying_delete_t);
    // The release when a constructor throws (the allocation is the global one).
    static void operator delete(void* memory) noexcept { ::operator delete(memory); }

protected:
    // Called on this component when a component it is linked with goes away: one it
    // registered with FreeNotification, or one it owns. The default passes an owned
    // component's removal on to the other owned components, as the class library does.
    virtual void Notification(TComponent* component, TOperation operation);

    // The destroy path: Ending, then the listeners hear of the end, the owned components
    // are deleted and the component leaves its owner. Idempotent: delete runs it, and the
    // base destructor for a component that delete did not free.
    void BeforeDestruction();

    // Deletes the owned components, last created first.
    void DestroyComponents();

    // The first step of the destroy path, while the component is still whole: before its
    // listeners hear of its end. A control drops its window-system handle here.
    virtual void Ending() {}

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::string name_;
    int tag_ = 0;
    // Ending runs (once) and the listeners hear of the end.
    void TellEnd();

    template <class T>
    friend class TWeakRef;
    // Shared with the weak references to this component: true while it is whole. Made on
    // first use, so a component nobody refers to weakly pays nothing.
    const std::shared_ptr<bool>& Life() const;

    bool destroying_ = false;
    bool finished_ = false;
    mutable std::shared_ptr<bool> life_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> free_notifies_;
};

// A reference to a component that knows whether the component is still whole: from the
// moment its end begins (when its listeners are told) the reference reads null. Code that
// calls out to event handlers keeps one to stop touching what a handler freed. It costs one
// shared flag per referenced component; copies share it.
template <class T>
class TWeakRef {
public:
    TWeakRef() = default;
    explicit TWeakRef(T* component) : target_(component) {
        if (component != nullptr) life_ = component->Life();
    }
    // The component, or null when none was given or its end has begun.
    T* Get() const noexcept { return life_ != nullptr && *life_ ? target_ : nullptr; }
    // Whether the component given has begun to go (false when none was given).
    bool Gone() const noexcept { return life_ != nullptr && !*life_; }

private:
    T* target_ = nullptr;
    std::shared_ptr<const bool> life_;
};

// A list of texts, as the items of a list box or a combo box. Indexes count from 0; a bad
// index raises EListError. A control that owns the list hears every change through the
// hook it passes in, so that its selection follows the items.
// An event slot that counts the handlers put into it. Handlers may replace the handler of
// their own slot while it runs, so a caller runs a copy; a caller that runs the slot many
// times in a row (a grid painting its cells) keeps one copy and takes a new one only when
// the count tells that the slot was given another handler since.
template <class Signature>
class TEventSlot : private std::function<Signature> {
    using Function = std::function<Signature>;

public:
    TEventSlot() noexcept = default;
    TEventSlot(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TEventSlot> && std::is_constructible_v<Function, F>)
    TEventSlot(F&& handler) : Function(std::forward<F>(handler)) {}  // NOLINT(google-explicit-constructor)
    TEventSlot(const TEventSlot& other) : Function(other.AsFunction()) {}
    TEventSlot(TEventSlot&& other) noexcept : Function(std::move(other.AsFunction())) { ++other.changes_; }

    TEventSlot& operator=(const TEventSlot& other) {
        Function::operator=(other.AsFunction());
        ++changes_;
        return *this;
    }
    TEventSlot& operator=(TEventSlot&& other) noexcept {
        Function::operator=(std::move(other.AsFunction()));
        ++changes_;
        ++other.changes_;
        return *this;
    }
    TEventSlot& operator=(std::nullptr_t) noexcept {
        Function::operator=(nullptr);
        ++changes_;
        return *this;
    }
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TEventSlot> && std::is_constructible_v<Function, F>)
    TEventSlot& operator=(F&& handler) {
        Function::operator=(std::forward<F>(handler));
        ++changes_;
        return *this;
    }

    using Function::operator();
    using Function::operator bool;
    using Function::target_type;
    // The handler object, to read only: a change in place would escape the count.
    template <class T>
    const T* target() const noexcept {
        return Function::template target<T>();
    }
    // How many times a handler was put into the slot.
    std::uint64_t Changes() const noexcept { return changes_; }

private:
    const Function& AsFunction() const noexcept { return *this; }
    Function& AsFunction() noexcept { return *this; }
    std::uint64_t changes_ = 0;
};

class TStrings {
public:
    // Assigned: every item replaced at once (as Cleared followed by Count() insertions).
    enum class TChange { Cleared, Inserted, Deleted, Replaced, Assigned };
    using TChangeHook = std::function<void(TChange change, int index)>;

    explicit TStrings(TChangeHook hook = {}) : hook_(std::move(hook)) {}
    // Owned by a control: neither copied nor moved (use Assign to copy the texts).
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const noexcept { return static_cast<int>(items_.size()); }
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, std::string s);
    // Appends; returns the new item's index.
    int Add(std::string s);
    void Insert(int index, std::string s);  // index may equal Count()
    void Delete(int index);
    void Clear();
    // Replaces every item with the texts given: one change, none when they are equal.
    void Assign(const std::vector<std::string>& items);
    void Assign(const TStrings& other) { Assign(other.items_); }
    // The first item equal to s, letters a-z compared without case (as the class
    // library does); -1 when there is none.
    int IndexOf(std::string_view s) const;

    auto begin() const noexcept { return items_.cbegin(); }
    auto end() const noexcept { return items_.cend(); }

private:
    void CheckIndex(int index, int limit) const;
    void Notify(TChange change, int index) const;

    std::vector<std::string> items_;
    TChangeHook hook_;
};

// Palette registry: pages with the classes registered on them, in order of registration.
struct TComponentClassInfo {
    std::string ClassName;
    std::vector<std::string> PublishedProperties;  // besides the inherited Name and Tag
};

struct TPalettePage {
    std::string Name;
    std::vector<TComponentClassInfo> Classes;
};

void RegisterComponents(const std::string& page, const std::vector<TComponentClassInfo>& classes);
// All pages in the order their first class was registered.
const std::vector<TPalettePage>& PalettePages();
void ClearPalette();

}  // namespace vcl
