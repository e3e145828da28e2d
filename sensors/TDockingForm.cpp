/*
 * Shows the own ship's heading, rate of turn, speeds and wind in a borderless window that stays on
 * top, cut to the outline of a picture in the skin archive. The constructor makes the child
 * widgets first and then reads the outline and the wind arrow pictures; showEvent reads them again
 * if they were not there yet, and loads the skin. Update copies OwnShipState into the widgets and
 * does nothing while the window is hidden. A change of colour scheme is found by comparing the
 * station's scheme with the one last loaded, both in Update and on repaint. The rest of the
 * program is reached through DockingWindowHooks, and presses on the skin go to the drag helper
 * that moves the window.
 */
#include "sensors/TDockingForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "frame/core/SkinArchive.h"
#include "platform/widgets/AngularGauge.h"
#include "platform/widgets/LedArrow.h"
#include "platform/widgets/ValueDisplay.h"
#include "platform/widgets/WindArrow.h"
#include "platform/win/ProgramFolder.h"
#include "sensors/ConningLayout.h"
#include "sensors/OwnShipState.h"

// Each hook is tested before it is called here, so one left unset means a default value or a
// skipped step.
DockingWindowLinks DockingWindowHooks;

namespace cl = conning_layout;

namespace {

// The region picture's transparent colour and how far a pixel may differ from it in each
// channel and still count as transparent.
constexpr QRgb kRegionTransparent = qRgb(255, 255, 255);
constexpr int kRegionTolerance = 10;

QRect Box(const ConningBox& b) { return QRect(b.x, b.y, b.w, b.h); }

ValueDisplay* MakeReadout(QWidget* parent, const char* name, const ConningBox& box, int decimals, const QString& unit) {
    auto* d = new ValueDisplay(parent);
    d->setObjectName(QString::fromUtf8(name));
    d->setGeometry(Box(box));
    d->SetDecimals(decimals);
    d->SetUnit(unit);
    // Clicks fall through to the skin, which drags the window.
    d->setAttribute(Qt::WA_TransparentForMouseEvents);
    return d;
}

LedArrow* MakeArrow(QWidget* parent, const char* name, const ConningBox& box, LedArrow::Direction direction) {
    auto* a = new LedArrow(direction, parent);
    a->setObjectName(QString::fromUtf8(name));
    a->setGeometry(Box(box));
    a->setAttribute(Qt::WA_TransparentForMouseEvents);
    return a;
}

// Leaves the label open to the mouse, unlike the two makers above, because iLabel2 takes clicks.
// Callers set the pass-through attribute on the other labels themselves.
QLabel* MakeLabel(QWidget* parent, const char* name, const ConningBox& box, const char* text,
                  Qt::Alignment alignment = Qt::AlignCenter) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setTextFormat(Qt::PlainText);
    l->setText(QString::fromUtf8(text));
    l->setGeometry(Box(box));
    l->setAlignment(alignment);
    QFont f = l->font();
    f.setBold(true);
    // The multiplication comes first so that integer division keeps the fraction: a box 20 high
    // gives 13 pixels.
    f.setPixelSize(box.h * 2 / 3);
    l->setFont(f);
    return l;
}

}  // namespace

// With no match in any letter case the plain joined path is returned, so callers have a path to
// hand to the loaders and learn of a missing archive from their result.
std::filesystem::path ConningSkinArchive() {
    const std::filesystem::path folder = platform::ProgramFolder();
    return platform::FindCaseInsensitive(folder, kSkinArchiveName).value_or(folder / kSkinArchiveName);
}

// Turns each unbroken run of opaque pixels in a row into a rectangle one pixel high and joins them
// into a region. A row of two transparent, three opaque and one transparent pixel gives one run at
// x 2, width 3. A null bitmap, or one with no opaque pixel, gives an empty region.
QRegion RegionFromBitmap(const QImage& bitmap, QRgb transparent, int tolerance) {
    if (bitmap.isNull()) return {};
    // The scan below reads rows as QRgb values, which needs 32 bits a pixel whatever format the
    // picture was stored in.
    const QImage image = bitmap.convertToFormat(QImage::Format_RGB32);
    // The tolerance is inclusive and all three channels must meet it: against white with 10, a
    // pixel of 245, 245, 245 is transparent, while 244 in one channel makes it opaque.
    auto isTransparent = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(transparent)) <= tolerance &&
               std::abs(qGreen(c) - qGreen(transparent)) <= tolerance &&
               std::abs(qBlue(c) - qBlue(transparent)) <= tolerance;
    };
    std::vector<QRect> runs;
    runs.reserve(100);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && isTransparent(row[x])) ++x;
            const int start = x;
            while (x < image.width() && !isTransparent(row[x])) ++x;
            // A row that ends in transparent pixels leaves x equal to start, and no empty
            // rectangle may be added for it.
            if (x > start) runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    // setRects takes the rectangles as they are and needs them sorted by row, then by column,
    // without overlapping or touching sideways. The scan order and the transparent gap between
    // runs ensure this, so a change to the loops must keep both.
    if (!runs.empty()) region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

TDockingForm::TDockingForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TDockingForm"));
    setWindowTitle(QStringLiteral("Docking conning"));
    setFixedSize(cl::kWidth, cl::kHeight);

    // Made before the other children so that it lies beneath them: later siblings are stacked on
    // top.
    imgCentre = new QLabel(this);
    imgCentre->setObjectName(QStringLiteral("imgCentre"));
    imgCentre->setGeometry(0, 0, cl::kWidth, cl::kHeight);
    imgCentre->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgCentre->installEventFilter(this);

    iLabel1 = MakeLabel(this, "iLabel1", cl::kLabel1, "HDT");
    iLabel1->setAttribute(Qt::WA_TransparentForMouseEvents);
    iHdt = MakeReadout(this, "iHdt", cl::kHdt, 1, QStringLiteral("\u00B0"));

    sRot = new AngularGauge(this);
    sRot->setObjectName(QStringLiteral("sRot"));
    sRot->setGeometry(Box(cl::kRotGauge));
    sRot->SetRange(-320, 320);
    sRot->SetArc(230, 280);
    // The scale reads degrees per minute as they stand: no multiplier under it.
    sRot->SetLabel(QStringLiteral("ROT"));
    sRot->setAttribute(Qt::WA_TransparentForMouseEvents);
    iRot = MakeReadout(this, "iRot", cl::kRot, 0, QStringLiteral("\u00B0/min"));

    // The captions are labels over the skin, not part of its picture: the language file
    // words them.
    lbSpeed = MakeLabel(this, "lbSpeed", cl::kSpeedCaption, "SPEED kn", Qt::AlignLeft | Qt::AlignVCenter);
    lbBow = MakeLabel(this, "lbBow", cl::kBowCaption, "BOW", Qt::AlignLeft | Qt::AlignVCenter);
    lbStern = MakeLabel(this, "lbStern", cl::kSternCaption, "STERN", Qt::AlignLeft | Qt::AlignVCenter);
    for (QLabel* caption : {lbSpeed, lbBow, lbStern}) caption->setAttribute(Qt::WA_TransparentForMouseEvents);

    iLedForward = MakeArrow(this, "iLedForward", cl::kLedForward, LedArrow::Direction::Up);
    iLedBackward = MakeArrow(this, "iLedBackward", cl::kLedBackward, LedArrow::Direction::Down);
    iSog = MakeReadout(this, "iSog", cl::kSog, 1, QString());
    iLedPortBow = MakeArrow(this, "iLedPortBow", cl::kLedPortBow, LedArrow::Direction::Left);
    iLedStbdBow = MakeArrow(this, "iLedStbdBow", cl::kLedStbdBow, LedArrow::Direction::Right);
    iTransBow = MakeReadout(this, "iTransBow", cl::kTransBow, 1, QString());
    iLedPortStern = MakeArrow(this, "iLedPortStern", cl::kLedPortStern, LedArrow::Direction::Left);
    iLedStbdStern = MakeArrow(this, "iLedStbdStern", cl::kLedStbdStern, LedArrow::Direction::Right);
    iTransStern = MakeReadout(this, "iTransStern", cl::kTransStern, 1, QString());

    const QString arrowHint = QStringLiteral("Click to toggle True / Relative");
    sArrow = new WindArrow(this);
    sArrow->setObjectName(QStringLiteral("sArrow"));
    sArrow->setGeometry(Box(cl::kWindArrow));
    sArrow->setToolTip(arrowHint);
    connect(sArrow, &WindArrow::clicked, this, [this] { sArrowClick(); });
    iLabel2 = MakeLabel(this, "iLabel2", cl::kLabel2, "T");
    iLabel2->setToolTip(arrowHint);
    iLabel2->installEventFilter(this);
    iWind = MakeReadout(this, "iWind", cl::kWind, 1, QStringLiteral(" m/s"));
    // Undoes the pass-through set by MakeReadout, since this readout takes clicks to change its
    // unit.
    iWind->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    iWind->setToolTip(QStringLiteral("Click to toggle m/s / knots / Beaufort"));
    connect(iWind, &ValueDisplay::clicked, this, [this] { iWindClick(); });

    // Day colours until the first skin is loaded.
    SetSkinColours(10);
    SetLabelColour(Qt::black);

    const std::filesystem::path archive = ConningSkinArchive();
    BuildWindowRegion(archive, cl::kRegionPicture);
    LoadImageList(archive);
    // No picture number is -1, so the first Update sees a change and sets the arrow's picture.
    windArrowIndex_ = -1;
    relativeWind_ = false;
    windUnit_ = WindUnit::MetresPerSecond;
    // Set last: changeEvent may be called while the window is still being built, and must not
    // touch widgets that do not exist yet.
    built_ = true;
}

// On failure the region, the mask and regionBuilt_ stay as they were, so showEvent can try again.
bool TDockingForm::BuildWindowRegion(const std::filesystem::path& archive, const char* pictureName) {
    QImage bitmap;
    if (LoadSkinBitmap(&bitmap, archive, pictureName) != kSkinOk) return false;
    const QRegion region = RegionFromBitmap(bitmap, kRegionTransparent, kRegionTolerance);
    // A picture with nothing opaque would make the window vanish: keep its rectangle.
    if (region.isEmpty()) return false;
    region_ = region;
    regionBuilt_ = true;
    // A borderless window's client area starts at its top left.
    setMask(region_);
    return true;
}

// A picture's place in the list is its number, which Update works out as scheme times pictures per
// group plus the wind's picture. A picture that fails to load therefore still takes its place, as
// a null image.
void TDockingForm::LoadImageList(const std::filesystem::path& archive) {
    ImageList.clear();
    for (int i = 0; i < cl::kWindArrowGroups * cl::kWindArrowsPerGroup; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, cl::kWindArrowNameFormat, i);
        QImage picture;
        if (LoadSkinBitmap(&picture, archive, name) != kSkinOk) picture = QImage();
        ImageList.push_back(picture);
    }
}

// Any scheme other than 1 or 2 counts as 0, the day scheme, which keeps the picture offset in
// Update within three groups.
int TDockingForm::CurrentScheme() const {
    const int scheme = DockingWindowHooks.colourScheme ? DockingWindowHooks.colourScheme() : 0;
    return scheme == 1 || scheme == 2 ? scheme : 0;
}

// Schemes 1 and 2 share the dark picture and differ in brightness level and label colour.
void TDockingForm::LoadSkin() {
    const int scheme = CurrentScheme();
    const char* picture = cl::kDaySkin;
    int level = 10;
    QColor labels = Qt::black;
    if (scheme == 1) {
        picture = cl::kDarkSkin;
        level = 6;
        labels = QColor(206, 103, 0);
    } else if (scheme == 2) {
        picture = cl::kDarkSkin;
        level = 8;
        labels = QColor(255, 128, 64);
    }
    QPixmap skin;
    if (LoadSkinPicture(&skin, ConningSkinArchive(), picture) == kSkinOk) {
        imgCentre->setPixmap(skin);
    } else {
        imgCentre->clear();
    }
    // Recorded even when the picture failed to load; otherwise Update and paintEvent would find a
    // difference and try the archive again on each call.
    skinScheme_ = scheme;
    SetSkinColours(level);
    SetLabelColour(labels);
    for (QWidget* w :
         std::initializer_list<QWidget*>{iLabel1, iLabel2, lbSpeed, lbBow, lbStern, iLedForward, iLedBackward,
                                         iLedStbdBow, iLedPortBow, iLedStbdStern, iLedPortStern, sRot, sArrow})
        w->update();
    // Update sets a picture only when its number changes, so a list that showEvent has just
    // refilled reaches the arrow through this call.
    LoadWindArrowPicture();
}

// The level is the brightness in tenths: 10 gives red 255 and green 240, 8 gives 204 and 192, 6
// gives 153 and 144. Yellow is made of the same two parts, so the readouts dim along with the
// arrows.
void TDockingForm::SetSkinColours(int level) {
    level = std::clamp(level, 0, 10);
    const int red = static_cast<int>(std::trunc(level * 255 * 0.1));
    const int green = static_cast<int>(std::trunc(level * 240 * 0.1));
    red_ = QColor(red, 0, 0);
    green_ = QColor(0, green, 0);
    yellow_ = QColor(red, green, 0);
    for (ValueDisplay* d : {iHdt, iRot, iSog, iTransBow, iTransStern, iWind}) d->SetFontColour(yellow_);
    // Kept so that changeEvent can apply the same brightness again with new system colours.
    skinLevel_ = level;
    QColor off = DockingWindowHooks.inactiveCaptionColour ? DockingWindowHooks.inactiveCaptionColour() : QColor();
    // Covers both an unset hook and one that returns an invalid colour.
    if (!off.isValid()) off = palette().color(QPalette::Inactive, QPalette::Mid);
    // Astern and port light up red; ahead and starboard, below, light up green.
    for (LedArrow* a : {iLedBackward, iLedPortBow, iLedPortStern}) {
        a->SetActiveColour(red_);
        a->SetInactiveColour(off);
    }
    for (LedArrow* a : {iLedForward, iLedStbdBow, iLedStbdStern}) {
        a->SetActiveColour(green_);
        a->SetInactiveColour(off);
    }
    QColor ticks = DockingWindowHooks.captionTextColour ? DockingWindowHooks.captionTextColour() : QColor();
    if (!ticks.isValid()) ticks = palette().color(QPalette::Active, QPalette::HighlightedText);
    sRot->SetTickColour(ticks);
}

void TDockingForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The scheme's system colours changed: the arrows and ticks take them at once.
    if (event->type() == QEvent::PaletteChange && built_) {
        SetSkinColours(skinLevel_);
        for (QWidget* w : std::initializer_list<QWidget*>{iLedForward, iLedBackward, iLedStbdBow, iLedPortBow,
                                                          iLedStbdStern, iLedPortStern, sRot})
            w->update();
    }
}

void TDockingForm::SetLabelColour(const QColor& colour) {
    for (QLabel* l : {iLabel1, iLabel2, lbSpeed, lbBow, lbStern}) {
        // Starts from the label's own palette so that its other colour roles are kept.
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
    }
    sRot->SetLabelColour(colour);
}

// An index of -1, or one beyond the list, gives the arrow a null image instead of reading outside
// the list.
void TDockingForm::LoadWindArrowPicture() {
    const bool known = windArrowIndex_ >= 0 && windArrowIndex_ < static_cast<int>(ImageList.size());
    sArrow->SetPicture(known ? ImageList[static_cast<std::size_t>(windArrowIndex_)] : QImage());
}

void TDockingForm::Update() {
    if (!isVisible()) return;
    // The station changed its colour scheme since the skin was loaded.
    if (CurrentScheme() != skinScheme_) LoadSkin();
    const OwnShipStateRecord& s = OwnShipState;

    iHdt->SetValue(s.heading1);
    // The speeds are shown without a sign; the arrows lit from the status word below give the
    // direction.
    iSog->SetValue(std::fabs(s.longitudinalSpeed));
    iTransBow->SetValue(std::fabs(s.transverseSpeed));
    iTransStern->SetValue(std::fabs(s.sternTransverseSpeed));
    const std::int32_t word = s.statusWord;
    iLedForward->SetActive((word & kStatusAhead) != 0);
    iLedBackward->SetActive((word & kStatusAstern) != 0);
    iLedStbdBow->SetActive((word & kStatusBowStarboard) != 0);
    iLedPortBow->SetActive((word & kStatusBowPort) != 0);
    iLedStbdStern->SetActive((word & kStatusSternStarboard) != 0);
    iLedPortStern->SetActive((word & kStatusSternPort) != 0);

    const double rate = s.rateOfTurn;
    // The section runs from its lower to its upper end, so the sign decides which end is zero: 15
    // fills 0 to 15 in green, -15 fills -15 to 0 in red. A rate of zero gives an empty section.
    if (rate > 0.0) {
        sRot->SetSection(0.0, rate, green_);
    } else {
        sRot->SetSection(rate, 0.0, red_);
    }
    iRot->SetValue(rate);
    iRot->raise();

    // skinScheme_ is 0, 1 or 2 by now, because the check at the top has loaded the current scheme.
    // The offset moves to that scheme's group of pictures.
    const int offset = skinScheme_ * cl::kWindArrowsPerGroup;
    // The picture follows the true wind speed even while the readout and the arrow's angle show
    // the relative wind.
    const int index = WindArrowPicture(s.trueWindSpeed) + offset;
    if (index != windArrowIndex_) {
        windArrowIndex_ = index;
        LoadWindArrowPicture();
    }

    const double speed = relativeWind_ ? s.relativeWindSpeed : s.trueWindSpeed;
    const double shown = WindValueInUnit(speed, windUnit_);
    // The decimals depend on the converted value, so they are worked out again on each update and
    // not just when the unit changes.
    iWind->SetDecimals(WindValueDecimals(shown));
    iWind->SetValue(shown);

    sArrow->SetAngle(WindArrowAngle(relativeWind_, s.relativeWindAngle, CourseUsed, s.trueWindDirection));
    sArrow->raise();
}

void TDockingForm::sArrowClick() {
    relativeWind_ = !relativeWind_;
    iLabel2->setText(relativeWind_ ? QStringLiteral("R") : QStringLiteral("T"));
    Update();
}

void TDockingForm::iLabel2Click() { sArrowClick(); }

void TDockingForm::ShowWindUnit() {
    switch (windUnit_) {
        case WindUnit::Knots:
            iWind->SetUnit(QStringLiteral(" kn"));
            break;
        case WindUnit::Beaufort:
            iWind->SetUnit(QStringLiteral(" B"));
            break;
        case WindUnit::MetresPerSecond:
            iWind->SetUnit(QStringLiteral(" m/s"));
            break;
    }
}

void TDockingForm::iWindClick() {
    // Steps through the units and wraps from 2 back to 0. This relies on the enum's values being 0
    // to 2: a further unit needs a new count here and a case in ShowWindUnit.
    windUnit_ = static_cast<WindUnit>((static_cast<int>(windUnit_) + 1) % 3);
    ShowWindUnit();
    Update();
}

void TDockingForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored; the window then keeps its place and skin.
    if (event->spontaneous()) return;
    if (DockingWindowHooks.mainWindowFrame) {
        const QRect main = DockingWindowHooks.mainWindowFrame();
        // Lines up the bottom left corners: with the main window at y 100 and 900 high, a form 300
        // high goes to y 700.
        if (!main.isEmpty()) move(main.x(), main.y() + main.height() - height());
    }
    // An older program folder gets the skin archive seeded after the window was made.
    if (!regionBuilt_) BuildWindowRegion(ConningSkinArchive(), cl::kRegionPicture);
    // The first picture stands for the whole list: if it is null, the pictures are all read again.
    if (ImageList.empty() || ImageList.front().isNull()) LoadImageList(ConningSkinArchive());
    // Comes after the list is filled, because it also hands the arrow its picture from there.
    LoadSkin();
    if (DockingWindowHooks.arrangeFloatingPanels) DockingWindowHooks.arrangeFloatingPanels();
}

void TDockingForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // The main window minimised takes its tool windows along: the button stays down.
    if (event->spontaneous()) return;
    // A drag still under way when the window is hidden must not carry on at the next show.
    drag_.Cancel();
    if (DockingWindowHooks.releaseConningButton) DockingWindowHooks.releaseConningButton();
    if (DockingWindowHooks.arrangeFloatingPanels) DockingWindowHooks.arrangeFloatingPanels();
}

void TDockingForm::paintEvent(QPaintEvent* event) {
    // LoadSkin records 0 to 2, so a negative value means no skin has been loaded yet, and that
    // first load is left to showEvent. LoadSkin also records the new scheme, so the repaint it
    // causes does not load again.
    if (skinScheme_ >= 0 && CurrentScheme() != skinScheme_) LoadSkin();
    QDialog::paintEvent(event);
}

// Plain F4 closes the window, and hideEvent then releases the conning button. Other keys go to the
// hook and not to QDialog, whose own handling would close the window on Escape.
void TDockingForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    event->accept();
    if (DockingWindowHooks.forwardKey) DockingWindowHooks.forwardKey(event);
}

bool TDockingForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == iLabel2 && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) iLabel2Click();
        // Presses of the other buttons are swallowed too, though they toggle nothing.
        return true;
    }
    if (watched != imgCentre) return QDialog::eventFilter(watched, event);
    // The drag gets the bounds of the visible outline, so transparent margins do not count as part
    // of the window; without an outline the full rectangle is used.
    return drag_.HandleMouseEvent(event, *this, region_.isEmpty() ? rect() : region_.boundingRect());
}
