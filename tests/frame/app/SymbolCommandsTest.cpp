// The symbol, line, track and event-mark commands of the main window, driven through the
// controls by object name with a store in memory.
#include <gtest/gtest.h>

#include <fstream>

#include <QDateTime>
#include <QPushButton>
#include <QToolButton>

#include "AppTestSupport.h"
#include "FakeMarinerStore.h"
#include "chartdisplay/ChartToolState.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MainLoop.h"
#include "frame/app/RouteOperations.h"
#include "frame/core/SettingsRecord.h"

namespace {

// Gives the local wall-clock time as a count of days, with the time of day as the fraction.
// toMSecsSinceEpoch counts in UTC, so the zone offset, in seconds times 1000, is added before
// dividing by the 86400000 ms of a day: an offset of 7200 s adds 2/24 day. 25569.0 is therefore
// the value at midnight of 1 January 1970, where Qt's count starts.
double NowAsDateTime() {
    const QDateTime now = QDateTime::currentDateTime();
    return 25569.0 + (now.toMSecsSinceEpoch() + now.offsetFromUtc() * 1000.0) / 86400000.0;
}

// Builds the windows directly, without the start-up run, over a fake store whose headers, points
// and call log the tests read back. Button handlers and tests meet in global state such as
// EditingActive and SettingsRecord, which would otherwise carry over from one test to the next.
class SymbolCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        // The globals are reset and the store installed before the form is constructed. FormsReady
        // is raised once both the form and the other windows exist.
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetMainLoopState();
        ResetChartToolState();
        SettingsRecord = SettingsRecordData{};
        // Both colours start at 4, yellow, so a test that expects a change to yellow has to pick
        // another colour first.
        SettingsRecord.SymbolColour = 4;
        SettingsRecord.LineColour = 4;
        store = InstallFakeMarinerStore();
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        FormsReady = true;
        form->show();
    }
    void TearDown() override {
        // CreateAppWindows was given a pointer to the form, so those windows go before the form
        // does. The store is detached after both are gone.
        DestroyAppWindows();
        form.reset();
        SetMarinerStore(nullptr);
        ResetChartToolState();
        ResetAppGlobals();
    }

    // Looks a bar button up by object name. A missing one is recorded as a non-fatal failure with
    // its name and comes back as null, which Click tests before pressing.
    QToolButton* Button(const char* name) {
        QToolButton* b = form->BarButton(QString::fromUtf8(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    void Click(const char* name) {
        if (QToolButton* b = Button(name)) b->click();
    }

    // Declared before the form, so it is constructed first and destroyed last.
    TempProgramFolder folder;
    // Raw pointer to the installed fake; the fixture does not delete it.
    FakeMarinerStore* store = nullptr;
    std::unique_ptr<TForm1> form;
};

// Covers what OK does with the points drawn so far: a single point is no line and is deleted, a
// polygon gains a copy of its first point, and an open line is kept unchanged.
TEST_F(SymbolCommandsTest, LiOkFinishesDrawnLines) {
    constexpr std::uint32_t kLine = 41;
    struct Case {
        const char* name;
        const char* typeButton;
        int points;
        std::size_t storedPoints;  // after li_ok
        bool deleted;
    };
    const Case cases[] = {
        {"one-point line is deleted", "btnLine", 1, 0, true},
        {"four-point polygon closes with a fifth point", "btnPoly", 4, 5, false},
        {"three-point line stays as drawn", "btnLine", 3, 3, false},
        {"one-point polygon is deleted, not closed", "btnPoly", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The four cases share one store and one object id, so points and logged calls of the case
        // before must go first.
        store->points.clear();
        store->calls.clear();
        form->LineBar->show();
        Click(c.typeButton);
        Click("btnLiDraw");
        ASSERT_TRUE(EditingActive);
        ASSERT_EQ(LineEditState, kLineDrawing);
        // Set by hand after the draw button has armed the tool. The points below are then stored
        // under id 41, which is also the id that OK must delete or close.
        EditedLineId = kLine;
        // The chart input stores each clicked point.
        for (int i = 0; i < c.points; ++i) {
            // The sign of the second coordinate alternates, which keeps the points distinct:
            // (1000, 2000), (2000, -4000), (3000, 6000), (4000, -8000). Only a closing point can
            // repeat the first one.
            const EnginePosition p{1000 * (i + 1), 2000 * (i + 1) * (i % 2 == 0 ? 1 : -1)};
            // The test plays the chart input here and has to keep its three records in step: the
            // first point, the stored point and the point count.
            if (i == 0) FirstLinePoint = p;
            RouteOperations().AddEditPoint(p, kObjectLine, 0);
            ++EditPointCount;
        }
        Click("btnLiOk");
        EXPECT_EQ(store->Called("DeleteObject 3 41"), c.deleted);
        const auto stored = store->PointsOf(kLine);
        // Fatal on a mismatch, because front() and back() below need a list that is not empty.
        ASSERT_EQ(stored.size(), c.storedPoints);
        if (c.storedPoints == 5) {
            // The unary plus hands the macro a promoted copy instead of a reference to the
            // record's field, and makes a byte-sized number print as a number.
            EXPECT_EQ(+stored.back().number, 5);
            EXPECT_EQ(+stored.back().lat, +stored.front().lat);
            EXPECT_EQ(+stored.back().lon, +stored.front().lon);
        }
        // With a tool armed, OK only disarms: the bar stays.
        EXPECT_FALSE(EditingActive);
        EXPECT_EQ(LineEditState, kLineToolNone);
        EXPECT_EQ(EditPointCount, 0);
        EXPECT_EQ(EditedLineId, 0u);
        EXPECT_FALSE(Button("btnLiDraw")->isChecked());
        EXPECT_TRUE(form->LineBar->isVisible());
    }
    // A second OK with nothing armed closes the bar.
    Click("btnLiOk");
    // The last case left the bar open with its tool disarmed, so this click is the second OK.
    EXPECT_FALSE(form->LineBar->isVisible());
}

// OK after an edit reads the stored header, puts the current settings into it and writes it back.
// Colour 1 becomes 3 through the green button, the length 123 is set to 0, and the time, zero
// until now, is filled in.
TEST_F(SymbolCommandsTest, LiOkAfterEditRewritesTheLineHeader) {
    MarinerObjectHeader header{};
    header.type = kObjectLine;
    header.id = 7;
    header.colour = 1;
    header.length = 123;
    store->headers[7] = header;
    form->LineBar->show();
    Click("btnLine");
    Click("btnLiGreen");
    Click("btnLiEdit");
    EXPECT_EQ(ObjectSelectMode, kSelectLine);
    // Stands for the pick on the chart: the edit button only enters the select mode, and the
    // line's id arrives separately.
    EditedLineId = 7;
    Click("btnLiOk");
    EXPECT_EQ(+store->headers[7].colour, 3);
    EXPECT_EQ(+store->headers[7].length, 0);
    EXPECT_NE(+store->headers[7].time, 0u);
    EXPECT_EQ(ObjectSelectMode, kSelectNone);

    // A header that cannot be read is not rewritten; the rest of the finish runs.
    store->calls.clear();
    Click("btnLiEdit");
    // The store holds a header for id 7 but none for 8, so the read fails. The log was cleared
    // above, so the calls checked below belong to this finish alone.
    EditedLineId = 8;
    Click("btnLiOk");
    EXPECT_TRUE(store->Called("ReadHeader 8"));
    EXPECT_FALSE(store->Called("RewriteHeader 8"));
    EXPECT_FALSE(EditingActive);
    EXPECT_EQ(LineEditState, kLineToolNone);
}

// OK works in two steps: with a tool armed it disarms and leaves both bars open, and with nothing
// armed it closes them. The overlay redraw is requested either way.
TEST_F(SymbolCommandsTest, SyOkDisarmsAnArmedToolElseClosesTheBars) {
    struct Case {
        const char* name;
        const char* tool;  // null: nothing armed
        bool barStays;
    };
    const Case cases[] = {
        {"nothing armed closes the bars", nullptr, false},
        {"draw armed only disarms", "btnSyDraw", true},
        {"move armed only disarms", "btnSyEdit", true},
        {"delete armed only disarms", "btnSyDel", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->SymbBar->show();
        form->SyChange();  // the selection bar opens
        ASSERT_TRUE(form->SymbSelection->isVisible());
        if (c.tool != nullptr) Click(c.tool);
        // Planted values: a leftover symbol id and a cleared redraw flag, so the checks below see
        // what OK itself changed and not what was already so.
        MovingSymbolId = 9;
        OverlayRedrawPending = false;
        Click("btnSyOk");
        EXPECT_EQ(form->SymbBar->isVisible(), c.barStays);
        EXPECT_EQ(form->SymbSelection->isVisible(), c.barStays);
        EXPECT_FALSE(EditingActive);
        EXPECT_FALSE(SymbolDrawMode);
        EXPECT_FALSE(SymbolMoveMode);
        EXPECT_EQ(ObjectDeleteMode, kDeleteNone);
        EXPECT_TRUE(OverlayRedrawPending);
        if (c.tool != nullptr) {
            EXPECT_EQ(MovingSymbolId, 0u);
            EXPECT_FALSE(Button(c.tool)->isChecked());
        } else {
            EXPECT_FALSE(form->ToolButton(QStringLiteral("SymbSelBtn"))->isChecked());
        }
        // The next case has to open the selection bar itself, so the one left open by an armed
        // case is hidden here.
        form->SymbSelection->hide();
    }
}

// The tools are clicked one after another without an OK between them, which shows that arming one
// releases the one before. The colour and line type buttons write straight to the settings record.
TEST_F(SymbolCommandsTest, SymbolToolsArmTheChartInput) {
    form->SymbBar->show();
    Click("btnSyDraw");
    EXPECT_TRUE(EditingActive);
    EXPECT_TRUE(SymbolDrawMode);
    EXPECT_FALSE(SymbolMoveMode);
    Click("btnSyEdit");
    EXPECT_TRUE(SymbolMoveMode);
    EXPECT_FALSE(SymbolDrawMode);
    Click("btnSyDel");
    EXPECT_EQ(ObjectDeleteMode, kDeleteSymbol);
    EXPECT_FALSE(SymbolMoveMode);
    Click("btnSyMagenta");
    EXPECT_EQ(+SettingsRecord.SymbolColour, 5);
    // The position line and the currents are drawn in yellow.
    form->LineBar->show();
    // Red is chosen first because SetUp already stores yellow; otherwise the 4 expected after the
    // position line button would prove nothing.
    Click("btnLiRed");
    EXPECT_EQ(+SettingsRecord.LineColour, 1);
    Click("btnPosLine");
    EXPECT_EQ(+SettingsRecord.LineType, 4);
    EXPECT_EQ(+SettingsRecord.LineColour, 4);
    EXPECT_TRUE(Button("btnLiNinfo")->isChecked());
    Click("btnLiDel");
    EXPECT_EQ(ObjectDeleteMode, kDeleteLine);
}

// The after time is moved to now only when it lies in the future and the from-to window does not
// contain now. With after = now + 10, a window of now + 1 to now + 5 moves it, while one of now -
// 1 to now + 20 leaves it alone.
TEST_F(SymbolCommandsTest, DrawingMovesAFutureAfterTimeBackToNow) {
    const double now = NowAsDateTime();
    struct Case {
        const char* name;
        const char* tool;
        double from, to, after;
        bool moved;
    };
    const Case cases[] = {
        {"symbol, window in the past", "btnSyDraw", 29221.0, 29221.0, now + 10.0, true},
        {"line, window in the future", "btnLiDraw", now + 1.0, now + 5.0, now + 10.0, true},
        {"after already past", "btnSyDraw", 29221.0, 29221.0, now - 1.0, false},
        {"window holds now", "btnSyDraw", now - 1.0, now + 20.0, now + 10.0, false},
    };
    form->SymbBar->show();
    form->LineBar->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three times are set afresh, since an earlier case may have moved the after time.
        SettingsRecord.obj_sel_from = c.from;
        SettingsRecord.obj_sel_to = c.to;
        SettingsRecord.obj_sel_after = c.after;
        Click(c.tool);
        if (c.moved) {
            // The tolerance is one hour, 1/24 day, measured from a fresh reading of the clock. An
            // after time that was not moved would miss by ten days.
            EXPECT_NEAR(double{SettingsRecord.obj_sel_after}, NowAsDateTime(), 1.0 / 24.0);
        } else {
            EXPECT_EQ(double{SettingsRecord.obj_sel_after}, c.after);
        }
    }
}

// A mark is stored only with a known own position. The sender decides the symbol: the button gives
// the chosen number, and a null sender, as from the key, gives 999.
TEST_F(SymbolCommandsTest, EventMarkNeedsAValidOwnPosition) {
    struct Case {
        const char* name;
        bool positionKnown;
        bool withSender;
        int symbolNumber;
        int storedSymbol;  // -1: nothing stored
    };
    const Case cases[] = {
        {"no valid position stores nothing", false, true, 20, -1},
        {"button stores the chosen symbol", true, true, 20, 20},
        {"event-mark key stores the event mark", true, false, 20, 999},
        // No control marks a cursor position: the mark would land at 0 N 0 E.
        {"symbol 116 without a marked cursor position stores nothing", true, true, 116, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->headers.clear();
        OwnPositionKnown = c.positionKnown;
        SettingsRecord.SymbolNumber = static_cast<std::uint8_t>(c.symbolNumber);
        SettingsRecord.SymbolColour = 3;
        // Unchecked beforehand, so the check at the end shows that storing the mark pressed the
        // button.
        form->ToolButton(QStringLiteral("SymbolBtn"))->setChecked(false);
        QToolButton* button = form->ToolButton(QStringLiteral("EventMarkBtn"));
        form->EventMarkExecute(c.withSender ? button : nullptr);
        if (c.storedSymbol < 0) {
            EXPECT_TRUE(store->headers.empty());
            continue;
        }
        ASSERT_EQ(store->headers.size(), 1u);
        const MarinerObjectHeader& h = store->headers.begin()->second;
        EXPECT_EQ(+h.type, kObjectSymbol);
        // The header's count field carries the symbol number for a symbol object; 999 would not
        // fit the one-byte SymbolNumber of the settings.
        EXPECT_EQ(+h.count, c.storedSymbol);
        EXPECT_EQ(+h.colour, 3);
        EXPECT_TRUE(form->ToolButton(QStringLiteral("SymbolBtn"))->isChecked());
    }
}

// A click on a button takes its picture from symb_imsge at the button's tag and looks the symbol
// up from that picture. Pictures without a table entry give symbol 30, the same as picture 0, so
// the trace line is what tells the two apart.
TEST_F(SymbolCommandsTest, SymbolButtonsTakeTheirSymbolFromThePictureTable) {
    TraceCapture traces;
    struct Case {
        const char* name;
        int tag;
        int picture;
        int symbol;
        bool traced;
    };
    const Case cases[] = {
        {"first picture", 4, 0, 30, false},
        {"picture 3", 5, 3, 18, false},
        {"last table picture", 6, 50, 0, false},
        {"bar picture outside the table", 7, 61, 30, true},
        {"picture outside the bar", 8, 200, 30, true},
    };
    form->SymbBar->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord.symb_imsge[c.tag] = static_cast<std::uint8_t>(c.picture);
        const std::size_t before = traces.Lines().size();
        // Object names count from 1 and tags from 0: tag 4 is SyBtn5.
        Click(QStringLiteral("SyBtn%1").arg(c.tag + 1).toUtf8().constData());
        EXPECT_EQ(+SettingsRecord.symb_btn, c.tag);
        EXPECT_EQ(+SettingsRecord.SymbolNumber, c.symbol);
        EXPECT_EQ(traces.Lines().size() > before, c.traced);
    }
    // The four fixed buttons give symbols 50..53 in yellow.
    for (int i = 1; i <= 4; ++i) {
        // Set to red before each click, so the yellow found afterwards comes from the button.
        SettingsRecord.SymbolColour = 1;
        Click(QStringLiteral("SyBtn%1").arg(i).toUtf8().constData());
        EXPECT_EQ(+SettingsRecord.SymbolNumber, 49 + i);
        EXPECT_EQ(+SettingsRecord.SymbolColour, 4);
        EXPECT_TRUE(Button("btnSyNinfo")->isChecked());
    }
}

// The selection bar changes the button chosen last: picture 25 goes into the slot of tag 8, onto
// that button, and through the picture table into the current symbol, 11.
TEST_F(SymbolCommandsTest, SelectionBarGivesAPictureToTheChosenButton) {
    form->SymbBar->show();
    Click("SyBtn9");  // tag 8
    form->ToolButton(QStringLiteral("SymbSelBtn"))->click();
    ASSERT_TRUE(form->SymbSelection->isVisible());
    EXPECT_TRUE(form->ToolButton(QStringLiteral("SymbSelBtn"))->isChecked());
    Click("SymbSel25");
    EXPECT_EQ(SettingsRecord.symb_imsge[8], 25);
    EXPECT_EQ(+SettingsRecord.SymbolNumber, 11);
    EXPECT_EQ(Button("SyBtn9")->property("picture").toInt(), 25);
    // Choosing a fixed button afterwards closes the selection bar.
    Click("SyBtn2");
    EXPECT_FALSE(form->SymbSelection->isVisible());
    EXPECT_FALSE(form->ToolButton(QStringLiteral("SymbSelBtn"))->isChecked());

    // A button tag from the settings outside the bar lands on the first button.
    TraceCapture traces;
    // An index of 200 must not reach symb_imsge. It is replaced by 0 and traced, and the picture
    // is stored in slot 0.
    SettingsRecord.symb_btn = 200;
    Click("SymbSel3");
    EXPECT_EQ(+SettingsRecord.symb_btn, 0);
    EXPECT_EQ(SettingsRecord.symb_imsge[0], 3);
    EXPECT_NE(traces.IndexOf("outside the bar"), -1);
    // A stored picture outside the bar shows the default picture.
    SettingsRecord.symb_imsge[10] = 99;
    EXPECT_EQ(form->SymbolButtonPicture(10), 0);
    SettingsRecord.symb_imsge[1] = 99;
    // Tag 1 is one of the four fixed buttons, which keep their own pictures 61 to 64, so its
    // fallback is 62 and not 0.
    EXPECT_EQ(form->SymbolButtonPicture(1), 62);
    EXPECT_EQ(form->SymbolButtonPicture(17), 0);
}

TEST_F(SymbolCommandsTest, SymbolAndTrackButtonsOpenTheirWindows) {
    // Leftovers of an unfinished edit and an open objects window are planted; opening the symbol
    // window has to end them and set the copy mode back to 1.
    ObjectSelectMode = kSelectRoute;
    EditingActive = true;
    SettingsRecord.DataCopyMode = 3;
    DbObj->show();
    form->ToolButton(QStringLiteral("SymbolBtn"))->click();
    EXPECT_TRUE(SymbDlg->isVisible());
    EXPECT_FALSE(DbObj->isVisible());
    EXPECT_EQ(ObjectSelectMode, kSelectNone);
    EXPECT_FALSE(EditingActive);
    EXPECT_EQ(int{SettingsRecord.DataCopyMode}, 1);
    EXPECT_TRUE(form->ToolButton(QStringLiteral("SymbolBtn"))->isChecked());

    TrackCutMode = true;
    ObjectDeleteMode = kDeleteTrack;
    form->ToolButton(QStringLiteral("TrackBtn"))->click();
    EXPECT_TRUE(TrackDlg->isVisible());
    EXPECT_FALSE(TrackCutMode);
    EXPECT_EQ(ObjectDeleteMode, kDeleteNone);
    EXPECT_TRUE(form->ToolButton(QStringLiteral("TrackBtn"))->isChecked());
}

}  // namespace

namespace {

// Takes the window through the real start-up with a fake chart core, where the fixture above
// assembles it by hand. It therefore covers the start values of the bars.
class DrawingBarsStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetChartToolState();
        // The factory captures this fixture and reads its script, so TearDown replaces it before
        // the fixture is gone.
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
    }
    void TearDown() override {
        DestroyAppWindows();
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
    }
    TempProgramFolder folder;
    FakeChartCore::Script script;
    std::unique_ptr<TForm1> form;
};

TEST_F(DrawingBarsStartTest, StartValuesPressTheChosenButtonsAndTheBarsAreReachable) {
    BoxRecorder boxes;  // no box may wait for an answer
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = 211000000;
    SettingsRecord.chartset[0] = 1;
    // The settings go to disk in the temporary program folder before the window is opened and
    // start-up runs.
    ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
    std::ofstream(folder.Path() / "NavtexStations.txt") << "Station list\n";
    OpenMainWindow(form);
    ASSERT_TRUE(RunStartup(*form));
    form->show();
    const auto button = [this](const char* name) { return form->BarButton(QString::fromUtf8(name)); };
    EXPECT_TRUE(button("SyBtn1")->isChecked());
    EXPECT_TRUE(button("btnSyNinfo")->isChecked());
    EXPECT_TRUE(button("btnLine")->isChecked());
    EXPECT_TRUE(button("btnLiNinfo")->isChecked());
    EXPECT_TRUE(button("btnCurrent1")->isHidden());
    EXPECT_TRUE(button("btnCurrent2")->isHidden());
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(button(QStringLiteral("SyBtn%1").arg(i).toUtf8().constData())->property("picture").toInt(), 60 + i);
    }
    // 51 is a start value, not the result of a press: a click on SyBtn1 would store 50.
    EXPECT_EQ(+SettingsRecord.SymbolNumber, 51);
    // Symbol button -> mariner objects window -> its edit buttons -> the bars.
    form->ToolButton(QStringLiteral("SymbolBtn"))->click();
    ASSERT_TRUE(SymbDlg->isVisible());
    SymbDlg->findChild<QPushButton*>(QStringLiteral("btnEditSymb"))->click();
    EXPECT_TRUE(form->SymbBar->isVisible());
    // The objects window is opened again through the symbol button before its line button is
    // pressed.
    form->ToolButton(QStringLiteral("SymbolBtn"))->click();
    SymbDlg->findChild<QPushButton*>(QStringLiteral("btnEditLine"))->click();
    EXPECT_TRUE(form->LineBar->isVisible());
    // The route button opens the route bar and closes the others.
    form->ToolButton(QStringLiteral("RouteBtn"))->click();
    EXPECT_TRUE(form->RouteBar->isVisible());
    EXPECT_FALSE(form->SymbBar->isVisible());
    EXPECT_FALSE(form->LineBar->isVisible());
    // findChildren searches all levels and counts hidden buttons too, so adding a button to the
    // route bar changes this number.
    EXPECT_EQ(form->RouteBar->findChildren<QToolButton*>().size(), 17);
}

}  // namespace
