/*
 * Connects the model's forms and controls to FLTK widgets. Each handle owns one widget, registers
 * itself with the widget set on construction and copies the model's state to the widget on demand.
 * A Sync call with one change kind copies that aspect, and SyncAll copies them all; most steps
 * first compare with a cached or current value and touch the widget only on a real difference.
 * Widget callbacks go the other way, through Deliver, into vcl::User functions that change the
 * model. A form handle owns a double-buffered window listed in a static window-to-form map, and
 * every control handle adds its widget to its form's window. The grid handle lends the model an
 * FLTK canvas and has the model paint the table band by band.
 */
#include "vcl_fltk/handles.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Tooltip.H>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vcl/dbgrids.h"
#include "vcl/stdctrls.h"
#include "vcl_fltk/canvas.h"
#include "vcl_fltk/text.h"
#include "vcl_fltk/widgets.h"
#include "vcl_fltk/widgetset.h"
#include "vcl_fltk/x11.h"

namespace vcl_fltk {

using vcl::TWidgetChange;

namespace {

// ---- The model's visual properties, read in one place ----------------------------------------

struct TBounds {
    int Left, Top, Width, Height;
    // Memberwise equality, used by the control handle's SyncBounds to skip a resize when nothing
    // moved.
    friend bool operator==(const TBounds&, const TBounds&) = default;
};
// Each reader below takes one property from the model, so the handles compare the model with the
// widget through these calls.
TBounds BoundsOf(const vcl::TControl& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }
bool VisibleOf(const vcl::TControl& c) { return c.Visible(); }
bool EnabledOf(const vcl::TControl& c) { return c.Enabled(); }
const std::string& HintOf(const vcl::TControl& c) { return c.Hint(); }
vcl::TColor ColorOf(const vcl::TControl& c) { return c.Color(); }
bool ReadOnlyOf(const vcl::TEdit& e) { return e.ReadOnly(); }
vcl::TBorderStyle BorderOf(const vcl::TEdit& e) { return e.BorderStyle(); }
bool Ctl3DOf(const vcl::TWinControl& c) { return c.Ctl3D(); }
vcl::TComboBoxStyle StyleOf(const vcl::TComboBox& c) { return c.Style(); }
const std::string& CaptionOf(const vcl::TButton& b) { return b.Caption(); }
const std::string& CaptionOf(const vcl::TForm& f) { return f.Caption(); }
// Pairs the form's outer Left/Top with its client width and height, because an FLTK window's w()
// and h() measure the client area that the window manager frames.
TBounds ClientOf(const vcl::TForm& f) { return {f.Left(), f.Top(), f.ClientWidth(), f.ClientHeight()}; }
const vcl::TSizeConstraints& MinimumOf(const vcl::TForm& f) { return f.Constraints(); }
vcl::TFormBorderStyle BorderOf(const vcl::TForm& f) { return f.BorderStyle(); }
vcl::TBorderIcons IconsOf(const vcl::TForm& f) { return f.BorderIcons(); }
// Only fsStayOnTop counts as on top; every other form style reads false.
bool StaysOnTop(const vcl::TForm& f) { return f.FormStyle() == vcl::fsStayOnTop; }
vcl::TPosition PositionOf(const vcl::TForm& f) { return f.Position(); }
const vcl::TFont& FontOf(const vcl::TForm& f) { return f.Font(); }
bool ShowHintOf(const vcl::TForm& f) { return f.ShowHint(); }

// ---- The form's window --------------------------------------------------------------------------

std::map<const Fl_Window*, vcl::TForm*>& FormsByWindow() {
    static std::map<const Fl_Window*, vcl::TForm*> forms;
    return forms;
}

// A double-buffered window that notes whether it has painted and reports each move or resize
// through OnMoved, except a resize made by Place.
class TFormWindow : public Fl_Double_Window {
public:
    TFormWindow(int x, int y, int w, int h) : Fl_Double_Window(x, y, w, h) {}
    // Set after every draw. SyncVisible clears it just before show, so FormDrawn turns true only
    // once the newly shown window has painted.
    bool Drawn = false;
    // The user (or the window manager) moved or resized the window.
    std::function<void()> OnMoved;

    // FLTK calls resize both for the window manager's moves and for the code's own calls. placing_
    // separates the two, so the model is not told about a placement it asked for itself.
    void resize(int x, int y, int w, int h) override {
        Fl_Double_Window::resize(x, y, w, h);
        if (OnMoved && !placing_) OnMoved();
    }
    // Moves or resizes the window for the model, without reporting it back.
    void Place(int x, int y, int w, int h) {
        placing_ = true;
        resize(x, y, w, h);
        placing_ = false;
    }

protected:
    void draw() override {
        Fl_Double_Window::draw();
        Drawn = true;
    }

private:
    bool placing_ = false;
};

// Owns the form's window and keeps its caption, size, size range, border, window-manager hints and
// visibility in step with the form. It also forwards font and hint changes to the form's controls.
class TFormHandle final : public TWidgetHandle {
public:
    TFormHandle(TFltkWidgetSet& ws, vcl::TForm& form) : TWidgetHandle(ws, form), form_(form) {
        // FLTK adds each new widget to the current group. Clearing it keeps the new window from
        // becoming the child of whatever group is still open.
        Fl_Group::current(nullptr);
        const TBounds b = ClientOf(form);
        // Width and height are clamped to at least 1. For example, a form with ClientWidth 0 and
        // ClientHeight 200 gets a 1x200 window.
        window_ = new TFormWindow(b.Left, b.Top, std::max(1, b.Width), std::max(1, b.Height));
        // Closes the window's group at once, so later widgets are not added to it automatically.
        // Control handles add theirs through Adopt.
        window_->end();
        window_->resizable(nullptr);  // the model places the controls (anchors)
        window_->callback(CloseRequested, this);
        window_->OnMoved = [this] { Moved(); };
        // The map entry and OnMoved are in place before SyncAll, so a resize or show during the
        // first sync already finds the form.
        FormsByWindow()[window_] = &form;
        SyncAll();
    }
    // The map entry goes first, so FormOfWindow stops finding the form. Fl::delete_widget defers
    // the deletion to the event loop, so a callback of the window still on the stack is not cut
    // off.
    ~TFormHandle() override {
        FormsByWindow().erase(window_);
        window_->hide();
        Fl::delete_widget(window_);
    }

    Fl_Widget* Widget() const override { return window_; }
    bool Drawn() const { return window_->Drawn; }
    vcl::TForm& Form() const { return form_; }

    void Sync(TWidgetChange what) override {
        switch (what) {
            case TWidgetChange::Text: SyncCaption(); break;
            case TWidgetChange::Bounds: SyncBounds(); break;
            case TWidgetChange::Style: SyncStyle(); break;
            case TWidgetChange::Visible: SyncVisible(); break;
            case TWidgetChange::Front:
                // Only a window already shown is raised. Showing a hidden one is left to
                // SyncVisible, which places it first.
                if (window_->shown()) window_->show();  // raises it
                break;
            case TWidgetChange::Font:
            // Each control's handle reapplies its font or tooltip. Controls without a handle
            // (HandleOf gives null) are skipped.
            case TWidgetChange::Hint:
                // The controls take the form's font and its ShowHint.
                for (int i = 0; i < form_.ControlCount(); ++i)
                    if (TWidgetHandle* h = widgetSet_.HandleOf(*form_.Controls(i))) h->Sync(what);
                break;
            // The window's colour is always set to clBtnFace in SyncStyle, so here the window is
            // only repainted.
            case TWidgetChange::Color: window_->redraw(); break;
            default: break;
        }
    }

    // Bounds come before Style because the size range is computed from the window's current size.
    // Visible comes last, so Place and show see the final size and style.
    void SyncAll() override {
        SyncCaption();
        SyncBounds();
        SyncStyle();
        SyncVisible();
    }

private:
    // FLTK calls the window's callback for Escape (as a shortcut event) and for the window
    // manager's close button. Only the latter reaches the model, which decides through CloseForm
    // whether the form really closes.
    static void CloseRequested(Fl_Widget*, void* data) {
        // Escape closes no form; the window manager's close button closes it as Close does.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        auto* self = static_cast<TFormHandle*>(data);
        vcl::TForm& form = self->form_;
        self->widgetSet_.Deliver(&form, [&form] { vcl::User::CloseForm(form); });
    }

    // The model follows the window: its client size, and where it is.
    void Moved() {
        vcl::TForm& form = form_;
        // The geometry is read when FLTK reports the change and copied into the delivered input;
        // the move is applied before the resize.
        const int x = window_->x(), y = window_->y(), w = window_->w(), h = window_->h();
        widgetSet_.Deliver(&form, [&form, x, y, w, h] {
            vcl::User::MoveForm(form, x, y);
            vcl::User::ResizeForm(form, w, h);
        });
    }

    void SyncCaption() {
        const std::string title = ToWindow(CaptionOf(form_));
        // copy_label gives the window its own copy of the title. The null check comes first
        // because comparing a std::string with a null label pointer is undefined.
        if (window_->label() == nullptr || title != window_->label()) window_->copy_label(title.c_str());
    }

    // Where the window goes when it is shown: centred on the screen, or at the model's place.
    void Place() {
        const TBounds b = ClientOf(form_);
        const vcl::TPosition position = PositionOf(form_);
        if (position == vcl::poScreenCenter || position == vcl::poDesktopCenter ||
            position == vcl::poMainFormCenter || position == vcl::poOwnerFormCenter) {
            int sx = 0, sy = 0, sw = 0, sh = 0;
            Fl::screen_xywh(sx, sy, sw, sh, 0);
            window_->Place(sx + (sw - window_->w()) / 2, sy + (sh - window_->h()) / 2, window_->w(), window_->h());
        } else if (position == vcl::poDesigned || position == vcl::poDefaultSizeOnly) {
            window_->Place(b.Left, b.Top, window_->w(), window_->h());
        }
    }

    // Applies only the size. The position is taken from the model by Place when the window is
    // shown, and afterwards the window reports its own moves.
    void SyncBounds() {
        const TBounds b = ClientOf(form_);
        const int w = std::max(1, b.Width), h = std::max(1, b.Height);
        if (w != window_->w() || h != window_->h()) {
            window_->Place(window_->x(), window_->y(), w, h);
            // The fixed size range holds the window's exact size, so it must be rebuilt after
            // every resize.
            SyncStyle();
        }
    }

    // Only on a real change: each size range or hint sent is a round of X events, which
    // would wake the event loop for another refresh.
    void SyncStyle() {
        // Width, Height and Shown are part of the key: a fixed range depends on the size, and the
        // X hints can only be sent once the window is shown.
        const TStyle style{BorderOf(form_), IconsOf(form_), StaysOnTop(form_), window_->w(), window_->h(),
                           window_->shown() != 0, MinimumOf(form_)};
        if (style == style_) return;
        style_ = style;
        const vcl::TFormBorderStyle border = BorderOf(form_);
        const bool fixed = border == vcl::bsSingle || border == vcl::bsDialog || border == vcl::bsToolWindow ||
                           border == vcl::bsNone;
        // A fixed border pins the range to the current size; for example, 400x300 gives
        // size_range(400,300,400,300). Otherwise only the constraint's minimum is set, each
        // clamped to at least 1, with no maximum.
        if (fixed)
            window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
        else
            window_->size_range(std::max(1, MinimumOf(form_).MinWidth), std::max(1, MinimumOf(form_).MinHeight));
        if (border == vcl::bsNone) window_->border(0);
        window_->color(ToFlColor(vcl::clBtnFace));
        // The hints act on the X window, which exists only while the window is shown. SyncVisible
        // sends them again right after show.
        if (window_->shown()) ApplyWindowManagerHints();
    }

    void ApplyWindowManagerHints() {
        if (StaysOnTop(form_)) x11::KeepAbove(*window_);
        // An empty BorderIcons set (equal to a default-constructed one) hides the title bar's
        // buttons.
        if (IconsOf(form_) == vcl::TBorderIcons{}) x11::HideBorderIcons(*window_);
    }

    void SyncVisible() {
        const bool visible = form_.Visible();
        // A window counts as visible only when it is both shown and visible, so an iconified or
        // never-shown window is shown again when the model says Visible.
        if (visible == (window_->shown() && window_->visible())) return;
        if (visible) {
            // Place runs before show, so the window is mapped at its final position. Drawn is
            // cleared, so FormDrawn waits for this showing's first paint.
            Place();
            window_->Drawn = false;
            window_->show();
            ApplyWindowManagerHints();
        } else {
            window_->hide();
        }
    }

    // A snapshot of everything SyncStyle sends. Equal snapshots mean nothing needs to be sent
    // again.
    struct TStyle {
        vcl::TFormBorderStyle Border;
        vcl::TBorderIcons Icons;
        bool OnTop;
        int Width, Height;
        bool Shown;
        vcl::TSizeConstraints Minimum;
        bool operator==(const TStyle&) const = default;
    };

    vcl::TForm& form_;
    TFormWindow* window_;
    // Empty until the first SyncStyle, so the first call always applies the style.
    std::optional<TStyle> style_;
};

// ---- Controls -----------------------------------------------------------------------------------

// What every control handle shares: the widget at the model's bounds, shown, enabled,
// with the form's font and the hint as its tooltip.
class TControlHandle : public TWidgetHandle {
public:
    // Creates no widget. Each subclass builds its widget and calls Adopt from its own constructor
    // body, where virtual calls already reach the subclass's SyncOwn, ApplyFont and ApplyColor;
    // from this constructor they would reach only the base versions.
    TControlHandle(TFltkWidgetSet& ws, vcl::TControl& control, TFormHandle& form)
        : TWidgetHandle(ws, control), control_(control), form_(form) {}
    ~TControlHandle() override {
        // widget_ is still null if the subclass never reached Adopt.
        if (widget_ == nullptr) return;
        // Removed from the window first, so the window no longer draws or lists a widget whose
        // deletion Fl::delete_widget postpones.
        if (Fl_Group* parent = widget_->parent()) parent->remove(widget_);
        Fl::delete_widget(widget_);  // a callback of the widget may still be running
    }

    Fl_Widget* Widget() const override { return widget_; }

    void Sync(TWidgetChange what) override {
        switch (what) {
            case TWidgetChange::Bounds: SyncBounds(); break;
            case TWidgetChange::Visible: SyncVisible(); break;
            case TWidgetChange::Enabled: SyncEnabled(); break;
            case TWidgetChange::Hint: SyncHint(); break;
            case TWidgetChange::Font: SyncFont(); break;
            case TWidgetChange::Color: SyncColor(); break;
            case TWidgetChange::TabStop: SyncTabStop(); break;
            case TWidgetChange::Focus: SyncFocus(); break;
            default: SyncOwn(what); break;
        }
    }

    void SyncAll() override {
        SyncBounds();
        SyncVisible();
        SyncEnabled();
        SyncHint();
        SyncFont();
        SyncColor();
        SyncTabStop();
        SyncOwnAll();
    }

protected:
    // Takes the widget, adds it to the form's window and shows the model's state.
    void Adopt(Fl_Widget* widget) {
        widget_ = widget;
        // The form handle's widget is its TFormWindow, a group that takes the control's widget as
        // a child.
        static_cast<Fl_Group*>(form_.Widget())->add(widget_);
        // SyncAll runs only after widget_ is set, because every sync step dereferences it.
        SyncAll();
    }
    virtual void SyncOwn(TWidgetChange) {}
    // Every aspect of the control's own that differs from the model.
    virtual void SyncOwnAll() {
        // Each subclass reacts only to the kinds it handles and ignores the rest. Kinds outside
        // this list, such as Repaint, are not applied by SyncAll through this loop.
        for (TWidgetChange what : {TWidgetChange::Style, TWidgetChange::Items, TWidgetChange::Text,
                                   TWidgetChange::Selection, TWidgetChange::ReadOnly})
            SyncOwn(what);
    }
    // Sets the label's font. Widgets that show text in their body override it to set the text font
    // instead.
    virtual void ApplyFont(const TFlFont& font) {
        widget_->labelfont(font.Face);
        widget_->labelsize(font.Size);
    }
    virtual void ApplyColor(Fl_Color color) { widget_->color(color); }
    // Controls take the form's font, not a font of their own.
    TFlFont FormFont() const { return ToFlFont(FontOf(form_.Form())); }
    // Runs the user's input on the model.
    void Deliver(const std::function<void()>& input) { widgetSet_.Deliver(&control_, input); }

    vcl::TControl& control_;
    TFormHandle& form_;
    // Null until Adopt.
    Fl_Widget* widget_ = nullptr;

    // The widget that takes the keyboard focus for the control.
    virtual Fl_Widget* FocusWidget() const { return widget_; }

private:
    // A control without TabStop is passed over by Tab (a click still focuses it).
    void SyncTabStop() {
        // Only window controls have TabStop; for other controls the widget's own focus setting
        // stays as it is.
        const auto* win = dynamic_cast<const vcl::TWinControl*>(&control_);
        if (win == nullptr) return;
        if (win->TabStop())
            FocusWidget()->set_visible_focus();
        else
            FocusWidget()->clear_visible_focus();
    }
    // The model gave the control the focus: the widget takes it (once the window shows).
    void SyncFocus() {
        const auto* win = dynamic_cast<const vcl::TWinControl*>(&control_);
        Fl_Widget* focus = FocusWidget();
        // Nothing happens unless the model says the control is focused and the widget sits in a
        // window that is shown. A later Focus sync is needed once the window appears.
        if (win == nullptr || !win->Focused() || focus->window() == nullptr || !focus->window()->shown()) return;
        // Focus is taken only when nothing has it or it lies outside this widget. A child already
        // focused, such as a combo's inner input, keeps it.
        if (Fl::focus() == nullptr || (Fl::focus() != focus && !Fl::focus()->inside(focus))) focus->take_focus();
    }
    void SyncBounds() {
        const TBounds b = BoundsOf(control_);
        const TBounds now{widget_->x(), widget_->y(), widget_->w(), widget_->h()};
        if (b == now) return;
        // Negative model sizes are clamped to 0. SyncOwn(Bounds) lets a control that lays itself
        // out, such as the grid, follow. The whole window is redrawn so the area the widget left
        // is painted over as well.
        widget_->resize(b.Left, b.Top, std::max(0, b.Width), std::max(0, b.Height));
        SyncOwn(TWidgetChange::Bounds);
        form_.Widget()->redraw();
    }
    void SyncVisible() {
        if (VisibleOf(control_) == (widget_->visible() != 0)) return;
        if (VisibleOf(control_))
            widget_->show();
        else
            widget_->hide();
    }
    void SyncEnabled() {
        if (EnabledOf(control_) == (widget_->active() != 0)) return;
        if (EnabledOf(control_))
            widget_->activate();
        else
            widget_->deactivate();
    }
    void SyncHint() {
        // When the form's ShowHint is off, the hint reads as empty and the tooltip is removed.
        const std::string hint = ShowHintOf(form_.Form()) ? ToWindow(HintOf(control_)) : std::string();
        if (hint == hint_) return;
        hint_ = hint;
        // tooltip() keeps the pointer it is given, so hint_ must outlive it and changes only here.
        // An empty hint becomes null so no blank tooltip appears.
        widget_->tooltip(hint_.empty() ? nullptr : hint_.c_str());
    }
    void SyncFont() {
        const TFlFont font = FormFont();
        // fontSet_ forces the first call through even when the default font_ happens to equal the
        // form's font; colorSet_ does the same below.
        if (font.Face == font_.Face && font.Size == font_.Size && fontSet_) return;
        font_ = font;
        fontSet_ = true;
        ApplyFont(font);
        widget_->redraw();
    }
    void SyncColor() {
        const Fl_Color color = ToFlColor(ColorOf(control_));
        if (color == color_ && colorSet_) return;
        color_ = color;
        colorSet_ = true;
        ApplyColor(color);
        widget_->redraw();
    }

    std::string hint_;  // the tooltip's storage
    TFlFont font_;
    bool fontSet_ = false;
    Fl_Color color_ = 0;
    bool colorSet_ = false;
};

// Converts each model string for the widget, keeping the model's order, so that the result can be
// compared with the cached list.
std::vector<std::string> ItemsOf(const vcl::TStrings& items) {
    std::vector<std::string> utf8;
    utf8.reserve(static_cast<std::size_t>(items.Count()));
    for (const std::string& item : items) utf8.push_back(ToWindow(item));
    return utf8;
}

// A user's edit of a text control: the widget's text enters the model as one change.
// Characters that Windows-1252 lacks become '?', and the widget shows what the model kept.
void EditedByUser(vcl::TTextControl& control, const std::string& utf8) {
    vcl::User::EditText(control, FromWindow(utf8));
}

class TEditHandle final : public TControlHandle {
public:
    TEditHandle(TFltkWidgetSet& ws, vcl::TEdit& edit, TFormHandle& form)
        : TControlHandle(ws, edit, form), edit_(edit) {
        // Created as a 1x1 widget at 0,0; the SyncBounds inside Adopt moves it to the model's
        // bounds.
        input_ = new TLineInput(0, 0, 1, 1);
        input_->OnEdited = [this] {
            const std::string typed = input_->value();
            Deliver([this, typed] { EditedByUser(edit_, typed); });
            SyncOwn(TWidgetChange::Text);  // what Windows-1252 lacks shows as the model keeps it
        };
        input_->OnDblClick = [this] { Deliver([this] { vcl::User::DblClick(edit_); }); };
        Adopt(input_);
    }

private:
    void SyncOwn(TWidgetChange what) override {
        if (what == TWidgetChange::Text) input_->Show(ToWindow(edit_.Text()));
        if (what == TWidgetChange::ReadOnly) input_->readonly(ReadOnlyOf(edit_) ? 1 : 0);
        if (what == TWidgetChange::Style) {
            // No border gives a flat box, a 3D control a sunken box, and anything else a plain
            // border.
            const Fl_Boxtype box = BorderOf(edit_) == vcl::bsNone ? FL_FLAT_BOX
                                   : Ctl3DOf(edit_)                 ? FL_DOWN_BOX
                                                                    : FL_BORDER_BOX;
            if (input_->box() != box) input_->box(box);
        }
    }
    void ApplyFont(const TFlFont& font) override {
        input_->textfont(font.Face);
        input_->textsize(font.Size);
    }

    vcl::TEdit& edit_;
    TLineInput* input_;
};

// A combo box: an input with a list button while its text is editable, a choice while it
// is a drop-down list. Both live in one group; the style shows one of them.
class TComboHandle final : public TControlHandle {
public:
    TComboHandle(TFltkWidgetSet& ws, vcl::TComboBox& combo, TFormHandle& form)
        : TControlHandle(ws, combo, form), combo_(combo) {
        // With no current group, group_ does not join another group. editable_ and choice_,
        // created before group_->end(), become group_'s children.
        Fl_Group::current(nullptr);
        group_ = new TStackGroup(0, 0, 1, 1);
        editable_ = new TComboWidget(0, 0, 1, 1);
        choice_ = new Fl_Choice(0, 0, 1, 1);
        group_->end();
        editable_->Input().OnEdited = [this] {
            const std::string typed = editable_->Input().value();
            Deliver([this, typed] { EditedByUser(combo_, typed); });
            SyncText();  // what Windows-1252 lacks shows as the model keeps it
        };
        editable_->Input().OnDblClick = [this] { Deliver([this] { vcl::User::DblClick(combo_); }); };
        editable_->OnPick = [this](int index) { Pick(index); };
        // choice_->value() is the picked index, or -1 when nothing is picked; Pick ignores
        // negative indexes.
        choice_->callback(
            [](Fl_Widget*, void* data) {
                auto* self = static_cast<TComboHandle*>(data);
                self->Pick(self->choice_->value());
            },
            this);
        Adopt(group_);
    }

    TComboWidget& Editable() const { return *editable_; }
    Fl_Choice& Choice() const { return *choice_; }

protected:
    Fl_Widget* FocusWidget() const override {
        // In the editable style, the focus goes to the inner text input rather than to the combo
        // widget or the group.
        return IsList() ? static_cast<Fl_Widget*>(choice_) : static_cast<Fl_Widget*>(&editable_->Input());
    }

private:
    void Pick(int index) {
        if (index >= 0) Deliver([this, index] { vcl::User::PickItem(combo_, index); });
    }
    bool IsList() const { return StyleOf(combo_) == vcl::csDropDownList; }

    void SyncOwn(TWidgetChange what) override {
        if (what == TWidgetChange::Style) SyncStyle();
        if (what == TWidgetChange::Items) SyncItems();
        if (what == TWidgetChange::Text || what == TWidgetChange::Selection) SyncText();
    }
    void SyncStyle() {
        // One of the two widgets is shown for the current style, and each is touched only if its
        // visibility differs.
        Fl_Widget* shown = IsList() ? static_cast<Fl_Widget*>(choice_) : editable_;
        Fl_Widget* hidden = IsList() ? static_cast<Fl_Widget*>(editable_) : choice_;
        if (!shown->visible()) shown->show();
        if (hidden->visible()) hidden->hide();
    }
    void SyncItems() {
        std::vector<std::string> items = ItemsOf(combo_.Items);
        if (items == items_) return;
        items_ = std::move(items);
        choice_->clear();
        // The choice menu is rebuilt from scratch, each item through MenuItemText, with no
        // shortcut, callback or flags. The editable widget gets the same list.
        for (const std::string& item : items_) choice_->add(MenuItemText(item).c_str(), 0, nullptr, nullptr, 0);
        editable_->SetItems(items_);
        // clear() dropped the menu's selection. Resetting shownIndex_ to -2 makes the following
        // SyncText apply the model's index rather than skip it as unchanged.
        shownIndex_ = -2;
        SyncText();
    }
    void SyncText() {
        // The input's text is refreshed on every call; only the choice's index is guarded by
        // shownIndex_.
        editable_->Input().Show(ToWindow(combo_.Text()));
        const int index = combo_.ItemIndex();
        if (index == shownIndex_) return;
        shownIndex_ = index;
        // An index outside the list clears the choice. For example, with 5 items, ItemIndex 7 or
        // -1 shows no item.
        if (index >= 0 && index < static_cast<int>(items_.size()))
            choice_->value(index);
        else
            choice_->value(static_cast<const Fl_Menu_Item*>(nullptr));
        choice_->redraw();
    }
    void ApplyFont(const TFlFont& font) override {
        choice_->textfont(font.Face);
        choice_->textsize(font.Size);
        editable_->Input().textfont(font.Face);
        editable_->Input().textsize(font.Size);
        editable_->Button().textfont(font.Face);
        editable_->Button().textsize(font.Size);
    }
    // Only the text input takes the control's colour; the choice and the list button keep their
    // own.
    void ApplyColor(Fl_Color color) override { editable_->Input().color(color); }

    vcl::TComboBox& combo_;
    TStackGroup* group_;
    TComboWidget* editable_;
    Fl_Choice* choice_;
    std::vector<std::string> items_;
    int shownIndex_ = -2;
};

class TListBoxHandle final : public TControlHandle {
public:
    TListBoxHandle(TFltkWidgetSet& ws, vcl::TListBox& list, TFormHandle& form)
        : TControlHandle(ws, list, form), list_(list) {
        browser_ = new TSelectBrowser(0, 0, 1, 1);
        // The click's modifier keys are turned into the model's shift state, so the model can
        // extend or toggle the selection.
        browser_->OnClickItem = [this](int index, TKeyState keys) {
            vcl::TShiftState shift;
            if (keys.Shift) shift.Include(vcl::ssShift);
            if (keys.Ctrl) shift.Include(vcl::ssCtrl);
            if (keys.Alt) shift.Include(vcl::ssAlt);
            Deliver([this, index, shift] { vcl::User::ClickItem(list_, index, shift); });
        };
        Adopt(browser_);
    }
    TSelectBrowser& Browser() const { return *browser_; }

private:
    void SyncOwn(TWidgetChange what) override {
        if (what == TWidgetChange::Items) {
            std::vector<std::string> items = ItemsOf(list_.Items);
            if (items != items_) {
                items_ = std::move(items);
                browser_->SetItems(items_);
                // New items make the cached selection meaningless. Clearing it and setting
                // current_ to -2 forces SetSelection to run below.
                selected_.clear();
                current_ = -2;
            }
        }
        if (what == TWidgetChange::Items || what == TWidgetChange::Selection) {
            // One flag per item; for example, 3 items with only the second selected give {false,
            // true, false}.
            std::vector<bool> selected(static_cast<std::size_t>(list_.Items.Count()));
            for (int i = 0; i < list_.Items.Count(); ++i) selected[static_cast<std::size_t>(i)] = list_.Selected(i);
            const int current = list_.ItemIndex();
            // The browser is updated only when the flags or the current index differ from what it
            // last got.
            if (selected == selected_ && current == current_) return;
            selected_ = std::move(selected);
            current_ = current;
            browser_->SetSelection(selected_, current_);
        }
    }
    void ApplyFont(const TFlFont& font) override {
        browser_->textfont(font.Face);
        browser_->textsize(font.Size);
    }

    vcl::TListBox& list_;
    TSelectBrowser* browser_;
    std::vector<std::string> items_;
    std::vector<bool> selected_;
    int current_ = -2;
};

class TButtonHandle final : public TControlHandle {
public:
    TButtonHandle(TFltkWidgetSet& ws, vcl::TButton& button, TFormHandle& form)
        : TControlHandle(ws, button, form), button_(button) {
        widget_button_ = new Fl_Button(0, 0, 1, 1);
        widget_button_->callback([](Fl_Widget*, void* data) { static_cast<TButtonHandle*>(data)->Clicked(); }, this);
        Adopt(widget_button_);
    }

private:
    void Clicked() {
        Deliver([this] { vcl::User::Click(button_); });
    }
    void SyncOwn(TWidgetChange what) override {
        if (what != TWidgetChange::Text) return;
        const std::string label = LabelText(ToWindow(CaptionOf(button_)));
        // The null check keeps a missing label from being compared as a string; copy_label gives
        // the button its own copy.
        if (widget_button_->label() != nullptr && label == widget_button_->label()) return;
        widget_button_->copy_label(label.c_str());
    }

    vcl::TButton& button_;
    Fl_Button* widget_button_;
};

// A speed button: its glyph as a picture; it never takes the focus.
class TSpeedButtonHandle final : public TControlHandle {
public:
    TSpeedButtonHandle(TFltkWidgetSet& ws, vcl::TSpeedButton& button, TFormHandle& form)
        : TControlHandle(ws, button, form), button_(button) {
        widget_button_ = new Fl_Button(0, 0, 1, 1);
        widget_button_->clear_visible_focus();
        widget_button_->callback(
            [](Fl_Widget*, void* data) {
                auto* self = static_cast<TSpeedButtonHandle*>(data);
                self->Deliver([self] { vcl::User::Click(self->button_); });
            },
            this);
        Adopt(widget_button_);
    }

private:
    void SyncOwn(TWidgetChange what) override {
        if (what == TWidgetChange::Style) SyncGlyph();
        if (what == TWidgetChange::Text) {
            const std::string label = LabelText(ToWindow(button_.Caption()));
            // label_ remembers the last label sent, so an unchanged caption costs nothing.
            if (label != label_) {
                label_ = label;
                widget_button_->copy_label(label_.c_str());
            }
        }
    }
    void SyncGlyph() {
        const vcl::TBitmap& glyph = button_.Glyph();
        // The cache holds a full copy of the glyph's size, pixels and palette, so any change to
        // any of them rebuilds the picture.
        if (glyph.Width == glyphWidth_ && glyph.Height == glyphHeight_ && glyph.Pixels == glyphPixels_ &&
            glyph.Palette == glyphPalette_)
            return;
        glyphWidth_ = glyph.Width;
        glyphHeight_ = glyph.Height;
        glyphPixels_ = glyph.Pixels;
        glyphPalette_ = glyph.Palette;
        // The button lets go of the image before it is destroyed, so it never holds a pointer to a
        // freed image.
        widget_button_->image(nullptr);
        image_.reset();
        // A glyph with no area leaves the button without a picture.
        if (glyph.Width <= 0 || glyph.Height <= 0) return;
        // The buffer is resized only after the old image is gone, because the image refers to this
        // buffer.
        rgb_.resize(static_cast<std::size_t>(glyph.Width * glyph.Height * 3));
        for (int y = 0; y < glyph.Height; ++y)
            for (int x = 0; x < glyph.Width; ++x) {
                // Each pixel is a palette index kept to 0..15 by the mask. The colour's low byte
                // is red and the next bytes green and blue, so 0x00336699 gives R 0x99, G 0x66, B
                // 0x33.
                const vcl::TColor c = vcl::ColorToRGB(glyph.Palette[glyph.Pixel(x, y) & 0x0F]);
                // Row-major with 3 bytes per pixel; for example, on a 16-pixel-wide glyph, x=2,
                // y=1 starts at (1*16+2)*3 = 54.
                const std::size_t at = static_cast<std::size_t>((y * glyph.Width + x) * 3);
                rgb_[at] = static_cast<uchar>(c & 0xFF);
                rgb_[at + 1] = static_cast<uchar>((c >> 8) & 0xFF);
                rgb_[at + 2] = static_cast<uchar>((c >> 16) & 0xFF);
            }
        image_ = std::make_unique<Fl_RGB_Image>(rgb_.data(), glyph.Width, glyph.Height, 3);
        widget_button_->image(image_.get());
        widget_button_->redraw();
    }

    vcl::TSpeedButton& button_;
    Fl_Button* widget_button_;
    std::string label_;
    // -1 matches no glyph width or height, so the first SyncGlyph always runs.
    int glyphWidth_ = -1, glyphHeight_ = -1;
    std::vector<std::uint8_t> glyphPixels_;
    std::array<vcl::TColor, 16> glyphPalette_{};
    std::vector<uchar> rgb_;  // the picture's pixels, which the image refers to
    std::unique_ptr<Fl_RGB_Image> image_;
};

// DrawBevel numbers the shapes as the class library does.
static_assert(vcl::bsBox == 0 && vcl::bsFrame == 1 && vcl::bsTopLine == 2 && vcl::bsRightLine == 5 && vcl::bsSpacer == 6);

class TBevelHandle final : public TControlHandle {
public:
    TBevelHandle(TFltkWidgetSet& ws, vcl::TBevel& bevel, TFormHandle& form)
        : TControlHandle(ws, bevel, form), bevel_(bevel) {
        box_ = new TBevelBox(0, 0, 1, 1);
        Adopt(box_);
    }

private:
    void SyncOwn(TWidgetChange what) override {
        if (what != TWidgetChange::Style) return;
        // Only bsLowered draws sunken; every other style draws raised.
        const bool lowered = bevel_.Style() == vcl::bsLowered;
        // The shape passes as its number, which the static_assert above ties to the numbering
        // DrawBevel expects.
        const int shape = static_cast<int>(bevel_.Shape());
        if (box_->Shape == shape && box_->Lowered == lowered) return;
        box_->Shape = shape;
        box_->Lowered = lowered;
        if (Fl_Widget* window = box_->window()) window->redraw();  // a frame has no surface of its own
    }
    void ApplyColor(Fl_Color) override {}  // a frame has no surface of its own

    vcl::TBevel& bevel_;
    TBevelBox* box_;
};

// The data grid: a scrollable table that the model paints through an FLTK canvas, band by
// band (titles, row indicators, cells), each with its own origin, so that the titles stay
// while the rows scroll. The table's columns and rows are the model's layout, measured on
// that canvas; the model's TopRow is the table's first row.
class TGridHandle final : public TControlHandle, private TGridTable::TSource {
public:
    // The source is set before Adopt, so a draw the first sync may trigger already reaches this
    // handle. The model then measures its layout on canvas_.
    TGridHandle(TFltkWidgetSet& ws, vcl::TDBGrid& grid, TFormHandle& form)
        : TControlHandle(ws, grid, form), grid_(grid) {
        table_ = new TGridTable(0, 0, 1, 1);
        table_->SetSource(this);
        Adopt(table_);
        grid_.SetLayoutCanvas(&canvas_);
    }
    // Both sides are detached first, so neither the table nor the model calls into this handle
    // while it is destroyed; the base destructor then removes the widget.
    ~TGridHandle() override {
        table_->SetSource(nullptr);
        grid_.SetLayoutCanvas(nullptr);
    }

    // The number of pages the table has begun to draw.
    int DrawCount() const override { return draws_; }

private:
    // A line between cells: the canvas's brush fills the gaps the model leaves.
    static constexpr vcl::TColor kGridLineColor = vcl::clBtnShadow;

    void SyncOwn(TWidgetChange what) override {
        // Setting the page while painting or laying out changes the model: no news.
        if (painting_ || syncing_) return;
        // These changes alter sizes or painting, so the layout is recomputed and the table
        // repainted.
        if (what == TWidgetChange::Repaint || what == TWidgetChange::Font || what == TWidgetChange::Bounds ||
            what == TWidgetChange::Color) {
            SyncOwnAll();
            table_->redraw();
        } else if (what == TWidgetChange::Selection) {
            // A change of selection only scrolls the selected column into view.
            table_->ShowColumn(grid_.SelectedIndex());
        }
    }
    // The flag blocks re-entry while SyncLayout changes the model. The catch clears it before
    // rethrowing, so an exception does not leave the grid unable to sync.
    void SyncOwnAll() override {
        if (painting_ || syncing_) return;
        syncing_ = true;
        try {
            SyncLayout();
        } catch (...) {
            syncing_ = false;
            throw;
        }
        syncing_ = false;
    }

    // The table takes the model's layout, page and scroll position.
    void SyncLayout() {
        canvas_.Font = grid_.Font();
        const vcl::TGridLayout layout = grid_.Layout(canvas_);
        vcl::TDataSet* ds = grid_.DataSet();
        const int rows = ds != nullptr && ds->Active() ? ds->RecordCount() : 0;
        // For example, a RowHeight of 18 gives table rows of 19 pixels, the extra one holding the
        // line below each row.
        const int rowHeight = layout.RowHeight + 1;  // with the line below
        if (table_->col_header_height() != rowHeight) table_->col_header_height(rowHeight);
        // Row count and row heights are set together, so new rows also get the current height.
        if (table_->row_height(0) != rowHeight || table_->rows() != rows) {
            table_->rows(rows);
            table_->row_height_all(rowHeight);
        }
        // The indicator column becomes the table's row header, one pixel wider than the model asks
        // for, again for a line.
        table_->row_header(layout.IndicatorWidth > 0 ? 1 : 0);
        if (layout.IndicatorWidth > 0) table_->row_header_width(layout.IndicatorWidth + 1);
        const int cols = static_cast<int>(layout.Columns.size());
        if (table_->cols() != cols) table_->cols(cols);
        for (int c = 0; c < cols; ++c) {
            const int width = layout.Columns[static_cast<std::size_t>(c)].Width() + 1;  // with the line at the right
            if (table_->col_width(c) != width) table_->col_width(c, width);
        }
        layout_ = layout;
        // A page is what fits wholly; the model keeps its current row on it.
        int x = 0, y = 0, w = 0, h = 0;
        table_->DataArea(x, y, w, h);
        // Whole rows only, at least one; for example, a 200-pixel data area with 19-pixel rows
        // gives 10 rows.
        grid_.SetVisibleRowCount(std::max(1, h / rowHeight));
        // The model's TopRow counts from 1 because its row 0 is the titles, while the table's rows
        // count from 0. So TopRow 1 is table row 0.
        table_->PlaceTopRow(grid_.TopRow() - 1);
        table_->ShowColumn(grid_.SelectedIndex());
    }

    // ---- TGridTable::TSource ----
    void BeginPage() override {
        // The flag keeps SyncOwn from treating SetTopRow's change as news and relaying out in the
        // middle of drawing.
        ++draws_;
        // The page the table shows is the model's page: set quietly, it is being drawn.
        painting_ = true;
        grid_.SetTopRow(table_->TopRow() + 1);
        painting_ = false;
    }

    // The origin that puts the model's column `col` and row `row` (0: titles) where the
    // table has them.
    bool OriginOf(int tableRow, int col, int modelTop, int& dx, int& dy) {
        int x = 0, y = 0, w = 0, h = 0;
        if (col >= static_cast<int>(layout_.Columns.size()) || !table_->CellRect(tableRow, col, x, y, w, h)) return false;
        dx = x - layout_.Columns[static_cast<std::size_t>(col)].Left;
        dy = y - modelTop;
        return true;
    }

    void PaintBand(TGridTable::TBand band) override {
        const int rowStep = layout_.RowHeight + 1;
        int dx = 0, dy = 0, x = 0, y = 0, w = 0, h = 0;
        // The first visible column and row are clamped to 0 in case the table reports a negative
        // index.
        const int leftCol = std::max(0, table_->LeftCol()), topRow = std::max(0, table_->TopRow());
        switch (band) {
            case TGridTable::TBand::Titles:
                // Table row -1 is the title row, placed at model y 0.
                if (!OriginOf(-1, leftCol, 0, dx, dy)) return;
                table_->TitleArea(x, y, w, h);
                break;
            case TGridTable::TBand::Cells:
                // The model puts its first data row one row step below its titles, so the table's
                // top row maps to model y rowStep.
                if (!OriginOf(topRow, leftCol, rowStep, dx, dy)) return;
                table_->DataArea(x, y, w, h);
                break;
            case TGridTable::TBand::RowHeaders: {
                int ignored = 0;
                if (!OriginOf(topRow, leftCol, rowStep, ignored, dy)) return;
                table_->RowHeaderArea(x, y, w, h);
                // Row headers take only the vertical origin; dx = x puts model x 0 at the left
                // edge of the header area.
                dx = x;
                break;
            }
        }
        canvas_.SetOrigin(dx, dy);
        // The band's screen area moved into model coordinates; for example, x=100 with dx=40 gives
        // Left 60.
        const vcl::TRect area = vcl::Rect(x - dx, y - dy, x + w - dx, y + h - dy);
        // The model paints the cells and leaves a line's gap between them.
        canvas_.Brush.Color = kGridLineColor;
        // The line colour fills the covered extent first; the model's cells then paint over all
        // but the gaps between them.
        canvas_.FillRect(Extent(area, band));
        Paint(area);
    }

    // The part of the area that the table's cells cover (the rest is the table's background).
    vcl::TRect Extent(const vcl::TRect& area, TGridTable::TBand band) const {
        const int rowStep = layout_.RowHeight + 1;
        // Right is the last column's right edge plus its line. For the data bands, bottom counts
        // the titles' slot plus the rows from the top row down: 50 rows with top row 45 and
        // 19-pixel steps give (50-45+1)*19 = 114.
        const int right = layout_.Columns.empty() ? 0 : layout_.Columns.back().Right + 1;
        const int bottom = band == TGridTable::TBand::Titles ? rowStep
                                                             : (table_->rows() - std::max(0, table_->TopRow()) + 1) * rowStep;
        // The row-header band is not cut off at the columns' right edge.
        return vcl::Rect(area.Left, area.Top, std::min(area.Right, band == TGridTable::TBand::RowHeaders ? area.Right : right),
                         std::min(area.Bottom, bottom));
    }

    void Paint(const vcl::TRect& area) {
        // Set while the model paints, so model changes made during PaintTo do not start a relayout
        // through SyncOwn.
        painting_ = true;
        try {
            grid_.PaintTo(canvas_, area);
        } catch (...) {
            painting_ = false;
            // Drawing cannot report to its caller; the error goes where handlers' errors go.
            vcl::ReportCurrentException(&grid_);
            return;
        }
        painting_ = false;
    }

    // While a title is dragged, a bar at the left edge of the column it would drop on.
    void EndPage() override {
        const int drop = table_->DropColumn();
        int x = 0, y = 0, w = 0, h = 0, tx = 0, ty = 0, tw = 0, th = 0;
        // Nothing is drawn unless a title is being dragged over a column whose title cell has a
        // rectangle.
        if (drop < 0 || !table_->CellRect(-1, drop, x, y, w, h)) return;
        table_->TitleArea(tx, ty, tw, th);
        canvas_.SetOrigin(0, 0);
        canvas_.Brush.Color = vcl::clHighlight;
        x11::PushClip(table_->x(), table_->y(), table_->w(), table_->h());
        // A 3-pixel bar from one pixel left of the column's edge down to the table's bottom,
        // clipped to the table.
        canvas_.FillRect(vcl::Rect(x - 1, y, x + 2, table_->y() + table_->h()));
        x11::PopClip();
    }

    void ColumnMoved(int from, int to) override {
        Deliver([this, from, to] { vcl::User::MoveColumn(grid_, from, to); });
    }

    void ColumnResized(int col, int width) override {
        // The table's width includes the line pixel added in SyncLayout; taking it off gives the
        // model's width, so 81 becomes 80.
        Deliver([this, col, width] { vcl::User::ResizeColumn(grid_, col, width - 1); });
    }

    void CellClicked(int row, int col) override {
        // The model takes the column first and counts rows from 1 below its titles, so table row 0
        // becomes model row 1.
        Deliver([this, row, col] { vcl::User::ClickCell(grid_, col, row + 1); });
    }

    bool Key(int key) override {
        const vcl::Word vk = VirtualKey(key);
        // A key with no virtual-key code is not delivered and reports unused.
        if (vk == 0) return false;
        bool used = false;
        const vcl::TShiftState shift = ShiftState();
        // The result of GridKey becomes this method's return value, which tells the table whether
        // the grid used the key.
        Deliver([this, vk, shift, &used] { used = vcl::User::GridKey(grid_, vk, shift); });
        return used;
    }

    void Typed(const std::string& utf8) override {
        // The typed UTF-8 is converted to the model's text first, and each resulting character
        // reaches the grid as its own edit.
        const std::string text = FromWindow(utf8);
        Deliver([this, text] {
            for (const char c : text) vcl::User::EditChar(grid_, c);
        });
    }

    void Scrolled(int row) override {
        // The table's 0-based first row becomes the model's 1-based TopRow.
        Deliver([this, row] { vcl::User::ScrollGrid(grid_, row + 1); });
    }

    std::string TitleTip(int col) override { return ToWindow(grid_.TitleHint(col)); }

    vcl::TDBGrid& grid_;
    TGridTable* table_;
    TFltkCanvas canvas_;
    vcl::TGridLayout layout_;
    // Counts BeginPage calls and is read through DrawCount.
    int draws_ = 0;
    // painting_ and syncing_ each block SyncOwn and SyncOwnAll while the handle itself is changing
    // the model.
    bool painting_ = false;
    bool syncing_ = false;
};

}  // namespace

// ---- Handles --------------------------------------------------------------------------------

TWidgetHandle::TWidgetHandle(TFltkWidgetSet& widgetSet, vcl::TComponent& model)
    : widgetSet_(widgetSet), model_(model) {
    // Each handle registers its model with the widget set when it is constructed and unregisters
    // it when destroyed, so it can be found only while it exists.
    widgetSet_.Register(model_, *this);
}

TWidgetHandle::~TWidgetHandle() { widgetSet_.Unregister(model_, *this); }

std::unique_ptr<TWidgetHandle> MakeFormHandle(TFltkWidgetSet& widgetSet, vcl::TForm& form) {
    return std::make_unique<TFormHandle>(widgetSet, form);
}

std::unique_ptr<TWidgetHandle> MakeControlHandle(TFltkWidgetSet& widgetSet, vcl::TControl& control,
                                                 TWidgetHandle& form) {
    // Controls can only be placed on a form handle; any other handle gives no control handle.
    auto* window = dynamic_cast<TFormHandle*>(&form);
    if (window == nullptr) return nullptr;
    Fl_Group::current(nullptr);  // every widget is added to its window explicitly
    // The casts are tried in this order, and the first one that succeeds picks the handle.
    if (auto* c = dynamic_cast<vcl::TComboBox*>(&control)) return std::make_unique<TComboHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TEdit*>(&control)) return std::make_unique<TEditHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TListBox*>(&control)) return std::make_unique<TListBoxHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TButton*>(&control)) return std::make_unique<TButtonHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TSpeedButton*>(&control))
        return std::make_unique<TSpeedButtonHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TBevel*>(&control)) return std::make_unique<TBevelHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TDBGrid*>(&control)) return std::make_unique<TGridHandle>(widgetSet, *c, *window);
    // Control types with no handle here get null.
    return nullptr;
}

bool FormDrawn(const TWidgetHandle& formHandle) {
    // False for any handle that is not a form's, and for a form whose window has not painted since
    // it was last shown.
    const auto* form = dynamic_cast<const TFormHandle*>(&formHandle);
    return form != nullptr && form->Drawn();
}

vcl::TForm* FormOfWindow(const Fl_Window* window) {
    const auto it = FormsByWindow().find(window);
    // Null for a window that belongs to no live form handle.
    return it == FormsByWindow().end() ? nullptr : it->second;
}

}  // namespace vcl_fltk
