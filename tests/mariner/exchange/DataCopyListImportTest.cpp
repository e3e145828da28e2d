// The data copy's list-file branch: the voyage records' copy reads a list file through
// the exchange import with the page's kinds, copy-from date and area, and its closing
// text names why nothing was taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDate>

#include "mariner/exchange/MarinerDataCopy.h"
#include "mariner/records/BackupArchive.h"
#include "tests/mariner/exchange/ExchangeTestSupport.h"

namespace {

// A route (time: the file's), a track of 15 June 2003 and a symbol of 1 February 2003.
const char* const kList =
    "$PZNQR,0,0,Passage\n"
    "$PZNQP,8,5930.000,N,01030.000,E,20,30,120\n"
    "$PZNQP,9,5930.000,N,01030.000,E,20,0,0,0,L,N,0\n"
    "$PZNQP,9,5935.000,N,01035.000,E,20,0,0,0,L,N,0\n"
    "$PZNQT,12.5,2,150603 1030 Morning run\n"
    "$PZNQP,2,5931.000,N,01031.000,E,25.5\n"
    "$PZNQP,0,5932.000,N,01032.000,E,30\n"
    "$PZNQS,5,1,5940.000,N,01040.000,E,010203 0405 BUOY\n";

// The factor 600000 gives ten-thousandths of a minute of arc, so 0.5 degrees becomes 300000; the
// cast drops any fraction towards zero.
std::int32_t Units(double degrees) { return static_cast<std::int32_t>(degrees * 600000.0); }

}  // namespace

// Runs the data copy against the fixture's store with a scripted host in place of dialogs, so a
// test picks the answer to "Replace ?" and reads the closing text afterwards.
class DataCopyListImportTest : public ExchangeFixture {
protected:
    // `inputs` is taken by value because its file and working folder are overwritten here; a test
    // sets `list` first and passes just the date and area.
    DataCopyResult Copy(const DataCopyOptions& options, DataCopyInputs inputs, ReplaceAnswer answer) {
        inputs.file = list;
        inputs.workingFolder = folder.Path();
        DataCopyHost host;
        host.askReplace = [answer](const MarinerObjectHeader&, const MarinerObjectHeader&) { return answer; };
        host.showMessage = [this](const std::string&, const std::string& text, bool) { closing = text; };
        // The lambda holds `host` by reference, which works because the copy runs before this
        // function returns and `host` goes out of scope.
        host.importListFile = [this, &host](const DataCopyOptions& o, const DataCopyInputs& in, DataCopyResult& r) {
            ImportListFileForDataCopy(store, o, in, host, r);
        };
        return BackupRestoreMarinerData(store, options, inputs, host);
    }
    static DataCopyOptions AllObjects() {
        DataCopyOptions o;
        o.tracks = o.routes = o.symbols = o.lines = true;
        return o;
    }

    std::filesystem::path list;
    // Text of the latest message shown; a run that shows none would leave the previous run's text
    // here.
    std::string closing;
};

TEST_F(DataCopyListImportTest, KindsDateAndAreaChooseWhatIsTaken) {
    struct Case {
        const char* name;
        bool routes, limitedArea;
        QDate from;  // invalid: no copy-from date
        int tracks, routeCount, symbols;
    };
    const Case cases[] = {
        {"everything", true, false, QDate(), 1, 1, 1},
        {"routes not ticked", false, false, QDate(), 1, 0, 1},
        {"from March 2003: the symbol is older", true, false, QDate(2003, 3, 1), 1, 1, 0},
        {"area round the symbol", true, true, QDate(), 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Objects left from the previous case would be met as already stored and upset the counts.
        // AllHeaders returns its own vector, so deleting does not disturb the loop.
        for (const MarinerObjectHeader& h : AllHeaders()) store.DeleteObject(h.type, h.id);
        list = WriteFile("passage.lst", kList);
        DataCopyOptions o = AllObjects();
        o.routes = c.routes;
        o.limitedArea = c.limitedArea;
        DataCopyInputs in;
        // The date is a day count from 30 December 1899: 1 March 2003 gives 37681, which the
        // symbol of 1 February precedes and the track of 15 June follows.
        if (c.from.isValid()) in.copyFromDate = static_cast<double>(QDate(1899, 12, 30).daysTo(c.from));
        // The box is filled in for every case but counts when limitedArea is set. The symbol at
        // 59°40' N (59.667) lies inside 59.6 to 59.7, while the route's northern end at 59°35'
        // (59.583) stays south of it.
        in.southLat = Units(59.6);
        in.northLat = Units(59.7);
        in.westLon = Units(10.6);
        in.eastLon = Units(10.7);
        const DataCopyResult r = Copy(o, in, ReplaceAnswer::No);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.tracks, c.tracks);
        EXPECT_EQ(r.routes, c.routeCount);
        EXPECT_EQ(r.symbols, c.symbols);
        EXPECT_EQ(r.errors, 0);
        // The store is counted as well, so the reported numbers are held against what was really
        // written.
        EXPECT_EQ(Headers(kObjectTrack).size(), static_cast<std::size_t>(c.tracks));
        EXPECT_EQ(Headers(kObjectRoute).size(), static_cast<std::size_t>(c.routeCount));
        EXPECT_EQ(Headers(kObjectSymbol).size(), static_cast<std::size_t>(c.symbols));
    }
}

TEST_F(DataCopyListImportTest, NothingTakenSaysWhy) {
    list = WriteFile("passage.lst", kList);
    EXPECT_EQ(Copy(AllObjects(), {}, ReplaceAnswer::No).symbols, 1);
    EXPECT_EQ(closing, "Read 1 track, 1 route and 1 symbol.");

    // The same file again: everything is there with its time.
    Copy(AllObjects(), {}, ReplaceAnswer::No);
    EXPECT_EQ(closing, "Nothing was read. 3 objects were stored already.");

    // A newer symbol at the symbol's place, kept when "Replace ?" is answered No.
    std::vector<MarinerObjectHeader> symbols = Headers(kObjectSymbol);
    ASSERT_EQ(symbols.size(), 1u);
    MarinerObjectHeader newer = symbols[0];
    store.DeleteObject(newer.type, newer.id);
    // The stored symbol is now later than the one in the list, which makes the import ask before
    // replacing it.
    newer.time += 3600;
    ASSERT_EQ(store.AddHeader(newer), IMarinerStore::AddResult::Added);
    // With the track and route left unticked, they do not add to the closing text's counts.
    DataCopyOptions onlySymbols;
    onlySymbols.symbols = true;
    Copy(onlySymbols, {}, ReplaceAnswer::No);
    EXPECT_EQ(closing, "Nothing was read. 1 object was not stored: the stored version is newer.");
    // The No run left the newer symbol in place, so the same conflict arises again; Yes lets the
    // older version from the file win, and it counts both as read and as a replacement.
    Copy(onlySymbols, {}, ReplaceAnswer::Yes);
    EXPECT_EQ(closing, "Read 1 symbol. 1 stored object was replaced by its version read now.");
}
