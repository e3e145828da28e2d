// The Data page's In as the officer uses it, in the workstation started on the shipped
// chart with its own voyage records and store: the kinds ticked in the list, In and
// Execute pressed where they are seen, the file name typed into the file dialog. A list
// file's route, track and symbol reach the store; a newer version of a stored route
// replaces it; the closing box says in a sentence what was read, replaced or left, and a
// backup read a second time says why nothing was taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "BundledChartWindowTest.h"
#include "TrackArchive.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/app/MarinerStoreHost.h"
#include "frame/app/VoyageRecords.h"
#include "frame/app/VoyageRecordsWiring.h"
#include "languages/LanguageSwitch.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/MarinerRecords.h"
#include "mariner/MarinerStoreAccess.h"
#include "mariner/exchange/MarinerExchange.h"
#include "platform/win/GuiWatchdog.h"
#include "platform/win/IniFile.h"
#include "tests/support/KeyboardChoice.h"
#include "tests/support/VisibleClick.h"

namespace fs = std::filesystem;

namespace {

// Time the file dialog has to take a typed name and close before it gets it again.
constexpr int kRetypeMs = 2000;

enum Item { kRoutes = 0, kTracks, kSymbols, kLines, kDepths };

class DataPageInTest : public BundledChartWindowTest {
protected:
    void SetUp() override {
        BundledChartWindowTest::SetUp();
        if (HasFatalFailure()) return;
        Start();
        ASSERT_TRUE(WaitUntilMainWindowShown(*form));
        // The chart the officer sees is the one the view holds: the objects stored at its
        // pixels lie where the clicks on the shown picture fall.
        IChartViewForDisplay* display = form->Chart()->DisplayView(ChartViewId::Main);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(WaitFor([&] {
            form->iTimers1Timer1();
            return display->PictureIsCurrent() && !ChartPictureReady && !form->Frame().autoFollow.viewChangePending;
        }));
        // The tool pages: in the side panel on a wide screen, else behind the Tools button.
        auto* pages = FindControl<QTabWidget>(form.get(), "ToolDlg");
        ASSERT_NE(pages, nullptr);
        if (!pages->isVisible()) {
            auto* tools = FindControl<QToolButton>(form.get(), "ToolBtn");
            ASSERT_NE(tools, nullptr);
            ClickSeen(tools);
            if (HasFatalFailure()) return;
            form->iTimers1Timer1();  // the display tick lays the panels out
            QApplication::processEvents();
        }
        ASSERT_TRUE(pages->isVisible());
        QTabBar* tabs = pages->tabBar();
        int data = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("Data")) data = i;
        ASSERT_GE(data, 0);
        ClickSeen(tabs, tabs->tabRect(data).center());
        if (HasFatalFailure()) return;
        ASSERT_EQ(pages->currentWidget()->objectName(), QStringLiteral("TabData"));
    }

    // A left click where the officer sees `w`: the test fails when another widget, of this
    // window or of another one, is what lies at that point of the screen.
    void ClickSeen(QWidget* w, QPoint at = QPoint(-1, -1)) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        if (at.x() < 0) at = w->rect().center();
        const QPoint global = w->mapToGlobal(at);
        QWidget* hit = QApplication::widgetAt(global);
        ASSERT_TRUE(hit == w || (hit != nullptr && w->isAncestorOf(hit)))
            << w->objectName().toStdString() << " is covered by "
            << (hit != nullptr ? hit->objectName().toStdString() : std::string("nothing"));
        QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFromGlobal(global));
    }

    // Ticks a kind as the officer does: a click on the row's check box.
    void Tick(int row) {
        auto* list = FindControl<QListWidget>(form.get(), "cklDataCopy");
        ASSERT_NE(list, nullptr);
        QListWidgetItem* item = list->item(row);
        if (item->checkState() == Qt::Checked) return;
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = item->text();
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        ClickSeen(list->viewport(), box.center());
        ASSERT_EQ(item->checkState(), Qt::Checked) << row;
    }

    // In, then Execute; the file dialog gets `file` typed into its name box.
    void ReadIn(const fs::path& file) { ExecuteWithFile("rbDataIn", file); }

    // The function (In or Out; none: as chosen), then Execute; the file dialog gets `file`
    // typed into its name box. Whatever modal window comes up is answered, so that the
    // test fails instead of waiting for ever: the file dialog gets the name again while it
    // stays open, and is cancelled after the event bound; any other modal window (a
    // question of the dialog itself among them) is recorded and closed.
    void ExecuteWithFile(const char* function, const fs::path& file) {
        if (function != nullptr) ClickSeen(FindControl<QRadioButton>(form.get(), function));
        if (HasFatalFailure()) return;
        const QString name = QString::fromStdString(file.string());
        int typings = 0;
        QElapsedTimer sinceTyped;
        QElapsedTimer waiting;
        waiting.start();
        std::string unexpected;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                unexpected +=
                    modal->metaObject()->className() + std::string(" \"") + modal->windowTitle().toStdString() + "\"; ";
                modal->close();
                return;
            }
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (edit == nullptr || !edit->isVisible()) return;
            if (waiting.elapsed() > kEventBoundMs) {
                unexpected += "the file dialog kept open after " + std::to_string(typings) + " typings; ";
                dialog->reject();
                return;
            }
            // Typed once the dialog has the keyboard: keys put into the name box before the
            // dialog has settled can be taken by its own start (it went to "/" and stayed).
            if (!edit->hasFocus()) return;
            if (typings > 0 && sinceTyped.elapsed() < kRetypeMs) return;
            ++typings;
            sinceTyped.start();
            if (!edit->text().isEmpty()) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
            }
            QTest::keyClicks(edit, name);
            // The key goes where the keyboard is: to the name box's completion list when it
            // has opened (the box itself leaves a Return to the open list).
            QWidget* list = QApplication::activePopupWidget();
            QTest::keyClick(list != nullptr ? list : edit, Qt::Key_Return);
        });
        poll.start();
        ClickSeen(FindControl<QPushButton>(form.get(), "btnDataExecute"));
        poll.stop();
        EXPECT_EQ(unexpected, "");
        ASSERT_GT(typings, 0) << "no file dialog came";
    }

    // ReadIn, then the wait for the copy's end: a backup is read in between display ticks
    // and closes with its box.
    void ReadInToTheEnd(const fs::path& file) {
        const int before = Closings();
        ReadIn(file);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitFor([&] { return Closings() > before; })) << "the copy did not end";
    }
    int Closings() const {
        return static_cast<int>(std::count_if(boxes.boxes.begin(), boxes.boxes.end(),
                                              [](const auto& b) { return b.caption == "Transferred"; }));
    }

    // The closing box of the copy ("Transferred").
    std::string ClosingText() const {
        for (auto b = boxes.boxes.rbegin(); b != boxes.boxes.rend(); ++b)
            if (b->caption == "Transferred") return b->text;
        return "<no closing box>";
    }

    bool StoredAt(int type, double latitude, double longitude, MarinerObjectHeader* found = nullptr) {
        MarinerObjectHeader h{};
        const auto lat = static_cast<std::int32_t>(std::llround(latitude * 600000.0));
        const auto lon = static_cast<std::int32_t>(std::llround(longitude * 600000.0));
        const bool ok =
            ObjectStore().IdFile().ReadByKey(kIdByStartIndex, TypeStartKey(type, lat, lon), &h, sizeof h) == ctree::kOk;
        if (found != nullptr) *found = h;
        return ok;
    }

    // Norwegian chosen in the language box, as the officer does, with the shipped files.
    void ChooseNorwegian() {
        const fs::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* name : {"english.lng", "norsk.lng"})
            fs::copy_file(assets / name, folder.Path() / name, fs::copy_options::overwrite_existing);
        form->FillLanguageList();
        ASSERT_TRUE(testsupport::ChooseByKeys(form->cmbLanguage, QStringLiteral("norsk")));
    }
    // An AuxText entry of the shipped Norwegian file, its '|' a line break as the program
    // shows it.
    static std::string NorwegianAuxText(const char* key) {
        const platform::IniFile norsk(fs::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng");
        return languages::ConvertLineBars(norsk.ReadString("AuxText", key, "(none)"));
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const auto& b : boxes.boxes) captions.push_back(b.caption);
        return captions;
    }

    // An object of `type` stored with `points` at pixels of the main chart view, dated now
    // (the copy's date is today).
    void StoreAtPixels(std::uint16_t type, const char* name, const std::vector<QPoint>& pixels) {
        IChartViewForDisplay* view = form->Chart()->DisplayView(ChartViewId::Main);
        ASSERT_NE(view, nullptr);
        std::vector<MarinerObjectPoint> points;
        for (const QPoint& at : pixels) {
            geodesy::UnitPoint pos{};
            ASSERT_TRUE(view->PixelToPosition(IntPoint{at.x(), at.y()}, pos));
            MarinerObjectPoint p{};
            p.number = static_cast<std::uint16_t>(points.size() + 1);
            p.lat = StoreUnitsFromEngine(pos.lat);
            p.lon = StoreUnitsFromEngine(pos.lon);
            points.push_back(p);
        }
        MarinerObjectHeader h{};
        h.type = type;
        h.id = ObjectStore().AllocateObjectId(type);
        h.startLat = points.front().lat;
        h.startLon = points.front().lon;
        h.endLat = points.back().lat;
        h.endLon = points.back().lon;
        h.count = static_cast<std::uint16_t>(points.size());
        h.time = static_cast<std::uint32_t>(std::time(nullptr));
        h.colour = 1;
        std::strcpy(h.name, name);
        ASSERT_EQ(MarinerStore().AddHeader(h), IMarinerStore::AddResult::Added);
        for (MarinerObjectPoint& p : points) {
            p.id = h.id;
            ASSERT_TRUE(ObjectStore().WritePoint(p));
        }
    }
    std::size_t Stored(std::uint16_t type) { return StoreObjectReader(ObjectStore()).HeadersOfType(type).size(); }
};

TEST_F(DataPageInTest, AListFileBringsItsRouteTrackAndSymbol) {
    const fs::path list = folder.Path() / "Data" / "passage.lst";
    std::ofstream(list) << "$PZNQR,0,0,Passage east\n"
                           "$PZNQP,8,3830.000,N,07630.000,W,20,30,120\n"
                           "$PZNQP,9,3830.000,N,07630.000,W,20,0,0,0,L,N,0\n"
                           "$PZNQP,9,3835.000,N,07625.000,W,20,0,0,0,L,N,0\n"
                           "$PZNQT,12.5,2,150603 1030 Morning run\n"
                           "$PZNQP,2,3831.000,N,07631.000,W,25.5\n"
                           "$PZNQP,0,3832.000,N,07632.000,W,30\n"
                           "$PZNQS,5,1,3833.000,N,07633.000,W,010203 0405 BUOY\n";
    for (const int row : {kRoutes, kTracks, kSymbols}) Tick(row);
    ReadIn(list);

    EXPECT_EQ(ClosingText(), "Read 1 track, 1 route and 1 symbol.");
    StoreObjectReader reader(ObjectStore());
    const std::vector<MarinerObjectHeader> routes = reader.HeadersOfType(kObjectRoute);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(HeaderName(routes[0]), "Passage east");
    const std::vector<MarinerObjectPoint> waypoints = reader.PointsOf(routes[0].id);
    ASSERT_EQ(waypoints.size(), 2u);
    const std::vector<MarinerObjectHeader> tracks = reader.HeadersOfType(kObjectTrack);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(reader.PointsOf(tracks[0].id).size(), 2u);
    EXPECT_TRUE(StoredAt(kObjectSymbol, 38.0 + 33.0 / 60.0, -(76.0 + 33.0 / 60.0)));
}

// A list file whose sentences do not all start their lines: each is read wherever it
// stands, and a line that holds none is counted in the closing box.
TEST_F(DataPageInTest, AListFileSentenceIsReadWhereverItStandsInItsLine) {
    const fs::path list = folder.Path() / "Data" / "marks.lst";
    std::ofstream(list) << "$PZNQS,5,1,3833.000,N,07633.000,W,BUOY A\n"
                           "   $PZNQS,5,1,3834.000,N,07634.000,W,BUOY B\n"
                           "12:00:01 $PZNQS,5,1,3835.000,N,07635.000,W,BUOY C\n"
                           "this line holds no sentence\n"
                           "\n";
    Tick(kSymbols);
    ReadIn(list);
    EXPECT_EQ(ClosingText(), "Read 3 symbols. 1 item of the file could not be read or stored.");
    for (const double minutes : {33.0, 34.0, 35.0}) {
        EXPECT_TRUE(StoredAt(kObjectSymbol, 38.0 + minutes / 60.0, -(76.0 + minutes / 60.0))) << minutes;
    }
}

// A list file read again after its route was changed: the route's newer version replaces
// the stored one, and the closing box says so in a sentence.
TEST_F(DataPageInTest, ANewerVersionOfAStoredRouteReplacesItAndTheBoxSaysSo) {
    const fs::path list = folder.Path() / "Data" / "passage.lst";
    const auto Write = [&](const char* secondWaypoint, int day) {
        std::ofstream(list) << "$PZNQR,0,0,Passage east\n"
                               "$PZNQP,8,3830.000,N,07630.000,W,20,30,120\n"
                               "$PZNQP,9,3830.000,N,07630.000,W,20,0,0,0,L,N,0\n"
                            << secondWaypoint;
        fs::last_write_time(list, fs::file_time_type::clock::now() - std::chrono::hours(24 * (10 - day)));
    };
    Write("$PZNQP,9,3835.000,N,07625.000,W,20,0,0,0,L,N,0\n", 1);
    Tick(kRoutes);
    ReadIn(list);
    EXPECT_EQ(ClosingText(), "Read 1 route.");
    Write("$PZNQP,9,3836.000,N,07624.000,W,20,0,0,0,L,N,0\n", 2);
    ReadIn(list);
    EXPECT_EQ(ClosingText(), "Read 1 route. 1 stored object was replaced by its version read now.");
    StoreObjectReader reader(ObjectStore());
    const std::vector<MarinerObjectHeader> routes = reader.HeadersOfType(kObjectRoute);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(HeaderName(routes[0]), "Passage east");
    const std::vector<MarinerObjectPoint> waypoints = reader.PointsOf(routes[0].id);
    ASSERT_EQ(waypoints.size(), 2u);
    // 38 36' N, the newer version's (the older one's lay a minute, 10 000 units, south).
    EXPECT_NEAR(waypoints[1].lat, 38 * 600000 + 36 * 10000, 100) << "the second waypoint of the newer version";
}

TEST_F(DataPageInTest, ABackupReadTwiceSaysWhyNothingWasTaken) {
    MarinerObjectHeader h{};
    h.type = kObjectSymbol;
    h.id = ObjectStore().AllocateObjectId(kObjectSymbol);
    h.startLat = 23100000;
    h.startLon = -45900000;
    h.time = 1700000000;
    h.colour = 1;
    std::strcpy(h.name, "buoy");
    ASSERT_EQ(MarinerStore().AddHeader(h), IMarinerStore::AddResult::Added);
    MarinerDataTransfer out;
    out.file = folder.Path() / "Data" / "backup.zip";
    out.exportData = true;
    out.symbols = true;
    ASSERT_TRUE(VoyageRecords().BackupRestoreMarinerData(out));
    ObjectStore().DeleteObject(kObjectSymbol, h.id);

    Tick(kSymbols);
    ReadInToTheEnd(out.file);
    EXPECT_EQ(ClosingText(), "Read 1 symbol.");
    const std::vector<MarinerObjectHeader> first = StoreObjectReader(ObjectStore()).HeadersOfType(kObjectSymbol);
    ASSERT_EQ(first.size(), 1u);
    ReadInToTheEnd(out.file);
    EXPECT_EQ(ClosingText(), "Nothing was read. 1 object was stored already.");
    // The store as the first read left it: the one symbol, not a second copy of it.
    const std::vector<MarinerObjectHeader> second = StoreObjectReader(ObjectStore()).HeadersOfType(kObjectSymbol);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(+second[0].id, +first[0].id);
    EXPECT_EQ(HeaderName(second[0]), "buoy");
    EXPECT_TRUE(StoredAt(kObjectSymbol, h.startLat / 600000.0, h.startLon / 600000.0));
}

// A backup of 60 000 track points read in: the archive is unpacked off the GUI thread (the
// click returns with nothing read yet, the button at "In 0 %"), then the restore goes in
// pieces with the event loop turning between them, the Execute button shows how far the
// restore is at each (several captions seen) and comes back when it has ended, and every
// track is stored whole. How long the display stands still at most, from the click through
// the unpack to the restore's end, is a measure of the machine as much as of the program:
// it is recorded with the test (the watchdog's longest gap and what ran in it), not
// judged here.
TEST_F(DataPageInTest, ALargeBackupIsReadInWhileTheDisplayTicks) {
    const fs::path archive = folder.Path() / "Data" / "weeks.zip";
    ASSERT_NO_FATAL_FAILURE(WriteTrackArchive(archive, 6, 10000));
    Tick(kTracks);
    auto* execute = FindControl<QPushButton>(form.get(), "btnDataExecute");
    ASSERT_NE(execute, nullptr);
    const QString caption = execute->text();
    std::set<QString> captions;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] { captions.insert(execute->text()); });
    watch.start();
    platform::GuiWatchdog::Instance().ResetReadings();
    const int before = Closings();
    ReadIn(archive);
    ASSERT_FALSE(HasFatalFailure());
    // The click has returned: the unpack runs on its worker, nothing is in the store yet.
    EXPECT_EQ(execute->text(), QStringLiteral("In 0 %"));
    EXPECT_FALSE(execute->isEnabled());
    EXPECT_TRUE(StoreObjectReader(ObjectStore()).HeadersOfType(kObjectTrack).empty());
    EXPECT_TRUE(BackupRestoreRunning());
    ASSERT_TRUE(WaitFor([&] { return Closings() > before; })) << "the copy did not end";
    watch.stop();
    RecordProperty("longest_gap_ms", static_cast<int>(platform::GuiWatchdog::Instance().LongestGapMs()));
    RecordProperty("longest_gap_activity", platform::GuiWatchdog::Instance().LongestGapActivity());
    EXPECT_EQ(ClosingText(), "Read 6 tracks.");
    EXPECT_EQ(WholeTracks(ObjectStore(), 10000), 6);
    // Each caption was seen between two pieces of the restore, as the event loop turned.
    EXPECT_GE(std::count_if(captions.begin(), captions.end(),
                            [](const QString& c) { return c.startsWith("In ") && c.endsWith(" %"); }),
              3)
        << "the restore did not go in pieces with the progress shown between them";
    EXPECT_EQ(execute->text(), caption);
    EXPECT_TRUE(execute->isEnabled());
}

// An archive that is not one of ours is refused by the unpack on its worker: the box says
// so, the copy closes, nothing is stored and the Execute button is back.
TEST_F(DataPageInTest, AnArchiveNotOursIsRefusedWithItsBox) {
    const fs::path archive = folder.Path() / "Data" / "other.zip";
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char kText[] = "not a backup";
    zip_source_t* source = zip_source_buffer(zip, kText, sizeof kText, 0);
    ASSERT_GE(zip_file_add(zip, "evil.dat", source, 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
    Tick(kTracks);
    ReadInToTheEnd(archive);
    const auto refusal =
        std::find_if(boxes.boxes.begin(), boxes.boxes.end(), [](const auto& b) { return b.caption == "ZAVIVUV.DAT"; });
    ASSERT_NE(refusal, boxes.boxes.end());
    EXPECT_EQ(refusal->text, "Error un-zip !");
    EXPECT_EQ(ClosingText(), "Nothing was read. 1 item of the file could not be read or stored.");
    EXPECT_TRUE(StoreObjectReader(ObjectStore()).HeadersOfType(kObjectTrack).empty());
    auto* execute = FindControl<QPushButton>(form.get(), "btnDataExecute");
    EXPECT_TRUE(execute->isEnabled());
    EXPECT_FALSE(BackupRestoreRunning());
}

// Out to a file that exists: the navigator is asked once whether it is to be replaced,
// by the program in the language chosen (not by the file dialog first), and a copy that
// ran leaves the pointer on the chart, 60 px right of and 55 below its centre.
TEST_F(DataPageInTest, OutToAnExistingArchiveAsksOnceInTheChosenLanguage) {
    ASSERT_NO_FATAL_FAILURE(ChooseNorwegian());
    const QPoint centre = form->MapBox->rect().center();
    ASSERT_NO_FATAL_FAILURE(StoreAtPixels(kObjectRoute, "Utseiling", {centre, centre + QPoint(40, 30)}));
    const fs::path archive = folder.Path() / "Data" / "ruter.zip";
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "the archive exists" : "a new archive");
        boxes.boxes.clear();
        QCursor::setPos(form->MapBox->mapToGlobal(QPoint(5, 5)));
        ClickSeen(FindControl<QRadioButton>(form.get(), "rbDataOut"));
        auto* area = FindControl<QCheckBox>(form.get(), "ckDataArea");
        if (area->isChecked()) ClickSeen(area);  // the whole store
        ASSERT_FALSE(area->isChecked());
        Tick(kRoutes);
        ASSERT_NO_FATAL_FAILURE(ExecuteWithFile(nullptr, archive));
        std::vector<std::string> expected;
        if (exists) expected.push_back(archive.string());  // the question, captioned by the file as it stands
        expected.push_back("Transferred");
        EXPECT_EQ(Captions(), expected);
        if (exists) EXPECT_EQ(boxes.boxes.front().text, NorwegianAuxText("3"));
        EXPECT_TRUE(fs::exists(archive));
        EXPECT_EQ(QCursor::pos(), form->MapBox->mapToGlobal(centre + QPoint(60, 55)));
    }
}

// An archive whose data file holds a record of no known kind: "Check file !" says so in
// the language chosen, and nothing is stored.
TEST_F(DataPageInTest, AFileOfUnknownRecordsSaysCheckFileInTheChosenLanguage) {
    ASSERT_NO_FATAL_FAILURE(ChooseNorwegian());
    const fs::path archive = folder.Path() / "Data" / "ukjent.zip";
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char kHeader[64] = {};  // a header of type 0
    zip_source_t* source = zip_source_buffer(zip, kHeader, sizeof kHeader, 0);
    ASSERT_GE(zip_file_add(zip, kBackupDataName, source, 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
    Tick(kTracks);
    ASSERT_NO_FATAL_FAILURE(ReadInToTheEnd(archive));
    const auto check =
        std::find_if(boxes.boxes.begin(), boxes.boxes.end(), [](const auto& b) { return b.caption == "Check file !"; });
    ASSERT_NE(check, boxes.boxes.end());
    EXPECT_EQ(check->text, NorwegianAuxText("5"));
    EXPECT_EQ(Stored(kObjectTrack), 0u);
}

// The Delete of an area as the officer met it: a corner clicked, the pick cancelled with
// Execute, a new Delete asked for and one click on the chart. That click is the new
// pick's first corner, not the end of an area from the cancelled corner: nothing is
// deleted until the second click, and then what lies between the two new corners.
TEST_F(DataPageInTest, ACancelledAreaPickForgetsItsFirstCorner) {
    const QPoint c = form->MapBox->rect().center();
    ASSERT_NO_FATAL_FAILURE(StoreAtPixels(kObjectTrack, "spor", {c, c + QPoint(10, 5), c + QPoint(20, 10)}));
    ASSERT_NO_FATAL_FAILURE(StoreAtPixels(kObjectRoute, "rute", {c + QPoint(-20, 10), c + QPoint(15, -15)}));
    ASSERT_EQ(Stored(kObjectTrack), 1u);
    ASSERT_EQ(Stored(kObjectRoute), 1u);
    auto* execute = FindControl<QPushButton>(form.get(), "btnDataExecute");
    const auto askForDelete = [&] {
        ClickSeen(FindControl<QRadioButton>(form.get(), "rbDelete"));
        Tick(kRoutes);
        Tick(kTracks);
        ClickSeen(execute);  // "Area": answered Yes
    };
    const auto clickChart = [&](QPoint at) {
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, at));
        form->iTimers1Timer1();
    };

    ASSERT_NO_FATAL_FAILURE(askForDelete());
    ASSERT_NO_FATAL_FAILURE(clickChart(c - QPoint(150, 120)));
    ClickSeen(execute);  // cancels the pick
    ASSERT_TRUE(FindControl<QRadioButton>(form.get(), "rbDataIn")->isChecked());

    ASSERT_NO_FATAL_FAILURE(askForDelete());
    ASSERT_NO_FATAL_FAILURE(clickChart(c + QPoint(100, 80)));
    EXPECT_EQ(Stored(kObjectTrack), 1u) << "deleted over an area nobody chose";
    EXPECT_EQ(Stored(kObjectRoute), 1u) << "deleted over an area nobody chose";
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Area", "Area"}));

    ASSERT_NO_FATAL_FAILURE(clickChart(c - QPoint(60, 50)));
    EXPECT_EQ(Stored(kObjectTrack), 0u);
    EXPECT_EQ(Stored(kObjectRoute), 0u);
}

// After an area was deleted by its two corners, the function the officer clicks next is
// the one that holds: "Out" asks where to write and writes the archive.
TEST_F(DataPageInTest, OutChosenAfterAnAreaDeleteStaysOut) {
    const QPoint c = form->MapBox->rect().center();
    ASSERT_NO_FATAL_FAILURE(StoreAtPixels(kObjectRoute, "rute", {c + QPoint(-20, 10), c + QPoint(15, -15)}));
    ASSERT_NO_FATAL_FAILURE(StoreAtPixels(kObjectRoute, "utenfor", {c + QPoint(130, 100), c + QPoint(140, 110)}));
    ClickSeen(FindControl<QRadioButton>(form.get(), "rbDelete"));
    Tick(kRoutes);
    Tick(kTracks);
    ClickSeen(FindControl<QPushButton>(form.get(), "btnDataExecute"));  // "Area": answered Yes
    for (const QPoint corner : {c - QPoint(60, 50), c + QPoint(60, 50)}) {
        ASSERT_TRUE(testsupport::ClickVisibleAt(form->MapBox, corner));
        form->iTimers1Timer1();
    }
    ASSERT_EQ(Stored(kObjectRoute), 1u) << "the area's route was not deleted";

    auto* out = FindControl<QRadioButton>(form.get(), "rbDataOut");
    ClickSeen(out);
    EXPECT_TRUE(out->isChecked());
    EXPECT_FALSE(FindControl<QRadioButton>(form.get(), "rbDataIn")->isChecked());
    auto* area = FindControl<QCheckBox>(form.get(), "ckDataArea");
    if (area->isChecked()) ClickSeen(area);  // the whole store
    Tick(kRoutes);
    const fs::path archive = folder.Path() / "Data" / "out1.zip";
    ASSERT_NO_FATAL_FAILURE(ExecuteWithFile(nullptr, archive));
    EXPECT_TRUE(fs::exists(archive)) << "no archive written";
    EXPECT_TRUE(out->isChecked());
}

// The area of a Delete dragged out on the chart, as the question says it may be: pressed
// at one corner and let go at the other, what lies between is deleted, and nothing else.
TEST_F(DataPageInTest, AnAreaDraggedOutIsTheAreaOfTheCopy) {
    const QPoint c = form->MapBox->rect().center();
    ASSERT_NO_FATAL_FAILURE(StoreAtPixels(kObjectRoute, "inne", {c + QPoint(-20, 10), c + QPoint(15, -15)}));
    ASSERT_NO_FATAL_FAILURE(StoreAtPixels(kObjectRoute, "ute", {c + QPoint(130, 100), c + QPoint(140, 110)}));
    ClickSeen(FindControl<QRadioButton>(form.get(), "rbDelete"));
    Tick(kRoutes);
    ClickSeen(FindControl<QPushButton>(form.get(), "btnDataExecute"));
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().caption, "Area");
    EXPECT_NE(boxes.boxes.back().text.find("Drag"), std::string::npos) << boxes.boxes.back().text;
    EXPECT_NE(boxes.boxes.back().text.find("click two"), std::string::npos) << boxes.boxes.back().text;

    const QPoint from = c - QPoint(60, 50);
    const QPoint to = c + QPoint(60, 50);
    ASSERT_EQ(QApplication::widgetAt(form->MapBox->mapToGlobal(from)), form->MapBox);
    QTest::mousePress(form->MapBox, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + (to - from) * step / 4),
                         QPointF(form->MapBox->mapToGlobal(from + (to - from) * step / 4)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form->MapBox, &move);
        form->iTimers1Timer1();
    }
    QTest::mouseRelease(form->MapBox, Qt::LeftButton, Qt::NoModifier, to);
    form->iTimers1Timer1();
    StoreObjectReader reader(ObjectStore());
    const std::vector<MarinerObjectHeader> left = reader.HeadersOfType(kObjectRoute);
    ASSERT_EQ(left.size(), 1u) << "the dragged area deleted nothing, or more than it held";
    EXPECT_EQ(HeaderName(left[0]), "ute");
}

}  // namespace
