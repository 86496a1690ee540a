// The PostgreSQL connection, its prepared statements and the server-side cursor under the
// datasets.

#include "db/pgsql.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>

namespace vcl {

namespace {

// ---- Column types ----------------------------------------------------------------------------

// How a column's text on the wire becomes a value.
enum class TPgValue { Integer, Boolean, Float, Decimal, Money, Bytes, Text, Moment, TextWithZone };

struct TPgTypeRule {
    unsigned Oid;
    std::string_view Name;
    TFieldType DataType;
    TPgValue Value;
};

// The server's built-in types by their fixed object ids; any other type reads as text.
constexpr TPgTypeRule kPgTypeRules[] = {
    {21, "smallint", ftSmallint, TPgValue::Integer},
    {23, "integer", ftInteger, TPgValue::Integer},
    {20, "bigint", ftInteger, TPgValue::Integer},  // the integer field holds 64 bits
    {26, "oid", ftInteger, TPgValue::Integer},
    {1700, "numeric(p,s)", ftBCD, TPgValue::Decimal},
    {790, "money", ftCurrency, TPgValue::Money},
    {700, "real", ftFloat, TPgValue::Float},
    {701, "double precision", ftFloat, TPgValue::Float},
    {16, "boolean", ftBoolean, TPgValue::Boolean},
    {1082, "date", ftDate, TPgValue::Moment},
    {1083, "time", ftTime, TPgValue::Text},
    {1266, "time with time zone", ftTime, TPgValue::TextWithZone},
    {1114, "timestamp", ftDateTime, TPgValue::Moment},
    {1184, "timestamp with time zone", ftDateTime, TPgValue::TextWithZone},
    {1042, "char(n)", ftString, TPgValue::Text},
    {1043, "varchar(n)", ftString, TPgValue::Text},
    {25, "text", ftString, TPgValue::Text},
    {19, "name", ftString, TPgValue::Text},
    {17, "bytea", ftBlob, TPgValue::Bytes},
};

constexpr unsigned kBpcharOid = 1042, kVarcharOid = 1043, kNameOid = 19, kNumericOid = 1700;

const TPgTypeRule* RuleFor(unsigned oid) noexcept {
    for (const TPgTypeRule& rule : kPgTypeRules)
        if (rule.Oid == oid) return &rule;
    return nullptr;
}

bool IsWholeNumberType(unsigned oid) noexcept { return oid == 20 || oid == 21 || oid == 23; }

// The field definition for a column's type and type modifier ("varchar(n)" keeps n + 4,
// "numeric(p,s)" keeps (p << 16 | s) + 4).
TFieldDef PgFieldDef(unsigned oid, int typmod) {
    TFieldDef def;
    const TPgTypeRule* rule = RuleFor(oid);
    def.DataType = rule != nullptr ? rule->DataType : ftString;
    if (oid == 23) {  // integer: 32 bits
        def.MinValue = INT32_MIN;
        def.MaxValue = INT32_MAX;
    }
    if (def.DataType == ftString) {
        def.Size = DefaultStringSize;
        if ((oid == kBpcharOid || oid == kVarcharOid) && typmod > 4) def.Size = def.MaxLength = typmod - 4;
        if (oid == kNameOid) def.Size = def.MaxLength = 63;
    } else if (oid == kNumericOid && typmod >= 4) {
        const int packed = typmod - 4;
        def.Precision = (packed >> 16) & 0xFFFF;
        const int scale = packed & 0x7FF;
        def.Size = scale <= def.Precision ? scale : 0;  // a negative scale (rounding to tens) shows none
    }
    return def;
}

TPgValue ValueKind(unsigned oid) noexcept {
    const TPgTypeRule* rule = RuleFor(oid);
    return rule != nullptr ? rule->Value : TPgValue::Text;
}

// ---- Values --------------------------------------------------------------------------------

bool IsAscii(std::string_view text) noexcept {
    // Eight bytes at a time: most values are short plain ASCII.
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

std::string TextFromServer(std::string_view utf8) { return IsAscii(utf8) ? std::string(utf8) : Utf8ToWin1252(utf8); }

// The values are written into their place in the row rather than returned: a fetched row is
// a thousand of them per screen, and each temporary variant costs a move and a destruction.
// Each returns false when the value could not be held exactly.
bool SetText(std::string_view utf8, TFieldValue& value) {
    if (IsAscii(utf8)) {
        value.emplace<std::string>(utf8);
        return true;
    }
    std::string& text = value.emplace<std::string>(Utf8ToWin1252(utf8));
    return Win1252ToUtf8(text) == utf8;  // characters Windows-1252 lacks became '?'
}

// Whether a real number is exactly the decimal text: the shortest fixed-point text that
// reads back to it, compared with the text without its trailing zeros after the point.
bool SameDecimal(std::string_view text, double real) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, real, std::chars_format::fixed);
    if (result.ec != std::errc()) return false;
    std::string_view plain = text;
    if (plain.find('.') != std::string_view::npos) {
        while (plain.ends_with('0')) plain.remove_suffix(1);
        if (plain.ends_with('.')) plain.remove_suffix(1);
    }
    return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)) == plain;
}

// Whole text as a number of type T; false when it is not one (or only in part).
template <class T>
bool ParseWhole(std::string_view text, T& number) noexcept {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    return ec == std::errc() && end == text.data() + text.size();
}

// A decimal text as a whole number when it is one that fits, otherwise as a real number,
// as SQLite keeps a NUMERIC column; text that is no number stays text.
bool SetDecimal(std::string_view text, TFieldValue& value) {
    long long whole = 0;
    if (ParseWhole(text, whole)) {
        value.emplace<long long>(whole);
        return true;
    }
    double real = 0;
    if (ParseWhole(text, real)) {
        value.emplace<double>(real);
        return SameDecimal(text, real);  // more digits than a double holds
    }
    return SetText(text, value);
}

// money as lc_monetary C writes it for the session ("-$1,234.50"): its digits, sign and point.
bool SetMoney(std::string_view text, TFieldValue& value) {
    char buffer[64];
    std::size_t length = 0;
    for (char c : text)
        if (((c >= '0' && c <= '9') || c == '.' || c == '-') && length < sizeof buffer) buffer[length++] = c;
    return SetDecimal(std::string_view(buffer, length), value);
}

int HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

TBlobData ByteaValue(std::string_view text) {
    TBlobData blob;
    if (text.starts_with("\\x")) {
        blob.Bytes.resize((text.size() - 2) / 2);
        for (std::size_t i = 2, out = 0; i + 1 < text.size(); i += 2, ++out)
            blob.Bytes[out] = static_cast<char>(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
        return blob;
    }
    // The older escape format, should a server still send it.
    std::size_t length = 0;
    const std::string zeroEnded(text);
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(zeroEnded.c_str()), &length);
    if (raw == nullptr) throw EDatabaseError("Out of memory reading a bytea value");
    blob.Bytes.assign(reinterpret_cast<const char*>(raw), length);
    PQfreemem(raw);
    return blob;
}

// "12:30:00+02" and "2024-05-01 12:30:00+02" without their offset: the time as the
// session's time zone shows it.
std::string_view WithoutZone(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return text;
    const std::size_t sign = text.find_first_of("+-", colon);
    return sign == std::string_view::npos ? text : text.substr(0, sign);
}

// A moment the model cannot place: before the common era, or infinite.
bool IsPlaceableMoment(std::string_view text) noexcept { return !text.ends_with(" BC") && !text.ends_with("infinity"); }

bool SetValue(std::string_view text, TPgValue kind, TFieldValue& value) {
    switch (kind) {
        case TPgValue::Integer: {
            long long whole = 0;
            if (!ParseWhole(text, whole)) return SetDecimal(text, value);
            value.emplace<long long>(whole);
            return true;
        }
        case TPgValue::Float: {
            double real = 0;
            // "NaN", "Infinity": from_chars spells them otherwise
            if (!ParseWhole(text, real)) return SetDecimal(text, value);
            value.emplace<double>(real);
            return true;
        }
        case TPgValue::Decimal: return SetDecimal(text, value);
        case TPgValue::Boolean: value.emplace<long long>(!text.empty() && text[0] == 't'); return true;
        case TPgValue::Money: return SetMoney(text, value);
        case TPgValue::Bytes: value.emplace<TBlobData>(ByteaValue(text)); return true;
        case TPgValue::Moment: return SetText(text, value) && IsPlaceableMoment(text);
        case TPgValue::TextWithZone:
            if (text.ends_with(" BC")) {  // the era stays with the moment
                SetText(std::string(WithoutZone(text)) + " BC", value);
                return false;
            }
            return SetText(WithoutZone(text), value) && IsPlaceableMoment(text);
        case TPgValue::Text: return SetText(text, value);
    }
    return true;
}

bool ReadCell(const PGresult* result, int row, int column, TPgValue kind, TFieldValue& value) {
    const int length = PQgetlength(result, row, column);
    // A null has length 0, so only empty values need asking whether they are one.
    if (length == 0 && PQgetisnull(result, row, column)) {
        value = Null;
        return true;
    }
    const std::string_view text(PQgetvalue(result, row, column), static_cast<std::size_t>(length));
    return SetValue(text, kind, value);
}

// libpq's messages end in a newline and may run over several lines.
std::string OneLine(const char* message) {
    std::string text;
    for (const char* p = message; p != nullptr && *p != '\0'; ++p) {
        if (*p == '\n' || *p == '\t') {
            if (!text.empty() && text.back() != ' ') text += ' ';
        } else {
            text += *p;
        }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return TextFromServer(text);
}

std::string Utf8Sql(std::string_view win1252) {
    std::string utf8 = Win1252ToUtf8(win1252);
    if (utf8.find('\0') != std::string::npos) throw EDatabaseError("The SQL text holds a zero byte");
    return utf8;
}

bool OnlyBlanks(std::string_view sql) {
    return std::all_of(sql.begin(), sql.end(), [](char c) { return c == ';' || static_cast<unsigned char>(c) <= 32; });
}

// Whole-number and real-number text as the server reads it.
std::string FloatParameter(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// ---- Names and mappings ------------------------------------------------------------------------

bool IsPostgreSQLName(std::string_view name) noexcept {
    const std::string lower = LowerCase(name.substr(0, 13));
    if (lower.starts_with("postgresql://") || lower.starts_with("postgres://")) return true;
    // key=value: a keyword of letters and '_' followed by '='.
    std::size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || name[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < name.size() && ((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= 'A' && name[i] <= 'Z') || name[i] == '_'))
        ++i;
    if (i == start) return false;
    while (i < name.size() && name[i] == ' ') ++i;
    return i < name.size() && name[i] == '=';
}

std::vector<TFieldTypeMapping> PgFieldTypeMappings() {
    std::vector<TFieldTypeMapping> rows;
    auto add = [&](std::string declared, TFieldType type) {
        rows.push_back({std::move(declared), CreateField(type)->ClassName(), type});
    };
    for (const TPgTypeRule& rule : kPgTypeRules) add(std::string(rule.Name), rule.DataType);
    add("smallserial, serial, bigserial, identity columns", ftAutoInc);
    add("any other type, as its text", ftString);
    return rows;
}

namespace {
bool IsIdentifierChar(char c) noexcept {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}
}  // namespace

std::string PgPlaceholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 8);
    int highest = 0;
    std::size_t i = 0;
    auto copyUntil = [&](std::string_view end) {
        const std::size_t stop = sql.find(end, i);
        const std::size_t to = stop == std::string_view::npos ? sql.size() : stop + end.size();
        out.append(sql.substr(i, to - i));
        i = to;
    };
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A doubled quote inside is two quoted parts in a row: the same result. E'...'
            // strings may escape a quote with a backslash.
            const bool backslashes = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e');
            std::size_t j = i + 1;
            while (j < sql.size() && sql[j] != c) j += backslashes && sql[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, sql.size());
            out.append(sql.substr(i, j - i));
            i = j;
        } else if (sql.substr(i, 2) == "--") {
            copyUntil("\n");
        } else if (sql.substr(i, 2) == "/*") {
            copyUntil("*/");
        } else if (c == '$' && !(i > 0 && IsIdentifierChar(sql[i - 1])) && i + 1 < sql.size() &&
                   (sql[i + 1] == '$' || (IsIdentifierChar(sql[i + 1]) && !std::isdigit(static_cast<unsigned char>(sql[i + 1]))))) {
            // A dollar-quoted string $tag$...$tag$ ("a$b" is a name, "$1" a parameter).
            const std::size_t close = sql.find('$', i + 1);
            if (close == std::string_view::npos) {
                out.append(sql.substr(i));
                break;
            }
            const std::string tag(sql.substr(i, close - i + 1));
            out += tag;
            i = close + 1;
            copyUntil(tag);
        } else if (c == '?') {
            std::size_t j = i + 1;
            int number = 0;
            while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9' && number < 100000) number = number * 10 + (sql[j++] - '0');
            if (j == i + 1) number = highest + 1;
            highest = std::max(highest, number);
            out += '$' + std::to_string(number);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- TPgConnection -------------------------------------------------------------------------------

void TPgConnection::TPGconnDeleter::operator()(PGconn* conn) const noexcept { PQfinish(conn); }
void TPgConnection::TResultDeleter::operator()(PGresult* result) const noexcept { PQclear(result); }

TPgConnection::TPgConnection(const std::string& connectionString) {
    const std::string conninfo = Win1252ToUtf8(connectionString);
    // In order: defaults the connection string may change, the string, then what the
    // package needs. Nothing waits forever: a server that does not answer fails the
    // connection after 10 seconds, and a peer that vanishes later is noticed by keepalives.
    const char* const keywords[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                                    "keepalives_count", "dbname", "client_encoding", nullptr};
    const char* const values[] = {"10", "1", "30", "10", "3", conninfo.c_str(), "UTF8", nullptr};
    conn_.reset(PQconnectdbParams(keywords, values, 1));
    if (conn_ == nullptr) throw EPGEngineError("Out of memory connecting to the PostgreSQL server", "08001");
    if (PQstatus(conn_.get()) != CONNECTION_OK)
        throw EPGEngineError("Cannot connect to the PostgreSQL server: " + OneLine(PQerrorMessage(conn_.get())), "08001");
    // Notices ("table does not exist, skipping") are not the application's output.
    PQsetNoticeProcessor(conn_.get(), [](void*, const char*) {}, nullptr);
    // The text forms the value readers expect, whatever the server's defaults.
    Exec("SET DateStyle TO ISO; SET IntervalStyle TO postgres; SET lc_monetary TO 'C'; "
         "SET bytea_output TO hex; SET extra_float_digits TO 1");
}

TPgConnection::~TPgConnection() = default;

bool TPgConnection::Alive() const noexcept { return conn_ != nullptr && PQstatus(conn_.get()) == CONNECTION_OK; }

void TPgConnection::RaiseError(const PGresult* result) const {
    const char* primary = result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = primary != nullptr ? OneLine(primary) : OneLine(PQerrorMessage(conn_.get()));
    if (message.empty()) message = "Unknown PostgreSQL error";
    std::string code = state != nullptr ? state : "";
    // libpq's own report of a broken connection carries no code: it gets the standard one.
    // A connection that broke under a command may still read as good until libpq reads
    // from it again, which finds the end.
    if (code.empty() && Alive()) PQconsumeInput(conn_.get());
    if (code.empty() && !Alive()) code = "08006";
    throw EPGEngineError(message, code);
}

TPgConnection::TResult TPgConnection::Checked(TResult result) const {
    const ExecStatusType status = result != nullptr ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) return result;
    RaiseError(result.get());
}

TPgConnection::TResult TPgConnection::Exec(const std::string& utf8) {
    return Checked(TResult(PQexec(conn_.get(), utf8.c_str())));
}

void TPgConnection::SetRowsAffected(const PGresult* result) noexcept {
    const char* tuples = PQcmdTuples(const_cast<PGresult*>(result));
    int count = 0;
    std::from_chars(tuples, tuples + std::char_traits<char>::length(tuples), count);
    rowsAffected_ = count;
}

void TPgConnection::ExecSQL(std::string_view sql) {
    const std::string utf8 = Utf8Sql(sql);
    BeforeCommand();
    ForgetTableDescriptions();
    const TResult result = Exec(utf8);
    SetRowsAffected(result.get());
}

bool TPgConnection::InTransaction() const noexcept {
    if (conn_ == nullptr || readTransaction_) return false;
    const PGTransactionStatusType status = PQtransactionStatus(conn_.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

void TPgConnection::StartTransaction() {
    if (InTransaction()) throw EPGEngineError("There is already a transaction in progress", "25001");
    if (readTransaction_ && PQtransactionStatus(conn_.get()) == PQTRANS_INTRANS) {
        // The open cursors' transaction becomes the application's: they read on in it.
        readTransaction_ = false;
        return;
    }
    BeforeCommand();
    Exec("BEGIN");
}

void TPgConnection::Commit() { EndTransactionCommand("COMMIT"); }
void TPgConnection::Rollback() { EndTransactionCommand("ROLLBACK"); }

void TPgConnection::EndTransactionCommand(const char* command) {
    // A transaction whose connection is gone ended with it, unknown how: that is the error.
    if (!Alive()) RaiseError(nullptr);
    if (!InTransaction()) throw EPGEngineError("There is no transaction in progress", "25P01");
    // Cursors WITHOUT HOLD end with the transaction: their datasets keep the rows.
    DrainCursors();
    const bool failed = PQtransactionStatus(conn_.get()) == PQTRANS_INERROR;
    Exec(command);
    // The server answers a COMMIT of a failed transaction by rolling it back, no error.
    if (failed && std::string_view(command) == "COMMIT")
        throw EPGEngineError("The transaction failed earlier and was rolled back", "25P02");
}

long long TPgConnection::LastInsertRowId() noexcept {
    if (!Alive() || PQtransactionStatus(conn_.get()) == PQTRANS_INERROR) return 0;
    // lastval() fails before the session's first nextval; inside a transaction that error
    // must not spoil it.
    const bool inBlock = PQtransactionStatus(conn_.get()) != PQTRANS_IDLE;
    if (inBlock) TResult(PQexec(conn_.get(), "SAVEPOINT spaltwerk_lastval"));
    TResult result(PQexec(conn_.get(), "SELECT lastval()"));
    long long id = 0;
    if (result != nullptr && PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1) {
        const char* text = PQgetvalue(result.get(), 0, 0);
        std::from_chars(text, text + std::char_traits<char>::length(text), id);
    }
    if (inBlock) TResult(PQexec(conn_.get(), "ROLLBACK TO SAVEPOINT spaltwerk_lastval; RELEASE SAVEPOINT spaltwerk_lastval"));
    return id;
}

const std::vector<int>& TPgConnection::AutoIncColumns(unsigned tableOid) {
    for (const auto& [oid, columns] : autoIncColumns_)
        if (oid == tableOid) return columns;
    const std::string oidText = std::to_string(tableOid);
    const char* params[] = {oidText.c_str()};
    const TResult result = Checked(TResult(PQexecParams(
        conn_.get(),
        "SELECT a.attnum FROM pg_catalog.pg_attribute a LEFT JOIN pg_catalog.pg_attrdef d "
        "ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped "
        "AND (a.attidentity <> '' OR pg_catalog.pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%')",
        1, nullptr, params, nullptr, nullptr, 0)));
    std::vector<int> columns;
    for (int row = 0; row < PQntuples(result.get()); ++row) columns.push_back(std::atoi(PQgetvalue(result.get(), row, 0)));
    autoIncColumns_.emplace_back(tableOid, std::move(columns));
    return autoIncColumns_.back().second;
}

const TPgConnection::TTableInfo& TPgConnection::TableInfo(unsigned tableOid) {
    for (const auto& [oid, info] : tableInfos_)
        if (oid == tableOid) return info;
    const std::string oidText = std::to_string(tableOid);
    const char* params[] = {oidText.c_str()};
    const TResult result = Checked(TResult(PQexecParams(
        conn_.get(),
        "SELECT a.attnum, pg_catalog.quote_ident(a.attname), "
        "a.attnotnull AND NOT a.atthasdef AND a.attidentity = '' AND a.attgenerated = '', "
        "(SELECT pg_catalog.array_position(i.indkey::int2[], a.attnum) - pg_catalog.array_lower(i.indkey::int2[], 1) + 1 "
        " FROM pg_catalog.pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary), "
        "pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(c.relname) "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped",
        1, nullptr, params, nullptr, nullptr, 0)));
    TTableInfo info;
    const PGresult* rows = result.get();
    for (int row = 0; row < PQntuples(rows); ++row) {
        info.QuotedName = PQgetvalue(rows, row, 4);
        info.Columns.push_back(TTableColumn{std::atoi(PQgetvalue(rows, row, 0)), PQgetvalue(rows, row, 1),
                                            PQgetvalue(rows, row, 2)[0] == 't',
                                            PQgetisnull(rows, row, 3) ? 0 : std::atoi(PQgetvalue(rows, row, 3))});
    }
    tableInfos_.emplace_back(tableOid, std::move(info));
    return tableInfos_.back().second;
}

// ---- TPgCursor -----------------------------------------------------------------------------------

class TPgCursor : public TDataCursor {
public:
    TPgCursor(std::shared_ptr<TPgConnection> connection, std::string_view sql);
    ~TPgCursor() override;
    bool Fetch(std::span<TFieldValue> row) override;

    // Reads every remaining row into the client and closes the server's cursor; an error
    // is kept and raised when the reading gets there.
    void Drain() noexcept;
    const std::string& Name() const noexcept { return name_; }

private:
    void FetchBatch();
    // "FETCH FORWARD n" for the next batch; each one is larger, up to kLargestBatch.
    std::string FetchStatement();
    // Keeps a fetched batch; a short one is the last, and the server's cursor closes.
    void TakeBatch(TPgConnection::TResult batch);
    void Describe(const PGresult* result);
    [[noreturn]] void Fail(const EPGEngineError& error);

public:
    // Where each column comes from: its table's object id (0 for none) and column number.
    std::vector<std::pair<unsigned, int>> Origins;

private:
    std::shared_ptr<TPgConnection> connection_;
    std::string name_;
    std::vector<TPgValue> kinds_;
    std::deque<TPgConnection::TResult> batches_;  // fetched, not yet read
    int next_ = 0;                                // the next row of batches_.front()
    int batchSize_ = 64;                          // a first screen, then more each time
    int requested_ = 0;                           // rows the last FETCH asked for
    bool onServer_ = false;
    bool failed_ = false;
    std::string failure_, failureState_;
};

namespace {
constexpr int kLargestBatch = 4096;
}

void TPgConnection::BeginCursor(TPgCursor* cursor) { cursors_.push_back(cursor); }

void TPgConnection::EndCursor(TPgCursor* cursor) noexcept {
    const auto it = std::find(cursors_.begin(), cursors_.end(), cursor);
    if (it == cursors_.end()) return;
    cursors_.erase(it);
    const bool lastReader = readTransaction_ && cursors_.empty();
    if (lastReader) readTransaction_ = false;
    if (!Alive()) return;
    const bool failed = PQtransactionStatus(conn_.get()) == PQTRANS_INERROR;
    // The end of the reading transaction closes its cursors: no CLOSE needed before COMMIT.
    std::string sql;
    if (lastReader)
        sql = failed ? "ROLLBACK" : "COMMIT";
    else if (!failed)
        sql = "CLOSE " + cursor->Name();
    if (!sql.empty()) TResult(PQexec(conn_.get(), sql.c_str()));
}

void TPgConnection::DrainCursors() noexcept {
    const std::vector<TPgCursor*> cursors = std::move(cursors_);
    cursors_.clear();
    for (TPgCursor* cursor : cursors) cursor->Drain();
}

bool TPgConnection::BeginCursorTransaction() {
    if (readTransaction_ && PQtransactionStatus(conn_.get()) == PQTRANS_INERROR) BeforeCommand();
    if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE) return false;
    readTransaction_ = true;
    return true;
}

std::vector<TPgConnection::TResult> TPgConnection::Pipeline(const std::vector<std::string>& statements) {
    PGconn* conn = conn_.get();
    if (PQenterPipelineMode(conn) != 1) RaiseError(nullptr);
    bool sent = true;
    for (const std::string& sql : statements)
        sent = sent && PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent = sent && PQpipelineSync(conn) == 1;
    std::vector<TResult> results(statements.size());
    TResult failure;
    // Each statement's result is followed by a null one; the sync point ends the pipeline.
    // After an error the statements up to the sync point come back as aborted.
    for (std::size_t statement = 0; sent;) {
        TResult result(PQgetResult(conn));
        if (result == nullptr) {
            if (!Alive()) break;
            ++statement;
            continue;
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_PIPELINE_SYNC) break;
        if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR || status == PGRES_BAD_RESPONSE) {
            if (failure == nullptr) failure = std::move(result);
        } else if (status != PGRES_PIPELINE_ABORTED && statement < results.size()) {
            results[statement] = std::move(result);
        }
    }
    PQexitPipelineMode(conn);  // fails only on a broken connection, reported below
    if (failure != nullptr) RaiseError(failure.get());
    if (!sent || !Alive()) RaiseError(nullptr);
    for (const TResult& result : results)
        if (result == nullptr) throw EPGEngineError("The server left a statement unanswered", "08P01");
    return results;
}

void TPgConnection::AbandonReadTransaction() noexcept {
    if (!readTransaction_ || !cursors_.empty() || !Alive()) return;
    readTransaction_ = false;
    TResult(PQexec(conn_.get(), "ROLLBACK"));
}

void TPgConnection::BeforeCommand() {
    if (!readTransaction_) return;
    DrainCursors();
    readTransaction_ = false;
    Exec(PQtransactionStatus(conn_.get()) == PQTRANS_INERROR ? "ROLLBACK" : "COMMIT");
}

TPgCursor::TPgCursor(std::shared_ptr<TPgConnection> connection, std::string_view sql)
    : connection_(std::move(connection)) {
    if (OnlyBlanks(sql)) throw EDatabaseError("No SQL statement available");
    TPgConnection& c = *connection_;
    name_ = "spaltwerk_c" + std::to_string(c.NextId());
    // A cursor lives in a transaction: its own reading one, or one that is open already,
    // where a failing DECLARE must not spoil the transaction for the others using it.
    const bool begin = c.BeginCursorTransaction();
    const bool guarded = !begin;
    std::vector<std::string> statements;
    if (begin) statements.push_back("BEGIN");
    if (guarded) statements.push_back("SAVEPOINT spaltwerk_open");
    // Through the extended protocol, which takes one statement only: the SQL text cannot
    // smuggle in a second one.
    statements.push_back("DECLARE " + name_ + " NO SCROLL CURSOR WITHOUT HOLD FOR " + Utf8Sql(sql));
    const std::size_t fetch = statements.size();
    statements.push_back(FetchStatement());
    if (guarded) statements.push_back("RELEASE SAVEPOINT spaltwerk_open");
    try {
        // One round trip to the server for all of them.
        std::vector<TPgConnection::TResult> results = c.Pipeline(statements);
        onServer_ = true;
        c.BeginCursor(this);
        Describe(results[fetch].get());
        TakeBatch(std::move(results[fetch]));
    } catch (...) {
        if (onServer_) c.EndCursor(this);
        onServer_ = false;
        if (guarded && c.Alive())
            TPgConnection::TResult(PQexec(c.Conn(), "ROLLBACK TO SAVEPOINT spaltwerk_open; RELEASE SAVEPOINT spaltwerk_open"));
        else if (begin)
            c.AbandonReadTransaction();
        throw;
    }
}

TPgCursor::~TPgCursor() {
    if (onServer_) connection_->EndCursor(this);
}

void TPgCursor::Describe(const PGresult* result) {
    const int columns = PQnfields(result);
    if (columns == 0) throw EDatabaseError("The SQL statement returns no rows");
    FieldDefs.reserve(static_cast<std::size_t>(columns));
    kinds_.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const unsigned oid = PQftype(result, i);
        TFieldDef def = PgFieldDef(oid, PQfmod(result, i));
        const unsigned table = PQftable(result, i);
        if (IsWholeNumberType(oid) && table != InvalidOid) {
            const std::vector<int>& autoInc = connection_->AutoIncColumns(table);
            if (std::find(autoInc.begin(), autoInc.end(), PQftablecol(result, i)) != autoInc.end()) def.DataType = ftAutoInc;
        }
        def.Name = TextFromServer(PQfname(result, i));
        FieldDefs.push_back(std::move(def));
        kinds_.push_back(ValueKind(oid));
        Origins.emplace_back(table, PQftablecol(result, i));
    }
}

void TPgCursor::Fail(const EPGEngineError& error) {
    failed_ = true;
    failure_ = error.what();
    failureState_ = error.SQLState();
    throw error;
}

std::string TPgCursor::FetchStatement() {
    requested_ = batchSize_;
    batchSize_ = std::min(batchSize_ * 2, kLargestBatch);
    return "FETCH FORWARD " + std::to_string(requested_) + " FROM " + name_;
}

void TPgCursor::TakeBatch(TPgConnection::TResult batch) {
    const bool last = PQntuples(batch.get()) < requested_;
    batches_.push_back(std::move(batch));
    if (last) {
        onServer_ = false;
        connection_->EndCursor(this);
    }
}

void TPgCursor::FetchBatch() {
    try {
        TakeBatch(connection_->Exec(FetchStatement()));
    } catch (const EPGEngineError& error) {
        // The cursor died with its transaction: every later read fails alike.
        onServer_ = false;
        connection_->EndCursor(this);
        Fail(error);
    }
}

void TPgCursor::Drain() noexcept {
    if (!onServer_) return;
    onServer_ = false;
    try {
        TPgConnection::TResult result = connection_->Exec("FETCH ALL FROM " + name_);
        batches_.push_back(std::move(result));
        connection_->Exec("CLOSE " + name_);
    } catch (const EPGEngineError& error) {
        failed_ = true;
        failure_ = error.what();
        failureState_ = error.SQLState();
    } catch (...) {
        failed_ = true;
        failure_ = "Out of memory reading the rows";
    }
}

bool TPgCursor::Fetch(std::span<TFieldValue> row) {
    while (batches_.empty() || next_ >= PQntuples(batches_.front().get())) {
        if (!batches_.empty()) {
            batches_.pop_front();
            next_ = 0;
            continue;
        }
        if (failed_) throw EPGEngineError(failure_, failureState_);
        if (!onServer_) return false;
        FetchBatch();
    }
    const PGresult* result = batches_.front().get();
    for (std::size_t i = 0; i < row.size(); ++i)
        if (!ReadCell(result, next_, static_cast<int>(i), kinds_[i], row[i])) Inexact.push_back(static_cast<int>(i));
    ++next_;
    return true;
}

std::unique_ptr<TDataCursor> OpenPgCursor(std::shared_ptr<TPgConnection> connection, std::string_view sql) {
    return std::make_unique<TPgCursor>(std::move(connection), sql);
}

// ---- TPgStatement -------------------------------------------------------------------------------

TPgStatement::TPgStatement(std::shared_ptr<TPgConnection> connection, std::string_view sql)
    : connection_(std::move(connection)) {
    if (OnlyBlanks(sql)) throw EDatabaseError("No SQL statement available");
    const std::string utf8 = Utf8Sql(PgPlaceholders(sql));
    TPgConnection& c = *connection_;
    c.BeforeCommand();
    c.ForgetTableDescriptions();
    name_ = "spaltwerk_s" + std::to_string(c.NextId());
    c.Checked(TPgConnection::TResult(PQprepare(c.Conn(), name_.c_str(), utf8.c_str(), 0, nullptr)));
    const TPgConnection::TResult description = c.Checked(TPgConnection::TResult(PQdescribePrepared(c.Conn(), name_.c_str())));
    parameters_.resize(static_cast<std::size_t>(PQnparams(description.get())));
    columns_ = PQnfields(description.get());
    for (int i = 0; i < columns_; ++i) columnTypes_.push_back(PQftype(description.get(), i));
}

TPgStatement::~TPgStatement() {
    result_.reset();
    if (connection_->Alive() && PQtransactionStatus(connection_->Conn()) != PQTRANS_INERROR)
        TPgConnection::TResult(PQexec(connection_->Conn(), ("DEALLOCATE " + name_).c_str()));
}

TPgStatement::TParameter& TPgStatement::Parameter(int index) {
    if (index < 1 || index > static_cast<int>(parameters_.size()))
        throw EPGEngineError("Parameter index out of range (" + IntToStr(index) + ")", "07009");
    return parameters_[static_cast<std::size_t>(index - 1)];
}

void TPgStatement::BindNull(int index) { Parameter(index) = TParameter{}; }

void TPgStatement::BindInteger(int index, long long value) { Parameter(index) = TParameter{false, false, IntToStr(value)}; }

void TPgStatement::BindFloat(int index, double value) { Parameter(index) = TParameter{false, false, FloatParameter(value)}; }

void TPgStatement::BindText(int index, std::string_view text) {
    TParameter& parameter = Parameter(index);
    // Text parameters travel zero-ended: a zero byte would cut the value short.
    if (text.find('\0') != std::string_view::npos) throw EDatabaseError("A text value may not hold a zero byte");
    parameter = TParameter{false, false, Win1252ToUtf8(text)};
}

void TPgStatement::BindBlob(int index, std::string_view bytes) { Parameter(index) = TParameter{false, true, std::string(bytes)}; }

bool TPgStatement::Step() {
    TPgConnection& c = *connection_;
    if (result_ == nullptr) {
        c.BeforeCommand();
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const TParameter& p : parameters_) {
            values.push_back(p.null ? nullptr : p.value.c_str());
            lengths.push_back(static_cast<int>(p.value.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        result_ = c.Checked(TPgConnection::TResult(PQexecPrepared(c.Conn(), name_.c_str(), static_cast<int>(values.size()),
                                                                  values.data(), lengths.data(), formats.data(), 0)));
        c.SetRowsAffected(result_.get());
        row_ = -1;
    }
    if (++row_ < PQntuples(result_.get())) return true;
    // The next Step runs the statement again, as SQLite's does after its last row.
    Reset();
    return false;
}

void TPgStatement::Reset() noexcept {
    result_.reset();
    row_ = -1;
}

void TPgStatement::ExecSQL() {
    Reset();
    while (Step()) {
    }
}

TFieldValue TPgStatement::Column(int index) const {
    if (index < 0 || index >= columns_) throw EListError("Column index out of range (" + IntToStr(index) + ")");
    if (result_ == nullptr || row_ < 0) return Null;
    TFieldValue value;
    ReadCell(result_.get(), row_, index, ValueKind(columnTypes_[static_cast<std::size_t>(index)]), value);
    return value;
}

// ---- Writing back ----------------------------------------------------------------------------------

bool PgTableTarget(TPgConnection& connection, TDataCursor& cursor, TTableTarget& target, std::string& reason) {
    const auto* pg = dynamic_cast<const TPgCursor*>(&cursor);
    if (pg == nullptr) {
        reason = "the rows do not come from the database's own cursor";
        return false;
    }
    const auto& origins = pg->Origins;
    std::vector<TFieldDef>& defs = cursor.FieldDefs;
    unsigned table = 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const auto [oid, column] = origins[i];
        if (oid == InvalidOid || column <= 0) {
            reason = "the column '" + defs[i].Name + "' is computed, not read from a table";
            return false;
        }
        if (table != 0 && oid != table) {
            reason = "the rows come from more than one table";
            return false;
        }
        table = oid;
        for (std::size_t j = 0; j < i; ++j)
            if (origins[j].second == column) {
                reason = "the column '" + defs[i].Name + "' is read twice";
                return false;
            }
    }
    const TPgConnection::TTableInfo& info = connection.TableInfo(table);
    target.Table = TextFromServer(info.QuotedName);
    std::vector<std::pair<int, int>> key;  // (place in the key, result column)
    int keyParts = 0;
    std::string missingKey;
    target.Columns.assign(defs.size(), std::string());
    for (const TPgConnection::TTableColumn& column : info.Columns) {
        keyParts += column.KeyPart > 0 ? 1 : 0;
        const auto read = std::find_if(origins.begin(), origins.end(), [&](const auto& o) { return o.second == column.Number; });
        if (column.KeyPart > 0 && read == origins.end() && missingKey.empty()) missingKey = TextFromServer(column.QuotedName);
        for (std::size_t i = 0; i < defs.size(); ++i) {
            if (origins[i].second != column.Number) continue;
            target.Columns[i] = TextFromServer(column.QuotedName);
            if (Win1252ToUtf8(target.Columns[i]) != column.QuotedName) {
                reason = "the name of the column '" + defs[i].Name + "' has characters Windows-1252 lacks";
                return false;
            }
            defs[i].Required = column.Required;
            if (column.KeyPart > 0) key.emplace_back(column.KeyPart, static_cast<int>(i));
        }
    }
    if (keyParts == 0) {
        reason = "the table " + target.Table + " has no primary key";
        return false;
    }
    if (!missingKey.empty()) {
        reason = "the key column " + missingKey + " of table " + target.Table + " is not among the columns read";
        return false;
    }
    std::sort(key.begin(), key.end());
    for (const auto& part : key) target.Key.push_back(part.second);
    target.SameAs = " IS NOT DISTINCT FROM ";
    return true;
}

}  // namespace vcl
