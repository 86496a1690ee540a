// Registration on the palette, the palette pictures, and the palette program.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "package/pictures.h"
#include "package/register.h"
#include "support/program_run.h"
#include "support/temp_drive.h"
#include "vcl/classes.h"

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// ---- Registration -------------------------------------------------------------------

class RegisterTest : public ::testing::Test {
protected:
    // The palette is cleared before and after each test, so one test's registrations do not show
    // up in the next.
    RegisterTest() { vcl::ClearPalette(); }
    ~RegisterTest() override { vcl::ClearPalette(); }
};

TEST_F(RegisterTest, ThreeComponentsOnThePageZrkInOrderWithTheirProperties) {
    spaltwerk::Register();
    spaltwerk::Register();  // again: nothing doubles
    const auto& pages = vcl::PalettePages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Name, "ZRK");
    // The order of the classes on the page is checked as well as their count, so the list below
    // follows registration order.
    const auto& classes = pages[0].Classes;
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0].ClassName, "TMainSpaltwerk");
    EXPECT_EQ(classes[0].PublishedProperties, (Texts{"AutoEdit", "FileName", "AutoLearn"}));
    EXPECT_EQ(classes[1].ClassName, "TSpaltwerk");
    EXPECT_EQ(classes[1].PublishedProperties, Texts{"DataSet"});
    EXPECT_EQ(classes[2].ClassName, "TColorSpaltwerk");
    EXPECT_EQ(classes[2].PublishedProperties, (Texts{"TDBGrid", "TSpaltwerk"}));
    // The class names here are in mixed case; they find their pictures only because PalettePicture
    // upper-cases the name, as tested below.
    for (const auto& info : classes) EXPECT_NE(spaltwerk::PalettePicture(info.ClassName), nullptr) << info.ClassName;
}

// ---- Pictures -----------------------------------------------------------------------

TEST(PicturesTest, EachComponentHasItsOwnSixteenColourPicture) {
    const std::array<const char*, 3> names = {"TMAINSPALTWERK", "TSPALTWERK", "TCOLORSPALTWERK"};
    // A set of pixel vectors merges identical pictures, so a size equal to names.size() proves all
    // three differ.
    std::set<std::vector<std::uint8_t>> distinct;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const vcl::TBitmap* picture = spaltwerk::PalettePicture(name);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width, 16);
        EXPECT_EQ(picture->Height, 16);
        EXPECT_EQ(picture->Palette, vcl::kStandardPalette);
        // 16x16 pictures hold one byte per pixel, 256 in all.
        ASSERT_EQ(picture->Pixels.size(), 256u);
        const std::set<std::uint8_t> colours(picture->Pixels.begin(), picture->Pixels.end());
        EXPECT_GE(colours.size(), 3u);  // a picture, not a blank square
        // The largest index stays below 16, so every pixel fits a four-bit palette entry.
        EXPECT_LT(*colours.rbegin(), 16);
        distinct.insert(picture->Pixels);
    }
    EXPECT_EQ(distinct.size(), names.size());
    // None of the three is the same as the colour button glyph.
    EXPECT_EQ(distinct.count(spaltwerk::ColorButtonGlyph().Pixels), 0u);
}

TEST(PicturesTest, NamesAreTakenInCapitals) {
    // Lookup upper-cases the name but does not trim it, so a trailing space fails; empty and
    // unknown names give nullptr.
    EXPECT_EQ(spaltwerk::PalettePicture("TSpaltwerk"), spaltwerk::PalettePicture("TSPALTWERK"));
    EXPECT_EQ(spaltwerk::PalettePicture("TEditor"), nullptr);
    EXPECT_EQ(spaltwerk::PalettePicture(""), nullptr);
    EXPECT_EQ(spaltwerk::PalettePicture("TSPALTWERK "), nullptr);
}

TEST(PicturesTest, PicturesAreDrawnFromRowsOfPaletteDigits) {
    // Each character is one palette digit, and the rows are laid out one after another: "0.9F"
    // gives 0, 8, 9, 15 and "ABCD" gives 10 to 13.
    const std::array<std::string_view, 2> rows = {"0.9F", "ABCD"};
    const vcl::TBitmap picture = spaltwerk::PictureFromRows(rows);
    EXPECT_EQ(picture.Width, 4);
    EXPECT_EQ(picture.Height, 2);
    EXPECT_EQ(picture.Pixels, (std::vector<std::uint8_t>{0, 8, 9, 15, 10, 11, 12, 13}));

    // Rows of unequal length are refused, and so is a character such as g that is outside the
    // digits.
    const std::array<std::string_view, 2> uneven = {"000", "00"};
    EXPECT_THROW(spaltwerk::PictureFromRows(uneven), std::invalid_argument);
    const std::array<std::string_view, 1> bad = {"0g"};
    EXPECT_THROW(spaltwerk::PictureFromRows(bad), std::invalid_argument);
}

TEST(PicturesTest, APictureSavesAsAFourBitBitmap) {
    testing_support::TempDrive drive;
    const fs::path file = drive.Root() / "TSPALTWERK.bmp";
    spaltwerk::PalettePicture("TSPALTWERK")->SaveToFile(file.string());
    const std::string bytes = testing_support::ReadBytes(file);
    // 14-byte file header, 40-byte info header, 16 palette entries of 4 bytes, and 16 rows of 8
    // bytes (16 pixels at 4 bits, already a multiple of 4, so no row padding): 246 bytes.
    ASSERT_EQ(bytes.size(), 14u + 40 + 16 * 4 + 16 * 8);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Offsets 18, 22 and 28 hold the width, height and bit count of the info header; each value is
    // below 256, so only the low byte is checked.
    EXPECT_EQ(static_cast<unsigned char>(bytes[18]), 16);  // width
    EXPECT_EQ(static_cast<unsigned char>(bytes[22]), 16);  // height
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 4);   // bits per pixel
}

// ---- The palette program ------------------------------------------------------------

using ToolRun = testing_support::ProgramRun;

class PaletteProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SPALTWERK_BUILD_DIR locates the built palette program; without it each test in this
        // fixture is skipped.
        const char* build = std::getenv("SPALTWERK_BUILD_DIR");
        if (build == nullptr) GTEST_SKIP() << "run through ctest, which names the build";
        tool_ = fs::path(build) / "palette";
    }

    // Each run is handed the temporary drive's root alongside the program path and arguments.
    ToolRun Palette(const Texts& args) const { return testing_support::RunProgram(tool_, args, drive.Root()); }

    testing_support::TempDrive drive;
    fs::path tool_;
};

TEST_F(PaletteProgramTest, ListsThePageWithItsClassesAndProperties) {
    // Without arguments the program lists the page, each class on its own line, in the same order
    // as the registration test.
    const ToolRun run = Palette({});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "Page ZRK\n"
              "  TMainSpaltwerk: AutoEdit, FileName, AutoLearn\n"
              "  TSpaltwerk: DataSet\n"
              "  TColorSpaltwerk: TDBGrid, TSpaltwerk\n");
}

TEST_F(PaletteProgramTest, WritesThePicturesIntoTheFolderItMakes) {
    const fs::path dir = drive.Root() / "bilder" / "palette";
    // Neither "bilder" nor "palette" exists yet, so the program must make both levels of the
    // folder.
    const ToolRun run = Palette({"--write", dir.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* name : {"TMAINSPALTWERK", "TSPALTWERK", "TCOLORSPALTWERK"}) {
        const std::string bytes = testing_support::ReadBytes(dir / (std::string(name) + ".bmp"));
        EXPECT_EQ(bytes.substr(0, 2), "BM") << name;
        // Each written picture's name also appears in the program's output.
        EXPECT_NE(run.out.find(name), std::string::npos);
    }
}

TEST_F(PaletteProgramTest, HelpAndBadArguments) {
    const ToolRun help = Palette({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: palette"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status: 0 done, 1 the work failed, 2 bad arguments"), std::string::npos);
    EXPECT_EQ(Palette({"-h"}).out, help.out);
    // Walks the help text line by line, from each line's start to its newline, and holds each line
    // to at most 80 characters.
    for (std::size_t from = 0, to; (to = help.out.find('\n', from)) != std::string::npos; from = to + 1)
        EXPECT_LE(to - from, 80u) << help.out.substr(from, to - from);
    const ToolRun version = Palette({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with a start position of 0 returning 0 is a starts-with check.
    EXPECT_EQ(version.out.rfind("palette (Spaltwerk) ", 0), 0u) << version.out;
    // A bad argument gets a short complaint naming the program, not the whole help.
    for (const Texts& args : {Texts{"--write"}, Texts{"--bunt"}, Texts{"--write", ""}, Texts{"bunt"}}) {
        const ToolRun run = Palette(args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(run.err.rfind("palette: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.err.ends_with("\nTry 'palette --help'.\n")) << run.err;
        EXPECT_EQ(run.err.find("Usage"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    // A folder that cannot be made: a file stands in its place.
    testing_support::WriteBytes(drive.Root() / "datei", "x");
    // A file named datei already exists, so datei/sub cannot be made; this is exit status 1 (the
    // work failed), not 2 (bad arguments).
    const ToolRun blocked = Palette({"--write", (drive.Root() / "datei" / "sub").string()});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("cannot make"), std::string::npos);
}

}  // namespace
