// The AIS payload decoder: armouring, fields by bit position, texts, the message types
// and their filters, and the fragment assembly of VDM sentences.
#include <cmath>
#include <cstring>

#include "tests/sensors/AisTestSupport.h"

namespace {

// The characters form two ranges with a gap: '0' to 'W' are the code less 48 (87 - 48 = 39), '`'
// to 'w' the code less 56 (96 - 56 = 40). Anything in the gap or outside counts as 0 rather than
// as an error.
TEST(AisArmouring, SixBitValuesOfCharacters) {
    struct Case {
        const char* name;
        char c;
        int value;
    } cases[] = {
        {"zero", '0', 0},
        {"W last of first range", 'W', 39},
        {"X between ranges", 'X', 0},
        {"backquote first of second range", '`', 40},
        {"w last", 'w', 63},
        {"x beyond", 'x', 0},
        {"blank", ' ', 0},
    };
    for (const Case& c : cases) EXPECT_EQ(AisCharToSixBit(c.c), c.value) << c.name;
}

// A field is given by its first character, its first bit there and its width. Bits count down from
// 5, the highest, to 0, and the field then goes on at bit 5 of the next character. So "`w" from
// bit 2 over six bits takes 000 from the first and 111 from the second. Bits beyond the end read
// as 0, so a field may overrun the payload.
TEST(AisArmouring, FieldsAcrossCharacterBoundaries) {
    // "w" = 111111, "0" = 000000, "1" = 000001, "`" = 101000.
    struct Case {
        const char* name;
        const char* payload;
        int charIndex, firstBit, width;
        std::uint32_t value;
    } cases[] = {
        {"whole character", "w0", 0, 5, 6, 63},
        {"low bits of one character", "1", 0, 1, 2, 1},
        {"spans two characters", "`w", 0, 2, 6, 0b000111},
        {"top bits of the next character", "0`", 0, 0, 3, 0b010},
        {"30 bits over six characters", "wwwww0", 0, 5, 30, (1u << 30) - 1},
        {"past the end reads zero", "w", 0, 5, 12, 0b111111000000},
    };
    for (const Case& c : cases) EXPECT_EQ(GetAisUInt(c.payload, c.charIndex, c.firstBit, c.width), c.value) << c.name;
    // The same downward count within one value: bits 3, 2 and 1 of 101100 are 1, 1 and 0.
    EXPECT_EQ(ExtractBits(0b101100, 3, 3), 0b110u);
}

TEST(AisArmouring, TextsEndAtTheirFirstAt) {
    // Packs the raw characters without adding or trimming, so the end marks and padding are just
    // those of the case. Codes from 64 lose 64 ('@' becomes 0, 'A' 1), lower ones stay as they are
    // (a blank is 32). Lower case does not fit this alphabet: 'a' would become 33, which is '!'.
    auto encode = [](const std::string& text) {
        nmeasim::AisBitWriter w;
        for (char c : text) w.Put(static_cast<std::uint32_t>(c >= 64 ? c - 64 : c), 6);
        int fill = 0;
        return w.Armoured(fill);
    };
    struct Case {
        const char* name;
        std::string raw;
        const char* text;
    } cases[] = {
        {"padding after the end mark", "IBC G BUOY@?????????", "IBC G BUOY"},
        {"twenty end marks", std::string(20, '@'), ""},
        {"trailing blanks", "NORD   ", "NORD"},
        {"blanks inside kept", "A B", "A B"},
    };
    for (const Case& c : cases) {
        const std::string payload = encode(c.raw);
        char text[64];
        // The count is in text characters of six bits. The longest case has 20, so the buffer has
        // ample room for the terminator.
        GetAisText(payload.c_str(), text, 0, 5, static_cast<int>(c.raw.size()));
        EXPECT_STREQ(text, c.text) << c.name;
    }
}

class AisDecoding : public AisTest {};

TEST_F(AisDecoding, PositionReportFillsTheTargetTable) {
    PositionReport r;
    r.lat = 38.99;
    r.lon = -76.40;
    EXPECT_EQ(FeedPosition(r), kParseTargets);
    const int slot = SlotOf(static_cast<std::int32_t>(r.mmsi));
    ASSERT_GE(slot, 0);
    const Arpa_typ& t = TargetTable[slot];
    // The unary plus hands the macro a promoted copy instead of a reference to the field, and
    // makes char-sized fields print as numbers.
    EXPECT_EQ(+t.kind, kTargetAisVessel);
    EXPECT_EQ(+t.status, 'T');
    EXPECT_NEAR(geodesy::UnitsToDegrees(t.pos.lat), 38.99, 1e-6);
    EXPECT_NEAR(geodesy::UnitsToDegrees(t.pos.lon), -76.40, 1e-6);
    EXPECT_FLOAT_EQ(t.sog, 10.0f);
    EXPECT_FLOAT_EQ(t.cog, 90.0f);
    EXPECT_EQ(+t.ais.extra, 'A');
    EXPECT_NEAR(+t.distance, 2.63, 0.02);
    EXPECT_NEAR(+t.bearing, 62.8, 0.3);
}

// Speed is sent in tenths of a knot and course in tenths of a degree: 123 is 12.3 knots, 1800 is
// 180 degrees. The unavailable speed 1023 is stored as 0 instead of 102.3. Course 3600 is kept as
// 360.0, and the next value up falls to 0.
TEST_F(AisDecoding, SpeedCourseAndStatusValues) {
    struct Case {
        const char* name;
        int type;
        std::uint32_t sogRaw, cogRaw, navStatus;
        float sog, cog;
        const char* targetName;
    } cases[] = {
        {"speed not available", 1, 1023, 900, 0, 0.0f, 90.0f, ""},
        {"course 360.0 kept", 1, 50, 3600, 0, 5.0f, 360.0f, ""},
        {"course beyond 360 is 0", 1, 50, 3601, 0, 5.0f, 0.0f, ""},
        {"SART", 1, 0, 0, 14, 0.0f, 0.0f, "SART-DISTRESS"},
        {"class B", 18, 123, 1800, 0, 12.3f, 180.0f, ""},
    };
    std::uint32_t mmsi = 366100000;
    for (const Case& c : cases) {
        PositionReport r;
        r.type = c.type;
        // A fresh MMSI for every case gives it a slot of its own, so no value can be left over
        // from the case before.
        r.mmsi = ++mmsi;
        r.sogRaw = c.sogRaw;
        r.cogRaw = c.cogRaw;
        r.navStatus = c.navStatus;
        FeedPosition(r);
        const int slot = SlotOf(static_cast<std::int32_t>(mmsi));
        ASSERT_GE(slot, 0) << c.name;
        EXPECT_FLOAT_EQ(TargetTable[slot].sog, c.sog) << c.name;
        EXPECT_FLOAT_EQ(TargetTable[slot].cog, c.cog) << c.name;
        EXPECT_STREQ(TargetTable[slot].name, c.targetName) << c.name;
        // A class B report carries neither navigational status nor rate of turn; the decoder
        // stores fixed values for both.
        if (c.type == 18) {
            EXPECT_EQ(+TargetTable[slot].ais.navStatus, 9) << c.name;
            EXPECT_EQ(+TargetTable[slot].ais.rot, -128) << c.name;
        }
    }
}

TEST_F(AisDecoding, RangeAndOwnMmsiFilters) {
    struct Case {
        const char* name;
        int rangeSetting;
        double northNm;  // distance due north of the own ship
        std::uint32_t mmsi;
        bool stored;
    } cases[] = {
        {"3 NM range still takes 40 NM", 3, 40.0, 366200001, true},
        {"3 NM range drops 60 NM", 3, 60.0, 366200002, false},
        {"unlimited takes 600 NM", 9999, 600.0, 366200003, true},
        {"own MMSI changes nothing", 9999, 1.0, kOwnMmsi, false},
    };
    for (const Case& c : cases) {
        SettingsRecord.AisRangeLimit = static_cast<std::int16_t>(c.rangeSetting);
        PositionReport r;
        r.mmsi = c.mmsi;
        // One minute of latitude is one nautical mile: 40 NM north adds 0.667 degrees.
        r.lat = kOwnLat + c.northNm / 60.0;
        FeedPosition(r);
        EXPECT_EQ(SlotOf(static_cast<std::int32_t>(c.mmsi)) >= 0, c.stored) << c.name;
    }
    // Searches the whole table by the MMSI field too, in case the own ship was stored under
    // another key.
    for (const Arpa_typ& t : TargetTable) EXPECT_NE(+t.ais.mmsi, kOwnMmsi);
}

TEST_F(AisDecoding, MmsiZeroTakesNoSlot) {
    // A radar target's slot has cleared AIS data (MMSI 0): a report of MMSI 0 must not
    // take it over.
    TargetInput = TargetInputRecord{};
    TargetInput.key = 1001;
    TargetInput.status = 'T';
    ASSERT_EQ(UpdateTargetTable(kTargetRadar), 2);
    const int radar = SlotOf(1001);
    PositionReport r;
    r.mmsi = 0;
    // The return value 0 says that nothing was taken from the sentence, and the radar target below
    // keeps both its key and its kind.
    EXPECT_EQ(FeedPosition(r), 0);
    EXPECT_EQ(+TargetTable[radar].key, 1001);
    EXPECT_EQ(+TargetTable[radar].kind, kTargetRadar);
    EXPECT_EQ(SlotOf(0), -1);
}

TEST_F(AisDecoding, LongitudeNotAvailableStaysPositive) {
    // Positions are sent in 1/10000 minute, 600000 to a degree, so this is 181 degrees, the mark
    // for no longitude. The field has 28 bits, and raw values above this mark are read as negative
    // by subtracting 2 to the 28th; the mark itself must stay as it is.
    AisInput.target.lonRaw = 108600000;
    AisInput.target.latRaw = 91 * 600000;
    EXPECT_TRUE(DecodeAisPosition(kAisFromVdm));
    EXPECT_EQ(+AisInput.target.lonRaw, 108600000);
    AisInput.target.lonRaw = 108600001;  // beyond: a negative value
    DecodeAisPosition(kAisFromVdm);
    EXPECT_EQ(+AisInput.target.lonRaw, 108600001 - (1 << 28));
}

// The first character carries the message type: '5' is 5, 'H' is 72 - 48 = 24 and 'E' is 69 - 48 =
// 21. Each payload is too short for its type and must raise the counter by exactly one, without
// reaching the decoded list or the table.
TEST_F(AisDecoding, ShortPayloadsAreRejected) {
    PositionReport r;
    int fill = 0;
    const std::string payload = PositionPayload(r, fill);
    struct Case {
        const char* name;
        std::string payload;
    } cases[] = {
        {"position report cut to 20 characters", payload.substr(0, 20)},
        {"static data of one fragment", "5" + std::string(40, '0')},
        {"class B static of 5 characters", "H" + std::string(4, '0')},
        {"aid to navigation of 30 characters", "E" + std::string(29, '1')},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = AisShortPayloads;
        FeedVdm(c.payload, 0);
        EXPECT_EQ(AisShortPayloads, before + 1) << c.name;
    }
    EXPECT_TRUE(decoded.empty());
    // A key of -1 marks a free slot, so this shows that no case claimed one.
    for (int n = 0; n < kTargetSlotCount; ++n) EXPECT_EQ(+TargetTable[n].key, -1);
}

TEST_F(AisDecoding, StaticDataNeedAPositionFirst) {
    int fill = 0;
    const std::string stat = StaticPayload(366300001, "EVER GIVEN", fill);
    FeedVdm(stat, fill, 3);
    EXPECT_EQ(SlotOf(366300001), -1);  // dropped: no slot yet
    PositionReport r;
    r.mmsi = 366300001;
    FeedPosition(r);
    const int slot = SlotOf(366300001);
    ASSERT_GE(slot, 0);
    // The early static data were not held back for later: the new slot starts without a name, and
    // the message has to be sent again.
    EXPECT_STREQ(TargetTable[slot].name, "");
    FeedVdm(stat, fill, 4);
    EXPECT_STREQ(TargetTable[slot].name, "EVER GIVEN");
    EXPECT_STREQ(TargetTable[slot].ais.stat.destination, "HAMBURG");
    // AIS gives the draught in tenths of a metre, so this is 8.8 m.
    EXPECT_EQ(+TargetTable[slot].ais.stat.draught, 88);
    EXPECT_EQ(+TargetTable[slot].ais.stat.dte, 1);
}

TEST_F(AisDecoding, StaticDataOf420BitsOrMoreAreTaken) {
    // Many transponders end the message before the DTE bit: 420 bits; the missing bits read 0.
    PositionReport r;
    r.mmsi = 477553000;
    FeedPosition(r);
    const int slot = SlotOf(477553000);
    ASSERT_GE(slot, 0);
    int fill = 0;
    const std::string full = StaticPayload(477553000, "EVER DIADEM", fill);  // 424 bits
    ASSERT_EQ(full.size() * 6 - static_cast<std::size_t>(fill), 424u);
    struct Case {
        int bits;
        bool taken;
        int dte;
    } cases[] = {{424, true, 1}, {420, true, 0}, {418, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Clears what the previous case stored; otherwise the rejected case would still find the
        // old name and destination.
        std::memset(&TargetTable[slot].ais.stat, 0, sizeof TargetTable[slot].ais.stat);
        std::memset(TargetTable[slot].name, 0, sizeof TargetTable[slot].name);
        // Rounds up to whole characters, and the surplus becomes fill bits. 424 bits need 71
        // characters with 2 fill bits, 420 need 70 with none, and 418 also need 70 but with 2. The
        // last two have the same length in characters, so the decoder must subtract the fill bits
        // to tell them apart.
        const std::size_t chars = static_cast<std::size_t>((c.bits + 5) / 6);
        const int cutFill = static_cast<int>(chars * 6) - c.bits;
        const std::uint64_t shortBefore = AisShortPayloads;
        FeedVdm(full.substr(0, chars), cutFill);
        EXPECT_EQ(AisShortPayloads, shortBefore + (c.taken ? 0 : 1));
        EXPECT_STREQ(TargetTable[slot].name, c.taken ? "EVER DIADEM" : "");
        EXPECT_STREQ(TargetTable[slot].ais.stat.destination, c.taken ? "HAMBURG" : "");
        EXPECT_EQ(+TargetTable[slot].ais.stat.dte, c.dte);
    }
}

TEST_F(AisDecoding, ClassBStaticParts) {
    PositionReport r;
    r.type = 18;
    r.mmsi = 366400001;
    FeedPosition(r);
    const int slot = SlotOf(366400001);
    ASSERT_GE(slot, 0);
    // The position report alone puts this marker in the destination; part B later sets the vendor
    // text in front of it.
    EXPECT_STREQ(TargetTable[slot].ais.stat.destination, "AiS class B");
    // Builds either part of a type 24 message behind the same 40-bit header, whose last two bits
    // give the part number. Each part comes to 168 bits: part A has a name of 20 characters and 8
    // spare bits, part B the ship type, vendor, call sign, four dimensions and 6 spare bits.
    auto part = [](int n) {
        nmeasim::AisBitWriter w;
        w.Put(24, 6);
        w.Put(0, 2);
        w.Put(366400001, 30);
        w.Put(static_cast<std::uint32_t>(n), 2);
        if (n == 0) {
            w.PutText("SEA DOG", 20);
            w.Put(0, 8);
        } else {
            w.Put(37, 8);
            w.PutText("ACME123", 7);
            w.PutText("DK1234", 7);
            w.Put(6, 9);
            w.Put(4, 9);
            w.Put(2, 6);
            w.Put(3, 6);
            w.Put(0, 6);
        }
        int fill = 0;
        return std::make_pair(w.Armoured(fill), fill);
    };
    const auto a = part(0);
    FeedVdm(a.first, a.second);
    EXPECT_STREQ(TargetTable[slot].name, "SEA DOG");
    EXPECT_STREQ(TargetTable[slot].ais.stat.destination, "AiS class B");  // part A: the name only
    const auto b = part(1);
    FeedVdm(b.first, b.second);
    EXPECT_STREQ(TargetTable[slot].ais.stat.destination, "ACME123 AiS class B");
    EXPECT_STREQ(TargetTable[slot].ais.stat.callSign, "DK1234");
    EXPECT_EQ(+TargetTable[slot].ais.stat.shipType, 37);
    EXPECT_EQ(+TargetTable[slot].ais.stat.dimStarboard, 3);
    // Class B static data carry no draught, so a fixed value is stored.
    EXPECT_EQ(+TargetTable[slot].ais.stat.draught, 255);
    // The parts arrive separately and fill different fields, so part B must leave the name from
    // part A alone.
    EXPECT_STREQ(TargetTable[slot].name, "SEA DOG");
}

TEST_F(AisDecoding, SafetyTextsAreWholeCharacters) {
    // The sender's fill bits (set here, as some transponders leave them) must never
    // become a further character of the text.
    struct Case {
        const char* name;
        int type;
        int spareBits;  // after the text
        int fill;
    } cases[] = {
        {"broadcast, text ends in the last character", 14, 0, 2},
        {"addressed, two spare bits after the text", 12, 2, 4},
    };
    for (const Case& c : cases) {
        decoded.clear();
        texts.clear();
        nmeasim::AisBitWriter w;
        w.Put(static_cast<std::uint32_t>(c.type), 6);
        w.Put(0, 2);
        w.Put(366500001, 30);
        if (c.type == 12) {
            w.Put(0, 2);
            w.Put(kOwnMmsi, 30);
            w.Put(0, 2);
        } else {
            w.Put(0, 2);
        }
        w.PutText("TEST", 4);
        w.Put(0, c.spareBits);
        int fill = 0;
        std::string payload = w.Armoured(fill);
        ASSERT_EQ(fill, c.fill) << c.name;
        // Sets the lowest fill bits of the last character and armours it again: a fill of 2 sets
        // the mask 3, a fill of 4 the mask 15.
        payload.back() = nmeasim::ArmourSixBit(AisCharToSixBit(payload.back()) | ((1 << fill) - 1));
        FeedVdm(payload, fill);
        ASSERT_EQ(decoded.size(), 1u) << c.name;
        EXPECT_EQ(texts[0], "TEST") << c.name;
        if (c.type == 12) {
            EXPECT_EQ(decoded[0].destinationMmsi, kOwnMmsi) << c.name;
        }
    }
}

TEST_F(AisDecoding, MetMessagesOfOtherApplicationsAreIgnored) {
    // Builds a type 8 broadcast whose application is named by the two codes passed in. Latitude
    // comes before longitude here, unlike in position reports, and both are in 1/1000 minute. Zero
    // bits pad the message to 352 bits, so both calls have the same length and differ in the
    // application codes alone.
    auto met = [](std::uint32_t dac, std::uint32_t fi) {
        nmeasim::AisBitWriter w;
        w.Put(8, 6);
        w.Put(0, 2);
        w.Put(2300061, 30);
        w.Put(0, 2);
        w.Put(dac, 10);
        w.Put(fi, 6);
        w.PutSigned(static_cast<std::int32_t>(std::lround(kOwnLat * 60000.0)), 24);
        w.PutSigned(static_cast<std::int32_t>(std::lround(kOwnLon * 60000.0)), 25);
        while (w.BitCount() < 352) w.Put(0, 1);
        int fill = 0;
        return std::make_pair(w.Armoured(fill), fill);
    };
    const auto other = met(366, 56);
    FeedVdm(other.first, other.second, 1);
    EXPECT_EQ(SlotOf(2300061), -1);
    const auto imo = met(1, 11);
    FeedVdm(imo.first, imo.second, 2);
    // Unlike static data, this message makes its own slot, with no position report before it.
    const int slot = SlotOf(2300061);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(+TargetTable[slot].kind, kTargetAisFixedStation);
    EXPECT_STREQ(TargetTable[slot].name, "METO/HYDRO");
    // One unit is 1/60000 degree, so rounding can shift the position by about 0.0000083 degrees,
    // just within this tolerance.
    EXPECT_NEAR(geodesy::UnitsToDegrees(TargetTable[slot].pos.lon), kOwnLon, 1e-5);
}

// Fragment assembly: per sequential identifier and channel, whole messages only.
TEST_F(AisDecoding, InterleavedMultiPartMessagesBothDecode) {
    PositionReport r;
    // Static data are dropped without a slot, so both ships must report a position first.
    for (std::uint32_t mmsi : {366600001u, 366600002u}) {
        r.mmsi = mmsi;
        FeedPosition(r);
    }
    int fill1 = 0, fill2 = 0;
    const std::string one = nmeasim::VdmSentences(StaticPayload(366600001, "FIRST", fill1), fill1, 1, 'A');
    const std::string two = nmeasim::VdmSentences(StaticPayload(366600002, "SECOND", fill2), fill2, 2, 'A');
    // Cuts behind the first line end, keeping both of its characters with the first sentence.
    const std::size_t split1 = one.find("\r\n") + 2, split2 = two.find("\r\n") + 2;
    // Both first fragments arrive before either second one, on the same channel. Only the
    // sequential identifiers, 1 and 2, keep them apart; a single shared buffer would mix the two
    // ships.
    Feed(one.substr(0, split1));
    Feed(two.substr(0, split2));
    Feed(one.substr(split1));
    Feed(two.substr(split2));
    EXPECT_STREQ(TargetTable[SlotOf(366600001)].name, "FIRST");
    EXPECT_STREQ(TargetTable[SlotOf(366600002)].name, "SECOND");
}

TEST_F(AisDecoding, BrokenAndOverlongMessagesAreDropped) {
    PositionReport r;
    r.mmsi = 366700001;
    FeedPosition(r);
    int fill = 0;
    const std::string payload = StaticPayload(366700001, "LOST", fill);
    const std::string first = nmeasim::VdmSentences(payload, fill, 5, 'A');
    const std::string second = nmeasim::VdmSentences(payload, fill, 6, 'A');
    // The second fragment of another message is not appended to a stale first fragment.
    Feed(first.substr(0, first.find("\r\n") + 2));
    // Identifier 6 has had no first fragment and 5 is still waiting. Joined, the two would form a
    // complete message and set the name, because both were cut from the same payload.
    Feed(second.substr(second.find("\r\n") + 2));
    EXPECT_STREQ(TargetTable[SlotOf(366700001)].name, "");

    // Four fragments of 60 characters would pass 199: dropped whole, never cut.
    const std::string overlong = payload + std::string(240 - payload.size(), '0');
    Feed(nmeasim::VdmSentences(overlong, 0, 7, 'B'));
    EXPECT_EQ(AisOverlongPayloads, 1u);
    EXPECT_STREQ(TargetTable[SlotOf(366700001)].name, "");
    // The one decoded entry is the position report sent at the start.
    EXPECT_TRUE(decoded.size() == 1u && decoded[0].type == 1);
}

TEST_F(AisDecoding, VdmOnlyOnTheAisPort) {
    PositionReport r;
    int fill = 0;
    // A good sentence on another port is neither decoded nor allowed to start the AIS timeout, so
    // AIS data arriving there cannot make the AIS input look alive.
    Feed(nmeasim::VdmSentences(PositionPayload(r, fill), fill, 0, 'A'), 3);
    EXPECT_TRUE(decoded.empty());
    EXPECT_EQ(SensorTimeouts[kCounterAis] > 0, false);
    FeedPosition(r);
    // The same report on the AIS port loads the countdown with its full value.
    EXPECT_EQ(SensorTimeouts[kCounterAis], 180);
}

}  // namespace
