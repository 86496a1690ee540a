/*
 * Builds a fixed demo database of customers and their orders. A seeded generator drives every
 * value, so the same names, amounts and order counts appear on each run. Only the dates move,
 * because they are counted back from the run's day. CreateSampleData checks for the KUNDEN table
 * first. It then creates both tables, fills customers and then orders from one shared generator,
 * and commits the whole work as one transaction. The fill order matters: the orders draw from the
 * generator after the customers, so reordering the calls changes all later values. DropSampleData
 * removes both tables, but only when KUNDEN is present.
 */
#include "sample_data.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "vcl/sysutils.h"

namespace demo {

namespace {

// A small deterministic generator, so every run makes the same customers.
class TDice {
public:
    explicit TDice(std::uint32_t seed) : state_(seed) {}
    // One linear congruential step in unsigned 32-bit arithmetic, which wraps modulo 2^32. The low
    // 8 bits are shifted away because they repeat with short periods, and the remainder maps the
    // rest to 0..n-1; n must be positive.
    int Below(int n) {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(n));
    }
    template <std::size_t N>
    const char* Pick(const char* const (&items)[N]) { return items[Below(static_cast<int>(N))]; }

private:
    std::uint32_t state_;
};

// Windows-1252 texts, as the package sees them.
constexpr const char* kNames[] = {"M\xFCller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner",
                                  "Becker", "Sch\xE4" "fer", "Koch", "Bauer", "Richter", "Klein", "Wolf",
                                  "Schr\xF6" "der", "Neumann", "Schwarz", "Zimmermann", "Braun", "Kr\xFC" "ger",
                                  "Hofmann", "Hartmann", "Lange", "Schmitt", "Werner", "Krause", "Meier", "Lehmann"};
constexpr const char* kFirstNames[] = {"Anna", "J\xFCrgen", "Petra", "Klaus", "Sabine", "Uwe", "Monika", "G\xFCnter",
                                       "Andrea", "Stefan", "Birgit", "J\xF6rg", "Ute", "Ralf", "Heike", "Bj\xF6rn"};
constexpr const char* kCities[] = {"K\xF6ln", "M\xFCnchen", "Hamburg", "Berlin", "D\xFCsseldorf", "N\xFCrnberg",
                                   "Stuttgart", "Leipzig", "Dresden", "Bremen", "Osnabr\xFC" "ck", "L\xFC" "beck"};
// Each literal is split after its hex escape because a hex escape goes on through every following
// hex digit. Written as "Ma\xDFband", the escape would swallow "ba".
constexpr const char* kArticles[] = {"Schraubenzieher", "Bohrmaschine", "S\xE4ge", "Hammer", "Zange",
                                     "Schraubenset 200 St\xFC" "ck", "Wasserwaage", "Ma\xDF" "band", "Leiter",
                                     "Werkbank", "Schleifpapier", "D\xFC" "bel 100 St\xFC" "ck"};

// The date is bound as yyyy-mm-dd text for the DATE columns of both databases.
std::string IsoDate(vcl::TDateTime day) { return vcl::FormatDateTime("yyyy-mm-dd", day); }

// The names are quoted so that PostgreSQL keeps them in capitals as SQLite does.
void CreateTables(vcl::TDatabase& db) {
    // PostgreSQL gets SERIAL and MONEY where SQLite gets AUTOINCREMENT and CURRENCY. Either way,
    // both tables are made in one ExecSQL call.
    if (db.IsPostgreSQL()) {
        db.ExecSQL(
            "CREATE TABLE \"KUNDEN\" ("
            " \"KDNR\" SERIAL PRIMARY KEY,"
            " \"NAME\" VARCHAR(20), \"VORNAME\" VARCHAR(16), \"PLZ\" CHAR(5), \"ORT\" VARCHAR(16),"
            " \"UMSATZ\" MONEY, \"KUNDE_SEIT\" DATE, \"AKTIV\" BOOLEAN);"
            "CREATE TABLE \"AUFTRAEGE\" ("
            " \"AUFTRAGNR\" SERIAL PRIMARY KEY,"
            " \"KDNR\" INTEGER, \"ARTIKEL\" VARCHAR(24), \"MENGE\" SMALLINT, \"BETRAG\" MONEY,"
            " \"BESTELLT\" DATE, \"LIEFERTERMIN\" DATE, \"BEZAHLT\" BOOLEAN)");
        return;
    }
    db.ExecSQL(
        "CREATE TABLE KUNDEN ("
        " KDNR INTEGER PRIMARY KEY AUTOINCREMENT,"
        " NAME VARCHAR(20), VORNAME VARCHAR(16), PLZ CHAR(5), ORT VARCHAR(16),"
        " UMSATZ CURRENCY, KUNDE_SEIT DATE, AKTIV BOOLEAN);"
        "CREATE TABLE AUFTRAEGE ("
        " AUFTRAGNR INTEGER PRIMARY KEY AUTOINCREMENT,"
        " KDNR INTEGER, ARTIKEL VARCHAR(24), MENGE SMALLINT, BETRAG CURRENCY,"
        " BESTELLT DATE, LIEFERTERMIN DATE, BEZAHLT BOOLEAN)");
}

void FillCustomers(vcl::TDatabase& db, TDice& dice, vcl::TDateTime today) {
    vcl::TSQLStatement insert(db,
                              "INSERT INTO \"KUNDEN\" (\"NAME\", \"VORNAME\", \"PLZ\", \"ORT\", \"UMSATZ\", \"KUNDE_SEIT\", \"AKTIV\") "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Every customer takes exactly seven draws in this order. A new draw anywhere shifts every
    // later customer and order.
    for (int i = 0; i < kCustomerCount; ++i) {
        insert.BindText(1, dice.Pick(kNames));
        insert.BindText(2, dice.Pick(kFirstNames));
        // Below(89999) gives 0..89998, so the postcode runs from 10000 to 99998 and always has
        // five digits.
        insert.BindText(3, std::to_string(10000 + dice.Below(89999)));
        insert.BindText(4, dice.Pick(kCities));
        // Below(2500000) is already a whole number, so the division alone makes cents: 0.00 to
        // 24999.99.
        insert.BindFloat(5, std::round(dice.Below(2500000)) / 100.0);  // up to 25.000,00
        insert.BindText(6, IsoDate(today - 30 - dice.Below(3650)));
        // Four of the five possible draws give 1, so about 80 percent of customers are active.
        insert.BindInteger(7, dice.Below(5) != 0 ? 1 : 0);
        insert.ExecSQL();
    }
}

void FillOrders(vcl::TDatabase& db, TDice& dice, vcl::TDateTime today) {
    vcl::TSQLStatement insert(db,
                              "INSERT INTO \"AUFTRAEGE\" (\"KDNR\", \"ARTIKEL\", \"MENGE\", \"BETRAG\", \"BESTELLT\", "
                              "\"LIEFERTERMIN\", \"BEZAHLT\") "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kOrderCount; ++i) {
        const vcl::TDateTime ordered = today - dice.Below(60);
        // Customer numbers 1..300 match the ids that a freshly created table hands out from 1.
        insert.BindInteger(1, 1 + dice.Below(kCustomerCount));
        insert.BindText(2, dice.Pick(kArticles));
        insert.BindInteger(3, 1 + dice.Below(20));
        insert.BindFloat(4, std::round(500 + dice.Below(250000)) / 100.0);
        insert.BindText(5, IsoDate(ordered));
        // An order date lies 0..59 days back and delivery follows 7..46 days later. For example,
        // ordered 59 days ago plus 7 makes the delivery 52 days overdue.
        insert.BindText(6, IsoDate(ordered + 7 + dice.Below(40)));  // some before today: overdue
        // Only a draw of 0 out of 3 counts as paid, so about one order in three is paid.
        insert.BindInteger(7, dice.Below(3) == 0 ? 1 : 0);
        insert.ExecSQL();
    }
}

bool HasSampleTables(vcl::TDatabase& db) {
    vcl::TSQLStatement count(db, db.IsPostgreSQL() ? "SELECT COUNT(*) FROM information_schema.tables "
                                                     "WHERE table_schema = current_schema() AND table_name = 'KUNDEN'"
                                                   : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'KUNDEN'");
    // Only KUNDEN is looked for. With AUFTRAEGE alone present, the data count as missing and
    // DropSampleData returns false.
    return count.Step() && std::get<long long>(count.Column(0)) > 0;
}

}  // namespace

void CreateSampleData(vcl::TDatabase& database) {
    if (HasSampleTables(database)) return;
    TDice dice(20261211u);
    const vcl::TDateTime today = vcl::Date();
    // Tables and rows go in one transaction. On any failure it is rolled back and the exception
    // rethrown, so no half-filled tables stay behind.
    database.StartTransaction();
    try {
        CreateTables(database);
        FillCustomers(database, dice, today);
        FillOrders(database, dice, today);
        database.Commit();
    } catch (...) {
        database.Rollback();
        throw;
    }
}

bool DropSampleData(vcl::TDatabase& database) {
    if (!HasSampleTables(database)) return false;
    // AUFTRAEGE goes first; IF EXISTS keeps the call from failing when only one of the two tables
    // exists.
    database.ExecSQL("DROP TABLE IF EXISTS \"AUFTRAEGE\"; DROP TABLE IF EXISTS \"KUNDEN\"");
    return true;
}

}  // namespace demo
