#pragma once
// Where the program's questions and notices come up. GUI thread only.
class QWidget;

// Puts a shown question or notice where every box comes up: the middle of its top edge on
// the message position, the middle of the screen. Call it once the window is shown (its
// frame has its final size only then).
void PutAtMessagePosition(QWidget& box);
