// The language list and the language switch of the main window, and the numbered language
// messages' use of the frame (splash, timers, ordered exit).
#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHostAddress>
#include <QLabel>
#include <QLocale>
#include <QNetworkInterface>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "alarms/AlarmManager.h"
#include "alarms/TAlarmDlg.h"
#include "chartdata/windows/TInt1Dic.h"
#include "chartdata/windows/TKV93Inspector.h"
#include "chartdata/windows/TSupplementaryDlg.h"
#include "chartmaint/MUFormMU.h"
#include "chartmaint/ManualUpdateManager.h"
#include "chartmaint/TKv93Update.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/MessageBox.h"
#include "frame/app/RouteCheckResults.h"
#include "frame/app/TForm1.h"
#include "frame/app/TOffDlg.h"
#include "frame/app/TfrmSplash.h"
#include "frame/app/TrackButtonWords.h"
#include "frame/core/DisplayStateRecord.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/RadarNetwork.h"
#include "frame/core/SettingsFile.h"
#include "frame/core/SettingsRecord.h"
#include "languages/LanguageMessages.h"
#include "languages/LanguageSwitch.h"
#include "mariner/ObjectFilterControls.h"
#include "platform/libs/TypedNumber.h"
#include "platform/widgets/CalendarColumns.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/win/IniFile.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "sensors/TRadarDlg.h"

namespace {

// The weather panel's status texts when it has no forecast to show (section "WeatherDlg").
constexpr const char* kWeatherStatusKeys[] = {"m5", "m6"};

// The on-screen keyboards' named keys, each the key of its caption in section "Keyboard".
constexpr const char* kNamedKeys[] = {"Tab",   "Lock", "Shift", "Ctrl", "Del", "Space", "Bksp",
                                      "Enter", "Lft",  "Up",    "Dn",   "Rgt", "Back"};

// The named keys' captions and the keyboards' title ("t") of `file`, English where it has none.
std::map<QString, QString> KeyCaptions(const platform::IniFile& file) {
    std::map<QString, QString> captions;
    for (const char* name : kNamedKeys)
        captions[QString::fromLatin1(name)] = QString::fromStdString(file.ReadString("Keyboard", name, name));
    captions[QStringLiteral("Keyboard")] = QString::fromStdString(file.ReadString("Keyboard", "t", "Keyboard"));
    return captions;
}

// Every date picker's calendar names its months and days in the locale the language file
// names (section "Calendar"), not in the system's, and is wide enough for that locale's
// weekday names; the pickers themselves show numbers.
void SetCalendarLocale(const platform::IniFile& file) {
    const QLocale calendar(QString::fromStdString(file.ReadString("Calendar", "locale", "en_GB")));
    for (QWidget* w : QApplication::allWidgets())
        if (auto* picker = qobject_cast<QDateEdit*>(w)) {
            picker->setLocale(calendar);
            FitCalendarColumns(picker->calendarWidget());
        }
}

// The words of a refused typed number (section "PopUps"), English where the file has none.
NumberRefusalWords NumberRefusalWordsOf(const platform::IniFile& file) {
    NumberRefusalWords w;
    const std::pair<const char*, std::string*> entries[] = {
        {"v0", &w.caption},    {"v1", &w.notTaken},     {"v2", &w.typeRange},
        {"v3", &w.rangeTo},    {"v4", &w.wholeNumbers}, {"v5", &w.wholeUnits},
        {"v6", &w.oneDecimal}, {"v7", &w.decimals},     {"v8", &w.unchanged}};
    for (const auto& [key, text] : entries) *text = file.ReadString("PopUps", key, *text);
    return w;
}

// The installer's description of sensor slot `slot`, at most 20 characters.
std::string SensorDescription(int slot) {
    const char* text = SettingsRecord.sensor_txt[slot];
    return std::string(text, strnlen(text, sizeof SettingsRecord.sensor_txt[slot]));
}

std::string OwnAddressText() {
    std::string last;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        const std::string text = address.toString().toStdString();
        if (text.starts_with(kRadarNetworkPrefix)) return text;
        last = text;
    }
    return last;
}

}  // namespace

void TForm1::BuildLanguageList() {
    OwnIpText = OwnAddressText();
    cmbLanguage = new QComboBox(TabSetup);
    cmbLanguage->setObjectName(QStringLiteral("cmbLanguage"));
    cmbLanguage->addItem(QStringLiteral("1"));
    cmbLanguage->setGeometry(166, 122, 82, 22);
    connect(cmbLanguage, &QComboBox::activated, this, [this] { cmbLanguageChange(cmbLanguage); });
    InstallLanguageMessages();
}

void TForm1::InstallLanguageMessages() {
    languages::LanguageMessageService service;
    service.programFolder = [] { return platform::ProgramFolder(); };
    // Until the second stage fills the list (it holds its placeholder "1" alone), a message
    // of the first stage is in the language the settings choose, as the list will show it.
    const auto chosen = [this]() -> std::pair<int, std::string> {
        if (cmbLanguage == nullptr) return {-1, {}};
        if (cmbLanguage->count() != 1 || cmbLanguage->itemText(0) != QStringLiteral("1"))
            return {cmbLanguage->currentIndex(), cmbLanguage->currentText().toStdString()};
        const std::vector<std::string> files = languages::ListLanguageFiles(platform::ProgramFolder());
        if (files.empty()) return {-1, {}};
        const int stored = SettingsRecord.language;
        const int index = stored >= 0 && stored < static_cast<int>(files.size()) ? stored : 0;
        return {index, files[static_cast<std::size_t>(index)]};
    };
    service.languageIndex = [chosen] { return chosen().first; };
    service.languageEntry = [chosen] { return chosen().second; };
    service.closeSplash = [] {
        if (frmSplash == nullptr) return;
        delete frmSplash;
        frmSplash = nullptr;
    };
    service.stopForFatal = [this] {
        for (int n = 1; n <= 5; ++n) MessageTimer(n)->stop();
        ThreadTimer(2)->stop();
        FatalErrorShown = true;
    };
    // The ordered exit without a sender; a fatal message never powers the computer off.
    service.orderedExit = [this] {
        ExitToDesktop = true;
        ExitExecute(nullptr);
    };
    languages::SetLanguageMessageService(std::move(service));
}

void TForm1::FillLanguageList() {
    const QSignalBlocker quiet(cmbLanguage);
    cmbLanguage->clear();
    for (const std::string& name : languages::ListLanguageFiles(platform::ProgramFolder()))
        cmbLanguage->addItem(QString::fromStdString(name));
    int stored = SettingsRecord.language;
    if (stored < 0 || stored >= cmbLanguage->count()) stored = 0;
    cmbLanguage->setCurrentIndex(cmbLanguage->count() > 0 ? stored : -1);
    cmbLanguageChange(nullptr);
}

std::map<std::string, QWidget*> TForm1::LanguageWindowsNow() const {
    std::map<std::string, QWidget*> windows{
        {"Form1", const_cast<TForm1*>(this)},
        {"ArpaDlg", ArpaDlg},
        {"DbObj", DbObj},
        {"OffDlg", OffDlg},
        {"PositionDlg", PositionDlg},
        {"QueryDlg", QueryDlg},
        {"SimDlg", SimDlg},
        {"SymbDlg", SymbDlg},
        {"TrackDlg", TrackDlg},
        {"TideWin", TideWin},
        {"SarDlg", SarDlg},
        {"WpDlg", WpDlg},
        {"ReplayDlg", ReplayDlg},
        {"AisDbDlg", AisDbDlg},
        {"MarCalc", MarCalc},
        {"SetupPort", SetupPort},
        {"WeatherDlg2", WeatherDlg2},
        {"CRoutesDlg", CRoutesDlg},
        {"DockingForm", DockingForm},
        {"FormMU", FormMU},
        {"AlarmList", AlarmList},
        {"NavtexDlg", NavtexDlg},
        {"DlgFileEdit", DlgFileEdit},
        {"APForm", APForm},
        {"KV93Inspector", KV93Inspector},
        {"Int1Dic", Int1Dic},
        {"SupplementaryDlg", SupplementaryDlg},
    };
    std::erase_if(windows, [](const auto& entry) { return entry.second == nullptr; });
    return windows;
}

void TForm1::ApplyAlarmBannerTexts(const platform::IniFile& file) {
    if (TheAlarmManager == nullptr) return;
    for (const TAlarmBoxMsg& kind : AlarmKindTable()) {
        // "|" begins the next line; a line is set in by one blank where the table's own
        // line is, so that a text the table starts at the margin is listed as it stands.
        const std::string text = file.ReadString("Alarms", "b" + std::to_string(kind.code), "");
        if (text.empty()) {
            TheAlarmManager->SetBannerText(kind.code, kind.bannerText);
            continue;
        }
        const std::string& own = kind.bannerText;
        const std::string firstIndent = !own.empty() && own.front() == ' ' ? " " : "";
        const std::size_t ownBreak = own.find('\n');
        const std::string nextIndent =
            ownBreak == std::string::npos ? firstIndent : (own.compare(ownBreak + 1, 1, " ") == 0 ? " " : "");
        std::string banner = firstIndent;
        for (const char c : text) banner += c == '|' ? "\n" + nextIndent : std::string(1, c);
        TheAlarmManager->SetBannerText(kind.code, banner);
    }
}

void TForm1::cmbLanguageChange(QObject* /*sender*/) {
    SettingsRecord.language = cmbLanguage->currentIndex();
    const std::string entry = cmbLanguage->currentIndex() >= 0 ? cmbLanguage->currentText().toStdString() : "";
    const platform::IniFile file(languages::LanguageFilePath(platform::ProgramFolder(), entry));

    languages::SwitchState state;
    state.radarOverlayOption = Options.radarOverlay;
    state.serviceMode = ServiceMode;
    state.controlKeyboardConnected = ControlKeyboardConnected();
    state.trackToRoute = SettingsRecord.trackToRouteOn != 0;
    state.arpa1Description = SensorDescription(8);
    state.arpa2Description = SensorDescription(9);
    state.stored3DData = DisplayStateRecord.Clip3DSource;
    state.stored3DPalette = DisplayStateRecord.Palette3D;
    state.stored3DContour = DisplayStateRecord.ContourColour3D;
    state.ownIpText = OwnIpText;
    languages::ApplyLanguageFile(file, LanguageWindowsNow(), state);
    platform::SetNamedKeyCaptions(KeyCaptions(file));
    SetCalendarLocale(file);
    SetMessageBoxButtonTexts(file.ReadString("PopUps", "yes", "Yes"), file.ReadString("PopUps", "no", "No"));
    SetNumberRefusalWords(NumberRefusalWordsOf(file));
    // The position offset panel's two labels and the panel of a turn that does not fit.
    for (const auto& [panel, name, key, english] : {std::tuple{OffsetPanel, "txOffsN", "o1", "Offset N/S"},
                                                    {OffsetPanel, "txOffsE", "o2", "Offset E/W"},
                                                    {WpErrPanel, "lbWpErr", "e1", "Invalid turn !"}}) {
        if (auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name)))
            label->setText(QString::fromStdString(file.ReadString("PopUps", key, english)));
    }
    ApplyAlarmBannerTexts(file);
    // What was listed before is worded anew: at the first switch of a run that is what
    // the start listed in English. The words it was listed in are those read when their
    // file was set, not the file as it is now: it may have been replaced or removed since.
    const platform::IniFile before =
        AlarmTextsInUse().value_or(platform::IniFile(platform::ProgramFolder() / "english.lng"));
    SetAlarmTextFile(file.Path());
    // The weather panel's status, when it is what the panel shows, is worded anew.
    if (WeatherDlg2 != nullptr && WeatherDlg2->isVisible() &&
        WeatherDlg2->PageControlLeft->currentWidget() == WeatherDlg2->TabSheetMessage) {
        const QString shown = WeatherDlg2->StaticTextMessage->text();
        const bool status =
            std::any_of(std::begin(kWeatherStatusKeys), std::end(kWeatherStatusKeys), [&](const char* key) {
                const std::string text = before.ReadString("WeatherDlg", key, "");
                return !text.empty() && shown.startsWith(QString::fromStdString(text));
            });
        if (status) WeatherDlg2->ShowStatus();
    }
    // The weather download's request pages word what their state shows anew.
    if (WeatherDlg2 != nullptr) WeatherDlg2->WordRequestPages();
    // The weather panel's legend list, parameter grid and condition editor are worded anew.
    if (WeatherDlg2 != nullptr) WeatherDlg2->WordShownTexts();
    // Manual Update's object types.
    if (FormMU != nullptr) manupdate::WordObjectTypes(FormMU->TreeObjectTypes);
    // Manual Update's attribute names.
    if (FormMU != nullptr) manupdate::WordAttributes(FormMU->ListMUAttributes);
    // Its value lists' entry for no value.
    if (FormMU != nullptr)
        manupdate::WordValueLists(FormMU->ComboMUAttrValue, FormMU->ListMultiAttrAvailable,
                                  FormMU->ListMultiAttrSelected);
    // The chart library.
    if (FormCC != nullptr) FormCC->WordTexts();
    // The chart-database update window.
    if (auto* update = dynamic_cast<TKv93Update*>(Kv93Update.data())) update->Panel()->WordTexts();
    // The alerts window's column heads.
    if (AlarmDlg != nullptr) AlarmDlg->WordColumnHeads();
    // The chart legend words its captions, title and values from the new file.
    if (Legend != nullptr) Legend->WordTexts();
    // The INT 1 dictionary's column heads, and a shown one names the classes in the new
    // language.
    if (Int1Dic != nullptr) Int1Dic->WordColumnHeads();
    if (Int1Dic != nullptr && Int1Dic->isVisible() && g_MapManager != nullptr) {
        std::vector<TMapAcronym> acronyms;
        if (g_MapManager->GetAcronyms(&acronyms) && !acronyms.empty()) Int1Dic->ShowAcronyms(acronyms);
    }
    if (TheAlarmManager != nullptr)
        TheAlarmManager->RewordTexts([&](const std::string& text) { return RewordedAlarmText(before, file, text); });
    // The greyed layer items say why in the new language.
    EnableChartLayerItems();
    // The draught's and the satellite readout's words, and what the dead reckoning starts from.
    WordDraught();
    WordDrSources();
    gnssStatusWord_ = -1;
    ShowGnssStatus();
    // The date pickers' "no limit" of the tracks, symbols and data pages.
    for (QWidget* window :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(TrackDlg), static_cast<QWidget*>(SymbDlg)})
        WordNoLimitDates(window);
    // The shown information window's keys follow the new language.
    if (QueryDlg != nullptr && QueryDlg->isVisible()) QueryDlg->FormShow();
    // The own ship's pages of the target window.
    if (ArpaDlg != nullptr) ArpaDlg->WordOwnPages();
    // Its aid-to-navigation page.
    if (ArpaDlg != nullptr) ArpaDlg->WordStationPage();
    // The target window shown takes its title in the new language.
    if (ArpaDlg != nullptr && ArpaDlg->isVisible()) ArpaDlg->Update();

    // An open route table and route-draft window take the on-screen keys of the new
    // language; the table shows its keys even when they were closed.
    if (WpDlg != nullptr && WpDlg->isVisible()) WpDlg->btnKbdClick();
    if (CRoutesDlg != nullptr && CRoutesDlg->isVisible()) CRoutesDlg->SpeedButtonKeyClick();
    // The route draft words a cleared position choice and its list of every country anew.
    if (CRoutesDlg != nullptr)
        CRoutesDlg->SetWords(QString::fromStdString(file.ReadString("CRoutesDlg", "5", "Specified Position")),
                             QString::fromStdString(file.ReadString("CRoutesDlg", "26", "ALL")));

    if (QToolButton* speed = findChild<QToolButton*>(QStringLiteral("btnWpSpd")))
        speed->setText(QString::fromStdString(LanguageTexts[SettingsRecord.wp_eta_curr != 0 ? 41 : 40]));
    WordTrackButton(btnTrack);
    WordRouteDangerButton(*this);
    if (ReplayDlg != nullptr) ReplayDlg->WordSpeedButton();
    // The radar overlay correction window.
    if (RadarDlg != nullptr) RadarDlg->WordTexts();
    // The radar button keeps saying that no picture comes, in the new words, and takes
    // the new overlay caption and hint when the picture comes back.
    if (radarPictureMissingShown_) {
        radarPictureMissingShown_ = false;
        ShowRadarPictureMissing(true);
    }
    // The chart's own Hide box, shown while the tool bar is hidden, says what the bar's says.
    if (ckHideBar != nullptr) {
        ckHideBar->setText(ckHide->text());
        ckHideBar->setToolTip(ckHide->toolTip());
        ckHideBar->adjustSize();
        PlaceHideBarBox();
    }
    // The chart's notice and the other words drawn on the chart are drawn anew in the
    // new language, the chart left where it is.
    OverlayRedrawPending = true;
    FitReadoutNames();
    FitSafePageCaptions();
    // The day/dusk/night and orientation boxes are as wide as their new entries: the
    // bar's buttons give up the room.
    if (screenW_ > 0) FitToolBarToScreen();
    platform::Trace("<TForm1::cmbLanguageChange> " + (entry.empty() ? std::string("(none)") : entry));
}
