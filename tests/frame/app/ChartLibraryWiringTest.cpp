// The chart library in the started workstation: setup entry 1 opens it over the chart
// panel (the side panel stays free) and over the main view's boundary overlay, its
// boxes draw the shipped cell's outline into the main picture, every change of them
// reaches the shown chart while the machine is busy, closing clears it; auxiliary
// entry 4 writes the database status file. A dataset is removed from an S-57 database
// with the question and the end told over the library's right-hand pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "ToolPagesAndDaylight.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartmaint/ChartCatalogue.h"
#include "chartmaint/MUDialogs.h"
#include "chartmaint/S57Importer.h"
#include "chartmaint/TFormCC.h"
#include "chartmaint/TKv93Update.h"
#include "chartview/MapView.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCoreAdapter.h"
#include "frame/app/MainLoop.h"
#include "frame/app/SetupPageValues.h"
#include "frame/app/TForm1.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/EngineObjects.h"
#include "platform/chartengine/ManualUpdates.h"
#include "platform/chartengine/MetricsBlob.h"
#include "platform/chartengine/S57ImportCatalogue.h"
#include "platform/geodesy/Geodesy.h"
#include "tests/support/BundledChartFolder.h"
#include "tests/support/ChartOutlineProbe.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TwoDatasetChart.h"
#include "tests/support/VisibleClick.h"

namespace {

class ChartLibraryWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureTestApplication();
        ResetAppGlobals();
        ResetDisplayGlobals();
        std::string error;
        ASSERT_TRUE(testsupport::InstallBundledChart(folder.Path(), &error)) << error;
        SetChartCoreFactory([] { return std::make_unique<ChartCoreAdapter>(); });
        SettingsRecord = SettingsRecordData{};
        for (int k = 0; k < chartsShown; ++k) SettingsRecord.chartset[k] = 1;
        ASSERT_TRUE(WriteSettingsRecord(folder.Path() / "dta4.res"));
        ASSERT_NO_FATAL_FAILURE(BeforeStart());
        ASSERT_TRUE(OpenAndStartMainWindow(form));
        for (int n = 1; n <= 5; ++n) form->MessageTimer(n)->stop();
    }
    void TearDown() override {
        if (FormCC) FormCC->hide();
        form.reset();
        SetChartCoreFactory({});
        chartengine::ChartStore::PurgeCache();
        ResetAppGlobals();
    }
    bool Loaded() {
        return WaitFor([] { return !FormCC->Model()->loadingBusy && FormCC->Model()->loaded; });
    }
    // What the program folder holds besides the chart before the workstation starts.
    virtual void BeforeStart() {}

    int chartsShown = 1;  // the installed databases ticked, by place
    TempProgramFolder folder;
    TraceCapture traces;
    BoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};

// Beside the shipped chart, an S-57 database of two datasets, both shown.
class ChartLibraryRemovalTest : public ChartLibraryWiringTest {
protected:
    static constexpr const char* kDatabase = "(S57 TEST)";
    void SetUp() override {
        const std::filesystem::path charts = folder.Path() / "Charts";
        std::filesystem::create_directories(charts);
        db = charts / (std::string(kDatabase) + ".db");
        std::string error;
        ASSERT_TRUE(testsupport::BuildTwoDatasetChart(db, &error)) << error;
        chartsShown = 2;
        ChartLibraryWiringTest::SetUp();
    }
    bool Stored(const char* cell) const {
        chartengine::ChartStore store;
        return store.Open(db, false) && store.FindDataset(cell).has_value();
    }
    std::filesystem::path db;
};

// The shipped language files in the program folder: the Setup page's language box
// offers them.
class ChartLibraryLanguagesTest : public ChartLibraryWiringTest {
protected:
    void SetUp() override {
        const std::filesystem::path assets(ZAVIVU_SOURCE_ASSETS);
        for (const char* file : {"english.lng", "norsk.lng"})
            std::filesystem::copy_file(assets / file, folder.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
        ChartLibraryWiringTest::SetUp();
    }
    // An entry of the Setup page's list, chosen by keys; the list goes back to its heading.
    void ChooseSetupEntry(const char* entry) {
        ASSERT_NO_FATAL_FAILURE(OpenToolPage(*form, TForm1::kPageSetup));
        ASSERT_GE(form->cmbSetup->findText(QString::fromUtf8(entry)), 0) << entry;
        (void)testsupport::ChooseByKeys(form->cmbSetup, QString::fromUtf8(entry));
    }
};

// The library in a Norwegian workstation whose shipped chart holds a buoy the navigator
// added: the database lists its manual updates apart.
class ChartLibraryWithAddedBuoyTest : public ChartLibraryLanguagesTest {
protected:
    void BeforeStart() override {
        auto database = std::make_shared<chartengine::GeoDatabase>();
        std::string error;
        const auto file = folder.Path() / "Charts" / (std::string(testsupport::kBundledChartName) + ".db");
        ASSERT_EQ(database->OpenFile(file, &error), S_OK) << error;
        chartengine::ManualUpdate store;
        ASSERT_EQ(store.Attach(database), S_OK);
        chartengine::MetricsBlob point;
        point.kind = 1;
        point.node.lon = geodesy::LonToUnits(-76.45);
        point.node.lat = geodesy::LatToUnits(38.95);
        constexpr int kBOYLAT = 17, kBOYSHP = 4;
        chartengine::Guid written{};
        ASSERT_EQ(store.Write(nullptr, chartengine::Guid{}, chartengine::kUpdateAdd, kBOYLAT,
                              {{kBOYSHP, chartengine::TypedValue::Integer(chartengine::VT_UI1, 2)}}, 1,
                              chartengine::EncodeMetrics(point), &written),
                  S_OK);
        ASSERT_EQ(store.Commit(), S_OK);
        chartengine::ChartStore::PurgeCache();
    }
};

// The caption of a shown label or button; what hides it otherwise.
std::string ShownCaption(QWidget* window, const char* name) {
    QWidget* control = window->findChild<QWidget*>(QString::fromLatin1(name));
    if (control == nullptr) return "(none)";
    if (!control->isVisible()) return "(not shown)";
    if (auto* label = qobject_cast<QLabel*>(control)) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text().toStdString();
    return "(no caption)";
}

struct Wording {
    const char* control;
    const char* norwegian;
    const char* english;
};

}  // namespace

// Norwegian chosen with the Setup page's language box: the chart library, opened from
// the Setup page's list, names its scale bands and its S-57 page (from "Import S57") in
// Norwegian, and English chosen while that page is open words it in English at once.
// The chart-database update window does the same.
TEST_F(ChartLibraryLanguagesTest, TheLibraryItsS57PageAndTheUpdateWindowFollowTheLanguage) {
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    ASSERT_NO_FATAL_FAILURE(ChooseSetupEntry("Kartbibliotek"));
    ASSERT_TRUE(WaitFor([] { return FormCC->isVisible(); }));
    ASSERT_TRUE(Loaded());
    const Wording bands[] = {
        {"CheckCCBOverview", "Oversikt", "Overview"},
        {"CheckCCBWorld", "Verden", "World"},
        {"CheckCCBGeneral", "Generell", "General"},
        {"CheckCCBCoastal", "Kyst", "Coastal"},
        {"CheckCCBCoastAppr", "Kyst / innseiling", "Coastal / Approach"},
        {"CheckCCBApproach", "Innseiling", "Approach"},
        {"CheckCCBHarbor", "Havn", "Harbor"},
    };
    for (const Wording& w : bands) EXPECT_EQ(ShownCaption(FormCC, w.control), w.norwegian) << w.control;

    auto* import = FormCC->findChild<QPushButton*>(QStringLiteral("BtnCCImportS57"));
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(import));
    ASSERT_EQ(FormCC->PageMode(), 1);
    const Wording page[] = {
        {"LblCCS57From", "Importer S57-data fra...", "Import S57 Data From..."},
        {"BtnCCS57NewDatabase", "Opprett ny database", "Create new Database"},
        {"BtnCCS57Close", "Lukk", "Close"},
        {"LblCCS57Progress", "Fremdriftsmeldinger:", "Progress Messages:"},
        {"CheckCCS57ErrorReport", "Slå av feilrapport", "Disable error report"},
    };
    for (const Wording& w : page) EXPECT_EQ(ShownCaption(FormCC, w.control), w.norwegian) << w.control;
    EXPECT_EQ(ShownCaption(FormCC, "LabelCCS57ToDatabase").rfind("... til ", 0), 0u)
        << ShownCaption(FormCC, "LabelCCS57ToDatabase");

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(FormCC->isVisible());
    for (const Wording& w : page) EXPECT_EQ(ShownCaption(FormCC, w.control), w.english) << w.control;
    EXPECT_EQ(ShownCaption(FormCC, "LabelCCS57ToDatabase").rfind("... to the ", 0), 0u)
        << ShownCaption(FormCC, "LabelCCS57ToDatabase");
    FormCC->close();

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    ASSERT_NO_FATAL_FAILURE(ChooseSetupEntry("Oppdatering av kartdatabasen"));
    ASSERT_TRUE(WaitFor([&] { return form->Kv93Update != nullptr && form->Kv93Update->isVisible(); }));
    QDialog* update = form->Kv93Update;
    const auto* objects = update->findChild<QTreeWidget*>(QStringLiteral("lstUpdObjects"));
    ASSERT_NE(objects, nullptr);
    const Wording window[] = {
        {"lblUpdDatabase", "Database:", "Database:"},
        {"btnApplyS57Updates", "Bruk S-57-oppdateringer…", "Apply S-57 updates…"},
    };
    const char* heads[][2] = {
        {"Oppdatering", "Update"}, {"Endring", "Change"}, {"Klasse", "Class"}, {"Celle", "Cell"}, {"Objekt", "Object"}};
    for (const Wording& w : window) EXPECT_EQ(ShownCaption(update, w.control), w.norwegian) << w.control;
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(objects->headerItem()->text(column).toStdString(), heads[column][0]) << column;
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(update->isVisible());
    for (const Wording& w : window) EXPECT_EQ(ShownCaption(update, w.control), w.english) << w.control;
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(objects->headerItem()->text(column).toStdString(), heads[column][1]) << column;
    update->close();
}

// Norwegian chosen with the Setup page's language box: the Setup page's list names the
// manual updates in Norwegian, the chart library opened from it shows the tree's group of
// the navigator's own updates and the memo of a dataset found with the Find box in
// Norwegian, and English chosen while the library is open words both in English at once.
TEST_F(ChartLibraryWithAddedBuoyTest, TheManualUpdatesGroupAndTheDatasetMemoFollowTheLanguage) {
    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "norsk"));
    EXPECT_GE(form->cmbSetup->findText(QStringLiteral("Manuelle rettelser")), 0);
    ASSERT_NO_FATAL_FAILURE(ChooseSetupEntry("Kartbibliotek"));
    ASSERT_TRUE(WaitFor([] { return FormCC->isVisible(); }));
    ASSERT_TRUE(Loaded());
    auto* tree = FormCC->findChild<QTreeView*>(QStringLiteral("VirtualTreeDatasets"));
    ASSERT_NE(tree, nullptr);
    const auto groups = [&] {
        QStringList names;
        for (int row = 0; row < tree->model()->rowCount(); ++row)
            names << tree->model()->index(row, 0).data().toString();
        return names;
    };
    EXPECT_EQ(groups().value(groups().size() - 1), QStringLiteral("Manuelle rettelser"))
        << groups().join(", ").toStdString();

    // The officer types the start of the chart's name: the dataset is chosen and described.
    auto* find = FormCC->findChild<QLineEdit*>(QStringLiteral("EditCCFind"));
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(testsupport::ClickVisible(find));
    QTest::keyClicks(find, QStringLiteral("US4"));
    auto* memo = FormCC->findChild<QPlainTextEdit*>(QStringLiteral("MemoCCDatasetInfo"));
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !memo->toPlainText().isEmpty(); }));
    const struct {
        const char* norwegian;
        const char* english;
    } captions[] = {{"Datasett : ", "Dataset : "},
                    {"Utgave : ", "Edition : "},
                    {"Utgivelsesdato : ", "Issue date : "},
                    {"Tiltenkt bruk : ", "Intended usage : "},
                    {"Kompilasjonsmålestokk : ", "Compilation scale : "},
                    {"Objekter : ", "Objects : "}};
    const auto lineBegins = [&](const char* start) {
        for (const QString& line : memo->toPlainText().split(QLatin1Char('\n')))
            if (line.startsWith(QString::fromUtf8(start))) return true;
        return false;
    };
    for (const auto& c : captions)
        EXPECT_TRUE(lineBegins(c.norwegian)) << c.norwegian << " in\n" << memo->toPlainText().toStdString();

    ASSERT_NO_FATAL_FAILURE(ChooseLanguage(*form, "english"));
    ASSERT_TRUE(FormCC->isVisible());
    EXPECT_EQ(groups().value(groups().size() - 1), QStringLiteral("Manual updates"))
        << groups().join(", ").toStdString();
    for (const auto& c : captions)
        EXPECT_TRUE(lineBegins(c.english)) << c.english << " in\n" << memo->toPlainText().toStdString();
    EXPECT_GE(form->cmbSetup->findText(QStringLiteral("Manual updates")), 0);
    FormCC->close();
}

TEST_F(ChartLibraryWiringTest, SetupListOpensTheLibraryWhichCentresAndFillsTheMainViewsOverlay) {
    MapView* view = form->Chart()->RadarView(ChartViewId::Main);
    ASSERT_NE(view, nullptr);
    // Start-up's own scale settles first, so that it does not move the view under us.
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return !form->AutoPressPending && !form->ScaleApplyPending;
    }));
    // The Setup page's list opens it, on a screen-sized main window: the navigator sees
    // the window before using its list, and its show (maximised on the screen) would
    // undo a size given before.
    ASSERT_TRUE(WaitUntilMainWindowShown(*form));
    form->showNormal();  // a maximised window keeps the test screen's size
    form->resize(1920, 1080);
    QCoreApplication::processEvents();
    ASSERT_NE(form->cmbSetup, nullptr);
    form->cmbSetup->setCurrentIndex(1);
    form->cmbSetupChange();
    ASSERT_NE(FormCC, nullptr);
    ASSERT_TRUE(FormCC->isVisible());
    // Over the lower part of the chart, beside the side panel with the Setup list.
    const int panel = ChartWindowHost().ChartPanelWidth();
    ASSERT_GT(panel, 0);
    EXPECT_EQ(FormCC->frameGeometry().left(), form->geometry().left());
    EXPECT_LE(FormCC->frameGeometry().width(), panel);
    EXPECT_EQ(FormCC->frameGeometry().bottom(), form->geometry().bottom());
    EXPECT_LE(FormCC->height(), form->height() / 2);
    ASSERT_TRUE(Loaded());
    auto* combo = FormCC->findChild<QComboBox*>("ComboCCDatabase");
    const int us = combo->findText(testsupport::kBundledChartName);
    ASSERT_GE(us, 0) << "databases: " << combo->count();
    combo->setCurrentIndex(us);
    emit combo->activated(us);
    ASSERT_TRUE(Loaded());

    // A double click on the cell centres the main view on it.
    auto* tree = FormCC->findChild<QTreeView*>("VirtualTreeDatasets");
    const QModelIndex group = tree->model()->index(0, 0);
    const QModelIndex cell = tree->model()->index(0, 0, group);
    ASSERT_TRUE(cell.isValid());
    EXPECT_TRUE(cell.data().toString().endsWith("US4MD81M"));
    double startScale = 0, startRotation = 0;
    std::int32_t startLon = 0, startLat = 0;
    view->GetView(&startScale, &startLon, &startLat, &startRotation, nullptr);
    // Following the own ship is given up first, or the chart would move straight back.
    QToolButton* autoButton = form->ToolButton(QStringLiteral("AutoBtn"));
    ASSERT_NE(autoButton, nullptr);
    autoButton->setChecked(true);
    emit tree->doubleClicked(cell);
    EXPECT_FALSE(autoButton->isChecked());
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        double s = 0, r = 0;
        std::int32_t x = 0, y = 0;
        view->GetView(&s, &x, &y, &r, nullptr);
        return x != startLon || y != startLat;
    })) << "the view was not centred on the cell";

    // The view hands out the overlay the library fills.
    chartengine::EngineObjectPtr object;
    ASSERT_EQ(view->GetObject(kObjectChartCatalogue, &object), S_OK);
    auto overlay = std::dynamic_pointer_cast<chartmaint::CXChartCatalogue>(object);
    ASSERT_NE(overlay, nullptr);
    FormCC->findChild<QPushButton*>("BtnCCBMarkAll")->click();
    std::uint32_t count = 0;
    overlay->GetCount(&count);
    EXPECT_EQ(count, 1u);

    FormCC->close();
    overlay->GetCount(&count);
    EXPECT_EQ(count, 0u);
}

TEST_F(ChartLibraryWiringTest, AuxiliaryEntryFourWritesTheStatusFile) {
    const auto file = folder.Path() / "Data" / "DBstatus.dix";
    std::filesystem::remove(file);
    form->cmbAux->setCurrentIndex(kServiceDatabaseExport);
    form->cmbAuxChange();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(file) && dlgDBexport && !dlgDBexport->Running(); }));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[US4MD81M]\nDatasets=1\nUS4MD81M=31,3,"), std::string::npos) << text.str();
}

TEST_F(ChartLibraryWiringTest, ImportFromTheLibraryRunsBesideTheDisplayTickAndAddsTheDatabase) {
    // The cell the program ships.
    const std::filesystem::path cells = std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "charts" / "US4MD81M";
    ASSERT_TRUE(std::filesystem::exists(cells / "US4MD81M.003"));
    // An exchange set of the real cell.
    const std::filesystem::path set = folder.Path() / "exchange";
    std::filesystem::create_directories(set / "ENC_ROOT" / "US4MD81M");
    for (const char* f : {"US4MD81M.000", "US4MD81M.001", "US4MD81M.002", "US4MD81M.003"})
        std::filesystem::copy_file(cells / f, set / "ENC_ROOT" / "US4MD81M" / f);
    ASSERT_TRUE(chartengine::WriteExchangeCatalogue(set / "ENC_ROOT"));

    form->cmbSetup->setCurrentIndex(1);
    form->cmbSetupChange();
    ASSERT_TRUE(Loaded());
    auto* importButton = FormCC->findChild<QPushButton*>("BtnCCImportS57");
    ASSERT_TRUE(importButton->isEnabled());
    importButton->click();
    FormCC->SetImportSourceFolder(QString::fromStdString(set.string()));
    auto* start = FormCC->findChild<QPushButton*>("BtnCCS57Execute");
    ASSERT_TRUE(start->isEnabled());

    // The cell reader is held: the display tick goes on meanwhile.
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, release = false;
    chartmaint::S57Importer::SetCellStartHookForTests([&] {
        std::unique_lock l(lock);
        held = true;
        changed.notify_all();
        changed.wait_for(l, std::chrono::seconds(60), [&] { return release; });
    });
    bool finished = false, ok = false;
    QObject::connect(FormCC, &TFormCC::ImportFinished, [&](bool result) {
        finished = true;
        ok = result;
    });
    start->click();
    {
        std::unique_lock l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(60), [&] { return held; }));
    }
    const std::uint64_t ticks = DisplayTickCount;
    EXPECT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return DisplayTickCount >= ticks + 5;
    }));
    EXPECT_TRUE(FormCC->ImportRunning());
    {
        std::lock_guard l(lock);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    chartmaint::S57Importer::SetCellStartHookForTests({});
    EXPECT_TRUE(ok);
    // The new database is one of the chart manager's now, and the tree lists the cell.
    FormCC->findChild<QPushButton*>("BtnCCS57Close")->click();
    ASSERT_TRUE(Loaded());
    auto* combo = FormCC->findChild<QComboBox*>("ComboCCDatabase");
    EXPECT_EQ(combo->currentText(), QStringLiteral("(S57)"));
    auto* tree = FormCC->findChild<QTreeView*>("VirtualTreeDatasets");
    const QModelIndex group = tree->model()->index(0, 0);
    EXPECT_TRUE(tree->model()->index(0, 0, group).data().toString().endsWith("US4MD81M"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "S57Import.log"));
}

// The officer imports an exchange set into a new database and ends the program: the next
// start on the same folder shows the new database ticked and draws its cells.
TEST_F(ChartLibraryWiringTest, ImportedDatabaseIsShownAgainAfterARestart) {
    const std::filesystem::path cells = std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "charts" / "US4MD81M";
    const std::filesystem::path set = folder.Path() / "exchange";
    std::filesystem::create_directories(set / "ENC_ROOT" / "US4MD81M");
    for (const char* f : {"US4MD81M.000", "US4MD81M.001", "US4MD81M.002", "US4MD81M.003"})
        std::filesystem::copy_file(cells / f, set / "ENC_ROOT" / "US4MD81M" / f);
    ASSERT_TRUE(chartengine::WriteExchangeCatalogue(set / "ENC_ROOT"));

    form->cmbSetup->setCurrentIndex(1);
    form->cmbSetupChange();
    ASSERT_TRUE(Loaded());
    FormCC->findChild<QPushButton*>("BtnCCImportS57")->click();
    FormCC->SetImportSourceFolder(QString::fromStdString(set.string()));
    bool finished = false, ok = false;
    QObject::connect(FormCC, &TFormCC::ImportFinished, [&](bool result) {
        finished = true;
        ok = result;
    });
    FormCC->findChild<QPushButton*>("BtnCCS57Execute")->click();
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return finished;
    }));
    ASSERT_TRUE(ok);
    FormCC->findChild<QPushButton*>("BtnCCS57Close")->click();
    FormCC->close();
    const auto imported = [&]() -> QListWidgetItem* {
        const QList<QListWidgetItem*> rows = form->cklDataSet->findItems(QStringLiteral("(S57)"), Qt::MatchExactly);
        return rows.isEmpty() ? nullptr : rows.front();
    };
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return imported() != nullptr;
    }));
    EXPECT_EQ(imported()->checkState(), Qt::Checked);

    // Exit, and a new start of the program on the same folder.
    form->ExitExecute(nullptr);
    form.reset();
    chartengine::ChartStore::PurgeCache();
    ResetAppGlobals();
    ResetDisplayGlobals();
    ChartSetNames.clear();
    ChartSetSeen.reset();
    SettingsRecord = SettingsRecordData{};
    ASSERT_TRUE(OpenAndStartMainWindow(form));
    ASSERT_NE(imported(), nullptr);
    EXPECT_EQ(imported()->checkState(), Qt::Checked);
    MapView* view = form->Chart()->RadarView(ChartViewId::Main);
    ASSERT_NE(view, nullptr);
    std::vector<std::string> drawn;
    for (const TMapViewDatabase& entry : view->Databases()) drawn.push_back(entry.name);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "(S57)"), drawn.end()) << "the imported cells are drawn";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), testsupport::kBundledChartName), drawn.end());
}

TEST_F(ChartLibraryWiringTest, SetupEntryThreeOpensANewUpdateWindow) {
    form->cmbSetup->setCurrentIndex(3);
    form->cmbSetupChange();
    QPointer<QDialog> first = form->Kv93Update;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Kovire KV93/3 update"));
    auto* databases = first->findChild<QComboBox*>("cmbUpdDatabase");
    ASSERT_NE(databases, nullptr);
    EXPECT_GE(databases->findText(testsupport::kBundledChartName), 0);
    form->cmbSetup->setCurrentIndex(3);
    form->cmbSetupChange();
    EXPECT_NE(form->Kv93Update.data(), first.data()) << "each choice makes a new window";
    first->close();
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }));
}

TEST_F(ChartLibraryWiringTest, EveryBoundaryChangeReachesTheShownChartWhileTheMachineIsBusy) {
    MapView* view = form->Chart()->RadarView(ChartViewId::Main);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        return !form->AutoPressPending && !form->ScaleApplyPending;
    }));
    form->cmbSetup->setCurrentIndex(1);
    form->cmbSetupChange();
    ASSERT_TRUE(Loaded());
    auto* combo = FormCC->findChild<QComboBox*>("ComboCCDatabase");
    const int us = combo->findText(testsupport::kBundledChartName);
    ASSERT_GE(us, 0);
    combo->setCurrentIndex(us);
    emit combo->activated(us);
    ASSERT_TRUE(Loaded());
    auto* tree = FormCC->findChild<QTreeView*>("VirtualTreeDatasets");
    const QModelIndex cell = tree->model()->index(0, 0, tree->model()->index(0, 0));
    ASSERT_TRUE(cell.isValid());
    emit tree->doubleClicked(cell);
    chartengine::EngineObjectPtr object;
    ASSERT_EQ(view->GetObject(kObjectChartCatalogue, &object), S_OK);
    auto overlay = std::dynamic_pointer_cast<chartmaint::CXChartCatalogue>(object);
    ASSERT_NE(overlay, nullptr);
    auto* markAll = FormCC->findChild<QPushButton*>("BtnCCBMarkAll");
    auto* clearAll = FormCC->findChild<QPushButton*>("BtnCCBClearAll");
    markAll->click();
    ASSERT_EQ(overlay->Snapshot()->Count(), 1u);
    const chartmaint::CatalogueDataset box = overlay->Snapshot()->Entries()[0];
    const QRgb colour = view->ColourTable()[kCatalogueBoundaryColourIndex];
    const auto shown = [&] { return testsupport::OutlinePixels(form->Frame().FrameBitmap(), *view, box, colour); };
    // The view settles on the cell with its outline shown; the cell fills the view, so
    // that some of its edge points lie outside: how many show is noted first.
    int edges = 0;
    ASSERT_TRUE(WaitFor([&] {
        form->iTimers1Timer1();
        edges = shown();
        return edges >= 2 && !view->IsBackgroundBusy();
    })) << "outline pixels: "
        << shown();
    for (int i = 0; i < 20; ++i) {
        form->iTimers1Timer1();
        QCoreApplication::processEvents();
        edges = std::max(edges, shown());
    }

    // Other threads keep every core busy while the overlay changes again and again, some
    // changes coming while a pass is being drawn.
    std::atomic<bool> stop{false};
    std::vector<std::thread> burners;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        burners.emplace_back([&] {
            volatile std::uint64_t x = 0;
            while (!stop) x = x * 6364136223846793005ull + 1;
        });
    int missed = 0;
    for (int round = 0; round < 30 && missed == 0; ++round) {
        const bool on = round % 2 == 1;
        (on ? markAll : clearAll)->click();
        // Half the changes follow at once on a pass the change before started.
        if (round % 4 == 2) {
            form->iTimers1Timer1();
            markAll->click();
            clearAll->click();
        }
        if (!WaitFor(
                [&] {
                    form->iTimers1Timer1();
                    return on ? shown() >= edges : shown() == 0;
                },
                30000))
            missed = round + 1;
    }
    stop = true;
    for (std::thread& t : burners) t.join();
    EXPECT_EQ(missed, 0) << "change " << missed << " never reached the shown chart; outline pixels " << shown();
    FormCC->close();
}

// Setup list entry 3 through the main window's own hooks: the database box opens with a
// database chosen, and a finished run says so in the language file's words.
TEST_F(ChartLibraryWiringTest, UpdateWindowChoosesADatabaseAndEndsWithTheLanguageMessage) {
    std::filesystem::copy_file(std::filesystem::path(ZAVIVU_SOURCE_ASSETS) / "english.lng",
                               folder.Path() / "english.lng", std::filesystem::copy_options::overwrite_existing);
    form->cmbSetup->setCurrentIndex(3);
    form->cmbSetupChange();
    auto* window = qobject_cast<TKv93Update*>(form->Kv93Update.data());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    auto* databases = window->findChild<QComboBox*>("cmbUpdDatabase");
    ASSERT_NE(databases, nullptr);
    EXPECT_FALSE(databases->currentText().isEmpty());
    EXPECT_EQ(window->CurrentDatabase(), databases->currentText().toStdString());
    emit window->Panel()->S57Updates(0);
    EXPECT_TRUE(boxes.Saw("The chart update has ended."));
    EXPECT_FALSE(boxes.Saw("Error:107"));
    window->close();
}

// The officer opens the library from the Setup list, chooses the S-57 database, clicks a
// dataset and "Remove Dataset": the question and the end come in the message window laid
// over the library's right-hand pages, each answered where it is seen.
TEST_F(ChartLibraryRemovalTest, RemovalAsksAndTellsOverTheLibrarysPages) {
    form->cmbSetup->setCurrentIndex(1);
    form->cmbSetupChange();
    ASSERT_TRUE(Loaded());
    auto* combo = FormCC->findChild<QComboBox*>("ComboCCDatabase");
    const int at = combo->findText(kDatabase);
    ASSERT_GE(at, 0) << "databases: " << combo->count();
    combo->setCurrentIndex(at);
    emit combo->activated(at);
    ASSERT_TRUE(Loaded());
    auto* tree = FormCC->findChild<QTreeView*>("VirtualTreeDatasets");
    const QModelIndex group = tree->model()->index(0, 0);
    ASSERT_EQ(tree->model()->rowCount(group), 2);
    tree->expand(group);
    const QModelIndex cell = tree->model()->index(0, 0, group);
    ASSERT_TRUE(testsupport::ClickVisibleAt(tree->viewport(), tree->visualRect(cell).center()));
    auto* remove = FormCC->findChild<QPushButton*>("BtnCCRemoveDataset");
    ASSERT_TRUE(remove->isEnabled());
    auto* pages = FormCC->findChild<QStackedWidget*>("PagesCCRight");
    const QString question = QStringLiteral(
        "WARNING: This will remove the dataset ZZ5DEMO1 and all associated updates! Do you want to do this?");
    auto answer = [pages](testsupport::ModalScript& script, QPushButton* button) {
        script.Then([pages, button](QWidget* w) {
            ASSERT_EQ(w, FormMUMessage) << testsupport::WidgetName(w).toStdString();
            EXPECT_EQ(w->geometry(), QRect(pages->mapToGlobal(QPoint(0, 0)), pages->size()));
            EXPECT_TRUE(testsupport::ClickVisible(button));
        });
    };
    {
        testsupport::ModalScript script;
        answer(script, FormMUMessage->BtnNo);
        ASSERT_TRUE(testsupport::ClickVisible(remove));
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.messages, QStringList{question});
    }
    EXPECT_TRUE(Stored("ZZ5DEMO1"));
    {
        testsupport::ModalScript script;
        answer(script, FormMUMessage->BtnYes);
        answer(script, FormMUMessage->BtnOk1);
        ASSERT_TRUE(testsupport::ClickVisible(remove));
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.messages,
                  (QStringList{question, QStringLiteral("The dataset ZZ5DEMO1 was successfully removed.")}));
    }
    EXPECT_TRUE(boxes.boxes.empty()) << "no box of its own: " << boxes.boxes.front().text;
    EXPECT_FALSE(Stored("ZZ5DEMO1"));
    ASSERT_TRUE(Loaded());
    const QModelIndex after = tree->model()->index(0, 0);
    ASSERT_EQ(tree->model()->rowCount(after), 1);
    EXPECT_TRUE(tree->model()->index(0, 0, after).data().toString().endsWith("ZZ5DEMO2"));
}
