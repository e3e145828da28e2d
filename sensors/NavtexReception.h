#pragma once
// NAVTEX reception: the NRX sentences of a NAVTEX receiver are decoded, put together
// into one message, searched for a position and filed in the ring of received messages
// (NavtexMessages of frame/core/Navtex.h), where a repeated reception of a message
// improves the stored copy. Also the rules of the message list that the NAVTEX window
// shows: which stations are selected and which messages pass the filters.
// GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/core/Navtex.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/NmeaFields.h"

// The record the fragments of the message being received are collected in
// (NavtexMessages[200]).
constexpr int kNavtexReceptionIndex = kNavtexRingSize;
// The longest message text kept; a message that grows beyond it keeps its first part.
constexpr std::size_t kMaxNavtexTextLength = 32768;

// Frequency codes of navtexmsgtyp::frequency.
enum NavtexFrequency : std::uint8_t {
    kNavtex490 = 1,
    kNavtex518 = 2,
    kNavtex4209 = 3,  // 4209.5 kHz
};

// The NRX handler of the parser's table (only while "show_navtex" is on).
int HandleNRX(const FramedSentence& s, const FieldReader& f);

// Decodes the text field of an NRX sentence: '_' is a blank, '*' ends the text, "^hh"
// is the character with hexadecimal code hh ("^0D" is dropped, "^0A" is a line break);
// a '^' without two hexadecimal digits gives '*'. `badCharacters` receives the number
// of '*' so produced.
std::string DecodeNavtexText(std::string_view field, int& badCharacters);

// Index of the ring record (0..199) with the same frequency and message code as
// `received`, -1 when none.
int FindNavtexMessage(std::span<const navtexmsgtyp> ring, const navtexmsgtyp& received);

// A repeated reception: when `stored` has at least as many bad characters as
// `received`, it takes the received count and text, with every '*' of the new text
// replaced by the stored character at the same place ('*' where the stored text is
// shorter). Returns true when the stored copy changed.
bool MergeNavtexReception(navtexmsgtyp& stored, const navtexmsgtyp& received);

// A position written in a message text, in degrees (north and east positive).
struct NavtexPosition {
    double latDeg = 0.0;
    double lonDeg = 0.0;
};
// Finds the first position in `text` in one of three forms, tried in this order:
// "59-20N 018-05E" (degrees, hyphen, minutes), "59 20.5N - 018 05.3E" (degrees and
// minutes apart, the two halves joined by " - "), "59.34N - 018.09E" (decimal
// degrees). False when no form gives a position with latitude and longitude not 0
// and within 90 and 180 degrees.
bool ExtractNavtexPosition(std::string_view text, NavtexPosition& position);

// The receive time of an NRX sentence: days since 30 December 1899 for the date plus
// the hour and minute of the time text ("hhmm..."); 0 when the date is not a calendar
// date.
double NavtexReceiveTime(int day, int month, int year, std::string_view timeText);

// Reception state: the fragment count and sequential identifier expected next, -1 when
// no message is being received.
struct NavtexReceptionState {
    int expectedCount = -1;
    int expectedId = -1;
};
extern NavtexReceptionState NavtexReception;

// Station selection of the list and of reception, letters 'A'..'Z' (index letter - 'A').
extern std::array<std::uint8_t, 26> NavtexSelection490;
extern std::array<std::uint8_t, 26> NavtexSelection518;
// Set once the tables were built; reception builds them itself before that, so that
// messages are received before the window was first opened.
extern bool NavtexSelectionBuilt;
// Set while the tables were built without an own position (0, 0): reception builds them
// again once the ship has one, so that its nearest station is heard.
extern bool NavtexSelectionWithoutPosition;

// Rebuilds both selection tables: the station nearest to `ownShip` (rhumb line) gets
// its selection mark, then the letters of every marked station are set. Without an own
// position (0, 0) no station is nearest: only the marked ones are taken.
void BuildNavtexStationSelection(std::span<NavtexStation> stations, const geodesy::UnitPoint& ownShip);

// The five message types of the window's type filter (item n = bit n).
enum NavtexTypeItem : int { kNavtexTypeNav = 0, kNavtexTypeMet, kNavtexTypeIce, kNavtexTypeSar, kNavtexTypeOther };
// The type item of a subject letter: 'A', 'L' Nav.; 'B', 'E' Met.; 'C' Ice; 'D' SAR.
NavtexTypeItem NavtexTypeOfSubject(char subject);

// The filters of the list.
struct NavtexListFilter {
    std::int32_t typeBits = 1;       // bit n: NavtexTypeItem n shown
    std::int32_t frequencyBits = 2;  // bit n: frequency code n + 1 shown
    bool showOld = false;            // "Old": read messages stay listed
    int openIndex = -1;              // ring index of the message open in the window
};
// True when the message in ring record `index` is a row of the list: not read (unless
// "Old" is on, it is kept or it is the open one), of a checked type and frequency, and
// from a selected station. A 4209.5 kHz message has no station table: it is listed
// when its frequency is checked.
bool NavtexMessageListed(const navtexmsgtyp& message, int index, const NavtexListFilter& filter);
// The first marked station whose letter on the message's frequency is the message's
// station letter; null when none (and for 4209.5 kHz).
const NavtexStation* NavtexStationOf(const navtexmsgtyp& message, std::span<const NavtexStation> stations);

// The ring indices of the listed messages, newest first (walking back from
// `ringPosition` over all 200 records); sets the listed flag of each listed record and
// clears it on the others.
std::vector<int> ListNavtexMessages(std::span<navtexmsgtyp> ring, int ringPosition, const NavtexListFilter& filter);

// What the handling tells the window. Unset hooks are skipped.
struct NavtexReceptionLinks {
    // A new message was filed in the ring (the visible window rebuilds its list).
    std::function<void()> messageFiled;
};
extern NavtexReceptionLinks NavtexReceptionHooks;

// Puts the reception state and the selection tables back to program start (tests).
void ResetNavtexReception();
