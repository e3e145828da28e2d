#pragma once
// The tide-capable chart database "Professional+": the World shorelines (as `chartdb
// world` builds them) together with every station of the installed harmonics file
// (Debian's xtide-data) as the tide objects of supplementary data set 183, switched on.
// The chart manager reads its tide ports when the database is added.
//
//   chartdb professional [--out FILE]   (default: <program folder>/Charts/Professional+.db)
//
// The database is always built anew: into a side file first, which then replaces FILE,
// so that a failed build leaves an existing database exactly as it was.
#include <filesystem>
#include <string>

namespace chartdbtool {

constexpr const char* kProfessionalDatabaseName = "Professional+";

// Builds the database into `file` from the GSHHG shorelines and the harmonics file
// (found in their installed folders when empty); `atUtcSeconds` fixes the stations'
// time offsets. False with the reason on failure.
bool BuildProfessionalChart(const std::filesystem::path& file, double atUtcSeconds, std::string* error,
                            const std::filesystem::path& gshhgFile = {},
                            const std::filesystem::path& harmonicsFile = {});

}  // namespace chartdbtool
