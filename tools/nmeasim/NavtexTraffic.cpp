/*
 * Composes NAVTEX messages around a ship position and cuts them into NRX sentences. NavtexMessage
 * picks one of four texts by its number, writes positions into three of them in three different
 * notations, escapes the text, splits it with Pieces and puts the same header, apart from the
 * fragment number, before each piece. Escaping has to come before cutting, because the sentence
 * limit applies to the escaped length and a cut must not fall inside an escape.
 */
#include "tools/nmeasim/NavtexTraffic.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "tools/nmeasim/NmeaSimulator.h"

namespace nmeasim {

namespace {

constexpr std::size_t kMaxSentence = 82;  // with '$' and CR LF

struct Angle {
    int degrees;
    double minutes;  // tenths of a minute
    char letter;
};

Angle Split(double value, bool latitude) {
    const long long tenths = std::llround(std::fabs(value) * 600.0);
    const char letter = latitude ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E');
    return {static_cast<int>(tenths / 600), static_cast<double>(tenths % 600) / 10.0, letter};
}

// "38-52.5N 076-24.1W"
std::string HyphenPosition(const geodesy::LatLon& p) {
    const Angle lat = Split(p.lat, true), lon = Split(p.lon, false);
    char text[48];
    // The width in %04.1f includes the point and the decimal, so 5 minutes print as "05.0".
    std::snprintf(text, sizeof text, "%02d-%04.1f%c %03d-%04.1f%c", lat.degrees, lat.minutes, lat.letter, lon.degrees,
                  lon.minutes, lon.letter);
    return text;
}

// "38 52.5N - 076 24.1W"
std::string SpacedPosition(const geodesy::LatLon& p) {
    const Angle lat = Split(p.lat, true), lon = Split(p.lon, false);
    char text[48];
    std::snprintf(text, sizeof text, "%02d %04.1f%c - %03d %04.1f%c", lat.degrees, lat.minutes, lat.letter, lon.degrees,
                  lon.minutes, lon.letter);
    return text;
}

// "38.87N - 076.40W"
std::string DecimalPosition(const geodesy::LatLon& p) {
    char text[48];
    std::snprintf(text, sizeof text, "%05.2f%c - %06.2f%c", std::fabs(p.lat), p.lat < 0 ? 'S' : 'N', std::fabs(p.lon),
                  p.lon < 0 ? 'W' : 'E');
    return text;
}

// The escaped text cut into pieces of at most `room` characters, never inside an escape.
std::vector<std::string> Pieces(const std::string& escaped, std::size_t room) {
    // Relies on EscapeNavtexText: a '^' in its output always opens an escape of three characters.
    // With room 4, "ab^2Cd" becomes "ab" and "^2Cd". The room must be at least 3 to hold an
    // escape.
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < escaped.size();) {
        const std::size_t length = escaped[i] == '^' ? 3 : 1;
        if (piece.size() + length > room) {
            pieces.push_back(piece);
            piece.clear();
        }
        piece.append(escaped, i, length);
        i += length;
    }
    // An empty text still yields one empty piece, and so one sentence.
    if (!piece.empty() || pieces.empty()) pieces.push_back(piece);
    return pieces;
}

}  // namespace

std::string EscapeNavtexText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            // Must stay ahead of the general case, which would write a line break as "^0A" alone.
            out += "^0D^0A";
        } else if (u < 0x20 || u >= 0x7F || std::strchr(",*$!\\^~", c) != nullptr) {
            // Taking the byte as unsigned keeps %02X to two digits, which is what fits the buffer.
            // A comma becomes "^2C". The range test also catches a zero byte before strchr, which
            // would match it with the end of its list.
            char escape[4];
            std::snprintf(escape, sizeof escape, "^%02X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string NavtexMessage(int n, const geodesy::LatLon& ship, double utcSeconds) {
    const int kind = ((n % kNavtexMessagesPerRound) + kNavtexMessagesPerRound) % kNavtexMessagesPerRound;
    // The serial follows the kind, so the four messages carry the codes NA01, NB02, ND03 and NA04
    // in every round.
    const int serial = 1 + kind;
    int frequency = 2;  // 518 kHz
    char subject = 'A';
    std::string text;
    switch (kind) {
        case 0:
            text = "NAVIGATIONAL WARNING\nDERELICT VESSEL ADRIFT IN " +
                   HyphenPosition({ship.lat + 0.03, ship.lon + 0.04}) + ".\nMARINERS ARE ADVISED TO KEEP CLEAR.";
            break;
        case 1:
            subject = 'B';
            text = "GALE WARNING\nNORTHEAST WINDS 35 KNOTS, GUSTS 45, EXPECTED WITHIN 12 HOURS.";
            break;
        case 2:
            subject = 'D';
            text = "DISTRESS RELAY\nFISHING VESSEL TAKING WATER NEAR " +
                   SpacedPosition({ship.lat - 0.04, ship.lon + 0.02}) + ". VESSELS IN THE AREA KEEP A SHARP LOOKOUT.";
            break;
        default:
            frequency = 3;  // 4209.5 kHz
            text = "LIGHT REPORTED UNLIT IN " + DecimalPosition({ship.lat + 0.02, ship.lon - 0.03}) + ".";
            break;
    }
    char code[8];
    std::snprintf(code, sizeof code, "%c%c%02d", kNavtexStationLetter, subject, serial);

    const std::time_t seconds = static_cast<std::time_t>(utcSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // Shared by all sentences of one message and kept to the two digits of its field.
    const int sequenceId = n % 100;
    const std::string escaped = EscapeNavtexText(text);

    // The header of the longest fragment number decides the room left for text.
    auto head = [&](int count, int number) {
        char h[96];
        std::snprintf(h, sizeof h, "$CRNRX,%03d,%03d,%02d,%s,%d,%02d%02d%02d,%02d,%02d,%04d,%zu,0,A,", count, number,
                      sequenceId, code, frequency, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_mday, utc.tm_mon + 1,
                      utc.tm_year + 1900, text.size());
        return std::string(h);
    };
    // Count and number are padded to three digits, so the real headers are as long as this one.
    // For the gale warning the header takes 50 characters, which leaves 82 - 50 - 5 = 27 for text.
    const std::size_t room = kMaxSentence - head(999, 999).size() - 5;  // "*hh" and CR LF
    const std::vector<std::string> pieces = Pieces(escaped, room);
    const int count = static_cast<int>(pieces.size());
    std::string sentences;
    // Fragment numbers start at 1, while the pieces count from 0.
    for (int i = 0; i < count; ++i) sentences += WithChecksum(head(count, i + 1) + pieces[static_cast<std::size_t>(i)]);
    return sentences;
}

}  // namespace nmeasim
