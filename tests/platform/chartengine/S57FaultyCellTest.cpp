// Damaged cells and updates through the public import (which reads every cell in the
// reader program): refused with an error naming the file, the stored chart left
// byte-for-byte as it was, or, when the operator asks, stored with the updates before
// the failed one and reported so.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "CatalogueTestWriter.h"
#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57Import.h"
#include "platform/chartengine/S57ReaderProcess.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

struct Events : ImportEvents {
    void OnMessage(const std::string& t) override { messages += t + "\n"; }
    void OnDatasetImported(const std::string& cell, const std::string&, std::int32_t r) override { results[cell] = r; }
    void OnFileEvent(int kind, const std::string& file, const std::string& text, int&) override {
        if (kind == kFileErrors) errors[file] += text;
    }
    std::string AllErrors() const {
        std::string all;
        for (const auto& [file, text] : errors) all += file + ": " + text;
        return all;
    }
    std::map<std::string, std::int32_t> results;
    std::map<std::string, std::string> errors;  // by the file the event names
    std::string messages;
};

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Sha256(const fs::path& file) {
    const std::string bytes = FileBytes(file);
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

fs::path Faulty() { return charttest::SharedData() / "faulty"; }
fs::path Real(const char* name) { return charttest::RealCellFolder() / name; }

// Target name -> source file; an empty source makes an empty file.
using FileSet = std::vector<std::pair<std::string, fs::path>>;

void Place(const fs::path& folder, const FileSet& files) {
    fs::create_directories(folder);
    for (const auto& [name, source] : files) {
        if (source.empty())
            std::ofstream(folder / name, std::ios::binary);
        else
            fs::copy_file(source, folder / name);
    }
}

std::optional<DatasetInfo> Stored(const fs::path& db, const char* cell) {
    ChartStore store;
    if (!store.Open(db, false)) return std::nullopt;
    return store.FindDataset(cell);
}

// Waits until the process's state (as /proc shows it) is `state`: a signal sent to
// another process takes effect a moment later.
bool ReachesState(pid_t pid, char state) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

class S57FaultyCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChartStore::PurgeCache();
        if (!fs::exists(Real("US4MD81M.003")) || !fs::exists(Faulty() / "base-cut-at-record.000"))
            GTEST_SKIP() << "no real cell or faulty files in " << charttest::SharedData();
    }

    // Imports `source` into `db`; the result of the cell, or 1 when none was reported.
    std::int32_t Import(const fs::path& source, const fs::path& db, Events& events, bool keep = false) {
        S57CatalogueManager manager;
        manager.SetEvents(&events);
        manager.SetTargetFile(db);
        manager.SetKeepUpdatesBeforeFailure(keep);
        EXPECT_EQ(manager.Import(source), S_OK) << events.AllErrors();
        return events.results.count("US4MD81M") ? events.results["US4MD81M"] : 1;
    }

    // A database holding the complete real chart (update 3), its store closed.
    fs::path StoredCompleteChart(const std::string& name) {
        const fs::path db = home_.Path() / (name + ".db");
        Events events;
        EXPECT_EQ(Import(charttest::RealCellFolder(), db, events), 0) << events.AllErrors();
        EXPECT_FALSE(fs::exists(db.string() + "-wal")) << "the store keeps no log once closed";
        return db;
    }

    charttest::TempProgramFolder home_;
};

TEST_F(S57FaultyCellTest, BaseCutAtARecordBoundaryIsRefused) {
    // Alone, into an empty database: nothing is stored.
    const fs::path alone = home_.Path() / "alone";
    Place(alone, {{"US4MD81M.000", Faulty() / "base-cut-at-record.000"}});
    Events events;
    EXPECT_LT(Import(alone / "US4MD81M.000", home_.Path() / "empty.db", events), 0);
    const std::string text = events.AllErrors();
    EXPECT_NE(text.find("US4MD81M.000 is incomplete"), std::string::npos) << text;
    EXPECT_NE(text.find("(NOGR)"), std::string::npos) << "the counts that fall short are named: " << text;
    EXPECT_FALSE(Stored(home_.Path() / "empty.db", "US4MD81M"));

    // With the real updates, over the stored complete chart: the database keeps its bytes.
    const fs::path db = StoredCompleteChart("stored");
    const std::string before = Sha256(db);
    const fs::path withUpdates = home_.Path() / "with-updates";
    Place(withUpdates, {{"US4MD81M.000", Faulty() / "base-cut-at-record.000"},
                        {"US4MD81M.001", Real("US4MD81M.001")},
                        {"US4MD81M.002", Real("US4MD81M.002")},
                        {"US4MD81M.003", Real("US4MD81M.003")}});
    Events again;
    EXPECT_LT(Import(withUpdates, db, again), 0);
    EXPECT_NE(again.AllErrors().find("US4MD81M.000 is incomplete"), std::string::npos) << again.AllErrors();
    EXPECT_EQ(Sha256(db), before);
    EXPECT_FALSE(fs::exists(db.string() + "-wal"));
    ASSERT_TRUE(Stored(db, "US4MD81M"));
    EXPECT_EQ(Stored(db, "US4MD81M")->header.update, 3);
}

TEST_F(S57FaultyCellTest, AnUpdateThatCannotBeAppliedRefusesTheCellOrEndsTheUpdatesWhenAsked) {
    struct Case {
        const char* name;
        FileSet files;
        const char* failedFile;  // the file the error names
        const char* reason;      // in the error text
        int keptUpdate;          // the update stored when the operator asks for it
    };
    const Case cases[] = {
        {"random bytes as .002",
         {{"US4MD81M.000", Real("US4MD81M.000")},
          {"US4MD81M.001", Real("US4MD81M.001")},
          {"US4MD81M.002", Faulty() / "update-garbage.002"},
          {"US4MD81M.003", Real("US4MD81M.003")}},
         "US4MD81M.002",
         "damaged",
         1},
        {".002 missing beside .003",
         {{"US4MD81M.000", Real("US4MD81M.000")},
          {"US4MD81M.001", Real("US4MD81M.001")},
          {"US4MD81M.003", Real("US4MD81M.003")}},
         "US4MD81M.002",
         "missing",
         1},
        {"empty .002",
         {{"US4MD81M.000", Real("US4MD81M.000")},
          {"US4MD81M.001", Real("US4MD81M.001")},
          {"US4MD81M.002", {}},
          {"US4MD81M.003", Real("US4MD81M.003")}},
         "US4MD81M.002",
         "empty",
         1},
        {"update 3 named .002",
         {{"US4MD81M.000", Real("US4MD81M.000")},
          {"US4MD81M.001", Real("US4MD81M.001")},
          {"US4MD81M.002", Real("US4MD81M.003")}},
         "US4MD81M.002",
         "out of order",
         1},
        {"an update that crashes the reader",
         {{"US4MD81M.000", Real("US4MD81M.000")}, {"US4MD81M.001", Faulty() / "update-crashes-reader.001"}},
         "US4MD81M.001",
         "crashed",
         0},
    };
    const fs::path stored = StoredCompleteChart("stored");
    const std::string before = Sha256(stored);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = home_.Path() / ("case" + std::to_string(++n));
        Place(folder, c.files);

        // Refused: over the complete chart, which keeps its bytes.
        Events refused;
        EXPECT_LT(Import(folder, stored, refused), 0);
        const std::string text = refused.AllErrors();
        EXPECT_NE(text.find(c.failedFile), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(Sha256(stored), before);

        // Asked for: stored with the updates before the failed one, never reported as OK.
        Events kept;
        const fs::path db = home_.Path() / ("kept" + std::to_string(n) + ".db");
        const std::int32_t result = Import(folder, db, kept, true);
        EXPECT_GE(result, 0) << kept.AllErrors();
        EXPECT_TRUE(result & kDatasetPartial) << result;
        ASSERT_TRUE(kept.errors.count(c.failedFile)) << kept.AllErrors();
        EXPECT_NE(kept.errors[c.failedFile].find(c.reason), std::string::npos) << kept.AllErrors();
        const std::string holds =
            c.keptUpdate ? "holds update " + std::to_string(c.keptUpdate) + " only" : std::string("holds no update");
        EXPECT_NE(kept.messages.find(holds), std::string::npos) << kept.messages;
        auto info = Stored(db, "US4MD81M");
        ASSERT_TRUE(info);
        EXPECT_EQ(info->header.update, c.keptUpdate);
    }
    ASSERT_TRUE(Stored(stored, "US4MD81M"));
    EXPECT_EQ(Stored(stored, "US4MD81M")->header.update, 3);
}

TEST_F(S57FaultyCellTest, AReaderCrashEndsOnlyItsCell) {
    // The crashing cell comes first; the good one after it still imports.
    const fs::path root = home_.Path() / "set";
    Place(root / "A",
          {{"US4MD81N.000", Real("US4MD81M.000")}, {"US4MD81N.001", Faulty() / "update-crashes-reader.001"}});
    Place(root / "B", {{"US4MD81M.000", Real("US4MD81M.000")},
                       {"US4MD81M.001", Real("US4MD81M.001")},
                       {"US4MD81M.002", Real("US4MD81M.002")},
                       {"US4MD81M.003", Real("US4MD81M.003")}});
    // Temporary files go to a folder of this test, to see that a reader that dies leaves none.
    // Readers kept from earlier imports would keep their folders elsewhere: none is taken.
    StopIdleReaders();
    const fs::path tmp = home_.Path() / "tmp";
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string saved = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    Events events;
    const fs::path db = home_.Path() / "set.db";
    EXPECT_EQ(Import(root, db, events), 0);
    // The good cell's reader waits for the next import with its folder until stopped.
    StopIdleReaders();
    if (oldTmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
    ASSERT_TRUE(events.results.count("US4MD81N"));
    EXPECT_LT(events.results["US4MD81N"], 0);
    EXPECT_NE(events.errors["US4MD81N.000"].find("crashed"), std::string::npos) << events.AllErrors();
    EXPECT_NE(events.errors["US4MD81N.000"].find("US4MD81N.001"), std::string::npos) << events.AllErrors();
    ASSERT_TRUE(Stored(db, "US4MD81M"));
    EXPECT_EQ(Stored(db, "US4MD81M")->header.update, 3);
}

TEST_F(S57FaultyCellTest, AReaderKeptBetweenImportsStillEndsOnlyItsCell) {
    const fs::path good = home_.Path() / "good";
    Place(good, {{"US4MD81M.000", Real("US4MD81M.000")}, {"US4MD81M.001", Real("US4MD81M.001")}});
    const fs::path crashing = home_.Path() / "crashing";
    Place(crashing, {{"US4MD81N.000", Real("US4MD81M.000")}, {"US4MD81N.001", Faulty() / "update-crashes-reader.001"}});
    StopIdleReaders();
    int n = 0;
    auto importInto = [&](const fs::path& source, Events& events, std::chrono::milliseconds limit) {
        S57CatalogueManager manager;
        manager.SetEvents(&events);
        manager.SetTargetFile(home_.Path() / ("db" + std::to_string(++n) + ".db"));
        manager.SetReaderTimeLimit(limit);
        EXPECT_EQ(manager.Import(source), S_OK);
    };
    auto importGood = [&](const char* step) {
        SCOPED_TRACE(step);
        Events events;
        importInto(good, events, kReaderTimeLimit);
        EXPECT_EQ(events.results["US4MD81M"], 0) << events.AllErrors();
        const std::vector<pid_t> kept = IdleReaderPids();
        EXPECT_EQ(kept.size(), 1u) << "the reader waits for the next import";
        return kept.empty() ? pid_t{-1} : kept.front();
    };

    const pid_t first = importGood("the first import starts a reader");
    EXPECT_EQ(importGood("the next import takes the same reader"), first);

    // That reader crashes on the next import's cell: only the cell is refused, and the
    // crashed reader is not kept.
    Events crashed;
    importInto(crashing, crashed, kReaderTimeLimit);
    EXPECT_LT(crashed.results["US4MD81N"], 0);
    EXPECT_NE(crashed.errors["US4MD81N.000"].find("crashed"), std::string::npos) << crashed.AllErrors();
    EXPECT_TRUE(IdleReaderPids().empty());

    // A kept reader that died while it waited is replaced before a cell is sent to it.
    const pid_t died = importGood("after the crash a new reader");
    EXPECT_NE(died, first);
    ASSERT_GT(died, 0);
    ::kill(died, SIGKILL);
    ASSERT_TRUE(ReachesState(died, 'Z'));
    const pid_t after = importGood("a reader killed while waiting is replaced, its cell still stored");
    EXPECT_NE(after, died);

    // A kept reader that no longer answers is stopped at the time limit; the cell is
    // refused and the next import gets a fresh reader.
    ASSERT_GT(after, 0);
    ::kill(after, SIGSTOP);
    ASSERT_TRUE(ReachesState(after, 'T'));
    Events hung;
    importInto(good, hung, std::chrono::seconds(1));
    EXPECT_LT(hung.results["US4MD81M"], 0);
    EXPECT_NE(hung.errors["US4MD81M.000"].find("time limit"), std::string::npos) << hung.AllErrors();
    EXPECT_TRUE(IdleReaderPids().empty());
    EXPECT_NE(importGood("after the hang a new reader"), after);
    StopIdleReaders();
    EXPECT_TRUE(IdleReaderPids().empty());
}

TEST_F(S57FaultyCellTest, CatalogueChecksumsAreCheckedBeforeReading) {
    auto crcOf = [](const char* name) {
        char text[12];
        std::snprintf(text, sizeof text, "%08X", *FileCrc32(Real(name)));
        return std::string(text);
    };
    struct Case {
        const char* name;
        const char* wrongFile;    // listed with a wrong CRC, or null
        bool listsMissingUpdate;  // the catalogue lists a .004 that is not there
        const char* failedFile;   // null: imported whole
        const char* reason;
        int keptUpdate;  // with the option; -1: refused even so (a bad base cell)
    };
    const Case cases[] = {
        {"every checksum right", nullptr, false, nullptr, nullptr, 3},
        {"wrong base cell checksum", "US4MD81M.000", false, "US4MD81M.000", "checksum", -1},
        {"wrong checksum of update 2", "US4MD81M.002", false, "US4MD81M.002", "checksum", 1},
        {"listed update missing", nullptr, true, "US4MD81M.004", "missing", 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path set = home_.Path() / ("exchange" + std::to_string(++n));
        const fs::path root = set / "ENC_ROOT";
        Place(root / "US4MD81M", {{"US4MD81M.000", Real("US4MD81M.000")},
                                  {"US4MD81M.001", Real("US4MD81M.001")},
                                  {"US4MD81M.002", Real("US4MD81M.002")},
                                  {"US4MD81M.003", Real("US4MD81M.003")}});
        std::vector<charttest::CatalogueFile> listed;
        for (const char* f : {"US4MD81M.000", "US4MD81M.001", "US4MD81M.002", "US4MD81M.003"}) {
            std::string crc = crcOf(f);
            if (c.wrongFile && std::string(f) == c.wrongFile) crc = crc == "00000000" ? "00000001" : "00000000";
            listed.push_back({std::string("US4MD81M\\") + f, crc});
        }
        listed.push_back({"US4MD81M\\US4MD81A.TXT", ""});
        if (c.listsMissingUpdate) listed.push_back({"US4MD81M\\US4MD81M.004", "12345678"});
        charttest::WriteCatalogue(root / "CATALOG.031", listed);

        Events plain;
        const std::int32_t result = Import(set, home_.Path() / ("plain" + std::to_string(n) + ".db"), plain);
        if (!c.failedFile) {
            EXPECT_EQ(result, 0) << plain.AllErrors() << plain.messages;
            continue;
        }
        EXPECT_LT(result, 0);
        const std::string text = plain.AllErrors();
        EXPECT_NE(text.find(c.failedFile), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_FALSE(Stored(home_.Path() / ("plain" + std::to_string(n) + ".db"), "US4MD81M"));

        Events kept;
        const fs::path db = home_.Path() / ("kept" + std::to_string(n) + ".db");
        const std::int32_t keptResult = Import(set, db, kept, true);
        if (c.keptUpdate < 0) {
            EXPECT_LT(keptResult, 0);
            continue;
        }
        EXPECT_TRUE(keptResult >= 0 && (keptResult & kDatasetPartial)) << keptResult << kept.AllErrors();
        EXPECT_TRUE(kept.errors.count(c.failedFile)) << kept.AllErrors();
        ASSERT_TRUE(Stored(db, "US4MD81M"));
        EXPECT_EQ(Stored(db, "US4MD81M")->header.update, c.keptUpdate);
    }
}
