// A layout learnt in one run of a program, written to the settings file and applied when
// the program runs again: the second run is a new process (this test binary started
// again with one disabled test selected and the drive root in its environment).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "binding_fixture.h"
#include "db/db_support.h"

namespace bindingtest {
namespace {

constexpr const char* kRootVariable = "SPALTWERK_RELAUNCH_ROOT";
constexpr const char* kDatabaseFile = "C:\\DATA\\KUNDEN.DB";

// What the application of both runs has: a form with the store, a database file, a
// query on it and its binding.
struct Program {
    Program() {
        form = new vcl::TForm(&app);
        form->SetName("Kundenliste");
        main = new TMainSpaltwerk(form);
        vcl::ForceDirectories("C:\\DATA");
        db = new vcl::TDatabase(form, kDatabaseFile);
        query = new vcl::TQuery(form);
        query->SetName("Kunden");
        query->SetDatabase(db);
        query->SetSQL("SELECT * FROM Kunden");
        binding = new TSpaltwerk(form);
        binding->SetDataSet(query);
    }

    vcl::TApplication app;
    vcl::TForm* form = nullptr;
    TMainSpaltwerk* main = nullptr;
    vcl::TDatabase* db = nullptr;
    vcl::TQuery* query = nullptr;
    TSpaltwerk* binding = nullptr;
};

// Runs this binary again with only the given test; returns its exit status and output.
int RunAgain(const std::string& test, const std::filesystem::path& root, std::string& output) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = std::string(kRootVariable) + "='" + root.string() + "' '" + self +
                                "' --gtest_also_run_disabled_tests --gtest_filter=" + test + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    return ::pclose(pipe);
}

TEST(RelaunchTest, ALayoutLearntInOneRunIsAppliedInTheNext) {
    testing_support::TempDrive drive;
    const auto previous = vcl::SetShowMessageHook([](const std::string&) {});  // the missing file's message
    {
        Program run;
        CreateCustomers(*run.db);
        run.main->Open();
        run.main->Learn();
        run.query->Open();
        run.query->FindField("Born")->SetIndex(0);
        run.query->FindField("Name")->SetDisplayLabel("Kunde");
        run.query->FindField("Name")->SetDisplayWidth(33);
        run.query->FindField("City")->SetVisible(false);
        run.query->FindField("Amount")->SetReadOnly(true);
        run.query->Close();
        run.main->Close();
    }
    vcl::SetShowMessageHook(previous);
    ASSERT_TRUE(vcl::FileExists("C:\\WINDOWS\\ZRK\\ZRKFIELD.INI"));

    std::string output;
    const int status = RunAgain("RelaunchPhase.DISABLED_SecondRunAppliesTheLearntLayout", drive.Root(), output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// The second run; only started by the test above.
TEST(RelaunchPhase, DISABLED_SecondRunAppliesTheLearntLayout) {
    const char* root = std::getenv(kRootVariable);
    if (root == nullptr) GTEST_SKIP() << "started by RelaunchTest only";
    vcl::SetDriveRoot(root);
    {
        Program run;
        run.db->ExecSQL("ALTER TABLE Kunden ADD COLUMN Extra TEXT");  // not in the learnt entry
        run.main->Open();
        run.main->run();
        ASSERT_EQ(run.main->Status, fsWORK);
        run.query->Open();
        EXPECT_EQ(dbtest::FieldOrder(*run.query), "Born,Id,Name,City,Amount,Active,Extra");
        EXPECT_EQ(run.query->FindField("Name")->DisplayLabel(), "Kunde");
        EXPECT_EQ(run.query->FindField("Name")->DisplayWidth(), 33);
        EXPECT_FALSE(run.query->FindField("City")->Visible());
        EXPECT_TRUE(run.query->FindField("Amount")->ReadOnly());
        EXPECT_FALSE(run.query->FindField("Name")->ReadOnly());
        EXPECT_TRUE(run.query->FindField("Id")->Visible());
        EXPECT_FALSE(run.query->FindField("Extra")->Visible());
        run.main->Status = fsOFF;  // leave the file as the first run wrote it
    }
    vcl::ResetDriveRoot();
}

}  // namespace
}  // namespace bindingtest
