#include "setup/NmeaDisplayParser.h"

#include <cstdio>
#include <cstring>

namespace setup {

namespace {

constexpr const char* kTypeTable =
    "$??GGA$??GLL$??VTG$??RMC$??TTM$??HDT$??GNS$??DPT$??DBT$??MTW$??RSD$??OSD$??VHW$??ZDA$??MWV$??ROT$??WPL$??RTE$??"
    "VBW$??ALR$??ABK!??VDM!??VDO$??DTM$??RSA$??BRG";
enum Type {
    kGGA = 1,
    kGLL,
    kVTG,
    kRMC,
    kTTM,
    kHDT,
    kGNS,
    kDPT,
    kDBT,
    kMTW,
    kRSD,
    kOSD,
    kVHW,
    kZDA,
    kMWV,
    kROT,
    kWPL,
    kRTE,
    kVBW,
    kALR,
    kABK,
    kVDM,
    kVDO,
    kDTM,
    kRSA,
    kBRG,
};

// Outside 0..360 (degrees, or minutes of arc judged the same way).
bool OutOfRange(float x) { return x < 0.0f || x > 360.0f; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string LineErrorText(int comNumber, std::uint32_t errors) {
    if (errors == 0) return "";
    static constexpr struct {
        std::uint32_t bit;
        const char* word;
    } kWords[] = {{kErrBreak, "Break"},     {kErrFrame, "Frame"},      {kErrIo, "I/O"},        {kErrMode, "Mode"},
                  {kErrOverrun, "Overrun"}, {kErrRxOver, "Rxoverrun"}, {kErrParity, "Parity"}, {kErrTxFull, "Txfull"}};
    const char* word = "Line";
    for (const auto& w : kWords) {
        if (errors & w.bit) word = w.word;
    }
    return "Port " + std::to_string(comNumber) + " " + word + " Error!";
}

int SentenceType(const char* header6) {
    char key[7];
    std::memcpy(key, header6, 6);
    key[6] = '\0';
    key[1] = key[2] = '?';
    const std::size_t length = std::strlen(kTypeTable);
    for (std::size_t i = 0; i + 6 <= length; i += 6) {
        if (std::memcmp(kTypeTable + i, key, 6) == 0) return static_cast<int>(i / 6) + 1;
    }
    return 0;
}

NmeaDisplayParser::NmeaDisplayParser() { lights.fill(-1); }

bool NmeaDisplayParser::RowMatches(int row, int channel) const {
    return record != nullptr && record->sensor_port[row] - 1 == channel;
}

bool NmeaDisplayParser::RowMatches(int row, int channel, int code) const {
    return RowMatches(row, channel) && record->sensor_id[row] == code;
}

int NmeaDisplayParser::Parse(int channel, const char* bytes, std::size_t count) {
    if (channel < 0 || channel >= kInputChannels || bytes == nullptr) return 0;
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    int result = 0;
    // A read that starts a new sentence drops one left incomplete.
    if (count > 0 && bytes[0] == '$') {
        c.inSentence = false;
        c.count = 0;
    }
    const int monitorChannel = record ? record->sensor_port[29] - 1 : -1;
    const bool selected = channel == selectedChannel;
    for (std::size_t i = 0; i < count; ++i) {
        const char b = bytes[i];
        if (b == '*') c.star = c.count;
        if (!c.inSentence && (b == '$' || b == '!')) {
            c.inSentence = true;
            c.count = 0;
            c.type = 0;
            c.checksum = 0;
            c.star = 0;
        } else if (c.star == 0) {
            c.checksum ^= static_cast<std::uint8_t>(b);
        }
        if (b == 0x06 && channel == monitorChannel) Light(kMonitorLight);
        if (c.inSentence) {
            if (c.count == 6) c.type = SentenceType(c.buffer);
            if (b == '\r') {
                EndSentence(channel, c);
            } else {
                c.buffer[c.count++] = b == ',' ? ' ' : b;
                c.buffer[c.count] = '\0';
                if (c.count >= kSentenceMax) {
                    c.inSentence = false;
                    c.count = 0;
                }
            }
        }
        if (selected) {
            if (!capturing_ && (b == '$' || b == '!')) {
                capturing_ = true;
                line_.clear();
            }
            if (capturing_) {
                if (b == '\r') {
                    const bool network = channel >= 12;
                    const bool listed = network || (record && record->port_baud[channel] != 0);
                    if (listed && showLine) showLine(line_);
                    capturing_ = false;
                    if (!network && showStatus) {
                        const std::string text =
                            LineErrorText(channel + 1, lineErrors[static_cast<std::size_t>(channel)]);
                        if (!text.empty()) showStatus(text);
                    }
                } else if (static_cast<int>(line_.size()) < kPanelLineMax) {
                    line_.push_back(b);
                }
            }
        }
        if (b == '\r') result = 1;
    }
    return result;
}

void NmeaDisplayParser::EndSentence(int channel, Channel& c) {
    c.inSentence = false;
    if (c.star > 0) {
        // The received checksum: the two characters after the star.
        int received = -1;
        if (c.star + 2 < c.count) {
            const int hi = HexValue(c.buffer[c.star + 1]);
            const int lo = HexValue(c.buffer[c.star + 2]);
            if (hi >= 0 && lo >= 0) received = hi * 16 + lo;
        }
        c.star = received;
        if (received != c.checksum && channel == selectedChannel && capturing_) {
            char note[8];
            std::snprintf(note, sizeof note, "(*%02X)", c.checksum);
            line_ += note;
        }
    }
    s_.text[0] = '\0';
    s_.text2[0] = '\0';
    s_.lonHemisphere[0] = 'X';
    s_.lonHemisphere[1] = '\0';
    Judge(channel, c);
    c.count = 0;
}

void NmeaDisplayParser::Judge(int channel, const Channel& c) {
    const char* t = c.buffer;
    auto hemispheresOk = [this] {
        return (s_.latHemisphere[0] == 'N' || s_.latHemisphere[0] == 'S') &&
               (s_.lonHemisphere[0] == 'E' || s_.lonHemisphere[0] == 'W');
    };
    switch (c.type) {
        case kGGA:
        case kGNS: {
            bool wanted = false;
            for (int row : {0, 1}) {
                if (RowMatches(row, channel, 1) || RowMatches(row, channel, 0)) wanted = true;
            }
            if (!wanted) return;
            std::sscanf(t, "%*6s%2d%2d%f%2ld%f%1s%3ld%f%1s%32s%d", &s_.hours, &s_.minutes, &s_.seconds, &s_.latDegrees,
                        &s_.latMinutes, s_.latHemisphere, &s_.lonDegrees, &s_.lonMinutes, s_.lonHemisphere, s_.text,
                        &s_.target);
            if (!hemispheresOk()) return;
            if (s_.latMinutes == 0.0f && s_.lonMinutes == 0.0f) return;
            if (OutOfRange(s_.latMinutes) || OutOfRange(s_.lonMinutes)) return;
            const int code = c.type == kGGA ? 1 : 0;
            for (int row : {0, 1}) {
                if (RowMatches(row, channel, code)) Light(row);
            }
            return;
        }
        case kGLL:
            std::sscanf(t, "%*6s%2ld%f%1s%3ld%f%1s%2d%2d%f%1s%1s", &s_.latDegrees, &s_.latMinutes, s_.latHemisphere,
                        &s_.lonDegrees, &s_.lonMinutes, s_.lonHemisphere, &s_.hours, &s_.minutes, &s_.seconds,
                        s_.status, s_.text);
            if (!hemispheresOk()) return;
            if (s_.latMinutes == 0.0f || s_.lonMinutes == 0.0f) return;
            // The mode letter (autonomous or differential) says the fix is valid.
            if (s_.text[0] != 'A' && s_.text[0] != 'D') return;
            if (OutOfRange(s_.latMinutes) || OutOfRange(s_.lonMinutes)) return;
            for (int row : {0, 1}) {
                if (RowMatches(row, channel, 2)) Light(row);
            }
            return;
        case kRMC:
            std::sscanf(t, "%*6s%2d%2d%f%1s%2ld%f%1s%3ld%f%1s%f%f%2d%2d%2d", &s_.hours, &s_.minutes, &s_.seconds,
                        s_.status, &s_.latDegrees, &s_.latMinutes, s_.latHemisphere, &s_.lonDegrees, &s_.lonMinutes,
                        s_.lonHemisphere, &s_.values[0], &s_.values[1], &s_.day, &s_.month, &s_.year);
            if (s_.status[0] != 'A' || !hemispheresOk()) return;
            if (s_.latMinutes == 0.0f || s_.lonMinutes == 0.0f) return;
            for (int row : {0, 1}) {
                if (!RowMatches(row, channel, 3)) continue;
                if (OutOfRange(s_.latMinutes) || OutOfRange(s_.lonMinutes)) return;
                Light(row);
            }
            for (int row : {2, 3}) {
                if (!RowMatches(row, channel, 11)) continue;
                if (OutOfRange(s_.values[0]) || OutOfRange(s_.values[1])) return;
                Light(row);
            }
            return;
        case kVTG:
            std::sscanf(t, "%*6s%f%*1s%f%*1s%f", &s_.values[0], &s_.values[1], &s_.values[2]);
            if (OutOfRange(s_.values[0]) || OutOfRange(s_.values[2])) return;
            for (int row : {2, 3}) {
                if (RowMatches(row, channel, 10)) Light(row);
            }
            return;
        case kOSD:
            std::sscanf(t, "%*6s %f %1s  %f %1s %f  %32s %*f %*f %1s", &s_.values[0], s_.status, &s_.values[1],
                        s_.status2, &s_.values[2], s_.text, s_.units);
            if (OutOfRange(s_.values[0]) || OutOfRange(s_.values[1])) return;
            for (int row : {2, 3}) {
                if (RowMatches(row, channel, 12)) Light(row);
            }
            for (int row : {4, 5}) {
                if (RowMatches(row, channel, 21)) Light(row);
            }
            if (RowMatches(6, channel, 41)) Light(6);
            return;
        case kVDO:
            for (int row : {0, 1}) {
                if (RowMatches(row, channel, 4)) Light(row);
            }
            for (int row : {2, 3}) {
                if (RowMatches(row, channel, 13)) Light(row);
            }
            for (int row : {4, 5}) {
                if (RowMatches(row, channel, 23)) Light(row);
            }
            if (RowMatches(11, channel)) Light(11);
            return;
        case kHDT:
            std::sscanf(t, "%*6s%f%1s", &s_.values[0], s_.status);
            if (OutOfRange(s_.values[0]) || s_.status[0] != 'T') return;
            for (int row : {4, 5}) {
                if (RowMatches(row, channel, 20)) Light(row);
            }
            return;
        case kVHW:
            std::sscanf(t, "%*6s%f%*1s%*f%*1s%f%1s", &s_.values[0], &s_.values[1], s_.units);
            if (OutOfRange(s_.values[0])) return;
            for (int row : {4, 5}) {
                if (RowMatches(row, channel, 22)) Light(row);
            }
            if (RowMatches(6, channel, 40)) Light(6);
            return;
        case kVBW:
            std::sscanf(t, "%*6s   %f      %f      %1s  %f      %f      %1s  %f     %1s  %f      %1s", &s_.values[0],
                        &s_.values[1], s_.status, &s_.values[2], &s_.values[3], s_.status2, &s_.values[4], s_.units,
                        &s_.values[5], s_.units);
            if (s_.status[0] != 'A') return;
            if (RowMatches(6, channel, 42)) Light(6);
            return;
        case kTTM:
            std::sscanf(t, "%*6s%2d    %f     %f     %1s %f     %f     %32s  %f     %f     %1s %32s          %1s",
                        &s_.target, &s_.values[0], &s_.values[1], s_.status2, &s_.values[2], &s_.values[3], s_.text,
                        &s_.values[4], &s_.values[5], s_.units, s_.text2, s_.status);
            if (s_.values[0] == 0.0f || s_.target > 99 || s_.units[0] != 'N') return;
            if (s_.values[1] < 0.0f || s_.values[1] > 360.0f) return;
            if (s_.status[0] != 'T' && s_.status[0] != 'L' && s_.status[0] != 'Q') return;
            if (OutOfRange(s_.values[1]) || OutOfRange(s_.values[3])) return;
            for (int row : {7, 8}) {
                if (RowMatches(row, channel)) Light(row);
            }
            return;
        case kRSD:
            for (int row : {9, 10}) {
                if (RowMatches(row, channel)) Light(row);
            }
            return;
        case kDPT:
        case kDBT:
            if (RowMatches(12, channel, c.type == kDPT ? 30 : 31)) Light(12);
            return;
        case kMWV:
            if (RowMatches(13, channel)) Light(13);
            return;
        case kWPL:
        case kRTE:
            if (RowMatches(14, channel)) Light(14);
            return;
        case kVDM:
            if (RowMatches(11, channel)) Light(11);
            return;
        default:
            return;
    }
}

}  // namespace setup
