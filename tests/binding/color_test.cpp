// The colour decision of a binding and the colour component that paints a grid with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/color_spaltwerk.h"
#include "binding_fixture.h"
#include "vcl/dbgrids.h"

namespace bindingtest {
namespace {

constexpr vcl::TColor kRule = 0x00FF00;  // explicit green

// A query over three rows whose values lie below, on and above the comparison values
// used below; a grid showing it; a colour component linking grid and binding.
class ColorTest : public BindingTest {
protected:
    ColorTest() {
        db->ExecSQL(
            "CREATE TABLE Werte(Txt VARCHAR(20), Num INTEGER, Flt REAL, Flag BOOLEAN, Day DATE, "
            "Nr INTEGER PRIMARY KEY AUTOINCREMENT);"
            "INSERT INTO Werte(Txt, Num, Flt, Flag, Day) VALUES ('Meie', 5, 2.25, 0, '2020-01-01'), "
            "('Meier', 10, 2.5, 1, '2020-06-15'), ('meier', 15, 2.75, 1, '2021-01-01')");
        query->SetSQL("SELECT * FROM Werte");
        binding->SetDataSet(query);
        source = new vcl::TDataSource(form);
        source->SetDataSet(query);
        grid = new vcl::TDBGrid(form);
        grid->SetDataSource(source);
        colour = new TColorSpaltwerk(form);
        colour->SETDBG(grid);
        colour->SETFST(binding);
        entry = StoreEntry(*main, "QUERY1", 0, "FORM1", {"TXT", "NUM", "FLT", "FLAG", "DAY", "NR"});
        main->Status = fsWORK;
    }
    ~ColorTest() override {
        if (main != nullptr) main->Status = fsOFF;
    }

    // The query over a table of days with these values (SQL literals), and an entry for
    // its one field in place of the usual one.
    void UseDays(const std::vector<std::string>& values) {
        db->ExecSQL("CREATE TABLE Tage(Day DATE)");
        for (const std::string& value : values) db->ExecSQL("INSERT INTO Tage VALUES (" + value + ")");
        query->SetSQL("SELECT * FROM Tage");
        main->DeleteFelder(entry);
        entry = StoreEntry(*main, "QUERY1", 0, "FORM1", {"DAY"});
    }
    // Yesterday, today and tomorrow as stored dates.
    static std::vector<std::string> AroundToday() {
        std::vector<std::string> days;
        for (int offset : {-1, 0, 1}) days.push_back("'" + vcl::FormatDateTime("yyyy-mm-dd", vcl::Date() + offset) + "'");
        return days;
    }

    TFeld& Rule(int position) { return *std::next(entry->Fields.begin(), position); }
    void SetRule(int position, TFFUNKTION condition, std::string_view value, vcl::TColor color = kRule) {
        TFeld& rule = Rule(position);
        rule.Function = condition;
        rule.SetValue(value);
        rule.Color = color;
    }

    // For each row, 'x' when COLOR gives `expected` for the field, else '.'.
    std::string Coloured(std::string_view fieldName, vcl::TColor expected = kRule, TSpaltwerk* by = nullptr) {
        TSpaltwerk* b = by != nullptr ? by : binding;
        vcl::TField* field = b->DataSet()->FindField(fieldName);
        std::string marks;
        for (int row = 1; row <= b->DataSet()->RecordCount(); ++row) {
            b->DataSet()->SetRecNo(row);
            marks += b->COLOR(field, grid) == expected ? 'x' : '.';
        }
        return marks;
    }

    // For each field of the query in field order, its name and 'x' when every row is
    // coloured, '.' when none is ('?' otherwise): "Num:x Txt:. ...".
    std::string ColouredByField() {
        std::string marks;
        for (int i = 0; i < query->FieldCount(); ++i) {
            const std::string name = query->Fields(i)->FieldName();
            const std::string rows = Coloured(name);
            marks += (marks.empty() ? "" : " ") + name + ":" + (rows == "xxx" ? "x" : rows == "..." ? "." : "?");
        }
        return marks;
    }

    const vcl::TCanvasCell& PaintedCell(int col, int row) {
        const vcl::TCanvasCell* cell = grid->PaintedCell(col, row);
        if (cell == nullptr) throw std::runtime_error("cell not painted");
        return *cell;
    }

    vcl::TDataSource* source = nullptr;
    vcl::TDBGrid* grid = nullptr;
    TColorSpaltwerk* colour = nullptr;
    TFelder* entry = nullptr;
};

TEST_F(ColorTest, RulesHoldByTheFieldsDataType) {
    struct Column {
        const char* field;
        int position;
        const char* value;  // rows: below, equal, above
    };
    const Column columns[] = {
        {"Txt", 0, "Meier"}, {"Num", 1, "10"}, {"Flt", 2, "2,5"}, {"Day", 4, "15.06.2020"}};
    struct Condition {
        TFFUNKTION condition;
        const char* expected;
    };
    const Condition conditions[] = {
        {cfFalse, "..."},      {cfTrue, "xxx"},       {cfLower, "x.."},   {cfLowerEqual, "xx."},
        {cfEqual, ".x."},      {cfHigher, "..x"},     {cfHigherEqual, ".xx"}, {cfNot, "x.x"},
        {static_cast<TFFUNKTION>(8), "..."},
    };
    query->Open();
    for (const Column& col : columns)
        for (const Condition& c : conditions) {
            SetRule(col.position, c.condition, col.value);
            EXPECT_EQ(Coloured(col.field), c.expected) << col.field << " condition " << int(c.condition);
        }
}

TEST_F(ColorTest, MoreComparisons) {
    struct Case {
        const char* field;
        int position;
        TFFUNKTION condition;
        const char* value;
        const char* expected;
    };
    const Case cases[] = {
        // Letter case counts: capitals have the lower codes.
        {"Txt", 0, cfLower, "meier", "xx."},
        {"Txt", 0, cfEqual, "meier", "..x"},
        // Codes count unsigned: "\xC4" (an A with umlaut) lies above every ASCII letter.
        {"Txt", 0, cfLower, "\xC4pfel", "xxx"},
        {"Txt", 0, cfHigher, "\xC4pfel", "..."},
        // A Boolean compares with what StringToBool_ makes of the value (rows: F, T, T).
        {"Flag", 3, cfEqual, "true", ".xx"},
        {"Flag", 3, cfEqual, "Nein", "x.."},
        {"Flag", 3, cfLower, "T", "x.."},
        {"Flag", 3, cfHigher, "f", ".xx"},
        {"Flag", 3, cfNot, "T", "x.."},
        // A number is read leniently: letters are skipped.
        {"Num", 1, cfEqual, "1x0", ".x."},
        // A value that is no date compares with now, as an empty one does.
        {"Day", 4, cfLower, "kein Datum", "xxx"},
        {"Day", 4, cfLower, "", "xxx"},
        {"Day", 4, cfHigher, "  ", "..."},
        // A stored day begins at midnight: lower than a comparison moment later that day.
        {"Day", 4, cfLower, "15.06.2020 12:00", "xx."},
        {"Day", 4, cfEqual, "15.06.2020 00:00", ".x."},
        {"Day", 4, cfHigherEqual, "15.06.2020 00:00:01", "..x"},
        // An auto-increment field is never coloured.
        {"Nr", 5, cfTrue, "", "..."},
    };
    query->Open();
    for (const Case& c : cases) {
        SetRule(c.position, c.condition, c.value);
        EXPECT_EQ(Coloured(c.field), c.expected) << c.field << " " << int(c.condition) << " " << c.value;
    }
}

TEST_F(ColorTest, DatesStoredInAnyFormCompareAsTheirMoments) {
    // ISO days (a leap day among them), a day that does not exist, blanks around a day,
    // a day with a time, and a number of days (43891 is 2020-03-01).
    UseDays({"'2020-02-29'", "'2021-02-29'", "' 2020-03-01 '", "'2020-02-29 06:00'", "43891", "'0001-01-01'",
             "'9999-12-31'"});
    query->Open();
    const struct {
        TFFUNKTION condition;
        const char* value;
        const char* expected;
    } cases[] = {
        {cfEqual, "29.02.2020", "x......"},
        {cfLower, "01.03.2020", "x..x.x."},
        {cfHigherEqual, "01.03.2020", "..x.x.x"},
        {cfNot, "29.02.2020", "..xxxxx"},
        {cfHigher, "29.02.2020 05:59", "..xxx.x"},
    };
    for (const auto& c : cases) {
        SetRule(0, c.condition, c.value);
        EXPECT_EQ(Coloured("Day"), c.expected) << int(c.condition) << " " << c.value;
    }
}

TEST_F(ColorTest, ADateWithoutValueIsLowerForTodayAndEarlier) {
    UseDays(AroundToday());
    SetRule(0, cfLower, "");
    query->Open();
    EXPECT_EQ(Coloured("Day"), "xx.");  // yesterday, today (midnight is before now), not tomorrow
}

TEST_F(ColorTest, NoRuleOrARuleThatFailsGivesTheGridsFixedColor) {
    query->Open();
    EXPECT_EQ(Coloured("Num", vcl::clBtnFace), "xxx");  // no rule set: cfFalse
    grid->SetFixedColor(0x123456);
    SetRule(1, cfEqual, "10");
    EXPECT_EQ(Coloured("Num", 0x123456), "x.x");
    EXPECT_EQ(binding->COLOR(nullptr, grid), 0x123456);
}

TEST_F(ColorTest, AFieldPastPosition255IsNeverColoured) {
    std::string select = "SELECT ";
    std::vector<std::string> names;
    for (int i = 0; i < 258; ++i) {
        names.push_back("C" + std::to_string(i));
        select += (i ? ", " : "") + std::to_string(i) + " AS " + names.back();
    }
    query->SetSQL(select);
    main->DeleteFelder(entry);
    entry = StoreEntry(*main, "QUERY1", 0, "FORM1", names);
    for (TFeld& rule : entry->Fields) {
        rule.Function = cfTrue;
        rule.Color = kRule;
    }
    query->Open();
    EXPECT_EQ(binding->COLOR(query->FindField("C0"), grid), kRule);
    EXPECT_EQ(binding->COLOR(query->FindField("C255"), grid), kRule);
    EXPECT_EQ(binding->COLOR(query->FindField("C256"), grid), vcl::clBtnFace);
    EXPECT_EQ(binding->COLOR(query->FindField("C257"), grid), vcl::clBtnFace);
    EXPECT_EQ(binding->ColorTable()[255], &Rule(255));
}

TEST_F(ColorTest, ARuleFollowsItsFieldWhateverTheListOrder) {
    // NUM carries the one rule; the stored list puts the settings in other orders than the
    // fields end in: Index values that are not list positions, a field the query lacks.
    struct Case {
        std::vector<std::string> stored;
        std::vector<int> indexes;  // empty: as FELD_ADD numbers them
    };
    const Case cases[] = {
        {{"GONE", "TXT", "NUM", "FLT", "FLAG", "DAY", "NR"}, {}},
        {{"NR", "DAY", "FLAG", "FLT", "NUM", "TXT"}, {5, 4, 3, 2, 1, 0}},
        {{"NUM", "TXT", "FLT", "FLAG", "DAY", "NR"}, {3, 0, 1, 2, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.front() + " first");
        main->DeleteFelder(entry);
        entry = StoreEntry(*main, "QUERY1", 0, "FORM1", c.stored);
        int position = 0, numListPosition = 0;
        for (TFeld& f : entry->Fields) {
            if (!c.indexes.empty()) f.Index = c.indexes[static_cast<std::size_t>(position)];
            if (f.FieldName() == "NUM") SetRule(numListPosition = position, cfTrue, "");
            ++position;
        }
        query->Open();
        ASSERT_NE(query->FindField("Num")->Index(), numListPosition);  // position alone would miss it
        std::string expected;
        for (int i = 0; i < query->FieldCount(); ++i) {
            const std::string name = query->Fields(i)->FieldName();
            expected += (i ? " " : "") + name + (name == "Num" ? ":x" : ":.");
        }
        EXPECT_EQ(ColouredByField(), expected);
        query->Close();
    }
}

TEST_F(ColorTest, ARuleFollowsItsFieldWhenItMoves) {
    SetRule(1, cfTrue, "");  // NUM's
    query->Open();
    EXPECT_EQ(ColouredByField(), "Txt:. Num:x Flt:. Flag:. Day:. Nr:.");
    query->FindField("Num")->SetIndex(0);  // as a drag of its title does
    EXPECT_EQ(ColouredByField(), "Num:x Txt:. Flt:. Flag:. Day:. Nr:.");
    grid->Paint();
    EXPECT_EQ(PaintedCell(0, 2).BrushColor, kRule);          // Num, now the first column
    EXPECT_EQ(PaintedCell(1, 2).BrushColor, grid->Color());  // Txt
    // A move while the dataset holds its data events back is seen all the same.
    query->DisableControls();
    query->FindField("Num")->SetIndex(4);
    EXPECT_EQ(Coloured("Num"), "xxx");
    EXPECT_EQ(Coloured("Txt"), "...");
    query->EnableControls();
    EXPECT_EQ(ColouredByField(), "Txt:. Flt:. Flag:. Day:. Num:x Nr:.");
    // A field of another dataset never takes a rule from this one.
    auto* other = new vcl::TQuery(form);
    other->SetDatabase(db);
    other->SetSQL("SELECT Num FROM Werte");
    other->Open();
    EXPECT_EQ(binding->COLOR(other->FindField("Num"), grid), grid->FixedColor());
}

TEST_F(ColorTest, NothingIsColouredWithoutAnEntryAppliedInWork) {
    SetRule(1, cfTrue, "");
    main->Status = fsLEARN;
    query->Open();
    EXPECT_EQ(Coloured("Num"), "...");
    query->Close();  // learns a new entry, without colour rules
    entry = main->FindFelder("Form1", "Query1", 0);
    SetRule(1, cfTrue, "");
    main->Status = fsWORK;
    query->Open();
    EXPECT_EQ(Coloured("Num"), "xxx");
    // Once applied, the rules paint whatever the store's status is now.
    for (TFSTATUS status : {fsLEARN, fsGO, fsOFF}) {
        main->Status = status;
        EXPECT_EQ(Coloured("Num"), "xxx") << int(status);
    }
}

TEST_F(ColorTest, PaintsTheBackgroundOrWhenSelectedTheText) {
    SetRule(1, cfHigherEqual, "10");
    query->Open();
    query->SetRecNo(2);  // the grid's selected row
    grid->SetSelectedIndex(1);
    grid->Paint();
    EXPECT_EQ(PaintedCell(1, 1).BrushColor, grid->Color());  // 5: the rule does not hold
    EXPECT_EQ(PaintedCell(1, 2).FontColor, kRule);         // selected: the text
    EXPECT_EQ(PaintedCell(1, 2).BrushColor, vcl::clHighlight);
    EXPECT_EQ(PaintedCell(1, 3).BrushColor, kRule);
    EXPECT_EQ(PaintedCell(1, 3).FontColor, grid->Font().Color);
    EXPECT_EQ(PaintedCell(1, 3).Text, "15");
    EXPECT_EQ(PaintedCell(0, 3).BrushColor, grid->Color());  // no rule, system FixedColor
    EXPECT_EQ(query->RecNo(), 2);
}

TEST_F(ColorTest, ColourMinusOneOrASystemColourLeavesCellsAsDrawnAnExplicitFixedColorPaintsThem) {
    SetRule(1, cfTrue, "", -1);
    SetRule(2, cfTrue, "", vcl::clHighlight);
    query->Open();
    grid->SetSelectedIndex(5);
    grid->Paint();
    EXPECT_EQ(PaintedCell(1, 2).BrushColor, grid->Color());
    EXPECT_EQ(PaintedCell(2, 2).BrushColor, grid->Color());

    grid->SetFixedColor(0x0000FF);
    grid->SetSelectedIndex(0);
    grid->Paint();
    EXPECT_EQ(PaintedCell(0, 2).BrushColor, 0x0000FF);  // no rule: repainted with FixedColor
    EXPECT_EQ(PaintedCell(0, 1).FontColor, 0x0000FF);   // the selected cell: its text
    EXPECT_EQ(PaintedCell(1, 2).BrushColor, grid->Color());  // the rule held with -1
}

TEST_F(ColorTest, AGridShowingAnotherDataSetIsNotPainted) {
    int kept = 0;
    SetRule(1, cfTrue, "");
    grid->OnDrawDataCell = nullptr;
    colour->SETDBG(nullptr);
    grid->OnDrawDataCell = [&](vcl::TObject*, const vcl::TRect&, vcl::TField*, vcl::TGridDrawState) { ++kept; };
    colour->SETDBG(grid);
    query->Open();
    table->SetTableName("Werte");
    table->Open();
    source->SetDataSet(table);
    grid->Paint();
    EXPECT_GT(kept, 0);
    EXPECT_EQ(PaintedCell(1, 2).BrushColor, grid->Color());
    source->SetDataSet(query);
    grid->Paint();
    EXPECT_EQ(PaintedCell(1, 2).BrushColor, kRule);
}

TEST_F(ColorTest, SettingTheGridChainsItsHandlerOneDeepAndGivesItBack) {
    colour->SETDBG(nullptr);
    int kept = 0;
    grid->OnDrawDataCell = [&](vcl::TObject*, const vcl::TRect&, vcl::TField*, vcl::TGridDrawState) { ++kept; };
    colour->SETDBG(grid);
    colour->SETDBG(grid);
    query->Open();
    grid->Paint();
    const int cells = 3 * 6;
    EXPECT_EQ(kept, cells);
    auto* other = new vcl::TDBGrid(form);
    colour->SETDBG(other);
    EXPECT_EQ(grid->OnDrawDataCell.target<ColorDrawCellHandler>(), nullptr);
    grid->Paint();
    EXPECT_EQ(kept, 2 * cells);
    EXPECT_NE(other->OnDrawDataCell.target<ColorDrawCellHandler>(), nullptr);
}

TEST_F(ColorTest, NewRulesAreUsedAfterTheFieldsAreReplacedEvenByABindingSetAllColorOffMisses) {
    // A form of the same name that the application does not own, with a query of the
    // same name: its binding shares the entry, and SetAllColorOff does not reach it.
    vcl::TComponent outside(nullptr);
    auto* hidden = new vcl::TForm(&outside);
    hidden->SetName("Form1");
    auto* hiddenQuery = new vcl::TQuery(hidden);
    hiddenQuery->SetName("Query1");
    hiddenQuery->SetDatabase(db);
    hiddenQuery->SetSQL("SELECT * FROM Werte");
    auto* hiddenBinding = new TSpaltwerk(hidden);
    ASSERT_EQ(hiddenBinding->Main(), main);
    hiddenBinding->SetDataSet(hiddenQuery);
    SetRule(1, cfTrue, "");
    query->Open();
    hiddenQuery->Open();
    EXPECT_EQ(Coloured("Num"), "xxx");
    EXPECT_EQ(Coloured("Num", kRule, hiddenBinding), "xxx");

    // As the editor's Save does: new records in place of the old, then the notices.
    TFeldList replaced = entry->Fields;
    for (TFeld& f : replaced) f.Function = cfFalse;
    std::next(replaced.begin(), 1)->Function = cfEqual;
    std::next(replaced.begin(), 1)->SetValue("15");
    main->ReplaceFields(entry, std::move(replaced));  // frees the records the colour tables point at
    main->SetAllColorOff();
    EXPECT_TRUE(hiddenBinding->ColorOn);  // not reached
    EXPECT_EQ(Coloured("Num"), "..x");
    EXPECT_EQ(Coloured("Num", kRule, hiddenBinding), "..x");
    grid->Paint();
    EXPECT_EQ(PaintedCell(1, 3).BrushColor, kRule);
    EXPECT_EQ(PaintedCell(1, 2).BrushColor, grid->Color());
}

TEST_F(ColorTest, DestructionOrdersLeaveNothingDangling) {
    enum class First { Grid, Colour, Binding, Form };
    for (First first : {First::Grid, First::Colour, First::Binding, First::Form}) {
        SCOPED_TRACE(int(first));
        auto* screen = new vcl::TForm(&app);
        auto* g = new vcl::TDBGrid(screen);
        g->SetDataSource(source);
        int kept = 0;
        g->OnDrawDataCell = [&](vcl::TObject*, const vcl::TRect&, vcl::TField*, vcl::TGridDrawState) { ++kept; };
        auto* b = new TSpaltwerk(screen);
        b->SetDataSet(query);
        auto* c = new TColorSpaltwerk(screen);
        c->SETDBG(g);
        c->SETFST(b);
        SetRule(1, cfTrue, "");
        query->Open();
        g->Paint();
        switch (first) {
            case First::Grid:
                delete g;
                EXPECT_EQ(c->TDBGrid(), nullptr);
                break;
            case First::Colour:
                delete c;
                EXPECT_EQ(g->OnDrawDataCell.target<ColorDrawCellHandler>(), nullptr);
                kept = 0;
                g->Paint();
                EXPECT_EQ(kept, 18);  // the grid's own handler is back
                EXPECT_EQ(g->PaintedCell(1, 2)->BrushColor, g->Color());
                break;
            case First::Binding:
                delete b;
                EXPECT_EQ(c->TSpaltwerk(), nullptr);
                g->Paint();
                EXPECT_EQ(g->PaintedCell(1, 2)->BrushColor, g->Color());
                break;
            case First::Form:
                break;
        }
        query->Close();
        delete screen;
    }
}

TEST_F(ColorTest, AColourComponentDestroyedBeforeAnotherOnTheSameGridLeavesNoGap) {
    int kept = 0;
    colour->SETDBG(nullptr);
    grid->OnDrawDataCell = [&](vcl::TObject*, const vcl::TRect&, vcl::TField*, vcl::TGridDrawState) { ++kept; };
    colour->SETDBG(grid);
    auto* second = new TColorSpaltwerk(form);
    second->SETDBG(grid);  // keeps the first component's handler
    delete colour;
    colour = nullptr;
    query->Open();
    grid->Paint();
    EXPECT_EQ(kept, 18);
    delete second;
    EXPECT_EQ(grid->OnDrawDataCell.target<ColorDrawCellHandler>(), nullptr);
}

TEST_F(ColorTest, TheEntryAppliedAtOpenStaysTheSourceWhenTheDataSetsNamesOrTagChange) {
    // Another dataset's entry under the key the query is about to take.
    TFelder* other = StoreEntry(*main, "QUERY1", 7, "FORM1", {"TXT", "NUM", "FLT", "FLAG", "DAY", "NR"});
    std::next(other->Fields.begin(), 1)->Function = cfTrue;
    std::next(other->Fields.begin(), 1)->Color = 0x0000FF;
    SetRule(1, cfEqual, "10");
    query->Open();
    ASSERT_EQ(binding->CurrentFelder(), entry);

    query->SetTag(7);
    main->DeleteFelder(StoreEntry(*main, "UNRELATED", 0, "", {}));  // the store changes
    main->SetAllColorOff();
    EXPECT_EQ(binding->CurrentFelder(), entry);
    EXPECT_EQ(Coloured("Num"), ".x.");
    query->SetName("Renamed");
    form->SetName("FormRenamed");
    main->DeleteFelder(StoreEntry(*main, "UNRELATED", 0, "", {}));
    EXPECT_EQ(binding->CurrentFelder(), entry);
    EXPECT_EQ(Coloured("Num"), ".x.");

    // Once the applied entry is gone, the entry that now holds its key takes its place;
    // never the one under the dataset's new key.
    main->DeleteFelder(entry);
    entry = StoreEntry(*main, "QUERY1", 0, "FORM1", {"TXT", "NUM"});
    SetRule(1, cfHigher, "10");
    EXPECT_EQ(binding->CurrentFelder(), entry);
    EXPECT_EQ(Coloured("Num"), "..x");
    main->DeleteFelder(entry);
    EXPECT_EQ(binding->CurrentFelder(), nullptr);
    EXPECT_EQ(Coloured("Num", vcl::clBtnFace), "xxx");
    form->SetName("Form1");
}

TEST_F(ColorTest, AnAppliedEntryRenamedAwayGivesWayToTheEntryUnderTheKeyItWasAppliedUnder) {
    SetRule(1, cfEqual, "10");
    query->Open();
    ASSERT_EQ(binding->CurrentFelder(), entry);

    entry->Tag = 5;  // now another dataset's settings
    TFelder* successor = StoreEntry(*main, "QUERY1", 0, "FORM1", {"TXT", "NUM"});
    TFeld& rule = *std::next(successor->Fields.begin());
    rule.Function = cfHigher;
    rule.SetValue("10");
    rule.Color = kRule;
    EXPECT_EQ(binding->CurrentFelder(), successor);
    EXPECT_EQ(Coloured("Num"), "..x");

    successor->Tag = 6;  // nothing left under the key
    EXPECT_EQ(binding->CurrentFelder(), nullptr);
    EXPECT_EQ(Coloured("Num", vcl::clBtnFace), "xxx");
}

TEST_F(ColorTest, ADrawCellHandlerThatClosesOrFreesTheDataSetLeavesNoFieldToColour) {
    // Run under the sanitizers: the colour component must not read the freed field.
    enum class Action { Close, FreeDatabase, FreeDataSet };
    for (Action action : {Action::Close, Action::FreeDatabase, Action::FreeDataSet}) {
        SCOPED_TRACE(int(action));
        auto* base = new vcl::TDatabase(form, ":memory:");
        base->ExecSQL("CREATE TABLE T(Txt VARCHAR(5), Num INTEGER); INSERT INTO T VALUES ('a', 1), ('b', 2)");
        auto* q = new vcl::TQuery(form);
        q->SetName("Query1");
        q->SetDatabase(base);
        q->SetSQL("SELECT * FROM T");
        binding->SetDataSet(q);
        source->SetDataSet(q);
        colour->SETDBG(nullptr);
        int calls = 0;
        grid->OnDrawDataCell = [&](vcl::TObject*, const vcl::TRect&, vcl::TField*, vcl::TGridDrawState) {
            if (++calls != 2) return;
            if (action == Action::Close) q->Close();
            if (action == Action::FreeDatabase) delete base;
            if (action == Action::FreeDataSet) delete q;
        };
        colour->SETDBG(grid);
        SetRule(0, cfTrue, "");
        SetRule(1, cfTrue, "");
        q->Open();
        grid->Paint();
        EXPECT_EQ(calls, 2);  // the paint stops with the closed dataset
        grid->OnDrawDataCell = nullptr;
        colour->SETDBG(nullptr);
        if (action != Action::FreeDataSet) delete q;
        if (action != Action::FreeDatabase) delete base;
    }
}

TEST_F(ColorTest, ADatePaintedWithoutComparisonValueComparesWithTheMomentOfThePaint) {
    UseDays(AroundToday());
    SetRule(0, cfLower, "");
    query->Open();
    for (int paint = 0; paint < 2; ++paint) {
        grid->Paint();
        EXPECT_EQ(PaintedCell(0, 1).FontColor, kRule);  // the selected cell: its text
        EXPECT_EQ(PaintedCell(0, 2).BrushColor, kRule);
        EXPECT_EQ(PaintedCell(0, 3).BrushColor, grid->Color());
    }
    SetRule(0, cfHigher, "");  // a rule changed in place between paints
    grid->Paint();
    EXPECT_EQ(PaintedCell(0, 2).BrushColor, grid->Color());
    EXPECT_EQ(PaintedCell(0, 3).BrushColor, kRule);
}

TEST(ColorNoApplicationTest, WithoutAnApplicationTheGridIsRememberedButNotHooked) {
    vcl::TDBGrid grid(nullptr);
    TColorSpaltwerk colour(nullptr);
    colour.SETDBG(&grid);
    EXPECT_EQ(colour.TDBGrid(), &grid);
    EXPECT_FALSE(grid.OnDrawDataCell);
    TSpaltwerk binding(nullptr);
    EXPECT_EQ(binding.COLOR(nullptr, &grid), grid.FixedColor());
    EXPECT_LT(binding.COLOR(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace bindingtest
