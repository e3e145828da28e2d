/*
 * Opens charts, applies palettes and draws a picture through the engine's objects, checking status
 * codes, output pointers and sink callbacks. The fixture builds a demo database below a temporary
 * program folder, so the tests can open it by name. An open database supplies the store and view
 * that a manual-update object then shares, and the same kind of view feeds a query whose result
 * the draw object paints. The palette and presentation tests need no database and run without the
 * fixture.
 */
#include "platform/chartengine/EngineObjects.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "platform/chartengine/DemoChart.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ProgramFolder.h"
#include "tests/support/GuiApplication.h"

namespace chartengine {
namespace {

class EngineObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Set before the build, because both ChartsFolder() and the later Open("Demo") must
        // resolve inside the temporary directory.
        platform::SetProgramFolder(dir_.path().toStdString());
        ASSERT_TRUE(BuildDemoChart(ChartsFolder() / "Demo.db"));
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the cache is purged while the
        // temporary directory still exists.
        ChartStore::PurgeCache();
        platform::SetProgramFolder({});
    }
    QTemporaryDir dir_;
};

TEST_F(EngineObjectsTest, OpenValidatesNamesBeforeTheyBecomePaths) {
    struct Case {
        const char* name;
        HRESULT expected;
    };
    // A plain name without a file gives E_FAIL, while one with path parts gives E_INVALIDARG, so a
    // caller can tell an absent chart from a refused name.
    const Case cases[] = {
        {"Demo", S_OK},
        {"", S_OK},  // the default database
        {"Missing", E_FAIL},
        {"../Demo", E_INVALIDARG},
        {"/tmp/Demo", E_INVALIDARG},
        {"..", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        GeoDatabase db;
        EXPECT_EQ(db.Open(c.name), c.expected) << c.name;
        EXPECT_EQ(db.IsOpen(), c.expected == S_OK) << c.name;
    }
}

TEST_F(EngineObjectsTest, DatabaseAndManualUpdateShareOneStore) {
    auto db = std::make_shared<GeoDatabase>();
    ASSERT_EQ(db->Open("Demo"), S_OK);
    EXPECT_EQ(db->Name(), "Demo");
    EXPECT_EQ(db->GuidText(), "{4C0D7C80-BE95-11D2-8D71-008048C219D3}");
    ASSERT_TRUE(db->Info());
    EXPECT_EQ(db->Info()->DatasetCount(), 1);
    ASSERT_TRUE(db->View());
    EXPECT_EQ(db->View()->datasets.size(), 1u);

    auto manual = std::make_shared<ManualUpdate>();
    // The refusal must leave the object usable, since the same one is attached to the open
    // database next.
    EXPECT_EQ(manual->Attach(std::make_shared<GeoDatabase>()), E_INVALIDARG) << "closed database";
    ASSERT_EQ(manual->Attach(db), S_OK);
    EXPECT_EQ(manual->Store(), db->Store());
    EXPECT_EQ(manual->View(), db->View());
    // The manual-update object answers both interfaces; the plain database only one.
    EngineObjectPtr asObject = manual;
    EXPECT_TRUE(std::dynamic_pointer_cast<GeoDatabase>(asObject));
    EXPECT_TRUE(std::dynamic_pointer_cast<ManualUpdate>(asObject));
    EXPECT_FALSE(std::dynamic_pointer_cast<ManualUpdate>(EngineObjectPtr(db)));
}

TEST(EngineObjectsColours, PalettesAreSizedAndVersioned) {
    ColourMapSource source;
    EXPECT_EQ(source.ColourCount(), kColourTokenCount);
    // Both tables have the right length, so the index alone causes the refusal: 5 is out of range
    // while 4 is accepted below.
    EXPECT_FALSE(source.SetColours(5, std::vector<QRgb>(kColourTokenCount)));
    EXPECT_FALSE(source.SetColours(-1, std::vector<QRgb>(kColourTokenCount)));
    EXPECT_FALSE(source.SetColours(0, std::vector<QRgb>(63))) << "a short table is refused";
    EXPECT_FALSE(source.SetColours(0, std::vector<QRgb>(1024))) << "a long table is refused";
    EXPECT_TRUE(source.SetColours(4, std::vector<QRgb>(kColourTokenCount, 0xFF010203)));
    EXPECT_EQ(source.Colours(4)[10], 0xFF010203u);
    // An index without a palette, here 9, falls back to day bright instead of failing.
    EXPECT_EQ(source.Colours(9), source.Colours(DayBright));

    Presentation presentation;
    ColourPalettePtr a = presentation.CreatePalette(source, 4);
    ColourPalettePtr b = presentation.CreatePalette(source, 4);
    // Source and index are the same for both, so the generation identifies the created palette and
    // not its colours.
    EXPECT_NE(a->generation, b->generation);
    EXPECT_EQ(a->colours, b->colours);
    // A short colour list leaves the remaining tokens at day bright, never unset.
    ColourPalettePtr shortPalette = MakeColourPalette({0xFF112233});
    ColourTable table = shortPalette->Table();
    EXPECT_EQ(table[0], 0xFF112233u);
    EXPECT_EQ(table[63], PaletteColours(DayBright)[63]);
}

TEST(EngineObjectsPresentation, MakesOnlyItsOwnPresentations) {
    Presentation presentation;
    SymbolizationPtr s;
    EXPECT_EQ(presentation.CreateSymbolization(S52TopicGuid(), "S52", 4900, 4900, &s), S_OK);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->PresentationName(), "S52");
    EXPECT_EQ(s->TopicGuid(), S52TopicGuid());
    // The pointer still holds the S52 object from the first call, so the null check after this
    // shows that a failed call clears its output.
    EXPECT_EQ(presentation.CreateSymbolization(S52TopicGuid(), "Paper", 4900, 4900, &s), E_INVALIDARG);
    EXPECT_FALSE(s);
    EXPECT_EQ(presentation.CreateSymbolization(S52TopicGuid(), "S52", 1, 1, nullptr), E_POINTER);
    // A symbolization is a colour-map source but not a presentation.
    EXPECT_EQ(presentation.CreateSymbolization(S52TopicGuid(), "Kovire", 1, 1, &s), S_OK);
    EngineObjectPtr object = s;
    EXPECT_TRUE(std::dynamic_pointer_cast<ColourMapSource>(object));
    EXPECT_FALSE(std::dynamic_pointer_cast<Presentation>(object));
}

struct LevelRecorder : DrawEvents {
    std::vector<int> levels;
    DrawObject* stopAt = nullptr;  // requests a stop at the first level when set
    void OnDrawLevel(int, int level) override {
        levels.push_back(level);
        if (stopAt) stopAt->RequestStop();
    }
};

TEST_F(EngineObjectsTest, DrawObjectReportsLevelsAndHonoursStop) {
    testsupport::EnsureGuiApplication();
    GeoDatabase db;
    ASSERT_EQ(db.Open("Demo"), S_OK);
    TGeoProjectionInit init;
    init.scale = 50000;
    init.centreLon = geodesy::LonToUnits(-20.0);
    init.centreLat = geodesy::LatToUnits(-40.5);
    init.densityX = init.densityY = 3780;
    RenderRequest request;
    request.view = ViewTransform(init, 0.0, 400, 300);
    ChartQuery query(db.View());
    query.SetCover(request.view.WindowRectToGeoRect(QRectF(0, 0, 400, 300)));
    query.SetScaleRange(0, init.scale);
    ASSERT_EQ(query.Execute(), S_OK);
    const std::vector<const ChartQuery*> queries = {&query};

    Presentation presentation;
    DrawObjectPtr draw = presentation.CreateDrawObject();
    auto sink = std::make_shared<LevelRecorder>();
    draw->Advise(sink);
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    {
        // Scoped so that this painter has ended before the next one starts: Qt allows one active
        // painter on an image at a time.
        QPainter painter(&image);
        EXPECT_EQ(draw->Draw(painter, queries, request), S_OK);
    }
    ASSERT_FALSE(sink->levels.empty());
    EXPECT_TRUE(std::is_sorted(sink->levels.begin(), sink->levels.end()));

    // A stop made before the pass, and one made during it, end the pass with E_ABORT.
    draw->RequestStop();
    {
        QPainter painter(&image);
        // A request made while no pass is running is kept, and the next Draw ends on it.
        EXPECT_EQ(draw->Draw(painter, queries, request), E_ABORT);
    }
    // Without this the old request could end the pass before the sink is called, and a stop from
    // inside a pass would go untested.
    draw->ClearStop();
    sink->levels.clear();
    sink->stopAt = draw.get();
    {
        QPainter painter(&image);
        EXPECT_EQ(draw->Draw(painter, queries, request), E_ABORT);
    }
    EXPECT_LT(sink->levels.size(), 6u);
    draw->Unadvise();
    EXPECT_FALSE(draw->HasSink());
}

}  // namespace
}  // namespace chartengine
