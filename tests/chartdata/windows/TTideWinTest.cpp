// The tide window over a chart manager with the harmonics of xtide-data, a fake host
// with a fixed clock, and a "Professional+" database holding the tide data set 183.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdata/windows/TTideWin.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/tide/TideCalculator.h"
#include "platform/tide/TideStationExport.h"
#include "platform/tide/TideTime.h"
#include "platform/widgets/StreamDiagram.h"
#include "platform/widgets/TidalDiagram.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "tests/support/TempProgramFolder.h"

namespace {

// Creates the QApplication once per process and never deletes it. The arguments are static because
// Qt goes on referring to them after this function returns.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "chartdata_windows_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

// OLE date of a UTC date and time.
double Ole(int year, int month, int day, int hour, int minute) {
    // Whole days since 30 December 1899 plus the part of the day in minutes: 10 March 2024 at
    // 23:30 gives 45361 + 1410 / 1440, about 45361.979.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(year, month, day))) + (hour * 60 + minute) / 1440.0;
}

// Overrides just the calls these tests observe or control; the interface has its own versions of
// the others, or this class could not be created.
class FakeHost : public IChartWindowHost {
public:
    MapManager* Manager() const override { return manager; }
    double DisplayDateUtc() const override { return utc; }
    void ReleaseButton(const char* name) override { released.emplace_back(name); }
    void SetButtonCaption(const char* name, const std::string& caption) override { captions[name] = caption; }
    void ArrangeFloatingPanels() override { ++arranged; }

    MapManager* manager = nullptr;
    // The fixed clock, in UTC as an OLE date. Tests set it before they show a station and move it
    // on to let time pass.
    double utc = 0.0;
    std::vector<std::string> released;
    // Holds the last caption given to each button, since a later one replaces the earlier.
    std::map<std::string, std::string> captions;
    int arranged = 0;
};

// A station object as the chart gives it: class, name and time offset (attribute 54017).
TMapGeoObject StationObject(std::uint16_t classCode, const std::string& name, const char* offset) {
    // The object lives inside the dataset, and the returned value shares ownership of that
    // dataset, so its object pointer stays valid for as long as a copy of the value exists.
    auto dataset = std::make_shared<chartengine::Dataset>();
    chartengine::ChartObject object;
    object.id = 1;
    object.classCode = classCode;
    object.primitive = chartengine::Primitive::Point;
    object.attributes.push_back({tide::kObjectNameAttribute, name});
    // A null offset leaves the attribute out altogether, which is a different case from an offset
    // of "0".
    if (offset != nullptr) object.attributes.push_back({tide::kStationTimeOffsetAttribute, offset});
    dataset->objects.push_back(object);
    TMapGeoObject geo;
    geo.dataset = dataset;
    // Taken only after push_back, which copies the object into the vector and may move the
    // vector's storage.
    geo.object = &dataset->objects.front();
    return geo;
}

// SetUp prepares only the folder, the files and the host. Each test then calls OpenManager,
// because the state of data set 183 has to be written before the manager opens the database.
class TTideWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // A skip in SetUp leaves out the test body, but TearDown still runs. That is why TearDown
        // has to cope with a folder, manager and window that were never made.
        if (tide::TideDatabase::FindDefaultFile().empty()) GTEST_SKIP() << "xtide-data is not installed";
        platform::SetTraceToStderr(false);
        folder_ = std::make_unique<testsupport::TempProgramFolder>("zavivu-tidewin");
        std::string error;
        const auto charts = chartengine::ChartsFolder();
        ASSERT_TRUE(chartengine::BuildDemoChart(charts / "Demo.db", &error)) << error;
        std::filesystem::copy_file(charts / "Demo.db", charts / "Professional+.db");
        auto host = std::make_unique<FakeHost>();
        // Kept as a plain pointer because the next line gives the host away; it serves the tests
        // until TearDown replaces the host.
        host_ = host.get();
        SetChartWindowHost(std::move(host));
    }
    void TearDown() override {
        // The order matters: the window goes while its host and manager still exist, then the host
        // that points to the manager, then the manager. The cache is purged before the folder with
        // the database files goes.
        window_.reset();
        SetChartWindowHost(nullptr);
        // There is no manager when the test was skipped or failed before OpenManager.
        if (manager_) manager_->UnInit();
        manager_.reset();
        chartengine::ChartStore::PurgeCache();
        folder_.reset();
        platform::SetTraceToStderr(true);
    }

    // The manager on "Professional+", whose tide data set 183 is on or off.
    void OpenManager(bool tideSetOn) {
        {
            // The block ends the store's life before the manager opens the same file.
            chartengine::ChartStore store;
            ASSERT_TRUE(store.Open(chartengine::ChartsFolder() / "Professional+.db", false));
            ASSERT_TRUE(store.PutSupplementary({tide::kTideSupplementaryDataSet, "Tide information", tideSetOn}));
        }
        manager_ = std::make_unique<MapManager>();
        ASSERT_TRUE(manager_->Init("Professional+"));
        // Station and the window's calculations need the harmonics, so a manager without them ends
        // the preparation here.
        ASSERT_TRUE(manager_->TideHarmonics());
        // The host gets the new manager before the window is built, so the window never meets the
        // one from an earlier call.
        host_->manager = manager_.get();
        window_ = std::make_unique<TTideWin>();
    }

    // Reads the state back through the manager, for Professional+ only. A missing set is reported
    // as a failure, so that it cannot pass for a set that is off.
    bool TideSetOn() {
        std::vector<TMapSupplementaryData> sets;
        manager_->GetSupplementaryData("Professional+", &sets);
        for (const auto& s : sets)
            if (s.number == 183) return s.on;
        // The ASSERT macros cannot be used in a method that returns a value, so the failure is
        // added by hand and false is returned.
        ADD_FAILURE() << "no data set 183";
        return false;
    }
    std::string IniValue() {
        // The default "missing" tells a set that was never recorded from one recorded as "0".
        return platform::IniFile(platform::ProgramFolder() / "Supplementary.ini")
            .ReadString("Professional+", "183", "missing");
    }

    // The first reference station of a kind in the harmonics file.
    const tide::TideStation& Station(tide::StationKind kind) {
        // Returns a reference into the manager's own list, so it is valid only as long as that
        // manager. Stations without constants are passed over, because the tests need one whose
        // tide can be calculated.
        for (const tide::TideStation& s : manager_->TideHarmonics()->Stations())
            if (s.kind == kind && s.reference && !s.constants.empty()) return s;
        // There is no station to refer to here, so the search ends in an exception, which
        // GoogleTest reports as a failure of the test.
        throw std::runtime_error("no station of that kind");
    }

    std::unique_ptr<testsupport::TempProgramFolder> folder_;
    FakeHost* host_ = nullptr;
    std::unique_ptr<MapManager> manager_;
    std::unique_ptr<TTideWin> window_;
};

TEST_F(TTideWinTest, TimeBaseSwitchNearMidnightMovesBothPickers) {
    OpenManager(true);
    const std::string name = Station(tide::StationKind::Tide).name;
    struct Case {
        const char* what;
        // The sign runs against intuition: local time is GMT minus the offset. With "-1", 23:30
        // GMT becomes 00:30 on the 11th, a time of day of 0.5; with "1", 00:30 GMT becomes 23:30
        // on the 9th, which is 23.5.
        const char* offset;  // added to local time gives GMT
        int utcHour, utcMinute;
        QDate gmtDay, localDay;
        double localTime;
    } cases[] = {
        {"station 1 h ahead at 23:30 UTC", "-1", 23, 30, QDate(2024, 3, 10), QDate(2024, 3, 11), 0.5},
        {"station 1 h behind at 00:30 UTC", "1", 0, 30, QDate(2024, 3, 10), QDate(2024, 3, 9), 23.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hiding makes each case a new show of the station.
        window_->hide();
        host_->utc = Ole(2024, 3, 10, c.utcHour, c.utcMinute);
        window_->ShowTideInfo(StationObject(tide::kTideStationClass, name, c.offset));
        ASSERT_TRUE(window_->isVisible());
        // The window starts in GMT here, so the pickers have the UTC day before the switch. The
        // second case relies on the first having gone back to GMT.
        EXPECT_EQ(window_->m_dtpDate->date(), c.gmtDay);
        EXPECT_TRUE(window_->windowTitle().endsWith(QStringLiteral("(GMT)")));

        window_->m_rbTimeLocal->click();
        EXPECT_FALSE(window_->GmtMode());
        EXPECT_EQ(window_->m_dtpDate->date(), c.localDay);
        EXPECT_EQ(window_->m_dtpDate2->date(), c.localDay);
        EXPECT_DOUBLE_EQ(window_->TimeOfDay(), c.localTime);
        // Each page has its own pair of buttons, and the pair on the page that was not clicked has
        // to follow.
        EXPECT_TRUE(window_->m_rbTimeLocal2->isChecked());
        EXPECT_FALSE(window_->windowTitle().endsWith(QStringLiteral("(GMT)")));

        // Back to GMT from the stream page's button: both pages follow.
        window_->m_rbTimeGMT2->click();
        EXPECT_TRUE(window_->GmtMode());
        EXPECT_TRUE(window_->m_rbTimeGMT->isChecked());
        EXPECT_EQ(window_->m_dtpDate->date(), c.gmtDay);
        EXPECT_EQ(window_->m_dtpDate2->date(), c.gmtDay);
    }
}

TEST_F(TTideWinTest, PickersFollowMidnightOnlyOnTheDayOfTheLastMoment) {
    OpenManager(true);
    const std::string name = Station(tide::StationKind::Tide).name;
    struct Case {
        const char* what;
        int daysForward;  // the navigator's arrow clicks before midnight
        QDate after;
    } cases[] = {{"today follows the clock", 0, QDate(2024, 3, 11)}, {"another day stays", 2, QDate(2024, 3, 12)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_->hide();
        // Two minutes before midnight, with an offset of "0" so that local time and GMT share the
        // same day.
        host_->utc = Ole(2024, 3, 10, 23, 58);
        window_->ShowTideInfo(StationObject(tide::kTideStationClass, name, "0"));
        ASSERT_TRUE(window_->isVisible());
        // Two clicks take the pickers from the 10th to the 12th, away from the day of the last
        // moment shown.
        for (int i = 0; i < c.daysForward; ++i) window_->m_btnNextDate->click();
        host_->utc = Ole(2024, 3, 11, 0, 1);
        // Called directly after the clock has moved three minutes on, so the test does not have to
        // wait for a timer. A picker still on the 10th moves to the 11th, and one on the 12th
        // stays.
        window_->UpdateTides();
        EXPECT_EQ(window_->m_dtpDate->date(), c.after);
        EXPECT_EQ(window_->m_dtpDate2->date(), c.after);
        EXPECT_EQ(window_->ChosenDate(), c.after);
        // The current time follows the clock in both cases, even when the pickers stay on another
        // day.
        EXPECT_EQ(window_->m_pnlCurTime->text(), QStringLiteral("00:01"));
    }
}

TEST_F(TTideWinTest, TideDataSetIsSwitchedBackOnlyWhenItWasOff) {
    struct Case {
        const char* what;
        bool onBefore;
        const char* iniAfter;
    } cases[] = {{"off before", false, "0"}, {"on before", true, "missing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed for each case, so that "missing" at the end proves that this case wrote nothing.
        std::filesystem::remove(platform::ProgramFolder() / "Supplementary.ini");
        OpenManager(c.onBefore);
        host_->utc = Ole(2024, 6, 1, 12, 0);
        window_->ShowTideInfo(StationObject(tide::kTideStationClass, Station(tide::StationKind::Tide).name, "0"));
        ASSERT_TRUE(window_->isVisible());
        // The set is on while the window is shown in both cases: switched on by the window in the
        // first, already on in the second.
        EXPECT_TRUE(TideSetOn());
        window_->m_btnClose->click();
        EXPECT_FALSE(window_->isVisible());
        EXPECT_EQ(TideSetOn(), c.onBefore);
        // When the set was off, closing leaves "0" in the file. When it was on, nothing was
        // switched, so no entry appears.
        EXPECT_EQ(IniValue(), c.iniAfter);
        ASSERT_FALSE(host_->released.empty());
        EXPECT_EQ(host_->released.back(), "btnTide");
        EXPECT_EQ(host_->captions["btn3DTide"], "Nearest station");
        // The window goes before its manager is closed, since the next case's OpenManager replaces
        // both.
        window_.reset();
        manager_->UnInit();
    }
}

// The exit closes a shown window, so the data set it switched on goes off again and
// Supplementary.ini keeps the navigator's choice.
TEST_F(TTideWinTest, ExitSwitchesTheTideDataSetBack) {
    OpenManager(false);
    platform::IniFile ini(platform::ProgramFolder() / "Supplementary.ini");
    // Records the navigator's choice of "off" beforehand, so the test can see it overwritten and
    // then put back.
    ini.WriteString("Professional+", "183", "0");
    ini.Save();
    host_->utc = Ole(2024, 6, 1, 12, 0);
    window_->ShowTideInfo(StationObject(tide::kTideStationClass, Station(tide::StationKind::Tide).name, "0"));
    ASSERT_TRUE(window_->isVisible());
    // Showing the station has replaced the recorded choice, which makes the "0" after the exit a
    // real restoration.
    EXPECT_EQ(IniValue(), "1");
    window_->ReleaseForExit();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(TideSetOn());
    EXPECT_EQ(IniValue(), "0");
    // A second call must not switch or record anything again, as the window is already hidden and
    // the set already back.
    window_->ReleaseForExit();  // nothing more to do
    EXPECT_EQ(IniValue(), "0");
}

// The product that holds the tide data set is found again at each show: after the first
// product was removed, hiding switches the second product's set back too.
TEST_F(TTideWinTest, TideDataSetOfTheProductFoundAtThisShowIsSwitchedBack) {
    const auto charts = chartengine::ChartsFolder();
    // A second product with its own tide data set, also off. It is prepared before the manager
    // starts and added after Professional+.
    std::filesystem::copy_file(charts / "Demo.db", charts / "KovireRENC.db");
    {
        chartengine::ChartStore store;
        ASSERT_TRUE(store.Open(charts / "KovireRENC.db", false));
        ASSERT_TRUE(store.PutSupplementary({tide::kTideSupplementaryDataSet, "Tide information", false}));
    }
    OpenManager(false);
    ASSERT_TRUE(manager_->AddBase("KovireRENC"));
    host_->utc = Ole(2024, 6, 1, 12, 0);
    // The object carries its own copy of the station's name and no reference to a product, so it
    // can be shown again after the removal.
    const TMapGeoObject station = StationObject(tide::kTideStationClass, Station(tide::StationKind::Tide).name, "0");
    window_->ShowTideInfo(station);
    ASSERT_TRUE(window_->isVisible());
    EXPECT_FALSE(TideSetOn());  // the first product's set was switched on, not this one
    window_->hide();

    // Removed while the window is hidden, so the next show has to search again and can find only
    // Professional+.
    ASSERT_TRUE(manager_->RemoveBase("KovireRENC"));
    window_->ShowTideInfo(station);
    ASSERT_TRUE(window_->isVisible());
    EXPECT_TRUE(TideSetOn());
    window_->hide();
    // Had the window remembered the product of the first show, this set would have stayed on after
    // hiding.
    EXPECT_FALSE(TideSetOn());
    EXPECT_EQ(IniValue(), "0");
}

TEST_F(TTideWinTest, MouseOverDiagramHighlightsAndLabelsRestore) {
    OpenManager(true);
    host_->utc = Ole(2024, 6, 1, 12, 0);
    window_->ShowTideInfo(StationObject(tide::kTideStationClass, Station(tide::StationKind::Tide).name, "0"));
    ASSERT_TRUE(window_->isVisible());
    // Must differ from the normal text colour, or the checks below could not tell the two states
    // apart; the ASSERT_NE makes sure of that.
    const QColor highlight(12, 200, 34);
    window_->SetAppearance(Qt::gray, Qt::lightGray, highlight, Qt::blue, Qt::green, Qt::red, Qt::black, Qt::white);
    // Kept to compare with at the end: leaving the diagram has to bring back the very same text.
    const QString currentHeight = window_->m_pnlCurTide->text();
    ASSERT_TRUE(currentHeight.endsWith(QStringLiteral(" m.")));
    const QColor normal = window_->palette().color(QPalette::WindowText);
    ASSERT_NE(normal, highlight);

    // Delivers a mouse move straight to the widget without moving the real pointer. sendEvent
    // returns after the event has been handled, so the results can be checked at once.
    const auto moveOver = [](QWidget* w, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    };
    // Early morning on the curve: another time than the moment shown.
    moveOver(window_->m_axTide, QPoint(60, 100));
    EXPECT_FALSE(window_->ReadoutsCurrent());
    EXPECT_EQ(window_->m_pnlCurTide->palette().color(QPalette::WindowText), highlight);
    // The read-outs of the stream page change colour too, although the mouse is over the tide
    // diagram.
    EXPECT_EQ(window_->m_pnlStreamSpeed->palette().color(QPalette::WindowText), highlight);
    EXPECT_NE(window_->m_pnlCurTime->text(), QStringLiteral("12:00"));

    // Moving onto a label counts as leaving the diagram: the read-outs return to the 12:00 moment
    // and the normal colour.
    moveOver(window_->m_lblTide, QPoint(5, 5));
    EXPECT_TRUE(window_->ReadoutsCurrent());
    EXPECT_EQ(window_->m_pnlCurTide->palette().color(QPalette::WindowText), normal);
    EXPECT_EQ(window_->m_pnlCurTime->text(), QStringLiteral("12:00"));
    EXPECT_EQ(window_->m_pnlCurTide->text(), currentHeight);
}

TEST(NextHighLowWater, OnlyEntriesAtOrAfterTheMomentCount) {
    using W = tide::HighLowWater;
    // Three high and three low waters in order of time, the last two on the next day. The flag at
    // the end of each entry is true for high water.
    const std::vector<W> day = {{2024, 6, 1, 3.0, 1.5, true},  {2024, 6, 1, 9.25, 0.2, false},
                                {2024, 6, 1, 15.5, 1.6, true}, {2024, 6, 1, 21.75, 0.1, false},
                                {2024, 6, 2, 4.0, 1.4, true},  {2024, 6, 2, 10.0, 0.3, false}};
    const auto now = [](int d, double hours) { return Ole(2024, 6, d, 0, 0) + hours / 24.0; };
    struct Case {
        const char* what;
        double nowDays;
        // Shortens the list for a case: with 5 entries the low water at 10:00 on the 2nd is cut
        // off, so at 22:00 on the 1st no low remains ahead.
        std::size_t entries;  // the first n of the list
        int high, low;        // index of the answer, -1 none
    } cases[] = {
        {"morning", now(1, 8.0), 6, 2, 1},
        {"an entry at the moment counts", now(1, 15.5), 6, 2, 3},
        {"late evening reaches the next day", now(1, 23.0), 6, 4, 5},
        {"none ahead", now(2, 12.0), 6, -1, -1},
        {"no low ahead, a high ahead", now(1, 22.0), 5, 4, -1},
        {"empty list", now(1, 0.0), 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NextHighLowWater next = FindNextHighLowWater(std::span(day).first(c.entries), c.nowDays);
        // The result points into the list it was given, so addresses are compared, which tells
        // entries apart better than their values would. Null means that nothing of that kind lies
        // ahead.
        EXPECT_EQ(next.high, c.high < 0 ? nullptr : &day[static_cast<std::size_t>(c.high)]);
        EXPECT_EQ(next.low, c.low < 0 ? nullptr : &day[static_cast<std::size_t>(c.low)]);
    }
}

// A real station at a fixed moment: the read-outs are the calculator's own answers.
TEST_F(TTideWinTest, RealStationShowsTheCalculatorsNextHighAndLowWater) {
    OpenManager(true);
    const tide::TideStation& station = Station(tide::StationKind::Tide);
    host_->utc = Ole(2024, 6, 1, 13, 20);
    window_->ShowTideInfo(StationObject(tide::kTideStationClass, station.name, "0"));
    ASSERT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->PageControl->currentWidget(), window_->TabSheetTide);
    EXPECT_EQ(window_->m_pnlCurTime->text(), QStringLiteral("13:20"));

    // A calculator of the test's own on the same harmonics supplies the expected values, so the
    // test holds no fixed heights and does not depend on one edition of the station data.
    tide::TidalHLWCalculator calculator(manager_->TideHarmonics());
    ASSERT_EQ(calculator.SetStation(&station), S_OK);
    ASSERT_EQ(calculator.SetDateTime(2024, 6, 1, 13.0 + 20.0 / 60.0), S_OK);
    double metres = 0.0;
    ASSERT_EQ(calculator.CurrentHeight(metres), S_OK);
    EXPECT_EQ(window_->m_pnlCurTide->text(), QString::asprintf("%.2f m.", metres));

    // The first high and low water after 13:20 on this day or the next.
    std::vector<tide::HighLowWater> all;
    // Two days are needed because the next high or low water after 13:20 may fall after midnight.
    // Adding day 1 before day 2 keeps the list in order of time, so the first match is the
    // earliest.
    for (int d : {1, 2}) {
        ASSERT_EQ(calculator.SetDateTime(2024, 6, d, 13.0 + 20.0 / 60.0), S_OK);
        std::vector<tide::HighLowWater> room(64);
        tide::HighLowWaterList list;
        ASSERT_EQ(calculator.HighLowWaters(room, list), S_OK);
        // The room has 64 entries, but only the first list.written of them hold results, so the
        // rest must not be copied.
        all.insert(all.end(), room.begin(), room.begin() + static_cast<std::ptrdiff_t>(list.written));
    }
    const auto first = [&](bool high) -> QString {
        for (const auto& e : all) {
            // An entry of day 2 counts whatever its hour: 02:10 is later than 13:20 on day 1,
            // though its hours are the smaller number.
            const bool later = e.day > 1 || e.hours >= 13.0 + 20.0 / 60.0;
            if (e.high == high && later) {
                // Rounded to whole minutes before it is split, so that 15.508 h gives 930 minutes
                // and shows as 15:30.
                const long minutes = std::lround(e.hours * 60.0);
                return QString::asprintf("%02ld:%02ld %.2f m.", minutes / 60, minutes % 60, e.heightMetres);
            }
        }
        return QStringLiteral("---");
    };
    EXPECT_EQ(window_->m_pnlMaxTide->text(), first(true));
    EXPECT_EQ(window_->m_pnlMinTide->text(), first(false));
    // Two read-outs of "---" would also agree with each other, so this makes sure a real high
    // water was compared.
    EXPECT_NE(window_->m_pnlMaxTide->text(), QStringLiteral("---"));
    EXPECT_FALSE(window_->m_axTide->Samples().empty());
}

TEST_F(TTideWinTest, StreamStationShowsTheStreamPage) {
    OpenManager(true);
    host_->utc = Ole(2024, 6, 1, 6, 5);
    window_->ShowTideInfo(StationObject(tide::kTidalStreamStationClass, Station(tide::StationKind::Stream).name, "0"));
    ASSERT_TRUE(window_->isVisible());
    // The object's class decides which page opens, here the stream page instead of the tide page.
    EXPECT_EQ(window_->PageControl->currentWidget(), window_->TabSheetStream);
    EXPECT_EQ(window_->m_pnlCurTime2->text(), QStringLiteral("06:05"));
    EXPECT_TRUE(window_->m_pnlStreamSpeed->text().endsWith(QStringLiteral(" kn")));
    // The diagram opens in mode 1; the click below has to change it to mode 0, which proves that
    // the button acts on the diagram.
    EXPECT_EQ(window_->m_axStream->GraphRepresentationMode(), 1);
    EXPECT_FALSE(window_->m_axStream->Samples().empty());
    // Down: speed only.
    window_->m_btnFloodEbb->setVisible(true);
    window_->m_btnFloodEbb->click();
    EXPECT_EQ(window_->m_axStream->GraphRepresentationMode(), 0);
}

TEST_F(TTideWinTest, StationsThatCannotBeShownLeaveTheWindowHidden) {
    OpenManager(true);
    host_->utc = Ole(2024, 6, 1, 12, 0);
    const std::string name = Station(tide::StationKind::Tide).name;
    struct Case {
        const char* what;
        TMapGeoObject object;
    } cases[] = {
        {"no object", TMapGeoObject{}},
        {"no time offset", StationObject(tide::kTideStationClass, name, nullptr)},
        {"offset not a number", StationObject(tide::kTideStationClass, name, "one")},
        {"not a tide class", StationObject(53364, name, "0")},
        {"unknown to the harmonics", StationObject(tide::kTideStationClass, "<b>No such station</b>", "0")},
    };
    // Each case breaks one condition and keeps the others valid, so a refusal can be traced to
    // that condition. The window is never shown in between, so it cannot be hidden merely by an
    // earlier case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window_->ShowTideInfo(c.object);
        EXPECT_FALSE(window_->isVisible());
    }
}

}  // namespace
