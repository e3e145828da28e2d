/*
 * Defines the program's fixed navigation tables and the routines that set and clear the text a
 * slot owns. A slot's text is a single heap array or null, replaced and released only with array
 * delete here.
 */
#include "frame/core/GlobalTables.h"

#include <cstring>

// Defined in one translation unit, so they are built in this order at program load and
// released in the reverse order at program end.
OwnShipStateRecord OwnShipState{};
PositionPair LookAheadPolygon[5]{};
SurveyReferenceRecord SurveyReference{};
double LineSetTables[2][LineSetTableSize]{};
PositionPair PositionScratch[2]{};
PositionPair BearingToolPositions[3]{};
PositionPair ToolPositions[3]{};
PositionPair LopPoints[2 * LopCount]{};
PositionPair LopCompanionPoints[2 * LopCount]{};
PositionPair EditedObjectPoints[EditedObjectPointCount]{};
AreaRectangle AreaRectangles[2];
std::string LanguageTexts[LanguageTextCount];
std::string LopTexts[LopCount];
R_typ PrimaryRoute{};
R_typ SecondaryRoute{};
R_typ* CurrentRoute = &PrimaryRoute;
Arpa_typ TargetTable[TargetTableSize]{};

// The copy is complete before the old array is released, so text may be a view of this slot's own
// characters. Empty text is stored as null.
void SlotText::Assign(std::string_view text) {
    char* copy = nullptr;
    if (!text.empty()) {
        copy = new char[text.size() + 1];
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    delete[] Data();
    SetData(copy);
}

void SlotText::Clear() {
    delete[] Data();
    SetData(nullptr);
}

void WP_typ::Clear() {
    lon = lat = 0;
    screenX = screenY = 0;
    turnStartLon = turnStartLat = 0;
    turnEndLon = turnEndLat = 0;
    arcCentreLon = arcCentreLat = 0;
    text.Clear();
}
