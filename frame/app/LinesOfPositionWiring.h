#pragma once
// Connects the calculator's lines of position to the main window: the chart tool's line
// points, the EP symbol, dead reckoning, the optical bearing devices and the
// once-a-second ageing. GUI thread.
class QWidget;
class TMarCalc;

void InstallLinesOfPosition(TMarCalc* calculator, QWidget* mainWindow);
// The 1 s supervision's share: ages the lines and enables the calculator's DR buttons.
void LinesOfPositionSecond();
