// The mariner objects window driven by its controls' names over a real store in a
// temporary program folder: the two kinds (one always stays on), "Show all" and the
// filter controls, colours and dates into the settings, the important line's selection
// and position list, and the buttons into the drawing bars.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MarinerStoreTestSupport.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/TextFormat.h"
#include "mariner/ObjectFilterControls.h"
#include "mariner/TSymbDlg.h"
#include "tests/support/WidgetApplication.h"

namespace {

// Each test gets its own dialog wired to the fixture's real store. The hooks open no windows but
// append a short text to calls, so a test checks what the dialog asked for by searching that list.
class TSymbDlgTest : public MarinerStoreFixture {
protected:
    void SetUp() override {
        // Qt needs an application object before a widget is constructed, so this comes ahead of
        // the TSymbDlg below. A failed ASSERT here leaves SetUp at once, and gtest then skips the
        // test body.
        ASSERT_TRUE(testsupport::EnsureWidgetApplication());
        MarinerStoreFixture::SetUp();
        window = std::make_unique<TSymbDlg>();
        // The tool state and both records are globals that outlive the window, so they go back to
        // defaults here. Otherwise a test would start with the modes and settings the previous one
        // left.
        ResetChartToolState();
        SettingsRecord = SettingsRecordData{};
        DisplayStateRecord = DisplayStateRecordData{};
        dlg().store = &store;
        // The list goes into the temporary folder, and its Log directory is made in advance so
        // that writing the file cannot fail for want of it.
        dlg().lineListFile = folder.Path() / "Log" / "line.txt";
        std::filesystem::create_directories(folder.Path() / "Log");
        SymbDlgHooks& h = dlg().hooks;
        // The delay is part of the recorded text, so "redraw in 1" and "redraw in 3" are different
        // calls to the tests.
        h.redrawIn = [this](int s) { calls.push_back("redraw in " + std::to_string(s)); };
        h.overlayRedraw = [this] { calls.push_back("overlay"); };
        h.showLineSelection = [this] { calls.push_back("selection window"); };
        h.showLineList = [this](const std::filesystem::path& f) { calls.push_back("list " + f.filename().string()); };
        h.editSymbols = [this] { calls.push_back("symbol bar"); };
        h.editLines = [this] { calls.push_back("line bar"); };
        h.closeBars = [this] { calls.push_back("bars closed"); };
        h.afterHide = [this] { calls.push_back("data copy panel"); };
    }
    void TearDown() override {
        // The window goes first because it holds a plain pointer to the store, which the base
        // fixture tears down next.
        window.reset();
        MarinerStoreFixture::TearDown();
    }

    template <typename T>
    T* Control(const char* name) {
        // The lookup needs both the object name and a type that fits, and gives null otherwise.
        // EXPECT_NE reports that without ending the test, so a caller that dereferences the result
        // relies on the name being right.
        T* c = dlg().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void Click(const char* name) {
        // QAbstractButton covers push buttons and check boxes alike. A click on a check box
        // toggles it, while a click on a disabled button does nothing, so the control must be
        // enabled for the click to count.
        if (auto* b = Control<QAbstractButton>(name)) b->click();
    }
    // Looks for the exact text anywhere since the last clear; neither the order nor the number of
    // calls is compared.
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    std::unique_ptr<TSymbDlg> window;
    TSymbDlg& dlg() { return *window; }
    std::vector<std::string> calls;
};

TEST_F(TSymbDlgTest, OneKindAlwaysStaysShown) {
    struct Case {
        const char* name;
        bool symbolsBefore, linesBefore;
        const char* clicked;
        bool symbolsAfter, linesAfter;
    };
    // In the first two rows the click would leave neither kind shown: from symbols on and lines
    // off, unticking ckSymbols gives off and off, so ckLines has to come on by itself. The last
    // two rows never reach that state and change just the clicked box.
    const Case cases[] = {
        {"unticking Symbols while Lines/Areas is unticked ticks Lines/Areas", true, false, "ckSymbols", false, true},
        {"unticking Lines/Areas while Symbols is unticked ticks Symbols", false, true, "ckLines", true, false},
        {"unticking one of two leaves the other", true, true, "ckSymbols", false, true},
        {"ticking the second shows both", true, false, "ckLines", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord.symb_show = c.symbolsBefore;
        SettingsRecord.line_show = c.linesBefore;
        // With 0 here the "Show all" state would disable both kind boxes, and the click below
        // would have no effect.
        SettingsRecord.obj_sel_fixed = 1;
        dlg().show();
        // Drops whatever showing the window recorded, so the redraw found below comes from the
        // click.
        calls.clear();
        Click(c.clicked);
        EXPECT_EQ(Control<QCheckBox>("ckSymbols")->isChecked(), c.symbolsAfter);
        EXPECT_EQ(Control<QCheckBox>("ckLines")->isChecked(), c.linesAfter);
        EXPECT_EQ(SettingsRecord.symb_show != 0, c.symbolsAfter);
        EXPECT_EQ(SettingsRecord.line_show != 0, c.linesAfter);
        EXPECT_TRUE(Called("redraw in 1"));
        // Showing a visible widget again sends no show event, so the window is hidden for the next
        // row's settings to be taken over.
        dlg().hide();
    }
    // A record with both kinds off (never chosen here) shows both.
    SettingsRecord.symb_show = 0;
    SettingsRecord.line_show = 0;
    dlg().show();
    EXPECT_TRUE(Control<QCheckBox>("ckSymbols")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("ckLines")->isChecked());
    // The unary plus passes a promoted copy of the field. EXPECT_EQ takes its arguments by
    // reference and would otherwise bind to the record's own field.
    EXPECT_EQ(+SettingsRecord.symb_show, 1);
    EXPECT_EQ(+SettingsRecord.line_show, 1);
}

TEST_F(TSymbDlgTest, ShowAllDisablesTheFilterAndClearsTheFilterFlag) {
    // These follow "Show all" as one group. They are looked up as plain QWidget because date
    // fields, labels, the colour list and check boxes have no nearer type in common here.
    const char* const filterControls[] = {"txFrom",    "txTo",           "txAfter",   "TimeFrom", "TimeTo",
                                          "TimeAfter", "cklSelObjColor", "ckSymbols", "ckLines"};
    SettingsRecord.obj_sel_fixed = 1;
    SettingsRecord.symb_show = 1;
    dlg().show();
    // The box is the inverse of the setting: obj_sel_fixed 1 means the filter applies and "Show
    // all" is unticked, 0 means it is ticked.
    EXPECT_FALSE(Control<QCheckBox>("ckAll")->isChecked());
    for (const char* name : filterControls) EXPECT_TRUE(Control<QWidget>(name)->isEnabled()) << name;
    calls.clear();
    Click("ckAll");
    EXPECT_EQ(+SettingsRecord.obj_sel_fixed, 0);
    for (const char* name : filterControls) EXPECT_FALSE(Control<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(Called("overlay"));
    Click("ckAll");
    EXPECT_EQ(+SettingsRecord.obj_sel_fixed, 1);
    for (const char* name : filterControls) EXPECT_TRUE(Control<QWidget>(name)->isEnabled()) << name;

    // Shown again with the filter off: "Show all" ticked, the filter disabled.
    dlg().hide();
    SettingsRecord.obj_sel_fixed = 0;
    dlg().show();
    EXPECT_TRUE(Control<QCheckBox>("ckAll")->isChecked());
    EXPECT_FALSE(Control<QWidget>("cklSelObjColor")->isEnabled());
}

TEST_F(TSymbDlgTest, ColoursDatesAndShowTimeEditTheSettings) {
    SettingsRecord.obj_sel_fixed = 1;
    SettingsRecord.line_show = 1;
    SettingsRecord.obj_sel_from = DateValueFromDate(2023, 6, 1);
    // Bit n of the mask belongs to item n of the colour list, so this ticks items 0 and 1.
    DisplayStateRecord.objectColourBits = 0b000011;
    dlg().show();
    EXPECT_EQ(Control<QDateEdit>("TimeFrom")->date(), QDate(2023, 6, 1));
    auto* colours = Control<QListWidget>("cklSelObjColor");
    EXPECT_EQ(ColourMaskOf(colours), 0b000011u);
    calls.clear();
    colours->item(0)->setCheckState(Qt::Unchecked);
    colours->item(5)->setCheckState(Qt::Checked);
    // From 0b000011, unticking item 0 leaves 0b000010, and ticking item 5 adds 0b100000, which
    // makes 0b100010. The untouched bit 1 has to survive both edits.
    EXPECT_EQ(+DisplayStateRecord.objectColourBits, 0b100010);
    EXPECT_TRUE(Called("redraw in 3"));
    EXPECT_TRUE(Called("overlay"));

    calls.clear();
    // Three different days, the first a leap day, show that each field writes its own setting and
    // not a neighbour's.
    Control<QDateEdit>("TimeFrom")->setDate(QDate(2024, 2, 29));
    Control<QDateEdit>("TimeTo")->setDate(QDate(2024, 3, 1));
    Control<QDateEdit>("TimeAfter")->setDate(QDate(2024, 3, 2));
    EXPECT_EQ(+SettingsRecord.obj_sel_from, DateValueFromDate(2024, 2, 29));
    EXPECT_EQ(+SettingsRecord.obj_sel_to, DateValueFromDate(2024, 3, 1));
    EXPECT_EQ(+SettingsRecord.obj_sel_after, DateValueFromDate(2024, 3, 2));
    EXPECT_TRUE(Called("redraw in 3"));

    Click("ckShowDate");
    EXPECT_EQ(+DisplayStateRecord.objectLabelDates, 1);
    Click("ckShowDate");
    EXPECT_EQ(+DisplayStateRecord.objectLabelDates, 0);
}

TEST_F(TSymbDlgTest, ImportantLineIsSelectedAndItsListWritten) {
    dlg().show();
    EXPECT_FALSE(Control<QPushButton>("btnPrint")->isEnabled()) << "no important line chosen";
    Click("btnSelect");
    // Both selection variables must carry the line kind after the click, and the window hides
    // itself while the selection window is requested.
    EXPECT_EQ(ObjectSelectMode, kSelectLine);
    EXPECT_EQ(StoreSelectKind, kSelectLine);
    EXPECT_TRUE(Called("selection window"));
    EXPECT_TRUE(Called("redraw in 1"));
    EXPECT_FALSE(dlg().isVisible());

    // A line of three points becomes the important line.
    MarinerObjectHeader h = Header(kObjectLine, 3001, 35400000, 6000000);
    // The header's count agrees with the three points written below, which are numbered from 1.
    h.count = 3;
    ASSERT_EQ(store.AddHeader(h), IMarinerStore::AddResult::Added);
    for (std::uint16_t n = 1; n <= 3; ++n) {
        MarinerObjectPoint p{};
        p.id = 3001;
        p.number = n;
        // Each point steps by 6000 in both directions, so point 3 lies at latitude 35418000 and
        // longitude 5982000.
        p.lat = 35400000 + n * 6000;
        p.lon = 6000000 - n * 6000;
        ASSERT_TRUE(store.WritePoint(p));
    }
    // Set while the window is hidden, so that the next show finds the line and enables btnPrint.
    store.importantLineId = 3001;
    dlg().show();
    ASSERT_TRUE(Control<QPushButton>("btnPrint")->isEnabled());
    calls.clear();
    Click("btnPrint");
    EXPECT_TRUE(Called("list line.txt"));
    std::ifstream in(folder.Path() / "Log" / "line.txt");
    std::stringstream text;
    text << in.rdbuf();
    for (const char* row : {"001: ", "002: ", "003: "}) EXPECT_NE(text.str().find(row), std::string::npos) << row;
    // A fourth row would mean the list ran past the header's count of 3.
    EXPECT_EQ(text.str().find("004: "), std::string::npos) << text.str();

    // Without an important line nothing is written and no window opens.
    store.importantLineId = 0;
    // The file from the first print has to go, or the existence check below would find the old
    // one.
    std::filesystem::remove(folder.Path() / "Log" / "line.txt");
    calls.clear();
    // Called directly, so the result depends on the handler's own check for an important line and
    // not on whether the button is enabled.
    dlg().btnPrintClick();
    EXPECT_FALSE(Called("list line.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Log" / "line.txt"));
}

TEST_F(TSymbDlgTest, ButtonsIntoTheBarsAndOut) {
    struct Case {
        const char* button;
        const char* call;
        bool afterHide;
    };
    const Case cases[] = {{"btnEditSymb", "symbol bar", true},
                          {"btnEditLine", "line bar", true},
                          {"btnHide", "bars closed", true},
                          {"btnShow", "redraw in 1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each button hides the window, so it is shown afresh for every row, and the clear that
        // follows leaves just the calls of the click.
        dlg().show();
        calls.clear();
        Click(c.button);
        EXPECT_TRUE(Called(c.call));
        // The panel's hook is expected with each of the four buttons, since each one ends by
        // hiding the window.
        EXPECT_EQ(Called("data copy panel"), c.afterHide);
        EXPECT_FALSE(dlg().isVisible());
    }
    EXPECT_EQ(Control<QPushButton>("btnEditSymb")->text(), QStringLiteral("Edit Symbol"));
    EXPECT_EQ(Control<QPushButton>("btnEditLine")->toolTip(), QStringLiteral("Store new or edit old "));
}

}  // namespace
