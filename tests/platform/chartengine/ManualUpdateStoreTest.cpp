// The manual-update store of the chart engine: records written and committed as one
// set, applied when a dataset is loaded for drawing, rejected, migrated, and kept
// across a re-import of their dataset.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/ManualUpdates.h"
#include "platform/geodesy/Geodesy.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

// Encodes a position the way Write() takes it. The kind inside the bytes is 1, so callers must
// also pass 1 as the metrics kind, or the write is refused. Latitude comes first in the
// parameters.
std::vector<std::uint8_t> PointMetrics(double lat, double lon) {
    MetricsBlob m;
    m.kind = 1;
    const UnitPoint u = geodesy::ToUnits({lat, lon});
    m.node.lon = u.lon;
    m.node.lat = u.lat;
    return EncodeMetrics(m);
}

BlobAttributes Attributes(std::initializer_list<std::pair<int, TypedValue>> values) {
    BlobAttributes out;
    for (const auto& [code, value] : values) out.push_back({code, value});
    return out;
}

TypedValue Text(const char16_t* text) { return TypedValue::Text(text); }

class ManualUpdateStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Purged before the file is built, so that no store cached by an earlier test can stand in
        // for the new one.
        ChartStore::PurgeCache();
        std::string error;
        ASSERT_TRUE(BuildDemoChart(file_, &error)) << error;
        Open();
    }
    // Also called in the middle of tests, to reopen the file with fresh objects. A failed ASSERT
    // in here leaves this helper but not the test that called it.
    void Open() {
        database_ = std::make_shared<GeoDatabase>();
        std::string error;
        ASSERT_EQ(database_->OpenFile(file_, &error), S_OK) << error;
        manual_ = std::make_shared<ManualUpdate>();
        ASSERT_EQ(manual_->Attach(database_), S_OK);
    }
    // The drawn object of the demo cell with this class, the n-th one.
    const ChartObject* Demo(std::uint16_t classCode, int n = 0) const {
        // The result points into the dataset of the current view. A commit can change what is
        // drawn, so the tests keep the reference from RefOf() and look the object up again
        // afterwards.
        const Dataset* ds = database_->View()->FindDataset(DatasetGuid(kDemoCellName));
        if (!ds) return nullptr;
        // The && tests the class first, so n drops only on objects of that class. With n = 1 the
        // first match lowers it to 0 and the second match is returned.
        for (const ChartObject& o : ds->objects)
            if (o.classCode == classCode && n-- == 0) return &o;
        return nullptr;
    }
    // Built from the cell name and the feature's own keys, not from the id inside the dataset, so
    // a reference can still find its object after a re-import.
    static Guid RefOf(const ChartObject& o) { return ObjectGuid(kDemoCellName, o.agency, o.featureId, o.subdivision); }
    std::size_t DemoCount() const { return database_->View()->FindDataset(DatasetGuid(kDemoCellName))->objects.size(); }

    // Must stay ahead of file_, whose initializer calls home_.Path(). Members are destroyed in
    // reverse order, so the database objects are released before the folder object.
    charttest::TempProgramFolder home_;
    fs::path file_ = home_.Path() / "demo.db";
    std::shared_ptr<GeoDatabase> database_;
    std::shared_ptr<ManualUpdate> manual_;
};

// Two kinds of number share this line: kBOYLAT and kBCNSPP are object classes, while kCOLOUR,
// kBOYSHP and kCATLAM are attribute codes.
constexpr int kBOYLAT = 17, kBCNSPP = 9, kCOLOUR = 75, kBOYSHP = 4, kCATLAM = 36;

}  // namespace

TEST_F(ManualUpdateStoreTest, AddedObjectGoesToTheScaleIndependentDatasetAndIsDrawnMarked) {
    // Filled by Write() already, before the commit. An empty object reference is passed in, as the
    // object does not exist yet and receives its reference here.
    Guid written{};
    ASSERT_EQ(manual_->Write(nullptr, Guid{}, kUpdateAdd, kBOYLAT,
                             Attributes({{kBOYSHP, TypedValue::Integer(VT_UI1, 2)},
                                         {kCOLOUR, TypedValue::ArrayOf<std::uint8_t>(VT_UI1, {3, 1})},
                                         {kAttrUpdateInformation, Text(u"new buoy")},
                                         {kAttrUpdateUser, Text(u"Mate")}}),
                             1, PointMetrics(-40.49, -19.99), &written),
              S_OK);
    // The cell code can be read out of the reference, which shows the chosen dataset although no
    // dataset was named in the call.
    EXPECT_EQ(CellCodeFromGuid(written), kExtraScaleCell);
    // Nothing is stored before the commit.
    EXPECT_TRUE(database_->Store()->ManualUpdates().empty());
    ASSERT_EQ(manual_->Commit(), S_OK);

    std::vector<Guid> datasets;
    ASSERT_EQ(manual_->UpdatedDatasets(&datasets), S_OK);
    ASSERT_EQ(datasets, std::vector<Guid>{DatasetGuid(kExtraScaleCell)});
    std::vector<ManualUpdateRow> rows;
    ASSERT_EQ(manual_->DatasetUpdates(datasets[0], &rows), S_OK);
    ASSERT_EQ(rows.size(), 1u);
    const ManualUpdateRow& r = rows[0];
    EXPECT_EQ(r.object, written);
    EXPECT_EQ(r.classCode, kBOYLAT);
    EXPECT_EQ(r.primitive, Primitive::Point);
    EXPECT_EQ(r.Property(0).AsInteger(), static_cast<std::int64_t>(kUpdateFlagAdded));
    ASSERT_NE(r.Property(2).AsText(), nullptr);
    // Property 2 holds the reference as UTF-16 text. It is converted and parsed back, so the
    // comparison is between references and not between spellings.
    EXPECT_EQ(GuidFromString(QString::fromStdU16String(*r.Property(2).AsText()).toStdString()), written);
    EXPECT_EQ(r.Attribute(kAttrUpdateDate).Type(), VT_DATE);
    // A variant date counts in days, so 1.0 / 24 allows a difference of one hour.
    EXPECT_NEAR(r.Attribute(kAttrUpdateDate).AsReal(), NowAsVariantDate(), 1.0 / 24);
    EXPECT_EQ(r.Attribute(kAttrUpdateType).AsInteger(), 0);
    EXPECT_EQ(AttributeText(r.Attribute(kAttrUpdateUser)), "Mate");
    EXPECT_EQ(AttributeText(r.Attribute(kAttrUpdateInformation)), "new buoy");
    EXPECT_FALSE(r.orphan);

    // Drawn: the view holds the object with its attributes and the added mark, and a
    // query of the most detailed band still selects the scale-independent dataset.
    DatasetPtr holder;
    const ChartObject* o = manual_->FindObject(written, &holder);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(holder->scaleIndependent);
    EXPECT_EQ(o->updateFlags, kUpdateFlagAdded);
    ASSERT_NE(o->FindAttribute(kCOLOUR), nullptr);
    // The array {3, 1} becomes a comma-separated list in its original order, the form in which
    // drawn objects carry attribute values.
    EXPECT_EQ(o->FindAttribute(kCOLOUR)->value, "3,1");
    EXPECT_EQ(o->FindAttribute(kAttrUpdateUser), nullptr);  // metadata is not a chart attribute
    // Each band is queried alone, with equal lower and upper limits, so a dataset tied to one band
    // could not be found in both passes.
    for (std::uint32_t band : {1u, 6u}) {
        ChartQuery q(database_->View());
        q.SetBandRange(band, band);
        q.Execute();
        bool found = false;
        for (const DatasetPtr& d : q.Datasets()) found = found || d->scaleIndependent;
        EXPECT_TRUE(found) << band;
    }
    EXPECT_EQ(manual_->ObjectState(written), kObjectHasUpdates);

    // A second object gets its own reference.
    Guid second{};
    ASSERT_EQ(manual_->Write(nullptr, Guid{}, kUpdateAdd, kBOYLAT, {}, 1, PointMetrics(-40.48, -19.99), &second), S_OK);
    EXPECT_NE(second, written);
    ASSERT_EQ(manual_->Commit(), S_OK);

    // Rejecting the dataset's records removes both from store and picture.
    ASSERT_EQ(manual_->Reject(DatasetGuid(kExtraScaleCell), 0), S_OK);
    EXPECT_TRUE(database_->Store()->ManualUpdates().empty());
    EXPECT_EQ(manual_->FindObject(written, nullptr), nullptr);
    // The records are already gone, and S_FALSE reports that there was nothing to reject without
    // making it an error.
    EXPECT_EQ(manual_->Reject(DatasetGuid(kExtraScaleCell), 0), S_FALSE);
}

TEST_F(ManualUpdateStoreTest, ModifyMoveAndDeleteChangeTheDrawnChartObject) {
    const ChartObject* buoy = Demo(kBOYLAT);
    ASSERT_NE(buoy, nullptr);
    const Guid ref = RefOf(*buoy);
    const std::size_t count = DemoCount();
    // Goes through the same ToUnits() conversion as PointMetrics(), which is what lets the moved
    // vertex be compared exactly.
    const UnitPoint moved = geodesy::ToUnits({-40.47, -19.95});

    // Work on an existing object names it by reference and passes -1 as the class. Kind 0 with
    // empty metrics leaves the position alone.
    ASSERT_EQ(manual_->Write(nullptr, ref, kUpdateModify, -1,
                             Attributes({{kCATLAM, TypedValue::Integer(VT_UI1, 2)}, {kAttrUpdateUser, Text(u"A")}}), 0,
                             {}, nullptr),
              S_OK);
    ASSERT_EQ(manual_->Commit(), S_OK);
    buoy = manual_->FindObject(ref, nullptr);
    ASSERT_NE(buoy, nullptr);
    EXPECT_EQ(buoy->FindAttribute(kCATLAM)->value, "2");
    EXPECT_EQ(buoy->updateFlags, kUpdateFlagModified);

    ASSERT_EQ(manual_->Write(nullptr, ref, kUpdateMove, -1, {}, 1, PointMetrics(-40.47, -19.95), nullptr), S_OK);
    ASSERT_EQ(manual_->Commit(), S_OK);
    buoy = manual_->FindObject(ref, nullptr);
    ASSERT_NE(buoy, nullptr);
    EXPECT_EQ(buoy->vertices[0].lon, moved.lon);
    EXPECT_EQ(buoy->vertices[0].lat, moved.lat);
    // The flags add up over separate commits: the move keeps the mark of the earlier modification.
    EXPECT_EQ(buoy->updateFlags, kUpdateFlagModified | kUpdateFlagMoved);
    EXPECT_EQ(DemoCount(), count);

    ASSERT_EQ(manual_->Write(nullptr, ref, kUpdateDelete, -1, {}, 0, {}, nullptr), S_OK);
    ASSERT_EQ(manual_->Commit(), S_OK);
    EXPECT_EQ(manual_->FindObject(ref, nullptr), nullptr);
    EXPECT_EQ(DemoCount(), count - 1);
    // The deleted object is no longer drawn, yet its state can still be asked for by reference,
    // because its records remain.
    EXPECT_EQ(manual_->ObjectState(ref), kObjectHasUpdates | kObjectDeleted);
    // A deleted object takes no further record.
    EXPECT_EQ(manual_->Write(nullptr, ref, kUpdateModify, -1, {}, 0, {}, nullptr), E_INVALIDARG);

    // Records survive reopening the store; rejecting the object's records restores it.
    Open();
    EXPECT_EQ(manual_->FindObject(ref, nullptr), nullptr);
    // Takes back the modification, the move and the deletion in one call. The value 8 goes with an
    // object reference, whereas the dataset reference in the test above goes with 0.
    ASSERT_EQ(manual_->Reject(ref, 8), S_OK);
    buoy = manual_->FindObject(ref, nullptr);
    ASSERT_NE(buoy, nullptr);
    EXPECT_EQ(buoy->updateFlags, 0u);
    // Shows that the charted position is back, and not merely that the object is visible again.
    EXPECT_NE(buoy->vertices[0].lon, moved.lon);
    EXPECT_EQ(manual_->ObjectState(ref), 0u);
}

TEST_F(ManualUpdateStoreTest, DeletedBeaconTakesItsRelatedLightsAndRejectBringsThemBack) {
    const ChartObject* beacon = Demo(kBCNSPP);
    ASSERT_NE(beacon, nullptr);
    ASSERT_EQ(beacon->slaves.size(), 3u);
    const Guid beaconRef = RefOf(*beacon);
    std::vector<Guid> lights;
    // The slaves are ids that hold within the dataset, while records need references, so each
    // light is looked up and converted before anything is deleted.
    for (std::uint32_t id : beacon->slaves) {
        const ChartObject* l = database_->View()->FindDataset(DatasetGuid(kDemoCellName))->FindObject(id);
        ASSERT_NE(l, nullptr);
        lights.push_back(RefOf(*l));
    }
    ASSERT_EQ(manual_->Write(nullptr, beaconRef, kUpdateDelete, -1, {}, 0, {}, nullptr), S_OK);
    for (const Guid& l : lights) {
        ASSERT_EQ(manual_->Write(nullptr, l, kUpdateDelete, -1, {}, 0, {}, nullptr), S_OK);
        // Relating the light's deletion to the beacon is what lets a later reject of the beacon
        // alone restore the light as well.
        ASSERT_EQ(manual_->Relate(beaconRef, l), S_OK);
    }
    // The refused relation must not spoil the pending set, which is committed right after it.
    EXPECT_EQ(manual_->Relate(beaconRef, Guid{}), E_INVALIDARG);
    ASSERT_EQ(manual_->Commit(), S_OK);
    EXPECT_EQ(manual_->FindObject(beaconRef, nullptr), nullptr);
    for (const Guid& l : lights) EXPECT_EQ(manual_->FindObject(l, nullptr), nullptr);
    // One record for the beacon and three for its lights.
    ASSERT_EQ(database_->Store()->ManualUpdates(kDemoCellName).size(), 4u);

    ASSERT_EQ(manual_->Reject(beaconRef, 8), S_OK);
    EXPECT_TRUE(database_->Store()->ManualUpdates(kDemoCellName).empty());
    EXPECT_NE(manual_->FindObject(beaconRef, nullptr), nullptr);
    for (const Guid& l : lights) EXPECT_NE(manual_->FindObject(l, nullptr), nullptr);
}

TEST_F(ManualUpdateStoreTest, RefusedWritesAndAFailedCommitStoreNothing) {
    const ChartObject* buoy = Demo(kBOYLAT);
    ASSERT_NE(buoy, nullptr);
    const Guid ref = RefOf(*buoy);
    struct Case {
        const char* name;
        int operation;
        Guid object;
        int metricsKind;
        std::vector<std::uint8_t> metrics;
    };
    // Each row has one thing wrong, so the refusal can be traced to it. The fourth passes sound
    // point metrics under kind 2, while the last names the right kind but carries bytes that do
    // not decode.
    const Case refused[] = {
        {"unknown operation", 5, ref, 0, {}},
        {"unknown object", kUpdateModify, ObjectGuid(kDemoCellName, 1, 999999, 1), 0, {}},
        {"add without geometry", kUpdateAdd, Guid{}, 0, {}},
        {"metrics of another kind", kUpdateMove, ref, 2, PointMetrics(-40.4, -19.9)},
        {"damaged metrics", kUpdateMove, ref, 1, {0, 0, 0, 0, 1, 0, 0, 0, 7}},
    };
    for (const Case& c : refused)
        EXPECT_EQ(manual_->Write(nullptr, c.object, c.operation, kBOYLAT, {}, c.metricsKind, c.metrics, nullptr),
                  E_INVALIDARG)
            << c.name;
    EXPECT_EQ(manual_->PendingCount(), 0u);

    // One set: an added object and a change of the demo cell, whose dataset goes away
    // before the commit. The commit fails as a whole: no record, no new dataset.
    ASSERT_EQ(manual_->Write(nullptr, Guid{}, kUpdateAdd, kBOYLAT, {}, 1, PointMetrics(-40.49, -19.99), nullptr), S_OK);
    // Written after the addition on purpose of order: the record that cannot be stored comes
    // second, so a commit that saved records one by one would leave the addition behind.
    ASSERT_EQ(manual_->Write(nullptr, ref, kUpdateModify, -1, {}, 0, {}, nullptr), S_OK);
    // Has to come after the writes, because Write() itself refuses a reference to an unknown
    // object and the commit would never be tried.
    ASSERT_TRUE(database_->Store()->RemoveDataset(kDemoCellName));
    EXPECT_EQ(manual_->Commit(), E_FAIL);
    EXPECT_TRUE(database_->Store()->ManualUpdates().empty());
    EXPECT_FALSE(database_->Store()->FindDataset(kExtraScaleCell).has_value());
    // A failed commit also drops the pending set, so a caller who wants another attempt must write
    // the records again.
    EXPECT_EQ(manual_->PendingCount(), 0u);
}

TEST_F(ManualUpdateStoreTest, RecordsSurviveAReimportAndOrphansAreListedButNotDrawn) {
    const ChartObject* kept = Demo(kBOYLAT, 0);
    const ChartObject* dropped = Demo(kBOYLAT, 1);
    ASSERT_TRUE(kept && dropped);
    const Guid keptRef = RefOf(*kept), droppedRef = RefOf(*dropped);
    // Copied now, because the pointer should not be used after the commit. Matching it in the
    // newer dataset relies on MakeDemoDataset() numbering its objects the same way each time.
    const std::uint32_t droppedId = dropped->id;
    for (const Guid& g : {keptRef, droppedRef})
        ASSERT_EQ(manual_->Write(nullptr, g, kUpdateModify, -1, Attributes({{kCATLAM, TypedValue::Integer(VT_UI1, 2)}}),
                                 0, {}, nullptr),
                  S_OK);
    ASSERT_EQ(manual_->Commit(), S_OK);

    // A newer edition of the cell without the second buoy.
    Dataset newer = MakeDemoDataset();
    newer.header.edition += 1;
    std::erase_if(newer.objects, [&](const ChartObject& o) { return o.id == droppedId; });
    std::string error;
    ASSERT_TRUE(database_->Store()->WriteDataset(newer, {}, &error)) << error;
    // The new edition was written straight to the store, so the view has to be reloaded before it
    // can show it.
    ASSERT_EQ(database_->Reload(), S_OK);

    const auto rows = database_->Store()->ManualUpdates(kDemoCellName);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].orphan);
    // The second row belongs to the dropped buoy, as the records were written in that order.
    // Property 3 holds the same orphan state as the flag.
    EXPECT_TRUE(rows[1].orphan);
    EXPECT_EQ(rows[1].Property(3).AsInteger(), 1);
    const ChartObject* o = manual_->FindObject(keptRef, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->updateFlags, kUpdateFlagModified);
    EXPECT_EQ(manual_->FindObject(droppedRef, nullptr), nullptr);
}

TEST_F(ManualUpdateStoreTest, SchemaOneStoreIsMigratedInOneStep) {
    // Both objects share the store, so both are released and the cache is purged before the file
    // is changed through a separate SQLite connection.
    database_.reset();
    manual_.reset();
    ChartStore::PurgeCache();
    // Turn the file back into schema 1 with a row in the old placeholder table.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE manual_updates; CREATE TABLE manual_updates(id INTEGER PRIMARY KEY, "
                           "dataset_guid BLOB NOT NULL, object_guid BLOB, kind INTEGER NOT NULL, status INTEGER NOT "
                           "NULL DEFAULT 0, created_at TEXT NOT NULL, data BLOB); CREATE INDEX manual_updates_dataset "
                           "ON manual_updates(dataset_guid); INSERT INTO manual_updates(dataset_guid, kind, "
                           "created_at) VALUES(x'00', 1, 'then'); PRAGMA user_version=1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // A file of the older schema must still pass the check, or it would never get as far as being
    // migrated.
    ASSERT_TRUE(ChartStore::CheckFile(file_));

    Open();
    ASSERT_EQ(manual_->Write(nullptr, Guid{}, kUpdateAdd, kBOYLAT, {}, 1, PointMetrics(-40.49, -19.99), nullptr), S_OK);
    ASSERT_EQ(manual_->Commit(), S_OK);
    // Counts the new record alone: the old placeholder row is not carried over as an update.
    EXPECT_EQ(database_->Store()->ManualUpdates().size(), 1u);
    database_.reset();
    manual_.reset();

    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    auto number = [db](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        // Gives -1 when there is no row. If the statement cannot be prepared, for instance because
        // the table is missing, s stays null; stepping it returns an error and finalizing it does
        // nothing, so the result is -1 as well.
        const std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return v;
    };
    EXPECT_EQ(number("PRAGMA user_version"), ChartStore::kSchemaVersion);
    // The migration keeps the old row in a table of its own instead of discarding it.
    EXPECT_EQ(number("SELECT count(*) FROM manual_updates_schema1"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM manual_updates WHERE dataset_name='Extrascl'"), 1);
    sqlite3_close(db);
}
