// NAVTEX reception: the text escapes, the position search, messages put together from
// NRX fragments and filed in the ring, repeated receptions, the bounds of the code and
// text fields, and the list rules over a full ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NavtexTestSupport.h"
#include "sensors/NmeaParser.h"
#include "sensors/SerialInput.h"
#include "tools/nmeasim/NavtexTraffic.h"

namespace {

using navtextest::Nrx;

// Stored coordinates are compared with a direct conversion of the same degrees, and a difference
// of up to two units either way passes.
constexpr double kUnitTolerance = 2.0;  // engine units lost to rounding

// Sends one fragment through the real parser, checksum included. The tests ignore the returned
// value and judge a reception by the hook counter and the ring. The default channel 3 matters,
// because one test expects to find it in NavtexReceiverPort.
int Feed(const Nrx& n, int channel = 3) {
    const std::string s = navtextest::Sentence(n);
    return ParseNmeaChannel(channel, s.data(), s.size());
}

// The receiver works on globals: message ring, station table, own ship, settings and hooks. Each
// test therefore starts from a known state set in SetUp, and TearDown withdraws what would reach
// into the next test.
class NavtexReceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSensorInput();
        navtextest::ResetMessages();
        navtextest::SetUpStations();
        // Starts at a value that differs from the channel Feed uses, so that a test can see the
        // reception write it.
        NavtexReceiverPort = -1;
        filed = 0;
        // Counts messages filed as new. A repeated reception merged into a stored message does not
        // count, which is how the tests tell the two apart.
        NavtexReceptionHooks.messageFiled = [this] { ++filed; };
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture object, which is gone after the test. Left in
        // place, a later reception would call through a dangling pointer.
        NavtexReceptionHooks = {};
        navtextest::ResetMessages();
        // Has to follow ResetMessages, which switches NAVTEX input on; the other way round, input
        // would stay on after the test.
        SettingsRecord.show_navtex = 0;
    }
    // The ring position is the slot filed last, not the next free one: it is 0 after a reset, and
    // the first message lands in slot 1. The slot is looked up at each call, so the result follows
    // both new filings and merges in place.
    const navtexmsgtyp& Newest() const { return NavtexMessages[NavtexRingPosition]; }
    int filed = 0;
};

TEST(NavtexText, EscapesBlanksAndBadCharacters) {
    struct Case {
        const char* name;
        const char* field;
        const char* text;
        int bad;
    } cases[] = {
        {"CR LF at the end of a fragment is one line break", "END^0D^0A", "END\n", 0},
        {"a pair that is not hexadecimal is one bad character", "AB^4GC", "AB*C", 1},
        {"two bad pairs count two", "^ZZ^4G", "**", 2},
        {"an escaped comma and caret", "A^2CB^5E", "A,B^", 0},
        {"lower-case hexadecimal", "^2c", ",", 0},
        {"blanks of the sentence", "GALE_WARNING", "GALE WARNING", 0},
        {"an asterisk ends the text", "ABC*DEF", "ABC", 0},
        {"an escape cut off at the end", "AB^4", "AB*", 1},
        {"a zero byte is no character", "A^00B", "A*B", 1},
    };
    // A bad escape uses up its caret and the two characters after it and leaves one '*': in
    // "AB^4GC" the "^4G" becomes '*' and the C survives, giving "AB*C" with a count of 1.
    for (const Case& c : cases) {
        // Starting at -1 shows that the decoder sets the count itself: if it only added to it, a
        // clean text would end at -1 instead of 0.
        int bad = -1;
        EXPECT_EQ(DecodeNavtexText(c.field, bad), c.text) << c.name;
        EXPECT_EQ(bad, c.bad) << c.name;
    }
}

TEST(NavtexText, PositionsInTheThreeForms) {
    struct Case {
        const char* name;
        const char* text;
        bool found;
        double lat, lon;
    } cases[] = {
        {"hyphen form", "WRECK 59-20N 018-05E MARKED", true, 59 + 20 / 60.0, 18 + 5 / 60.0},
        {"hyphen form with decimal minutes, south and west", "BUOY 33-51.5S 151-12.0W OFF", true, -(33 + 51.5 / 60),
         -(151 + 12.0 / 60)},
        {"hyphen form at the very start", "59-20N 018-05E", true, 59 + 20 / 60.0, 18 + 5 / 60.0},
        {"spaced form (second pass)", "IN 59 20.5N - 018 05.3E DRIFTING", true, 59 + 20.5 / 60, 18 + 5.3 / 60},
        {"decimal degrees (third pass)", "AREA 59.34N - 018.09E CLOSED", true, 59.34, 18.09},
        {"decimal degrees, west", "AREA 40.50N - 073.25W", true, 40.50, -73.25},
        {"no position", "GALE WARNING SEA AREA FISHER", false, 0, 0},
        {"latitude without longitude", "NEAR 59-20N ONLY", false, 0, 0},
        {"degrees beyond the pole", "AT 99-20N 018-05E", false, 0, 0},
        {"empty text", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        NavtexPosition p;
        // A wrong answer ends the test here, since the coordinates of p mean nothing when the
        // search did not do what the case expects.
        ASSERT_EQ(ExtractNavtexPosition(c.text, p), c.found) << c.name;
        // The zeros in the cases without a position are fillers. What p holds after a failed
        // search is not checked.
        if (!c.found) continue;
        EXPECT_NEAR(p.latDeg, c.lat, 1e-9) << c.name;
        EXPECT_NEAR(p.lonDeg, c.lon, 1e-9) << c.name;
    }
    // The forms are tried in order: a hyphen position later in the text wins over a
    // spaced one before it.
    NavtexPosition p;
    ASSERT_TRUE(ExtractNavtexPosition("59 20.5N - 018 05.3E AND 58-10N 017-30E", p));
    // 58-10N gives 58.1667. Taking the first position in reading order would give 59 20.5N, about
    // 59.3417.
    EXPECT_NEAR(p.latDeg, 58 + 10 / 60.0, 1e-9);
}

// The result is a day number with the time as its fraction: 1 January 2000 is 36526, 27 June 2024
// is 45470, and 13:56 adds 836 / 1440, about 0.5806. An unusable date gives 0 even when the time
// is good, while an unusable time keeps the date.
TEST(NavtexText, ReceiveTime) {
    EXPECT_DOUBLE_EQ(NavtexReceiveTime(1, 1, 2000, "0000"), 36526.0);
    EXPECT_DOUBLE_EQ(NavtexReceiveTime(27, 6, 2024, "135600"), 45470.0 + (13 * 60 + 56) / 1440.0);
    EXPECT_DOUBLE_EQ(NavtexReceiveTime(27, 6, 2024, "0"), 45470.0) << "the date alone without a time";
    EXPECT_DOUBLE_EQ(NavtexReceiveTime(0, 6, 2024, "1356"), 0.0) << "no date";
    EXPECT_DOUBLE_EQ(NavtexReceiveTime(31, 2, 2024, "1356"), 0.0) << "no calendar date";
}

TEST_F(NavtexReceptionTest, FragmentsMakeOneMessageFiledWithItsPosition) {
    Nrx first;
    first.count = 2;
    first.text = "WRECK IN 59-20N 018-05E^0D^0A";
    Nrx second = first;
    second.number = 2;
    second.text = "DANGER TO NAVIGATION";
    Feed(first);
    // The first of two fragments only opens the reception. Nothing reaches the ring until the
    // fragment whose number equals the count has arrived.
    EXPECT_EQ(filed, 0);
    EXPECT_EQ(NavtexReception.expectedCount, 2);
    Feed(second);

    ASSERT_EQ(filed, 1);
    EXPECT_EQ(NavtexRingPosition, 1);
    const navtexmsgtyp& m = Newest();
    EXPECT_EQ(m.text, "WRECK IN 59-20N 018-05E\nDANGER TO NAVIGATION");
    // The names cross over here: the station code of the sentence goes into m.id, and the
    // sentence's id, 7 by default, goes into m.number.
    EXPECT_STREQ(m.id, "HA12");
    EXPECT_EQ(m.number, 7);
    EXPECT_EQ(m.frequency, kNavtex518);
    EXPECT_EQ(m.errorCount, 0);
    EXPECT_DOUBLE_EQ(m.receptionTime, 45470.0 + (13 * 60 + 56) / 1440.0);
    // coordinate2 is the latitude and coordinate1 the longitude. The position comes from the text
    // of the message, as the sentence has no field for it.
    EXPECT_NEAR(m.coordinate2, geodesy::LatToUnits(59 + 20 / 60.0), kUnitTolerance);
    EXPECT_NEAR(m.coordinate1, geodesy::LonToUnits(18 + 5 / 60.0), kUnitTolerance);
    EXPECT_EQ(m.receptionMarks[0], -100);
    EXPECT_EQ(NavtexReceiverPort, 3);
    // The reception record starts again.
    EXPECT_STREQ(NavtexMessages[kNavtexReceptionIndex].id, "---");
    // With -1 in both fields no message is under way, so a later fragment cannot be taken for a
    // continuation of this one.
    EXPECT_EQ(NavtexReception.expectedCount, -1);
    EXPECT_EQ(NavtexReception.expectedId, -1);
}

TEST_F(NavtexReceptionTest, FragmentsThatDoNotBelongAreDropped) {
    struct Case {
        const char* name;
        Nrx first;
        bool received;
    };
    // Builds a sentence that would be received as it stands and changes only what the case is
    // about, so a rejection can be put down to that change.
    auto with = [](auto change) {
        Nrx n;
        n.text = "TEXT";
        change(n);
        return n;
    };
    // The cases lean on SetUpStations: H is nearest to the ship and has both letters, K is marked
    // but has a letter on 518 kHz only, and B is neither near nor marked. Frequency 1 is 490 kHz,
    // 2 is 518 kHz and 3 is 4209.5 kHz.
    const Case cases[] = {
        {"a selected station on 518 kHz", with([](Nrx&) {}), true},
        {"the navigator's station on 518 kHz", with([](Nrx& n) { n.code = "KA01"; }), true},
        {"the nearest station on 490 kHz", with([](Nrx& n) { n.frequency = 1; }), true},
        {"4209.5 kHz has no station filter", with([](Nrx& n) {
             n.frequency = 3;
             n.code = "ZA01";
         }),
         true},
        {"status not A", with([](Nrx& n) { n.status = 'V'; }), false},
        {"a station not selected", with([](Nrx& n) { n.code = "BA01"; }), false},
        {"a 490 kHz letter the station has only on 518 kHz", with([](Nrx& n) {
             n.code = "KA01";
             n.frequency = 1;
         }),
         false},
        {"a station letter that is no letter", with([](Nrx& n) { n.code = "1A01"; }), false},
        {"fragment number beyond the count", with([](Nrx& n) { n.number = 2; }), false},
    };
    for (const Case& c : cases) {
        // Several cases share code HA12, id 7 and 518 kHz. Without an empty ring, a sentence
        // wrongly accepted, such as the one with status V, would merge with the copy stored by an
        // earlier case, leave the count at 0 and pass unnoticed.
        navtextest::ResetMessages();
        navtextest::SetUpStations();
        filed = 0;
        Feed(c.first);
        EXPECT_EQ(filed, c.received ? 1 : 0) << c.name;
    }

    // A second fragment of another message, or with another count, is not appended.
    navtextest::ResetMessages();
    filed = 0;
    Nrx first;
    first.count = 2;
    first.text = "PART ONE ";
    Feed(first);
    // Differs from the awaited second fragment in its id alone, 8 instead of 7, apart from the
    // text.
    Nrx stranger = first;
    stranger.number = 2;
    stranger.id = 8;
    stranger.text = "STRANGER";
    Feed(stranger);
    // Keeps the id 7 of the open message, so only the count of 3 against 2 can give it away.
    Nrx otherCount = first;
    otherCount.count = 3;
    otherCount.number = 2;
    otherCount.text = "STRANGER";
    Feed(otherCount);
    EXPECT_EQ(filed, 0);
    Nrx second = first;
    second.number = 2;
    second.text = "PART TWO";
    // The strangers must not have ended the open reception either: the true second fragment still
    // completes it, and the text joins without a trace of them.
    Feed(second);
    ASSERT_EQ(filed, 1);
    EXPECT_EQ(Newest().text, "PART ONE PART TWO");

    // With NAVTEX input off nothing is received.
    SettingsRecord.show_navtex = 0;
    Feed(first);
    Feed(second);
    EXPECT_EQ(filed, 1);
}

TEST_F(NavtexReceptionTest, RepeatedReceptionFillsTheStoredBadCharacters) {
    Nrx n;
    n.text = "HELLO W^4GRLD SEE Y^4GU";  // the first copy lost two characters
    Feed(n);
    ASSERT_EQ(filed, 1);
    // Kept to show that the later copies change this slot in place instead of taking a new one.
    const int position = NavtexRingPosition;
    EXPECT_EQ(Newest().text, "HELLO W*RLD SEE Y*U");
    EXPECT_EQ(Newest().errorCount, 2);

    // The same message with more bad characters leaves the stored copy alone.
    n.text = "HELLO ^ZZORLD SEE Y^4G^4GX";
    Feed(n);
    EXPECT_EQ(filed, 1);
    EXPECT_EQ(NavtexRingPosition, position);
    EXPECT_EQ(Newest().text, "HELLO W*RLD SEE Y*U");

    // As many bad characters: merged, not filed again; each '*' of the new copy takes
    // the stored character at its place, '*' beyond the stored text.
    n.text = "HELLO ^ZZORLD SEE YOU AGAIN^4G";
    Feed(n);
    EXPECT_EQ(filed, 1);
    EXPECT_EQ(NavtexRingPosition, position);
    EXPECT_EQ(Newest().text, "HELLO WORLD SEE YOU AGAIN*");
    // The count is that of the new copy as received, 2, although the merge left a single '*' in
    // the text. The next copy, with one bad character, therefore counts as better.
    EXPECT_EQ(Newest().errorCount, 2);

    // Fewer: the new copy with the stored characters in its gaps.
    n.text = "HELLO WORLD SEE YOU AGAIN^ZZ";
    Feed(n);
    // The stored text has a '*' at index 25 too, so this gap cannot be filled and only the count
    // goes down.
    EXPECT_EQ(Newest().text, "HELLO WORLD SEE YOU AGAIN*");
    EXPECT_EQ(Newest().errorCount, 1);

    // The same code on another frequency is another message.
    n.frequency = 1;
    Feed(n);
    EXPECT_EQ(filed, 2);
}

TEST_F(NavtexReceptionTest, CodeAndTextAreBoundedByTheirFields) {
    Nrx n;
    n.code = "HA12TOOLONGFORTHECODE";
    n.text = "SHORT";
    Feed(n);
    ASSERT_EQ(filed, 1);
    EXPECT_STREQ(Newest().id, "HA12");

    // A message of many fragments keeps its first part only.
    Nrx part;
    // With a count of 999 the 400 fragments below leave the message unfinished, so its growing
    // text can be checked in the reception record before it is filed.
    part.count = 999;
    part.id = 9;
    part.code = "HB33";
    part.text = std::string(90, 'X');
    // Offers 400 * 90 = 36000 characters. What goes beyond the limit is dropped, and the reception
    // goes on.
    for (int i = 1; i <= 400; ++i) {
        part.number = i;
        Feed(part);
    }
    EXPECT_EQ(NavtexMessages[kNavtexReceptionIndex].text.size(), kMaxNavtexTextLength);
    // Jumps from 400 to 999: the last number completes the message although the fragments between
    // never came, and its "END" finds no room in the full text.
    part.number = 999;
    part.text = "END";
    Feed(part);
    ASSERT_EQ(filed, 2);
    EXPECT_EQ(Newest().text.size(), kMaxNavtexTextLength);
}

TEST_F(NavtexReceptionTest, TheRingWrapsAfter200Messages) {
    // The position moves on before a message is stored, so the three go to slots 199, 0 and 1.
    NavtexRingPosition = 198;
    for (int i = 0; i < 3; ++i) {
        Nrx n;
        // The id stays 7 for all three, so the differing codes HA10 to HA12 keep them from being
        // merged as repeats.
        n.code = "HA" + std::to_string(10 + i);
        n.text = "MESSAGE " + std::to_string(i);
        Feed(n);
    }
    EXPECT_EQ(NavtexRingPosition, 1);
    EXPECT_EQ(NavtexMessages[199].text, "MESSAGE 0");
    EXPECT_EQ(NavtexMessages[0].text, "MESSAGE 1");
    EXPECT_EQ(NavtexMessages[1].text, "MESSAGE 2");
}

TEST_F(NavtexReceptionTest, TheNearestStationAndTheMarkedOnesAreSelected) {
    BuildNavtexStationSelection(NavtexStations, geodesy::ToUnits({59.2, 18.3}));
    EXPECT_EQ(NavtexStations[0].selected, 1) << "nearest";
    EXPECT_EQ(NavtexStations[1].selected, 0);
    // The selection tables have one entry per letter, with 'A' at index 0. H is set in both
    // because station 0 carries that letter on both frequencies.
    EXPECT_TRUE(NavtexSelection490['H' - 'A'] && NavtexSelection518['H' - 'A']);
    EXPECT_TRUE(NavtexSelection518['K' - 'A']);
    EXPECT_FALSE(NavtexSelection490['K' - 'A']) << "a blank letter selects nothing";
    EXPECT_FALSE(NavtexSelection518['B' - 'A']);
    // Off Cape Town the station there becomes the nearest; 'H' stays marked.
    BuildNavtexStationSelection(NavtexStations, geodesy::ToUnits({-34.1, 18.4}));
    // Selection adds up: the first call wrote selected = 1 for H into the station table, and the
    // second call finds it there as if marked by the navigator.
    EXPECT_TRUE(NavtexSelection518['B' - 'A'] && NavtexSelection518['H' - 'A']);
}

// Heard before the first fix, the ship at (0, 0): no station is taken for the nearest,
// only the marked one is heard; with the fix the nearest one is heard too.
TEST_F(NavtexReceptionTest, BeforeTheFirstFixOnlyTheMarkedStationsAreHeard) {
    // SetUp has already placed the ship beside H, so the position has to be taken back to (0, 0)
    // first.
    OwnShipState.position1Lat = 0.0;
    OwnShipState.position1Lon = 0.0;
    Nrx fromH;
    fromH.code = "HA01";
    Nrx fromK = fromH;
    fromK.code = "KA02";
    fromK.id = 8;
    Feed(fromH);
    Feed(fromK);
    EXPECT_EQ(filed, 1) << "only K, the marked station";
    EXPECT_EQ(std::string(Newest().id), "KA02");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NavtexStations[i].selected, i == 2 ? 1 : 0) << i;

    // Only the position changes; the test does not rebuild the selection itself. The next
    // reception has to take the new position into account on its own.
    OwnShipState.position1Lat = 59.2;
    OwnShipState.position1Lon = 18.3;
    fromH.id = 9;
    Feed(fromH);
    EXPECT_EQ(filed, 2);
    EXPECT_EQ(std::string(Newest().id), "HA01");
    EXPECT_EQ(NavtexStations[0].selected, 1) << "the nearest, once the ship has a position";
}

TEST_F(NavtexReceptionTest, SimulatorMessagesArriveWithTheirPositions) {
    // SetUpStations left slot 3 zeroed. Giving it the simulator's letter on 518 kHz and marking it
    // is enough, as a marked station need not be the nearest: the own ship stays beside H.
    NavtexStations[3].idLetter2 = nmeasim::kNavtexStationLetter;
    NavtexStations[3].selected = 1;
    const geodesy::LatLon ship{38.9, -76.4};
    const double utc = 1719496560.0;  // 27 June 2024 13:56 UTC
    for (int n = 0; n < nmeasim::kNavtexMessagesPerRound; ++n) {
        const std::string sentences = nmeasim::NavtexMessage(n, ship, utc);
        EXPECT_LE(sentences.size(), 1536u) << "one datagram of a network input";
        for (std::size_t start = 0; start < sentences.size();) {
            const std::size_t end = sentences.find("\r\n", start);
            // Must stop the test: with npos, end + 2 wraps round to 1 and the loop would start
            // over without end.
            ASSERT_NE(end, std::string::npos);
            EXPECT_LE(end + 2 - start, 82u) << "NMEA sentence length";
            start = end + 2;
        }
        // Hands over the whole message in one call, so the parser also has to split the sentences
        // apart.
        ParseNmeaChannel(0, sentences.data(), sentences.size());
    }
    ASSERT_EQ(filed, nmeasim::kNavtexMessagesPerRound);
    struct Expected {
        const char* code;
        int frequency;
        double lat, lon, tolerance;  // degrees; 0 tolerance: no position
    } expected[] = {
        {"NA01", kNavtex518, 38.93, -76.36, 0.001},
        {"NB02", kNavtex518, 0, 0, 0},
        {"ND03", kNavtex518, 38.86, -76.38, 0.001},
        {"NA04", kNavtex4209, 38.92, -76.43, 0.006},
    };
    // The table is indexed by the simulator's constant, so it needs one entry, in sending order,
    // for each message of a round. Filing begins at slot 1, hence i + 1 below.
    for (int i = 0; i < nmeasim::kNavtexMessagesPerRound; ++i) {
        const navtexmsgtyp& m = NavtexMessages[i + 1];
        const Expected& e = expected[i];
        EXPECT_STREQ(m.id, e.code);
        EXPECT_EQ(m.frequency, e.frequency) << e.code;
        EXPECT_EQ(m.errorCount, 0) << e.code;
        EXPECT_DOUBLE_EQ(m.receptionTime, 45470.0 + (13 * 60 + 56) / 1440.0) << e.code;
        // A message without a position in its text keeps coordinate 0, which stands for "none";
        // there is nothing further to compare.
        if (e.tolerance == 0) {
            EXPECT_EQ(m.coordinate2, 0) << e.code;
            continue;
        }
        EXPECT_NEAR(geodesy::UnitsToDegrees(m.coordinate2), e.lat, e.tolerance) << e.code;
        EXPECT_NEAR(geodesy::UnitsToDegrees(m.coordinate1), e.lon, e.tolerance) << e.code;
    }
    EXPECT_EQ(NavtexMessages[2].text, "GALE WARNING\nNORTHEAST WINDS 35 KNOTS, GUSTS 45, EXPECTED WITHIN 12 HOURS.");
    // The next round repeats the messages: received again, merged, not filed twice.
    const std::string again = nmeasim::NavtexMessage(nmeasim::kNavtexMessagesPerRound, ship, utc + 120);
    ParseNmeaChannel(0, again.data(), again.size());
    EXPECT_EQ(filed, nmeasim::kNavtexMessagesPerRound);
}

// Ring record i: station 'H' on 518 kHz, Nav. subject, unread.
navtexmsgtyp ListedMessage(int number) {
    navtexmsgtyp m;
    m.number = number;
    std::strcpy(m.id, "HA01");
    m.frequency = kNavtex518;
    m.text = "M" + std::to_string(number);
    return m;
}

TEST_F(NavtexReceptionTest, ListRulesForOneMessage) {
    // The listing looks stations up in the selection tables, which are filled here from the
    // station table: H and K are selected, B is not.
    BuildNavtexStationSelection(NavtexStations, geodesy::ToUnits({59.2, 18.3}));
    struct Case {
        const char* name;
        const char* code;
        int frequency;
        bool kept, read, open;
        std::int32_t typeBits, frequencyBits;
        bool old;
        bool listed;
    } cases[] = {
        {"plain", "HA01", 2, false, false, false, 1, 2, false, true},
        {"read", "HA01", 2, false, true, false, 1, 2, false, false},
        {"read, Old checked", "HA01", 2, false, true, false, 1, 2, true, true},
        {"read and kept", "HA01", 2, true, true, false, 1, 2, false, true},
        {"read and open", "HA01", 2, false, true, true, 1, 2, false, true},
        {"L is Nav.", "HL01", 2, false, false, false, 1, 2, false, true},
        {"B is Met., not checked", "HB01", 2, false, false, false, 1, 2, false, false},
        {"E is Met., checked", "HE01", 2, false, false, false, 2, 2, false, true},
        {"C is Ice", "HC01", 2, false, false, false, 4, 2, false, true},
        {"D is SAR", "HD01", 2, false, false, false, 8, 2, false, true},
        {"Z is Other", "HZ01", 2, false, false, false, 16, 2, false, true},
        {"490 kHz not checked", "HA01", 1, false, false, false, 1, 2, false, false},
        {"490 kHz checked", "HA01", 1, false, false, false, 1, 1, false, true},
        {"station not selected", "BA01", 2, false, false, false, 1, 2, false, false},
        {"4209 checked: listed without a station", "ZA01", 3, false, false, false, 1, 4, false, true},
        {"4209 not checked", "ZA01", 3, false, false, false, 1, 3, false, false},
        {"no frequency", "HA01", 0, false, false, false, 1, 7, false, false},
    };
    // A message stores its frequency as a number, the filter has one bit for each: 1 is bit 1, 2
    // is bit 2, 3 is bit 4. A filter of 3 thus means 490 and 518 kHz and leaves out frequency 3,
    // and frequency 0 has no bit, so even 7 does not list it.
    for (const Case& c : cases) {
        navtexmsgtyp m = ListedMessage(1);
        std::strcpy(m.id, c.code);
        m.frequency = static_cast<std::uint8_t>(c.frequency);
        m.listFlag1 = c.kept;
        m.listFlag2 = c.read;
        // The message is judged as ring index 5, so an open index of 5 means this very message and
        // -1 means that none is open.
        NavtexListFilter f{c.typeBits, c.frequencyBits, c.old, c.open ? 5 : -1};
        EXPECT_EQ(NavtexMessageListed(m, 5, f), c.listed) << c.name;
    }
}

TEST_F(NavtexReceptionTest, ListWalksAFullRingNewestFirst) {
    BuildNavtexStationSelection(NavtexStations, geodesy::ToUnits({59.2, 18.3}));
    for (int i = 0; i < kNavtexRingSize; ++i) NavtexMessages[i] = ListedMessage(i);
    // Slots 100 to 109 are read and 110 to 114 belong to the unselected B. Of the read ones, 104
    // is kept and 105 is named as open in the filter, so both stay listed.
    for (int i = 100; i < 110; ++i) NavtexMessages[i].listFlag2 = 1;  // read
    for (int i = 110; i < 115; ++i) std::strcpy(NavtexMessages[i].id, "BA01");
    NavtexMessages[104].listFlag1 = 1;  // read but kept
    const std::span<navtexmsgtyp> ring(NavtexMessages, kNavtexRingSize);

    NavtexListFilter filter{1, 2, false, 105};
    // Starts at the newest slot, 57, and walks down: row r holds slot 57 - r as far as slot 0 in
    // row 57, then come 199 down to 58. Skipped slots leave no gap in the rows, which makes 187 of
    // them.
    const std::vector<int> rows = ListNavtexMessages(ring, 57, filter);
    ASSERT_EQ(rows.size(), 200u - 10 - 5 + 2);  // the kept and the open one stay
    EXPECT_EQ(rows[0], 57);
    EXPECT_EQ(rows[57], 0);
    EXPECT_EQ(rows[58], 199) << "walks on past the start of the ring";
    EXPECT_EQ(rows.back(), 58);
    // Listing also writes this flag into the messages, 0 for those left out as well as 1 for those
    // listed.
    EXPECT_EQ(NavtexMessages[103].inCurrentList, 0);
    EXPECT_EQ(NavtexMessages[104].inCurrentList, 1);
    EXPECT_EQ(NavtexMessages[105].inCurrentList, 1);
    EXPECT_EQ(NavtexMessages[112].inCurrentList, 0);
    EXPECT_EQ(NavtexMessages[0].inCurrentList, 1);

    // "Old" lists the read ones as well; an unselected station stays out.
    filter.showOld = true;
    filter.openIndex = -1;
    // Only the five messages of station B are missing now, 200 - 5.
    EXPECT_EQ(ListNavtexMessages(ring, 57, filter).size(), 195u);
    // Was 0 after the first listing, so the flags are worked out afresh on each call.
    EXPECT_EQ(NavtexMessages[103].inCurrentList, 1);
}

}  // namespace
