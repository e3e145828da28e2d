// The alarm banner at the bottom of the side panel follows Day, Dusk and Night at once,
// whatever it shows: at night nothing of it glares on a dark bridge and its words read in
// both phases of its blink. So do the route table's defaults above its rows. Measured from
// the pixels of the window as shown, as the officer sees them.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "BundledChartWindowTest.h"
#include "RunningWorkstation.h"
#include "ToolPagesAndDaylight.h"
#include "alarms/AlarmCode.h"
#include "alarms/AlarmManager.h"
#include "alarms/TAlarmList.h"
#include "chartdisplay/ReadableColours.h"
#include "chartmaint/MUFormMU.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/ProgramNotices.h"
#include "frame/core/AlarmState.h"
#include "mariner/MarinerDrawing.h"
#include "mariner/MarinerObjectStore.h"
#include "routes/TWpDlg.h"
#include "sensors/TNavtexDlg.h"
#include "sensors/TSetupPort.h"
#include "tests/sensors/NavtexTestSupport.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

// What the eye takes from a picture of the banner: its field (the commonest colour), its
// brightest pixel and the contrast of its words (the pixel furthest from the field).
struct BannerLook {
    QColor field;
    double brightest = 0.0;
    double wordContrast = 0.0;
};

BannerLook Look(const QImage& picture, double flare) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    BannerLook look;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xFFFFFFu;
            ++counts[pixel];
            look.brightest = std::max(look.brightest, RelativeLuminance(QColor(pixel)));
        }
    }
    const auto commonest = std::max_element(counts.begin(), counts.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    look.field = QColor(commonest->first);
    for (const auto& [pixel, count] : counts) {
        look.wordContrast = std::max(look.wordContrast, ContrastRatio(QColor(pixel), look.field, flare));
    }
    return look;
}

}  // namespace

// What the banner shows while the scheme changes.
struct BannerCase {
    const char* name;
    AlarmCode code;  // 0: nothing raised, the idle banner
    bool notice;     // raised as a program notice, else as an alarm
};

class WindowsAtNightTest : public BundledChartWindowTest {
protected:
    // Chooses Night on the Day/Night box by keys, as the officer does, or a brighter
    // scheme with the "brighter" key; the display ticks take the scheme.
    void ChooseScheme(TForm1& window, int scheme) {
        QComboBox* daylight = window.Daylight;
        daylight->setFocus();
        if (scheme == 2) {
            QTest::keyClick(daylight, Qt::Key_End);
        } else {
            for (int n = 0; n < 2 && daylight->currentIndex() > scheme; ++n) QTest::keyClick(daylight, '>');
        }
        ASSERT_EQ(daylight->currentIndex(), scheme);
        ASSERT_TRUE(WaitFor([&] {
            window.iTimers1Timer1();
            return DayMode == scheme && !window.PaletteRefreshPending;
        }));
        QCoreApplication::processEvents();
    }
};

class BannerAtNightTest : public WindowsAtNightTest, public ::testing::WithParamInterface<BannerCase> {};

// A notice (a warning of the program) and an alarm shown while Night is chosen, and the
// idle banner: at dusk and night the words read 4.5:1 on the field, as by day, in each
// tick of the blink; at night the field is no brighter than a tenth of full light and the
// words no brighter than a quarter. Back at Day the banner reads 4.5:1 again.
TEST_P(BannerAtNightTest, TheBannerFollowsNightAtOnceInBothPhasesOfItsBlink) {
    const BannerCase& c = GetParam();
    TForm1& window = Start();
    window.iTimers1Timer1();
    ASSERT_NE(TheAlarmManager, nullptr);
    if (c.notice) {
        RaiseProgramNotice(c.code, "Weather Download Error: no answer from the service");
    } else if (c.code != 0) {
        TheAlarmManager->RaiseAlarm(1000 + c.code, c.code, "");
    }
    ASSERT_EQ(BannerState > 0, c.code != 0);
    // The banner is seen by day first, in its day colours, once the start's palette is applied.
    ASSERT_TRUE(WaitFor([&] {
        window.iTimers1Timer1();
        return !window.PaletteRefreshPending;
    }));
    window.iThreadTimers1Timer2();
    const QColor dayField = Look(window.Notice->grab().toImage(), 0.05).field;

    for (const int scheme : {2, 1}) {
        SCOPED_TRACE(scheme == 2 ? "night" : "dusk");
        ASSERT_NO_FATAL_FAILURE(ChooseScheme(window, scheme));
        ASSERT_TRUE(window.Notice->isVisible());
        std::set<QRgb> fields;
        // One whole blink: a shade for 5 ticks of 200 ms, the kind's colour for 7.
        for (int tick = 0; tick < 13; ++tick) {
            SCOPED_TRACE("tick " + std::to_string(tick));
            window.iThreadTimers1Timer2();
            const BannerLook look = Look(window.Notice->grab().toImage(), 0.05);
            fields.insert(look.field.rgb());
            if (scheme == 2) {
                EXPECT_LE(RelativeLuminance(look.field), 0.10) << "field " << look.field.name().toStdString();
                EXPECT_LE(look.brightest, 0.26) << "field " << look.field.name().toStdString();
            }
            EXPECT_GE(look.wordContrast, 4.5) << "field " << look.field.name().toStdString();
        }
        if (c.code != 0) {
            EXPECT_EQ(fields.size(), 2u) << "the field blinks between two shades";
        }
        EXPECT_EQ(fields.count(dayField.rgb()), 0u) << "a day colour stayed";
    }

    ASSERT_NO_FATAL_FAILURE(ChooseScheme(window, 0));
    for (int tick = 0; tick < 13; ++tick) {
        window.iThreadTimers1Timer2();
        const BannerLook day = Look(window.Notice->grab().toImage(), 0.05);
        EXPECT_GE(day.wordContrast, 4.5) << "tick " << tick;
        if (c.code == 0) {
            EXPECT_EQ(day.field, dayField);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shown, BannerAtNightTest,
                         ::testing::Values(BannerCase{"ProgramNotice", alarmcode::kWeatherServiceUnavailable, true},
                                           BannerCase{"Alarm", 263, false}, BannerCase{"Idle", 0, false}),
                         [](const ::testing::TestParamInfo<BannerCase>& info) { return std::string(info.param.name); });

// The alarm list opened with its button over an alarm and a warning waiting, an
// acknowledged alarm, an acknowledged warning and an indication, seen by day, at night and
// at dusk: each drawn row's words read 4.5:1 on its field, as the officer reads them on a
// lit bridge; at night no field is brighter than a tenth of full light; and the waiting
// alarm stays the most conspicuous row: its field in the alarm's own hue (more red than
// green, more green than blue), set apart from every other field.
TEST_F(WindowsAtNightTest, EveryAlarmListRowReadsInEachScheme) {
    TForm1& window = Start();
    ASSERT_TRUE(WaitUntilMainWindowShown(window));
    ASSERT_NE(TheAlarmManager, nullptr);
    AlarmManager& alarms = *TheAlarmManager;
    struct Row {
        const char* name;
        std::int32_t key;
        AlarmCode code;
        bool acknowledged;
    };
    const Row rows[] = {
        {"waiting alarm", 1263, 263, false},
        {"acknowledged alarm", 1257, alarmcode::kAntigrounding, true},
        {"waiting warning", 1538, alarmcode::kPossibleDanger, false},
        {"acknowledged warning", 1524, alarmcode::kCaution, true},
        {"indication", 2029, alarmcode::kAisClassBFilter, true},
    };
    for (const Row& r : rows) {
        alarms.RaiseAlarm(r.key, r.code, "");
        if (r.acknowledged) alarms.AcknowledgeAlarm(r.key, r.code);
    }
    window.iTimers1Timer1();
    if (!AlarmList->isVisible()) {
        ASSERT_TRUE(testsupport::ClickVisible(window.btnAlert));
    }
    ASSERT_TRUE(WaitFor([] { return AlarmList->isVisible(); }));
    QTableWidget* grid = AlarmList->Grid;
    const auto rowOf = [&](const Row& r) {
        for (int n = 1; n < AlarmList->RowCount(); ++n)
            if (const TAlarm* a = AlarmList->AlarmOfRow(n); a != nullptr && a->key == r.key && a->code == r.code)
                return n - 1;
        return -1;
    };
    for (const int scheme : {0, 2, 1}) {
        SCOPED_TRACE(scheme == 2 ? "night" : scheme == 1 ? "dusk" : "day");
        ASSERT_NO_FATAL_FAILURE(ChooseScheme(window, scheme));
        AlarmList->RefreshGrid();
        const QImage shown = grid->viewport()->grab().toImage();
        std::map<std::string, QColor> fields;
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            const int row = rowOf(r);
            ASSERT_GE(row, 0);
            const QRect cell = grid->visualRect(grid->model()->index(row, 1)).intersected(shown.rect());
            ASSERT_FALSE(cell.isEmpty());
            const BannerLook look = Look(shown.copy(cell), 0.05);
            fields[r.name] = look.field;
            EXPECT_GE(look.wordContrast, 4.5) << "words on " << look.field.name().toStdString();
            if (scheme == 2) {
                EXPECT_LE(RelativeLuminance(look.field), 0.10) << "field " << look.field.name().toStdString();
            }
        }
        // The column heads above the rows read as well, and do not glare at night.
        QHeaderView* heads = grid->horizontalHeader();
        const QImage headImage = heads->viewport()->grab().toImage();
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(heads->model()->headerData(column, Qt::Horizontal).toString().toStdString());
            const QRect head =
                QRect(heads->sectionViewportPosition(column), 0, heads->sectionSize(column), heads->height())
                    .intersected(headImage.rect());
            ASSERT_FALSE(head.isEmpty());
            const BannerLook look = Look(headImage.copy(head), 0.05);
            EXPECT_GE(look.wordContrast, 4.5) << "head words on " << look.field.name().toStdString();
            if (scheme == 2) {
                EXPECT_LE(RelativeLuminance(look.field), 0.10) << "head field " << look.field.name().toStdString();
            }
        }
        const QColor alarm = fields["waiting alarm"];
        EXPECT_GT(alarm.red(), alarm.green()) << alarm.name().toStdString();
        EXPECT_GT(alarm.green(), alarm.blue()) << alarm.name().toStdString();
        for (const auto& [name, field] : fields) {
            if (name != "waiting alarm") {
                EXPECT_NE(field.rgb(), alarm.rgb()) << name;
            }
        }
    }
}

// The route table opened from the route bar, then Night, Dusk and Day chosen: the names,
// units and title of its defaults read on their field in each scheme, and at night neither
// they nor the editors' fields glare.
TEST_F(WindowsAtNightTest, TheRouteTableDefaultsTakeEachScheme) {
    TForm1& window = Start();
    ASSERT_TRUE(WaitUntilMainWindowShown(window));
    ASSERT_TRUE(testsupport::ClickVisible(window.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(testsupport::ClickVisible(window.BarButton(QStringLiteral("btnCalcRt"))));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    const auto named = [](const char* name) { return WpDlg->findChild<QWidget*>(QString::fromLatin1(name)); };
    QWidget* const speedName = named("txSpd");
    ASSERT_NE(speedName, nullptr);
    for (const int scheme : {2, 1, 0}) {
        SCOPED_TRACE(scheme == 2 ? "night" : scheme == 1 ? "dusk" : "day");
        ASSERT_NO_FATAL_FAILURE(ChooseScheme(window, scheme));
        const QImage shown = WpDlg->grab().toImage();
        const auto part = [&](const QWidget* w, int width = -1) {
            return shown.copy(QRect(w->mapTo(WpDlg, QPoint(0, 0)), QSize(width < 0 ? w->width() : width, w->height())));
        };
        const double flare = scheme == 0 ? 0.05 : 0.005;
        const double least = scheme == 0 ? 4.5 : 3.0;
        struct Text {
            const char* name;
            QImage look;
        };
        // The title stands left of the speed's name.
        const Text texts[] = {{"title", part(WpDlg->gbDefault, speedName->mapTo(WpDlg->gbDefault, QPoint(0, 0)).x())},
                              {"txSpd", part(speedName)},
                              {"txLane", part(named("txLane"))},
                              {"txTurn", part(named("txTurn"))},
                              {"edSpdUnit", part(named("edSpdUnit"))}};
        for (const Text& t : texts) {
            const BannerLook look = Look(t.look, flare);
            EXPECT_GE(look.wordContrast, least) << t.name << " on " << look.field.name().toStdString();
            if (scheme == 2) {
                EXPECT_LE(look.brightest, 0.10) << t.name;
            }
        }
        for (const char* editor : {"edSpd", "edIdx", "edTurn"}) {
            const BannerLook look = Look(part(named(editor)), flare);
            // The field, not the caret of the editor that has the focus.
            if (scheme == 2) {
                EXPECT_LE(RelativeLuminance(look.field), 0.10)
                    << editor << " field " << look.field.name().toStdString();
            }
            EXPECT_GE(look.wordContrast, least) << editor << " field " << look.field.name().toStdString();
        }
    }
    WpDlg->hide();
    window.RtOkExecute(nullptr);
}

// At night the text cursor of the route table's speed editor, clicked into as the officer
// does, is a bar of the night text colour after the value: nothing of the editor glares.
TEST_F(WindowsAtNightTest, AFocusedEditorsCursorTakesTheNightTextColour) {
    TForm1& window = Start();
    ASSERT_TRUE(WaitUntilMainWindowShown(window));
    ASSERT_TRUE(testsupport::ClickVisible(window.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(testsupport::ClickVisible(window.BarButton(QStringLiteral("btnCalcRt"))));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(ChooseScheme(window, 2));
    QWidget* speed = WpDlg->findChild<QWidget*>(QStringLiteral("edSpd"));
    ASSERT_NE(speed, nullptr);
    QLineEdit* editor = qobject_cast<QLineEdit*>(speed);
    if (editor == nullptr) editor = speed->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    WpDlg->activateWindow();
    ASSERT_TRUE(testsupport::ClickVisible(editor));
    ASSERT_TRUE(WaitFor([&] { return editor->hasFocus(); }));
    QTest::keyClick(editor, Qt::Key_End);

    const QColor text = editor->palette().color(QPalette::Active, QPalette::Text);
    ASSERT_LE(RelativeLuminance(text), 0.10) << "the night text colour itself glares";
    const QImage shown = editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const BannerLook look = Look(shown, 0.005);
    EXPECT_LE(look.brightest, 0.10) << "field " << look.field.name().toStdString();
    // The cursor: a column right of the value's last letter whose pixels are the text
    // colour for at least half the letters' height.
    const int valueEnd = editor->contentsRect().left() + editor->fontMetrics().horizontalAdvance(editor->text());
    int longest = 0;
    for (int x = valueEnd; x < shown.width(); ++x) {
        int run = 0;
        for (int y = 0; y < shown.height(); ++y) {
            run = (shown.pixel(x, y) & 0xFFFFFFu) == (text.rgb() & 0xFFFFFFu) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    EXPECT_GE(longest, editor->fontMetrics().height() / 2) << "no cursor in the text colour after the value";
    WpDlg->hide();
    window.RtOkExecute(nullptr);
}

// A button of the route bar, opened from the tool bar, seen enabled and then disabled on
// the same face in Night, Dusk and Day: the disabled word is clearly dimmer than the
// enabled one and still reads on the face. Measured from the button as shown.
TEST_F(WindowsAtNightTest, DisabledButtonsReadDimmerThanEnabledOnesInEachScheme) {
    TForm1& window = Start();
    ASSERT_TRUE(WaitUntilMainWindowShown(window));
    ASSERT_TRUE(testsupport::ClickVisible(window.ToolButton(QStringLiteral("RouteBtn"))));
    ASSERT_TRUE(WaitFor([&] { return window.RouteBar->isVisible(); }));
    QAbstractButton* button = nullptr;
    for (QAbstractButton* b : window.RouteBar->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->isEnabled() && b->text().trimmed().size() >= 3 && b->icon().isNull() &&
            !b->isChecked()) {
            button = b;
            break;
        }
    }
    ASSERT_NE(button, nullptr) << "no enabled button with a word on the route bar";
    SCOPED_TRACE(button->text().toStdString());
    for (const int scheme : {2, 1, 0}) {
        SCOPED_TRACE(scheme == 2 ? "night" : scheme == 1 ? "dusk" : "day");
        ASSERT_NO_FATAL_FAILURE(ChooseScheme(window, scheme));
        const double flare = scheme == 0 ? 0.05 : 0.005;
        const BannerLook on = Look(button->grab().toImage(), flare);
        button->setEnabled(false);
        const BannerLook off = Look(button->grab().toImage(), flare);
        button->setEnabled(true);
        ASSERT_EQ(on.field, off.field) << "the face changed with the state";
        EXPECT_GE(off.wordContrast, 2.5) << "the disabled word does not read on " << off.field.name().toStdString();
        EXPECT_GE(on.wordContrast / off.wordContrast, 2.5)
            << "enabled " << on.wordContrast << " : disabled " << off.wordContrast;
    }
    ASSERT_TRUE(testsupport::ClickVisible(window.ToolButton(QStringLiteral("RouteBtn"))));
}

// While the current route is drawn or edited, the stored routes behind it are drawn in the
// grey text colour by day and in the button face at dusk and night: the pen the drawing
// takes follows the scheme chosen on the Day/Night box, and at night it does not glare.
TEST_F(WindowsAtNightTest, StoredRoutesBehindAnEditedRouteTakeTheSchemesColour) {
    TForm1& window = Start();
    ASSERT_TRUE(WaitUntilMainWindowShown(window));
    ASSERT_TRUE(ObjectStore().drawScene);
    for (const int scheme : {2, 1, 0}) {
        SCOPED_TRACE(scheme == 2 ? "night" : scheme == 1 ? "dusk" : "day");
        ASSERT_NO_FATAL_FAILURE(ChooseScheme(window, scheme));
        MarinerDrawScene scene;
        ASSERT_TRUE(ObjectStore().drawScene(scene));
        const QPalette palette = QApplication::palette();
        const QColor expected =
            scheme == 0 ? palette.color(QPalette::Disabled, QPalette::Text) : palette.color(QPalette::Button);
        EXPECT_EQ(scene.routeEditingColour.name().toStdString(), expected.name().toStdString());
        if (scheme == 2) {
            EXPECT_LE(RelativeLuminance(scene.routeEditingColour), 0.10);
        }
    }
}

// The Manual Update window's class tree opened by day, then Night chosen: its group and
// class pictures are no brighter than the night text on the dark tree; so are those of
// the tree filled anew at night.
TEST_F(WindowsAtNightTest, ManualUpdateTreesShowNoBrightPictureAtNight) {
    TForm1& window = Start();
    ASSERT_TRUE(WaitUntilMainWindowShown(window));
    window.cmbSetup->setCurrentIndex(2);
    window.cmbSetupChange();
    ASSERT_NE(FormMU, nullptr);
    ASSERT_TRUE(FormMU->isVisible());
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddNew));
    QTreeWidget* classes = FormMU->TreeObjectTypes;
    ASSERT_GT(classes->topLevelItemCount(), 0);
    classes->expandAll();
    const auto brightest = [](QWidget* tree) {
        const QImage image = tree->grab().toImage().convertToFormat(QImage::Format_RGB32);
        double most = 0.0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) most = std::max(most, RelativeLuminance(QColor(image.pixel(x, y))));
        return most;
    };
    ASSERT_GT(brightest(classes->viewport()), 0.5) << "by day the pictures are light";
    ASSERT_NO_FATAL_FAILURE(ChooseScheme(window, 2));
    EXPECT_LE(brightest(classes->viewport()), 0.101) << "the class tree shown when Night was chosen";
    QTest::keyClick(FormMU, Qt::Key_Escape);  // the Add page's Cancel
    ASSERT_TRUE(WaitFor([] { return FormMU->ActivePage() == TFormMU::kInitial; }));
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUAddNew));
    classes->expandAll();
    EXPECT_LE(brightest(classes->viewport()), 0.101) << "the class tree filled at night";
    FormMU->close();
}

namespace {

// The words of a picture as read against its field with the screen flare of a lit bridge.
void ExpectReadsAtNight(const QImage& picture, const char* what) {
    const BannerLook look = Look(picture, kAlarmTextFlare);
    EXPECT_LE(RelativeLuminance(look.field), 0.10) << what << ": field " << look.field.name().toStdString();
    EXPECT_GE(look.wordContrast, 4.4) << what << ": field " << look.field.name().toStdString();
}

// The workstation fed over UDP with NAVTEX switched on in its settings: the station list
// the start seeds, NRX sentences from the receiver on the same input.
class NavtexAtNightTest : public RunningWorkstationFixture {
protected:
    // A full-HD screen, on which the NAVTEX window opens at its whole height.
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1920, 1080)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        RunningWorkstationFixture::SetUp();
    }
    void Receive(const char* code, int id, const char* text) {
        navtextest::Nrx nrx;
        nrx.id = id;
        nrx.code = code;
        nrx.text = text;
        Send(navtextest::Sentence(nrx));
    }
};

}  // namespace

// At night a NAVTEX message already read and one kept are still listed in words that
// read on the dark list, and the greyed primary-position choice of the sensor status
// window (no second position sensor) reads on a dark field, opened by day or at night.
TEST_F(NavtexAtNightTest, ReadAndKeptMessagesAndTheGreyedPositionChoiceReadAtNight) {
    // No message of an earlier test in the ring the start loads into.
    navtextest::ResetMessages();
    Start([](SettingsRecordData& s) { s.show_navtex = 1; });
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    // Warnings of the station nearest the ship (N, on 518 kHz), then a fix: what was sent
    // before it has been read too.
    Receive("NA01", 7, "WRECK 38-57N 076-24W");
    Receive("NA02", 8, "BUOY OFF STATION");
    ASSERT_TRUE(Fix(runningworkstation::kStartLat + 0.001, runningworkstation::kStartLon));

    QToolButton* navtexButton = form->ToolButton(QStringLiteral("NavtexBtn"));
    ASSERT_TRUE(testsupport::ClickVisible(navtexButton));
    ASSERT_TRUE(WaitFor([] { return NavtexDlg->isVisible(); }));
    auto* grid = NavtexDlg->findChild<QTableWidget*>(QStringLiteral("Grid"));
    ASSERT_NE(grid, nullptr);
    // Old messages listed too.
    auto* old = NavtexDlg->findChild<QCheckBox*>(QStringLiteral("ckAll"));
    ASSERT_NE(old, nullptr);
    if (!old->isChecked()) ASSERT_TRUE(testsupport::ClickVisible(old));
    ASSERT_EQ(grid->rowCount(), 2);
    const auto rowOf = [&](const char* code) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, TNavtexDlg::kColCode)->text() == QLatin1String(code)) return r;
        return -1;
    };
    const auto clickRow = [&](const char* code) {
        const int r = rowOf(code);
        ASSERT_GE(r, 0) << code;
        const QRect cell = grid->visualItemRect(grid->item(r, TNavtexDlg::kColCode));
        ASSERT_TRUE(testsupport::ClickVisibleAt(grid->viewport(), cell.center()));
    };
    // NA01 opened and kept; NA02 opened and closed again: read.
    ASSERT_NO_FATAL_FAILURE(clickRow("NA01"));
    auto* keep = NavtexDlg->findChild<QPushButton*>(QStringLiteral("btnKeep"));
    ASSERT_NE(keep, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(keep));
    ASSERT_EQ(NavtexDlg->OpenIndex(), -1);
    ASSERT_NO_FATAL_FAILURE(clickRow("NA02"));
    ASSERT_NE(NavtexDlg->OpenIndex(), -1);
    ASSERT_NO_FATAL_FAILURE(clickRow("NA02"));
    ASSERT_EQ(NavtexDlg->OpenIndex(), -1);
    // A new warning comes in on top, where the selection stays: both rows measured are
    // shown as listed, not as selected.
    Receive("NA03", 9, "GALE WARNING");
    ASSERT_TRUE(Fix(runningworkstation::kStartLat + 0.002, runningworkstation::kStartLon));
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_EQ(rowOf("NA03"), 0);

    // The sensor status window with no second position sensor: the choice is greyed.
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageSetup));
    ASSERT_TRUE(testsupport::ClickVisible(form->btnNmeaData));
    ASSERT_TRUE(WaitFor([] { return SetupPort->isVisible(); }));
    auto* choice = SetupPort->findChild<QComboBox*>(QStringLiteral("cbPos"));
    ASSERT_NE(choice, nullptr);
    ASSERT_FALSE(choice->isEnabled());

    ASSERT_NO_FATAL_FAILURE(ChooseDaylightByKeys(*form, 2));
    QCoreApplication::processEvents();
    ASSERT_TRUE(NavtexDlg->isVisible());
    for (const char* code : {"NA01", "NA02"}) {
        SCOPED_TRACE(code);
        const int r = rowOf(code);
        ASSERT_GE(r, 1);
        EXPECT_FALSE(grid->item(r, TNavtexDlg::kColMessage)->isSelected());
        const QRect cell = grid->visualItemRect(grid->item(r, TNavtexDlg::kColMessage));
        ExpectReadsAtNight(grid->viewport()->grab(cell.adjusted(1, 1, -1, -1)).toImage(),
                           code == std::string("NA01") ? "kept NAVTEX message" : "read NAVTEX message");
    }
    ASSERT_TRUE(testsupport::ClickVisible(navtexButton));

    // The words of the choice, without its frame and arrow.
    const QRect words(3, 3, std::min(80, choice->width() - 30), choice->height() - 6);
    ExpectReadsAtNight(choice->grab(words).toImage(), "greyed position choice");
    // Opened again at night, it reads as well.
    SetupPort->hide();
    ASSERT_TRUE(testsupport::ClickVisible(form->btnNmeaData));
    ASSERT_TRUE(WaitFor([] { return SetupPort->isVisible(); }));
    ExpectReadsAtNight(choice->grab(words).toImage(), "greyed position choice opened at night");
    SetupPort->hide();
}
