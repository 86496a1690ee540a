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

#if SPALTWERK_WITH_FLTK

namespace {

const char* StatusName(spaltwerk::TFSTATUS status) {
    switch (status) {
        case spaltwerk::fsOFF: return "off";
        case spaltwerk::fsGO: return "go";
        case spaltwerk::fsLEARN: return "learn";
        case spaltwerk::fsWORK: return "work";
    }
    return "?";
}

// The controls the window adds to the form: the store's buttons and status, the settings
// file's path, a line about the hot key, and a caption above each grid.
class TMainWindow {
public:
    TMainWindow(TKundenForm& form, const std::filesystem::path& settings) : form_(form) {
        form.Caption = "Spaltwerk \x96 Kunden und Auftr\xE4ge";
        form.ClientWidth = 820;
        form.ClientHeight = 620;
        form.Position = vcl::poScreenCenter;
        form.Font.Height = -13;
        form.ShowHint = true;

        int left = 8;
        auto button = [&](const char* name, const char* caption, const char* hint, void (TMainWindow::*action)()) {
            auto* b = new vcl::TButton(&form);
            b->SetName(name);
            b->Caption = caption;
            b->Hint = hint;
            b->SetBounds(left, 8, 80, 28);
            b->TabOrder = 10 + left / 88;
            b->OnClick = [this, action](vcl::TObject*) { (this->*action)(); };
            left += 88;
            return b;
        };
        button("ButtonOpen", "Open", "Einstellungsdatei lesen (Status go)", &TMainWindow::Open);
        button("ButtonLearn", "Learn", "Layouts beim Schlie\xDF" "en der Tabellen lernen", &TMainWindow::Learn);
        button("ButtonRun", "run", "Gespeicherte Layouts anwenden", &TMainWindow::Run);
        button("ButtonClose", "Close", "Einstellungsdatei schreiben (Status off)", &TMainWindow::Close);

        Status = Line("EditStatus", left + 8, 10, 200);
        Line("EditSettings", 8, 42, 804)->SetText("Settings file: " + vcl::Utf8ToWin1252(settings.string()));
        Line("EditHotKey", 8, 62, 804)
            ->SetText("Ctrl+Alt+Shift+F9 opens the field editor (status work). Drag a column title to move "
                      "the column, its border to resize it.");
        Line("EditKunden", 8, 90, 804)->SetText("Kunden (QKunden)");
        Place(*form.GridKunden, 112, 244);
        Line("EditAuftraege", 8, 364, 804)->SetText("Auftr\xE4ge (TAuftraege)");
        Place(*form.GridAuftraege, 386, 226);
        ShowStatus();
    }

    vcl::TEdit* Status;

    // The store's status after each button.
    void ShowStatus() { Status->SetText(std::string("Status: ") + StatusName(form_.Store->Status)); }

    // Closing the window closes the datasets and the store, as an application does.
    // Returns whether the store wrote its file (it does in the learning and working status).
    bool Shutdown() {
        const bool writes = form_.Store->Status == spaltwerk::fsLEARN || form_.Store->Status == spaltwerk::fsWORK;
        form_.CloseDataSets();
        form_.Store->Close();
        return writes;
    }

private:
    vcl::TEdit* Line(const char* name, int left, int top, int width) {
        auto* e = new vcl::TEdit(&form_);
        e->SetName(name);
        e->SetBounds(left, top, width, 20);
        e->ReadOnly = true;
        e->BorderStyle = vcl::bsNone;
        e->Color = vcl::clBtnFace;
        e->TabStop = false;
        e->TabOrder = 100;
        return e;
    }
    void Place(vcl::TDBGrid& grid, int top, int height) {
        grid.SetBounds(8, top, 804, height);
        grid.Font.Height = -13;
        grid.TabOrder = grid.Top < 300 ? 0 : 1;
    }

    void Open() {
        form_.Store->Open();
        ShowStatus();
    }
    void Learn() {
        form_.Store->Learn();
        ShowStatus();
    }
    // Working: the datasets open again, so that the stored layouts apply at once.
    void Run() {
        form_.Store->run();
        form_.CloseDataSets();
        form_.OpenDataSets();
        ShowStatus();
    }
    // Closing the datasets learns their layouts in the learning status; closing the store
    // writes the file. The datasets open again to show the data.
    void Close() {
        form_.CloseDataSets();
        form_.Store->Close();
        form_.OpenDataSets();
        ShowStatus();
    }

    TKundenForm& form_;
};

}  // namespace

bool WindowsBuilt() { return true; }

bool CanShowWindows() { return vcl_fltk::DisplayAvailable(); }

int RunWindowApp(const std::filesystem::path& databasePath, const std::function<void(TKundenForm&)>& openWorking) {
    vcl_fltk::TFltkWidgetSet widgets;  // before the store opens: its messages are message boxes
    widgets.Title = "Spaltwerk";
    vcl::TApplication app;
    auto* form = new TKundenForm(&app, databasePath.string());
    const std::filesystem::path settings = vcl::MapPath(form->Store->FilePath());
    TMainWindow window(*form, settings);
    openWorking(*form);
    window.ShowStatus();
    form->Show();
    widgets.RunWhileShown(*form);
    if (window.Shutdown()) std::cout << "Settings written to " << settings.string() << '\n';
    return 0;
}

#else

bool WindowsBuilt() { return false; }

bool CanShowWindows() { return false; }

int RunWindowApp(const std::filesystem::path&, const std::function<void(TKundenForm&)>&) {
    throw std::runtime_error("this build has no windows (FLTK was not found or SPALTWERK_FLTK is off)");
}

#endif

}  // namespace demo
