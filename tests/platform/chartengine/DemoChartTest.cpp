#include <gtest/gtest.h>

#include <set>

#include "ChartTestSupport.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/S57Dictionary.h"

using namespace chartengine;

TEST(DemoChartTest, DemoDatabaseOpensWithEveryClassOfAHarbourApproach) {
    charttest::TempProgramFolder home;
    std::string error;
    ASSERT_TRUE(EnsureDemoChart(&error)) << error;
    ChartStore store;
    ASSERT_TRUE(store.Open(*DatabasePath(kDemoDatabaseName), false));
    auto info = store.FindDataset(kDemoCellName);
    ASSERT_TRUE(info);
    DatasetPtr ds = store.LoadDataset(info->guid);
    ASSERT_TRUE(ds);

    const S57Dictionary& dict = S57Dictionary::Instance();
    std::set<std::string> classes;
    for (const ChartObject& o : ds->objects) {
        const ObjectClassInfo* c = dict.FindClass(o.classCode);
        ASSERT_TRUE(c) << "unknown class " << o.classCode;
        classes.insert(c->acronym);
        EXPECT_FALSE(o.vertices.empty()) << c->acronym;
        // Every attribute is one the dictionary knows.
        for (const Attribute& a : o.attributes) EXPECT_TRUE(dict.FindAttribute(a.code)) << c->acronym;
    }
    for (const char* need : {"DEPARE", "DEPCNT", "SOUNDG", "COALNE", "LNDARE", "FAIRWY", "BOYLAT", "BCNSPP", "LIGHTS",
                             "WRECKS", "OBSTRN", "CBLSUB", "M_COVR"})
        EXPECT_TRUE(classes.count(need)) << need;

    // Soundings carry depths; the sector lights hang on the beacon.
    const std::uint16_t lights = dict.FindClass("LIGHTS")->code, sectr1 = dict.FindAttribute("SECTR1")->code;
    int sectorLights = 0;
    for (const ChartObject& o : ds->objects) {
        if (o.classCode == dict.FindClass("SOUNDG")->code) {
            EXPECT_FALSE(std::isnan(o.depth));
        }
        if (o.classCode == lights) {
            EXPECT_TRUE(o.FindAttribute(sectr1));
            ASSERT_EQ(o.masters.size(), 1u);
            EXPECT_EQ(ds->FindObject(o.masters[0])->classCode, dict.FindClass("BCNSPP")->code);
            ++sectorLights;
        }
    }
    EXPECT_EQ(sectorLights, 3);
    EXPECT_FALSE(ds->coverage.empty());
}
