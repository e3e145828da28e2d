// The static overlay layer: what the main window draws over each chart picture once per
// picture rather than once per frame, in its drawing order; each later item covers the
// earlier ones.
#include <QPainter>

#include "frame/app/TForm1.h"

bool TForm1::StaticLayerNeeded() const {
    if (chart_ && chart_->HasDangerHighlights(ChartViewId::Main)) return true;
    // ---- static layer needed: lights ----
    // ---- end of static layer needed: lights ----
    // ---- static layer needed: past track and trails ----
    // ---- end of static layer needed: past track and trails ----
    // ---- static layer needed: search patterns and graticule ----
    // ---- end of static layer needed: search patterns and graticule ----
    return false;
}

void TForm1::DrawStaticLayer(QPainter& painter) {
    if (chart_) chart_->DrawDangerHighlights(ChartViewId::Main, painter, MapBox->rect());
    // ---- static layer: lights ----
    // ---- end of static layer: lights ----
    // ---- static layer: past track and trails ----
    // ---- end of static layer: past track and trails ----
    // ---- static layer: search patterns and graticule ----
    // ---- end of static layer: search patterns and graticule ----
}
