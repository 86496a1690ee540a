// The field editor window: a table box of the datasets the editor was opened for, the
// fields of the dataset shown, ten property rows for the selected fields, "Save" and "Close".
#pragma once

#include <array>
#include <list>
#include <span>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "store/records.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

namespace vcl {
class TField;
}

namespace spaltwerk {

// Sets a Busy flag for a scope and gives it back its old value when the scope ends, also
// when an error leaves it: a window left busy would ignore every edit of the user.
class TBusyScope {
public:
    explicit TBusyScope(bool& busy) : busy_(busy), saved_(busy) { busy_ = true; }
    ~TBusyScope() { busy_ = saved_; }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& busy_;
    bool saved_;
};

struct TPropertyRow;

class TMainSpaltwerkEdtior : public vcl::TForm {
public:
    // Builds the window, hidden, with all its controls. The controller is its owner.
    explicit TMainSpaltwerkEdtior(vcl::TComponent* owner);
    ~TMainSpaltwerkEdtior() override;

    // ---- Controls, in creation order ------------------------------------------------
    vcl::TComboBox* ComboBox4;  // the table box: every dataset the editor was opened for
    vcl::TListBox* ListBox1;    // the fields of the dataset shown, several may be selected
    vcl::TBevel* Bevel1;
    // The rows: a caption cell and a value control each.
    vcl::TEdit* Edit1;  // "Index"
    vcl::TEdit* Edit2;
    vcl::TEdit* Edit3;  // "Caption"
    vcl::TEdit* Edit4;
    vcl::TEdit* Edit5;  // "EditMask"
    vcl::TEdit* Edit6;
    vcl::TEdit* Edit7;  // "DisplayMask"
    vcl::TEdit* Edit8;
    vcl::TEdit* Edit9;  // "Visible"
    vcl::TComboBox* ComboBox2;
    vcl::TEdit* Edit11;  // "Readonly"
    vcl::TComboBox* ComboBox3;
    vcl::TEdit* Edit13;  // "Length"
    vcl::TEdit* Edit14;
    vcl::TEdit* Edit10;  // "Color"
    vcl::TEdit* Edit12;
    vcl::TEdit* Edit15;  // "Function"
    vcl::TComboBox* ComboBox5;
    vcl::TEdit* Edit16;  // "Value"
    vcl::TEdit* Edit17;
    vcl::TSpeedButton* SpeedButton1;  // picks the colour of the Color row
    vcl::TButton* Button1;            // "Save"
    vcl::TButton* Button2;            // "Close"
    vcl::TColorDialog* ColorDialog1;

    // ---- The dataset shown ------------------------------------------------------------
    vcl::TQuery* Query = nullptr;
    vcl::TTable* Table = nullptr;
    TFelder* Felder = nullptr;       // its settings entry, not owned; "Save" writes into it
    std::uint64_t FelderSerial = 0;  // of Felder, to tell whether the store still holds it
    TEditor* Editor = nullptr;
    // True while program code fills the controls: the change handlers then do nothing.
    bool Busy = false;
    // A copy of the settings of the shown dataset's fields, one record per field, in the
    // dataset's field order; "Save" copies it into Felder.
    std::list<TFeld> WorkFields;

    // The dataset shown: Query when set, else Table.
    vcl::TDataSet* DataSet() const noexcept;

    // ---- Handlers ---------------------------------------------------------------------
    // Shows the settings of the selected fields in the rows; "<?>" where they differ.
    void ComboBox1Change(vcl::TObject* Sender);
    // Shows the dataset named in the table box.
    void ComboBox4Change(vcl::TObject* Sender);
    // "Save": replaces the entry's field settings by a copy of the working list.
    void Button1Click(vcl::TObject* Sender);
    // "Close": hides the window; unsaved changes of the working list are dropped at the
    // next opening.
    void Button2Click(vcl::TObject* Sender);
    // Picks a colour for the Color row.
    void SpeedButton1Click(vcl::TObject* Sender);
    // Without leading and trailing blanks (code 32 only).
    static std::string TRIM(std::string_view S);

    // The property rows: each applies its text to every selected field, live and in the
    // working list.
    void Edit2Change(vcl::TObject* Sender);
    void Edit4Change(vcl::TObject* Sender);
    void Edit6Change(vcl::TObject* Sender);
    void Edit8Change(vcl::TObject* Sender);
    void ComboBox2Change(vcl::TObject* Sender);
    void ComboBox3Change(vcl::TObject* Sender);
    void Edit14Change(vcl::TObject* Sender);
    void Edit12Change(vcl::TObject* Sender);
    void ComboBox5Change(vcl::TObject* Sender);
    void Edit17Change(vcl::TObject* Sender);
    void ComboBox2DblClick(vcl::TObject* Sender);
    void ComboBox3DblClick(vcl::TObject* Sender);

    // Forgets a dataset that is going away: when it is the one shown, the window shows
    // nothing any more and drops its working list and entry.
    void ForgetDataSet(const vcl::TComponent* dataset);

    // The first working record of this field name (letter case ignored), or null.
    TFeld* WorkRecord(std::string_view fieldName);

    // ---- The property rows ------------------------------------------------------------
    // The ten rows, Index to Value: they drive the window's creation, the display of the
    // selection and the change handlers.
    static const std::array<TPropertyRow, 10>& PropertyRows();
    // The row of that name (letter case ignored), or null.
    static const TPropertyRow* PropertyRow(std::string_view name);
    // The value control of a row of this window.
    vcl::TTextControl& RowControl(const TPropertyRow& row) const;

private:
    void CreateControls();
    void CreateRow(const TPropertyRow& row, int top);
    vcl::TEdit* CaptionCell(const char* name, const char* text, int top, int tabOrder);
    template <class Control>
    Control* ValueControl(const char* name, int top, int tabOrder, const char* hint);

    // Runs `action` with the live field and the working record (null when there is none)
    // of each selected item that the dataset knows, in list order.
    template <class Action>
    void ForEachSelectedField(Action&& action);
    // The checks every change handler starts with: false while busy, for "<?>", and (with
    // emptyEnds) for a blank text. Hands out the text as typed and without outer blanks.
    bool PassesGuards(const vcl::TTextControl& control, bool emptyEnds, std::string& typed,
                      std::string& trimmed) const;
    // A row's change handler: applies the row's text to every selected field.
    void RowChanged(std::size_t row);
    // A row's double click: turns its flag over on every selected field.
    void RowToggled(std::size_t row);
    void ApplyRow(const TPropertyRow& row, std::string_view typed, std::string_view trimmed, bool flag);
    // Brings the working list into the dataset's present field order.
    void ReorderWorkFields();
    void ClearRows();
};

// One property row of the editor window: its caption cell and value control, how a
// working record shows in it, and how its text applies to a live field and its record.
struct TPropertyRow {
    // What a row applies to each selected field.
    struct TInput {
        std::string_view Typed;    // the control's text as typed
        std::string_view Trimmed;  // without leading and trailing blanks (TRIM)
        bool Flag;                 // the value the Visible and the Readonly row set
        vcl::TTextControl& Control;
    };
    using TWindow = TMainSpaltwerkEdtior;

    const char* Name;  // the caption cell's text and the row's name
    vcl::TEdit* TWindow::*CaptionCell;
    const char* CaptionCellName;
    int CaptionTabOrder;
    // The value control: an edit field or (Edit null) a drop-down box with its items.
    vcl::TEdit* TWindow::*Edit;
    vcl::TComboBox* TWindow::*ComboBox;
    const char* ValueName;
    const char* Hint;
    int TabOrder;
    int Width;
    std::span<const char* const> Items;
    void (TWindow::*OnChange)(vcl::TObject*);
    void (TWindow::*OnDblClick)(vcl::TObject*);  // null for a row without one

    bool EmptyEnds;  // an empty text changes nothing
    // The row's text for one working record.
    std::string (*Show)(const TFeld& record);
    // Sets the live field (where it has the property) and then the working record (when
    // there is one). Errors of the conversion leave it before the field is changed.
    void (*Apply)(const TInput& input, vcl::TField& field, TFeld* record);
    // Runs once after the selected fields are done (the Index row re-orders), or null.
    void (TWindow::*AfterAll)();
    // Whether the row's handler would take the text for the field at all: a whole number
    // for Index and Length, a condition's name for Function, a field kind with a display
    // mask for DisplayMask. For programs that set rows on a user's behalf.
    bool (*Accepts)(const vcl::TField& field, std::string_view text);
};

}  // namespace spaltwerk
