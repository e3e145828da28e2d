// The reader process: every way a reader can go wrong ends in an error for the cell (or
// a cancel), never in a hang or a crash of the importing process; and the answer it
// hands back survives the trip whole or is refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>

#include "ChartTestSupport.h"
#include "platform/chartengine/S57CellTransfer.h"
#include "platform/chartengine/S57ReaderProcess.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

// A stand-in reader: a shell script started as the reader is (--serve), answering on
// its standard output.
fs::path Script(const fs::path& folder, const std::string& name, const std::string& body) {
    const fs::path file = folder / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    chmod(file.c_str(), 0700);
    return file;
}

// Gives the transfer test a result with something in nearly every kind of field: lists, a line
// break inside a text, an attribute without a value, nested rings, and two objects that refer to
// each other. The values differ between neighbouring fields so that a swapped or dropped one
// shows.
CellRead Sample() {
    CellRead read;
    read.ok = true;
    read.warnings = {"a warning"};
    read.updateFiles = {"AB123456.001", "AB123456.002"};
    read.failedUpdateFile = "AB123456.002";
    read.updateFailure = "AB123456.002 is empty";
    Dataset& d = read.dataset;
    d.guid = DatasetGuid("AB123456");
    d.header.cellName = "AB123456";
    d.header.fileName = "AB123456.000";
    d.header.edition = 4;
    d.header.update = 1;
    d.header.compilationScale = 22000;
    d.header.comment = "Produced\nwith a line break";
    d.scaleBand = 5;
    // Bounds start with the latitude while vertices start with the longitude: 10 and 30 are the
    // latitude limits of the ring below, 20 and 40 its longitude limits.
    d.bounds = {10, 20, 30, 40};
    d.coverage.push_back({{{{20, 10}, {40, 10}, {40, 30}, {20, 10}}}});
    d.quality.push_back({{{{{20, 10}, {40, 30}, {20, 10}}}}, 3});
    ChartObject point;
    point.id = 7;
    point.recordId = 7;
    point.classCode = 129;
    point.primitive = Primitive::Point;
    point.attributes = {{87, "12.5"}, {116, ""}};
    point.vertices = {{25, 15}};
    point.partStarts = {0};
    point.depth = 12.5;
    point.bounds = {15, 25, 15, 25};
    // Together with the slaves of object 9 this forms one relation seen from both ends.
    point.masters = {9};
    ChartObject area;
    area.id = 9;
    area.primitive = Primitive::Area;
    area.vertices = {{20, 10}, {40, 10}, {40, 30}, {20, 10}, {22, 12}, {23, 12}, {22, 12}};
    // Each entry is the index of a part's first vertex. Of the 7 vertices, 0 to 3 form the first
    // closed ring and 4 to 6 the second.
    area.partStarts = {0, 4};
    area.slaves = {7};
    d.objects = {point, area};
    return read;
}

}  // namespace

TEST(S57ReaderProcessTest, AReaderThatGoesWrongGivesAnErrorForTheCell) {
    charttest::TempProgramFolder home;
    const fs::path cell = home.Path() / "AB123456.000";
    std::ofstream(cell) << "not read by the stand-ins";
    struct Case {
        const char* name;
        std::string body;
        // Only the sleeping reader gets a short limit. The others have two minutes, so that their
        // own failure is reported and not the time limit.
        std::chrono::milliseconds limit;
        const char* expected;
    };
    // An answer starts with its length in eight bytes, lowest first. Octal 004 announces the 4
    // bytes of "junk"; 100 announces 64, of which only 9 follow. The oversized length must be
    // refused by itself, since that script then sleeps and sends nothing more. A sanitizer report
    // counts as a crash although the process exits normally with code 1, and its SUMMARY line
    // becomes the message.
    const Case cases[] = {
        {"killed by a signal", "kill -SEGV $$", std::chrono::minutes(2), "crashed reading AB123456.000"},
        {"runs past its limit", "exec sleep 600", std::chrono::milliseconds(300), "time limit"},
        {"fails with a message", "echo 'no S-57 tables' >&2; exit 3", std::chrono::minutes(2),
         "exit code 3): no S-57 tables"},
        {"ends as a sanitizer's report does",
         "printf '==1==ERROR: AddressSanitizer: SEGV\\nSUMMARY: AddressSanitizer: SEGV in f\\n==1==ABORTING\\n' >&2; "
         "exit 1",
         std::chrono::minutes(2), "crashed reading AB123456.000 (exit code 1): SUMMARY: AddressSanitizer: SEGV in f"},
        {"answers something else", "printf '\\004\\000\\000\\000\\000\\000\\000\\000junk'", std::chrono::minutes(2),
         "not an answer"},
        {"answer cut short", "printf '\\100\\000\\000\\000\\000\\000\\000\\000ZVS57RD1\\001'", std::chrono::minutes(2),
         "cut short"},
        {"announces an answer larger than any", "printf '\\377\\377\\377\\377\\377\\377\\377\\177'; exec sleep 600",
         std::chrono::minutes(2), "too large"},
        {"writes no answer", "exit 0", std::chrono::minutes(2), "ended without an answer"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives every case a script file of its own.
        const fs::path program = Script(home.Path(), "reader" + std::to_string(++n), c.body);
        const CellRead read = ReadS57CellInReader(program, cell, {}, c.limit);
        EXPECT_FALSE(read.ok);
        EXPECT_FALSE(read.cancelled);
        // Marks a failure of the process itself, as distinct from a cancel. It is set for every
        // way of failing in the table.
        EXPECT_TRUE(read.readerFailed);
        ASSERT_EQ(read.errors.size(), 1u);
        EXPECT_NE(read.errors[0].find(c.expected), std::string::npos) << read.errors[0];
    }

    // A program named relatively, or not there, is not started.
    for (const fs::path& program : {fs::path("s57reader"), home.Path() / "absent"}) {
        // A bare name is refused with the same message as a missing file and is not looked up in
        // PATH. The check comes before any start, so the default limit plays no part.
        const CellRead read = ReadS57CellInReader(program, cell, {});
        ASSERT_EQ(read.errors.size(), 1u) << program;
        EXPECT_NE(read.errors[0].find("is not there"), std::string::npos) << read.errors[0];
    }
}

TEST(S57ReaderProcessTest, CancelStopsTheReader) {
    charttest::TempProgramFolder home;
    // With exec the sleep takes over the shell's process, so stopping the reader stops the sleep
    // too. Otherwise a child could live on and hold the output pipe open.
    const fs::path program = Script(home.Path(), "reader", "exec sleep 600");
    std::atomic<int> polls{0};
    // The first two polls answer no and the third cancels. The limit is far longer than that
    // takes, so a cancelled result can only come from the callback. The cell file need not exist,
    // because the script ignores it.
    const CellRead read = ReadS57CellInReader(program, home.Path() / "AB123456.000", {}, std::chrono::minutes(10),
                                              [&] { return ++polls > 2; });
    EXPECT_TRUE(read.cancelled);
    // A cancel is not an error, so callers must look at cancelled to tell it from a completed
    // read.
    EXPECT_TRUE(read.errors.empty());
}

TEST(S57ReaderProcessTest, TheReaderOfThisBuildIsFoundByAbsolutePath) {
    auto program = S57ReaderProgram();
    ASSERT_TRUE(program) << "s57reader is built with the engine";
    // Needed because a relative program path is refused before the start.
    EXPECT_TRUE(program->is_absolute());
    EXPECT_EQ(program->filename(), "s57reader");
}

TEST(S57ReaderProcessTest, OneReaderServesCellAfterCellAndAFaultyCellGetsAFreshOne) {
    const fs::path real = charttest::RealCellFolder();
    const fs::path faulty = charttest::SharedData() / "faulty";
    if (!fs::exists(real / "US4MD81M.000") || !fs::exists(faulty / "update-crashes-reader.001"))
        GTEST_SKIP() << "no real cell or faulty files in " << charttest::SharedData();
    auto program = S57ReaderProgram();
    ASSERT_TRUE(program);
    charttest::TempProgramFolder home;
    const fs::path good = home.Path() / "good" / "US4MD81M.000";
    const fs::path crashing = home.Path() / "crash" / "US4MD81N.000";
    const fs::path cut = home.Path() / "cut" / "US4MD81M.000";
    // Separate folders keep the cells apart: updates are taken from beside the base file, and the
    // cut cell has the same name as the good one, so in one folder they would share an update.
    for (const fs::path& f : {good, crashing, cut}) fs::create_directories(f.parent_path());
    fs::copy_file(real / "US4MD81M.000", good);
    // Only the first update is copied, which is why the good cell is expected to end at update 1.
    fs::copy_file(real / "US4MD81M.001", good.parent_path() / "US4MD81M.001");
    fs::copy_file(real / "US4MD81M.000", crashing);
    // Renamed to the stem of its base, so that it is taken as that cell's first update and the
    // crash happens while it is applied.
    fs::copy_file(faulty / "update-crashes-reader.001", crashing.parent_path() / "US4MD81N.001");
    fs::copy_file(faulty / "base-cut-at-record.000", cut);

    struct Step {
        const char* name;
        fs::path cell;
        const char* error;  // empty: read whole
        // Total number of readers started once this step is done, not the number running.
        int readersSoFar;
    };
    // The order matters, as each step depends on the state the one before left behind. The crash
    // uses up reader 1 but the count stays at 1, because a replacement is started only when the
    // next cell is read. The cut cell gets reader 2, and its errors retire that one too, so the
    // last cell gets reader 3.
    const Step steps[] = {
        {"a good cell starts the reader", good, "", 1},
        {"the next cell goes to the same reader", good, "", 1},
        {"a crash is the error of its cell", crashing, "crashed reading US4MD81N.000 with US4MD81N.001", 1},
        {"after the crash a new reader", cut, "incomplete", 2},
        {"after a cell with errors a new reader as well", good, "", 3},
    };
    S57ReaderSession session(*program);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const CellRead read = session.Read(step.cell, {});
        EXPECT_EQ(session.Starts(), step.readersSoFar);
        if (*step.error == '\0') {
            EXPECT_TRUE(read.ok);
            EXPECT_TRUE(read.errors.empty()) << read.errors.front();
            EXPECT_EQ(read.dataset.header.cellName, "US4MD81M");
            EXPECT_EQ(read.dataset.header.update, 1);
            EXPECT_GT(read.dataset.objects.size(), 1000u);
        } else {
            // Must stop the test when there is no error, since the next line reads the first one.
            ASSERT_FALSE(read.errors.empty());
            EXPECT_NE(read.errors[0].find(step.error), std::string::npos) << read.errors[0];
        }
    }
}

TEST(S57CellTransferTest, AnAnswerArrivesWholeOrIsRefused) {
    const CellRead sent = Sample();
    const std::string bytes = EncodeCellRead(sent);
    CellRead got;
    std::string error;
    ASSERT_TRUE(DecodeCellRead(bytes, got, &error)) << error;
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.warnings, sent.warnings);
    EXPECT_EQ(got.updateFiles, sent.updateFiles);
    EXPECT_EQ(got.failedUpdateFile, sent.failedUpdateFile);
    EXPECT_EQ(got.updateFailure, sent.updateFailure);
    EXPECT_EQ(got.dataset.guid, sent.dataset.guid);
    EXPECT_EQ(got.dataset.header.comment, sent.dataset.header.comment);
    EXPECT_EQ(got.dataset.header.update, 1);
    EXPECT_EQ(got.dataset.header.compilationScale, 22000);
    EXPECT_EQ(got.dataset.scaleBand, 5);
    EXPECT_EQ(got.dataset.bounds.east, 40);
    // The size checks here and below are ASSERTs because the lines after them index into the
    // lists.
    ASSERT_EQ(got.dataset.coverage.size(), 1u);
    EXPECT_EQ(got.dataset.coverage[0].rings[0].size(), 4u);
    ASSERT_EQ(got.dataset.quality.size(), 1u);
    EXPECT_EQ(got.dataset.quality[0].catzoc, 3);
    ASSERT_EQ(got.dataset.objects.size(), 2u);
    const ChartObject& p = got.dataset.objects[0];
    EXPECT_EQ(p.classCode, 129);
    EXPECT_EQ(p.primitive, Primitive::Point);
    ASSERT_EQ(p.attributes.size(), 2u);
    EXPECT_EQ(p.attributes[0].value, "12.5");
    EXPECT_EQ(p.depth, 12.5);
    EXPECT_EQ(p.masters, std::vector<std::uint32_t>{9});
    const ChartObject& a = got.dataset.objects[1];
    EXPECT_EQ(a.partStarts, (std::vector<std::uint32_t>{0, 4}));
    ASSERT_EQ(a.vertices.size(), sent.dataset.objects[1].vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_EQ(a.vertices[i].lon, sent.dataset.objects[1].vertices[i].lon) << i;
        EXPECT_EQ(a.vertices[i].lat, sent.dataset.objects[1].vertices[i].lat) << i;
    }
    EXPECT_EQ(a.slaves, sent.dataset.objects[1].slaves);
    EXPECT_EQ(got.dataset.coverage[0].rings[0][2].lat, 30);
    // Sample sets no depth for the area. The missing depth has to arrive as NaN, which equals
    // nothing, itself included, and so cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(a.depth));

    // Every cut, and anything after the end, is refused.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DecodeCellRead(std::string_view(bytes).substr(0, size), got, nullptr)) << size;
    // One extra byte is enough, so decoding must use up the input exactly. A null error pointer is
    // accepted where the reason is not wanted.
    EXPECT_FALSE(DecodeCellRead(bytes + "x", got, nullptr));
    // A part starting beyond its object's vertices would send the drawing out of bounds.
    CellRead badParts = Sample();
    // The area has 7 vertices, so a part starting at 9 lies outside them. The bytes are complete,
    // and only a check of the content can refuse them.
    badParts.dataset.objects[1].partStarts = {0, 9};
    EXPECT_FALSE(DecodeCellRead(EncodeCellRead(badParts), got, &error));
}

// DecodeReaderRequest returns 1 when it took a request and removed its bytes from the input, 0
// when more bytes are needed, and -1 when the input can never become a request.
TEST(S57CellTransferTest, RequestsAreTakenWholeOneAfterAnother) {
    CellReadOptions keep;
    keep.keepUpdatesBeforeFailure = true;
    keep.lastUpdate = 2;
    const std::string first = EncodeReaderRequest("/charts/with space/AB123456.000", keep);
    const std::string second = EncodeReaderRequest("/charts/CD654321.000", {});
    std::string input;
    fs::path cell;
    CellReadOptions options;
    // Arriving byte by byte: nothing is taken before the request is whole.
    for (char c : first) {
        // Decoding comes before the push, so every proper prefix is tried, from no bytes up to all
        // but the last.
        EXPECT_EQ(DecodeReaderRequest(input, cell, options), 0);
        input.push_back(c);
    }
    // Three bytes of the next request already follow the first. They must survive its removal and
    // then count as an unfinished request.
    input += second.substr(0, 3);
    ASSERT_EQ(DecodeReaderRequest(input, cell, options), 1);
    EXPECT_EQ(cell, "/charts/with space/AB123456.000");
    EXPECT_TRUE(options.keepUpdatesBeforeFailure);
    EXPECT_EQ(options.lastUpdate, 2);
    EXPECT_EQ(DecodeReaderRequest(input, cell, options), 0);
    input += second.substr(3);
    ASSERT_EQ(DecodeReaderRequest(input, cell, options), 1);
    EXPECT_EQ(cell, "/charts/CD654321.000");
    EXPECT_FALSE(options.keepUpdatesBeforeFailure);
    // The options are set anew by each request: 999 is the default, and the 2 of the first request
    // must not carry over.
    EXPECT_EQ(options.lastUpdate, 999);
    EXPECT_TRUE(input.empty());

    // Anything else is refused at once rather than waited for.
    std::string other = "GET / HTTP/1.1";
    EXPECT_EQ(DecodeReaderRequest(other, cell, options), -1);
    // Keeps the first 13 bytes of a good request and puts the largest signed 32-bit number,
    // 2147483647, where the path length stands. The input is shorter than any such request, yet
    // the answer is -1 and not 0, so nobody waits for that many bytes.
    std::string hugePath = first.substr(0, 13) + std::string("\xff\xff\xff\x7f", 4);
    EXPECT_EQ(DecodeReaderRequest(hugePath, cell, options), -1);

    // The answer's frame carries its length.
    const std::string framed = AnswerLengthBytes(3) + "abc";
    EXPECT_EQ(framed.size(), kAnswerLengthBytes + 3);
    EXPECT_EQ(FramedAnswerLength(framed), 3u);
}
