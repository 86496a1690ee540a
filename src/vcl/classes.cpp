/*
 * Implements component ownership and destruction, the notifying string list and the palette
 * registry. A component joins its owner's list on construction; delete, or the base destructor for
 * components not freed with delete, runs BeforeDestruction exactly once. That runs Ending, unlinks
 * and notifies every free-notification partner, deletes the owned components newest first, and
 * finally leaves the owner. TStrings checks each index, then reports every change through its
 * hook. The palette is a function-local list of pages filled by RegisterComponents.
 */
#include "vcl/classes.h"

#include <algorithm>
#include <stdexcept>

#include "vcl/sysutils.h"

namespace vcl {

TComponent::TComponent(TComponent* owner) {
    if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() { BeforeDestruction(); }

// BeforeDestruction sets finished_, so the base destructor's own call returns at once. The virtual
// destructor then tears down the derived parts, and the memory is released at the full object's
// start, not at the TComponent subobject.
void TComponent::operator delete(TComponent* component, std::destroying_delete_t) {
    component->BeforeDestruction();  // the whole destroy path, on the whole object
    void* const whole = dynamic_cast<void*>(component);  // the start of the full object
    component->~TComponent();
    ::operator delete(whole);
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw EListError("Component index out of bounds (" + IntToStr(index) + ")");
    return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    // An empty name never matches, even a component with an empty Name; otherwise the first owned
    // component in creation order wins.
    if (name.empty()) return nullptr;
    const std::string wanted = UpperCase(std::string(name));
    for (TComponent* c : components_)
        if (UpperCase(c->Name()) == wanted) return c;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
    // The link is kept on both sides with no duplicates, so calling FreeNotification twice with
    // the same component adds nothing.
    if (component == nullptr || component == this) return;
    if (std::find(free_notifies_.begin(), free_notifies_.end(), component) == free_notifies_.end())
        free_notifies_.push_back(component);
    auto& theirs = component->free_notifies_;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (component == nullptr) return;
    std::erase(free_notifies_, component);
    std::erase(component->free_notifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // Only removals of this component's own children are passed on. A child whose owner_ was
    // cleared (DestroyComponents) produces no notices.
    if (operation != TOperation::opRemove || component->owner_ != this) return;
    // Copy: a listener may delete siblings while it hears of this one.
    const std::vector<TComponent*> others = components_;
    for (TComponent* c : others)
        if (c != component && std::find(components_.begin(), components_.end(), c) != components_.end())
            c->Notification(component, operation);
}

void TComponent::BeforeDestruction() {
    if (finished_) return;
    finished_ = true;
    TellEnd();
    DestroyComponents();
    if (owner_ != nullptr) owner_->RemoveComponent(this);
}

const std::shared_ptr<bool>& TComponent::Life() const {
    // A flag first made after destruction has begun starts out false, so a weak reference taken
    // then reads null.
    if (life_ == nullptr) life_ = std::make_shared<bool>(!destroying_);
    return life_;
}

void TComponent::TellEnd() {
    if (!destroying_) {
        destroying_ = true;
        // Weak references read null before Ending runs, so code calling out to handlers already
        // sees the component as gone.
        if (life_ != nullptr) *life_ = false;
        Ending();
    }
    // Also those who linked up after the first telling (while a destructor ran) hear it.
    // Tell everyone linked with this component, first unlinking them so that nobody
    // calls back into a half-destroyed object.
    while (!free_notifies_.empty()) {
        TComponent* other = free_notifies_.back();
        free_notifies_.pop_back();
        // Unlinking before the call means the other side never calls back into this component, and
        // the loop ends even if Notification adds new links.
        std::erase(other->free_notifies_, this);
        other->Notification(this, TOperation::opRemove);
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // With owner_ null, the child's BeforeDestruction skips RemoveComponent, so there is no
        // search of components_ and no sibling notices.
        last->owner_ = nullptr;  // the owner is going: no removal notices to siblings
        delete last;
    }
}

void TComponent::InsertComponent(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
    std::erase(components_, component);
    component->owner_ = nullptr;
    if (!destroying_) {
        // The removed component still counts as ours for the notice to the others.
        component->owner_ = this;
        Notification(component, TOperation::opRemove);
        component->owner_ = nullptr;
    }
}

// ---- TStrings ----------------------------------------------------------------------

void TStrings::CheckIndex(int index, int limit) const {
    // The limit is inclusive. With Count() 3, Insert allows index 3 (its limit is Count()), while
    // Strings, SetStrings and Delete throw on 3 (their limit is Count()-1).
    if (index < 0 || index > limit) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

void TStrings::Notify(TChange change, int index) const {
    if (hook_) hook_(change, index);
}

const std::string& TStrings::Strings(int index) const {
    CheckIndex(index, Count() - 1);
    return items_[static_cast<std::size_t>(index)];
}

void TStrings::SetStrings(int index, std::string s) {
    CheckIndex(index, Count() - 1);
    items_[static_cast<std::size_t>(index)] = std::move(s);
    Notify(TChange::Replaced, index);
}

int TStrings::Add(std::string s) {
    Insert(Count(), std::move(s));
    // Add always inserts at the end, so the new index is the last one.
    return Count() - 1;
}

void TStrings::Insert(int index, std::string s) {
    CheckIndex(index, Count());
    items_.insert(items_.begin() + index, std::move(s));
    Notify(TChange::Inserted, index);
}

void TStrings::Delete(int index) {
    CheckIndex(index, Count() - 1);
    items_.erase(items_.begin() + index);
    Notify(TChange::Deleted, index);
}

void TStrings::Clear() {
    items_.clear();
    Notify(TChange::Cleared, -1);
}

void TStrings::Assign(const std::vector<std::string>& items) {
    // Equal contents leave the items untouched and the hook silent.
    if (items == items_) return;
    items_ = items;
    Notify(TChange::Assigned, -1);
}

int TStrings::IndexOf(std::string_view s) const {
    const std::string wanted = UpperCase(s);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (UpperCase(items_[i]) == wanted) return static_cast<int>(i);
    return -1;
}

// ---- Palette ------------------------------------------------------------------------

namespace {
std::vector<TPalettePage>& palette() {
    // The page list is created on first use, so registration from static initializers does not
    // depend on the order of initialization.
    static std::vector<TPalettePage> pages;
    return pages;
}
}  // namespace

void RegisterComponents(const std::string& page, const std::vector<TComponentClassInfo>& classes) {
    auto& pages = palette();
    auto it = std::find_if(pages.begin(), pages.end(), [&](const TPalettePage& p) { return p.Name == page; });
    if (it == pages.end()) {
        pages.push_back(TPalettePage{page, {}});
        it = std::prev(pages.end());
    }
    for (const auto& info : classes) {
        auto same = [&](const TComponentClassInfo& c) { return c.ClassName == info.ClassName; };
        // Classes are matched by ClassName within the page; the first registration of a name is
        // kept and later ones are ignored.
        if (std::none_of(it->Classes.begin(), it->Classes.end(), same)) it->Classes.push_back(info);
    }
}

const std::vector<TPalettePage>& PalettePages() { return palette(); }

void ClearPalette() { palette().clear(); }

}  // namespace vcl
