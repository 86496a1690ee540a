// Checks a value for one property row of the field editor before the sample application
// enters it, so that a value the row would misread (TRUE/FALSE lists read "ja" as FALSE,
// the colour row reads "abc" as black) or silently ignore is refused with a clear message.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TField;
}

namespace demo {

// A value its row does not take; the message names the row and says what it takes.
struct EValueRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the editor window's lists offer, taken from the window itself.
struct TRowChoices {
    std::vector<std::string> Flags;      // the Visible and Readonly lists: FALSE, TRUE
    std::vector<std::string> Functions;  // the Function list: the eight condition names
};

// The editor's own spelling of a row name given in any letter case ("caption" -> "Caption");
// EValueRefused for a name that is no row.
std::string RowName(std::string_view row);

// The text to enter into `row` for `value` on `field` (a list row gets its item's own
// spelling); EValueRefused when the row does not take the value.
std::string CheckedRowValue(const std::string& row, std::string_view value, const vcl::TField& field,
                            const TRowChoices& choices);

}  // namespace demo
