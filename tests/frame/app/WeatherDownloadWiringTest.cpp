// The weather panel in the started workstation reaches the weather download manager:
// with the local stand-in service on a loopback port, "Data"
// opens the file list, "Download New" fetches the subscription from the service, its
// models are then offered, and a cyclone forecast is downloaded, listed and loaded; a
// service that trickles its files ends the request at its deadline, said in the panel.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "FakeDisplayViews.h"
#include "ToolPagesAndDaylight.h"
#include "chartdisplay/StaticLayerSources.h"
#include "frame/app/AppWindows.h"
#include "platform/weatherdl/WeatherServiceLink.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/WeatherServiceProcess.h"
#include "weather/WeatherManager2.h"
#include "weatherdl/WeatherDLManager.h"

namespace {

class WeatherDownloadWiringTest : public RecordingViewsFixture {
protected:
    // The stand-in service's arguments besides its port.
    virtual std::vector<std::string> ServiceArguments() const { return {"--delay", "50"}; }

    void SetUp() override {
        service = std::make_unique<testsupport::WeatherServiceProcess>(WEATHER_SERVICE_PATH, ServiceArguments());
        ASSERT_FALSE(service->Url().empty()) << "the weather service did not start";
        setenv("ZAVIVU_WEATHER_SERVER", service->Url().c_str(), 1);
        RecordingViewsFixture::SetUp();
    }
    void TearDown() override {
        RecordingViewsFixture::TearDown();
        unsetenv("ZAVIVU_WEATHER_SERVER");
        service.reset();
    }

    // Runs the event loop until the condition holds or the bound passes.
    static bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
        }
        return true;
    }

    // The subscription fetched as the officer does on a new system: Data, Download New,
    // Start; then Return and Download New again, which offers the service's models.
    void Subscribe() {
        ShownButton("WeatherBtn")->click();
        ASSERT_TRUE(WeatherDlg2->isVisible());
        ASSERT_TRUE(WeatherDlg2->sbtData->isEnabled());
        WeatherDlg2->sbtData->click();
        WeatherDlg2->WDLbtnDownload->click();
        WeatherDlg2->WDSbtnStart->click();
        ASSERT_TRUE(WaitFor([] {
            return WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataReqComplete;
        })) << WeatherDlg2->StaticTextMessage->text().toStdString();
        WeatherDlg2->WDRCbtnReturn->click();
        WeatherDlg2->WDLbtnDownload->click();
        ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
    }

    std::unique_ptr<testsupport::WeatherServiceProcess> service;
};

TEST_F(WeatherDownloadWiringTest, PanelRequestsThroughTheManagerFromTheService) {
    ASSERT_NE(g_WeatherDLManager, nullptr);
    ASSERT_TRUE(g_WeatherDLManager->Initialized) << g_WeatherDLManager->ErrorText;
    ASSERT_NE(WeatherDlg2, nullptr);
    EXPECT_EQ(WeatherDlg2->Downloads(), g_WeatherDLManager);
    ASSERT_NE(g_WeatherManager, nullptr);

    ShownButton("WeatherBtn")->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    ASSERT_TRUE(WeatherDlg2->sbtData->isEnabled()) << "the manager started, so Data works";
    WeatherDlg2->sbtData->click();
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataLoad);
    // The page's 1080 pixels do not fit left of the side panel on the 800-pixel test
    // screen: it ends where the panel begins.
    const int sidePanelLeft = form->MainPanel->mapToGlobal(QPoint(0, 0)).x();
    ASSERT_LT(sidePanelLeft, 1080);
    EXPECT_EQ(WeatherDlg2->height(), 308);
    // Up to the side panel and never over it (the room counted from the chart's left edge,
    // inside the main window's frame).
    EXPECT_LE(WeatherDlg2->frameGeometry().right() + 1, sidePanelLeft);
    EXPECT_GE(WeatherDlg2->frameGeometry().right() + 1, sidePanelLeft - 2);

    // No subscription yet: the request page offers only the subscription.
    WeatherDlg2->WDLbtnDownload->click();
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
    ASSERT_EQ(WeatherDlg2->WDScmbModel->count(), 1);
    EXPECT_EQ(WeatherDlg2->WDScmbModel->currentText(), QStringLiteral("Subscription"));
    WeatherDlg2->WDSbtnStart->click();
    EXPECT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataReqActive);
    EXPECT_TRUE(WeatherDlg2->DLTimer->isActive()) << "the panel polls the manager";
    ASSERT_TRUE(WaitFor([] {
        return WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataReqComplete;
    })) << WeatherDlg2->StaticTextMessage->text().toStdString();
    EXPECT_EQ(WeatherDlg2->WDRClblFilesCaption->text(),
              QStringLiteral("The subscription data was successfully downloaded."));
    EXPECT_FALSE(g_WeatherDLManager->RequestPending);

    // The service's models are offered now, in the subscription's order.
    WeatherDlg2->WDRCbtnReturn->click();
    WeatherDlg2->WDLbtnDownload->click();
    ASSERT_GE(WeatherDlg2->WDScmbModel->count(), 3);
    EXPECT_EQ(WeatherDlg2->WDScmbModel->itemText(0), QStringLiteral("GFS"));
    EXPECT_EQ(WeatherDlg2->WDScmbModel->itemText(1), QStringLiteral("Cyclones"));

    // The cyclone product needs no area: requested, downloaded, listed and loaded.
    WeatherDlg2->WDScmbModel->setCurrentIndex(1);
    WeatherDlg2->WDScmbModelClick();
    ASSERT_TRUE(WeatherDlg2->WDSbtnStart->isEnabled());
    WeatherDlg2->WDSbtnStart->click();
    ASSERT_TRUE(WaitFor([] {
        return WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataReqComplete;
    })) << WeatherDlg2->StaticTextMessage->text().toStdString();
    ASSERT_EQ(g_WeatherDLManager->DownloadedFiles.size(), 1u) << g_WeatherDLManager->ErrorText;
    EXPECT_TRUE(WeatherDlg2->WDRCbtnLoadReturn->isVisibleTo(WeatherDlg2));
    EXPECT_TRUE(WeatherDlg2->WDRClblFile1->text().startsWith(QStringLiteral("Cyclones  (Start Date ")));
    WeatherDlg2->WDRCbtnLoadReturn->click();
    EXPECT_FALSE(WeatherDlg2->sbtData->isChecked()) << "loading closes the Data page";
    EXPECT_EQ(g_WeatherManager->CycloneFileName(), g_WeatherDLManager->DownloadedFiles[0].FileName);

    // The listed file's coverage is drawn on the chart while the list shows, and goes
    // when the panel turns to another page.
    WeatherDlg2->sbtData->click();
    ASSERT_EQ(WeatherDlg2->WDLsgrFiles->rowCount(), 1);
    EXPECT_TRUE(StaticLayerSources().WeatherAreas().downloadAreaShown);

    // Night chosen while the list shows: its rows take the night's dim colours at once.
    const int dayLightness = WeatherDlg2->WDLsgrFiles->item(0, 0)->background().color().lightness();
    ASSERT_TRUE(testsupport::ChooseByKeys(form->Daylight, QStringLiteral("Night")));
    form->iTimers1Timer1();
    EXPECT_LT(WeatherDlg2->WDLsgrFiles->item(0, 0)->background().color().lightness(), dayLightness / 2);

    WeatherDlg2->sbtLegend->click();
    EXPECT_FALSE(StaticLayerSources().WeatherAreas().downloadAreaShown);
}

// "Show Subscription" names each product's area: the service's products cover the whole
// world, which is said in words, not left as a bare "Area:".
TEST_F(WeatherDownloadWiringTest, TheSubscriptionNamesTheAreaOfEachProduct) {
    ASSERT_NO_FATAL_FAILURE(Subscribe());
    WeatherDlg2->WDSbtnShowSub->click();
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSubscription);
    const QStringList lines = WeatherDlg2->WDSSmemSub->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.count(QStringLiteral("Area: Worldwide")), 2) << lines.join('|').toStdString();
    for (const QString& line : lines) EXPECT_NE(line.trimmed(), QStringLiteral("Area:"));
}

// An area dragged out on the chart (pressed at one corner, let go at the other) is taken
// when the button is let go: the map button no longer says "Selecting..." and the
// request page is open again, without one more click.
TEST_F(WeatherDownloadWiringTest, AnAreaDraggedOnTheChartIsTakenWhenTheButtonIsLetGo) {
    ASSERT_NO_FATAL_FAILURE(Subscribe());
    ASSERT_EQ(WeatherDlg2->WDScmbModel->itemText(0), QStringLiteral("GFS"));
    WeatherDlg2->WDScmbModel->setCurrentIndex(0);
    WeatherDlg2->WDScmbModelClick();
    ASSERT_TRUE(WeatherDlg2->WDSbtnMapCoverage->isVisible());
    WeatherDlg2->WDSbtnMapCoverage->click();
    ASSERT_EQ(WeatherDlg2->WDSbtnMapCoverage->text(), QStringLiteral("Selecting..."));

    // The chart left of the side panel and above the weather panel, clear of the edges.
    QWidget* chart = form->MapBox;
    const int panelTop = chart->mapFromGlobal(WeatherDlg2->mapToGlobal(QPoint(0, 0))).y();
    const QPoint from(60, 60), to(from + QPoint(120, 80));
    ASSERT_LT(to.y(), panelTop - 20) << "the drag would end on the weather panel";
    QTest::mouseMove(chart, from);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(chart, from + (to - from) * step / 4);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);

    EXPECT_EQ(WeatherDlg2->WDSbtnMapCoverage->text(), QStringLiteral("Select Screen"));
    EXPECT_TRUE(WeatherDlg2->TabDataSetupReq->isEnabled());
    EXPECT_FALSE(WeatherDlg2->WDSlblAreaDegrees->text().isEmpty()) << "the dragged area's size";
}

// The panel's rating of the planned routes reaches the chart's static layer while the
// panel is shown: each route's points with their alarm-zone codes.
TEST_F(WeatherDownloadWiringTest, RouteRatingReachesTheChartWhileThePanelShows) {
    ASSERT_NE(WeatherDlg2, nullptr);
    WeatherDlg2->FRoute1Points = {TWRoutePoint{0.0, 100, 200, 10.0, 90.0, 2},
                                  TWRoutePoint{0.0, 300, 400, 10.0, 90.0, 0},
                                  TWRoutePoint{0.0, 500, 600, 10.0, 90.0, 3}};
    WeatherDlg2->FRoute2Points = {TWRoutePoint{0.0, -1, -2, 5.0, 180.0, 1}};
    EXPECT_TRUE(StaticLayerSources().WeatherRating(1).empty()) << "the panel is hidden";

    ShownButton("WeatherBtn")->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    const std::vector<RatedRoutePoint> route1 = StaticLayerSources().WeatherRating(1);
    ASSERT_EQ(route1.size(), 3u);
    EXPECT_EQ(+route1[0].position.lon, 100);
    EXPECT_EQ(+route1[0].position.lat, 200);
    EXPECT_EQ(route1[0].rating, 2);
    EXPECT_EQ(route1[1].rating, 0);
    EXPECT_EQ(route1[2].rating, 3);
    const std::vector<RatedRoutePoint> route2 = StaticLayerSources().WeatherRating(2);
    ASSERT_EQ(route2.size(), 1u);
    EXPECT_EQ(route2[0].rating, 1);

    ShownButton("WeatherBtn")->click();
    EXPECT_FALSE(WeatherDlg2->isVisible());
    EXPECT_TRUE(StaticLayerSources().WeatherRating(1).empty());
    WeatherDlg2->FRoute1Points.clear();
    WeatherDlg2->FRoute2Points.clear();
}

// The service lists 200 files and sends each added one a byte every 0.25 s: every file
// keeps within its own deadline, all of them would take half an hour. The request ends
// at the delivery's deadline (60 times the Connection Timeout, typed as 1 s here); the
// panel says so and goes back to the file list, and nothing of the request stays.
class TrickledDeliveryWiringTest : public WeatherDownloadWiringTest {
protected:
    std::vector<std::string> ServiceArguments() const override { return {"--delay", "50", "--fault", "many-trickles"}; }
};

TEST_F(TrickledDeliveryWiringTest, ARequestWhoseFilesTrickleEndsAtItsDeadlineAndThePanelSaysSo) {
    ASSERT_NE(g_WeatherDLManager, nullptr);
    ASSERT_TRUE(g_WeatherDLManager->Initialized) << g_WeatherDLManager->ErrorText;
    ShownButton("WeatherBtn")->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    WeatherDlg2->sbtData->click();
    // The fault spares the subscription.
    WeatherDlg2->WDLbtnDownload->click();
    WeatherDlg2->WDSbtnStart->click();
    ASSERT_TRUE(WaitFor([] {
        return WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataReqComplete;
    })) << WeatherDlg2->StaticTextMessage->text().toStdString();
    WeatherDlg2->WDRCbtnReturn->click();
    WeatherDlg2->WDLbtnDownload->click();

    // The connection's time-out typed in its settings page and saved.
    WeatherDlg2->WDSbtnConfig->click();
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataConfig);
    QLineEdit* timeout = WeatherDlg2->WDCledTimeout;
    timeout->setFocus();
    timeout->selectAll();
    QTest::keyClick(timeout, Qt::Key_Backspace);
    QTest::keyClicks(timeout, QStringLiteral("1"));
    WeatherDlg2->WDCbtnSave->click();
    ASSERT_EQ(g_WeatherDLManager->Config.Timeout, 1);
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);

    ASSERT_EQ(WeatherDlg2->WDScmbModel->itemText(1), QStringLiteral("Cyclones"));
    WeatherDlg2->WDScmbModel->setCurrentIndex(1);
    WeatherDlg2->WDScmbModelClick();
    const auto started = std::chrono::steady_clock::now();
    WeatherDlg2->WDSbtnStart->click();
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataReqActive);
    const int deadline = weatherdl::kDeliveryDeadlineTimeouts * 1;
    // The service's preparation, the deadline and room for a busy machine; far short of
    // the half hour the files would take.
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataLoad; },
                        deadline + 60))
        << "the request did not end";
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(seconds, deadline - 1) << "ended before its deadline: " << g_WeatherDLManager->ErrorText;
    EXPECT_TRUE(WeatherDlg2->StaticTextMessage->text().startsWith(
        QStringLiteral("The weather files did not all arrive within the time a request may take")))
        << WeatherDlg2->StaticTextMessage->text().toStdString();
    EXPECT_TRUE(WeatherDlg2->StaticTextMessage->isVisible());
    EXPECT_FALSE(g_WeatherDLManager->RequestPending);
    EXPECT_TRUE(g_WeatherDLManager->DownloadedFiles.empty());
    const std::filesystem::path incoming = g_WeatherDLManager->WeatherFolder / "DORO" / "Incoming";
    std::error_code ec;
    if (std::filesystem::exists(incoming, ec))
        for (const auto& e : std::filesystem::directory_iterator(incoming, ec)) ADD_FAILURE() << "left " << e.path();
}

// A proxy with its own login, set up as the officer does it: Manual, Manual Login, then
// the user and password typed where they are seen on the connection page, and saved.
TEST_F(WeatherDownloadWiringTest, AProxyLoginIsTypedWhereItIsSeenAndSaved) {
    ASSERT_NE(g_WeatherDLManager, nullptr);
    ASSERT_TRUE(g_WeatherDLManager->Initialized) << g_WeatherDLManager->ErrorText;
    // On a screen-sized main window, as the navigator has it.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    form->showNormal();
    form->resize(1920, 1080);
    QCoreApplication::processEvents();
    Subscribe();
    WeatherDlg2->WDSbtnConfig->click();
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataConfig);
    // Seen whole: not clipped by the panels and the page that hold it.
    auto seen = [](QWidget* w) {
        QCoreApplication::processEvents();
        return w->isVisible() && w->visibleRegion().boundingRect() == w->rect();
    };
    QAbstractButton* manual = WeatherDlg2->WDCrgpProxyType->button(2);
    ASSERT_TRUE(seen(manual));
    QTest::mouseClick(manual, Qt::LeftButton, Qt::NoModifier, manual->rect().center());
    ASSERT_TRUE(seen(WeatherDlg2->WDCchbProxyManual));
    QTest::mouseClick(WeatherDlg2->WDCchbProxyManual, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, WeatherDlg2->WDCchbProxyManual->height() / 2));
    ASSERT_TRUE(WeatherDlg2->WDCchbProxyManual->isChecked());
    auto type = [&seen](QLineEdit* edit, const QString& text) {
        ASSERT_TRUE(seen(edit)) << edit->objectName().toStdString() << " is not seen whole";
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    };
    type(WeatherDlg2->WDCledProxyServer, QStringLiteral("10.0.0.1"));
    type(WeatherDlg2->WDCledProxyUser, QStringLiteral("mate"));
    type(WeatherDlg2->WDCledProxyPassword, QStringLiteral("watch4"));
    WeatherDlg2->WDCbtnSave->click();
    EXPECT_EQ(g_WeatherDLManager->Config.HTTPProxyType, 3);
    EXPECT_EQ(g_WeatherDLManager->Config.HTTPProxyAuthType, 1);
    EXPECT_EQ(g_WeatherDLManager->Config.HTTPProxyUser, "mate");
    EXPECT_EQ(g_WeatherDLManager->Config.HTTPProxyPassword, "watch4");
}

// A service that has gone away (nothing listens on its port any more): the panel says
// in a sentence of the language in use that the connection was refused, with the code in
// brackets for the service engineer.
TEST_F(WeatherDownloadWiringTest, ARefusedConnectionIsSaidInTheLanguageInUse) {
    ASSERT_NE(g_WeatherDLManager, nullptr);
    ASSERT_TRUE(g_WeatherDLManager->Initialized) << g_WeatherDLManager->ErrorText;
    ShownButton("WeatherBtn")->click();
    ASSERT_TRUE(WeatherDlg2->isVisible());
    service.reset();

    struct Case {
        const char* language;
        const char* sentence;
    };
    const Case cases[] = {
        {"english", "The weather service refused the connection: it does not run at that address and port"},
        {"norsk", "V\u00e6rtjenesten avviste tilkoblingen: den kj\u00f8rer ikke p\u00e5 den adressen og porten"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, c.language));

        if (!WeatherDlg2->sbtData->isChecked()) WeatherDlg2->sbtData->click();
        if (WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataLoad)
            WeatherDlg2->WDLbtnDownload->click();
        ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
        WeatherDlg2->WDSbtnStart->click();
        const QString expected = QString::fromUtf8(c.sentence) + QStringLiteral(" (HR=0x800704c9)");
        ASSERT_TRUE(WaitFor([] { return WeatherDlg2->StaticTextMessage->text().contains(QStringLiteral("(HR=")); }))
            << WeatherDlg2->StaticTextMessage->text().toStdString();
        EXPECT_EQ(WeatherDlg2->StaticTextMessage->text(), expected);
        EXPECT_TRUE(WeatherDlg2->StaticTextMessage->isVisible());
        ASSERT_TRUE(WaitFor([] { return !g_WeatherDLManager->RequestPending; }));
        // The officer has read it.
        WeatherDlg2->btnMessageOk->click();
        WeatherDlg2->StaticTextMessage->clear();
    }
}

// A service whose reports on data requests cannot be read: the panel says that the
// request was abandoned in a sentence of the language in use.
class UnreadableReportWiringTest : public WeatherDownloadWiringTest {
protected:
    std::vector<std::string> ServiceArguments() const override {
        return {"--delay", "50", "--fault", "unreadable-report"};
    }
};

TEST_F(UnreadableReportWiringTest, AnUnreadableReportIsSaidInTheLanguageInUse) {
    ASSERT_NE(g_WeatherDLManager, nullptr);
    ASSERT_TRUE(g_WeatherDLManager->Initialized) << g_WeatherDLManager->ErrorText;
    // The fault spares the subscription.
    ASSERT_NO_FATAL_FAILURE(Subscribe());
    struct Case {
        const char* language;
        const char* sentence;
    };
    const Case cases[] = {
        {"english", "Error parsing response peek."},
        {"norsk", "Feil ved tolking av svaret fra v\u00e6rtjenesten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, c.language));

        if (!WeatherDlg2->sbtData->isChecked()) WeatherDlg2->sbtData->click();
        if (WeatherDlg2->PageControlData->currentWidget() == WeatherDlg2->TabDataLoad)
            WeatherDlg2->WDLbtnDownload->click();
        ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
        // The cyclone product, which needs no area.
        ASSERT_GE(WeatherDlg2->WDScmbModel->count(), 3);
        WeatherDlg2->WDScmbModel->setCurrentIndex(1);
        WeatherDlg2->WDScmbModelClick();
        ASSERT_TRUE(WeatherDlg2->WDSbtnStart->isEnabled());
        WeatherDlg2->StaticTextMessage->clear();
        WeatherDlg2->WDSbtnStart->click();
        const QString expected = QString::fromUtf8(c.sentence);
        ASSERT_TRUE(WaitFor([&] { return WeatherDlg2->StaticTextMessage->text() == expected; }))
            << WeatherDlg2->StaticTextMessage->text().toStdString();
        EXPECT_TRUE(WeatherDlg2->StaticTextMessage->isVisible());
        ASSERT_TRUE(WaitFor([] { return !g_WeatherDLManager->RequestPending; }));
        WeatherDlg2->btnMessageOk->click();
        WeatherDlg2->StaticTextMessage->clear();
    }
}

}  // namespace
