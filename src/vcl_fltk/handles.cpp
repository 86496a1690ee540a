#include "vcl_fltk/handles.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>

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
    friend bool operator==(const TBounds&, const TBounds&) = default;
};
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
TBounds ClientOf(const vcl::TForm& f) { return {f.Left(), f.Top(), f.ClientWidth(), f.ClientHeight()}; }
vcl::TFormBorderStyle BorderOf(const vcl::TForm& f) { return f.BorderStyle(); }
vcl::TBorderIcons IconsOf(const vcl::TForm& f) { return f.BorderIcons(); }
bool StaysOnTop(const vcl::TForm& f) { return f.FormStyle() == vcl::fsStayOnTop; }
vcl::TPosition PositionOf(const vcl::TForm& f) { return f.Position(); }
const vcl::TFont& FontOf(const vcl::TForm& f) { return f.Font(); }
bool ShowHintOf(const vcl::TForm& f) { return f.ShowHint(); }

// ---- Colours and fonts -------------------------------------------------------------------------

Fl_Color ToFlColor(vcl::TColor color) {
    const vcl::TColor rgb = vcl::ColorToRGB(color);
    return fl_rgb_color(static_cast<uchar>(rgb & 0xFF), static_cast<uchar>((rgb >> 8) & 0xFF),
                        static_cast<uchar>((rgb >> 16) & 0xFF));
}

struct TFlFont {
    Fl_Font Face = FL_HELVETICA;
    Fl_Fontsize Size = 12;
};

// The class library's fonts on FLTK's: "System", "MS Sans Serif", "Arial" and the rest
// are a plain sans font; a negative height is the characters' height in pixels, which is
// FLTK's size, a positive one the cell height, of which the characters take about 3/4.
TFlFont ToFlFont(const vcl::TFont& font) {
    const std::string name = vcl::UpperCase(font.Name);
    Fl_Font face = FL_HELVETICA;
    if (name.find("COURIER") != std::string::npos || name.find("FIXED") != std::string::npos)
        face = FL_COURIER;
    else if (name.find("TIMES") != std::string::npos || name.find("SERIF") == 0)
        face = FL_TIMES;
    if (font.Style.Contains(vcl::fsBold)) face += FL_BOLD;
    if (font.Style.Contains(vcl::fsItalic)) face += FL_ITALIC;
    const int size = font.Height < 0 ? -font.Height : std::max(1, (font.Height * 3 + 2) / 4);
    return {face, std::max(6, size)};
}

// ---- The form's window --------------------------------------------------------------------------

std::map<const Fl_Window*, vcl::TForm*>& FormsByWindow() {
    static std::map<const Fl_Window*, vcl::TForm*> forms;
    return forms;
}

class TFormWindow : public Fl_Double_Window {
public:
    TFormWindow(int x, int y, int w, int h) : Fl_Double_Window(x, y, w, h) {}
    bool Drawn = false;
    // The user (or the window manager) moved or resized the window.
    std::function<void()> OnMoved;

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

class TFormHandle final : public TWidgetHandle {
public:
    TFormHandle(TFltkWidgetSet& ws, vcl::TForm& form) : TWidgetHandle(ws, form), form_(form) {
        Fl_Group::current(nullptr);
        const TBounds b = ClientOf(form);
        window_ = new TFormWindow(b.Left, b.Top, std::max(1, b.Width), std::max(1, b.Height));
        window_->end();
        window_->callback(CloseRequested, this);
        window_->OnMoved = [this] { Moved(); };
        FormsByWindow()[window_] = &form;
        SyncAll();
    }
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
                if (window_->shown()) window_->show();  // raises it
                break;
            case TWidgetChange::Font:
            case TWidgetChange::Hint:
                // The controls take the form's font and its ShowHint.
                for (int i = 0; i < form_.ControlCount(); ++i)
                    if (TWidgetHandle* h = widgetSet_.HandleOf(*form_.Controls(i))) h->Sync(what);
                break;
            case TWidgetChange::Color: window_->redraw(); break;
            default: break;
        }
    }

    void SyncAll() override {
        SyncCaption();
        SyncBounds();
        SyncStyle();
        SyncVisible();
    }

private:
    static void CloseRequested(Fl_Widget*, void* data) {
        // Escape closes no form; the window manager's close button closes it as Close does.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        auto* self = static_cast<TFormHandle*>(data);
        vcl::TForm& form = self->form_;
        self->widgetSet_.Deliver(&form, [&form] { form.Close(); });
    }

    // The model follows the window: its client size, and where it is.
    void Moved() {
        vcl::TForm& form = form_;
        const int x = window_->x(), y = window_->y(), w = window_->w(), h = window_->h();
        widgetSet_.Deliver(&form, [&form, x, y, w, h] {
            form.SetClientWidth(w);
            form.SetClientHeight(h);
            form.SetLeft(x);
            form.SetTop(y);
        });
    }

    void SyncCaption() {
        const std::string title = ToWindow(CaptionOf(form_));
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

    void SyncBounds() {
        const TBounds b = ClientOf(form_);
        const int w = std::max(1, b.Width), h = std::max(1, b.Height);
        if (w != window_->w() || h != window_->h()) {
            window_->Place(window_->x(), window_->y(), w, h);
            SyncStyle();
        }
    }

    // Only on a real change: each size range or hint sent is a round of X events, which
    // would wake the event loop for another refresh.
    void SyncStyle() {
        const TStyle style{BorderOf(form_), IconsOf(form_), StaysOnTop(form_), window_->w(), window_->h(),
                           window_->shown() != 0};
        if (style == style_) return;
        style_ = style;
        const vcl::TFormBorderStyle border = BorderOf(form_);
        const bool fixed = border == vcl::bsSingle || border == vcl::bsDialog || border == vcl::bsToolWindow ||
                           border == vcl::bsNone;
        if (fixed)
            window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
        else
            window_->size_range(1, 1);
        if (border == vcl::bsNone) window_->border(0);
        window_->color(ToFlColor(vcl::clBtnFace));
        if (window_->shown()) ApplyWindowManagerHints();
    }

    void ApplyWindowManagerHints() {
        if (StaysOnTop(form_)) x11::KeepAbove(*window_);
        if (IconsOf(form_) == vcl::TBorderIcons{}) x11::HideBorderIcons(*window_);
    }

    void SyncVisible() {
        const bool visible = form_.Visible();
        if (visible == (window_->shown() && window_->visible())) return;
        if (visible) {
            Place();
            window_->Drawn = false;
            window_->show();
            ApplyWindowManagerHints();
        } else {
            window_->hide();
        }
    }

    struct TStyle {
        vcl::TFormBorderStyle Border;
        vcl::TBorderIcons Icons;
        bool OnTop;
        int Width, Height;
        bool Shown;
        bool operator==(const TStyle&) const = default;
    };

    vcl::TForm& form_;
    TFormWindow* window_;
    std::optional<TStyle> style_;
};

// ---- Controls -----------------------------------------------------------------------------------

// What every control handle shares: the widget at the model's bounds, shown, enabled,
// with the form's font and the hint as its tooltip.
class TControlHandle : public TWidgetHandle {
public:
    TControlHandle(TFltkWidgetSet& ws, vcl::TControl& control, TFormHandle& form)
        : TWidgetHandle(ws, control), control_(control), form_(form) {}
    ~TControlHandle() override {
        if (widget_ == nullptr) return;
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
        SyncOwnAll();
    }

protected:
    // Takes the widget, adds it to the form's window and shows the model's state.
    void Adopt(Fl_Widget* widget) {
        widget_ = widget;
        static_cast<Fl_Group*>(form_.Widget())->add(widget_);
        SyncAll();
    }
    virtual void SyncOwn(TWidgetChange) {}
    // Every aspect of the control's own that differs from the model.
    virtual void SyncOwnAll() {
        for (TWidgetChange what : {TWidgetChange::Style, TWidgetChange::Items, TWidgetChange::Text,
                                   TWidgetChange::Selection, TWidgetChange::ReadOnly})
            SyncOwn(what);
    }
    virtual void ApplyFont(const TFlFont& font) {
        widget_->labelfont(font.Face);
        widget_->labelsize(font.Size);
    }
    virtual void ApplyColor(Fl_Color color) { widget_->color(color); }
    TFlFont FormFont() const { return ToFlFont(FontOf(form_.Form())); }
    // Runs the user's input on the model.
    void Deliver(const std::function<void()>& input) { widgetSet_.Deliver(&control_, input); }

    vcl::TControl& control_;
    TFormHandle& form_;
    Fl_Widget* widget_ = nullptr;

private:
    void SyncBounds() {
        const TBounds b = BoundsOf(control_);
        const TBounds now{widget_->x(), widget_->y(), widget_->w(), widget_->h()};
        if (b == now) return;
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
        const std::string hint = ShowHintOf(form_.Form()) ? ToWindow(HintOf(control_)) : std::string();
        if (hint == hint_) return;
        hint_ = hint;
        widget_->tooltip(hint_.empty() ? nullptr : hint_.c_str());
    }
    void SyncFont() {
        const TFlFont font = FormFont();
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
        input_ = new TLineInput(0, 0, 1, 1);
        input_->OnEdited = [this] {
            const std::string typed = input_->value();
            Deliver([this, typed] { EditedByUser(edit_, typed); });
        };
        input_->OnDblClick = [this] { Deliver([this] { vcl::User::DblClick(edit_); }); };
        Adopt(input_);
    }

private:
    void SyncOwn(TWidgetChange what) override {
        if (what == TWidgetChange::Text) input_->Show(ToWindow(edit_.Text()));
        if (what == TWidgetChange::ReadOnly) input_->readonly(ReadOnlyOf(edit_) ? 1 : 0);
        if (what == TWidgetChange::Style) {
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
        Fl_Group::current(nullptr);
        group_ = new TStackGroup(0, 0, 1, 1);
        editable_ = new TComboWidget(0, 0, 1, 1);
        choice_ = new Fl_Choice(0, 0, 1, 1);
        group_->end();
        editable_->Input().OnEdited = [this] {
            const std::string typed = editable_->Input().value();
            Deliver([this, typed] { EditedByUser(combo_, typed); });
        };
        editable_->Input().OnDblClick = [this] { Deliver([this] { vcl::User::DblClick(combo_); }); };
        editable_->OnPick = [this](int index) { Pick(index); };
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
        for (const std::string& item : items_) choice_->add(MenuItemText(item).c_str(), 0, nullptr, nullptr, 0);
        editable_->SetItems(items_);
        shownIndex_ = -2;
        SyncText();
    }
    void SyncText() {
        editable_->Input().Show(ToWindow(combo_.Text()));
        const int index = combo_.ItemIndex();
        if (index == shownIndex_) return;
        shownIndex_ = index;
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
                selected_.clear();
                current_ = -2;
            }
        }
        if (what == TWidgetChange::Items || what == TWidgetChange::Selection) {
            std::vector<bool> selected(static_cast<std::size_t>(list_.Items.Count()));
            for (int i = 0; i < list_.Items.Count(); ++i) selected[static_cast<std::size_t>(i)] = list_.Selected(i);
            const int current = list_.ItemIndex();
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
            if (label != label_) {
                label_ = label;
                widget_button_->copy_label(label_.c_str());
            }
        }
    }
    void SyncGlyph() {
        const vcl::TBitmap& glyph = button_.Glyph();
        if (glyph.Width == glyphWidth_ && glyph.Height == glyphHeight_ && glyph.Pixels == glyphPixels_ &&
            glyph.Palette == glyphPalette_)
            return;
        glyphWidth_ = glyph.Width;
        glyphHeight_ = glyph.Height;
        glyphPixels_ = glyph.Pixels;
        glyphPalette_ = glyph.Palette;
        widget_button_->image(nullptr);
        image_.reset();
        if (glyph.Width <= 0 || glyph.Height <= 0) return;
        rgb_.resize(static_cast<std::size_t>(glyph.Width * glyph.Height * 3));
        for (int y = 0; y < glyph.Height; ++y)
            for (int x = 0; x < glyph.Width; ++x) {
                const vcl::TColor c = vcl::ColorToRGB(glyph.Palette[glyph.Pixel(x, y) & 0x0F]);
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
        const bool lowered = bevel_.Style() == vcl::bsLowered;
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

// The data grid: a scrollable table whose every page is painted by the model (the grid's
// own Paint, with OnDrawDataCell and so the colour rules) and then drawn from what the
// model's canvas recorded for each cell.
class TGridHandle final : public TControlHandle, private TGridTable::TSource {
public:
    TGridHandle(TFltkWidgetSet& ws, vcl::TDBGrid& grid, TFormHandle& form)
        : TControlHandle(ws, grid, form), grid_(grid) {
        table_ = new TGridTable(0, 0, 1, 1);
        table_->SetSource(this);
        Adopt(table_);
    }
    ~TGridHandle() override { table_->SetSource(nullptr); }

    int DrawCount() const override { return draws_; }

private:
    struct TLayout {
        std::vector<const vcl::TField*> Fields;
        std::vector<int> Widths;
        int Rows = 0;
        TFlFont Font;
        bool operator==(const TLayout& o) const {
            return Fields == o.Fields && Widths == o.Widths && Rows == o.Rows && Font.Face == o.Font.Face &&
                   Font.Size == o.Font.Size;
        }
    };

    static constexpr int kPadding = 6;  // pixels beside a cell's text

    void SyncOwn(TWidgetChange what) override {
        // The page being painted and the layout being read move the cursor: no news.
        if (painting_ || syncing_) return;
        if (what != TWidgetChange::Repaint && what != TWidgetChange::Font) return;
        SyncOwnAll();
        if (what == TWidgetChange::Repaint) table_->redraw();
    }
    // The layout when it changed, and a new picture after the user's input, which may
    // have changed what the colour rules say; never a picture for nothing.
    void SyncOwnAll() override {
        if (painting_ || syncing_) return;  // reading the layout may move the cursor: no news either
        syncing_ = true;
        try {
            SyncLayout();
        } catch (...) {
            syncing_ = false;
            throw;
        }
        syncing_ = false;
        if (epoch_ != widgetSet_.InputEpoch()) {
            epoch_ = widgetSet_.InputEpoch();
            table_->redraw();
        }
    }

    int CharWidth(const TFlFont& font) const { return std::max(1, x11::TextWidth(font.Face, font.Size, "0")); }

    TLayout CurrentLayout() {
        TLayout layout;
        layout.Font = ToFlFont(grid_.Font());
        vcl::TDataSet* ds = grid_.DataSet();
        if (ds == nullptr || !ds->Active()) return layout;
        const int charWidth = CharWidth(layout.Font);
        for (vcl::TField* field : grid_.VisibleFields()) {
            layout.Fields.push_back(field);
            layout.Widths.push_back(std::min(field->DisplayWidth(), 1024) * charWidth + kPadding);
        }
        layout.Rows = ds->RecordCount();
        return layout;
    }

    void SyncLayout() {
        TLayout layout = CurrentLayout();
        if (layout == layout_) return;
        layout_ = std::move(layout);
        table_->CellFont = layout_.Font.Face;
        table_->CellSize = layout_.Font.Size;
        const int rowHeight = x11::LineHeight(layout_.Font.Face, layout_.Font.Size) + 4;
        table_->col_header_height(rowHeight);
        table_->row_height_all(rowHeight);
        table_->rows(layout_.Rows);
        table_->cols(static_cast<int>(layout_.Fields.size()));
        for (std::size_t c = 0; c < layout_.Widths.size(); ++c) table_->col_width(static_cast<int>(c), layout_.Widths[c]);
        table_->row_height_all(rowHeight);
        table_->redraw();
    }

    // ---- TGridTable::TSource ----
    void BeginPage(int firstRow, int rowCount) override {
        ++draws_;
        pageTop_ = firstRow;
        painting_ = true;
        try {
            grid_.SetTopRow(firstRow + 1);
            grid_.SetVisibleRowCount(rowCount);
            grid_.Paint();
        } catch (...) {
            painting_ = false;
            // Drawing cannot report to its caller; the error goes where handlers' errors go.
            if (vcl::Application != nullptr) vcl::Application->HandleCurrentException(&grid_);
            return;
        }
        painting_ = false;
    }

    TGridCell FromCanvas(const vcl::TCanvasCell* cell, vcl::TColor background) const {
        TGridCell out;
        if (cell == nullptr) {
            out.Background = ToFlColor(background);
            return out;
        }
        out.Text = ToWindow(cell->Text);
        out.Foreground = ToFlColor(cell->FontColor);
        out.Background = ToFlColor(cell->BrushColor);
        out.RightAligned = cell->TextX + cell->TextWidth >= cell->Rect.Right - 4 && cell->TextX > cell->Rect.Left + 4;
        return out;
    }

    TGridCell Title(int col) override {
        const vcl::TCanvasCell* cell = grid_.PaintedCell(col, 0);
        TGridCell out = FromCanvas(cell, grid_.FixedColor());
        if (cell == nullptr && col < static_cast<int>(layout_.Fields.size()))
            out.Text = ToWindow(layout_.Fields[static_cast<std::size_t>(col)]->DisplayLabel());
        out.RightAligned = false;
        return out;
    }

    TGridCell Cell(int row, int col) override {
        TGridCell out = FromCanvas(grid_.PaintedCell(col, row - pageTop_ + 1), ColorOf(grid_));
        if (col < static_cast<int>(layout_.Fields.size()))
            out.RightAligned = layout_.Fields[static_cast<std::size_t>(col)]->Alignment() == vcl::taRightJustify;
        return out;
    }

    vcl::TField* FieldAt(int col) const {
        const std::vector<vcl::TField*> fields = grid_.VisibleFields();
        return col >= 0 && col < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(col)] : nullptr;
    }

    // As in the platform's grid, moving a column moves its field.
    void ColumnMoved(int from, int to) override {
        Deliver([this, from, to] {
            vcl::TField* moved = FieldAt(from);
            vcl::TField* target = FieldAt(to);
            if (moved != nullptr && target != nullptr) moved->SetIndex(target->Index());
        });
    }

    void ColumnResized(int col, int width) override {
        Deliver([this, col, width] {
            vcl::TField* field = FieldAt(col);
            if (field == nullptr) return;
            const int charWidth = CharWidth(layout_.Font);
            field->SetDisplayWidth(std::max(1, (width - kPadding + charWidth / 2) / charWidth));
        });
    }

    void CellClicked(int row, int col) override {
        Deliver([this, row, col] {
            grid_.SetSelectedRow(row + 1);
            grid_.SetSelectedIndex(col);
        });
    }

    void MoveSelection(int rows, int cols) override {
        Deliver([this, rows, cols] {
            if (grid_.DataSet() == nullptr || !grid_.DataSet()->Active()) return;
            if (rows != 0) grid_.SetSelectedRow(std::clamp(grid_.SelectedRow() + rows, 1, std::max(1, layout_.Rows)));
            if (cols != 0)
                grid_.SetSelectedIndex(
                    std::clamp(grid_.SelectedIndex() + cols, 0, std::max(0, static_cast<int>(layout_.Fields.size()) - 1)));
        });
        table_->ShowRow(grid_.SelectedRow() - 1);
    }

    vcl::TDBGrid& grid_;
    TGridTable* table_;
    TLayout layout_;
    int pageTop_ = 0;
    int draws_ = 0;
    unsigned epoch_ = 0;
    bool painting_ = false;
    bool syncing_ = false;
};

}  // namespace

// ---- Handles --------------------------------------------------------------------------------

TWidgetHandle::TWidgetHandle(TFltkWidgetSet& widgetSet, vcl::TComponent& model)
    : widgetSet_(widgetSet), model_(model) {
    widgetSet_.Register(model_, *this);
}

TWidgetHandle::~TWidgetHandle() { widgetSet_.Unregister(model_, *this); }

std::unique_ptr<TWidgetHandle> MakeFormHandle(TFltkWidgetSet& widgetSet, vcl::TForm& form) {
    return std::make_unique<TFormHandle>(widgetSet, form);
}

std::unique_ptr<TWidgetHandle> MakeControlHandle(TFltkWidgetSet& widgetSet, vcl::TControl& control,
                                                 TWidgetHandle& form) {
    auto* window = dynamic_cast<TFormHandle*>(&form);
    if (window == nullptr) return nullptr;
    Fl_Group::current(nullptr);  // every widget is added to its window explicitly
    if (auto* c = dynamic_cast<vcl::TComboBox*>(&control)) return std::make_unique<TComboHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TEdit*>(&control)) return std::make_unique<TEditHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TListBox*>(&control)) return std::make_unique<TListBoxHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TButton*>(&control)) return std::make_unique<TButtonHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TSpeedButton*>(&control))
        return std::make_unique<TSpeedButtonHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TBevel*>(&control)) return std::make_unique<TBevelHandle>(widgetSet, *c, *window);
    if (auto* c = dynamic_cast<vcl::TDBGrid*>(&control)) return std::make_unique<TGridHandle>(widgetSet, *c, *window);
    return nullptr;
}

bool FormDrawn(const TWidgetHandle& formHandle) {
    const auto* form = dynamic_cast<const TFormHandle*>(&formHandle);
    return form != nullptr && form->Drawn();
}

vcl::TForm* FormOfWindow(const Fl_Window* window) {
    const auto it = FormsByWindow().find(window);
    return it == FormsByWindow().end() ? nullptr : it->second;
}

}  // namespace vcl_fltk
