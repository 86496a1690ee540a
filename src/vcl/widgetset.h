// The seam between the class library's model and a window system. The model (forms,
// controls, grids) keeps all of its state in memory and runs without any window system;
// a widget set, when one is installed, gives each form and control a handle: the native
// window or widget that shows it. This header names no toolkit.
//
// The contract:
//  - WidgetSet null means headless: no handle is ever created and the model behaves
//    exactly as without this header.
//  - A form creates its handles when it is first shown: the form's own handle first, then
//    one per control, graphic controls first, then windowed ones in tab order, so that the
//    toolkit's focus chain is the model's tab order. A handle reads the whole state of its
//    control from the model's getters when it is created.
//  - Afterwards every setter that really changes something visible calls
//    Changed(what) on the handle, once per change; the handle pulls the new state from the
//    model's getters. An unchanged value reaches no handle.
//  - A handle is destroyed before its control (or form) is: the control's destroy path
//    drops it while the control is still whole.
//  - Input from the window system enters the model only through the operations in
//    vcl::User (clicks, picks, key strokes, text edited by the user, a grid's cell moves,
//    column moves and scrolls, a form closed, moved or resized, the focus taken) and
//    TForm::PressKey;
//    program-set text reaches the widget through Changed(TWidgetChange::Text) and never comes back as a
//    second change.
#pragma once

#include <cstdint>
#include <memory>

namespace vcl {

class TCanvas;
class TControl;
class TForm;

// What changed on a form or control. The handle reads the new value from the model.
enum class TWidgetChange : std::uint8_t {
    Text,        // a text control's text, a button's or form's caption
    Items,       // the items of a list or combo box
    Selection,   // the item index or the selected items
    Bounds,      // position or size (a form: its client size or position)
    Visible,     // shown or hidden (a form: Show or Close)
    Enabled,
    Hint,        // the hint text or whether hints are shown
    Color,
    Font,
    ReadOnly,
    Style,       // border style, combo style, form style, bevel shape, glyph ...
    Repaint,     // the picture is out of date (a grid's data or layout changed)
    Front,       // a form shown again comes to the front
    TabStop,     // whether the Tab key stops at the control
    Focus,       // the control took or lost the keyboard focus (its form's ActiveControl)
};

// The native side of one control or form.
class THandle {
public:
    virtual ~THandle() = default;
    THandle() = default;
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;

    // Something visible changed in the model; read it from the model and show it. This is
    // the only way the model reaches a handle: nothing polls.
    virtual void Changed(TWidgetChange what) = 0;
};

// The backend: creates handles. One widget set serves the whole program.
class TWidgetSet {
public:
    virtual ~TWidgetSet() = default;

    // The window of a form, created when the form is first shown.
    virtual std::unique_ptr<THandle> CreateFormHandle(TForm& form) = 0;
    // The widget of one control on a form whose handle exists (form is control's parent).
    // May return null for a control class the backend does not show.
    virtual std::unique_ptr<THandle> CreateControlHandle(TControl& control, THandle& form) = 0;
};

// The installed widget set; null: headless.
extern TWidgetSet* WidgetSet;

}  // namespace vcl
