#pragma once
// Judges the NMEA 0183 sentences arriving on the setup program's ports, only to show
// them: it assembles sentences per input channel, checks their checksums and a few
// fields, lights the sensor rows whose port and sentence match, and captures the lines
// of the selected port for the received-data panel. Nothing decoded is kept. GUI thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "frame/core/SettingsRecord.h"

namespace setup {

constexpr int kInputChannels = 16;  // 0..11 COM1..COM12, 12..15 network inputs 1..4
constexpr int kSentenceMax = 160;   // characters of an assembled sentence, terminator excluded
constexpr int kPanelLineMax = 159;  // characters of a captured panel line
constexpr int kLightFresh = 15;     // light count of a caption just lit (ticks)

// Light counts: sensor rows 0..14, then "Monitor ctrl" and "Alarm ctrl".
constexpr int kMonitorLight = 15;
constexpr int kAlarmLight = 16;
constexpr int kLightCount = 17;

// Line-error bits of a COM port's latest query.
enum LineErrorBits : std::uint32_t {
    kErrRxOver = 0x0001,
    kErrOverrun = 0x0002,
    kErrParity = 0x0004,
    kErrFrame = 0x0008,
    kErrBreak = 0x0010,
    kErrTxFull = 0x0100,
    kErrIo = 0x0400,
    kErrMode = 0x8000,
};

// "Port 3 Frame Error!": the last applicable of Break, Frame, I/O, Mode, Overrun,
// Rxoverrun, Parity, Txfull; "Port 3 Line Error!" for other bits; "" for none.
std::string LineErrorText(int comNumber, std::uint32_t errors);

// Type-table position (1-based) of a sentence header such as "$GPGGA"; 0 when unknown.
int SentenceType(const char* header6);

class NmeaDisplayParser {
public:
    // What the parser reads of the world around it.
    const SettingsRecordData* record = &SettingsRecord;
    int selectedChannel = -1;  // the port of the selected row minus 1; negative: none
    std::array<std::uint32_t, 12> lineErrors{};
    // Light counts, set to kLightFresh when lit (the monitor counts them down).
    std::array<int, kLightCount> lights;
    // A captured line of the selected port (the received-data panel).
    std::function<void(const std::string& line)> showLine;
    // A line-error text for the panel's last line.
    std::function<void(const std::string& text)> showStatus;

    NmeaDisplayParser();

    // Feeds one read of a channel. Returns 1 when a carriage return was among the bytes,
    // else 0 (and 0 for a channel outside 0..15).
    int Parse(int channel, const char* bytes, std::size_t count);
    // Ends the line capture (the "Clear" button).
    void StopCapture() { capturing_ = false; }

private:
    struct Channel {
        bool inSentence = false;
        int count = 0;
        char buffer[kSentenceMax + 1] = {};
        std::uint8_t checksum = 0;
        int star = 0;
        int type = 0;
    };
    // Scratch values of the field scans, shared by all sentence types.
    struct Scratch {
        int hours = 0, minutes = 0;
        float seconds = 0;
        long latDegrees = 0, lonDegrees = 0;
        float latMinutes = 0, lonMinutes = 0;
        char latHemisphere[2] = {};
        char lonHemisphere[2] = {};
        float values[6] = {};
        char status[2] = {}, status2[2] = {}, units[2] = {};
        int target = 0;
        int day = 0, month = 0, year = 0;
        char text[33] = {};
        char text2[33] = {};
    };

    void EndSentence(int channel, Channel& c);
    void Judge(int channel, const Channel& c);
    bool RowMatches(int row, int channel) const;
    bool RowMatches(int row, int channel, int code) const;
    void Light(int row) { lights[static_cast<std::size_t>(row)] = kLightFresh; }

    std::array<Channel, kInputChannels> channels_;
    Scratch s_;
    bool capturing_ = false;
    std::string line_;
};

}  // namespace setup
