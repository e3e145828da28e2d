// The real cell US4MD81M (Chesapeake Bay, shared chart data) imported into a
// temporary program folder and drawn at 1920 x 1080 in each of the five palettes:
// at known positions the picture shows the palette's colour of land, deep water,
// shallow water and "no data". Probe pixels come from positions through the view,
// so the test follows the projection rather than fixed pixel numbers.
#include <filesystem>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/Renderer.h"
#include "platform/chartengine/S57Import.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/platform/chartengine/ChartTestSupport.h"
#include "tests/support/GuiApplication.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

// Probe positions, each well inside one area of the cell (several pixels from any
// boundary at this scale), and the colour token expected there. The view draws the
// Base category so that no sounding or symbol lies over a probe.
struct Probe {
    const char* what;
    double lat, lon;  // degrees
    ColourToken token;
};
constexpr double kCentreLat = 38.70, kCentreLon = -76.25;
constexpr std::uint32_t kScale = 150000;
const Probe kProbes[] = {
    {"land of the western shore", 38.563, -76.550, LANDA},
    {"deep water of the main channel", 38.605, -76.448, DEPDW},
    {"shallow flats off the eastern shore", 38.601, -76.267, DEPVS},
    {"east of the cell's coverage", 38.657, -75.906, NODTA},
};

class RenderProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!fs::exists(charttest::RealCellFolder() / "US4MD81M.000")) return;
        testsupport::EnsureGuiApplication();
        folder_ = new charttest::TempProgramFolder();
        const fs::path file = folder_->Path() / "US4MD81M.db";
        S57CatalogueManager manager;
        manager.SetTargetFile(file);
        importResult_ = manager.Import(charttest::RealCellFolder());
        ChartStore store;
        if (store.Open(file, false)) database_ = new ChartDatabasePtr(LoadDatabaseView(store));
    }
    static void TearDownTestSuite() {
        delete database_;
        database_ = nullptr;
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        if (!fs::exists(charttest::RealCellFolder() / "US4MD81M.000")) GTEST_SKIP() << "no real cell data";
        ASSERT_EQ(importResult_, S_OK);
        ASSERT_TRUE(database_ && *database_) << "imported database does not open";
    }

    static inline charttest::TempProgramFolder* folder_ = nullptr;
    static inline ChartDatabasePtr* database_ = nullptr;
    static inline HRESULT importResult_ = E_FAIL;
};

TEST_F(RenderProbeTest, PaletteColoursAtKnownPositions) {
    TGeoProjectionInit init;
    init.scale = kScale;
    const UnitPoint centre = geodesy::ToUnits({kCentreLat, kCentreLon});
    init.centreLon = centre.lon;
    init.centreLat = centre.lat;
    init.densityX = init.densityY = 3780;
    const ViewTransform view(init, 0.0, 1920, 1080);
    ChartQuery query(*database_);
    query.SetCover(view.WindowRectToGeoRect(QRectF(-10, -10, 1940, 1100)));
    query.SetScaleRange(kScale * 5 / 6, kScale);
    ASSERT_EQ(query.Execute(), S_OK);

    for (int palette = 0; palette < kPaletteCount; ++palette) {
        QImage image(1920, 1080, QImage::Format_RGB32);
        QPainter painter(&image);
        RenderRequest r;
        r.view = view;
        r.colours = PaletteColours(palette);
        r.properties.category = DisplayCategory::Base;
        // Areas of 10 m and more (beyond the safety contour) are deep water; under
        // 2 m they are very shallow.
        r.properties.shallowContour = 2.0;
        r.properties.safetyContour = 5.0;
        r.properties.deepContour = 10.0;
        EngineScene scene;
        r.scene = &scene;
        ASSERT_EQ(RenderChart(painter, {&query}, r), S_OK) << "palette " << palette;
        painter.end();
        for (const Probe& p : kProbes) {
            const QPointF at = view.PositionToWindow(geodesy::ToUnits({p.lat, p.lon}));
            ASSERT_TRUE(QRectF(0, 0, 1920, 1080).contains(at)) << p.what;
            EXPECT_EQ(image.pixel(at.toPoint()) & 0xFFFFFF, r.colours[p.token] & 0xFFFFFF)
                << p.what << " (" << ColourTokenName(p.token) << "), palette " << PaletteName(palette);
        }
    }
}

}  // namespace
