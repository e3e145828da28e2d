// The weather panel's Data pages over a fake download manager and a fake chart side:
// the file list's ageing colours, import, the request page's size estimate and zoom
// rule, the download area fitted to the model, the connection page and the previous
// request restored.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "chartdisplay/OverlayColors.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/widgets/LedProgress.h"
#include "tests/weather/panel/FakeDownloads.h"
#include "tests/weather/panel/PanelFixture.h"
#include "weatherdl/xml/WeatherDocuments.h"

using namespace paneltest;

namespace {

// The fraction .5 is noon, so a start time 0.1 day (2.4 hours) earlier still falls on the same
// day.
constexpr double kNow = 46000.5;  // a fixed "now" (days since 30 December 1899)

// Builds a rectangle in geodesy units from degrees. West and east are converted separately and are
// not put in order, so an area across the 180th meridian is given with west greater than east:
// Degrees(159, -10, -161, 10) is 40 degrees wide.
WeatherUnitRect Degrees(double west, double south, double east, double north) {
    WeatherUnitRect r;
    r.west = geodesy::LonToUnits(west);
    r.south = geodesy::LatToUnits(south);
    r.east = geodesy::LonToUnits(east);
    r.north = geodesy::LatToUnits(north);
    return r;
}

// Connects the panel to two fakes, one for the download manager and one for the chart, and stops
// its clock at kNow. The tests steer the panel through the fakes' fields and the panel's own
// controls, then read back what it shows or has stored in the fakes. Several expected values
// further down, such as the list counts, the 6 kb estimate and the 57600 square degrees, are
// derived from the two products built in the constructor, so a change to those products changes
// these results too.
class WeatherPanelData : public PanelTest {
protected:
    WeatherPanelData() {
        SetInitialOverlayColours();
        downloads.folder = folder.Path() / "Weather";
        // The restore test saves PrevRequest.xml in this subfolder before the panel opens the
        // request page, so the folder has to exist by then.
        std::filesystem::create_directories(downloads.folder / "DORO");
        downloads.config.Loaded = true;
        panel->SetDownloads(&downloads);
        panel->SetAreaHost(&area);
        panel->SetClock([] { return kNow; });
        // Set before a test shows the panel: showing it without a ready manager disables the Data
        // button, and a later show does not enable it again.
        host.downloadReady = true;
        // A global model limited to 400 square degrees, and the cyclone product.
        WeatherSub_Product model;
        model.Name = "GFS";
        model.Description = "Global forecast model";
        model.Id = 1;
        // Both products stay valid for 30 days past the fixed clock, so the day on which the tests
        // run does not matter.
        model.ValidUntil = kNow + 30;
        // The visible area of 10 x 10 degrees used by several tests stays below this limit and is
        // taken unshrunk. The area fitting test overwrites the limit for each of its cases.
        model.AreaLimit = 400;
        model.North = 80;
        model.South = -80;
        model.West = -180;
        model.East = 180;
        // In the size estimate 2.5 counts per square degree and time step, and 200 is added on
        // top. The page lists key 1 before key 4, which is why the tests take item 0 for pressure
        // and item 1 for wind.
        model.Objects[1] = WeatherSub_Object{"Pressure", "Air pressure", 2.5, 200, 1};
        model.Objects[4] = WeatherSub_Object{"Wind", "Wind", 5, 200, 4};
        model.TimeSteps = {3, 6, 12};
        model.Periods = {1, 2, 3};
        WeatherSub_Product cyclones;
        cyclones.Name = "Cyclones";
        cyclones.Id = 10;
        cyclones.ValidUntil = kNow + 30;
        // The coverage set below is 360 x 160 = 57600 square degrees. That is under this limit, so
        // the product can take its whole coverage.
        cyclones.AreaLimit = 64800;
        cyclones.North = 80;
        cyclones.South = -80;
        cyclones.West = -180;
        cyclones.East = 180;
        cyclones.Objects[13] = WeatherSub_Object{"Cyclones", "Tracks", 0, 50, 13};
        cyclones.TimeSteps = {6};
        cyclones.Periods = {3};
        downloads.subscription.Products[1] = model;
        downloads.subscription.Products[10] = cyclones;
        // GFS stands first here, and the page chooses it when no earlier request is found.
        downloads.subscription.ProductOrder = {1, 10};
        downloads.subscription.Loaded = true;
    }

    // Brings the panel to the request page by the same clicks a user makes: load a forecast, open
    // Data, press Download. Fake values that the page reads while opening must be set before this
    // call. A failed ASSERT ends this helper but not the test that called it.
    void OpenRequestPage() {
        LoadAndShow({"2t"}, {{1}, {2}});
        panel->sbtData->setEnabled(true);
        Find("sbtData")->click();
        ASSERT_EQ(panel->PageControlData->currentWidget(), panel->TabDataLoad);
        Find("WDLbtnDownload")->click();
        ASSERT_EQ(panel->PageControlData->currentWidget(), panel->TabDataSetupReq);
    }

    // Selects a product by its id and then calls the click handler directly. Selecting the current
    // index again emits no change signal, so without the call a test that picks model 1 twice,
    // with a new scale or limit in between, would not have the page worked out again. An id that
    // is not in the box gives index -1.
    void ChooseModel(std::int32_t id) {
        panel->WDScmbModel->setCurrentIndex(panel->WDScmbModel->findData(id));
        panel->WDScmbModelClick();
    }

    FakeDownloads downloads;
    FakeAreaHost area;
};

// Shows the panel first without and then with a ready manager. The button is enabled by hand in
// between, so the second show has to prove that it leaves the button alone, not that it switches
// it on.
TEST_F(WeatherPanelData, DataButtonWorksWithAConnectedManagerOnly) {
    host.downloadReady = false;
    LoadAndShow({"2t"}, {{1}, {2}});
    EXPECT_FALSE(panel->sbtData->isEnabled());
    panel->hide();
    host.downloadReady = true;
    panel->sbtData->setEnabled(true);
    panel->show();
    EXPECT_TRUE(panel->sbtData->isEnabled());
    Find("sbtData")->click();
    EXPECT_EQ(panel->PageControlClient->currentWidget(), panel->TabSheetData);
}

// Fills the manager's list with one file per case and reads the grid row by row. Age 0 is current,
// 1 is past half of the period and 2 is past its end: with a period of 10 days, 6 days exceed the
// half of 5, and 11 days exceed the whole.
TEST_F(WeatherPanelData, FileListColoursForecastsByAge) {
    struct Case {
        const char* name;
        // A start of -1.0 stands for a missing start date. The send time kNow - 4 then decides,
        // and 4 days are more than the period of 3, so the file has expired.
        double start, send;
        int period;
        int age;
        int colourCode;  // -1: the scheme's background
    };
    const Case cases[] = {
        {"10 days, started 6 days ago: past half", kNow - 6, kNow - 6, 10, 1, 12},
        {"10 days, started 11 days ago: expired", kNow - 11, kNow - 11, 10, 2, -1},
        {"started today: current", kNow - 0.1, kNow - 0.1, 3, 0, 14},
        {"no start date: aged by its send time", -1.0, kNow - 4, 3, 2, -1},
    };
    // The files go into the fake before the page is opened and keep the order of the table, so
    // grid row i belongs to cases[i].
    for (const Case& c : cases) {
        WeatherFileInfo f;
        f.FileName = Path("f.prognosis.grb");
        f.StartDate = c.start;
        f.SendTime = c.send;
        f.Period = c.period;
        f.Name = "<GFS>";
        downloads.forecasts.push_back(f);
    }
    LoadAndShow({"2t"}, {{1}, {2}});
    panel->sbtData->setEnabled(true);
    Find("sbtData")->click();
    QTableWidget* grid = panel->WDLsgrFiles;
    ASSERT_EQ(grid->rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid->item(i, 0)->data(Qt::UserRole).toInt(), c.age);
        // Code -1 cannot be looked up itself, so the background is fetched as colour 0.
        QColor expected = OverlayColour(c.colourCode < 0 ? 0 : c.colourCode);
        // The index starts at 0, so even values are grid rows 1 and 3. Each colour channel is
        // lowered by 13 and stops at 0, so a channel of 5 becomes 0 and not -8.
        if (i % 2 == 0)  // grid rows 1, 3, ... are the darker ones
            expected = QColor(std::max(0, expected.red() - 13), std::max(0, expected.green() - 13),
                              std::max(0, expected.blue() - 13));
        EXPECT_EQ(grid->item(i, 0)->background().color(), expected);
    }
    // The angle brackets must survive as plain characters and not be taken for markup.
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("<GFS>")) << "names stand as they are";
    EXPECT_TRUE(area.areaShown) << "the first file's coverage is drawn";
}

// With no files listed, Load and Delete Old have nothing to work on and are disabled, while the
// two ways of getting a file stay open. Import is then given a .txt path to reach the refusal.
TEST_F(WeatherPanelData, EmptyListLeavesImportAndDownloadUsableAndImportChecksTheExtension) {
    LoadAndShow({"2t"}, {{1}, {2}});
    panel->sbtData->setEnabled(true);
    Find("sbtData")->click();
    EXPECT_FALSE(panel->WDLbtnLoad->isEnabled());
    EXPECT_FALSE(panel->WDLbtnDelOld->isEnabled());
    EXPECT_TRUE(panel->WDLbtnImport->isEnabled());
    EXPECT_TRUE(panel->WDLbtnDownload->isEnabled());
    std::string startFolder;
    // Replaces the file dialog. The folder is noted inside the callback, so the comparison below
    // also shows that the chooser was really called.
    panel->SetImportChooser([&](const std::string& f) {
        startFolder = f;
        return Path("x.txt");
    });
    Find("WDLbtnImport")->click();
    EXPECT_EQ(startFolder, downloads.folder.string());
    EXPECT_TRUE(OnMessagePage());
    // The text is compared whole, so a change of wording in the panel has to be made here too.
    EXPECT_EQ(Message(), QStringLiteral("The specified file did not have a .grb or .xml extention."));
    EXPECT_FALSE(panel->sbtData->isChecked());
}

// Takes one visible area through both sides of the scale limit, then checks the estimate for the
// model and for the cyclone product. The steps build on each other: the estimate needs the scale
// of 1:500 000 and the ticked pressure left by the last case.
TEST_F(WeatherPanelData, ZoomRuleAndSizeEstimate) {
    area.visible = Degrees(0, 40, 10, 50);  // 100 square degrees
    area.centreLon = geodesy::LonToUnits(5);
    area.centreLat = geodesy::LatToUnits(45);
    OpenRequestPage();
    struct Case {
        const char* name;
        double scale;
        bool startEnabled;
        bool zoomText;
    };
    const Case cases[] = {
        {"1:250 000 is too near", 250000, false, true},
        {"1:500 000 is enough", 500000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area.scale = c.scale;
        ChooseModel(1);
        // Ticked after the model is chosen, because the list shows that model's parameters. With a
        // parameter ticked, the scale alone decides whether Start is enabled.
        panel->WDSclbParams->item(0)->setCheckState(Qt::Checked);
        EXPECT_EQ(panel->WDSbtnStart->isEnabled(), c.startEnabled);
        const QString text = panel->WDSlblEstimatedSize->text();
        EXPECT_EQ(text.startsWith(QStringLiteral("Zoom out to a minimum of 1:500 000")), c.zoomText)
            << text.toStdString();
        if (c.zoomText) {
            // The label's colour is checked as well as its text, since the cyclone product later
            // has to be free of both.
            EXPECT_EQ(panel->WDSlblEstimatedSize->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
    }
    // 100 sq.deg, 3 days in 3 h steps (24 steps), pressure only: (100 x 2.5 x 24 + 200) / 1024.
    panel->WDScmbTimeStep->setCurrentIndex(0);
    panel->UpdateSizeEstimate();
    // The sum is 6200 / 1024 = 6.05, shown as 6. The period of 3 days is the page's own choice;
    // the test sets the time step alone.
    EXPECT_EQ(panel->WDSlblEstimatedSize->text(), QStringLiteral("Estimated Size: 6 kb"));
    // The cyclone product needs no area and counts the whole cyclone belt.
    area.scale = 250000;
    // Goes back to the scale that blocked the model, so an enabled Start can come from nothing but
    // the change of product.
    ChooseModel(10);
    EXPECT_TRUE(panel->WDSbtnStart->isEnabled()) << "the cyclone product starts at any scale";
    const QLabel* said = panel->WDSlblEstimatedSize;
    // Either a hidden label or another text passes. isVisibleTo asks about the label relative to
    // the panel, whether or not the panel itself is on the screen.
    EXPECT_FALSE(said->isVisibleTo(panel.get()) && said->text().startsWith(QStringLiteral("Zoom out")))
        << "a zoom rule the cyclone product does not have";
    EXPECT_NE(said->palette().color(QPalette::WindowText), QColor(Qt::red));
    area.scale = 1000000;
    panel->UpdateSizeEstimate();
    // 360 degrees of longitude times 160 of latitude, and no longer the 100 square degrees on the
    // screen.
    EXPECT_DOUBLE_EQ(panel->FDownloadArea, 57600.0);
    EXPECT_FALSE(panel->WDSchbCyclones->isVisible());
}

// Each case sets the screen, the chart centre and the model's coverage, then compares the
// rectangle the panel chose. The screen is first cut to the coverage. If the rest exceeds the
// limit, both sides shrink by the same factor, the square root of limit / area, so the shape is
// kept.
TEST_F(WeatherPanelData, DownloadAreaIsFittedToTheModel) {
    struct Case {
        const char* name;
        WeatherUnitRect screen;
        double centreLon, centreLat;
        WeatherUnitRect cover;  // model coverage (degrees through Degrees)
        double limit;
        // In the first case 40 x 20 = 800 against 400 gives the factor 0.7071, so the half sides
        // 20 and 10 become 14.142 and 7.071 about latitude 40. In the third the cut leaves 40 x 15
        // = 600, the factor is 0.8165, and the height of 12.247 hangs from the north edge: 45 -
        // 12.247 = 32.753.
        double west, south, east, north;  // expected, degrees; NAN: no area
    };
    const WeatherUnitRect world = Degrees(-180, -80, 180, 80);
    const Case cases[] = {
        {"40 x 20 with a limit of 400: shrunk about the centre", Degrees(-20, 30, 20, 50), 0, 40, world, 400, -14.142,
         32.929, 14.142, 47.071},
        {"across the 180th meridian", Degrees(159, -10, -161, 10), 179, 0, world, 200, 169, -5, -171, 5},
        {"centre north of the coverage: against its north edge", Degrees(-20, 30, 20, 50), 0, 60,
         Degrees(-30, 0, 30, 45), 400, -16.330, 32.753, 16.330, 45},
        {"outside the coverage", Degrees(100, 10, 110, 20), 105, 15, Degrees(-30, 0, 30, 45), 400, NAN, 0, 0, 0},
    };
    OpenRequestPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reference into the fake's subscription, so the writes below reach the product the
        // panel reads. They have to come before ChooseModel, which makes the page work out the
        // area again.
        WeatherSub_Product& p = downloads.subscription.Products[1];
        p.AreaLimit = c.limit;
        p.West = geodesy::UnitsToDegrees(c.cover.west);
        // The edge at 180 is written as a plain number instead of being converted back from units,
        // and the world coverage below gets both its edges that way, so it stays a full -180 to
        // 180.
        p.East = c.cover.east == geodesy::LonToUnits(180) ? 180 : geodesy::UnitsToDegrees(c.cover.east);
        if (c.cover.west == world.west) {
            p.West = -180;
            p.East = 180;
        }
        p.South = geodesy::UnitsToDegrees(c.cover.south);
        p.North = geodesy::UnitsToDegrees(c.cover.north);
        area.visible = c.screen;
        area.centreLon = geodesy::LonToUnits(c.centreLon);
        area.centreLat = geodesy::LatToUnits(c.centreLat);
        ChooseModel(1);
        // NAN compares unequal even to itself, so the case without an area has to be recognised
        // with isnan.
        if (std::isnan(c.west)) {
            EXPECT_EQ(panel->WDSlblAreaDegrees->text(), QStringLiteral("The Model has no data here!!"));
            EXPECT_EQ(panel->WDSlblAreaDegrees->palette().color(QPalette::WindowText), OverlayColour(11));
            EXPECT_EQ(panel->FDownloadArea, 0.0);
            // A parameter is ticked so that the missing area is what keeps Start disabled.
            panel->WDSclbParams->item(0)->setCheckState(Qt::Checked);
            EXPECT_FALSE(panel->WDSbtnStart->isEnabled()) << "no area, no start";
            continue;
        }
        const WeatherUnitRect& r = panel->FDownloadRect;
        // A hundredth of a degree of tolerance covers the expected values, which are rounded to
        // three places, and the conversion through units.
        EXPECT_NEAR(geodesy::UnitsToDegrees(r.west), c.west, 0.01);
        EXPECT_NEAR(geodesy::UnitsToDegrees(r.south), c.south, 0.01);
        EXPECT_NEAR(geodesy::UnitsToDegrees(r.east), c.east, 0.01);
        EXPECT_NEAR(geodesy::UnitsToDegrees(r.north), c.north, 0.01);
        EXPECT_LE(panel->FDownloadArea, c.limit + 0.01);
        EXPECT_TRUE(area.areaShown);
    }
}

// Opens the connection page once per proxy type and leaves with Back, then saves once with one
// unusable and one good number.
TEST_F(WeatherPanelData, ConnectionPage) {
    struct Case {
        const char* name;
        int proxyType;
        bool supported;
    };
    const Case cases[] = {{"auto", 0, true}, {"manual", 3, true}, {"proxy type 2", 2, false}};
    OpenRequestPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        downloads.config.HTTPProxyType = c.proxyType;
        Find("WDSbtnConfig")->click();
        ASSERT_EQ(panel->PageControlData->currentWidget(), panel->TabDataConfig);
        EXPECT_EQ(panel->WDClblNotSupported->isVisibleTo(panel.get()), !c.supported);
        EXPECT_EQ(panel->WDCbtnSave->isEnabled(), c.supported);
        Find("WDCbtnBack")->click();
    }
    // The last case left type 2, for which Save is disabled, and click() on a disabled button does
    // nothing.
    downloads.config.HTTPProxyType = 0;
    Find("WDSbtnConfig")->click();
    panel->WDCledTimeout->setText(QStringLiteral("abc"));
    panel->WDCledAttSize->setText(QStringLiteral("250"));
    Find("WDCbtnSave")->click();
    // One call in total also proves that the three visits left with Back saved nothing.
    EXPECT_EQ(downloads.setConfigCalls, 1);
    // Text that is not a number ends up as a time-out of 30, while the good attachment size beside
    // it is still taken over.
    EXPECT_EQ(downloads.config.Timeout, 30);
    EXPECT_EQ(downloads.config.AttachmentSize, 250);
    EXPECT_EQ(panel->PageControlData->currentWidget(), panel->TabDataSetupReq);
}

// Without a previous request the page is never blank: the subscription's first product
// is chosen with its periods, resolutions and parameters shown.
TEST_F(WeatherPanelData, WithoutAPreviousRequestTheFirstProductIsChosen) {
    area.visible = Degrees(0, 40, 10, 50);
    OpenRequestPage();
    EXPECT_EQ(panel->WDScmbModel->currentText(), QStringLiteral("GFS"));
    EXPECT_EQ(panel->WDSlblModelDesc->text(), QStringLiteral("Global forecast model"));
    EXPECT_FALSE(panel->WDScmbPeriod->isHidden());
    EXPECT_EQ(panel->WDScmbPeriod->count(), 3);
    EXPECT_FALSE(panel->WDScmbTimeStep->isHidden());
    EXPECT_EQ(panel->WDScmbTimeStep->count(), 3);
    EXPECT_FALSE(panel->WDSclbParams->isHidden());
    EXPECT_EQ(panel->WDSclbParams->count(), 2);
}

// Saves a request of two products and expects the page to split it again: the forecast model goes
// into the model box and the cyclone product becomes the tick in the cyclone box. Starting then
// has to join both into one request.
TEST_F(WeatherPanelData, PreviousRequestOfAModelWithCyclonesIsRestored) {
    WeatherRequest previous;
    WeatherRequestProduct model;
    model.ProductId = 1;
    model.Period = 2;
    model.TimeStep = 6;
    model.North = 50;
    model.South = 40;
    model.West = 0;
    model.East = 10;
    model.Parameters = {4};
    WeatherRequestProduct cyclones;
    cyclones.ProductId = 10;
    cyclones.Period = 3;
    cyclones.TimeStep = 1;
    cyclones.Parameters = {13};
    previous.Products = {model, cyclones};
    // Written before the page is opened, as the page reads the file on opening.
    ASSERT_TRUE(SaveRequestFile(previous, downloads.folder / "DORO" / "PrevRequest.xml"));
    area.visible = Degrees(0, 40, 10, 50);
    OpenRequestPage();
    EXPECT_EQ(panel->WDScmbModel->currentData().toInt(), 1);
    EXPECT_EQ(panel->WDScmbPeriod->currentText(), QStringLiteral("2 days"));
    EXPECT_EQ(panel->WDScmbTimeStep->currentText(), QStringLiteral("6 hours"));
    ASSERT_EQ(panel->WDSclbParams->count(), 2);
    EXPECT_EQ(panel->WDSclbParams->item(0)->checkState(), Qt::Unchecked) << "pressure";
    EXPECT_EQ(panel->WDSclbParams->item(1)->checkState(), Qt::Checked) << "wind";
    EXPECT_TRUE(panel->WDSchbCyclones->isChecked());

    // Started: the cyclone product rides along once, and the choice is kept again.
    Find("WDSbtnStart")->click();
    // When nothing was sent, the panel's own message is added to the failure to show the reason.
    ASSERT_EQ(downloads.requests.size(), 1u) << panel->StaticTextMessage->text().toStdString();
    const WeatherRequest& sent = downloads.requests[0];
    ASSERT_EQ(sent.Products.size(), 2u);
    // Wind alone, as restored; the unticked pressure must not slip in.
    EXPECT_EQ(sent.Products[0].Parameters, std::vector<std::int32_t>{4});
    EXPECT_EQ(sent.Products[1].ProductId, 10);
    EXPECT_EQ(panel->PageControlData->currentWidget(), panel->TabDataReqActive);
    EXPECT_TRUE(panel->DLTimer->isActive());
}

// Drives the progress page through three states by writing the manager's answers into the fake: a
// new e-mail request, a reply file that is not the last, and a resumed Internet request that
// fails. The state carries over from one step to the next; pending stays true until the failure
// ends it.
TEST_F(WeatherPanelData, ProgressPageFollowsTheTransportAndTheManagersAnswers) {
    OpenRequestPage();
    // A new e-mail subscription request whose file was not saved: no request-file line.
    downloads.config.ProtocolType = 5;
    downloads.pending = downloads.subPending = true;
    // No request was started through the page here, so the test switches to the progress page
    // itself before having it filled.
    panel->PageControlData->setCurrentWidget(panel->TabDataReqActive);
    panel->ShowRequestActive(true);
    EXPECT_EQ(panel->WDAlblCaption->text(),
              QStringLiteral("Subscription request genererated, waiting for response file(s)..."));
    EXPECT_EQ(panel->WDAbtnLoadContinue->text(), QStringLiteral("Load Reply Files"));
    EXPECT_TRUE(panel->WDAbtnLoadContinue->isEnabled());
    EXPECT_FALSE(panel->WDAlblReqFileInfo->isVisibleTo(panel.get()));
    EXPECT_TRUE(panel->WDAlblInstructions->text().contains(QStringLiteral("'weather@example.org'")));

    // At 40 percent after a first reply file the panel waits for more: no polling, the
    // request stays pending.
    downloads.subRequest.State = 1;
    downloads.subRequest.Percentage = 40;
    // The manager asks for another poll, and the panel still has to stop its timer at 40 percent.
    downloads.timerPollAgain = true;
    panel->DLTimer->start();
    // Calls the handler directly instead of waiting for the timer. The timer is started first, so
    // finding it inactive afterwards means that the handler stopped it.
    panel->DLTimerTimer();
    EXPECT_FALSE(panel->DLTimer->isActive());
    EXPECT_TRUE(downloads.pending);
    EXPECT_EQ(panel->WDAprbProgress->Position(), 40);
    EXPECT_TRUE(panel->WDAbtnLoadContinue->isEnabled());

    // Over the Internet a resumed request waits for "Continue Download".
    downloads.config.ProtocolType = 1;
    // With this flag cleared the pending request counts as a forecast request, which changes the
    // caption.
    downloads.subPending = false;
    panel->ShowRequestActive(false);
    EXPECT_EQ(panel->WDAlblCaption->text(),
              QStringLiteral("Weather forecast request is pending, continue or cancel download..."));
    EXPECT_TRUE(panel->WDAbtnLoadContinue->isEnabled());

    // "Not ready" is a failure like a negative result: shown, polling ends, back to the list.
    downloads.timerResult = kWeatherDLNotReady;
    downloads.timerPollAgain = false;
    downloads.error = "not ready";
    panel->DLTimer->start();
    panel->DLTimerTimer();
    EXPECT_FALSE(panel->DLTimer->isActive());
    // The failure also drops the request, unlike the partial reply above, which kept it pending.
    EXPECT_FALSE(downloads.pending);
    EXPECT_EQ(Message(), QStringLiteral("not ready"));
    EXPECT_EQ(panel->PageControlData->currentWidget(), panel->TabDataLoad);
}

}  // namespace
