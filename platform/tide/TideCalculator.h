#pragma once
// The two tide calculators that the chart manager creates and the tide window borrows:
// TidalHLWCalculator (heights, high and low waters) and StreamCalculator (tidal streams).
// Both are set to a station and a moment first ("compute for year, month, day, hours")
// and then answer for that moment. GUI thread, or one thread per calculator.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/tide/TideDatabase.h"
#include "platform/tide/TidePredictor.h"
#include "platform/win/ResultCodes.h"

namespace tide {

// Station and moment handling shared by both calculators.
class TideCalculatorBase {
public:
    explicit TideCalculatorBase(std::shared_ptr<const TideDatabase> db);
    virtual ~TideCalculatorBase() = default;

    // Option 1: the moment given to SetDateTime is GMT (true, the default) or the
    // station's local standard time (false).
    void SetInputTimeGmt(bool gmt);
    // Option 2: times in answers are GMT (true, the default) or station local time (false).
    void SetOutputTimeGmt(bool gmt) { outputGmt_ = gmt; }
    bool InputTimeGmt() const { return inputGmt_; }
    bool OutputTimeGmt() const { return outputGmt_; }

    // The station, one of the database's. E_POINTER for none; E_INVALIDARG for a station
    // of another database or of the wrong kind (tide / stream).
    HRESULT SetStation(const TideStation* station);
    const TideStation* Station() const { return station_; }

    // The moment (month 1..12, day valid for the month, hours 0..24) in the input time
    // base. E_INVALIDARG for an impossible date or time (the moment is kept).
    HRESULT SetDateTime(int year, int month, int day, double hours);
    // The moment set, UTC seconds; NaN before SetDateTime.
    double Moment() const { return momentUtc_; }

    // Hours that, added to the station's local standard time, give GMT (0 without station).
    double StationTimeOffsetHours() const;

protected:
    virtual StationKind Kind() const = 0;
    bool Ready() const;  // station and moment set
    const TidePredictor& Predictor() const { return *predictor_; }
    // UTC seconds shown in the output time base.
    double ToOutputTime(double utcSeconds) const;

    std::shared_ptr<const TideDatabase> db_;
    const TideStation* station_ = nullptr;
    std::unique_ptr<TidePredictor> predictor_;
    bool inputGmt_ = true;
    bool outputGmt_ = true;
    int year_ = 0;
    int month_ = 0;
    int day_ = 0;
    double hours_ = 0.0;
    bool dateSet_ = false;
    double momentUtc_;

    void UpdateMoment();
};

// One high or low water, its date and time in the calculator's output time base.
struct HighLowWater {
    int year = 0;
    int month = 0;
    int day = 0;
    double hours = 0.0;         // time of day
    double heightMetres = 0.0;  // above chart datum
    bool high = false;
};

// What HighLowWaters wrote.
struct HighLowWaterList {
    std::size_t written = 0;  // entries written (never more than the caller's room)
    std::size_t found = 0;    // entries of the day; more than written when the room was short
    std::int32_t highs = 0;   // high waters among the written entries
    std::int32_t lows = 0;    // low waters among the written entries
};

class TidalHLWCalculator : public TideCalculatorBase {
public:
    using TideCalculatorBase::TideCalculatorBase;

    // Height at the moment set. OLE_E_BLANK without station or moment, E_FAIL when the
    // station cannot be predicted then.
    HRESULT CurrentHeight(double& metres) const;
    // Height at any moment (UTC seconds), as the tidal diagram draws it.
    HRESULT HeightAt(double utcSeconds, double& metres) const;

    // The high and low waters of the day of the moment set (its 24 hours in the input
    // time base), in time order. Writes at most out.size() entries: S_OK when all fitted,
    // S_FALSE when `found` says how many the day has. OLE_E_BLANK without station or
    // moment.
    HRESULT HighLowWaters(std::span<HighLowWater> out, HighLowWaterList& list) const;

    // The calculator's two values for the station: the numbers of high and low waters of
    // the day of the moment set.
    HRESULT DayCounts(std::int32_t& highs, std::int32_t& lows) const;

protected:
    StationKind Kind() const override { return StationKind::Tide; }
};

// The stream at a moment; type 0 ebb, 1 flood, 255 none (slack or no prediction).
struct StreamValue {
    double speedKnots = 0.0;
    std::optional<double> directionDeg;  // the station's flood or ebb direction when it has one
    std::uint8_t type = 255;
};

class StreamCalculator : public TideCalculatorBase {
public:
    using TideCalculatorBase::TideCalculatorBase;

    // Stream at the moment set. OLE_E_BLANK without station or moment, E_FAIL when the
    // station cannot be predicted then.
    HRESULT CurrentStream(StreamValue& value) const;
    HRESULT StreamAt(double utcSeconds, StreamValue& value) const;

protected:
    StationKind Kind() const override { return StationKind::Stream; }
};

}  // namespace tide
