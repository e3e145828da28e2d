// The geometry grid of the Manual Update window: typed positions, keys, the chart
// click and the Save button's state.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "chartmaint/MUFormMU.h"
#include "chartmaint/MUPictures.h"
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
    // The coordinate editor the grid has open.
    QLineEdit* OpenEditor() const {
        for (QLineEdit* e : form_->GridMUMetrics->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = form_->GridMUMetrics->item(row, column);
        return item ? item->text() : QString();
    }
    std::unique_ptr<TFormMU> form_;
};

}  // namespace

// Typed into the cell editor as the navigator does: the digits of each place (all of
// them, or followed by a blank), then the hemisphere letter, then Enter. The point list (what Save stores) is checked.
TEST_F(MUGridTest, TypedPositionsAreParsedOrRefused) {
    const GeoPoint stored = P(10, 20);
    const std::int32_t keep = 0x7FFFFFFF;  // "the stored value stays"
    struct Case {
        const char* name;
        int column;
        const char* keys;
        std::int32_t expected;  // the coordinate afterwards
        bool refused;           // the reason is shown
    };
    const Case cases[] = {
        {"south latitude", 1, "4530500S", geodesy::LatToUnits(-(45 + 30 / 60.0 + 500 / 60000.0 + 8e-6)), false},
        {"north latitude", 1, "3858123n", geodesy::LatToUnits(38 + 58 / 60.0 + 123 / 60000.0 + 8e-6), false},
        {"west longitude", 2, "07623957W", geodesy::LonToUnits(-(76 + 23 / 60.0 + 957 / 60000.0 + 8e-6)), false},
        // Blanks between the places as the position is written: a blank ends the place,
        // short degrees and minutes are right-aligned, short thousandths are decimals.
        {"latitude with blanks", 1, "38 58 123 N", geodesy::LatToUnits(38 + 58 / 60.0 + 123 / 60000.0 + 8e-6), false},
        {"longitude with blanks", 2, "076 23 957 W", geodesy::LonToUnits(-(76 + 23 / 60.0 + 957 / 60000.0 + 8e-6)),
         false},
        {"places typed short", 1, "7 5 1 s", geodesy::LatToUnits(-(7 + 5 / 60.0 + 100 / 60000.0 + 8e-6)), false},
        {"longitude typed short", 2, "76 3 95 e", geodesy::LonToUnits(76 + 3 / 60.0 + 950 / 60000.0 + 8e-6), false},
        {"90 degrees with minutes", 1, "9030000N", keep, true},
        {"60 minutes", 1, "1260000N", keep, true},
        {"zero entry", 1, "0000000N", keep, false},
    };
    for (const Case& c : cases) {
        form_ = std::make_unique<TFormMU>();
        form_->show();
        Open(1, {stored, P(11, 21)});
        form_->EditCell(1, c.column, true);
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr) << c.name;
        // The editor opens with the cell's own text, its degrees in every place (a
        // longitude under 100 degrees too).
        QString own = c.column == 1 ? manupdate::FormatLatitude(stored.lat) : manupdate::FormatLongitude(stored.lon);
        for (int i = c.column == 1 ? 1 : 0; i < 3; ++i)
            if (own[i] == u' ') own[i] = u'0';
        EXPECT_EQ(editor->displayText(), own) << c.name;
        QTest::keyClicks(editor, QString::fromLatin1(c.keys));
        QTest::keyClick(editor, Qt::Key_Return);
        const GeoPoint now = form_->points[0];
        const std::int32_t value = c.column == 1 ? now.lat : now.lon;
        const std::int32_t before = c.column == 1 ? stored.lat : stored.lon;
        EXPECT_EQ(value, c.expected == keep ? before : c.expected) << c.name;
        EXPECT_EQ(form_->LabelMUMetricsNote->text().contains("refused"), c.refused)
            << c.name << ": " << form_->LabelMUMetricsNote->text().toStdString();
        if (c.refused) {
            EXPECT_EQ(Cell(1, c.column), manupdate::FormatLatitude(stored.lat)) << c.name;
        }
    }
}

// Save takes the text still in the editor (the officer types and presses Save).
TEST_F(MUGridTest, SaveTakesTheTextStillInTheEditor) {
    form_->show();
    Open(0, {P(10, 20)});
    form_->EditCell(1, 1, true);
    QLineEdit* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "0530000S");
    form_->MetricsSaveClick();
    EXPECT_EQ(form_->points[0].lat, geodesy::LatToUnits(-(5 + 30 / 60.0 + 8e-6)));
}

TEST_F(MUGridTest, ArrowsAndTreePicturesAreDistinctAndReadOnEveryBackground) {
    form_->show();
    form_->ShowPage(TFormMU::kMultiAttribute);
    EXPECT_EQ(form_->BtnMultiAttrAdd->text(), QString(QChar(0x2192)));
    EXPECT_EQ(form_->BtnMultiAttrRemove->text(), QString(QChar(0x2190)));
    EXPECT_NE(form_->BtnMultiAttrAdd->grab().toImage(), form_->BtnMultiAttrRemove->grab().toImage());

    // Each picture differs from the others and has dark and light pixels, so that it
    // shows on the day and the night tree colours alike.
    std::vector<std::pair<std::string, QImage>> pictures;
    for (int image : {0, 2, 3, 4, 8, 9, 10, 11})
        pictures.emplace_back("history " + std::to_string(image),
                              manupdate::HistoryPicture(image).pixmap(16).toImage());
    for (int image : {0, 1, 2, 3})
        pictures.emplace_back("class tree " + std::to_string(image),
                              manupdate::ClassTreePicture(image).pixmap(16).toImage());
    for (std::size_t a = 0; a < pictures.size(); ++a) {
        const QImage& picture = pictures[a].second;
        ASSERT_FALSE(picture.isNull()) << pictures[a].first;
        bool dark = false, light = false;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.alpha() < 200) continue;
                dark = dark || c.lightness() < 60;
                light = light || c.lightness() > 110;
            }
        EXPECT_TRUE(dark && light) << pictures[a].first;
        for (std::size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(picture, pictures[b].second) << pictures[a].first << " and " << pictures[b].first;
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
