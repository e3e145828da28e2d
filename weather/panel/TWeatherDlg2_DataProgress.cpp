// The weather panel's connection settings page and the pages of a running request: its
// progress (polled every 500 ms over the Internet), the reply files of the e-mail
// transport and the completion page.
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/widgets/LedProgress.h"
#include "platform/win/Trace.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/TWeatherDlg2_DataText.h"
#include "weatherdl/xml/WeatherDocuments.h"

using namespace weatherdata;
namespace fs = std::filesystem;

namespace {

// Builds the panel's pages for connection settings and for a running weather request, and carries
// a request from sending to completion. FillConfigPage and WDCbtnSaveClick move the settings
// between the widgets and the download manager's configuration. ShowRequestActive sets up the
// progress page, after which the two transports part: over the Internet DLTimerTimer polls the
// manager, while by e-mail WDLRbtnSelectClick hands it the reply files and starts the timer once
// enough has arrived. Both ways end in ShowDownloadComplete or back at the file list.
// BuildProgressPages must run first, since the other methods use its widgets unchecked.
QButtonGroup* RadioGroup(QWidget* parent, QLayout* layout, const char* name, std::initializer_list<const char*> items) {
    auto* group = new QButtonGroup(parent);
    group->setObjectName(QString::fromLatin1(name));
    // Ids count up from 0 in caption order, and the settings code relies on them: for
    // WDCrgpProxyType "Auto" is 0, "Direct" 1 and "Manual" 2. Reordering or inserting a caption
    // means changing the mappings in FillConfigPage and WDCbtnSaveClick too. The id also ends the
    // button's object name, as in WDCrgpHost0.
    int id = 0;
    for (const char* caption : items) {
        auto* b = new QRadioButton(QString::fromLatin1(caption), parent);
        b->setObjectName(QString::fromLatin1(name) + QString::number(id));
        group->addButton(b, id++);
        layout->addWidget(b);
    }
    return group;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The edit's whole number, or the fallback when it holds none.
int NumberOr(const QLineEdit* edit, int fallback) {
    // toInt clears ok for empty text, for text that is not a whole number and for one too large
    // for an int, so all of these give the fallback. A zero or a negative number parses and is
    // returned as typed.
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

}  // namespace

// Creates the widgets of four tab pages and connects their signals; the tab pages themselves must
// exist already, as they are the parents here. Each call would add another set of widgets and
// connections, so it is meant to run once. No state of the manager is read: the texts and values
// come later from FillConfigPage, ShowRequestActive and ShowDownloadComplete.
void TWeatherDlg2::BuildProgressPages() {
    // Connection settings.
    auto* config = new QVBoxLayout(TabDataConfig);
    // Holds two pages whose order counts: the "not supported" label is added first and gets index
    // 0, the settings get index 1. FillConfigPage switches between them by these numbers.
    auto* stack = new QStackedWidget(TabDataConfig);
    config->addWidget(stack, 1);
    auto* panels = new QWidget(stack);
    auto* panelsLayout = new QHBoxLayout(panels);
    panelsLayout->setContentsMargins(0, 0, 0, 0);
    WDClblNotSupported = PlainLabel(stack, "WDClblNotSupported",
                                    "Current Configuration is not supported by this interface. Edit "
                                    "Configuration.xml manually.");
    WDClblNotSupported->setWordWrap(true);
    WDClblNotSupported->setAlignment(Qt::AlignCenter);
    stack->addWidget(WDClblNotSupported);
    stack->addWidget(panels);
    WDCpnlCommon = new QWidget(panels);
    WDCpnlCommon->setObjectName(QStringLiteral("WDCpnlCommon"));
    auto* common = new QVBoxLayout(WDCpnlCommon);
    common->addWidget(PlainLabel(WDCpnlCommon, "WDClblProtocol", "Communication Type"));
    WDCrgpProtocol = RadioGroup(WDCpnlCommon, common, "WDCrgpProtocol", {"Internet", "E-Mail"});
    common->addWidget(PlainLabel(WDCpnlCommon, "WDClblHost", "Connect To Server"));
    WDCrgpHost = RadioGroup(WDCpnlCommon, common, "WDCrgpHost", {"Europe", "Americas", "Asia"});
    common->addWidget(PlainLabel(WDCpnlCommon, "WDClblTimeout", "Connection Timeout  (s)"));
    WDCledTimeout = Edit(WDCpnlCommon, "WDCledTimeout");
    common->addWidget(WDCledTimeout);
    common->addWidget(PlainLabel(WDCpnlCommon, "WDClblAttSize", "Max Attachment Size (kb)"));
    WDCledAttSize = Edit(WDCpnlCommon, "WDCledAttSize");
    common->addWidget(WDCledAttSize);
    common->addStretch();
    panelsLayout->addWidget(WDCpnlCommon);
    WDCpnlHTTP = new QWidget(panels);
    WDCpnlHTTP->setObjectName(QStringLiteral("WDCpnlHTTP"));
    auto* http = new QVBoxLayout(WDCpnlHTTP);
    // The proxy's fields, its login included, fit the page's height: the nested panels
    // add no margins of their own (with them the user and password rows fell below the
    // page and could not be reached).
    http->setContentsMargins(http->contentsMargins().left(), 0, http->contentsMargins().right(), 0);
    http->addWidget(PlainLabel(WDCpnlHTTP, "WDClblProxyType", "HTTP Proxy Server"));
    WDCrgpProxyType = RadioGroup(WDCpnlHTTP, http, "WDCrgpProxyType", {"Auto", "Direct", "Manual"});
    WDCpnlHTTPManual = new QWidget(WDCpnlHTTP);
    WDCpnlHTTPManual->setObjectName(QStringLiteral("WDCpnlHTTPManual"));
    auto* manual = new QGridLayout(WDCpnlHTTPManual);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->addWidget(PlainLabel(WDCpnlHTTPManual, "WDClblProxyServer", "Proxy Server"), 0, 0);
    WDCledProxyServer = Edit(WDCpnlHTTPManual, "WDCledProxyServer");
    manual->addWidget(WDCledProxyServer, 0, 1);
    manual->addWidget(PlainLabel(WDCpnlHTTPManual, "WDClblProxyPort", "Proxy Port"), 1, 0);
    WDCledProxyPort = Edit(WDCpnlHTTPManual, "WDCledProxyPort");
    manual->addWidget(WDCledProxyPort, 1, 1);
    WDCchbProxyManual = new QCheckBox(QStringLiteral("Manual Login"), WDCpnlHTTPManual);
    WDCchbProxyManual->setObjectName(QStringLiteral("WDCchbProxyManual"));
    manual->addWidget(WDCchbProxyManual, 2, 0, 1, 2);
    WDCpnlHTTPManualBasic = new QWidget(WDCpnlHTTPManual);
    WDCpnlHTTPManualBasic->setObjectName(QStringLiteral("WDCpnlHTTPManualBasic"));
    auto* basic = new QGridLayout(WDCpnlHTTPManualBasic);
    basic->setContentsMargins(0, 0, 0, 0);
    basic->addWidget(PlainLabel(WDCpnlHTTPManualBasic, "WDClblProxyUser", "Proxy User"), 0, 0);
    WDCledProxyUser = Edit(WDCpnlHTTPManualBasic, "WDCledProxyUser");
    basic->addWidget(WDCledProxyUser, 0, 1);
    basic->addWidget(PlainLabel(WDCpnlHTTPManualBasic, "WDClblProxyPassword", "Password"), 1, 0);
    WDCledProxyPassword = Edit(WDCpnlHTTPManualBasic, "WDCledProxyPassword");
    WDCledProxyPassword->setEchoMode(QLineEdit::Password);
    basic->addWidget(WDCledProxyPassword, 1, 1);
    manual->addWidget(WDCpnlHTTPManualBasic, 3, 0, 1, 2);
    http->addWidget(WDCpnlHTTPManual);
    http->addStretch();
    panelsLayout->addWidget(WDCpnlHTTP);
    auto* configButtons = new QHBoxLayout;
    WDCbtnSave = Button(TabDataConfig, "WDCbtnSave", "Save Config");
    WDCbtnBack = Button(TabDataConfig, "WDCbtnBack", "Back");
    configButtons->addStretch();
    configButtons->addWidget(WDCbtnSave);
    configButtons->addWidget(WDCbtnBack);
    config->addLayout(configButtons);
    // The label shows whenever the settings' panel is hidden.
    stack->setCurrentWidget(WDClblNotSupported);
    // idClicked, like the check box's clicked below, comes from a click and not from setChecked in
    // code. FillConfigPage therefore has to show and hide the nested panels itself when it loads
    // the values.
    connect(WDCrgpProtocol, &QButtonGroup::idClicked, this, [this](int id) { WDCpnlHTTP->setVisible(id == 0); });
    connect(WDCrgpProxyType, &QButtonGroup::idClicked, this, [this](int id) { WDCpnlHTTPManual->setVisible(id == 2); });
    connect(WDCchbProxyManual, &QCheckBox::clicked, this, [this](bool on) { WDCpnlHTTPManualBasic->setVisible(on); });
    connect(WDCbtnSave, &QPushButton::clicked, this, [this] { WDCbtnSaveClick(); });
    // Leaves without copying the fields to the configuration, so edits made on the page are
    // dropped; FillConfigPage puts the stored values back the next time it runs.
    connect(WDCbtnBack, &QPushButton::clicked, this, [this] {
        PageControlData->setCurrentWidget(TabDataSetupReq);
        FillRequestPage();
    });

    // Progress.
    auto* active = new QVBoxLayout(TabDataReqActive);
    WDAlblCaption = PlainLabel(TabDataReqActive, "WDAlblCaption", "");
    active->addWidget(WDAlblCaption);
    auto* bar = new QHBoxLayout;
    WDAprbProgress = new TiLedBar(TabDataReqActive);
    WDAprbProgress->setObjectName(QStringLiteral("WDAprbProgress"));
    WDAldsTimerActive = new TiLedSpiral(TabDataReqActive);
    WDAldsTimerActive->setObjectName(QStringLiteral("WDAldsTimerActive"));
    // Hidden until DLTimerTimer polls with the progress page in front; it shows that polling is
    // going on.
    WDAldsTimerActive->hide();
    bar->addWidget(WDAprbProgress, 1);
    bar->addWidget(WDAldsTimerActive);
    active->addLayout(bar);
    WDAlblReqFileInfo = PlainLabel(TabDataReqActive, "WDAlblReqFileInfo", "");
    WDAlblReqFileInfo->setWordWrap(true);
    WDAlblInstructions = PlainLabel(TabDataReqActive, "WDAlblInstructions", "");
    WDAlblInstructions->setWordWrap(true);
    active->addWidget(WDAlblReqFileInfo);
    active->addWidget(WDAlblInstructions);
    active->addStretch();
    auto* activeButtons = new QHBoxLayout;
    WDAbtnLoadContinue = Button(TabDataReqActive, "WDAbtnLoadContinue", "");
    // The caption is a starting value: ShowRequestActive changes it to "Load Reply Files" for the
    // e-mail transport and back again for the Internet, while the same click handler serves both.
    WDAbtnLoadContinue->setText(PanelQText("d34", "Continue Download"));
    WDAbtnCancel = Button(TabDataReqActive, "WDAbtnCancel", "Cancel Download");
    activeButtons->addStretch();
    activeButtons->addWidget(WDAbtnLoadContinue);
    activeButtons->addWidget(WDAbtnCancel);
    active->addLayout(activeButtons);
    connect(WDAbtnLoadContinue, &QPushButton::clicked, this, [this] { WDAbtnLoadContinueClick(); });
    connect(WDAbtnCancel, &QPushButton::clicked, this, [this] { WDAbtnCancelClick(); });

    // Reply files.
    auto* replies = new QVBoxLayout(TabDataLoadResponse);
    replies->addWidget(PlainLabel(TabDataLoadResponse, "WDLRlblTitle", "Select one or more Response Files"));
    auto* pick = new QHBoxLayout;
    WDLRaxdDirectory = new QTreeView(TabDataLoadResponse);
    WDLRaxdDirectory->setObjectName(QStringLiteral("WDLRaxdDirectory"));
    WDLRlsbFiles = new QListWidget(TabDataLoadResponse);
    WDLRlsbFiles->setObjectName(QStringLiteral("WDLRlsbFiles"));
    WDLRlsbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pick->addWidget(WDLRaxdDirectory, 1);
    pick->addWidget(WDLRlsbFiles, 1);
    replies->addLayout(pick, 1);
    auto* replyButtons = new QHBoxLayout;
    WDLRbtnSelect = Button(TabDataLoadResponse, "WDLRbtnSelect", "Select");
    WDLRbtnCancel = Button(TabDataLoadResponse, "WDLRbtnCancel", "Cancel");
    replyButtons->addStretch();
    replyButtons->addWidget(WDLRbtnSelect);
    replyButtons->addWidget(WDLRbtnCancel);
    replies->addLayout(replyButtons);
    connect(WDLRbtnSelect, &QPushButton::clicked, this, [this] { WDLRbtnSelectClick(); });
    // Returns to the progress page without telling the manager anything, so the request stays
    // pending and the reply files can be chosen later.
    connect(WDLRbtnCancel, &QPushButton::clicked, this,
            [this] { PageControlData->setCurrentWidget(TabDataReqActive); });

    // Completion.
    auto* complete = new QVBoxLayout(TabDataReqComplete);
    complete->addWidget(PlainLabel(TabDataReqComplete, "WDRClblTitle", "Download Complete"));
    WDRClblFilesCaption = PlainLabel(TabDataReqComplete, "WDRClblFilesCaption", "");
    WDRClblFilesCaption->setWordWrap(true);
    WDRClblFile1 = PlainLabel(TabDataReqComplete, "WDRClblFile1", "");
    WDRClblFile2 = PlainLabel(TabDataReqComplete, "WDRClblFile2", "");
    for (QLabel* l : {WDRClblFilesCaption, WDRClblFile1, WDRClblFile2}) complete->addWidget(l);
    complete->addStretch();
    auto* completeButtons = new QHBoxLayout;
    WDRCbtnLoadReturn = Button(TabDataReqComplete, "WDRCbtnLoadReturn", "Load and Return");
    WDRCbtnReturn = Button(TabDataReqComplete, "WDRCbtnReturn", "Return");
    completeButtons->addStretch();
    completeButtons->addWidget(WDRCbtnLoadReturn);
    completeButtons->addWidget(WDRCbtnReturn);
    complete->addLayout(completeButtons);
    connect(WDRCbtnLoadReturn, &QPushButton::clicked, this, [this] { WDRCbtnLoadReturnClick(); });
    connect(WDRCbtnReturn, &QPushButton::clicked, this, [this] {
        PageControlData->setCurrentWidget(TabDataLoad);
        FillFileList();
    });
}

// Starts from everything hidden and the save button off, then opens just the parts that the stored
// configuration can be shown in. A value with no matching button sets shown to false, and the page
// falls back to the "not supported" label. This keeps a configuration edited by hand from being
// overwritten with something the page could not display.
void TWeatherDlg2::FillConfigPage() {
    if (!DownloadsReady()) return;
    try {
        // Adding the label to the stack made the stack its parent, which is how it is found again
        // here. The cast gives null if the label is ever placed in another container, and the
        // pointer is used unchecked below.
        auto* stack = qobject_cast<QStackedWidget*>(WDClblNotSupported->parentWidget());
        for (QWidget* w : {WDCpnlCommon, WDCpnlHTTP, WDCpnlHTTPManual, WDCpnlHTTPManualBasic}) w->hide();
        WDCbtnSave->setEnabled(false);
        const WeatherDLConfig& c = downloads_->Configuration();
        bool shown = false;
        // These ranges keep the button() lookups below from returning null: hosts 1 to 3 become
        // ids 0 to 2, and protocols 1 and 5 become ids 0 (Internet) and 1 (E-Mail).
        if (c.Loaded && (c.ProtocolType == 1 || c.ProtocolType == 5) && c.Host >= 1 && c.Host <= 3) {
            shown = true;
            WDCpnlCommon->show();
            WDCrgpHost->button(c.Host - 1)->setChecked(true);
            WDCbtnSave->setEnabled(true);
            WDCledTimeout->setText(QString::number(c.Timeout));
            WDCledAttSize->setText(QString::number(c.AttachmentSize));
            WDCrgpProtocol->button(c.ProtocolType == 5 ? 1 : 0)->setChecked(true);
            if (c.ProtocolType == 1) WDCpnlHTTP->show();
            // Stored proxy types 0, 1 and 3 become button ids 0, 1 and 2. Any other value gives
            // -1, so a stored 2 ends at the label instead of selecting a wrong button.
            // WDCbtnSaveClick holds the reverse table in kTypes, and the two must change together.
            const int proxy = c.HTTPProxyType == 0 ? 0 : c.HTTPProxyType == 1 ? 1 : c.HTTPProxyType == 3 ? 2 : -1;
            if (proxy < 0) {
                shown = false;
                WDCpnlCommon->hide();
                WDCpnlHTTP->hide();
                WDCbtnSave->setEnabled(false);
            } else {
                WDCrgpProxyType->button(proxy)->setChecked(true);
                if (proxy == 2) WDCpnlHTTPManual->show();
            }
            WDCledProxyServer->setText(QString::fromStdString(c.HTTPProxyServer));
            WDCledProxyPort->setText(QString::number(c.HTTPProxyPort));
            // Authentication type 1 ticks the manual login and opens its fields, 2 leaves it
            // unticked, and anything else counts as not supported. The test applies whatever the
            // proxy type is, so an unknown value here hides the settings even for a direct
            // connection.
            if (c.HTTPProxyAuthType == 1) {
                WDCchbProxyManual->setChecked(true);
                WDCpnlHTTPManualBasic->show();
            } else if (c.HTTPProxyAuthType == 2) {
                WDCchbProxyManual->setChecked(false);
            } else {
                shown = false;
                WDCpnlHTTPManual->hide();
                WDCpnlHTTPManualBasic->hide();
                WDCbtnSave->setEnabled(false);
            }
            WDCledProxyUser->setText(QString::fromStdString(c.HTTPProxyUser));
            WDCledProxyPassword->setText(QString::fromStdString(c.HTTPProxyPassword));
        }
        // Whatever stays hidden leaves the "not supported" label in sight.
        stack->setCurrentIndex(shown && !WDCpnlCommon->isHidden() ? 1 : 0);
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::FillConfigPage> Caught: ") + e.what());
    }
}

// Writes the fields through a reference into the manager's own configuration and then calls
// SetConfig. Settings whose panel is hidden keep their stored values. When SetConfig fails, its
// message is shown and the page stays open with what was typed.
void TWeatherDlg2::WDCbtnSaveClick() {
    if (!DownloadsReady()) return;
    WeatherDLConfig& c = downloads_->Configuration();
    // checkedId is -1 when no button is chosen; the stored value is then left alone. Otherwise
    // this reverses the mapping of FillConfigPage: id 1 (E-Mail) is stored as 5, and host id 2
    // (Asia) as 3.
    if (WDCrgpProtocol->checkedId() >= 0) c.ProtocolType = WDCrgpProtocol->checkedId() == 1 ? 5 : 1;
    if (WDCrgpHost->checkedId() >= 0) c.Host = WDCrgpHost->checkedId() + 1;
    c.Timeout = NumberOr(WDCledTimeout, 30);
    c.AttachmentSize = NumberOr(WDCledAttSize, 1000);
    // With E-Mail chosen the proxy panel is hidden, and the stored proxy settings survive for a
    // later return to the Internet transport.
    if (!WDCpnlHTTP->isHidden() && WDCrgpProxyType->checkedId() >= 0) {
        static const int kTypes[] = {0, 1, 3};
        c.HTTPProxyType = kTypes[WDCrgpProxyType->checkedId()];
    }
    // Both panels are tested because choosing E-Mail hides just the outer one: after Manual and
    // then E-Mail, WDCpnlHTTPManual itself is still not hidden, and its fields must not be saved.
    if (!WDCpnlHTTP->isHidden() && !WDCpnlHTTPManual->isHidden()) {
        c.HTTPProxyServer = WDCledProxyServer->text().toStdString();
        c.HTTPProxyPort = NumberOr(WDCledProxyPort, 3128);
        c.HTTPProxyAuthType = WDCchbProxyManual->isChecked() ? 1 : 2;
        // With the manual login unticked the authentication type becomes 2, while the stored user
        // and password stay as they were. They are back in the fields when the login is ticked
        // again.
        if (!WDCpnlHTTPManualBasic->isHidden()) {
            c.HTTPProxyUser = WDCledProxyUser->text().toStdString();
            c.HTTPProxyPassword = WDCledProxyPassword->text().toStdString();
        }
    }
    if (IsWeatherDownloadFailure(downloads_->SetConfig())) {
        ShowMessage(downloads_->LastError());
        return;
    }
    PageControlData->setCurrentWidget(TabDataSetupReq);
    FillRequestPage();
}

// Sets the texts, the bar and the button of the progress page for the pending request; newRequest
// tells one just generated from one left over. It neither switches to the progress page nor starts
// DLTimer. With nothing pending there is nothing to show, and it goes to the file list instead.
void TWeatherDlg2::ShowRequestActive(bool newRequest) {
    if (!DownloadsReady()) return;
    try {
        if (!downloads_->IsRequestPending()) {
            PageControlData->setCurrentWidget(TabDataLoad);
            FillFileList();
            return;
        }
        // Both labels start hidden because just the e-mail branch below shows them. Without this,
        // an Internet request would keep the mail instructions of an earlier one. The file label's
        // hidden state is also what RequestFileLabelWanted reads.
        WDAlblReqFileInfo->hide();
        WDAlblInstructions->hide();
        // A request is either for a subscription or for forecast data, each with its own state in
        // the manager. This flag picks which percentage and which name go into the texts.
        const bool sub = downloads_->IsSubscriptionRequestPending();
        // A new request starts at 0 without looking at the stored state; a resumed one goes on
        // from its recorded percentage.
        WDAprbProgress->SetPosition(newRequest ? 0
                                    : sub      ? downloads_->SubscriptionRequestState().Percentage
                                               : downloads_->DataRequestState().Percentage);
        const std::string kind = sub ? PanelText("m29", "Subscription") : PanelText("m30", "Weather forecast");
        const bool mail = downloads_->Configuration().ProtocolType == 5;
        const std::string address = downloads_->DataCentreMailAddress();
        if (mail) {
            WDAlblCaption->setText(
                newRequest ? PanelQText("m31", "%1 request genererated, waiting for response file(s)...", {kind})
                           : PanelQText("m32", "%1 request in progress, waiting for response file(s)...", {kind}));
            WDAbtnLoadContinue->setText(PanelQText("d35", "Load Reply Files"));
            WDAbtnLoadContinue->setEnabled(true);
            // Without the address the officer learns where it is set instead of an empty ''.
            const std::string settingsFile = (downloads_->Folder().parent_path() / "Zavivu.ini").string();
            if (address.empty())
                WDAlblInstructions->setText(PanelQText(
                    "m64",
                    "The data centre's e-mail address is not set: set DataCentreMailAddress in section [Weather] "
                    "of %1, then send the request file by email to that address.  Complete the download process by "
                    "importing the reply files received using the 'Load Reply Files' button.",
                    {settingsFile}));
            else
                WDAlblInstructions->setText(
                    newRequest
                        ? PanelQText("m33",
                                     "Send the request file by email to  '%1'.  Complete the download process by "
                                     "importing the reply files received using the 'Load Reply Files' button.",
                                     {address})
                        : PanelQText("m34",
                                     "Send the previously generated request file by email to  '%1'.  Complete the "
                                     "download process by importing the reply files received using the 'Load "
                                     "Reply Files' button.",
                                     {address}));
            WDAlblInstructions->show();
            if (newRequest) {
                // Folder and name are joined without a separator, so the folder given to
                // SetRequestFile has to end with one.
                const std::string path = FRequestFolder + FRequestFileName;
                std::error_code ec;
                // The error_code overload keeps a missing or unreadable path from throwing, which
                // would skip to the catch below. If the file is not there the label stays hidden,
                // and RequestFileLabelWanted goes on returning true while the progress page is in
                // front.
                if (!FRequestFileName.empty() && fs::is_regular_file(path, ec)) ShowRequestFileLabel();
            }
        } else if (newRequest) {
            WDAlblCaption->setText(PanelQText("m36", "%1 request sent to server, waiting for response...", {kind}));
            WDAbtnLoadContinue->setText(PanelQText("d34", "Continue Download"));
            // Nothing can be continued while a request just sent waits for its answer. A request
            // found pending, in the branch below, has the button enabled, and its click resumes
            // the polling.
            WDAbtnLoadContinue->setEnabled(false);
        } else {
            WDAlblCaption->setText(PanelQText("m37", "%1 request is pending, continue or cancel download...", {kind}));
            WDAbtnLoadContinue->setText(PanelQText("d34", "Continue Download"));
            WDAbtnLoadContinue->setEnabled(true);
        }
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::ShowRequestActive> Caught: ") + e.what());
    }
}

// By e-mail, going on means picking reply files; over the Internet it asks the manager to continue
// and starts polling. A refused continuation shows the message and leaves the button enabled for
// another try.
void TWeatherDlg2::WDAbtnLoadContinueClick() {
    if (!DownloadsReady()) return;
    if (downloads_->Configuration().ProtocolType == 5) {
        PageControlData->setCurrentWidget(TabDataLoadResponse);
        PrepareFolderPicker(WDLRaxdDirectory);
        // Called directly so that the list is filled when the page opens. It has to follow
        // PrepareFolderPicker because it reads the folder chosen in the tree.
        WDLRaxdDirectoryChange();
        return;
    }
    if (IsWeatherDownloadFailure(downloads_->ContinueRequest())) {
        ShowMessage(downloads_->LastError());
        return;
    }
    // Disabled once polling is about to start, so that a second click cannot continue the same
    // request again.
    WDAbtnLoadContinue->setEnabled(false);
    DLTimer->start();
}

void TWeatherDlg2::WDAbtnCancelClick() {
    if (!DownloadsReady()) return;
    // Stopped before CancelRequest so that no later tick polls the request being given up.
    DLTimer->stop();
    WDAldsTimerActive->hide();
    // A failed cancellation is reported, yet the panel goes to the file list all the same.
    if (IsWeatherDownloadFailure(downloads_->CancelRequest())) ShowMessage(downloads_->LastError());
    PageControlData->setCurrentWidget(TabDataLoad);
    FillFileList();
}

// Takes the state of one kind of request: either sub is set, or sub is null and data must not be,
// as data is then read unchecked. Just state 2 changes the caption; in other states the text from
// ShowRequestActive stays.
void TWeatherDlg2::ShowProgressState(const WeatherSubRequest* sub, const WeatherRequest* data) {
    const int percent = sub != nullptr ? sub->Percentage : data->Percentage;
    const int state = sub != nullptr ? sub->State : data->State;
    WDAprbProgress->SetPosition(percent);
    if (state == 2) {
        WDAlblCaption->setText(downloads_->Configuration().ProtocolType == 5
                                   ? PanelQText("m38", "Response file(s) loaded, wating for more...")
                                   : PanelQText("m39", "Response received from server, downloading..."));
    }
}

// One polling step. The timer is stopped during the step and started again at the end if the
// manager still wants calls, so a slow step or an open message cannot let a second one in.
// TimerMethod reports through keep whether to go on, and the return value tells whether this step
// failed. The two are independent: a failed step with keep still true is shown and polling
// continues, while a failure with keep false ends the request.
void TWeatherDlg2::DLTimerTimer() {
    if (downloads_ == nullptr) {
        DLTimer->stop();
        return;
    }
    const bool onProgressPage = PageControlData->currentWidget() == TabDataReqActive;
    // Shown just when the progress page is in front, although polling itself also runs while
    // another page is open.
    if (onProgressPage && WDAldsTimerActive->isHidden()) WDAldsTimerActive->show();
    WDAldsTimerActive->Advance();
    bool keep = true;
    DLTimer->stop();
    // Read before TimerMethod, which may end the request; the state looked at afterwards then
    // still belongs to the kind of request that was polled.
    const bool sub = downloads_->IsSubscriptionRequestPending();
    const HRESULT hr = downloads_->TimerMethod(keep);
    bool failed = false;
    if (IsWeatherDownloadFailure(hr)) {
        // Not ready and busy are failures as much as a negative result: shown, and the
        // polling ends when the manager says so. The service's own reason, when it gave
        // one, says more than what failed after it.
        const std::string& reason =
            sub ? downloads_->SubscriptionRequestState().Error : downloads_->DataRequestState().Error;
        ShowMessage(reason.empty() ? downloads_->LastError() : downloads_->LastError() + "\n" + reason);
        failed = true;
    } else {
        const WeatherSubRequest* s = sub ? &downloads_->SubscriptionRequestState() : nullptr;
        const WeatherRequest* d = sub ? nullptr : &downloads_->DataRequestState();
        ShowProgressState(s, d);
        const std::string& error = sub ? s->Error : d->Error;
        if (!error.empty()) ShowMessage(error);
        const int state = sub ? s->State : d->State;
        const int percent = sub ? s->Percentage : d->Percentage;
        // The timer was stopped above and this return leaves it so, whatever keep says. The
        // request stays pending, since ClearPending is not reached. WDLRbtnSelectClick starts the
        // timer again when the loaded files bring the percentage to 90 or more: at 60 the panel
        // waits here, at 90 it goes on polling.
        if (state == 1 && downloads_->Configuration().ProtocolType == 5 && percent < 90) {
            // The e-mail transport waits for the navigator's reply files.
            WDAldsTimerActive->hide();
            return;
        }
        if (!keep) {
            if (error.empty()) {
                PageControlData->setCurrentWidget(TabDataReqComplete);
                ShowDownloadComplete();
            } else {
                // A request the service refused delivered nothing: back to the file list
                // rather than a completion page.
                PageControlData->setCurrentWidget(TabDataLoad);
            }
        }
    }
    if (keep) {
        DLTimer->start();
        return;
    }
    // Reached when polling is over, by success, by refusal or by failure. The pending request is
    // cleared before the file list is filled, and the timer stays stopped.
    WDAldsTimerActive->hide();
    downloads_->ClearPending();
    // A request that ended in a failure is over: back to the file list, not a progress
    // page whose buttons have nothing left to do.
    if (failed) PageControlData->setCurrentWidget(TabDataLoad);
    // Covers the refused and the failed request, and also a file list that was already open when
    // the download ended in the background.
    if (PageControlData->currentWidget() == TabDataLoad) FillFileList();
}

// Refills the list with the reply files of the chosen folder, hidden and system files included.
// Old entries are cleared first, so with no folder chosen the list is left empty and the select
// button finds nothing to load.
void TWeatherDlg2::WDLRaxdDirectoryChange() {
    WDLRlsbFiles->clear();
    const std::string folder = PickerFolder(WDLRaxdDirectory);
    if (folder.empty()) return;
    QDir dir(QString::fromStdString(folder));
    QStringList names = dir.entryList({QStringLiteral("*.jwp")}, QDir::Files | QDir::Hidden | QDir::System);
    // The sorted order is also the order in which WDLRbtnSelectClick hands the files to the
    // manager.
    names.sort();
    WDLRlsbFiles->addItems(names);
}

// Feeds the listed files to the manager one by one and stops at the first failure, error or
// completion; files after that are not read. For example, the first file may give S_FALSE and be
// passed over, the second bring the request to 95 percent and start the timer, and the third
// complete it, which stops the timer and opens the completion page.
void TWeatherDlg2::WDLRbtnSelectClick() {
    if (!DownloadsReady()) return;
    // Switched first so that the progress of each file, and a message if one fails, appear over
    // the progress page.
    PageControlData->setCurrentWidget(TabDataReqActive);
    const fs::path folder = PickerFolder(WDLRaxdDirectory);
    // Every file of the list, in list order, whether selected or not.
    for (int i = 0; i < WDLRlsbFiles->count(); ++i) {
        const fs::path file = folder / WDLRlsbFiles->item(i)->text().toStdString();
        const HRESULT hr = downloads_->ContinueRequest(file);
        if (IsWeatherDownloadFailure(hr)) {
            ShowMessage(downloads_->LastError());
            return;
        }
        // S_FALSE is a success code, so the failure test lets it through. The file changes neither
        // the bar nor the page, and the next one is tried.
        if (hr == S_FALSE) continue;
        if (downloads_->IsRequestPending()) {
            const bool sub = downloads_->IsSubscriptionRequestPending();
            const std::string& error =
                sub ? downloads_->SubscriptionRequestState().Error : downloads_->DataRequestState().Error;
            // The request is still pending, so the panel stays on the progress page after the
            // message, where it can be continued or cancelled.
            if (!error.empty()) {
                ShowMessage(error);
                return;
            }
            ShowProgressState(sub ? &downloads_->SubscriptionRequestState() : nullptr,
                              sub ? nullptr : &downloads_->DataRequestState());
            const int percent =
                sub ? downloads_->SubscriptionRequestState().Percentage : downloads_->DataRequestState().Percentage;
            // Counterpart of the limit in DLTimerTimer: below 90 a tick would just stop again to
            // wait for files. The loop goes on with the remaining files either way, and starting a
            // running timer merely restarts its interval.
            if (percent >= 90) DLTimer->start();
            continue;
        }
        // With nothing pending any more, the manager no longer tells which kind of request this
        // was, so both error texts are looked at, the subscription's first.
        std::string error = downloads_->SubscriptionRequestState().Error;
        if (error.empty()) error = downloads_->DataRequestState().Error;
        if (!error.empty()) {
            ShowMessage(error);
            PageControlData->setCurrentWidget(TabDataLoad);
            FillFileList();
            return;
        }
        // An earlier file in this loop may have started the timer; left running, it would poll a
        // request that is already complete.
        DLTimer->stop();
        PageControlData->setCurrentWidget(TabDataReqComplete);
        ShowDownloadComplete();
        return;
    }
}

// Fills the completion page from the manager's list of downloaded files. An empty list is taken as
// a finished subscription request, which brings no forecast to load; otherwise the first two files
// are described.
void TWeatherDlg2::ShowDownloadComplete() {
    if (!DownloadsReady()) return;
    WDRClblFilesCaption->setText(PanelQText("m40",
                                            "The following weather forecasts have been successfully downloaded. "
                                            "Press 'Load and Return' to load these forecasts and  return."));
    const auto& files = downloads_->Downloaded();
    auto line = [](const WeatherFileInfo& f) {
        return PanelQText("m43", "%1  (Start Date %2, %3)",
                          {ModelName(f.Name).toStdString(), ShortDate(StartOf(f)), DaysText(f.Period)});
    };
    if (files.empty()) {
        // Read into a local object that is then dropped: the point is to learn whether the
        // subscription file can be read, which decides between the two texts.
        WeatherSub fresh;
        const bool read = LoadSubscriptionFile(fresh, downloads_->Folder() / "Subscription" / "Subscription.xml");
        WDRClblFilesCaption->setText(
            read ? PanelQText("m41", "The subscription data was successfully downloaded.")
                 : PanelQText("m42",
                              "The subscription data was successfully downloaded, but import of the data failed!"));
        for (QWidget* w : std::initializer_list<QWidget*>{WDRClblFile1, WDRClblFile2, WDRCbtnLoadReturn}) w->hide();
        return;
    }
    WDRCbtnLoadReturn->show();
    // Off while a forecast is still being loaded; WDRCbtnLoadReturnClick tests the same flag
    // again.
    WDRCbtnLoadReturn->setEnabled(!forecastLoading_);
    WDRClblFile1->setText(line(files[0]));
    WDRClblFile1->show();
    if (files.size() >= 2) {
        WDRClblFile2->setText(line(files[1]));
        WDRClblFile2->show();
    } else {
        // The label may still show the second file of an earlier download, so it is hidden when
        // there is just one.
        WDRClblFile2->hide();
    }
}

// Loads what was downloaded, choosing by file extension when there are several files. A single
// file goes to LoadForecastFile whatever its extension. Of more files the first two are looked at,
// the same two that the completion page lists.
void TWeatherDlg2::WDRCbtnLoadReturnClick() {
    if (!DownloadsReady() || !WeatherReady() || forecastLoading_) return;
    // A copy, not a reference: a and b below point into it and stay valid even if the manager's
    // list changes while the files are loaded.
    const auto files = downloads_->Downloaded();
    if (files.empty()) return;
    if (files.size() == 1) {
        LoadForecastFile(files[0].FileName);
        return;
    }
    const WeatherFileInfo& a = files[0];
    const WeatherFileInfo& b = files[1];
    const std::string ea = UpperExtension(a.FileName), eb = UpperExtension(b.FileName);
    // The cyclone file first, at once; then the GRIB forecast on the loading thread.
    auto cycloneThenGrib = [this](const std::string& cyclone, const std::string& grib, bool gribToo) {
        HideDataPage();
        sbtData->setChecked(false);
        g_WeatherManager->LoadCycloneFile(cyclone);
        if (gribToo)
            LoadForecastFile(grib);
        else
            ShowStatus();
    };
    // The cyclone file may be either of the two. With a .GRB first and an .XML second, the next
    // branch loads the second file and then the first. Two .XML files load just the first, two
    // .GRB files also just the first, and a pair with neither extension loads nothing.
    if (ea == ".XML") {
        cycloneThenGrib(a.FileName, b.FileName, eb == ".GRB");
    } else if (eb == ".XML") {
        cycloneThenGrib(b.FileName, a.FileName, ea == ".GRB");
    } else if (ea == ".GRB") {
        LoadForecastFile(a.FileName);
    } else if (eb == ".GRB") {
        LoadForecastFile(b.FileName);
    }
}

// Remembers where a generated request file was saved, for the label on the progress page. It has
// to be called before ShowRequestActive(true), which checks for the file, and the folder must end
// with a separator because the name is appended to it directly.
void TWeatherDlg2::SetRequestFile(const std::string& name, const std::string& folder) {
    FRequestFileName = name;
    FRequestFolder = folder;
}

// True while the progress page is in front without the file label, so a caller can add the label
// once without setting it again.
bool TWeatherDlg2::RequestFileLabelWanted() const {
    return PageControlData->currentWidget() == TabDataReqActive && WDAlblReqFileInfo->isHidden();
}

// Does not check that the file exists or that a name is set; ShowRequestActive does both before
// calling it.
void TWeatherDlg2::ShowRequestFileLabel() {
    WDAlblReqFileInfo->setText(
        PanelQText("m35", "Request file '%1' was saved to '%2'.", {FRequestFileName, FRequestFolder}));
    WDAlblReqFileInfo->show();
}
