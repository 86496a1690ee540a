// Grids showing a bound dataset repaint when the colour rules are switched off (which
// "Save" in the editor does) without the program calling Paint.
#include <gtest/gtest.h>

#include "binding/color_spaltwerk.h"
#include "binding_fixture.h"
#include "vcl/dbgrids.h"

namespace bindingtest {
namespace {

class RepaintTest : public BindingTest {
protected:
    RepaintTest() {
        query->SetSQL("SELECT * FROM Kunden");
        binding->SetDataSet(query);
        source = new vcl::TDataSource(form);
        source->SetDataSet(query);
        grid = new vcl::TDBGrid(form);
        grid->SetDataSource(source);
        query->Open();
        grid->Paint();
    }
    vcl::TDataSource* source = nullptr;
    vcl::TDBGrid* grid = nullptr;
};

TEST_F(RepaintTest, SwitchingTheColoursOffInvalidatesTheShownGrids) {
    ASSERT_FALSE(grid->Dirty());
    main->SetAllColorOff();
    EXPECT_TRUE(grid->Dirty()) << "SetAllColorOff reaches the grid through its data source";
    grid->Paint();
    EXPECT_FALSE(grid->Dirty());
    query->FieldByName("Name")->SetDisplayLabel("Kunde");
    EXPECT_TRUE(grid->Dirty()) << "a field applied from the settings repaints the grid";
}

}  // namespace
}  // namespace bindingtest
