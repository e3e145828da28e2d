// The chart library's S-57 import run: the worker, its logs ("S57Import.log" and the
// dataset's .LLL), the error report's answers, Stop, a target that cannot be opened, and
// the S-57 page of the window driven by its controls' names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>

#include "chartmaint/ChartCatalogue.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/S57Importer.h"
#include "chartmaint/TFormCC.h"
#include "chartmaint/TFormCCErrorReport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Import.h"
#include "platform/chartengine/S57ImportCatalogue.h"
#include "tests/support/EventWait.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/VisibleClick.h"
#include "tests/support/WidgetApplication.h"

using namespace chartmaint;
namespace fs = std::filesystem;

namespace {

// The environment variable wins over the default folder fixed at build time. Nothing is checked
// here; SetUp skips the tests when the cell's third update is not found in the folder.
fs::path RealCells() {
    if (const char* env = std::getenv("ZAVIVU_SHARED_DATA")) return fs::path(env) / "enc" / "US4MD81M";
    return fs::path(ZAVIVU_SHARED_DATA_DEFAULT) / "enc" / "US4MD81M";
}

// Binary mode keeps line ends and cell data as they are on disk. A file that cannot be opened
// gives an empty string, so a missing log shows up as a text that was not found.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stands in for the application around the importer and the window. It keeps databases as plain
// files in the charts folder and records the calls it gets, so a test can compare both which calls
// came and in what order.
class Host : public IChartLibraryHost {
public:
    explicit Host(fs::path charts) : charts_(std::move(charts)) {}
    bool Ready() const override { return ready; }
    std::vector<std::string> DatabaseNames() override { return added; }
    // Opens the store anew on each call and hands it to the directory object as a shared pointer,
    // so nothing is kept in the host. A database whose file does not open gives null.
    chartengine::EngineObjectPtr Catalogue(const std::string& name) override {
        auto store = std::make_shared<chartengine::ChartStore>();
        if (!store->Open(DatabaseFile(name), false)) return nullptr;
        return std::make_shared<DatasetDirectoryObject>(std::make_shared<StoreDatasetDirectory>(store, name));
    }
    std::shared_ptr<CXChartCatalogue> Overlay() override { return nullptr; }
    void RedrawChart() override {}
    bool ShowDataset(const std::string&, const std::string&) override { return true; }
    fs::path ChartsFolder() const override { return charts_; }
    fs::path DatabaseFile(const std::string& name) const override { return charts_ / (name + ".db"); }
    bool ImportAvailable() const override { return true; }
    // Both directions go into one list, so a test sees that "off" came before "on" and not merely
    // that each happened.
    void SetDatabaseOffline(const std::string& name, bool offline) override {
        offlineCalls.push_back(name + (offline ? " off" : " on"));
    }
    void ReloadDatabase(const std::string& name) override { reloaded.push_back(name); }
    bool AddDatabase(const std::string& name) override {
        added.push_back(name);
        return true;
    }

    bool ready = true;  // the chart manager is there and initialised
    // The added names also answer DatabaseNames, which is how a window learns of a database that
    // an import has just created.
    std::vector<std::string> added, offlineCalls, reloaded;

private:
    fs::path charts_;
};

using testsupport::WaitFor;

class S57ImportRunTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp at once, so a skipped test has no host and no charts folder.
    // TearDown still runs then and must not rely on them.
    void SetUp() override {
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
        if (!fs::exists(RealCells() / "US4MD81M.003")) GTEST_SKIP() << "no real cell in " << RealCells();
        chartengine::ChartStore::PurgeCache();
        charts = home.Path() / "Charts";
        fs::create_directories(charts);
        host = std::make_unique<Host>(charts);
    }
    // The hook is static and outlives the importer. The Stop test installs a lambda that refers to
    // its own locals, so it has to be cleared before another test starts a cell.
    void TearDown() override { S57Importer::SetCellStartHookForTests({}); }

    // An exchange set of the real cell: <name>/ENC_ROOT/US4MD81M/... with its catalogue.
    fs::path MakeSet(const std::string& name, const std::vector<std::string>& files) {
        const fs::path root = home.Path() / name / "ENC_ROOT";
        fs::create_directories(root / "US4MD81M");
        for (const std::string& f : files) fs::copy_file(RealCells() / f, root / "US4MD81M" / f);
        // Written after the copying, with the files in place. A test that wants a missing or
        // damaged file changes the set afterwards, so that the catalogue still describes the good
        // one.
        EXPECT_TRUE(chartengine::WriteExchangeCatalogue(root));
        return home.Path() / name;
    }
    fs::path AllFiles(const std::string& name) {
        return MakeSet(name, {"US4MD81M.000", "US4MD81M.001", "US4MD81M.002", "US4MD81M.003"});
    }

    // Runs the importer to its end; the error report answers `answer` and records.
    bool RunImport(S57Importer& importer, const fs::path& set, int answer = 1) {
        // FindCatalogue may change the path it is given, from the set's folder to its ENC_ROOT, so
        // it works on a copy and the caller can use the set again.
        fs::path folder = set;
        EXPECT_TRUE(importer.FindCatalogue(folder));
        // Empty means still running, which a plain bool could not tell from a run that ended with
        // false.
        std::optional<bool> ended;
        S57Importer::Hooks hooks;
        hooks.progressLine = [this](const std::string& line) { progress += line + "\n"; };
        hooks.errorReport = [this, answer](const std::string& messages, bool) {
            reports.push_back(messages);
            return answer;
        };
        hooks.finished = [&ended](bool ok) { ended = ok; };
        importer.SetHooks(hooks);
        // A run that did not start returns here, without waiting for a finished call.
        if (!importer.Run()) return false;
        EXPECT_TRUE(WaitFor([&] { return ended.has_value(); }));
        return ended.value_or(false);
    }
    // Reads the database file through a store of its own, not through the host, so it sees what
    // the import really left on disk. A file that does not open and a cell that is not in it both
    // give nullopt.
    std::optional<chartengine::DatasetInfo> Stored(const std::string& database) {
        chartengine::ChartStore store;
        if (!store.Open(charts / (database + ".db"), false)) return std::nullopt;
        return store.FindDataset("US4MD81M");
    }
    std::string ImportLog() { return Bytes(S57Importer::ImportLogFile()); }
    // The dataset's log lies in a folder named like the database, beside its .db file: "(S57
    // TEST).db" goes with "(S57 TEST)/US4MD81M.LLL". The import log is a single file for all
    // targets.
    std::string DatasetLog(const std::string& database) { return Bytes(charts / database / "US4MD81M.LLL"); }

    // Declared first and so destroyed last, after the host that works in its folders.
    testsupport::TempProgramFolder home{"s57importrun"};
    fs::path charts;
    std::unique_ptr<Host> host;
    std::string progress;
    std::vector<std::string> reports;
};

}  // namespace

TEST(S57ImportTexts, ResultsNamesAndErrors) {
    struct Case {
        std::int32_t result;
        const char* status;
        const char* completion;
    };
    // Zero and "unchanged" count as success, and a code with the top bit set, negative as int32,
    // is an error. A partial import that also carries the warning bit reads as a warning. A code
    // that fits none of these, such as 4, gives two empty texts.
    const Case cases[] = {
        {0, "OK", " Import completed successfully"},
        {static_cast<std::int32_t>(0x80004005u), "ERROR see LOG", " Errors encountered in import"},
        {chartengine::kDatasetWarnings, "WARNING see LOG", " Import completed with warnings"},
        {chartengine::kDatasetWarnings | chartengine::kDatasetPartial, "WARNING see LOG",
         " Import completed with warnings"},
        {chartengine::kDatasetUnchanged, "OK", " Import completed successfully"},
        {0x00000004, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DatasetStatusText(c.result), c.status) << c.result;
        EXPECT_EQ(DatasetCompletionText(c.result), c.completion) << c.result;
    }
    // These texts reach the import log: the gap test looks for the first one after Stop, and the
    // cancel test for the second.
    EXPECT_EQ(ImportErrorText(static_cast<HRESULT>(0x80070057u)),
              "Import cancelled due to critical errors in the S57 data.");
    EXPECT_EQ(ImportErrorText(static_cast<HRESULT>(0x800704C7u)), "The operation was cancelled by the user.");
    EXPECT_EQ(ImportErrorText(static_cast<HRESULT>(0x800703F4u)), "The configuration registry key could not be read.");
    EXPECT_EQ(ImportErrorText(static_cast<HRESULT>(0x80004005u)), "Internal error.");

    // The name becomes part of a file and folder name, so separators, dots and brackets are
    // refused. The two long names mark the limit: 32 characters pass, 33 do not. A letter outside
    // ASCII is refused too.
    for (const char* good : {"TEST", "a b", "Bay-2_x", "12345678901234567890123456789012"})
        EXPECT_TRUE(IsValidNewDatabaseName(good)) << good;
    for (const char* bad : {"", "../x", "a/b", "x)", "a.b", "123456789012345678901234567890123", "\xc3\xa6"})
        EXPECT_FALSE(IsValidNewDatabaseName(bad)) << bad;

    // Folder and extension are cut off and the rest is put in capitals, with backslashes taken as
    // separators on every platform. "..\..\X.000" leaves just "X", and a path of nothing but ".."
    // leaves an empty name, so the result cannot lead out of the database's folder.
    EXPECT_EQ(DatasetNameOfFile("US4MD81M.002"), "US4MD81M");
    EXPECT_EQ(DatasetNameOfFile("US4MD81M\\us4md81m.000"), "US4MD81M");
    EXPECT_EQ(DatasetNameOfFile("..\\..\\X.000"), "X");
    EXPECT_EQ(DatasetNameOfFile("..\\.."), "");
    EXPECT_EQ(DatasetNameOfFile("CATALOG.031"), "CATALOG");
}

TEST_F(S57ImportRunTest, TargetAndCatalogue) {
    S57Importer importer(*host);
    // The flag decides between a new and a listed target. The name is used only if it is an S57
    // database: "World" is not, so both calls with it fall back to "(S57)".
    importer.ChooseTarget(true, "World");
    EXPECT_EQ(importer.TargetName(), "(S57)");
    EXPECT_TRUE(importer.TargetIsNew());
    EXPECT_EQ(importer.TargetLabel(), "... to the NEW Database (S57)");
    importer.ChooseTarget(false, "(S57 HARBOUR)");
    EXPECT_EQ(importer.TargetName(), "(S57 HARBOUR)");
    EXPECT_TRUE(importer.TargetIsListed());
    importer.ChooseTarget(false, "World");
    EXPECT_EQ(importer.TargetLabel(), "... to the Database (S57)");
    EXPECT_FALSE(importer.TargetIsNew());

    // The entered name is put in capitals and wrapped, "test" becoming "(S57 TEST)". The second
    // argument holds the databases already listed.
    EXPECT_TRUE(importer.ChooseNewDatabase("test", {}));
    EXPECT_EQ(importer.TargetName(), "(S57 TEST)");
    EXPECT_EQ(importer.TargetLabel(), "... to the NEW Database (S57 TEST)");
    EXPECT_FALSE(importer.ChooseNewDatabase("../../x", {}));
    EXPECT_EQ(importer.TargetName(), "(S57 TEST)") << "a refused name changes nothing";
    // The name matches a database that is both on disk and in the list, so it is chosen as an
    // existing target and the label loses its "NEW".
    std::ofstream(charts / "(S57 OLD).db") << "";
    EXPECT_TRUE(importer.ChooseNewDatabase("old", {"(S57 OLD)"}));
    EXPECT_FALSE(importer.TargetIsNew());
    EXPECT_TRUE(importer.TargetIsListed());
    EXPECT_EQ(importer.TargetLabel(), "... to the Database (S57 OLD)");

    // Only ENC_ROOT/CATALOG.031: the folder gains ENC_ROOT.
    const fs::path onlyRoot = home.Path() / "only";
    fs::create_directories(onlyRoot / "ENC_ROOT");
    std::ofstream(onlyRoot / "ENC_ROOT" / "CATALOG.031") << "x";
    fs::path folder = onlyRoot;
    EXPECT_TRUE(importer.FindCatalogue(folder));
    EXPECT_EQ(folder, onlyRoot / "ENC_ROOT");
    EXPECT_EQ(importer.SourceFolder(), onlyRoot / "ENC_ROOT");
    // Without a catalogue the path passed in stays as it was, so a caller can go on showing the
    // folder the user picked.
    fs::path none = home.Path();
    EXPECT_FALSE(importer.FindCatalogue(none));
    EXPECT_EQ(none, home.Path());
}

TEST_F(S57ImportRunTest, ImportsTheExchangeSetWithItsLogsAndAddsTheNewDatabase) {
    S57Importer importer(*host);
    ASSERT_TRUE(importer.ChooseNewDatabase("TEST", {}));
    // The set holds the base cell and updates 1 to 3, so a complete import must leave update
    // number 3 in the store.
    const fs::path set = AllFiles("set");
    ASSERT_TRUE(RunImport(importer, set)) << progress;
    ASSERT_TRUE(Stored("(S57 TEST)"));
    EXPECT_EQ(Stored("(S57 TEST)")->header.update, 3);
    EXPECT_EQ(host->added, std::vector<std::string>{"(S57 TEST)"});
    // The successful run has turned the new target into a listed one. The second run below depends
    // on this, as it uses the same importer without choosing a target again.
    EXPECT_TRUE(importer.TargetIsListed());
    EXPECT_FALSE(importer.TargetIsNew());
    EXPECT_TRUE(reports.empty());
    const std::string log = ImportLog();
    EXPECT_NE(log.find(" Starting Import from \"" + (set / "ENC_ROOT").string() + "\""), std::string::npos) << log;
    EXPECT_NE(log.find(" Starting Import for (US4MD81M) from"), std::string::npos) << log;
    EXPECT_NE(log.find(" Completed successful import"), std::string::npos) << log;
    const std::string own = DatasetLog("(S57 TEST)");
    EXPECT_NE(own.find(" Starting Import for (US4MD81M)"), std::string::npos) << own;
    EXPECT_NE(own.find(" Import completed successfully"), std::string::npos) << own;
    EXPECT_NE(progress.find("US4MD81M - OK"), std::string::npos) << progress;
    // The imported cell file is kept beside the dataset's log.
    EXPECT_TRUE(fs::exists(charts / "(S57 TEST)" / "US4MD81M.000"));

    // Again into the now listed target: off-line around the run, reloaded, not added twice.
    ASSERT_TRUE(RunImport(importer, set)) << progress;
    EXPECT_EQ(host->added.size(), 1u);
    // The list holds exactly one pair after two runs, so the first run, into a new database, made
    // no off-line call at all.
    EXPECT_EQ(host->offlineCalls, (std::vector<std::string>{"(S57 TEST) off", "(S57 TEST) on"}));
    EXPECT_EQ(host->reloaded, std::vector<std::string>{"(S57 TEST)"});
    EXPECT_EQ(Stored("(S57 TEST)")->header.update, 3);
    // The log is appended run after run.
    const std::string twice = ImportLog();
    // The first and last match differ only if the line occurs at least twice. If it were missing,
    // both searches would give npos and the check would fail.
    EXPECT_NE(twice.find(" Completed successful import"), twice.rfind(" Completed successful import"));
}

TEST_F(S57ImportRunTest, AnUpdateGapIsAnsweredThroughTheErrorReport) {
    struct Case {
        const char* name;
        int answer;
        bool disabled;
        int storedUpdate;  // -1 nothing stored
        const char* outcome;
        bool ok;
    };
    // Update 2 is missing, so Continue applies the base cell and update 1 and stops there: the
    // store holds 1, and update 3 cannot follow. Skip and Stop both leave nothing stored, but
    // differ in the outcome line and in the import log.
    const Case cases[] = {
        {"Continue keeps the updates before the gap", 1, false, 1, "(Import of file continued)", true},
        // The only cell skipped: the new database is never made, so the run did not import.
        {"Skip stores nothing of the cell", 2, false, -1, "(Import of file was skipped)", false},
        {"Stop ends the import", 3, false, -1, "(Import was stopped)", false},
        {"without the report the proposed answer goes on", 3, true, 1, "(Import of file continued)", true},
    };
    const fs::path set = MakeSet("gap", {"US4MD81M.000", "US4MD81M.001", "US4MD81M.002", "US4MD81M.003"});
    // Removed only after MakeSet has written the catalogue, which was made while update 2 was
    // still there.
    fs::remove(set / "ENC_ROOT" / "US4MD81M" / "US4MD81M.002");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        progress.clear();
        // Each case gets its own database, "(S57 GAP1)" to "(S57 GAP4)", so that what one case
        // stored cannot pass for the result of the next. The source set is shared.
        const std::string database = "(S57 GAP" + std::to_string(++n) + ")";
        S57Importer importer(*host);
        ASSERT_TRUE(importer.ChooseNewDatabase("GAP" + std::to_string(n), {}));
        // With the report disabled the hook is not called, so the 3 in the last case is never
        // given as an answer. The run continues as if 1 had been chosen, and no message is
        // recorded.
        importer.SetErrorReportDisabled(c.disabled);
        EXPECT_EQ(RunImport(importer, set, c.answer), c.ok) << progress;
        EXPECT_EQ(reports.size(), c.disabled ? 0u : 1u);
        if (!reports.empty()) {
            EXPECT_NE(reports[0].find("US4MD81M.002"), std::string::npos) << reports[0];
        }
        const auto stored = Stored(database);
        if (c.storedUpdate < 0) {
            EXPECT_FALSE(stored);
        } else {
            ASSERT_TRUE(stored && stored->header.update == c.storedUpdate);
        }
        const std::string own = DatasetLog(database);
        EXPECT_NE(own.find(" Import Errors/Warnings:"), std::string::npos) << own;
        EXPECT_NE(own.find("US4MD81M.002"), std::string::npos) << own;
        EXPECT_NE(own.find(c.outcome), std::string::npos) << own;
        if (c.storedUpdate > 0) {
            EXPECT_NE(progress.find("US4MD81M.003"), std::string::npos) << "what was not applied is told\n" << progress;
            EXPECT_NE(own.find(" Import completed with warnings"), std::string::npos) << own;
        }
        if (!c.ok) {
            // Stop ends the whole run with the critical error text. Skip lets the run go to its
            // end, but with its only cell left out it is logged as aborted.
            const char* said =
                c.answer == 3 ? "Import cancelled due to critical errors in the S57 data." : " Import aborted";
            EXPECT_NE(ImportLog().find(said), std::string::npos) << ImportLog();
        }
    }
}

TEST_F(S57ImportRunTest, StopEndsARunningImportAtOnce) {
    // The hook and the test share these by reference. They are declared before the importer, so
    // they are still alive while it is destroyed.
    std::mutex lock;
    std::condition_variable changed;
    bool reached = false, release = false;
    // Holds the worker at the start of the cell until the test lets it go. The wait gives up the
    // lock, which lets the test read "reached", and its 60 second limit keeps a failed assertion
    // from blocking the worker for good.
    S57Importer::SetCellStartHookForTests([&] {
        std::unique_lock l(lock);
        reached = true;
        changed.notify_all();
        changed.wait_for(l, std::chrono::seconds(60), [&] { return release; });
    });
    S57Importer importer(*host);
    ASSERT_TRUE(importer.ChooseNewDatabase("STOP", {}));
    fs::path folder = AllFiles("stop");
    ASSERT_TRUE(importer.FindCatalogue(folder));
    std::optional<bool> ended;
    S57Importer::Hooks hooks;
    hooks.finished = [&ended](bool ok) { ended = ok; };
    importer.SetHooks(hooks);
    ASSERT_TRUE(importer.Run());
    {
        std::unique_lock l(lock);
        // The predicate is tested before waiting, so it does not matter if the hook signalled
        // before the test got here.
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(60), [&] { return reached; }));
    }
    // The GUI thread goes on while the worker is held.
    EXPECT_TRUE(importer.Importing());
    // Cancelled while the worker is still held, so the request is certain to be there before the
    // cell goes on. Releasing first would let a fast import finish before it.
    importer.Cancel();
    {
        // Set under the lock, so the change cannot fall between the worker's test of the flag and
        // its going to sleep, where the notification would be lost.
        std::lock_guard l(lock);
        release = true;
    }
    changed.notify_all();
    // Also makes sure the run is over before the locals used by the hooks go out of scope.
    ASSERT_TRUE(WaitFor([&] { return ended.has_value(); }));
    EXPECT_FALSE(*ended);
    EXPECT_FALSE(Stored("(S57 STOP)"));
    EXPECT_TRUE(host->added.empty()) << "a cancelled new database is not added";
    EXPECT_NE(ImportLog().find("The operation was cancelled by the user."), std::string::npos) << ImportLog();
}

TEST_F(S57ImportRunTest, ATargetThatCannotBeOpenedIsAFailure) {
    // A listed target whose file is no chart store: the import cannot write it.
    std::ofstream(charts / "(S57 BAD).db") << "this is not a chart store";
    S57Importer importer(*host);
    // Chosen as a listed database, so the run takes it off-line first. That is why a failure must
    // also be checked for the matching "on" call.
    importer.ChooseTarget(false, "(S57 BAD)");
    EXPECT_FALSE(RunImport(importer, AllFiles("bad"))) << progress;
    EXPECT_EQ(ImportLog().find(" Completed successful import"), std::string::npos) << ImportLog();
    EXPECT_NE(ImportLog().find(" Import aborted, error message: "), std::string::npos) << ImportLog();
    EXPECT_TRUE(host->added.empty());
    EXPECT_EQ(host->offlineCalls.back(), "(S57 BAD) on") << "back on-line in every case";
    // The failed import must leave the file byte for byte as it was, neither replaced by an empty
    // store nor removed.
    EXPECT_EQ(Bytes(charts / "(S57 BAD).db"), "this is not a chart store");
}

TEST_F(S57ImportRunTest, ChartLibraryPageImportsAndTheErrorReportAnswers) {
    TFormCC window;
    window.SetHost(host.get());
    window.show();
    auto* importButton = window.findChild<QPushButton*>(QStringLiteral("BtnCCImportS57"));
    ASSERT_TRUE(importButton);
    // The button becomes enabled only some time after the host is set and the window shown, so the
    // test waits for it before clicking.
    ASSERT_TRUE(WaitFor([&] { return importButton->isEnabled(); }));
    importButton->click();
    EXPECT_EQ(window.PageMode(), 1);
    auto* target = window.findChild<QLabel*>(QStringLiteral("LabelCCS57ToDatabase"));
    EXPECT_EQ(target->text(), QStringLiteral("... to the NEW Database (S57)"));
    // Plain text keeps a database name from being read as markup by the label.
    EXPECT_EQ(target->textFormat(), Qt::PlainText);
    auto* start = window.findChild<QPushButton*>(QStringLiteral("BtnCCS57Execute"));
    // The home folder itself holds no catalogue.
    window.SetImportSourceFolder(QString::fromStdString(home.Path().string()));
    EXPECT_FALSE(start->isEnabled()) << "no catalogue, no Start";
    // A damaged cell: the report shows, Skip is chosen by the default button.
    const fs::path set = AllFiles("page");
    {
        std::string b = Bytes(set / "ENC_ROOT" / "US4MD81M" / "US4MD81M.000");
        // One flipped bit a third of the way in leaves the file's length unchanged. The catalogue
        // was written from the good file, so the damage comes out as a CRC error, which the
        // report's text is checked for below.
        b[b.size() / 3] ^= 0x01;
        std::ofstream(set / "ENC_ROOT" / "US4MD81M" / "US4MD81M.000", std::ios::binary | std::ios::trunc) << b;
    }
    window.SetImportSourceFolder(QString::fromStdString(set.string()));
    ASSERT_TRUE(start->isEnabled());
    QString shown;
    // The report opens in the middle of the run, while the test sits in WaitFor. A timer that
    // looks every 50 ms can answer it from there, and does nothing as long as the report is
    // hidden.
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        TFormCCErrorReport* report = window.ErrorReport();
        if (!report->isVisible()) return;
        shown = report->Messages();
        report->findChild<QPushButton*>(QStringLiteral("BtnCCErrorSkip"))->click();
    });
    answer.start();
    bool finished = false;
    QObject::connect(&window, &TFormCC::ImportFinished, [&](bool) { finished = true; });
    start->click();
    EXPECT_EQ(start->text(), QStringLiteral("Stop"));
    // close() returns false when the window refuses the close event, so the worker keeps its
    // window. Esc takes another way into the window and is tried separately.
    EXPECT_FALSE(window.close()) << "closing is refused during an import";
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible()) << "Esc is refused as well";
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_NE(shown.indexOf(QStringLiteral("CRC")), -1) << shown.toStdString();
    EXPECT_EQ(start->text(), QStringLiteral("Start"));
    auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("MemoCCS57Progress"));
    EXPECT_NE(memo->toPlainText().indexOf(QStringLiteral("(Import of file was skipped)")), -1)
        << memo->toPlainText().toStdString();
    EXPECT_FALSE(Stored("(S57)")) << "a damaged cell stores nothing";

    // The good set, then Close: the tree lists the cell of the new database.
    window.SetImportSourceFolder(QString::fromStdString(AllFiles("good").string()));
    finished = false;
    start->click();
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    ASSERT_TRUE(Stored("(S57)"));
    // Puts the import log into the memo in place of the progress lines, so the completion line can
    // be looked for there.
    window.ShowLog(0);
    EXPECT_NE(memo->toPlainText().indexOf(QStringLiteral(" Completed successful import")), -1);
    window.findChild<QPushButton*>(QStringLiteral("BtnCCS57Close"))->click();
    EXPECT_EQ(window.PageMode(), 0);
    // Going back to the library page loads the new database in the background. Both flags are
    // needed: the tree may be read only when a load has completed and none is under way.
    ASSERT_TRUE(WaitFor([&] { return window.Model()->loaded && !window.Model()->loadingBusy; }));
    EXPECT_EQ(window.CurrentDatabase(), QStringLiteral("(S57)"));
    auto* tree = window.findChild<QTreeView*>(QStringLiteral("VirtualTreeDatasets"));
    // The tree has a group as its top row and the cell as that group's only child.
    ASSERT_EQ(tree->model()->rowCount(), 1);
    const QModelIndex group = tree->model()->index(0, 0);
    ASSERT_EQ(tree->model()->rowCount(group), 1);
    EXPECT_TRUE(tree->model()->index(0, 0, group).data().toString().contains(QStringLiteral("US4MD81M")));
    answer.stop();
}

// A run that cannot start (the chart manager has gone since the page was opened) tells
// why in the message window laid over the library's right-hand pages; its OK is clicked
// where it is seen. The page then offers Close, not a new database, and Start only once
// a folder with a catalogue is picked again.
TEST_F(S57ImportRunTest, AnImportThatCannotStartTellsItOverTheLibrarysPages) {
    TFormCC window;
    // Has the window as parent but lives on the stack. Declared after the window, it is destroyed
    // first and leaves the parent's list of children, so the window does not delete it a second
    // time.
    TFormMUMessage message(&window);
    window.SetMessageWindow(&message);
    window.SetHost(host.get());
    window.show();
    auto* importButton = window.findChild<QPushButton*>(QStringLiteral("BtnCCImportS57"));
    ASSERT_TRUE(WaitFor([&] { return importButton->isEnabled(); }));
    ASSERT_TRUE(testsupport::ClickVisible(importButton));
    const QString set = QString::fromStdString(AllFiles("set").string());
    window.SetImportSourceFolder(set);
    auto* start = window.findChild<QPushButton*>(QStringLiteral("BtnCCS57Execute"));
    ASSERT_TRUE(start->isEnabled());
    // Changed only after Start was enabled, so the click gets through and the run itself has to
    // find that it cannot start.
    host->ready = false;

    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("PagesCCRight"));
    testsupport::ModalScript script;
    // Set up before the click, because the message is modal and the click on Start does not return
    // until it has been answered.
    script.Then([&](QWidget* w) {
        ASSERT_EQ(w, &message) << testsupport::WidgetName(w).toStdString();
        // The message is a window of its own and has screen coordinates, so the corner of the
        // pages is mapped to the screen before comparing.
        EXPECT_EQ(message.geometry(), QRect(pages->mapToGlobal(QPoint(0, 0)), pages->size()));
        EXPECT_FALSE(message.BtnYes->isVisible() || message.BtnNo->isVisible() || message.BtnCancel->isVisible());
        EXPECT_TRUE(testsupport::ClickVisible(message.BtnOk1));
    });
    ASSERT_TRUE(testsupport::ClickVisible(start));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.messages,
              QStringList{QStringLiteral("ERROR: S57 Import components are not correctly installed.")});
    EXPECT_FALSE(window.ImportRunning());
    EXPECT_FALSE(Stored("(S57)"));
    EXPECT_EQ(start->text(), QStringLiteral("Start"));
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("BtnCCS57Close"))->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("BtnCCS57NewDatabase"))->isEnabled());
    host->ready = true;
    window.SetImportSourceFolder(set);
    EXPECT_TRUE(start->isEnabled());
}
