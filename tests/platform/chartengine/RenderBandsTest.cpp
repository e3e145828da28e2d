// A picture drawn in bands on several threads is the picture drawn on one thread, to
// the pixel: over the real cell US4MD81M (shared chart data) in views with every layer
// (texts, light descriptions, contour depths, coverage outlines, a rotated view) and
// over a crowd of overlapping copies of it, whose coverages clip each other. The
// filters are still asked on the calling thread only, the drawing levels are announced
// as before, a stop raised during the pass ends it, and a painter the bands cannot
// share falls back to one thread.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/chartengine/Renderer.h"
#include "platform/chartengine/S57CellRead.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/platform/chartengine/ChartTestSupport.h"
#include "tests/platform/chartengine/DrawTestSupport.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/MovedDataset.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kBandThreads = 8;

ViewTransform View(double lat, double lon, std::uint32_t scale, double rotation, int width, int height) {
    TGeoProjectionInit init;
    init.scale = scale;
    const UnitPoint c = geodesy::ToUnits({lat, lon});
    init.centreLon = c.lon;
    init.centreLat = c.lat;
    init.densityX = init.densityY = 3780;
    return ViewTransform(init, rotation, width, height);
}

struct Drawn {
    QImage image;
    HRESULT result = E_FAIL;
    std::vector<EngineScene::DrawnDataset> drawn;
    std::optional<double> safetyContour;
    std::vector<int> levels;
};

Drawn Draw(const ChartQuery& query, RenderRequest request, int threads, QImage image) {
    Drawn d;
    EngineScene scene;
    request.threads = threads;
    request.scene = &scene;
    request.onDrawLevel = [&d](int, int level) { d.levels.push_back(level); };
    QPainter painter(&image);
    d.result = RenderChart(painter, {&query}, request);
    painter.end();
    d.image = image;
    d.drawn = scene.AllDrawn();
    d.safetyContour = scene.SafetyContourUsed();
    return d;
}

int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

void ExpectSamePicture(const ChartQuery& query, const RenderRequest& request, const std::string& what,
                       QImage::Format format = QImage::Format_RGB32) {
    QImage blank(request.view.Width(), request.view.Height(), format);
    blank.fill(Qt::black);
    const Drawn one = Draw(query, request, 1, blank);
    const Drawn bands = Draw(query, request, kBandThreads, blank);
    ASSERT_EQ(one.result, S_OK) << what;
    EXPECT_EQ(bands.result, one.result) << what;
    EXPECT_EQ(DifferingPixels(one.image, bands.image), 0) << what;
    EXPECT_EQ(bands.levels, one.levels) << what;
    EXPECT_EQ(bands.safetyContour, one.safetyContour) << what;
    ASSERT_EQ(bands.drawn.size(), one.drawn.size()) << what;
    for (std::size_t k = 0; k < one.drawn.size(); ++k) {
        EXPECT_EQ(bands.drawn[k].name, one.drawn[k].name) << what;
        EXPECT_EQ(bands.drawn[k].region, one.drawn[k].region) << what;
    }
}

class RenderBandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path file = charttest::RealCellFolder() / "US4MD81M.000";
        if (!fs::exists(file)) return;
        testsupport::EnsureGuiApplication();
        CellRead read = ReadS57Cell(file);
        if (!read.ok) return;
        cell_ = new Dataset(std::move(read.dataset));
    }
    static void TearDownTestSuite() {
        delete cell_;
        cell_ = nullptr;
    }
    void SetUp() override {
        if (!fs::exists(charttest::RealCellFolder() / "US4MD81M.000")) GTEST_SKIP() << "no real cell data";
        ASSERT_NE(cell_, nullptr) << "the real cell does not read";
    }

    static inline Dataset* cell_ = nullptr;
};

TEST_F(RenderBandsTest, BandsDrawTheSamePictureAsOneThread) {
    std::vector<DatasetPtr> crowd;
    // Copies closer than the cell's own size: each claims what the earlier ones left.
    for (int i = 0; i < 36; ++i)
        crowd.push_back(
            testsupport::MovedDataset(*cell_, "ZZ" + std::to_string(i), 0.17 * (i % 6) - 0.4, 0.13 * (i / 6) - 0.3));
    const ChartDatabasePtr one = drawtest::MakeDatabase({std::make_shared<Dataset>(*cell_)}, "One");
    const ChartDatabasePtr many = drawtest::MakeDatabase(crowd, "Crowd");
    struct Case {
        const char* name;
        ChartDatabasePtr db;
        double lat, lon;
        std::uint32_t scale;
        double rotation;
        bool texts;
    };
    const Case cases[] = {
        {"the cell with texts", one, 38.70, -76.25, 150000, 0.0, true},
        {"buoys, lights and soundings close up", one, 38.62, -76.40, 50000, 0.0, true},
        {"a rotated view", one, 38.70, -76.35, 90000, 33.0, true},
        {"a crowd of overlapping cells", many, 38.70, -76.30, 500000, 0.0, true},
        {"the crowd far out", many, 38.70, -76.30, 1000000, 0.0, false},
    };
    for (const Case& c : cases) {
        RenderRequest r;
        r.view = View(c.lat, c.lon, c.scale, c.rotation, kWidth, kHeight);
        r.properties.safetyContour = 10.0;
        r.properties.safetyDepth = 10.0;
        r.properties.showText = c.texts;
        r.properties.lightDescriptions = c.texts;
        r.properties.contourLabels = c.texts;
        r.properties.seabed = true;
        r.properties.dataBoundaries = true;
        ChartQuery q(c.db);
        q.SetCover(r.view.WindowRectToGeoRect(QRectF(-10, -10, kWidth + 20, kHeight + 20)));
        q.SetScaleRange(c.scale * 5 / 6, c.scale);
        ASSERT_EQ(q.Execute(), S_OK) << c.name;
        ExpectSamePicture(q, r, c.name);
    }
}

TEST_F(RenderBandsTest, FiltersAreAskedOnTheCallingThreadAndAStopEndsThePass) {
    std::vector<DatasetPtr> crowd;
    for (int i = 0; i < 20; ++i)
        crowd.push_back(
            testsupport::MovedDataset(*cell_, "ZZ" + std::to_string(i), 0.3 * (i % 5) - 0.6, 0.3 * (i / 5) - 0.6));
    RenderRequest r;
    r.view = View(38.70, -76.30, 1000000, 0.0, kWidth, kHeight);
    std::atomic<bool> stop{false};
    r.stop = &stop;
    r.threads = kBandThreads;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> asked{0}, elsewhere{0};
    int stopAfter = 0;  // 0: never
    FunctionFilter filter([&](const Dataset&, const ChartObject&) {
        if (std::this_thread::get_id() != caller) ++elsewhere;
        // The caller raises the pass's stop flag from outside while it draws.
        if (++asked == stopAfter) stop = true;
        return FilterAnswer::Draw;
    });
    ChartQuery q(drawtest::MakeDatabase(crowd, "Crowd"));
    q.SetCover(r.view.WindowRectToGeoRect(QRectF(-10, -10, kWidth + 20, kHeight + 20)));
    q.SetScaleRange(1000000 * 5 / 6, 1000000);
    q.SetFilter(&filter);
    ASSERT_EQ(q.Execute(), S_OK);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        EXPECT_EQ(RenderChart(painter, {&q}, r), S_OK);
    }
    EXPECT_GT(asked.load(), 100);
    EXPECT_EQ(elsewhere.load(), 0);
    const int all = asked.load();

    stopAfter = all / 2;
    asked = 0;
    QPainter painter(&image);
    EXPECT_EQ(RenderChart(painter, {&q}, r), E_ABORT);
    EXPECT_LT(asked.load(), all);
}

// The painters bands cannot share: a picture at two device pixels per window pixel,
// and a small one. Both are drawn on one thread and come out as before.
TEST(RenderBandsFallbackTest, UnsharablePaintersDrawAsOnOneThread) {
    testsupport::EnsureGuiApplication();
    std::vector<DatasetPtr> sets;
    for (int i = 0; i < 20; ++i) sets.push_back(drawtest::MakeDataset("ZZ4T" + std::to_string(i)));
    const ChartDatabasePtr db = drawtest::MakeDatabase(sets);
    RenderRequest r;
    TGeoProjectionInit init;
    const UnitPoint c = drawtest::U(0.05, 50.05);
    init.scale = 100000;
    init.centreLon = c.lon;
    init.centreLat = c.lat;
    init.densityX = init.densityY = 3780;
    r.view = ViewTransform(init, 0.0, 400, 400);
    r.properties.showText = true;
    ChartQuery q(db);
    q.SetCover(r.view.WindowRectToGeoRect(QRectF(0, 0, 400, 400)));
    q.SetScaleRange(83333, 100000);
    ASSERT_EQ(q.Execute(), S_OK);
    ExpectSamePicture(q, r, "a small picture in bands");
    ExpectSamePicture(q, r, "premultiplied pixels", QImage::Format_ARGB32_Premultiplied);

    QImage sharp(800, 800, QImage::Format_RGB32);
    sharp.setDevicePixelRatio(2.0);
    sharp.fill(Qt::black);
    const Drawn one = Draw(q, r, 1, sharp);
    const Drawn bands = Draw(q, r, kBandThreads, sharp);
    EXPECT_EQ(one.result, S_OK);
    EXPECT_EQ(bands.result, S_OK);
    EXPECT_EQ(DifferingPixels(one.image, bands.image), 0);
}

}  // namespace
