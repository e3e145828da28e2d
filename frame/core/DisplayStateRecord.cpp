#include "frame/core/DisplayStateRecord.h"

#include "frame/core/RecordFile.h"

#include <algorithm>
#include <cstring>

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
AT(objectColourBits, 14468);
AT(objectLabelDates, 14472);
AT(routeLanesDrawn, 14473);
AT(ais_hideHDG, 14475);
#undef AT

bool LoadDisplayStateRecord() {
    return LoadDisplayStateRecord(RecordFilePath(DisplayStateRecordFileName));
}

bool LoadDisplayStateRecord(const std::filesystem::path& file) {
    std::memset(&DisplayStateRecord, 0, sizeof DisplayStateRecord);
    const bool loaded = ReadRecordFile(file, &DisplayStateRecord, sizeof DisplayStateRecord,
                                       "<LoadDisplayStateRecord>");
    if (!loaded) DisplayStateRecord.ActiveDataFolderBit = 1;
    return loaded;
}

bool WriteDisplayStateRecord(const std::filesystem::path& file) {
    return WriteRecordFile(file, &DisplayStateRecord, sizeof DisplayStateRecord,
                           "<WriteDisplayStateRecord>");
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
