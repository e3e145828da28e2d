#pragma once
// A chart core whose main and mini-map views are recording fakes, for the tests of the
// main window's view, scale and scroll commands.
#include <cstdint>
#include <utility>
#include <vector>

#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "chartdisplay/ChartViewForDisplay.h"
#include "frame/app/AppWindows.h"
#include "frame/core/SettingsRecord.h"

// Records what a command asked of a view. A "picture" is the close of an outermost update
// bracket that was not silent: the real view draws one new picture for it.
class RecordingView : public IChartViewForDisplay {
public:
    int depth = 0;
    int pictures = 0;
    bool canCentre = true;                                        // false: a view without chart that cannot be centred
    std::vector<std::pair<std::uint32_t, std::uint32_t>> scales;  // (scale, second value)
    std::vector<geodesy::UnitPoint> centredOn;
    std::vector<IntPoint> centredOnPixel;
    std::vector<float> rotations;
    int densityResets = 0;
    int datasetZooms = 0;

    void Clear() {
        pictures = 0;
        scales.clear();
        centredOn.clear();
        centredOnPixel.clear();
        rotations.clear();
        densityResets = 0;
        datasetZooms = 0;
    }

    bool IsInitialised() const override { return true; }
    bool PositionToPixel(const geodesy::UnitPoint&, IntPoint& pixel) const override {
        pixel = {10, 10};
        return true;
    }
    bool PixelToPosition(const IntPoint&, geodesy::UnitPoint& position) const override {
        position = {};
        return true;
    }
    float GetScale() const override { return scales.empty() ? 20000000.0f : static_cast<float>(scales.back().first); }
    bool SetScale(std::uint32_t denominator, std::uint32_t second) override {
        scales.emplace_back(denominator, second);
        return true;
    }
    void SetRotation(float degrees) override { rotations.push_back(degrees); }
    bool CenterOnPixel(const IntPoint& pixel) override {
        centredOnPixel.push_back(pixel);
        return canCentre;
    }
    void BeginUpdate() override { ++depth; }
    void EndUpdate(bool silent) override {
        if (depth > 0 && --depth == 0 && !silent) ++pictures;
    }
    void Paint(QPainter&) override {}
    std::vector<PaletteRgb> GetColourTable(int) const override { return {}; }
    bool GetScaleLevels(const geodesy::UnitPoint&, std::vector<DisplayScaleLevel>&) const override { return false; }
    int CompareScaleWithChartAt(const geodesy::UnitPoint&) const override { return 0; }
    int CompareScaleWithVisibleData() const override { return 0; }
    bool ScreenRectToGeo(ViewExtent&) const override { return false; }
    void AttachPaintBox(int) override {}
    bool CenterOnPosition(const geodesy::UnitPoint& position) override {
        centredOn.push_back(position);
        return canCentre;
    }
    bool SetReferenceDensity(double x, double y) override {
        if (x == 1.0 && y == 1.0) ++densityResets;
        return true;
    }
    std::uint32_t ZoomToDatasetScale() override {
        ++datasetZooms;
        return 50000;
    }
};

class RecordingViewsCore : public NullChartCore {
public:
    RecordingViewsCore(RecordingView& main, RecordingView& mini) : main_(main), mini_(mini) {}
    IChartViewForDisplay* DisplayView(ChartViewId id) override {
        if (id == ChartViewId::Main) return &main_;
        if (id == ChartViewId::Mini) return &mini_;
        return nullptr;
    }

private:
    RecordingView& main_;
    RecordingView& mini_;
};

// A press of one mouse button on a widget, as the window system delivers it.
inline void PressMouse(QWidget* widget, Qt::MouseButton button) {
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// The main window started on recording views in a fresh program folder; `MainView` is
// the main view's type (a RecordingView with a projection of its own, for instance).
template <typename MainView>
class RecordingViewsFixtureOf : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        SetChartCoreFactory([this] { return std::make_unique<RecordingViewsCore>(main, mini); });
        ASSERT_TRUE(WriteStartSettings(folder.Path()));
        ASSERT_TRUE(RunStartup(OpenMainWindow(form)));
        main.Clear();
        mini.Clear();
    }
    void TearDown() override {
        form.reset();
        SetChartCoreFactory({});
        ResetAppGlobals();
    }

    template <typename T>
    T* Control(const char* name) {
        return FindControl<T>(form.get(), name);
    }

    // A tool-bar button put on the bar and enabled (the start-up hides what the
    // configuration and the screen width leave out, and a hidden button cannot be pressed).
    QToolButton* ShownButton(const char* name) {
        auto* b = Control<QToolButton>(name);
        if (b != nullptr) {
            form->ShowToolBarItem(b, true);
            b->setEnabled(true);
        }
        return b;
    }

    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    MainView main;
    RecordingView mini;
    std::unique_ptr<TForm1> form;
};
using RecordingViewsFixture = RecordingViewsFixtureOf<RecordingView>;
