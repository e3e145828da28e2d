#pragma once
// The windows that open at the main window's bottom-left corner (conning display, radar
// correction, replay) stack upwards in the order they were opened: a later one stands on
// the earlier ones instead of covering their controls. GUI thread only.
class QWidget;

// Moves `window`, just shown at the bottom-left, onto the other shown windows there.
void StackAtBottomLeft(QWidget* window);
