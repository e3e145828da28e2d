// The chart-database update window over its updates panel: S-57 updates applied over a
// cell's kept copy in the reader program, the objects they touched, the database
// reloaded, a gap asked through the update message, and the panel's other events.
#include "chartmaint/TKv93Update.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPalette>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>
#include <map>

#include "chartmaint/ChartCatalogue.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Import.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/WidgetApplication.h"

using namespace chartmaint;
namespace fs = std::filesystem;

namespace {

// The name serves as the combo entry, as the file name "(S57 TEST).db" and as the folder under the
// charts folder where applied updates are filed.
constexpr const char* kDatabase = "(S57 TEST)";

// The environment variable wins over the path built in at compile time. Nothing here checks that
// the folder exists, so the tests that need the cell look for US4MD81M.003 themselves and skip
// without it.
fs::path RealCells() {
    if (const char* env = std::getenv("ZAVIVU_SHARED_DATA")) return fs::path(env) / "enc" / "US4MD81M";
    return fs::path(ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M";
}

// Plays the surrounding program for the window. It offers two database names but a catalogue for
// kDatabase alone, and it keeps the reload and selection requests in call order so that tests can
// count them.
class Host : public IChartLibraryHost {
public:
    explicit Host(fs::path charts) : charts_(std::move(charts)) {}
    bool Ready() const override { return true; }
    std::vector<std::string> DatabaseNames() override { return {"World", kDatabase}; }
    // Null means the name is not an S-57 database here ("World") or its file does not open. Each
    // successful call opens a store of its own instead of handing out a shared one.
    chartengine::EngineObjectPtr Catalogue(const std::string& name) override {
        if (name != kDatabase) return nullptr;
        auto store = std::make_shared<chartengine::ChartStore>();
        if (!store->Open(DatabaseFile(name), false)) return nullptr;
        return std::make_shared<DatasetDirectoryObject>(std::make_shared<StoreDatasetDirectory>(store, name));
    }
    std::shared_ptr<CXChartCatalogue> Overlay() override { return nullptr; }
    void RedrawChart() override {}
    bool ShowDataset(const std::string&, const std::string&) override { return true; }
    fs::path ChartsFolder() const override { return charts_; }
    fs::path DatabaseFile(const std::string& name) const override { return charts_ / (name + ".db"); }
    // Only the name is noted and nothing is reopened, so a test has to open the file itself to see
    // what was stored.
    void ReloadDatabase(const std::string& name) override { reloaded.push_back(name); }
    bool SelectObject(const std::string& guid) override {
        selected.push_back(guid);
        return true;
    }
    std::vector<std::string> reloaded, selected;

private:
    fs::path charts_;
};

using testsupport::WaitFor;

class TKv93UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so no test meets the null
        // window left behind.
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
        // The cache belongs to the class and not to one store, so it outlives a fixture. Emptying
        // it keeps an earlier test's data out of this one.
        chartengine::ChartStore::PurgeCache();
        charts = home.Path() / "Charts";
        fs::create_directories(charts);
        host = std::make_unique<Host>(charts);
        TKv93Update::Hooks hooks;
        // The section and number are joined into one string, such as "Kovire:107", and the third
        // argument is dropped.
        hooks.showLanguageMessage = [this](const std::string& section, int number, int) {
            languageMessages.push_back(section + ":" + std::to_string(number));
        };
        hooks.messageBox = [this](const std::string& text, const std::string& caption) {
            boxes.push_back(caption + ": " + text);
        };
        // The answer is read when the question is asked, not when the hook is made, so a test may
        // change it after SetUp.
        hooks.updateMessage = [this](const std::string& text) {
            questions.push_back(text);
            return answer;
        };
        hooks.chartPictureReady = [this] { ++pictures; };
        window = std::make_unique<TKv93Update>(host.get(), hooks);
    }

    // The cell with updates up to `last` imported into the test database (its files kept).
    void ImportUpTo(int last) {
        // The base cell and its updates lie side by side because the import is given only the .000
        // path and picks up the updates next to it.
        const fs::path source = home.Path() / "source";
        fs::create_directories(source);
        // Without an overwrite option the copy throws if the file is already there, so this helper
        // can run only once per test.
        fs::copy_file(RealCells() / "US4MD81M.000", source / "US4MD81M.000");
        for (int n = 1; n <= last; ++n) {
            // The fixed "00" gives a three-digit extension only for one-digit numbers: 2 becomes
            // US4MD81M.002.
            const std::string f = "US4MD81M.00" + std::to_string(n);
            fs::copy_file(RealCells() / f, source / f);
        }
        chartengine::S57CatalogueManager manager;
        manager.SetTargetFile(host->DatabaseFile(kDatabase));
        // A failed ASSERT leaves this helper but not the calling test, which carries on with its
        // next line.
        ASSERT_EQ(manager.Import(source / "US4MD81M.000"), S_OK);
    }
    // Opens the file afresh, so the number comes from what was stored and not from the window. -1
    // covers both a file that does not open and a missing cell, which keeps either apart from
    // update 0.
    int StoredUpdate() {
        chartengine::ChartStore store;
        if (!store.Open(host->DatabaseFile(kDatabase), false)) return -1;
        auto info = store.FindDataset("US4MD81M");
        return info ? info->header.update : -1;
    }
    // Applies a folder holding only US4MD81M.003 and waits for the end.
    void ApplyUpdate3() {
        const fs::path folder = home.Path() / "updates";
        fs::create_directories(folder);
        fs::copy_file(RealCells() / "US4MD81M.003", folder / "US4MD81M.003", fs::copy_options::overwrite_existing);
        window->show();
        auto* combo = window->findChild<QComboBox*>("cmbUpdDatabase");
        ASSERT_NE(combo, nullptr);
        // The text may match no entry, so the next check confirms that the window really took the
        // database before anything is applied to it.
        combo->setCurrentText(kDatabase);
        EXPECT_EQ(window->CurrentDatabase(), kDatabase);
        int ended = 0;
        // Connected before the run starts, so that an early end signal is not missed.
        QObject::connect(window->Panel(), &Kv93UpdatePanel::S57Updates, [&](int) { ++ended; });
        // The return value tells only whether the run began. Its end comes through the signal,
        // which needs the event loop that WaitFor keeps turning.
        ASSERT_TRUE(window->Panel()->ApplyS57Updates(folder));
        ASSERT_TRUE(WaitFor([&] { return ended > 0; }));
    }

    testsupport::TempProgramFolder home{"kv93update"};
    fs::path charts;
    // Declared before the window, which is given this object as a raw pointer: members go in
    // reverse order, so the window is destroyed first.
    std::unique_ptr<Host> host;
    std::unique_ptr<TKv93Update> window;
    std::vector<std::string> languageMessages, boxes, questions;
    // Answer 1 becomes action 0 in the progress handler; the gap test sets another value before it
    // applies the update.
    int answer = 1;
    int pictures = 0;
};

}  // namespace

// The normal path: import brings the cell to update 2, and update 3 follows directly, so no
// question is asked. The end of the run then triggers one reload and message 107, and the objects
// reach the list.
TEST_F(TKv93UpdateTest, UpdateThreeOverTheKeptCellListsTheObjectsAndReloads) {
    if (!fs::exists(RealCells() / "US4MD81M.003")) GTEST_SKIP() << "no real cell";
    ImportUpTo(2);
    ASSERT_EQ(StoredUpdate(), 2);
    ApplyUpdate3();
    EXPECT_EQ(StoredUpdate(), 3);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(host->reloaded, std::vector<std::string>{kDatabase});
    EXPECT_EQ(languageMessages, std::vector<std::string>{"Kovire:107"});
    EXPECT_TRUE(fs::exists(charts / kDatabase / "Updates" / "Registered" / "US4MD81M.003"));
    const auto& objects = window->Panel()->Objects();
    ASSERT_FALSE(objects.empty());
    // Updates 1 and 2 came in with the import, so their objects must not show up among those of
    // this run.
    for (const UpdatedObject& o : objects) EXPECT_EQ(o.update, 3);
    auto* list = window->findChild<QTreeWidget*>("lstUpdObjects");
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(objects.size()));
    // A double click goes to the object.
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    ASSERT_EQ(host->selected.size(), 1u);
    // List rows follow the order of Objects(), so row 0 must select the first object's identifier.
    EXPECT_EQ(host->selected[0], objects[0].guidText);
    EXPECT_EQ(pictures, 1);
    // Hiding reloads the S-57 database worked on.
    window->hide();
    // One reload came from the end of the update run and the second from hiding.
    EXPECT_EQ(host->reloaded.size(), 2u);
}

// The cell stands at update 1 and the folder holds only 3. The question must name the absent
// US4MD81M.002, not the file at hand, and skipping leaves the stored number and the object list
// untouched.
TEST_F(TKv93UpdateTest, UpdateThreeAtUpdateOneAsksThroughTheUpdateMessage) {
    if (!fs::exists(RealCells() / "US4MD81M.003")) GTEST_SKIP() << "no real cell";
    ImportUpTo(1);
    answer = 2;  // Skip
    ApplyUpdate3();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("US4MD81M.002"), std::string::npos) << questions[0];
    EXPECT_EQ(StoredUpdate(), 1);
    EXPECT_TRUE(window->Panel()->Objects().empty());
}

// Calls the window's handlers directly, without a run of the panel, so this test needs no real
// cell.
TEST_F(TKv93UpdateTest, PanelEventsAsTheWindowHandlesThem) {
    // -1: nothing; another negative value: the system's text; 0 or more: message 107.
    window->UpdatesPanelAX1S57Updates(-1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(languageMessages.empty());
    // The top bit is set, so the cast gives a negative int other than -1 and the handler takes the
    // branch with the system's text.
    window->UpdatesPanelAX1S57Updates(static_cast<int>(0x80070005u));
    EXPECT_EQ(boxes, std::vector<std::string>{"Kovire Update: Access is denied."});
    window->UpdatesPanelAX1S57Updates(0);
    EXPECT_EQ(languageMessages, std::vector<std::string>{"Kovire:107"});
    // A remark, and an empty one.
    boxes.clear();
    window->UpdatesPanelAX1Notify(1, QString("<b>remark</b>"));
    window->UpdatesPanelAX1Notify(1, QString());
    // A kind other than 1 shows no box, which is why three calls leave only two entries.
    window->UpdatesPanelAX1Notify(7, QString("ignored"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Kovire Update: <b>remark</b>", "Kovire Update: No Remark"}));
    // Progress: state 2 without a text leaves the action; with one the answer maps.
    int action = 5;
    window->UpdatesPanelAX1S57UpdatesProgress(2, &action, QString(), QString());
    EXPECT_EQ(action, 5);
    struct Case {
        int answer;
        int action;
    };
    // Answers 1, 2 and 3 become actions 0, 1 and 2, and 0, which is none of these answers, gives 2
    // as well.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{0, 2}}) {
        answer = c.answer;
        window->UpdatesPanelAX1S57UpdatesProgress(8, &action, QString("file"), QString("US4MD81M"));
        EXPECT_EQ(action, c.action) << c.answer;
    }
    // A database the chart manager does not know is not given to the panel; hiding after
    // a name that is no S-57 database reloads nothing.
    window->UpdatesPanelAX1DatabaseChanged("World");
    // With no database handed over, the panel refuses to start, whatever the folder holds.
    EXPECT_FALSE(window->Panel()->ApplyS57Updates(home.Path()));
    window->show();
    window->hide();
    EXPECT_TRUE(host->reloaded.empty());
}

// The updates panel takes the window colours of the colour scheme in use, as the scheme
// sets them for the whole program: at night it is as dark as every other window, not the
// style's light face.
TEST_F(TKv93UpdateTest, ThePanelTakesTheSchemesWindowColours) {
    // The palette belongs to the whole application, so a change left in place would reach the
    // tests that run later.
    const QPalette before = QApplication::palette();
    // Restoring in a destructor also covers leaving the test early.
    struct Restore {
        QPalette palette;
        ~Restore() { QApplication::setPalette(palette); }
    } restore{before};
    // A dark and a light face are both tried, since a panel stuck on one fixed colour could match
    // only one of them.
    for (const QColor& face : {QColor(24, 20, 16), QColor(236, 233, 216)}) {
        QPalette scheme = before;
        scheme.setColor(QPalette::Window, face);
        scheme.setColor(QPalette::Base, face);
        scheme.setColor(QPalette::Button, face);
        QApplication::setPalette(scheme);
        window->show();
        // Lets the pending palette and paint events through before the picture is taken.
        QApplication::processEvents();
        const QImage picture = window->Panel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Counts pixels by colour with the alpha byte masked off. The commonest colour stands for
        // the background, since texts and frames cover fewer pixels and a single sampled point
        // might hit one of them.
        std::map<QRgb, int> counts;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) ++counts[picture.pixel(x, y) & 0xFFFFFFu];
        const auto commonest = std::max_element(counts.begin(), counts.end(),
                                                [](const auto& a, const auto& b) { return a.second < b.second; });
        // Both sides are compared as "#rrggbb" texts, so a failure prints readable colours:
        // QColor(24, 20, 16) reads "#181410".
        EXPECT_EQ(QColor(commonest->first).name().toStdString(), face.name().toStdString());
        window->hide();
    }
}
