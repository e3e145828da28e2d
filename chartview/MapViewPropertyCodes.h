#pragma once
// Numbers of the view's drawing properties (SetProperty, GetProperty) that the view
// itself sets or reads. The display-settings record sets the others by the tables of
// chartdata/TMapViewInitialValues.h; the engine reads them in DrawProperties::Set.
#include <cstdint>

namespace drawprop {
inline constexpr std::int32_t kSafetyDepth = 7;        // metres; the legend reports it
inline constexpr std::int32_t kDisplayDateLocal = 13;  // OLE date, local time
inline constexpr std::int32_t kShowText = 15;          // names and light descriptions
inline constexpr std::int32_t kDepthUnits = 34;        // 0 metres, 1 feet, 2 fathoms
inline constexpr std::int32_t kDatasetHighlight = 49;  // non-zero: the active dataset is always shown
inline constexpr std::int32_t kDisplayDateUtc = 63;    // OLE date, UTC
inline constexpr std::int32_t kPaletteMode = 85;       // engine palette mode: 0, 3 or 4
inline constexpr std::int32_t kPictureWidth = 90;      // width of the front picture (pixels)
inline constexpr std::int32_t kPictureHeight = 91;     // height of the front picture (pixels)
// Record values the engine does not draw by; every pass sends them as 0.
inline constexpr std::int32_t kRecordValue12 = 12;
inline constexpr std::int32_t kRecordValue27 = 27;
inline constexpr std::int32_t kRecordValue31 = 31;
}  // namespace drawprop
