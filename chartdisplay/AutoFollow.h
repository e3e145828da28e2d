#pragma once
// Auto-follow of the own ship on the main chart, and keeping floating dialogs inside
// the chart area. GUI thread only.
#include <cstdint>

#include <QRect>

#include "chartdisplay/ChartViewForDisplay.h"
#include "frame/core/PlaneGeometry.h"

class QWidget;

// What AutoFollowOwnShip reads; the frame fills it from its fields and OwnShipState.
struct AutoFollowInputs {
    IntPoint ownShipPixel;    // OwnShipPixel
    IntPoint centre;          // paint box centre pixel
    int width = 0;            // client width (pixels)
    int height = 0;           // client height (pixels)
    float cog1 = 0.0f;        // degrees
    float sog1 = 0.0f;        // knots
    float courseUsed = 0.0f;  // degrees
    int scaleStep = 0;
    float chartRotation = 0.0f;           // degrees
    int boatOff = 0;                      // track bar "To show further ahead", 0..10
    int boatSens = 0;                     // track bar "How frequent to change chart display", 0..10
    int dispModeEntry = 0;                // chart orientation box entry
    bool autoDown = false;                // Auto button
    bool radarSlaved = false;             // orientation on a radar-slaved entry (3 or 4)
    char radarRotationLetter = 'N';       // 'N' north-up, 'C' course-up, 'H' head-up
    float radarCourseUpReference = 0.0f;  // degrees
};

// Fields of the main window that auto-follow keeps.
struct AutoFollowState {
    std::int32_t margin = 1;         // AutoFollowMargin, pixels, at least 1
    bool viewChangePending = false;  // a move waits for its chart picture
    float requestedRotation = 0.0f;  // degrees
    bool manualMoveReset = false;    // set when a move centred the view (ManualMoveTicks = 0)
};

// The display tick's force flag: orientation entry 2, or a radar-slaved head-up entry.
bool AutoFollowForce(int dispModeEntry, char radarRotationLetter);

// True when it asked the view to move (the caller then waits for the new picture).
bool AutoFollowOwnShip(IChartViewForDisplay& view, const AutoFollowInputs& in, AutoFollowState& state, bool force);

// True when the ship is less than `margin` pixels behind the centre along its course
// on the screen (rotation: chart rotation, degrees).
bool IsOwnShipOutsideLookAhead(float rotation, float cog1, const IntPoint& ownShipPixel, const IntPoint& centre,
                               std::int32_t margin);

// New geometry of a floating dialog so that it stays below the chart panel's top and
// left of the side panel. mainPanelVisible false: only the top is corrected.
QRect KeepRectInChartArea(const QRect& form, int mapPanelTop, int mainPanelLeft, bool mainPanelVisible);
// Applies KeepRectInChartArea to a shown form (nothing for a hidden one).
void KeepDialogInChartArea(QWidget* form, const QWidget* mapPanel, const QWidget* mainPanel);
