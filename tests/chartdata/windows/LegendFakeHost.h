#pragma once
// What the chart legend and the INT 1 dictionary tests put in place of the main window:
// a host that records what the windows ask of it, and the one QApplication the windows
// need, made before the first test runs.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "chartdata/windows/ChartWindowHost.h"

namespace legendtest {

class FakeHost : public IChartWindowHost {
public:
    MapView* MainView() const override { return view; }
    MapManager* Manager() const override { return manager; }
    QRect MainWindowRect() const override { return mainRect; }
    int ChartPanelWidth() const override { return panelWidth; }
    void ForwardKey(QKeyEvent* event) override { forwardedKeys.push_back(event->key()); }
    void RequestOverlayRedraw() override { ++overlayRedraws; }
    void ReleaseButton(const char* name) override { released.emplace_back(name); }
    void SetViewSelection(const std::string& identity) override { selections.push_back(identity); }

    MapView* view = nullptr;
    MapManager* manager = nullptr;
    QRect mainRect;
    int panelWidth = 0;
    std::vector<int> forwardedKeys;
    int overlayRedraws = 0;
    std::vector<std::string> released;
    std::vector<std::string> selections;
};

// Installs a fresh fake host for the test and the plain host again afterwards.
class HostedTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto fake = std::make_unique<FakeHost>();
        host = fake.get();
        SetChartWindowHost(std::move(fake));
    }
    void TearDown() override {
        SetChartWindowHost(nullptr);
        host = nullptr;
    }
    FakeHost* host = nullptr;
};

inline void EnsureWidgetApplication() {
    static int argc = 1;
    static char name[] = "chartdata_windows_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QApplication(argc, argv);
}

// Made before any test of the program runs: a window needs a QApplication, and a plain
// QGuiApplication made first by another test would rule one out.
class WidgetApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureWidgetApplication(); }
};
inline ::testing::Environment* const kWidgetApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetApplicationEnvironment);

}  // namespace legendtest
