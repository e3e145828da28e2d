/*
 * Imports S-57 chart cells through a catalogue manager and checks the resulting database through a
 * separately opened store, so the assertions see what was really written. A listener records the
 * manager's events and can also steer the import, by answering file events or cancelling from
 * inside a callback. One test takes the command-line route instead and compares its counts with
 * those of ogrinfo. Tests on the fixture need a real cell and are skipped without it, while the
 * catalogue and scale band tests run on made-up input.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/S57Import.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

// Records every event; answers file events from a script.
struct RecordingEvents : ImportEvents {
    void OnChanging(const std::string& t) override { log.push_back("changing " + t); }
    void OnChanged(const std::string& t) override { log.push_back("changed " + t); }
    void OnMessage(const std::string& t) override { log.push_back("message " + t); }
    void OnDatasetImported(const std::string& t, const std::string& path, std::int32_t r) override {
        // Keyed by dataset name without extension. Reading a missing name through operator[]
        // yields 0, so a test that expects 0 needs a second sign that the event came.
        results[t] = r;
        paths[t] = path;
    }
    // The conditions short-circuit, so started grows on starting events only, and Cancel runs
    // while Import is still on the stack. With cancelAtStart = 1 the first start raises started
    // from 0 to 1 and cancels. A negative answer leaves action as the manager passed it.
    void OnFileEvent(int kind, const std::string& file, const std::string& messages, int& action) override {
        log.push_back("file " + std::to_string(kind) + " " + file);
        if (kind == kFileErrors) errors += messages;
        if (kind == kFileStarting && ++started == cancelAtStart && manager) manager->Cancel();
        if (kind != kFileStarting && answer >= 0) action = answer;
    }
    std::vector<std::string> log;
    std::map<std::string, std::int32_t> results;
    std::map<std::string, std::string> paths;
    std::string errors;
    int answer = -1;
    int started = 0;
    // Counts from 1. The default of -1 is never reached, because started only grows from 0.
    int cancelAtStart = -1;
    // Not owned; null switches cancelling off. Assigning a fresh RecordingEvents over an old one
    // clears it as well.
    S57CatalogueManager* manager = nullptr;
};

// Collects standard output until fread returns 0. A command that cannot be started gives an empty
// string and the exit status is dropped, so callers have to judge success by the text.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    pclose(pipe);
    return out;
}

void CopyCell(const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(charttest::RealCellFolder()))
        if (e.path().stem() == "US4MD81M") fs::copy_file(e.path(), to / e.path().filename());
}

}  // namespace

class S57ImportTest : public ::testing::Test {
protected:
    // The cache is purged first so that no dataset loaded by an earlier test can answer for this
    // one. A skip raised here keeps the test body from running.
    void SetUp() override {
        ChartStore::PurgeCache();
        if (!fs::exists(charttest::RealCellFolder() / "US4MD81M.000")) GTEST_SKIP() << "no real cell data";
    }
    charttest::TempProgramFolder home_;
};

// Every case has a top folder of its own, so a catalogue written for one cannot be found by
// another.
TEST(S57CatalogueTest, CatalogueIsFoundInTheFolderOrItsEncRoot) {
    charttest::TempProgramFolder home;
    const fs::path base = home.Path();
    struct Case {
        const char* name;
        std::vector<const char*> files;
        const char* expected;
    };
    const Case cases[] = {
        {"031 in the folder", {"a/CATALOG.031"}, "a"},
        {"030 and 031 in the folder", {"b/CATALOG.030", "b/CATALOG.031"}, "b"},
        {"031 only in ENC_ROOT", {"c/ENC_ROOT/CATALOG.031"}, "c/ENC_ROOT"},
        {"none", {"d/README.TXT"}, nullptr},
    };
    for (const Case& c : cases) {
        for (const char* f : c.files) {
            fs::create_directories((base / f).parent_path());
            std::ofstream(base / f) << "x";
        }
        // The first path component is where the search starts: c/ENC_ROOT/CATALOG.031 gives c, and
        // the expected answer is then the subfolder c/ENC_ROOT.
        const fs::path folder = base / fs::path(c.files[0]).begin()->string();
        auto found = FindCatalogue(folder);
        if (c.expected) {
            ASSERT_TRUE(found) << c.name;
            EXPECT_EQ(*found, base / c.expected) << c.name;
        } else {
            EXPECT_FALSE(found) << c.name;
        }
    }
}

// A valid usage decides alone, as {1, 0, 1} shows with no scale given. Usage 0 or the out-of-range
// 9 falls back to the scale, so 12000 gives band 5 for both. With neither there is no band and the
// result is 0.
TEST(S57CatalogueTest, ScaleBandFollowsUsageThenScale) {
    struct Case {
        int intu, cscl, band;
    };
    const Case cases[] = {{4, 80000, 4}, {1, 0, 1},     {0, 3000000, 1}, {0, 500000, 2}, {0, 100000, 3},
                          {0, 50000, 4}, {0, 12000, 5}, {0, 2500, 6},    {0, 0, 0},      {9, 12000, 5}};
    for (const Case& c : cases) EXPECT_EQ(ScaleBandOf(c.intu, c.cscl), c.band) << c.intu << " " << c.cscl;
}

TEST_F(S57ImportTest, ClassCountsMatchGdal) {
#ifndef CHARTDB_TOOL
    GTEST_SKIP() << "chartdb tool not built";
#else
    const fs::path db = home_.Path() / "x.db";
    const std::string tool = CHARTDB_TOOL;
    const std::string cell = (charttest::RealCellFolder() / "US4MD81M.000").string();
    // The output is ignored here; a failed import shows up below as counts that do not match.
    RunCommand("'" + tool + "' import '" + charttest::RealCellFolder().string() + "' --db '" + db.string() + "'");
    const std::string ours = RunCommand("'" + tool + "' classes '" + db.string() + "'");
    // Updates are applied because the import applies them too. Splitting multipoints makes GDAL
    // count one feature per sounding, which matches the one object per sounding kept in the
    // database.
    const std::string ogr =
        RunCommand("ogrinfo -ro -so -al -oo UPDATES=APPLY -oo SPLIT_MULTIPOINT=ON '" + cell + "' 2>/dev/null");
    ASSERT_FALSE(ogr.empty()) << "ogrinfo (gdal-bin) is needed for this test";

    std::map<std::string, long> expected, actual;
    std::istringstream in(ogr);
    std::string line, layer;
    // The prefixes are 12 and 15 characters long, hence the substr offsets. A count belongs to the
    // layer named last before it, and DSID is left out because it describes the dataset rather
    // than charted objects.
    while (std::getline(in, line)) {
        if (line.rfind("Layer name: ", 0) == 0)
            layer = line.substr(12);
        else if (line.rfind("Feature Count: ", 0) == 0 && layer != "DSID")
            expected[layer] = std::stol(line.substr(15));
    }
    std::istringstream mine(ours);
    std::string acronym;
    long count = 0;
    while (mine >> acronym >> count) actual[acronym] = count;
    // Guards the comparison below, which two empty maps would pass.
    EXPECT_GT(expected.size(), 20u);
    EXPECT_EQ(actual, expected);

    const std::string info = RunCommand("'" + tool + "' info '" + db.string() + "'");
    // Without -so ogrinfo prints field values and not just the layer summary.
    const std::string dsid = RunCommand("ogrinfo -ro -al -oo UPDATES=APPLY '" + cell + "' DSID 2>/dev/null");
    EXPECT_NE(info.find("Dataset US4MD81M"), std::string::npos) << info;
    EXPECT_NE(info.find("Update number: 3\n"), std::string::npos) << info;
    for (const char* field : {"DSID_EDTN (String) = ", "DSPM_CSCL (Integer) = "}) {
        const auto at = dsid.find(field);
        ASSERT_NE(at, std::string::npos) << field;
        // The value runs from behind the field text to the end of its line, so "DSPM_CSCL
        // (Integer) = 80000" yields "80000".
        const std::string value = dsid.substr(at + std::strlen(field), dsid.find('\n', at) - at - std::strlen(field));
        const std::string label =
            std::string(field).find("EDTN") != std::string::npos ? "Edition: " : "Compilation scale: ";
        // The newline is part of the search so that a value must match to its end: edition 1 is
        // not found in "Edition: 12".
        EXPECT_NE(info.find(label + value + "\n"), std::string::npos) << label << value << "\n" << info;
    }
#endif
}

TEST_F(S57ImportTest, ImportReadsHeaderSoundingsAndRelations) {
    S57CatalogueManager manager;
    RecordingEvents events;
    manager.SetEvents(&events);
    ASSERT_TRUE(manager.SetTargetDatabase("(S57 TEST)"));
    EXPECT_EQ(manager.TargetFile(), home_.Path() / "Charts" / "(S57 TEST).db");
    ASSERT_EQ(manager.Import(charttest::RealCellFolder()), S_OK);
    EXPECT_EQ(events.results["US4MD81M"], 0);
    // The reported path is made of the database name without .db and the dataset name. It also
    // proves that the event arrived, which the 0 above cannot.
    EXPECT_EQ(events.paths["US4MD81M"], (home_.Path() / "Charts" / "(S57 TEST)" / "US4MD81M").string());

    ChartStore store;
    ASSERT_TRUE(store.Open(manager.TargetFile(), false));
    auto info = store.FindDataset("US4MD81M");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->header.update, 3);
    EXPECT_EQ(info->header.producingAgency, 550);
    EXPECT_EQ(info->header.producerName, "Office of Coast Survey, USA");
    EXPECT_EQ(info->scaleBand, 4);
    DatasetPtr ds = store.LoadDataset(info->guid);
    ASSERT_TRUE(ds);
    EXPECT_FALSE(ds->coverage.empty());
    EXPECT_FALSE(ds->quality.empty());

    const S57Dictionary& dict = S57Dictionary::Instance();
    const std::uint16_t soundg = dict.FindClass("SOUNDG")->code, lights = dict.FindClass("LIGHTS")->code;
    std::size_t soundings = 0, withDepth = 0, lightsWithMaster = 0;
    std::set<std::uint32_t> ids;
    // Ids must be unique because masters and slaves refer to objects by id. A depth of NaN means
    // that the object has none.
    for (const ChartObject& o : ds->objects) {
        EXPECT_TRUE(ids.insert(o.id).second) << "duplicate id " << o.id;
        if (o.classCode == soundg) {
            ++soundings;
            withDepth += !std::isnan(o.depth);
            EXPECT_EQ(o.vertices.size(), 1u);
        }
        if (o.classCode == lights && !o.masters.empty()) ++lightsWithMaster;
    }
    EXPECT_GT(soundings, 100u);
    EXPECT_EQ(withDepth, soundings) << "every split sounding keeps its depth";
    EXPECT_GT(lightsWithMaster, 0u) << "lights are slaves of their structures";
    // Light 528's master (from the cell's long-name references) is object 193.
    const ChartObject* light = ds->FindObject(528);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->masters, std::vector<std::uint32_t>{193});
    const ChartObject* master = ds->FindObject(193);
    ASSERT_TRUE(master);
    // The relation is stored at both ends: 528 names 193 as master and 193 lists 528 among its
    // slaves.
    EXPECT_NE(std::find(master->slaves.begin(), master->slaves.end(), 528u), master->slaves.end());

    // The same edition and update again changes nothing.
    events.results.clear();
    ASSERT_EQ(manager.Import(charttest::RealCellFolder() / "US4MD81M.000"), S_OK);
    EXPECT_EQ(events.results["US4MD81M"], kDatasetUnchanged);
    // An equal import time shows that the stored record was not rewritten.
    EXPECT_EQ(store.FindDataset("US4MD81M")->importedAt, info->importedAt);
}

TEST_F(S57ImportTest, TruncatedCellGivesAnErrorEventAndKeepsTheStore) {
    const fs::path good = home_.Path() / "good";
    CopyCell(good);
    S57CatalogueManager manager;
    RecordingEvents events;
    manager.SetEvents(&events);
    manager.SetTargetFile(home_.Path() / "t.db");
    ASSERT_EQ(manager.Import(good), S_OK);
    ChartStore store;
    ASSERT_TRUE(store.Open(home_.Path() / "t.db", false));
    // The reference for every failed import below; the store stays open and is asked again after
    // each one.
    const auto before = store.ClassCounts();

    // A truncated copy of a newer edition, in an exchange set of its own.
    const fs::path bad = home_.Path() / "bad" / "ENC_ROOT";
    fs::create_directories(bad / "US4MD81M");
    std::ofstream(bad / "CATALOG.031") << "catalogue";
    {
        std::ifstream in(good / "US4MD81M.000", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Only this half of the base file is placed here, without updates, so the reader meets a
        // cell that ends too early.
        std::ofstream(bad / "US4MD81M" / "US4MD81M.000", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (int answer : {kFileContinue, kFileSkip}) {
        // Assigned in place, because the manager holds a pointer to this object. The old results
        // and errors must go or they would satisfy the checks.
        events = RecordingEvents{};
        events.answer = answer;
        EXPECT_EQ(manager.Import(home_.Path() / "bad"), S_OK) << answer;
        EXPECT_LT(events.results["US4MD81M"], 0);
        EXPECT_FALSE(events.errors.empty());
        EXPECT_EQ(store.ClassCounts(), before) << "nothing of an incomplete read is stored";
    }
    events = RecordingEvents{};
    events.answer = kFileStop;
    // Continue and skip let the whole import succeed with a negative result for the cell; stop
    // makes Import itself fail.
    EXPECT_EQ(manager.Import(home_.Path() / "bad"), E_INVALIDARG);
    EXPECT_EQ(store.ClassCounts(), before);
    EXPECT_EQ(store.FindDataset("US4MD81M")->header.update, 3);

    // Not an S-57 file at all, and a folder with nothing to import.
    std::ofstream(home_.Path() / "junk.000") << "junk";
    events = RecordingEvents{};
    EXPECT_EQ(manager.Import(home_.Path() / "junk.000"), S_OK);
    // The dataset name is the file's stem in upper case, so junk.000 reports as JUNK.
    EXPECT_LT(events.results["JUNK"], 0);
    fs::create_directories(home_.Path() / "empty");
    EXPECT_EQ(manager.Import(home_.Path() / "empty"), E_INVALIDARG);
}

TEST_F(S57ImportTest, CancelledImportLeavesNoTraceOfTheDataset) {
    S57CatalogueManager manager;
    RecordingEvents events;
    events.manager = &manager;
    events.cancelAtStart = 1;  // cancel as the first file starts
    manager.SetEvents(&events);
    manager.SetTargetFile(home_.Path() / "c.db");
    EXPECT_EQ(manager.Import(charttest::RealCellFolder()), kImportCancelled);
    // A new database that received no dataset is not made at all.
    EXPECT_FALSE(std::filesystem::exists(home_.Path() / "c.db"));
    // An import in progress uses names containing .importing-, and none may remain after a cancel.
    for (const auto& entry : std::filesystem::directory_iterator(home_.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".importing-"), std::string::npos) << entry.path();
    // A cancelled cell gets no imported event, not even one with an error code.
    EXPECT_TRUE(events.results.empty());

    // Into an existing database the cancelled dataset leaves no trace either.
    manager.SetEvents(nullptr);
    ASSERT_EQ(manager.Import(charttest::RealCellFolder() / "US4MD81M.000"), S_OK);
    {
        // The scope closes this store before the next import. Removing the only dataset leaves a
        // database file that exists but is empty.
        ChartStore store;
        ASSERT_TRUE(store.Open(home_.Path() / "c.db", false));
        ASSERT_TRUE(store.RemoveDataset("US4MD81M"));
    }
    // A new recorder is needed, because started in the first one has already passed the value that
    // cancels.
    RecordingEvents again;
    again.manager = &manager;
    again.cancelAtStart = 1;
    manager.SetEvents(&again);
    EXPECT_EQ(manager.Import(charttest::RealCellFolder()), kImportCancelled);
    ChartStore store;
    ASSERT_TRUE(store.Open(home_.Path() / "c.db", false));
    EXPECT_TRUE(store.Datasets().empty());
    EXPECT_TRUE(store.ClassCounts().empty());
    EXPECT_TRUE(again.results.empty());
}

TEST_F(S57ImportTest, RemovalThroughTheCatalogue) {
    S57CatalogueManager manager;
    ASSERT_TRUE(manager.SetTargetDatabase("(S57)"));
    ASSERT_EQ(manager.Import(charttest::RealCellFolder()), S_OK);
    // A name that leads out of the chart folder is an invalid argument, whereas a well-formed name
    // without a database is a plain failure.
    EXPECT_EQ(manager.OpenCatalogue("../outside"), E_INVALIDARG);
    EXPECT_EQ(manager.OpenCatalogue("(S57 NONE)"), E_FAIL);
    ASSERT_EQ(manager.OpenCatalogue("(S57)"), S_OK);
    EXPECT_EQ(manager.RemoveDataset("XX000000.000", 5), E_INVALIDARG);
    // The file name with its extension selects the dataset stored as US4MD81M. This only marks the
    // removal, and a catalogue must be open for it.
    ASSERT_EQ(manager.RemoveDataset("US4MD81M.000", 5), S_OK);
    ChartStore store;
    ASSERT_TRUE(store.Open(manager.TargetFile(), false));
    EXPECT_TRUE(store.FindDataset("US4MD81M")) << "nothing changes before the catalogue is stored";
    EXPECT_EQ(manager.StoreCatalogue(), S_OK);
    EXPECT_EQ(manager.CloseDatabase("(S57)"), S_OK);
    // The same open store now sees the removal, including the class counts that belonged to the
    // dataset.
    EXPECT_FALSE(store.FindDataset("US4MD81M"));
    EXPECT_TRUE(store.ClassCounts().empty());
}
