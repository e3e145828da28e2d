#pragma once
// The pictures of the drawing bars (symbol, symbol selection, line and route bar) in the
// colours of the scheme in use. A picture is drawn once as a master in the source colours
// below and kept on its button; each scheme replaces those colours by overlay codes 1 to
// 6 and 0 (the picture's ground), white stays transparent. GUI thread only.
#include <QColor>
#include <QImage>

class QToolButton;
class TForm1;

// The tool-image sets of the bars (set 1 is the main tool bar, 5 the route table).
constexpr int kSymbolBarPictures = 2;
constexpr int kLineBarPictures = 3;
constexpr int kRouteBarPictures = 4;
constexpr int kRouteTablePictures = 5;

// The source colour of a picture's ground.
QColor BarGroundColour();
// A colour button's master: a square in the source colour of its code (1..6).
QImage BarColourPicture(int code);
// Keeps `master` on the button and shows it in the scheme's colours.
void ShowBarPicture(QToolButton* button, const QImage& master);
// The button shows no picture, now or after a scheme change.
void ClearBarPicture(QToolButton* button);
// Shows every picture of a set's bars in the scheme in use, whether the bar is open or not.
void RecolourBarPictures(TForm1& form, int set);
