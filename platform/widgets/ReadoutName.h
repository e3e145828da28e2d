#pragma once
// A readout's name and unit, shown small at the readout's left edge inside the readout
// label itself, the value right-aligned beside it. The name is a child label marked by the
// property kReadoutNameProperty, so that a language switch or a font change can fit every
// name again with FitReadoutNames. GUI thread only.
#include <QString>

class QLabel;
class QWidget;

inline constexpr const char* kReadoutNameProperty = "readoutName";

// Creates (or finds) the name label `objectName` inside `readout` and fits it.
QLabel* NameReadout(QLabel* readout, const char* objectName, const QString& text);
// Sizes one name to its text in a face 0.8 of the readout's and moves the value right of it.
void FitReadoutName(QLabel* name);
// Fits every readout name below `root`.
void FitReadoutNames(QWidget* root);
