// The names of the colour conditions, one table for every place that shows or reads them:
// the editor's Function row and list, the sample application's checks, zrkfile's dump.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "store/records.h"

namespace spaltwerk {

// By TFFUNKTION value, as the editor's list shows them.
inline constexpr std::array<const char*, 8> kConditionNames = {"False", "True",   "Lower",       "LowerEqual",
                                                              "Equal", "Higher", "HigherEqual", "Not"};

// The condition named so, letter case ignored (a to z); nothing for any other text.
inline std::optional<TFFUNKTION> ConditionOfName(std::string_view name) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < kConditionNames.size(); ++i) {
        const std::string_view known = kConditionNames[i];
        if (known.size() != name.size()) continue;
        std::size_t k = 0;
        while (k < name.size() && upper(name[k]) == upper(known[k])) ++k;
        if (k == name.size()) return static_cast<TFFUNKTION>(i);
    }
    return std::nullopt;
}

}  // namespace spaltwerk
