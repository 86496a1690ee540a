// Shared by the benchmark programs on PostgreSQL: the server SPALTWERK_PG names and a
// schema of the program's own on it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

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

}  // namespace bench
