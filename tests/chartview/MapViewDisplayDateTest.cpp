// The display date and the date window of a view: MapView::SetDisplayDate keeps both
// dates as drawing properties and redraws; the picture and picking then leave out
// chart objects that are not in place on that day (or within the date window of the
// display settings), also when the date changes while the drawing thread draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include "MapViewTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/ObjectDates.h"
#include "platform/chartengine/S57Dictionary.h"

using namespace viewtest;
using namespace chartengine;

namespace {

// Two land squares in the demo chart's deep water: one removed at the end of January
// 2024, one laid out every winter (November to March).
constexpr std::uint32_t kRemoved = 9001, kWinter = 9002;
const geodesy::UnitPoint kRemovedAt = Deg(-20.064, -40.52);
const geodesy::UnitPoint kWinterAt = Deg(-20.048, -40.52);
const geodesy::UnitPoint kCentre = Deg(-20.056, -40.52);

bool WriteFixture(const std::filesystem::path& file) {
    Dataset ds = MakeDemoDataset();
    const std::uint16_t land = S57Dictionary::Instance().FindClass("LNDARE")->code;
    const struct {
        std::uint32_t id;
        geodesy::UnitPoint at;
        std::vector<Attribute> dates;
    } squares[] = {{kRemoved, kRemovedAt, {{kAttrDATEND, "20240131"}}},
                   {kWinter, kWinterAt, {{kAttrPERSTA, "--1101"}, {kAttrPEREND, "--0331"}}}};
    const std::int32_t half = geodesy::LatToUnits(0.003);
    for (const auto& s : squares) {
        ChartObject o;
        o.id = o.recordId = o.featureId = s.id;
        o.classCode = land;
        o.primitive = Primitive::Area;
        o.subdivision = 1;
        o.attributes = s.dates;
        o.vertices = {{s.at.lon - half, s.at.lat - half},
                      {s.at.lon + half, s.at.lat - half},
                      {s.at.lon + half, s.at.lat + half},
                      {s.at.lon - half, s.at.lat + half},
                      {s.at.lon - half, s.at.lat - half}};
        o.partStarts = {0};
        for (const geodesy::UnitPoint& p : o.vertices) o.bounds.Include(p);
        ds.objects.push_back(o);
    }
    ChartStore store;
    if (!store.Open(file, true)) return false;
    const S57Dictionary& dict = S57Dictionary::Instance();
    return store.WriteDataset(ds, {}, nullptr, [&dict](std::uint16_t c) { return dict.ValueType(c); });
}

// Local noon of a day in a zone one hour behind UTC, and the same moment in UTC.
std::pair<QDateTime, QDateTime> Noon(int y, int m, int d) {
    const QDateTime local(QDate(y, m, d), QTime(12, 0), Qt::OffsetFromUTC, -3600);
    return {local, local.toUTC()};
}

class MapViewDisplayDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        ChartStore::PurgeCache();
        ASSERT_TRUE(WriteFixture(folder.Path() / "Charts" / "Demo.db"));
        ASSERT_TRUE(engine.Open(folder.Path() / "Charts" / "Demo.db"));
        Recorder::Instance().Clear();
    }
    void TearDown() override {
        view.UnInit();
        ChartStore::PurgeCache();
    }
    void Show(bool background) {
        Configure(view, window, engine, manager, background);
        view.SetSymbolProperty(10, 2);
        view.SetView(20000.0, kCentre.lon, kCentre.lat, 0.0, 0);
    }
    // The squares the picture shows in land colour, and those a pick finds; each in
    // the order removed, winter.
    std::vector<std::uint32_t> Painted(const QImage& picture) {
        const QRgb land = view.ColourTable()[LANDA] & 0xFFFFFF;
        std::vector<std::uint32_t> shown;
        for (const auto& [id, at] : {std::pair{kRemoved, kRemovedAt}, std::pair{kWinter, kWinterAt}}) {
            QPoint p;
            EXPECT_TRUE(view.PositionToPixel(at, &p));
            if ((picture.pixel(p) & 0xFFFFFF) == land) shown.push_back(id);
        }
        return shown;
    }
    std::vector<std::uint32_t> Picked() {
        std::vector<std::uint32_t> found;
        for (const auto& [id, at] : {std::pair{kRemoved, kRemovedAt}, std::pair{kWinter, kWinterAt}}) {
            std::vector<goGUID> list;
            EXPECT_EQ(view.SearchObjects(at, 5, &list, nullptr), S_OK);
            for (const goGUID& g : list)
                if (g.objectId == id) {
                    found.push_back(id);
                    break;
                }
        }
        return found;
    }
    QImage PaintNow() {
        QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::magenta);
        QPainter painter(&target);
        view.Paint(&painter);
        return target;
    }
    void WaitIdle() { WaitBackgroundIdle(view); }

    DemoFolder folder;
    Engine engine;
    MapManager manager;
    MapWindow window{800, 600};
    GatedView view;
};

TEST_F(MapViewDisplayDateTest, DisplayDateDecidesWhatIsDrawnAndPicked) {
    Show(false);
    const std::vector<std::uint32_t> both = {kRemoved, kWinter};
    struct Case {
        const char* name;
        QDateTime local, utc;
        std::vector<std::uint32_t> shown;
    };
    const Case cases[] = {
        {"mid January", Noon(2024, 1, 15).first, Noon(2024, 1, 15).second, both},
        {"summer", Noon(2024, 6, 15).first, Noon(2024, 6, 15).second, {}},
        {"Christmas", Noon(2024, 12, 24).first, Noon(2024, 12, 24).second, {kWinter}},
        // 31 January 23:30 local is already 1 February in UTC: the local day decides.
        {"last local evening", QDateTime(QDate(2024, 1, 31), QTime(23, 30), Qt::OffsetFromUTC, -3600),
         QDateTime(QDate(2024, 2, 1), QTime(0, 30), Qt::UTC), both},
        {"first local morning",
         QDateTime(QDate(2024, 2, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600),
         QDateTime(QDate(2024, 1, 31), QTime(23, 30), Qt::UTC),
         {kWinter}},
        {"no date: no limit", QDateTime(), QDateTime(), both},
    };
    for (const Case& c : cases) {
        Recorder::Instance().Clear();
        view.SetDisplayDate(c.local, c.utc);
        EXPECT_EQ(Recorder::Instance().Count(0), 1) << c.name << ": the host is asked to repaint";
        EXPECT_EQ(Painted(PaintNow()), c.shown) << c.name;
        EXPECT_EQ(Picked(), c.shown) << c.name;
    }
}

TEST_F(MapViewDisplayDateTest, DateWindowOfTheDisplaySettingsDecides) {
    Show(false);
    view.SetDisplayDate(Noon(2024, 6, 15).first, Noon(2024, 6, 15).second);
    ASSERT_TRUE(Painted(PaintNow()).empty());

    TMapViewDisplaySettings settings;
    MapView::GetDefaultDisplaySettings(&settings);  // 1900-01-01 to 3000-01-01: all of them
    view.SetDisplaySettings(settings);
    EXPECT_EQ(Painted(PaintNow()), (std::vector<std::uint32_t>{kRemoved, kWinter}));
    EXPECT_EQ(Picked(), (std::vector<std::uint32_t>{kRemoved, kWinter}));

    // A voyage over the new year 2025: the winter square only.
    settings.r8[0] = static_cast<double>(DayNumber(2024, 12, 28)) + 0.25;
    settings.r8[1] = static_cast<double>(DayNumber(2025, 1, 3)) + 0.75;
    view.SetDisplaySettings(settings);
    EXPECT_EQ(Painted(PaintNow()), std::vector<std::uint32_t>{kWinter});

    // Window ends set one by one through the properties, as the look-ahead reads them.
    view.BeginUpdate();
    view.SetProperty(51, static_cast<double>(DayNumber(2024, 1, 1)));
    view.SetProperty(52, static_cast<double>(DayNumber(2024, 1, 31)));
    view.EndUpdate(false);
    EXPECT_EQ(Painted(PaintNow()), (std::vector<std::uint32_t>{kRemoved, kWinter}));
    EXPECT_EQ(Picked(), (std::vector<std::uint32_t>{kRemoved, kWinter}));

    // Re-applying display settings keeps the display date.
    MapViewValue date;
    ASSERT_EQ(view.GetProperty(13, &date), S_OK);
    EXPECT_EQ(std::get<double>(date), 45458.5);  // local noon of 2024-06-15
}

TEST_F(MapViewDisplayDateTest, DatesAreKeptAsCalendarDateAndTimeOfDay) {
    Show(false);
    struct Case {
        const char* name;
        QDateTime time;
        double ole;
    };
    std::vector<Case> cases = {
        {"UTC noon", QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC), 45474.5},
        {"last second of a day", QDateTime(QDate(2024, 7, 1), QTime(23, 59, 59, 900), Qt::OffsetFromUTC, 7200),
         45474.0 + 86399.0 / 86400.0},
        {"local time", QDateTime(QDate(2000, 1, 1), QTime(6, 0)), 36526.25},
        {"invalid", QDateTime(), 0.0},
    };
    // Summer time of a zone whose 1899 offset was no whole hour.
    const QTimeZone oslo("Europe/Oslo");
    if (oslo.isValid())
        cases.push_back(
            {"zone in summer time", QDateTime(QDate(2024, 7, 1), QTime(0, 30), oslo), 45474.0 + 0.5 / 24.0});
    for (const Case& c : cases) {
        view.SetDisplayDate(c.time, QDateTime(QDate(2024, 7, 1), QTime(18, 0), Qt::UTC));
        MapViewValue local, utc;
        ASSERT_EQ(view.GetProperty(13, &local), S_OK) << c.name;
        ASSERT_EQ(view.GetProperty(63, &utc), S_OK) << c.name;
        EXPECT_DOUBLE_EQ(std::get<double>(local), c.ole) << c.name;
        EXPECT_DOUBLE_EQ(std::get<double>(utc), 45474.75) << c.name;
        EXPECT_DOUBLE_EQ(view.DisplayDate().first, c.ole) << c.name;
        EXPECT_DOUBLE_EQ(view.DisplayDate().second, 45474.75) << c.name;
    }
}

TEST_F(MapViewDisplayDateTest, DateChangedDuringABackgroundPassGivesANewPicture) {
    Show(true);
    ASSERT_GE(Recorder::Instance().WaitForViewChanged(kCentre.lon, kCentre.lat), 0);
    WaitIdle();
    ASSERT_EQ(Painted(view.FrontPicture()), (std::vector<std::uint32_t>{kRemoved, kWinter}));

    // Hold a pass after it has taken its drawing properties, change the date, let it go.
    Recorder::Instance().Clear();
    view.armed = true;
    view.Refresh();
    ASSERT_TRUE(view.entered.Wait(10000));
    view.SetDisplayDate(Noon(2024, 6, 15).first, Noon(2024, 6, 15).second);
    view.release.Set();
    ASSERT_TRUE(Recorder::Instance().WaitFor(1, 2));
    WaitIdle();
    EXPECT_TRUE(Painted(view.FrontPicture()).empty()) << "the picture of the new date was not swapped in";
    EXPECT_TRUE(Painted(PaintNow()).empty());
}

}  // namespace
