// A stored layout as the package keeps it, applied to an open dataset's fields as the
// binding does when a dataset opens: for the benchmarks that measure opening with a layout.
#pragma once

#include <string>
#include <vector>

#include "db/db.h"

namespace bench {

struct StoredField {
    std::string name, caption, format;
    int index;
    bool visible;
    int width;
};

// Upper-case names of the given columns in reverse order, captions, every third field
// hidden, widths and display formats.
template <class Columns>
std::vector<StoredField> StoredLayout(const Columns& columns) {
    std::vector<StoredField> layout;
    const int n = static_cast<int>(std::size(columns));
    for (int i = 0; i < n; ++i) {
        std::string name = vcl::UpperCase(columns[n - 1 - i].name);
        layout.push_back({name, "Caption " + name, "#,##0.00", i, i % 3 != 0, 8 + i});
    }
    return layout;
}

inline void ApplyLayout(vcl::TDataSet& dataSet, const std::vector<StoredField>& layout) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) dataSet.Fields(i)->SetVisible(false);
    for (const StoredField& s : layout) {
        vcl::TField* f = dataSet.FindField(s.name);
        if (f == nullptr) continue;
        f->SetIndex(s.index);
        f->SetEditMask("");
        f->SetDisplayLabel(s.caption);
        f->SetReadOnly(false);
        f->SetVisible(s.visible);
        f->SetDisplayWidth(s.width);
        if (auto* numeric = dynamic_cast<vcl::TNumericField*>(f))
            numeric->SetDisplayFormat(s.format);
        else if (auto* moment = dynamic_cast<vcl::TDateTimeField*>(f))
            moment->SetDisplayFormat(s.format);
        else if (auto* flag = dynamic_cast<vcl::TBooleanField*>(f))
            flag->SetDisplayValues("Ja;Nein");
    }
}

// What a grid's first screen costs: opens the dataset, applies the layout, reads every
// field's text of the first `rows` rows and closes it again. Returns the bytes read, so the
// reading cannot be optimised away.
inline std::size_t OpenWithLayoutAndReadScreen(vcl::TDataSet& dataSet, const std::vector<StoredField>& layout,
                                               int rows) {
    std::size_t bytes = 0;
    dataSet.Open();
    ApplyLayout(dataSet, layout);
    for (int row = 0; row < rows && !dataSet.Eof(); ++row) {
        for (int i = 0; i < dataSet.FieldCount(); ++i) bytes += dataSet.Fields(i)->AsString().size();
        dataSet.Next();
    }
    dataSet.Close();
    return bytes;
}

}  // namespace bench
