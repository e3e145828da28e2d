#include "chartdata/MapManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/Trace.h"
#include "tests/chartdata/DemoFolderFixture.h"
#include "tests/chartdata/FakeView.h"

namespace {

struct Notification {
    int code;
    std::int32_t value1;
    std::string text;
};
std::vector<Notification> g_notifications;

std::int32_t RecordNotification(int code, std::int32_t value1, std::int32_t, std::int32_t, std::string text) {
    g_notifications.push_back({code, value1, std::move(text)});
    return 0;
}

bool Notified(const std::string& text) {
    for (const Notification& n : g_notifications)
        if (n.text == text) return true;
    return false;
}

// The demo program folder, with the manager's notifications recorded.
class MapManagerTest : public DemoFolderTest {
protected:
    void SetUp() override {
        DemoFolderTest::SetUp();
        if (HasFatalFailure()) return;
        g_notifications.clear();
        manager_.SetCallback(RecordNotification);
    }
    void InstallSecondDatabase(const std::string& name) {
        std::filesystem::copy_file(chartengine::ChartsFolder() / "Demo.db",
                                   chartengine::ChartsFolder() / (name + ".db"));
    }
};

TEST_F(MapManagerTest, InitWithDefaultDatabaseOpensItWithAnS52Symbolization) {
    ASSERT_TRUE(manager_.Init(""));
    EXPECT_TRUE(manager_.IsReady());
    ASSERT_EQ(manager_.Databases().size(), 1u);
    EXPECT_EQ(manager_.Databases()[0].name, "Demo");
    EXPECT_TRUE(std::dynamic_pointer_cast<chartengine::ManualUpdate>(manager_.Databases()[0].geoDatabase));
    ASSERT_FALSE(manager_.Symbolizations().empty());
    EXPECT_EQ(manager_.Symbolizations()[0].name, "S52");
    EXPECT_TRUE(manager_.Symbolizations()[0].palette);
    EXPECT_TRUE(manager_.SettingStore());
    EXPECT_EQ(manager_.GetDatabaseList(), "Demo;");
    EXPECT_TRUE(Notified("<MapManager::Init> Completed successfully"));
    EXPECT_TRUE(Notified("<MapManager::AddBase> Database (Demo) successfully added"));
    for (const Notification& n : g_notifications) {
        if (n.text.rfind("<MapManager::AddBase>", 0) == 0) {
            EXPECT_EQ(n.value1, 1) << n.text;
        }
    }
}

TEST_F(MapManagerTest, InitFailuresLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::string name;
    };
    const Case cases[] = {
        {"not installed", "Nowhere"},
        {"path outside the charts folder", "../Charts/Demo"},
        {"absolute path", "/etc/passwd"},
    };
    for (const Case& c : cases) {
        g_notifications.clear();
        EXPECT_FALSE(manager_.Init(c.name)) << c.what;
        EXPECT_FALSE(manager_.IsReady()) << c.what;
        EXPECT_TRUE(manager_.Databases().empty()) << c.what;
        EXPECT_TRUE(manager_.Symbolizations().empty()) << c.what;
        EXPECT_FALSE(manager_.PresentationObject()) << c.what;
        EXPECT_TRUE(Notified("<MapManager::Init> Exception, starting Uninit.")) << c.what;
        EXPECT_TRUE(Notified("<MapManager::AddBase> Error adding database (" + c.name + ")")) << c.what;
    }
}

TEST_F(MapManagerTest, UnInitOfAFreshManagerOnlyTraces) {
    manager_.UnInit();
    ASSERT_EQ(g_notifications.size(), 2u);
    EXPECT_EQ(g_notifications[0].text, "<MapManager::UnInit> Starting");
    EXPECT_EQ(g_notifications[1].text, "<MapManager::UnInit> Completed");
}

TEST_F(MapManagerTest, DefaultDatabaseFollowsTheRegistry) {
    InstallSecondDatabase("Alpha");  // sorts first, so it would be the default otherwise
    std::string name;
    manager_.GetDatabaseName(-1, &name);
    EXPECT_EQ(name, "Alpha");
    ASSERT_TRUE(platform::Registry().WriteString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum",
                                                 "", "Demo"));
    manager_.GetDatabaseName(-1, &name);
    EXPECT_EQ(name, "Demo");
    EXPECT_EQ(manager_.GetDatabaseCount(), 2);
    // Before any database is added, the empty name looks up the registry default and
    // still fails: no entry has that name.
    chartengine::GeoDatabasePtr db;
    EXPECT_EQ(manager_.GetCatalogue("", &db), E_INVALIDARG);
    EXPECT_EQ(manager_.GetCatalogue("", nullptr, nullptr), E_POINTER);
}

TEST_F(MapManagerTest, AddViewReceivesEverythingInOrder) {
    ASSERT_TRUE(manager_.Init(""));
    FakeView view(27);
    TMapViewInitialValues values;
    values.displayCategory = 1;
    ASSERT_TRUE(manager_.AddView(&view, &values));
    ASSERT_EQ(manager_.Views().size(), 1u);
    EXPECT_EQ(view.manager, &manager_);
    EXPECT_TRUE(view.configured);
    EXPECT_EQ(view.updateDepth, 0) << "every bracket closed";
    EXPECT_EQ(view.databaseNames, std::vector<std::string>{"Demo"});
    EXPECT_TRUE(view.palette);
    EXPECT_EQ(view.paletteIndex, 0);
    EXPECT_EQ(view.displayCategory, 1);
    EXPECT_EQ(view.property10, 1);

    const char* order[] = {"BeginUpdate",        "PutObject 3",          "LoadDatabases",        "PutObject 5",
                           "PutObject 4",        "SetPalette",           "SetPaletteName",       "SetParameter 11=1",
                           "ApplyInitialValues", "StoreDisplayCategory", "SetSymbolProperty 10", "SetPriorityIndexes",
                           "SetConfigured"};
    int last = -1;
    for (const char* call : order) {
        const int at = view.IndexOf(call);
        EXPECT_GT(at, last) << call;
        last = at;
    }
    EXPECT_EQ(view.calls.back(), "EndUpdate");
}

TEST_F(MapManagerTest, AddViewWithoutDatabaseIsRefused) {
    FakeView view(27);
    EXPECT_FALSE(manager_.AddView(&view, nullptr));
    EXPECT_FALSE(manager_.AddView(nullptr, nullptr));
    EXPECT_TRUE(manager_.Views().empty());
    EXPECT_EQ(view.updateDepth, 0);
    EXPECT_FALSE(view.configured);
    EXPECT_TRUE(Notified("<MapManager::AddView> InitializeView failed, view not attached."));
    EXPECT_EQ(manager_.InitializeView(&view, nullptr), OLE_E_BLANK);
}

TEST_F(MapManagerTest, AFailingStepClosesTheUpdateBracket) {
    ASSERT_TRUE(manager_.Init(""));
    struct Case {
        const char* failingCall;
        const char* step;
    };
    const Case cases[] = {
        {"PutObject 3", "Put Presentation"}, {"LoadDatabases", "addDatabases"},  {"PutObject 4", "Symbs2View"},
        {"SetParameter 11", "StartBKDraw"},  {"ApplyInitialValues", "putstate"}, {"StoreDisplayCategory", "PutDisplay"},
    };
    TMapViewInitialValues values;
    for (const Case& c : cases) {
        FakeView view(28);
        view.throwOn = c.failingCall;
        g_notifications.clear();
        EXPECT_EQ(manager_.InitializeView(&view, &values), S_FALSE) << c.step;
        EXPECT_EQ(view.updateDepth, 0) << c.step;
        EXPECT_FALSE(view.configured) << c.step;
        EXPECT_TRUE(Notified(std::string("<MapManager::InitializeView> Exception (") + c.step + ")")) << c.step;
    }
    // AddView still attaches such a view (S_FALSE is not a failure), unconfigured.
    FakeView view(29);
    view.throwOn = "ApplyInitialValues";
    EXPECT_TRUE(manager_.AddView(&view, nullptr));
    EXPECT_EQ(view.updateDepth, 0);
    EXPECT_FALSE(view.configured);
}

TEST_F(MapManagerTest, RemoveViewStopsThreadsOfTheMatchingViewOnly) {
    ASSERT_TRUE(manager_.Init(""));
    FakeView a(27), b(28);
    ASSERT_TRUE(manager_.AddView(&a, nullptr));
    ASSERT_TRUE(manager_.AddView(&b, nullptr));
    EXPECT_FALSE(manager_.RemoveView(99));
    EXPECT_TRUE(Notified("<MapManager::RemoveView> MapView with specified ID not found, no views detached."));
    EXPECT_EQ(manager_.Views().size(), 2u);
    EXPECT_TRUE(manager_.RemoveView(27));
    ASSERT_EQ(manager_.Views().size(), 1u);
    EXPECT_EQ(manager_.Views()[0], &b);
    EXPECT_GE(a.IndexOf("SetParameter 11=0"), 0);
    EXPECT_GE(a.IndexOf("SetParameter 7=0"), 0);
    EXPECT_LT(b.IndexOf("SetParameter 11=0"), 0);
}

TEST_F(MapManagerTest, Symbs2ViewChoosesTheMainSymbolization) {
    // "Kovire" registered for the S-52 topic besides "S52".
    platform::Registry registry;
    const std::string key =
        "SOFTWARE\\Kovire\\Topics\\" + chartengine::GuidToString(chartengine::S52TopicGuid()) + "\\Pres";
    ASSERT_TRUE(registry.CreateKey(platform::RegistryRoot::LocalMachine, key + "\\Kovire"));
    ASSERT_TRUE(registry.CreateKey(platform::RegistryRoot::LocalMachine, key + "\\Unknown"));
    ASSERT_TRUE(manager_.Init(""));
    // The presentation the engine does not have is skipped; "S52" is still made.
    ASSERT_EQ(manager_.Symbolizations().size(), 2u);
    EXPECT_EQ(manager_.FindSymbolization("Kovire", chartengine::S52TopicGuid()), 0);
    EXPECT_EQ(manager_.FindSymbolization("S52", chartengine::S52TopicGuid()), 1);

    struct Case {
        const char* what;
        std::string requested;  // initial values' presentation name
        std::string current;    // the view's own presentation name
        std::string expected;
    };
    const Case cases[] = {
        {"named in the initial values", "Kovire", "", "Kovire"},
        {"unknown name falls back to the first", "Paper", "", "Kovire"},
        {"view's own name without one", "", "Kovire", "Kovire"},
        {"S52 by default", "", "", "S52"},
    };
    for (const Case& c : cases) {
        FakeView view(27);
        view.presentationName = c.current;
        TMapViewInitialValues values;
        values.presentationName = c.requested;
        manager_.Symbs2View(&view, &values);
        auto main = std::dynamic_pointer_cast<chartengine::Symbolization>(view.symbolization);
        ASSERT_TRUE(main) << c.what;
        EXPECT_EQ(main->PresentationName(), c.expected) << c.what;
        EXPECT_EQ(view.updateDepth, 0) << c.what;
    }
}

// The weather layer's symbolization is not one of a chart database's: a rebuilt list (a
// symbol size change) keeps it, and every rebuild writes both palette files anew from the
// colour tables.
TEST_F(MapManagerTest, ARebuiltSymbolizationListKeepsTheWeatherLayersAndWritesThePaletteFiles) {
    namespace fs = std::filesystem;
    const fs::path colours = fs::path(dir_.path().toStdString()) / "Color";
    fs::create_directories(colours);
    for (const char* name : {"S52-DAY.PAL", "S52-DUSK.PAL", "S52-NIGHT.PAL", "INT1-DAY.PAL", "INT1-DUSK.PAL",
                             "INT1-NIGHT.PAL", "Monitor.cfg"})
        fs::copy_file(fs::path(ZAVIVU_SOURCE_ASSETS) / "Color" / name, colours / name);
    const chartengine::Guid weather = *chartengine::GuidFromString("{5E1D0000-0000-4000-8000-00000000A1B2}");
    ASSERT_TRUE(platform::Registry().CreateKey(
        platform::RegistryRoot::LocalMachine,
        "SOFTWARE\\Kovire\\Topics\\" + chartengine::GuidToString(weather) + "\\Pres\\Kovire"));

    ASSERT_TRUE(manager_.Init(""));
    const fs::path standard = colours / "Standard.pal", brand = colours / "Ruruza.pal";
    EXPECT_TRUE(fs::exists(standard) && fs::exists(brand)) << "the start writes the palette files";
    // The weather manager starts: its database's symbolization joins the list.
    bool weatherRunning = true;
    manager_.SetWeatherDatabaseSource([&]() -> std::optional<chartengine::Guid> {
        if (!weatherRunning) return std::nullopt;
        return weather;
    });
    manager_.AddSymbolizations(weather, true);
    ASSERT_GE(manager_.FindSymbolization("Kovire", weather), 0);
    FakeView view(27);
    TMapViewInitialValues values;
    ASSERT_TRUE(manager_.AddView(&view, &values));

    fs::remove(standard);
    fs::remove(brand);
    manager_.SetPresentationResolution(5200, 5200);
    EXPECT_GE(manager_.FindSymbolization("Kovire", weather), 0) << "the weather layer's symbolization was dropped";
    EXPECT_GE(manager_.FindSymbolization("S52", chartengine::S52TopicGuid()), 0);
    EXPECT_TRUE(fs::exists(standard));
    EXPECT_TRUE(fs::exists(brand));
    EXPECT_EQ(view.updateDepth, 0);

    // Without a running weather manager the rebuilt list holds the chart's only.
    weatherRunning = false;
    manager_.SetPresentationResolution(4900, 4900);
    EXPECT_LT(manager_.FindSymbolization("Kovire", weather), 0);
}

TEST_F(MapManagerTest, AddAndRemoveBaseReachAttachedViews) {
    InstallSecondDatabase("Second");
    ASSERT_TRUE(manager_.Init("Demo"));
    FakeView view(27);
    ASSERT_TRUE(manager_.AddView(&view, nullptr));

    EXPECT_FALSE(manager_.AddBase("Demo"));
    EXPECT_TRUE(Notified("<MapManager::AddBase> Database Demo already added, aborting."));
    EXPECT_FALSE(manager_.AddBase("../../etc/x"));

    ASSERT_TRUE(manager_.AddBase("Second"));
    EXPECT_EQ(view.databaseNames, (std::vector<std::string>{"Demo", "Second"}));
    EXPECT_EQ(manager_.GetDatabaseList(), "Demo;Second;");
    chartengine::GeoDatabasePtr db;
    EXPECT_EQ(manager_.GetCatalogueByIndex(1, &db), S_OK);
    EXPECT_EQ(manager_.GetCatalogueByIndex(2, &db), S_FALSE);

    EXPECT_FALSE(manager_.RemoveBase("Third"));
    EXPECT_TRUE(manager_.RemoveBase("Second"));
    EXPECT_EQ(view.databaseNames, std::vector<std::string>{"Demo"});
    EXPECT_EQ(manager_.Databases().size(), 1u);
    EXPECT_EQ(view.updateDepth, 0);
}

TEST_F(MapManagerTest, OfflineTwiceChangesNothingTheSecondTime) {
    ASSERT_TRUE(manager_.Init(""));
    FakeView view(27);
    ASSERT_TRUE(manager_.AddView(&view, nullptr));
    EXPECT_EQ(manager_.SetDatabaseOffline("Nowhere", 1), E_INVALIDARG);
    EXPECT_EQ(manager_.SetDatabaseOffline("Demo", 1), S_OK);
    EXPECT_TRUE(view.databaseNames.empty());
    const std::size_t calls = view.calls.size();
    EXPECT_EQ(manager_.SetDatabaseOffline("Demo", 5), S_OK);
    EXPECT_EQ(view.calls.size(), calls);
    EXPECT_EQ(manager_.SetDatabaseOffline("Demo", 0), S_OK);
    EXPECT_EQ(view.databaseNames, std::vector<std::string>{"Demo"});
}

TEST_F(MapManagerTest, SetPaletteRefusalsAndViews) {
    EXPECT_EQ(manager_.SetPalette(0, true), S_FALSE);
    ASSERT_TRUE(manager_.Init(""));
    FakeView view(27);
    ASSERT_TRUE(manager_.AddView(&view, nullptr));
    EXPECT_EQ(manager_.SetPalette(5, true), E_INVALIDARG);
    EXPECT_EQ(manager_.SetPalette(-1, true), E_INVALIDARG);
    EXPECT_EQ(manager_.PaletteIndex(), 0);
    const auto before = view.palette;
    EXPECT_EQ(manager_.SetPalette(4, true), S_OK);
    EXPECT_EQ(view.paletteIndex, 4);
    ASSERT_TRUE(view.palette);
    EXPECT_NE(view.palette->generation, before->generation);
    // The palette holds each distinct colour once; the colour index map leads every
    // colour of the presentation to its entry (black enters as 0x010101).
    const auto& symbolization = manager_.Symbolizations()[0].symbolization;
    const std::vector<QRgb> night = symbolization->Colours(4);
    const std::vector<std::uint16_t> map = symbolization->ColourIndexMap();
    ASSERT_EQ(map.size(), night.size());
    for (std::size_t t = 0; t < night.size(); ++t) {
        const QRgb expected = (night[t] & 0xFFFFFFu) == 0 ? qRgb(1, 1, 1) : night[t];
        EXPECT_EQ(view.palette->colours.at(map[t]), expected) << t;
    }
    EXPECT_LT(view.palette->colours.size(), night.size());
}

TEST_F(MapManagerTest, PresentationVersion) {
    std::string text;
    EXPECT_EQ(manager_.get_PresentationVersion(nullptr, true), E_POINTER);
    EXPECT_EQ(manager_.get_PresentationVersion(&text, true), S_OK);
    EXPECT_EQ(text, "3.2");
    const std::string key =
        "SOFTWARE\\Kovire\\Topics\\" + chartengine::GuidToString(chartengine::S52TopicGuid()) + "\\Pres\\S52";
    ASSERT_TRUE(platform::Registry().WriteString(platform::RegistryRoot::LocalMachine, key, "Version", "4.0.1"));
    EXPECT_EQ(manager_.get_PresentationVersion(&text, true), S_OK);
    EXPECT_EQ(text, "4.0.1");
}

TEST_F(MapManagerTest, AcronymsOfTheFirstDatabase) {
    std::vector<TMapAcronym> list(1);
    EXPECT_FALSE(manager_.GetAcronyms(&list));
    EXPECT_EQ(list.size(), 1u) << "list unchanged without database";
    ASSERT_TRUE(manager_.Init(""));
    EXPECT_FALSE(manager_.GetAcronyms(nullptr));
    list.clear();
    if (!manager_.GetAcronyms(&list)) GTEST_SKIP() << "S-57 tables of gdal-data not installed";
    bool depare = false;
    for (const TMapAcronym& a : list) {
        EXPECT_LE(a.acronym.size(), kAcronymBufferSize - 1);
        EXPECT_LE(a.description.size(), kDescriptionBufferSize - 1);
        depare = depare || (a.objectClass == 42 && a.acronym == "DEPARE");
    }
    EXPECT_TRUE(depare);
}

}  // namespace

TEST_F(MapManagerTest, DisplaySettingsAreKeptBetweenRunsAndSurviveAFailedStart) {
    chartengine::DisplaySetting night;
    night.members = {{42, chartengine::kMaskArea}, {43, chartengine::kMaskLine | chartengine::kMaskArea}};
    night.mode = 2;
    night.text = "Night watch";

    ASSERT_TRUE(manager_.Init(""));
    chartengine::DisplaySettingStore& store = manager_.SettingStore()->Store();
    ASSERT_TRUE(store.Open("Night watch"));
    ASSERT_TRUE(store.Put("Night watch", night));
    manager_.UnInit();

    {
        // A start on a database that is not installed fails before anything is read;
        // its shutdown must not write an empty store over the last good run's.
        MapManager failed;
        EXPECT_FALSE(failed.Init("Nowhere"));
        failed.UnInit();
    }

    MapManager next;
    ASSERT_TRUE(next.Init(""));
    const std::optional<chartengine::DisplaySetting> kept = next.SettingStore()->Store().Get("Night watch");
    ASSERT_TRUE(kept) << "the setting was lost";
    EXPECT_EQ(kept->members, night.members);
    EXPECT_EQ(kept->mode, night.mode);
    EXPECT_EQ(kept->text, night.text);
    EXPECT_FALSE(kept->isProtected);
}
