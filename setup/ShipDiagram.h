#pragma once
// The ship diagram of the ship data page: the six sensor markers on the 58 x 145
// ship picture (bow at the top, centre line at x = 29). GUI thread.
#include <array>
#include <optional>

#include <QImage>
#include <QPoint>

#include "frame/core/SettingsRecord.h"

namespace setup {

constexpr int kShipPictureWidth = 58;
constexpr int kShipPictureHeight = 145;
constexpr int kShipCentreX = 29;

// Conning position, position sensor 1, position sensor 2, depth transducer, radar 1, radar 2.
enum ShipMarker { kConnMarker, kGps1Marker, kGps2Marker, kDepthMarker, kRadar1Marker, kRadar2Marker, kMarkerCount };

// The markers' pixel positions for the record: y = distance from the bow x 145 / length,
// x = offset to starboard x 58 / beam + 29 (integer, truncating toward zero); the depth
// transducer always at x = 29. nullopt when the length or the beam is 0 or less: there
// is no scale, and nothing is drawn.
std::optional<std::array<QPoint, kMarkerCount>> MarkerPositions(const SettingsRecordData& record);

// The ship picture with its markers: the plain outline is kept, the markers of the
// previous drawing are erased by restoring their backgrounds, the new ones saved and
// drawn in the fixed order. Holds the picture and the six backgrounds.
class ShipDiagram {
public:
    ShipDiagram();
    // Redraws for the record; with no scale (length or beam 0) the markers are erased
    // and none drawn.
    void Draw(const SettingsRecordData& record);
    const QImage& Picture() const { return picture_; }
    const std::array<QPoint, kMarkerCount>& Positions() const { return positions_; }
    bool MarkersShown() const { return shown_; }
    // The plain ship picture without markers (our own outline drawing).
    static QImage PlainShip();

private:
    QImage picture_;
    std::array<QImage, kMarkerCount> backgrounds_;
    std::array<QPoint, kMarkerCount> positions_;
    bool shown_ = false;
};

}  // namespace setup
