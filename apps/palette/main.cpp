// palette: lists the components the package puts on the palette and writes their pictures.

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "package/pictures.h"
#include "package/register.h"
#include "vcl/classes.h"
#include "vcl/sysutils.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOk = apps::kExitDone;
constexpr int kFailed = apps::kExitFailed;

const char* const kHelp =
    "Lists the palette pages of the Spaltwerk package: each page with its\n"
    "components in order of registration and their published properties.";

// One line per page, then one indented line per class, with its published properties separated by
// commas. Names are converted from Windows-1252 to UTF-8 for the console.
void List(std::ostream& out) {
    for (const vcl::TPalettePage& page : vcl::PalettePages()) {
        out << "Page " << vcl::Win1252ToUtf8(page.Name) << "\n";
        for (const vcl::TComponentClassInfo& info : page.Classes) {
            out << "  " << vcl::Win1252ToUtf8(info.ClassName) << ":";
            for (std::size_t i = 0; i < info.PublishedProperties.size(); ++i)
                out << (i == 0 ? " " : ", ") << vcl::Win1252ToUtf8(info.PublishedProperties[i]);
            out << "\n";
        }
    }
}

int WritePictures(const fs::path& dir) {
    std::error_code ec;
    // Missing parent folders are made as well. An existing folder is no error.
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << "palette: cannot make " << dir.string() << ": " << ec.message() << "\n";
        return kFailed;
    }
    for (const vcl::TPalettePage& page : vcl::PalettePages()) {
        for (const vcl::TComponentClassInfo& info : page.Classes) {
            // The capitalised class name is both the picture's key and the file's base name.
            const std::string name = vcl::UpperCase(info.ClassName);
            const vcl::TBitmap* picture = spaltwerk::PalettePicture(name);
            // The first class without a picture ends the run with a failure. Files already written
            // stay on disk.
            if (picture == nullptr) {
                std::cerr << "palette: no picture for " << info.ClassName << "\n";
                return kFailed;
            }
            const fs::path file = dir / (name + ".bmp");
            try {
                picture->SaveToFile(file.string());
            } catch (const std::exception& e) {
                std::cerr << "palette: " << vcl::Win1252ToUtf8(e.what()) << "\n";
                return kFailed;
            }
            std::cout << "wrote " << file.string() << "\n";
        }
    }
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(kHelp, "palette");
    apps::UseConventions(app, "The work fails when a picture cannot be written.");
    std::string writeDir;
    app.add_option("--write", writeDir,
                   "also write each component's 16 by 16 palette\n"
                   "picture to DIR/<CLASS NAME IN CAPITALS>.bmp\n"
                   "(DIR is made when missing)")
        ->option_text("DIR")
        ->check([](const std::string& dir) { return dir.empty() ? std::string("needs a folder") : std::string(); });
    // Holds an exit status when the command line ends the run, as with help or an error.
    if (const auto exit = apps::ParseCommandLine(app, argc, argv)) return *exit;
    // Registration runs before the pages are read.
    spaltwerk::Register();
    List(std::cout);
    // Without --write, the run only lists.
    return writeDir.empty() ? kOk : WritePictures(writeDir);
}
