// The geometry grid of the Manual Update window: typed positions, keys, the chart
// click and the Save button's state.
#include <gtest/gtest.h>

#include "chartmaint/MUFormMU.h"
#include "platform/win/Trace.h"
#include "tests/support/WidgetApplication.h"

using manupdate::GeoPoint;

namespace {

const QString kDeg = QString(QChar(0x00B0));
GeoPoint P(double lon, double lat) { return geodesy::ToUnits({lat, lon}); }

class MUGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
        platform::SetTraceToStderr(false);
        form_ = std::make_unique<TFormMU>();
    }
    void TearDown() override { platform::SetTraceToStderr(true); }
    // The Metrics page with a geometry kind (0 point, 1 line, 2 area) and points.
    void Open(int kind, std::vector<GeoPoint> points) {
        form_->geometryKind = kind;
        form_->points = std::move(points);
        form_->LoadGrid(&form_->points);
        form_->ShowPage(TFormMU::kMetrics);
    }
    void Select(int row) { form_->SelectRow(row); }
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = form_->GridMUMetrics->item(row, column);
        return item ? item->text() : QString();
    }
    std::unique_ptr<TFormMU> form_;
};

}  // namespace

TEST_F(MUGridTest, TypedPositionsAreParsedOrRefused) {
    const GeoPoint stored = P(10, 20);
    struct Case {
        const char* name;
        int column;
        QString text;
        bool changes;
        QString shown;  // the cell afterwards
    };
    const Case cases[] = {
        {"south latitude", 1, " 45" + kDeg + " 30.500' S", true, " 45" + kDeg + " 30.500' S"},
        {"90 degrees with minutes", 1, " 90" + kDeg + " 30.000' N", false, manupdate::FormatLatitude(stored.lat)},
        {"60 minutes", 1, " 12" + kDeg + " 60.000' N", false, manupdate::FormatLatitude(stored.lat)},
        {"zero entry", 1, "  0" + kDeg + " 00.000' N", false, "  0" + kDeg + " 00.000' N"},
        {"west longitude", 2, "  5" + kDeg + " 30.000' W", true, "  5" + kDeg + " 30.000' W"},
    };
    for (const Case& c : cases) {
        Open(1, {stored, P(11, 21)});
        form_->GridSetEditText(1, c.column, c.text);
        form_->GridMUMetrics->item(1, c.column)->setText(c.text);
        form_->GridMUMetricsGetEditText(0, 0);
        const GeoPoint now = form_->points[0];
        const bool changed = now.lat != stored.lat || now.lon != stored.lon;
        EXPECT_EQ(changed, c.changes) << c.name;
        EXPECT_EQ(Cell(1, c.column), c.shown) << c.name;
    }
}

TEST_F(MUGridTest, KeysKeepTheLeastPointsOfEachGeometry) {
    struct Case {
        const char* name;
        int kind;
        int points;
        int key;
        int row;
        int expected;
    };
    const Case cases[] = {
        {"point: Insert", 0, 1, Qt::Key_Insert, 1, 1},
        {"point: Enter at the end", 0, 1, Qt::Key_Return, 1, 1},
        {"point: Down", 0, 1, Qt::Key_Down, 1, 1},
        {"point: Delete", 0, 1, Qt::Key_Delete, 1, 1},
        {"line of two: Delete", 1, 2, Qt::Key_Delete, 2, 2},
        {"area of three: Delete", 2, 3, Qt::Key_Delete, 2, 3},
        {"area of four: Delete", 2, 4, Qt::Key_Delete, 2, 3},
        {"line: Down on the last row", 1, 2, Qt::Key_Down, 2, 3},
        {"line: Insert", 1, 2, Qt::Key_Insert, 1, 3},
    };
    for (const Case& c : cases) {
        std::vector<GeoPoint> pts;
        for (int i = 0; i < c.points; ++i) pts.push_back(P(10 + i, 20 + i));
        Open(c.kind, pts);
        Select(c.row);
        form_->GridKey(c.key);
        EXPECT_EQ(form_->PointCount(), c.expected) << c.name;
    }
    // A click on the "*" row of a point object adds nothing either.
    Open(0, {P(1, 1)});
    form_->GridClick(2, 1);
    EXPECT_EQ(form_->PointCount(), 1);
}

TEST_F(MUGridTest, SaveStateAndEmptyPoints) {
    Open(1, {P(1, 1), P(2, 2)});
    EXPECT_TRUE(form_->BtnMUMetricsSave->isEnabled());
    Open(1, {P(1, 1), {0, 0}});
    EXPECT_FALSE(form_->BtnMUMetricsSave->isEnabled());
    Open(2, {P(1, 1), P(2, 2), {95, 95}});
    EXPECT_FALSE(form_->BtnMUMetricsSave->isEnabled());

    form_->points = {P(1, 1), {0, 0}, {95, 95}, P(2, 2), {0, 0}};
    form_->RemoveEmptyPoints();
    ASSERT_EQ(form_->PointCount(), 2);
    EXPECT_EQ(form_->points[1].lon, P(2, 2).lon);
}

TEST_F(MUGridTest, ChartClickFillsTheSelectedRow) {
    // Row 2 of 3: point 2 moves to the click, row 3 is selected.
    Open(2, {P(1, 1), P(2, 2), P(3, 3)});
    Select(2);
    ASSERT_TRUE(form_->SetMetricsPointFromChart(P(7, 8)));
    EXPECT_EQ(form_->points[1].lon, P(7, 8).lon);
    EXPECT_EQ(form_->points[1].lat, P(7, 8).lat);
    EXPECT_EQ(form_->PointCount(), 3);
    EXPECT_EQ(form_->GridMUMetrics->currentRow(), 3);

    // On the last row a line gets a new empty point, selected, with the placeholder
    // that parses as a zero entry.
    ASSERT_TRUE(form_->SetMetricsPointFromChart(P(9, 9)));
    EXPECT_EQ(form_->PointCount(), 4);
    EXPECT_EQ(form_->GridMUMetrics->currentRow(), 4);
    EXPECT_EQ(Cell(4, 1), "  0" + kDeg + " 00.000' N");
    EXPECT_EQ(Cell(4, 1).size(), 14);
    EXPECT_EQ(manupdate::ParseLatitude(Cell(4, 1)), 95);

    // A point object keeps its one point; another page takes no click.
    Open(0, {P(1, 1)});
    Select(1);
    ASSERT_TRUE(form_->SetMetricsPointFromChart(P(4, 5)));
    EXPECT_EQ(form_->PointCount(), 1);
    EXPECT_EQ(form_->points[0].lon, P(4, 5).lon);
    form_->ShowPage(TFormMU::kInitial);
    EXPECT_FALSE(form_->SetMetricsPointFromChart(P(6, 6)));
}
