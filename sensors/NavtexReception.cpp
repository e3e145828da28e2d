#include "sensors/NavtexReception.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frame/core/NavigationMath.h"
#include "frame/core/OwnShipState.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"
#include "sensors/NmeaFramer.h"
#include "sensors/SerialInput.h"

NavtexReceptionState NavtexReception;
std::array<std::uint8_t, 26> NavtexSelection490{};
std::array<std::uint8_t, 26> NavtexSelection518{};
bool NavtexSelectionBuilt = false;
bool NavtexSelectionWithoutPosition = false;
NavtexReceptionLinks NavtexReceptionHooks;

namespace {

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The leading number of a text as the C library's atof reads it (blanks, sign, digits
// with a decimal point or comma); 0 when it holds none.
double LeadingNumber(std::string_view text) {
    std::string digits;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || ((c == '-' || c == '+') && digits.empty())) {
            digits += c;
        } else if ((c == '.' || c == ',') && digits.find('.') == std::string::npos) {
            digits += '.';
        } else {
            break;
        }
    }
    if (digits.empty()) return 0.0;
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    return std::isfinite(value) ? value : 0.0;
}

// The text padded with 5 blanks in front and 8 behind, read by 1-based position; any
// position outside it reads as a blank, so that no offset of the rules reads outside.
class PaddedText {
public:
    explicit PaddedText(std::string_view text) : text_("     " + std::string(text) + "        ") {}
    int Length() const { return static_cast<int>(text_.size()); }
    char At(int position) const { return position >= 1 && position <= Length() ? text_[position - 1] : ' '; }
    std::string_view Part(int position, int count) const {
        if (count <= 0 || position > Length()) return {};
        const int first = std::max(position, 1);
        const int last = std::min(position + count - 1, Length());
        if (last < first) return {};
        return std::string_view(text_).substr(static_cast<std::size_t>(first - 1),
                                              static_cast<std::size_t>(last - first + 1));
    }

private:
    std::string text_;
};

bool Plausible(double lat, double lon) {
    return lat != 0.0 && lon != 0.0 && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

// "59-20N 018-05E": hemisphere letter 3, 5, 6, 7 or 8 characters after the hyphen.
bool HyphenForm(const PaddedText& p, NavtexPosition& out) {
    constexpr int kLetterOffsets[] = {3, 5, 6, 7, 8};
    double lat = 0.0, lon = 0.0;
    for (int i = 8; i <= p.Length() - 9 && !(lat != 0.0 && lon != 0.0); ++i) {
        if (p.At(i) != '-') continue;
        const bool decimal = p.At(i + 3) == '.' || p.At(i + 3) == ',';
        if (lat == 0.0) {
            if (!decimal && p.At(i + 8) != '-') continue;
            for (const int offset : kLetterOffsets) {
                const char h = p.At(i + offset);
                if (h != 'N' && h != 'S') continue;
                lat = LeadingNumber(p.Part(i - 2, 2)) + LeadingNumber(p.Part(i + 1, offset - 1)) / 60.0;
                if (h == 'S') lat = -lat;
                break;
            }
        } else {
            if (!decimal && p.At(i - 8) != '-') continue;
            for (const int offset : kLetterOffsets) {
                const char h = p.At(i + offset);
                if (h != 'E' && h != 'W') continue;
                lon = LeadingNumber(p.Part(i - 3, 3)) + LeadingNumber(p.Part(i + 1, offset - 1)) / 60.0;
                if (h == 'W') lon = -lon;
                break;
            }
        }
    }
    if (!Plausible(lat, lon)) return false;
    out = {lat, lon};
    return true;
}

// "59 20.5N - 018 05.3E": degrees and minutes apart, the halves joined by " - ".
bool SpacedForm(const PaddedText& p, NavtexPosition& out) {
    for (int j = 1; j <= p.Length(); ++j) {
        if (p.At(j) != '-' || p.At(j - 1) != ' ' || p.At(j + 1) != ' ' || p.At(j + 5) != ' ') continue;
        const char ns = p.At(j - 2);
        if (ns != 'N' && ns != 'S') continue;
        int blank = 0;
        for (int k = 5; k <= 10 && blank == 0; ++k)
            if (p.At(j - k) == ' ') blank = j - k;
        if (blank == 0) continue;
        int letter = 0;
        for (int k = 8; k <= 13 && letter == 0; ++k)
            if (p.At(j + k) == 'E' || p.At(j + k) == 'W') letter = j + k;
        if (letter == 0) continue;
        double lat = LeadingNumber(p.Part(blank - 2, 2)) + LeadingNumber(p.Part(blank + 1, j - 2 - (blank + 1))) / 60.0;
        if (ns == 'S') lat = -lat;
        double lon = LeadingNumber(p.Part(j + 2, 3)) + LeadingNumber(p.Part(j + 6, letter - (j + 6))) / 60.0;
        if (p.At(letter) == 'W') lon = -lon;
        if (lat != 0.0 && lon != 0.0) {
            if (!Plausible(lat, lon)) return false;
            out = {lat, lon};
            return true;
        }
    }
    return false;
}

// "59.34N - 018.09E": decimal degrees.
bool DecimalForm(const PaddedText& p, NavtexPosition& out) {
    for (int j = 1; j <= p.Length(); ++j) {
        if (p.At(j) != '-' || p.At(j - 1) != ' ' || p.At(j + 1) != ' ') continue;
        const char ns = p.At(j - 2);
        const char ew = p.At(j + 8);
        if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) continue;
        double lat = LeadingNumber(p.Part(j - 7, 5));
        double lon = LeadingNumber(p.Part(j + 2, 6));
        if (ns == 'S') lat = -lat;
        if (ew == 'W') lon = -lon;
        if (lat != 0.0 && lon != 0.0) {
            if (!Plausible(lat, lon)) return false;
            out = {lat, lon};
            return true;
        }
    }
    return false;
}

void AppendBounded(std::string& text, std::string_view more) {
    if (text.size() >= kMaxNavtexTextLength) return;
    const std::size_t room = kMaxNavtexTextLength - text.size();
    if (more.size() > room) {
        platform::Trace("<HandleNRX> NAVTEX message text cut at " + std::to_string(kMaxNavtexTextLength) +
                        " characters");
        more = more.substr(0, room);
    }
    text.append(more);
}

void FileReceivedMessage() {
    navtexmsgtyp& received = NavtexMessages[kNavtexReceptionIndex];
    received.text = platform::ExternalToUtf8(received.text);
    NavtexPosition position;
    if (ExtractNavtexPosition(received.text, position)) {
        received.coordinate1 = geodesy::LonToUnits(position.lonDeg);
        received.coordinate2 = geodesy::LatToUnits(position.latDeg);
    }
    const std::span<navtexmsgtyp> ring(NavtexMessages, kNavtexRingSize);
    const int k = FindNavtexMessage(ring, received);
    if (k >= 0) {
        MergeNavtexReception(ring[static_cast<std::size_t>(k)], received);
    } else {
        NavtexRingPosition = std::clamp(NavtexRingPosition, 0, kNavtexRingSize - 1);
        NavtexRingPosition = NavtexRingPosition >= kNavtexRingSize - 1 ? 0 : NavtexRingPosition + 1;
        ring[static_cast<std::size_t>(NavtexRingPosition)] = received;
        std::strcpy(received.id, "---");
        received.coordinate1 = 0;
        received.coordinate2 = 0;
        if (NavtexReceptionHooks.messageFiled) NavtexReceptionHooks.messageFiled();
    }
    NavtexReception = NavtexReceptionState{};
}

}  // namespace

std::string DecodeNavtexText(std::string_view field, int& badCharacters) {
    badCharacters = 0;
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '*') break;
        if (c == '_') {
            out += ' ';
        } else if (c == '^') {
            const int high = i + 1 < field.size() ? NmeaHexDigit(field[i + 1]) : -1;
            const int low = i + 2 < field.size() ? NmeaHexDigit(field[i + 2]) : -1;
            i += 2;
            const int code = high * 16 + low;
            if (high < 0 || low < 0 || code == 0) {
                // A zero byte is no character either: it would cut the text short.
                out += '*';
                ++badCharacters;
            } else if (code == 0x0A) {
                out += '\n';
            } else if (code != 0x0D) {
                out += static_cast<char>(code);
            }
        } else {
            out += c;
        }
    }
    return out;
}

int FindNavtexMessage(std::span<const navtexmsgtyp> ring, const navtexmsgtyp& received) {
    const int size = static_cast<int>(std::min<std::size_t>(ring.size(), kNavtexRingSize));
    for (int i = 0; i < size; ++i) {
        const navtexmsgtyp& m = ring[static_cast<std::size_t>(i)];
        if (m.frequency == received.frequency && std::strncmp(m.id, received.id, sizeof m.id) == 0) return i;
    }
    return -1;
}

bool MergeNavtexReception(navtexmsgtyp& stored, const navtexmsgtyp& received) {
    if (stored.errorCount < received.errorCount) return false;
    std::string text = received.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '*') text[i] = i < stored.text.size() ? stored.text[i] : '*';
    }
    stored.errorCount = received.errorCount;
    stored.text = std::move(text);
    return true;
}

bool ExtractNavtexPosition(std::string_view text, NavtexPosition& position) {
    const PaddedText padded(text);
    return HyphenForm(padded, position) || SpacedForm(padded, position) || DecimalForm(padded, position);
}

double NavtexReceiveTime(int day, int month, int year, std::string_view timeText) {
    using namespace std::chrono;
    if (day <= 0 || month <= 0 || year <= 0 || year > 9999) return 0.0;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return 0.0;
    const auto epoch = sys_days{std::chrono::year(1899) / December / 30};
    double result = static_cast<double>((sys_days{date} - epoch).count());
    // "%2d%2d": hour from the first two characters, minute from the next two.
    auto twoDigits = [&](std::size_t at, int& value) {
        if (timeText.size() < at + 2) return false;
        const int a = NmeaHexDigit(timeText[at]), b = NmeaHexDigit(timeText[at + 1]);
        if (a < 0 || a > 9 || b < 0 || b > 9) return false;
        value = a * 10 + b;
        return true;
    };
    int hour = 0, minute = 0;
    if (twoDigits(0, hour) && hour < 24) {
        if (!twoDigits(2, minute) || minute > 59) minute = 0;
        result += (hour * 60 + minute) / 1440.0;
    }
    return result;
}

void BuildNavtexStationSelection(std::span<NavtexStation> stations, const geodesy::UnitPoint& ownShip) {
    NavtexSelection490.fill(0);
    NavtexSelection518.fill(0);
    // Before the first fix the ship is at (0, 0): the station nearest to that point would
    // be marked for good, and the one nearest to the ship left unheard.
    const bool positionKnown = ownShip.lat != 0 || ownShip.lon != 0;
    NavtexSelectionWithoutPosition = !positionKnown;
    double nearest = 99999.9;
    NavtexStation* nearestStation = nullptr;
    for (NavtexStation& s : stations) {
        if (!positionKnown) break;
        // An empty line of the station list leaves a record without letters.
        if (!IsLetter(static_cast<char>(s.idLetter1)) && !IsLetter(static_cast<char>(s.idLetter2))) continue;
        double distance = 0.0, bearing = 0.0;
        BearingDistance(distance, bearing, geodesy::UnitPoint{s.lon, s.lat}, ownShip);
        if (distance < nearest) {
            nearest = distance;
            nearestStation = &s;
        }
    }
    if (nearestStation != nullptr) nearestStation->selected = 1;
    for (const NavtexStation& s : stations) {
        if (s.selected == 0) continue;
        if (IsLetter(static_cast<char>(s.idLetter1))) NavtexSelection490[s.idLetter1 - 'A'] = 1;
        if (IsLetter(static_cast<char>(s.idLetter2))) NavtexSelection518[s.idLetter2 - 'A'] = 1;
    }
    NavtexSelectionBuilt = true;
}

NavtexTypeItem NavtexTypeOfSubject(char subject) {
    switch (subject) {
        case 'A':
        case 'L':
            return kNavtexTypeNav;
        case 'B':
        case 'E':
            return kNavtexTypeMet;
        case 'C':
            return kNavtexTypeIce;
        case 'D':
            return kNavtexTypeSar;
        default:
            return kNavtexTypeOther;
    }
}

bool NavtexMessageListed(const navtexmsgtyp& m, int index, const NavtexListFilter& filter) {
    const bool kept = m.listFlag1 != 0, read = m.listFlag2 != 0;
    if (!filter.showOld && read && !kept && index != filter.openIndex) return false;
    if ((filter.typeBits & (1 << NavtexTypeOfSubject(m.id[1]))) == 0) return false;
    if (m.frequency < kNavtex490 || m.frequency > kNavtex4209) return false;
    if ((filter.frequencyBits & (1 << (m.frequency - 1))) == 0) return false;
    if (m.frequency == kNavtex4209) return true;
    const char letter = m.id[0];
    if (!IsLetter(letter)) return false;
    const auto& table = m.frequency == kNavtex490 ? NavtexSelection490 : NavtexSelection518;
    return table[static_cast<std::size_t>(letter - 'A')] != 0;
}

const NavtexStation* NavtexStationOf(const navtexmsgtyp& m, std::span<const NavtexStation> stations) {
    if (m.frequency != kNavtex490 && m.frequency != kNavtex518) return nullptr;
    for (const NavtexStation& s : stations) {
        if (s.selected == 0) continue;
        const std::uint8_t letter = m.frequency == kNavtex490 ? s.idLetter1 : s.idLetter2;
        if (letter == static_cast<std::uint8_t>(m.id[0]) && IsLetter(static_cast<char>(letter))) return &s;
    }
    return nullptr;
}

std::vector<int> ListNavtexMessages(std::span<navtexmsgtyp> ring, int ringPosition, const NavtexListFilter& filter) {
    std::vector<int> rows;
    const int size = static_cast<int>(std::min<std::size_t>(ring.size(), kNavtexRingSize));
    if (size == 0) return rows;
    const int newest = std::clamp(ringPosition, 0, size - 1);
    for (int k = 0; k < size; ++k) {
        const int index = (newest - k + size) % size;
        navtexmsgtyp& m = ring[static_cast<std::size_t>(index)];
        m.inCurrentList = 0;
        if (!NavtexMessageListed(m, index, filter)) continue;
        m.inCurrentList = 1;
        rows.push_back(index);
    }
    return rows;
}

int HandleNRX(const FramedSentence& s, const FieldReader& f) {
    if (SettingsRecord.show_navtex == 0) return 0;
    int count = 0, number = 0, id = 0, frequency = 0;
    if (!f.Int(1, count) || !f.Int(2, number) || !f.Int(3, id) || !f.Int(5, frequency)) return 0;
    if (count < 1 || number < 1 || number > count) return 0;
    const std::string_view code = f.Field(4);
    int day = 0, month = 0, year = 0;
    f.Int(7, day);
    f.Int(8, month);
    f.Int(9, year);
    char status = 0;
    f.Letter(12, status);
    int bad = 0;
    // The text is bounded by its field, which the framer bounds by the sentence length.
    const std::string text = DecodeNavtexText(f.Field(13), bad);

    navtexmsgtyp& received = NavtexMessages[kNavtexReceptionIndex];
    if (number == 1) {
        if (status != 'A' || code.empty()) return 0;
        NavtexReceiverPort = s.channel;
        const char letter = code[0];
        if (!IsLetter(letter)) return 0;
        const geodesy::UnitPoint ownShip = geodesy::ToUnits({OwnShipState.position1Lat, OwnShipState.position1Lon});
        if (!NavtexSelectionBuilt || (NavtexSelectionWithoutPosition && (ownShip.lat != 0 || ownShip.lon != 0))) {
            BuildNavtexStationSelection(NavtexStations, ownShip);
        }
        if (frequency == kNavtex490 && NavtexSelection490[static_cast<std::size_t>(letter - 'A')] == 0) return 0;
        if (frequency == kNavtex518 && NavtexSelection518[static_cast<std::size_t>(letter - 'A')] == 0) return 0;
        NavtexReception.expectedCount = count;
        NavtexReception.expectedId = id;
        received.number = id;
        received.errorCount = bad;
        // The code field may be longer than the four characters of a message code.
        std::memset(received.id, 0, sizeof received.id);
        std::memcpy(received.id, code.data(), std::min(code.size(), sizeof received.id - 1));
        received.frequency = frequency >= 0 && frequency <= 255 ? static_cast<std::uint8_t>(frequency) : 0;
        received.listFlag1 = 0;
        received.listFlag2 = 0;
        received.inCurrentList = 0;
        received.coordinate1 = 0;
        received.coordinate2 = 0;
        received.receptionMarks = {-100, -100};
        received.receptionTime = NavtexReceiveTime(day, month, year, f.Field(6).substr(0, 9));
        received.text.clear();
        AppendBounded(received.text, text);
    } else {
        if (NavtexReception.expectedCount < 1 || count != NavtexReception.expectedCount ||
            id != NavtexReception.expectedId)
            return 0;
        received.errorCount += bad;
        AppendBounded(received.text, text);
    }
    if (number == count) FileReceivedMessage();
    return 0;
}

void ResetNavtexReception() {
    NavtexReception = NavtexReceptionState{};
    NavtexSelection490.fill(0);
    NavtexSelection518.fill(0);
    NavtexSelectionBuilt = false;
    NavtexSelectionWithoutPosition = false;
}
