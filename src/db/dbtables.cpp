// The database connection (SQLite here, PostgreSQL in pgsql.cpp), prepared statements,
// and the datasets that read from it.

#include "db/dbtables.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>

#include "db/pgsql.h"

namespace vcl {

namespace {

// True when every byte is below 0x80. Such text reads the same in UTF-8 and Windows-1252, so
// callers skip the conversion. Empty text counts as plain.
bool IsPlainAscii(std::string_view text) noexcept {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// SQLite speaks UTF-8; the package Windows-1252. Plain ASCII, the common case, is copied.
std::string TextFromSQLite(std::string_view utf8) {
    if (IsPlainAscii(utf8)) return std::string(utf8);
    return Utf8ToWin1252(utf8);
}

// The alias under which a table without a declared key reads its rowid (a hidden column).
constexpr std::string_view kRowIdAlias = "spaltwerk_rowid";

// The message is the engine's text converted to Windows-1252, or the sqlite3_errstr text for the
// code when no message is given. A non-empty context goes in front: with context "Cannot open
// database 'a.db'" the text becomes that, then ": ", then the engine's text. The code travels in
// the EDBEngineError so that Run can test it.
[[noreturn]] void RaiseEngineError(int code, const char* message, std::string_view context = {}) {
    std::string text = message != nullptr ? Utf8ToWin1252(message) : std::string(sqlite3_errstr(code));
    if (!context.empty()) text = std::string(context) + ": " + text;
    throw EDBEngineError(code, text);
}

// sqlite3_errmsg reports the latest failing call on the connection, so this must be called before
// any other call on db.
[[noreturn]] void RaiseEngineError(sqlite3* db, int code) { RaiseEngineError(code, sqlite3_errmsg(db)); }

// Reads the column once, as the value the statement holds: one call into the connection
// instead of one for the type and more for the content. The value belongs to the
// statement's current row and is read at once, on the thread that steps it. False when
// the value could not be held exactly (text with characters Windows-1252 lacks).
bool ReadColumn(sqlite3_stmt* stmt, int column, TFieldValue& value) {
    sqlite3_value* cell = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(cell)) {
        case SQLITE_INTEGER:
            value = static_cast<long long>(sqlite3_value_int64(cell));
            break;
        case SQLITE_FLOAT:
            value = sqlite3_value_double(cell);
            break;
        // Non-ASCII text is converted to Windows-1252 and back again. When the round trip differs
        // from the original bytes, a character was lost, and the function returns false. The value
        // still holds the converted text.
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(cell));
            const std::string_view utf8(text, static_cast<std::size_t>(sqlite3_value_bytes(cell)));
            if (IsPlainAscii(utf8)) {
                value.emplace<std::string>(utf8);
                break;
            }
            std::string converted = Utf8ToWin1252(utf8);
            const bool exact = Win1252ToUtf8(converted) == utf8;
            value = std::move(converted);
            return exact;
        }
        case SQLITE_BLOB: {
            const void* data = sqlite3_value_blob(cell);
            const int bytes = sqlite3_value_bytes(cell);
            // A zero-length blob can give a null data pointer. The byte-count guard keeps the
            // string from being built from it, so empty blobs become an empty TBlobData.
            value = TBlobData{bytes > 0 ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(bytes))
                                        : std::string()};
            break;
        }
        // SQLITE_NULL and any other type end up here as Null.
        default:
            value = Null;
            break;
    }
    return true;
}

// True when nothing but blanks and ';' is left.
bool OnlySeparators(const char* tail) {
    // Bytes 32 and below count as blanks, and a null tail counts as empty. " ;\n;" gives true; ";
    // --x" gives false because '-' is neither a blank nor ';'.
    for (; tail != nullptr && *tail != '\0'; ++tail)
        if (*tail != ';' && static_cast<unsigned char>(*tail) > 32) return false;
    return true;
}

// Deleter for TStmtPtr, so a prepared statement is finalized on every way out, including the
// throws in PrepareOne.
struct TStmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using TStmtPtr = std::unique_ptr<sqlite3_stmt, TStmtFinalizer>;

// Prepares exactly one statement from Windows-1252 text.
TStmtPtr PrepareOne(sqlite3* db, std::string_view sql) {
    // SQLite would stop reading at a zero byte and drop the rest of the text without notice, so
    // such text is refused here.
    const std::string utf8 = Win1252ToUtf8(sql);
    if (utf8.find('\0') != std::string::npos) throw EDatabaseError("The SQL text holds a zero byte");
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // The length counts the terminating zero byte, as SQLite allows. tail points into utf8, which
    // lives until this function returns.
    const int rc = sqlite3_prepare_v2(db, utf8.c_str(), static_cast<int>(utf8.size()) + 1, &raw, &tail);
    // Ownership is taken before the checks, so any throw below finalizes the statement.
    TStmtPtr stmt(raw);
    if (rc != SQLITE_OK) RaiseEngineError(db, rc);
    // Empty text, or text with only comments, prepares to no statement with SQLITE_OK, for example
    // "-- note".
    if (stmt == nullptr) throw EDatabaseError("No SQL statement available");
    if (!OnlySeparators(tail)) {
        // Comments alone prepare to nothing; anything else is a second statement.
        sqlite3_stmt* next = nullptr;
        // The remainder is prepared only to learn whether it holds a statement; second finalizes
        // it at once. A remainder that fails to prepare is refused like a second statement.
        const int nextRc = sqlite3_prepare_v2(db, tail, -1, &next, nullptr);
        const TStmtPtr second(next);
        if (nextRc != SQLITE_OK || second != nullptr)
            throw EDatabaseError("Only one SQL statement can be prepared at a time");
    }
    return stmt;
}

// The rows of a prepared SELECT. The first row is read when the cursor is made, so that
// columns without a declared type can take their field class from its values.
class TSQLiteCursor : public TDataCursor {
public:
    // The statement is stepped once before the columns are described, because Describe reads the
    // buffered first row while pending_ is set. A statement with no result columns, such as an
    // UPDATE, is refused before it runs.
    TSQLiteCursor(sqlite3* db, std::string_view sql) : db_(db), stmt_(PrepareOne(db, sql)) {
        const int columns = sqlite3_column_count(stmt_.get());
        if (columns == 0) throw EDatabaseError("The SQL statement returns no rows");
        Step();
        pending_ = !done_;
        FieldDefs.reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) FieldDefs.push_back(Describe(i));
    }

    // Steps unless the constructor's row is still waiting, then reads as many columns as row
    // holds. Each column read inexactly adds its index to Inexact, so over many rows one index can
    // appear several times. Once done_ is set, Step returns at once, and every later call returns
    // false without touching the engine.
    bool Fetch(std::span<TFieldValue> row) override {
        if (!pending_) Step();
        pending_ = false;
        if (done_) return false;
        for (std::size_t i = 0; i < row.size(); ++i)
            if (!ReadColumn(stmt_.get(), static_cast<int>(i), row[i])) Inexact.push_back(static_cast<int>(i));
        return true;
    }

    // Where a result column comes from; empty names for a computed one.
    struct TOrigin {
        std::string Database, Table, Column;
    };
    // sqlite3_column_origin_name and its siblings give null for expressions. The lambda maps null
    // to empty, which is how SQLiteTarget recognises a computed column.
    TOrigin Origin(int column) const {
        auto text = [](const char* s) { return s != nullptr ? TextFromSQLite(s) : std::string(); };
        return TOrigin{text(sqlite3_column_database_name(stmt_.get(), column)),
                       text(sqlite3_column_table_name(stmt_.get(), column)),
                       text(sqlite3_column_origin_name(stmt_.get(), column))};
    }

private:
    // After SQLITE_DONE the statement is reset and done_ stays set, so later calls never step
    // again. A failure is kept with its message and raised now and on every later call.
    void Step() {
        if (done_) return;
        if (failure_ != SQLITE_OK) RaiseEngineError(failure_, failureMessage_.c_str());
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) return;
        if (rc == SQLITE_DONE) {
            done_ = true;
            sqlite3_reset(stmt_.get());  // lets go of the read lock
            return;
        }
        // Stepping on after an error could start the rows over; every later read fails alike.
        failure_ = rc;
        // The message is copied here because sqlite3_errmsg changes with the next call on the
        // connection.
        failureMessage_ = sqlite3_errmsg(db_);
        RaiseEngineError(failure_, failureMessage_.c_str());
    }

    // The declared type decides the field class. When it gives ftUnknown, as for expressions, the
    // buffered first row's value decides instead; with no rows, a default TFieldValue does. An
    // integer column is marked ftAutoInc when its table declares it AUTOINCREMENT.
    TFieldDef Describe(int column) const {
        const char* declared = sqlite3_column_decltype(stmt_.get(), column);
        TFieldDef def = FieldDefForDeclaredType(declared != nullptr ? declared : "");
        if (def.DataType == ftUnknown) {
            TFieldValue first;
            if (pending_) ReadColumn(stmt_.get(), column, first);
            def = FieldDefForValue(first);
        } else if (def.DataType == ftInteger && IsAutoIncrement(column)) {
            def.DataType = ftAutoInc;
        }
        const char* name = sqlite3_column_name(stmt_.get(), column);
        if (name == nullptr) throw EDatabaseError("Out of memory reading the column names");
        def.Name = TextFromSQLite(name);
        // The alias added by TTable::SelectSQL is found by name, so any column with that name is
        // hidden.
        def.Hidden = def.Name == kRowIdAlias;
        // Only a declared type with a parenthesis, such as VARCHAR(20), copies Size into
        // MaxLength. A bare TEXT leaves MaxLength as FieldDefForDeclaredType set it.
        if (def.DataType == ftString && declared != nullptr && std::string_view(declared).find('(') != std::string_view::npos)
            def.MaxLength = def.Size;  // a declared length: a longer text is refused
        return def;
    }

    // Computed columns have no table or origin name and are never auto-increment. A failing
    // metadata lookup also gives false. A null database name lets SQLite search every attached
    // database.
    bool IsAutoIncrement(int column) const {
        const char* database = sqlite3_column_database_name(stmt_.get(), column);
        const char* table = sqlite3_column_table_name(stmt_.get(), column);
        const char* origin = sqlite3_column_origin_name(stmt_.get(), column);
        if (table == nullptr || origin == nullptr) return false;
        int autoIncrement = 0;
        return sqlite3_table_column_metadata(db_, database, table, origin, nullptr, nullptr, nullptr, nullptr,
                                             &autoIncrement) == SQLITE_OK &&
               autoIncrement != 0;
    }

    sqlite3* db_;
    TStmtPtr stmt_;
    // Set while the row stepped in the constructor waits for the first Fetch.
    bool pending_ = false;
    // Set once SQLITE_DONE is seen and never cleared, since the cursor is not rewound.
    bool done_ = false;
    // Stays SQLITE_OK until a step fails. After that it holds the code that is raised again on
    // each Step.
    int failure_ = SQLITE_OK;
    std::string failureMessage_;
};

// Equal names, the letters a to z compared regardless of case (as SQLite compares names).
bool SameName(std::string_view a, std::string_view b) noexcept { return UpperCase(a) == UpperCase(b); }

// The three names under which SQLite reads the rowid of an ordinary table. They are compared
// regardless of case, so "ROWID" and "Oid" match too.
bool IsRowIdName(std::string_view name) noexcept {
    return SameName(name, "rowid") || SameName(name, "oid") || SameName(name, "_rowid_");
}

// A column of a table as SQLite describes it.
struct TTableColumn {
    std::string Name;
    bool NotNull = false;
    // Whether the column has a DEFAULT clause, so an insert may leave it out.
    bool HasDefault = false;
    int KeyPart = 0;  // from 1 within the primary key; 0 outside it
    // The declared type as written, such as "INTEGER" or "varchar(20)".
    std::string Type;
};

// The table is bound as the first argument and the schema as the second, both as UTF-8 copies.
// "notnull" is quoted because NOTNULL is an SQL keyword. An unknown table yields no rows, so the
// result is empty rather than an error. Columns come back in table order.
std::vector<TTableColumn> TableColumns(sqlite3* db, const std::string& database, const std::string& table) {
    TStmtPtr info = PrepareOne(db, "SELECT name, \"notnull\", dflt_value IS NOT NULL, pk, type FROM pragma_table_info(?1, ?2)");
    const std::string utf8Table = Win1252ToUtf8(table), utf8Database = Win1252ToUtf8(database);
    sqlite3_bind_text(info.get(), 1, utf8Table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(info.get(), 2, utf8Database.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<TTableColumn> columns;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        auto text = [&](int i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), i));
            return t != nullptr ? TextFromSQLite(t) : std::string();
        };
        columns.push_back(TTableColumn{text(0), sqlite3_column_int(info.get(), 1) != 0,
                                       sqlite3_column_int(info.get(), 2) != 0, sqlite3_column_int(info.get(), 3), text(4)});
    }
    // Anything other than SQLITE_DONE ended the loop early and is raised with the connection's
    // message.
    if (rc != SQLITE_DONE) RaiseEngineError(db, rc);
    return columns;
}

// Where the rows of a SQLite cursor are written, or false with the reason they cannot be.
bool SQLiteTarget(sqlite3* db, TSQLiteCursor& cursor, TTableTarget& target, std::string& reason) {
    // A reference: the second loop sets Required on the cursor's own field definitions.
    std::vector<TFieldDef>& defs = cursor.FieldDefs;
    std::string database, table;
    std::vector<std::string> names(defs.size());
    // Position of the column that holds the rowid, or -1 while none has been seen.
    int rowId = -1;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // The hidden alias column is written back under the plain name rowid and is not traced to
        // an origin.
        if (defs[i].Hidden) {
            rowId = static_cast<int>(i);
            names[i] = "rowid";
            continue;
        }
        const TSQLiteCursor::TOrigin origin = cursor.Origin(static_cast<int>(i));
        if (origin.Column.empty()) {
            reason = "the column '" + defs[i].Name + "' is computed, not read from a table";
            return false;
        }
        // The first traced column fixes the database and table, and each later one must match
        // both. A join of two tables stops here.
        if (table.empty()) {
            database = origin.Database;
            table = origin.Table;
        } else if (!SameName(origin.Table, table) || origin.Database != database) {
            reason = "the rows come from more than one table";
            return false;
        }
        // The same source column read twice, as in "SELECT a, a AS b FROM t", would be named twice
        // in the SET and INSERT lists built from names.
        for (std::size_t j = 0; j < i; ++j)
            if (SameName(names[j], origin.Column)) {
                reason = "the column '" + origin.Column + "' is read twice";
                return false;
            }
        names[i] = origin.Column;
    }
    const std::vector<TTableColumn> columns = TableColumns(db, database, table);
    // Key parts are sorted by their place in the primary key, so PRIMARY KEY (b, a) puts b before
    // a in target.Key.
    std::vector<const TTableColumn*> key;
    for (const TTableColumn& c : columns)
        if (c.KeyPart > 0) key.push_back(&c);
    std::sort(key.begin(), key.end(), [](const TTableColumn* a, const TTableColumn* b) { return a->KeyPart < b->KeyPart; });
    // A single key column declared exactly INTEGER is SQLite's alias for the rowid and is filled
    // in when left out. A column declared INT does not count.
    const bool rowIdAlias = key.size() == 1 && SameName(key[0]->Type, "INTEGER");
    for (std::size_t i = 0; i < defs.size(); ++i) {
        if (defs[i].Hidden) continue;
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const TTableColumn& c) { return SameName(c.Name, names[i]); });
        if (it == columns.end()) {
            // A column missing from the table's column list but named like the rowid is the rowid
            // read explicitly. It becomes the key only when the table has no primary key. The
            // hidden alias found in the first loop, or an earlier such column, takes precedence.
            if (IsRowIdName(names[i]) && rowId < 0) rowId = static_cast<int>(i);  // "SELECT rowid, ..."
            continue;
        }
        // A NOT NULL column without a default must be given on insert. "name TEXT NOT NULL" is
        // required; "n INTEGER NOT NULL DEFAULT 0" and an INTEGER primary key are not.
        defs[i].Required = it->NotNull && !it->HasDefault && !(rowIdAlias && it->KeyPart == 1);
    }
    // Every key column must be among those read. Key holds their positions in the result: a key
    // column id read third gives Key = {2}.
    for (const TTableColumn* part : key) {
        const auto it = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, part->Name); });
        if (it == names.end()) {
            reason = "the key column '" + part->Name + "' of table '" + table + "' is not among the columns read";
            return false;
        }
        target.Key.push_back(static_cast<int>(it - names.begin()));
    }
    // Without a declared primary key, the rowid is the key, whether it came from the hidden alias
    // or an explicit rowid column.
    if (key.empty()) {
        if (rowId < 0) {
            reason = "the table '" + table + "' has no primary key, and its rowid is not among the columns read";
            return false;
        }
        target.Key.push_back(rowId);
    }
    // The table is schema-qualified, as in "main"."t". A name equal to rowid stays unquoted, and
    // every other column is quoted.
    target.Table = QuoteIdentifier(database) + "." + QuoteIdentifier(table);
    for (const std::string& name : names) target.Columns.push_back(name == "rowid" ? name : QuoteIdentifier(name));
    return true;
}

// Whether a table reads its rowid as a hidden key: a table (not a view) without a declared
// primary key.
bool NeedsRowId(sqlite3* db, const std::string& table) {
    // The metadata lookup for "rowid" fails for anything without a rowid, as the comment below
    // lists. A table with any declared key column, including an INTEGER PRIMARY KEY, counts pk > 0
    // and gets no alias.
    const std::string utf8 = Win1252ToUtf8(table);
    if (sqlite3_table_column_metadata(db, nullptr, utf8.c_str(), "rowid", nullptr, nullptr, nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        return false;  // a view, a table WITHOUT ROWID, or none at all
    TStmtPtr info = PrepareOne(db, "SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0");
    sqlite3_bind_text(info.get(), 1, utf8.c_str(), -1, SQLITE_TRANSIENT);
    // A failing step or a missing row gives false, so no alias is added.
    return sqlite3_step(info.get()) == SQLITE_ROW && sqlite3_column_int(info.get(), 0) == 0;
}

// ---- The resolver over one table ------------------------------------------------------------

class TTableResolver : public TDataResolver {
public:
    // The key positions are published in KeyColumns, so callers can see which columns identify a
    // row.
    TTableResolver(TDatabase& database, TTableTarget target) : database_(database), target_(std::move(target)) {
        KeyColumns = target_.Key;
    }

    // Parameters follow the order in which Sql and Where build the text. With key {0} and changed
    // {1, 3}, ?1 is row[1], ?2 is row[3], ?3 is original[0], ?4 is original[1] and ?5 is
    // original[3]. The result is false when no row matched the original values.
    bool Modify(std::span<const TFieldValue> original, std::span<const TFieldValue> row, const TColumnSet& changed) override {
        TSQLStatement& statement = Statement(kUpdate, changed);
        int parameter = 1;
        for (std::size_t c = 0; c < changed.size(); ++c)
            if (changed[c]) statement.Bind(parameter++, row[c]);
        BindWhere(statement, parameter, original, changed);
        return Run([&] {
            statement.ExecSQL();
            // RowsAffected reports the last statement on the connection, so it is read right after
            // ExecSQL, inside the lambda that Run may call twice.
            return database_.RowsAffected() > 0;
        });
    }

    // Only the given columns are named, so the others take their defaults. RETURNING then hands
    // back the stored row, generated rowid and defaults included. With nothing given, the
    // statement uses DEFAULT VALUES.
    void Insert(std::span<TFieldValue> row, const TColumnSet& given) override {
        TSQLStatement& statement = Statement(kInsert, given);
        int parameter = 1;
        for (std::size_t c = 0; c < given.size(); ++c)
            if (given[c]) statement.Bind(parameter++, row[c]);
        Run([&] {
            if (!statement.Step()) throw EDatabaseError("The database returned no row for the record inserted");
            return true;
        });
        // RETURNING lists target_.Columns in order, so result column c maps to row[c]. Reset comes
        // after the reads, because Column reads the current row.
        for (std::size_t c = 0; c < row.size(); ++c) row[c] = statement.Column(static_cast<int>(c));
        statement.Reset();
    }

    // Only WHERE values are bound: the key first, then the compared non-key columns. The result is
    // false when nothing matched.
    bool Delete(std::span<const TFieldValue> original, const TColumnSet& compared) override {
        TSQLStatement& statement = Statement(kDelete, compared);
        int parameter = 1;
        BindWhere(statement, parameter, original, compared);
        return Run([&] {
            statement.ExecSQL();
            return database_.RowsAffected() > 0;
        });
    }

private:
    enum TKind { kUpdate, kInsert, kDelete };

    // Key columns already appear in Where with plain equality, so this lets them be skipped among
    // the named columns.
    bool IsKey(std::size_t column) const {
        return std::find(target_.Key.begin(), target_.Key.end(), static_cast<int>(column)) != target_.Key.end();
    }

    // The key's and the named columns' original values, in the order Where names them.
    void BindWhere(TSQLStatement& statement, int& parameter, std::span<const TFieldValue> original, const TColumnSet& named) {
        // parameter is advanced past the last value bound, for the caller's use.
        for (int k : target_.Key) statement.Bind(parameter++, original[static_cast<std::size_t>(k)]);
        for (std::size_t c = 0; c < named.size(); ++c)
            if (named[c] && !IsKey(c)) statement.Bind(parameter++, original[c]);
    }

    // With key {0} and named {0, 2}, the clause reads " WHERE " followed by the first column, " =
    // ?", " AND ", the third column, target_.SameAs and "?".
    std::string Where(const TColumnSet& named) const {
        // The key by plain equality (a key is never null, and the server finds the row by
        // its index); the other columns null-safe.
        std::string sql = " WHERE ";
        bool first = true;
        auto add = [&](std::size_t c, const std::string& same) {
            sql += (first ? "" : " AND ") + target_.Columns[c] + same + "?";
            first = false;
        };
        for (int k : target_.Key) add(static_cast<std::size_t>(k), " = ");
        for (std::size_t c = 0; c < named.size(); ++c)
            if (named[c] && !IsKey(c)) add(c, target_.SameAs);
        return sql;
    }

    // list joins the chosen columns with each suffix: columns a and c with " = ?" give a = ?, c =
    // ?.
    std::string Sql(TKind kind, const TColumnSet& columns) const {
        std::string sql;
        auto list = [&](const char* each) {
            std::string text;
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (columns[c]) text += (text.empty() ? "" : ", ") + target_.Columns[c] + each;
            return text;
        };
        switch (kind) {
            case kUpdate: return "UPDATE " + target_.Table + " SET " + list(" = ?") + Where(columns);
            case kDelete: return "DELETE FROM " + target_.Table + Where(columns);
            case kInsert: {
                const std::string names = list("");
                std::string values;
                for (std::size_t c = 0; c < columns.size(); ++c)
                    if (columns[c]) values += values.empty() ? "?" : ", ?";
                // With columns a, b, c and a, c given, the text is INSERT INTO t (a, c) VALUES (?,
                // ?) RETURNING a, b, c.
                sql = "INSERT INTO " + target_.Table + (names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + values + ")");
                std::string all;
                for (const std::string& name : target_.Columns) all += (all.empty() ? "" : ", ") + name;
                return sql + " RETURNING " + all;
            }
        }
        // Not reached for the three kinds; it keeps every path returning a value.
        return sql;
    }

    // Runs a write. On SQLite a cursor still reading holds a snapshot of the database; when
    // someone else wrote since, the write cannot go ahead until the cursor has read its
    // remaining rows: it does, and the write is tried once more.
    bool Run(const std::function<bool()>& write) {
        // Only SQLITE_BUSY_SNAPSHOT, and only when ReadRemainingRows is set, earns the retry. A
        // failure on the second try propagates. sqlite3_reset keeps the bindings, so the same
        // lambda can run again unchanged.
        try {
            return write();
        } catch (const EDBEngineError& e) {
            if (e.ErrorCode() != SQLITE_BUSY_SNAPSHOT || !ReadRemainingRows) throw;
        }
        ReadRemainingRows();
        return write();
    }

    // Statements are cached by kind and by column set, so repeated edits of the same columns reuse
    // one prepared statement. The first use of a set prepares it, and the preparation may throw.
    // References stay valid because std::map nodes do not move.
    TSQLStatement& Statement(TKind kind, const TColumnSet& columns) {
        auto& statements = statements_[kind];
        auto it = statements.find(columns);
        if (it == statements.end()) it = statements.emplace(columns, TSQLStatement(database_, Sql(kind, columns))).first;
        return it->second;
    }

    TDatabase& database_;
    TTableTarget target_;
    // Indexed by TKind.
    std::map<TColumnSet, TSQLStatement> statements_[3];  // by kind, then by the columns named
};

}  // namespace

std::unique_ptr<TDataResolver> MakeTableResolver(TDatabase& database, TTableTarget target) {
    return std::make_unique<TTableResolver>(database, std::move(target));
}

// Each '"' inside is doubled and the whole name is wrapped in double quotes, so my"col becomes
// "my""col". A zero byte would end the name for SQLite, so it is refused.
std::string QuoteIdentifier(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) throw EDatabaseError("A name may not hold a zero byte");
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// ---- TDatabase ------------------------------------------------------------------------------

void TDatabase::TCloser::operator()(sqlite3* db) const noexcept {
    // Waits for statements still alive (a TSQLStatement kept too long) instead of failing.
    sqlite3_close_v2(db);
}

TDatabase::TDatabase(TComponent* owner) : TComponent(owner) {}

// Opens at once and throws if the connection fails.
TDatabase::TDatabase(TComponent* owner, std::string_view databaseName) : TComponent(owner) { Open(databaseName); }

// Both connections are released directly; unlike Close, this does not walk the datasets.
TDatabase::~TDatabase() {
    // Freed with delete, the datasets heard of it in the destroy path and closed while the
    // connection was still there.
    handle_.reset();
    pg_.reset();
}

// Closes any current connection first, so reopening even the same name closes its datasets.
void TDatabase::Open(std::string_view databaseName) {
    Close();
    databaseName_ = std::string(databaseName);
    Open();
}

// Returns at once when already connected. A PostgreSQL name opens a TPgConnection. Any other name
// opens a SQLite file through MapPath, created when missing, while ":memory:" is passed unchanged.
void TDatabase::Open() {
    if (Connected()) return;
    if (databaseName_.empty()) throw EDatabaseError("No database name to connect to");
    if (databaseName_.find('\0') != std::string::npos) throw EDatabaseError("A database name may not hold a zero byte");
    if (IsPostgreSQL()) {
        pg_ = std::make_shared<TPgConnection>(databaseName_);
        return;
    }
    const std::string path = databaseName_ == ":memory:" ? databaseName_ : MapPath(databaseName_).string();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // sqlite3_open_v2 can hand back a connection even when it fails, so it is owned before the
    // check and closed on the throw.
    std::unique_ptr<sqlite3, TCloser> db(raw);
    if (rc != SQLITE_OK)
        RaiseEngineError(rc, db != nullptr ? sqlite3_errmsg(db.get()) : nullptr,
                         "Cannot open database '" + databaseName_ + "'");
    // Extended result codes make SQLITE_BUSY_SNAPSHOT reach TTableResolver::Run instead of plain
    // SQLITE_BUSY.
    sqlite3_extended_result_codes(db.get(), 1);
    handle_ = std::move(db);
}

void TDatabase::Close() {
    // A copy: a dataset's event handlers may change the list.
    const std::vector<TDBDataSet*> dataSets = dataSets_;
    // Each dataset is closed only if it is still registered when its turn comes.
    for (TDBDataSet* dataSet : dataSets)
        if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) != dataSets_.end()) dataSet->Close();
    handle_.reset();
    pg_.reset();
}

bool TDatabase::IsPostgreSQL() const noexcept { return IsPostgreSQLName(databaseName_); }

// Opens the connection on first use.
sqlite3* TDatabase::Handle() {
    if (IsPostgreSQL()) throw EDatabaseError("The database is a PostgreSQL server, not a SQLite database");
    Open();
    return handle_.get();
}

std::shared_ptr<TPgConnection> TDatabase::PgConnection() {
    if (!IsPostgreSQL()) throw EDatabaseError("The database is a SQLite database, not a PostgreSQL server");
    Open();
    return pg_;
}

// Unlike PrepareOne, sqlite3_exec runs every statement in the text, so a script of several
// statements works here. The engine's message is copied before it is freed, and the extended code
// is taken from the connection.
void TDatabase::ExecSQL(std::string_view sql) {
    if (IsPostgreSQL()) return PgConnection()->ExecSQL(sql);
    sqlite3* db = Handle();
    const std::string utf8 = Win1252ToUtf8(sql);
    if (utf8.find('\0') != std::string::npos) throw EDatabaseError("The SQL text holds a zero byte");
    char* message = nullptr;
    const int rc = sqlite3_exec(db, utf8.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        RaiseEngineError(sqlite3_extended_errcode(db), text.c_str());
    }
}

void TDatabase::StartTransaction() {
    if (IsPostgreSQL()) return PgConnection()->StartTransaction();
    ExecSQL("BEGIN");
}

void TDatabase::Commit() {
    if (IsPostgreSQL()) return PgConnection()->Commit();
    ExecSQL("COMMIT");
}

void TDatabase::Rollback() {
    if (IsPostgreSQL())
        PgConnection()->Rollback();
    else
        ExecSQL("ROLLBACK");
    // The rows the datasets show may hold posts that are undone now: they read them again
    // (one in edit or insert keeps what its user is typing).
    const std::vector<TDBDataSet*> dataSets = dataSets_;
    // Only datasets still registered, browsing and modifiable are read again.
    for (TDBDataSet* dataSet : dataSets)
        if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) != dataSets_.end() && dataSet->State() == dsBrowse &&
            dataSet->CanModify())
            dataSet->Refresh();
}

// With SQLite, autocommit off means a transaction is open. No connection gives false.
bool TDatabase::InTransaction() const noexcept {
    if (pg_ != nullptr) return pg_->InTransaction();
    return handle_ != nullptr && sqlite3_get_autocommit(handle_.get()) == 0;
}

long long TDatabase::LastInsertRowId() const noexcept {
    if (pg_ != nullptr) return pg_->LastInsertRowId();
    // Gives 0 while no connection is open.
    return handle_ != nullptr ? sqlite3_last_insert_rowid(handle_.get()) : 0;
}

int TDatabase::RowsAffected() const noexcept {
    if (pg_ != nullptr) return pg_->RowsAffected();
    // sqlite3_changes counts only the rows of the most recent INSERT, UPDATE or DELETE, and gives
    // 0 while closed.
    return handle_ != nullptr ? sqlite3_changes(handle_.get()) : 0;
}

TDBDataSet* TDatabase::DataSets(int index) const {
    if (index < 0 || index >= DataSetCount())
        throw EListError("Dataset index out of range (" + IntToStr(index) + ")");
    return dataSets_[static_cast<std::size_t>(index)];
}

void TDatabase::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Compared as components: the dataset may be past its own destructor's body.
    if (operation == TOperation::opRemove)
        std::erase_if(dataSets_, [component](TDBDataSet* d) { return static_cast<TComponent*>(d) == component; });
}

// ---- TSQLStatement ----------------------------------------------------------------------------

void TSQLStatement::TFinalizer::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }

// Handle opens the connection if needed. Ownership passes from the TStmtPtr to this statement's
// own deleter type.
TSQLStatement::TSQLStatement(TDatabase& database, std::string_view sql) {
    if (database.IsPostgreSQL()) {
        pg_ = std::make_unique<TPgStatement>(database.PgConnection(), sql);
        return;
    }
    db_ = database.Handle();
    stmt_.reset(PrepareOne(db_, sql).release());
}

TSQLStatement::~TSQLStatement() = default;
TSQLStatement::TSQLStatement(TSQLStatement&& other) noexcept = default;
TSQLStatement& TSQLStatement::operator=(TSQLStatement&& other) noexcept = default;

// Any code other than SQLITE_OK is raised with the connection's message.
void TSQLStatement::Check(int result) const {
    if (result != SQLITE_OK) RaiseEngineError(db_, result);
}

void TSQLStatement::BindNull(int index) {
    if (pg_) return pg_->BindNull(index);
    Check(sqlite3_bind_null(stmt_.get(), index));
}

void TSQLStatement::BindInteger(int index, long long value) {
    if (pg_) return pg_->BindInteger(index, value);
    Check(sqlite3_bind_int64(stmt_.get(), index, static_cast<sqlite3_int64>(value)));
}

void TSQLStatement::BindFloat(int index, double value) {
    if (pg_) return pg_->BindFloat(index, value);
    Check(sqlite3_bind_double(stmt_.get(), index, value));
}

// The UTF-8 copy dies on return, so SQLITE_TRANSIENT has SQLite keep its own copy.
void TSQLStatement::BindText(int index, std::string_view text) {
    if (pg_) return pg_->BindText(index, text);
    const std::string utf8 = Win1252ToUtf8(text);
    Check(sqlite3_bind_text64(stmt_.get(), index, utf8.data(), utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void TSQLStatement::BindBlob(int index, std::string_view bytes) {
    if (pg_) return pg_->BindBlob(index, bytes);
    Check(sqlite3_bind_blob64(stmt_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

// Anything not integer, float, text or blob binds NULL, Null included.
void TSQLStatement::Bind(int index, const TFieldValue& value) {
    if (const auto* i = std::get_if<long long>(&value))
        BindInteger(index, *i);
    else if (const auto* d = std::get_if<double>(&value))
        BindFloat(index, *d);
    else if (const auto* s = std::get_if<std::string>(&value))
        BindText(index, *s);
    else if (const auto* b = std::get_if<TBlobData>(&value))
        BindBlob(index, b->Bytes);
    else
        BindNull(index);
}

// On an error the statement is reset before raising, so its next use starts over.
bool TSQLStatement::Step() {
    if (pg_) return pg_->Step();
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3_reset(stmt_.get());
    RaiseEngineError(db_, rc);
}

void TSQLStatement::Reset() {
    if (pg_) return pg_->Reset();
    sqlite3_reset(stmt_.get());
}

// Steps through and discards any rows, then resets, so the statement can run again with new
// bindings.
void TSQLStatement::ExecSQL() {
    if (pg_) return pg_->ExecSQL();
    while (Step()) {
    }
    Reset();
}

int TSQLStatement::ColumnCount() const noexcept {
    if (pg_) return pg_->ColumnCount();
    return sqlite3_column_count(stmt_.get());
}

// Unlike TSQLiteCursor::Fetch, an inexact text read is not reported here.
TFieldValue TSQLStatement::Column(int index) const {
    if (pg_) return pg_->Column(index);
    if (index < 0 || index >= ColumnCount()) throw EListError("Column index out of range (" + IntToStr(index) + ")");
    TFieldValue value;
    ReadColumn(stmt_.get(), index, value);
    return value;
}

// ---- TDBDataSet -------------------------------------------------------------------------------

TDBDataSet::TDBDataSet(TComponent* owner) : TDataSet(owner) {}

TDBDataSet::~TDBDataSet() { CloseQuietly(); }

// Allowed only while inactive. The dataset moves from the old database's list to the new one, and
// free notifications let each side hear when the other is destroyed.
void TDBDataSet::SetDatabase(TDatabase* database) {
    if (database == database_) return;
    CheckInactive();
    if (database_ != nullptr) {
        std::erase(database_->dataSets_, this);
        RemoveFreeNotification(database_);
    }
    database_ = database;
    if (database_ != nullptr) {
        database_->dataSets_.push_back(this);
        FreeNotification(database_);
    }
}

std::unique_ptr<TDataCursor> TDBDataSet::OpenCursor() {
    if (database_ == nullptr) throw EDatabaseError(Described("Missing database"));
    if (database_->IsPostgreSQL()) return OpenPgCursor(database_->PgConnection(), SelectSQL());
    // SelectSQL comes from TQuery or TTable. The cursor buffers its first row before returning.
    return std::make_unique<TSQLiteCursor>(database_->Handle(), SelectSQL());
}

// Returns null, with reason filled in, when the rows cannot be written back. A SQLite database
// needs the cursor made by OpenCursor, found through dynamic_cast.
std::unique_ptr<TDataResolver> TDBDataSet::OpenResolver(TDataCursor& cursor, std::string& reason) {
    TTableTarget target;
    auto* sqlite = dynamic_cast<TSQLiteCursor*>(&cursor);
    bool writable = false;
    if (database_ == nullptr)
        reason = "the dataset has no database";
    else if (database_->IsPostgreSQL())
        writable = PgTableTarget(*database_->PgConnection(), cursor, target, reason);
    else if (sqlite != nullptr)
        writable = SQLiteTarget(database_->Handle(), *sqlite, target, reason);
    else
        reason = "the rows do not come from the database's own cursor";
    if (!writable) return nullptr;
    return MakeTableResolver(*database_, std::move(target));
}

void TDBDataSet::Notification(TComponent* component, TOperation operation) {
    TDataSet::Notification(component, operation);
    if (operation == TOperation::opRemove && component == database_) {
        // The statement goes while the connection is still there.
        CloseQuietly();
        database_ = nullptr;
    }
}

// ---- TQuery, TTable -----------------------------------------------------------------------------

TQuery::TQuery(TComponent* owner) : TDBDataSet(owner) {}

TQuery::~TQuery() = default;

// Unchanged text is accepted even while the dataset is open.
void TQuery::SetSQL(std::string sql) {
    if (sql == sql_) return;
    CheckInactive();
    sql_ = std::move(sql);
}

// Runs through TDatabase::ExecSQL, so the text may hold several statements and reads no rows.
void TQuery::ExecSQL() {
    if (Database() == nullptr) throw EDatabaseError(Described("Missing database"));
    Database()->ExecSQL(sql_);
}

std::string TQuery::SelectSQL() const { return sql_; }

TTable::TTable(TComponent* owner) : TDBDataSet(owner) {}

TTable::~TTable() = default;

void TTable::SetTableName(std::string tableName) {
    if (tableName == tableName_) return;
    CheckInactive();
    tableName_ = std::move(tableName);
}

// For a SQLite table t without a declared key, the result is SELECT *, rowid AS spaltwerk_rowid
// FROM "t". The alias is added only for SQLite and only when a database is set.
std::string TTable::SelectSQL() const {
    if (tableName_.empty()) throw EDatabaseError(Described("Missing table name"));
    const std::string table = QuoteIdentifier(tableName_);
    if (Database() != nullptr && !Database()->IsPostgreSQL() && NeedsRowId(Database()->Handle(), tableName_))
        return "SELECT *, rowid AS " + std::string(kRowIdAlias) + " FROM " + table;
    return "SELECT * FROM " + table;
}

}  // namespace vcl
