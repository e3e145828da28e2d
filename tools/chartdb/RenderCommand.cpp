// chartdb render: draws chart databases into a PNG as a chart view would.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/Renderer.h"
#include "platform/win/Trace.h"
#include "tools/chartdb/DrawCommands.h"
#include "tools/chartdb/DrawView.h"

using namespace chartengine;

namespace {
// Qt's PNG quality: 75 is zlib's level 2, about a tenth of the whole run faster than
// the default level for a file a fifth larger.
constexpr int kPngQuality = 75;
}  // namespace

// Exit codes follow the stage that failed: 2 when the arguments are wrong or no output is named, 1
// when opening, drawing or saving fails, 0 once the picture is written. The output check comes
// before Qt or a chart is touched.
int RunRender(int argc, char** argv) {
    DrawViewArgs args;
    std::string error;
    if (!ParseDrawViewArgs(argc, argv, args, error)) {
        std::cerr << "chartdb render: " << error << "\n"
                  << "usage: chartdb render <db...> --lat D --lon D --scale N [--rotation D] [--width N] [--height N]\n"
                     "       [--palette 0..4] [--category 0..2] [--safety-contour M] [--safety-depth M]\n"
                     "       [--density PX_PER_M] [--text] [--simplified] -o out.png\n";
        return 2;
    }
    if (args.output.empty()) {
        std::cerr << "chartdb render: no output file (-o out.png)\n";
        return 2;
    }
    // QImage text drawing needs a font database: an offscreen application is enough.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QGuiApplication keeps references to the count and the array, so both are locals that outlive
    // it. It gets the program name alone, which keeps Qt from parsing the chartdb options.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    DrawSession session;
    if (!OpenDrawSession(args, session, error)) {
        std::cerr << "chartdb render: " << error << "\n";
        return 1;
    }
    QImage image(args.width, args.height, QImage::Format_RGB32);
    QPainter painter(&image);
    RenderRequest request;
    request.view = session.view;
    request.properties = args.properties;
    request.colours = PaletteColours(args.palette);
    // The request holds only a pointer to the scene. RenderChart records there what it drew, and
    // the summary below reads it back.
    EngineScene scene;
    request.scene = &scene;
    const HRESULT hr = RenderChart(painter, session.QueryList(), request);
    // The painter must let go of the image before it is saved, and on the failure path as well.
    painter.end();
    if (FAILED(hr)) {
        // The cast makes a negative HRESULT print as plain hex digits, E_FAIL for example as
        // 0x80004005.
        std::cerr << "chartdb render: drawing failed (0x" << std::hex << static_cast<std::uint32_t>(hr) << ")\n";
        return 1;
    }
    if (!image.save(QString::fromStdString(args.output), "PNG", kPngQuality)) {
        std::cerr << "chartdb render: cannot write " << args.output << "\n";
        return 1;
    }
    const auto drawn = scene.AllDrawn();
    std::cout << "wrote " << args.output << " (" << args.width << "x" << args.height << ", " << drawn.size()
              << " dataset(s)";
    // Tests whether a contour was used, not its value, so a contour of 0 m is still reported.
    if (auto sc = scene.SafetyContourUsed()) std::cout << ", safety contour " << *sc << " m";
    std::cout << ")\n";
    for (const auto& d : drawn) std::cout << "  " << d.name << " 1:" << d.compilationScale << "\n";
    return 0;
}
