// The sample application as a desktop program: its form as a real window with both grids,
// the store's status and the buttons that drive it.
#pragma once

#include <filesystem>
#include <functional>

#include "customer_form.h"

namespace demo {

// Whether this build has windows and a display can be opened now.
bool WindowsBuilt();
bool CanShowWindows();

// Opens the form as a window and runs until the user closes it. `openWorking` opens the
// store and the datasets as the program does at its start (learning the layouts first when
// there are no settings yet). Closing the window closes the datasets and the store, which
// writes the settings file in the learning and the working status. Returns the exit status.
int RunWindowApp(const std::filesystem::path& databasePath, const std::function<void(TKundenForm&)>& openWorking);

}  // namespace demo
