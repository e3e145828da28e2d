// The docking conning display in the running main window: the Conning button shows the
// shaped window at the window's bottom left, F4 closes it and releases the button; the
// nmeasim ship, received on network input 1, moves its readouts through the display
// tick (speed ahead, the bow and stern swinging at a corner of its loop, the rate of
// turn, the wind); the arrows and ticks take the colour scheme's caption colours; a drag
// draws its outline into the chart frame's bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include "AppTestSupport.h"
#include "DemoChartWindowTest.h"
#include "frame/app/AppPalette.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ColourSchemes.h"
#include "frame/app/MainLoop.h"
#include "frame/core/SettingsRecord.h"
#include "platform/widgets/AngularGauge.h"
#include "platform/widgets/LedArrow.h"
#include "platform/widgets/ValueDisplay.h"
#include "platform/widgets/WindArrow.h"
#include "sensors/ConningComputations.h"
#include "sensors/OwnShipState.h"
#include "sensors/SensorConfig.h"
#include "sensors/TDockingForm.h"
#include "tools/nmeasim/NmeaSimulator.h"

namespace {

class ConningWiringTest : public DemoChartWindowTest {
protected:
    void SetUp() override {
        DemoChartWindowTest::SetUp();
        if (IsSkipped()) return;
        ResetOwnShipState();
        ResetConningState();
    }

    // Starts the main window with network input 1 on a free UDP port feeding position 1
    // (GGA), course 1 (VTG), heading 1 (HDT) and the wind; returns the port.
    int StartWithNetworkInput() {
        const int port = FreeInputPort();
        if (port == 0) return 0;
        const bool written = WriteStartSettings(folder.Path(), [&](SettingsRecordData& s) {
            s.boat_length = 100;
            FeedFromNetworkInput1(s, port,
                                  {{kSlotPosition1, kCodeGGA},
                                   {kSlotCourse1, kCodeCourseVTG},
                                   {kSlotHeading1, kCodeHeadingHDT},
                                   {kSlotWind, 0}});
        });
        if (!written || !StartWideMainWindow()) return 0;
        // The test runs the ticks itself.
        StopMessageTimers(*form);
        return port;
    }

    // The main window as on a screen wide enough for the Conning button: the offscreen
    // screen is narrower than 1280 pixels, which leaves the button off the tool bar.
    bool StartWideMainWindow() {
        if (!OpenAndStartMainWindow(form)) return false;
        form->SetScreenSize(1920, 1080);
        for (const char* name : {"ConningBtn", "EventMarkBtn"}) {
            QToolButton* b = form->ToolButton(QString::fromUtf8(name));
            if (b != nullptr && !form->ToolBarItemShown(b)) {
                form->ShowToolBarItem(b, true);
                ++form->ToolButtonCount;
            }
        }
        form->FitToolBarToScreen();
        return true;
    }

    TDockingForm* ShowConning() {
        QToolButton* b = form->ToolButton(QStringLiteral("ConningBtn"));
        EXPECT_NE(b, nullptr);
        if (b == nullptr) return nullptr;
        EXPECT_TRUE(b->isEnabled() && form->ToolBarItemShown(b));
        b->click();
        return DockingForm;
    }
};

// The simulator's sentences with the position fix last, so that the display tick that
// takes the fix has the heading and course of the same report.
std::string FixLast(const std::string& sentences) {
    std::istringstream in(sentences);
    std::string line, fix, rest;
    while (std::getline(in, line)) {
        if (line.rfind("$GPGGA", 0) == 0)
            fix += line + "\n";
        else
            rest += line + "\n";
    }
    return rest + fix;
}

TEST_F(ConningWiringTest, ConningButtonShowsTheShapedWindowAndF4ReleasesIt) {
    ASSERT_TRUE(StartWideMainWindow());
    TDockingForm* f = ShowConning();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->objectName(), QStringLiteral("TDockingForm"));
    EXPECT_TRUE(f->isVisible());
    // The archive was seeded into the program folder at start-up, after the window was made.
    EXPECT_FALSE(f->mask().isEmpty());
    EXPECT_FALSE(f->imgCentre->pixmap().isNull());
    const QRect main = form->geometry();
    EXPECT_EQ(f->pos(), QPoint(main.x(), main.y() + main.height() - f->height()));

    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(f, &f4);
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(form->ToolButton(QStringLiteral("ConningBtn"))->isChecked());
}

// The rate-of-turn gauge spans what the installer's maximum rate of turn lets the ship
// turn: 7 gives -140 to 140 with 15 major ticks, where the window's own scale is -320 to
// 320.
TEST_F(ConningWiringTest, TheRateOfTurnGaugeSpansTheMaximumRateOfTurn) {
    ASSERT_TRUE(WriteStartSettings(folder.Path(), [](SettingsRecordData& s) { s.maximumRateOfTurn = 7; }));
    ASSERT_TRUE(StartWideMainWindow());
    TDockingForm* f = ShowConning();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->isVisible());
    EXPECT_DOUBLE_EQ(f->sRot->Minimum(), -140);
    EXPECT_DOUBLE_EQ(f->sRot->Maximum(), 140);
    EXPECT_EQ(f->sRot->MajorTicks(), 15);
    // Turning at 140 fills the gauge to its starboard end.
    EXPECT_DOUBLE_EQ(f->sRot->AngleOf(140), f->sRot->ArcStart() - f->sRot->ArcSweep());
    // The scale reads the rate as it is: no multiplier written under it.
    EXPECT_EQ(f->sRot->SecondLabel(), QString());
}

TEST_F(ConningWiringTest, ValuesMoveWithTheSimulatedShip) {
    const int port = StartWithNetworkInput();
    ASSERT_NE(port, 0);
    TForm1& f = *form;
    TDockingForm* conning = ShowConning();
    ASSERT_NE(conning, nullptr);

    // The demo harbour loop at 8 kn; the first second in which its course changes.
    const nmeasim::Simulator sim(nmeasim::DemoHarbourLoop(), 8.0);
    int corner = 0;
    for (int t = 1; t < 7200 && corner == 0; ++t) {
        if (std::fabs(HeadingChange(sim.At(t - 1, 1).courseDeg, sim.At(t, 1).courseDeg)) > 5.0) corner = t;
    }
    ASSERT_GT(corner, 5);

    QUdpSocket sender;
    const double utcStart = 1.7e9;
    auto report = [&](int t) {
        const std::string text = FixLast(nmeasim::Simulator::Sentences(sim.At(t, 1), utcStart + t));
        const std::uint64_t writes = PrimaryPositionWrites;
        sender.writeDatagram(QByteArray::fromStdString(text), QHostAddress::LocalHost, static_cast<quint16>(port));
        // One display tick takes the fix, and with it the conning update.
        return WaitFor([&] {
            f.iTimers1Timer1();
            return PrimaryPositionWrites != writes && !NewPositionData;
        });
    };
    // The first fix of a source only primes its fix quality; the receiver repeats its fix, as
    // a GPS does, until a display tick has placed the ship (two datagrams read in one poll
    // are one fix to the ticks).
    const std::string first = FixLast(nmeasim::Simulator::Sentences(sim.At(corner - 5, 1), utcStart + corner - 5));
    ASSERT_TRUE(WaitFor([&] {
        sender.writeDatagram(QByteArray::fromStdString(first), QHostAddress::LocalHost, static_cast<quint16>(port));
        f.iTimers1Timer1();
        return OwnPositionKnown;
    }));
    for (int t = corner - 4; t < corner; ++t) ASSERT_TRUE(report(t)) << t;

    // On a straight leg: all ahead, nothing across.
    EXPECT_NEAR(OwnShipState.longitudinalSpeed, 8.0, 0.01);
    EXPECT_NEAR(OwnShipState.transverseSpeed, 0.0, 0.01);
    EXPECT_EQ(conning->iSog->Text(), QStringLiteral("8.0"));
    EXPECT_EQ(conning->iTransBow->Text(), QStringLiteral("0.0"));
    EXPECT_TRUE(conning->iLedForward->IsActive());
    EXPECT_FALSE(conning->iLedStbdBow->IsActive() || conning->iLedPortBow->IsActive());
    char heading[16];
    std::snprintf(heading, sizeof heading, "%.1f", sim.At(corner - 1, 1).courseDeg);
    EXPECT_EQ(conning->iHdt->Text(), QString::fromUtf8(heading) + QStringLiteral("\u00B0"));
    const float bowBefore = OwnShipState.transverseSpeed;

    // The corner: the bow swings to the side of the turn, the stern the other way, by the
    // 100 m ship's turn in that second.
    ASSERT_TRUE(report(corner));
    const double turn = HeadingChange(std::round(sim.At(corner - 1, 1).courseDeg * 10) / 10,
                                      std::round(sim.At(corner, 1).courseDeg * 10) / 10);
    const double swing = 100.0 / 1852.0 * turn * M_PI / 180.0 * 3600.0;
    EXPECT_NE(OwnShipState.transverseSpeed, bowBefore);
    EXPECT_NEAR(OwnShipState.transverseSpeed, swing, 0.05);
    EXPECT_NEAR(OwnShipState.sternTransverseSpeed, -swing, 0.05);
    EXPECT_NEAR(conning->iTransBow->Value(), std::fabs(swing), 0.05);
    EXPECT_NEAR(conning->iTransStern->Value(), std::fabs(swing), 0.05);
    EXPECT_EQ(conning->iLedStbdBow->IsActive(), turn > 0);
    EXPECT_EQ(conning->iLedPortBow->IsActive(), turn < 0);
    EXPECT_EQ(conning->iLedPortStern->IsActive(), turn > 0);
    EXPECT_EQ((OwnShipState.statusWord & (kStatusBowStarboard | kStatusBowPort)) != 0, true);

    // The rate of turn comes from the simulator's ROT sentence; the wind from its MWV.
    EXPECT_NEAR(OwnShipState.rateOfTurn, std::round(sim.At(corner, 1).rateOfTurn * 10) / 10, 0.01);
    EXPECT_DOUBLE_EQ(conning->iRot->Value(), OwnShipState.rateOfTurn);
    // The readout says its unit, degrees per minute, and shows it whole: no text pixel in
    // the box's outer columns, where a cut value would run out of it.
    EXPECT_TRUE(conning->iRot->Text().endsWith(QStringLiteral("\u00B0/min"))) << conning->iRot->Text().toStdString();
    {
        const QImage shown = conning->iRot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb field = shown.pixel(shown.width() / 2, 0);
        for (int y = 0; y < shown.height(); ++y) {
            EXPECT_EQ(shown.pixel(0, y), field) << "cut at the left, row " << y;
            EXPECT_EQ(shown.pixel(shown.width() - 1, y), field) << "cut at the right, row " << y;
        }
    }
    EXPECT_GT(OwnShipState.trueWindSpeed, 0.0f);
    EXPECT_EQ(conning->WindArrowIndex(), WindArrowPicture(OwnShipState.trueWindSpeed));
    EXPECT_FALSE(conning->sArrow->Picture().isNull());
    EXPECT_NEAR(conning->iWind->Value(), OwnShipState.trueWindSpeed, 1e-4);

    // Hidden, the computations still run.
    conning->hide();
    ASSERT_TRUE(report(corner + 1));
    EXPECT_NEAR(OwnShipState.transverseSpeed, 0.0, 0.01) << "no turn in this second";
    EXPECT_NEAR(conning->iTransBow->Value(), std::fabs(swing), 0.05) << "the hidden window keeps what it showed";
}

// The arrows that are off and the gauge's ticks take the colour scheme's inactive-caption
// and caption-text colours, by day and after the officer chose Night on the Daylight box.
TEST_F(ConningWiringTest, ArrowsAndTicksTakeTheSchemesCaptionColours) {
    ASSERT_TRUE(StartWideMainWindow());
    TForm1& f = *form;
    f.iTimers1Timer1();
    TDockingForm* conning = ShowConning();
    ASSERT_NE(conning, nullptr);
    const auto expectSchemeColours = [&](const char* scheme) -> QColor {
        SCOPED_TRACE(scheme);
        const SystemColours colours = CurrentSystemColours();
        const QColor off = At(colours, SystemColour::InactiveCaption);
        EXPECT_TRUE(off.isValid());
        for (LedArrow* a : {conning->iLedForward, conning->iLedBackward, conning->iLedStbdBow, conning->iLedPortBow,
                            conning->iLedStbdStern, conning->iLedPortStern}) {
            EXPECT_EQ(a->InactiveColour(), off) << a->objectName().toStdString();
        }
        EXPECT_EQ(conning->sRot->TickColour(), At(colours, SystemColour::CaptionText));
        return off;
    };
    const QColor dayOff = expectSchemeColours("day");

    QComboBox* daylight = f.Daylight;
    daylight->setFocus();
    QTest::keyClick(daylight, Qt::Key_End);
    ASSERT_EQ(daylight->currentIndex(), 2);
    ASSERT_TRUE(WaitFor([&] {
        f.iTimers1Timer1();
        return DayMode == 2 && !f.PaletteRefreshPending;
    }));
    QCoreApplication::processEvents();
    EXPECT_NE(expectSchemeColours("night"), dayOff);
}

TEST_F(ConningWiringTest, DragOutlineGoesIntoTheChartFrame) {
    ASSERT_TRUE(StartWideMainWindow());
    TForm1& f = *form;
    f.iTimers1Timer1();
    TDockingForm* conning = ShowConning();
    ASSERT_NE(conning, nullptr);
    const QImage& frame = f.Frame().FrameBitmap();
    ASSERT_FALSE(frame.isNull());
    // A chart of one colour, composed: the outline's pixels stand out against it.
    f.Frame().ChartBitmapForDrawing().fill(qRgb(30, 140, 200));
    f.Frame().FrameBitmapForDrawing().fill(qRgb(30, 140, 200));
    conning->move(f.MapBox->mapToGlobal(QPoint(20, 20)));
    const QImage before = frame.copy();

    const QPoint press = conning->imgCentre->mapToGlobal(QPoint(140, 300));
    auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, conning->imgCentre->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(conning->imgCentre, &e);
    };
    mouse(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, press + QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
    const QRect outline = conning->DragOutline();
    ASSERT_FALSE(outline.isNull());
    EXPECT_EQ(outline.topLeft(), QPoint(20 + 30, 20 + 10) + conning->WindowRegion().boundingRect().topLeft());
    int changed = 0;
    for (int x = outline.left(); x <= outline.right() && x < frame.width(); ++x)
        changed += frame.pixel(x, outline.top()) != before.pixel(x, outline.top());
    EXPECT_GT(changed, 0) << "the outline is in the frame bitmap";
    mouse(QEvent::MouseButtonRelease, press + QPoint(30, 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(conning->pos(), f.MapBox->mapToGlobal(QPoint(50, 30)));
    const QImage& chart = f.Frame().ChartBitmap();
    for (int x = outline.left(); x <= outline.right() && x < frame.width(); ++x)
        ASSERT_EQ(frame.pixel(x, outline.top()), chart.pixel(x, outline.top())) << "outline left at x " << x;
}

}  // namespace
