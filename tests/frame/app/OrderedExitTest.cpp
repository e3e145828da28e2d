// The ordered exit as the navigator meets it: Exit while a track is recorded and a route
// is monitored closes the track in the store (its end, length and point count) and tells
// the route's listeners that the route is gone; the control keyboard, through its library,
// gets its keep-alive every 10 s and the backlight command of the exit; the 3D programs
// are told through the link library to end, and the starter program is asked to close.
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BayRouteWindowTest.h"
#include "ProgramFolderLibraries.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/Link3DLink.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/TOffDlg.h"
#include "frame/core/SettingsRecord.h"
#include "tests/support/VisibleClick.h"

// After every Qt header: the X11 headers define macros Qt uses as names.
#include "PrivateXDisplay.h"

namespace fs = std::filesystem;

namespace {

class OrderedExitTest : public BayRouteWindowTest {
protected:
    // Exit as the navigator takes it: the tool bar's Exit, then the dialog's Exit.
    void ExitByClicks() {
        ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("OffToolBtn"))));
        ASSERT_TRUE(OffDlg != nullptr && OffDlg->isVisible());
        ASSERT_TRUE(testsupport::ClickVisible(OffDlg->ExitBtn));
        ASSERT_TRUE(Exiting);
    }
};

TEST_F(OrderedExitTest, ExitClosesTheRecordedTrackAndSendsTheRouteClearedSentences) {
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(QHostAddress::LocalHost, 0));
    {
        std::ofstream ini(folder.Path() / "Zavivu.ini");
        ini << "[NmeaPort]\nroute_broadcast=127.0.0.1:" << listener.localPort() << "\n";
    }
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    form->iTimers1Timer3();  // the 1 s watchdog connects the route broadcast

    // A track recorded over a few fixes, the ship turning so that each is a point.
    ASSERT_TRUE(testsupport::ClickVisible(form->btnTrack));
    const std::uint32_t track = SettingsRecord.RecordingTrackId;
    ASSERT_NE(track, 0u);
    const geodesy::LatLon fixes[] = {{38.934, -76.416}, {38.936, -76.412}, {38.935, -76.408}};
    float course = 45.0f;
    for (const geodesy::LatLon& at : fixes) {
        course = course == 45.0f ? 135.0f : 45.0f;
        ASSERT_TRUE(TakeFix(at.lat, at.lon, course, 10.0f));
    }
    const std::size_t points = ObjectStore().ReadPoints(track).size();
    ASSERT_GE(points, 2u);
    MarinerObjectHeader before{};
    ASSERT_TRUE(MarinerStore().ReadHeader(track, before));
    EXPECT_EQ(+before.count, 0) << "an open track has no count yet";

    // Whatever the broadcast carried before the exit is not what is looked for.
    QCoreApplication::processEvents();
    while (listener.hasPendingDatagrams()) listener.receiveDatagram();

    ASSERT_NO_FATAL_FAILURE(ExitByClicks());

    MarinerObjectHeader closed{};
    ASSERT_TRUE(MarinerStore().ReadHeader(track, closed));
    EXPECT_EQ(+closed.count, points);
    EXPECT_GT(+closed.length, 0);
    EXPECT_EQ(+closed.endLat, StoreUnitsFromDegrees(fixes[2].lat));
    EXPECT_EQ(+closed.endLon, StoreUnitsFromDegrees(fixes[2].lon));
    EXPECT_EQ(+PrimaryRoute.id, 0u) << "the monitored route is deactivated";
    EXPECT_FALSE(form->WpPanel->isVisible());
    // The settings saved at the exit record into no closed track at the next start.
    SettingsRecordData saved{};
    std::ifstream(folder.Path() / "dta4.res", std::ios::binary).read(reinterpret_cast<char*>(&saved), sizeof saved);
    EXPECT_EQ(+saved.RecordingTrackId, 0u);

    std::string received;
    EXPECT_TRUE(WaitFor(
        [&] {
            while (listener.hasPendingDatagrams()) received += listener.receiveDatagram().data().toStdString();
            return received.find("$PAESC,,,,,,,,,N*") != std::string::npos;
        },
        20000))
        << received;
    for (int line = 1; line <= 6; ++line) {
        EXPECT_NE(received.find("$PAESW,,,,,," + std::to_string(line) + ",,,V*"), std::string::npos)
            << "line " << line << ": " << received;
    }
}

TEST_F(OrderedExitTest, TheKeyboardLibraryGetsItsKeepAliveAndTheExitBacklight) {
    KeyboardLibraryCopy library(folder.Path());
    // The setup program gave the control keyboard a port.
    ASSERT_NO_FATAL_FAILURE(StartShown([](SettingsRecordData& s) { s.sensor_port[27] = 5; }));
    ASSERT_TRUE(form->ControlKeyboardConnected()) << "the library answered it is connected";
    FakeKeyboardState* keyboard = library.State();
    ASSERT_NE(keyboard, nullptr);
    keyboard->sentCount = 0;

    form->iTimers1Timer4();
    form->iTimers1Timer4();
    std::vector<std::string> sent = SentToKeyboard(*keyboard);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "A07,0"), 2) << "one keep-alive per 10 s tick";

    keyboard->sentCount = 0;
    ASSERT_NO_FATAL_FAILURE(ExitByClicks());
    sent = SentToKeyboard(*keyboard);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "A01,010"), sent.end());
}

// A route-replication marker put into the program folder while the program runs (no
// volume was mounted to announce it) takes effect when the navigator opens the exit
// dialog; Cancel then leaves the program running.
TEST_F(OrderedExitTest, OpeningTheExitDialogTakesUpARouteReplicationMarker) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_FALSE(ReplicationActive);
    std::ofstream(folder.Path() / "SetRtReplicateActive.txt") << "\n";

    ASSERT_TRUE(testsupport::ClickVisible(form->ToolButton(QStringLiteral("OffToolBtn"))));
    ASSERT_TRUE(OffDlg != nullptr && OffDlg->isVisible());
    EXPECT_TRUE(ReplicationActive);
    ASSERT_TRUE(testsupport::ClickVisible(OffDlg->CancelBtn));
    EXPECT_FALSE(OffDlg->isVisible());
    EXPECT_FALSE(Exiting);
}

TEST_F(OrderedExitTest, ExitToTheDesktopTellsThe3DProgramsToEnd) {
    FakeLinkLibrary library(folder.Path());
    ASSERT_NO_FATAL_FAILURE(StartShown());
    // The 2D/3D option with its library, as a start-up on a wide screen has it.
    Options.link3D = true;
    ASSERT_TRUE(form->LoadLink3DLibrary());
    FakeLink3DState* link = library.State();
    ASSERT_NE(link, nullptr);
    // A change the viewer has not taken yet stays for it.
    link->statusA = link3dbit::kExtentChanged;

    ASSERT_NO_FATAL_FAILURE(ExitByClicks());
    EXPECT_EQ(link->statusA, link3dbit::kExtentChanged | link3dbit::kStopPrograms);
}

// Where the navigator left the 3D viewer's window is kept for the next start, put on the
// screen: the viewer reported a window 100 pixels wide reaching off the left edge.
TEST_F(OrderedExitTest, ExitKeepsThe3DViewersWindowOnTheScreen) {
    FakeLinkLibrary library(folder.Path());
    ASSERT_NO_FATAL_FAILURE(StartShown());
    Options.link3D = true;
    ASSERT_TRUE(form->LoadLink3DLibrary());
    FakeLink3DState* link = library.State();
    ASSERT_NE(link, nullptr);
    const auto put = [&](std::size_t offset, std::int32_t value) { std::memcpy(link->record + offset, &value, 4); };
    put(88, -50);  // left
    put(92, 5);    // top
    put(80, 100);  // width
    put(84, 100);  // height

    ASSERT_NO_FATAL_FAILURE(ExitByClicks());
    std::ifstream file(folder.Path() / "dta42.res", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 14412u);
    const auto at = [&](std::size_t offset) {
        std::int16_t v = 0;
        std::memcpy(&v, bytes.data() + offset, 2);
        return int{v};
    };
    ASSERT_GE(form->ScreenW(), 350);
    ASSERT_GE(form->ScreenH(), 280);
    EXPECT_EQ(at(14404), 0) << "left";
    EXPECT_EQ(at(14406), 30) << "top, below the title strip";
    EXPECT_EQ(at(14408), 300) << "width, at least 300";
    EXPECT_EQ(at(14410), 200) << "height, at least 200";
}

TEST_F(OrderedExitTest, ExitToTheDesktopAsksTheStarterToClose) {
    privatex::PrivateDisplay x;
    std::string error;
    if (!x.Start(error)) GTEST_SKIP() << "no Xvfb: " << error;
    // The starter program, a window titled "Ruruzastart" that ends when asked to close.
    QProcess starter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STANDIN_TITLE"), QStringLiteral("Ruruzastart"));
    starter.setProcessEnvironment(environment);
    starter.start(QStringLiteral(PARTNER_STANDIN_PATH), {});
    ASSERT_TRUE(starter.waitForStarted());
    ASSERT_TRUE(privatex::WaitUntil([&] { return !privatex::WindowsTitled(x.display(), "Ruruzastart").empty(); }))
        << "the starter shows no window";
    ASSERT_NO_FATAL_FAILURE(StartShown());

    ASSERT_NO_FATAL_FAILURE(ExitByClicks());
    EXPECT_TRUE(starter.waitForFinished(10000)) << "the starter was not asked to close";
    EXPECT_EQ(starter.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(starter.exitCode(), 0);
}

}  // namespace
