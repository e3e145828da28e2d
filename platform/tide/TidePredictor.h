#pragma once
// Harmonic prediction for one station: the level (or stream) at a moment and the high
// and low waters (or strongest flood and ebb) of a period.
//
//   value(t) = Z0 + sum over constituents of f A cos(speed (t - year start) + (V0 + u) - kappa + speed z)
//
// with f and V0 + u of the year containing t (TideDatabase::YearTerms), A and kappa the
// station's constants and z its epochs' zone meridian (hours east). Subordinate tide
// stations take the high and low waters of their reference station with their time and
// level corrections, and levels between them on a half-cosine.
//
// A predictor keeps a cache of the current year's terms: use one predictor per thread.
#include <memory>
#include <vector>

#include "platform/tide/TideDatabase.h"

namespace tide {

constexpr double kMetresPerFoot = 0.3048;

struct TideEvent {
    double seconds = 0.0;  // UTC seconds since 1970
    double value = 0.0;    // metres (tide) or knots, positive flood (stream)
    bool high = false;     // high water / strongest flood; else low water / strongest ebb
};

class TidePredictor {
public:
    // The station must belong to the database.
    TidePredictor(std::shared_ptr<const TideDatabase> db, const TideStation& station);

    const TideStation& Station() const { return *station_; }

    // Level above chart datum in metres (tide) or the stream in knots, positive when
    // flooding (stream). NaN when the station cannot be predicted at that moment.
    double ValueAt(double seconds) const;

    // Extremes with fromSeconds <= time < toSeconds, in time order.
    std::vector<TideEvent> Extremes(double fromSeconds, double toSeconds) const;

private:
    struct Wave {
        double amplitude;  // f A, station units
        double speedRad;   // radians per second
        double phaseRad;   // at the year start
    };
    struct YearWaves {
        int year = 0;
        double start = 0.0;
        double end = 0.0;
        std::vector<Wave> waves;
    };
    const YearWaves& WavesFor(double seconds) const;
    double HarmonicSum(double seconds) const;
    double HarmonicSlope(double seconds) const;
    double ToOutput(double sum) const;
    std::vector<TideEvent> HarmonicExtremes(double fromSeconds, double toSeconds) const;
    std::vector<TideEvent> SubordinateExtremes(double fromSeconds, double toSeconds) const;

    std::shared_ptr<const TideDatabase> db_;
    const TideStation* station_;
    std::unique_ptr<TidePredictor> reference_;  // subordinate stations only
    mutable YearWaves cache_;
};

// Hours that, added to the station's local standard time, give GMT at that moment (the
// negative of the zone's standard UTC offset; from the station's time zone, else its
// epochs' meridian).
double StationTimeOffsetHours(const TideStation& station, double seconds);

}  // namespace tide
