// The seam to a window system, seen through a fake widget set that logs what reaches its
// handles.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_widgetset.h"
#include "db/db.h"
#include "vcl/dbgrids.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

namespace {

using fake::Log;

// widgets is declared first, so the fake widget set is built before app and the form and is
// destroyed after them.
class WidgetSetTest : public ::testing::Test {
protected:
    template <class T>
    T* Add(const std::string& name) {
        auto* c = new T(form);
        c->SetName(name);
        return c;
    }
    // The log from here on.
    Log Since(std::size_t from) const { return Log(widgets.log.begin() + static_cast<long>(from), widgets.log.end()); }

    fake::TWidgetSet widgets;
    vcl::TApplication app;
    // Initialised after app, which it is given; the form is named before any test runs.
    vcl::TForm* form = [this] {
        auto* f = new vcl::TForm(&app);
        f->SetName("Form1");
        return f;
    }();
};

TEST_F(WidgetSetTest, TheFirstShowCreatesTheHandlesGraphicFirstThenInTabOrder) {
    auto* save = Add<vcl::TButton>("Save");
    auto* bevel = Add<vcl::TBevel>("Bevel1");
    auto* edit = Add<vcl::TEdit>("Edit1");
    auto* colour = Add<vcl::TSpeedButton>("Colour");
    // None of these settings before Show reaches the log.
    save->SetTabOrder(2);
    edit->SetTabOrder(1);
    edit->SetBounds(8, 24, 97, 21);
    edit->SetHint("Feldname");
    save->SetVisible(false);
    save->SetEnabled(false);
    EXPECT_TRUE(widgets.log.empty()) << "no handle before the first Show";
    EXPECT_FALSE(edit->HandleAllocated());

    form->Show();
    // The form is created hidden, then the graphic controls in the order they were added, then the
    // windowed ones by tab order (Edit1 at 1 before Save at 2) with their settings folded into the
    // create entry, and only then is the form made visible.
    EXPECT_EQ(widgets.log, (Log{"create Form1 (hidden)", "create Bevel1 0,0,0,0", "create Colour 0,0,0,0",
                                "create Edit1 8,24,97,21 hint=Feldname", "create Save 0,0,0,0 hidden disabled",
                                "Form1 Visible"}));
    EXPECT_TRUE(edit->HandleAllocated());
    EXPECT_EQ(form->Handle() != nullptr, true);
    (void)bevel;
    (void)colour;

    const std::size_t mark = widgets.log.size();
    form->Show();
    form->Close();
    form->Close();
    form->Show();
    // Show on a shown form brings it to the front, the first Close hides it, the second changes
    // nothing and the last Show shows it again.
    EXPECT_EQ(Since(mark), (Log{"Form1 Front", "Form1 Visible", "Form1 Visible"})) << "handles are made once";
}

// Every case runs twice: the first call must log exactly the given entries, the second, with the
// same value, nothing.
TEST_F(WidgetSetTest, EachRealChangeReachesTheHandleOnce) {
    auto* edit = Add<vcl::TEdit>("Edit1");
    auto* combo = Add<vcl::TComboBox>("Combo");
    auto* list = Add<vcl::TListBox>("List");
    auto* button = Add<vcl::TButton>("Button");
    auto* grid = Add<vcl::TDBGrid>("Grid");
    form->Show();
    struct Case {
        const char* what;
        std::function<void()> set;
        Log expected;
    };
    // The cases run in order on the same controls, so each value has to differ from the one
    // before; an item index, for instance, needs the items assigned first.
    const Case cases[] = {
        {"bounds", [&] { edit->SetBounds(1, 2, 3, 4); }, {"Edit1 Bounds"}},
        {"width", [&] { edit->SetWidth(50); }, {"Edit1 Bounds"}},
        {"visible", [&] { edit->SetVisible(false); }, {"Edit1 Visible"}},
        {"enabled", [&] { edit->SetEnabled(false); }, {"Edit1 Enabled"}},
        {"hint", [&] { edit->SetHint("Wert"); }, {"Edit1 Hint"}},
        {"colour", [&] { edit->SetColor(vcl::clBtnFace); }, {"Edit1 Color"}},
        {"read-only", [&] { edit->SetReadOnly(true); }, {"Edit1 ReadOnly"}},
        {"border", [&] { edit->SetBorderStyle(vcl::bsNone); }, {"Edit1 Style"}},
        {"text", [&] { edit->SetText("abc"); }, {"Edit1 Text"}},
        {"caption", [&] { button->SetCaption("&Save"); }, {"Button Text"}},
        {"items", [&] { combo->Items.Assign(std::vector<std::string>{"Kunde"}); }, {"Combo Items"}},
        {"item index", [&] { combo->SetItemIndex(0); }, {"Combo Text", "Combo Selection"}},
        {"list items", [&] { list->Items.Assign(std::vector<std::string>{"a", "b"}); }, {"List Items"}},
        {"list selection", [&] { list->SetItemIndex(1); }, {"List Selection"}},
        {"grid colour", [&] { grid->SetFixedColor(vcl::clRed); }, {"Grid Color"}},
        {"grid font", [&] { vcl::TFont arial; arial.Name = "Arial"; grid->SetFont(arial); }, {"Grid Font"}},
        {"form caption", [&] { form->SetCaption("Kunden"); }, {"Form1 Text"}},
        {"form size", [&] { form->SetClientWidth(400); }, {"Form1 Bounds"}},
        {"form hints", [&] { form->SetShowHint(true); }, {"Form1 Hint"}},
    };
    for (const Case& c : cases) {
        std::size_t mark = widgets.log.size();
        c.set();
        EXPECT_EQ(Since(mark), c.expected) << c.what;
        mark = widgets.log.size();
        c.set();  // the same value again
        EXPECT_EQ(Since(mark), Log{}) << c.what << ": an unchanged value reaches no handle";
    }
}

TEST_F(WidgetSetTest, TextEditedByTheUserIsNotEchoedToTheWidget) {
    auto* edit = Add<vcl::TEdit>("Edit1");
    std::vector<std::string> changes;
    edit->OnChange = [&](vcl::TObject*) { changes.push_back(edit->Text()); };
    form->Show();
    const std::size_t mark = widgets.log.size();
    // User::EditText acts as the user; OnChange fires only when the text really changes, so the
    // repeated "Ku" adds nothing.
    vcl::User::EditText(*edit, "K");
    vcl::User::EditText(*edit, "Ku");
    vcl::User::EditText(*edit, "Ku");
    EXPECT_EQ(changes, (std::vector<std::string>{"K", "Ku"}));
    EXPECT_EQ(Since(mark), Log{}) << "the widget already shows what the user typed";

    edit->SetText("set");
    EXPECT_EQ(Since(mark), Log{"Edit1 Text"}) << "program-set text reaches the widget";
    edit->SetReadOnly(true);
    // A read-only edit refuses the user's text: the model keeps "set" and sends its text to the
    // widget again.
    vcl::User::EditText(*edit, "refused");
    EXPECT_EQ(edit->Text(), "set");
    EXPECT_EQ(Since(mark), (Log{"Edit1 Text", "Edit1 ReadOnly", "Edit1 Text"}))
        << "a refused edit: the widget shows the model's text again";
}

TEST_F(WidgetSetTest, HandlesGoBeforeTheirControlsAndControlsBeforeTheForm) {
    Add<vcl::TBevel>("Bevel1");
    auto* edit = Add<vcl::TEdit>("Edit1");
    Add<vcl::TButton>("Button1");
    form->Show();
    std::size_t mark = widgets.log.size();
    // Deleting one control destroys only its own handle.
    delete edit;
    EXPECT_EQ(Since(mark), Log{"destroy Edit1"});

    mark = widgets.log.size();
    delete form;
    // The remaining controls' handles go before the form's own.
    EXPECT_EQ(Since(mark), (Log{"destroy Bevel1", "destroy Button1", "destroy Form1"}))
        << "every handle while its component is whole; the window last";
}

TEST_F(WidgetSetTest, AControlMovedKeepsAHandleOnlyOnAFormWithHandles) {
    auto* edit = Add<vcl::TEdit>("Edit1");
    form->Show();
    auto* other = new vcl::TForm(&app);
    other->SetName("Form2");
    std::size_t mark = widgets.log.size();
    // Form2 was never shown and has no handle, so the moved edit loses its handle.
    edit->SetParent(other);
    EXPECT_EQ(Since(mark), Log{"destroy Edit1"});
    EXPECT_FALSE(edit->HandleAllocated());
    mark = widgets.log.size();
    edit->SetParent(form);
    // Back on the shown form the edit gets a handle at once, with bounds never set.
    EXPECT_EQ(Since(mark), Log{"create Edit1 0,0,0,0"});

    // A control added after the form was shown gets no handle until the next Show.
    auto* late = Add<vcl::TEdit>("Late");  // created on a form already shown
    EXPECT_FALSE(late->HandleAllocated());
    form->Show();
    EXPECT_TRUE(late->HandleAllocated()) << "the next Show gives it its handle";
}

TEST(HeadlessTest, WithoutAWidgetSetNoHandleIsEverMade) {
    // The test relies on no widget set being installed at this point; without one, Show and
    // SetText make no handle.
    ASSERT_EQ(vcl::WidgetSet, nullptr);
    vcl::TForm form(nullptr);
    auto* edit = new vcl::TEdit(&form);
    form.Show();
    edit->SetText("x");
    EXPECT_FALSE(form.HandleAllocated());
    EXPECT_FALSE(edit->HandleAllocated());
}

}  // namespace

namespace {

// A shown grid on a dataset of three records.
class GridRepaintTest : public WidgetSetTest {
protected:
    // Builds three records, (1, "N1") to (3, "N3"), opens the dataset, links a grid to it through
    // a source and shows the form.
    GridRepaintTest() {
        ds = new vcl::TMemDataSet(form);
        ds->AddFieldDef("Id", vcl::ftInteger);
        ds->AddFieldDef("Name", vcl::ftString, 8);
        for (long long i = 1; i <= 3; ++i) ds->AppendRecord({i, "N" + std::to_string(i)});
        ds->Open();
        source = new vcl::TDataSource(form);
        source->SetDataSet(ds);
        grid = Add<vcl::TDBGrid>("Grid");
        grid->SetDataSource(source);
        form->Show();
        // A first paint leaves the grid clean, so the counts below start from a painted grid.
        grid->Paint();
    }
    // How many repaints each action asks of the grid's handle.
    int Repaints(const std::function<void()>& action) {
        const std::size_t mark = widgets.log.size();
        action();
        int n = 0;
        // Only "Grid Repaint" entries are counted; other entries of the action are ignored.
        for (const std::string& entry : Since(mark)) n += entry == "Grid Repaint";
        return n;
    }
    vcl::TMemDataSet* ds = nullptr;
    vcl::TDataSource* source = nullptr;
    vcl::TDBGrid* grid = nullptr;
};

TEST_F(GridRepaintTest, FieldChangesAndCursorMovesRepaintTheGrid) {
    vcl::TField* name = ds->FieldByName("Name");
    struct Case {
        const char* what;
        std::function<void()> action;
        int repaints;
    };
    // The cases run in order on one dataset: "same caption" gives no repaint only because the case
    // before set "Kunde", and Next moves from record 1 to 2. MoveBy(0), an unchanged index and the
    // grid's own Paint ask for no repaint.
    const Case cases[] = {
        {"caption", [&] { name->SetDisplayLabel("Kunde"); }, 1},
        {"same caption", [&] { name->SetDisplayLabel("Kunde"); }, 0},
        {"index", [&] { name->SetIndex(0); }, 1},
        {"same index", [&] { name->SetIndex(0); }, 0},
        {"width", [&] { name->SetDisplayWidth(20); }, 1},
        {"hidden", [&] { name->SetVisible(false); }, 1},
        {"record move", [&] { ds->Next(); }, 1},
        {"no move", [&] { ds->MoveBy(0); }, 0},
        {"last", [&] { ds->Last(); }, 1},
        {"close", [&] { ds->Close(); }, 1},
        {"open", [&] { ds->Open(); }, 1},
        {"top row", [&] { grid->SetTopRow(2); }, 1},
        {"a layout change by the program", [&] { ds->DataEvent(vcl::deLayoutChange); }, 1},
        {"the grid's own paint", [&] { grid->Paint(); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Repaints(c.action), c.repaints) << c.what;
}

TEST_F(GridRepaintTest, HeadlessTheGridIsMarkedDirtyUntilItPaints) {
    // The log is cleared so the checks below start from an empty log.
    widgets.log.clear();
    EXPECT_FALSE(grid->Dirty());
    // A field change only marks the grid dirty; its next Paint clears the mark.
    ds->FieldByName("Id")->SetDisplayLabel("Nr");
    EXPECT_TRUE(grid->Dirty());
    grid->Paint();
    EXPECT_FALSE(grid->Dirty());

    // A grid on another source of the same dataset does not hear the paint's own cursor moves.
    auto* other = Add<vcl::TDBGrid>("Other");
    other->SetDataSource(source);
    other->Paint();
    grid->Paint();
    // Painting either grid leaves the cursor on record 1, and the other grid is not marked dirty
    // by those moves.
    EXPECT_FALSE(other->Dirty());
    EXPECT_EQ(ds->RecNo(), 1);

    source->SetDataSet(nullptr);
    EXPECT_TRUE(grid->Dirty()) << "a source losing its dataset repaints its grids";
    // After the grid and then the source are freed, moving the dataset must reach neither; the
    // test passes if these calls return.
    delete grid;
    ds->First();  // a freed grid hears nothing
    delete source;
    ds->Next();  // nor does a freed source
    SUCCEED();
}

}  // namespace
