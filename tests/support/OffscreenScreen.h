#pragma once
// The test platform's screen made as large as the workstation's. QApplication::widgetAt
// finds nothing beyond the offscreen platform's own screen (800 x 800 unless configured),
// so a test that looks for what lies at a control's centre on a 1920 x 1080 window needs
// a screen of that size. The platform reads its screens once, when the application is
// created: call UseOffscreenScreen before that. ctest runs every test in a process of
// its own, so each test may ask for its own size.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>
#include <QtGlobal>

namespace testsupport {

// True when the application's screen is (or, not yet created, will be) `size`: false
// when an application already runs on another screen or the platform is not offscreen.
inline bool UseOffscreenScreen(const QSize& size) {
    if (QGuiApplication::instance() != nullptr) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr && screen->size() == size;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.startsWith("offscreen")) return false;
    char name[64];
    std::snprintf(name, sizeof name, "zavivu-screen-%dx%d.json", size.width(), size.height());
    const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
    // Written under a name of this process first: tests running side by side read the
    // file whole.
    const std::filesystem::path part = file.string() + "." + std::to_string(QCoreApplication::applicationPid());
    {
        std::ofstream out(part, std::ios::trunc);
        out << "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " << size.width()
            << ", \"height\": " << size.height() << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec) return false;
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(file.string()));
    return true;
}

}  // namespace testsupport
