// The workstation on the 1280 x 1024 bridge screen as the officer meets it on a watch: the
// tracks window opened from its button shows every group and control whole, in Norwegian
// too; the label of a light the pointer rested on while the bearing tool worked leaves the
// chart with the tool and with the pointer, through a palette switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "BayRouteWindowTest.h"
#include "ToolPagesAndDaylight.h"
#include "frame/app/AppWindows.h"
#include "mariner/TReplayDlg.h"
#include "mariner/TTrackDlg.h"
#include "routes/TWpDlg.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"
#include "weather/panel/TWeatherDlg2.h"

namespace {

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

std::string Describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

class WatchOnTheSmallScreenTest : public BayRouteWindowTest {
protected:
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1280, 1024)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        BayRouteWindowTest::SetUp();
    }
    // The shipped language files in the program folder and `language` chosen at the start
    // (the list is sorted: english, norsk), the own ship over the bay.
    void StartInLanguage(int language) {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* name : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / name, folder.Path() / name,
                                       std::filesystem::copy_options::overwrite_existing);
        ASSERT_NO_FATAL_FAILURE(StartOverTheBay([language](SettingsRecordData& s) { s.language = language; }));
        ASSERT_TRUE(WaitFor([&] { return form->width() > 1200 && form->MainPanel->isVisible(); }))
            << "the main window is " << form->width() << " wide, its side panel "
            << (form->MainPanel->isVisible() ? "shown" : "hidden");
    }
    // Annapolis Harbor Lighted Buoy 2 (Fl R 2.5s), with light labels ticked, at a scale that
    // labels lights; the ship lying still off it, the chart left where it is put.
    static constexpr geodesy::LatLon kLabelledBuoy{38.9418108, -76.4261103};
    void ShowTheLabelledBuoy() {
        ASSERT_NO_FATAL_FAILURE(StartInLanguage(0));
        ASSERT_NO_FATAL_FAILURE(StopFollowingTheShip());
        ASSERT_TRUE(TakeFix(38.932, -76.418, 45.0f, 0.0f));
        ASSERT_NO_FATAL_FAILURE(TickLayer(11));  // light labels
        ASSERT_TRUE(ShowChartAt(kLabelledBuoy.lat, kLabelledBuoy.lon, 22000));
    }
    // Ticks a layer in the side panel's list by a click on its check box where it is seen.
    void TickLayer(int item) {
        QListWidget* list = form->cklChart;
        QListWidgetItem* it = list->item(item);
        ASSERT_NE(it, nullptr);
        if (it->checkState() == Qt::Checked) return;
        list->scrollToItem(it);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(it);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = it->text();
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        ASSERT_TRUE(testsupport::ClickVisibleAt(list->viewport(), box.center()));
        ASSERT_EQ(it->checkState(), Qt::Checked) << it->text().toStdString();
    }
    // The pixels that differ between two pictures of the same place.
    static int Differing(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return a.width() * a.height();
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        return n;
    }
};

class TracksWindowOnTheSmallScreenTest : public WatchOnTheSmallScreenTest, public ::testing::WithParamInterface<int> {};

// In English and in Norwegian, the ship followed and the route bar open as on a watch: the
// tracks window, opened by its button on the tool bar, shows each of its groups whole in
// its scrolling part (nothing to scroll to), every control at least at the size it needs,
// and stays on the chart.
TEST_P(TracksWindowOnTheSmallScreenTest, TheTracksWindowOpensWithEveryGroupWhole) {
    {
        ASSERT_NO_FATAL_FAILURE(StartInLanguage(GetParam()));
        ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
        Ticks();
        ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("TrackBtn"))));
        ASSERT_TRUE(WaitFor([] { return TrackDlg->isVisible(); }));
        QApplication::processEvents();
        const QRect frame = TrackDlg->frameGeometry();
        SCOPED_TRACE("tracks window " + Describe(frame));
        const auto* scroll = TrackDlg->findChild<QScrollArea*>(QStringLiteral("scTrack"));
        ASSERT_NE(scroll, nullptr);
        const QRect seen = GlobalRect(scroll->viewport());
        for (const char* name : {"gbKeel", "gbArpa", "gbTrack", "gbSingle", "gbTrackConv"}) {
            const auto* group = TrackDlg->findChild<QGroupBox*>(QString::fromLatin1(name));
            ASSERT_NE(group, nullptr) << name;
            EXPECT_TRUE(seen.contains(GlobalRect(group)))
                << group->title().toStdString() << " at " << Describe(GlobalRect(group)) << " is cut in "
                << Describe(seen);
            EXPECT_GE(group->height(), group->minimumSizeHint().height()) << group->title().toStdString();
            for (const QWidget* control : group->findChildren<QWidget*>()) {
                if (!control->isVisibleTo(TrackDlg) || qobject_cast<const QGroupBox*>(control) != nullptr) continue;
                if (control->parentWidget() != group) continue;
                // The line samples beside the styles are as thin as the lines they show.
                EXPECT_GE(control->height(), std::min(control->minimumSizeHint().height(), control->maximumHeight()))
                    << control->objectName().toStdString() << " squeezed in " << group->title().toStdString();
            }
        }
        EXPECT_TRUE(GlobalRect(form->MapPanel).contains(frame)) << "the window leaves the chart";
        ASSERT_TRUE(testsupport::ClickVisible(TrackDlg->btnHide));
        ASSERT_TRUE(WaitFor([] { return !TrackDlg->isVisible(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TracksWindowOnTheSmallScreenTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "english" : "norsk");
                         });

class KeyboardHelpOnTheSmallScreenTest : public WatchOnTheSmallScreenTest, public ::testing::WithParamInterface<int> {};

// F1 on the chart shows the keyboard help in the language chosen: every line whole, with
// nothing to scroll sideways, and the panel on the chart below the tool bar, whose buttons
// stay in sight to their captions' foot, and left of the side panel.
TEST_P(KeyboardHelpOnTheSmallScreenTest, F1ShowsEveryLineOfTheHelpWhole) {
    ASSERT_NO_FATAL_FAILURE(StartInLanguage(GetParam()));
    ASSERT_TRUE(testsupport::SeenAt(form->MapBox, form->MapBox->rect().center()));
    QTest::keyClick(form->MapBox, Qt::Key_F1);
    ASSERT_TRUE(form->F1Panel->isVisible());
    QApplication::processEvents();
    auto* list = form->F1Panel->findChild<QListWidget*>(QStringLiteral("F1Text"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 20);
    const QFontMetrics metrics(list->font());
    const int room = list->viewport()->width();
    for (int i = 0; i < list->count(); ++i) {
        const QString line = list->item(i)->text();
        EXPECT_LE(metrics.horizontalAdvance(line), room) << "cut: " << line.toStdString();
    }
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "the lines scroll sideways";
    const QRect panel = GlobalRect(form->F1Panel);
    EXPECT_LE(panel.right(), GlobalRect(form->MainPanel).left()) << "the help lies under the side panel";
    EXPECT_GE(panel.left(), GlobalRect(form->MapPanel).left()) << Describe(panel);
    EXPECT_GT(panel.top(), GlobalRect(form->ToolBar1).bottom()) << Describe(panel);
    int buttons = 0;
    for (QToolButton* button : form->ToolBar1->findChildren<QToolButton*>()) {
        if (!button->isVisible() || button->objectName().startsWith(QStringLiteral("qt_"))) continue;
        const int foot = button->height() - 2;
        for (const QPoint at : {QPoint(2, foot), QPoint(button->width() / 2, foot), QPoint(button->width() - 3, foot)})
            EXPECT_TRUE(testsupport::SeenAt(button, at)) << button->text().toStdString();
        ++buttons;
    }
    EXPECT_GT(buttons, 5);
    QTest::keyClick(form->MapBox, Qt::Key_F1);
    EXPECT_FALSE(form->F1Panel->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Languages, KeyboardHelpOnTheSmallScreenTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "english" : "norsk");
                         });

// The route table opened from the route bar, then the replay window from the Log page:
// the replay window stands on the table, clear of its strip and column heads, which stay
// in sight, and lies on the chart.
TEST_F(WatchOnTheSmallScreenTest, TheReplayWindowLeavesTheRouteTableHeadsInSight) {
    ASSERT_NO_FATAL_FAILURE(StartInLanguage(0));
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(testsupport::ClickVisible(form->BarButton(QStringLiteral("btnCalcRt"))));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageLog));
    ASSERT_TRUE(testsupport::ClickVisible(form->btnReplay));
    ASSERT_TRUE(WaitFor([] { return ReplayDlg->isVisible(); }));
    QApplication::processEvents();
    QHeaderView* heads = WpDlg->Grid->horizontalHeader();
    const QRect table = WpDlg->frameGeometry();
    const QRect replay = ReplayDlg->frameGeometry();
    SCOPED_TRACE("route table " + Describe(table) + ", replay window " + Describe(replay));
    // The chart has room above the table: the replay window stands there.
    EXPECT_FALSE(replay.intersects(table)) << "the replay window lies over the route table";
    for (int column = 0; column < WpDlg->Grid->columnCount(); ++column) {
        if (heads->isSectionHidden(column)) continue;
        const int x = heads->sectionViewportPosition(column) + heads->sectionSize(column) / 2;
        if (x < 0 || x >= heads->viewport()->width()) continue;
        EXPECT_TRUE(testsupport::SeenAt(heads->viewport(), QPoint(x, heads->height() / 2))) << "column " << column;
    }
    EXPECT_TRUE(GlobalRect(form->MapPanel).contains(replay)) << "the replay window leaves the chart";
    ASSERT_TRUE(testsupport::ClickVisible(form->btnReplay));
    ASSERT_TRUE(WaitFor([] { return !ReplayDlg->isVisible(); }));
}

// With the route table and the weather panel opened by their buttons, F1 shows the help
// with every line the list shows in sight: no window of the program lies over it.
TEST_F(WatchOnTheSmallScreenTest, F1OverTheOpenWeatherPanelShowsTheHelpInSight) {
    ASSERT_NO_FATAL_FAILURE(StartInLanguage(0));
    // The route table open at the chart's foot lifts the weather panel up the chart.
    ASSERT_NO_FATAL_FAILURE(OpenRouteBar());
    ASSERT_TRUE(testsupport::ClickVisible(form->BarButton(QStringLiteral("btnCalcRt"))));
    ASSERT_TRUE(WaitFor([] { return WpDlg->isVisible(); }));
    ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    QApplication::processEvents();
    ASSERT_TRUE(testsupport::SeenAt(form->MapBox, form->MapBox->rect().center()));
    QTest::keyClick(form->MapBox, Qt::Key_F1);
    ASSERT_TRUE(form->F1Panel->isVisible());
    QApplication::processEvents();
    auto* list = form->F1Panel->findChild<QListWidget*>(QStringLiteral("F1Text"));
    ASSERT_NE(list, nullptr);
    SCOPED_TRACE("help " + Describe(GlobalRect(form->F1Panel)) + ", weather panel " +
                 Describe(WeatherDlg2->frameGeometry()));
    int seen = 0;
    for (int i = 0; i < list->count(); ++i) {
        const QRect line = list->visualItemRect(list->item(i));
        if (!list->viewport()->rect().contains(line.center())) continue;
        for (const QPoint at : {QPoint(line.left() + 4, line.center().y()), line.center()})
            EXPECT_TRUE(testsupport::SeenAt(list->viewport(), at)) << list->item(i)->text().toStdString();
        ++seen;
    }
    EXPECT_GT(seen, 0) << "the list shows no line";
    EXPECT_TRUE(testsupport::SeenAt(form->F1Panel->findChild<QGroupBox*>(QStringLiteral("gbF1")), QPoint(8, 4)));
    const QRect panel = GlobalRect(form->F1Panel);
    EXPECT_LE(panel.right(), GlobalRect(form->MainPanel).left()) << "the help lies under the side panel";
    EXPECT_GE(panel.left(), GlobalRect(form->MapPanel).left()) << "the help leaves the chart";
}

// The bearing tool started at the ship's side, the pointer resting on a light of the bay
// (its name and character shown beside it), a right-click there makes the bearing route
// and ends the tool; the officer then goes to the side panel and switches to Night. The
// chart shows no label there any more: the same picture as once the pointer has crossed
// the chart away from every light. Hovered at Night, the label's box is dark.
TEST_F(WatchOnTheSmallScreenTest, ALightsLabelLeavesWithTheBearingToolAndThePointer) {
    // The ship lying still: the pictures of one place differ only by what the pointer
    // and the tool put there.
    ASSERT_NO_FATAL_FAILURE(ShowTheLabelledBuoy());
    const geodesy::LatLon buoy = kLabelledBuoy;
    Ticks();
    const QPoint light = PixelOf(buoy);
    ASSERT_TRUE(form->MapBox->rect().contains(light));
    // Right of the light, where its label stands, and a place far from it.
    const QRect label(light + QPoint(8, -24), QSize(260, 48));
    const QPoint away = light + QPoint(-260, 200);
    ASSERT_TRUE(testsupport::SeenAt(form->MapBox, away));
    const auto picture = [&] {
        Ticks();
        return form->Frame().FrameBitmap().copy(label);
    };
    QTest::mouseMove(form->MapBox, away);
    const QImage plain = picture();

    ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("BearingBtn"))));
    ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, light + QPoint(80, -120)));
    QTest::mouseMove(form->MapBox, light + QPoint(1, 1));
    QTest::mouseMove(form->MapBox, light);
    ASSERT_GT(Differing(picture(), plain), 400) << "no label beside the light under the pointer";

    ASSERT_TRUE(testsupport::SeenAt(form->MapBox, light));
    QTest::mouseClick(form->MapBox, Qt::RightButton, Qt::NoModifier, light);
    form->iTimers1Timer1();
    ASSERT_FALSE(form->ToolButton(QStringLiteral("BearingBtn"))->isChecked()) << "the bearing tool did not end";

    QTest::mouseMove(form->Daylight, form->Daylight->rect().center());
    ASSERT_TRUE(testsupport::ChooseByKeys(form->Daylight, QStringLiteral("Night")));
    // The chart drawn again in the night colours: its water dark.
    ASSERT_TRUE(WaitFor([&] {
        Ticks(1);
        const QImage& frame = form->Frame().FrameBitmap();
        return frame.valid(away) && QColor(frame.pixel(away)).lightness() < 100;
    })) << "the chart stays in the day colours";
    const QImage left = picture();
    QTest::mouseMove(form->MapBox, away);
    QTest::mouseMove(form->Daylight, form->Daylight->rect().center());
    EXPECT_LT(Differing(left, picture()), 100) << "the light's label stayed on the chart";

    // At Night the label's box is dark: no bright pixel in it but its text's.
    QTest::mouseMove(form->MapBox, light + QPoint(1, 1));
    QTest::mouseMove(form->MapBox, light);
    const QImage night = picture();
    int bright = 0;
    for (int y = 0; y < night.height(); ++y)
        for (int x = 0; x < night.width(); ++x) {
            const QColor c = night.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++bright;
        }
    EXPECT_LT(bright, night.width() * night.height() / 10) << "a bright label box at Night";
    QTest::mouseMove(form->Daylight, form->Daylight->rect().center());
}

// A light just left of the side panel: the label of its name and character, shown while
// the pointer rests on it, stands whole in the chart in sight, none of it drawn under the
// side panel.
TEST_F(WatchOnTheSmallScreenTest, ALightsLabelAtTheSidePanelStandsWholeInTheChartInSight) {
    ASSERT_NO_FATAL_FAILURE(ShowTheLabelledBuoy());
    // The buoy, brought 30 pixels left of the side panel.
    const geodesy::LatLon buoy = kLabelledBuoy;
    const int seenRight = form->MainPanel->mapToGlobal(QPoint(0, 0)).x() - form->MapBox->mapToGlobal(QPoint(0, 0)).x();
    ASSERT_LT(seenRight, form->MapBox->width()) << "the side panel does not lie over the chart";
    const QPoint first = PixelOf(buoy);
    const IntPoint centre{form->MapBox->width() / 2 - (seenRight - 30 - first.x()), form->MapBox->height() / 2};
    geodesy::UnitPoint moved{};
    ASSERT_TRUE(form->Chart()->DisplayView(ChartViewId::Main)->PixelToPosition(centre, moved));
    const geodesy::LatLon there = geodesy::FromUnits(moved);
    ASSERT_TRUE(ShowChartAt(there.lat, there.lon, 22000));
    Ticks();
    const QPoint light = PixelOf(buoy);
    ASSERT_NEAR(light.x(), seenRight - 30, 3);
    const QPoint away = light + QPoint(-300, 200);
    ASSERT_TRUE(testsupport::SeenAt(form->MapBox, away));
    // The rows of the label, across the whole chart box.
    const QRect rows(0, light.y() - 30, form->MapBox->width(), 60);
    const auto picture = [&] {
        Ticks();
        return form->Frame().FrameBitmap().copy(rows);
    };
    QTest::mouseMove(form->MapBox, away);
    const QImage plain = picture();
    ASSERT_TRUE(testsupport::SeenAt(form->MapBox, light));
    QTest::mouseMove(form->MapBox, light + QPoint(1, 1));
    QTest::mouseMove(form->MapBox, light);
    const QImage hovered = picture();
    const QRect inSight(0, 0, light.x() - 8, rows.height());
    const QRect underPanel(seenRight, 0, rows.width() - seenRight, rows.height());
    EXPECT_GT(Differing(hovered.copy(inSight), plain.copy(inSight)), 400) << "no label beside the light";
    EXPECT_EQ(Differing(hovered.copy(underPanel), plain.copy(underPanel)), 0) << "the label runs under the side panel";
    QTest::mouseMove(form->MapBox, away);
    EXPECT_LT(Differing(picture(), plain), 100) << "the label stayed on the chart";
}

}  // namespace
