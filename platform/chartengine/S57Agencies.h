#pragma once
// The S-57 producing agencies (code, two-letter token, name) from gdal-data's
// s57agencies.csv, read once on first use. Missing file: every look-up finds nothing.
// Thread-safe.
#include <string>
#include <string_view>
#include <vector>

namespace chartengine {

struct S57Agency {
    int code = 0;       // AGEN, e.g. 550
    std::string token;  // abbreviation, e.g. "US"
    std::string name;   // e.g. "Office of Coast Survey, USA"
};

// Every agency in the file's order.
const std::vector<S57Agency>& S57Agencies();
// By code or by token (case-sensitive, as the file spells it); null when unknown.
const S57Agency* FindAgencyByCode(int code);
const S57Agency* FindAgencyByToken(std::string_view token);
// The agency's name; empty when unknown.
std::string AgencyName(int code);

}  // namespace chartengine
