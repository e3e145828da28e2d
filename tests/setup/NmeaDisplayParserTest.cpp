/*
 * Feeds NMEA text to the parser and checks which sensor rows light, what the panel lists and which
 * line errors are reported. A settings record ties each row to a port and a sentence code; the
 * parser reads it through a pointer, sets its lights and hands panel and status text to callbacks.
 * Input goes in per channel and may arrive in pieces, so a sentence counts only once its line end
 * is read. Tests fill the record before feeding, since the lights depend on it.
 */
#include "setup/NmeaDisplayParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace setup {
namespace {

// "$" + body + "*hh\r\n" with the right checksum (or `wrong` added to it).
std::string Sentence(const std::string& body, int wrong = 0, char start = '$') {
    // The checksum is the XOR of the characters between the start mark and the star, so neither
    // mark is included. Adding `wrong` is cut to one byte, so FF plus 1 gives 00 and the field
    // keeps two digits.
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", (sum + wrong) & 0xFF);
    return std::string(1, start) + body + tail;
}

// Joins a parser to its own record and collects its output. The parser points at `record` and the
// callbacks capture `this`, so a Fixture must stay where it was built and not be copied.
struct Fixture {
    SettingsRecordData record{};
    NmeaDisplayParser parser;
    std::vector<std::string> lines;
    std::vector<std::string> status;

    Fixture() {
        std::memset(&record, 0, sizeof record);
        // This field counts ports from 0, so the 0 left by memset would make COM 1 the alarm port.
        record.port_alarm = 255;
        // Baud code 0 would keep a COM port's sentences out of the panel.
        for (auto& b : record.port_baud) b = 1;
        parser.record = &record;
        parser.showLine = [this](const std::string& l) { lines.push_back(l); };
        parser.showStatus = [this](const std::string& s) { status.push_back(s); };
    }
    // Ports count from 1 and channels from 0: port 1 here is fed by Feed(0, ...).
    void Row(int row, int port, int code = 0) {
        record.sensor_port[row] = static_cast<std::uint8_t>(port);
        record.sensor_id[row] = static_cast<std::uint8_t>(code);
    }
    int Feed(int channel, const std::string& text) { return parser.Parse(channel, text.data(), text.size()); }
    bool Lit(int row) const { return parser.lights[static_cast<std::size_t>(row)] == kLightFresh; }
};

// Each case: one sensor row on COM 1 (channel 0) with a sentence code, one input, and
// whether the row lights.
TEST(NmeaDisplayParserTest, SentenceRules) {
    // The first three rows share latitude 4800.000, which GGA accepts and GLL and RMC refuse, so
    // one position check common to all three would break a row.
    struct Case {
        const char* what;
        int row;
        int code;
        std::string input;
        bool lit;
    } cases[] = {
        {"GGA at 0 minutes latitude lights", 0, 1,
         Sentence("GPGGA,123519,4800.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), true},
        {"GLL at 0 minutes latitude does not", 0, 2, Sentence("GPGLL,4800.000,N,01131.000,E,123519,A,A"), false},
        {"RMC at 0 minutes latitude does not", 0, 3,
         Sentence("GPRMC,123519,A,4800.000,N,01131.000,E,022.4,084.4,230394,003.1,W"), false},
        {"GLL with mode A lights", 1, 2, Sentence("GPGLL,4916.450,N,12311.120,W,225444,A,A"), true},
        {"GLL without mode does not", 1, 2, Sentence("GPGLL,4916.450,N,12311.120,W,225444,A"), false},
        {"GLL on a GGA row does not", 0, 1, Sentence("GPGLL,4916.450,N,12311.120,W,225444,A,A"), false},
        {"GNS on the GNS code lights", 0, 0, Sentence("GNGNS,123519,4807.038,N,01131.000,E,AN,08,0.9,545.4,46.9,,"),
         true},
        {"RMC position", 0, 3, Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), true},
        {"RMC void", 0, 3, Sentence("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), false},
        {"RMC course row", 2, 11, Sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"), true},
        {"VTG", 2, 10, Sentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"), true},
        {"HDT T", 4, 20, Sentence("HEHDT,274.07,T"), true},
        {"HDT M", 4, 20, Sentence("HEHDT,274.07,M"), false},
        {"THS never lights", 4, 24, Sentence("HETHS,274.07,A"), false},
        {"VHW heading", 5, 22, Sentence("VWVHW,245.1,T,245.1,M,12.3,N,22.8,K"), true},
        {"VHW water speed", 6, 40, Sentence("VWVHW,245.1,T,245.1,M,12.3,N,22.8,K"), true},
        {"VBW status A", 6, 42, Sentence("VMVBW,12.3,0.07,A,11.78,0.12,A,0.05,A,0.07,A"), true},
        {"TTM status T", 7, 0, Sentence("RATTM,11,11.4,13.6,T,7.0,20.0,T,10.1,20.2,N,THEM,T,,"), true},
        {"TTM status Q counts as T", 8, 0, Sentence("RATTM,11,11.4,13.6,T,7.0,20.0,T,10.1,20.2,N,THEM,Q,,"), true},
        {"TTM units K", 7, 0, Sentence("RATTM,11,11.4,13.6,T,7.0,20.0,T,10.1,20.2,K,THEM,T,,"), false},
        {"DPT", 12, 30, Sentence("SDDPT,12.3,0.5"), true},
        {"DBT on the DPT code", 12, 30, Sentence("SDDBT,40.3,f,12.3,M,6.7,F"), false},
        {"VDM", 11, 0, Sentence("AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0", 0, '!'), true},
        {"MWV", 13, 0, Sentence("WIMWV,214.8,R,0.1,K,A"), true},
        {"RTE", 14, 0, Sentence("GPRTE,2,1,c,0,W1,W2"), true},
        {"wrong checksum still lights", 4, 20, Sentence("HEHDT,274.07,T", 1), true},
        {"another channel", 0, 1, "", false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Row(c.row, 1, c.code);
        std::string input = c.input;
        if (std::string(c.what) == "another channel") {
            // The row listens on COM 1, so a GGA that would light it is sent on channel 1, which
            // is COM 2, and must leave it dark.
            f.Feed(1, Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
        } else {
            // Dark cases must return 1 as well: the sentence was complete, and it was the row's
            // rule that refused it.
            EXPECT_EQ(f.Feed(0, input), 1) << c.what;
        }
        EXPECT_EQ(f.Lit(c.row), c.lit) << c.what;
    }
}

TEST(NmeaDisplayParserTest, PanelLinesOfTheSelectedPort) {
    Fixture f;
    f.parser.selectedChannel = 0;
    f.Row(4, 1, 20);
    f.Feed(0, Sentence("HEHDT,274.07,T", 1));
    ASSERT_EQ(f.lines.size(), 1u);
    unsigned char sum = 0;
    for (char c : std::string("HEHDT,274.07,T")) sum ^= static_cast<unsigned char>(c);
    char expected[8];
    std::snprintf(expected, sizeof expected, "(*%02X)", sum);
    // The note gives the checksum worked out from the text, not the wrong one received. "(*", two
    // digits and ")" make the last five characters.
    EXPECT_EQ(f.lines[0].substr(f.lines[0].size() - 5), expected);
    EXPECT_EQ(f.lines[0].substr(0, 15), "$HEHDT,274.07,T");

    // A right checksum has no note; data on a channel no row uses still fills the panel.
    f.lines.clear();
    f.Feed(0, Sentence("GPZDA,201530.00,04,07,2002,00,00"));
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0].find("(*"), std::string::npos);

    // Another channel never reaches the panel.
    f.lines.clear();
    f.Feed(1, Sentence("GPZDA,201530.00,04,07,2002,00,00"));
    EXPECT_TRUE(f.lines.empty());

    // A COM port with baud code 0 lights its rows but lists nothing.
    f.record.port_baud[0] = 0;
    // Row 4 was lit by the first sentence, so the lights are cleared to show that this one lights
    // it again.
    f.parser.lights.fill(-1);
    f.Feed(0, Sentence("HEHDT,274.07,T"));
    EXPECT_TRUE(f.lines.empty());
    EXPECT_TRUE(f.Lit(4));
}

TEST(NmeaDisplayParserTest, SentencesAcrossReadsAndDroppedPartials) {
    Fixture f;
    f.Row(4, 1, 20);
    const std::string hdt = Sentence("HEHDT,274.07,T");
    // Split over reads without a line end: no result until the carriage return.
    EXPECT_EQ(f.Feed(0, hdt.substr(0, 5)), 0);
    // The first read ends after "$HEHD", and the second completes that sentence and gives the one
    // result.
    EXPECT_EQ(f.Feed(0, hdt.substr(5)), 1);
    EXPECT_TRUE(f.Lit(4));

    // A read starting with "$" drops the incomplete sentence before it: the glued
    // remainder of a GGA does not turn the HDT into garbage, and the GGA row stays dark.
    Fixture g;
    g.Row(0, 1, 1);
    g.Row(4, 1, 20);
    g.Feed(0, "$GPGGA,123519,4807.038,N,011");
    g.Feed(0, hdt);
    EXPECT_TRUE(g.Lit(4));
    EXPECT_FALSE(g.Lit(0));
}

TEST(NmeaDisplayParserTest, LongFieldsAndLinesStayInTheirBuffers) {
    Fixture f;
    f.parser.selectedChannel = 0;
    f.Row(0, 1, 1);
    f.Row(7, 1, 0);
    // Three inputs stretch different limits: one field of 400 characters, a target name of 120 and
    // a sentence of 50 fields.
    const std::string field(400, 'A');
    f.Feed(0, "$GPGGA," + field + "\r\n");
    f.Feed(0, Sentence("RATTM,11,11.4,13.6,T,7.0,20.0,T,10.1,20.2,N," + std::string(120, 'N') + ",T,,"));
    f.Feed(0,
           "$GPGGA,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,"
           "37,38,39,40,41,42,43,44,45,46,47,48,49,50\r\n");
    EXPECT_FALSE(f.Lit(0));
    // The limit covers the sentence text; the extra 5 leaves room for the checksum note such as
    // "(*1A)".
    for (const std::string& line : f.lines) EXPECT_LE(line.size(), static_cast<std::size_t>(kPanelLineMax + 5));
    // The channel still works afterwards.
    f.Feed(0, Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_TRUE(f.Lit(0));
}

TEST(NmeaDisplayParserTest, MonitorAcknowledgeAndLineErrors) {
    Fixture f;
    f.record.sensor_port[29] = 2;  // monitor control on COM 2
    const char ack = 0x06;
    // A single byte with no start mark or line end is enough to light the monitor row, so it is
    // not treated as part of a sentence.
    f.Feed(1, std::string(1, ack));
    EXPECT_TRUE(f.Lit(kMonitorLight));

    f.parser.selectedChannel = 0;
    // With both errors set a single message appears, and it names parity. Channel 0 is shown as
    // port 1.
    f.parser.lineErrors[0] = kErrFrame | kErrParity;
    f.Feed(0, Sentence("GPZDA,201530.00,04,07,2002,00,00"));
    ASSERT_EQ(f.status.size(), 1u);
    EXPECT_EQ(f.status[0], "Port 1 Parity Error!");
    EXPECT_EQ(LineErrorText(3, kErrBreak), "Port 3 Break Error!");
    // A bit without a name of its own still gives a general message, while no bits at all give an
    // empty text.
    EXPECT_EQ(LineErrorText(3, 0x20), "Port 3 Line Error!");
    EXPECT_EQ(LineErrorText(3, 0), "");
}

// The start mark is part of the match, so VDM is known after "!" but not after "$". Type 0 means
// that the sentence is not known.
TEST(NmeaDisplayParserTest, TypeTable) {
    EXPECT_EQ(SentenceType("$GPGGA"), 1);
    EXPECT_EQ(SentenceType("$IIBRG"), 26);
    EXPECT_EQ(SentenceType("!AIVDM"), 22);
    EXPECT_EQ(SentenceType("$AIVDM"), 0);
    EXPECT_EQ(SentenceType("$GPXYZ"), 0);
}

}  // namespace
}  // namespace setup
