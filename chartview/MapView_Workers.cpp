// MapView: what the anti-grounding workers of the alarm subsystem read of the view.
#include "chartview/MapView.h"

std::vector<TMapViewDatabase> MapView::Databases() const { return DatabasesCopy(); }
