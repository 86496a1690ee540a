#include "store/main_spaltwerk.h"

#include <climits>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>

#include "binding/spaltwerk.h"
#include "editor/editor.h"
#include "store/settings_file.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/sysutils.h"

namespace spaltwerk {

const std::string TMainSpaltwerk::SettingsDirectory = "C:\\WINDOWS\\ZRK";

TMainSpaltwerk::TMainSpaltwerk(vcl::TComponent* owner) : vcl::TComponent(owner) { Editor = new TEditor(this); }

// Not freed with delete (on the stack, a member), the store ends here.
TMainSpaltwerk::~TMainSpaltwerk() { Finish(); }

void TMainSpaltwerk::Ending() {
    Finish();
    vcl::TComponent::Ending();
}

void TMainSpaltwerk::Finish() noexcept {
    if (finished_) return;
    finished_ = true;
    if (Status != fsOFF) {
        try {
            Close();
        } catch (...) {
            vcl::ReportCurrentException(this);  // the destroy path must not throw
        }
    }
    model_.Clear();
    delete Editor;
    Editor = nullptr;
}

void TMainSpaltwerk::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    vcl::TComponent::Notification(component, operation);
    if (operation == vcl::TOperation::opRemove && component == Editor) Editor = nullptr;
}

// ---- Status ---------------------------------------------------------------------------

void TMainSpaltwerk::Learn() {
    if (Status == fsGO || Status == fsWORK) Status = fsLEARN;
}

void TMainSpaltwerk::run() {
    if (Status == fsGO || Status == fsLEARN) Status = fsWORK;
}

// ---- Lists ----------------------------------------------------------------------------

void TMainSpaltwerk::SetAllColorOff() {
    model_.Touch();
    vcl::TApplication* app = vcl::Application;
    if (app == nullptr) return;
    for (int i = 0; i < app->ComponentCount(); ++i) {
        auto* form = dynamic_cast<vcl::TForm*>(app->Components(i));
        if (form == nullptr) continue;
        for (int k = 0; k < form->ComponentCount(); ++k)
            if (auto* binding = dynamic_cast<TSpaltwerk*>(form->Components(k))) binding->SetColorOff();
    }
}

// ---- Text pieces ----------------------------------------------------------------------

std::string TMainSpaltwerk::SUBSTR(std::string_view S, int Start, int Len) {
    if (Len <= 0) return {};
    std::string piece(static_cast<std::size_t>(Len), ' ');
    if (Start <= 0) return piece;
    const auto from = static_cast<std::size_t>(Start - 1);
    if (from < S.size()) S.substr(from).copy(piece.data(), piece.size());
    return piece;
}

std::string TMainSpaltwerk::TRIM(std::string_view S) {
    const std::size_t first = S.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(S.substr(first, S.find_last_not_of(' ') - first + 1));
}

// ---- The settings file ----------------------------------------------------------------

std::string TMainSpaltwerk::FilePath() const { return SettingsDirectory + "\\" + vcl::UpperCase(FileName); }

void TMainSpaltwerk::Open() {
    if (vcl::Application == nullptr) return;
    Status = fsGO;
    if (!vcl::DirectoryExists(SettingsDirectory)) vcl::ForceDirectories(SettingsDirectory);
    const std::string path = FilePath();
    openedPath_ = path;
    openedStamp_.reset();
    if (!vcl::FileExists(path)) {
        vcl::ShowMessage(vcl::EscapeForMessage(path, 4096) + " nicht gefunden !");
        return;
    }
    TSettingsReadInfo info;
    try {
        vcl::TFileSource file(path);
        openedStamp_ = file.Stamp();
        info = ReadSettings(file, model_);
    } catch (...) {
        unreadPath_ = path;  // the next Close must not silently replace what was not read
        throw;
    }
    // A file that ends early is read as far as it goes, but it is not replaced unkept.
    if (!info.Complete)
        unreadPath_ = path;
    else if (unreadPath_ == path)
        unreadPath_.reset();
}

void TMainSpaltwerk::Close() {
    if (vcl::Application == nullptr) return;
    if (Status == fsOFF || Status == fsGO) return;
    Status = fsOFF;
    if (!vcl::DirectoryExists(SettingsDirectory)) vcl::ForceDirectories(SettingsDirectory);
    const std::string path = FilePath();
    // The writer takes the file's lock first: from here on no other instance writes it.
    vcl::TTextWriter writer(path, vcl::TTextWriter::Replace::Safely);
    const std::optional<vcl::TFileStamp> now = vcl::FileStampOf(path);
    const bool replacedMeanwhile = openedPath_ == path && now.has_value() && now != openedStamp_;
    bool keepUnread = unreadPath_ == path && now.has_value() && !replacedMeanwhile;
    if (replacedMeanwhile) keepUnread = !AdoptFromNewerFile(path) || keepUnread;
    if (keepUnread) KeepUnreadFile(path);

    WriteSettings(model_, writer);
    std::exception_ptr afterReplacing;  // an error once the new file is in place
    try {
        writer.Commit();
    } catch (const vcl::EInOutError&) {
        if (!writer.Replaced()) throw;
        afterReplacing = std::current_exception();
    }
    model_.ForgetChanges();
    openedPath_ = path;
    openedStamp_ = writer.Stamp();  // what this store wrote is what it knows now

    if (unreadPath_ == path) unreadPath_.reset();
    if (keepUnread)
        vcl::Application->HandleException(
            this, vcl::EInOutError(vcl::EscapeForMessage(path, 4096) +
                                   " war nicht vollst\xE4ndig lesbar und wurde neu geschrieben; die alte Datei "
                                   "bleibt als " + vcl::EscapeForMessage(path, 4096) + ".bad erhalten !"));
    if (afterReplacing) std::rethrow_exception(afterReplacing);
}

bool TMainSpaltwerk::AdoptFromNewerFile(const std::string& path) {
    // Another instance wrote the file since Open: what it holds and this store neither
    // holds nor dropped survives; for the rest this store's entries win.
    TSettingsModel newer;
    try {
        vcl::TFileSource file(path);
        const TSettingsReadInfo info = ReadSettings(file, newer);
        model_.AdoptMissing(newer);
        return info.Complete;
    } catch (const vcl::Exception&) {
        model_.AdoptMissing(newer);  // what could be read; the file itself is kept as .bad
        return false;
    }
}

void TMainSpaltwerk::KeepUnreadFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::copy_file(vcl::MapPath(path), vcl::MapPath(path + ".bad"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        throw vcl::EInOutError("Cannot keep " + vcl::EscapeForMessage(path, 4096) + " as .bad before replacing it: " +
                               ec.message());
}

}  // namespace spaltwerk
