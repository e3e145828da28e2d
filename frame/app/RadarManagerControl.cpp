#include "frame/app/RadarManagerControl.h"

#include "sensors/RadarManager3.h"

void RadarManagerControl::EnableDisplay(bool on) { manager_.EnableDisplay(on); }

void RadarManagerControl::Start(IChartViewForDisplay* view, const std::string& address, int radarNumber,
                                const std::string& port) {
    if (view == nullptr || !mainView_) return;
    manager_.Start(mainView_(), address, radarNumber, port);
}

void RadarManagerControl::Stop() { manager_.Stop(); }

void RadarManagerControl::SetHighlight(bool on) { manager_.SetHighlight(on); }

void RadarManagerControl::SetMultiColour(bool on) { manager_.SetMultiColour(on); }

void RadarManagerControl::SetTransparency(double transparency) {
    manager_.SetTransparency(static_cast<float>(transparency));
}
