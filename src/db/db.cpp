// The dataset: opening and closing with their events, the fields, the cursor over the
// fetched rows; and the in-memory dataset.

#include "db/db.h"

#include <algorithm>
#include <cstdint>

namespace vcl {

namespace {

// Room made at open for the rows a first screen shows.
constexpr std::size_t kFirstRows = 64;

// Equal names with the letters a to z compared regardless of case, as UpperCase does.
bool SameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

}  // namespace

TDataSet::TDataSet(TComponent* owner) : TComponent(owner) {}

// Destruction closes through CloseQuietly, so the fields, the cursor and the fetched rows are gone
// before the TComponent base is destroyed.
TDataSet::~TDataSet() { CloseQuietly(); }

// ---- Opening and closing ------------------------------------------------------------------

void TDataSet::Open() {
    // A handler that opens the dataset again meanwhile does nothing.
    if (state_ != dsInactive || opening_) return;
    // During BeforeOpen the state is still dsInactive, so only this flag stops a nested Open at
    // the guard above.
    opening_ = true;
    try {
        // Still inactive here: the handler may set the SQL text, the table or the database.
        RaiseEvent(BeforeOpen);
        // dsOpening is not Active, so Close and the cursor moves refuse while the cursor starts
        // and the fields are made.
        state_ = dsOpening;
        // CreateFields reads cursor_->FieldDefs next, so the cursor must exist before that call.
        StartCursor();
        CreateFields(cursor_->FieldDefs);
        // Reading the first row here lets fetched_ tell below whether the dataset is empty; a
        // fetch error goes to the catch like any other opening error.
        HasRow(0);
    } catch (...) {
        // CloseQuietly also clears opening_ and sets dsInactive, so a later Open can run again;
        // AfterOpen is never raised on this path.
        CloseQuietly();
        throw;
    }
    opening_ = false;
    // The state becomes dsBrowse before AfterOpen, so an error raised by that handler leaves the
    // dataset open.
    state_ = dsBrowse;
    // An empty source gives current_ -1 (RecNo 0) with both Eof and Bof set; otherwise the first
    // row is current, with Bof set and Eof clear.
    current_ = fetched_ > 0 ? 0 : -1;
    bof_ = true;
    eof_ = fetched_ == 0;
    DataEvent(deDataSetChange);
    RaiseEvent(AfterOpen);
}

void TDataSet::Close() {
    // A handler that closes the dataset again meanwhile does nothing.
    if (!Active() || closing_) return;
    // Cancel may run Cancel handlers that destroy or close the dataset; the weak reference is
    // checked before any member is touched again.
    const TWeakRef<TDataSet> self(this);
    Cancel();
    if (self.Gone() || !Active()) return;
    // closing_ is set only after Cancel, so a Close made from a Cancel handler runs fully and the
    // check above then returns.
    closing_ = true;
    try {
        RaiseEvent(BeforeClose);
    } catch (...) {
        // A failing BeforeClose leaves the dataset open, and clearing the guard lets a later Close
        // run.
        closing_ = false;
        throw;
    }
    CloseQuietly();
    DataEvent(deDataSetChange);
    // AfterClose comes last, since its handler may destroy the dataset; nothing after it touches
    // this object.
    RaiseEvent(AfterClose);
}

void TDataSet::RaiseEvent(const TDataSetNotifyEvent& event) {
    if (!event) return;
    // A copy runs: the handler may put another one in its slot, and an After handler may
    // even destroy the dataset.
    const TDataSetNotifyEvent handler = event;
    // The copy keeps the handler alive while it runs, even if it assigns its own event slot.
    handler(this);
}

void TDataSet::SetActive(bool active) {
    if (active)
        Open();
    else
        Close();
}

// Resetting a null pointer or clearing an empty container does nothing, so this serves both a
// partly opened dataset (Open's error path) and a fully open one.
void TDataSet::CloseQuietly() noexcept {
    DestroyFields();
    EndEdit();
    resolver_.reset();
    readOnlyReason_.clear();
    inexact_.clear();
    insertedKeys_.clear();
    cursor_.reset();
    values_.clear();
    // clear keeps the capacity; shrink_to_fit also gives back the memory of every fetched row.
    values_.shrink_to_fit();
    columns_ = 0;
    fetched_ = 0;
    current_ = -1;
    eof_ = bof_ = true;
    opening_ = closing_ = false;
    state_ = dsInactive;
}

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError(Described("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckInactive() const {
    if (state_ != dsInactive) throw EDatabaseError(Described("Cannot perform this operation on an open dataset"));
}

std::string TDataSet::Described(std::string_view message) const {
    // With Name "Orders" a message reads "Orders: Cannot perform ..."; an unnamed dataset gives
    // the message alone.
    return Name().empty() ? std::string(message) : Name() + ": " + std::string(message);
}

// ---- Fields -------------------------------------------------------------------------------

void TDataSet::CreateFields(const std::vector<TFieldDef>& defs) {
    // columns_ counts hidden columns too, so each stored row has a slot for every source column
    // even where no field is made.
    columns_ = defs.size();
    // For example, 5 columns reserve room for 320 values.
    values_.reserve(columns_ * kFirstRows);
    fields_.reserve(defs.size());
    for (std::size_t column = 0; column < defs.size(); ++column) {
        const TFieldDef& def = defs[column];
        if (def.Hidden) continue;
        std::unique_ptr<TField> field = CreateField(def.DataType);
        field->Define(def);
        // A result may repeat a column name ("SELECT a, a ..."); the later ones get a
        // suffix so that every field can be found by its name.
        std::string name = def.Name;
        // Definitions "a", "a", "A" give "a", "a_1" and "A_2": FindField ignores case, so "A"
        // meets "a" and then "A_1" meets "a_1".
        for (int n = 1; FindField(name) != nullptr; ++n) name = def.Name + "_" + IntToStr(n);
        field->fieldName_ = std::move(name);
        field->dataSet_ = this;
        // FieldNo counts hidden columns, so FieldNo - 1 is the column's place within each stored
        // row; Index counts only the fields made.
        field->fieldNo_ = static_cast<int>(column) + 1;
        field->index_ = static_cast<int>(fields_.size());
        fields_.push_back(std::move(field));
    }
}

void TDataSet::DestroyFields() noexcept {
    // Last first, each out of the list before it goes, so that a listener hearing of one
    // field going sees only the fields that remain.
    while (!fields_.empty()) {
        // Each field is taken out of the list before it is destroyed.
        std::unique_ptr<TField> field = std::move(fields_.back());
        fields_.pop_back();
        field.reset();
    }
}

TField* TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EListError(Described("Field index out of range (" + IntToStr(index) + ")"));
    return fields_[static_cast<std::size_t>(index)].get();
}

TField* TDataSet::FindField(std::string_view fieldName) const noexcept {
    for (const auto& field : fields_)
        if (SameName(field->FieldName(), fieldName)) return field.get();
    return nullptr;
}

TField* TDataSet::FieldByName(std::string_view fieldName) const {
    TField* field = FindField(fieldName);
    if (field == nullptr) throw EDatabaseError(Described("Field '" + std::string(fieldName) + "' not found"));
    return field;
}

void TDataSet::MoveField(TField* field, int index) {
    const int from = field->index_;
    // The field must be one of this dataset's fields. Moving A from 0 to 2 in A B C D gives B C A
    // D; moving D from 3 to 1 gives A D B C.
    const int to = std::clamp(index, 0, FieldCount() - 1);
    if (from == to) return;
    const auto begin = fields_.begin();
    if (from < to)
        std::rotate(begin + from, begin + from + 1, begin + to + 1);
    else
        std::rotate(begin + to, begin + from, begin + from + 1);
    // Only the positions between the two ends changed, so only those are renumbered.
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) fields_[static_cast<std::size_t>(i)]->index_ = i;
}

// ---- Rows ---------------------------------------------------------------------------------

bool TDataSet::FetchRow() {
    if (cursor_ == nullptr) return false;
    // With 3 rows fetched and 4 columns, used is 12 and the new row is values_[12..16). The resize
    // may reallocate, so spans into earlier rows are no longer valid after a fetch.
    const std::size_t used = static_cast<std::size_t>(fetched_) * columns_;
    values_.resize(used + columns_);
    const std::span<TFieldValue> row(values_.data() + used, columns_);
    bool fetched = false;
    try {
        // A skipped inserted row leaves nothing behind, because the next fetch writes into the
        // same slot.
        do {
            cursor_->Inexact.clear();
            fetched = cursor_->Fetch(row);
        } while (fetched && !insertedKeys_.empty() && IsInsertedRow(row));  // already here
    } catch (...) {
        // On any error the slot is removed, so values_ always holds exactly fetched_ rows.
        values_.resize(used);
        throw;
    }
    if (!fetched) {
        values_.resize(used);
        return false;
    }
    // inexact_ stays empty while every row is exact. If rows 0 to 4 are exact and row 5 has column
    // 2 inexact, it becomes five zeros and then the word 4. Columns 63 and beyond all share bit
    // 63.
    if (!cursor_->Inexact.empty() || !inexact_.empty()) {
        std::uint64_t bits = 0;
        for (int column : cursor_->Inexact) bits |= std::uint64_t{1} << std::min(column, 63);
        inexact_.resize(static_cast<std::size_t>(fetched_));  // the rows before were exact
        inexact_.push_back(bits);
    }
    ++fetched_;
    return true;
}

bool TDataSet::HasRow(int row) {
    if (row < 0 || cursor_ == nullptr) return false;
    // HasRow(9) with 3 rows fetched reads up to 7 more rows, stopping early when the cursor runs
    // out.
    while (fetched_ <= row)
        if (!FetchRow()) return false;
    return true;
}

const TFieldValue& TDataSet::CurrentValue(int column) const noexcept {
    static const TFieldValue kNull;
    // kNull is returned when there is no current row or the column is out of range; the column
    // index counts hidden columns too.
    if (current_ < 0 || column < 0 || static_cast<std::size_t>(column) >= columns_) return kNull;
    const auto c = static_cast<std::size_t>(column);
    if (current_ == editRow_ && changed_[c]) return buffer_[c];  // set since Edit or Insert
    return values_[static_cast<std::size_t>(current_) * columns_ + c];
}

// ---- Cursor -------------------------------------------------------------------------------

void TDataSet::First() {
    CheckActive();
    if (!ReadingMove()) CheckBrowseMode();
    const int before = current_;
    // First sets Bof even when the cursor was already on the first row; Scrolled raises a scroll
    // only if the record changed.
    current_ = HasRow(0) ? 0 : -1;
    bof_ = true;
    eof_ = current_ < 0;
    Scrolled(before);
}

void TDataSet::Last() {
    CheckActive();
    if (!ReadingMove()) CheckBrowseMode();
    // Last reads every remaining row; a fetch error propagates with the cursor unmoved.
    while (FetchRow()) {
    }
    const int before = current_;
    // When the dataset is empty, current_ becomes -1 and both flags are set.
    current_ = fetched_ - 1;
    eof_ = true;
    bof_ = current_ < 0;
    Scrolled(before);
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::MoveBy(int distance) {
    CheckActive();
    // A zero distance returns before any posting or flag change.
    if (distance == 0) return 0;
    if (!ReadingMove()) CheckBrowseMode();
    eof_ = bof_ = false;
    const int before = current_;
    int moved = 0;
    if (distance > 0) {
        // With 3 rows, current_ 1 and MoveBy(5): one step, current_ 2, Eof set, returns 1.
        while (moved < distance && HasRow(current_ + 1)) {
            ++current_;
            ++moved;
        }
        eof_ = moved < distance;
    } else {
        // The negation is done in long long so that INT_MIN does not overflow. With current_ 2,
        // MoveBy(-5) moves back 2 to row 0, sets Bof and returns -2.
        const long long wanted = -static_cast<long long>(distance);
        const int back = static_cast<int>(std::min<long long>(wanted, std::max(current_, 0)));
        current_ -= back;
        moved = -back;
        bof_ = back < wanted;
    }
    if (current_ < 0) eof_ = bof_ = true;
    Scrolled(before);
    return moved;
}

void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    // With RecNo 1 and recNo INT_MIN the difference would overflow int, so it is clamped before
    // MoveBy posts and moves.
    const long long distance = static_cast<long long>(recNo) - RecNo();
    MoveBy(static_cast<int>(std::clamp<long long>(distance, INT32_MIN, INT32_MAX)));
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    CheckActive();
    if (!ReadingMove()) CheckBrowseMode();
    const bool none = bookmark.Record < 0;
    // A bookmark whose record cannot be read goes through SetRecNo: record 10 of 5 rows ends on
    // the last row with Eof. A "none" bookmark on a non-empty dataset moves to the first row with
    // Bof.
    if (none ? HasRow(0) : !HasRow(bookmark.Record)) {
        SetRecNo(bookmark.Record + 1);
        return;
    }
    const int before = current_;
    current_ = bookmark.Record;
    // The flags come back exactly as taken, so a loop on Eof sees no change.
    eof_ = none || bookmark.Eof;
    bof_ = none || bookmark.Bof;
    Scrolled(before);
}

// ---- Data events ----------------------------------------------------------------------------

void TDataSet::Scrolled(int before) {
    if (current_ != before) DataEvent(deDataSetScroll);
}

void TDataSet::DataEvent(TDataEvent event) {
    if (disabled_ > 0) {
        // While controls are disabled, scrolls are dropped and any other event only marks
        // heldBack_.
        heldBack_ = heldBack_ || event != deDataSetScroll;
        return;
    }
    // A copy: a control hearing of it may unlink a source.
    const std::vector<TDataSource*> sources = dataSources_;
    for (TDataSource* source : sources)
        if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end()) source->DataEvent(event);
}

void TDataSet::EnableControls() {
    // After two DisableControls, the first EnableControls only counts down; the second sends
    // deLayoutChange if anything was held back. With no hold active, it does nothing.
    if (disabled_ == 0 || --disabled_ > 0 || !heldBack_) return;
    heldBack_ = false;
    DataEvent(deLayoutChange);
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove)
        std::erase_if(dataSources_, [&](TDataSource* s) { return static_cast<TComponent*>(s) == component; });
}

// ---- TDataSource ----------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() = default;

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_ != nullptr) {
        // The source leaves the old dataset's list and its free notification, so that dataset no
        // longer reaches it.
        std::erase(dataSet_->dataSources_, this);
        RemoveFreeNotification(dataSet_);
    }
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) {
        // The free notification makes this source's Notification hear when the new dataset is
        // freed.
        FreeNotification(dataSet_);
        dataSet_->dataSources_.push_back(this);
    }
    // Controls are told even when the dataset is set to null.
    DataEvent(deDataSetChange);
}

void TDataSource::AddLink(TDataAware* control) {
    if (control == nullptr || Linked(control)) return;
    // Notification receives only a TComponent pointer, so the link keeps the control's component
    // side for matching on removal; it is null for a control that is no TComponent.
    links_.push_back({control, dynamic_cast<const TComponent*>(control)});
}

void TDataSource::RemoveLink(TDataAware* control) {
    std::erase_if(links_, [&](const TLink& link) { return link.Control == control; });
}

bool TDataSource::Linked(const TDataAware* control) const {
    return std::any_of(links_.begin(), links_.end(), [&](const TLink& link) { return link.Control == control; });
}

void TDataSource::DataEvent(TDataEvent event) {
    // As in TDataSet::DataEvent, iterating over a copy and checking links again skips a control
    // unlinked meanwhile.
    const std::vector<TLink> links = links_;
    for (const TLink& link : links)
        if (Linked(link.Control)) link.Control->DataChanged(event);
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove) return;
    // The dataset being freed is only forgotten here; its list of sources goes with it.
    if (component == dataSet_) dataSet_ = nullptr;
    std::erase_if(links_, [&](const TLink& link) { return link.Component == component; });
}

int TDataSet::RecordCount() {
    if (!Active()) return 0;
    // FetchRow never changes current_, so the cursor stays where it is.
    while (FetchRow()) {
    }
    return fetched_;
}

// This reads the first row if none has been read yet.
bool TDataSet::IsEmpty() { return !Active() || !HasRow(0); }

// ---- TMemDataSet ----------------------------------------------------------------------------
// Each stored record ends in a hidden whole number that names it for good, so that the
// resolver finds it however records come and go.

namespace {

class TMemCursor : public TDataCursor {
public:
    TMemCursor(const std::vector<TFieldDef>& defs, const std::vector<std::vector<TFieldValue>>& records)
        : records_(records) {
        FieldDefs = defs;
        TFieldDef id;
        id.Name = "RecordId";
        id.DataType = ftInteger;
        id.Hidden = true;
        // The hidden last column matches the id that each stored record carries, so a fetched row
        // has FieldDefs.size() values.
        FieldDefs.push_back(id);
    }

    bool Fetch(std::span<TFieldValue> row) override {
        if (next_ >= records_.size()) return false;
        std::copy(records_[next_].begin(), records_[next_].end(), row.begin());
        ++next_;
        return true;
    }

    // A stored record before the reading place went away.
    void Erased(std::size_t index) noexcept {
        // With next_ 3, erasing record 1 shifts the rest down; next_ becomes 2 and still names the
        // same record.
        if (index < next_) --next_;
    }

private:
    const std::vector<std::vector<TFieldValue>>& records_;
    std::size_t next_ = 0;
};

class TMemResolver : public TDataResolver {
public:
    TMemResolver(std::vector<std::vector<TFieldValue>>& records, long long& lastId, TMemCursor& cursor)
        : records_(records), lastId_(lastId), cursor_(cursor) {}

    bool Modify(std::span<const TFieldValue> original, std::span<const TFieldValue> row, const TColumnSet& changed) override {
        // Found by id and the original values of the changed columns; the stored record is then
        // updated in place.
        std::vector<TFieldValue>* record = Matching(original, changed);
        if (record == nullptr) return false;
        for (std::size_t c = 0; c < changed.size(); ++c)
            if (changed[c]) (*record)[c] = row[c];
        return true;
    }

    void Insert(std::span<TFieldValue> row, const TColumnSet&) override {
        // The id comes from the dataset's shared counter and is written into row, so the dataset
        // learns the new key. The record goes at the end, where this cursor will meet it again
        // when reading on.
        row.back() = ++lastId_;
        records_.emplace_back(row.begin(), row.end());
    }

    bool Delete(std::span<const TFieldValue> original, const TColumnSet& compared) override {
        std::vector<TFieldValue>* record = Matching(original, compared);
        if (record == nullptr) return false;
        const auto index = static_cast<std::size_t>(record - records_.data());
        records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
        // The cursor's read position is adjusted after the erase so that no record is skipped.
        cursor_.Erased(index);
        return true;
    }

private:
    // The stored record with the row's id whose named columns still hold the original values.
    std::vector<TFieldValue>* Matching(std::span<const TFieldValue> original, const TColumnSet& named) {
        for (auto& record : records_) {
            // Ids are unique, so the first record with the row's id decides; if any named column
            // differs, nothing matches.
            if (record.back() != original.back()) continue;
            for (std::size_t c = 0; c + 1 < record.size(); ++c)
                if (named[c] && record[c] != original[c]) return nullptr;
            return &record;
        }
        return nullptr;
    }

    std::vector<std::vector<TFieldValue>>& records_;
    long long& lastId_;
    TMemCursor& cursor_;
};

}  // namespace

TMemDataSet::TMemDataSet(TComponent* owner) : TDataSet(owner) {}

TMemDataSet::~TMemDataSet() {
    // The cursor and the resolver hold references to records_ and lastId_, which are destroyed
    // before ~TDataSet runs.
    CloseQuietly();  // before records_ goes
}

void TMemDataSet::AddFieldDef(std::string name, TFieldType type, int size) {
    CheckInactive();
    if (name.empty()) throw EDatabaseError(Described("A field needs a name"));
    for (const TFieldDef& def : defs_)
        if (UpperCase(def.Name) == UpperCase(name))
            throw EDatabaseError(Described("Duplicate field name '" + name + "'"));
    CreateField(type);  // raises for a type that has no field class
    TFieldDef def{std::move(name), type, size, 0};
    // Size becomes a length limit only for strings; for BCD it stays the digits after the point.
    if (type == ftString && size > 0) def.MaxLength = size;
    defs_.push_back(std::move(def));
    // Each record gains a null before its id, e.g. [1, "x", id] becomes [1, "x", null, id], so the
    // id stays last.
    for (auto& record : records_) record.emplace(record.end() - 1);  // before the id
}

const TFieldDef& TMemDataSet::FieldDefs(int index) const {
    if (index < 0 || index >= FieldDefCount())
        throw EListError(Described("Field definition index out of range (" + IntToStr(index) + ")"));
    return defs_[static_cast<std::size_t>(index)];
}

void TMemDataSet::AppendRecord(std::vector<TFieldValue> values) {
    if (values.size() != defs_.size())
        throw EDatabaseError(Described("A record needs " + IntToStr(static_cast<long long>(defs_.size())) +
                                       " values, not " + IntToStr(static_cast<long long>(values.size()))));
    // Ids start at 1 and only grow; ClearRecords keeps lastId_, so an id is never reused.
    values.emplace_back(++lastId_);
    records_.push_back(std::move(values));
}

void TMemDataSet::ClearRecords() {
    CheckInactive();
    records_.clear();
}

std::span<const TFieldValue> TMemDataSet::StoredRecord(int index) const {
    if (index < 0 || index >= StoredRecordCount())
        throw EListError(Described("Record index out of range (" + IntToStr(index) + ")"));
    const auto& record = records_[static_cast<std::size_t>(index)];
    // The hidden id is left out; the span is valid until that record or records_ changes.
    return std::span<const TFieldValue>(record.data(), record.size() - 1);
}

std::unique_ptr<TDataCursor> TMemDataSet::OpenCursor() { return std::make_unique<TMemCursor>(defs_, records_); }

std::unique_ptr<TDataResolver> TMemDataSet::OpenResolver(TDataCursor& cursor, std::string&) {
    // The cursor must be the TMemCursor made by OpenCursor. No reason is set, since in-memory
    // records can always be written.
    auto resolver = std::make_unique<TMemResolver>(records_, lastId_, static_cast<TMemCursor&>(cursor));
    // The key is the hidden id column: with 3 defined columns, column 3.
    resolver->KeyColumns = {static_cast<int>(defs_.size())};
    return resolver;
}

}  // namespace vcl
