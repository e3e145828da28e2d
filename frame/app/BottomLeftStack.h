#pragma once
// The windows that open at the main window's bottom-left corner stack upwards in the
// order they were opened: a later one stands on the earlier ones instead of covering
// their controls. Two stacks: the conning display, radar correction and replay; and the
// route table, the NAVTEX messages and the weather panel, which stand at the left edge
// of the chart above the bottom stacks; each of these stands on those shown before it.
// GUI thread only.
class QWidget;

// Moves `window`, just shown at the bottom-left, onto the other shown windows there; the
// report window it would cover stands on it.
void StackAtBottomLeft(QWidget* window);

// True for the route table, the NAVTEX window and the weather panel.
bool StandsOnBottomWindows(const QWidget* window);
// Stacks those three again after `window` (one of them) was shown, moved or grown: each
// is lifted onto the ones shown before it that lie under it.
void StackOnBottomWindows(QWidget* window);
