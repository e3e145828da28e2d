#pragma once
// Writes an exchange-set catalogue (CATALOG.031, an ISO 8211 file of CATD records) for
// tests that build an exchange set at test time.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace charttest {

struct CatalogueFile {
    std::string file;  // as listed, '\' separated, e.g. "US4MD81M\US4MD81M.000"
    std::string crc;   // CRCS, 8 hex digits, or empty
};

namespace detail {

inline std::string Number(std::size_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*zu", digits, value);
    return text;
}

// One ISO 8211 record: a leader, a directory of (tag, length 3, position 4) and the fields.
inline std::string Record(bool header, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string directory, area;
    for (const auto& [tag, data] : fields) {
        directory += tag + Number(data.size(), 3) + Number(area.size(), 4);
        area += data;
    }
    directory += '\x1e';
    const std::size_t base = 24 + directory.size();
    std::string leader = Number(base + area.size(), 5);
    leader += header ? "3LE1 09" : " D     ";
    leader += Number(base, 5);
    leader += header ? " ! 3404" : "   3404";
    return leader + directory + area;
}

}  // namespace detail

inline void WriteCatalogue(const std::filesystem::path& file, const std::vector<CatalogueFile>& files) {
    using detail::Record;
    const std::string ut = "\x1f", ft = "\x1e";
    std::string bytes = Record(true, {
                                         {"0000", "0000;&   " + std::string("CATALOG") + ut + "0001CATD" + ft},
                                         {"0001", "0100;&   DDF RECORD IDENTIFIER" + ut + ut + ft},
                                         {"CATD", "1600;&   Catalogue Directory field" + ut +
                                                      "RCNM!RCID!FILE!LFIL!VOLM!IMPL!SLAT!WLON!NLAT!ELON!CRCS!COMT" +
                                                      ut + "(A(2),I(10),3A,A(3),4R,2A)" + ft},
                                     });
    std::uint16_t id = 1;
    for (const CatalogueFile& f : files) {
        std::string rid = {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8)};
        std::string catd = "CD" + detail::Number(id, 10) + f.file + ut + ut + "V01X01" + ut + "BIN" + ut + ut + ut +
                           ut + f.crc + ut + ut + ft;
        bytes += Record(false, {{"0001", rid + ft}, {"CATD", catd}});
        ++id;
    }
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace charttest
