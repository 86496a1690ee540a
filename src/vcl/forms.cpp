/*
 * Keeps the global application object and routes errors raised in handlers to OnException or
 * ShowMessage. It also tracks which controls sit on which form and keeps their handles, bounds and
 * anchor gaps in step with that form, and orders visible forms for FrontForm. A control joins its
 * form's controls_ list in its constructor or in SetParent, and creation, tab order, resizing and
 * destruction all walk that list. Control handles are made only once the form has a handle, at
 * Show with a widget set, and DestroyHandles drops them before the form's own. Resizing a form
 * runs PlaceBounds, then BoundsChanged, which makes each control follow its anchors using the gaps
 * KeepGaps recorded.
 */
#include "vcl/forms.h"

#include <algorithm>
#include <stdexcept>

#include "vcl/dialogs.h"

namespace vcl {

// Set by the first TApplication constructed; a later one leaves it pointing at the first.
TApplication* Application = nullptr;

TApplication::TApplication() : TComponent(nullptr) {
    if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
    // Owned components go first, so a form whose destroy path reports an error still finds
    // Application set; the pointer is cleared afterwards, and only if it still names this object.
    DestroyComponents();  // the forms go while the application object is still reachable
    if (Application == this) Application = nullptr;
}

// An OnException handler replaces the ShowMessage report entirely; an exception it throws
// propagates to the caller.
void TApplication::HandleException(TObject* Sender, const std::exception& E) {
    if (OnException) {
        OnException(Sender, E);
        return;
    }
    ShowMessage(E.what());
}

// Rethrows the exception in flight so it can be sorted: std::exception types pass through as they
// are, anything else becomes a runtime_error with a fixed message. Outside a catch block, the bare
// throw calls std::terminate.
void TApplication::HandleCurrentException(TObject* Sender) {
    try {
        throw;
    } catch (const std::exception& e) {
        HandleException(Sender, e);
    } catch (...) {
        HandleException(Sender, std::runtime_error("Unknown error"));
    }
}

// The outer try swallows whatever the report itself throws, which keeps the noexcept promise; the
// inner try is the fallback used when there is no application object.
void ReportCurrentException(TObject* Sender) noexcept {
    try {
        if (Application != nullptr) {
            Application->HandleCurrentException(Sender);
            return;
        }
        try {
            throw;
        } catch (const std::exception& e) {
            ShowMessage(e.what());
        } catch (...) {
            ShowMessage("Unknown error");
        }
    } catch (...) {
        // The report itself failed (out of memory, a throwing hook): nothing more to do.
    }
}

// ---- Controls -----------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // Not SetParent: a handle made now would see a control not yet built.
    parent_ = dynamic_cast<TForm*>(owner);
    if (parent_ != nullptr) parent_->controls_.push_back(this);
    // Records gaps against the form's current client size while the bounds are still zero: on a
    // 320x240 form this gives rightGap_ 320 and bottomGap_ 240, until SetBounds records new ones.
    KeepGaps();
}

// Lets a form owned by another form stay out of that form's controls_ and keep a null parent.
TControl::TControl(TComponent* owner, TUnplaced) : TComponent(owner) {}

TControl::~TControl() {
    // The handle goes first, then SetParent(nullptr) takes the control off its form's list and
    // clears the form's focus if it was this control.
    handle_.reset();
    SetParent(nullptr);
}

void TControl::SetParent(TForm* parent) {
    // An unchanged parent keeps the handle; otherwise the handle is dropped, since it was made
    // under the old form's handle.
    if (parent == parent_) return;
    handle_.reset();
    if (parent_ != nullptr) {
        std::erase(parent_->controls_, this);
        // Without this, ActiveControl would name a control that has left the form.
        if (parent_->activeControl_ == this) parent_->activeControl_ = nullptr;
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->controls_.push_back(this);
        KeepGaps();
        CreateHandle();
    }
}

void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    KeepGaps();
}

void TControl::KeepGaps() {
    if (parent_ == nullptr) return;
    // Example: on a form 320 wide, a control at left 200 with width 100 gets rightGap_ 20.
    rightGap_ = parent_->ClientWidth() - (left_ + width_);
    bottomGap_ = parent_->ClientHeight() - (top_ + height_);
}

void TControl::FollowAnchors(int oldWidth, int oldHeight) {
    if (parent_ == nullptr) return;
    // One axis: the near edge, the far edge or both are kept; a control anchored to
    // neither keeps its place relative to the middle.
    auto follow = [](bool nearKept, bool farKept, int pos, int size, int gap, int oldParent, int newParent) {
        // Example for a form widened from 320 to 400 with a control at 10, width 100, gap 20: both
        // edges kept gives width 400-10-20 = 370; the far edge alone moves it to 400-100-20 = 280;
        // neither edge shifts it by (400-320)/2 = 40. The stretched width is clamped at 0.
        if (nearKept && farKept) return std::pair{pos, std::max(0, newParent - pos - gap)};
        if (farKept) return std::pair{newParent - size - gap, size};
        if (!nearKept) return std::pair{pos + (newParent - oldParent) / 2, size};
        return std::pair{pos, size};
    };
    const auto [left, width] = follow(anchors_.Contains(akLeft), anchors_.Contains(akRight), left_, width_, rightGap_,
                                      oldWidth, parent_->ClientWidth());
    const auto [top, height] = follow(anchors_.Contains(akTop), anchors_.Contains(akBottom), top_, height_, bottomGap_,
                                      oldHeight, parent_->ClientHeight());
    // PlaceBounds, not SetBounds, so the gaps stay those recorded before the resize and repeated
    // resizes do not drift.
    PlaceBounds(left, top, width, height);
}

void TControl::CreateHandle() {
    // All four conditions must hold, so a headless run (no WidgetSet) or a form without a handle
    // leaves the control without one; an existing handle is kept.
    if (handle_ == nullptr && WidgetSet != nullptr && parent_ != nullptr && parent_->handle_ != nullptr)
        handle_ = WidgetSet->CreateControlHandle(*this, *parent_->handle_);
}

void TControl::Ending() {
    // The handle is dropped before the base destroy path runs.
    handle_.reset();
    TComponent::Ending();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    PlaceBounds(left, top, width, height);
    // Bounds a caller sets become the place the anchors keep, unlike a resize that follows
    // anchors.
    KeepGaps();
}

void TControl::PlaceBounds(int left, int top, int width, int height) {
    // Equal bounds return without notifying anyone; BoundsChanged runs only when the size changed,
    // after the handle heard of it, and for a form this moves its controls.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    const int oldWidth = width_, oldHeight = height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(TWidgetChange::Bounds);
    if (width != oldWidth || height != oldHeight) BoundsChanged(oldWidth, oldHeight);
}

// Focus is read from the form's ActiveControl rather than stored in the control.
bool TWinControl::Focused() const noexcept { return Parent() != nullptr && Parent()->ActiveControl() == this; }

bool TControl::CanTakeUserInput() const {
    // A visible, enabled control still cannot take input while its form is hidden.
    return visible_ && enabled_ && parent_ != nullptr && parent_->Visible();
}

void TControl::CheckUserCanReach() const {
    const char* reason = nullptr;
    // The checks run in order and only the first failure is reported: a hidden control on a hidden
    // form reports that its form is not shown.
    if (parent_ == nullptr)
        reason = "it is on no form";
    else if (!parent_->Visible())
        reason = "its form is not shown";
    else if (!visible_)
        reason = "it is hidden";
    else if (!enabled_)
        reason = "it is disabled";
    if (reason == nullptr) return;
    // An unnamed control is called "The control" in the message.
    const std::string name = Name().empty() ? std::string("The control") : Name();
    throw EInvalidOperation(name + " cannot take user input: " + reason);
}

// ---- Forms --------------------------------------------------------------------------

namespace {
std::vector<TForm*>& allForms() {
    // Function-local static, so the list exists on first use whatever the static initialisation
    // order of other files.
    static std::vector<TForm*> forms;
    return forms;
}
// Only ever incremented, so each Show stamps a larger value than any before it.
std::uint64_t showCounter = 0;
}  // namespace

// TUnplaced keeps the form out of any owner's controls_ list and without a parent; the defaults
// are stored directly, so no handle hears of them.
TForm::TForm(TComponent* owner) : TWinControl(owner, TUnplaced{}) {
    allForms().push_back(this);
    visible_ = false;
    width_ = 320;
    height_ = 240;
}

TForm::~TForm() {
    // Leaving allForms first means FrontForm can no longer return this form.
    std::erase(allForms(), this);
    visible_ = false;
    activeControl_ = nullptr;
    // Freed with delete, the controls went in the destroy path while the form was whole;
    // on the stack they go after this, and must not reach back into the form.
    DestroyHandles();
    // With parent_ cleared, a control destroyed later finds SetParent(nullptr) a no-op and never
    // touches the freed form.
    for (TControl* c : controls_) c->parent_ = nullptr;
    controls_.clear();
}

void TForm::Show() {
    const bool wasVisible = visible_;
    // Handles are made before visible_ is set, so the form's handle reads the form hidden; a
    // second Show sends Front instead of Visible and restamps shownAt_.
    CreateHandles();
    visible_ = true;
    shownAt_ = ++showCounter;
    Changed(wasVisible ? TWidgetChange::Front : TWidgetChange::Visible);
}

void TForm::Close() {
    // Closing a hidden form sends nothing; the handles stay.
    if (!visible_) return;
    visible_ = false;
    Changed(TWidgetChange::Visible);
}

void TForm::SetVisible(bool visible) {
    if (visible)
        Show();
    else
        Close();
}

void TForm::BoundsChanged(int oldWidth, int oldHeight) {
    // Walks a copy, so a control that joins or leaves the form during the pass does not invalidate
    // the loop.
    const std::vector<TControl*> controls = controls_;
    for (TControl* c : controls) c->FollowAnchors(oldWidth, oldHeight);
}

void TForm::SetActiveControl(TWinControl* control) {
    if (control == activeControl_) return;
    // The check comes before any change, so a throw leaves the focus as it was. The old control is
    // told before the new one, each through its handle before FocusChanged.
    if (control != nullptr && control->Parent() != this)
        throw EInvalidOperation("Cannot focus " + control->Name() + ": it is not on " + Name());
    TWinControl* old = activeControl_;
    activeControl_ = control;
    if (old != nullptr) {
        old->Changed(TWidgetChange::Focus);
        old->FocusChanged();
    }
    if (control != nullptr) {
        control->Changed(TWidgetChange::Focus);
        control->FocusChanged();
    }
}

void TForm::CreateHandles() {
    // Without a widget set nothing happens; if the widget set gives the form no handle, no control
    // gets one either.
    if (WidgetSet == nullptr) return;
    if (handle_ == nullptr) handle_ = WidgetSet->CreateFormHandle(*this);
    if (handle_ == nullptr) return;
    // Graphic controls lie under the windowed ones; the windowed ones make the focus chain.
    const std::vector<TControl*> controls = controls_;
    for (TControl* c : controls)
        if (!c->IsWindowed()) c->CreateHandle();
    for (TWinControl* c : ControlsInTabOrder()) c->CreateHandle();
}

void TForm::DestroyHandles() {
    // Controls' handles go before the form's, since they were made from it.
    for (TControl* c : controls_) c->handle_.reset();
    handle_.reset();
}

void TForm::Ending() {
    DestroyHandles();
    TWinControl::Ending();
}

TControl* TForm::Controls(int index) const {
    // A negative index or one at or past ControlCount raises EListError instead of indexing.
    if (index < 0 || index >= ControlCount())
        throw EListError("Control index out of bounds (" + IntToStr(index) + ")");
    return controls_[static_cast<std::size_t>(index)];
}

std::vector<TWinControl*> TForm::ControlsInTabOrder() const {
    std::vector<TWinControl*> result;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) result.push_back(w);
    // stable_sort keeps creation order among equal TabOrder values: orders 1, 0, 1 give the
    // second, then the first, then the third.
    std::stable_sort(result.begin(), result.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return result;
}

std::vector<TWinControl*> TForm::FocusOrder() const {
    std::vector<TWinControl*> result = ControlsInTabOrder();
    // Filtering after the sort keeps the tab order of the controls that remain.
    std::erase_if(result, [](const TWinControl* c) { return !c->Visible() || !c->Enabled() || !c->TabStop(); });
    return result;
}

Word TForm::PressKey(Word key, TShiftState shift) {
    // The handler gets the key by reference, so the returned value is whatever it left there.
    CallHandler(this, OnKeyDown, this, key, shift);
    return key;
}

namespace User {

void CloseForm(TForm& form) { form.Close(); }

// The size is unchanged, so PlaceBounds calls no BoundsChanged and anchored controls stay where
// they are.
void MoveForm(TForm& form, int left, int top) { form.SetBounds(left, top, form.Width(), form.Height()); }

void ResizeForm(TForm& form, int width, int height) {
    const TSizeConstraints& min = form.Constraints();
    // Each side is raised to the minimum and to at least 1: a request of 0 x 50 with MinHeight 100
    // gives 1 x 100.
    form.SetBounds(form.Left(), form.Top(), std::max({width, min.MinWidth, 1}), std::max({height, min.MinHeight, 1}));
}

void FocusControl(TWinControl& control) {
    // This throws when the control has no parent, so Parent() is never null on the next line.
    control.CheckUserCanReach();
    control.Parent()->SetActiveControl(&control);
}

}  // namespace User

TForm* FrontForm() {
    TForm* front = nullptr;
    auto before = [](const TForm* a, const TForm* b) {
        const bool aTop = a->FormStyle() == fsStayOnTop, bTop = b->FormStyle() == fsStayOnTop;
        // Stay-on-top forms precede normal ones; with the same style, the more recently shown form
        // wins.
        return aTop != bTop ? aTop : a->shownAt_ > b->shownAt_;
    };
    for (TForm* f : allForms())
        if (f->Visible() && (front == nullptr || before(f, front))) front = f;
    return front;
}

}  // namespace vcl
