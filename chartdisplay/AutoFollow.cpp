#include "chartdisplay/AutoFollow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QWidget>

namespace {

constexpr int kNeverFollowStep = 18;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

std::int32_t Trunc(double v) { return static_cast<std::int32_t>(std::trunc(v)); }

}  // namespace

bool AutoFollowForce(int dispModeEntry, char radarRotationLetter) {
    return dispModeEntry == 2 || (dispModeEntry > 2 && radarRotationLetter == 'H');
}

bool IsOwnShipOutsideLookAhead(float rotation, float cog1, const IntPoint& ownShipPixel, const IntPoint& centre,
                               std::int32_t margin) {
    double a = std::fmod(static_cast<double>(cog1) - rotation, 360.0);
    if (a < 0) a += 360.0;
    const double m = margin;
    const double dx = ownShipPixel.x - centre.x;
    const double dy = ownShipPixel.y - centre.y;
    if (a > 350 || a < 10) return dy < m;
    if (a > 170 && a < 190) return dy > -m;
    if (a > 80 && a < 100) return dx > -m;
    if (a > 260 && a < 280) return dx < m;
    const double k = std::tan(a * kDegToRad);
    const double c = m / std::cos(a * kDegToRad);
    if (a > 90 && a < 270) return dy > dx * k + c;
    return dy < dx * k + c;
}

bool AutoFollowOwnShip(IChartViewForDisplay& view, const AutoFollowInputs& in, AutoFollowState& state, bool force) {
    state.manualMoveReset = false;
    if (in.scaleStep == kNeverFollowStep || state.viewChangePending || !in.autoDown) return false;

    IntPoint target = in.ownShipPixel;
    const int offX = std::abs(in.ownShipPixel.x - in.centre.x);
    const int offY = std::abs(in.ownShipPixel.y - in.centre.y);
    const bool fast = in.sog1 > 0.8f && in.scaleStep <= 12 && (in.sog1 >= 1.2f || force);

    if (fast) {
        state.margin = std::max(1, Trunc(in.boatSens * static_cast<double>(in.height) * in.boatOff * 0.004));
        const bool move =
            force || offX > Trunc(in.width * 0.45) || offY > Trunc(in.height * 0.45) ||
            IsOwnShipOutsideLookAhead(in.chartRotation, in.cog1, in.ownShipPixel, in.centre, state.margin);
        if (!move) return false;
        const std::int32_t d = Trunc((in.boatOff + 1) * static_cast<double>(in.height) * 0.04);
        if (force) {
            target.y = Trunc(in.ownShipPixel.y - static_cast<double>(d));
        } else {
            const double a = (static_cast<double>(in.cog1) - in.chartRotation) * kDegToRad;
            const std::int32_t e =
                in.dispModeEntry != 0 ? d : Trunc((in.boatOff + 1) * static_cast<double>(in.width) * 0.04);
            target.x = in.ownShipPixel.x + Trunc(std::sin(a) * e);
            target.y = in.ownShipPixel.y - Trunc(std::cos(a) * d);
        }
    } else {
        const double share = 0.02 * (11 - in.boatSens);
        const bool move = force || offX > Trunc(in.width * share) || offY > Trunc(in.height * share);
        if (!move) return false;
    }

    state.viewChangePending = true;
    // The new rotation is chosen before the view is turned: the display tick takes the
    // requested rotation as the frame's rotation with this move's picture, so the view
    // must be drawn with that same rotation or the overlays stand askew on the chart.
    if (in.dispModeEntry == 2 || in.radarSlaved) {
        state.requestedRotation = in.courseUsed;
        if (in.radarSlaved) {
            if (in.radarRotationLetter == 'N')
                state.requestedRotation = 0.0f;
            else if (in.radarRotationLetter == 'C')
                state.requestedRotation = in.radarCourseUpReference;
        }
    }
    // The view takes the target as a pixel of the picture on the screen, while the
    // distance ahead of the ship is meant at the view's own scale: until the picture of a
    // new scale is shown the two differ (40 px ahead at 1:80 000 measured on a picture
    // still at 1:6 000 000 put the centre 45 NM ahead), so the offset is taken over to
    // the shown picture's scale.
    const float shown = view.ShownScale();
    const float wanted = view.GetScale();
    if (shown > 0.0f && wanted > 0.0f && shown != wanted) {
        const double k = static_cast<double>(wanted) / shown;
        target.x = in.ownShipPixel.x + static_cast<std::int32_t>(std::lround((target.x - in.ownShipPixel.x) * k));
        target.y = in.ownShipPixel.y + static_cast<std::int32_t>(std::lround((target.y - in.ownShipPixel.y) * k));
    }
    view.BeginUpdate();
    view.SetRotation(state.requestedRotation);
    if (view.CenterOnPixel(target)) state.manualMoveReset = true;
    view.EndUpdate(false);
    return true;
}

QRect KeepRectInChartArea(const QRect& form, int mapPanelTop, int mainPanelLeft, bool mainPanelVisible) {
    QRect r = form;
    if (r.top() < mapPanelTop) r.moveTop(mapPanelTop);
    if (!mainPanelVisible) return r;
    const int x = mainPanelLeft - r.width();
    if (x < 0)
        r.setWidth(mainPanelLeft);
    else if (x < r.left())
        r.moveLeft(x);
    return r;
}

namespace {
// A panel's top-left corner where `form`'s geometry is measured: on the screen for a
// floating window, within the parent for a child.
QPoint InFormSpace(const QWidget* form, const QWidget* panel) {
    const QPoint global = panel->mapToGlobal(QPoint(0, 0));
    if (form->isWindow() || form->parentWidget() == nullptr) return global;
    return form->parentWidget()->mapFromGlobal(global);
}
}  // namespace

void KeepDialogInChartArea(QWidget* form, const QWidget* mapPanel, const QWidget* mainPanel) {
    if (form == nullptr || !form->isVisible() || mapPanel == nullptr) return;
    const bool mainVisible = mainPanel != nullptr && mainPanel->isVisible();
    // The window's frame counts: its border must not lie over the side panel either.
    const QRect frame = form->frameGeometry();
    const QRect r = KeepRectInChartArea(frame, InFormSpace(form, mapPanel).y(),
                                        mainVisible ? InFormSpace(form, mainPanel).x() : 0, mainVisible);
    if (r == frame) return;
    if (r.width() != frame.width()) form->resize(form->width() + r.width() - frame.width(), form->height());
    form->move(r.topLeft());
}
