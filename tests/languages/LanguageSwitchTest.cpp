// The language switch over a small set of windows built here with the controls the rows
// name, and the numbered language messages.
#include <fstream>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "frame/core/GlobalTables.h"
#include "languages/LanguageMessages.h"
#include "languages/LanguageSwitch.h"
#include "platform/libs/MessageBox.h"
#include "platform/win/IniFile.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/WidgetApplication.h"

namespace {

// The weather panel's two stored view captions are properties of the window object.
class PanelWithCaptions : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString CustomViewCaption MEMBER CustomViewCaption)
    Q_PROPERTY(QString EasyViewCaption MEMBER EasyViewCaption)
public:
    // MEMBER binds each property directly to its field, so a caption set by property name on the
    // window object can be read back here as a plain member.
    QString CustomViewCaption;
    QString EasyViewCaption;
};

// Creates a control of any widget type as a child of parent, which then owns it, and gives it the
// object name it can be found by. The text reaches only buttons and labels. For other types it is
// dropped without notice, so a group box needs its title set separately.
template <typename T>
T* Make(QWidget* parent, const char* name, const QString& text = {}) {
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    // The test has to be made at compile time: a type such as QComboBox has no setText, and an
    // ordinary if would still compile the call for it.
    if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_base_of_v<QLabel, T>) w->setText(text);
    return w;
}

// Fills the list with the placeholder texts "0" to count - 1 before selecting, because an index
// can only be selected once its entry exists. The number texts make a replaced entry easy to tell
// from an untouched one.
QComboBox* List(QWidget* parent, const char* name, int count, int selected) {
    auto* c = Make<QComboBox>(parent, name);
    for (int i = 0; i < count; ++i) c->addItem(QString::number(i));
    c->setCurrentIndex(selected);
    return c;
}

// The windows are plain members without a parent and go with this struct, while the controls
// belong to their Qt parents. The raw pointers are therefore only for looking and must not be
// deleted. The starting counts and selections are chosen to differ from the results wherever a
// test expects a change.
struct Windows {
    QWidget form;
    QTabWidget* pages = nullptr;
    QWidget* tabSetup = nullptr;
    QLabel* txCursor = nullptr;
    QLabel* strayCursor = nullptr;  // same name inside a dialog the main window owns
    QToolButton* arpa1 = nullptr;
    QToolButton* arpa2 = nullptr;
    QToolButton* pickRoute = nullptr;
    QToolButton* tide3D = nullptr;
    QComboBox *cmbSetup = nullptr, *cmbAux = nullptr, *hours = nullptr, *data3D = nullptr, *daylight = nullptr;
    QListWidget* help = nullptr;
    QGroupBox* helpBox = nullptr;
    QDialog track;
    QComboBox* timeLast = nullptr;
    QDialog wp;
    QTableWidget* grid = nullptr;
    QDialog sar;
    QGroupBox* rgType = nullptr;
    QDialog setupPort;
    PanelWithCaptions weather;
    QDialog position;
    // Counts index changes of cmbSetup, standing in for a handler that must stay quiet during a
    // switch.
    int setupChanges = 0;

    Windows() {
        form.setObjectName("Form1");
        pages = new QTabWidget(&form);
        // Made without a parent because addTab takes the page into the tab widget, which frees it
        // from then on.
        tabSetup = Make<QWidget>(nullptr, "TabSetup");
        pages->addTab(tabSetup, "Setup");
        // This dialog is a child of form, so a plain recursive search by name from form could
        // reach both labels called "txCursor". The file test checks that only the one on the setup
        // page changes.
        auto* owned = new QDialog(&form);
        strayCursor = Make<QLabel>(owned, "txCursor", "stray");
        txCursor = Make<QLabel>(tabSetup, "txCursor", "Cursor");
        arpa1 = Make<QToolButton>(&form, "Arpa1Btn");
        arpa2 = Make<QToolButton>(&form, "Arpa2Btn");
        pickRoute = Make<QToolButton>(&form, "btnPickRt");
        tide3D = Make<QToolButton>(&form, "btn3DTide", "Tide");
        // Nine of the ten buttons repeated in the help list get a hint. Arpa1Btn is left without
        // one, so its help row shows what an empty hint gives.
        for (const char* name : {"Show2DBtn", "WeatherBtn", "RadarBtn", "QueryBtn", "BearingBtn", "AisBtn", "RouteBtn",
                                 "TrackBtn", "SymbolBtn"})
            Make<QToolButton>(&form, name)->setToolTip(QString::fromLatin1(name) + " hint");
        cmbSetup = List(tabSetup, "cmbSetup", 3, 2);
        // Connected after List has filled the box and chosen its entry, so the count starts at 0
        // and moves only with later changes.
        QObject::connect(cmbSetup, &QComboBox::currentIndexChanged, [this] { ++setupChanges; });
        cmbAux = List(tabSetup, "cmbAux", 3, 1);
        hours = List(&form, "cbLogHr", 2, 1);
        data3D = List(&form, "cmb3Ddata", 3, 0);
        daylight = List(&form, "Daylight", 3, 2);
        helpBox = Make<QGroupBox>(&form, "gbF1");
        helpBox->setTitle("Keys");
        help = Make<QListWidget>(helpBox, "F1Text");
        Make<QWidget>(&form, "F1Panel");

        track.setObjectName("TTrackDlg");
        track.setWindowTitle("Tracks");
        // Entry 8 is selected so that a rebuild which fell back to the first entry would be
        // noticed. Both switch tests expect 8 afterwards.
        timeLast = List(&track, "cbTimeLast", 10, 8);

        grid = Make<QTableWidget>(&wp, "Grid");
        grid->setColumnCount(14);
        grid->setRowCount(2);
        // Only column 9 gets a header item beforehand. Columns 4 and 10 have none, so the switch
        // has to supply the items that the file test reads there.
        grid->setHorizontalHeaderItem(9, new QTableWidgetItem("ROT"));
        grid->setItem(0, 4, new QTableWidgetItem("12.5"));

        rgType = Make<QGroupBox>(&sar, "rgType");
        // The buttons have no object names. They can be told apart only by the order in which they
        // are created here.
        for (const char* text : {"a", "b", "c", "d"}) new QRadioButton(QString::fromLatin1(text), rgType);
        setupPort.setObjectName("SetupPort");
        weather.setObjectName("WeatherDlg2");
    }

    // The name in each pair identifies the window to the switch and need not equal the object
    // name: track is called "TTrackDlg" but is handed over as "TrackDlg", and wp has no object
    // name at all. The pointers lead into this struct, so it must outlive any use of the list.
    // "QueryDlg" is absent, which the missing-targets test depends on.
    languages::LanguageWindows Map() {
        return {{"Form1", &form},          {"TrackDlg", &track},      {"WpDlg", &wp},
                {"SarDlg", &sar},          {"SetupPort", &setupPort}, {"WeatherDlg2", &weather},
                {"PositionDlg", &position}};
    }
};

// Parses the text in memory, so the switch tests need no language file on disk.
platform::IniFile FileOf(const std::string& text) {
    platform::IniFile file;
    file.LoadFromText(text);
    return file;
}

class LanguageSwitchTest : public ::testing::Test {
protected:
    // Widgets cannot be created without an application object, so the tests are skipped when there
    // is none. LanguageTexts is global and would otherwise carry the texts of one test into the
    // next.
    void SetUp() override {
        if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
        for (auto& text : LanguageTexts) text.clear();
    }
};

TEST_F(LanguageSwitchTest, AMissingFileKeepsCurrentTextsAndShowsBangsElsewhere) {
    Windows w;
    languages::SwitchState state;
    state.radarOverlayOption = true;
    // Slot 6 is given a text to show that it survives, while slot 10 starts empty and ends as "!".
    LanguageTexts[6] = "own AIS";
    languages::ApplyLanguageFile(platform::IniFile(), w.Map(), state);

    EXPECT_EQ(w.txCursor->text(), "Cursor");   // "current" rows keep the built-in text
    EXPECT_EQ(w.position.windowTitle(), "!");  // the position window's title has default "!"
    // The box began with three entries and is rebuilt with six, the sixth being the radar overlay
    // entry that the next test switches off. The old selection, 2, is not carried over.
    ASSERT_EQ(w.cmbSetup->count(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.cmbSetup->itemText(i), "!");
    EXPECT_EQ(w.cmbSetup->currentIndex(), 0);
    // Five entries without service mode and control keyboard; with both set, the next test gets
    // six.
    ASSERT_EQ(w.cmbAux->count(), 5);
    EXPECT_EQ(w.cmbAux->itemText(4), "Export DB Status");
    EXPECT_EQ(w.setupChanges, 0) << "no list handler runs during a switch";
    ASSERT_EQ(w.hours->count(), 24);
    EXPECT_EQ(w.hours->itemText(23), "23:00");
    EXPECT_EQ(w.hours->currentIndex(), 0);
    EXPECT_EQ(w.timeLast->count(), 10);
    EXPECT_EQ(w.timeLast->currentIndex(), 8) << "the period list keeps its selection";
    EXPECT_EQ(w.tide3D->text(), "!");
    EXPECT_EQ(LanguageTexts[10], "!");
    EXPECT_EQ(LanguageTexts[6], "own AIS") << "the target window's titles keep their text";
    // The title joins the language text with the own address, which is empty in this state, so
    // nothing follows the colon.
    EXPECT_EQ(w.setupPort.windowTitle(), "! (own IP:)");
    EXPECT_EQ(w.weather.windowTitle(), "!");

    ASSERT_EQ(w.help->count(), 40);
    EXPECT_EQ(w.help->item(0)->text(), "!");
    // Rows 13 to 22 hold the keys 1 to 9 and then 0, each followed by three spaces and a button's
    // hint. Row 18 is thus 13 + 5, key 6, and row 22 is key 0.
    EXPECT_EQ(w.help->item(13)->text(), "1   Show2DBtn hint");
    EXPECT_EQ(w.help->item(18)->text(), "6   ");  // Arpa1Btn without a hint
    EXPECT_EQ(w.help->item(22)->text(), "0   SymbolBtn hint");
    EXPECT_EQ(w.help->item(23)->text(), "");
    EXPECT_EQ(w.helpBox->title(), "Keys");
}

TEST_F(LanguageSwitchTest, AFileFillsEveryKindOfRow) {
    Windows w;
    languages::SwitchState state;
    state.radarOverlayOption = false;
    state.serviceMode = true;
    state.controlKeyboardConnected = true;
    state.trackToRoute = true;
    // Longer than 20 characters on purpose. It has to win over the file's h15, "Radar 2", and be
    // cut to fit.
    state.arpa2Description = "Radar aft, S-band, long description";
    // The 3D list starts at entry 0, so ending at 2 proves that the stored source was applied.
    state.stored3DData = 2;
    state.ownIpText = "172.31.254.7";
    // The gaps matter as much as the entries. [SarDlg] has no text for the last radio button and
    // [Menu2D3D] has only one, so rows that keep their text and rows that fall back to "!" are
    // both covered. The section [WeatherDlg] serves the window handed over as "WeatherDlg2".
    const auto file = FileOf(
        "[Nmea]\n4=Markør\n[ToolBar]\nh14=Radar 1\nh15=Radar 2\n2a=Dag\n2b=Skumring\n2c=Natt\n"
        "[MenuSetup]\n1=Oppsett\n2a=Oppsett\n2b=Kartbibliotek\n5a=Service\n5f=Tastatur\n"
        "[Menu2D3D]\n8a=kart\n[BtnHint]\n11=Velg rute\n11b=Velg rute eller spor\n"
        "[TrackDlg]\n1=Spor\n23a=i dag\n23i=valgt periode\n[SarDlg]\n2=Sektor\n4=Parallell\n"
        "[WpDlg]\n11=Fart\n16=Tid\n[SetupPort]\n1=Sensorer\n[WeatherDlg]\n0=Vær\n10c=Egendefinert\n10e=Enkel\n"
        "[AuxText]\n9=Slette|ruten?\n30=Tidevann\n31=planlagt||fart\n32=fart|\n[F1Text]\n1=Taster\n2=F1 "
        "hjelp\n30=slutt\n");
    languages::ApplyLanguageFile(file, w.Map(), state);

    EXPECT_EQ(w.txCursor->text(), "Markør");
    EXPECT_EQ(w.strayCursor->text(), "stray") << "controls of another window are not touched";
    EXPECT_EQ(w.pages->tabText(0), "Oppsett");
    EXPECT_EQ(w.arpa1->toolTip(), "Radar 1");
    EXPECT_EQ(w.arpa2->toolTip(), "Radar aft, S-band, l") << "an installer's description, 20 characters";
    EXPECT_EQ(w.pickRoute->toolTip(), "Velg rute eller spor");
    EXPECT_EQ(w.daylight->itemText(1), "Skumring");
    EXPECT_EQ(w.daylight->currentIndex(), 2);
    EXPECT_EQ(w.cmbSetup->count(), 5) << "no radar overlay entry";
    EXPECT_EQ(w.cmbSetup->itemText(1), "Kartbibliotek");
    ASSERT_EQ(w.cmbAux->count(), 6);
    EXPECT_EQ(w.cmbAux->itemText(5), "Tastatur");
    EXPECT_EQ(w.cmbAux->maxVisibleItems(), 7);
    EXPECT_EQ(w.data3D->itemText(0), "kart");
    EXPECT_EQ(w.data3D->itemText(1), "!");
    EXPECT_EQ(w.data3D->currentIndex(), 2) << "the stored 3D source";
    EXPECT_EQ(w.track.windowTitle(), "Spor");
    EXPECT_EQ(w.timeLast->itemText(0), "i dag");
    EXPECT_EQ(w.timeLast->itemText(8), "valgt periode");
    EXPECT_EQ(w.timeLast->currentIndex(), 8);
    // findChildren returns the buttons in the order of creation, so index 0 is "a" and index 3 is
    // "d".
    const auto buttons = w.rgType->findChildren<QRadioButton*>();
    EXPECT_EQ(buttons[0]->text(), "Sektor");
    EXPECT_EQ(buttons[2]->text(), "Parallell");
    EXPECT_EQ(buttons[3]->text(), "d") << "the fourth pattern has no key";
    // Key 11 lands in column 4 and key 16 in column 10. Column 9 has no text in the file and keeps
    // its own.
    EXPECT_EQ(w.grid->horizontalHeaderItem(4)->text(), "Fart");
    EXPECT_EQ(w.grid->horizontalHeaderItem(10)->text(), "Tid");
    EXPECT_EQ(w.grid->horizontalHeaderItem(9)->text(), "ROT");
    EXPECT_EQ(w.grid->item(0, 4)->text(), "12.5") << "an open route keeps its values";
    EXPECT_EQ(w.setupPort.windowTitle(), "Sensorer (own IP:172.31.254.7)");
    EXPECT_EQ(w.weather.windowTitle(), "Vær");
    EXPECT_EQ(w.weather.CustomViewCaption, "Egendefinert");
    EXPECT_EQ(w.weather.EasyViewCaption, "Enkel");
    EXPECT_EQ(w.tide3D->text(), "Tidevann");
    // Each bar becomes a line break followed by one space. Two bars in a row give "\r\n \r\n ",
    // which leaves a line holding a single space, and a bar at the end still adds its break and
    // space.
    EXPECT_EQ(languages::AuxText(9), "Slette\r\n ruten?");
    EXPECT_EQ(languages::AuxText(31), "planlagt\r\n \r\n fart");
    EXPECT_EQ(languages::AuxText(32), "fart\r\n ");
    EXPECT_EQ(w.helpBox->title(), "Taster");
    EXPECT_EQ(w.help->item(0)->text(), "F1 hjelp");
    // The help list has to be filled after the tool button hints. Filled earlier, this row would
    // read "6   " with nothing behind it.
    EXPECT_EQ(w.help->item(18)->text(), "6   Radar 1") << "the help repeats the hints just read";
    EXPECT_EQ(w.help->item(39)->text(), "slutt");

    // Without the track-to-route option the pick-route hint comes from key "11".
    state.trackToRoute = false;
    // The same windows are switched a second time, so the longer hint left by the first run has to
    // be replaced.
    languages::ApplyLanguageFile(file, w.Map(), state);
    EXPECT_EQ(w.pickRoute->toolTip(), "Velg rute");
}

TEST_F(LanguageSwitchTest, MissingTargetsNameEachRowThatFindsNoControl) {
    Windows w;
    const auto missing = languages::MissingTargets(w.Map());
    // Compares whole entries, so the window, the control, the section and the key must all match,
    // not just the control's name.
    auto has = [&](const std::string& text) {
        return std::find(missing.begin(), missing.end(), text) != missing.end();
    };
    EXPECT_TRUE(has("Form1.OffsetPanel (PopUps h1)"));
    EXPECT_TRUE(has("QueryDlg.QueryBtn (QueryDlg 3)")) << "a window not handed over";
    EXPECT_FALSE(has("Form1.txCursor (Nmea 4)"));
    EXPECT_FALSE(has("WpDlg.Grid (WpDlg 11)"));
    // A row may also aim at a property of the window itself. There is no child control of this
    // name, yet the row counts as found.
    EXPECT_FALSE(has("WeatherDlg2.CustomViewCaption (WeatherDlg 10c)"));
}

TEST(LanguageFiles, ListedSortedWithTheExtensionInAnyCase) {
    testsupport::TempProgramFolder folder("zavivu-lang");
    for (const char* name : {"norsk.lng", "English.LNG", "deutsch.Lng", "notes.txt", ".lng"})
        std::ofstream(folder.Path() / name) << "[x]\n";
    // The names come back without their extension, and the order is by character code, which puts
    // the capital "E" before the small "d". A file named only ".lng" has no name to offer and is
    // left out.
    EXPECT_EQ(languages::ListLanguageFiles(folder.Path()), (std::vector<std::string>{"English", "deutsch", "norsk"}));
    // An empty name gives an empty path, not the folder itself.
    EXPECT_EQ(languages::LanguageFilePath(folder.Path(), ""), std::filesystem::path());
}

// One row of the message test: the language list's position and entry, the box flags, and what
// must be shown for them.
struct MessageCase {
    int index;
    std::string entry;
    unsigned flags;
    std::string text;
    bool fatal;
    BoxIcon icon;
};

TEST(LanguageMessages, ReadFromTheFileOfTheListAndFatalOnlyForTheStopIconAlone) {
    if (!testsupport::EnsureWidgetApplication()) GTEST_SKIP() << "no widget application";
    testsupport::TempProgramFolder folder("zavivu-langmsg");
    std::ofstream(folder.Path() / "english.lng") << "[cTree]\n12=Store broken|again\n";
    std::ofstream(folder.Path() / "norsk.lng") << "[cTree]\n12=Lager ødelagt\n";
    // The icon is a value within the flags, not a single bit. 48 is 32 + 16 and so contains the 16
    // of the stop icon, but must give a warning that does not end the program. The bar stays in
    // the text, unlike in AuxText.
    const MessageCase cases[] = {
        {0, "norsk", 48, "Store broken|again", false, BoxIcon::Warning},  // entry 0 reads english.lng
        {1, "norsk", 16, "Lager ødelagt", true, BoxIcon::Error},
        {-1, "", 64, "Store broken|again", false, BoxIcon::Information},
    };
    for (const auto& c : cases) {
        std::vector<std::string> steps;
        languages::LanguageMessageService service;
        service.programFolder = [&] { return folder.Path(); };
        service.languageIndex = [&] { return c.index; };
        service.languageEntry = [&] { return c.entry; };
        service.closeSplash = [&] { steps.push_back("splash"); };
        service.stopForFatal = [&] { steps.push_back("stop"); };
        service.orderedExit = [&] { steps.push_back("exit"); };
        // The callbacks hold references to this pass's steps and case, so the previous service
        // must be back in place before the pass ends.
        const auto previous = languages::SetLanguageMessageService(service);
        MessageBoxRequest shown;
        // Answers in place of a real box, which would wait for a user, and notes when it was
        // called among the other steps.
        const auto handler = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
            shown = r;
            steps.push_back("box");
            return BoxAnswer::Ok;
        });
        languages::ShowLanguageMessage("cTree", 12, c.flags);
        SetMessageBoxHandler(handler);
        languages::SetLanguageMessageService(previous);
        EXPECT_EQ(shown.text, c.text) << c.index;
        EXPECT_EQ(shown.caption, "cTree");
        EXPECT_EQ(shown.icon, c.icon);
        // For a fatal message the stop comes before the box and the exit only after it has been
        // answered. The splash is closed first in both cases, ahead of the box.
        const std::vector<std::string> fatal{"splash", "stop", "box", "exit"}, plain{"splash", "box"};
        EXPECT_EQ(steps, c.fatal ? fatal : plain) << c.flags;
    }
    // Only the folder is supplied and the other callbacks stay empty, which is enough to look up a
    // text. A number the file lacks gives "Error:" and that number.
    languages::LanguageMessageService service;
    service.programFolder = [&] { return folder.Path(); };
    const auto previous = languages::SetLanguageMessageService(service);
    EXPECT_EQ(languages::LanguageMessageText("cTree", 301), "Error:301");
    languages::SetLanguageMessageService(previous);
}

// A folder whose language file could not be copied (no room at the first start): its
// messages are read from the installed file, with their values in place.
TEST(LanguageMessages, AFolderWithoutItsLanguageFileReadsTheInstalledOne) {
    testsupport::TempProgramFolder folder("zavivu-langnone");
    languages::LanguageMessageService service;
    service.programFolder = [&] { return folder.Path(); };
    const auto previous = languages::SetLanguageMessageService(service);
    EXPECT_EQ(languages::LanguageMessageText("Critical", 1, {"/x/symbols4.bmp"}),
              "The symbol picture /x/symbols4.bmp cannot be read: the chart workstation stops.");
    // The folder's own file, where there is one, even one that lacks the text.
    std::ofstream(folder.Path() / "english.lng") << "[Critical]\n2=Other\n";
    // The choice is made by file, not by text: once the folder has its own file, a text missing
    // there is no longer looked up in the installed one.
    EXPECT_EQ(languages::LanguageMessageText("Critical", 1, {"/x/symbols4.bmp"}), "Error:1");
    languages::SetLanguageMessageService(previous);
}

}  // namespace

#include "LanguageSwitchTest.moc"
