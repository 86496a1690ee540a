// The sample application in real windows on an X display (the test command runs these under
// xvfb-run), driven with real input: xdotool sends key strokes and mouse moves through
// XTEST while the test handles the events. Every wait is for a condition, never for a time.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Window.H>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "customer_form.h"
#include "editor/editor.h"
#include "editor/editor_window.h"
#include "sample_data.h"
#include "support/program_run.h"
#include "support/temp_drive.h"
#include "vcl/dialogs.h"
#include "vcl_fltk/handles.h"
#include "vcl_fltk/widgets.h"
#include "vcl_fltk/widgetset.h"
#include "vcl_fltk/x11.h"
#include "window_app.h"
#include "x_probe.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vcl_fltk::TFltkWidgetSet;

constexpr double kPatience = 20.0;  // seconds a condition may take on a loaded machine

// Starts a program; returns its process id.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Waits for a program to end while `pump` keeps handling events; its exit status, or -1.
template <class Pump>
int WaitForExit(pid_t pid, Pump&& pump, double seconds = kPatience) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        pump();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One xdotool command: real input through XTEST. This process goes on handling its
// windows' events meanwhile.
int XDo(const std::vector<std::string>& args) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return WaitForExit(Spawn(command), [] { Fl::wait(0.01); });
}

std::string Num(int n) { return std::to_string(n); }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::SetDriveRoot(root_.Root() / "drives");  // as spaltwerk-demo --root does
        widgets_ = std::make_unique<TFltkWidgetSet>();
        realMessages_ = vcl::SetShowMessageHook([this](const std::string& m) { messages_.push_back(m); });
        {
            vcl::TDatabase database(nullptr, DatabasePath().string());
            demo::CreateSampleData(database);
        }
        app_ = std::make_unique<vcl::TApplication>();
        form_ = new demo::TKundenForm(app_.get(), DatabasePath().string());
        main_ = std::make_unique<demo::TMainWindow>(*form_, vcl::MapPath(form_->Store->FilePath()));
        // As the program starts without settings: learn the layouts, then work.
        form_->Store->Open();
        form_->Store->Learn();
        form_->OpenDataSets();
        form_->CloseDataSets();
        form_->Store->run();
        form_->OpenDataSets();
        main_->ShowStatus();
        form_->Show();
        ASSERT_TRUE(Wait([&] { return widgets_->Drawn(*form_); })) << "the main window was never drawn";
    }

    void TearDown() override {
        main_.reset();
        app_.reset();
        widgets_.reset();
    }

    fs::path DatabasePath() const { return root_.Root() / "kunden.db"; }

    bool Wait(const std::function<bool()>& done) { return widgets_->WaitUntil(done, kPatience); }

    // The screen position of a point of a widget (its window's client area at the origin).
    std::pair<int, int> OnScreen(const Fl_Widget& widget, int dx, int dy) const {
        auto& w = const_cast<Fl_Widget&>(widget);  // FLTK's as_window is not const
        if (Fl_Window* window = w.as_window()) return {window->x() + dx, window->y() + dy};
        return {w.window()->x() + w.x() + dx, w.window()->y() + w.y() + dy};
    }
    Fl_Widget& WidgetOf(const vcl::TControl& control) const {
        Fl_Widget* widget = widgets_->WidgetOf(control);
        if (widget == nullptr) throw std::runtime_error(control.Name() + " has no widget");
        return *widget;
    }
    // Moves the mouse to a point of the widget and clicks, with the keys held.
    void ClickAt(const Fl_Widget& widget, int dx, int dy, const std::string& keys = "") {
        const auto [x, y] = OnScreen(widget, dx, dy);
        std::vector<std::string> args;
        if (!keys.empty()) args.insert(args.end(), {"keydown", keys});
        args.insert(args.end(), {"mousemove", "--sync", Num(x), Num(y), "click", "1"});
        if (!keys.empty()) args.insert(args.end(), {"keyup", keys});
        ASSERT_EQ(XDo(args), 0);
    }
    void Click(const vcl::TControl& control, const std::string& keys = "") {
        const Fl_Widget& w = WidgetOf(control);
        ClickAt(w, w.w() / 2, w.h() / 2, keys);
    }
    // Clicks into a text control and types over its whole text.
    void TypeInto(const vcl::TControl& control, const std::string& text) {
        ClickAt(WidgetOf(control), 8, WidgetOf(control).h() / 2);
        ASSERT_EQ(XDo({"key", "ctrl+a"}), 0);
        ASSERT_EQ(XDo({"type", "--delay", "15", text}), 0);
    }
    // Key strokes, separated by blanks, in one go.
    void Keys(const std::string& keys) {
        std::vector<std::string> args{"key", "--delay", "30"};
        std::istringstream words(keys);
        for (std::string k; words >> k;) args.push_back(k);
        ASSERT_EQ(XDo(args), 0);
    }

    spaltwerk::TMainSpaltwerkEdtior* Editor() const { return form_->Store->Editor->Form(); }

    // Ctrl+Alt+Shift+F9 on the main window, from the keyboard; waits for the editor window.
    spaltwerk::TMainSpaltwerkEdtior& PressHotKey() {
        ClickAt(*widgets_->WindowOf(*form_), 700, 20);  // an empty spot: the window has the keyboard
        Keys("ctrl+alt+shift+F9");
        if (!Wait([&] { return Editor() != nullptr && Editor()->Visible() && widgets_->Drawn(*Editor()); }))
            throw std::runtime_error("the editor window did not open");
        return *Editor();
    }

    // The rule of the sample's tour, typed into the editor's rows: turnovers over 20.000 in red.
    void EnterTurnoverRule(spaltwerk::TMainSpaltwerkEdtior& editor) {
        ClickField(editor, "UMSATZ");
        ASSERT_TRUE(Wait([&] { return editor.Edit4->Text() == "UMSATZ"; })) << editor.Edit4->Text();
        TypeInto(*editor.Edit12, "255");
        TypeInto(*editor.ComboBox5, "HIGHER");
        TypeInto(*editor.Edit17, "20000");
        ASSERT_TRUE(Wait([&] { return std::string(editor.WorkRecord("UMSATZ")->Value()) == "20000"; }));
    }

    // Opens the editor and chooses the customers by typing their key into the table box.
    spaltwerk::TMainSpaltwerkEdtior& EditorOnCustomers() {
        spaltwerk::TMainSpaltwerkEdtior& editor = PressHotKey();
        TypeInto(*editor.ComboBox4, "FormKunden.QKunden");
        if (!Wait([&] { return editor.Query == form_->QKunden && editor.ListBox1->Items.Count() > 0; }))
            throw std::runtime_error("the table box did not switch to the customers");
        return editor;
    }

    // Clicks an item of the editor's field list, with the keys held.
    void ClickField(spaltwerk::TMainSpaltwerkEdtior& editor, const std::string& field, const std::string& keys = "") {
        auto& browser = dynamic_cast<vcl_fltk::TSelectBrowser&>(WidgetOf(*editor.ListBox1));
        const int index = editor.ListBox1->Items.IndexOf(field);
        ASSERT_GE(index, 0) << field;
        browser.middleline(index + 1);
        Fl::flush();
        const int y = browser.ItemMiddle(index);
        ASSERT_GE(y, 0) << field << " is not on screen";
        ClickAt(browser, 30, y - browser.y(), keys);
    }

    vcl_fltk::TGridTable& Table(const vcl::TDBGrid& grid) const {
        return dynamic_cast<vcl_fltk::TGridTable&>(WidgetOf(grid));
    }
    int ColumnOf(const vcl::TDBGrid& grid, const std::string& field) const {
        const std::vector<vcl::TField*> fields = grid.VisibleFields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->FieldName() == field) return static_cast<int>(i);
        return -1;
    }
    // The screen colour in the middle of a cell's left part (row -1: the title).
    long CellColour(const vcl::TDBGrid& grid, int row, int col) {
        int x = 0, y = 0, w = 0, h = 0;
        if (!Table(grid).CellRect(row, col, x, y, w, h)) return -2;
        const auto [sx, sy] = OnScreen(*widgets_->WindowOf(*form_), x + 3, y + h / 2);
        return x_probe::PixelAt(sx, sy);
    }

    // Clicks a cell of the first customer in the customers grid; waits until it is current.
    void ClickCustomerCell(const std::string& field) {
        vcl::TDBGrid& grid = *form_->GridKunden;
        vcl_fltk::TGridTable& table = Table(grid);
        const int col = ColumnOf(grid, field);
        table.ShowColumn(col);
        Fl::flush();
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(table.CellRect(0, col, x, y, w, h)) << field;
        ClickAt(*widgets_->WindowOf(*form_), x + w / 2, y + h / 2);
        ASSERT_TRUE(Wait([&] { return grid.Focused() && grid.SelectedIndex() == col && !grid.Editing(); })) << field;
    }
    // F2 on the current cell of the customers grid, then the cell's text replaced by typing.
    void RetypeCurrentCell(const std::string& text) {
        vcl::TDBGrid& grid = *form_->GridKunden;
        const std::string shown = grid.SelectedField()->Text();
        Keys("F2");
        ASSERT_TRUE(Wait([&] { return grid.Editing() && grid.EditorText() == shown; })) << grid.EditorText();
        std::string erase = "End";
        for (std::size_t i = 0; i < shown.size(); ++i) erase += " BackSpace";
        Keys(erase);
        ASSERT_TRUE(Wait([&] { return grid.EditorText().empty(); })) << grid.EditorText();
        ASSERT_EQ(XDo({"type", "--delay", "30", text}), 0);
        ASSERT_TRUE(Wait([&] { return grid.EditorText() == text; })) << grid.EditorText();
    }
    // The first customer's turnover as the database holds it, read through a second connection.
    double StoredTurnover() const {
        vcl::TDatabase other(nullptr, DatabasePath().string());
        vcl::TQuery q(nullptr);
        q.SetDatabase(&other);
        q.SetSQL("SELECT UMSATZ FROM KUNDEN WHERE KDNR = 1");
        q.Open();
        return q.Fields(0)->AsFloat();
    }

    testing_support::TempDrive root_;
    std::unique_ptr<TFltkWidgetSet> widgets_;
    std::unique_ptr<vcl::TApplication> app_;
    demo::TKundenForm* form_ = nullptr;  // owned by app_
    std::unique_ptr<demo::TMainWindow> main_;
    std::vector<std::string> messages_;
    vcl::TShowMessageHook realMessages_;  // the widget set's message box
};

// A user who waits for a window with this title to appear, points at it and presses a key:
// started before the action that opens the window, which then runs its own modal loop.
pid_t AnswerWindow(const std::string& title, const std::string& key) {
    // The key goes through XTEST to the window under the pointer, as a real key stroke.
    const std::string script = "timeout 30 xdotool search --sync --onlyvisible --name '" + title +
                               "' mousemove --sync --window %1 20 20 && xdotool key " + key;
    return Spawn({"sh", "-c", script});
}

TEST_F(WindowTest, HotKeyOpensTheEditorWindowCentredWithEveryControlAtItsPixelBounds) {
    spaltwerk::TMainSpaltwerkEdtior& editor = PressHotKey();
    const Fl_Window& window = *widgets_->WindowOf(editor);
    EXPECT_STREQ(window.label(), "Tabulon ");
    EXPECT_EQ(window.w(), 266);
    EXPECT_EQ(window.h(), 434);
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    EXPECT_EQ(window.x(), sx + (sw - 266) / 2);
    EXPECT_EQ(window.y(), sy + (sh - 434) / 2);
    // The X server agrees: the client area is 266 x 434 pixels where FLTK says.
    int xx = 0, xy = 0, xw = 0, xh = 0;
    ASSERT_TRUE(x_probe::WindowGeometry(vcl_fltk::x11::WindowId(window), xx, xy, xw, xh));
    EXPECT_EQ(std::vector<int>({xx, xy, xw, xh}), std::vector<int>({window.x(), window.y(), 266, 434}));
    EXPECT_TRUE(x_probe::FixedSize(vcl_fltk::x11::WindowId(window)));  // a single border: not resizable
    EXPECT_FALSE(x_probe::FixedSize(vcl_fltk::x11::WindowId(*widgets_->WindowOf(*form_))));
    // The "System" font of 13 pixels is a plain sans font of that size.
    auto& index = dynamic_cast<Fl_Input&>(WidgetOf(*editor.Edit2));
    EXPECT_EQ(std::vector<int>({index.textfont(), index.textsize()}), std::vector<int>({FL_HELVETICA, 13}));

    EXPECT_TRUE(editor.HandleAllocated());  // the form made its handles when it was shown
    for (int i = 0; i < editor.ControlCount(); ++i) {
        const vcl::TControl& c = *editor.Controls(i);
        EXPECT_EQ(c.Handle(), static_cast<vcl::THandle*>(widgets_->HandleOf(c))) << c.Name();
        const Fl_Widget& w = WidgetOf(c);
        EXPECT_EQ(std::vector<int>({w.x(), w.y(), w.w(), w.h()}), std::vector<int>({c.Left(), c.Top(), c.Width(), c.Height()}))
            << c.Name();
        EXPECT_EQ(w.active() != 0, c.Enabled()) << c.Name();
    }
    // The focus chain is the model's tab order: Tab from the Index row visits the rows in turn.
    ClickAt(WidgetOf(*editor.Edit2), 8, 12);
    const std::vector<vcl::TWinControl*> order = editor.FocusOrder();
    ASSERT_EQ(order.front(), editor.Edit2);
    for (std::size_t i = 1; i < 4; ++i) {
        Keys("Tab");
        const Fl_Widget& next = WidgetOf(*order[i]);
        EXPECT_TRUE(Wait([&] { return Fl::focus() != nullptr && (Fl::focus() == &next || Fl::focus()->inside(&next)); }))
            << order[i]->Name();
    }
    EXPECT_STREQ(WidgetOf(*editor.Edit4).tooltip(), "Feldüberschrift");  // the hint, as UTF-8
}

TEST_F(WindowTest, TypingIntoAPropertyRowChangesTheLiveFieldAndTheGridTitleOneChangePerKey) {
    spaltwerk::TMainSpaltwerkEdtior& editor = EditorOnCustomers();
    ClickField(editor, "NAME");
    ASSERT_TRUE(Wait([&] { return editor.ListBox1->SelCount() == 1 && editor.Edit4->Text() == "NAME"; }));
    const int draws = widgets_->GridDraws(*form_->GridKunden);

    // The counter is shared, not captured by reference: the handler stays installed until
    // the fixture tears the window down, after this body's locals are gone.
    auto changes = std::make_shared<int>(0);
    vcl::TNotifyEvent handler = editor.Edit4->OnChange;
    editor.Edit4->OnChange = [changes, handler](vcl::TObject* sender) {
        ++*changes;
        handler(sender);
    };
    TypeInto(*editor.Edit4, "Kundenname");
    vcl::TField& name = *form_->QKunden->FieldByName("NAME");
    const int col = ColumnOf(*form_->GridKunden, "NAME");
    ASSERT_TRUE(Wait([&] {
        return name.DisplayLabel() == "Kundenname" && widgets_->GridDraws(*form_->GridKunden) > draws;
    })) << name.DisplayLabel();
    EXPECT_GE(col, 0);
    EXPECT_EQ(*changes, 10);  // one per key, none echoed back from the widget
    EXPECT_STREQ(static_cast<Fl_Input&>(*static_cast<Fl_Input*>(&WidgetOf(*editor.Edit4))).value(), "Kundenname");
    EXPECT_EQ(std::string(editor.WorkRecord("NAME")->Caption()), "Kundenname");
}

TEST_F(WindowTest, ShiftClickSelectsARangeAndTheRowsShowTheMixedMarker) {
    spaltwerk::TMainSpaltwerkEdtior& editor = EditorOnCustomers();
    ClickField(editor, "KDNR");
    ClickField(editor, "VORNAME", "shift");
    ASSERT_TRUE(Wait([&] { return editor.ListBox1->SelCount() == 3; }));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(editor.ListBox1->Selected(i)) << i;
    EXPECT_EQ(editor.Edit2->Text(), "<?>");   // Index differs
    EXPECT_EQ(editor.Edit14->Text(), "<?>");  // Length differs
    EXPECT_EQ(editor.ComboBox2->Text(), "TRUE");
    auto& index = dynamic_cast<Fl_Input&>(WidgetOf(*editor.Edit2));
    EXPECT_STREQ(index.value(), "<?>");

    // Shift+Down extends from the same anchor; Ctrl+click takes one out.
    Keys("shift+Down");
    ASSERT_TRUE(Wait([&] { return editor.ListBox1->SelCount() == 4; }));
    // The focus box follows the current item, which is wholly in view.
    auto& browser = dynamic_cast<vcl_fltk::TSelectBrowser&>(WidgetOf(*editor.ListBox1));
    EXPECT_EQ(browser.FocusBoxItem(), editor.ListBox1->ItemIndex());
    EXPECT_TRUE(browser.displayed(editor.ListBox1->ItemIndex() + 1));
    ClickField(editor, "NAME", "ctrl");
    ASSERT_TRUE(Wait([&] { return editor.ListBox1->SelCount() == 3 && !editor.ListBox1->Selected(1); }));
}

TEST_F(WindowTest, SaveRepaintsTheGridInTheRulesColour) {
    spaltwerk::TMainSpaltwerkEdtior& editor = EditorOnCustomers();
    ASSERT_NO_FATAL_FAILURE(EnterTurnoverRule(editor));

    // Customer 3 has a turnover of 20.209,95; customer 1 of 18.795,87.
    const int col = ColumnOf(*form_->GridKunden, "UMSATZ");
    Table(*form_->GridKunden).col_position(col);
    Fl::flush();
    const long white = 0xFFFFFF, red = 0xFF0000;
    ASSERT_TRUE(Wait([&] { return CellColour(*form_->GridKunden, 2, col) == white; }))
        << std::hex << CellColour(*form_->GridKunden, 2, col);
    Click(*editor.Button1);
    ASSERT_TRUE(Wait([&] { return CellColour(*form_->GridKunden, 2, col) == red; }))
        << std::hex << CellColour(*form_->GridKunden, 2, col);
    EXPECT_EQ(CellColour(*form_->GridKunden, 0, col), white);

    // "Close" hides the window.
    Click(*editor.Button2);
    const Fl_Window& window = *widgets_->WindowOf(editor);
    EXPECT_TRUE(Wait([&] { return !editor.Visible() && !window.visible(); }));
}

TEST_F(WindowTest, AColumnDraggedAndResizedInTheGridIsLearntOnCloseAndAppliedInTheNextRun) {
    vcl::TDBGrid& grid = *form_->GridKunden;
    vcl_fltk::TGridTable& table = Table(grid);
    vcl::TField& vorname = *form_->QKunden->FieldByName("VORNAME");
    const int from = ColumnOf(grid, "VORNAME");
    ASSERT_GT(from, 0);
    int x = 0, y = 0, w = 0, h = 0, tx = 0, ty = 0, tw = 0, th = 0;
    ASSERT_TRUE(table.CellRect(-1, from, x, y, w, h));
    ASSERT_TRUE(table.CellRect(-1, 0, tx, ty, tw, th));
    const Fl_Window& window = *widgets_->WindowOf(*form_);
    auto [sx, sy] = OnScreen(window, x + w / 2, y + h / 2);
    auto [ex, ey] = OnScreen(window, tx + tw / 2, ty + th / 2);
    ASSERT_EQ(XDo({"mousemove", "--sync", Num(sx), Num(sy), "mousedown", "1", "mousemove", "--sync", Num((sx + ex) / 2),
                   Num(sy), "mousemove", "--sync", Num(ex), Num(ey)}),
              0);
    // While the title is dragged, a bar marks where it drops: the first column's left edge.
    ASSERT_TRUE(Wait([&] { return table.DropColumn() == 0; })) << table.DropColumn();
    const auto [mx, my] = OnScreen(window, tx, ty + th / 2);
    EXPECT_TRUE(Wait([&] { return x_probe::PixelAt(mx, my) == 0x000080; })) << std::hex << x_probe::PixelAt(mx, my);
    ASSERT_EQ(XDo({"mouseup", "1"}), 0);
    ASSERT_TRUE(Wait([&] { return vorname.Index() == 0; })) << vorname.Index();
    EXPECT_EQ(table.DropColumn(), -1);

    // Its right border, now the first column's, dragged 60 pixels to the right.
    const int width = vorname.DisplayWidth();
    ASSERT_TRUE(Wait([&] { return table.CellRect(-1, 0, x, y, w, h) && ColumnOf(grid, "VORNAME") == 0; }));
    std::tie(sx, sy) = OnScreen(window, x + w - 1, y + h / 2);
    ASSERT_EQ(XDo({"mousemove", "--sync", Num(sx), Num(sy), "mousedown", "1", "mousemove", "--sync", Num(sx + 30),
                   Num(sy), "mousemove", "--sync", Num(sx + 60), Num(sy), "mouseup", "1"}),
              0);
    ASSERT_TRUE(Wait([&] { return vorname.DisplayWidth() > width; })) << vorname.DisplayWidth();
    const int learntWidth = vorname.DisplayWidth();

    // "Learn", then the window manager's close button: the store learns and writes.
    Click(*main_->ButtonLearn);
    ASSERT_TRUE(Wait([&] { return form_->Store->Status == spaltwerk::fsLEARN; }));
    ASSERT_TRUE(x_probe::RequestClose(vcl_fltk::x11::WindowId(window)));
    ASSERT_TRUE(Wait([&] { return !form_->Visible(); }));
    ASSERT_TRUE(main_->Shutdown());

    // The next run, another process, applies it.
    const fs::path demo = testing_support::BuiltProgram("spaltwerk-demo");
    ASSERT_FALSE(demo.empty()) << "run through ctest, which names the build";
    const testing_support::ProgramRun next =
        testing_support::RunProgram(demo, {"--root", root_.Root().string(), "--text", "--plain", "show"}, root_.Root());
    ASSERT_EQ(next.status, 0) << next.err;
    const std::size_t at = next.out.find("-- Kunden");
    ASSERT_NE(at, std::string::npos) << next.out;
    std::istringstream lines(next.out.substr(at));
    std::string title, header;
    std::getline(lines, title);
    std::getline(lines, header);
    EXPECT_EQ(header.substr(0, header.find('|')), "VORNAME" + std::string(learntWidth - 7, ' ')) << header;
}

TEST_F(WindowTest, TheStoreButtonsFollowTheStatusSoThatOpenNeverReadsOverSavedSettings) {
    const auto enabled = [&] {
        std::string on;
        for (const vcl::TButton* b : {main_->ButtonOpen, main_->ButtonLearn, main_->ButtonRun, main_->ButtonClose})
            if (WidgetOf(*b).active()) on += (on.empty() ? "" : " ") + b->Caption();
        return on;
    };
    EXPECT_EQ(enabled(), "Learn Close");
    EXPECT_EQ(main_->Status->Text(), "Status: work. Learn records layouts, Close writes the file.");

    // Settings saved but not yet written; a click on the disabled Open reads nothing over them.
    spaltwerk::TFeld& saved = *form_->Store->FelderList().front()->Fields.begin();
    saved.SetCaption("Gespeichert");
    Click(*main_->ButtonOpen);
    Click(*main_->ButtonLearn);
    ASSERT_TRUE(Wait([&] { return form_->Store->Status == spaltwerk::fsLEARN; }));
    EXPECT_EQ(form_->Store->FelderList().front()->Fields.begin()->Caption(), "Gespeichert");
    ASSERT_TRUE(Wait([&] { return enabled() == "run Close"; })) << enabled();

    Click(*main_->ButtonClose);
    ASSERT_TRUE(Wait([&] { return form_->Store->Status == spaltwerk::fsOFF; }));
    ASSERT_TRUE(Wait([&] { return enabled() == "Open"; })) << enabled();
    EXPECT_EQ(main_->Status->Text(), "Status: off. Open reads the settings file.");
    Click(*main_->ButtonOpen);
    ASSERT_TRUE(Wait([&] { return form_->Store->Status == spaltwerk::fsGO && enabled() == "Learn run"; }))
        << enabled();
}

TEST_F(WindowTest, AComboBoxListOpensFromTheKeyboardAndAPickActsOnTheLiveField) {
    spaltwerk::TMainSpaltwerkEdtior& editor = EditorOnCustomers();
    ClickField(editor, "VORNAME");
    ASSERT_TRUE(Wait([&] { return editor.ComboBox2->Text() == "TRUE"; }));
    ClickAt(WidgetOf(*editor.ComboBox2), 8, 12);
    // The list of "FALSE" and "TRUE" opens and runs its own loop: one stroke of keys.
    Keys("alt+Down Down Return");
    vcl::TField& vorname = *form_->QKunden->FieldByName("VORNAME");
    ASSERT_TRUE(Wait([&] { return editor.ComboBox2->Text() == "FALSE" && !vorname.Visible(); }))
        << editor.ComboBox2->Text();
    EXPECT_TRUE(Wait([&] { return ColumnOf(*form_->GridKunden, "VORNAME") < 0 && Table(*form_->GridKunden).cols() == 7; }));
}

TEST_F(WindowTest, TextCrossesAsUtf8AndWhatWindows1252LacksBecomesAQuestionMark) {
    spaltwerk::TMainSpaltwerkEdtior& editor = EditorOnCustomers();
    ClickField(editor, "UMSATZ");
    ASSERT_TRUE(Wait([&] { return editor.Edit4->Text() == "UMSATZ"; }));
    // A keyboard with the euro sign (in Windows-1252) and the arrow (not in it).
    ASSERT_TRUE(x_probe::BindKeysym("EuroSign"));
    ASSERT_TRUE(x_probe::BindKeysym("rightarrow"));
    TypeInto(*editor.Edit4, "Preis ");
    Keys("EuroSign");
    Keys("space");
    Keys("rightarrow");
    vcl::TField& field = *form_->QKunden->FieldByName("UMSATZ");
    auto& input = dynamic_cast<Fl_Input&>(WidgetOf(*editor.Edit4));
    ASSERT_TRUE(Wait([&] { return field.DisplayLabel() == "Preis \x80 ?"; })) << field.DisplayLabel();
    EXPECT_TRUE(Wait([&] { return std::string(input.value()) == "Preis \u20AC ?"; })) << input.value();
}

TEST_F(WindowTest, TheColourButtonRunsAModalColourChooser) {
    spaltwerk::TMainSpaltwerkEdtior& editor = EditorOnCustomers();
    ClickField(editor, "UMSATZ");
    ASSERT_TRUE(Wait([&] { return editor.Edit12->Text() == "-1"; }));

    // Escape cancels: nothing changes.
    pid_t user = AnswerWindow("^Farbe$", "Escape");
    Click(*editor.SpeedButton1);
    EXPECT_EQ(WaitForExit(user, [] { Fl::wait(0.01); }), 0) << "no colour chooser appeared";
    EXPECT_EQ(editor.Edit12->Text(), "-1");

    // Return confirms the colour the dialog opened with (black, the dialog's first colour).
    user = AnswerWindow("^Farbe$", "Return");
    Click(*editor.SpeedButton1);
    EXPECT_EQ(WaitForExit(user, [] { Fl::wait(0.01); }), 0) << "no colour chooser appeared";
    ASSERT_TRUE(Wait([&] { return editor.Edit12->Text() == "0"; })) << editor.Edit12->Text();
    EXPECT_EQ(editor.WorkRecord("UMSATZ")->Color, 0);
}

TEST_F(WindowTest, AnErrorRaisedByAHandlerIsShownInAModalMessageBox) {
    vcl::SetShowMessageHook(realMessages_);
    spaltwerk::TMainSpaltwerkEdtior& editor = EditorOnCustomers();
    ClickField(editor, "NAME");
    ASSERT_TRUE(Wait([&] { return editor.Edit4->Text() == "NAME"; }));
    const int width = form_->QKunden->FieldByName("NAME")->DisplayWidth();

    const pid_t user = AnswerWindow("^Spaltwerk$", "Return");  // the message box's title
    ClickAt(WidgetOf(*editor.Edit14), 8, 12);
    Keys("End");
    Keys("x");  // the Length row does not take "30x": StrToInt raises
    EXPECT_EQ(WaitForExit(user, [] { Fl::wait(0.01); }), 0) << "no message box appeared";
    EXPECT_EQ(form_->QKunden->FieldByName("NAME")->DisplayWidth(), width);
    EXPECT_TRUE(editor.Visible());
}

TEST_F(WindowTest, AnIdleWindowLeavesTheEventLoopWaiting) {
    // Once drawn, nothing the windows do themselves may wake the loop again: a quarter
    // second passes without any event.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
    bool idle = false;
    while (!idle && std::chrono::steady_clock::now() < end) idle = Fl::wait(0.25) == 0;
    EXPECT_TRUE(idle);
    const int draws = widgets_->GridDraws(*form_->GridKunden);
    EXPECT_EQ(Fl::wait(0.25), 0);
    EXPECT_EQ(widgets_->GridDraws(*form_->GridKunden), draws);
}

TEST_F(WindowTest, AWindowResizedOrMovedFromOutsideIsWhatTheFormSays) {
    const Fl_Window& window = *widgets_->WindowOf(*form_);
    const std::string id = std::to_string(vcl_fltk::x11::WindowId(window));
    ASSERT_EQ(XDo({"windowsize", "--sync", id, "900", "650", "windowmove", "--sync", id, "40", "30"}), 0);
    ASSERT_TRUE(Wait([&] {
        return form_->ClientWidth() == 900 && form_->ClientHeight() == 650 && form_->Left() == 40 && form_->Top() == 30;
    })) << form_->ClientWidth() << " x " << form_->ClientHeight() << " at " << form_->Left() << ", " << form_->Top();
    // It stays so: the model does not push the old size back.
    Keys("Tab");
    EXPECT_EQ(window.w(), 900);
}

TEST_F(WindowTest, PageDownMovesTheCurrentRowByAPageAndCtrlEndShowsTheLastRow) {
    vcl::TDBGrid& grid = *form_->GridAuftraege;
    vcl_fltk::TGridTable& table = Table(grid);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(table.CellRect(0, 1, x, y, w, h));
    ClickAt(*widgets_->WindowOf(*form_), x + w / 2, y + h / 2);
    ASSERT_TRUE(Wait([&] { return grid.Focused() && grid.SelectedIndex() == 1 && grid.SelectedRow() == 1; }));
    const int page = grid.VisibleRowCount();
    ASSERT_GT(page, 3);
    Keys("Next");
    ASSERT_TRUE(Wait([&] { return grid.SelectedRow() == 1 + page; })) << grid.SelectedRow();
    EXPECT_TRUE(Wait([&] { return table.TopRow() <= page && page <= table.BottomRow(); })) << table.TopRow();
    Keys("ctrl+End");
    const int last = form_->TAuftraege->RecordCount();
    ASSERT_TRUE(Wait([&] { return grid.SelectedRow() == last && table.BottomRow() >= last - 1; }))
        << grid.SelectedRow() << " of " << last << ", rows " << table.TopRow() << " to " << table.BottomRow();
    Keys("Home Right Right");
    EXPECT_TRUE(Wait([&] { return grid.SelectedIndex() == 2; }));
    Keys("ctrl+Home");
    EXPECT_TRUE(Wait([&] { return grid.SelectedRow() == 1 && table.TopRow() == 0; }));
}

TEST_F(WindowTest, TabPassesTheInformationLinesAndTheModelKnowsTheFocus) {
    vcl::TDBGrid& grid = *form_->GridKunden;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Table(grid).CellRect(0, 0, x, y, w, h));
    ClickAt(*widgets_->WindowOf(*form_), x + w / 2, y + h / 2);
    ASSERT_TRUE(Wait([&] { return form_->ActiveControl() == &grid; }));
    std::vector<std::string> visited;
    for (int i = 0; i < 7; ++i) {
        vcl::TWinControl* before = form_->ActiveControl();
        // Tab moves within a grid; Ctrl+Tab leaves it.
        Keys(dynamic_cast<vcl::TDBGrid*>(before) != nullptr ? "ctrl+Tab" : "Tab");
        ASSERT_TRUE(Wait([&] { return form_->ActiveControl() != before; })) << i << " " << before->Name();
        vcl::TWinControl* now = form_->ActiveControl();
        visited.push_back(now->Name());
        EXPECT_TRUE(now->TabStop()) << now->Name();
        EXPECT_TRUE(Fl::focus() != nullptr && Fl::focus()->inside(&WidgetOf(*now))) << now->Name();
    }
    // In the working status Open and run are disabled, and Tab passes them too.
    EXPECT_EQ(visited, (std::vector<std::string>{"GridAuftraege", "ButtonLearn", "ButtonClose", "GridKunden",
                                                 "GridAuftraege", "ButtonLearn", "ButtonClose"}));
}

TEST_F(WindowTest, ATurnoverEditedInItsCellIsInTheDatabaseAfterEnterAndTheKeyAndMaskRefuse) {
    // As the program's first learnt layout has them.
    form_->QKunden->FieldByName("KDNR")->SetReadOnly(true);
    form_->QKunden->FieldByName("PLZ")->SetEditMask("00000;1;_");
    vcl::TDBGrid& grid = *form_->GridKunden;
    vcl::TField& turnover = *form_->QKunden->FieldByName("UMSATZ");
    ClickCustomerCell("UMSATZ");
    RetypeCurrentCell("25000");
    Keys("Return");
    ASSERT_TRUE(Wait([&] { return !grid.Editing() && form_->QKunden->State() == vcl::dsBrowse; }));
    EXPECT_EQ(turnover.AsFloat(), 25000.0);
    EXPECT_EQ(StoredTurnover(), 25000.0);

    ClickCustomerCell("KDNR");
    Keys("F2");
    ASSERT_TRUE(Wait([&] { return main_->Message->Text().find("KDNR") != std::string::npos; })) << main_->Message->Text();
    EXPECT_FALSE(grid.Editing());

    ClickCustomerCell("PLZ");
    Keys("F2");
    ASSERT_TRUE(Wait([&] { return grid.Editing(); }));
    const std::string before = grid.EditorText();
    Keys("Home a");
    ASSERT_TRUE(Wait([&] { return main_->Message->Text().find("PLZ") != std::string::npos; })) << main_->Message->Text();
    EXPECT_EQ(grid.EditorText(), before);
    Keys("Escape");
    EXPECT_TRUE(Wait([&] { return !grid.Editing(); }));
}

TEST_F(WindowTest, ARowChangedByASecondConnectionMeanwhileRefusesThePostAndKeepsTheTypedValue) {
    vcl::TDBGrid& grid = *form_->GridKunden;
    vcl::TField& turnover = *form_->QKunden->FieldByName("UMSATZ");
    ClickCustomerCell("UMSATZ");
    RetypeCurrentCell("25000");
    {
        vcl::TDatabase other(nullptr, DatabasePath().string());  // another user, meanwhile
        other.ExecSQL("UPDATE KUNDEN SET UMSATZ = 12345 WHERE KDNR = 1");
    }
    messages_.clear();  // the fixture's hook records the message boxes; only this Enter's count
    Keys("Return");
    ASSERT_TRUE(Wait([&] { return !messages_.empty(); })) << "no message box appeared";
    ASSERT_EQ(messages_.size(), 1u) << messages_.back();
    EXPECT_NE(messages_[0].find("changed by another user"), std::string::npos) << messages_[0];
    EXPECT_EQ(form_->QKunden->State(), vcl::dsEdit);
    EXPECT_EQ(turnover.AsFloat(), 25000.0);
    EXPECT_EQ(StoredTurnover(), 12345.0);
    EXPECT_TRUE(grid.Focused());
    form_->QKunden->Cancel();
}

TEST_F(WindowTest, ATurnoverRaisedAbove20000TurnsItsCellRedAfterPost) {
    // The rule of the sample's tour, set in the editor: turnovers over 20.000 in red.
    spaltwerk::TMainSpaltwerkEdtior& editor = EditorOnCustomers();
    ASSERT_NO_FATAL_FAILURE(EnterTurnoverRule(editor));
    Click(*editor.Button1);
    Click(*editor.Button2);
    ASSERT_TRUE(Wait([&] { return !editor.Visible(); }));

    // Customer 1 has a turnover of 18.795,87: white until the raised value is posted.
    vcl::TDBGrid& grid = *form_->GridKunden;
    const int col = ColumnOf(grid, "UMSATZ");
    const long white = 0xFFFFFF, red = 0xFF0000;
    Table(grid).ShowColumn(col);
    Fl::flush();
    ASSERT_TRUE(Wait([&] { return CellColour(grid, 0, col) == white; })) << std::hex << CellColour(grid, 0, col);
    ClickCustomerCell("UMSATZ");
    RetypeCurrentCell("25000");
    Keys("Return");
    ASSERT_TRUE(Wait([&] { return !grid.Editing() && form_->QKunden->State() == vcl::dsBrowse; }));
    EXPECT_EQ(StoredTurnover(), 25000.0);
    // The current cell shows the rule's colour in its text; one row down, the whole cell.
    Keys("Down");
    ASSERT_TRUE(Wait([&] { return form_->QKunden->RecNo() == 2; })) << form_->QKunden->RecNo();
    EXPECT_TRUE(Wait([&] { return CellColour(grid, 0, col) == red; })) << std::hex << CellColour(grid, 0, col);
}

TEST_F(WindowTest, TheHotKeyOpensTheEditorOnTheDatasetOfTheFocusedGrid) {
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Table(*form_->GridAuftraege).CellRect(0, 0, x, y, w, h));
    ClickAt(*widgets_->WindowOf(*form_), x + w / 2, y + h / 2);
    ASSERT_TRUE(Wait([&] { return form_->GridAuftraege->Focused(); }));
    Keys("ctrl+alt+shift+F9");
    ASSERT_TRUE(Wait([&] { return Editor() != nullptr && Editor()->Visible(); }));
    EXPECT_TRUE(Wait([&] { return Editor()->Table == form_->TAuftraege && Editor()->Query == nullptr; }));
}

TEST_F(WindowTest, ACutColumnTitleShowsItsCaptionAsATooltip) {
    vcl::TDBGrid& grid = *form_->GridKunden;
    vcl_fltk::TGridTable& table = Table(grid);
    int col = -1;
    for (int c = 0; c < table.cols() && col < 0; ++c)
        if (!grid.TitleHint(c).empty()) col = c;
    ASSERT_GE(col, 0) << "the sample has a title too long for its column";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(table.CellRect(-1, col, x, y, w, h));
    const auto [sx, sy] = OnScreen(*widgets_->WindowOf(*form_), x + w / 2, y + h / 2);
    ASSERT_EQ(XDo({"mousemove", "--sync", Num(sx - 5), Num(sy), "mousemove", "--sync", Num(sx), Num(sy)}), 0);
    EXPECT_TRUE(Wait([&] { return Fl_Tooltip::current() == &table; }));
    EXPECT_EQ(grid.TitleHint(col), grid.VisibleFields()[static_cast<std::size_t>(col)]->DisplayLabel());
}

TEST_F(WindowTest, AnErrorInTheMainWindowIsShownOnItsStatusLine) {
    main_->ButtonLearn->OnClick = [](vcl::TObject*) { throw vcl::EDatabaseError("the database is gone"); };
    const std::size_t shown = messages_.size();  // the store's notice of the first run
    Click(*main_->ButtonLearn);
    ASSERT_TRUE(Wait([&] { return main_->Message->Text() == "Error: the database is gone"; })) << main_->Message->Text();
    EXPECT_EQ(messages_.size(), shown) << "no message box";
    auto& line = dynamic_cast<Fl_Input&>(WidgetOf(*main_->Message));
    EXPECT_STREQ(line.value(), "Error: the database is gone");
}

TEST_F(WindowTest, AGrownWindowGrowsTheGridsAndAShrunkOneKeepsItsMinimum) {
    const Fl_Window& window = *widgets_->WindowOf(*form_);
    const std::string id = std::to_string(vcl_fltk::x11::WindowId(window));
    vcl::TDBGrid& orders = *form_->GridAuftraege;
    const int width = orders.Width(), height = orders.Height();
    ASSERT_EQ(XDo({"windowsize", "--sync", id, "1000", "740"}), 0);
    ASSERT_TRUE(Wait([&] { return orders.Width() == width + 180 && orders.Height() == height + 120; }))
        << orders.Width() << " x " << orders.Height();
    const Fl_Widget& table = WidgetOf(orders);
    EXPECT_TRUE(Wait([&] { return table.w() == orders.Width() && table.h() == orders.Height(); }));
    EXPECT_EQ(WidgetOf(*form_->GridKunden).w(), width + 180);
    EXPECT_EQ(form_->GridKunden->Height(), 244) << "the customers grow in width only";

    // Smaller than the form allows: the window takes the minimum, the grid stays inside.
    ASSERT_EQ(XDo({"windowsize", "--sync", id, "300", "200"}), 0);
    ASSERT_TRUE(Wait([&] { return form_->ClientWidth() == 600 && form_->ClientHeight() == 440; }))
        << form_->ClientWidth() << " x " << form_->ClientHeight();
    EXPECT_TRUE(Wait([&] { return window.w() == 600 && window.h() == 440; })) << window.w() << " x " << window.h();
    EXPECT_LE(orders.Top() + orders.Height(), 440);
    EXPECT_LE(orders.Left() + orders.Width(), 600);
}

TEST_F(WindowTest, WhatAnOnDrawDataCellHandlerDrawsShowsInTheWindow) {
    vcl::TDBGrid& grid = *form_->GridKunden;
    // A red line along the bottom of each cell of the first column, and a text of 300,000
    // characters over the second column (the toolkit gets only what the cell shows).
    grid.OnDrawDataCell = [&grid](vcl::TObject*, const vcl::TRect& rect, vcl::TField*, vcl::TGridDrawState) {
        vcl::TCanvas& canvas = grid.Canvas();
        if (rect.Left == grid.Layout().Columns[0].Left) {
            canvas.Pen.Color = vcl::clRed;
            canvas.MoveTo(rect.Left, rect.Bottom - 2);
            canvas.LineTo(rect.Right, rect.Bottom - 2);
        } else if (rect.Left == grid.Layout().Columns[1].Left) {
            canvas.TextRect(rect, rect.Left, rect.Top, std::string(300'000, 'W'));
        }
    };
    grid.Invalidate();
    const unsigned long errors = vcl_fltk::x11::ProtocolErrors();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Table(grid).CellRect(1, 0, x, y, w, h));
    const auto [sx, sy] = OnScreen(*widgets_->WindowOf(*form_), x + 3, y + h - 3);
    EXPECT_TRUE(Wait([&] { return x_probe::PixelAt(sx, sy) == 0xFF0000; })) << std::hex << x_probe::PixelAt(sx, sy);
    EXPECT_EQ(vcl_fltk::x11::ProtocolErrors(), errors);
    grid.OnDrawDataCell = nullptr;
}

TEST_F(WindowTest, AnXProtocolErrorIsReportedAndTheProgramGoesOn) {
    const unsigned long errors = vcl_fltk::x11::ProtocolErrors();
    ASSERT_TRUE(x_probe::SendBadRequest());
    EXPECT_EQ(vcl_fltk::x11::ProtocolErrors(), errors + 1);
    // Still here, and the windows still answer.
    Click(*main_->ButtonLearn);
    EXPECT_TRUE(Wait([&] { return form_->Store->Status == spaltwerk::fsLEARN; }));
}

// A form shown before the program had a widget set gets its window, with the form's own
// handles, when the widget set looks.
TEST(WindowAdoption, AFormShownBeforeTheWidgetSetGetsItsWindowWithItsOwnHandles) {
    vcl::TApplication app;
    auto* form = new vcl::TForm(&app);
    form->SetCaption("Vorher");
    auto* edit = new vcl::TEdit(form);
    edit->SetBounds(10, 20, 100, 24);
    edit->SetText("Text");
    form->Show();
    TFltkWidgetSet widgets;
    widgets.Refresh();
    ASSERT_NE(widgets.WindowOf(*form), nullptr);
    ASSERT_TRUE(widgets.WaitUntil([&] { return widgets.Drawn(*form); }, kPatience));
    auto* input = dynamic_cast<Fl_Input*>(widgets.WidgetOf(*edit));
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->value(), "Text");
    EXPECT_EQ(std::vector<int>({input->x(), input->y(), input->w(), input->h()}), std::vector<int>({10, 20, 100, 24}));
    // The handles are the form's own: later changes reach them, with nothing polling.
    ASSERT_TRUE(form->HandleAllocated());
    EXPECT_EQ(static_cast<vcl::THandle*>(widgets.HandleOf(*edit)), edit->Handle());
    edit->SetText("Nachher");
    EXPECT_STREQ(input->value(), "Nachher");

    form->Close();
    EXPECT_FALSE(widgets.WindowOf(*form)->visible());
    form->Show();
    ASSERT_TRUE(widgets.WaitUntil([&] { return widgets.Drawn(*form); }, kPatience));
    EXPECT_STREQ(widgets.WindowOf(*form)->label(), "Vorher");
    delete form;
}

// The program itself, started as a user starts it: --gui shows the window, the hot key from
// the keyboard opens the editor, and the window manager's close button ends the program.
TEST(WindowProgram, GuiShowsTheWindowAndTheHotKeyOpensTheEditor) {
    const fs::path demo = testing_support::BuiltProgram("spaltwerk-demo");
    ASSERT_FALSE(demo.empty()) << "run through ctest, which names the build";
    testing_support::TempDrive root;
    const pid_t program = Spawn({demo.string(), "--gui", "--root", root.Root().string()});
    ASSERT_GT(program, 0);
    auto search = [](const std::string& name) {
        const fs::path out = fs::temp_directory_path() / ("xdo-search-" + std::to_string(getpid()));
        const std::string command = "timeout 30 xdotool search --sync --name '" + name + "' >" + out.string();
        const int status = std::system(command.c_str());
        const std::string id = testing_support::ReadBytes(out);
        fs::remove(out);
        return status == 0 ? std::stoul(id) : 0UL;
    };
    const unsigned long main = search("Kunden und Auftr");
    ASSERT_NE(main, 0UL);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(x_probe::WindowGeometry(main, x, y, w, h));
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({820, 620}));
    auto xdo = [](const std::vector<std::string>& args) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), args.begin(), args.end());
        return WaitForExit(Spawn(command), [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    };
    ASSERT_EQ(xdo({"mousemove", "--sync", Num(x + 700), Num(y + 20), "click", "1", "key", "ctrl+alt+shift+F9"}), 0);
    const unsigned long editor = search("^Tabulon $");
    ASSERT_NE(editor, 0UL);
    ASSERT_TRUE(x_probe::WindowGeometry(editor, x, y, w, h));
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({266, 434}));

    ASSERT_TRUE(x_probe::RequestClose(main));
    EXPECT_EQ(WaitForExit(program, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }), 0);
    EXPECT_TRUE(fs::exists(root.Root() / "drives" / "C" / "WINDOWS" / "ZRK" / "KUNDEN.INI"));
}

}  // namespace
