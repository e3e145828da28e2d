// The chart object inspector window: caption and view selection on a selection, the
// pending automatic first selection, keys, hide and show, attribute values in words, and
// the attributes of a real buoy against GDAL's reading of the same cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "chartdata/GeoObjectLookup.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdata/windows/TKV93Inspector.h"
#include "chartview/MapViewPropertyCodes.h"
#include "chartview/goGUID.h"
#include "frame/core/TextFormat.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/S57Import.h"
#include "tests/chartview/MapViewTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Safe to call from any number of tests: the first call creates the application and later ones
// find the instance and do nothing. A QWidget cannot be created before a QApplication exists, so
// the call must come before any window is made.
void EnsureApplication() {
    if (QApplication::instance() == nullptr) {
        // QApplication keeps a reference to argc and the pointer argv for as long as it lives, so
        // these must outlast this function and are static. The null entry ends the array and is
        // not counted in argc.
        static int argc = 1;
        static char name[] = "chartdata_windows_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives to the end of the process
    }
}

// What the inspector asked of the program around it.
struct FakeHost : IChartWindowHost {
    // The kind is the number InspectorCaption turns into its prefix: 0 and 1 read "at", 2 and 3
    // read "center at".
    struct Place {
        double latitude, longitude;
        int kind;
    };
    QRect MainWindowRect() const override { return mainRect; }
    void ForwardKey(QKeyEvent* event) override { forwarded.push_back({event->key(), event->modifiers()}); }
    void ArrangeFloatingPanels() override { ++arranged; }
    void RequestOverlayRedraw() override { ++overlayRedraws; }
    void SetViewSelection(const std::string& identity) override { selections.push_back(identity); }
    // An identity that is not in places returns false and leaves the three outputs untouched. That
    // is how a test gets an object without a position: it simply adds no entry.
    bool ObjectPosition(const std::string& identity, double* latitude, double* longitude, int* kind) const override {
        const auto it = places.find(identity);
        if (it == places.end()) return false;
        *latitude = it->second.latitude;
        *longitude = it->second.longitude;
        *kind = it->second.kind;
        return true;
    }

    QRect mainRect;
    std::map<std::string, Place> places;
    // Key and modifiers are copied out, because the event itself lives on the stack of the test
    // that sends it.
    std::vector<std::pair<int, Qt::KeyboardModifiers>> forwarded;
    // The whole history in order, with an empty string where the selection was cleared, so a test
    // can see extra or missing calls and not just the last state.
    std::vector<std::string> selections;
    int arranged = 0;
    int overlayRedraws = 0;
};

// Installs a fake host and then builds an inspector with three listed objects. The order matters
// at both ends: the host is in place before the window exists, and is taken away after the window
// is gone.
class TKV93InspectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // A global that outlives the test. It is reset here and again in TearDown, so a test that
        // stops at an ASSERT while the flag is set does not change the next one.
        InspectorClickPending = false;
        auto fake = std::make_unique<FakeHost>();
        // The raw pointer is taken before the move, as the unique_ptr is empty afterwards. It is
        // good until TearDown replaces the host.
        host = fake.get();
        SetChartWindowHost(std::move(fake));
        window = std::make_unique<TKV93Inspector>();
        // Tests choose these by index: 0 is a point, 1 has no entry in places and so no position,
        // and 2 is an area. The two depth areas share name and class, so their identities alone
        // tell them apart.
        window->XObjectInspector1->SetObjects({{"{point}", "Buoy, lateral", "BOYLAT", {}},
                                               {"{nowhere}", "Depth area", "DEPARE", {}},
                                               {"{area}", "Depth area", "DEPARE", {}}});
        host->places["{point}"] = {38.8672694, -76.1708806, 1};
        host->places["{area}"] = {-40.5, 20.25, 3};
    }
    void TearDown() override {
        window.reset();
        SetChartWindowHost(nullptr);
        InspectorClickPending = false;
    }
    std::string Caption() const { return window->windowTitle().toStdString(); }

    FakeHost* host = nullptr;
    std::unique_ptr<TKV93Inspector> window;
};

}  // namespace

TEST_F(TKV93InspectorTest, SelectionSetsCaptionByKindAndTheViewSelection) {
    EXPECT_EQ(Caption(), "Chart Object Inspector");
    // A point: its own position, "at"; the latitude keeps its leading blank.
    ASSERT_TRUE(window->XObjectInspector1->SelectObjectAt(0));
    // Minutes are cut, not rounded: 0.8672694 degree is 52.036164 minutes and shows as 52.036,
    // while 0.1708806 degree is 10.252836 minutes and shows as 10.252, where rounding would give
    // 10.253.
    EXPECT_EQ(Caption(), "Selected object at   38\u00b0 52.036' N   076\u00b0 10.252' W");
    EXPECT_EQ(host->selections, std::vector<std::string>{"{point}"});
    EXPECT_EQ(host->overlayRedraws, 1) << "the chart is drawn again with the object marked";

    // An object without a position keeps the caption but is still the view's selection.
    ASSERT_TRUE(window->XObjectInspector1->SelectObjectAt(1));
    // ObjectPosition returned false for this object, so the text still gives the position of the
    // point chosen before.
    EXPECT_EQ(Caption(), "Selected object at   38\u00b0 52.036' N   076\u00b0 10.252' W");
    EXPECT_EQ(host->selections, (std::vector<std::string>{"{point}", "{nowhere}"}));

    // An area: the centre of its bounding rectangle.
    ASSERT_TRUE(window->XObjectInspector1->SelectObjectAt(2));
    // FormatLatLon takes whole units of 1/600000 degree, and its flag is true for a longitude:
    // -40.5 * 600000 = -24300000 and 20.25 * 600000 = 12150000.
    EXPECT_EQ(Caption(),
              "Selected object center at  " + FormatLatLon(-24300000, false) + "   " + FormatLatLon(12150000, true));
}

TEST_F(TKV93InspectorTest, CaptionPrefixByKind) {
    // The cases share one position, so they differ in the prefix alone. A kind outside 0 to 3
    // gives the bare position without any words before it.
    const struct Case {
        const char* name;
        int kind;
        const char* prefix;
    } cases[] = {
        {"extent centre", 0, "Selected object at  "},
        {"point", 1, "Selected object at  "},
        {"line", 2, "Selected object center at  "},
        {"area", 3, "Selected object center at  "},
        {"unknown kind", 7, ""},
    };
    // Degrees times 600000 cut toward zero: -0.0000001 degree is 0, not -1.
    const std::string position = FormatLatLon(-7425000, false) + "   " + FormatLatLon(0, true);
    // -12.375 * 600000 is exactly -7425000, so the latitude does not depend on the cutting. The
    // longitude does: -0.0000001 * 600000 is -0.06, which rounding down would turn into -1.
    for (const Case& c : cases)
        EXPECT_EQ(InspectorCaption(-12.375, -0.0000001, c.kind), std::string(c.prefix) + position) << c.name;
}

TEST_F(TKV93InspectorTest, PendingAutomaticSelectionLeavesTheViewSelectionAlone) {
    InspectorClickPending = true;
    ASSERT_TRUE(window->XObjectInspector1->SelectFirstObject());
    EXPECT_TRUE(host->selections.empty());
    // Searching backwards from position 0 can match at the very start or not at all, so this asks
    // whether the caption begins with the prefix.
    EXPECT_EQ(Caption().rfind("Selected object at  ", 0), 0u);  // the caption still follows

    InspectorClickPending = false;
    ASSERT_TRUE(window->XObjectInspector1->SelectObjectAt(2));
    // One entry, not two: the selection made while the flag was set has been dropped for the view,
    // not kept back and delivered once the flag is cleared.
    EXPECT_EQ(host->selections, std::vector<std::string>{"{area}"});
}

TEST_F(TKV93InspectorTest, EscapeHidesAndOtherKeysGoToTheMainWindow) {
    window->show();
    ASSERT_TRUE(window->isVisible());
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack
    // and the host's record can be checked on the next line. It also needs no keyboard focus.
    QApplication::sendEvent(window.get(), &f5);
    QApplication::sendEvent(window.get(), &shiftA);
    ASSERT_EQ(host->forwarded.size(), 2u);
    EXPECT_EQ(host->forwarded[0].first, Qt::Key_F5);
    EXPECT_EQ(host->forwarded[1].first, Qt::Key_A);
    EXPECT_EQ(host->forwarded[1].second, Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host->forwarded.size(), 2u);  // Escape is the window's own
}

TEST_F(TKV93InspectorTest, ShowPlacesAtTheMainWindowsCornerAndHideClearsTheSelection) {
    host->mainRect = QRect(0, 0, 1280, 1024);
    window->resize(600, 200);
    window->show();
    EXPECT_EQ(window->frameGeometry().left(), 0);
    // The window stands in the bottom left corner of the main window. The frame's height is used,
    // not the 200 it was resized to, because a title bar counts as well where the platform draws
    // one.
    EXPECT_EQ(window->frameGeometry().top(), 1024 - window->frameGeometry().height());
    EXPECT_EQ(host->arranged, 1);
    EXPECT_EQ(host->overlayRedraws, 0);

    ASSERT_TRUE(window->XObjectInspector1->SelectObjectAt(0));
    window->hide();
    // Hiding hands the host an empty identity, which is how a selection is cleared. Showing the
    // window handed over nothing, as the first entry is already the point.
    EXPECT_EQ(host->selections, (std::vector<std::string>{"{point}", ""}));
    EXPECT_EQ(host->overlayRedraws, 2) << "drawn with the object marked, then without";
    EXPECT_EQ(host->arranged, 2);
}

TEST_F(TKV93InspectorTest, AttributeValuesInWords) {
    const chartengine::S57Dictionary& dict = chartengine::S57Dictionary::Instance();
    ASSERT_TRUE(dict.IsLoaded()) << "GDAL's S-57 tables (gdal-data) are not installed";
    // DecodedAttributeValue wants the numeric code, while the cases name acronyms, so the
    // dictionary translates. This is why the tables must be known to be loaded before the loop
    // runs.
    const auto code = [&](const char* acronym) { return dict.FindAttribute(acronym)->code; };
    // Lists are worded item by item, keeping order and repeats: "3,1,3" becomes "red, white, red".
    // An item without a meaning keeps its number, so "4,77" becomes "green, 77". Text attributes
    // are not split at commas and keep their angle brackets.
    const struct Case {
        const char* name;
        const char* acronym;
        const char* value;
        const char* expected;
    } cases[] = {
        {"enumeration", "BOYSHP", "2", "can (cylindrical)"},
        {"enumeration without a name", "BOYSHP", "99", "99"},
        {"enumeration that is no number", "BOYSHP", "x", "x"},
        {"list", "COLOUR", "3,1,3", "red, white, red"},
        {"list with an unknown item", "COLOUR", "4,77", "green, 77"},
        {"list of one", "STATUS", "1", "permanent"},
        {"free text stays", "OBJNAM", "<b>Buoy 3</b>, 1", "<b>Buoy 3</b>, 1"},
        {"integer stays", "SCAMIN", "179999", "179999"},
        {"float stays", "VALSOU", "3.4", "3.4"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodedAttributeValue(code(c.acronym), c.value), c.expected) << c.name;
    EXPECT_EQ(DecodedAttributeValue(65000, "7"), "7");  // an attribute the tables do not know
}

TEST_F(TKV93InspectorTest, PickRecordsThatFindNothingAreSkipped) {
    MapView view;  // no chart databases
    // The bytes are what a pick in a view returns. Input that ends inside a record, or names a
    // dataset the view does not have, must give a count of 0 and no rows.
    const struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"nothing picked", {}},
        {"a part of a record", std::vector<std::uint8_t>(7, 0xff)},
        {"unknown dataset, then a part", std::vector<std::uint8_t>(sizeof(goGUID) + 3, 0x5a)},
    };
    // The window starts with the fixture's three objects, so an empty list after the first case
    // also shows that a pick without results replaces the old contents. The same window serves the
    // following cases.
    for (const Case& c : cases) {
        EXPECT_EQ(window->ShowPickedObjects(view, c.bytes), 0) << c.name;
        EXPECT_EQ(window->XObjectInspector1->ObjectList()->count(), 0) << c.name;
    }
}

TEST_F(TKV93InspectorTest, FontsGoToTheInspector) {
    // The three sizes 15, 12 and 10 all differ, so fonts given to the wrong part would show up in
    // the checks.
    QFont first("DejaVu Sans", 15);
    ASSERT_TRUE(window->SetFonts(first, QFont("DejaVu Serif", 12), QFont("DejaVu Sans Mono", 10)));
    EXPECT_EQ(window->XObjectInspector1->ObjectList()->font().pointSize(), 15);
    EXPECT_EQ(window->XObjectInspector1->AttributeTable()->font().pointSize(), 12);
}

// ---------------------------------------------------------------------------------------
// A real cell: the attributes the inspector shows for a lateral buoy are GDAL's.

namespace {

fs::path SharedData() {
    // The environment variable wins. Without it the folder is found from the assets folder, two
    // levels up: assets at /w/app/assets give /w/shared/data.
    if (const char* env = std::getenv("ZAVIVU_SHARED_DATA")) return env;
    return fs::path(ZAVIVU_SOURCE_ASSETS).parent_path().parent_path() / "shared" / "data";
}

// One feature of ogrinfo's listing: field name to (type, value text).
using OgrFeature = std::map<std::string, std::pair<std::string, std::string>>;

// The features of one layer as `ogrinfo -ro -q -oo UPDATES=APPLY` lists them.
std::vector<OgrFeature> OgrFeatures(const fs::path& cell, const std::string& layer, std::string* error) {
    // The quotes keep a path with blanks in one piece, and 2>&1 puts ogrinfo's own messages into
    // the text that is quoted on failure. The updates are applied because the importer reads the
    // cell with its updates too.
    const std::string command = "ogrinfo -ro -q -oo UPDATES=APPLY '" + cell.string() + "' " + layer + " 2>&1";
    std::vector<OgrFeature> features;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *error = "cannot run ogrinfo";
        return features;
    }
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    // pclose waits for ogrinfo and gives its exit status. The pipe has been read to its end by
    // now; closing it earlier could stop the program in mid-output and look like a failure.
    const int status = pclose(pipe);
    if (status != 0) {
        *error = "ogrinfo failed (is gdal-bin installed?): " + text.substr(0, 300);
        return features;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline still counts: it runs to the end of the text, and setting
        // the next start one past that ends the loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // A feature's heading line opens a new map, and the field lines below it go into the
        // newest one until the next heading.
        if (line.rfind("OGRFeature(", 0) == 0) {
            features.emplace_back();
            continue;
        }
        // "  NAME (Type) = value"
        const std::size_t open = line.find(" ("), close = line.find(") = ");
        // Fields are indented by two blanks. Anything else, such as an empty line, is passed over,
        // and the check for an empty list keeps back() from being called before the first heading.
        if (features.empty() || line.rfind("  ", 0) != 0 || open == std::string::npos || close == std::string::npos ||
            close < open)
            continue;
        // For "  COLOUR (StringList) = (1:3)" open is 8 and close is 20. The name is the 6
        // characters from 2, the type the 10 characters from 10, and the value starts at 24, after
        // the four characters ") = ".
        const std::string name = line.substr(2, open - 2);
        features.back()[name] = {line.substr(open + 2, close - open - 2), line.substr(close + 4)};
    }
    return features;
}

// The meanings of GDAL's expected-input table, read here on their own: (attribute code,
// value) to meaning.
std::map<std::pair<int, int>, std::string> Meanings() {
    std::map<std::pair<int, int>, std::string> out;
    std::ifstream in(chartengine::S57Dictionary::GdalDataFolder() / "s57expectedinput.csv");
    std::string line;
    // The first line holds the column titles and is read only to be passed over.
    std::getline(in, line);
    while (std::getline(in, line)) {
        // getline removes the newline but not the carriage return of a Windows line end, which
        // would otherwise stay on the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> f = chartengine::SplitCsvLine(line);
        if (f.size() >= 3) out[{std::atoi(f[0].c_str()), std::atoi(f[1].c_str())}] = f[2];
    }
    return out;
}

// ogrinfo's value text in words: list fields "(n:a,b)" item by item, enumerations and
// lists by meaning.
std::string OgrValueInWords(const chartengine::AttributeInfo& info, const std::string& type, std::string value,
                            const std::map<std::pair<int, int>, std::string>& meanings) {
    // A value "(2:3,4)" loses everything up to the colon and then the closing bracket, leaving
    // "3,4", the form in which the items are split below.
    if (type.find("List") != std::string::npos && value.size() > 2 && value.front() == '(') {
        value = value.substr(value.find(':') + 1);
        value.pop_back();
    }
    // Value types other than E and L have no table of meanings, so their text is compared as
    // ogrinfo printed it.
    if (info.valueType != 'E' && info.valueType != 'L') return value;
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = value.find(',', start);
        const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto it = meanings.find({info.code, std::atoi(item.c_str())});
        if (!out.empty()) out += ", ";
        // An item without a meaning keeps its own text, the same fallback the inspector has, so
        // both sides agree on codes the table does not list.
        out += it != meanings.end() ? it->second : item;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

TEST(TKV93InspectorRealCellTest, LateralBuoyAttributesMatchGdal) {
    const fs::path cellFolder = SharedData() / "enc" / "US4MD81M";
    // A missing cell skips the test, but once the cell is there, missing GDAL tables or a failing
    // ogrinfo make it fail.
    if (!fs::exists(cellFolder / "US4MD81M.000")) GTEST_SKIP() << "no shared data at " << cellFolder;
    EnsureApplication();
    const chartengine::S57Dictionary& dict = chartengine::S57Dictionary::Instance();
    ASSERT_TRUE(dict.IsLoaded()) << "GDAL's S-57 tables (gdal-data) are not installed";

    std::string error;
    const std::vector<OgrFeature> buoys = OgrFeatures(cellFolder / "US4MD81M.000", "BOYLAT", &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(buoys.empty());

    // The cell with its updates through the chart store's importer.
    viewtest::DemoFolder folder;  // the process's program folder while the test runs
    ASSERT_TRUE(folder.Ok());
    const fs::path file = folder.Path() / "Charts" / "US4MD81M.db";
    {
        // The block ends the importer's life before the file it wrote is opened for reading.
        chartengine::S57CatalogueManager importer;
        importer.SetTargetFile(file);
        ASSERT_EQ(importer.Import(cellFolder), S_OK);
    }
    chartengine::ChartStore::PurgeCache();
    viewtest::Engine engine;
    ASSERT_TRUE(engine.Open(file));
    const chartengine::DatasetPtr dataset = engine.database->View()->datasets.front();
    ASSERT_TRUE(dataset);

    // The first buoy of GDAL's list that names itself, with a list-valued colour.
    const OgrFeature* expected = nullptr;
    const chartengine::ChartObject* buoy = nullptr;
    for (const OgrFeature& f : buoys) {
        if (!f.count("OBJNAM") || !f.count("COLOUR") || !f.count("RCID")) continue;
        // The record number and the class must both agree. The loop over GDAL's features ends at
        // the first that has all three fields, whether or not an object was found, so a buoy the
        // importer lost is reported below and not replaced by the next one.
        for (const chartengine::ChartObject& o : dataset->objects)
            if (o.recordId == static_cast<std::uint32_t>(std::stoul(f.at("RCID").second)) &&
                o.classCode == dict.FindClass("BOYLAT")->code)
                buoy = &o;
        expected = &f;
        break;
    }
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(buoy, nullptr) << "buoy " << expected->at("RCID").second << " not imported";

    MapManager manager;
    MapWindow mapWindow{800, 600};
    MapView view;
    viewtest::Configure(view, mapWindow, engine, manager, false, 27);
    view.SetParameter(viewparam::kWorldClamp, 0);
    view.SetSymbolProperty(10, 2);  // display category Other
    // The view is set to the buoy's own position, longitude before latitude, so that the pick at
    // the same vertex falls inside the picture.
    view.SetView(20000.0, buoy->vertices.front().lon, buoy->vertices.front().lat, 0.0, 0);
    {
        QImage target(800, 600, QImage::Format_ARGB32_Premultiplied);
        // Painting into an image of the map window's size needs no window on the screen. The
        // painter is declared after the image and so ends before it, as Qt requires.
        QPainter painter(&target);
        view.Paint(&painter);
    }
    std::vector<std::uint8_t> picked;
    ASSERT_TRUE(view.PickObjects(buoy->vertices.front(), 6, &picked));

    TKV93Inspector window;
    ASSERT_GT(window.ShowPickedObjects(view, picked), 0);
    // A pick may return neighbours as well, so the buoy's row is found by its identity and not by
    // its place in the list.
    const std::string identity = chartengine::GuidToString(chartdata::ObjectReference(*dataset, *buoy));
    const auto& objects = window.XObjectInspector1->Objects();
    int index = -1;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].identity == identity) index = static_cast<int>(i);
    ASSERT_GE(index, 0) << "the picked objects do not include the buoy";
    EXPECT_EQ(objects[static_cast<std::size_t>(index)].className, "Buoy, lateral");
    ASSERT_TRUE(window.XObjectInspector1->SelectObjectAt(index));

    // What the navigator reads: name and value by acronym.
    std::map<std::string, std::pair<std::string, std::string>> shown;
    const QTableWidget* table = window.XObjectInspector1->AttributeTable();
    // Column 2 holds the acronym, 0 the name and 1 the value. Keyed by acronym, the rows can be
    // compared with GDAL's fields whatever their order.
    for (int r = 0; r < table->rowCount(); ++r)
        shown[table->item(r, 2)->text().toStdString()] = {table->item(r, 0)->text().toStdString(),
                                                          table->item(r, 1)->text().toStdString()};

    const auto meanings = Meanings();
    std::map<std::string, std::pair<std::string, std::string>> fromGdal;
    for (const auto& [field, typed] : *expected) {
        const chartengine::AttributeInfo* info = dict.FindAttribute(field);
        if (info == nullptr) continue;  // record fields (RCID, LNAM, ...), not attributes
        fromGdal[field] = {info->name, OgrValueInWords(*info, typed.first, typed.second, meanings)};
    }
    ASSERT_FALSE(fromGdal.empty());
    // Comparing whole maps works both ways: an attribute the window leaves out fails the test, and
    // so does one that GDAL does not have.
    EXPECT_EQ(shown, fromGdal);
    // The decoding did happen: the colour is a word.
    ASSERT_TRUE(shown.count("COLOUR"));
    // If neither side found a meaning, both would show bare codes such as "3,4" and still be
    // equal. A character other than a digit or comma rules that out.
    EXPECT_NE(shown["COLOUR"].second.find_first_not_of("0123456789,"), std::string::npos);

    // The view is ended while the engine and the manager it was configured with are still alive.
    view.UnInit();
    chartengine::ChartStore::PurgeCache();
}
