#include "row_value.h"

#include "editor/editor_window.h"
#include "store/field_masks.h"
#include "store/records.h"
#include "db/db.h"
#include "vcl/graphics.h"
#include "vcl/sysutils.h"

namespace demo {

namespace {

// A value from the command line quoted in a message: escaped and cut as every outside text
// in a message, so that nothing typed into an argument steers the terminal.
std::string QuotedValue(std::string_view text) { return "'" + vcl::EscapeForMessage(text) + "'"; }

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

[[noreturn]] void Refuse(const std::string& row, const std::string& why) { throw EValueRefused(row + ": " + why); }

// The item of `items` that `value` names, letter case ignored.
std::string ItemOf(const std::string& row, std::string_view value, const std::vector<std::string>& items,
                   const std::string& what) {
    for (const std::string& item : items)
        if (vcl::UpperCase(item) == vcl::UpperCase(value)) return item;
    Refuse(row, QuotedValue(value) + " is not " + what + ": " + Joined(items));
}

int WholeNumber(const std::string& row, std::string_view value) {
    int number = 0;
    if (!vcl::TryStrToInt(value, number))
        Refuse(row, QuotedValue(value) + " is not a valid integer value");
    return number;
}

// The widest column a grid shows sensibly: as wide as the longest text field's own width.
constexpr int kWidestColumn = 255;

// The rows keep texts of a fixed length in the settings file; a longer one would be cut.
void CheckLength(const std::string& row, std::string_view value, std::size_t capacity) {
    if (value.size() > capacity)
        Refuse(row, QuotedValue(value) + " is longer than the " + std::to_string(capacity) +
                        " characters the settings file keeps");
}

using spaltwerk::TFeld;

}  // namespace

std::string RowName(std::string_view row) {
    using spaltwerk::TMainSpaltwerkEdtior;
    if (const auto* found = TMainSpaltwerkEdtior::PropertyRow(row)) return found->Name;
    std::string names;
    for (const auto& each : TMainSpaltwerkEdtior::PropertyRows()) names += (names.empty() ? "" : ", ") + std::string(each.Name);
    throw EValueRefused("the editor has no row " + QuotedValue(row) + "; rows: " + names);
}

std::string CheckedRowValue(const std::string& row, std::string_view value, const vcl::TField& field,
                            const TRowChoices& choices) {
    // A value is one line of text in the settings file and is shown in grids: no control
    // characters.
    for (const char c : value)
        if (vcl::IsControlByte(static_cast<unsigned char>(c)))
            Refuse(row, QuotedValue(value) + " holds a control character");
    // The editor ignores these texts in every row: they would change nothing.
    const std::string trimmed = vcl::Trim(value);
    if (trimmed == "<?>") Refuse(row, "'<?>' stands for differing values and changes nothing");
    const bool textRow = row == "Caption" || row == "EditMask" || row == "DisplayMask";
    if (!textRow && trimmed.empty()) Refuse(row, "an empty value changes nothing; give one");

    if (row == "Visible" || row == "Readonly") return ItemOf(row, trimmed, choices.Flags, "one of");
    if (row == "Function") return ItemOf(row, trimmed, choices.Functions, "a condition; the conditions");
    if (row == "Index") {
        const int last = field.DataSet() == nullptr ? 0 : field.DataSet()->FieldCount() - 1;
        const int index = WholeNumber(row, trimmed);
        if (index < 0 || index > last)
            Refuse(row, QuotedValue(value) + " is no position of the dataset's fields (0 to " + std::to_string(last) + ")");
        return trimmed;
    }
    if (row == "Length") {
        const int width = WholeNumber(row, trimmed);
        if (width < 0 || width > kWidestColumn)
            Refuse(row, QuotedValue(value) + " is no width: 0 (the field's own width) to " +
                            std::to_string(kWidestColumn) + " characters");
        return trimmed;
    }
    if (row == "Color") {
        const int colour = WholeNumber(row, trimmed);
        if (colour < -1 || colour > 0xFFFFFF)
            Refuse(row, QuotedValue(value) + " is no colour: -1 (no colour rule) or 0 to 16777215 (red in the lowest byte)");
        return trimmed;
    }
    if (row == "DisplayMask") {
        if (!spaltwerk::DisplayMaskOf(field))
            Refuse(row, "the field " + vcl::UpperCase(field.FieldName()) + " (" + vcl::FieldTypeName(field.DataType()) +
                            ") takes no display mask; numbers, dates, times and Booleans do");
        CheckLength(row, value, TFeld::kMaskCapacity);
    }
    if (row == "Caption") CheckLength(row, value, TFeld::kNameCapacity);
    if (row == "EditMask") CheckLength(row, value, TFeld::kMaskCapacity);
    if (row == "Value") CheckLength(row, trimmed, TFeld::kMaskCapacity);
    return std::string(value);
}

}  // namespace demo
