#pragma once
// The object inspector window "Chart Object Inspector": the chart objects found at a
// picked place with their attributes. Other windows fill it (ShowPickedObjects) and show
// it; the window places itself at the main window's bottom-left corner, takes the chart
// manager's fonts, shows the selected object's position in its caption and makes the
// selected object the main chart view's selection. It reaches the main view and the main
// window only through ChartWindowHost(). GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include <QDialog>

#include "chartdata/MapManager.h"
#include "platform/widgets/ObjectInspector.h"

class MapView;
class QKeyEvent;

// Set by the alarm list and the anti-grounding alerts list when they have filled the
// inspector and shown it; the main window's display tick then selects the inspector's
// first object (a direct call on the widget) and clears it. While it is set, a selection
// in the inspector leaves the main chart view's selection alone. GUI thread only.
extern bool InspectorClickPending;

class TKV93Inspector : public QDialog, public IAppearanceControl {
    Q_OBJECT

public:
    explicit TKV93Inspector(QWidget* parent = nullptr);

    // Fills the inspector with the objects of a pick: the goGUID records of
    // MapView::PickObjects back to back (20 bytes each), looked up in `view`'s chart
    // databases. Records whose dataset or object is not found, and an incomplete record
    // at the end, are skipped. Returns the number of objects listed.
    int ShowPickedObjects(const MapView& view, const std::vector<std::uint8_t>& picked);

    // Takes the chart manager's fonts: object list, attribute table, table header.
    bool SetFonts(const QFont& first, const QFont& second, const QFont& third) override;

    // Placement, fonts and floating panels when shown; clears the view's selection and
    // asks for an overlay redraw when hidden.
    void FormShow();
    void FormHide();
    // Escape hides the window; every other key goes to the main window.
    void FormKeyDown(QKeyEvent* event);
    // The navigator selected an object (identity: its reference text).
    void XObjectInspector1SelectObject(const std::string& identity);

    // Makes the window at least as wide as the inspector's names and values need, up to
    // the chart's width.
    void FitToContents();

    // The inspector control, aligned to the window's client area.
    widgets::ObjectInspector* XObjectInspector1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The inspector rows of the picked objects (as ShowPickedObjects lists them).
std::vector<widgets::InspectedObject> InspectedPickedObjects(const MapView& view,
                                                             const std::vector<std::uint8_t>& picked);

// An attribute value (as the chart store keeps it: enumerations as their number, lists
// as numbers separated by commas) in words: enumerated values and the items of lists by
// the names the chart's attribute tables give them ("red, white"); a number without a
// name, and every other kind of value, as it stands.
std::string DecodedAttributeValue(std::uint16_t attributeCode, const std::string& value);

// The caption for a selected object at a position (degrees) of a kind (0 extent centre,
// 1 point, 2 line, 3 area): "Selected object at  " or "Selected object center at  "
// (no prefix for another kind), then the latitude, three blanks and the longitude.
std::string InspectorCaption(double latitude, double longitude, int kind);
