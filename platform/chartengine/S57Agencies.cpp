/*
 * Loads the agency table from s57agencies.csv in the GDAL data folder on first use and answers
 * lookups by code or token with linear scans of that one list. The list is never changed
 * afterwards, so returned pointers stay valid until static destruction at exit. If the file can't
 * be opened, the list stays empty for the whole process and lookups find nothing.
 */
#include "platform/chartengine/S57Agencies.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "platform/chartengine/S57Dictionary.h"

namespace chartengine {

namespace {
std::vector<S57Agency> ReadAgencies() {
    std::vector<S57Agency> out;
    const std::filesystem::path folder = S57Dictionary::GdalDataFolder();
    std::FILE* file = folder.empty() ? nullptr : std::fopen((folder / "s57agencies.csv").c_str(), "r");
    if (!file) return out;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] == '#') continue;
        // AgencyID,Token,Code,AgencyName; the name itself may hold commas.
        auto f = SplitCsvLine(line);
        if (f.size() < 4) continue;
        S57Agency a;
        // from_chars skips no leading blanks, so the field must start with a digit or a minus
        // sign.
        auto [p, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), a.code);
        if (ec != std::errc()) continue;  // the header line and damaged lines
        a.token = f[1];
        a.name = f[3];
        // Puts back the commas the split removed: fields 3 and 4 holding A and B give "A,B".
        for (std::size_t k = 4; k < f.size(); ++k) a.name += "," + f[k];
        while (!a.name.empty() && (a.name.back() == '\n' || a.name.back() == '\r')) a.name.pop_back();
        out.push_back(std::move(a));
    }
    std::fclose(file);
    return out;
}
}  // namespace

const std::vector<S57Agency>& S57Agencies() {
    static const std::vector<S57Agency> agencies = ReadAgencies();
    return agencies;
}

// With duplicate codes, the first in file order wins.
const S57Agency* FindAgencyByCode(int code) {
    for (const S57Agency& a : S57Agencies())
        if (a.code == code) return &a;
    return nullptr;
}

const S57Agency* FindAgencyByToken(std::string_view token) {
    // Without this, an empty token would match the first agency whose token field is blank.
    if (token.empty()) return nullptr;
    for (const S57Agency& a : S57Agencies())
        if (a.token == token) return &a;
    return nullptr;
}

std::string AgencyName(int code) {
    const S57Agency* a = FindAgencyByCode(code);
    return a ? a->name : std::string();
}

}  // namespace chartengine
