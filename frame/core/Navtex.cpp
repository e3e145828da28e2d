#include "frame/core/Navtex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/geodesy/Geodesy.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

navtexmsgtyp NavtexMessages[kNavtexMessageCount];
NavtexStation NavtexStations[kNavtexStationCount] = {};
int NavtexRingPosition = 0;

namespace {

// The longest header line the reader accepts (the record format's line buffer).
constexpr std::size_t kMaxHeaderLine = 127;

// ---- Station list ----------------------------------------------------------------

// A line split into characters, so that columns count characters also when the file
// is UTF-8 (a Windows-1252 file has one byte per character).
class ColumnLine {
public:
    explicit ColumnLine(std::string utf8) : m_text(std::move(utf8)) {
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            if ((static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80) m_starts.push_back(i);
        }
    }
    std::size_t Length() const { return m_starts.size(); }
    // Columns first..last, counted from 1; clipped to the line.
    std::string_view Columns(std::size_t first, std::size_t last) const {
        if (first > Length() || first > last) return {};
        const std::size_t begin = m_starts[first - 1];
        const std::size_t end = last >= Length() ? m_text.size() : m_starts[last];
        return std::string_view(m_text).substr(begin, end - begin);
    }
    char At(std::size_t column) const {
        const std::string_view c = Columns(column, column);
        return c.size() == 1 ? c[0] : 0;
    }

private:
    std::string m_text;
    std::vector<std::size_t> m_starts;
};

// Leading integer as atoi reads it: blanks, an optional sign, digits; 0 when none.
int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000; ++i)
        value = value * 10 + (text[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

void FillStation(NavtexStation& s, const ColumnLine& line) {
    s.number = static_cast<std::int16_t>(LeadingInt(line.Columns(1, 2)));
    platform::CopyToSlot(s.name, sizeof(s.name), TrimRight(line.Columns(4, 16)));
    platform::CopyToSlot(s.text2, sizeof(s.text2), TrimRight(line.Columns(17, 34)));
    double lat = LeadingInt(line.Columns(35, 36)) + LeadingInt(line.Columns(38, 39)) / 60.0;
    if (line.At(41) == 'S') lat = -lat;
    double lon = LeadingInt(line.Columns(44, 46)) + LeadingInt(line.Columns(48, 49)) / 60.0;
    if (line.At(51) == 'W') lon = -lon;
    s.lat = geodesy::LatToUnits(lat);
    s.lon = geodesy::LonToUnits(lon);
    s.idLetter1 = static_cast<std::uint8_t>(line.At(54));
    s.idLetter2 = static_cast<std::uint8_t>(line.At(57));
    s.rangeNm = static_cast<std::int16_t>(LeadingInt(line.Columns(60, 62)));
}

// ---- Message store ---------------------------------------------------------------

// The store is a text file in the Windows convention: every line feed written is
// preceded by a carriage return, and reading turns each CR LF back into LF.
std::string ToDiskText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 8);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string FromDiskText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out += bytes[i];
    }
    return out;
}

// Text of width `width`, right-aligned with blanks (printf's "%Nd" / "%Ns").
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

template <class T>
std::string Number(T value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, r.ptr);
}

std::string FixedSix(double value) {
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return std::string(buffer, r.ptr);
}

// The identifier is read back as one blank-free word of at most four bytes, copied as it
// stands into the slot: write the slot's own bytes, never a longer converted form that
// would shift the fields after it.
std::string IdentifierForFile(const char (&id)[5]) {
    std::string text(id, strnlen(id, sizeof(id) - 1));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) <= ' ') c = '_';
    }
    return text.empty() ? std::string("_") : text;
}

// Reads the header fields as "%2s%d%d%4s%lf%d%d%d%d%d%d" would, in the "C" convention.
class HeaderScanner {
public:
    explicit HeaderScanner(std::string_view line) : m_line(line) {}

    bool Word(std::size_t maxLength, std::string& out) {
        SkipBlanks();
        const std::size_t start = m_pos;
        while (m_pos < m_line.size() && m_pos - start < maxLength && !IsBlank(m_line[m_pos])) ++m_pos;
        out.assign(m_line.substr(start, m_pos - start));
        return !out.empty();
    }
    bool Int(std::int64_t minimum, std::int64_t maximum, std::int64_t& out) {
        SkipBlanks();
        std::size_t pos = m_pos;
        if (pos < m_line.size() && m_line[pos] == '+') ++pos;
        const auto r = std::from_chars(m_line.data() + pos, m_line.data() + m_line.size(), out);
        if (r.ec != std::errc() || out < minimum || out > maximum) return false;
        m_pos = static_cast<std::size_t>(r.ptr - m_line.data());
        return true;
    }
    bool Double(double& out) {
        SkipBlanks();
        std::size_t pos = m_pos;
        if (pos < m_line.size() && m_line[pos] == '+') ++pos;
        const auto r = std::from_chars(m_line.data() + pos, m_line.data() + m_line.size(), out);
        if (r.ec != std::errc() || !std::isfinite(out)) return false;
        m_pos = static_cast<std::size_t>(r.ptr - m_line.data());
        return true;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
    void SkipBlanks() {
        while (m_pos < m_line.size() && IsBlank(m_line[m_pos])) ++m_pos;
    }
    std::string_view m_line;
    std::size_t m_pos = 0;
};

struct Header {
    std::int64_t number = 0, errorCount = 0, flag1 = 0, flag2 = 0, frequency = 0;
    std::int64_t coordinate2 = 0, coordinate1 = 0, length = 0;
    std::string id;
    double time = 0.0;
};

bool ParseHeader(std::string_view line, Header& h) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    HeaderScanner s(line);
    std::string marker;
    return s.Word(2, marker) && marker == "##" && s.Int(kMin, kMax, h.number) && s.Int(kMin, kMax, h.errorCount) &&
           s.Word(4, h.id) && s.Double(h.time) && s.Int(kMin, kMax, h.flag1) && s.Int(kMin, kMax, h.flag2) &&
           s.Int(0, 255, h.frequency) && s.Int(kMin, kMax, h.coordinate2) && s.Int(kMin, kMax, h.coordinate1) &&
           s.Int(0, kMax, h.length);  // a negative text length is damage
}

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

std::filesystem::path NavtexStationFile() {
    // A folder whose seeding found no room reads the list where it is installed.
    return platform::ProgramFileOrShipped("\\NavtexStations.txt");
}

std::filesystem::path NavtexMessageFile() { return platform::MapPath("\\Navtex.txt"); }

bool ReadNavtexStations(const std::filesystem::path& file, std::span<NavtexStation> stations,
                        std::span<const std::uint8_t> selection) {
    // Only a file can be read as the list: a folder or a device under its name cannot.
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open() || !in) {
        platform::Trace("<ReadNavtexStations> Cannot open " + file.string());
        return false;
    }
    std::string raw;
    std::getline(in, raw);  // heading
    const std::size_t count = std::min<std::size_t>(stations.size(), kNavtexStationCount);
    // Whole lines are read, so that an over-long line never shifts the following
    // stations: the line number after the heading is always the station index.
    for (std::size_t i = 0; i < count && std::getline(in, raw); ++i) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        NavtexStation& station = stations[i];
        std::memset(&station, 0, sizeof(station));
        const ColumnLine line(platform::ExternalToUtf8(raw));
        // Counted with its line break, the line must be longer than 60 characters.
        if (line.Length() + 1 > 60) {
            FillStation(station, line);
            station.selected = i < selection.size() ? selection[i] : 0;
        }
    }
    return true;
}

std::string FormatNavtexStore(std::span<const navtexmsgtyp> ring, int ringPosition) {
    const int size = static_cast<int>(std::min<std::size_t>(ring.size(), kNavtexRingSize));
    if (size == 0) return {};
    const int start = std::clamp(ringPosition, 0, size - 1);
    std::string logical;
    for (int k = 0; k < size; ++k) {
        const navtexmsgtyp& m = ring[static_cast<std::size_t>((start - k + size) % size)];
        if (m.text.empty()) continue;
        logical += "## " + Padded(Number(m.number), 2) + ' ' + Number(m.errorCount) + ' ' +
                   Padded(IdentifierForFile(m.id), 4) + ' ' + FixedSix(m.receptionTime) + ' ' +
                   Number(int{m.listFlag1}) + ' ' + Number(int{m.listFlag2}) + ' ' + Number(int{m.frequency}) + ' ' +
                   Number(m.coordinate2) + ' ' + Number(m.coordinate1) + ' ' + Number(m.text.size()) + "\r\n";
        logical += m.text;
    }
    return ToDiskText(logical);
}

bool SaveNavtexMessages(const std::filesystem::path& file, std::span<const navtexmsgtyp> ring, int& ringPosition) {
    ringPosition = std::clamp(ringPosition, 0, kNavtexRingSize - 1);
    // Written whole to a temporary file and renamed: a crash while saving never
    // leaves a half-written store in place of the last good one.
    if (!platform::WriteFileAtomically(file, FormatNavtexStore(ring, ringPosition))) {
        platform::Trace("<SaveNavtexMessages> Cannot write " + file.string());
        return false;
    }
    return true;
}

bool LoadNavtexMessages(const std::filesystem::path& file, std::span<navtexmsgtyp> ring) {
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) return false;
    const std::string content = FromDiskText(bytes);
    const std::string_view all(content);

    std::size_t pos = 0;
    int entry = static_cast<int>(std::min<std::size_t>(ring.size(), kNavtexRingSize)) - 1;
    while (entry >= 0 && pos < all.size()) {
        std::size_t end = all.find('\n', pos);
        end = end == std::string_view::npos ? all.size() : end + 1;
        const std::string_view line = all.substr(pos, end - pos);
        pos = end;

        if (IsBlankLine(line)) continue;
        if (line.substr(0, 2) != "##") break;
        Header h;
        if (line.size() > kMaxHeaderLine || !ParseHeader(line, h)) {
            // The length of its text is unknown: skip to the next record mark (a text
            // has no terminator, so the next header follows it on the same line).
            platform::Trace("<LoadNavtexMessages> Damaged record header skipped");
            pos = all.find("##", pos);
            if (pos == std::string_view::npos) break;
            continue;
        }

        navtexmsgtyp& m = ring[static_cast<std::size_t>(entry)];
        m.number = static_cast<std::int32_t>(h.number);
        m.errorCount = static_cast<std::int32_t>(h.errorCount);
        platform::CopyToSlot(m.id, sizeof(m.id), h.id);
        m.receptionTime = h.time;
        m.listFlag1 = h.flag1 == 1 ? 1 : 0;
        m.listFlag2 = h.flag2 == 1 ? 1 : 0;
        m.frequency = static_cast<std::uint8_t>(h.frequency);
        m.coordinate2 = static_cast<std::int32_t>(h.coordinate2);
        m.coordinate1 = static_cast<std::int32_t>(h.coordinate1);

        // The stated length is checked against what is left of the file.
        const auto length = static_cast<std::size_t>(h.length);
        if (length <= all.size() - pos) {
            m.text = platform::ExternalToUtf8(all.substr(pos, length));
            pos += length;
        } else {
            platform::Trace("<LoadNavtexMessages> Text of the last record is incomplete");
            pos = all.size();
        }
        --entry;
    }
    return true;
}
