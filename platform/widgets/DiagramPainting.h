#pragma once
// Drawing shared by the tidal and the stream diagram: one day's curve over 24 hours in
// a plotting area with hour and value grid, the moment shown and the mouse position.
#include <span>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

#include "platform/widgets/TideDiagram.h"

struct DiagramColours {
    QColor background;
    QColor plot;
    QColor grid;
    QColor text;
    QColor curve;
    QColor marker;
    // Below the zero line (the ebb of a signed stream curve); invalid: the curve colour.
    QColor curveBelow;
};

// The colours of an appearance, or the desktop's when none was applied.
DiagramColours ColoursOf(const DiagramAppearance& appearance, bool applied, const QWidget& widget, int curveEntry);

// The plotting area of a diagram widget of that size (room for the value and hour labels).
QRect DiagramPlotRect(const QSize& size);

// x of a time of day in the plot, and back (negative outside).
int DiagramXOfHours(const QRect& plot, double hours);
double DiagramHoursOfX(const QRect& plot, int x);

struct DiagramContent {
    std::span<const DiagramSample> samples;
    std::span<const DiagramExtreme> extremes;  // labelled with their time and value
    double markerHours = -1.0;                 // the moment shown; negative: none
    int mouseX = -1;                           // a vertical cursor; negative: none
    const char* unit = "m";                    // after the value labels
    bool zeroLine = false;                     // signed values: the zero line is drawn
    QString emptyText;                         // shown when there are no samples
};

void PaintDiagram(QPainter& painter, const QRect& whole, const DiagramContent& content, const DiagramColours& colours);
