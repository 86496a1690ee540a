// The settings store of an application: dataset and field settings in memory, the status
// cycle, and the settings file.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "store/records.h"
#include "store/settings_model.h"
#include "vcl/sysutils.h"
#include "vcl/classes.h"

namespace spaltwerk {

class TEditor;

class TMainSpaltwerk : public vcl::TComponent {
public:
    using TFelderList = TSettingsModel::TFelderList;

    explicit TMainSpaltwerk(vcl::TComponent* owner);
    // Writes the file when the status asks for it (a write error is reported, never thrown),
    // then destroys the entries and the editor; then its listeners hear of its end.
    ~TMainSpaltwerk() override;

    TFSTATUS Status = fsOFF;
    bool AutoEdit = false;
    bool AutoLearn = true;
    TEditor* Editor = nullptr;  // owned: created by the constructor, destroyed at the store's end
    std::string FileName = "ZRKFIELD.INI";

    // Reads the settings file into the store and enters fsGO. Entries whose keys are already
    // stored stay as they are. A missing file is only a message; a bad number line raises
    // ESettingsConvertError (a vcl::EConvertError with the line number), a file that cannot
    // be read vcl::EInOutError. Nothing happens without an application.
    void Open();
    // In fsLEARN and fsWORK: enters fsOFF and writes the whole store to the settings file,
    // replacing the old file only once every line is written; writers of one file take
    // turns. When another instance replaced the file since Open, the entries of its file
    // that this store neither holds nor deleted since are written too. A file that the last
    // Open could not read completely (an error, or a file that ends early) is first kept as
    // "<file>.bad". Write errors raise vcl::EInOutError; one that comes after the new file
    // is in place (its folder could not be synced) says so, and the store counts the file
    // as written.
    void Close();
    void Learn();
    void run();

    // The list operations, on the store's settings model (see TSettingsModel).
    TFelder* FELDER_ADD(std::unique_ptr<TFelder> entry) { return model_.FELDER_ADD(std::move(entry)); }
    TFeld* FELD_ADD(TFelder* entry, std::unique_ptr<TFeld> field) { return model_.FELD_ADD(entry, std::move(field)); }
    TFeld* FELD_ADD(TFelder* entry, TFeld&& field) { return model_.FELD_ADD(entry, std::move(field)); }
    TFelder* FindFelder(std::string_view FormName, std::string_view DataSetName, int Tag) const {
        return model_.FindFelder(FormName, DataSetName, Tag);
    }
    void DeleteFelder(TFelder* entry) { model_.DeleteFelder(entry); }
    // Makes every binding placed on a form of the application rebuild its colour table.
    void SetAllColorOff();

    // A piece of Len characters from position Start (from 1), padded with blanks.
    static std::string SUBSTR(std::string_view S, int Start, int Len);
    // Removes blanks (code 32 only) at both ends.
    static std::string TRIM(std::string_view S);

    // The dataset entries, head first (the most recently added first).
    const TFelderList& FelderList() const noexcept { return model_.FelderList(); }
    // The settings themselves, for whoever works on them without the component.
    TSettingsModel& Model() noexcept { return model_; }
    const TSettingsModel& Model() const noexcept { return model_; }

    // Replaces the fields of a stored entry (see TSettingsModel::ReplaceFields).
    void ReplaceFields(TFelder* entry, TFeldList fields) { model_.ReplaceFields(entry, std::move(fields)); }
    // Whether a pointer into the store may still be used: see TSettingsModel::Holds.
    // SetAllColorOff moves the generation too.
    bool Holds(const TFelder* entry) const noexcept { return model_.Holds(entry); }
    std::uint64_t SerialOf(const TFelder* entry) const noexcept { return model_.SerialOf(entry); }
    bool Holds(const TFelder* entry, std::uint64_t serial) const noexcept { return model_.Holds(entry, serial); }
    std::uint64_t Generation() const noexcept { return model_.Generation(); }

    // "C:\WINDOWS\ZRK", and the settings file in it: the upper-cased FileName.
    static const std::string SettingsDirectory;
    std::string FilePath() const;

protected:
    // Forgets the editor when it is destroyed from outside, so that it is not freed twice.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    // The store's own end comes first in the destroy path (Finish), before its listeners
    // hear of it.
    void Ending() override;

private:
    // Writes the file when the status asks for it (a write error is reported, never thrown),
    // then destroys the entries and the editor. Once.
    void Finish() noexcept;
    bool finished_ = false;
    void KeepUnreadFile(const std::string& path);
    // Adds the entries of the file another instance wrote that this store neither holds
    // nor dropped; false when that file could not be read completely.
    bool AdoptFromNewerFile(const std::string& path);

    TSettingsModel model_;
    // What the last Open read: which file, and which version of it (none when it was
    // missing), so that Close can tell whether someone else wrote it since.
    std::optional<std::string> openedPath_;
    std::optional<vcl::TFileStamp> openedStamp_;
    // The settings file that the last Open could not read completely.
    std::optional<std::string> unreadPath_;
};

}  // namespace spaltwerk
