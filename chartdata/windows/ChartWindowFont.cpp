#include "chartdata/windows/ChartWindowFont.h"

#include <QFontInfo>

QFont ChartWindowFont(int pixelSize, int fallbackPixelSize) {
    QFont font(QStringLiteral("Haettenschweiler"));
    font.setPixelSize(pixelSize);
    return FittedFont(font, fallbackPixelSize);
}

QFont FittedFont(const QFont& design, int fallbackPixelSize) {
    if (QFontInfo(design).exactMatch()) return design;
    QFont fallback;
    fallback.setPixelSize(fallbackPixelSize);
    fallback.setWeight(design.weight());
    return fallback;
}
