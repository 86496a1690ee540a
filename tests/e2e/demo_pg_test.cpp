// The sample application on a PostgreSQL server nobody prepared for it: a database of its
// own on the test server, created empty for each test and dropped afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pg_server.h"
#include "support/program_run.h"
#include "support/temp_drive.h"
#include "db/dbtables.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;

class DemoOnPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = testing_support::PgServer();
        SPALTWERK_REQUIRE_PG_SERVER(server_);
        demo_ = testing_support::BuiltProgram("spaltwerk-demo");
        if (demo_.empty()) GTEST_SKIP() << "run through ctest, which names the build";
        fs::create_directories(scratch_);
        database_ = testing_support::PgUniqueName("demo");
        vcl::TDatabase(nullptr, server_).ExecSQL("CREATE DATABASE " + database_);
    }

    void TearDown() override {
        if (!database_.empty()) vcl::TDatabase(nullptr, server_).ExecSQL("DROP DATABASE IF EXISTS " + database_);
    }

    // A run on the server, or with onServer false on the SQLite file, each with its own
    // settings below the temporary drive.
    ProgramRun Demo(std::vector<std::string> args, bool onServer = true) const {
        const fs::path data = root_.Root() / (onServer ? "server" : "file");
        args.insert(args.begin(), {"--root", data.string(), "--plain"});
        if (onServer) args.insert(args.begin(), {"--database", testing_support::PgDatabase(server_, database_)});
        return testing_support::RunProgram(demo_, args, scratch_);
    }

    std::string server_, database_;
    testing_support::TempDrive root_;
    fs::path scratch_ = root_.Root() / "scratch";
    fs::path demo_;
};

// The output with the data folders' paths taken out.
std::string WithoutPaths(std::string out, const fs::path& root) {
    for (const char* folder : {"server", "file"}) {
        const std::string path = (root / folder).string();
        for (std::size_t at = out.find(path); at != std::string::npos; at = out.find(path)) out.replace(at, path.size(), "ROOT");
    }
    return out;
}

TEST_F(DemoOnPostgreSQLTest, TheTourCreatesItsDataAndShowsWhatItShowsOnSQLite) {
    const ProgramRun tour = Demo({});
    ASSERT_EQ(tour.status, 0) << tour.err;
    EXPECT_EQ(tour.err, "");
    EXPECT_NE(tour.out.find("== 5. The next run"), std::string::npos);
    const ProgramRun file = Demo({}, false);
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(WithoutPaths(tour.out, root_.Root()), WithoutPaths(file.out, root_.Root()));

    // The next run finds the data there and applies the learnt and edited layouts.
    const ProgramRun show = Demo({"show"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.out.find("Kundenname"), std::string::npos);
    EXPECT_EQ(show.out.find("VORNAME"), std::string::npos) << "the hidden column stays hidden";
    EXPECT_EQ(show.out, Demo({"show"}, false).out);

    const ProgramRun reset = Demo({"reset"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_NE(reset.out.find("dropped the tables"), std::string::npos);
    vcl::TDatabase check(nullptr, testing_support::PgDatabase(server_, database_));
    vcl::TSQLStatement tables(check, "SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'");
    ASSERT_TRUE(tables.Step());
    EXPECT_EQ(std::get<long long>(tables.Column(0)), 0);
}

TEST_F(DemoOnPostgreSQLTest, AServerThatCannotBeReachedIsReported) {
    const ProgramRun refused = testing_support::RunProgram(
        demo_, {"--root", root_.Root().string(), "--database", "postgresql://127.0.0.1:1/x?connect_timeout=2", "show"},
        scratch_);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Cannot connect to the PostgreSQL server"), std::string::npos) << refused.err;
    const ProgramRun notAServer = testing_support::RunProgram(demo_, {"--database", "kunden.db", "show"}, scratch_);
    EXPECT_EQ(notAServer.status, 2);
    EXPECT_NE(notAServer.err.find("--database takes"), std::string::npos) << notAServer.err;
}

}  // namespace
