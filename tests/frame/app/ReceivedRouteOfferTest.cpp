// The other station sends a new version of the route this station monitors: the program's
// own start-up over the shipped chart, the route drawn and monitored through the route bar
// by clicks, the other station's archive uploaded by a real FTP client to the program's
// own server and restored by the program's own voyage records. The version is offered in
// a notice that holds nothing up: display ticks go on and the monitored route is kept
// until the navigator answers where the notice is seen.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QToolButton>
#include <algorithm>
#include <fstream>

#include "BayRouteWindowTest.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/core/GlobalTables.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/records/BackupArchive.h"
#include "routes/RouteState.h"
#include "sensors/StationLink.h"
#include "tests/platform/net/LoopbackAddress.h"
#include "tests/support/VisibleClick.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ClickVisible;
using testsupport::ClickVisibleAt;

class ReceivedRouteOfferTest : public BayRouteWindowTest {
protected:
    void SetUp() override {
        BayRouteWindowTest::SetUp();
        // The other station is this machine: its uploads reach our own FTP server.
        ftpPort = FreeTcpPort();
        std::ofstream(folder.Path() / "Zavivu.ini", std::ios::app) << "\n[StationLink]\nother_station=127.0.0.1\n";
        std::ofstream(folder.Path() / "StationLink.ini")
            << "[StationLink]\nftp_port=" << ftpPort << "\nquery_port=" << FreeTcpPort() << "\n";
    }
    QString Readout(const char* name) const {
        auto* label = form->WpPanel->findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QString();
    }
    bool Monitored() const { return form->WpPanel->isVisible() && !Readout("txDTGend").isEmpty(); }

    // R1 drawn by clicks and monitored (the activation question answered Yes), stored in
    // the mariner store.
    void MonitorBayRoute() {
        ASSERT_NO_FATAL_FAILURE(BayRouteWindowTest::MonitorBayRoute());
        ASSERT_NE(+PrimaryRoute.id, 0u);
    }

    // The other station's version of the monitored route: the stored one with its last
    // waypoint `northUnits` (1/600000 degree) further north, written by the program's own
    // transfer export; the store is left as it was.
    fs::path OtherStationsVersion(const char* name, std::int32_t northUnits) {
        MarinerObjectStore& store = ObjectStore();
        const std::vector<MarinerObjectPoint> points = store.ReadPoints(PrimaryRoute.id);
        EXPECT_EQ(points.size(), 3u);
        if (points.size() != 3u) return {};
        MarinerObjectPoint moved = points[2];
        moved.lat += northUnits;
        EXPECT_TRUE(store.WritePoint(moved));
        const fs::path work = folder.Path() / "OtherStation" / name;
        fs::create_directories(work);
        DataCopyOptions options;
        options.write = options.transfer = options.displaySelection = options.routes = true;
        DataCopyInputs inputs;
        inputs.file = work / "TransferData.zip";
        inputs.workingFolder = work;
        inputs.currentRouteId = PrimaryRoute.id;
        DataCopyHost host;
        EXPECT_TRUE(BackupRestoreMarinerData(store, options, inputs, host).ok);
        EXPECT_TRUE(store.WritePoint(points[2]));
        return inputs.file;
    }
    std::int32_t StoredLastLat() {
        const std::vector<MarinerObjectPoint> points = ObjectStore().ReadPoints(PrimaryRoute.id);
        return points.size() == 3u ? points[2].lat : 0;
    }

    // Uploads `archive` as the other station does; true when curl delivered it.
    bool Upload(const fs::path& archive) {
        QProcess curl;
        curl.start("curl",
                   {"-sS", "--noproxy", "*", "-T", QString::fromStdString(archive.string()), "--user",
                    QString(kStationFtpUser) + ":" + kStationFtpPassword, QString("ftp://127.0.0.1:%1/").arg(ftpPort)});
        EXPECT_TRUE(curl.waitForStarted()) << "curl is needed (scripts/install-deps)";
        if (!WaitFor([&] { return curl.state() == QProcess::NotRunning; })) return false;
        EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();
        return curl.exitCode() == 0;
    }
    QMessageBox* Notice() const {
        auto* notice = form->findChild<QMessageBox*>(QStringLiteral("PrimaryRouteOffer"));
        return notice != nullptr && notice->isVisible() ? notice : nullptr;
    }
    // While the notice is up the display tick runs on its timer, 8 ticks a second or more.
    void DisplayRunsUnderTheNotice() {
        const std::uint64_t before = DisplayTickCount;
        QElapsedTimer clock;
        clock.start();
        WaitFor([&] { return clock.elapsed() >= 2000; });
        const double perSecond = double(DisplayTickCount - before) * 1000.0 / double(clock.elapsed());
        EXPECT_GE(perSecond, 8.0) << "display ticks a second while the notice is up";
        EXPECT_NE(Notice(), nullptr);
    }

    int ftpPort = 0;
};

TEST_F(ReceivedRouteOfferTest, TheOtherStationsVersionIsOfferedAndTakenOrLeftByItsButtons) {
    ASSERT_NO_FATAL_FAILURE(MonitorBayRoute());
    const std::uint32_t id = PrimaryRoute.id;
    const std::int32_t ours = StoredLastLat();
    const std::int32_t oursInMemory = PrimaryRoute.wp[2].lat;
    const fs::path first = OtherStationsVersion("first", 1200);
    const fs::path newer = OtherStationsVersion("newer", 2400);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(newer.empty());
    ASSERT_EQ(StoredLastLat(), ours);
    // The display tick runs on its own timer from here on, as on the bridge.
    form->MessageTimer(1)->start();

    // Offered, and left: the monitored route stays as it was.
    ASSERT_TRUE(Upload(first));
    ASSERT_TRUE(WaitFor([&] { return Notice() != nullptr; })) << "no notice offers the received route";
    EXPECT_EQ(Notice()->windowTitle(), QStringLiteral("Warning Primary Route!"));
    EXPECT_FALSE(Notice()->text().contains(QStringLiteral(" ."))) << Notice()->text().toStdString();
    const QPoint chartCentre = form->MapBox->mapToGlobal(form->MapBox->rect().center());
    EXPECT_FALSE(Notice()->frameGeometry().contains(chartCentre)) << "the notice covers the followed own ship";
    DisplayRunsUnderTheNotice();
    EXPECT_EQ(StoredLastLat(), ours) << "the monitored route is kept while the notice is up";
    EXPECT_TRUE(Monitored());
    ASSERT_TRUE(ClickVisible(Notice()->button(QMessageBox::No)));
    ASSERT_TRUE(WaitFor([&] { return Notice() == nullptr; }));
    WaitFor([&] { return DisplayTickCount > 0 && Monitored(); }, 1000);
    EXPECT_EQ(StoredLastLat(), ours);
    EXPECT_EQ(+PrimaryRoute.id, id);
    EXPECT_EQ(+PrimaryRoute.wp[2].lat, oursInMemory);
    EXPECT_TRUE(Monitored());

    // Two versions while the notice is up: the newer replaces the one offered, in the one
    // notice; taken, it is stored and monitored in place of ours.
    ASSERT_TRUE(Upload(first));
    ASSERT_TRUE(WaitFor([&] { return Notice() != nullptr; }));
    QMessageBox* notice = Notice();
    ASSERT_TRUE(Upload(newer));
    const auto traced = [&](const std::string& text) {
        for (const std::string& line : traces.Lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> lines = traces.Lines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                   return line.find("held for the navigator") != std::string::npos;
               }) >= 3;
    })) << "the newer version was not received";
    EXPECT_EQ(Notice(), notice) << "one notice, not one per version";
    EXPECT_EQ(form->findChildren<QMessageBox*>(QStringLiteral("PrimaryRouteOffer")).size(), 1);
    DisplayRunsUnderTheNotice();
    EXPECT_EQ(StoredLastLat(), ours);
    ASSERT_TRUE(ClickVisible(Notice()->button(QMessageBox::Yes)));
    ASSERT_TRUE(WaitFor([&] { return Notice() == nullptr; }));
    EXPECT_EQ(StoredLastLat(), ours + 2400) << "the newer version is stored";
    MarinerObjectHeader header{};
    ASSERT_TRUE(ObjectStore().ReadHeader(id, header));
    EXPECT_EQ(+header.colour, kRouteColourInStep);
    ASSERT_TRUE(WaitFor([&] { return PrimaryRoute.loadPending == 0 && PrimaryRoute.wp[2].lat != oursInMemory; }))
        << "the monitored route was not read again";
    EXPECT_EQ(+PrimaryRoute.id, id);
    EXPECT_EQ(+PrimaryRoute.count, 3);
    EXPECT_TRUE(WaitFor([&] { return Monitored(); })) << "the received route is not monitored";
    EXPECT_TRUE(traced("taken"));
    for (const auto& b : boxes.boxes)
        EXPECT_NE(b.caption, "Warning Primary Route!") << "the question held the display as a modal box";
}

}  // namespace
