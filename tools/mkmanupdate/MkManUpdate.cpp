// mkmanupdate: writes the object-class catalogue of manual updates, the page that tells
// which classes the navigator may add to a chart, in which groups, with which
// attributes and which values they may take. Class and attribute names, attribute types
// and the allowed values come from GDAL's S-57 tables; the grouping, the catalogue
// entries and their identifying attributes are listed below.
//
// Usage: mkmanupdate <output file> [gdal-data folder]
//
// The page is read by a line scanner: every item and cell opens its own line and its
// text follows the tag directly. Each class table starts with the row "acronim" (the
// class acronym, then its geometry letters P, L, A); each further row is one attribute:
// label, acronym, "+" when it identifies the entry, value rule. Enumerated and list
// attributes may take their expected values and may stay empty ("#0"); an identifying
// attribute takes the single value of its entry.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/chartengine/S57Dictionary.h"

namespace fs = std::filesystem;
using chartengine::S57Dictionary;
using chartengine::SplitCsvLine;

namespace {

struct Entry {
    const char* name;
    const char* acronym;
    const char* identifyingAttribute = nullptr;  // with its single value
    int identifyingValue = 0;
    bool lightAndTopmark = false;  // child list with "light" and "topmark"
};

struct Group {
    const char* name;
    std::vector<Entry> entries;
};

// Classes the navigator never edits (depth and dredged areas, floating docks, hulks,
// pontoons, unsurveyed areas) and meta, collection and cartographic classes are not offered.
const std::set<std::string> kNeverEditable = {"DEPARE", "DRGARE", "FLODOC", "HULKES", "PONTON", "UNSARE"};

const std::vector<Group>& Catalogue() {
    static const std::vector<Group> groups = {
        {"Buoys",
         {{"Port hand lateral buoy", "BOYLAT", "CATLAM", 1, true},
          {"Starboard hand lateral buoy", "BOYLAT", "CATLAM", 2, true},
          {"Preferred channel to starboard buoy", "BOYLAT", "CATLAM", 3, true},
          {"Preferred channel to port buoy", "BOYLAT", "CATLAM", 4, true},
          {"North cardinal buoy", "BOYCAR", "CATCAM", 1, true},
          {"East cardinal buoy", "BOYCAR", "CATCAM", 2, true},
          {"South cardinal buoy", "BOYCAR", "CATCAM", 3, true},
          {"West cardinal buoy", "BOYCAR", "CATCAM", 4, true},
          {"Isolated danger buoy", "BOYISD", nullptr, 0, true},
          {"Safe water buoy", "BOYSAW", nullptr, 0, true},
          {"Special purpose buoy", "BOYSPP", nullptr, 0, true},
          {"Installation buoy", "BOYINB", nullptr, 0, true}}},
        {"Beacons",
         {{"Port hand lateral beacon", "BCNLAT", "CATLAM", 1, true},
          {"Starboard hand lateral beacon", "BCNLAT", "CATLAM", 2, true},
          {"North cardinal beacon", "BCNCAR", "CATCAM", 1, true},
          {"East cardinal beacon", "BCNCAR", "CATCAM", 2, true},
          {"South cardinal beacon", "BCNCAR", "CATCAM", 3, true},
          {"West cardinal beacon", "BCNCAR", "CATCAM", 4, true},
          {"Isolated danger beacon", "BCNISD", nullptr, 0, true},
          {"Safe water beacon", "BCNSAW", nullptr, 0, true},
          {"Special purpose beacon", "BCNSPP", nullptr, 0, true}}},
        {"Lights",
         {{"Light", "LIGHTS"},
          {"Light float", "LITFLT"},
          {"Light vessel", "LITVES"},
          {"Fog signal", "FOGSIG"},
          {"Radar transponder beacon", "RTPBCN"},
          {"Radar reflector", "RADRFL"},
          {"Daymark", "DAYMAR"}}},
        {"Dangers",
         {{"Wreck", "WRECKS"},
          {"Obstruction", "OBSTRN"},
          {"Underwater rock", "UWTROC"},
          {"Fishing facility", "FSHFAC"},
          {"Marine farm", "MARCUL"}}},
        {"Landmarks", {{"Landmark", "LNDMRK"}, {"Silo or tank", "SILTNK"}}},
        {"Harbour",
         {{"Mooring facility", "MORFAC"},
          {"Pile", "PILPNT"},
          {"Berth", "BERTHS"},
          {"Shoreline construction", "SLCONS"},
          {"Crane", "CRANES"},
          {"Bridge", "BRIDGE"}}},
        {"Areas and limits",
         {{"Restricted area", "RESARE"},
          {"Caution area", "CTNARE"},
          {"Anchorage area", "ACHARE"},
          {"Anchor berth", "ACHBRT"},
          {"Fairway", "FAIRWY"},
          {"Recommended track", "RECTRC"},
          {"Navigation line", "NAVLNE"}}},
        {"Cables and pipelines",
         {{"Submarine cable", "CBLSUB"},
          {"Overhead cable", "CBLOHD"},
          {"Submarine pipeline", "PIPSOL"},
          {"Overhead pipeline", "PIPOHD"}}},
        {"Depths and seabed", {{"Depth contour", "DEPCNT"}, {"Seabed area", "SBDARE"}}},
        {"Services",
         {{"Pilot boarding place", "PILBOP"},
          {"Rescue station", "RSCSTA"},
          {"Traffic signal station", "SISTAT"},
          {"Coastguard station", "CGUSTA"}}},
    };
    return groups;
}

// Attribute_A of each class (the attributes that describe it), by acronym.
std::map<std::string, std::vector<std::string>> ReadClassAttributes(const fs::path& file) {
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> fields = SplitCsvLine(line);
        if (fields.size() < 4) continue;
        std::vector<std::string> attributes;
        std::stringstream list(fields[3]);
        std::string a;
        while (std::getline(list, a, ';'))
            if (!a.empty()) attributes.push_back(a);
        out[fields[2]] = attributes;
    }
    return out;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

std::string GeometryLetters(std::uint8_t kinds) {
    std::string letters;
    if (kinds & chartengine::kGeometryPoint) letters += 'P';
    if (kinds & chartengine::kGeometryLine) letters += 'L';
    if (kinds & chartengine::kGeometryArea) letters += 'A';
    return letters;
}

bool WriteClassTable(std::ostream& out, const S57Dictionary& dictionary,
                     const std::map<std::string, std::vector<std::string>>& classAttributes, const Entry& entry) {
    const chartengine::ObjectClassInfo* info = dictionary.FindClass(entry.acronym);
    const auto attributes = classAttributes.find(entry.acronym);
    if (!info || attributes == classAttributes.end() || kNeverEditable.count(entry.acronym) || info->classType != 'G') {
        std::cerr << "mkmanupdate: class " << entry.acronym << " cannot be offered\n";
        return false;
    }
    out << "<table border=\"1\">\n";
    out << "<tr><td>acronim</td><td>" << entry.acronym << "</td><td>" << GeometryLetters(info->geometryKinds)
        << "</td></tr>\n";
    for (const std::string& acronym : attributes->second) {
        const chartengine::AttributeInfo* attribute = dictionary.FindAttribute(acronym);
        if (!attribute) continue;
        std::string mark, rule;
        if (entry.identifyingAttribute && acronym == entry.identifyingAttribute) {
            mark = "+";
            rule = std::to_string(entry.identifyingValue);
        } else if (attribute->valueType == 'E' || attribute->valueType == 'L') {
            for (const auto& [value, name] : dictionary.ValueNames(attribute->code)) {
                if (!rule.empty()) rule += ',';
                rule += std::to_string(value);
            }
            rule += "#0";
        }
        out << "<tr><td>" << Escape(attribute->name) << "</td><td>" << acronym << "</td><td>" << mark << "</td><td>"
            << rule << "</td></tr>\n";
    }
    out << "</table>\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkmanupdate <output file> [gdal-data folder]\n");
        return 2;
    }
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : S57Dictionary::GdalDataFolder();
    S57Dictionary dictionary;
    if (folder.empty() || !dictionary.Load(folder)) {
        std::fprintf(stderr, "mkmanupdate: GDAL's S-57 tables not found (gdal-data)\n");
        return 1;
    }
    const auto classAttributes = ReadClassAttributes(folder / "s57objectclasses.csv");

    std::ostringstream out;
    out << "<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Manual updates: object classes</title>\n</head>\n"
           "<body>\n<h1>Object classes of manual updates</h1>\n"
           "<p>Generated by tools/mkmanupdate from the S-57 object and attribute tables.</p>\n";
    out << "<ul>\n";
    bool ok = true;
    for (const Group& group : Catalogue()) {
        out << "<li>" << group.name << "\n<ul>\n";
        for (const Entry& entry : group.entries) {
            out << "<li>" << entry.name << "\n";
            ok = WriteClassTable(out, dictionary, classAttributes, entry) && ok;
            if (entry.lightAndTopmark) {
                out << "<ul>\n<li>light\n";
                ok = WriteClassTable(out, dictionary, classAttributes, {"light", "LIGHTS"}) && ok;
                out << "<li>topmark\n";
                ok = WriteClassTable(out, dictionary, classAttributes, {"topmark", "TOPMAR"}) && ok;
                out << "</ul>\n";
            }
        }
        out << "</ul>\n";
    }
    out << "</ul>\n</body>\n</html>\n";
    if (!ok) return 1;
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "mkmanupdate: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
