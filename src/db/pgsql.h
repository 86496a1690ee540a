// PostgreSQL beneath the datasets, through libpq: the connection a TDatabase holds when its
// name is a connection string, its prepared statements and the server-side cursor a
// dataset reads from.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.h"
#include "db/dbtables.h"

struct pg_conn;
struct pg_result;

namespace vcl {

// An error the PostgreSQL server (or libpq on its way there) reported: the server's message
// (Windows-1252) and its five-character SQLSTATE ("42P01", "23505", "08006" for a lost
// connection, "08001" when no connection could be made). ErrorCode is 0: it is SQLite's.
class EPGEngineError : public EDBEngineError {
public:
    EPGEngineError(const std::string& message, std::string sqlState)
        : EDBEngineError(0, message), sqlState_(std::move(sqlState)) {}
    const std::string& SQLState() const noexcept { return sqlState_; }

private:
    std::string sqlState_;
};

// True when a database name is meant for PostgreSQL: a URI ("postgresql://...",
// "postgres://...") or a key=value connection string ("host=... dbname=..."). Anything else
// is a SQLite file path or ":memory:".
bool IsPostgreSQLName(std::string_view databaseName) noexcept;

// The field classes PostgreSQL's column types make, as rows a reader can quote.
std::vector<TFieldTypeMapping> PgFieldTypeMappings();

class TPgCursor;

// One session with the server. Text goes as UTF-8 on the wire and is Windows-1252 here.
//
// Datasets read through cursors declared WITHOUT HOLD, which live only inside a
// transaction. When a dataset opens outside the application's own transaction, the
// connection begins a reading transaction for it and commits it when the last such cursor
// closes. Any other command (ExecSQL, a statement, StartTransaction's neighbours Commit and
// Rollback) first ends that reading transaction: the open cursors read their remaining rows
// to the client, so the datasets go on as before and the command runs in autocommit as the
// application expects. StartTransaction adopts a reading transaction instead.
class TPgConnection {
public:
    // Connects; EPGEngineError with libpq's message when no connection can be made.
    explicit TPgConnection(const std::string& connectionString);
    ~TPgConnection();
    TPgConnection(const TPgConnection&) = delete;
    TPgConnection& operator=(const TPgConnection&) = delete;

    void ExecSQL(std::string_view sql);
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const noexcept;
    long long LastInsertRowId() noexcept;
    int RowsAffected() const noexcept { return rowsAffected_; }

    // ---- For the statements and cursors of this connection ----
    struct TPGconnDeleter {
        void operator()(pg_conn* conn) const noexcept;
    };
    struct TResultDeleter {
        void operator()(pg_result* result) const noexcept;
    };
    using TResult = std::unique_ptr<pg_result, TResultDeleter>;

    pg_conn* Conn() const noexcept { return conn_.get(); }
    // False once the server has gone (its socket closed or broken).
    bool Alive() const noexcept;
    // Runs UTF-8 SQL text; raises on any error.
    TResult Exec(const std::string& utf8);
    // Raises the error a result (or, without one, the connection) reports.
    [[noreturn]] void RaiseError(const pg_result* result) const;
    // Checks a result: raises unless it is one of the successful kinds.
    TResult Checked(TResult result) const;
    // Ends a reading transaction before a command that is no cursor's (see above).
    void BeforeCommand();
    void SetRowsAffected(const pg_result* result) noexcept;
    void ForgetTableDescriptions() noexcept {
        autoIncColumns_.clear();
        tableInfos_.clear();
    }
    // The column numbers (from 1) of a table's serial and identity columns, asked of the
    // catalog once per table.
    const std::vector<int>& AutoIncColumns(unsigned tableOid);
    // A table's columns as writing back needs them, asked of the catalogue once per table
    // (until a command may have changed the tables).
    struct TTableColumn {
        int Number = 0;
        std::string QuotedName;  // UTF-8
        bool Required = false;   // NOT NULL without a default, an identity or a generated value
        int KeyPart = 0;         // from 1 within the primary key; 0 outside it
    };
    struct TTableInfo {
        std::string QuotedName;  // schema-qualified, UTF-8
        std::vector<TTableColumn> Columns;
    };
    const TTableInfo& TableInfo(unsigned tableOid);

    // Runs several single statements in one round trip (libpq's pipeline mode); raises the
    // first error.
    std::vector<TResult> Pipeline(const std::vector<std::string>& statements);

    // Cursor bookkeeping. A new cursor needs a transaction: true when the caller is to
    // begin one for it (the reading transaction), false when one is open already.
    bool BeginCursorTransaction();
    // Rolls back a reading transaction that no cursor uses (its cursor failed to open).
    void AbandonReadTransaction() noexcept;
    void BeginCursor(TPgCursor* cursor);
    void EndCursor(TPgCursor* cursor) noexcept;
    int NextId() noexcept { return ++lastId_; }

private:
    void DrainCursors() noexcept;
    void EndTransactionCommand(const char* command);

    std::unique_ptr<pg_conn, TPGconnDeleter> conn_;
    std::vector<TPgCursor*> cursors_;  // cursors open on the server
    bool readTransaction_ = false;     // the transaction open now is the cursors' own
    int rowsAffected_ = 0;
    int lastId_ = 0;
    std::vector<std::pair<unsigned, std::vector<int>>> autoIncColumns_;
    std::vector<std::pair<unsigned, TTableInfo>> tableInfos_;
};

// A prepared statement on the server ("?" and "?NNN" become "$n"; "$n" may be written
// directly). What TSQLStatement does on a PostgreSQL database.
class TPgStatement {
public:
    TPgStatement(std::shared_ptr<TPgConnection> connection, std::string_view sql);
    ~TPgStatement();
    TPgStatement(const TPgStatement&) = delete;
    TPgStatement& operator=(const TPgStatement&) = delete;

    void BindNull(int index);
    void BindInteger(int index, long long value);
    void BindFloat(int index, double value);
    void BindText(int index, std::string_view text);
    void BindBlob(int index, std::string_view bytes);

    bool Step();
    void Reset() noexcept;
    void ExecSQL();
    int ColumnCount() const noexcept { return columns_; }
    TFieldValue Column(int index) const;

private:
    struct TParameter {
        bool null = true;
        bool binary = false;
        std::string value;
    };
    TParameter& Parameter(int index);
    TPgConnection& Connection() const;

    std::shared_ptr<TPgConnection> connection_;
    std::string name_;
    std::vector<TParameter> parameters_;
    std::vector<unsigned> columnTypes_;
    int columns_ = 0;
    TPgConnection::TResult result_;
    int row_ = -1;
};

// The rows of a SELECT, read through a server-side cursor in batches.
std::unique_ptr<TDataCursor> OpenPgCursor(std::shared_ptr<TPgConnection> connection, std::string_view sql);

// Where the rows of a cursor on this connection are written (the one table its columns come
// from, its primary key from the catalogue), or false with the reason they cannot be. Sets
// the columns' Required, lengths and ranges as the catalogue has them.
bool PgTableTarget(TPgConnection& connection, TDataCursor& cursor, TTableTarget& target, std::string& reason);

// "?" and "?NNN" placeholders as "$n", outside quotes and comments. Exposed for the tests.
std::string PgPlaceholders(std::string_view sql);

}  // namespace vcl
