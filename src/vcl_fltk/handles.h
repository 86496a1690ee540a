// The handles of the FLTK widget set: one class per kind of model control, each owning its
// widget. A handle reads the whole state from the model when it is created (SyncAll) and
// again, for one aspect, on each Changed; both touch only what differs. Nothing else
// brings a widget up to date.
#pragma once

#include <memory>

#include "vcl/forms.h"
#include "vcl/widgetset.h"

class Fl_Widget;
class Fl_Window;

namespace vcl_fltk {

class TFltkWidgetSet;

class TWidgetHandle : public vcl::THandle {
public:
    TWidgetHandle(TFltkWidgetSet& widgetSet, vcl::TComponent& model);
    ~TWidgetHandle() override;

    void Changed(vcl::TWidgetChange what) override { Sync(what); }
    // Shows one aspect of the model's state.
    virtual void Sync(vcl::TWidgetChange what) = 0;
    // Shows every aspect that differs from the model (when the handle is created).
    virtual void SyncAll() = 0;
    virtual Fl_Widget* Widget() const = 0;
    virtual int DrawCount() const { return 0; }

protected:
    TFltkWidgetSet& widgetSet_;
    vcl::TComponent& model_;
};

// The window of a form.
std::unique_ptr<TWidgetHandle> MakeFormHandle(TFltkWidgetSet& widgetSet, vcl::TForm& form);
// The widget of a control on the form whose window `form` is; null for a control class
// without a widget.
std::unique_ptr<TWidgetHandle> MakeControlHandle(TFltkWidgetSet& widgetSet, vcl::TControl& control,
                                                 TWidgetHandle& form);
// Whether the form's window was drawn since it was last shown.
bool FormDrawn(const TWidgetHandle& formHandle);
// The form a window shows, or null.
vcl::TForm* FormOfWindow(const Fl_Window* window);

}  // namespace vcl_fltk
