/*
 * Builds the field editor window and carries its edits into the live fields and the working
 * records. A fixed table of ten property rows gives, for each row, its caption cell and value
 * control, how a working record is shown in it, how typed text is applied to a field and its
 * record, and what runs once after all selected fields. ComboBox1Change fills the rows from the
 * selected fields. A row's change handler passes its guards and then applies the text to every
 * selected field through ForEachSelectedField. While Busy is set, no change handler applies
 * anything; Save copies the working list into the store's entry.
 */
#include "editor/editor_window.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "store/conditions.h"
#include "store/field_masks.h"
#include "package/pictures.h"
#include "store/conversions.h"
#include "store/main_spaltwerk.h"
#include "db/db.h"
#include "db/dbtables.h"
#include "vcl/sysutils.h"

namespace spaltwerk {

namespace {

// The condition's name as the Function row shows it: upper case.
std::string FunctionName(TFFUNKTION function) {
    // kConditionNames is indexed by the function, and any value past cfNot is shown with cfFalse's
    // name.
    return vcl::UpperCase(kConditionNames[function <= cfNot ? function : cfFalse]);
}

std::string FlagText(bool value) { return value ? "TRUE" : "FALSE"; }

// The layout of the rows: caption cells at the left, value controls at the right, 24
// pixels apart from the first row's top on.
constexpr int kCaptionLeft = 8;
// Rows start at 144 + 24·k. The tenth row (k = 9) spans 360 to 384, above the buttons at 392, and
// the Color row (k = 7) starts at 312, the top of SpeedButton1.
constexpr int kValueLeft = 136;
constexpr int kRowWidth = 121;
constexpr int kRowHeight = 24;
constexpr int kFirstRowTop = 144;
constexpr int kColorRowWidth = 97;  // room for the colour button beside it

// Index 0 is FALSE and 1 is TRUE, the order in which the Visible and Readonly boxes list them.
constexpr const char* kFlagItems[] = {"FALSE", "TRUE"};

// ---- How each row shows a working record and applies its text -------------------------

using TInput = TPropertyRow::TInput;

// Each Show function turns one member of a working record into the text its row displays;
// ComboBox1Change compares these texts across the selected fields.
std::string ShowIndex(const TFeld& f) { return vcl::IntToStr(f.Index); }
std::string ShowCaption(const TFeld& f) { return std::string(f.Caption()); }
std::string ShowEditMask(const TFeld& f) { return std::string(f.EditMask()); }
std::string ShowDisplayMask(const TFeld& f) { return std::string(f.DisplayMask()); }
std::string ShowVisible(const TFeld& f) { return FlagText(f.Visible); }
std::string ShowReadonly(const TFeld& f) { return FlagText(f.Readonly); }
std::string ShowLength(const TFeld& f) { return vcl::IntToStr(f.Length); }
std::string ShowColor(const TFeld& f) { return vcl::IntToStr(f.Color); }
std::string ShowFunction(const TFeld& f) { return FunctionName(f.Function); }
std::string ShowValue(const TFeld& f) { return std::string(f.Value()); }

// Moves the live field only; the re-ordering after all fields renumbers the records.
void ApplyIndex(const TInput& in, vcl::TField& field, TFeld*) { field.SetIndex(vcl::StrToInt(in.Trimmed)); }

// Caption and the masks take the text as typed, untrimmed, so leading and trailing spaces are
// kept.
void ApplyCaption(const TInput& in, vcl::TField& field, TFeld* record) {
    field.SetDisplayLabel(std::string(in.Typed));
    if (record != nullptr) record->SetCaption(in.Typed);
}

void ApplyEditMask(const TInput& in, vcl::TField& field, TFeld* record) {
    field.SetEditMask(std::string(in.Typed));
    if (record != nullptr) record->SetEditMask(in.Typed);
}

void ApplyDisplayMask(const TInput& in, vcl::TField& field, TFeld* record) {
    if (!SetDisplayMask(field, std::string(in.Typed))) return;  // text and memo fields have no mask
    if (record != nullptr) record->SetDisplayMask(*DisplayMaskOf(field));
}

// The Visible and the Readonly row: the flag on the live field, shown in the row (that
// change of the row's text applies the same value again), and stored as read back.
void ApplyVisible(const TInput& in, vcl::TField& field, TFeld* record) {
    field.SetVisible(in.Flag);
    in.Control.SetText(FlagText(in.Flag));
    if (record != nullptr) record->Visible = field.Visible();
}

void ApplyReadonly(const TInput& in, vcl::TField& field, TFeld* record) {
    field.SetReadOnly(in.Flag);
    in.Control.SetText(FlagText(in.Flag));
    if (record != nullptr) record->Readonly = field.ReadOnly();
}

// The record keeps the width as read back from the field after setting, not the number typed.
void ApplyLength(const TInput& in, vcl::TField& field, TFeld* record) {
    field.SetDisplayWidth(vcl::StrToInt(in.Trimmed));
    if (record != nullptr) record->Length = field.DisplayWidth();
}

// Colour lives only in the record; the live field is not changed.
void ApplyColor(const TInput& in, vcl::TField&, TFeld* record) {
    if (record != nullptr) record->Color = StringToInt_(in.Trimmed);
}

void ApplyFunction(const TInput& in, vcl::TField&, TFeld* record) {
    // Any other text gives no rule.
    if (record != nullptr) record->Function = ConditionOfName(in.Typed).value_or(cfFalse);
}

// Value is stored trimmed, unlike Caption.
void ApplyValue(const TInput& in, vcl::TField&, TFeld* record) {
    if (record != nullptr) record->SetValue(in.Trimmed);
}

// ---- Which texts a row takes ----------------------------------------------------------

bool AcceptsAny(const vcl::TField&, std::string_view) { return true; }

// The check runs on the trimmed text: " 42 " passes, "4.2" does not.
bool AcceptsWholeNumber(const vcl::TField&, std::string_view text) {
    int value = 0;
    return vcl::TryStrToInt(TMainSpaltwerk::TRIM(text), value);
}

// The typed text is not looked at; any text passes as long as the field has a display mask at all.
bool AcceptsMask(const vcl::TField& field, std::string_view) { return DisplayMaskOf(field).has_value(); }

bool AcceptsFunctionName(const vcl::TField&, std::string_view text) { return ConditionOfName(text).has_value(); }

}  // namespace

// The window's size and look are set before CreateControls places the controls inside the 266 by
// 434 client area.
TMainSpaltwerkEdtior::TMainSpaltwerkEdtior(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetCaption("Tabulon ");
    SetClientWidth(266);
    SetClientHeight(434);
    SetBorderStyle(vcl::bsSingle);
    SetBorderIcons({});
    SetFormStyle(vcl::fsStayOnTop);
    SetPosition(vcl::poScreenCenter);
    SetFont(vcl::TFont{"System", -13, vcl::clWindowText, {}, vcl::DEFAULT_CHARSET});
    Scaled = false;
    PixelsPerInch = 96;
    TextHeight = 16;
    SetShowHint(true);
    HelpContext = 3579;
    CreateControls();
}

// Freed with delete, the controls went in the destroy path while the working list and
// the handlers' state still existed.
TMainSpaltwerkEdtior::~TMainSpaltwerkEdtior() = default;

// Caption cells are disabled, borderless, read-only edits in button face colour. They act as
// labels that keep an edit's look and take no input.
vcl::TEdit* TMainSpaltwerkEdtior::CaptionCell(const char* name, const char* text, int top, int tabOrder) {
    auto* cell = new vcl::TEdit(this);
    cell->SetName(name);
    cell->SetBounds(kCaptionLeft, top, kRowWidth, kRowHeight);
    cell->SetTabOrder(tabOrder);
    cell->SetEnabled(false);
    cell->SetBorderStyle(vcl::bsNone);
    cell->SetReadOnly(true);
    cell->SetColor(vcl::clBtnFace);
    cell->SetText(text);
    return cell;
}

// Every value control starts at the right column with the full row width; CreateRow narrows it
// afterwards where a row asks.
template <class Control>
Control* TMainSpaltwerkEdtior::ValueControl(const char* name, int top, int tabOrder, const char* hint) {
    auto* control = new Control(this);
    control->SetName(name);
    control->SetBounds(kValueLeft, top, kRowWidth, kRowHeight);
    control->SetTabOrder(tabOrder);
    control->SetHint(hint);
    return control;
}

void TMainSpaltwerkEdtior::CreateControls() {
    // Handlers are bound to this window; a control's event slot calls them by name.
    auto on = [this](void (TMainSpaltwerkEdtior::*handler)(vcl::TObject*)) {
        return [this, handler](vcl::TObject* sender) { (this->*handler)(sender); };
    };

    ComboBox4 = new vcl::TComboBox(this);
    ComboBox4->SetName("ComboBox4");
    ComboBox4->SetBounds(1, 0, 265, 24);
    ComboBox4->SetHint("Alle Tabellen");
    ComboBox4->SetTabOrder(19);
    ComboBox4->SetItemHeight(16);
    // ComboBox4 is the table box. Picking a key there runs ComboBox4Change, which has the
    // controller refresh the field list.
    ComboBox4->OnChange = on(&TMainSpaltwerkEdtior::ComboBox4Change);

    ListBox1 = new vcl::TListBox(this);
    ListBox1->SetName("ListBox1");
    ListBox1->SetBounds(0, 32, 265, 98);
    ListBox1->SetHint("Alle Felder");
    ListBox1->SetMultiSelect(true);
    ListBox1->SetExtendedSelect(true);
    ListBox1->SetTabOrder(20);
    ListBox1->SetItemHeight(16);
    // The field list allows several fields to be selected, and a click in it refills the property
    // rows through ComboBox1Change.
    ListBox1->OnClick = on(&TMainSpaltwerkEdtior::ComboBox1Change);

    Bevel1 = new vcl::TBevel(this);
    Bevel1->SetName("Bevel1");
    Bevel1->SetBounds(0, 136, 265, 297);

    const auto& rows = PropertyRows();
    // Row k of the table is placed at top 144 + 24·k.
    for (std::size_t k = 0; k < rows.size(); ++k) CreateRow(rows[k], kFirstRowTop + kRowHeight * static_cast<int>(k));

    SpeedButton1 = new vcl::TSpeedButton(this);
    SpeedButton1->SetName("SpeedButton1");
    // At 232, 312 the button sits at the right end of the Color row.
    SpeedButton1->SetBounds(232, 312, 25, 25);
    SpeedButton1->SetGlyph(ColorButtonGlyph());
    SpeedButton1->OnClick = on(&TMainSpaltwerkEdtior::SpeedButton1Click);

    Button1 = new vcl::TButton(this);
    Button1->SetName("Button1");
    Button1->SetBounds(8, 392, 121, 33);
    Button1->SetCaption("Save");
    Button1->SetHint("Einstellungen Speichern");
    Button1->SetTabOrder(10);
    Button1->OnClick = on(&TMainSpaltwerkEdtior::Button1Click);

    Button2 = new vcl::TButton(this);
    Button2->SetName("Button2");
    Button2->SetBounds(136, 392, 121, 33);
    Button2->SetCaption("Close");
    Button2->SetHint("Schlie\xDF" "en");
    Button2->SetTabOrder(11);
    Button2->OnClick = on(&TMainSpaltwerkEdtior::Button2Click);

    ColorDialog1 = new vcl::TColorDialog(this);
    ColorDialog1->SetName("ColorDialog1");
}

// A row gets either an edit or a combo box: a set Edit member means an edit, otherwise ComboBox
// and Items are used. The member pointers store the new controls in this window's fields, where
// the handlers find them. The width is set after the bounds, so a row's Width replaces kRowWidth,
// as the Color row's 97 does.
void TMainSpaltwerkEdtior::CreateRow(const TPropertyRow& row, int top) {
    auto on = [this](void (TMainSpaltwerkEdtior::*handler)(vcl::TObject*)) {
        return [this, handler](vcl::TObject* sender) { (this->*handler)(sender); };
    };
    this->*row.CaptionCell = CaptionCell(row.CaptionCellName, row.Name, top, row.CaptionTabOrder);
    vcl::TTextControl* value = nullptr;
    if (row.Edit != nullptr) {
        value = this->*row.Edit = ValueControl<vcl::TEdit>(row.ValueName, top, row.TabOrder, row.Hint);
    } else {
        auto* box = ValueControl<vcl::TComboBox>(row.ValueName, top, row.TabOrder, row.Hint);
        box->Items.Assign(std::vector<std::string>(row.Items.begin(), row.Items.end()));
        value = this->*row.ComboBox = box;
    }
    value->SetWidth(row.Width);
    value->OnChange = on(row.OnChange);
    if (row.OnDblClick != nullptr) value->OnDblClick = on(row.OnDblClick);
}

// The row order must match TRowNumber, because each change handler finds its row by that number.
// Value controls take tab orders 0 to 9 and Save and Close take 10 and 11; the disabled caption
// cells take 12 to 18 and 21 to 23. EmptyEnds is set for Index, Length, Color, Function and Value,
// so an empty text in those rows applies nothing. Only the Index row has an AfterAll step,
// ReorderWorkFields.
const std::array<TPropertyRow, 10>& TMainSpaltwerkEdtior::PropertyRows() {
    using W = TMainSpaltwerkEdtior;
    static const std::array<TPropertyRow, 10> rows = {{
        {"Index", &W::Edit1, "Edit1", 12, &W::Edit2, nullptr, "Edit2", "Felderreihenfolge (0... 999)", 0, kRowWidth,
         {}, &W::Edit2Change, nullptr, true, ShowIndex, ApplyIndex, &W::ReorderWorkFields, AcceptsWholeNumber},
        {"Caption", &W::Edit3, "Edit3", 13, &W::Edit4, nullptr, "Edit4", "Feld\xFC" "berschrift", 1, kRowWidth, {},
         &W::Edit4Change, nullptr, false, ShowCaption, ApplyCaption, nullptr, AcceptsAny},
        {"EditMask", &W::Edit5, "Edit5", 14, &W::Edit6, nullptr, "Edit6", "Bearbeitungsmaske (##,#0.00)", 2,
         kRowWidth, {}, &W::Edit6Change, nullptr, false, ShowEditMask, ApplyEditMask, nullptr, AcceptsAny},
        {"DisplayMask", &W::Edit7, "Edit7", 15, &W::Edit8, nullptr, "Edit8", "Anzeigemaske (#,##0,00)", 3, kRowWidth,
         {}, &W::Edit8Change, nullptr, false, ShowDisplayMask, ApplyDisplayMask, nullptr, AcceptsMask},
        {"Visible", &W::Edit9, "Edit9", 16, nullptr, &W::ComboBox2, "ComboBox2", "Sichtbar", 4, kRowWidth, kFlagItems,
         &W::ComboBox2Change, &W::ComboBox2DblClick, false, ShowVisible, ApplyVisible, nullptr, AcceptsAny},
        {"Readonly", &W::Edit11, "Edit11", 17, nullptr, &W::ComboBox3, "ComboBox3", "Nurlesen", 5, kRowWidth,
         kFlagItems, &W::ComboBox3Change, &W::ComboBox3DblClick, false, ShowReadonly, ApplyReadonly, nullptr,
         AcceptsAny},
        {"Length", &W::Edit13, "Edit13", 18, &W::Edit14, nullptr, "Edit14", "L\xE4" "nge", 6, kRowWidth, {},
         &W::Edit14Change, nullptr, true, ShowLength, ApplyLength, nullptr, AcceptsWholeNumber},
        {"Color", &W::Edit10, "Edit10", 21, &W::Edit12, nullptr, "Edit12", "", 7, kColorRowWidth, {},
         &W::Edit12Change, nullptr, true, ShowColor, ApplyColor, nullptr, AcceptsAny},
        {"Function", &W::Edit15, "Edit15", 22, nullptr, &W::ComboBox5, "ComboBox5", "", 8, kRowWidth, kConditionNames,
         &W::ComboBox5Change, nullptr, true, ShowFunction, ApplyFunction, nullptr, AcceptsFunctionName},
        {"Value", &W::Edit16, "Edit16", 23, &W::Edit17, nullptr, "Edit17", "", 9, kRowWidth, {}, &W::Edit17Change,
         nullptr, true, ShowValue, ApplyValue, nullptr, AcceptsAny},
    }};
    return rows;
}

// The lookup ignores letter case, so "displaymask" finds the DisplayMask row; null when no row has
// that name.
const TPropertyRow* TMainSpaltwerkEdtior::PropertyRow(std::string_view name) {
    const std::string wanted = vcl::UpperCase(name);
    for (const TPropertyRow& row : PropertyRows())
        if (vcl::UpperCase(row.Name) == wanted) return &row;
    return nullptr;
}

vcl::TTextControl& TMainSpaltwerkEdtior::RowControl(const TPropertyRow& row) const {
    if (row.Edit != nullptr) return *(this->*row.Edit);
    return *(this->*row.ComboBox);
}

// Query is looked at before Table.
vcl::TDataSet* TMainSpaltwerkEdtior::DataSet() const noexcept {
    if (Query != nullptr) return Query;
    return Table;
}

std::string TMainSpaltwerkEdtior::TRIM(std::string_view S) { return TMainSpaltwerk::TRIM(S); }

// Of several records whose field name matches, letter case ignored, the first in the list is
// returned; null when none matches.
TFeld* TMainSpaltwerkEdtior::WorkRecord(std::string_view fieldName) {
    const std::string wanted = vcl::UpperCase(fieldName);
    for (TFeld& record : WorkFields)
        if (vcl::UpperCase(record.FieldName()) == wanted) return &record;
    return nullptr;
}

template <class Action>
void TMainSpaltwerkEdtior::ForEachSelectedField(Action&& action) {
    vcl::TDataSet* dataset = DataSet();
    if (dataset == nullptr || ListBox1->SelCount() == 0) return;
    // Built once for a pass over the selection, so that selecting all of many fields costs
    // no walk of the lists per field. The items and the records carry stored names.
    const TFieldsBySetting fields(*dataset);
    std::unordered_map<const vcl::TField*, TFeld*> records;  // the first record of each field
    for (TFeld& record : WorkFields)
        if (const vcl::TField* field = fields.Find(record.FieldName())) records.try_emplace(field, &record);
    // Selected items are resolved to live fields by name, and an item naming no field is skipped.
    // A field without a working record is passed with a null record, which each Apply function
    // checks before writing.
    for (int i = 0; i < ListBox1->Items.Count(); ++i) {
        if (!ListBox1->Selected(i)) continue;
        vcl::TField* field = fields.Find(ListBox1->Items[i]);
        if (field == nullptr) continue;
        const auto record = records.find(field);
        action(*field, record != records.end() ? record->second : nullptr);
    }
}

// ---- Showing the selection ----------------------------------------------------------

void TMainSpaltwerkEdtior::ClearRows() {
    // Clearing runs each control's change handler, so every caller holds Busy and nothing is
    // applied.
    for (const TPropertyRow& row : PropertyRows()) RowControl(row).SetText({});
}

void TMainSpaltwerkEdtior::ComboBox1Change(vcl::TObject*) {
    // Busy keeps the texts set below from being applied back to the fields.
    TBusyScope busy(Busy);
    ClearRows();
    const int selected = ListBox1->SelCount();
    ForEachSelectedField([&](vcl::TField&, const TFeld* record) {
        if (record == nullptr) return;
        for (const TPropertyRow& row : PropertyRows()) {
            // The first field fills a row; a later one that differs marks it for good.
            vcl::TTextControl& control = RowControl(row);
            std::string value = row.Show(*record);
            const std::string& shown = control.Text();
            // With two fields of Length 10 and 12 selected, the first sets "10"; the second finds
            // "10" against "12" and sets "<?>", and a third field leaves "<?>" in place. A row
            // left empty by one field takes the next field's text.
            if (selected <= 1 || shown.empty() || shown == value)
                control.SetText(std::move(value));
            else
                control.SetText("<?>");
        }
    });
}

void TMainSpaltwerkEdtior::ComboBox4Change(vcl::TObject*) {
    // Ignored during a fill, because filling the table box sets its text.
    if (Busy || Editor == nullptr) return;
    Editor->refresh_query(ComboBox4->Text());
    if (ListBox1->Items.Count() > 0) ListBox1->SetItemIndex(0);
    ComboBox1Change(this);
}

void TMainSpaltwerkEdtior::ForgetDataSet(const vcl::TComponent* dataset) {
    if (dataset == nullptr) return;
    // Either pointer is cleared if it names the dataset. The rows, the list and the table box text
    // are emptied only when that dataset was the one on show.
    const bool shown = DataSet() == dataset;
    if (Query == dataset) Query = nullptr;
    if (Table == dataset) Table = nullptr;
    if (!shown) return;
    TBusyScope busy(Busy);
    Felder = nullptr;
    FelderSerial = 0;
    WorkFields.clear();
    ListBox1->Items.Clear();
    ClearRows();
    ComboBox4->SetText({});
}

// ---- Buttons ------------------------------------------------------------------------

void TMainSpaltwerkEdtior::Button1Click(vcl::TObject*) {
    if (Felder == nullptr) return;  // nothing shown: the dataset went away
    // EntryForSave raises EDatabaseError when no entry can be had, and nothing is saved then.
    // Felder, and FelderSerial through the reference, are pointed at the entry written, so a later
    // save goes to the same entry.
    TFelder* target = Editor != nullptr ? Editor->EntryForSave(Felder, FelderSerial, DataSet()) : Felder;
    Felder = target;
    // The store receives a copy, so the window keeps editing its own working list after saving.
    TFeldList copy(WorkFields.begin(), WorkFields.end());
    if (TMainSpaltwerk* main = Editor != nullptr ? Editor->Main() : nullptr) {
        main->ReplaceFields(target, std::move(copy));  // bindings hear that the old rules are gone
        main->SetAllColorOff();
    } else {
        target->Fields.swap(copy);
    }
}

void TMainSpaltwerkEdtior::Button2Click(vcl::TObject*) { Close(); }

void TMainSpaltwerkEdtior::SpeedButton1Click(vcl::TObject*) {
    // Setting Edit12's text runs Edit12Change, which writes the colour into every selected record.
    if (ColorDialog1->Execute()) Edit12->SetText(vcl::IntToStr(ColorDialog1->Color));
}

// ---- Property rows ------------------------------------------------------------------

bool TMainSpaltwerkEdtior::PassesGuards(const vcl::TTextControl& control, bool emptyEnds, std::string& typed,
                                        std::string& trimmed) const {
    // Rejects input while a fill runs, an empty text in rows with EmptyEnds set, and "<?>", the
    // marker for differing values, so that marker is never written to all selected fields. Fills
    // typed and trimmed for ApplyRow.
    if (Busy) return false;
    typed = control.Text();
    trimmed = TRIM(typed);
    if (emptyEnds && trimmed.empty()) return false;
    return trimmed != "<?>";
}

// Every change handler is its row's: the row table says what it does.
namespace {
// The rows' places in the row table.
enum TRowNumber : std::size_t {
    // Lists the rows in the order PropertyRows holds them; the two must stay in step.
    rnIndex, rnCaption, rnEditMask, rnDisplayMask, rnVisible, rnReadonly, rnLength, rnColor, rnFunction, rnValue
};
}  // namespace

void TMainSpaltwerkEdtior::Edit2Change(vcl::TObject*) { RowChanged(rnIndex); }
void TMainSpaltwerkEdtior::Edit4Change(vcl::TObject*) { RowChanged(rnCaption); }
void TMainSpaltwerkEdtior::Edit6Change(vcl::TObject*) { RowChanged(rnEditMask); }
void TMainSpaltwerkEdtior::Edit8Change(vcl::TObject*) { RowChanged(rnDisplayMask); }
void TMainSpaltwerkEdtior::ComboBox2Change(vcl::TObject*) { RowChanged(rnVisible); }
void TMainSpaltwerkEdtior::ComboBox3Change(vcl::TObject*) { RowChanged(rnReadonly); }
void TMainSpaltwerkEdtior::Edit14Change(vcl::TObject*) { RowChanged(rnLength); }
void TMainSpaltwerkEdtior::Edit12Change(vcl::TObject*) { RowChanged(rnColor); }
void TMainSpaltwerkEdtior::ComboBox5Change(vcl::TObject*) { RowChanged(rnFunction); }
void TMainSpaltwerkEdtior::Edit17Change(vcl::TObject*) { RowChanged(rnValue); }
void TMainSpaltwerkEdtior::ComboBox2DblClick(vcl::TObject*) { RowToggled(rnVisible); }
void TMainSpaltwerkEdtior::ComboBox3DblClick(vcl::TObject*) { RowToggled(rnReadonly); }

void TMainSpaltwerkEdtior::RowChanged(std::size_t index) {
    const TPropertyRow& row = PropertyRows()[index];
    std::string typed, trimmed;
    if (!PassesGuards(RowControl(row), row.EmptyEnds, typed, trimmed)) return;
    // The flag is the typed text read as a boolean; only the Visible and Readonly rows use it.
    ApplyRow(row, typed, trimmed, StringToBool_(typed));
}

void TMainSpaltwerkEdtior::RowToggled(std::size_t index) {
    // No guards: "FALSE", "<?>" and an empty row turn the flag on, "TRUE" turns it off.
    const TPropertyRow& row = PropertyRows()[index];
    const std::string typed = RowControl(row).Text();
    ApplyRow(row, typed, TRIM(typed), !StringToBool_(typed));
}

// Apply runs once for each selected field, then AfterAll runs once for the whole selection. For
// the Index row, ReorderWorkFields renumbers only after every field has been moved.
void TMainSpaltwerkEdtior::ApplyRow(const TPropertyRow& row, std::string_view typed, std::string_view trimmed,
                                    bool flag) {
    const TPropertyRow::TInput input{typed, trimmed, flag, RowControl(row)};
    ForEachSelectedField([&](vcl::TField& field, TFeld* record) { row.Apply(input, field, record); });
    if (row.AfterAll != nullptr) (this->*row.AfterAll)();
}

// Rebuilds the working list in the dataset's current field order and sets each record's Index to
// its field's position. If Index moves C from 2 to 0 in fields A, B, C, the dataset reads C, A, B
// and the records become C 0, A 1, B 2.
void TMainSpaltwerkEdtior::ReorderWorkFields() {
    std::list<TFeld> ordered;
    if (vcl::TDataSet* dataset = DataSet()) {
        // The records of each field, in list order.
        const TFieldsBySetting fields(*dataset);
        // Iterators are collected because std::list::splice moves a node without invalidating
        // iterators to it, so every collected record can still be moved later.
        std::unordered_map<const vcl::TField*, std::vector<std::list<TFeld>::iterator>> byField;
        for (auto record = WorkFields.begin(); record != WorkFields.end(); ++record)
            if (const vcl::TField* field = fields.Find(record->FieldName())) byField[field].push_back(record);
        for (int i = 0; i < dataset->FieldCount(); ++i) {
            const auto named = byField.find(dataset->Fields(i));
            if (named == byField.end()) continue;
            // Every record of that field moves, in its order.
            for (const auto record : named->second) {
                record->Index = i;
                ordered.splice(ordered.end(), WorkFields, record);
            }
        }
    }
    // What is left names no field of the dataset and goes with the old list.
    WorkFields.swap(ordered);
}

}  // namespace spaltwerk
