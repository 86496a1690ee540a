// Edit masks: what a user may type into a field, shown how, and stored as what. No window
// code: the field's SetText and any edit control with a mask ask the same engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A mask has up to three sections separated by ';': the pattern; whether literals are
// saved with the value ("0" no, anything else yes; default yes); the blank character
// (default '_'). In the pattern:
//   L letter required, l letter optional, A letter or digit required, a optional,
//   C any character required, c optional, 0 digit required, 9 digit optional,
//   # digit or sign (+ -) optional, : and / the format settings' time and date separators,
//   > upper-case what follows, < lower-case what follows, <> stop converting,
//   \ the next character is a literal, ! optional characters are kept as leading instead
//   of trailing blanks, _ a blank (space) in the text; any other character is a literal.
// Letters are those of Windows-1252; case conversion covers them all.
//
// The shown text has one character per position: literals in place, what was typed in
// the input positions, the blank character where nothing is.
class TEditMask {
public:
    explicit TEditMask(std::string_view mask);

    bool Empty() const noexcept { return positions_.empty(); }
    int Length() const noexcept { return static_cast<int>(positions_.size()); }
    bool SavesLiterals() const noexcept { return saveLiterals_; }
    char Blank() const noexcept { return blank_; }
    bool IsLiteral(int position) const noexcept;

    // The shown text with nothing typed.
    std::string EmptyText() const;

    // A key typed at the caret (0 to Length) of a shown text. A literal under the caret is
    // passed over (typing that literal itself just moves past it). The blank character or
    // a space leaves an input position empty. Accepted: the text holds the key (its case
    // converted) and Caret is the next input position (literals skipped), or Length.
    // Refused: nothing changes.
    struct TKeyResult {
        bool Accepted = false;
        int Caret = 0;
    };
    TKeyResult Key(std::string& shown, int caret, char key) const;

    // Types every character of `typed` from the start of an empty text into `shown`; -1
    // when all were taken, else the index of the first refused one (shown then holds what
    // was taken before it). A shown text typed again gives itself.
    int Apply(std::string_view typed, std::string& shown) const;

    // The shown text for a stored value (holding literals when the mask saves them). Its
    // characters fill the input positions from the first one; with '!' they end at the
    // last one instead. A character that does not fit its position leaves it blank.
    std::string ShownText(std::string_view value) const;

    // The value to store: the input characters (and the literals when withLiterals), an
    // empty position as a space; the empty positions at the end (and the literals among
    // them) removed. With '!' the spaces of
    // the empty positions all lead instead (and are kept), so that the characters typed
    // end at the last position. Empty when nothing was typed at all.
    std::string Value(std::string_view shown, bool withLiterals) const;
    std::string Value(std::string_view shown) const { return Value(shown, saveLiterals_); }

    // The first required position left empty (from 0), or -1 when the text is complete.
    int MissingPosition(std::string_view shown) const;
    bool IsComplete(std::string_view shown) const { return MissingPosition(shown) < 0; }

private:
    enum class TCase : char { Keep, Upper, Lower };
    struct TPosition {
        char Kind = 0;  // the pattern character of an input position; 0 for a literal
        char Literal = 0;
        bool Required = false;
        TCase Case = TCase::Keep;
    };
    bool Filled(std::string_view shown, int position) const noexcept;
    // Whether the last input position is empty.
    bool EndsEmpty(std::string_view shown) const noexcept;
    int NextInput(int from) const noexcept;

    std::vector<TPosition> positions_;
    bool saveLiterals_ = true;
    bool leadingBlanks_ = false;
    char blank_ = '_';
};

}  // namespace vcl
