// The class library's widget set on FLTK 1.3: forms become windows, controls become
// widgets at their pixel bounds, and what the user does enters the model through the
// operations of vcl::User and TForm::PressKey. Programs that want windows create one
// TFltkWidgetSet; everything else of the class library stays as it is headless.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "vcl/forms.h"
#include "vcl/widgetset.h"

class Fl_Widget;
class Fl_Window;

namespace vcl_fltk {

class TWidgetHandle;

// No window system could be reached.
class EDisplayError : public vcl::Exception {
    using vcl::Exception::Exception;
};

// Whether an X display is named and accepts a connection; the connection is kept for the
// windows to come.
bool DisplayAvailable();

// The virtual-key code of a key FLTK reports, or 0 for a key the model has no code for.
vcl::Word VirtualKey(int flKey);
// The shift keys and mouse buttons held in the event being handled.
vcl::TShiftState ShiftState();

class TFltkWidgetSet final : public vcl::TWidgetSet {
public:
    // Opens the display (EDisplayError when there is none), installs itself as
    // vcl::WidgetSet, and installs real dialogs as the hooks of ShowMessage and the colour
    // dialog. One at a time.
    TFltkWidgetSet();
    // Destroys the windows still open and gives back the widget set and the hooks.
    ~TFltkWidgetSet() override;
    TFltkWidgetSet(const TFltkWidgetSet&) = delete;
    TFltkWidgetSet& operator=(const TFltkWidgetSet&) = delete;

    std::unique_ptr<vcl::THandle> CreateFormHandle(vcl::TForm& form) override;
    std::unique_ptr<vcl::THandle> CreateControlHandle(vcl::TControl& control, vcl::THandle& form) override;

    // Gives the forms that were shown before this widget set existed their windows and
    // widgets (forms shown later create their own handles). Afterwards the windows follow
    // the model through its Changed alone; nothing polls.
    void Refresh();

    // Handles events until `done` holds (true) or `seconds` have passed (false).
    bool WaitUntil(const std::function<bool()>& done, double seconds);
    // Handles events while the form is shown.
    void RunWhileShown(const vcl::TForm& form);

    // The window of a form, or null while it has none.
    Fl_Window* WindowOf(const vcl::TForm& form) const;
    // The widget of a control, or null while it has none.
    Fl_Widget* WidgetOf(const vcl::TControl& control) const;
    // Whether the form's window has been drawn since it was last shown (after its first
    // Expose).
    bool Drawn(const vcl::TForm& form) const;
    // How many times a grid's window picture was drawn; for tests and measurements.
    int GridDraws(const vcl::TControl& grid) const;

    // The title of message boxes.
    std::string Title = "Spaltwerk";

    // For the handles: registration, and delivering the user's input to the model.
    void Register(const vcl::TComponent& model, TWidgetHandle& handle);
    void Unregister(const vcl::TComponent& model, const TWidgetHandle& handle);
    TWidgetHandle* HandleOf(const vcl::TComponent& model) const;
    // Runs an input operation (of vcl::User) on the model: an error goes to
    // Application->HandleException (a message box when the application has no OnException).
    void Deliver(vcl::TObject* sender, const std::function<void()>& input);
    static TFltkWidgetSet* Current() noexcept { return current_; }

private:
    std::map<const vcl::TComponent*, TWidgetHandle*> handles_;
    static TFltkWidgetSet* current_;
};

}  // namespace vcl_fltk
