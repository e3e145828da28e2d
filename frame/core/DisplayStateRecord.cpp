#include "frame/core/DisplayStateRecord.h"

#include "frame/core/RecordFile.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

DisplayStateRecordData DisplayStateRecord{};

// The file layout: a moved field breaks dta42.res.
#define AT(field, offset) static_assert(offsetof(DisplayStateRecordData, field) == (offset), #field)
AT(pastTrackLon, 0);
AT(pastTrackLat, 5760);
AT(pastTrackDepth10, 11520);
AT(pastTrackWaterTemp100, 12960);
AT(DepthSaveMode, 14400);
AT(viewer3DLeft, 14404);
AT(viewer3DTop, 14406);
AT(viewer3DWidth, 14408);
AT(viewer3DHeight, 14410);
AT(Clip3DSource, 14412);
AT(Palette3D, 14414);
AT(DepthFrom3D, 14416);
AT(DepthFromPos3D, 14420);
AT(DepthTo3D, 14422);
AT(DepthToPos3D, 14426);
AT(ContoursShown3D, 14428);
AT(ContourInterval3D, 14430);
AT(ContourPos3D, 14432);
AT(ContourColour3D, 14434);
AT(Relief3D, 14438);
AT(MarkCells3D, 14439);
AT(Exaggeration3D, 14440);
AT(TideCorrection3D, 14442);
AT(DottedLineDepth3D, 14444);
AT(ActiveDataFolderBit, 14446);
AT(ShownDataFolderBits, 14450);
AT(trackColourBits, 14454);
AT(trackLabelNames, 14459);
AT(trackLabelDates, 14460);
AT(trackDialogSwitches, 14461);
AT(trackDialogColourState, 14464);
AT(pastTrackStyle, 14465);
AT(trackHighlightStyle, 14466);
AT(objectColourBits, 14468);
AT(objectLabelDates, 14472);
AT(routeLanesDrawn, 14473);
AT(ais_hideHDG, 14475);
#undef AT

namespace {

using Kind = RecordFieldRule::Kind;
template <typename T>
using Element = std::remove_all_extents_t<T>;

// Name, offset, element size and element count of a field, for the rules.
#define FIELD(f)                                                                                    \
#f, offsetof(DisplayStateRecordData, f), sizeof(Element <decltype(DisplayStateRecordData::f)>), \
        sizeof(DisplayStateRecordData::f) / sizeof(Element <decltype(DisplayStateRecordData::f)>)

RecordFieldRule Flag(const char* name, std::size_t offset, std::size_t size, std::size_t count) {
    return {name, Kind::Flag, offset, size, count};
}

RecordFieldRule Range(const char* name, std::size_t offset, std::size_t size, std::size_t count, double low,
                      double high) {
    return {name, Kind::Range, offset, size, count, 0, true, low, high};
}

RecordFieldRule OneOf(const char* name, std::size_t offset, std::size_t size, std::size_t count,
                      std::span<const std::int64_t> values) {
    return {name, Kind::OneOf, offset, size, count, 0, true, 0.0, 0.0, values};
}

RecordFieldRule Degrees(const char* name, std::size_t offset, std::size_t size, std::size_t count, double limit) {
    return {name, Kind::Real, offset, size, count, 0, true, -limit, limit};
}

// 0 is a record never set (all zero); the controls offer the others.
constexpr std::int64_t kContourIntervals[] = {0, 1, 2, 5, 10, 20, 50, 100, 200};  // metres
constexpr std::int64_t kDottedLineDepths[] = {0, 5, 10, 20};                      // metres
// None, or a single one of the folders A (bit 0) to F (bit 5).
constexpr std::int64_t kDataFolderBits[] = {0, 1, 2, 4, 8, 16, 32};

const std::vector<RecordFieldRule>& Rules() {
    static const std::vector<RecordFieldRule> rules = {
        Degrees(FIELD(pastTrackLon), 180.0),
        Degrees(FIELD(pastTrackLat), 90.0),
        Range(FIELD(DepthSaveMode), 0, 3),
        Range(FIELD(Clip3DSource), 0, 2),
        Range(FIELD(Palette3D), 0, 3),
        Flag(FIELD(ContoursShown3D)),
        OneOf(FIELD(ContourInterval3D), kContourIntervals),
        Range(FIELD(ContourPos3D), 0, 8),
        Range(FIELD(ContourColour3D), 0, 5),
        Flag(FIELD(Relief3D)),
        Flag(FIELD(MarkCells3D)),
        OneOf(FIELD(DottedLineDepth3D), kDottedLineDepths),
        OneOf(FIELD(ActiveDataFolderBit), kDataFolderBits),
        Range(FIELD(ShownDataFolderBits), 0, 63),
        Flag(FIELD(trackLabelNames)),
        Flag(FIELD(trackLabelDates)),
        Flag(FIELD(trackDialogSwitches)),
        Range(FIELD(pastTrackStyle), 0, 4),
        Range(FIELD(trackHighlightStyle), 0, 3),
        Flag(FIELD(objectLabelDates)),
        Flag(FIELD(routeLanesDrawn)),
        Flag(FIELD(ais_hideHDG)),
    };
    return rules;
}

#undef FIELD

}  // namespace

std::optional<std::string> DisplayStateRecordFault(const void* bytes, std::size_t size) {
    if (size < DisplayStateRecordSize) {
        return "holds " + std::to_string(size) + " of " + std::to_string(DisplayStateRecordSize) + " bytes";
    }
    return FirstBrokenRule(bytes, DisplayStateRecordSize, Rules());
}

bool LoadDisplayStateRecord(RecordLoad* outcome) {
    return LoadDisplayStateRecord(RecordFilePath(DisplayStateRecordFileName), outcome);
}

bool LoadDisplayStateRecord(const std::filesystem::path& file, RecordLoad* outcome) {
    std::memset(&DisplayStateRecord, 0, sizeof DisplayStateRecord);
    // The file is read into a copy: a damaged one must not leave its values in the record.
    DisplayStateRecordData image{};
    const RecordLoad result =
        ReadCheckedRecordFile(file, &image, sizeof image, "<LoadDisplayStateRecord>", DisplayStateRecordFault);
    if (result == RecordLoad::Loaded) DisplayStateRecord = image;
    if (result != RecordLoad::Loaded) DisplayStateRecord.ActiveDataFolderBit = 1;
    if (outcome != nullptr) *outcome = result;
    return result == RecordLoad::Loaded;
}

bool WriteDisplayStateRecord(const std::filesystem::path& file) {
    return WriteRecordFile(file, &DisplayStateRecord, sizeof DisplayStateRecord, "<WriteDisplayStateRecord>");
}

Viewer3DWindow LimitViewer3DWindow(Viewer3DWindow reported, int screenWidth, int screenHeight) {
    const int w = screenWidth;
    const int h = screenHeight;
    Viewer3DWindow r;
    r.left = std::min(std::max(reported.left, 0), w - 300);
    r.top = std::min(std::max(reported.top, 30), h - 230);
    r.width = std::min(std::max(reported.width, 300), w - r.left - 10);
    r.height = std::min(std::max(reported.height, 200), h - r.top - 10);
    if (w < r.left + r.width + 40) r.left = 0;
    if (h < r.top + r.height + 40) r.top = 0;
    return r;
}
