// The colour rules of the paint benchmarks and the stored entry that carries them, so that
// the headless and the window benchmarks colour the same cells.
#pragma once

#include <memory>
#include <string>

#include "bench_tables.h"
#include "store/main_spaltwerk.h"
#include "store/records.h"
#include "vcl/graphics.h"

namespace bench {

inline constexpr vcl::TColor kRuleColour = 0x00C0FF;

struct RuleSpec {
    const char* field;
    spaltwerk::TFFUNKTION condition;
    const char* value;
};

// Rules that hold for part of the first screen: a number, an amount, a text and a date.
inline constexpr RuleSpec kRules[] = {
    {"qty", spaltwerk::cfHigher, "25"},
    {"amount", spaltwerk::cfHigher, "5"},
    {"name", spaltwerk::cfLower, "Name 3"},
    {"born", spaltwerk::cfLower, "01.01.1990"},
};

// Stores the entry of the dataset "People" (on the form formName; empty: no form) naming
// all 20 columns in table order, four of them with a rule painting kRuleColour.
inline void StoreColouredEntry(spaltwerk::TMainSpaltwerk& store, const char* formName) {
    auto entry = std::make_unique<spaltwerk::TFelder>();
    entry->DataSetName = "People";
    entry->FormName = formName;
    spaltwerk::TFelder* stored = store.FELDER_ADD(std::move(entry));
    for (const Column& column : kColumns) {
        auto feld = std::make_unique<spaltwerk::TFeld>();
        feld->SetFieldName(column.name);
        feld->SetCaption(column.name);
        feld->Visible = true;
        feld->Length = 12;
        for (const RuleSpec& rule : kRules)
            if (std::string(rule.field) == column.name) {
                feld->Function = rule.condition;
                feld->SetValue(rule.value);
                feld->Color = kRuleColour;
            }
        store.FELD_ADD(stored, std::move(feld));
    }
}

}  // namespace bench
