#include "vcl_fltk/widgetset.h"

#include <FL/Fl.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include "vcl/dialogs.h"
#include "vcl/stdctrls.h"
#include "vcl_fltk/handles.h"
#include "vcl_fltk/text.h"
#include "vcl_fltk/x11.h"

namespace vcl_fltk {

TFltkWidgetSet* TFltkWidgetSet::current_ = nullptr;

bool DisplayAvailable() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' && x11::OpenDisplay();
}

namespace {

// ---- Keys --------------------------------------------------------------------------------------

// The virtual-key code of the key FLTK reports, or 0 for a key the model has no code for.
vcl::Word VirtualKey(int key) {
    if (key >= FL_F + 1 && key <= FL_F + 24) return static_cast<vcl::Word>(vcl::VK_F1 + (key - FL_F - 1));
    if (key >= 'a' && key <= 'z') return static_cast<vcl::Word>(key - 'a' + 'A');
    if ((key >= '0' && key <= '9') || key == ' ') return static_cast<vcl::Word>(key);
    if (key >= FL_KP + '0' && key <= FL_KP + '9') return static_cast<vcl::Word>(96 + key - FL_KP - '0');
    switch (key) {
        case FL_BackSpace: return 8;
        case FL_Tab: return 9;
        case FL_Enter: case FL_KP_Enter: return vcl::VK_RETURN;
        case FL_Escape: return vcl::VK_ESCAPE;
        case FL_Page_Up: return 33;
        case FL_Page_Down: return 34;
        case FL_End: return 35;
        case FL_Home: return 36;
        case FL_Left: return 37;
        case FL_Up: return 38;
        case FL_Right: return 39;
        case FL_Down: return 40;
        case FL_Insert: return 45;
        case FL_Delete: return 46;
        default: return 0;
    }
}

vcl::TShiftState ShiftState() {
    const int state = Fl::event_state();
    vcl::TShiftState shift;
    if (state & FL_SHIFT) shift.Include(vcl::ssShift);
    if (state & FL_ALT) shift.Include(vcl::ssAlt);
    if (state & FL_CTRL) shift.Include(vcl::ssCtrl);
    if (state & FL_BUTTON1) shift.Include(vcl::ssLeft);
    if (state & FL_BUTTON2) shift.Include(vcl::ssMiddle);
    if (state & FL_BUTTON3) shift.Include(vcl::ssRight);
    return shift;
}

// Every event passes here first: a key stroke on a form's window reaches the form's
// PressKey before any widget, and a key the form's handlers swallowed (set to 0) goes no
// further. Afterwards the windows follow what the model did.
int Dispatch(int event, Fl_Window* window) {
    TFltkWidgetSet* ws = TFltkWidgetSet::Current();
    if (event == FL_KEYBOARD && ws != nullptr) {
        Fl_Window* top = window;
        while (top != nullptr && top->window() != nullptr) top = top->window();
        if (vcl::TForm* form = FormOfWindow(top)) {
            if (const vcl::Word key = VirtualKey(Fl::event_key()); key != 0) {
                vcl::Word left = key;
                ws->Deliver(form, [&] { left = form->PressKey(key, ShiftState()); });
                if (left == 0) return 1;
            }
        }
    }
    return Fl::handle_(event, window);
}

void RefreshAfterEvents(void* data) { static_cast<TFltkWidgetSet*>(data)->Refresh(); }

// Forms reachable from the application object: its own and those its components own
// (the editor window belongs to the store's editor controller).
void CollectForms(vcl::TComponent& owner, std::vector<vcl::TForm*>& forms) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        vcl::TComponent* c = owner.Components(i);
        if (auto* form = dynamic_cast<vcl::TForm*>(c)) forms.push_back(form);
        CollectForms(*c, forms);
    }
}

// ---- Dialogs -----------------------------------------------------------------------------------

void MessageBox(const std::string& title, const std::string& message) {
    fl_message_title(ToWindow(title).c_str());
    fl_message("%s", ToWindow(message).c_str());
}

std::optional<vcl::TColor> ChooseColour(vcl::TColor current) {
    const vcl::TColor rgb = vcl::ColorToRGB(current);
    uchar r = static_cast<uchar>(rgb & 0xFF), g = static_cast<uchar>((rgb >> 8) & 0xFF),
          b = static_cast<uchar>((rgb >> 16) & 0xFF);
    if (fl_color_chooser("Farbe", r, g, b, 1) == 0) return std::nullopt;
    return vcl::RGB(r, g, b);
}

}  // namespace

// Hears of forms and controls going whose handles this widget set created itself, and
// drops those handles while their models are still whole.
class TFltkWidgetSet::TLifeWatch : public vcl::TComponent {
public:
    explicit TLifeWatch(TFltkWidgetSet& owner) : vcl::TComponent(nullptr), owner_(owner) {}

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override {
        vcl::TComponent::Notification(component, operation);
        if (operation == vcl::TOperation::opRemove) owner_.DropOwnedHandle(component);
    }

private:
    TFltkWidgetSet& owner_;
};

TFltkWidgetSet::TFltkWidgetSet() {
    if (current_ != nullptr) throw std::logic_error("one FLTK widget set at a time");
    if (!DisplayAvailable()) throw EDisplayError("No X display can be opened (is DISPLAY set?)");
    Fl::scheme("gtk+");
    Fl::event_dispatch(Dispatch);
    Fl::add_check(RefreshAfterEvents, this);
    watch_ = std::make_unique<TLifeWatch>(*this);
    current_ = this;
    vcl::WidgetSet = this;
    vcl::SetShowMessageHook([this](const std::string& message) { MessageBox(Title, message); });
    vcl::SetColorDialogHook(ChooseColour);
}

TFltkWidgetSet::~TFltkWidgetSet() {
    vcl::SetColorDialogHook(nullptr);
    vcl::SetShowMessageHook(nullptr);
    if (vcl::WidgetSet == this) vcl::WidgetSet = nullptr;
    Fl::remove_check(RefreshAfterEvents, this);
    Fl::event_dispatch(nullptr);
    // Controls first, then their forms' windows.
    for (auto it = owned_.begin(); it != owned_.end();)
        it = dynamic_cast<const vcl::TForm*>(it->first) != nullptr ? std::next(it) : owned_.erase(it);
    owned_.clear();
    watch_.reset();
    Fl::wait(0);  // deletes the widgets scheduled for deletion
    current_ = nullptr;
}

std::unique_ptr<vcl::THandle> TFltkWidgetSet::CreateFormHandle(vcl::TForm& form) {
    // A form that was shown before this widget set existed has windows of ours; the
    // form's own handles replace them.
    for (int i = 0; i < form.ControlCount(); ++i) DropOwnedHandle(form.Controls(i));
    DropOwnedHandle(&form);
    return MakeFormHandle(*this, form);
}

std::unique_ptr<vcl::THandle> TFltkWidgetSet::CreateControlHandle(vcl::TControl& control, vcl::THandle& form) {
    DropOwnedHandle(&control);
    auto* formHandle = dynamic_cast<TWidgetHandle*>(&form);
    if (formHandle == nullptr) return nullptr;
    return MakeControlHandle(*this, control, *formHandle);
}

void TFltkWidgetSet::Register(const vcl::TComponent& model, TWidgetHandle& handle) { handles_[&model] = &handle; }

void TFltkWidgetSet::Unregister(const vcl::TComponent& model, const TWidgetHandle& handle) {
    const auto it = handles_.find(&model);
    if (it != handles_.end() && it->second == &handle) handles_.erase(it);
}

TWidgetHandle* TFltkWidgetSet::HandleOf(const vcl::TComponent& model) const {
    const auto it = handles_.find(&model);
    return it == handles_.end() ? nullptr : it->second;
}

Fl_Window* TFltkWidgetSet::WindowOf(const vcl::TForm& form) const {
    TWidgetHandle* h = HandleOf(form);
    return h != nullptr ? static_cast<Fl_Window*>(h->Widget()) : nullptr;
}

Fl_Widget* TFltkWidgetSet::WidgetOf(const vcl::TControl& control) const {
    TWidgetHandle* h = HandleOf(control);
    return h != nullptr ? h->Widget() : nullptr;
}

bool TFltkWidgetSet::Drawn(const vcl::TForm& form) const {
    TWidgetHandle* h = HandleOf(form);
    return h != nullptr && FormDrawn(*h);
}

int TFltkWidgetSet::GridDraws(const vcl::TControl& grid) const {
    TWidgetHandle* h = HandleOf(grid);
    return h != nullptr ? h->DrawCount() : 0;
}

void TFltkWidgetSet::Deliver(vcl::TObject* sender, const std::function<void()>& input) {
    ++inputEpoch_;
    try {
        input();
    } catch (...) {
        vcl::ReportCurrentException(sender);
    }
    Refresh();
}

void TFltkWidgetSet::CreateHandlesOf(vcl::TForm& form) {
    std::unique_ptr<TWidgetHandle> formHandle = MakeFormHandle(*this, form);
    TWidgetHandle& window = *formHandle;
    owned_[&form] = std::move(formHandle);
    watch_->FreeNotification(&form);
    // Graphic controls first, then windowed ones in tab order: the focus chain follows the
    // model's tab order.
    std::vector<vcl::TControl*> order;
    for (int i = 0; i < form.ControlCount(); ++i)
        if (!form.Controls(i)->IsWindowed()) order.push_back(form.Controls(i));
    for (vcl::TWinControl* c : form.ControlsInTabOrder()) order.push_back(c);
    for (vcl::TControl* control : order) {
        if (std::unique_ptr<TWidgetHandle> h = MakeControlHandle(*this, *control, window)) {
            owned_[control] = std::move(h);
            watch_->FreeNotification(control);
        }
    }
    window.SyncAll();  // shows the window with everything on it
}

void TFltkWidgetSet::DropOwnedHandle(const vcl::TComponent* model) { owned_.erase(model); }

void TFltkWidgetSet::Refresh() {
    if (refreshing_) return;
    refreshing_ = true;
    try {
        if (vcl::Application != nullptr) {
            std::vector<vcl::TForm*> forms;
            CollectForms(*vcl::Application, forms);
            // Forms create their handles when shown; one shown before this widget set
            // existed gets its window here.
            for (vcl::TForm* form : forms)
                if (form->Visible() && HandleOf(*form) == nullptr) CreateHandlesOf(*form);
        }
        // Controls before forms, so a form is shown with its controls in place.
        std::vector<TWidgetHandle*> controls, windows;
        for (const auto& [model, handle] : handles_)
            (dynamic_cast<const vcl::TForm*>(model) != nullptr ? windows : controls).push_back(handle);
        for (TWidgetHandle* h : controls) h->SyncAll();
        for (TWidgetHandle* h : windows) h->SyncAll();
    } catch (...) {
        // Called from FLTK's event loop, which cannot carry an error: report it as a
        // handler's error is reported.
        refreshing_ = false;
        vcl::ReportCurrentException(nullptr);
        return;
    }
    refreshing_ = false;
}

bool TFltkWidgetSet::WaitUntil(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        Fl::wait(0.05);  // returns at once when events arrive
    }
    return true;
}

void TFltkWidgetSet::RunWhileShown(const vcl::TForm& form) {
    Refresh();
    while (form.Visible()) {
        if (Fl::wait(1.0) < 0) break;
    }
}

}  // namespace vcl_fltk
