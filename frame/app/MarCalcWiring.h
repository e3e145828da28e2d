#pragma once
// Connects the maritime calculator to the main window (own ship, main chart view and
// the tool buttons). Call once both exist. GUI thread.
class QWidget;
class TMarCalc;

void InstallMarCalcHost(TMarCalc* calculator, QWidget* mainWindow);
