/*
 * Describes two keyed files to the record store: layout, indexes and, for stations, the write
 * policy; nothing is opened here.
 */
#include "sensors/AisFiles.h"

#include "sensors/AisInput.h"

AisFileLinks AisFiles;

ctree::FileSetDefinition AisStationFileSet(const std::string& path) {
    using ctree::SegmentMode;
    ctree::FileSetDefinition set;
    set.path = path;
    set.dataFile = kAisStationDataFile;
    set.recordLength = sizeof(AisStaticRecord);
    // Offsets count from the start of the packed AisStaticRecord and must move with it. The
    // closing flag admits duplicates; MMSI alone refuses them.
    set.indexes = {
        {kAisNameIndex, {{18, 12, SegmentMode::UpperText}}, true},
        {kAisMmsiIndex, {{2, 4, SegmentMode::SignedNumber}}, false},
        {kAisImoIndex, {{6, 4, SegmentMode::SignedNumber}}, true},
        {kAisCallSignIndex, {{10, 8, SegmentMode::UpperText}}, true},
    };
    // Written whenever a vessel's static data arrive: a power failure may lose the last
    // few, which the vessels send again.
    set.syncEachWrite = false;
    return set;
}

ctree::FileSetDefinition InfoFileSet(const std::string& path) {
    using ctree::SegmentMode;
    ctree::FileSetDefinition set;
    set.path = path;
    set.dataFile = kInfoDataFile;
    set.variableLength = true;
    set.recordLength = kInfoFixedPart;
    // Both segments end at byte 8, inside the fixed part. StoreTextMessage needs this index
    // unique.
    set.indexes = {{kInfoIndex, {{2, 4, SegmentMode::SignedNumber}, {6, 2, SegmentMode::SignedNumber}}, false}};
    return set;
}
