// Chart scale and scrolling commands of the main window: the zoom buttons (the mouse
// button decides how the new step is applied), the scale panel, the eight scale presets,
// own-ship following and the scroll panel. Each command changes the main chart view
// inside one update bracket, so that it gives one new picture. GUI thread only.
#include <functional>

#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include "frame/app/AppGlobals.h"
#include "frame/app/MainLoop.h"
#include "frame/app/TForm1.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"

namespace {

bool Down(const QToolButton* button) { return button != nullptr && button->isChecked(); }

// Mouse presses of one widget handed to a function; true when it took the press.
class MousePressHook : public QObject {
public:
    MousePressHook(QObject* owner, std::function<bool(Qt::MouseButton)> hook)
        : QObject(owner), hook_(std::move(hook)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        return hook_(static_cast<QMouseEvent*>(event)->button());
    }

private:
    std::function<bool(Qt::MouseButton)> hook_;
};

class MouseMoveHook : public QObject {
public:
    MouseMoveHook(QObject* owner, std::function<void()> hook) : QObject(owner), hook_(std::move(hook)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) hook_();
        return false;
    }

private:
    std::function<void()> hook_;
};

struct ScrollButton {
    const char* name;
    int column, row;    // place on the panel, and the border pixel in half-chart units
    const char* arrow;  // the direction as an arrow: compass letters differ between languages
};
// N, NE, E, SE, S, SW, W, NW: the border pixel is (column x cx, row x cy).
constexpr ScrollButton kScrollButtons[8] = {
    {"btnScrollN", 1, 0, "\u2191"},  {"btnScrollNE", 2, 0, "\u2197"}, {"btnScrollE", 2, 1, "\u2192"},
    {"btnScrollSE", 2, 2, "\u2198"}, {"btnScrollS", 1, 2, "\u2193"},  {"btnScrollSW", 0, 2, "\u2199"},
    {"btnScrollW", 0, 1, "\u2190"},  {"btnScrollNW", 0, 0, "\u2196"},
};

constexpr double kWorldViewLatitude = 6.0;  // degrees north

}  // namespace

void TForm1::BuildScaleControls() {
    auto hookPress = [this](QWidget* w, std::function<bool(Qt::MouseButton)> hook) {
        if (w != nullptr) w->installEventFilter(new MousePressHook(w, std::move(hook)));
    };
    // The zoom buttons act on the press of any mouse button.
    hookPress(ToolButton(QStringLiteral("ZoomInBtn")), [this](Qt::MouseButton b) {
        ZoomInBtnMouseDown(b);
        return true;
    });
    hookPress(ToolButton(QStringLiteral("ZoomOutBtn")), [this](Qt::MouseButton b) {
        ZoomOutBtnMouseDown(b);
        return true;
    });
    hookPress(ToolButton(QStringLiteral("AutoBtn")), [this](Qt::MouseButton b) {
        AutoBtnMouseDown(b);
        return false;  // the left button goes on to press the button
    });
    hookPress(ZoomPanel, [this](Qt::MouseButton) {
        ZoomPanelClick();
        return true;
    });
    if (ZoomPanel != nullptr) {
        // The pointer over the panel shows the scale of the chart level in use.
        ZoomPanel->setMouseTracking(true);
        ZoomPanel->installEventFilter(new MouseMoveHook(ZoomPanel, [this] { ZoomPanelMouseMove(); }));
    }
    for (int level = 0; level < kScaleLevelCount; ++level) {
        connect(LevelButtons[static_cast<std::size_t>(level)], &QToolButton::clicked, this,
                [this, level] { PresetExecute(level); });
    }

    // The scroll panel: eight directions around the AUTO button, hidden until asked for.
    constexpr int kCell = 40;
    pnScroll = MakePanel("pnScroll", Client, 3 * kCell + 4, 3 * kCell + 4);
    for (int d = 0; d < 8; ++d) {
        const ScrollButton& s = kScrollButtons[d];
        auto* b = new QToolButton(pnScroll);
        b->setObjectName(QString::fromUtf8(s.name));
        b->setText(QString::fromUtf8(s.arrow));
        b->setGeometry(2 + s.column * kCell, 2 + s.row * kCell, kCell, kCell);
        connect(b, &QToolButton::clicked, this, [this, d] { ScrollClick(d); });
    }
    auto* off = new QToolButton(pnScroll);
    off->setObjectName(QStringLiteral("btnScrollOff"));
    off->setText(QStringLiteral("AUTO"));
    off->setGeometry(2 + kCell, 2 + kCell, kCell, kCell);
    connect(off, &QToolButton::clicked, this, [this] { btnScrollOffClick(); });
    pnScroll->hide();
}

IntPoint TForm1::ChartCentrePixel() const { return {MapBox->width() / 2, MapBox->height() / 2}; }

bool TForm1::ApplyStepInOneUpdate(bool zoomIn, Qt::MouseButton button) {
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    const bool leftOrMiddle = button == Qt::LeftButton || button == Qt::MiddleButton;
    const bool right = button == Qt::RightButton && RightZoomAllowed;
    // Another button, or the right one while the scale fit does not allow it, only
    // changes the step: the next applied scale uses it.
    if (main == nullptr || (!leftOrMiddle && !right)) return false;
    main->BeginUpdate();
    if (leftOrMiddle) {
        ApplyChartScale(false);
    } else if (zoomIn) {
        ApplyChartScale(true);
    } else if (Scale.scaleStep > 17) {
        // Beyond the coarsest preset the whole world is shown, centred near the equator.
        main->CenterOnPosition(geodesy::ToUnits({kWorldViewLatitude, WorldViewLongitude}));
        ApplyChartScale(false);
    } else {
        ApplyChartScale(true);
    }
    main->EndUpdate(false);
    return true;
}

void TForm1::ZoomInBtnMouseDown(Qt::MouseButton button) {
    if (Scale.scaleStep <= 0) return;
    --Scale.scaleStep;
    ApplyStepInOneUpdate(true, button);
}

void TForm1::ZoomOutBtnMouseDown(Qt::MouseButton button) {
    if (Scale.scaleStep >= kMaxScaleStep) return;
    ++Scale.scaleStep;
    ApplyStepInOneUpdate(false, button);
}

void TForm1::ZoomPanelMouseMove() {
    if (FScalePanelHover) return;
    FScalePanelHover = true;
    UpdateScalePanel(true);
}

void TForm1::ZoomPanelClick() {
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (main == nullptr) return;
    main->BeginUpdate();
    if (DensityFactor != 1.0) {
        DensityFactor = 1.0;
        main->SetReferenceDensity(1.0, 1.0);
    }
    if (main->ZoomToDatasetScale() != 0) ViewIdleSeconds = 0;
    main->EndUpdate(false);
}

void TForm1::PresetExecute(int preset) {
    if (preset < 0 || preset >= kScaleLevelCount) return;
    const ScaleLevelButton& level = ScaleLevelButtons[static_cast<std::size_t>(preset)];
    Scale.scaleStep = level.buttonStep;
    PresetStep = level.buttonStep;
    PresetIndex = preset;
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (main == nullptr) return;
    main->BeginUpdate();
    ApplyChartScale(false);
    // Global, World and Overview keep the view where it is; the larger scales come to
    // the ship while the chart follows it.
    if (preset >= 3 && Down(ToolButton(QStringLiteral("AutoBtn"))) && OwnPositionKnown) {
        if (main->CenterOnPosition(OwnPositionUnits())) ViewIdleSeconds = 0;
    }
    main->EndUpdate(false);
}

void TForm1::AutoBtnMouseDown(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    AutoBtnImage = AutoBtnImage == 16 ? 34 : 16;
    ShowToolBarPicture(ToolButton(QStringLiteral("AutoBtn")), AutoBtnImage);
}

void TForm1::ScrollClick(int direction) {
    if (direction < 0 || direction >= 8) return;
    const ScrollButton& s = kScrollButtons[direction];
    const IntPoint c = ChartCentrePixel();
    pnScroll->hide();
    IChartViewForDisplay* main = chart_ ? chart_->DisplayView(ChartViewId::Main) : nullptr;
    if (main == nullptr) return;
    main->BeginUpdate();
    const bool moved = main->CenterOnPixel({s.column * c.x, s.row * c.y});
    main->EndUpdate(!moved);
    if (moved) ViewIdleSeconds = 0;
}

void TForm1::btnScrollOffClick() {
    if (PositionReceived) {
        if (QToolButton* autoBtn = ToolButton(QStringLiteral("AutoBtn"))) {
            autoBtn->setChecked(true);
            AutoExecute();
        }
    }
    pnScroll->hide();
}
