// The editing cycle of a dataset: the edit buffer, the state machine with its events, and
// the write-back through the engine's resolver.

#include <algorithm>

#include "db/db.h"
#include "db/mask.h"

namespace vcl {

namespace {

// The message of a write that found no row: someone changed or deleted it meanwhile.
constexpr const char* kChangedByOther = "The record was changed by another user";

}  // namespace

// ---- Opening the rows and their writer -------------------------------------------------------

void TDataSet::StartCursor() {
    // Opens the cursor, takes the column count from its field definitions and asks for a resolver;
    // a null resolver leaves the dataset read-only, with the reason kept for the error messages.
    cursor_ = OpenCursor();
    columns_ = cursor_->FieldDefs.size();
    std::string reason;
    resolver_ = OpenResolver(*cursor_, reason);
    if (resolver_ != nullptr)
        resolver_->ReadRemainingRows = [this] {
            // The resolver can call this hook to have every remaining row fetched; the loop ends
            // at the first FetchRow that returns false.
            while (FetchRow()) {
            }
        };
    // readOnlyReason_ stays empty while a resolver exists; otherwise it holds OpenResolver's
    // reason, or a generic one when that reason came back empty.
    readOnlyReason_ = resolver_ != nullptr ? std::string() : reason.empty() ? "the dataset is read-only" : reason;
}

// The base version never writes: it sets the reason and returns null, so only an override that
// returns a resolver makes the dataset modifiable.
std::unique_ptr<TDataResolver> TDataSet::OpenResolver(TDataCursor&, std::string& reason) {
    reason = "the dataset has no way to write its records back";
    return nullptr;
}

// An empty result means the dataset can be modified.
std::string TDataSet::CannotModifyReason() const {
    if (!Active()) return "the dataset is closed";
    return resolver_ != nullptr ? std::string() : readOnlyReason_;
}

void TDataSet::CheckCanModify() const {
    CheckActive();
    // Called again after event handlers, because a handler can close the dataset or drop its
    // writer.
    if (resolver_ == nullptr) throw EDatabaseError(Described("Cannot modify a read-only dataset: " + readOnlyReason_));
}

// ---- Rows ------------------------------------------------------------------------------------

std::span<TFieldValue> TDataSet::Row(int row) noexcept {
    // values_ is one flat row-major array: with 4 columns, row 2 is elements 8 to 11. The row
    // index is not checked.
    return std::span<TFieldValue>(values_.data() + static_cast<std::size_t>(row) * columns_, columns_);
}

bool TDataSet::CellExact(int row, int column) const noexcept {
    // inexact_ holds one bitmask per row; rows it does not cover, including every row when it is
    // empty, count as exact. Columns from 63 up all share bit 63.
    if (row < 0 || static_cast<std::size_t>(row) >= inexact_.size()) return true;
    return (inexact_[static_cast<std::size_t>(row)] & (std::uint64_t{1} << std::min(column, 63))) == 0;
}

TColumnSet TDataSet::ExactColumns(int row) const {
    // One flag per column, true where the cell was read exactly.
    TColumnSet exact(columns_);
    for (std::size_t c = 0; c < columns_; ++c) exact[c] = CellExact(row, static_cast<int>(c));
    return exact;
}

void TDataSet::InsertRow(int row) {
    // Inserts a row of null values; inexact_ is kept in step only when it holds entries, and
    // fetched_ counts the rows held.
    const auto at = values_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * columns_);
    values_.insert(at, columns_, TFieldValue{});
    if (!inexact_.empty()) inexact_.insert(inexact_.begin() + row, 0);
    ++fetched_;
}

void TDataSet::RemoveRow(int row) {
    const auto at = values_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * columns_);
    values_.erase(at, at + static_cast<std::ptrdiff_t>(columns_));
    if (!inexact_.empty()) inexact_.erase(inexact_.begin() + row);
    --fetched_;
}

// Matches the row's key columns against the keys Post recorded for inserted rows; it relies on
// resolver_ being set.
bool TDataSet::IsInsertedRow(std::span<const TFieldValue> row) const {
    const std::vector<int>& keys = resolver_->KeyColumns;
    return std::any_of(insertedKeys_.begin(), insertedKeys_.end(), [&](const std::vector<TFieldValue>& key) {
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (key[k] != row[static_cast<std::size_t>(keys[k])]) return false;
        return true;
    });
}

// ---- The state machine -------------------------------------------------------------------------

bool TDataSet::Modified() const noexcept {
    return std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

// editRow_ of -1 means no row is being edited; states other than edit and insert are left as they
// are.
void TDataSet::EndEdit() noexcept {
    buffer_.clear();
    changed_.clear();
    editRow_ = -1;
    if (state_ == dsEdit || state_ == dsInsert) state_ = dsBrowse;
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // Pending edits are posted first, so switching to an insert writes them back or throws.
    if (state_ == dsEdit || state_ == dsInsert) Post();
}

void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    CheckCanModify();
    // With no current record, editing becomes an insert.
    if (current_ < 0) return Insert();
    RaiseEvent(BeforeEdit);
    CheckCanModify();  // the handler may have closed the dataset
    // A handler may have changed the state or the position meanwhile.
    if (state_ != dsBrowse || current_ < 0) return;
    // Nothing is copied: the fields read the row until they are set.
    buffer_.resize(columns_);
    // With every flag false, the buffer slots are ignored: Validate and WriteBack read the row
    // itself for unchanged columns.
    changed_.assign(columns_, false);
    editRow_ = current_;
    state_ = dsEdit;
    DataEvent(deUpdateState);
    RaiseEvent(AfterEdit);
}

void TDataSet::Insert() {
    CheckBrowseMode();
    CheckCanModify();
    // On an empty dataset current_ is -1, so the new row goes in at 0; otherwise it goes before
    // the current record.
    BeginInsert(std::max(current_, 0));
}

void TDataSet::Append() {
    CheckBrowseMode();
    CheckCanModify();
    // After the last record: every row is read first.
    while (FetchRow()) {
    }
    // fetched_ is the index one past the last row.
    BeginInsert(fetched_);
}

void TDataSet::BeginInsert(int row) {
    // The weak reference shows whether an event handler destroyed the dataset.
    const TWeakRef<TDataSet> self(this);
    RaiseEvent(BeforeInsert);
    if (self.Gone()) return;
    CheckCanModify();
    if (state_ != dsBrowse) return;
    InsertRow(row);
    const int before = current_;
    current_ = row;
    eof_ = bof_ = false;
    buffer_.assign(columns_, TFieldValue{});
    changed_.assign(columns_, false);
    editRow_ = row;
    state_ = dsInsert;
    try {
        RaiseEvent(OnNewRecord);
    } catch (...) {
        // When the dataset is gone there is nothing left to undo.
        if (self.Gone()) throw;
        // No new record after all.
        if (state_ == dsInsert && editRow_ >= 0) {
            RemoveRow(editRow_);
            EndEdit();
            // The old position is restored within the remaining rows: before -1 gives 0, before 5
            // with 3 rows gives 2, and no rows gives -1.
            current_ = fetched_ == 0 ? -1 : std::min(before < 0 ? 0 : before, fetched_ - 1);
            eof_ = bof_ = current_ < 0;
        }
        throw;
    }
    if (self.Gone()) return;
    DataEvent(deDataSetChange);
    DataEvent(deUpdateState);
    RaiseEvent(AfterInsert);
}

void TDataSet::Validate() const {
    for (const auto& field : fields_) {
        // Field numbers are 1-based; the buffer and the rows are 0-based.
        const std::size_t column = static_cast<std::size_t>(field->fieldNo_ - 1);
        const TFieldValue& value =
            changed_[column] ? buffer_[column] : values_[static_cast<std::size_t>(editRow_) * columns_ + column];
        // An empty variant stands for null.
        const bool null = std::holds_alternative<std::monostate>(value);
        if (null && field->Required())
            throw EDatabaseError(Described("Field '" + field->FieldName() + "' must have a value"));
        // The edit mask is checked only for non-null values the user changed and only when the
        // field has a mask.
        if (null || !changed_[column] || field->EditMask().empty()) continue;
        const TEditMask mask(field->EditMask());
        const std::string* text = std::get_if<std::string>(&value);
        // MissingPosition is 0-based, so the message adds one.
        const int missing = mask.MissingPosition(mask.ShownText(text != nullptr ? *text : field->AsString()));
        if (missing >= 0)
            throw EDatabaseError(Described("Field '" + field->FieldName() + "': invalid input value (position " +
                                           IntToStr(missing + 1) + " is required)"));
    }
}

bool TDataSet::WriteBack() {
    if (state_ == dsInsert) {
        // An insert sends the whole buffer along with the flags of the columns that were set.
        resolver_->Insert(std::span<TFieldValue>(buffer_), changed_);
        return true;
    }
    // The resolver binds the original values before it writes anything, so the rows may
    // grow meanwhile (ReadRemainingRows).
    if (inexact_.empty()) return !Modified() || resolver_->Modify(Row(editRow_), buffer_, changed_);
    // Columns read inexactly are never written, nor used to find the row.
    TColumnSet written = ExactColumns(editRow_);
    // Only columns both read exactly and changed are written.
    for (std::size_t c = 0; c < written.size(); ++c) written[c] = written[c] && changed_[c];
    // When nothing writable changed, the edit counts as written without calling the resolver.
    if (std::find(written.begin(), written.end(), true) == written.end()) return true;
    // A false result means the resolver found no matching row.
    return resolver_->Modify(Row(editRow_), buffer_, written);
}

void TDataSet::Post() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert)
        throw EDatabaseError(Described("Cannot post: the dataset is not in edit or insert mode"));
    const TWeakRef<TDataSet> self(this);
    RaiseEvent(BeforePost);
    // A handler may have posted, cancelled or closed already.
    if (self.Gone() || (state_ != dsEdit && state_ != dsInsert)) return;
    Validate();
    // Taken before WriteBack and EndEdit, which end the insert state.
    const bool inserted = state_ == dsInsert;
    if (!WriteBack()) throw EDatabaseError(Described(kChangedByOther));
    // An insert read every column back; an edit changed only the columns set.
    const std::span<TFieldValue> row = Row(editRow_);
    // The buffer values are moved into the row; EndEdit then discards the moved-from buffer.
    for (std::size_t c = 0; c < columns_; ++c)
        if (inserted || changed_[c]) row[c] = std::move(buffer_[c]);
    if (inserted) {
        std::vector<TFieldValue> key;
        // Recording the key lets IsInsertedRow recognise this row later.
        for (int column : resolver_->KeyColumns) key.push_back(row[static_cast<std::size_t>(column)]);
        insertedKeys_.push_back(std::move(key));
    }
    EndEdit();
    DataEvent(deUpdateState);
    if (self.Gone()) return;
    DataEvent(deRecordChange);
    RaiseEvent(AfterPost);
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    const TWeakRef<TDataSet> self(this);
    RaiseEvent(BeforeCancel);
    if (self.Gone() || (state_ != dsEdit && state_ != dsInsert)) return;
    const bool inserted = state_ == dsInsert;
    if (inserted) {
        RemoveRow(editRow_);
        // When the removed row was the last one, the position falls back to the new last row, or
        // -1 when none remain.
        if (current_ >= fetched_ && !HasRow(current_)) current_ = fetched_ - 1;
        eof_ = bof_ = current_ < 0;
    }
    EndEdit();
    DataEvent(deUpdateState);
    if (self.Gone()) return;
    // Removing an inserted row changes the row set; cancelling an edit only restores one record.
    DataEvent(inserted ? deDataSetChange : deRecordChange);
    RaiseEvent(AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting a record still being inserted just discards it.
    if (state_ == dsInsert) return Cancel();
    const TWeakRef<TDataSet> self(this);
    // Any edit in progress is dropped before the record is deleted.
    Cancel();
    if (self.Gone()) return;
    CheckCanModify();
    if (current_ < 0) throw EDatabaseError(Described("Cannot perform this operation on an empty dataset"));
    RaiseEvent(BeforeDelete);
    if (self.Gone()) return;
    CheckCanModify();
    if (current_ < 0) return;
    // The exact-column flags go along, so columns read inexactly play no part in finding the row.
    if (!resolver_->Delete(Row(current_), ExactColumns(current_))) throw EDatabaseError(Described(kChangedByOther));
    RemoveRow(current_);
    // The next record takes the place; after the last one, the one before.
    if (!HasRow(current_)) current_ = fetched_ - 1;
    // eof_ is set only when no rows remain; bof_ also when the first row is current.
    eof_ = current_ < 0;
    bof_ = current_ <= 0;
    DataEvent(deDataSetChange);
    if (self.Gone()) return;
    RaiseEvent(AfterDelete);
}

void TDataSet::Refresh() {
    CheckActive();
    const TWeakRef<TDataSet> self(this);
    Cancel();
    if (self.Gone() || !Active()) return;
    // The position and the column count are kept to check and restore after reopening.
    const int wanted = current_;
    const std::size_t columns = columns_;
    try {
        // The resolver was opened on the cursor, so it goes first.
        resolver_.reset();
        cursor_.reset();
        values_.clear();
        inexact_.clear();
        insertedKeys_.clear();
        fetched_ = 0;
        StartCursor();
        // Fields keep their column numbers, so a different column count cannot be accepted.
        if (columns_ != columns) throw EDatabaseError(Described("The columns changed since the dataset was opened"));
    } catch (...) {
        // On any failure the dataset is closed and listeners are told before the error goes on.
        CloseQuietly();
        DataEvent(deDataSetChange);
        throw;
    }
    // HasRow is asked about the old position before current_ is clamped to the rows held: wanted 5
    // with 3 rows gives 2.
    HasRow(std::max(wanted, 0));
    current_ = std::min(wanted, fetched_ - 1);
    eof_ = current_ < 0;
    bof_ = current_ <= 0;
    DataEvent(deDataSetChange);
}

// ---- Values set by the fields -------------------------------------------------------------------

void TDataSet::PutBuffer(int column, TFieldValue value) {
    // Marking the column changed makes Validate, WriteBack and Post use the buffered value instead
    // of the row's.
    buffer_[static_cast<std::size_t>(column)] = std::move(value);
    changed_[static_cast<std::size_t>(column)] = true;
}

}  // namespace vcl
