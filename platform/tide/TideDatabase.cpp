#include "platform/tide/TideDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern "C" {
#include <tcd.h>
}

#include "platform/tide/TideAstronomy.h"
#include "platform/tide/TideTime.h"
#include "platform/win/Trace.h"

namespace tide {

namespace {

// libtcd keeps one open file in static state: every use goes through this lock.
std::mutex& LibtcdMutex() {
    static std::mutex m;
    return m;
}

// Strings in harmonics files are ISO-8859-1.
std::string Latin1ToUtf8(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x80) {
            out.push_back(static_cast<char>(*p));
        } else {
            out.push_back(static_cast<char>(0xC0 | (*p >> 6)));
            out.push_back(static_cast<char>(0x80 | (*p & 0x3F)));
        }
    }
    return out;
}

// "[+-]HHMM" encoded as hours * 100 + minutes, to minutes.
double EncodedTimeToMinutes(std::int32_t encoded) {
    const std::int32_t magnitude = std::abs(encoded);
    const double minutes = (magnitude / 100) * 60.0 + (magnitude % 100);
    return encoded < 0 ? -minutes : minutes;
}

std::optional<double> Direction(std::int32_t value) {
    if (value < 0 || value > 359) return std::nullopt;  // 361 marks "none"
    return static_cast<double>(value);
}

std::optional<LevelUnits> UnitsFromName(const char* name) {
    if (std::strcmp(name, "feet") == 0) return LevelUnits::Feet;
    if (std::strcmp(name, "meters") == 0) return LevelUnits::Metres;
    if (std::strcmp(name, "knots") == 0) return LevelUnits::Knots;
    if (std::strcmp(name, "knots^2") == 0) return LevelUnits::KnotsSquared;
    return std::nullopt;
}

double CircularDistanceDeg(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

double Wrap360(double deg) {
    double r = std::fmod(deg, 360.0);
    return r < 0.0 ? r + 360.0 : r;
}

double MidYearNode(int year) {
    return AstronomicalArgumentsAt(JulianDayFromSeconds(SecondsFromCivil(year, 7, 2, 0.0))).N;
}

}  // namespace

std::filesystem::path TideDatabase::FindDefaultFile() {
    const std::filesystem::path folder = "/usr/share/xtide";
    std::error_code ec;
    std::filesystem::path best;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".tcd" || !it->is_regular_file(ec)) continue;
        // Names carry the release date (harmonics-dwf-YYYYMMDD-free.tcd): the greatest is newest.
        if (best.empty() || path.filename().string() > best.filename().string()) best = path;
    }
    return best;
}

std::shared_ptr<const TideDatabase> TideDatabase::Open(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        platform::Trace("<TideDatabase::Open> No harmonics file: " + file.string());
        return nullptr;
    }
    std::shared_ptr<TideDatabase> db(new TideDatabase());
    std::lock_guard lock(LibtcdMutex());
    std::string name = file.string();
    if (!open_tide_db(name.data())) {
        platform::Trace("<TideDatabase::Open> Cannot read harmonics file: " + name);
        return nullptr;
    }
    const DB_HEADER_PUBLIC header = get_tide_db_header();
    db->startYear_ = header.start_year;
    db->tableYears_ = header.number_of_years;
    const int constituentCount = static_cast<int>(std::min<NV_U_INT32>(header.constituents, MAX_CONSTITUENTS));
    db->constituents_.reserve(constituentCount);
    db->tableEquilibrium_.resize(constituentCount);
    db->tableNodeFactor_.resize(constituentCount);
    for (int i = 0; i < constituentCount; ++i) {
        Constituent c;
        c.name = get_constituent(i);
        c.speedDeg = get_speed(i);
        c.defined = ConstituentTable::IsDefined(c.name);
        db->constituents_.push_back(std::move(c));
        const NV_FLOAT32* eq = get_equilibriums(i);
        const NV_FLOAT32* nf = get_node_factors(i);
        if (eq && nf) {
            db->tableEquilibrium_[i].assign(eq, eq + db->tableYears_);
            db->tableNodeFactor_[i].assign(nf, nf + db->tableYears_);
        } else {
            db->tableEquilibrium_[i].assign(db->tableYears_, 0.0f);
            db->tableNodeFactor_[i].assign(db->tableYears_, 1.0f);
        }
    }
    for (unsigned y = 0; y < db->tableYears_; ++y)
        db->tableNodeLongitude_.push_back(MidYearNode(db->startYear_ + static_cast<int>(y)));

    auto record = std::make_unique<TIDE_RECORD>();
    std::size_t skipped = 0;
    for (NV_U_INT32 n = 0; n < header.number_of_records; ++n) {
        if (read_tide_record(static_cast<NV_INT32>(n), record.get()) < 0) {
            ++skipped;
            continue;
        }
        const TIDE_RECORD& r = *record;
        const auto units = UnitsFromName(get_level_units(r.level_units));
        if (!units) {
            ++skipped;
            continue;
        }
        TideStation s;
        s.recordNumber = r.header.record_number;
        s.name = Latin1ToUtf8(r.header.name);
        s.latitude = r.header.latitude;
        s.longitude = r.header.longitude;
        s.units = *units;
        s.kind = (*units == LevelUnits::Knots || *units == LevelUnits::KnotsSquared) ? StationKind::Stream
                                                                                     : StationKind::Tide;
        std::string zone = get_tzfile(r.header.tzfile);
        if (!zone.empty() && zone.front() == ':') zone.erase(0, 1);
        s.timeZone = zone;
        s.floodDirectionDeg = Direction(r.max_direction);
        s.ebbDirectionDeg = Direction(r.min_direction);
        if (r.header.record_type == REFERENCE_STATION) {
            s.reference = true;
            s.datum = r.datum_offset;
            s.zoneOffsetHours = EncodedTimeToMinutes(r.zone_offset) / 60.0;
            for (int i = 0; i < constituentCount; ++i) {
                if (r.amplitude[i] > 0.0f) s.constants.push_back({i, r.amplitude[i], r.epoch[i]});
            }
        } else if (r.header.record_type == SUBORDINATE_STATION && s.kind == StationKind::Tide) {
            // Subordinate streams (slack and strength offsets) are not predicted.
            s.reference = false;
            s.referenceRecord = r.header.reference_station;
            s.offsets.highTimeMinutes = EncodedTimeToMinutes(r.max_time_add);
            s.offsets.lowTimeMinutes = EncodedTimeToMinutes(r.min_time_add);
            s.offsets.highLevelAdd = r.max_level_add;
            s.offsets.lowLevelAdd = r.min_level_add;
            s.offsets.highLevelMultiply = r.max_level_multiply > 0.0f ? r.max_level_multiply : 1.0;
            s.offsets.lowLevelMultiply = r.min_level_multiply > 0.0f ? r.min_level_multiply : 1.0;
        } else {
            ++skipped;
            continue;
        }
        db->stations_.push_back(std::move(s));
    }
    close_tide_db();

    // A subordinate station needs a reference tide station of the same file.
    std::map<int, const TideStation*> references;
    for (const auto& s : db->stations_)
        if (s.reference) references[s.recordNumber] = &s;
    std::erase_if(db->stations_, [&](const TideStation& s) {
        if (s.reference) return false;
        auto it = references.find(s.referenceRecord);
        const bool usable = it != references.end() && it->second->kind == StationKind::Tide;
        if (!usable) ++skipped;
        return !usable;
    });
    for (std::size_t i = 0; i < db->stations_.size(); ++i) {
        db->byName_.emplace(db->stations_[i].name, i);
        db->byRecord_.emplace(db->stations_[i].recordNumber, i);
    }
    platform::Trace("<TideDatabase::Open> " + name + ": " + std::to_string(db->stations_.size()) + " stations, " +
                    std::to_string(skipped) + " skipped");
    return db;
}

const TideStation* TideDatabase::FindByName(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &stations_[it->second];
}

const TideStation* TideDatabase::FindByRecord(int recordNumber) const {
    auto it = byRecord_.find(recordNumber);
    return it == byRecord_.end() ? nullptr : &stations_[it->second];
}

bool TideDatabase::Owns(const TideStation* station) const {
    if (!station || stations_.empty()) return false;
    const TideStation* first = stations_.data();
    return station >= first && station < first + stations_.size();
}

EquilibriumTerms TideDatabase::TableTerms(int constituent, int year) const {
    const auto index = static_cast<std::size_t>(year - startYear_);
    return {tableEquilibrium_.at(constituent).at(index), tableNodeFactor_.at(constituent).at(index)};
}

EquilibriumTerms TideDatabase::AnalogueTerms(int constituent, int year) const {
    if (tableYears_ == 0) return {};
    const double node = MidYearNode(year);
    int best = -1;
    double bestScore = 0.0;
    for (unsigned i = 0; i < tableYears_; ++i) {
        const int candidate = startYear_ + static_cast<int>(i);
        if (candidate == year) continue;
        // Node first; among nearly equal nodes the nearer year (smaller carried phase error).
        const double score = CircularDistanceDeg(node, tableNodeLongitude_[i]) + 0.002 * std::abs(year - candidate);
        if (best < 0 || score < bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    if (best < 0) return {};
    const EquilibriumTerms t = TableTerms(constituent, best);
    const double hours = (YearStartSeconds(year) - YearStartSeconds(best)) / 3600.0;
    const double advance = std::fmod(constituents_[constituent].speedDeg * hours, 360.0);
    return {Wrap360(t.equilibriumDeg + advance), t.nodeFactor};
}

std::shared_ptr<const std::vector<EquilibriumTerms>> TideDatabase::YearTerms(int year) const {
    {
        std::lock_guard lock(cacheMutex_);
        auto it = yearCache_.find(year);
        if (it != yearCache_.end()) return it->second;
    }
    auto terms = std::make_shared<std::vector<EquilibriumTerms>>(constituents_.size());
    const YearAstronomy astronomy(year);
    for (std::size_t i = 0; i < constituents_.size(); ++i) {
        const int index = static_cast<int>(i);
        if (auto computed = ConstituentTable::Compute(constituents_[i].name, astronomy))
            (*terms)[i] = *computed;
        else if (HasTableYear(year))
            (*terms)[i] = TableTerms(index, year);
        else
            (*terms)[i] = AnalogueTerms(index, year);
    }
    std::lock_guard lock(cacheMutex_);
    return yearCache_.emplace(year, std::move(terms)).first->second;
}

}  // namespace tide
