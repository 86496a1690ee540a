// Shared by the benchmark programs on PostgreSQL: the server SPALTWERK_PG names and a
// schema of the program's own on it.
#pragma once

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

namespace bench {

// The server's connection string; empty when SPALTWERK_PG is unset.
inline std::string PgServer() {
    const char* server = std::getenv("SPALTWERK_PG");
    return server != nullptr ? server : "";
}

// A schema name no other process uses: the prefix and this process's id.
inline std::string PgSchemaName(const std::string& prefix) { return prefix + "_" + std::to_string(::getpid()); }

// The connection string that works in that schema.
inline std::string PgConnectionIn(const std::string& schema) {
    return PgServer() + " options='-c search_path=" + schema + "'";
}

// A libpq connection of the baseline's own (UTF-8, as the datasets speak); null, with the
// benchmark skipped, when it cannot be made.
inline PGconn* ConnectLibpq(benchmark::State& state, const std::string& conninfo) {
    const char* keywords[] = {"dbname", "client_encoding", nullptr};
    const char* values[] = {conninfo.c_str(), "UTF8", nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(conn) == CONNECTION_OK) return conn;
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
}

}  // namespace bench
