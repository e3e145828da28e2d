// The Chart page: presentation, display category, the chart layer list and the symbol
// size; the display settings of the main view and the mini map built from them.
#include "frame/app/TForm1.h"

#include "frame/app/MainLoop.h"
#include "frame/core/SettingsRecord.h"

void TForm1::BuildChartPage() {}
void TForm1::ApplyChartPageStartValues() {}
void TForm1::DisplaySettingsSupervision() {
    if (DisplaySettingsDelay > 0) --DisplaySettingsDelay;
    if (DisplaySettingsChanged) DisplaySettingsChanged = false;
}
void TForm1::EnableChartLayerItems() {}
void TForm1::ApplyChartDisplaySettings() {}
void TForm1::ApplyMiniMapDisplaySettings() {}
void TForm1::btnSupDataClick() {}
void TForm1::ApplyChartPageViewValues() {
    if (SettingsRecord.SymbolSizeFactor < 5 || SettingsRecord.SymbolSizeFactor > 15) {
        SettingsRecord.SymbolSizeFactor = 10;
    }
}
