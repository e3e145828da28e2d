// autopilotshot OUT_DIR: the autopilot panel on a real display (Xvfb), over a chart-blue
// backdrop, in the day, dusk and night schemes with a course change under way. Saves
// OUT_DIR/autopilot-day.png, -dusk.png and -night.png: the screen round the panel, so
// that its shape shows against the backdrop. The skin archive is the program folder's
// ($ZAVIVU_HOME). Exits 1 when a picture cannot be taken or saved.
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include "platform/widgets/InstrumentKnob.h"
#include "platform/widgets/InstrumentSlider.h"
#include "routes/TAPForm.h"
#include "sensors/AutopilotReports.h"

namespace {

// A stand-in for the chart: plain blue water with a grid, so that the panel's corners
// and grip show the backdrop through.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(150, 190, 230));
        p.setPen(QColor(110, 150, 200));
        for (int x = 0; x < width(); x += 40) p.drawLine(x, 0, x, height());
        for (int y = 0; y < height(); y += 40) p.drawLine(0, y, width(), y);
    }
};

void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: autopilotshot OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    QApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "autopilotshot: no screen\n");
        return 1;
    }
    Backdrop backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    backdrop.setGeometry(screen->geometry());
    backdrop.show();

    int scheme = 0;
    AutopilotPanelHooks.colourScheme = [&scheme] { return scheme; };
    AutopilotPanelHooks.sendTrackControl = [](int, char, float) {};  // no autopilot here
    AutopilotReportedCourse = 355.0f;
    AutopilotSetRot = 25.0f;
    TAPForm panel(&backdrop);

    const char* names[] = {"day", "dusk", "night"};
    for (scheme = 0; scheme < 3; ++scheme) {
        panel.hide();
        panel.show();
        panel.move(screen->geometry().center().x() - panel.width() / 2, panel.y());
        panel.raise();
        panel.ReportedHeading(352.4f);
        panel.ReportedCourse(355.0f);
        // A course change under way: the set course in green, the knob off 0.
        for (int i = 0; i < 4; ++i) panel.iKnob->SetPosition(panel.iKnob->Position() + 1);
        Settle(400);
        const QRect around = panel.frameGeometry().adjusted(-12, -12, 12, 0);
        const QPixmap shot = screen->grabWindow(0, around.x(), around.y(), around.width(), around.height());
        const std::filesystem::path file = out / (std::string("autopilot-") + names[scheme] + ".png");
        if (shot.isNull() || !shot.save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "autopilotshot: cannot take or save %s\n", file.c_str());
            return 1;
        }
        std::printf("%s\n", file.c_str());
        Settle(1600);  // the change goes out and ends before the next scheme
    }
    return 0;
}
