/*
 * Feeds the shared day diagram with tide heights in metres; curve and mouse both read them through
 * CurveValueAt, so a failed prediction ends a redraw and holds back the mouse signal.
 */
#include "platform/widgets/TidalDiagram.h"

#include "platform/widgets/DiagramPainting.h"

TidalDiagram::TidalDiagram(QWidget* parent) : TideDiagram(tide::StationKind::Tide, 10, parent) {
    setObjectName(QStringLiteral("TidalDiagram"));
}

bool TidalDiagram::CurveValueAt(double utc, double& value) const { return SUCCEEDED(Heights().HeightAt(utc, value)); }

bool TidalDiagram::ReportMouse(double utc, double hours) {
    double metres = 0.0;
    if (!CurveValueAt(utc, metres)) return false;
    emit MouseAction(metres, hours);
    return true;
}

void TidalDiagram::Decorate(DiagramContent& content, DiagramColours&) const { content.unit = "m"; }
