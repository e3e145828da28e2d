// The object selection window, the position list and "Replace ?" in the running program:
// the route bar's Select lists the program's stored routes and Retour or the bar's OK
// loads the choice; the line bar's List opens the position list, where a typed point
// starts a line in the program's store; a restore asks "Replace ?" through its window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "ToolPagesAndDaylight.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/ControlKeyboard.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/TQueryDlg.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/OwnShipState.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class ObjectWindowsWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetChartToolState();
        ResetOwnShipState();
        static const R_typ empty{};
        PrimaryRoute = empty;
        CurrentRoute = &PrimaryRoute;
        SetMarinerStore(nullptr);
        SetVoyageRecords(nullptr);
        SetChartCoreFactory([this] { return std::make_unique<FakeChartCore>(script); });
        form = std::make_unique<TForm1>();
        CreateAppWindows(form.get());
        form->ExitWait = 0ms;
        FormsReady = true;
        ASSERT_TRUE(RunStartup(*form));
        // The main window is laid out off the screen until a display tick has taken its
        // first picture, and a window off the screen cannot be activated: the start-up
        // ends with it on the screen, as the officer sees it, before the test takes the
        // ticks over.
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        StopLoopTimers(*form);
    }
    void TearDown() override {
        DestroyAppWindows();
        form.reset();
        SetChartCoreFactory({});
        SetMarinerStore(nullptr);
        SetVoyageRecords(nullptr);
        ResetAppGlobals();
        ResetChartToolState();
        ResetOwnShipState();
    }

    std::uint32_t StoreObject(std::uint16_t type, const char* name, std::int32_t lat, std::uint32_t time = 1700000000) {
        MarinerObjectHeader h{};
        h.type = type;
        h.id = ObjectStore().AllocateObjectId(type);
        h.startLat = lat;
        h.startLon = 6300000;
        h.time = time;
        h.colour = 2;
        h.length = 100;
        std::strncpy(h.name, name, sizeof h.name - 1);
        EXPECT_EQ(MarinerStore().AddHeader(h), IMarinerStore::AddResult::Added);
        return h.id;
    }
    void Choose(const char* name) {
        QComboBox* list = DbObj->lbListObj;
        for (int i = 0; i < list->count(); ++i)
            if (list->itemText(i).startsWith(QString::fromLatin1(name))) list->setCurrentIndex(i);
        ASSERT_GE(list->currentIndex(), 0) << name;
    }

    TempProgramFolder folder;
    FakeChartCore::Script script;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

TEST_F(ObjectWindowsWiringTest, RouteSelectListsTheStoredRoutesAndLoadsTheChoice) {
    const std::uint32_t fjord = StoreObject(kObjectRoute, "Fjord", 35700000);
    StoreObject(kObjectRoute, "Sound", 35800000);
    ASSERT_NE(DbObj->findChild<QPushButton*>(QStringLiteral("Retour")), nullptr) << "the language switch names it";

    ClickControl(form.get(), "btnPickRt");
    ASSERT_TRUE(DbObj->isVisible());
    EXPECT_EQ(DbObj->lbListObj->count(), 2);
    EXPECT_EQ(StoreSelectKind, 102);
    EXPECT_TRUE(DbObj->Retour->isEnabled());
    Choose("Fjord");
    DbObj->Retour->click();
    EXPECT_FALSE(DbObj->isVisible());
    EXPECT_EQ(+PrimaryRoute.id, fjord);
    EXPECT_STREQ(PrimaryRoute.name, "Fjord(<--)");
    EXPECT_FALSE(RouteForward);
    EXPECT_FALSE(form->BarButton(QStringLiteral("btnPickRt"))->isChecked());

    // The route bar's OK while the list is open takes the choice forward.
    ClickControl(form.get(), "btnPickRt");
    ASSERT_TRUE(DbObj->isVisible());
    Choose("Sound");
    ClickControl(form.get(), "btnRtOk");
    EXPECT_FALSE(DbObj->isVisible());
    EXPECT_STREQ(PrimaryRoute.name, "Sound");
    EXPECT_TRUE(RouteForward);
    EXPECT_EQ(ObjectSelectMode, kSelectNone);
}

// Route, Copy and Yes store the route and open its name window: the window shows the
// route's length and points at once, in the language chosen.
TEST_F(ObjectWindowsWiringTest, ACopiedRoutesNameWindowShowsItsLengthAndPointsInTheLanguageChosen) {
    // Five waypoints 1.05' apart along a meridian off 59 N: 4.2 NM of rhumb line.
    PrimaryRoute.count = 5;
    for (int i = 0; i < 5; ++i) {
        PrimaryRoute.wp[i].lat = geodesy::LatToUnits(59.0 + i * 1.05 / 60.0);
        PrimaryRoute.wp[i].lon = geodesy::LonToUnits(10.5);
    }
    const struct {
        const char* language;
        const char* shown;
    } cases[] = {{"english", "Length: 4.2 Nm.  5 points"}, {"norsk", "Lengde: 4.2 nm.  5 punkter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, c.language));
        ClickControl(form.get(), "btnCopyRt");
        ASSERT_TRUE(QueryDlg->isVisible());
        const QString shown = QueryDlg->ObjData->toPlainText();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.shown))) << shown.toStdString();
        // The store list reads the same from the stored header.
        MarinerObjectHeader stored{};
        ASSERT_TRUE(MarinerStore().ReadHeader(PrimaryRoute.id, stored));
        EXPECT_EQ(+stored.count, 5);
        EXPECT_EQ(+stored.length, 42);
        QueryDlg->hide();
    }
}

TEST_F(ObjectWindowsWiringTest, LineBarListOpensThePositionListWhereATypedPointStartsALine) {
    ClickControl(form.get(), "btnLiDraw");
    ASSERT_EQ(LineEditState, kLineDrawing);
    ClickControl(form.get(), "btnLiList");
    ASSERT_TRUE(ListDlg->isVisible());
    QTableWidget* grid = ListDlg->Grid;
    for (int column : {1, 2}) {
        grid->setCurrentCell(0, column);
        grid->edit(grid->model()->index(0, column));
        auto* editor = grid->findChild<QLineEdit*>(column == 1 ? QStringLiteral("edLat") : QStringLiteral("edLon"));
        ASSERT_NE(editor, nullptr);
        const QString keys = column == 1 ? QStringLiteral("5930000N") : QStringLiteral("01030000E");
        for (const QChar c : keys) {
            QKeyEvent key(QEvent::KeyPress, c.isDigit() ? Qt::Key_0 + c.digitValue() : c.unicode(), Qt::NoModifier, c);
            QCoreApplication::sendEvent(editor, &key);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &enter);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_NE(EditedLineId, 0u);
    MarinerObjectPoint p{};
    ASSERT_TRUE(ObjectStore().ReadPoint(EditedLineId, 1, p));
    EXPECT_EQ(+p.lat, 35700000);
    EXPECT_EQ(+p.lon, 6300000);
    EXPECT_EQ(EditPointCount, 1);

    // The line bar's OK closes the list.
    ClickControl(form.get(), "btnLiOk");
    EXPECT_FALSE(ListDlg->isVisible());
}

// The line bar's List takes the keyboard as it opens: a latitude typed at once goes into
// the list, not to the chart's keys. Right, the hemisphere letter (also from the console's
// keypad, its key pressed twice) or Enter move on to the longitude, whose letter stores the
// point and moves on to the next row.
TEST_F(ObjectWindowsWiringTest, ThePositionListTakesTheKeysAndMovesOnToTheLongitude) {
    auto simulated = std::make_unique<SimulatedControlKeyboard>();
    SimulatedControlKeyboard* keypad = simulated.get();
    form->SetControlKeyboard(std::move(simulated));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));
    ClickControl(form.get(), "btnLiDraw");
    ClickControl(form.get(), "btnLiList");
    ASSERT_TRUE(ListDlg->isVisible());
    const auto listHasKeys = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && (focus == ListDlg || ListDlg->isAncestorOf(focus));
    };
    ASSERT_TRUE(WaitFor(listHasKeys)) << "the keys go to "
                                      << (QApplication::focusWidget() != nullptr
                                              ? QApplication::focusWidget()->objectName().toStdString()
                                              : std::string("nothing"));
    const auto press = [](Qt::Key key) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, key);
        QCoreApplication::processEvents();
    };
    const auto type = [&](const char* keys) {
        for (const char* k = keys; *k != 0; ++k) {
            QWidget* to = QApplication::focusWidget();
            ASSERT_NE(to, nullptr);
            QTest::keyClicks(to, QString(QChar::fromLatin1(*k)));
            QCoreApplication::processEvents();
        }
    };
    const auto console = [&](int code) {
        keypad->Press(code);
        ASSERT_TRUE(form->PollControlKeyboard());
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* name;
        std::function<void()> endLatitude;  // after the latitude's digits
        std::int32_t lat;
    };
    const Case cases[] = {
        {"Right", [&] { press(Qt::Key_Right); }, 35700000},
        {"N", [&] { type("N"); }, 35710000},
        {"Enter", [&] { press(Qt::Key_Return); }, 35720000},
        {"keypad 6 twice",
         [&] {
             console(keycmd::kKey1 + 5);
             form->Keypad.Elapse(500);
             console(keycmd::kKey1 + 5);
         },
         35730000},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string minutes = "593" + std::to_string(row) + "000";
        ASSERT_NO_FATAL_FAILURE(type(minutes.c_str()));
        ASSERT_NO_FATAL_FAILURE(c.endLatitude());
        QCoreApplication::processEvents();
        EXPECT_EQ(ListDlg->Grid->currentRow(), row);
        EXPECT_EQ(ListDlg->Grid->currentColumn(), 2) << "the caret stays in the latitude";
        ASSERT_NO_FATAL_FAILURE(type("01030000E"));
        QCoreApplication::processEvents();
        ASSERT_NE(EditedLineId, 0u);
        MarinerObjectPoint p{};
        ASSERT_TRUE(ObjectStore().ReadPoint(EditedLineId, static_cast<std::uint16_t>(row + 1), p));
        EXPECT_EQ(+p.lat, c.lat);
        EXPECT_EQ(+p.lon, 6300000);
        if (row == 0) {
            // The new line's name window opened; its OK gives the keys back to the list.
            ASSERT_TRUE(QueryDlg->isVisible());
            QueryDlg->OKBtn->click();
            ASSERT_TRUE(WaitFor(listHasKeys));
        }
        ++row;
        EXPECT_EQ(EditPointCount, row);
        EXPECT_EQ(ListDlg->Grid->currentRow(), row) << "the next point is typed in the next row";
        EXPECT_EQ(ListDlg->Grid->currentColumn(), 1);
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    }
    ClickControl(form.get(), "btnLiOk");
    EXPECT_FALSE(ListDlg->isVisible());
}

// A position the list cannot take is refused with its reason, in the language chosen: a
// latitude beyond 90 degrees, a longitude typed into a row without a latitude.
TEST_F(ObjectWindowsWiringTest, ThePositionListSaysWhyItRefusesAnEntry) {
    form->show();
    form->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); }));
    const auto type = [&](const char* keys) {
        for (const char* k = keys; *k != 0; ++k) {
            QWidget* to = QApplication::focusWidget();
            ASSERT_NE(to, nullptr);
            if (*k == '>')
                QTest::keyClick(to, Qt::Key_Right);
            else if (*k == '\n')
                QTest::keyClick(to, Qt::Key_Return);
            else
                QTest::keyClicks(to, QString(QChar::fromLatin1(*k)));
            QCoreApplication::processEvents();
        }
    };
    const struct {
        const char* language;
        const char* noLatitude;
        const char* badLatitude;
        const char* caption;
    } cases[] = {
        {"english", "Point 1 has no latitude", "Latitude \"95", "Value not taken"},
        {"norsk", "Punkt 1 mangler bredde", "Bredde \"95", "Verdien tas ikke"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, c.language));
        ClickControl(form.get(), "btnLiDraw");
        ClickControl(form.get(), "btnLiList");
        ASSERT_TRUE(WaitFor([] {
            QWidget* focus = QApplication::focusWidget();
            return focus != nullptr && ListDlg->isAncestorOf(focus);
        }));
        boxes.boxes.clear();
        // Right to the longitude of the empty row, the longitude with its letter.
        ASSERT_NO_FATAL_FAILURE(type(">01030000E"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_NE(boxes.boxes[0].text.find(c.noLatitude), std::string::npos) << boxes.boxes[0].text;
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
        EXPECT_EQ(ListDlg->Grid->currentColumn(), 1) << "back to the latitude";
        // A latitude beyond the pole.
        ASSERT_NO_FATAL_FAILURE(type("95\n"));
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_NE(boxes.boxes[1].text.find(c.badLatitude), std::string::npos) << boxes.boxes[1].text;
        EXPECT_EQ(EditPointCount, 0) << "nothing was stored";
        ClickControl(form.get(), "btnLiOk");
    }
}

// The Data page's restore and the restore of what the other station sent take the same
// decision: an older object at a stored one's place is asked about, and replaces it on Yes.
TEST_F(ObjectWindowsWiringTest, ARestoreAsksReplaceThroughItsWindow) {
    for (const bool fromStation : {false, true}) {
        SCOPED_TRACE(fromStation ? "from the other station" : "from the Data page");
        const std::int32_t lat = fromStation ? 35800000 : 35700000;
        const std::uint32_t id = StoreObject(kObjectSymbol, "Buoy", lat, 1700000000);
        MarinerDataTransfer out;
        out.file = folder.Path() / (fromStation ? "TransferData.zip" : "backup.zip");
        out.exportData = true;
        out.symbols = true;
        ASSERT_TRUE(VoyageRecords().BackupRestoreMarinerData(out));

        // The stored symbol is newer now than the one in the archive.
        MarinerObjectHeader h{};
        ASSERT_TRUE(MarinerStore().ReadHeader(id, h));
        h.time = 1700000100;
        ASSERT_TRUE(MarinerStore().RewriteHeader(h));
        int asked = 0;
        DlgCopy->injectedAnswer = [&](const MarinerObjectHeader& stored, const MarinerObjectHeader&) {
            ++asked;
            EXPECT_EQ(+stored.time, 1700000100u);
            return std::optional<ReplaceAnswer>(ReplaceAnswer::Yes);
        };
        MarinerDataTransfer in;
        in.file = out.file;
        in.symbols = true;
        in.stationArrival = fromStation;
        ASSERT_TRUE(VoyageRecords().BackupRestoreMarinerData(in));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(DlgCopy->windowTitle().left(15), QStringLiteral("Replace symbol "));
        MarinerObjectHeader found{};
        ASSERT_EQ(ObjectStore().IdFile().ReadByKey(kIdByStartIndex, TypeStartKey(kObjectSymbol, h.startLat, h.startLon),
                                                   &found, sizeof found),
                  ctree::kOk);
        EXPECT_EQ(+found.time, 1700000000u) << "replaced by the archive's";
        ObjectStore().DeleteObject(kObjectSymbol, found.id);
    }
}

}  // namespace
