// The weather download's request page on the workstation as the navigator uses it: the
// zoom rule follows the chart's scale as the zoom buttons change it, and a request by
// e-mail tells where the data centre's address is set when it is not.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "platform/win/Registry.h"
#include "tests/support/ScrollIntoSight.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WeatherServiceProcess.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weatherdl/WeatherDLManager.h"

namespace {

class WeatherRequestOnTheChart : public RunningWorkstationFixture {
protected:
    void SetUp() override {
        RunningWorkstationFixture::SetUp();
        service = std::make_unique<testsupport::WeatherServiceProcess>(WEATHER_SERVICE_PATH,
                                                                       std::vector<std::string>{"--delay", "20"});
        ASSERT_FALSE(service->Url().empty()) << "the weather service did not start";
        setenv("ZAVIVU_WEATHER_SERVER", service->Url().c_str(), 1);
        // The folder holds a subscription, as after the first "Download New".
        platform::Registry(folder.Path() / "registry.ini")
            .WriteString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum", "SystemID",
                         "{zoom-" + std::to_string(getpid()) + "}");
        WeatherDLManager m;
        m.ProgramFolderOverride = folder.Path();
        ASSERT_EQ(m.Init(), S_OK) << m.ErrorText;
        ASSERT_EQ(m.RequestSubscription(), S_OK) << m.ErrorText;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventBoundMs);
        bool pollAgain = true;
        while (pollAgain && std::chrono::steady_clock::now() < end) {
            m.TimerMethod(pollAgain);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(pollAgain) << "no subscription from the service";
        m.ClearPending();
        m.Close();
    }
    void TearDown() override {
        RunningWorkstationFixture::TearDown();
        unsetenv("ZAVIVU_WEATHER_SERVER");
        service.reset();
    }

    // Zoom in or out with the tool bar's buttons until the chart shows the scale of `step`.
    void ZoomToStep(int step) {
        for (int n = 0; n < 20 && form->Scale.scaleStep != step; ++n) {
            const char* name = form->Scale.scaleStep > step ? "ZoomInBtn" : "ZoomOutBtn";
            ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QString::fromLatin1(name))));
            ASSERT_TRUE(CurrentPicture());
        }
        ASSERT_EQ(form->Scale.scaleStep, step);
    }
    // The weather panel's request page with the first model and its first parameter chosen
    // by keys, as the officer does.
    void OpenRequestPage() {
        ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("WeatherBtn"))));
        ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
        if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage) {
            ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->btnMessageOk));
        }
        ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtData));
        ASSERT_TRUE(ClickInData(WeatherDlg2->WDLbtnDownload));
        ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);
        QComboBox* models = WeatherDlg2->WDScmbModel;
        ASSERT_GE(models->count(), 2);
        models->setFocus();
        QTest::keyClick(models, Qt::Key_Home);
        ASSERT_EQ(models->currentIndex(), 0);
        ASSERT_TRUE(WeatherDlg2->WDSclbParams->isVisible()) << "a model with parameters to choose";
        QListWidget* parameters = WeatherDlg2->WDSclbParams;
        parameters->setFocus();
        QTest::keyClick(parameters, Qt::Key_Home);
        QTest::keyClick(parameters, Qt::Key_Space);
        ASSERT_EQ(parameters->item(0)->checkState(), Qt::Checked);
    }
    // A control of the Data pages: on a narrow chart the page scrolls, its scroll bar
    // brings the control into sight, and the part seen is clicked.
    static ::testing::AssertionResult ClickInData(QWidget* control) {
        testsupport::ScrollIntoSight(WeatherDlg2->findChild<QScrollArea*>(QStringLiteral("DataScroll")), control);
        return testsupport::ClickVisibleAt(control, testsupport::ClickPoint(control));
    }
    bool AsksToZoomOut() const {
        const QLabel* size = WeatherDlg2->WDSlblEstimatedSize;
        return size->isVisible() && size->text().startsWith(QStringLiteral("Zoom out to a minimum of 1:500 000"));
    }

    std::unique_ptr<testsupport::WeatherServiceProcess> service;
};

TEST_F(WeatherRequestOnTheChart, TheZoomRuleFollowsTheScaleTheZoomButtonsGive) {
    Start();
    // A new installation with a position input shows its window with the first fix.
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_NO_FATAL_FAILURE(ZoomToStep(12));  // 1:300 000
    ASSERT_NO_FATAL_FAILURE(OpenRequestPage());
    EXPECT_TRUE(AsksToZoomOut());
    EXPECT_FALSE(WeatherDlg2->WDSbtnStart->isEnabled());

    ASSERT_NO_FATAL_FAILURE(ZoomToStep(13));  // 1:500 000
    EXPECT_FALSE(AsksToZoomOut()) << WeatherDlg2->WDSlblEstimatedSize->text().toStdString();
    EXPECT_TRUE(WeatherDlg2->WDSlblEstimatedSize->text().startsWith(QStringLiteral("Estimated Size:")));
    EXPECT_TRUE(WeatherDlg2->WDSbtnStart->isEnabled());

    ASSERT_NO_FATAL_FAILURE(ZoomToStep(12));
    EXPECT_TRUE(AsksToZoomOut());
    EXPECT_FALSE(WeatherDlg2->WDSbtnStart->isEnabled());
}

TEST_F(WeatherRequestOnTheChart, AnEmailRequestWithoutTheAddressSaysWhereItIsSet) {
    std::filesystem::create_directories(folder.Path() / "Weather" / "Send");
    Start();
    // A new installation with a position input shows its window with the first fix.
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    ASSERT_NO_FATAL_FAILURE(ZoomToStep(13));
    ASSERT_NO_FATAL_FAILURE(OpenRequestPage());
    // E-mail chosen and saved on the connection page, which returns to the request page
    // with the choices made there.
    ASSERT_TRUE(ClickInData(WeatherDlg2->WDSbtnConfig));
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataConfig);
    ASSERT_TRUE(ClickInData(WeatherDlg2->WDCrgpProtocol->button(1)));
    ASSERT_TRUE(ClickInData(WeatherDlg2->WDCbtnSave));
    ASSERT_EQ(g_WeatherDLManager->Configuration().ProtocolType, 5);
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSetupReq);

    ASSERT_TRUE(ClickInData(WeatherDlg2->WDSbtnStart));
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataSaveReq);
    ASSERT_TRUE(ClickInData(WeatherDlg2->WDSVbtnSelect));
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataReqActive);
    const QString said = WeatherDlg2->WDAlblInstructions->text();
    EXPECT_FALSE(said.contains(QStringLiteral("''"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("DataCentreMailAddress"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromStdString((folder.Path() / "Zavivu.ini").string()))) << said.toStdString();

    // Set in the settings file, the address is named when the page shows the request again.
    std::ofstream(folder.Path() / "Zavivu.ini", std::ios::app)
        << "[Weather]\nDataCentreMailAddress=weather@example.org\n";
    ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtData));
    ASSERT_TRUE(testsupport::ClickVisible(WeatherDlg2->sbtData));
    ASSERT_EQ(WeatherDlg2->PageControlData->currentWidget(), WeatherDlg2->TabDataReqActive);
    EXPECT_TRUE(WeatherDlg2->WDAlblInstructions->text().contains(QStringLiteral("'weather@example.org'")))
        << WeatherDlg2->WDAlblInstructions->text().toStdString();
}

}  // namespace
