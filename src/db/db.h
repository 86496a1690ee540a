// Datasets and fields: the cursor over fetched rows, the field classes, the mapping from
// declared column types to field classes, and an in-memory dataset.
#pragma once

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vcl/classes.h"
#include "vcl/sysutils.h"

namespace vcl {

enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary
};

// The field type's name as written in code ("ftString").
const char* FieldTypeName(TFieldType type) noexcept;

// Binary content, kept apart from text so that no code page conversion ever touches it.
struct TBlobData {
    std::string Bytes;
    friend bool operator==(const TBlobData&, const TBlobData&) = default;
};

// One value of a record: null, a whole number, a real number, Windows-1252 text or binary data.
using TFieldValue = std::variant<std::monostate, long long, double, std::string, TBlobData>;
inline constexpr std::monostate Null{};

// The length of a string field whose column declares none.
inline constexpr int DefaultStringSize = 255;

// A column as a dataset describes it before it makes the field.
struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;       // characters of a string field; digits after the point of a BCD field
    int Precision = 0;  // total digits of a BCD field
    // What the column takes, where the engine knows it; a value outside is refused before
    // anything is sent. MaxLength: characters of a text column declared with a length (0:
    // no limit). MinValue, MaxValue: the range of a whole-number column.
    int MaxLength = 0;
    long long MinValue = LLONG_MIN;
    long long MaxValue = LLONG_MAX;
    bool Required = false;  // NOT NULL without a default: Post refuses a null
    bool Hidden = false;    // read for writing back (a row id), but no field is made for it
};

// ---- Mapping declared column types to fields ----------------------------------------------

// The field definition for a column's declared type (letter case ignored, "(n)" or "(p,s)"
// read as size or precision and scale). DataType is ftUnknown when the text names no type
// the table knows; the dataset then decides by the column's first value.
TFieldDef FieldDefForDeclaredType(std::string_view declaredType);
// The field definition for a column known only by a value (its first): whole number,
// real number, binary data; text, null or no value at all make a string field.
TFieldDef FieldDefForValue(const TFieldValue& value);

// The mapping as rows a reader can quote: declared type, field class, data type.
struct TFieldTypeMapping {
    std::string DeclaredType;
    std::string ClassName;
    TFieldType DataType;
};
std::vector<TFieldTypeMapping> FieldTypeMappings();

class TDataSet;
class TDataSource;

// What a dataset tells the controls showing it, through its data sources.
enum TDataEvent : std::uint8_t {
    deDataSetChange,  // opened, closed, refreshed, a record inserted or deleted: everything
                      // may differ
    deDataSetScroll,  // the cursor moved to another record
    deLayoutChange,   // a field's place, caption, visibility, width or format changed, or
                      // how the cells look (colour rules)
    deRecordChange,   // a value of the current record changed (a field set, a post)
    deUpdateState,    // the state changed between browse, edit and insert
};

// Whether the text is a valid date written "YYYY-MM-DD", as date columns store dates. Such
// text sorts as its dates do.
bool IsIsoDate(std::string_view text) noexcept;

// Where a grid puts a field's text within its cell.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// ---- Fields -------------------------------------------------------------------------------
// A dataset makes its fields when it opens and destroys them when it closes. The value
// accessors read the dataset's current record (while it is edited, its edit buffer); with
// no current record a field is null. Converting a value that does not fit the request
// raises EConvertError.
//
// Changing a value: the setters write the edit buffer of a dataset in edit or insert state
// (see TDataSet::Edit). Each one, before anything changes, refuses with EDatabaseError
// naming the field when the field is ReadOnly, when the dataset cannot be modified (its
// reason given), when the current value was read from the database inexactly (see
// IsExact), or when the dataset is not being edited; with EConvertError naming the field
// and the text (escaped, cut) when the field's kind cannot take the value; and with
// EDatabaseError naming the field when the column cannot hold it (a text longer than the
// column's length, a number outside its range). Then OnValidate runs while Value already
// shows the new value (raising refuses it), the buffer takes it, the dataset raises
// deRecordChange and OnChange runs.

class TField;
using TFieldNotifyEvent = std::function<void(TField* Sender)>;

class TField : public TComponent {
public:
    TField();
    ~TField() override;

    virtual TFieldType DataType() const noexcept = 0;
    virtual const char* ClassName() const noexcept = 0;

    const std::string& FieldName() const noexcept { return fieldName_; }
    TDataSet* DataSet() const noexcept { return dataSet_; }
    // The column's number in the dataset's source, from 1; unlike Index it never moves.
    int FieldNo() const noexcept { return fieldNo_; }
    int Size() const noexcept { return size_; }

    // The position among the dataset's fields, from 0. Setting it moves the field there,
    // the fields in between shifting by one; a position outside the list is taken as its
    // nearest end.
    int Index() const noexcept { return index_; }
    void SetIndex(int index);

    // The caption; the field name while none is set. Setting an empty text goes back to that.
    const std::string& DisplayLabel() const noexcept { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(std::string label);
    const std::string& EditMask() const noexcept { return editMask_; }
    void SetEditMask(std::string mask);
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible);
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Characters a grid gives the field; the kind's default while none is set. Setting 0 or
    // less goes back to the default.
    int DisplayWidth() const noexcept { return displayWidth_ > 0 ? displayWidth_ : DefaultWidth(); }
    void SetDisplayWidth(int width);

    // The current record's value. The reference is good until the cursor moves.
    const TFieldValue& Value() const noexcept;
    bool IsNull() const noexcept;
    // The plain value as text: whole numbers in decimal, real numbers as the shortest text
    // that reads back to the same number (with '.'), text as it is; null gives "".
    virtual std::string AsString() const;
    int AsInteger() const;
    long long AsLargeInt() const;
    virtual double AsFloat() const;
    // Numbers: not 0. Text: T, F, TRUE, FALSE, 1, 0 (letter case ignored).
    bool AsBoolean() const;
    // Numbers are days since 1899-12-30; text is "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]"
    // (or with 'T' between) or "HH:MM[:SS[.fff]]".
    TDateTime AsDateTime() const;

    // The text a user of a grid sees for the current record's value: null shows as empty
    // text, binary data as "(BLOB)", anything else as AsString gives it. The kinds below
    // apply their display formats. It never raises a conversion error: a stored value the
    // kind cannot read shows as it is stored.
    virtual std::string DisplayText() const;
    // Numbers stand at the right of their cells, everything else at the left.
    virtual TAlignment Alignment() const noexcept { return taLeftJustify; }

    // ---- Changing the value (see above) ----
    void SetAsString(std::string_view text);
    void SetAsInteger(int value) { SetAsLargeInt(value); }
    void SetAsLargeInt(long long value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(TDateTime value);
    // Makes the value null.
    void Clear();

    // The edit text: the value as a user edits it. Null is empty text; numbers by
    // EditFormat when the kind has one and it is set, else in the format settings
    // (decimal separator); dates and times in the format settings' short date and long
    // time formats; Booleans by DisplayValues; anything else as AsString.
    virtual std::string Text() const;
    // Takes an edit text. With an EditMask the text goes through the mask as typed keys
    // (literals and blank characters in their places are passed over); a key the mask
    // refuses raises EConvertError naming the field, the text and the position, and the
    // value stored is the mask's value (with or without literals). Empty text makes the
    // value null. Numbers are read in the format settings (thousands separators ignored);
    // dates and times in the format settings or as AsString writes them; Booleans as
    // AsBoolean reads them or as one of DisplayValues.
    void SetText(std::string_view text);

    // Post refuses a null value of a required field.
    bool Required() const noexcept { return required_; }
    void SetRequired(bool required) noexcept { required_ = required; }
    // False when the current value came from the database altered (text with characters
    // Windows-1252 lacks, a number beyond what the model holds exactly, a date the model
    // cannot place). Such a value refuses every change, and an update leaves its column
    // out, the optimistic check included.
    bool IsExact() const noexcept;
    // Whether a change of this field's value would be taken now (not ReadOnly, the dataset
    // can be modified, the value exact); the reason when not.
    bool CanModify() const noexcept { return CannotModifyReason().empty(); }
    std::string CannotModifyReason() const;

    // Runs before a new value is taken, Value showing it; raising refuses the value.
    TFieldNotifyEvent OnValidate;
    // Runs after the value changed.
    TFieldNotifyEvent OnChange;

protected:
    virtual int DefaultWidth() const noexcept = 0;
    // Tells the controls showing the dataset that the field shows differently now.
    void LayoutChanged();
    // Takes the column's description when the dataset makes the field.
    virtual void Define(const TFieldDef& def);
    [[noreturn]] void ConvertError(std::string_view text, std::string_view what) const;
    [[noreturn]] void FieldError(std::string_view message) const;

    // How each kind takes a value of each sort; all end in Store. The defaults take text
    // as it is and write other sorts as AsString would show them.
    virtual void PutString(std::string_view text);
    virtual void PutLargeInt(long long value);
    virtual void PutFloat(double value);
    virtual void PutBoolean(bool value);
    virtual void PutDateTime(TDateTime value);
    // Reads an edit text (SetText after the mask); the default is PutString.
    virtual void PutText(std::string_view text) { PutString(text); }
    // The new value: OnValidate, the buffer, deRecordChange, OnChange.
    void Store(TFieldValue value);
    // The column's range and length, as the engine described it.
    const TFieldDef& Column() const noexcept { return column_; }

private:
    friend class TDataSet;

    // EDatabaseError unless a change may be made now.
    void CheckCanChange() const;

    TFieldDef column_;
    const TFieldValue* validating_ = nullptr;  // the new value while OnValidate runs
    bool required_ = false;

    TDataSet* dataSet_ = nullptr;
    std::string fieldName_;
    int fieldNo_ = 0;
    int index_ = 0;
    int size_ = 0;
    std::string displayLabel_;
    std::string editMask_;
    bool visible_ = true;
    bool readOnly_ = false;
    int displayWidth_ = 0;
};

// Size is the declared length (255 when none was declared). It only sets the default
// display width: a longer stored text is kept and shown whole.
class TStringField : public TField {
public:
    TFieldType DataType() const noexcept override { return ftString; }
    const char* ClassName() const noexcept override { return "TStringField"; }

protected:
    int DefaultWidth() const noexcept override { return Size(); }
    void Define(const TFieldDef& def) override;
    void PutString(std::string_view text) override;
};

// Numeric fields carry a display format (applied when the value is shown).
class TNumericField : public TField {
public:
    const std::string& DisplayFormat() const noexcept { return displayFormat_; }
    void SetDisplayFormat(std::string format);
    // The format of the edit text (Text); empty: the plain number.
    const std::string& EditFormat() const noexcept { return editFormat_; }
    void SetEditFormat(std::string format);
    // FormatFloat by DisplayFormat. Without one: whole numbers in decimal, other numbers by
    // FloatToStr (both in the format settings), unless the kind has a format of its own.
    std::string DisplayText() const override;
    std::string Text() const override;
    TAlignment Alignment() const noexcept override { return taRightJustify; }

protected:
    // The format used while DisplayFormat is empty; empty for the plain value.
    virtual const char* DefaultDisplayFormat() const noexcept { return ""; }
    void PutText(std::string_view text) override;
    void PutBoolean(bool value) override { PutLargeInt(value ? 1 : 0); }
    void PutDateTime(TDateTime value) override { PutFloat(value); }

private:
    std::string displayFormat_;
    std::string editFormat_;
};

// Whole numbers, within the column's range.
class TIntegerField : public TNumericField {
public:
    TFieldType DataType() const noexcept override { return ftInteger; }
    const char* ClassName() const noexcept override { return "TIntegerField"; }

protected:
    int DefaultWidth() const noexcept override { return 11; }  // "-2147483648"
    void PutString(std::string_view text) override;
    void PutLargeInt(long long value) override;
    // A whole number only (EConvertError for a fraction).
    void PutFloat(double value) override;
    // The range the kind itself has, within the column's.
    virtual long long Lowest() const noexcept { return Column().MinValue; }
    virtual long long Highest() const noexcept { return Column().MaxValue; }
};

class TSmallintField : public TIntegerField {
public:
    TFieldType DataType() const noexcept override { return ftSmallint; }
    const char* ClassName() const noexcept override { return "TSmallintField"; }

protected:
    int DefaultWidth() const noexcept override { return 6; }
    long long Lowest() const noexcept override { return std::max(Column().MinValue, -32768LL); }
    long long Highest() const noexcept override { return std::min(Column().MaxValue, 32767LL); }
};

class TWordField : public TIntegerField {
public:
    TFieldType DataType() const noexcept override { return ftWord; }
    const char* ClassName() const noexcept override { return "TWordField"; }

protected:
    int DefaultWidth() const noexcept override { return 5; }
    long long Lowest() const noexcept override { return std::max(Column().MinValue, 0LL); }
    long long Highest() const noexcept override { return std::min(Column().MaxValue, 65535LL); }
};

// A whole number the database assigns (INTEGER PRIMARY KEY AUTOINCREMENT).
class TAutoIncField : public TIntegerField {
public:
    TFieldType DataType() const noexcept override { return ftAutoInc; }
    const char* ClassName() const noexcept override { return "TAutoIncField"; }
};

class TFloatField : public TNumericField {
public:
    TFieldType DataType() const noexcept override { return ftFloat; }
    const char* ClassName() const noexcept override { return "TFloatField"; }

protected:
    int DefaultWidth() const noexcept override { return 10; }
    void PutString(std::string_view text) override;
    void PutLargeInt(long long value) override { PutFloat(static_cast<double>(value)); }
    // A finite number (EConvertError for NaN and the infinities).
    void PutFloat(double value) override;
};

// Money shows with thousands grouping and two decimals, without a currency symbol
// ("1.234,50"), unless a DisplayFormat says otherwise.
class TCurrencyField : public TFloatField {
public:
    TFieldType DataType() const noexcept override { return ftCurrency; }
    const char* ClassName() const noexcept override { return "TCurrencyField"; }

protected:
    const char* DefaultDisplayFormat() const noexcept override { return "#,##0.00"; }
};

// A decimal number: Precision digits (18 when none was declared), Size of them after the
// point. SQLite keeps it as a whole or real number, so it reads as AsFloat does.
class TBCDField : public TNumericField {
public:
    TFieldType DataType() const noexcept override { return ftBCD; }
    const char* ClassName() const noexcept override { return "TBCDField"; }
    int Precision() const noexcept { return precision_; }

protected:
    int DefaultWidth() const noexcept override { return precision_ + 2; }  // sign and point
    void Define(const TFieldDef& def) override;
    void PutString(std::string_view text) override;
    // At most Precision - Size digits before the point (EDatabaseError otherwise).
    void PutLargeInt(long long value) override;
    void PutFloat(double value) override;

private:
    // EDatabaseError when the number has more digits before the point than the column.
    void CheckDigits(double magnitude) const;

    int precision_ = 18;
};

class TBooleanField : public TField {
public:
    TFieldType DataType() const noexcept override { return ftBoolean; }
    const char* ClassName() const noexcept override { return "TBooleanField"; }
    // "True;False"-style texts for showing true and false.
    const std::string& DisplayValues() const noexcept { return displayValues_; }
    void SetDisplayValues(std::string values);
    // "True" or "False"; text that is no Boolean comes as it is stored.
    std::string AsString() const override;
    // The part of DisplayValues before the ';' for true, the part after it for false (no
    // ';': the whole text for true, empty text for false); "True" or "False" while
    // DisplayValues is empty.
    std::string DisplayText() const override;
    std::string Text() const override { return IsNull() ? std::string() : DisplayText(); }

protected:
    int DefaultWidth() const noexcept override { return 5; }
    // As AsBoolean reads text, or one of the DisplayValues (letter case ignored).
    void PutString(std::string_view text) override;
    void PutLargeInt(long long value) override { PutBoolean(value != 0); }
    void PutFloat(double value) override { PutBoolean(value != 0); }
    void PutBoolean(bool value) override;
    void PutDateTime(TDateTime) override;

private:
    std::string displayValues_;
};

// Date and time fields show "YYYY-MM-DD HH:MM:SS" (".zzz" added when there are
// milliseconds); a stored text that is no date comes as it is stored.
class TDateTimeField : public TField {
public:
    enum class TPart { Date, Time, Both };

    TFieldType DataType() const noexcept override { return ftDateTime; }
    const char* ClassName() const noexcept override { return "TDateTimeField"; }
    const std::string& DisplayFormat() const noexcept { return displayFormat_; }
    void SetDisplayFormat(std::string format);
    std::string AsString() const override;
    // FormatDateTime by DisplayFormat. Without one: dates by ShortDateFormat, times by
    // LongTimeFormat, date-times by both with the time left out at midnight. A moment
    // outside the years 1 to 9999 shows as AsString gives it.
    std::string DisplayText() const override;
    // The moment as days since 1899-12-30.
    double AsFloat() const override { return AsDateTime(); }
    std::string Text() const override;

protected:
    // What AsString shows of the moment.
    virtual TPart Shown() const noexcept { return TPart::Both; }
    int DefaultWidth() const noexcept override { return 19; }
    // Stored as AsString writes it, within the years 1 to 9999.
    void PutDateTime(TDateTime value) override;
    void PutString(std::string_view text) override;
    void PutText(std::string_view text) override;
    void PutLargeInt(long long value) override { PutDateTime(static_cast<double>(value)); }
    void PutFloat(double value) override { PutDateTime(value); }
    void PutBoolean(bool) override;

private:
    std::string displayFormat_;
};

// Shows "YYYY-MM-DD".
class TDateField : public TDateTimeField {
public:
    TFieldType DataType() const noexcept override { return ftDate; }
    const char* ClassName() const noexcept override { return "TDateField"; }

protected:
    TPart Shown() const noexcept override { return TPart::Date; }
    int DefaultWidth() const noexcept override { return 10; }
};

// Shows "HH:MM:SS".
class TTimeField : public TDateTimeField {
public:
    TFieldType DataType() const noexcept override { return ftTime; }
    const char* ClassName() const noexcept override { return "TTimeField"; }

protected:
    TPart Shown() const noexcept override { return TPart::Time; }
    int DefaultWidth() const noexcept override { return 8; }
};

// Binary content; AsString gives the bytes unchanged.
class TBlobField : public TField {
public:
    TFieldType DataType() const noexcept override { return ftBlob; }
    const char* ClassName() const noexcept override { return "TBlobField"; }

protected:
    int DefaultWidth() const noexcept override { return 10; }
    // The bytes as they are.
    void PutString(std::string_view bytes) override;
};

// Long text.
class TMemoField : public TBlobField {
public:
    TFieldType DataType() const noexcept override { return ftMemo; }
    const char* ClassName() const noexcept override { return "TMemoField"; }

protected:
    void PutString(std::string_view text) override;
};

// A new field of the class for this type; EDatabaseError for a type no class stands for.
std::unique_ptr<TField> CreateField(TFieldType type);

// ---- Datasets -------------------------------------------------------------------------

// The source of a dataset's rows, made when the dataset opens and dropped when it closes.
class TDataCursor {
public:
    virtual ~TDataCursor() = default;
    // Reads the next row into row (one value per column); false when there is none. A
    // value the engine could not hold exactly has its column added to Inexact (which the
    // dataset empties before each call).
    virtual bool Fetch(std::span<TFieldValue> row) = 0;

    std::vector<TFieldDef> FieldDefs;  // the columns, in order
    std::vector<int> Inexact;          // columns of the last fetched row read inexactly
};

// Which columns of a row a write names (one flag per column).
using TColumnSet = std::vector<bool>;

// Writes the rows of a cursor back to where they came from: one per engine, made when
// the dataset opens, beside the cursor. Every value travels
// as a bound parameter. A row is found by its key and, for the columns a change names,
// by their original values, so that a row someone else changed meanwhile is not found.
class TDataResolver {
public:
    virtual ~TDataResolver() = default;
    // Writes the changed columns of a row. original: the row as read; row: as posted.
    // False when no row matched (changed or deleted by someone else). The spans are read
    // before anything is written: ReadRemainingRows may move the rows they point into.
    virtual bool Modify(std::span<const TFieldValue> original, std::span<const TFieldValue> row,
                        const TColumnSet& changed) = 0;
    // Inserts a row with the given columns (the others take their defaults) and writes
    // what the database made (generated keys, defaults) back into row.
    virtual void Insert(std::span<TFieldValue> row, const TColumnSet& given) = 0;
    // Deletes the row found by its key and the original values of the compared columns;
    // false when no row matched.
    virtual bool Delete(std::span<const TFieldValue> original, const TColumnSet& compared) = 0;
    // The columns that together identify a row.
    std::vector<int> KeyColumns;
    // Given by the dataset: reads the rows its cursor has not read yet, so that the cursor
    // no longer holds the database (a write that waits for that may then go ahead).
    std::function<void()> ReadRemainingRows;
};

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;

// Browse: reading. Edit: the current record is being changed in an edit buffer. Insert: a
// new record, at the cursor, is being filled in.
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsOpening };

// A dataset reads its rows as the cursor moves and keeps the rows it has read, so opening
// a large source costs what its first rows cost and moving back needs no new reading.
//
// Events: Open raises BeforeOpen (the dataset still inactive, so the handler may set what
// is to be opened), opens, then AfterOpen; Close raises BeforeClose while the fields still
// exist, closes, then AfterClose. An error in BeforeOpen or in opening leaves the dataset
// closed; an error in BeforeClose leaves it open; an error in AfterOpen leaves it open.
// Opening or closing again from inside these handlers does nothing. A handler may replace
// its own event slot, and an After handler may destroy the dataset. A dataset closed by
// its destruction, or because its database goes away, raises no events.
//
// Cursor: RecNo counts from 1 (0 when there is no current record). Moving past the last
// record sets Eof and stays on it; moving before the first sets Bof and stays on it. An
// empty dataset is Eof and Bof. Moving a closed dataset raises EDatabaseError; asking a
// closed one (Eof, Bof, RecNo, RecordCount, IsEmpty) answers as for an empty one.
//
// Editing: Edit copies the current record into an edit buffer (state dsEdit); Insert puts
// a new empty record at the cursor (Append: after the last record, reading every row) and
// edits it (dsInsert). The field setters write the buffer; Post checks it (required
// fields, edit masks), writes it through the engine and puts it into the rows read, in
// place (browse again); Cancel drops it. Each step raises its Before and After events
// (BeforeEdit, AfterEdit, BeforeInsert, OnNewRecord, AfterInsert, BeforePost, AfterPost,
// BeforeCancel, AfterCancel, BeforeDelete, AfterDelete) and its data events: deUpdateState
// when the state changes, deRecordChange when values change, deDataSetChange when a record
// comes or goes. An error in a Before event or in the step itself leaves the state as it
// was (a failed Post stays in edit or insert with the user's values). Moving the cursor
// posts first, and a failing post stops the move; a move while controls are disabled (a
// grid reading rows to paint them) does not post, and the record being edited shows its
// edit buffer. Close cancels an edit. Edit, Insert and Delete refuse with EDatabaseError
// when the dataset cannot be modified, with the reason.
class TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* owner);
    ~TDataSet() override;

    void Open();
    void Close();
    bool Active() const noexcept { return state_ == dsBrowse || state_ == dsEdit || state_ == dsInsert; }
    void SetActive(bool active);
    TDataSetState State() const noexcept { return state_; }

    TDataSetNotifyEvent BeforeOpen;
    TDataSetNotifyEvent AfterOpen;
    TDataSetNotifyEvent BeforeClose;
    TDataSetNotifyEvent AfterClose;

    // ---- Editing (see above) ----
    // Whether the records can be changed: open, with a way to write them back.
    bool CanModify() const noexcept { return Active() && resolver_ != nullptr; }
    // Why CanModify is false; empty when it is true.
    std::string CannotModifyReason() const;
    // From browse: edit the current record (no record: Insert). In edit or insert: nothing.
    void Edit();
    // Posts an edit first.
    void Insert();
    void Append();
    // EDatabaseError in browse state.
    void Post();
    // Nothing in browse state.
    void Cancel();
    // Deletes the current record (in insert state: cancels the new one; an edit is dropped
    // first). EDatabaseError when there is no record or no row matched.
    void Delete();
    // Reads the rows again from the source up to the current record, which stays current
    // by its number. An edit is dropped first.
    void Refresh();
    // Posts an edit or insert; nothing in browse state.
    void CheckBrowseMode();
    // Whether a value of the edit buffer was set since Edit or Insert.
    bool Modified() const noexcept;

    TDataSetNotifyEvent BeforeEdit;
    TDataSetNotifyEvent AfterEdit;
    TDataSetNotifyEvent BeforeInsert;
    TDataSetNotifyEvent AfterInsert;
    // Runs in insert state for the new record: values set here are its defaults.
    TDataSetNotifyEvent OnNewRecord;
    TDataSetNotifyEvent BeforePost;
    TDataSetNotifyEvent AfterPost;
    TDataSetNotifyEvent BeforeCancel;
    TDataSetNotifyEvent AfterCancel;
    TDataSetNotifyEvent BeforeDelete;
    TDataSetNotifyEvent AfterDelete;

    // The fields in their current order (see TField::SetIndex).
    int FieldCount() const noexcept { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const;
    // Letter case ignored (a to z); null when there is no such field.
    TField* FindField(std::string_view fieldName) const noexcept;
    // As FindField, but EDatabaseError when there is no such field.
    TField* FieldByName(std::string_view fieldName) const;

    void First();
    void Last();  // reads every remaining row
    void Next();
    void Prior();
    // Moves up to distance records (back when negative); returns how many it moved.
    int MoveBy(int distance);
    bool Eof() const noexcept { return eof_; }
    bool Bof() const noexcept { return bof_; }
    int RecNo() const noexcept { return current_ + 1; }
    // Moves to record number recNo; past either end it stops at that end, setting Eof or Bof.
    void SetRecNo(int recNo);
    // The cursor's place: the current record with the Eof and Bof flags. Code that moves
    // the cursor for its own reading (a grid drawing its rows) takes one first and goes
    // back to it afterwards, so that a loop running on Eof sees no difference.
    struct TBookmark {
        int Record = -1;  // from 0; -1 for none
        bool Eof = true;
        bool Bof = true;
    };
    TBookmark GetBookmark() const noexcept { return TBookmark{current_, eof_, bof_}; }
    // Back to a place taken since the dataset last opened. EDatabaseError when it is closed;
    // a record that is not there is treated as SetRecNo treats it.
    void GotoBookmark(const TBookmark& bookmark);
    // Reads every remaining row to count them; the cursor stays where it is.
    int RecordCount();
    bool IsEmpty();

    // Hands a data event to the linked data sources, which pass it to their controls.
    // Field setters, Open, Close and cursor moves raise their own; code that changes how
    // the data looks without touching it (colour rules) raises deLayoutChange.
    void DataEvent(TDataEvent event);
    // Holds data events back (counted) while code moves the cursor for its own reading
    // and puts it back, as a grid does while painting. When the last hold ends, one
    // deLayoutChange stands for the held-back events other than scrolls.
    void DisableControls() noexcept { ++disabled_; }
    void EnableControls();
    bool ControlsDisabled() const noexcept { return disabled_ > 0; }

protected:
    // Forgets a linked data source that goes away.
    void Notification(TComponent* component, TOperation operation) override;
    // Makes the source of the rows; called by Open after BeforeOpen.
    virtual std::unique_ptr<TDataCursor> OpenCursor() = 0;
    // Makes the writer of the cursor's rows, just after OpenCursor; null with a reason
    // when the rows cannot be written back. The default: read-only.
    virtual std::unique_ptr<TDataResolver> OpenResolver(TDataCursor& cursor, std::string& reason);
    // Closes without raising events; what destruction and a lost connection do.
    void CloseQuietly() noexcept;
    // EDatabaseError when the dataset is open: for properties that may not change then.
    void CheckInactive() const;
    // Prefixes a message with the dataset's name, when it has one.
    std::string Described(std::string_view message) const;

private:
    friend class TField;
    friend class TDataSource;

    // Raises deDataSetScroll when the cursor is no longer on record `before`.
    void Scrolled(int before);
    void CheckActive() const;
    void RaiseEvent(const TDataSetNotifyEvent& event);
    void CreateFields(const std::vector<TFieldDef>& defs);
    void DestroyFields() noexcept;
    bool HasRow(int row);
    bool FetchRow();
    void MoveField(TField* field, int index);
    const TFieldValue& CurrentValue(int column) const noexcept;

    // Editing.
    void StartCursor();
    void CheckCanModify() const;
    void BeginInsert(int row);
    void InsertRow(int row);
    void RemoveRow(int row);
    void EndEdit() noexcept;
    void Validate() const;
    bool WriteBack();
    void PutBuffer(int column, TFieldValue value);
    bool ReadingMove() const noexcept { return disabled_ > 0; }
    std::span<TFieldValue> Row(int row) noexcept;
    bool CellExact(int row, int column) const noexcept;
    TColumnSet ExactColumns(int row) const;
    // A fetched row that is one the dataset inserted (a cursor reading on may meet it).
    bool IsInsertedRow(std::span<const TFieldValue> row) const;

    std::unique_ptr<TDataCursor> cursor_;
    std::unique_ptr<TDataResolver> resolver_;
    std::string readOnlyReason_;
    // The values set since Edit or Insert, each read where changed_ says so; the other
    // columns are read from the row, which stays as it was until Post.
    std::vector<TFieldValue> buffer_;
    TColumnSet changed_;
    int editRow_ = -1;  // the row being edited or inserted
    // One word per row (a bit per column, the last shared by the columns from 63 on) for
    // values read inexactly; empty while there are none.
    std::vector<std::uint64_t> inexact_;
    std::vector<std::vector<TFieldValue>> insertedKeys_;  // keys of rows inserted here
    std::vector<std::unique_ptr<TField>> fields_;  // in Index order
    std::vector<TFieldValue> values_;              // the fetched rows, row after row
    std::size_t columns_ = 0;
    int fetched_ = 0;
    int current_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    bool opening_ = false;
    bool closing_ = false;
    TDataSetState state_ = dsInactive;
    std::vector<TDataSource*> dataSources_;  // linked by TDataSource::SetDataSet
    int disabled_ = 0;
    bool heldBack_ = false;  // a data event other than a scroll came while disabled
};

// A control that shows a data source's dataset: it hears the dataset's data events.
class TDataAware {
public:
    virtual void DataChanged(TDataEvent event) = 0;

protected:
    ~TDataAware() = default;
};

// Links a dataset to the controls that show it and hands them its data events. It forgets
// the dataset when that is freed, and a control when that is freed.
class TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* owner);
    ~TDataSource() override;

    TDataSet* DataSet() const noexcept { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);

    // A control (a component) showing this source's data; linked once however often added.
    void AddLink(TDataAware* control);
    void RemoveLink(TDataAware* control);
    // Passes a data event of the dataset to every linked control.
    void DataEvent(TDataEvent event);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    bool Linked(const TDataAware* control) const;

    TDataSet* dataSet_ = nullptr;
    struct TLink {
        TDataAware* Control;
        const TComponent* Component;  // the same object, known while it was whole
    };
    std::vector<TLink> links_;
};

// A dataset whose columns and rows are defined in code.
class TMemDataSet : public TDataSet {
public:
    explicit TMemDataSet(TComponent* owner);
    ~TMemDataSet() override;

    // Adds a column; only while closed. Size is a string's length (0: 255) or a BCD's
    // digits after the point. EDatabaseError for a duplicate name or a type without a field
    // class. Records already there get null in the new column.
    void AddFieldDef(std::string name, TFieldType type, int size = 0);
    int FieldDefCount() const noexcept { return static_cast<int>(defs_.size()); }
    const TFieldDef& FieldDefs(int index) const;

    // Adds a record, one value per column (EDatabaseError otherwise). A record added while
    // the dataset is open is reached by moving past the last one.
    void AppendRecord(std::vector<TFieldValue> values);
    // Only while closed.
    void ClearRecords();
    int StoredRecordCount() const noexcept { return static_cast<int>(records_.size()); }
    // A stored record's values (posts, inserts and deletes of the open dataset change them).
    std::span<const TFieldValue> StoredRecord(int index) const;

protected:
    std::unique_ptr<TDataCursor> OpenCursor() override;
    // Records are found by their place among the stored records (a hidden column).
    std::unique_ptr<TDataResolver> OpenResolver(TDataCursor& cursor, std::string& reason) override;

private:
    std::vector<TFieldDef> defs_;
    std::vector<std::vector<TFieldValue>> records_;  // each with its id last
    long long lastId_ = 0;
};

}  // namespace vcl
