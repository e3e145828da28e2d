// The newest forecast of the program folder is loaded while the workstation starts: a
// forecast fetched from the local stand-in service lies in the folder, the workstation
// runs its own start-up, and the weather is there before the navigator opens the panel.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <chrono>
#include <thread>

#include "RunningWorkstation.h"
#include "frame/app/AppWindows.h"
#include "platform/win/Registry.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WeatherServiceProcess.h"
#include "weather/WeatherManager2.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weatherdl/WeatherDLManager.h"

namespace {

constexpr int kLoadBoundMs = 20000;  // the forecast is there this long after start-up

class WeatherStartUpLoad : public RunningWorkstationFixture {
protected:
    // Fetches a 3-day forecast of pressure and wind for 37-40 N, 78-74 W into the
    // program folder, as the Data page would; the file's path.
    std::string FetchForecast() {
        testsupport::WeatherServiceProcess service(WEATHER_SERVICE_PATH, {"--delay", "20"});
        EXPECT_FALSE(service.Url().empty()) << "the weather service did not start";
        if (service.Url().empty()) return {};
        setenv("ZAVIVU_WEATHER_SERVER", service.Url().c_str(), 1);
        platform::Registry(folder.Path() / "registry.ini")
            .WriteString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum", "SystemID",
                         "{startup-" + std::to_string(getpid()) + "}");
        std::string grib;
        {
            WeatherDLManager m;
            m.ProgramFolderOverride = folder.Path();
            EXPECT_EQ(m.Init(), S_OK) << m.ErrorText;
            EXPECT_EQ(m.RequestSubscription(), S_OK) << m.ErrorText;
            EXPECT_EQ(Follow(m), S_OK) << m.ErrorText;
            WeatherRequest request;
            WeatherRequestProduct p;
            p.ProductId = 1;
            p.Period = 3;
            p.TimeStep = 6;
            p.North = 40;
            p.South = 37;
            p.West = -78;
            p.East = -74;
            p.Parameters = {1, 4};
            request.Products.push_back(p);
            EXPECT_EQ(m.RequestData(request), S_OK) << m.ErrorText;
            EXPECT_EQ(Follow(m), S_OK) << m.ErrorText;
            for (const auto& f : m.DownloadedFiles)
                if (f.FileName.find(".prognosis.grb") != std::string::npos) grib = f.FileName;
            m.Close();
        }
        unsetenv("ZAVIVU_WEATHER_SERVER");
        return grib;
    }

    // Polls the manager as the panel does until it says to stop; the last result.
    static HRESULT Follow(WeatherDLManager& m) {
        HRESULT hr = S_OK;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventBoundMs);
        while (std::chrono::steady_clock::now() < end) {
            bool pollAgain = true;
            hr = m.TimerMethod(pollAgain);
            if (!pollAgain) {
                m.ClearPending();
                return hr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return E_ABORT;
    }
};

TEST_F(WeatherStartUpLoad, TheFolderForecastIsLoadedWhileTheWorkstationStarts) {
    const std::string grib = FetchForecast();
    ASSERT_FALSE(grib.empty()) << "no forecast came from the service";

    TForm1& f = Start();
    ASSERT_NE(g_WeatherManager, nullptr);
    ASSERT_NE(WeatherDlg2, nullptr);
    EXPECT_TRUE(WaitFor([] { return g_WeatherManager->HasData() && !g_WeatherManager->IsLoading(); }, kLoadBoundMs))
        << "the forecast of the program folder is loaded at start";
    EXPECT_FALSE(WeatherDlg2->isVisible()) << "without the panel being opened";
    EXPECT_EQ(g_WeatherManager->GribFileName(), grib);

    // The panel, opened now, shows the forecast's period and its layers at once.
    ASSERT_TRUE(FirstFix(runningworkstation::kStartLat, runningworkstation::kStartLon));
    ASSERT_TRUE(WaitUntilShown());
    QToolButton* weather = f.ToolButton(QStringLiteral("WeatherBtn"));
    ASSERT_NE(weather, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(weather));
    ASSERT_TRUE(WaitFor([] { return WeatherDlg2->isVisible(); }));
    if (WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage) {
        // A note about the data (no cyclones) may come first; behind it the panel works.
        EXPECT_TRUE(testsupport::ClickVisible(WeatherDlg2->btnMessageOk));
    }
    EXPECT_EQ(WeatherDlg2->PageControlLeft->currentWidget(), WeatherDlg2->TabSheetLeftMain);
    EXPECT_FALSE(WeatherDlg2->WlblStartTime->text().isEmpty());
    EXPECT_FALSE(WeatherDlg2->WlblEndTime->text().isEmpty());
    EXPECT_NE(WeatherDlg2->WlblStartTime->text(), WeatherDlg2->WlblEndTime->text()) << "a period of 3 days";
    EXPECT_TRUE(WeatherDlg2->sbtEasyPres->isEnabled());
    EXPECT_TRUE(WeatherDlg2->sbtEasyWind->isEnabled());
    EXPECT_FALSE(WeatherDlg2->sbtEasyTemp->isEnabled()) << "no temperature was asked for";
}

}  // namespace
