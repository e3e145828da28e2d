// The chart legend window: tab names, the value texts of its rows, the view selection
// it hands to the main view, its keys and placement, the grid hint, and the legend of
// the shipped chart compared with what GDAL reads from the cell, its datums also in
// Norwegian.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>

#include "LegendFakeHost.h"
#include "chartdata/MapManager.h"
#include "chartdata/windows/TLegend.h"
#include "chartview/MapView.h"
#include "chartview/MapWindow.h"
#include "frame/core/LanguageTexts.h"
#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/win/IniFile.h"
#include "tests/support/BundledChartFolder.h"

namespace {

using legendtest::FakeHost;
using legendtest::HostedTest;

// Column 1 holds the values and column 0 the captions. A cell without an item reads as an empty
// string, so the tests cannot tell it from a cell with empty text.
QString Value(const TLegend& legend, int row) {
    const QTableWidgetItem* item = legend.Grid->item(row, 1);
    return item != nullptr ? item->text() : QString();
}

// Sixteen equal bytes or however many a Guid has: different arguments give different ids, and the
// argument can be recognised in the text of a failed comparison.
chartengine::Guid GuidOf(std::uint8_t b) {
    chartengine::Guid g{};
    g.fill(b);
    return g;
}

// Fields not set here keep the defaults of TMapLegendData, which some tests rely on. As guidByte +
// 1 is used up by the coverage, bytes of two datasets in one list must not be neighbours: 0x22
// also takes 0x23.
TMapLegendData Entry(const std::string& name, std::uint8_t guidByte, bool atPosition = false) {
    TMapLegendData e;
    e.datasetName = name;
    e.dataset = GuidOf(guidByte);
    // The coverage object is not the dataset: the view is handed the dataset.
    e.coverageReference = GuidOf(static_cast<std::uint8_t>(guidByte + 1));
    e.atPosition = atPosition;
    return e;
}

TEST(TLegendTexts, TabTextDropsTheExtensionOfACellNameOnly) {
    // The first dot decides, and it cuts when at least four characters stand before it. In
    // "ABC.DEF" it is the fourth character and the name stays whole; in "ABCD.EF" it is the fifth
    // and "ABCD" remains.
    struct Case {
        const char* name;
        const char* text;
        const char* tab;
    } const cases[] = {
        {"cell name and extension", "US5MA22M.000", "US5MA22M"},
        {"dot at position 3 keeps the name", "AB.CDEFG", "AB.CDEFG"},
        {"dot at position 4 keeps the name", "ABC.DEF", "ABC.DEF"},
        {"dot at position 5 cuts", "ABCD.EF", "ABCD"},
        {"first dot decides", "US5MA22M.000.bak", "US5MA22M"},
        {"no dot", "WORLD", "WORLD"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(TLegend::TabText(c.text), QString::fromUtf8(c.tab)) << c.name;
}

TEST(TLegendTexts, NumbersAndDates) {
    // 2.25 and -0.25 are exact in binary, so they are true halves and go to the even digit: 2.2
    // and -0.2. -0.04 rounds to zero, and its sign must go too, or the row would read "-0.0".
    struct Case {
        const char* name;
        double variation;
        const char* text;
    } const variations[] = {
        {"half rounds down to even", 2.25, "2.2"}, {"half rounds up to even", 2.35, "2.4"},
        {"negative half", -0.25, "-0.2"},          {"small west shows no minus", -0.04, "0.0"},
        {"whole degrees", 12.0, "12.0"},
    };
    for (const Case& c : variations)
        EXPECT_EQ(TLegend::MagneticVariationText(c.variation), QString::fromUtf8(c.text)) << c.name;

    // -1 stands for no safety contour, while 0 is a real value and is shown. DecimalText has no
    // such rule and writes "-1" as it is.
    EXPECT_EQ(TLegend::SafetyContourText(-1.0), "none");
    EXPECT_EQ(TLegend::SafetyContourText(0.0), "0");
    EXPECT_EQ(TLegend::SafetyContourText(10.5), "10.5");
    EXPECT_EQ(TLegend::DecimalText(30.0), "30");
    EXPECT_EQ(TLegend::DecimalText(-1.0), "-1");

    // In numbers whatever the system's locale, as the date pickers show dates.
    const QLocale system = QLocale::system();
    for (const char* locale : {"C", "en_US", "nb_NO", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        // Dates are days counted from 30.12.1899, with the time of day as the fraction: 45366 is
        // 15.03.2024, and 45366.75 is 18:00 on that day, which must not round up to the 16th.
        EXPECT_EQ(TLegend::DateText(45366.0), QStringLiteral("15.03.2024")) << locale;
        EXPECT_EQ(TLegend::DateText(45366.75), QStringLiteral("15.03.2024")) << locale << ": the day, not the hour";
    }
    QLocale::setDefault(system);
    // 0 would be 30.12.1899 by the same count, but it means that no date was given. 1e300 lies far
    // beyond any calendar day and gives an empty text as well.
    EXPECT_TRUE(TLegend::DateText(0.0).isEmpty()) << "no date given";
    EXPECT_TRUE(TLegend::DateText(1e300).isEmpty()) << "no date at all";
}

using TLegendTest = HostedTest;

TEST_F(TLegendTest, RowsShowTheChosenDatasetAndItBecomesTheSelection) {
    TLegend legend;
    // The entry at the position is put second in the list, so that opening on it cannot be
    // mistaken for opening on the first tab.
    TMapLegendData full = Entry("US5MA22M.000", 0x22, true);
    full.producer = "<b>Office of Coast Survey</b>";
    full.quality = "zone of confidence B";
    full.official = true;
    full.compilationScale = 20000;
    full.depthUnits = "Metres";
    full.heightUnits = "Feet";
    full.soundingDatum = "Mean lower low water";
    // An exact half again, which goes to the even digit: the row reads -14.2, not -14.3.
    full.magneticVariation = -14.25;
    full.projection = "Mercator";
    full.verticalDatum = "Mean high water";
    full.horizontalDatum = "WGS 84";
    full.editionDate = 45366.0;
    full.updateDate = 45367.0;
    full.editionNumber = 31;
    full.updateNumber = 3;
    full.safetyDepth = 30.0;
    full.safetyContour = 0.0;
    legend.LegendData() = {Entry("US4MD81M.000", 0x11), full, Entry("AB.CDEFG", 0x33)};
    // Assigning the list does not show it by itself; this call builds the tabs from it, picks one
    // and fills the rows.
    legend.FillDatasetTabs();

    ASSERT_EQ(legend.TabCount(), 3);
    ASSERT_EQ(legend.tcDataSet->count(), 3);
    EXPECT_EQ(legend.tcDataSet->tabText(0), "US4MD81M");
    EXPECT_EQ(legend.tcDataSet->tabText(1), "US5MA22M");
    EXPECT_EQ(legend.tcDataSet->tabText(2), "AB.CDEFG");
    EXPECT_EQ(legend.tcDataSet->currentIndex(), 1) << "opens on the dataset at the position";

    const QString date1 = QStringLiteral("15.03.2024");
    const QString date2 = QStringLiteral("16.03.2024");
    // The index here is the grid's row, and the other tests use the same numbers: 1 dataset, 3
    // quality, 4 rating, 17 safety depth, 18 safety contour. A row added to the grid without a
    // line here would leave an empty pair and fail.
    const QString rows[TLegend::kRowCount][2] = {
        {"Zavivu ECS software", "ver. 3.7.1.5"},
        {"Dataset", "US5MA22M.000"},
        {"Producer", "<b>Office of Coast Survey</b>"},
        {"Quality", "zone of confidence B"},
        {"Rating", "Official"},
        {"Compilation scale", "1:20000"},
        {"Depth units", "Metres"},
        {"Height units", "Feet"},
        {"Sounding datum", "Mean lower low water"},
        {"Magnetic variation", "-14.2"},
        {"Projection", "Mercator"},
        {"Vertical datum", "Mean high water"},
        {"Horizontal datum", "WGS 84"},
        {"Edition date", date1},
        {"Update date", date2},
        {"Edition number", "31"},
        {"Update number", "3"},
        {"Safety depth", "30"},
        {"Safety contour", "0"},
    };
    ASSERT_EQ(legend.Grid->rowCount(), TLegend::kRowCount);
    ASSERT_EQ(legend.Grid->columnCount(), 2);
    const QFontMetrics metrics(legend.Grid->font());
    for (int row = 0; row < TLegend::kRowCount; ++row) {
        EXPECT_EQ(legend.Grid->item(row, 0)->text(), rows[row][0]) << row;
        EXPECT_EQ(Value(legend, row), rows[row][1]) << row;
        // Each caption whole in its column, in the face in use.
        EXPECT_LT(metrics.horizontalAdvance(rows[row][0]), legend.Grid->columnWidth(0)) << row;
    }
    // The two columns together fit between the grid's frame lines, so the values can be read
    // without scrolling sideways.
    EXPECT_LE(legend.Grid->columnWidth(0) + legend.Grid->columnWidth(1),
              legend.Grid->width() - 2 * legend.Grid->frameWidth());
    ASSERT_FALSE(host->selections.empty());
    // The dataset's own id made from 0x22. The coverage object's id, made from 0x23, would fail
    // here.
    EXPECT_EQ(host->selections.back(), chartengine::GuidToString(GuidOf(0x22)));
    EXPECT_GE(host->overlayRedraws, 1);

    // Choosing another tab shows that dataset and selects it in the view.
    legend.tcDataSet->setCurrentIndex(2);
    // Qt signals a changed tab index before setCurrentIndex returns, so the new rows can be read
    // straight away.
    EXPECT_EQ(Value(legend, 1), "AB.CDEFG");
    // This entry was given a name and ids and nothing more, so the rating and the missing safety
    // contour come from the defaults.
    EXPECT_EQ(Value(legend, 4), "Non - Official");
    EXPECT_EQ(Value(legend, 18), "none");
    EXPECT_EQ(host->selections.back(), chartengine::GuidToString(GuidOf(0x33)));
}

TEST_F(TLegendTest, OneDatasetMarksNoneAndAnEmptyListEmptiesTheValues) {
    TLegend legend;
    legend.LegendData() = {Entry("US5MA22M.000", 0x22)};
    legend.FillDatasetTabs();
    EXPECT_EQ(legend.tcDataSet->currentIndex(), 0) << "the first when none is at the position";
    ASSERT_FALSE(host->selections.empty());
    EXPECT_EQ(host->selections.back(), "") << "one dataset is never marked in the chart";

    // Both counts are taken before the list is emptied, because filling the tabs with one dataset
    // has already selected and may have redrawn.
    const std::size_t selections = host->selections.size();
    const int redraws = host->overlayRedraws;
    legend.LegendData().clear();
    legend.FillDatasetTabs();
    EXPECT_EQ(legend.tcDataSet->count(), 0);
    EXPECT_EQ(legend.TabCount(), 0);
    // Rows 0 to 16 include the software version, which is blank too while there is no dataset.
    for (int row = 0; row <= 16; ++row) EXPECT_TRUE(Value(legend, row).isEmpty()) << row;
    EXPECT_EQ(Value(legend, 17), "-1") << "the safety rows keep their text";
    EXPECT_EQ(Value(legend, 18), "none");
    EXPECT_EQ(host->selections.size(), selections) << "an empty list leaves the selection alone";
    EXPECT_EQ(host->overlayRedraws, redraws);
}

TEST_F(TLegendTest, ShowPlacesAndNamesTheWindowAndHideReleasesTheButton) {
    host->mainRect = QRect(0, 0, 1280, 1024);
    // Narrower than the main window's 1280 on purpose: the legend's right edge must be at 1000,
    // the edge of the chart panel, while its bottom edge follows the main window's 1024.
    host->panelWidth = 1000;
    TLegend legend;
    legend.LegendData() = {Entry("US4MD81M.000", 0x11), Entry("US5MA22M.000", 0x22, true)};
    legend.show();
    EXPECT_EQ(legend.pos(), QPoint(1000 - legend.width(), 1024 - legend.height()))
        << "bottom-right corner of the chart";
    // Every row whole inside the grid, the last (the safety contour) too, each as tall as
    // a line of the face in use.
    const int lineHeight = QFontMetrics(legend.Grid->font()).height();
    for (int row = 0; row < legend.Grid->rowCount(); ++row) {
        const QRect cell = legend.Grid->visualRect(legend.Grid->model()->index(row, 0));
        // visualRect is in the viewport's coordinates, so a row that ends below the viewport's
        // height could be read only after scrolling.
        EXPECT_LE(cell.bottom(), legend.Grid->viewport()->height()) << "row " << row;
        EXPECT_GE(cell.height(), lineHeight) << "row " << row;
    }
    // This test gives its host no view, and the title ends after "ver. ". The shipped chart test
    // has a view and expects more text there.
    EXPECT_EQ(legend.windowTitle(), "Chart legend,  preslib. ver. ");
    EXPECT_EQ(legend.tcDataSet->count(), 2) << "tabs filled on show";
    EXPECT_EQ(host->selections.back(), chartengine::GuidToString(GuidOf(0x22)));

    // Counted after showing, since showing may redraw as well, so the growth checked below belongs
    // to hiding.
    const int redraws = host->overlayRedraws;
    legend.hide();
    EXPECT_EQ(host->released, std::vector<std::string>{"btnLegend"});
    EXPECT_EQ(host->selections.back(), "");
    EXPECT_GT(host->overlayRedraws, redraws);
}

TEST_F(TLegendTest, EscapeAndF4CloseOtherKeysGoToTheMainWindow) {
    struct Case {
        const char* name;
        int key;
        bool closes;
    } const cases[] = {
        {"Escape", Qt::Key_Escape, true},
        {"F4", Qt::Key_F4, true},
        {"a chart key", Qt::Key_Plus, false},
    };
    for (const Case& c : cases) {
        // A new window for each case, so one that was closed by a key does not affect the next.
        // The recorded keys are cleared after showing it, just before the press.
        TLegend legend;
        legend.show();
        host->forwardedKeys.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(&legend, &press);
        EXPECT_EQ(legend.isVisible(), !c.closes) << c.name;
        // A key that closes the window must not reach the main window as well, where it could have
        // a meaning of its own.
        EXPECT_EQ(host->forwardedKeys, c.closes ? std::vector<int>{} : std::vector<int>{c.key}) << c.name;
    }
}

TEST_F(TLegendTest, GridHintShowsAWideTextLiterally) {
    TLegend legend;
    TMapLegendData e = Entry("US5MA22M.000", 0x22);
    // 120 wide letters cannot fit the value column, which forces a hint. The tags around them show
    // whether the text is taken as markup.
    e.quality = "<b>" + std::string(120, 'W') + "</b>";
    legend.LegendData() = {e};
    legend.show();
    legend.FillDatasetTabs();
    const QRect wide = legend.Grid->visualRect(legend.Grid->model()->index(3, 1));
    // The handler is called directly with a point in the viewport's coordinates, which is what
    // visualRect gives, so no real mouse is needed.
    legend.GridMouseMove(wide.center());
    const QString hint = legend.Grid->toolTip();
    // Qt shows a tool tip that looks like rich text as markup, so the text has to be escaped:
    // "<b>" must arrive as "&lt;b&gt;" for the reader to see the tag itself.
    EXPECT_TRUE(hint.contains("&lt;b&gt;WWW")) << hint.toStdString();
    EXPECT_FALSE(hint.contains("<b>")) << "never taken for markup";

    legend.GridMouseMove(legend.Grid->visualRect(legend.Grid->model()->index(1, 1)).center());
    EXPECT_TRUE(legend.Grid->toolTip().isEmpty()) << "a text that fits gives no hint";
    // Moving back over the wide text sets a hint again. Without this step the tool tip would
    // already be empty, and the check on the caption column would prove nothing.
    legend.GridMouseMove(wide.center());
    legend.GridMouseMove(legend.Grid->visualRect(legend.Grid->model()->index(3, 0)).center());
    EXPECT_TRUE(legend.Grid->toolTip().isEmpty()) << "captions give no hint";
}

// ---------------------------------------------------------------------------------------
// The shipped chart US4MD81M in a view: the legend shows what the cell's header says.

// The DSID fields of a cell as ogrinfo reads them, with its updates applied.
std::map<std::string, std::string> DsidFields(const std::filesystem::path& cell) {
    QProcess ogrinfo;
    // The arguments go to the program as a list, without a shell, so a path with blanks needs no
    // quotes.
    ogrinfo.start("ogrinfo", {"-ro", "-oo", "RETURN_PRIMITIVES=OFF", "-oo", "UPDATES=APPLY",
                              QString::fromStdString(cell.string()), "DSID"});
    // An ogrinfo that cannot be started or takes longer than 60 seconds gives an empty map, which
    // the test reports as a missing tool.
    if (!ogrinfo.waitForFinished(60000)) return {};
    std::map<std::string, std::string> fields;
    // Three captures are avoided by leaving the type out: "  DSID_EDTN (String) = 31" gives the
    // name "DSID_EDTN" and the value "31". Lines of another form, such as the layer's description,
    // do not match and are passed over.
    static const QRegularExpression line(QStringLiteral("^\\s+(\\w+) \\(\\w+\\) = (.*)$"));
    for (const QString& text : QString::fromUtf8(ogrinfo.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (m.hasMatch()) fields[m.captured(1).toStdString()] = m.captured(2).trimmed().toStdString();
    }
    return fields;
}

// GDAL's name of an enumerated S-57 attribute value.
std::string ExpectedInputName(int attribute, const std::string& value) {
    std::ifstream in(chartengine::S57Dictionary::GdalDataFolder() / "s57expectedinput.csv");
    std::string text;
    while (std::getline(in, text)) {
        const std::vector<std::string> f = chartengine::SplitCsvLine(text);
        // Attribute and value are compared as text, so "2" does not match "02". The first matching
        // line wins, and no match at all gives an empty string.
        if (f.size() >= 3 && f[0] == std::to_string(attribute) && f[1] == value) return f[2];
    }
    return {};
}

// The header's date "yyyyMMdd" as the legend shows it: "dd.MM.yyyy".
QString DateOf(const std::string& yyyymmdd) {
    // "20240315" becomes "15.03.2024". Text that is no date gives an invalid QDate and so an empty
    // string.
    return QDate::fromString(QString::fromStdString(yyyymmdd), "yyyyMMdd").toString(QStringLiteral("dd.MM.yyyy"));
}

// The view is given a callback that ignores its arguments and answers 0, as this test does not
// look at the view's events.
std::int32_t NoEvents(int, std::int32_t, std::int32_t, std::int32_t, std::string) { return 0; }

// The chart folder is set up before the host and taken down after it, so the host is gone by the
// time the folder's own clean-up runs.
class TLegendShippedChartTest : public BundledChartFolderTest {
protected:
    void SetUp() override {
        BundledChartFolderTest::SetUp();
        auto fake = std::make_unique<FakeHost>();
        host = fake.get();
        SetChartWindowHost(std::move(fake));
    }
    void TearDown() override {
        SetChartWindowHost(nullptr);
        BundledChartFolderTest::TearDown();
    }
    FakeHost* host = nullptr;
};

TEST_F(TLegendShippedChartTest, ShowsTheHeaderOfTheCellInView) {
    const std::filesystem::path cell = testsupport::BundledChartCellFolder() / "US4MD81M.000";
    const std::map<std::string, std::string> dsid = DsidFields(cell);
    ASSERT_FALSE(dsid.empty()) << "ogrinfo (gdal-bin) is needed to read " << cell;
    // Checked by name because at() below throws for a field that is not there.
    ASSERT_EQ(dsid.count("DSPM_SDAT"), 1u);

    MapManager manager;
    ASSERT_TRUE(manager.Init(testsupport::kBundledChartName));
    host->manager = &manager;
    MapWindow window(640, 480);
    {
        // Declared in an inner block, so the view is destroyed before the map window and the
        // manager it was connected to.
        MapView view;
        view.SetCallback(NoEvents);
        view.BeginUpdate();
        // 27 is the number this view is known by; the manager removes it by the same number at the
        // end.
        ASSERT_EQ(view.Init(&window, 27), 1);
        TMapViewInitialValues values;
        ASSERT_TRUE(manager.AddView(&view, &values));
        EXPECT_EQ(view.ShowDataset(testsupport::kBundledChartName,
                                   chartengine::GuidToString(chartengine::DatasetGuid("US4MD81M"))),
                  S_OK);
        view.EndUpdate(false);
        host->view = &view;

        // The legend follows the drawn picture: wait (bounded) for the cell to be drawn.
        TLegend legend;
        // The steady clock does not jump when the system's time is set, so the limit really is 60
        // seconds. Both conditions are needed: the call must report success and the list must hold
        // a dataset.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            if (view.GetLegendData(&legend.LegendData(), nullptr) == 1 && !legend.LegendData().empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(legend.LegendData().empty()) << "no dataset drawn within 60 s";
        legend.show();

        EXPECT_TRUE(legend.windowTitle().startsWith("Chart legend,  preslib. ver. "));
        EXPECT_GT(legend.windowTitle().size(), QString("Chart legend,  preslib. ver. ").size());
        // Neighbouring cells may be in the picture too, so the tab is looked up by its text and
        // not by a fixed index.
        int tab = -1;
        for (int i = 0; i < legend.tcDataSet->count(); ++i)
            if (legend.tcDataSet->tabText(i) == "US4MD81M") tab = i;
        ASSERT_GE(tab, 0) << "a tab named after the cell";
        legend.tcDataSet->setCurrentIndex(tab);

        EXPECT_EQ(Value(legend, 1).toStdString(), dsid.at("DSID_DSNM"));
        // Compared twice on purpose: the fixed value notices a changed chart, and GDAL's value
        // notices a wrong reading of it. The edition and update numbers below are checked in the
        // same way.
        EXPECT_EQ(Value(legend, 5), "1:80000");
        EXPECT_EQ(Value(legend, 5).toStdString(), "1:" + dsid.at("DSPM_CSCL"));
        EXPECT_EQ(Value(legend, 15), "31");
        EXPECT_EQ(Value(legend, 15).toStdString(), dsid.at("DSID_EDTN"));
        EXPECT_EQ(Value(legend, 16), "3");
        EXPECT_EQ(Value(legend, 16).toStdString(), dsid.at("DSID_UPDN"));
        EXPECT_EQ(Value(legend, 13), DateOf(dsid.at("DSID_ISDT")));
        EXPECT_EQ(Value(legend, 14), DateOf(dsid.at("DSID_UADT")));
        // The attribute numbers in the first column of GDAL's table. The sounding datum and the
        // vertical datum are both looked up under kVerdat.
        constexpr int kVerdat = 185, kHordat = 400;
        const std::string sounding = ExpectedInputName(kVerdat, dsid.at("DSPM_SDAT"));
        // Without this check a missing table would give an empty name, which would equal an empty
        // row.
        ASSERT_FALSE(sounding.empty()) << "gdal-data's s57expectedinput.csv";
        EXPECT_EQ(Value(legend, 8).toStdString(), sounding);
        EXPECT_EQ(Value(legend, 11).toStdString(), ExpectedInputName(kVerdat, dsid.at("DSPM_VDAT")));
        EXPECT_EQ(Value(legend, 12).toStdString(), ExpectedInputName(kHordat, dsid.at("DSPM_HDAT")));
        EXPECT_EQ(Value(legend, 6), "Metres");  // DSPM_DUNI 1
        EXPECT_EQ(Value(legend, 0), "ver. 3.7.1.5");

        // In Norwegian the datums read as the language file words their codes; a datum the
        // file does not word (WGS 84) keeps its name.
        const std::filesystem::path norsk = std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "norsk.lng";
        // The language file is also read here directly, so the expected words come from the file
        // and not from the legend.
        const platform::IniFile words(norsk);
        SetAlarmTextFile(norsk);
        legend.WordTexts();
        // The file's key is "vd" and the datum's code, so a code of 12 is looked up as "vd12".
        const struct {
            int row;
            std::string key;
        } datums[] = {{8, "vd" + dsid.at("DSPM_SDAT")}, {11, "vd" + dsid.at("DSPM_VDAT")}};
        for (const auto& d : datums) {
            const std::string word = words.ReadString("Legend", d.key, "");
            ASSERT_FALSE(word.empty()) << d.key;
            EXPECT_EQ(Value(legend, d.row).toStdString(), word) << d.key;
        }
        EXPECT_EQ(dsid.at("DSPM_HDAT"), "2");
        EXPECT_EQ(Value(legend, 12), "WGS 84");
        // The text file is set for the whole program and not for this window, so it is taken back
        // here. Wording the texts again then returns the rows to GDAL's names without a new show.
        SetAlarmTextFile({});
        legend.WordTexts();
        EXPECT_EQ(Value(legend, 8).toStdString(), sounding);
        legend.hide();

        // Taken apart in the reverse order of setting up: the host forgets the view first, then
        // the manager removes it, and then the view itself is ended. The manager follows in the
        // same way after the block.
        host->view = nullptr;
        EXPECT_TRUE(manager.RemoveView(27));
        view.UnInit();
    }
    host->manager = nullptr;
    manager.UnInit();
}

}  // namespace
