#include "vcl/forms.h"

#include <algorithm>
#include <stdexcept>

#include "vcl/dialogs.h"

namespace vcl {

TApplication* Application = nullptr;

TApplication::TApplication() : TComponent(nullptr) {
    if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
    DestroyComponents();  // the forms go while the application object is still reachable
    if (Application == this) Application = nullptr;
}

void TApplication::HandleException(TObject* Sender, const std::exception& E) {
    if (OnException) {
        OnException(Sender, E);
        return;
    }
    ShowMessage(E.what());
}

void TApplication::HandleCurrentException(TObject* Sender) {
    try {
        throw;
    } catch (const std::exception& e) {
        HandleException(Sender, e);
    } catch (...) {
        HandleException(Sender, std::runtime_error("Unknown error"));
    }
}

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
}

TControl::~TControl() {
    handle_.reset();
    SetParent(nullptr);
}

void TControl::SetParent(TForm* parent) {
    if (parent == parent_) return;
    handle_.reset();
    if (parent_ != nullptr) std::erase(parent_->controls_, this);
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->controls_.push_back(this);
        CreateHandle();
    }
}

void TControl::CreateHandle() {
    if (handle_ == nullptr && WidgetSet != nullptr && parent_ != nullptr && parent_->handle_ != nullptr)
        handle_ = WidgetSet->CreateControlHandle(*this, *parent_->handle_);
}

void TControl::Ending() {
    handle_.reset();
    TComponent::Ending();
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(TWidgetChange::Bounds);
}

bool TControl::CanTakeUserInput() const {
    return visible_ && enabled_ && parent_ != nullptr && parent_->Visible();
}

void TControl::CheckUserCanReach() const {
    const char* reason = nullptr;
    if (parent_ == nullptr)
        reason = "it is on no form";
    else if (!parent_->Visible())
        reason = "its form is not shown";
    else if (!visible_)
        reason = "it is hidden";
    else if (!enabled_)
        reason = "it is disabled";
    if (reason == nullptr) return;
    const std::string name = Name().empty() ? std::string("The control") : Name();
    throw EInvalidOperation(name + " cannot take user input: " + reason);
}

// ---- Forms --------------------------------------------------------------------------

namespace {
std::vector<TForm*>& allForms() {
    static std::vector<TForm*> forms;
    return forms;
}
std::uint64_t showCounter = 0;
}  // namespace

TForm::TForm(TComponent* owner) : TComponent(owner) { allForms().push_back(this); }

TForm::~TForm() {
    std::erase(allForms(), this);
    visible_ = false;
    // Freed with delete, the controls went in the destroy path while the form was whole;
    // on the stack they go after this, and must not reach back into the form.
    DestroyHandles();
    for (TControl* c : controls_) c->parent_ = nullptr;
    controls_.clear();
}

void TForm::Show() {
    const bool wasVisible = visible_;
    CreateHandles();
    visible_ = true;
    shownAt_ = ++showCounter;
    Changed(wasVisible ? TWidgetChange::Front : TWidgetChange::Visible);
}

void TForm::Close() {
    if (!visible_) return;
    visible_ = false;
    Changed(TWidgetChange::Visible);
}

void TForm::CreateHandles() {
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
    for (TControl* c : controls_) c->handle_.reset();
    handle_.reset();
}

void TForm::Ending() {
    DestroyHandles();
    TComponent::Ending();
}

TControl* TForm::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EListError("Control index out of bounds (" + IntToStr(index) + ")");
    return controls_[static_cast<std::size_t>(index)];
}

std::vector<TWinControl*> TForm::ControlsInTabOrder() const {
    std::vector<TWinControl*> result;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) result.push_back(w);
    std::stable_sort(result.begin(), result.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return result;
}

std::vector<TWinControl*> TForm::FocusOrder() const {
    std::vector<TWinControl*> result = ControlsInTabOrder();
    std::erase_if(result, [](const TWinControl* c) { return !c->Visible() || !c->Enabled() || !c->TabStop(); });
    return result;
}

Word TForm::PressKey(Word key, TShiftState shift) {
    CallHandler(this, OnKeyDown, this, key, shift);
    return key;
}

TForm* FrontForm() {
    TForm* front = nullptr;
    auto before = [](const TForm* a, const TForm* b) {
        const bool aTop = a->FormStyle() == fsStayOnTop, bTop = b->FormStyle() == fsStayOnTop;
        return aTop != bTop ? aTop : a->shownAt_ > b->shownAt_;
    };
    for (TForm* f : allForms())
        if (f->Visible() && (front == nullptr || before(f, front))) front = f;
    return front;
}

}  // namespace vcl
