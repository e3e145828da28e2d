#pragma once
// The harmonic constants of the tide and tidal stream stations, read with libtcd from a
// harmonics (.tcd) file into memory. After Open the database is read-only and may be used
// from several threads; libtcd itself (one open file per process) is only touched inside
// Open, under a process-wide lock.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tide/ConstituentTable.h"
#include "platform/tide/TideStation.h"

namespace tide {

struct Constituent {
    std::string name;       // as the file spells it, e.g. "M2", "2MK5"
    double speedDeg = 0.0;  // degrees per mean solar hour
    bool defined = false;   // our own astronomy knows it (else the file's tables are used)
};

class TideDatabase {
public:
    // The harmonics file that the xtide-data package installs (a *.tcd file in
    // /usr/share/xtide, the newest by name when there are several); empty when none.
    static std::filesystem::path FindDefaultFile();

    // Reads the whole file. Null with a trace when it cannot be read.
    static std::shared_ptr<const TideDatabase> Open(const std::filesystem::path& file);

    const std::vector<Constituent>& Constituents() const { return constituents_; }
    const std::vector<TideStation>& Stations() const { return stations_; }

    // Look-ups; null when not found. Names compare exactly.
    const TideStation* FindByName(std::string_view name) const;
    const TideStation* FindByRecord(int recordNumber) const;
    // True when the station is one of this database's.
    bool Owns(const TideStation* station) const;

    // V0 + u and f of every constituent (index as Constituents()) for a year: computed
    // from the astronomy for the constituents we define, for any year; for the others
    // the file's tables within their years and, outside them, AnalogueTerms.
    std::shared_ptr<const std::vector<EquilibriumTerms>> YearTerms(int year) const;

    // The file's own tables (years FirstTableYear() .. LastTableYear()).
    int FirstTableYear() const { return startYear_; }
    int LastTableYear() const { return startYear_ + static_cast<int>(tableYears_) - 1; }
    bool HasTableYear(int year) const { return year >= FirstTableYear() && year <= LastTableYear(); }
    EquilibriumTerms TableTerms(int constituent, int year) const;  // year must be in the tables

    // Terms of a constituent for any year taken from the table year (other than `year`)
    // whose lunar node stands closest to the node in `year`, with the equilibrium
    // argument carried forward at the constituent's speed. Used for constituents that
    // the astronomy does not define, outside the table years.
    EquilibriumTerms AnalogueTerms(int constituent, int year) const;

private:
    TideDatabase() = default;

    std::vector<Constituent> constituents_;
    std::vector<TideStation> stations_;
    std::map<std::string, std::size_t, std::less<>> byName_;
    std::map<int, std::size_t> byRecord_;
    int startYear_ = 0;
    unsigned tableYears_ = 0;
    std::vector<std::vector<float>> tableEquilibrium_;  // [constituent][year index]
    std::vector<std::vector<float>> tableNodeFactor_;
    std::vector<double> tableNodeLongitude_;  // N at mid-year of each table year

    mutable std::mutex cacheMutex_;
    mutable std::map<int, std::shared_ptr<const std::vector<EquilibriumTerms>>> yearCache_;
};

}  // namespace tide
