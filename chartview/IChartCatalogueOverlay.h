#pragma once
// What the chart view needs of the chart-boundary overlay (view object kind 15), which
// lives in chart maintenance: frame/app installs the factory at start-up, tests a fake.
// The view creates the overlay on the first request for kind 15, keeps it until it is
// uninitialised, and draws it after the chart on its background drawing thread.
#include <QColor>
#include <QPainter>
#include <QRect>
#include <functional>
#include <memory>

#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/Projection.h"
#include "platform/win/ResultCodes.h"

class IChartCatalogueOverlay : public chartengine::EngineObject {
public:
    // Called on the view's drawing thread with the pass's painter and transform; `scene`
    // is the picture rectangle in window pixels. `boundary` outlines the datasets,
    // `label` writes their names; `second` is handed over for the overlay's own use.
    // Must not block on the GUI thread: a load replaces the drawn list between frames.
    virtual HRESULT Draw(QPainter& painter, const chartengine::ViewTransform& view, const QRect& scene, QRgb boundary,
                         QRgb second, QRgb label) = 0;
};

using ChartCatalogueOverlayFactory = std::function<std::shared_ptr<IChartCatalogueOverlay>()>;
// Installed once by frame/app (and by tests); an empty factory leaves views without one.
void SetChartCatalogueOverlayFactory(ChartCatalogueOverlayFactory factory);
std::shared_ptr<IChartCatalogueOverlay> MakeChartCatalogueOverlay();

// Colour-index entries of the view's colour table used for the overlay.
constexpr int kCatalogueBoundaryColourIndex = 53;
constexpr int kCatalogueLabelColourIndex = 2;
