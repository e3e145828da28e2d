/*
 * Gives the buttons of the drawing bars their icons in the current overlay colours. ShowBarPicture
 * stores the master on the button as a Qt property and builds the icon from a recoloured copy;
 * RecolourBarPictures later finds the stored masters and sends them through ShowBarPicture again.
 * Each pass starts from the unchanged master, so repeated scheme changes do not add up.
 */
#include "frame/app/BarPictures.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <QVariant>

#include "chartdisplay/OverlayColors.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/TForm1.h"

namespace {

// Replaced in this order by overlay codes 1 to 6 and 0.
const QColor kBarSourceColours[7] = {{255, 0, 0},   {0, 0, 255}, {0, 255, 0},  {255, 255, 0},
                                     {255, 0, 255}, {0, 0, 0},   {0, 255, 255}};
constexpr const char* kMasterProperty = "barMaster";

}  // namespace

QColor BarGroundColour() { return kBarSourceColours[6]; }

// Code n takes entry n - 1, so 2 gives blue; codes out of range are clamped, 0 to red and 9 to
// black.
QImage BarColourPicture(int code) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(kBarSourceColours[std::clamp(code, 1, 6) - 1]);
    return image;
}

void ShowBarPicture(QToolButton* button, const QImage& master) {
    if (button == nullptr) return;
    button->setProperty(kMasterProperty, master);
    // Source and target correspond by position, so both lists must keep the same order, code 0
    // last.
    const std::vector<QColor> source(std::begin(kBarSourceColours), std::end(kBarSourceColours));
    const std::vector<QColor> target = {OverlayColour(1), OverlayColour(2), OverlayColour(3), OverlayColour(4),
                                        OverlayColour(5), OverlayColour(6), OverlayColour(0)};
    // The loop reads rows as QRgb and writes alpha, which needs this 32-bit format.
    QImage shown = RecolourImage(master, source, target).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shown.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) line[x] = qRgba(255, 255, 255, 0);
        }
    }
    button->setIcon(QIcon(QPixmap::fromImage(shown)));
}

// An invalid variant removes the dynamic property, so RecolourBarPictures passes the button over.
void ClearBarPicture(QToolButton* button) {
    if (button == nullptr) return;
    button->setProperty(kMasterProperty, QVariant());
    button->setIcon(QIcon());
}

// Other set numbers, such as 5, leave the list empty and change nothing.
void RecolourBarPictures(TForm1& form, int set) {
    std::vector<QWidget*> bars;
    if (set == kSymbolBarPictures) bars = {form.SymbBar, form.SymbSelection};
    if (set == kLineBarPictures) bars = {form.LineBar};
    if (set == kRouteBarPictures) bars = {form.RouteBar};
    for (QWidget* bar : bars) {
        if (bar == nullptr) continue;
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            const QVariant master = button->property(kMasterProperty);
            if (master.isValid()) ShowBarPicture(button, master.value<QImage>());
        }
    }
}
