// The tidal and stream diagrams: their result codes, the turning points of a sampled
// curve, and a real station's day from the harmonics of xtide-data.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "platform/tide/TideCalculator.h"
#include "platform/tide/TideDatabase.h"
#include "platform/tide/TideTime.h"
#include "platform/widgets/StreamDiagram.h"
#include "platform/widgets/TidalDiagram.h"
#include "tests/support/WidgetApplication.h"

namespace {

// The lookup and the opening run once, on the first call, and later calls share the same database.
// When no harmonics file is found the pointer stays null, and the tests that need real data skip
// themselves.
std::shared_ptr<const tide::TideDatabase> Harmonics() {
    static std::shared_ptr<const tide::TideDatabase> db = [] {
        const auto file = tide::TideDatabase::FindDefaultFile();
        return file.empty() ? nullptr : tide::TideDatabase::Open(file);
    }();
    return db;
}

// Takes the first station of the kind that has a reference and at least one harmonic constant, or
// null if there is none. The result is the address of an element of db.Stations(), not a copy, so
// callers hold their pointer to the database while they use it.
const tide::TideStation* FirstStation(const tide::TideDatabase& db, tide::StationKind kind) {
    for (const tide::TideStation& s : db.Stations())
        if (s.kind == kind && s.reference && !s.constants.empty()) return &s;
    return nullptr;
}

TEST(DiagramExtremes, TurningPointsOfASampledCurve) {
    struct Case {
        const char* what;
        std::vector<double> values;  // one an hour from 0:00
        // Each entry is hours, value, high. In 1, 3, 2, 0, 1 the 3 at index 1 is a high and the 0
        // at index 3 a low, while the first and last values are not reported because a turn needs
        // a neighbour on both sides.
        std::vector<DiagramExtreme> expected;
    } cases[] = {
        {"rising only", {0, 1, 2, 3}, {}},
        {"one high", {0, 2, 3, 1}, {{2, 3, true}}},
        {"high then low", {1, 3, 2, 0, 1}, {{1, 3, true}, {3, 0, false}}},
        {"flat top counts once at its start", {0, 2, 2, 2, 1}, {{1, 2, true}}},
        {"too short", {1}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DiagramSample> samples;
        for (std::size_t i = 0; i < c.values.size(); ++i) samples.push_back({static_cast<double>(i), c.values[i]});
        const std::vector<DiagramExtreme> found = FindDiagramExtremes(samples);
        // Must stop the case on a mismatch: the loop below indexes c.expected by the size of found
        // and could run past its end.
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_DOUBLE_EQ(found[i].hours, c.expected[i].hours);
            EXPECT_DOUBLE_EQ(found[i].value, c.expected[i].value);
            EXPECT_EQ(found[i].high, c.expected[i].high);
        }
    }
}

TEST(TidalDiagram, RefusesWhatItCannotDraw) {
    // These tests use no fixture, so each one that makes a widget calls this first; Qt needs the
    // application object before any widget.
    testsupport::EnsureWidgetApplication();
    TidalDiagram tidal;
    StreamDiagram stream;
    EXPECT_EQ(tidal.TidalDiagram_Init(nullptr), E_POINTER);
    EXPECT_EQ(stream.StreamDiagram_Init(nullptr), E_POINTER);
    EXPECT_EQ(tidal.TidalDiagram_SetGeoObject(nullptr), E_POINTER);
    // 2023 has no 29 February but 2024 has, so the next two calls differ only in the hour: 24.5 is
    // past the day, while 24.0, its very end, is still accepted.
    EXPECT_EQ(tidal.TidalDiagram_InitCurrentDateTime(2023, 2, 29, 12.0), E_INVALIDARG);
    EXPECT_EQ(tidal.TidalDiagram_InitCurrentDateTime(2024, 2, 29, 24.5), E_INVALIDARG);
    EXPECT_EQ(tidal.TidalDiagram_InitCurrentDateTime(2024, 2, 29, 24.0), S_OK);
    EXPECT_EQ(tidal.TidalDiagram_SetInputTimeGMTStatus(2), E_INVALIDARG);
    EXPECT_EQ(stream.StreamDiagram_SetGraphRepresentationMode(2), E_INVALIDARG);
    // The null calculators and stations above were refused, so the diagram still has nothing to
    // draw from.
    EXPECT_EQ(tidal.TidalDiagram_RedrawDiagram(), OLE_E_BLANK);
    const std::vector<std::int32_t> nineteen(19, 0);
    EXPECT_EQ(tidal.SetAppearanceColours(nineteen), E_INVALIDARG);

    tide::TideStation streamStation;
    streamStation.kind = tide::StationKind::Stream;
    EXPECT_EQ(tidal.TidalDiagram_SetGeoObject(&streamStation), E_INVALIDARG);
    // No kind is set here, so the check rests on a default station being one the stream diagram
    // refuses.
    tide::TideStation tideStation;
    EXPECT_EQ(stream.StreamDiagram_SetGeoObject(&tideStation), E_INVALIDARG);
    // Painted without anything to draw: no crash.
    tidal.resize(300, 150);
    QImage picture(tidal.size(), QImage::Format_ARGB32);
    tidal.render(&picture);
}

// The curve of a real day: its highs and lows lie where the calculator lists the high
// and low waters, the time bases reach the calculator, and the mouse reads the curve.
TEST(TidalDiagram, RealDayMatchesTheCalculator) {
    testsupport::EnsureWidgetApplication();
    const auto db = Harmonics();
    if (!db) GTEST_SKIP() << "xtide-data is not installed";
    const tide::TideStation* station = FirstStation(*db, tide::StationKind::Tide);
    ASSERT_NE(station, nullptr);
    // Shared by the test and the diagram: what the test sets on it directly is what the diagram's
    // next redraw works with.
    auto calculator = std::make_shared<tide::TidalHLWCalculator>(db);
    TidalDiagram diagram;
    diagram.resize(555, 192);
    ASSERT_EQ(diagram.TidalDiagram_SetInputTimeGMTStatus(1), S_OK);
    ASSERT_EQ(diagram.TidalDiagram_SetOutputTimeGMTStatus(1), S_OK);
    ASSERT_EQ(diagram.TidalDiagram_InitCurrentDateTime(2024, 6, 1, 10.5), S_OK);
    ASSERT_EQ(diagram.TidalDiagram_Init(calculator), S_OK);
    // The diagram accepts the station without passing it on, so the calculator must be given the
    // station separately before a redraw can succeed.
    EXPECT_EQ(diagram.TidalDiagram_SetGeoObject(station), S_OK);
    EXPECT_EQ(diagram.TidalDiagram_RedrawDiagram(), E_FAIL);  // the calculator has no station yet
    ASSERT_EQ(calculator->SetStation(station), S_OK);
    ASSERT_EQ(calculator->SetDateTime(2024, 6, 1, 10.5), S_OK);
    ASSERT_EQ(diagram.TidalDiagram_RedrawDiagram(), S_OK);
    // One sample every five minutes with both midnights included: 24 * 12 + 1 = 289.
    EXPECT_EQ(diagram.Samples().size(), 24u * 12u + 1u);

    // The calculator fills this buffer and reports the number used in list.written; entries beyond
    // that are not read.
    std::vector<tide::HighLowWater> room(38);
    tide::HighLowWaterList list;
    ASSERT_EQ(calculator->HighLowWaters(room, list), S_OK);
    // Inside the day, every listed water has a turning point of the curve within a
    // minute and a centimetre.
    for (std::size_t i = 0; i < list.written; ++i) {
        const tide::HighLowWater& w = room[i];
        // Skips waters within six minutes of either midnight, just over one sample step, since the
        // curve may have no sample beyond them to show the turn.
        if (w.hours < 0.1 || w.hours > 23.9) continue;
        bool matched = false;
        // With samples five minutes apart the nearest one can be 2.5 minutes from the true turn,
        // so the one-minute limit asks for more than picking a sample.
        for (const DiagramExtreme& e : diagram.Extremes())
            matched |= e.high == w.high && std::fabs(e.hours - w.hours) <= 1.0 / 60.0 &&
                       std::fabs(e.value - w.heightMetres) < 0.01;
        EXPECT_TRUE(matched) << "water at " << w.hours << " h";
    }

    std::vector<std::pair<double, double>> actions;  // height, hours
    // The lambda runs inside sendEvent, so actions is already filled when its size is checked.
    QObject::connect(&diagram, &TidalDiagram::MouseAction,
                     [&](double metres, double hours) { actions.emplace_back(metres, hours); });
    const int x = 44 + 250;
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 100), QPointF(x, 100), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&diagram, &move);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_NEAR(actions[0].second, diagram.HoursAtX(x), 1.0 / 3600.0);
    double expected = 0.0;
    // The height is worked out afresh for the time under the mouse; at a tolerance of 1e-9, a
    // straight line between samples would in general be too coarse.
    ASSERT_EQ(calculator->HeightAt(tide::SecondsFromCivil(2024, 6, 1, diagram.HoursAtX(x)), expected), S_OK);
    EXPECT_NEAR(actions[0].first, expected, 1e-9);

    // Local time reaches the calculator; a reset forgets the station.
    ASSERT_EQ(diagram.TidalDiagram_SetInputTimeGMTStatus(0), S_OK);
    EXPECT_FALSE(calculator->InputTimeGmt());
    ASSERT_EQ(diagram.TidalDiagram_ResetDiagram(), S_OK);
    EXPECT_TRUE(diagram.Samples().empty());
    // The calculator still has its station, but the diagram has dropped its own, hence the blank
    // code and not E_FAIL.
    EXPECT_EQ(diagram.TidalDiagram_RedrawDiagram(), OLE_E_BLANK);
}

TEST(StreamDiagram, ModesDrawSignedOrSpeedOnly) {
    testsupport::EnsureWidgetApplication();
    const auto db = Harmonics();
    if (!db) GTEST_SKIP() << "xtide-data is not installed";
    const tide::TideStation* station = FirstStation(*db, tide::StationKind::Stream);
    ASSERT_NE(station, nullptr);
    auto calculator = std::make_shared<tide::StreamCalculator>(db);
    ASSERT_EQ(calculator->SetStation(station), S_OK);
    StreamDiagram diagram;
    diagram.resize(555, 192);
    ASSERT_EQ(diagram.StreamDiagram_Init(calculator), S_OK);
    // The date goes in through the diagram alone; unlike in the tidal test, the calculator is not
    // given one directly.
    ASSERT_EQ(diagram.StreamDiagram_InitCurrentDateTime(2024, 6, 1, 8.0), S_OK);
    ASSERT_EQ(diagram.StreamDiagram_SetGeoObject(station), S_OK);

    // Mode 1 keeps the sign of the stream, so one negative sample in the day is enough to prove
    // it.
    ASSERT_EQ(diagram.StreamDiagram_SetGraphRepresentationMode(1), S_OK);
    ASSERT_EQ(diagram.StreamDiagram_RedrawDiagram(), S_OK);
    bool below = false;
    for (const DiagramSample& s : diagram.Samples()) below |= s.value < 0.0;
    EXPECT_TRUE(below) << "a day of a reversing stream has ebb";

    ASSERT_EQ(diagram.StreamDiagram_SetGraphRepresentationMode(0), S_OK);
    // The samples are read only after a redraw in the new mode; mode 0 then gives the speed
    // without its sign.
    ASSERT_EQ(diagram.StreamDiagram_RedrawDiagram(), S_OK);
    for (const DiagramSample& s : diagram.Samples()) EXPECT_GE(s.value, 0.0);

    std::vector<std::pair<int, double>> actions;  // type, speed
    // Keeps only the first and third of the four arguments. Mode 0 is still set, so the reported
    // speed must not be negative either.
    QObject::connect(&diagram, &StreamDiagram::MouseAction,
                     [&](int type, double, double speed, double) { actions.emplace_back(type, speed); });
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 90), QPointF(200, 90), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&diagram, &move);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(actions[0].first == -1 || actions[0].first == 0 || actions[0].first == 1);
    EXPECT_GE(actions[0].second, 0.0);
}

}  // namespace
