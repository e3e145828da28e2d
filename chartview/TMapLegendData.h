#pragma once
// One chart dataset in view as the chart legend window shows it.
#include <cstdint>
#include <string>

#include "platform/chartengine/ChartModel.h"

struct TMapLegendData {
    std::string datasetName;  // "Dataset"
    std::string producer;     // "Producer"
    std::string quality;      // "Quality": the legend's text or a zone-of-confidence text
    bool official = false;    // "Rating"
    std::int32_t compilationScale = 0;
    std::int32_t agencyCode = 0;  // the producing agency's code; 0 unknown
    std::string depthUnits;
    std::string heightUnits;
    std::string soundingDatum;
    double magneticVariation = 0.0;
    std::string projection;
    std::string verticalDatum;
    std::string horizontalDatum;
    // The datums' codes (vertical datums for sounding and vertical, horizontal datums); 0
    // when not given. The legend words the datums by them in the language in use.
    std::int32_t soundingDatumCode = 0;
    std::int32_t verticalDatumCode = 0;
    std::int32_t horizontalDatumCode = 0;
    double editionDate = 0.0;  // OLE date (days since 1899-12-30); 0 when unknown
    std::int32_t editionNumber = 0;
    double updateDate = 0.0;  // OLE date; 0 when unknown
    std::int32_t updateNumber = 0;
    double safetyDepth = -1.0;    // metres; -1.0 when not available
    double safetyContour = -1.0;  // metres; -1.0 when not available
    std::int32_t recordValue20 = 0;
    std::int32_t recordValue572 = 0;
    bool atPosition = false;                // the dataset drawn at the given position
    chartengine::Guid coverageReference{};  // of the dataset's first coverage object; zero when none
    std::int32_t recordValue52 = 0;
    chartengine::Guid dataset{};  // the dataset itself, which the legend makes the view's selection
};

// The longest quality text the view words itself (the centre in a zone of confidence U);
// the legend's value column is wide enough to show it whole.
inline constexpr const char* kLongestLegendQuality = "Map centered in zone of confidence U (data not assessed)";

// OLE date of a "YYYYMMDD" text; 0 when it is no date.
double OleDateFromText(const std::string& yyyymmdd);
