/*
 * Turns the customer form into a working desktop window. The constructor places read-only text
 * lines, four buttons and the two grids on the form. Each button runs one store operation and then
 * calls ShowStatus, which enables only the buttons valid in the new status. The constructor also
 * routes exceptions from the form's own components to the bottom message line, and the destructor
 * puts back the previous handler. RunWindowApp sets things up in a fixed order: the widget set,
 * the form, this window, the start notices, the event loop, and finally Shutdown, which closes the
 * datasets and the store.
 */
#include "window_app.h"

#include <iostream>
#include <memory>
#include <string>

#include "vcl/dialogs.h"
#include "vcl/stdctrls.h"
#include "vcl/sysutils.h"

#if SPALTWERK_WITH_FLTK
#include "vcl_fltk/widgetset.h"
#endif

namespace demo {

namespace {

// The status line: the store's status and what the enabled buttons do in it.
const char* StatusText(spaltwerk::TFSTATUS status) {
    switch (status) {
        case spaltwerk::fsOFF: return "Status: off. Open reads the settings file.";
        case spaltwerk::fsGO: return "Status: go. Learn records layouts, run applies them.";
        case spaltwerk::fsLEARN: return "Status: learn. run applies layouts, Close learns and writes.";
        case spaltwerk::fsWORK: return "Status: work. Learn records layouts, Close writes the file.";
    }
    // Reached only for a status value outside the four cases above.
    return "Status: ?";
}

}  // namespace

TMainWindow::TMainWindow(TKundenForm& form, const std::filesystem::path& settings) : form_(form) {
    using vcl::akBottom, vcl::akLeft, vcl::akRight, vcl::akTop;
    form.SetCaption("Spaltwerk \x96 Kunden und Auftr\xE4ge");
    form.SetClientWidth(820);
    form.SetClientHeight(620);
    // The minimum client size, 600 by 440; the layout below assumes the starting size of 820 by
    // 620.
    form.SetConstraints({600, 440});  // the buttons, both grids and the status line stay usable
    form.SetPosition(vcl::poScreenCenter);
    vcl::TFont font = form.Font();
    // A negative font height sizes the characters themselves in pixels; the grids use the same
    // value in Place.
    font.Height = -13;
    form.SetFont(font);
    form.SetShowHint(true);

    // Slots 0..3 sit at x = 8, 96, 184 and 272, each 80 wide, so the last button ends at 352.
    ButtonOpen = Button("ButtonOpen", "Open", "Einstellungsdatei lesen (Status go)", 0, &TMainWindow::Open);
    ButtonLearn = Button("ButtonLearn", "Learn", "Layouts beim Schlie\xDF" "en der Tabellen lernen", 1,
                         &TMainWindow::Learn);
    ButtonRun = Button("ButtonRun", "run", "Gespeicherte Layouts anwenden", 2, &TMainWindow::Run);
    ButtonClose = Button("ButtonClose", "Close", "Einstellungsdatei schreiben (Status off)", 3, &TMainWindow::Close);

    // The status line starts 8 pixels right of the last button, at 360. At 452 wide, it ends at
    // 812, which is the 820 client width less an 8-pixel margin.
    Status = Line("EditStatus", 360, 12, 452, {akLeft, akTop, akRight});
    Line("EditSettings", 8, 42, 804, {akLeft, akTop, akRight})
        ->SetText("Settings file: " + vcl::Utf8ToWin1252(settings.string()));
    Line("EditHotKey", 8, 62, 804, {akLeft, akTop, akRight})
        ->SetText("Ctrl+Alt+Shift+F9 opens the field editor on the grid with the focus (status work). Drag a "
                  "column title to move the column, its border to resize it.");
    Line("EditKunden", 8, 90, 804, {akLeft, akTop, akRight})->SetText("Kunden (QKunden)");
    Place(*form.GridKunden, 112, 244, 0, {akLeft, akTop, akRight});
    Line("EditAuftraege", 8, 364, 804, {akLeft, akTop, akRight})->SetText("Auftr\xE4ge (TAuftraege)");
    // Only this lower grid and the message line are anchored at the bottom, so extra window height
    // goes to the orders grid.
    Place(*form.GridAuftraege, 386, 200, 1, {akLeft, akTop, akRight, akBottom});
    Message = Line("EditMessage", 8, 594, 804, {akLeft, akRight, akBottom});
    ShowStatus();
    // An error raised in this window is shown on its status line, where the user looks;
    // those of other windows (the editor) go on as before.
    if (vcl::Application != nullptr) {
        // The previous handler is kept so that errors from other windows still reach it, and so
        // that the destructor can put it back.
        previousOnException_ = vcl::Application->OnException;
        vcl::Application->OnException = [this](vcl::TObject* sender, const std::exception& e) {
            const auto* component = dynamic_cast<const vcl::TComponent*>(sender);
            // A sender counts as this window's when it is the form itself or a component the form
            // owns, such as the buttons, lines and grids made here.
            if (component == &form_ || (component != nullptr && component->Owner() == &form_))
                Say(std::string("Error: ") + e.what());
            else if (previousOnException_)
                previousOnException_(sender, e);
            else
                vcl::ShowMessage(e.what());
        };
    }
}

TMainWindow::~TMainWindow() {
    // The handler captures this, so it must be swapped out before the window goes away.
    if (vcl::Application != nullptr) vcl::Application->OnException = previousOnException_;
}

void TMainWindow::Say(const std::string& win1252) {
    std::string line;
    for (const char c : win1252) {
        // Line breaks and runs of blanks each collapse to one blank. For example, "a\n\n  b"
        // becomes "a b". A single leading blank is kept, but a leading line break is dropped.
        if (c == '\n' || c == '\r') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else if (c != ' ' || line.empty() || line.back() != ' ') {
            line += c;
        }
    }
    Message->SetText(line);
    Message->SetHint(line);  // a line too long for the window is read in its tooltip
}

void TMainWindow::ShowStatus() {
    using spaltwerk::fsGO, spaltwerk::fsLEARN, spaltwerk::fsOFF, spaltwerk::fsWORK;
    const spaltwerk::TFSTATUS status = form_.Store->Status;
    Status->SetText(StatusText(status));
    // As the store's operations act: Open from off, Learn from go and work, run from go and
    // learn, Close (which writes) from learn and work.
    ButtonOpen->SetEnabled(status == fsOFF);
    ButtonLearn->SetEnabled(status == fsGO || status == fsWORK);
    ButtonRun->SetEnabled(status == fsGO || status == fsLEARN);
    ButtonClose->SetEnabled(status == fsLEARN || status == fsWORK);
}

bool TMainWindow::Shutdown() {
    // Read before Close changes the status.
    const bool writes = form_.Store->Status == spaltwerk::fsLEARN || form_.Store->Status == spaltwerk::fsWORK;
    // The datasets close before the store, in the same order that Close uses.
    form_.CloseDataSets();
    form_.Store->Close();
    return writes;
}

vcl::TButton* TMainWindow::Button(const char* name, const char* caption, const char* hint, int slot,
                                  void (TMainWindow::*action)()) {
    // The form is the owner; the window keeps only the pointer.
    auto* b = new vcl::TButton(&form_);
    b->SetName(name);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetBounds(8 + slot * 88, 8, 80, 28);
    b->SetTabOrder(10 + slot);
    // The member pointer is bound to this window, so one lambda shape serves all four buttons.
    b->OnClick = [this, action](vcl::TObject*) { (this->*action)(); };
    return b;
}

vcl::TEdit* TMainWindow::Line(const char* name, int left, int top, int width, vcl::TAnchors anchors) {
    auto* e = new vcl::TEdit(&form_);
    e->SetName(name);
    e->SetBounds(left, top, width, 20);
    e->SetAnchors(anchors);
    // Read-only, borderless and in button-face colour, the line reads as a label, and it takes no
    // tab stop.
    e->SetReadOnly(true);
    e->SetBorderStyle(vcl::bsNone);
    e->SetColor(vcl::clBtnFace);
    e->SetTabStop(false);
    e->SetTabOrder(100);
    return e;
}

void TMainWindow::Place(vcl::TDBGrid& grid, int top, int height, int tabOrder, vcl::TAnchors anchors) {
    grid.SetBounds(8, top, 804, height);
    grid.SetAnchors(anchors);
    grid.SetIndicator(true);
    // Status texts from a grid go to the bottom message line.
    grid.OnStatusText = [this](vcl::TObject*, const std::string& text) { Say(text); };
    vcl::TFont font = grid.Font();
    font.Height = -13;
    grid.SetFont(font);
    grid.SetTabOrder(tabOrder);
}

void TMainWindow::Open() {
    // Read again while open, the file would replace what the editor saved since.
    if (form_.Store->Status != spaltwerk::fsOFF) return;
    form_.Store->Open();
    ShowStatus();
}

void TMainWindow::Learn() {
    form_.Store->Learn();
    ShowStatus();
}

void TMainWindow::Run() {
    form_.Store->run();
    // The datasets are reopened so that the layouts just put into effect apply when they open.
    form_.CloseDataSets();
    form_.OpenDataSets();
    ShowStatus();
}

void TMainWindow::Close() {
    // The datasets close first, so the store can learn their layouts before it writes. They are
    // then reopened so the grids show data again.
    form_.CloseDataSets();
    form_.Store->Close();
    form_.OpenDataSets();
    ShowStatus();
}
#if SPALTWERK_WITH_FLTK

bool WindowsBuilt() { return true; }

bool CanShowWindows() { return vcl_fltk::DisplayAvailable(); }

int RunWindowApp(const std::filesystem::path& databasePath,
                 const std::function<void(TKundenForm&, const TSay&)>& openWorking) {
    vcl_fltk::TFltkWidgetSet widgets;  // before the store opens: its messages are message boxes
    widgets.Title = "Spaltwerk";
    vcl::TApplication app;
    auto* form = new TKundenForm(&app, databasePath.string());
    const std::filesystem::path settings = vcl::MapPath(form->Store->FilePath());
    TMainWindow window(*form, settings);
    // The notices of the start (the first run's, for one) stay on the status line together.
    std::string notices;
    // Every notice is also printed in UTF-8. On the message line the notices add up, separated by
    // two blanks.
    openWorking(*form, [&window, &notices](const std::string& notice) {
        std::cout << vcl::Win1252ToUtf8(notice) << '\n';
        notices += (notices.empty() ? "" : "  ") + notice;
        window.Say(notices);
    });
    window.ShowStatus();
    form->Show();
    widgets.RunWhileShown(*form);
    // Runs after the event loop ends, which happens when the user closes the form.
    if (window.Shutdown()) std::cout << "Settings written to " << settings.string() << '\n';
    return 0;
}

#else

bool WindowsBuilt() { return false; }

bool CanShowWindows() { return false; }

int RunWindowApp(const std::filesystem::path&, const std::function<void(TKundenForm&, const TSay&)>&) {
    // Without FLTK, the window functions report no window support, and this call refuses to run.
    throw std::runtime_error("this build has no windows (FLTK was not found or SPALTWERK_FLTK is off)");
}

#endif

}  // namespace demo
