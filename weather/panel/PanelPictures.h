// Pictures of the weather panel's buttons: drawn in the button's own text colour, so that
// they follow the colour scheme (dark faces at dusk and night) as a glyph of the button's
// font would, with a dimmed copy for a disabled button.
#pragma once

#include <QSize>
#include <functional>

class QAbstractButton;
class QColor;
class QPainter;

namespace weatherpictures {

// Draws one picture of `size` pixels in the given colour.
using Painter = std::function<void(QPainter& painter, const QColor& colour)>;

// Gives the button a picture drawn by `paint` in its button-text colour (normal) and its
// disabled button-text colour (disabled), drawn again whenever the button's palette changes.
void SetPaintedIcon(QAbstractButton* button, QSize size, Painter paint);

// The time-step arrows (28 x 20): one or two heads pointing right or left.
Painter StepArrow(bool right, bool doubled);

// The easy layer buttons' pictures (24 x 24), one per parameter group.
enum class EasyPicture { Pressure, Wind, Alarms, Cyclones, Waves, Temperature, Clouds, RainSnow };
Painter Easy(EasyPicture which);

}  // namespace weatherpictures
