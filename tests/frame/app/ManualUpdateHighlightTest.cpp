// The chart object the Manual Update window acts on is ringed on the main chart as the
// navigator sees it: the window opened from the Setup list of the Setup page, an updated
// object chosen in its history and Highlight pressed, or a buoy clicked on the chart
// before Delete Object.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <limits>

#include "RunningWorkstation.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/MUFormMU.h"
#include "chartmaint/ManualUpdateManager.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/ManualUpdates.h"
#include "tests/support/ModalScript.h"
#include "tests/support/OffscreenScreen.h"
#include "tests/support/VisibleClick.h"

namespace {

// Annapolis Harbor Lighted Buoy 2 of the bundled chart, laid all year.
constexpr geodesy::LatLon kBuoy{38.9418108, -76.4261103};
constexpr int kBOYLAT = 17;

class ManualUpdateHighlight : public RunningWorkstationFixture {
protected:
    // The smaller bridge screen: the tool pages in the side panel, the Manual Update
    // window along the chart's foot.
    void SetUp() override {
        if (!testsupport::UseOffscreenScreen(QSize(1280, 1024)))
            GTEST_SKIP() << "needs a screen of its own size: run it alone (ctest does)";
        RunningWorkstationFixture::SetUp();
    }
    // The chart's buoy nearest to kBuoy, with its reference in the bundled chart database.
    static ::testing::AssertionResult FindBuoy(chartengine::ManualUpdate& store, chartengine::Guid* reference) {
        const chartengine::ChartDatabasePtr view = store.View();
        if (!view) return ::testing::AssertionFailure() << "no chart database";
        const geodesy::UnitPoint at = geodesy::ToUnits(kBuoy);
        double best = std::numeric_limits<double>::max();
        for (const chartengine::DatasetPtr& ds : view->datasets) {
            for (const chartengine::ChartObject& o : ds->objects) {
                if (o.classCode != kBOYLAT || o.vertices.empty()) continue;
                const double d =
                    std::hypot(double(o.vertices.front().lon) - at.lon, double(o.vertices.front().lat) - at.lat);
                if (d >= best) continue;
                best = d;
                *reference = chartengine::ObjectGuid(ds->header.cellName, o.agency, o.featureId, o.subdivision);
            }
        }
        if (best == std::numeric_limits<double>::max()) return ::testing::AssertionFailure() << "no buoy in the chart";
        return ::testing::AssertionSuccess();
    }
    // A manual update of the buoy, left in the chart database by an earlier watch.
    ::testing::AssertionResult StoreBuoyUpdate(chartengine::Guid* buoy) {
        auto database = std::make_shared<chartengine::GeoDatabase>();
        std::string error;
        const auto file = folder.Path() / "Charts" / (std::string(testsupport::kBundledChartName) + ".db");
        if (database->OpenFile(file, &error) != S_OK) return ::testing::AssertionFailure() << error;
        chartengine::ManualUpdate store;
        if (store.Attach(database) != S_OK) return ::testing::AssertionFailure() << "no manual-update store";
        ::testing::AssertionResult found = FindBuoy(store, buoy);
        if (!found) return found;
        if (store.Write(nullptr, *buoy, chartengine::kUpdateModify, -1, {}, 0, {}, nullptr) != S_OK ||
            store.Commit() != S_OK)
            return ::testing::AssertionFailure() << "the update was not stored";
        chartengine::ChartStore::PurgeCache();
        return ::testing::AssertionSuccess();
    }
    // Shows the chart at the buoy closely; the buoy's pixel on the chart.
    QPoint LookAtBuoy() {
        const geodesy::UnitPoint buoy = geodesy::ToUnits(kBuoy);
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        display->BeginUpdate();
        form->Chart()->CentreOn(ChartViewId::Main, buoy.lon, buoy.lat);
        display->SetScale(20000, 0);
        display->EndUpdate(false);
        EXPECT_TRUE(NextPicture());
        EXPECT_TRUE(CurrentPicture());
        IntPoint pixel;
        EXPECT_TRUE(display->PositionToPixel(buoy, pixel));
        return {pixel.x, pixel.y};
    }
    // Pixels of the chart's red on a band 9 to 16 pixels from `at` in the picture the
    // navigator sees: where the ring (radius 12 around a point) lies, clear of the buoy's
    // own red symbol.
    int RingPixels(QPoint at) {
        const QColor red = QColor::fromRgb(Core().View(ChartViewId::Main)->ColourTable()[chartengine::CHRED]);
        const QImage& image = form->Frame().ChartBitmap();
        int n = 0;
        for (int y = at.y() - 16; y <= at.y() + 16; ++y)
            for (int x = at.x() - 16; x <= at.x() + 16; ++x) {
                const int r2 = (x - at.x()) * (x - at.x()) + (y - at.y()) * (y - at.y());
                if (r2 < 9 * 9 || r2 > 16 * 16 || !image.rect().contains(x, y)) continue;
                if (image.pixelColor(x, y).rgb() == red.rgb()) ++n;
            }
        return n;
    }
    // Display ticks until the chart shows the selection as it now stands.
    bool Redrawn() { return NextPicture() && CurrentPicture(); }
    // "Manual updates" of the Setup page's list, as the officer opens it: the pages with
    // the Tools button on a screen narrower than 1280 pixels, the Setup tab, the list.
    void OpenManualUpdates() {
        if (!form->ToolDlg->isVisible()) {
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("ToolBtn"))));
        }
        QTabBar* pages = form->ToolDlg->tabBar();
        ASSERT_TRUE(testsupport::ClickVisibleAt(pages, pages->tabRect(TForm1::kPageSetup).center()));
        ASSERT_EQ(form->ToolDlg->currentIndex(), TForm1::kPageSetup);
        QComboBox* list = form->cmbSetup;
        const int entry = list->findText(QStringLiteral("Manual updates"));
        ASSERT_GT(entry, 0);
        ASSERT_TRUE(testsupport::ClickVisible(list));
        ASSERT_TRUE(WaitFor([&] { return list->view()->isVisible(); }));
        for (int n = list->currentIndex(); n < entry; ++n) QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Return);
        ASSERT_TRUE(WaitFor([] { return FormMU != nullptr && FormMU->isVisible(); }));
    }
    // The tree node with the text, clicked where it is seen.
    void ClickNode(QTreeWidget* tree, const QString& text) {
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && node == nullptr; ++it)
            if ((*it)->text(0) == text) node = *it;
        ASSERT_NE(node, nullptr) << "no node " << text.toStdString();
        tree->scrollToItem(node);
        ASSERT_TRUE(testsupport::ClickVisibleAt(tree->viewport(), tree->visualItemRect(node).center()));
        ASSERT_EQ(tree->currentItem(), node);
    }
    // Starts the workstation with the ship well away from the buoy, the chart at the buoy
    // above the Manual Update window's place.
    QPoint StartAtTheBuoy(const std::function<void(SettingsRecordData&)>& settings = {}) {
        Start(settings);
        // A new installation with a position input shows its window with the first fix.
        EXPECT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
        EXPECT_TRUE(WaitUntilShown());
        // The chart stops following the ship, so that it stays at the buoy.
        if (AutoBtn()->isChecked()) {
            EXPECT_TRUE(testsupport::ClickVisible(AutoBtn()));
        }
        EXPECT_FALSE(AutoBtn()->isChecked());
        return LookAtBuoy();
    }
};

TEST_F(ManualUpdateHighlight, AnUpdatedObjectHighlightedFromTheHistoryIsRingedOnTheMainChart) {
    chartengine::Guid buoy{};
    ASSERT_TRUE(StoreBuoyUpdate(&buoy));
    const QPoint at = StartAtTheBuoy();
    ASSERT_FALSE(HasFailure());
    const int before = RingPixels(at);

    ASSERT_NO_FATAL_FAILURE(OpenManualUpdates());
    // The buoy's node under its dataset: choosing it alone draws no ring.
    ASSERT_NO_FATAL_FAILURE(ClickNode(FormMU->TreeUpdateHistory, QStringLiteral("Buoy, lateral")));
    form->iTimers1Timer1();
    EXPECT_LE(RingPixels(at), before) << "a ring before Highlight";
    ASSERT_TRUE(FormMU->BtnMUHighlight->isEnabled());
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUHighlight));
    EXPECT_EQ(FormMU->Manager()->HighlightedReference(), buoy);
    ASSERT_TRUE(Redrawn());
    EXPECT_GT(RingPixels(at), before + 30) << "no ring around the highlighted buoy on the main chart";

    // Another node of the history takes the ring away.
    ASSERT_NO_FATAL_FAILURE(ClickNode(FormMU->TreeUpdateHistory, QString::fromLatin1(testsupport::kBundledChartName)));
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return RingPixels(at) <= before;
    })) << "the ring stays after the selection moved on";
}

TEST_F(ManualUpdateHighlight, ABuoyClickedOnTheChartIsRingedAndIsWhatDeleteObjectDeletes) {
    // A second chart database, chosen in the window when the buoy of the first is clicked
    // (listed after it, so that the chart the ship starts on stays the first).
    std::string error;
    ASSERT_TRUE(chartengine::BuildDemoChart(folder.Path() / "Charts" / "Yard.db", &error)) << error;
    const QPoint at = StartAtTheBuoy([](SettingsRecordData& s) { s.chartset[1] = 1; });
    ASSERT_FALSE(HasFailure());
    const int before = RingPixels(at);

    ASSERT_NO_FATAL_FAILURE(OpenManualUpdates());
    QComboBox* databases = FormMU->ComboMUDatabase;
    const int demo = databases->findText(QStringLiteral("Yard"));
    ASSERT_GE(demo, 0) << "the window does not list the second database";
    if (databases->currentIndex() != demo) {
        ASSERT_TRUE(testsupport::ClickVisible(databases));
        ASSERT_TRUE(WaitFor([&] { return databases->view()->isVisible(); }));
        const Qt::Key key = databases->currentIndex() < demo ? Qt::Key_Down : Qt::Key_Up;
        for (int n = std::abs(databases->currentIndex() - demo); n > 0; --n) QTest::keyClick(databases->view(), key);
        QTest::keyClick(databases->view(), Qt::Key_Return);
    }
    ASSERT_EQ(databases->currentText(), QStringLiteral("Yard"));

    ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, at));
    EXPECT_EQ(databases->currentText(), QString::fromLatin1(testsupport::kBundledChartName))
        << "the buoy's database is not chosen";
    ASSERT_NE(FormMU->Manager()->HighlightedReference(), chartengine::Guid{}) << "the click picked no object";
    ASSERT_TRUE(Redrawn());
    EXPECT_GT(RingPixels(at), before + 30) << "no ring around the picked buoy on the main chart";

    // Delete Object asks, takes the respondent and deletes the buoy that was ringed.
    testsupport::ModalScript script;
    script.Then([](QWidget* w) {
        auto* yes = w->findChild<QPushButton*>(QStringLiteral("BtnYes"));
        ASSERT_NE(yes, nullptr);
        ASSERT_TRUE(testsupport::ClickVisible(yes));
    });
    script.Then([](QWidget* w) {
        auto* picker = dynamic_cast<TFormMUModifiedBy*>(w);
        ASSERT_NE(picker, nullptr);
        picker->m_list->setFocus();
        QTest::keyClicks(picker->m_list, QStringLiteral("Mate Jones"));
        ASSERT_TRUE(testsupport::ClickVisible(picker->m_ok));
    });
    ASSERT_TRUE(testsupport::ClickVisible(FormMU->BtnMUDeleteObject));
    ASSERT_TRUE(WaitFor([&] { return script.Done(); }));
    EXPECT_EQ(script.messages.value(0), QStringLiteral("Do you really want to Delete of object?"));
    // The history lists the buoy with its deletion (its light, deleted with it, beside it).
    QTreeWidgetItem* buoy = nullptr;
    for (QTreeWidgetItemIterator it(FormMU->TreeUpdateHistory); *it && buoy == nullptr; ++it)
        if ((*it)->text(0) == QStringLiteral("Buoy, lateral")) buoy = *it;
    ASSERT_NE(buoy, nullptr) << "the deleted buoy is not in the history";
    QStringList records;
    for (int n = 0; n < buoy->childCount(); ++n) records << buoy->child(n)->text(0);
    EXPECT_TRUE(records.filter(QRegularExpression(QStringLiteral("^Deleted"))).size() == 1)
        << records.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(Redrawn());
    EXPECT_LE(RingPixels(at), before) << "a ring stays where the deleted buoy was";
}

}  // namespace
