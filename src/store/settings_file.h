// Reading and writing the settings file: one value per line, CR LF, single-byte text.
// Version 2 is written; versions 0, 1 and 2 are read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/records.h"
#include "vcl/sysutils.h"

namespace spaltwerk {

class TMainSpaltwerk;
class TSettingsModel;

// An error met while reading, of the kind Base names, with the line at which reading failed.
template <class Base>
class ESettingsLineError : public Base {
public:
    ESettingsLineError(const std::string& message, int lineNo) : Base(message), lineNo_(lineNo) {}
    int LineNo() const noexcept { return lineNo_; }

private:
    int lineNo_;
};
using ESettingsConvertError = ESettingsLineError<vcl::EConvertError>;
using ESettingsInOutError = ESettingsLineError<vcl::EInOutError>;

// What a read found in the file.
struct TSettingsReadInfo {
    int Version = 0;
    int Datasets = 0;         // dataset entries read
    int Fields = 0;           // field entries read
    int SkippedDatasets = 0;  // entries whose key was already stored
    int SkippedFields = 0;    // fields of skipped entries, and fields repeating a name
    // Whether the file held every line its counts announced. When it did not, EndLine is
    // the number of its last line and Ending says where it ended (see EndingMessage).
    bool Complete = true;
    int EndLine = 0;
    int DatasetsAnnounced = 0;
    std::string EndedInside;  // the DataSetName of the entry the file ended in, if it had one
    int LinesLeft = 0;        // lines after the last entry, not read
};

// "the file ends inside dataset entry QKUNDEN", or after how many of the announced entries.
std::string EndingMessage(const TSettingsReadInfo& info);

// A settings file is read in pieces of this size (a smaller one at its size), so that
// reading never holds the whole file.
inline constexpr std::size_t kSettingsPieceBytes = 1 << 20;

// Adds the entries of a settings file to the model through FELDER_ADD and FELD_ADD.
// Reading stops where the file ends (and says so in the result); a record partly read
// before the end still enters, one of which no line was read does not. On an error the
// entries added so far stay, the record being filled is dropped; the error names the line
// and quotes it escaped and cut. A file is read from where it stands, on the caller's thread.
TSettingsReadInfo ReadSettings(std::string_view contents, TSettingsModel& model);
TSettingsReadInfo ReadSettings(vcl::TFileSource& file, TSettingsModel& model);
TSettingsReadInfo ReadSettings(vcl::TFileSource& file, TMainSpaltwerk& store);

// Writes the model as a version 2 file, entries head first. CR and LF inside texts are
// written as blanks so that every value keeps to its line.
void WriteSettings(const TSettingsModel& model, vcl::TTextWriter& writer);
void WriteSettings(const TMainSpaltwerk& store, vcl::TTextWriter& writer);

// The file code of a colour condition (ordinal - 1; -1 for bytes outside the enumeration)
// and back (any other number gives cfFalse).
int FunctionCode(TFFUNKTION function) noexcept;
TFFUNKTION FunctionOfCode(int code) noexcept;

}  // namespace spaltwerk
