// Faulty exchange sets made here from the real cell: every fault is a file event naming
// the file, the operator's answer decides what is stored, what was not applied is told,
// and the cell with its applied updates is kept beside the database.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57Import.h"
#include "platform/chartengine/S57ImportCatalogue.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

// Answers each error event with `answer` (when set) and records what was said.
struct Events : ImportEvents {
    void OnMessage(const std::string& t) override { messages += t + "\n"; }
    void OnDatasetImported(const std::string& cell, const std::string&, std::int32_t r) override { results[cell] = r; }
    void OnFileEvent(int kind, const std::string& file, const std::string& text, int& action) override {
        // A file being started is no fault: it must neither appear in `events` nor receive the
        // answer.
        if (kind == kFileStarting) return;
        // Appended, so several events for one file are all kept and a reason is found in whichever
        // of them gave it.
        events[file] += text;
        if (answer >= 0) action = answer;
    }
    std::string All() const {
        std::string all;
        for (const auto& [file, text] : events) all += file + ": " + text;
        return all + messages;
    }
    // -1 leaves `action` as the importer set it before the call, so the import goes on with its
    // own default.
    int answer = -1;
    std::map<std::string, std::string> events;  // by the file the event names
    std::map<std::string, std::int32_t> results;
    std::string messages;
};

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on file
// before the import reads them.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

fs::path Real(const std::string& name) { return charttest::RealCellFolder() / name; }

// Gives nullopt both when the database does not open and when it lacks the cell, so "nothing
// stored" holds either way.
std::optional<DatasetInfo> Stored(const fs::path& db) {
    ChartStore store;
    if (!store.Open(db, false)) return std::nullopt;
    return store.FindDataset("US4MD81M");
}

}  // namespace

class S57ExchangeSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChartStore::PurgeCache();
        if (!fs::exists(Real("US4MD81M.003"))) GTEST_SKIP() << "no real cell in " << charttest::SharedData();
    }

    // set/ENC_ROOT/US4MD81M/ with the cell and its three updates and a true catalogue.
    fs::path MakeSet(const std::string& name) {
        const fs::path cellFolder = home_.Path() / name / "ENC_ROOT" / "US4MD81M";
        fs::create_directories(cellFolder);
        for (const char* f : {"US4MD81M.000", "US4MD81M.001", "US4MD81M.002", "US4MD81M.003", "US4MD81A.TXT"})
            fs::copy_file(Real(f), cellFolder / f);
        std::string error;
        // Written after the copies, so its checksums fit the files as they are now; a file changed
        // later no longer matches its entry. EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        EXPECT_TRUE(WriteExchangeCatalogue(home_.Path() / name / "ENC_ROOT", &error)) << error;
        return home_.Path() / name;
    }
    fs::path Cell(const fs::path& set, const std::string& file) { return set / "ENC_ROOT" / "US4MD81M" / file; }

    // Each import gets a new manager, so only the database and the files beside it carry over from
    // one import to the next.
    HRESULT Import(const fs::path& set, const fs::path& db, Events& events) {
        S57CatalogueManager manager;
        manager.SetEvents(&events);
        manager.SetTargetFile(db);
        // Lets the updates before a failed one be stored, which the cases expecting update 1 or 2
        // after Continue rely on.
        manager.SetKeepUpdatesBeforeFailure(true);
        return manager.Import(set);
    }

    charttest::TempProgramFolder home_;
};

TEST_F(S57ExchangeSetTest, EachFaultIsAFileEventAndTheAnswerDecidesWhatIsStored) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& set)> spoil;
        const char* eventFile;   // the file the event names
        const char* reason;      // in its text
        int continued;           // update stored after Continue; -1 nothing
        const char* notApplied;  // named in the messages after Continue, or null
    };
    const Case cases[] = {
        {"one byte of the cell changed",
         [&](const fs::path& set) {
             std::string b = Bytes(Cell(set, "US4MD81M.000"));
             // Flipping one bit always changes the byte and keeps the file's length, so only the
             // contents differ from what the catalogue's checksum was made for.
             b[b.size() / 2] ^= 0x01;
             WriteBytes(Cell(set, "US4MD81M.000"), b);
         },
         "US4MD81M.000", "CRC", -1, nullptr},
        {"listed update .002 missing", [&](const fs::path& set) { fs::remove(Cell(set, "US4MD81M.002")); },
         "US4MD81M.002", "missing", 1, "US4MD81M.003"},
        {"update .002 of another edition",
         [&](const fs::path& set) {
             std::string b = Bytes(Cell(set, "US4MD81M.002"));
             // The literal is split because a hex escape takes every hex digit after it: "\x1f31"
             // would be read as one character. 0x1f is the ISO 8211 unit terminator, here between
             // the file name and the edition number.
             const std::string from = std::string("US4MD81M.002\x1f") + "31\x1f";
             const std::size_t at = b.find(from);
             ASSERT_NE(at, std::string::npos);
             // 31 becomes 32, the same number of characters, so the lengths and offsets recorded
             // in the file still hold.
             b.replace(at, from.size(), std::string("US4MD81M.002\x1f") + "32\x1f");
             WriteBytes(Cell(set, "US4MD81M.002"), b);
             std::string error;
             // With the catalogue made anew the changed update passes its checksum, and the
             // edition is what stops it.
             ASSERT_TRUE(WriteExchangeCatalogue(set / "ENC_ROOT", &error)) << error;
         },
         "US4MD81M.002", "edition", 1, "US4MD81M.003"},
        {"wrong checksum of update .003",
         [&](const fs::path& set) {
             std::string b = Bytes(Cell(set, "US4MD81M.003"));
             // The catalogue is left alone here, so the checksum fails. Updates 1 and 2 still
             // apply, and no later update exists to be named.
             b[b.size() - 2] ^= 0x01;
             WriteBytes(Cell(set, "US4MD81M.003"), b);
         },
         "US4MD81M.003", "CRC", 2, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const fs::path set = MakeSet("set" + std::to_string(n));
        c.spoil(set);
        // Both answers import the same spoiled set, each into its own database, so what Continue
        // stored cannot be taken for a result of Skip.
        for (int answer : {kFileContinue, kFileSkip}) {
            SCOPED_TRACE(answer == kFileContinue ? "Continue" : "Skip");
            Events events;
            events.answer = answer;
            const fs::path db = home_.Path() / ("db" + std::to_string(n) + "-" + std::to_string(answer) + ".db");
            // A faulty cell does not fail the import as a whole; the fault shows in the events and
            // in the cell's result.
            EXPECT_EQ(Import(set, db, events), S_OK) << events.All();
            // Tested with count first, since operator[] on the next line would add an empty entry
            // for a file without an event.
            ASSERT_TRUE(events.events.count(c.eventFile)) << events.All();
            EXPECT_NE(events.events[c.eventFile].find(c.reason), std::string::npos) << events.All();
            const auto stored = Stored(db);
            if (answer == kFileSkip || c.continued < 0) {
                EXPECT_FALSE(stored) << "Skip stores nothing of the cell";
                continue;
            }
            ASSERT_TRUE(stored) << events.All();
            EXPECT_EQ(stored->header.update, c.continued);
            EXPECT_TRUE(events.results["US4MD81M"] & kDatasetWarnings) << "a partial cell is warned";
            EXPECT_NE(events.messages.find("not applied: " + std::string(c.eventFile)), std::string::npos)
                << events.messages;
            // Updates build on each other, so with .002 failed .003 cannot be applied either and
            // must be named too.
            if (c.notApplied) {
                EXPECT_NE(events.messages.find(c.notApplied), std::string::npos) << events.messages;
            }
            // Only the applied updates are kept.
            const fs::path registered = db.parent_path() / db.stem() / "Updates" / "Registered";
            // With `continued` 1, .001 must be there and .002 and .003 must not; with 2, only .003
            // is absent.
            for (int u = 1; u <= 3; ++u)
                EXPECT_EQ(fs::exists(registered / ("US4MD81M.00" + std::to_string(u))), u <= c.continued) << u;
        }
    }
}

TEST_F(S57ExchangeSetTest, ListedNamesOutsideTheSetAndMissingListedFilesAreEvents) {
    const fs::path set = MakeSet("outside");
    const fs::path catalogue = set / "ENC_ROOT" / "CATALOG.031";
    auto entries = ListCatalogueFile(catalogue);
    ASSERT_TRUE(entries);
    // From ENC_ROOT the two steps up lead past the set's folder into home_, where X.000 is placed
    // below. Events name a file as the catalogue spells it, so the checks look it up with the same
    // backslashes.
    entries->push_back({"..\\..\\X.000", std::nullopt});
    entries->push_back({"/etc/Y.000", std::nullopt});
    entries->push_back({"US4MD81M\\US4MD81B.TXT", std::nullopt});  // listed, not there
    ASSERT_TRUE(WriteCatalogueFile(catalogue, *entries));
    // Something really lies outside, under that name: it is never read.
    fs::copy_file(Real("US4MD81M.000"), home_.Path() / "X.000");

    // No answer is set, so the importer's default applies: the bad entries are told and the set's
    // own cell is still imported whole, to update 3.
    Events events;
    const fs::path db = home_.Path() / "outside.db";
    EXPECT_EQ(Import(set, db, events), S_OK) << events.All();
    EXPECT_NE(events.events["..\\..\\X.000"].find("outside the exchange set"), std::string::npos) << events.All();
    EXPECT_NE(events.events["/etc/Y.000"].find("outside the exchange set"), std::string::npos) << events.All();
    EXPECT_NE(events.events["US4MD81M\\US4MD81B.TXT"].find("missing"), std::string::npos) << events.All();
    EXPECT_EQ(events.results.size(), 1u) << "only the set's own cell is read";
    ASSERT_TRUE(Stored(db));
    EXPECT_EQ(Stored(db)->header.update, 3);

    // Stop at the first such event ends the import before any cell.
    Events stopped;
    stopped.answer = kFileStop;
    // A new database, so finding no cell in it shows that the stopped import stored none.
    const fs::path db2 = home_.Path() / "stopped.db";
    EXPECT_EQ(Import(set, db2, stopped), E_INVALIDARG);
    EXPECT_FALSE(Stored(db2));
}

TEST_F(S57ExchangeSetTest, TheCellAndItsUpdatesAreKeptAndASecondImportChangesNothing) {
    const fs::path set = MakeSet("whole");
    const fs::path db = home_.Path() / "Charts" / "(S57 TEST).db";
    fs::create_directories(db.parent_path());
    // The kept files go into a folder beside the database, named like it without the extension.
    const fs::path folder = db.parent_path() / "(S57 TEST)";
    // A registered update of an earlier import that this one does not hold goes; other
    // cells' files stay.
    fs::create_directories(folder / "Updates" / "Registered");
    // The contents are no real updates: the file's name alone decides whether it goes or stays.
    WriteBytes(folder / "Updates" / "Registered" / "US4MD81M.004", "old");
    WriteBytes(folder / "Updates" / "Registered" / "US4MD81N.001", "other");

    Events events;
    ASSERT_EQ(Import(set, db, events), S_OK) << events.All();
    // A result of 0 carries no flag, neither warnings nor unchanged, so the cell was stored whole.
    EXPECT_EQ(events.results["US4MD81M"], 0) << events.All();
    EXPECT_EQ(Bytes(folder / "US4MD81M.000"), Bytes(Real("US4MD81M.000")));
    for (const char* u : {"US4MD81M.001", "US4MD81M.002", "US4MD81M.003"})
        EXPECT_EQ(Bytes(folder / "Updates" / "Registered" / u), Bytes(Real(u))) << u;
    EXPECT_FALSE(fs::exists(folder / "Updates" / "Registered" / "US4MD81M.004"));
    EXPECT_TRUE(fs::exists(folder / "Updates" / "Registered" / "US4MD81N.001"));

    // Again: the store already holds this edition and update.
    const auto before = fs::last_write_time(folder / "US4MD81M.000");
    // Fresh events, so the result read below can only come from the second import.
    Events again;
    ASSERT_EQ(Import(set, db, again), S_OK) << again.All();
    EXPECT_TRUE(again.results["US4MD81M"] & kDatasetUnchanged) << again.All();
    // An equal write time shows the kept cell was not written again; comparing bytes would not
    // tell, as a new copy would hold the same ones.
    EXPECT_EQ(fs::last_write_time(folder / "US4MD81M.000"), before);
    EXPECT_EQ(Stored(db)->header.update, 3);
}
