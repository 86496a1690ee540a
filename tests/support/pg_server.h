// The throw-away PostgreSQL server that the test command starts (scripts/pg-server) and
// names in SPALTWERK_PG. Under the test command (SPALTWERK_REQUIRE_PG=1) a test that
// finds no server fails; run by hand without one, it is skipped.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace testing_support {

// The server's connection string (key=value or a URI); empty when there is none.
inline std::string PgServer() {
    const char* server = std::getenv("SPALTWERK_PG");
    return server != nullptr ? server : "";
}

inline bool PgRequired() {
    const char* required = std::getenv("SPALTWERK_REQUIRE_PG");
    return required != nullptr && *required != '\0' && std::string(required) != "0";
}

// The connection string for another database on the same server.
inline std::string PgDatabase(const std::string& server, const std::string& database) {
    if (server.find("://") == std::string::npos) return server + " dbname=" + database;
    return server + (server.find('?') == std::string::npos ? "?" : "&") + "dbname=" + database;
}

// The connection string with a search path of its own, so that unqualified table names
// land in that schema.
inline std::string PgSearchPath(const std::string& server, const std::string& schema) {
    if (server.find("://") == std::string::npos) return server + " options='-c search_path=" + schema + "'";
    return server + (server.find('?') == std::string::npos ? "?" : "&") + "options=-c%20search_path%3D" + schema;
}

// A name no other test process uses at the same time.
inline std::string PgUniqueName(const std::string& prefix) {
    static int counter = 0;
    return prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

}  // namespace testing_support

// In SetUp: fails or skips the test when there is no server (see above).
#define SPALTWERK_REQUIRE_PG_SERVER(server)                                                              \
    do {                                                                                                 \
        if ((server).empty()) {                                                                          \
            if (testing_support::PgRequired()) FAIL() << "SPALTWERK_PG names no PostgreSQL server";      \
            GTEST_SKIP() << "no PostgreSQL server (SPALTWERK_PG unset; scripts/test starts one)";        \
        }                                                                                                \
    } while (0)
