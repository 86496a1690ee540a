// The application object, forms and the controls placed on them, key events and shift
// states.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/classes.h"
#include "vcl/graphics.h"
#include "vcl/sysutils.h"
#include "vcl/widgetset.h"

namespace vcl {

enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// The set of shift keys and mouse buttons held.
using TShiftState = TSet<TShiftStateItem>;

// Virtual-key codes used by the package and its tests.
inline constexpr Word VK_BACK = 8;
inline constexpr Word VK_TAB = 9;
inline constexpr Word VK_RETURN = 13;
inline constexpr Word VK_ESCAPE = 27;
inline constexpr Word VK_PRIOR = 33;  // Page Up
inline constexpr Word VK_NEXT = 34;   // Page Down
inline constexpr Word VK_END = 35;
inline constexpr Word VK_HOME = 36;
inline constexpr Word VK_LEFT = 37;
inline constexpr Word VK_UP = 38;
inline constexpr Word VK_RIGHT = 39;
inline constexpr Word VK_DOWN = 40;
inline constexpr Word VK_INSERT = 45;
inline constexpr Word VK_DELETE = 46;
inline constexpr Word VK_F1 = 112;
inline constexpr Word VK_F2 = 113;
inline constexpr Word VK_F9 = 120;

using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// An operation the object cannot do in its present state (user input for a disabled or
// hidden control, for instance).
class EInvalidOperation : public Exception { using Exception::Exception; };

// The application object: owns the forms. Creating one makes it vcl::Application (when
// there is none yet); destroying it clears that pointer again.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Where errors raised by event handlers of windows end up. OnException replaces the
    // default report, which shows the message with ShowMessage.
    TExceptionEvent OnException;
    void HandleException(TObject* Sender, const std::exception& E);
    // Call inside a catch block: reports the exception being handled.
    void HandleCurrentException(TObject* Sender);
};

// The global application object; null when the program has none.
extern TApplication* Application;

// Call inside a catch block: reports the exception being handled through
// Application->HandleException, or with ShowMessage when there is no application object.
// Never throws, so destructors and event loops that cannot carry an error may use it.
void ReportCurrentException(TObject* Sender) noexcept;

// Runs a handler as the window's message loop does: an error it raises goes to
// Application->HandleException, or propagates when there is no application object. The
// handler object must outlive the call: a copy of the caller's own, not an event slot that
// the handler may replace.
template <class Handler, class... Args>
void RunHandler(TObject* sender, const Handler& handler, Args&&... args) {
    if (!handler) return;
    try {
        handler(std::forward<Args>(args)...);
    } catch (...) {
        if (Application == nullptr) throw;
        Application->HandleCurrentException(sender);
    }
}

// Runs an event slot's handler the same way. The handler is copied first, so it may
// replace its own event slot or free its sender.
template <class Handler, class... Args>
void CallHandler(TObject* sender, const Handler& handler, Args&&... args) {
    if (!handler) return;
    const Handler call = handler;
    RunHandler(sender, call, std::forward<Args>(args)...);
}

class TForm;
class TWinControl;

// The edges of its form that a control keeps its distance to when the form is resized:
// with akLeft and akRight it grows with the form's width, with akRight alone it moves.
enum TAnchorKind : std::uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;

// What a user does to a form and its focus, as the window delivers it (see stdctrls.h for
// the controls' operations). Errors raised by handlers go to Application->HandleException.
namespace User {
// The window's close button: the form closes as Close does.
void CloseForm(TForm& form);
// The window was moved, or resized to a client area of width x height (kept at least the
// form's minimum size); anchored controls follow.
void MoveForm(TForm& form, int left, int top);
void ResizeForm(TForm& form, int width, int height);
// The control took the keyboard focus (a click or the Tab key): it becomes its form's
// ActiveControl. A control that cannot take input raises EInvalidOperation.
void FocusControl(TWinControl& control);
}  // namespace User

// Anything placed on a form. Position and size are in pixels within the form's client
// area. Parent is the form the control sits on: the owner, when the owner is a form.
//
// Every visual property is a getter and a setter; a setter acts only on a real change and
// then tells the control's handle (when a widget set gave it one) what changed.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // Edges kept on a resize of the form; {akLeft, akTop} by default (the control stays).
    TAnchors Anchors() const noexcept { return anchors_; }
    void SetAnchors(TAnchors anchors);

    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    // One change of position and size: the handle hears of it once.
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
    void SetTop(int top) { SetBounds(left_, top, width_, height_); }
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }

    bool Visible() const noexcept { return visible_; }
    virtual void SetVisible(bool visible) { Assign(visible_, visible, TWidgetChange::Visible); }
    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool enabled) { Assign(enabled_, enabled, TWidgetChange::Enabled); }
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(std::string hint) { Assign(hint_, std::move(hint), TWidgetChange::Hint); }
    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color) { Assign(color_, color, TWidgetChange::Color); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

    TForm* Parent() const noexcept { return parent_; }
    // Moves the control onto another form (or off every form, with null). Its handle goes
    // with the old form; on a form that has its handles, it gets a new one. (A control
    // created on a form already shown gets its handle at the form's next Show.)
    void SetParent(TForm* parent);

    // Whether a user could reach the control now: it and its form are shown and it is
    // enabled. Simulated input checks this.
    bool CanTakeUserInput() const;
    // Raises EInvalidOperation naming what keeps the user away from the control.
    void CheckUserCanReach() const;

    // Windowed controls (edits, lists, buttons) lie above graphic ones (bevels, speed buttons).
    virtual bool IsWindowed() const { return false; }

    // The widget showing the control; null while headless or before its form is shown.
    THandle* Handle() const noexcept { return handle_.get(); }
    bool HandleAllocated() const noexcept { return handle_ != nullptr; }

protected:
    // A control that is no child of its owner (a form owned by another form).
    struct TUnplaced {};
    TControl(TComponent* owner, TUnplaced);

    // Drops the handle first thing in the destroy path.
    void Ending() override;
    // A form's client size changed from oldWidth x oldHeight: the control follows its anchors.
    void FollowAnchors(int oldWidth, int oldHeight);
    // Sets the bounds without taking them as the place the anchors keep.
    void PlaceBounds(int left, int top, int width, int height);
    // The size changed (after the handle heard of it).
    virtual void BoundsChanged(int /*oldWidth*/, int /*oldHeight*/) {}

    // Tells the handle, if there is one, that something visible changed.
    void Changed(TWidgetChange what) const {
        if (handle_ != nullptr) handle_->Changed(what);
    }
    // The common setter: stores a different value and tells the handle; an equal value
    // changes nothing and reaches nobody.
    template <class T, class V>
    void Assign(T& property, V&& value, TWidgetChange what) {
        if (property == value) return;
        property = std::forward<V>(value);
        Changed(what);
    }

private:
    friend class TForm;
    // Asks the widget set for a handle when the parent form has one and this has none.
    void CreateHandle();
    // Takes the present bounds as the place the anchors keep.
    void KeepGaps();

    TForm* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TAnchors anchors_{akLeft, akTop};
    int rightGap_ = 0;   // the distances to the form's right and bottom edges that the
    int bottomGap_ = 0;  // anchors keep
    bool visible_ = true;
    bool enabled_ = true;
    std::string hint_;
    TColor color_ = clWindow;
    std::unique_ptr<THandle> handle_;
};

// A control with a window of its own: it can take the keyboard focus, in TabOrder.
class TWinControl : public TControl {
public:
    using TControl::TControl;
    int TabOrder() const noexcept { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }
    // Whether the Tab key stops at the control (a click still focuses it).
    bool TabStop() const noexcept { return tabStop_; }
    void SetTabStop(bool stop) { Assign(tabStop_, stop, TWidgetChange::TabStop); }
    bool Ctl3D() const noexcept { return ctl3D_; }
    void SetCtl3D(bool on) { Assign(ctl3D_, on, TWidgetChange::Style); }
    bool IsWindowed() const override { return true; }
    // Whether the control is its form's ActiveControl.
    bool Focused() const noexcept;

protected:
    // The control took or lost the keyboard focus (its handle heard of it already).
    virtual void FocusChanged() {}

private:
    friend class TForm;

    int tabOrder_ = 0;
    bool tabStop_ = true;
    bool ctl3D_ = true;
};

// A control drawn on its form's surface, without a window: it never takes the focus.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;
};

// Shared by form and edit borders: the edit controls use bsNone and bsSingle only.
enum TFormBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;

enum TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

enum TPosition : std::uint8_t {
    poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly,
    poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter
};

// The smallest client area a user may resize a form to (0: no limit).
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    friend bool operator==(const TSizeConstraints&, const TSizeConstraints&) = default;
};

// A window: a windowed control whose bounds are its client area on the screen (Width and
// Height are ClientWidth and ClientHeight). It starts hidden; Show shows it and brings it to
// the front, Close hides it. Visual properties are getters and setters that tell the form's
// handle of a real change. A form is nobody's child control, whoever owns it.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string caption) { Assign(caption_, std::move(caption), TWidgetChange::Text); }
    int ClientWidth() const noexcept { return Width(); }
    void SetClientWidth(int width) { SetWidth(width); }
    int ClientHeight() const noexcept { return Height(); }
    void SetClientHeight(int height) { SetHeight(height); }
    TFormBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style) { Assign(borderStyle_, style, TWidgetChange::Style); }
    TBorderIcons BorderIcons() const noexcept { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons) { Assign(borderIcons_, icons, TWidgetChange::Style); }
    TFormStyle FormStyle() const noexcept { return formStyle_; }
    void SetFormStyle(TFormStyle style) { Assign(formStyle_, style, TWidgetChange::Style); }
    TPosition Position() const noexcept { return position_; }
    void SetPosition(TPosition position) { Assign(position_, position, TWidgetChange::Bounds); }
    const TFont& Font() const noexcept { return font_; }
    void SetFont(const TFont& font) { Assign(font_, font, TWidgetChange::Font); }
    bool ShowHint() const noexcept { return showHint_; }
    void SetShowHint(bool show) { Assign(showHint_, show, TWidgetChange::Hint); }
    // The smallest client area the user may give the window.
    const TSizeConstraints& Constraints() const noexcept { return constraints_; }
    void SetConstraints(const TSizeConstraints& constraints) {
        Assign(constraints_, constraints, TWidgetChange::Style);
    }

    // Design-time metrics with no visible effect of their own.
    bool Scaled = true;
    int PixelsPerInch = 96;
    int TextHeight = 13;  // the font's text height when the form was designed
    int HelpContext = 0;
    TKeyEvent OnKeyDown;

    // Shows the form; a form already shown comes to the front. With a widget set, the
    // first Show creates the handles: the form's (reading the form still hidden), then
    // the graphic controls' in creation order, then the windowed controls' in tab order;
    // then the form's handle hears that it is shown.
    void Show();
    // Hides the form. It stays in memory with all its controls.
    void Close();
    // True shows the form as Show does, false hides it as Close does.
    void SetVisible(bool visible) override;

    // The control with the keyboard focus, or null. Setting it tells the old and the new
    // control; a control of another form raises EInvalidOperation.
    TWinControl* ActiveControl() const noexcept { return activeControl_; }
    void SetActiveControl(TWinControl* control);

    // The controls on the form, in creation order.
    int ControlCount() const noexcept { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const;
    // The windowed controls by TabOrder (equal orders keep creation order), whether or
    // not they can take the focus now.
    std::vector<TWinControl*> ControlsInTabOrder() const;
    // The controls the Tab key visits, in order: those of ControlsInTabOrder that are
    // visible, enabled and have TabStop.
    std::vector<TWinControl*> FocusOrder() const;

    // A key stroke as the window delivers it: OnKeyDown may change or swallow the key.
    // Errors raised by the handler go to Application->HandleException.
    // Returns the key as the handlers left it.
    Word PressKey(Word key, TShiftState shift);

protected:
    // Drops the controls' handles, then the form's own, first thing in the destroy path.
    void Ending() override;
    void BoundsChanged(int oldWidth, int oldHeight) override;

private:
    friend class TControl;
    friend TForm* FrontForm();

    void CreateHandles();
    void DestroyHandles();

    std::vector<TControl*> controls_;
    std::uint64_t shownAt_ = 0;  // when Show last ran; the latest is in front
    std::string caption_;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    TFont font_;
    bool showHint_ = false;
    TSizeConstraints constraints_;
    TWinControl* activeControl_ = nullptr;
};

// The visible form in front of all others (stay-on-top forms before normal ones), or null.
TForm* FrontForm();

}  // namespace vcl
