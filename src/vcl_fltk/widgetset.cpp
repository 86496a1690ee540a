/*
 * Binds the headless class library to FLTK. The constructor opens the X display, routes every FLTK
 * event through Dispatch and installs the message, colour and confirm dialog hooks; the destructor
 * undoes each of these. Register and Unregister keep a map from model component to handle, which
 * WindowOf, WidgetOf, Drawn and GridDraws read. A key stroke reaches the owning form's PressKey
 * before FLTK handles it, and a focus move that FLTK makes is passed back to the model through
 * Deliver. Refresh, WaitUntil and RunWhileShown drive the event loop.
 */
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

// The single live widget set, read by Dispatch through Current(); the constructor refuses to run
// while it is non-null.
TFltkWidgetSet* TFltkWidgetSet::current_ = nullptr;

bool DisplayAvailable() {
    const char* display = std::getenv("DISPLAY");
    // Short-circuits: an unset or empty DISPLAY returns false without any connection attempt, so
    // OpenDisplay runs only when a display is named.
    return display != nullptr && *display != '\0' && x11::OpenDisplay();
}

// ---- Keys --------------------------------------------------------------------------------------

vcl::Word VirtualKey(int key) {
    // Function keys map in order from VK_F1, so FL_F + 3 gives VK_F1 + 2. Lower-case letters
    // become upper case ('q' gives 'Q'), and digits and space keep their own code.
    if (key >= FL_F + 1 && key <= FL_F + 24) return static_cast<vcl::Word>(vcl::VK_F1 + (key - FL_F - 1));
    if (key >= 'a' && key <= 'z') return static_cast<vcl::Word>(key - 'a' + 'A');
    if ((key >= '0' && key <= '9') || key == ' ') return static_cast<vcl::Word>(key);
    // Keypad digits map from 96 upward: FL_KP + '7' gives 96 + 7 = 103.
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
        // Any other key yields 0, which Dispatch takes as a key with no model code and passes to
        // FLTK unchanged.
        default: return 0;
    }
}

vcl::TShiftState ShiftState() {
    // Reads the state of the event FLTK is handling at the moment, so the result only means
    // something during event handling, as in Dispatch.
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

namespace {

// The control whose widget is (or holds) the focused widget, or null.
vcl::TWinControl* ControlWithFocus(const TFltkWidgetSet& ws, const vcl::TForm& form) {
    Fl_Widget* focus = Fl::focus();
    if (focus == nullptr) return nullptr;
    // Visits the form's Controls in order and returns the first match, so focus on a widget nested
    // inside a control's widget still finds that control.
    for (int i = 0; i < form.ControlCount(); ++i) {
        auto* control = dynamic_cast<vcl::TWinControl*>(form.Controls(i));
        Fl_Widget* widget = control != nullptr ? ws.WidgetOf(*control) : nullptr;
        if (widget != nullptr && (focus == widget || focus->inside(widget))) return control;
    }
    return nullptr;
}

// The focus moved to another widget (a click, Tab): the model hears it as the user's.
void FollowFocus(TFltkWidgetSet& ws) {
    Fl_Widget* focus = Fl::focus();
    if (focus == nullptr) return;
    vcl::TForm* form = FormOfWindow(focus->top_window());
    if (form == nullptr) return;
    vcl::TWinControl* control = ControlWithFocus(ws, *form);
    // The model hears of the move only when the control is not already focused there and takes
    // user input, so a focus change the model made itself is not echoed back.
    if (control != nullptr && !control->Focused() && control->CanTakeUserInput())
        ws.Deliver(control, [control] { vcl::User::FocusControl(*control); });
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
                // left starts as key, so if PressKey throws and Deliver reports it, the key still
                // goes on to FLTK. A result of 0 means the form swallowed the key, and returning 1
                // tells FLTK the event was handled.
                ws->Deliver(form, [&] { left = form->PressKey(key, ShiftState()); });
                if (left == 0) return 1;
            }
        }
    }
    // Focus is compared before and after FLTK's normal handling to detect a move the event caused,
    // such as a click or Tab.
    Fl_Widget* const focusBefore = Fl::focus();
    const int used = Fl::handle_(event, window);
    if (ws != nullptr && Fl::focus() != focusBefore) FollowFocus(*ws);
    return used;
}

// Forms reachable from the application object: its own and those its components own
// (the editor window belongs to the store's editor controller).
void CollectForms(vcl::TComponent& owner, std::vector<vcl::TForm*>& forms) {
    // Recurses depth-first through every owned component, so forms owned by components that are
    // not forms are collected too, in ownership order.
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        vcl::TComponent* c = owner.Components(i);
        if (auto* form = dynamic_cast<vcl::TForm*>(c)) forms.push_back(form);
        CollectForms(*c, forms);
    }
}

// ---- Dialogs -----------------------------------------------------------------------------------

void MessageBox(const std::string& title, const std::string& message) {
    fl_message_title(ToWindow(title).c_str());
    // The message goes in as a %s argument, so a percent sign in it is not read as a format
    // directive.
    fl_message("%s", ToWindow(message).c_str());
}

std::optional<vcl::TColor> ChooseColour(vcl::TColor current) {
    // Bytes are read from low to high as red, green, then blue. For example, 0x00FF8000 gives r
    // 0x00, g 0x80 and b 0xFF.
    const vcl::TColor rgb = vcl::ColorToRGB(current);
    uchar r = static_cast<uchar>(rgb & 0xFF), g = static_cast<uchar>((rgb >> 8) & 0xFF),
          b = static_cast<uchar>((rgb >> 16) & 0xFF);
    // fl_color_chooser returns 0 when the user cancels, which becomes nullopt.
    if (fl_color_chooser("Farbe", r, g, b, 1) == 0) return std::nullopt;
    return vcl::RGB(r, g, b);
}

}  // namespace

TFltkWidgetSet::TFltkWidgetSet() {
    if (current_ != nullptr) throw std::logic_error("one FLTK widget set at a time");
    if (!DisplayAvailable()) throw EDisplayError("No X display can be opened (is DISPLAY set?)");
    Fl::scheme("gtk+");
    // From here on, every FLTK event passes through Dispatch.
    Fl::event_dispatch(Dispatch);
    current_ = this;
    vcl::WidgetSet = this;
    // The hooks capture this and read Title when they are called; the destructor removes them
    // before the object goes away.
    vcl::SetShowMessageHook([this](const std::string& message) { MessageBox(Title, message); });
    vcl::SetColorDialogHook(ChooseColour);
    vcl::SetConfirmHook([this](const std::string& question) {
        fl_message_title(ToWindow(Title).c_str());
        // fl_choice returns the index of the pressed button; 1 is the second button, Yes, so any
        // other result counts as No.
        return fl_choice("%s", "No", "Yes", nullptr, ToWindow(question).c_str()) == 1;
    });
}

TFltkWidgetSet::~TFltkWidgetSet() {
    // Teardown runs in reverse of the constructor. The global widget set is cleared only if it
    // still points at this object.
    vcl::SetConfirmHook(nullptr);
    vcl::SetColorDialogHook(nullptr);
    vcl::SetShowMessageHook(nullptr);
    if (vcl::WidgetSet == this) vcl::WidgetSet = nullptr;
    Fl::event_dispatch(nullptr);
    Fl::wait(0);  // deletes the widgets scheduled for deletion
    current_ = nullptr;
}

std::unique_ptr<vcl::THandle> TFltkWidgetSet::CreateFormHandle(vcl::TForm& form) {
    return MakeFormHandle(*this, form);
}

std::unique_ptr<vcl::THandle> TFltkWidgetSet::CreateControlHandle(vcl::TControl& control, vcl::THandle& form) {
    auto* formHandle = dynamic_cast<TWidgetHandle*>(&form);
    // Only this widget set's own handles can parent a control; a handle of any other kind yields a
    // null handle instead of an exception.
    if (formHandle == nullptr) return nullptr;
    return MakeControlHandle(*this, control, *formHandle);
}

// A later registration for the same model replaces the earlier one.
void TFltkWidgetSet::Register(const vcl::TComponent& model, TWidgetHandle& handle) { handles_[&model] = &handle; }

void TFltkWidgetSet::Unregister(const vcl::TComponent& model, const TWidgetHandle& handle) {
    const auto it = handles_.find(&model);
    // The entry is erased only while it still points at this handle, so a handle that was replaced
    // for the same model cannot remove its successor.
    if (it != handles_.end() && it->second == &handle) handles_.erase(it);
}

TWidgetHandle* TFltkWidgetSet::HandleOf(const vcl::TComponent& model) const {
    const auto it = handles_.find(&model);
    return it == handles_.end() ? nullptr : it->second;
}

Fl_Window* TFltkWidgetSet::WindowOf(const vcl::TForm& form) const {
    TWidgetHandle* h = HandleOf(form);
    // A form's registered widget is treated as an Fl_Window.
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
    // An exception of any type is reported with sender and not rethrown, so an error in the model
    // never unwinds into FLTK's event loop.
    try {
        input();
    } catch (...) {
        vcl::ReportCurrentException(sender);
    }
}

void TFltkWidgetSet::Refresh() {
    // Without an application object there are no forms to reach, so nothing happens.
    if (vcl::Application == nullptr) return;
    std::vector<vcl::TForm*> forms;
    CollectForms(*vcl::Application, forms);
    // Showing such a form again makes its handles; it stays where it is in the front order.
    for (vcl::TForm* form : forms)
        if (form->Visible() && !form->HandleAllocated()) form->Show();
}

bool TFltkWidgetSet::WaitUntil(const std::function<bool()>& done, double seconds) {
    // A steady clock keeps the deadline unaffected by wall-clock changes; seconds may be
    // fractional, so 0.5 waits at most half a second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // done is tested before the deadline, so a condition that already holds returns true even when
    // seconds is 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        Fl::wait(0.05);  // returns at once when events arrive
    }
    return true;
}

void TFltkWidgetSet::RunWhileShown(const vcl::TForm& form) {
    // Refresh runs first so that forms shown before this widget set existed get their windows. The
    // loop ends when the form is hidden or Fl::wait returns a negative value.
    Refresh();
    while (form.Visible()) {
        if (Fl::wait(1.0) < 0) break;
    }
}

}  // namespace vcl_fltk
