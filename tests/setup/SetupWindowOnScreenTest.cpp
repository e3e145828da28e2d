// The setup program started as the installer starts it, on an X display of its own with no
// window manager: where its window opens and the caption the display carries.
#include <gtest/gtest.h>

#include <string>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "../support/TempProgramFolder.h"
#include "../support/WidgetApplication.h"
// After every Qt header (the X11 headers define macros Qt uses as names).
#include "../frame/app/PrivateXDisplay.h"

namespace setup {
namespace {

constexpr const char* kCaptionStart = "Ruruza / Zavivu ECS Setup,     local Ip:";

// The caption a window manager shows: _NET_WM_NAME (UTF-8).
std::string ShownCaption(Display* display, Window w) {
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

TEST(SetupWindowOnScreenTest, OpensCentredUnderItsOwnCaption) {
    ASSERT_TRUE(testsupport::EnsureWidgetApplication());
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "no Xvfb";
    testsupport::TempProgramFolder folder{"setup-on-screen"};
    privatex::PrivateDisplay x;
    std::string error;
    ASSERT_TRUE(x.Start(error, "1280x1024x24")) << error;

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZAVIVU_HOME", QString::fromStdString(folder.Path().string()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromLocal8Bit(qgetenv("DISPLAY")));
    env.insert("ZAVIVU_MESSAGEBOX_ANSWER", "ok");
    program.setProcessEnvironment(env);
    program.start(SETUP_PATH, {});
    ASSERT_TRUE(program.waitForStarted(60000));

    Window window = 0;
    // The caption gets the local addresses at the first show; the window is looked for by
    // the caption's beginning.
    const bool seen = privatex::WaitUntil(
        [&] {
            for (Window w : privatex::WindowsTitledFrom(x.display(), kCaptionStart)) {
                if (privatex::Mapped(x.display(), w)) window = w;
            }
            return window != 0;
        },
        60000);
    std::string caption;
    XWindowAttributes a{};
    int left = -1, top = -1;
    if (seen) {
        caption = ShownCaption(x.display(), window);
        XGetWindowAttributes(x.display(), window, &a);
        Window child = 0;
        XTranslateCoordinates(x.display(), window, DefaultRootWindow(x.display()), 0, 0, &left, &top, &child);
    }
    program.terminate();
    program.waitForFinished(60000);
    ASSERT_TRUE(seen) << "no setup window shown";

    // The caption is the program's own text and the addresses, nothing appended after them.
    EXPECT_EQ(caption.rfind(kCaptionStart, 0), 0u) << caption;
    EXPECT_EQ(caption.find("Ruruza Setup"), std::string::npos) << caption;
    EXPECT_EQ(caption.find("\xe2\x80\x94"), std::string::npos) << caption;
    // Centred on the 1280 x 1024 screen (not left at its top-left corner).
    EXPECT_NEAR(left + a.width / 2, 640, 2) << left << "," << top << " " << a.width << "x" << a.height;
    EXPECT_NEAR(top + a.height / 2, 512, 2) << left << "," << top << " " << a.width << "x" << a.height;
}

}  // namespace
}  // namespace setup
