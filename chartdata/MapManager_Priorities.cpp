// MapManager: object priorities of the display categories (priority pages, the
// built-in table, the lights and safety indexes) and the category settings of the
// display-setting store.
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "chartdata/MapManager.h"
#include "chartdata/ObjectPriorities.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Registry.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace fs = std::filesystem;

// Fills the priority indexes and the category settings from one of two sources: a priority page
// found through the registry, or the built-in table when no page can be read. Both sources add
// their rows through AddCategoryEntry, so an object entered for one category is also in the higher
// ones. LoadPriorityPages drives the whole run: it finds the database, makes the two fixed
// indexes, gets the entries, makes one index per category and then seeds missing settings from the
// same entries. The order of the kinds here must match the columns of the built-in table, as the
// two are joined by position.
const std::array<PriorityGeometryKind, 4> kPriorityGeometryKinds = {{
    {"Point", chartengine::kMaskPoint, 28},
    {"Line", chartengine::kMaskLine, 18},
    {"Area", chartengine::kMaskArea, 9},
    {"3DPoints", chartengine::kMask3DPoints, 20},
}};

namespace {

// One row group of the built-in table: the classes it holds ("1,31-32,37") and, for
// Point, Line, Area and 3D points, category and priority (category -1: not entered).
struct TableRow {
    // Commas separate codes and inclusive ranges. Blanks are not allowed: ExpandClasses does not
    // skip them, so " 31" would be read as class 0.
    const char* classes;
    // Column k belongs to kPriorityGeometryKinds[k]. The category is the lowest one that holds the
    // object, and the 0 beside a category of -1 is never used.
    std::array<std::array<int, 2>, 4> kinds;
};

// The row for class 2 reads: points from category 2 on with priority 24, areas from category 1 on
// with priority 2, no lines and no 3D points. A class belongs in one row, because a later row with
// the same code replaces the earlier one.
constexpr TableRow kBuiltInTable[] = {
    {"1,31-32,37,50,54,60,63,69,135", {{{-1, 0}, {-1, 0}, {2, 2}, {-1, 0}}}},
    {"2", {{{2, 24}, {-1, 0}, {1, 2}, {-1, 0}}}},
    {"3", {{{1, 25}, {-1, 0}, {1, 5}, {-1, 0}}}},
    {"4", {{{1, 26}, {-1, 0}, {1, 3}, {-1, 0}}}},
    {"5-9,14-19,76-77", {{{0, 28}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"10", {{{2, 23}, {2, 15}, {2, 3}, {-1, 0}}}},
    {"11", {{{0, 18}, {0, 18}, {0, 9}, {-1, 0}}}},
    {"12,83,97,120,125", {{{1, 24}, {-1, 0}, {1, 4}, {-1, 0}}}},
    {"13,119", {{{1, 23}, {-1, 0}, {1, 3}, {-1, 0}}}},
    {"20,56,100", {{{-1, 0}, {-1, 0}, {1, 3}, {-1, 0}}}},
    {"21,93", {{{-1, 0}, {0, 18}, {-1, 0}, {-1, 0}}}},
    {"22,52", {{{-1, 0}, {1, 13}, {-1, 0}, {-1, 0}}}},
    {"23", {{{-1, 0}, {0, 12}, {0, 2}, {-1, 0}}}},
    {"24,70,115,131,400-402", {{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"25,27,48,73,92", {{{1, 24}, {-1, 0}, {1, 3}, {-1, 0}}}},
    {"26", {{{-1, 0}, {1, 15}, {1, 5}, {-1, 0}}}},
    {"28,64", {{{2, 24}, {-1, 0}, {2, 4}, {-1, 0}}}},
    {"29,44,111", {{{2, 27}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"30,146", {{{-1, 0}, {0, 17}, {-1, 0}, {-1, 0}}}},
    {"33,105,130", {{{2, 24}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"34", {{{-1, 0}, {0, 18}, {0, 8}, {-1, 0}}}},
    {"35", {{{2, 24}, {-1, 0}, {1, 4}, {-1, 0}}}},
    {"36,102", {{{2, 25}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"38", {{{0, 26}, {0, 16}, {0, 3}, {-1, 0}}}},
    {"39,123-124", {{{1, 27}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"40,108", {{{-1, 0}, {0, 16}, {-1, 0}, {-1, 0}}}},
    {"41", {{{-1, 0}, {-1, 0}, {0, 7}, {-1, 0}}}},
    {"42,310", {{{-1, 0}, {0, 13}, {0, 1}, {-1, 0}}}},
    {"43", {{{-1, 0}, {0, 15}, {-1, 0}, {-1, 0}}}},
    {"45,79", {{{-1, 0}, {-1, 0}, {0, 2}, {-1, 0}}}},
    {"46,300-304,306-307,309,311-312", {{{-1, 0}, {-1, 0}, {0, 1}, {-1, 0}}}},
    {"47", {{{-1, 0}, {-1, 0}, {2, 4}, {-1, 0}}}},
    {"49,53", {{{-1, 0}, {1, 14}, {1, 3}, {-1, 0}}}},
    {"51,88,133-134", {{{-1, 0}, {-1, 0}, {1, 4}, {-1, 0}}}},
    {"55,78,81", {{{2, 24}, {2, 14}, {2, 4}, {-1, 0}}}},
    {"57,95", {{{-1, 0}, {0, 15}, {0, 5}, {-1, 0}}}},
    {"58,101,103,113,144", {{{1, 26}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"59", {{{1, 24}, {2, 14}, {1, 4}, {-1, 0}}}},
    {"61", {{{2, 28}, {0, 18}, {0, 8}, {-1, 0}}}},
    {"62", {{{2, 25}, {-1, 0}, {2, 5}, {-1, 0}}}},
    {"65,80,87", {{{0, 25}, {-1, 0}, {0, 5}, {-1, 0}}}},
    {"66", {{{-1, 0}, {-1, 0}, {0, 3}, {-1, 0}}}},
    {"67", {{{1, 24}, {-1, 0}, {0, 3}, {-1, 0}}}},
    {"68", {{{-1, 0}, {-1, 0}, {0, 5}, {-1, 0}}}},
    {"71", {{{0, 24}, {0, 18}, {0, 1}, {-1, 0}}}},
    {"72", {{{2, 24}, {2, 14}, {-1, 0}, {-1, 0}}}},
    {"74,118,151", {{{1, 24}, {1, 14}, {1, 4}, {-1, 0}}}},
    {"75", {{{1, 28}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"82", {{{1, 24}, {1, 14}, {1, 3}, {-1, 0}}}},
    {"84", {{{0, 26}, {0, 16}, {0, 6}, {-1, 0}}}},
    {"85", {{{-1, 0}, {1, 14}, {-1, 0}, {-1, 0}}}},
    {"86", {{{0, 24}, {0, 14}, {0, 4}, {-1, 0}}}},
    {"89,145", {{{-1, 0}, {0, 14}, {-1, 0}, {-1, 0}}}},
    {"90", {{{0, 25}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"91", {{{1, 26}, {-1, 0}, {1, 4}, {-1, 0}}}},
    {"94", {{{-1, 0}, {2, 16}, {-1, 0}, {-1, 0}}}},
    {"96", {{{0, 25}, {-1, 0}, {0, 4}, {-1, 0}}}},
    {"98", {{{0, 28}, {-1, 0}, {0, 8}, {-1, 0}}}},
    {"99", {{{-1, 0}, {1, 16}, {-1, 0}, {-1, 0}}}},
    {"104", {{{0, 26}, {0, 16}, {-1, 0}, {-1, 0}}}},
    {"106,501", {{{-1, 0}, {2, 14}, {-1, 0}, {-1, 0}}}},
    {"107,155", {{{-1, 0}, {2, 13}, {2, 3}, {-1, 0}}}},
    {"109", {{{-1, 0}, {1, 16}, {1, 7}, {-1, 0}}}},
    {"110,159", {{{0, 24}, {-1, 0}, {0, 4}, {-1, 0}}}},
    {"112", {{{-1, 0}, {-1, 0}, {1, 5}, {-1, 0}}}},
    {"114", {{{-1, 0}, {2, 12}, {2, 2}, {-1, 0}}}},
    {"116", {{{-1, 0}, {2, 14}, {2, 4}, {-1, 0}}}},
    {"117", {{{2, 26}, {2, 16}, {1, 5}, {-1, 0}}}},
    {"121", {{{2, 24}, {2, 14}, {2, 3}, {-1, 0}}}},
    {"122", {{{0, 28}, {0, 17}, {0, 7}, {-1, 0}}}},
    {"126", {{{1, 23}, {1, 14}, {-1, 0}, {-1, 0}}}},
    {"127,158", {{{2, 23}, {-1, 0}, {2, 3}, {-1, 0}}}},
    {"128", {{{2, 4}, {-1, 0}, {2, 4}, {-1, 0}}}},
    {"129", {{{-1, 0}, {-1, 0}, {-1, 0}, {0, 20}}}},
    {"132", {{{-1, 0}, {2, 13}, {-1, 0}, {-1, 0}}}},
    {"136-142,160", {{{2, 24}, {-1, 0}, {2, 2}, {-1, 0}}}},
    {"143", {{{-1, 0}, {2, 13}, {2, 10}, {-1, 0}}}},
    {"147,149", {{{-1, 0}, {-1, 0}, {0, 6}, {-1, 0}}}},
    {"148", {{{-1, 0}, {-1, 0}, {0, 17}, {-1, 0}}}},
    {"150,152", {{{-1, 0}, {-1, 0}, {0, 4}, {-1, 0}}}},
    {"153", {{{0, 24}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"154", {{{-1, 0}, {-1, 0}, {0, 0}, {-1, 0}}}},
    {"156", {{{2, 23}, {2, 14}, {2, 4}, {-1, 0}}}},
    {"157", {{{2, 23}, {2, 13}, {-1, 0}, {-1, 0}}}},
    {"305", {{{0, 24}, {-1, 0}, {0, 1}, {-1, 0}}}},
    {"308", {{{-1, 0}, {-1, 0}, {2, 1}, {-1, 0}}}},
    {"500", {{{-1, 0}, {-1, 0}, {2, 14}, {-1, 0}}}},
    {"502-503", {{{2, 28}, {-1, 0}, {-1, 0}, {-1, 0}}}},
    {"504", {{{2, 28}, {2, 28}, {-1, 0}, {-1, 0}}}},
    {"53355", {{{-1, 0}, {0, 24}, {0, 24}, {-1, 0}}}},
};

// The classes of the built-in table in row order.
std::vector<int> BuiltInRowOrder() {
    // BuiltInCategoryEntries walks this list and looks up the row of each code, so a class added
    // to the table must be covered here too or it gets no entries. A code without a row does no
    // harm; it is passed over there.
    std::vector<int> order{53355};
    for (int c = 1; c <= 160; ++c) order.push_back(c);
    for (int c = 300; c <= 312; ++c) order.push_back(c);
    for (int c = 400; c <= 402; ++c) order.push_back(c);
    for (int c = 500; c <= 504; ++c) order.push_back(c);
    return order;
}

// Expands "1,31-32,37" into its class codes.
std::vector<int> ExpandClasses(std::string_view text) {
    std::vector<int> codes;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // The test for npos ends the loop after the last item. Without it, npos + 1 would wrap to
        // 0 and the same text would be read for ever.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t dash = item.find('-');
        int from = 0, to = 0;
        // Reading stops at the first character that is no digit, so "31-32" gives 31 here. The
        // upper end starts with the same value, which makes a single code a range of one.
        std::from_chars(item.data(), item.data() + item.size(), from);
        to = from;
        if (dash != std::string_view::npos) std::from_chars(item.data() + dash + 1, item.data() + item.size(), to);
        // Both ends count: "5-9" gives 5, 6, 7, 8 and 9.
        for (int c = from; c <= to; ++c) codes.push_back(c);
    }
    return codes;
}

// Gives a value only when the whole text, apart from blanks around it, is one integer. Tabs are
// not trimmed and make the text invalid.
std::optional<int> ParseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const char* begin = text.data();
    // from_chars takes a minus sign but no plus sign, so a plus is stepped over by hand.
    if (*begin == '+') ++begin;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // The error code covers overflow and text without digits; the end test covers trailing
    // characters, as in "12x".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

chartengine::PriorityIndexPtr MakeIndex(const std::vector<TObjectPriorityIndexEntry>& entries) {
    return std::make_shared<const chartengine::PriorityIndex>(entries);
}

}  // namespace

// Categories are cumulative: an entry for category 0 goes into lists 0, 1 and 2, one for category
// 1 into lists 1 and 2, and one for category 2 into the last list alone.
void AddCategoryEntry(CategoryEntries* entries, int category, std::int32_t objectClass, std::int32_t mask,
                      std::int32_t priority) {
    // Dropping an invalid category silently is part of the contract: the built-in table passes its
    // -1 columns through here unfiltered.
    if (!entries || category < 0 || category > 2) return;
    for (int target = category; target < 3; ++target)
        (*entries)[static_cast<std::size_t>(target)].push_back({objectClass, mask, priority, 0});
}

// Splits a value such as "2,24" into category 2 and priority 24. The outputs may be null and are
// written only when both numbers are valid. The range of the category is left to the caller.
bool ParsePriorityValue(std::string_view value, int* category, int* priority) {
    value = value.substr(0, 31);
    if (value.size() < 2) return false;
    std::size_t separator = std::string_view::npos;
    // The first separator decides, and the last character is not looked at, so "2," fails for want
    // of a second part. "2, 24" is accepted because ParseInteger trims the blank; "2 ,24" is not,
    // since the blank splits first and leaves ",24".
    for (std::size_t i = 0; i + 1 < value.size(); ++i) {
        const char c = value[i];
        if (c == ' ' || c == ',' || c == ';' || c == '|') {
            separator = i;
            break;
        }
    }
    if (separator == std::string_view::npos) return false;
    const auto first = ParseInteger(value.substr(0, separator));
    const auto second = ParseInteger(value.substr(separator + 1));
    if (!first || !second) return false;
    if (category) *category = *first;
    if (priority) *priority = *second;
    return true;
}

CategoryEntries BuiltInCategoryEntries() {
    // The pointers refer to the constant table, which outlives this map. Going through the map
    // keeps the order of the entries independent of the order of the rows.
    std::map<int, const TableRow*> rowOf;
    for (const TableRow& row : kBuiltInTable)
        for (int code : ExpandClasses(row.classes)) rowOf[code] = &row;
    CategoryEntries entries;
    for (int code : BuiltInRowOrder()) {
        const auto it = rowOf.find(code);
        if (it == rowOf.end()) continue;
        for (std::size_t k = 0; k < kPriorityGeometryKinds.size(); ++k) {
            const auto& [category, priority] = it->second->kinds[k];
            AddCategoryEntry(&entries, category, code, kPriorityGeometryKinds[k].mask, priority);
        }
    }
    // The row of 400 and 401 has -1 in all four columns, so the loop above adds nothing for them.
    // They are entered here without a geometry, in all three categories.
    for (int code : {400, 401}) AddCategoryEntry(&entries, 0, code, chartengine::kMaskNone, 28);
    return entries;
}

// These entries do not depend on the priority page: LoadPriorityPages indexes them whether a page
// is read or not.
std::vector<TObjectPriorityIndexEntry> LightsPriorityEntries() { return {{75, 2, 1, 0}, {53355, 8, 1, 0}}; }

// Classes 86 and 129 occur twice with different masks, so class and mask together identify an
// entry. Each priority from 1 to 9 is used once.
std::vector<TObjectPriorityIndexEntry> SafetyPriorityEntries() {
    return {{30, 4, 8, 0},  {43, 4, 7, 0}, {86, 4, 6, 0},  {129, 64, 5, 0}, {129, 2, 4, 0},
            {153, 2, 3, 0}, {86, 2, 2, 0}, {159, 2, 1, 0}, {53355, 8, 9, 0}};
}

// The page has one section per class code and one key per geometry kind. Sections for classes
// outside classCodes are not read.
CategoryEntries ReadPriorityPageEntries(const fs::path& file, const std::vector<int>& classCodes) {
    const platform::IniFile page(file);
    CategoryEntries entries;
    for (int code : classCodes) {
        const std::string section = std::to_string(code);
        bool accepted = false;
        for (const PriorityGeometryKind& kind : kPriorityGeometryKinds) {
            // A missing key is normal and is passed over without a trace, unlike a value that
            // cannot be parsed.
            if (!page.ValueExists(section, kind.key)) continue;
            const std::string value = page.ReadString(section, kind.key, "");
            int category = 0, priority = 0;
            // A malformed value costs only its key: the rest of the page still counts.
            if (!ParsePriorityValue(value, &category, &priority)) {
                platform::Trace("<MapManager::ReadPriorityPage> " + file.filename().string() + ": [" + section + "] " +
                                kind.key + "=" + value + " is no category and priority; key skipped");
                continue;
            }
            // "-1 0" parses but names no category. It is skipped without a trace and does not
            // count as accepted.
            if (category < 0 || category > 2) continue;
            AddCategoryEntry(&entries, category, code, kind.mask, priority);
            accepted = true;
        }
        // One accepted key is enough to keep the defaults out, and kinds without a valid key then
        // have no entry. With none accepted, the class gets all four kinds from category 0 on,
        // with priorities 28, 18, 9 and 20.
        if (accepted) continue;
        for (const PriorityGeometryKind& kind : kPriorityGeometryKinds)
            AddCategoryEntry(&entries, 0, code, kind.mask, kind.defaultPriority);
    }
    return entries;
}

// An empty path means that no page was found. The TopicID must equal topicId exactly, including
// case.
fs::path FindPriorityPage(const fs::path& folder, const std::string& topicId) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return {};
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The length test keeps the substr position valid and rules out a file named just ".pri".
        if (name.size() > 4 && platform::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".pri") &&
            entry.is_regular_file(ec))
            pages.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting makes the choice repeatable when two pages carry the
    // same TopicID.
    std::sort(pages.begin(), pages.end());
    for (const fs::path& page : pages) {
        const std::string id = platform::IniFile(page).ReadString("DESCRIPTION", "TopicID", "").substr(0, 255);
        if (id == topicId) return page;
    }
    return {};
}

// Merges the entries of a class into one member by combining their masks. Class 2 has a point and
// an area entry in category 2 and becomes one member with both bits; the priorities are not
// carried over.
std::map<std::int32_t, std::int32_t> MembersOfEntries(const std::vector<TObjectPriorityIndexEntry>& entries) {
    std::map<std::int32_t, std::int32_t> members;
    for (const TObjectPriorityIndexEntry& e : entries) members[e.objectClass] |= e.geometryMask;
    return members;
}

// ---------------------------------------------------------------------------------

HRESULT MapManager::LoadPriorityPages(const std::string& databaseName) {
    // Indexes are loaded once. This check and the database lookup come before the first
    // assignment, so a call that fails there leaves the members as they were and can be repeated.
    for (const auto& index : categoryIndexes_)
        if (index) return static_cast<HRESULT>(0x800704DFu);  // already initialised
    chartengine::GeoDatabasePtr database;
    if (FAILED(GetCatalogue(databaseName, &database, nullptr)) || !database) return OLE_E_BLANK;

    lightsIndex_ = MakeIndex(LightsPriorityEntries());
    safetyIndex_ = MakeIndex(SafetyPriorityEntries());

    CategoryEntries entries;
    // A missing GUID, registry path, page or dictionary all end here. ReadPriorityPage writes the
    // entries only on success, so the table never mixes with a half-read page.
    if (FAILED(ReadPriorityPage(database, &entries))) {
        TraceMessage("<MapManager::LoadPriorityPages> No priority page, using the built-in table");
        entries = BuiltInCategoryEntries();
    }
    for (std::size_t c = 0; c < categoryIndexes_.size(); ++c) categoryIndexes_[c] = MakeIndex(entries[c]);
    SeedCategorySettings(entries);
    return S_OK;
}

HRESULT MapManager::ReadPriorityPage(const chartengine::GeoDatabasePtr& database, CategoryEntries* out) {
    if (!database) return E_FAIL;
    const std::string guid = database->GuidText();
    // An empty id has to stop here: FindPriorityPage would match it with the first page that has
    // no TopicID.
    if (guid.empty()) return E_FAIL;
    const std::string key = "SOFTWARE\\Kovire\\Topics\\" + guid + "\\Pages";
    std::string path = platform::Registry().ReadString(platform::RegistryRoot::LocalMachine, key, "Path").value_or("");
    if (path.empty()) return E_FAIL;
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    const fs::path page = FindPriorityPage(platform::MapPath(path), guid);
    if (page.empty()) return E_FAIL;

    // The dictionary supplies the classes to look for, so classes without a section in the page
    // still get their defaults.
    const auto dictionary = database->Dictionary();
    if (!dictionary) return E_NOINTERFACE;
    int count = 0;
    std::vector<int> codes;
    if (FAILED(dictionary->ClassCount(&count)) || FAILED(dictionary->ClassCodes(count, &codes))) return E_FAIL;
    CategoryEntries entries = ReadPriorityPageEntries(page, codes);
    // The result is handed over after the last step that can fail; a null out just tests whether a
    // page can be read.
    if (out) *out = std::move(entries);
    TraceMessage("<MapManager::ReadPriorityPage> Priority page " + page.filename().string() + " read");
    return S_OK;
}

// Only settings missing from the store are created, so a changed priority page alters the indexes
// but not the members of a setting that already exists.
void MapManager::SeedCategorySettings(const CategoryEntries& entries) {
    if (!settingStore_) return;
    chartengine::DisplaySettingStore& store = settingStore_->Store();
    for (std::size_t c = 0; c < categoryNames_.size(); ++c) {
        // A setting that exists (kept from an earlier run or made by the operator) stays.
        if (!store.Open(categoryNames_[c])) continue;
        chartengine::DisplaySetting setting;
        setting.members = MembersOfEntries(entries[c]);
        setting.mode = 1;
        setting.text = categoryNames_[c];
        store.Put(categoryNames_[c], setting);
    }
}
