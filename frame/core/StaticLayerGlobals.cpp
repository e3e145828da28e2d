#include "frame/core/StaticLayerGlobals.h"

BearingLine BearingLines[kBearingLineCount];
EnginePosition WeatherPoint{0, 0};
bool ChartNoticeShown = false;
int ChartNoticeMode = 0;
bool NavtexOnChart = true;

void ResetStaticLayerGlobals() {
    for (BearingLine& line : BearingLines) line = BearingLine{};
    WeatherPoint = EnginePosition{0, 0};
    ChartNoticeShown = false;
    ChartNoticeMode = 0;
    NavtexOnChart = true;
}
