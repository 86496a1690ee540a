// Settings files built line by line, and a store on a temporary drive with an application
// whose messages and errors are noted.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/main_spaltwerk.h"
#include "store/settings_file.h"
#include "support/temp_drive.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"

namespace store_testing {

using namespace spaltwerk;
using testing_support::CrLf;
using testing_support::ReadBytes;
using testing_support::TempDrive;
using testing_support::WriteBytes;
namespace fs = std::filesystem;

// A version 2 file of 28 lines: the version line, then a dataset count of 1, then one entry given
// as field count 2, name, tag and form name, then two fields of 11 lines each (index, name,
// caption, edit mask, display mask, visible, readonly, length, color, function code, value).
inline const std::string kExample = CrLf({"Version 2", "1", "2", "QKUNDEN", "0", "FORM1",
                                   "0", "KDNR", "Kunden-Nr.", "", "#,##0", "T", "T", "8", "-1", "-1", "",
                                   "1", "NAME", "Name", "", "", "T", "F", "30", "255", "3", "Meier"});

// Builds settings files line by line.
class FileText {
public:
    // Every line, the last one too, ends in CR LF, so the built text always ends with a line end.
    FileText& Line(std::string_view line) {
        text_ += line;
        text_ += "\r\n";
        return *this;
    }
    FileText& Lines(std::initializer_list<std::string_view> lines) {
        for (auto l : lines) Line(l);
        return *this;
    }
    // Writes only the entry's own four lines: field count, name, tag and form name. The version
    // line and the dataset count come from Line() calls made before it.
    FileText& DataSet(int fields, std::string_view name, std::string_view tag = "0", std::string_view form = "F") {
        return Line(std::to_string(fields)).Lines({name, tag, form});
    }
    // A version 2 field; the version 0 and 1 layouts are its first 8 and 9 lines.
    FileText& Field(std::string_view name, int version = 2, std::string_view visible = "T",
                    std::string_view length = "10", std::string_view code = "-1", std::string_view readonly = "F") {
        // Every field built here has index 5. Version 0 stops after the length (8 lines), version
        // 1 adds a color of -1 (9 lines), and version 2 adds the function code and an empty value
        // (11 lines).
        Lines({"5", name, "Cap", "", "", visible, readonly, length});
        if (version > 0) Line("-1");
        if (version > 1) Lines({code, ""});
        return *this;
    }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

// Gives the dataset names in the order of the store's list, as plain strings that are easy to
// compare.
inline std::vector<std::string> Names(const TMainSpaltwerk& store) {
    std::vector<std::string> names;
    for (const auto& entry : store.FelderList()) names.push_back(entry->DataSetName.str());
    return names;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook that was in place before is kept so that TearDown can put it back.
        previousHook_ = vcl::SetShowMessageHook([this](const std::string& m) { messages.push_back(m); });
        app.OnException = [this](vcl::TObject*, const std::exception& e) { errors.push_back(e.what()); };
    }
    void TearDown() override {
        // The store is destroyed while this fixture's hook is still in place, so any message shown
        // during its destruction still lands in messages.
        store.reset();
        vcl::SetShowMessageHook(std::move(previousHook_));
    }

    fs::path File() const { return drive.Root() / "C/WINDOWS/ZRK/ZRKFIELD.INI"; }
    void Given(const std::string& bytes) { WriteBytes(File(), bytes); }
    // Opens the file and notes the line of a failing read (0 when it succeeds).
    int OpenNotingErrorLine() {
        try {
            // Only ESettingsConvertError is turned into a line number; any other exception passes
            // through to the test.
            store->Open();
        } catch (const ESettingsConvertError& e) {
            return e.LineNo();
        }
        return 0;
    }
    void WriteBack() {
        store->run();
        store->Close();
    }

    TempDrive drive;
    vcl::TApplication app;
    // Built with no owner. It is declared after drive and app, so it is destroyed before them even
    // without the reset in TearDown.
    std::unique_ptr<TMainSpaltwerk> store = std::make_unique<TMainSpaltwerk>(nullptr);
    std::vector<std::string> messages;
    std::vector<std::string> errors;

private:
    vcl::TShowMessageHook previousHook_;
};

}  // namespace store_testing
