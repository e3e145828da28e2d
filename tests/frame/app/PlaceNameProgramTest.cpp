// F3 and the place-name program: the first press starts it, a press while its window is
// shown only brings that window back on top, whoever started it. On a private Xvfb
// display; skipped when there is none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FakeDisplayViews.h"
#include "chartdisplay/KeyShortcuts.h"
#include "frame/core/SettingsFile.h"
#include "platform/win/IniFile.h"

// After every Qt header: the X11 headers define macros Qt uses as names.
#include "PrivateXDisplay.h"

using namespace privatex;

namespace {

constexpr const char* kTitle = "zuzerodev";

class PlaceNameProgramTest : public RecordingViewsFixture {
protected:
    void TearDown() override {
        for (long pid : started) kill(static_cast<pid_t>(pid), SIGKILL);
        unsetenv("STANDIN_TITLE");
        PlaceNameProgram.clear();
        PlaceNameArguments.clear();
        RecordingViewsFixture::TearDown();
    }
    void PressF3() {
        int key = vk::kF1 + 2;
        form->FormKeyDown(form.get(), key, Qt::NoModifier);
    }
    // The process ids of the windows titled kTitle.
    std::vector<long> Owners(Display* display) {
        std::vector<long> pids;
        const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
        for (Window w : WindowsTitled(display, kTitle)) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                                   &data) == Success &&
                data != nullptr) {
                if (count == 1) pids.push_back(*reinterpret_cast<long*>(data));
                XFree(data);
            }
        }
        return pids;
    }
    std::vector<long> started;
};

TEST_F(PlaceNameProgramTest, F3RaisesTheRunningPlaceNameProgramInsteadOfStartingAnother) {
    PrivateDisplay x;
    std::string error;
    if (!x.Start(error)) GTEST_SKIP() << "no Xvfb: " << error;
    Display* display = x.display();
    {
        std::ofstream ini(folder.Path() / "Zavivu.ini");
        ini << "[Setup]\nplace_name_program=" << PARTNER_STANDIN_PATH << "\n";
    }
    ReadSettingsFile(platform::IniFile(folder.Path() / "Zavivu.ini"));
    setenv("STANDIN_TITLE", kTitle, 1);
    Options.placeNames = true;

    PressF3();
    ASSERT_TRUE(WaitUntil([&] {
        started = Owners(display);
        return started.size() == 1;
    })) << "the place-name program shows no window";
    const Window program = WindowsTitled(display, kTitle).front();
    const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 300, 0, 0, 0);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_TRUE(StackedAbove(display, cover, program));

    for (int press = 0; press < 3; ++press) PressF3();
    EXPECT_TRUE(WaitUntil([&] {
        XSync(display, False);
        return StackedAbove(display, program, cover);
    })) << "the running program was not raised";
    // A moment for a wrongly started copy to show its window.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    started = Owners(display);
    EXPECT_EQ(started.size(), 1u) << "F3 started another copy";
}

}  // namespace
