#pragma once
// Object priorities of the display categories: which object classes, by geometry kind,
// the categories Base, Standard and Other draw and at which priority. The chart
// manager builds one priority index per category from a presentation's priority page
// (a "*.pri" file) or, without one, from the built-in table below, plus the two fixed
// indexes for lights and for safety-relevant objects.
//
// Categories of an entry: 0 enters Base, Standard and Other; 1 Standard and Other;
// 2 Other only.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chartengine/DisplaySettings.h"

// One entry of a priority index (16 bytes): class, geometry mask, priority, 0.
using TObjectPriorityIndexEntry = chartengine::PriorityEntry;

// The entries of Base, Standard and Other, in that order.
using CategoryEntries = std::array<std::vector<TObjectPriorityIndexEntry>, 3>;

// A geometry kind as priority pages key it.
struct PriorityGeometryKind {
    const char* key;               // "Point", "Line", "Area", "3DPoints"
    std::int32_t mask;             // 2, 4, 8, 64
    std::int32_t defaultPriority;  // 28, 18, 9, 20
};
extern const std::array<PriorityGeometryKind, 4> kPriorityGeometryKinds;

// Adds (class, mask, priority) to the categories its category enters; nothing for a
// category other than 0, 1 or 2.
void AddCategoryEntry(CategoryEntries* entries, int category, std::int32_t objectClass, std::int32_t mask,
                      std::int32_t priority);

// A priority page value: two decimal integers, category and priority, separated by a
// blank, ',', ';' or '|' (the first such character from the first to the next-to-last
// one counts; blanks around either number are allowed). At most 31 characters are
// read. False when there is no separator or a part is not an integer.
bool ParsePriorityValue(std::string_view value, int* category, int* priority);

// The built-in table (182 rows: class 53355, then 1..160, 300..312, 400..402 and
// 500..504), followed by (400, 1, 28) and (401, 1, 28) in all three categories.
CategoryEntries BuiltInCategoryEntries();
// The fixed lights and safety indexes.
std::vector<TObjectPriorityIndexEntry> LightsPriorityEntries();
std::vector<TObjectPriorityIndexEntry> SafetyPriorityEntries();

// Reads the priority page `file` for the given class codes: every accepted key adds an
// entry; a class without accepted key gets all four kinds with their default
// priorities in all three categories. A value that is no pair of integers skips that
// key only (with a trace naming file, section and key).
CategoryEntries ReadPriorityPageEntries(const std::filesystem::path& file, const std::vector<int>& classCodes);
// The first "*.pri" file of `folder` (by name) whose [DESCRIPTION] TopicID equals
// `topicId` exactly; empty when there is none.
std::filesystem::path FindPriorityPage(const std::filesystem::path& folder, const std::string& topicId);

// The members of a display setting that shows what the entries show: for each class
// the geometry masks of its entries.
std::map<std::int32_t, std::int32_t> MembersOfEntries(const std::vector<TObjectPriorityIndexEntry>& entries);
