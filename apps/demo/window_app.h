// The sample application as a desktop program: its form as a real window with both grids,
// the store's status and the buttons that drive it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "customer_form.h"
#include "vcl/stdctrls.h"

namespace demo {

// What the window adds to the form: the store's buttons ("Open", "Learn", "run", "Close")
// and its status, the settings file's path, a line about the hot key, a caption above each
// grid, and the grids' places. It needs no window system; the widget set shows it.
class TMainWindow {
public:
    TMainWindow(TKundenForm& form, const std::filesystem::path& settings);
    ~TMainWindow();
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    vcl::TButton* ButtonOpen;
    vcl::TButton* ButtonLearn;
    vcl::TButton* ButtonRun;   // working: the datasets open again, so the stored layouts apply
    vcl::TButton* ButtonClose; // closes the datasets (learning them in fsLEARN) and the store
    vcl::TEdit* Status;
    vcl::TEdit* Message;  // the status line at the bottom: notices and errors

    // Shows the store's status and what the buttons do in it; only the buttons that act in
    // it are enabled (Open only while the store is off, so that it never reads the file
    // over settings saved since).
    void ShowStatus();
    // Shows a notice or an error on the status line (line breaks become blanks).
    void Say(const std::string& win1252);
    // What closing the window does, as in an application: the datasets and the store close.
    // Returns whether the store wrote its file (it does in the learning and working status).
    bool Shutdown();

private:
    vcl::TButton* Button(const char* name, const char* caption, const char* hint, int slot,
                         void (TMainWindow::*action)());
    vcl::TEdit* Line(const char* name, int left, int top, int width, vcl::TAnchors anchors);
    void Place(vcl::TDBGrid& grid, int top, int height, int tabOrder, vcl::TAnchors anchors);
    void Open();
    void Learn();
    void Run();
    void Close();

    TKundenForm& form_;
    vcl::TExceptionEvent previousOnException_;
};

// Whether this build has windows and a display can be opened now.
bool WindowsBuilt();
bool CanShowWindows();

// Where a notice goes: the window's status line.
using TSay = std::function<void(const std::string& win1252)>;

// Opens the form as a window and runs until the user closes it. `openWorking` opens the
// store and the datasets as the program does at its start (learning the layouts first when
// there are no settings yet), saying what it has to say on the window's status line.
// Closing the window closes the datasets and the store, which writes the settings file in
// the learning and the working status. Returns the exit status.
int RunWindowApp(const std::filesystem::path& databasePath,
                 const std::function<void(TKundenForm&, const TSay&)>& openWorking);

}  // namespace demo
