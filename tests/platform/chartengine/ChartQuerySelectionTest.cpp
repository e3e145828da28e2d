// A query over a database with many datasets selects, through the view's indexes,
// exactly what it selects from a database holding only the datasets that meet its
// cover, in the same claiming order; also across the 180th meridian, with datasets
// of several bands, crossing datasets, datasets without bounds and null entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/SpatialIndex.h"
#include "platform/geodesy/Geodesy.h"

using namespace chartengine;

namespace {

constexpr double kStep = 0.3;  // degrees between neighbouring datasets

std::shared_ptr<Dataset> MakeDataset(int i, double west, double south, double east, double north, int band) {
    auto d = std::make_shared<Dataset>();
    d->header.cellName = "US" + std::to_string(band) + "X" + std::to_string(10000 + i).substr(1);
    d->guid = DatasetGuid(d->header.cellName);
    d->scaleBand = band;
    // Neighbours of one band differ in compilation scale, so that the claiming order
    // is more than the installation order.
    d->header.compilationScale = band == 0 ? 0 : 10000 * (7 - band) + 1000 * (i % 3);
    d->bounds = GeoRect::Empty();
    d->bounds.Include(geodesy::ToUnits({south, west}));
    d->bounds.Include(geodesy::ToUnits({north, east}));
    return d;
}

// 50 x 40 approach datasets on a grid around 38 N 76 W, coarser ones over them, a row
// along the 180th meridian (some crossing it), one without bounds and a null entry.
std::shared_ptr<ChartDatabaseView> ManyDatasets() {
    auto view = std::make_shared<ChartDatabaseView>();
    view->name = "Many";
    int n = 0;
    for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 50; ++col) {
            const double w = -83.0 + kStep * col, s = 32.0 + kStep * row;
            view->datasets.push_back(MakeDataset(n++, w, s, w + 0.45, s + 0.35, 4 + (col + row) % 2));
        }
    for (int k = 0; k < 10; ++k)
        view->datasets.push_back(MakeDataset(n++, -83.0 + 1.5 * k, 32.0, -81.0 + 1.5 * k, 44.0, 2));
    for (int k = 0; k < 30; ++k) {
        const double w = 175.0 + 0.4 * k;  // from 175 E eastwards over the meridian
        auto d = MakeDataset(n++, 0, -10.0 + 0.2 * k, 0, -9.5 + 0.2 * k, 3 + k % 3);
        const double e = w + 0.6;
        d->bounds.west = geodesy::LonToUnits(w > 180.0 ? w - 360.0 : w);
        d->bounds.east = geodesy::LonToUnits(e > 180.0 ? e - 360.0 : e);
        view->datasets.push_back(d);
    }
    auto unbounded = MakeDataset(n++, 0, 0, 0, 0, 4);
    unbounded->bounds = GeoRect::Empty();
    view->datasets.push_back(unbounded);
    view->datasets.push_back(nullptr);
    return view;
}

GeoRect Rect(double west, double south, double east, double north) {
    GeoRect r;
    r.west = geodesy::LonToUnits(west);
    r.east = geodesy::LonToUnits(east);
    r.south = geodesy::LatToUnits(south);
    r.north = geodesy::LatToUnits(north);
    return r;
}

std::vector<std::string> Names(const std::vector<DatasetPtr>& datasets) {
    std::vector<std::string> out;
    for (const DatasetPtr& d : datasets) out.push_back(d ? d->header.cellName : "(none)");
    return out;
}

struct Cover {
    const char* what;
    GeoRect rect;
};

const Cover kCovers[] = {
    {"harbour view inside the grid", Rect(-76.2, 38.1, -75.9, 38.25)},
    {"view on a grid corner", Rect(-83.1, 31.9, -82.9, 32.05)},
    {"wide view over the grid", Rect(-80.0, 35.0, -72.0, 40.0)},
    {"view touching a dataset's edge", Rect(-82.55, 32.35, -82.55, 32.35)},
    {"view crossing the 180th meridian", Rect(179.5, -10.0, -179.0, -7.0)},
    {"view just east of the 180th meridian", Rect(-179.9, -8.0, -179.5, -7.0)},
    {"view just west of the 180th meridian", Rect(178.0, -8.5, 179.9, -7.0)},
    {"view far from every dataset", Rect(10.0, 50.0, 11.0, 51.0)},
    {"the whole world", Rect(-180.0, -85.0, 179.999, 85.0)},
};

}  // namespace

TEST(ChartQuerySelection, ManyDatasetsSelectAsOnlyTheDatasetsMeetingTheCover) {
    const auto many = ManyDatasets();
    struct Scale {
        std::uint32_t display = 0, band = 0;
    };
    const Scale scales[] = {{0, 0}, {50000, 0}, {350000, 0}, {1000000, 0}, {0, 4}, {0, 2}};
    for (const Cover& cover : kCovers) {
        // The datasets meeting the cover, by the plain test, in installation order.
        auto few = std::make_shared<ChartDatabaseView>();
        for (const DatasetPtr& d : many->datasets)
            if (d && RectsIntersect(d->bounds, cover.rect)) few->datasets.push_back(d);
        EXPECT_EQ(Names(many->DatasetsMeeting(cover.rect)), Names(few->datasets)) << cover.what;
        for (const Scale& scale : scales) {
            ChartQuery fromMany(many), fromFew(few);
            for (ChartQuery* q : {&fromMany, &fromFew}) {
                q->SetCover(cover.rect);
                if (scale.band)
                    q->SetBandRange(1, scale.band);
                else if (scale.display)
                    q->SetScaleRange(scale.display * 5 / 6, scale.display);
            }
            EXPECT_EQ(fromMany.Execute(), fromFew.Execute())
                << cover.what << " at " << scale.display << "/" << scale.band;
            EXPECT_EQ(Names(fromMany.Datasets()), Names(fromFew.Datasets()))
                << cover.what << " at " << scale.display << "/" << scale.band;
        }
    }
}

TEST(ChartQuerySelection, SelectionByGuidKeepsTheGivenOrderAndFindsThroughTheIndex) {
    const auto many = ManyDatasets();
    const std::vector<Guid> wanted = {many->datasets[1999]->guid, many->datasets[3]->guid, DatasetGuid("NOTTHERE"),
                                      many->datasets[2010]->guid};
    ChartQuery query(many);
    query.SelectDatasets(wanted);
    ASSERT_EQ(query.Execute(), S_OK);
    EXPECT_EQ(Names(query.Datasets()), Names({many->datasets[1999], many->datasets[3], many->datasets[2010]}));

    for (std::size_t i : {std::size_t{0}, std::size_t{777}, std::size_t{2039}})
        EXPECT_EQ(many->FindDataset(many->datasets[i]->guid), many->datasets[i].get());
    EXPECT_EQ(many->FindDataset(DatasetGuid("NOTTHERE")), nullptr);
}

TEST(ChartQuerySelection, AViewChangedBeforeItIsSharedIsIndexedAnew) {
    // Tools build a view, query it, then add to it before handing it on; a copy made to
    // change it (a renamed database) answers for its own datasets.
    auto view = std::make_shared<ChartDatabaseView>();
    view->datasets.push_back(MakeDataset(1, -76.0, 38.0, -75.5, 38.5, 4));
    const GeoRect cover = Rect(-76.2, 38.1, -75.9, 38.25);
    EXPECT_EQ(view->DatasetsMeeting(cover).size(), 1u);
    view->datasets.push_back(MakeDataset(2, -76.1, 38.0, -75.6, 38.5, 4));
    EXPECT_EQ(view->DatasetsMeeting(cover).size(), 2u);

    auto copy = std::make_shared<ChartDatabaseView>(*view);
    copy->datasets.erase(copy->datasets.begin());
    EXPECT_EQ(Names(copy->DatasetsMeeting(cover)), Names({view->datasets[1]}));
    EXPECT_EQ(copy->FindDataset(view->datasets[0]->guid), nullptr);
    EXPECT_EQ(view->DatasetsMeeting(cover).size(), 2u);
}
