// The 2D/3D page and the link to the 3D viewer: the clip file Clip3D.vtk from the own
// soundings and the chart's depth points, the shared link record over a stand-in link
// library, the Std and User views and the options of the page, driven by object name.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <cstring>
#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "BundledChartWindowTest.h"
#include "ProgramFolderLibraries.h"
#include "chartdata/IManagedView.h"
#include "chartdata/MapManager.h"
#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "chartview/MapView.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/Clip3DFile.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TUpDown.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/SettingsRecord.h"
#include "frame/core/TextFormat.h"
#include "platform/chartengine/ChartStore.h"
#include "routes/CursorReadouts.h"
#include "sensors/OwnShipState.h"
#include "tests/support/BundledChartFolder.h"

namespace fs = std::filesystem;

namespace {

// Off Annapolis: a chart area of 1000 x 600 pixels.
const geodesy::GeoRect kViewRect = {geodesy::LatToUnits(38.90), geodesy::LonToUnits(-76.45), geodesy::LatToUnits(38.95),
                                    geodesy::LonToUnits(-76.35)};
// One step serves both axes: 0.1 degree of longitude over 1000 pixels is 0.0001 degree per pixel.
// The integer division drops any remainder, so pixel positions are exact multiples of this step
// counted from the north-west corner.
const std::int32_t kUnitsPerPixel = (kViewRect.east - kViewRect.west) / 1000;

// Counts x eastwards and y southwards from the north-west corner. Nothing is clamped, and tests
// rely on that: AtPixel(-400, 40) is a point west of the view and AtPixel(2000, 2000) one beyond
// its south-east corner.
geodesy::UnitPoint AtPixel(int x, int y) {
    return {kViewRect.west + x * kUnitsPerPixel, kViewRect.north - y * kUnitsPerPixel};
}

// x and y are the point's place in the clip and reach the file unchanged, while pixelX and pixelY
// decide which cell of the coverage grid it falls in. The two pairs are independent, so a test can
// place a point in a covered cell without changing its line in the file. Depths are negative z
// values.
TMap3DPoint ChartPoint(std::int32_t x, std::int32_t y, double z, int pixelX, int pixelY) {
    TMap3DPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.pixelX = pixelX;
    p.pixelY = pixelY;
    return p;
}

// A chart core whose main view shows kViewRect and gives scripted depth points.
class Link3DChartCore : public FakeChartCore {
public:
    // Inputs and recordings of the fake core. The fixture owns it and the core holds only a
    // reference, so a test can change the points or read the counters at any time after the window
    // has started.
    struct Script3D {
        std::list<TMap3DPoint> points;
        int pointRequests = 0;
        float obstructionDepth = 0.0f;
        float depthFactor = 0.0f;
        int underlayOffs = 0;
        QImage underlay;  // the last picture given as underlay
        std::string tidePort;
        std::function<void()> whilePointsAsked;  // runs in the middle of an export
    };
    Link3DChartCore(Script& script, Script3D& script3D) : FakeChartCore(script), s_(script3D) {}

    // The same rectangle is returned for whichever view is asked, so the export area and the
    // offsets in the link record can be computed in the tests from kViewRect alone.
    bool ViewGeoRect(ChartViewId, geodesy::GeoRect& rect) override {
        rect = kViewRect;
        return true;
    }
    // The inverse of AtPixel. Points outside the view also succeed and give negative or large
    // pixels, which the callers have to handle. The division truncates towards zero, so a point
    // less than one pixel west of the edge still gives x = 0.
    bool ViewPositionToPixel(ChartViewId, const geodesy::UnitPoint& p, int& x, int& y) override {
        x = (p.lon - kViewRect.west) / kUnitsPerPixel;
        y = (kViewRect.north - p.lat) / kUnitsPerPixel;
        return true;
    }
    // The hook runs after the request has been recorded and before the points are handed over, so
    // whatever it looks at is the state in the middle of an export. The points are copied, so the
    // same script serves repeated exports.
    bool Get3DPoints(ChartViewId, float obstructionDepth, float depthFactor, std::list<TMap3DPoint>& points) override {
        ++s_.pointRequests;
        s_.obstructionDepth = obstructionDepth;
        s_.depthFactor = depthFactor;
        if (s_.whilePointsAsked) s_.whilePointsAsked();
        points = s_.points;
        return true;
    }
    void ClearUnderlay(ChartViewId) override { ++s_.underlayOffs; }
    // The picture is kept even when it is null, but a null picture is reported as a failure. Tests
    // set the kept picture to a null image beforehand and take a non-null one as proof of a call.
    bool SetUnderlay(ChartViewId, const QImage& picture) override {
        s_.underlay = picture;
        return !picture.isNull();
    }
    // An empty port name plays the case of no station found. With a name set, the call succeeds
    // but leaves the station object as the caller passed it.
    bool NearestTideStation(const geodesy::UnitPoint&, std::string& name, TMapGeoObject&) override {
        if (s_.tidePort.empty()) return false;
        name = s_.tidePort;
        return true;
    }

private:
    // Must outlive the core, which the main window uses until the fixture resets the window in
    // TearDown.
    Script3D& s_;
};

// The own depth tiles and the stored objects the export reads.
class FakeClip3DStore : public IClip3DStoreSource {
public:
    // The area is ignored, so the export also receives cells that lie outside it. Generated cells
    // fill rows of 1000 pixels and start again at the top after 600 rows, so beyond 600 000 cells
    // the positions repeat. Each has the raw depth 55.
    void DepthTileCells(const Clip3DArea&, const std::function<void(const Clip3DTileCell&)>& take) override {
        ++tileWalks;
        for (const Clip3DTileCell& c : cells) take(c);
        for (int i = 0; i < generatedCells; ++i) take(Clip3DTileCell{AtPixel(i % 1000, (i / 1000) % 600), 55});
    }
    // Headers are handed over unfiltered: leaving out other object types, names without a depth
    // mark and places outside the view is the work of the export under test.
    void ObjectHeaders(const std::function<void(const MarinerObjectHeader&)>& take) override {
        ++headerWalks;
        for (const MarinerObjectHeader& h : headers) take(h);
    }
    std::vector<Clip3DTileCell> cells;
    std::vector<MarinerObjectHeader> headers;
    int generatedCells = 0;
    int tileWalks = 0;
    int headerWalks = 0;
};

// Builds a stored object whose name may carry a depth: "@" takes it from the length field, "/"
// from the number behind it. The position is converted to the store's own units, so a test that
// needs the exact place must convert it back from the header. The header is zeroed first, so a
// name shorter than its field stays terminated.
MarinerObjectHeader Mark(const char* name, std::uint16_t length, geodesy::UnitPoint at,
                         std::uint16_t type = kObjectSymbol) {
    MarinerObjectHeader h{};
    h.type = type;
    h.length = length;
    h.startLat = StoreUnitsFromEngine(at.lat);
    h.startLon = StoreUnitsFromEngine(at.lon);
    std::strncpy(h.name, name, sizeof h.name);
    return h;
}

// A clip file taken apart for checking. A headerCount of -1 means that no well-formed POINTS line
// was found, which differs from 0, a valid header of a file without points.
struct ClipFile {
    bool exists = false;
    bool crlf = true;  // every line ends with CR LF
    std::vector<std::string> lines;
    int headerCount = -1;
    // The first five lines are the header. A file with only those, or a shorter one, gives an
    // empty list rather than an iterator past the end.
    std::vector<std::string> Points() const {
        return lines.size() > 5 ? std::vector<std::string>(lines.begin() + 5, lines.end()) : std::vector<std::string>{};
    }
};

// Reads in binary mode so that the CR characters survive on every platform. A missing file comes
// back with exists false and the other fields at their defaults, so crlf is still true there and
// means something only together with exists.
ClipFile ReadClip(const fs::path& file) {
    ClipFile clip;
    std::ifstream in(file, std::ios::binary);
    if (!in) return clip;
    clip.exists = true;
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // A lone LF, an empty line without CR, or a last line with no line end at all clears the
        // flag. The line itself is still kept, so the content can be checked apart from the line
        // ends.
        if (end == std::string::npos || end == start || text[end - 1] != '\r') clip.crlf = false;
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        clip.lines.push_back(line);
        start = stop + 1;
    }
    // The count has a fixed width: 7 characters of "POINTS ", 6 for the right-aligned number and 7
    // for " double" make 20. For 3 points the field holds five blanks and the 3, and stoi skips
    // the blanks. Six digits are also why 999999 is the largest count the header can hold.
    if (clip.lines.size() >= 5 && clip.lines[4].rfind("POINTS ", 0) == 0 && clip.lines[4].size() == 20) {
        clip.headerCount = std::stoi(clip.lines[4].substr(7, 6));
    }
    return clip;
}

// The 200 ms timer's slot, as its timer would run it.
void RunPictureTick(TForm1& form) {
    // The direct connection runs the slot before the call returns, so its effects can be checked
    // on the next line. The expectation fails if the form has no slot of this name that can be
    // invoked.
    EXPECT_TRUE(QMetaObject::invokeMethod(&form, "iTimers1Timer2", Qt::DirectConnection));
}

// The offset counts bytes into the shared record. The copy through memcpy avoids reading an int32
// through a byte pointer; there is no range check, so the offset plus four must stay within the
// record.
std::int32_t Field(const FakeLink3DState& s, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, s.record + offset, sizeof v);  // little-endian, as the host
    return v;
}

// Runs the main window over a scripted chart core and a fake depth store, with its timers stopped.
// Tests set the scripts, press controls or call the timer slots by hand, and then read the clip
// file in the temporary program folder or the fake link record. The link library is loaded only by
// tests that call Link(), so the others see the program without it. The core factory and the store
// must be in place before the window opens, and TearDown takes the window down before it removes
// them.
class Link3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        ResetChartToolState();
        ResetOwnShipState();
        // The core refers to script and script3D of this fixture, so TearDown clears the factory
        // to keep a later window from building a core on members that are gone.
        SetChartCoreFactory([this] { return std::make_unique<Link3DChartCore>(script, script3D); });
        auto owned = std::make_unique<FakeClip3DStore>();
        // Taken before the move, because ownership passes to SetClip3DStoreSource. The pointer is
        // only borrowed and must not be used once the source has been replaced.
        store = owned.get();
        SetClip3DStoreSource(std::move(owned));
        OpenMainWindow(form);
        ASSERT_TRUE(RunStartup(*form));
        // With the timers stopped, nothing exports, counts down or writes the record by itself.
        // Tests such as the three-second delay depend on each tick being one they call.
        for (int n = 1; n <= 5; ++n) form->MessageTimer(n)->stop();
        for (int n = 1; n <= 2; ++n) form->ThreadTimer(n)->stop();
        // With a multiplier of 1 a raw tile depth counts tenths of a metre, so 123 is 12.3 m.
        // Tests that need another factor set it themselves.
        SettingsRecord.depthScaleMultiplier = 1;
        // The bar shows both views when the 2D/3D and depth options are on (the test
        // screen is too small for them).
        for (const char* name : {"Show2DBtn", "Show3DBtn"}) form->ShowToolBarItem(Bar(name), true);
    }
    // The window goes first, since it still uses the core, the store and the global state that are
    // released after it.
    void TearDown() override {
        form.reset();
        SetClip3DStoreSource(nullptr);
        SetChartCoreFactory({});
        ResetAppGlobals();
        ResetOwnShipState();
    }

    template <typename T>
    T* Find(const char* name) {
        return FindControl<T>(form.get(), name);
    }
    QToolButton* Bar(const char* name) { return form->ToolButton(QString::fromUtf8(name)); }
    // Clicks the control's real arrow buttons, so each step passes through the same handlers and
    // limits as a user's click. A negative count uses the down arrow; zero clicks nothing. The
    // assertion inside ends only this helper, not the calling test.
    void Step(const char* upDown, int steps) {
        auto* ud = Find<TUpDown>(upDown);
        if (ud == nullptr) return;
        QToolButton* arrow = ud->findChild<QToolButton*>(steps >= 0 ? QStringLiteral("up") : QStringLiteral("down"));
        ASSERT_NE(arrow, nullptr);
        for (int i = 0; i < std::abs(steps); ++i) arrow->click();
    }
    void ChooseSource(int index) {
        auto* box = Find<QComboBox>("cmb3Ddata");
        box->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, so setCurrentIndex alone would
        // not run a handler connected to it. Sending it by hand also works when the index has not
        // changed.
        emit box->activated(index);
    }
    // Loads the stand-in link library as a start-up with the 2D/3D option would.
    FakeLink3DState* Link() {
        // The library is put into the program folder once and before the load, which would
        // otherwise find none there. Further calls reuse it.
        if (!link) link = std::make_unique<FakeLinkLibrary>(folder.Path());
        EXPECT_TRUE(form->LoadLink3DLibrary());
        form->ToolDlg->setTabVisible(TForm1::kPage3D, true);
        FakeLink3DState* state = link->State();
        EXPECT_NE(state, nullptr);
        // Clears whatever the load itself left in the shared state, so write counters and status
        // bits start from their defaults in each test.
        if (state != nullptr) *state = FakeLink3DState{};
        return state;
    }
    fs::path ClipPath() const { return folder.Path() / "Clip3D.vtk"; }

    // Members are destroyed in reverse order, so the window and the link library go before the
    // scripts and the folder they depend on.
    TempProgramFolder folder;
    FakeChartCore::Script script;
    Link3DChartCore::Script3D script3D;
    TraceCapture traces;
    BoxRecorder boxes;
    FakeClip3DStore* store = nullptr;
    std::unique_ptr<FakeLinkLibrary> link;
    std::unique_ptr<TForm1> form;
};

// Goes through the three sources with the same tile, mark and chart point at hand, so that the
// only difference in the file comes from the choice. The expected order of lines also matters:
// tiles, then marks, then the chart's points.
TEST_F(Link3DTest, TheSourceDecidesWhatIsReadAndWritten) {
    const Clip3DArea area = Clip3DAreaOf(kViewRect);
    const geodesy::UnitPoint tileAt = AtPixel(100, 100);
    store->cells = {{tileAt, 123}};
    const MarinerObjectHeader mark = Mark("/7.5", 0, AtPixel(300, 300));
    store->headers = {mark};
    script3D.points = {ChartPoint(4000, 5000, -12.5, 700, 500)};
    DisplayStateRecord.DottedLineDepth3D = 10;
    // Builds an expected point line: offsets from the clip's area and the depth, parted by single
    // blanks. The depth is passed as text, so the number of decimals is checked too.
    auto line = [&](std::int32_t lon, std::int32_t lat, const char* z) {
        return std::to_string(Clip3DLocalX(area, lon)) + " " + std::to_string(Clip3DLocalY(area, lat)) + " " + z;
    };
    // The own tile: -(123 x 1 x 0.1) metres; the mark where the store keeps it.
    const std::string tile = line(tileAt.lon, tileAt.lat, "-12.3");
    const std::string depthMark =
        line(geodesy::LonToUnits(mark.startLon / 600000.0), geodesy::LatToUnits(mark.startLat / 600000.0), "-7.5");
    // The chart's points come with clip offsets already, so they are written as they are and do
    // not go through the conversion used for own soundings.
    const std::string chart = "4000 5000 -12.5";
    struct Case {
        const char* name;
        int source;
        bool storeRead;
        bool chartRead;
        std::vector<std::string> points;
    } cases[] = {
        {"chart reads no store", kClip3DChart, false, true, {chart}},
        {"sound writes no chart point", kClip3DSoundings, true, false, {tile, depthMark}},
        {"both: own first, then the chart", kClip3DBoth, true, true, {tile, depthMark, chart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters run on over the whole test, so they are cleared to show what this one
        // choice has read.
        store->tileWalks = store->headerWalks = script3D.pointRequests = 0;
        ChooseSource(c.source);
        EXPECT_EQ(+DisplayStateRecord.Clip3DSource, c.source);
        EXPECT_EQ(form->Link3DDelay, 3);
        EXPECT_EQ(store->tileWalks > 0 && store->headerWalks > 0, c.storeRead);
        EXPECT_EQ(script3D.pointRequests > 0, c.chartRead);
        // The file is already complete when the choice returns. The delay of 3 checked above does
        // not hold back the export.
        EXPECT_EQ(ReadClip(ClipPath()).Points(), c.points);
    }
    // The chart was asked with the dotted-line depth for obstructions and the depth factor.
    EXPECT_FLOAT_EQ(script3D.obstructionDepth, 10.0f);
    EXPECT_FLOAT_EQ(script3D.depthFactor, 1.0f);
}

// Each mark is exported alone, so the header count is 1 or 0. With "@" the length field is in
// tenths of a metre times the multiplier: 25 x 1 gives 2.5 m and 25 x 2 gives 5.0 m. With "/" the
// number is already in metres and the length plays no part, as the bare "/" with length 40 shows.
TEST_F(Link3DTest, DepthMarksGiveALineOnlyWithADepth) {
    const geodesy::UnitPoint inView = AtPixel(500, 300);
    const geodesy::UnitPoint outside{kViewRect.west - 100000, kViewRect.south};
    struct Case {
        const char* name;
        MarinerObjectHeader mark;
        int multiplier;
        const char* depth;  // the line's depth, null: no line
    } cases[] = {
        {"@ with its length field", Mark("@", 25, inView), 1, "-2.5"},
        {"@ length times the multiplier", Mark("@mark", 25, inView), 2, "-5.0"},
        {"@ of length 0", Mark("@", 0, inView), 1, nullptr},
        {"bare /", Mark("/", 40, inView), 1, nullptr},
        {"/ and a blank", Mark("/ ", 40, inView), 1, nullptr},
        {"/ without a number", Mark("/abc", 40, inView), 1, nullptr},
        {"/ with a number", Mark("/12.5", 0, inView), 1, "-12.5"},
        {"/ with a zero", Mark("/0", 0, inView), 1, nullptr},
        {"/ with a negative number", Mark("/-3", 0, inView), 1, nullptr},
        {"outside the view", Mark("/12.5", 0, outside), 1, nullptr},
        {"not a symbol", Mark("@", 25, inView, kObjectLine), 1, nullptr},
        {"a name without mark", Mark("buoy", 25, inView), 1, nullptr},
    };
    // With the chart left out, a line in the file can only come from the mark.
    DisplayStateRecord.Clip3DSource = kClip3DSoundings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->headers = {c.mark};
        SettingsRecord.depthScaleMultiplier = c.multiplier;
        form->ExportClip3D();
        const ClipFile clip = ReadClip(ClipPath());
        // A rejected mark still leaves a valid file with the count 0. A missing or malformed file
        // would give -1 and fail here.
        EXPECT_EQ(clip.headerCount, c.depth != nullptr ? 1 : 0);
        const auto points = clip.Points();
        if (c.depth == nullptr) {
            EXPECT_TRUE(points.empty());
            continue;
        }
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].substr(points[0].rfind(' ') + 1), c.depth);
    }
}

// The grid has 160 by 120 cells of 10 pixels, thus 1600 by 1200 pixels. Column 1700 / 10 = 170 is
// held at 159, row 1250 / 10 = 125 at 119, and negative pixels go to 0. Without the clamping such
// points would index outside the grid.
TEST_F(Link3DTest, ChartPixelsOutsideTheGridCountInItsEdgeCells) {
    struct Case {
        int x, y, col, row;
    } cases[] = {{-5, -5, 0, 0}, {1700, 1300, 159, 119}, {-15, 25, 0, 2}, {1599, 1199, 159, 119}, {15, 1250, 1, 119}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(CoverageCellOf(c.x, c.y), std::make_pair(c.col, c.row));
    }

    // Own soundings near both corners take the place of the chart's points there; a
    // chart point elsewhere stays. A sounding beyond the grid marks its last cells.
    store->cells = {{AtPixel(5, 5), 50}, {AtPixel(2000, 2000), 60}};
    // The first two chart points fall in cells (0, 0) and (159, 119), which the own soundings have
    // already taken: pixel 2000 would be cell 200 and is held at the last one. The third, at cell
    // (50, 30), is free.
    script3D.points = {ChartPoint(1, 1, -3.0, -5, -5), ChartPoint(2, 2, -4.0, 1700, 1300),
                       ChartPoint(3, 3, -6.0, 500, 300)};
    ChooseSource(kClip3DBoth);
    const auto points = ReadClip(ClipPath()).Points();
    // Two own soundings and one chart point. The sounding at pixel 2000 is written although it
    // lies outside the view, unlike a depth mark there.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points.back(), "3 3 -6.0");
}

TEST_F(Link3DTest, TheHeaderCountsThePointLinesAndAViewerNeverSeesHalfAFile) {
    store->cells = {{AtPixel(10, 10), 12}, {AtPixel(20, 10), 13}};
    script3D.points = {ChartPoint(7, 8, -9.5, 600, 400)};
    ChooseSource(kClip3DBoth);
    const ClipFile first = ReadClip(ClipPath());
    ASSERT_TRUE(first.exists);
    EXPECT_TRUE(first.crlf);
    ASSERT_GE(first.lines.size(), 5u);
    EXPECT_EQ(first.lines[0], "# vtk DataFile Version 2.0");
    EXPECT_EQ(first.lines[1], "Zavivu Output");
    EXPECT_EQ(first.lines[2], "ASCII");
    EXPECT_EQ(first.lines[3], "DATASET POLYDATA");
    EXPECT_EQ(first.lines[4], "POINTS      3 double");
    EXPECT_EQ(first.headerCount, static_cast<int>(first.Points().size()));

    // In the middle of the next export the file on disk is still the whole first one.
    std::string seenDuringExport;
    // The fake core calls this when the export asks for the chart's points, so it reads the file
    // while the new one is still unfinished. An export writing straight into the clip file would
    // show a changed or shortened text here.
    script3D.whilePointsAsked = [&] {
        std::ifstream in(ClipPath(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        seenDuringExport = all.str();
    };
    std::ifstream before(ClipPath(), std::ios::binary);
    std::stringstream beforeText;
    beforeText << before.rdbuf();
    store->cells.push_back({AtPixel(30, 10), 14});
    form->ExportClip3D();
    EXPECT_EQ(seenDuringExport, beforeText.str());
    // Three own cells and the chart's point, whose cell (60, 40) none of them covers.
    EXPECT_EQ(ReadClip(ClipPath()).headerCount, 4);
    // No temporary file is left beside it.
    int files = 0;
    // Counts any file whose name begins with Clip3D, so a temporary file named after the clip
    // would raise the count above one.
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        files += entry.path().filename().string().rfind("Clip3D", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(Link3DTest, MoreThanTheHeaderCanCountIsCutAndTraced) {
    // Five cells more than the six-digit count can hold. The export must cut the list and the
    // header together, or a reader would expect a different number of points from the lines that
    // follow.
    store->generatedCells = kClip3DMaxPoints + 5;
    script3D.points = {ChartPoint(1, 1, -1.0, 10, 10)};
    ChooseSource(kClip3DBoth);
    const ClipFile clip = ReadClip(ClipPath());
    EXPECT_EQ(clip.headerCount, kClip3DMaxPoints);
    EXPECT_EQ(clip.Points().size(), static_cast<std::size_t>(kClip3DMaxPoints));
    EXPECT_GE(traces.IndexOf("<TForm1::ExportClip3D> More than 999999 depth points"), 0);
}

// The viewer program and the clip are separate decisions: at scale step 13 pressing User starts
// the program but writes no file, and at step 12 it writes one.
TEST_F(Link3DTest, UserStartsTheViewerAndGivesAClipOnlyAtOneTo300000OrLarger) {
    // A stand-in viewer that leaves a mark when it starts.
    const fs::path viewer = folder.Path() / "Q3DView";
    std::ofstream(viewer) << "#!/bin/sh\ntouch \"$(dirname \"$0\")/viewer-started\"\n";
    // Without the execute permission the script could not be started as a program.
    fs::permissions(viewer, fs::perms::owner_all);
    script3D.points = {ChartPoint(1, 1, -1.0, 10, 10)};
    form->ToolDlg->setTabVisible(TForm1::kPage3D, true);
    form->ToolDlg->setCurrentIndex(TForm1::kPage3D);
    // Any index other than 0 will do; it makes the reset to 0 after the press visible.
    form->DispMode->setCurrentIndex(1);

    form->Scale.scaleStep = 13;
    Bar("Show3DBtn")->click();
    // The program runs as a process of its own, so its mark appears some time after the click has
    // returned.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder.Path() / "viewer-started"); }));
    EXPECT_FALSE(fs::exists(ClipPath())) << "step 13 gives no clip";
    EXPECT_EQ(form->DispMode->currentIndex(), 0);
    EXPECT_FALSE(form->DispMode->isEnabled());
    EXPECT_EQ(form->ToolDlg->currentIndex(), TForm1::kPageSafety);

    Bar("Show3DBtn")->click();  // up
    EXPECT_TRUE(form->DispMode->isEnabled());
    form->Viewer3D.Stop(std::chrono::milliseconds(0));
    form->Scale.scaleStep = 12;
    Bar("Show3DBtn")->click();
    EXPECT_EQ(ReadClip(ClipPath()).headerCount, 1) << "step 12 gives a clip";
}

// The failed start must undo the whole press: the button comes up, the orientation box is enabled
// again and the user is told why.
TEST_F(Link3DTest, UserWithoutTheViewerProgramSaysSoAndComesBackUp) {
    ASSERT_FALSE(fs::exists(folder.Path() / "Q3DView"));
    form->Scale.scaleStep = 13;
    Bar("Show3DBtn")->click();
    EXPECT_FALSE(Bar("Show3DBtn")->isChecked()) << "not left down over a viewer that is not there";
    EXPECT_TRUE(boxes.Saw("The 3D viewer cannot be started."));
    EXPECT_TRUE(form->DispMode->isEnabled());
}

// Compares the record field by field after a clip, then covers the ship and cursor offsets, the
// bytes that survive a new clip and the rule for a record in use. The options go through the
// page's own controls, so the path from control to record is covered as well.
TEST_F(Link3DTest, TheRecordCarriesTheViewTheShipAndTheOptions) {
    FakeLink3DState* s = Link();
    ASSERT_NE(s, nullptr);
    // Options as the navigator sets them on the page.
    Step("ud3DTo", 5);    // 50 m
    // Each step is 10 m. The deep limit is raised first, since a shallow limit that reaches a set
    // deep limit would push it further down.
    Step("ud3DFrom", 2);  // 20 m
    Find<QCheckBox>("ck3DCont")->click();
    Step("ud3DCont", 3);  // position 4: 10 m
    auto* colour = Find<QComboBox>("cmb3DCont");
    colour->setCurrentIndex(3);  // blue
    emit colour->activated(3);
    auto* palette = Find<QComboBox>("cmb3DPal");
    palette->setCurrentIndex(2);
    emit palette->activated(2);
    Find<QCheckBox>("ck3DRelief")->click();
    DayMode = 1;
    Bar("AutoBtn")->setChecked(true);
    // Read from the control instead of being fixed, so the expected field, position times 150,
    // holds for whatever position the page starts with.
    const int exaggeration = Find<TUpDown>("ud3DDepth")->Position();

    struct Case {
        const char* name;
        std::size_t offset;
        std::int32_t value;
    };
    // The east-west extent is shortened by the cosine of the southern latitude, so both extents
    // are on one scale: at 38.90 degrees the factor is about 0.778, and 0.1 degree of longitude
    // counts like 0.0778 degree of latitude. The cast drops the fraction.
    const std::int32_t extentX =
        static_cast<std::int32_t>((static_cast<double>(kViewRect.east) - kViewRect.west) *
                                  std::cos(geodesy::UnitsToDegrees(kViewRect.south) * M_PI / 180.0));
    // Depths are stored in hundredths of a metre and negative downwards, so 20 m is -2000 and 50 m
    // is -5000, while the contour interval of 10 m is 1000 without a sign. Dusk adds 4 to the
    // palette index 2. Ship and cursor are -1 as long as the User view is off.
    const Case cases[] = {
        {"view width", 0, form->MapBox->width()},
        {"view height", 4, form->MapBox->height()},
        {"extent east-west", 8, extentX},
        {"extent north-south", 12, kViewRect.north - kViewRect.south},
        {"own x not shown", 16, -1},
        {"own y not shown", 20, -1},
        {"cursor x not shown", 24, -1},
        {"cursor y not shown", 28, -1},
        {"shallow limit", 36, -2000},
        {"deep limit", 40, -5000},
        {"exaggeration", 44, exaggeration * 150},
        {"contour interval", 48, 1000},
        {"palette at dusk", 52, 2 + 4},
        {"contour colour blue", 56, 6},
        {"relief", 60, 1},
        {"flags while following", 64, 0x1C0},
        {"updated", 72, 1},
    };
    // Set beforehand so that the check below can show that a new clip clears it.
    s->statusB = 0x100;
    ChooseSource(kClip3DChart);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Field(*s, c.offset), c.value);
    }
    EXPECT_EQ(s->lastWriteLength, 124);
    EXPECT_EQ(s->statusA & 1, 1) << "a new clip is ready";
    EXPECT_EQ(s->statusB & 0x100, 0);
    EXPECT_EQ(s->statusC & 0x11, 0) << "neither writing the record nor the clip";

    // With User down and a known position: the ship and cursor as offsets in the clip.
    Bar("Show3DBtn")->setChecked(true);
    OwnPositionKnown = true;
    form->Frame().items.cursorPos = AtPixel(200, 100);
    form->UpdateLink3D(false, true);
    const Clip3DArea area = Clip3DAreaOf(kViewRect);
    const geodesy::UnitPoint own{geodesy::LonToUnits(form->DrawnPosition().lon),
                                 geodesy::LatToUnits(form->DrawnPosition().lat)};
    EXPECT_EQ(Field(*s, 16), Clip3DLocalX(area, own.lon));
    EXPECT_EQ(Field(*s, 20), Clip3DLocalY(area, own.lat));
    EXPECT_EQ(Field(*s, 24), Clip3DLocalX(area, AtPixel(200, 100).lon));
    // The clip's y runs up from the southern edge while pixels run down from the northern one, so
    // pixel row 100 is the full height less 100 steps. Unlike x, y is not scaled.
    EXPECT_EQ(Field(*s, 28), kViewRect.north - kViewRect.south - 100 * kUnitsPerPixel);

    // Bytes 96..115 are zeroed for a new clip, the rest kept.
    std::memset(s->record + 96, 0x5A, 28);
    form->UpdateLink3D(false, true);
    for (int i = 96; i < 116; ++i) EXPECT_EQ(s->record[i], 0) << i;
    EXPECT_EQ(s->record[116], 0x5A);

    // While the other side holds the record it is not written.
    const int writes = s->recordWrites;
    // Bit 2 of status C means that the other side has the record, and bit 1 that this side has.
    // The update is dropped rather than waited for, so the write count must not move.
    s->statusC = 2;
    form->UpdateLink3D(true, false);
    EXPECT_EQ(s->recordWrites, writes);
}

// The 200 ms timer: the viewer says it put its picture on the clipboard (status B bit
// 8); the mark is taken back at every scale, the picture is counted as loaded only at
// 1:300 000 or larger and goes under the chart only in the Std view.
TEST_F(Link3DTest, TheViewersPictureGoesUnderTheStdChart) {
    // Each case offers the picture anew and runs one tick. The colour and size of the picture let
    // the test recognise it again as the chart's underlay.
    FakeLink3DState* s = Link();
    ASSERT_NE(s, nullptr);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(picture);
    struct Case {
        const char* name;
        int statusB;
        int scaleStep;
        bool stdDown;
        bool loaded;
        bool underlay;
    } const cases[] = {
        {"no picture offered", 0, 12, true, false, false},
        {"coarser than 1:300 000", 0x100, 13, true, false, false},
        {"offered in the User view", 0x100, 12, false, true, false},
        {"offered in the Std view", 0x100 | 0x4, 12, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded flag, underlay and repaint request would otherwise keep their values from the
        // case before and hide a missing action.
        form->Link3DPictureLoaded = false;
        script3D.underlay = QImage();
        ChartRepaintRequested = false;
        // A click toggles the button, so it is sent only when the state differs. It comes before
        // the offer is set, so the reaction to the click cannot use up the offer.
        if (Bar("Show2DBtn")->isChecked() != c.stdDown) Bar("Show2DBtn")->click();
        form->Scale.scaleStep = c.scaleStep;
        s->statusB = c.statusB;
        RunPictureTick(*form);
        // In the last case 0x104 becomes 0x4: only the offer bit may be cleared, since the other
        // bits belong to other messages.
        EXPECT_EQ(s->statusB, c.statusB & ~0x100) << "the offer is taken back, other bits kept";
        EXPECT_EQ(form->Link3DPictureLoaded, c.loaded);
        EXPECT_EQ(!script3D.underlay.isNull(), c.underlay);
        if (c.underlay) {
            EXPECT_EQ(script3D.underlay.size(), picture.size());
            EXPECT_EQ(script3D.underlay.pixelColor(5, 5), QColor(10, 200, 30));
            EXPECT_TRUE(ChartRepaintRequested);
        }
    }
}

// Each position fix with the User view on and the viewer's picture loaded: the own ship
// and the chart's cursor go into the record as offsets in the clip (status A bit 1), or
// "not shown" once when the ship leaves the chart; a pointer at rest for three fixes
// leaves the cursor to the viewer, whose cursor the chart then shows.
TEST_F(Link3DTest, EachFixTellsTheViewerTheShipAndTakesItsCursorBack) {
    FakeLink3DState* s = Link();
    ASSERT_NE(s, nullptr);
    // The picture has to count as loaded before fixes write to the record, and that needs step 12
    // or lower together with an offered picture.
    form->Scale.scaleStep = 12;
    s->statusB = 0x100;
    RunPictureTick(*form);
    ASSERT_TRUE(form->Link3DPictureLoaded);
    Bar("Show3DBtn")->setChecked(true);     // the viewer itself is not started here
    // Two fields of -1 say that the viewer has no cursor. Zeros would be a valid place, the corner
    // of the clip.
    std::memset(s->record + 116, 0xFF, 8);  // as the start left it: the viewer shows no cursor
    const Clip3DArea area = Clip3DAreaOf(kViewRect);
    // One position fix taken by one display tick.
    const auto fix = [&](geodesy::UnitPoint at) {
        // Cleared before each fix, so a bit found set afterwards was set by this fix.
        s->statusA = 0;
        OwnShipState.position1Lat = geodesy::UnitsToDegrees(at.lat);
        OwnShipState.position1Lon = geodesy::UnitsToDegrees(at.lon);
        OwnShipState.fixQuality = 1;
        // The write counter and the new-data flag are raised together, as for a real fix. The tick
        // clears the flag when it takes the fix, which is what the lambda returns.
        ++PrimaryPositionWrites;
        NewPositionData = true;
        form->iTimers1Timer1();
        return !NewPositionData;
    };
    // The pointer over the chart: its position is the chart's cursor.
    const geodesy::UnitPoint pointer = AtPixel(200, 100);
    form->Frame().items.cursorPos = pointer;

    ASSERT_TRUE(fix(AtPixel(50, 40)));
    // The expected offsets start from the position the form draws, not from pixel (50, 40),
    // because that is the position sent and it has gone through degrees and back.
    const geodesy::UnitPoint own{geodesy::LonToUnits(form->DrawnPosition().lon),
                                 geodesy::LatToUnits(form->DrawnPosition().lat)};
    EXPECT_EQ(Field(*s, 16), Clip3DLocalX(area, own.lon));
    EXPECT_EQ(Field(*s, 20), Clip3DLocalY(area, own.lat));
    EXPECT_EQ(Field(*s, 24), Clip3DLocalX(area, pointer.lon));
    EXPECT_EQ(Field(*s, 28), Clip3DLocalY(area, pointer.lat));
    EXPECT_EQ(s->statusA & 2, 2);
    EXPECT_EQ(s->statusC & 1, 0) << "the record is left free";

    // The ship off the chart: "not shown", written once.
    ASSERT_TRUE(fix(AtPixel(-400, 40)));
    // The cursor is marked as not shown together with the ship, although the pointer itself is
    // still over the chart.
    for (std::size_t offset : {16u, 20u, 24u, 28u}) EXPECT_EQ(Field(*s, offset), -1) << offset;
    EXPECT_EQ(s->statusA & 2, 2);
    const int writes = s->recordWrites;
    // The ship has moved but is still off the chart. Repeating "not shown" on each fix would keep
    // taking the record for nothing, so neither a write nor the status bit may appear.
    ASSERT_TRUE(fix(AtPixel(-410, 40)));
    EXPECT_EQ(s->recordWrites, writes);
    EXPECT_EQ(s->statusA & 2, 0);

    // The viewer shows a cursor: taken after the third fix without a pointer move.
    const geodesy::UnitPoint viewerAt = AtPixel(700, 400);
    std::int32_t viewer[2] = {Clip3DLocalX(area, viewerAt.lon), Clip3DLocalY(area, viewerAt.lat)};
    std::memcpy(s->record + 116, viewer, sizeof viewer);
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 100), QPointF(200, 100), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // A pointer move starts the count of resting fixes again, so the two fixes off the chart
    // before it do not count towards the three.
    QCoreApplication::sendEvent(form->MapBox, &move);
    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(fix(AtPixel(50, 40)));
        EXPECT_FALSE(form->ViewerCursor.has_value()) << n;
    }
    ASSERT_TRUE(fix(AtPixel(50, 40)));
    ASSERT_TRUE(form->ViewerCursor.has_value());
    // The east-west offset was multiplied by about 0.778 and cut to a whole number. One lost unit
    // there is about 1.3 units of longitude on the way back, hence the tolerance of 2.
    EXPECT_NEAR(form->ViewerCursor->lon, viewerAt.lon, 2);
    EXPECT_NEAR(form->ViewerCursor->lat, viewerAt.lat, 2);
    EXPECT_EQ(form->txCursLatX->text().toStdString(), FormatLatLon(PositionTextUnits(form->ViewerCursor->lat), false));
    // The next fix sends it as the chart's cursor.
    ASSERT_TRUE(fix(AtPixel(50, 40)));
    EXPECT_NEAR(Field(*s, 24), viewer[0], 2);
    EXPECT_NEAR(Field(*s, 28), viewer[1], 2);

    // A viewer that shows no cursor (its flag bit 8), or a pointer moving again: forgotten.
    std::int32_t flags = 0x100;
    std::memcpy(s->record + 68, &flags, sizeof flags);
    ASSERT_TRUE(fix(AtPixel(50, 40)));
    EXPECT_FALSE(form->ViewerCursor.has_value());
    flags = 0;
    std::memcpy(s->record + 68, &flags, sizeof flags);
    // One fix is enough this time: the pointer has not moved since, so it still counts as resting.
    ASSERT_TRUE(fix(AtPixel(50, 40)));
    ASSERT_TRUE(form->ViewerCursor.has_value());
    QMouseEvent moveOn(QEvent::MouseMove, QPointF(210, 110), QPointF(210, 110), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(form->MapBox, &moveOn);
    // The move itself drops the viewer's cursor. No fix is needed in between, so the chart follows
    // the pointer at once.
    EXPECT_FALSE(form->ViewerCursor.has_value());

    // While the other side holds the record nothing is written.
    s->statusC = 2;
    const int held = s->recordWrites;
    // The fix must still be taken while the record is held; only the write to the viewer is left
    // out.
    ASSERT_TRUE(fix(AtPixel(60, 40)));
    EXPECT_EQ(s->recordWrites, held);
}

// Changing an option starts a countdown of 3, and each call of the one-second slot takes one off.
// The record is written when it runs out, so two ticks write nothing and the third writes once.
// Status A bit 4 then announces changed options, apart from bit 1 for a clip and bit 2 for ship
// and cursor.
TEST_F(Link3DTest, AnOptionIsSentThreeSecondsLaterWhileAViewIsOn) {
    FakeLink3DState* s = Link();
    ASSERT_NE(s, nullptr);
    Bar("Show2DBtn")->setChecked(true);
    Find<QCheckBox>("ck3DRelief")->click();
    EXPECT_EQ(form->Link3DDelay, 3);
    for (int second = 1; second <= 2; ++second) {
        form->iTimers1Timer3();
        EXPECT_EQ(s->recordWrites, 0) << second;
    }
    form->iTimers1Timer3();
    EXPECT_EQ(s->recordWrites, 1);
    EXPECT_EQ(Field(*s, 60), 1);
    EXPECT_EQ(s->statusA & 4, 4);
}

// Link() is not called here, so no library is loaded and the page stays hidden. The direct call to
// UpdateLink3D has no result to check: it has to return without touching a record that does not
// exist.
TEST_F(Link3DTest, WithoutTheLinkLibraryTheClipIsStillWritten) {
    EXPECT_FALSE(form->Link3DLoaded());
    EXPECT_FALSE(form->ToolDlg->isTabVisible(TForm1::kPage3D));
    form->UpdateLink3D(true, true);
    script3D.points = {ChartPoint(1, 2, -3.0, 10, 10)};
    ChooseSource(kClip3DChart);
    EXPECT_EQ(ReadClip(ClipPath()).Points(), std::vector<std::string>{"1 2 -3.0"});
}

TEST_F(Link3DTest, StdResetsTheOrientationAndTheDataCopyModeAndSwitchesPages) {
    ASSERT_NE(Link(), nullptr);
    // Orientation, copy mode and page are all moved away from the values that the Std button sets,
    // so each reset can be seen.
    form->DispMode->setCurrentIndex(2);
    SettingsRecord.DataCopyMode = 3;
    form->ToolDlg->setCurrentIndex(TForm1::kPage3D);
    DisplaySettingsChanged = false;

    Bar("Show2DBtn")->click();
    EXPECT_TRUE(DisplaySettingsChanged);
    EXPECT_EQ(form->DispMode->currentIndex(), 0);
    EXPECT_FALSE(form->DispMode->isEnabled());
    EXPECT_EQ(+SettingsRecord.DataCopyMode, 1);
    EXPECT_EQ(form->ToolDlg->currentIndex(), TForm1::kPageSafety);
    // The Std button leaves a shorter countdown than the 3 an option change sets, so the record
    // follows on the next tick.
    EXPECT_EQ(form->Link3DDelay, 1);

    // Releasing the button removes the viewer's picture from under the chart and returns to the
    // page that was open before.
    Bar("Show2DBtn")->click();  // up
    EXPECT_EQ(script3D.underlayOffs, 1);
    EXPECT_TRUE(form->DispMode->isEnabled());
    EXPECT_EQ(form->ToolDlg->currentIndex(), TForm1::kPage3D);
}

// The cases build on each other, so their order matters. One step is 10 m and 0 stands for
// automatic, which takes no part in the ordering: a shallow limit of 30 m may stand beside an
// automatic deep one. Between two set depths at least one step is kept.
TEST_F(Link3DTest, DepthLimitsKeepTheirOrderAndShowAuto) {
    struct Case {
        const char* name;
        const char* upDown;
        int steps;
        const char* from;
        const char* to;
        std::int32_t fromMetres, toMetres;
    } cases[] = {
        {"start: both automatic", "ud3DFrom", 0, "auto", "auto", 0, 0},
        {"shallow 30 m, the deep stays automatic", "ud3DFrom", 3, "30", "auto", 30, 0},
        {"shallow back to automatic", "ud3DFrom", -3, "auto", "auto", 0, 0},
        {"deep 50 m", "ud3DTo", 5, "auto", "50", 0, 50},
        {"shallow 30 m", "ud3DFrom", 3, "30", "50", 30, 50},
        {"shallow reaching the deep pushes it", "ud3DFrom", 2, "50", "60", 50, 60},
        {"deep falling to the shallow pulls it", "ud3DTo", -2, "30", "40", 30, 40},
        {"below automatic is refused", "ud3DFrom", -4, "auto", "40", 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each click is checked against the other limit, not just the last. With 50 and 60, two
        // steps down on the deep limit first give 50, which pulls the shallow to 40, and then 40,
        // which pulls it to 30. In the last case three clicks reach automatic and the fourth
        // changes nothing.
        Step(c.upDown, c.steps);
        EXPECT_EQ(Find<QLineEdit>("ed3DFrom")->text().toStdString(), c.from);
        EXPECT_EQ(Find<QLineEdit>("ed3DTo")->text().toStdString(), c.to);
        EXPECT_EQ(+DisplayStateRecord.DepthFrom3D, c.fromMetres);
        EXPECT_EQ(+DisplayStateRecord.DepthTo3D, c.toMetres);
    }
}

TEST_F(Link3DTest, ThePageStoresItsOptions) {
    form->show();
    // The contour steps are not even: position 8 is 200 m, and six steps back, position 2 is 2 m.
    Step("ud3DCont", 8);
    EXPECT_EQ(Find<QLineEdit>("ed3DCont")->text(), QStringLiteral("200"));
    EXPECT_EQ(+DisplayStateRecord.ContourInterval3D, 200);
    Step("ud3DCont", -6);
    EXPECT_EQ(+DisplayStateRecord.ContourInterval3D, 2);

    // The correction is stored in tenths of a metre as a whole number, so three steps down are -3
    // and read -0.3 on the page.
    Step("ud3DTide", -3);
    EXPECT_EQ(Find<QLineEdit>("ed3DTide")->text(), QStringLiteral("-0.3"));
    EXPECT_EQ(+DisplayStateRecord.TideCorrection3D, -3);

    Find<QRadioButton>("rb3DDot20")->click();
    EXPECT_EQ(+DisplayStateRecord.DottedLineDepth3D, 20);
    Find<QRadioButton>("rb3DDot10")->click();
    EXPECT_EQ(+DisplayStateRecord.DottedLineDepth3D, 10);

    auto* check = Find<QToolButton>("btn3DCheck");
    EXPECT_FALSE(check->isEnabled());
    Find<QCheckBox>("ck3DMark")->click();
    EXPECT_EQ(+DisplayStateRecord.MarkCells3D, 1);
    EXPECT_TRUE(check->isEnabled());
    // Cleared first, so the check can tell that the button has asked for the picture to be taken
    // again.
    ChartPictureReady = false;
    check->click();
    EXPECT_TRUE(ChartPictureReady);
    EXPECT_TRUE(form->Coverage3DCheckPending);

    // "Nearest station" names the port; the scripted core gives no station object (and
    // there is no chart manager with calculators), so the tide window stays closed and
    // the tide button up.
    script3D.tidePort = "Annapolis";
    Find<QToolButton>("btn3DTide")->click();
    EXPECT_EQ(Find<QToolButton>("btn3DTide")->text(), QStringLiteral("Annapolis"));
    EXPECT_FALSE(TideWin->isVisible());
    EXPECT_FALSE(form->btnTide->isChecked());
}

// ---------------------------------------------------------------------------------------
// The real chart and VTK's own reader.

// A Python interpreter with VTK's modules; empty when there is none.
QString PythonWithVtk() {
    // The system's interpreter is tried before the one on the search path. One that does not
    // start, runs too long or lacks the module is passed over, and only a normal exit with code 0
    // counts.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(python, {QStringLiteral("-c"), QStringLiteral("import vtkmodules.vtkIOLegacy")});
        if (p.waitForFinished(kEventBoundMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
            return python;
        }
    }
    return {};
}

class Link3DRealChartTest : public BundledChartWindowTest {};

// The Std view on the shipped chart: a picture of a changed scene gives the viewer a new
// clip; the picture its own underlay brings (the same scene) does not, or the viewer and
// the chart would answer each other for ever.
TEST_F(Link3DRealChartTest, TheViewersUnderlayGivesNoNewClip) {
    TForm1& f = Start();
    FakeLinkLibrary library(folder.Path());
    ASSERT_TRUE(f.LoadLink3DLibrary());
    FakeLink3DState* s = library.State();
    ASSERT_NE(s, nullptr);
    *s = FakeLink3DState{};
    DisplayStateRecord.Clip3DSource = kClip3DChart;
    ASSERT_TRUE(ShowChartAt(38.9500, -76.4000, 40000));
    QToolButton* std2D = f.ToolButton(QStringLiteral("Show2DBtn"));
    ASSERT_NE(std2D, nullptr);
    f.ShowToolBarItem(std2D, true);
    std2D->setEnabled(true);
    std2D->click();
    ASSERT_TRUE(std2D->isChecked());
    // At a coarser scale no clip would be written at all, and the check that the underlay gives
    // none would pass without testing anything.
    ASSERT_LE(f.Scale.scaleStep, 12);

    s->statusA = 0;
    ASSERT_TRUE(ShowChartAt(38.9550, -76.4000, 40000));
    EXPECT_EQ(s->statusA & 1, 1) << "a moved chart gave no clip";

    // Pictures still under way (the Std view's settings) are taken first.
    MapView* main = f.Chart()->RadarView(ChartViewId::Main);
    ASSERT_NE(main, nullptr);
    // A picture still being drawn could arrive after the status is cleared and write a clip of its
    // own. Waiting for an idle view and a taken report leaves the underlay as the only cause of
    // the next picture.
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return !main->IsBackgroundBusy() && !MainPictureReported.load();
    }));
    s->statusA = 0;
    QImage picture(f.MapBox->size(), QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QGuiApplication::clipboard()->setImage(picture);
    s->statusB = 0x100;
    // Cleared before the tick, so the wait that follows can only end with the picture the underlay
    // brings.
    MainPictureReported = false;
    RunPictureTick(f);
    ASSERT_TRUE(WaitFor([] { return MainPictureReported.load(); })) << "the underlay brought no picture";
    // The picture has been reported but not yet taken. This tick takes it, and here a new clip
    // would be written if the scene were judged to have changed.
    f.iTimers1Timer1();
    EXPECT_EQ(s->statusA & 1, 0) << "the underlay's picture gave a new clip";
}

TEST_F(Link3DRealChartTest, VtksLegacyReaderReadsAsManyPointsAsTheHeaderCounts) {
    const QString python = PythonWithVtk();
    if (python.isEmpty()) GTEST_SKIP() << "VTK for Python (Debian python3-vtk9) is not installed";

    TForm1& f = Start();

    // US4MD81M in view off Annapolis, at 1:40 000.
    ASSERT_TRUE(ShowChartAt(38.9500, -76.4000, 40000));

    DisplayStateRecord.Clip3DSource = kClip3DChart;
    SettingsRecord.depthScaleMultiplier = 1;
    f.ExportClip3D();
    const fs::path clip = folder.Path() / "Clip3D.vtk";
    const ClipFile read = ReadClip(clip);
    ASSERT_TRUE(read.exists);
    EXPECT_TRUE(read.crlf);
    // With no points the comparisons would hold for an empty file as well, so the chart has to
    // supply some.
    EXPECT_GT(read.headerCount, 0) << "the chart's soundings and contours in view";
    EXPECT_EQ(read.headerCount, static_cast<int>(read.Points().size()));

    QProcess reader;
    // With -c the first argument after the script text is sys.argv[1], here the path of the clip.
    // The script prints the number of points and nothing else, so the output can be read as a
    // number.
    reader.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import sys\n"
                                         "from vtkmodules.vtkIOLegacy import vtkPolyDataReader\n"
                                         "r = vtkPolyDataReader()\n"
                                         "r.SetFileName(sys.argv[1])\n"
                                         "r.Update()\n"
                                         "print(r.GetOutput().GetNumberOfPoints())\n"),
                          QString::fromStdString(clip.string())});
    ASSERT_TRUE(reader.waitForFinished(kEventBoundMs));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    // Output that is not a number converts to 0, which cannot match a header count above zero.
    EXPECT_EQ(reader.readAllStandardOutput().trimmed().toInt(), read.headerCount);
}

}  // namespace
