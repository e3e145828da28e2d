// The weather panel's Data page: opening and closing it, the list of downloaded forecast
// files with loading, importing and deleting, and the details page.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "chartdisplay/OverlayColors.h"
#include "frame/core/DateTexts.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/TextFormat.h"
#include "frame/core/TextPlaces.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "weather/WeatherCatalogue.h"
#include "weather/panel/TWeatherDlg2.h"
#include "weather/panel/TWeatherDlg2_DataText.h"

namespace fs = std::filesystem;

namespace weatherdata {

// The plain text format stops Qt from reading a text as markup, so a model name or description
// that holds tags shows them as typed. A null name leaves the object name unset, and the parent
// owns the label.
QLabel* PlainLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    if (name != nullptr) l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Day 0 is 30 December 1899 and the fraction is the time of day. Rounding is downwards, not
// towards zero, so times before day 0 land on the right date too: 1.75 gives 31 December 1899, and
// -0.25 gives 29 December 1899.
QDate DateOf(double days) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days))); }

std::string ShortDate(double days) { return DateText(DateOf(days)).toStdString(); }

std::string CoordinateText(std::int32_t units, bool longitude) {
    // The position text counts 1/600000 degree.
    const double degrees = geodesy::UnitsToDegrees(units);
    // Rounded to the nearest count, since a product such as 7499999.9999 would otherwise be cut to
    // one count less. 12.5 degrees gives 7500000, and 180 degrees gives 108000000, well inside 32
    // bits.
    return FormatLatLon(static_cast<std::int32_t>(std::lround(degrees * 600000.0)), longitude);
}

// The result keeps its dot, so callers compare with ".GRB" and not "GRB". Just the last extension
// counts, and a path without one gives an empty string, which matches no known type.
std::string UpperExtension(const std::string& path) {
    std::string e = fs::path(path).extension().string();
    // The character goes in as unsigned because toupper is undefined for negative values, which a
    // plain char can hold for letters outside ASCII.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::toupper(c); });
    return e;
}

// Text beyond 511 characters is cut off, as the buffer also holds the closing zero. The arguments
// must match the format exactly, since nothing here checks them.
std::string Printf(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// A start date of exactly -1.0 marks one that was not given. The list, the age colours and the
// period line go through here, so they agree on the date of a file.
double StartOf(const WeatherFileInfo& f) { return f.StartDate == -1.0 ? f.SendTime : f.StartDate; }

std::string PeriodLine(const WeatherFileInfo& f) {
    // Dated by the send time when the start is not given, as the file list does; the
    // start itself would read as 29 December 1899.
    const double start = StartOf(f);
    // Dates and period are both in days, so they add directly: a start of 45000.5 with a period of
    // 5 ends at 45005.5, and ShortDate drops the half day from both. The time step is in hours.
    return PanelText("m55", "%1  to  %2   (Resolution: %3)",
                     {ShortDate(start), ShortDate(start + f.Period), HoursText(f.TimeStep)});
}

// Looks the text up by key, with the English wording beside it, then turns bars into line breaks
// and fills in the values. The bar in the "m12" text, for example, puts its question on a line of
// its own.
std::string PanelText(const char* key, std::string_view english, std::initializer_list<std::string_view> values) {
    std::string text = LanguageFileText("WeatherDlg", key, english);
    // Bars first: a value (a path, a server's reason) keeps its own.
    std::replace(text.begin(), text.end(), '|', '\n');
    return TextWithValues(text, values);
}

QString PanelQText(const char* key, std::string_view english, std::initializer_list<std::string_view> values) {
    return QString::fromStdString(PanelText(key, english, values));
}

// The text key is built from the number, so id 3 looks up "p3". An id with no English name, or a
// name that differs from it in any character, leaves the given name as it is.
QString ParameterCaption(std::int32_t id, const std::string& name) {
    // The service names a parameter by its kind's English word: the panel's word for the
    // kind in the language in use. A name of the service's own stays as it came.
    const std::string english = ParameterEnglishName(id);
    if (english.empty() || name != english) return QString::fromStdString(name);
    return QString::fromStdString(LanguageFileText("WeatherDlg", "p" + std::to_string(id), english));
}

// The whole description must equal one of the English texts, letter case included. Anything else
// is returned as it came, so a new description still shows, just not translated.
QString ModelDescription(const std::string& description) {
    struct Known {
        const char* key;
        const char* english;
    };
    static constexpr Known kKnown[] = {{"md1", "Global forecast model"}, {"md2", "Tropical cyclones"}};
    for (const Known& k : kKnown)
        if (description == k.english) return PanelQText(k.key, k.english);
    return QString::fromStdString(description);
}

QString ParameterDescription(std::int32_t id, const std::string& description) {
    // The service describes its parameters in English: the panel's words for the
    // descriptions it knows; one that repeats the kind's English name reads as the panel
    // names the kind. A description of the service's own stays as it came.
    struct Known {
        const char* key;
        const char* english;
    };
    static constexpr Known kKnown[] = {
        {"pd1", "Air pressure"}, {"pd3", "Air temperature"}, {"pd18", "Tropical cyclone tracks"}};
    // The table goes first, because its descriptions have texts of their own under the "pd" keys.
    // What it does not hold is then compared with the kind's name, which uses the same "p" keys as
    // ParameterCaption.
    for (const Known& k : kKnown)
        if (description == k.english) return PanelQText(k.key, k.english);
    const std::string english = ParameterEnglishName(id);
    if (!english.empty() && description == english)
        return QString::fromStdString(LanguageFileText("WeatherDlg", "p" + std::to_string(id), english));
    return QString::fromStdString(description);
}

// One name has a text of its own, under the key "5". Other model names are shown unchanged.
QString ModelName(const std::string& name) {
    if (name == "Cyclones") return PanelQText("5", name);
    return QString::fromStdString(name);
}

std::string AreaNumber(double squareDegrees) {
    // A small area keeps its figures: a tenth of a square degree is no "0".
    const double a = std::fabs(squareDegrees);
    // The size without its sign picks the number of decimals, while the sign stays in the output:
    // 250.4 gives "250", 3.14 gives "3.1" and 0.25 gives "0.25". Zero is tested for by itself, or
    // it would read "0.00".
    return Printf(a >= 10.0 || a == 0.0 ? "%.0f" : a >= 1.0 ? "%.1f" : "%.2f", squareDegrees);
}

// The engine's English sentence serves as the lookup key, so the texts in this table must match it
// to the full stop. A sentence not listed here is returned in English and the reason is not lost.
std::string LoadErrorText(const std::string& engineText) {
    static const std::pair<const char*, const char*> kTexts[] = {
        {"le1", "File is not found."},
        {"le2", "Corrupted or wrong format file."},
        {"le3", "The file data cannot be accessed."},
        {"le4", "The internal component processing the weather data cannot be created."},
        {"le5", "Wrong format of cyclones data."},
        {"le6", "Wrong point values in cyclones."},
    };
    for (const auto& [key, english] : kTexts)
        if (engineText == english) return PanelText(key, english);
    return engineText;
}

// Exactly 1 has a text of its own, so a language can word it differently. Every other count takes
// the plural text, so 0 reads "0 days".
std::string DaysText(int days) {
    return days == 1 ? PanelText("m50", "1 day") : PanelText("m51", "%1 days", {std::to_string(days)});
}

std::string HoursText(int hours) {
    return hours == 1 ? PanelText("m52", "1 hour") : PanelText("m53", "%1 hours", {std::to_string(hours)});
}

// The flag given to CoordinateText tells latitude from longitude: false for north and south, true
// for east and west. The units must come from the matching conversion, LatToUnits or LonToUnits.
std::string BoundText(Bound bound, std::int32_t units) {
    switch (bound) {
        case Bound::North:
            return PanelText("d56", "North: %1", {CoordinateText(units, false)});
        case Bound::South:
            return PanelText("d57", "South: %1", {CoordinateText(units, false)});
        case Bound::East:
            return PanelText("d58", "East: %1", {CoordinateText(units, true)});
        case Bound::West:
            return PanelText("d59", "West: %1", {CoordinateText(units, true)});
    }
    // Reached just for a value outside the four sides, which then gives an empty text.
    return {};
}

// Waits in a modal box until the user answers. Closing the box without choosing counts as No, so
// the deletions that ask here go ahead on a clear Yes alone. Callers use it when no confirm_
// function is set.
bool ConfirmDefault(QWidget* parent, const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace weatherdata

using namespace weatherdata;

namespace {

// Takes 13 off each channel and stops at 0, as a negative channel would make the colour invalid:
// 200 becomes 187, and 5 becomes 0. Transparency is not carried over.
QColor Darker(QColor c) {
    return QColor(std::max(0, c.red() - 13), std::max(0, c.green() - 13), std::max(0, c.blue() - 13));
}

}  // namespace

// Works from the age that FillFileList stored in each cell, not from the file list, so the rows
// can be coloured again without being rebuilt. The ages must be in place first, as a cell without
// one reads as 0, the newest class.
void TWeatherDlg2::ColourFileRows() {
    if (WDLsgrFiles == nullptr) return;
    for (int row = 0; row < WDLsgrFiles->rowCount(); ++row) {
        for (int c = 0; c < WDLsgrFiles->columnCount(); ++c) {
            QTableWidgetItem* item = WDLsgrFiles->item(row, c);
            if (item == nullptr) continue;
            const int age = item->data(Qt::UserRole).toInt();
            QColor back, text;
            // Age 2, a forecast that has ended, takes its text colour from the palette. The two
            // younger classes share one overlay text colour and differ in their background.
            if (age == 2) {
                back = OverlayColour(0);
                text = palette().color(QPalette::Text);
            } else {
                back = OverlayColour(age == 0 ? 14 : 12);
                text = OverlayColour(16);
            }
            // Grid rows count from 1 under the header: odd rows are the darker ones.
            if ((row + 1) % 2 == 1) back = Darker(back);
            item->setBackground(back);
            item->setForeground(text);
        }
    }
}

namespace {

// A scroll area whose page takes the view's size, and more only where its controls need
// it: the scroll bars then bring them into sight.
class PageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Each dimension takes the larger of view and need. A view of 300 by 400 with a page that
    // needs 350 by 200 gives 350 by 400, so a bar appears for the width alone. With no page set,
    // nothing happens.
    void FitPage() {
        if (QWidget* page = widget()) page->resize(viewport()->size().expandedTo(page->minimumSizeHint()));
    }

protected:
    // The scroll area is not set to resize its widget, so this is what makes the page follow the
    // view. The page is fitted before the base class handles the event, so that the scroll bars
    // are worked out from the new size.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::Resize) FitPage();
        return QScrollArea::viewportEvent(event);
    }
};

}  // namespace

// The order matters: the empty pages are created first, the Build methods then put their controls
// on them, and the sizes are worked out last, when the controls can be measured. DLTimer must
// already exist, as it is connected at the end.
void TWeatherDlg2::BuildDataPages() {
    auto* layout = new QVBoxLayout(TabSheetData);
    layout->setContentsMargins(2, 2, 2, 2);
    // The Data pages scroll where the panel is smaller than the page shown.
    auto* scroll = new PageScroll(TabSheetData);
    scroll->setObjectName(QStringLiteral("DataScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);
    // Created without a parent, because the scroll area takes ownership in setWidget below.
    PageControlData = new QStackedWidget;
    PageControlData->setObjectName(QStringLiteral("PageControlData"));
    scroll->setWidget(PageControlData);
    // Only the page shown asks for room: a larger page out of sight leaves no scroll bars.
    const auto askForShownPage = [this, scroll] {
        for (int i = 0; i < PageControlData->count(); ++i) {
            QWidget* page = PageControlData->widget(i);
            const bool shown = page == PageControlData->currentWidget();
            // A stacked widget takes its size from all its pages, hidden ones included. The
            // Ignored policy takes a page out of that sum, which leaves the page shown to decide.
            page->setSizePolicy(shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
        // The stack must drop its remembered size hints before FitPage asks for them, or the page
        // would be fitted to the needs of the one shown before.
        PageControlData->updateGeometry();
        scroll->FitPage();
    };
    connect(PageControlData, &QStackedWidget::currentChanged, this, askForShownPage);
    // A control reached by the keys is scrolled into sight.
    connect(qApp, &QApplication::focusChanged, scroll, [this, scroll](QWidget*, QWidget* now) {
        // The signal reports focus changes in the whole application, and null when no widget has
        // the focus, so both cases are filtered out before scrolling.
        if (now != nullptr && PageControlData->isAncestorOf(now)) scroll->ensureWidgetVisible(now, 4, 4);
    });
    // The page pointer is passed by reference, so each call fills in the dialog's own member. The
    // stack owns the page, and the first one added, the file list, becomes the current page.
    auto addPage = [this](QWidget*& page, const char* name) {
        page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        PageControlData->addWidget(page);
    };
    addPage(TabDataLoad, "TabDataLoad");
    addPage(TabDataSetupReq, "TabDataSetupReq");
    addPage(TabDataConfig, "TabDataConfig");
    addPage(TabDataReqActive, "TabDataReqActive");
    addPage(TabDataDetails, "TabDataDetails");
    addPage(TabDataSubscription, "TabDataSubscription");
    addPage(TabDataSaveReq, "TabDataSaveReq");
    addPage(TabDataLoadResponse, "TabDataLoadResponse");
    addPage(TabDataReqComplete, "TabDataReqComplete");
    QFont small = font();
    small.setPixelSize(15);
    TabSheetData->setFont(small);
    BuildFilePages();
    BuildRequestPages();
    BuildProgressPages();
    // The pages were empty when the first one became current, so the sizes are worked out again
    // now that they are filled.
    askForShownPage();
    connect(DLTimer, &QTimer::timeout, this, [this] { DLTimerTimer(); });
}

void TWeatherDlg2::BuildFilePages() {
    auto* root = new QHBoxLayout(TabDataLoad);
    // The grid must stay a direct child of this stack: FillFileList finds the stack as the grid's
    // parent when it swaps the grid and the label.
    auto* left = new QStackedWidget(TabDataLoad);
    WDLsgrFiles = new QTableWidget(0, 3, left);
    WDLsgrFiles->setObjectName(QStringLiteral("WDLsgrFiles"));
    WDLsgrFiles->setHorizontalHeaderLabels({"Start Date", "Days", "Forecast Model"});
    WDLsgrFiles->verticalHeader()->hide();
    WDLsgrFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    WDLsgrFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    WDLsgrFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No horizontal bar is needed, since FillFileList gives the last column the width that the
    // first two leave.
    WDLsgrFiles->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    WDLlblNoFiles = PlainLabel(left, "WDLlblNoFiles", "No Weather Forecast Files have been downloaded");
    WDLlblNoFiles->setAlignment(Qt::AlignCenter);
    // Beside the main page on a narrow chart it takes more lines, its words whole.
    WDLlblNoFiles->setWordWrap(true);
    left->addWidget(WDLlblNoFiles);
    left->addWidget(WDLsgrFiles);
    root->addWidget(left, 1);
    auto* side = new QVBoxLayout;
    WDLgrpSelected = new QGroupBox(QStringLiteral("Selected"), TabDataLoad);
    WDLgrpSelected->setObjectName(QStringLiteral("WDLgrpSelected"));
    auto* group = new QVBoxLayout(WDLgrpSelected);
    WDLbtnLoad = Button(WDLgrpSelected, "WDLbtnLoad", "Load");
    WDLbtnDelete = Button(WDLgrpSelected, "WDLbtnDelete", "Delete");
    WDLbtnSelInfo = Button(WDLgrpSelected, "WDLbtnSelInfo", "Details");
    for (QPushButton* b : {WDLbtnLoad, WDLbtnDelete, WDLbtnSelInfo}) group->addWidget(b);
    side->addWidget(WDLgrpSelected);
    WDLbtnCurInfo = Button(TabDataLoad, "WDLbtnCurInfo", "Current Details");
    WDLbtnDelOld = Button(TabDataLoad, "WDLbtnDelOld", "Delete Old Files");
    WDLbtnImport = Button(TabDataLoad, "WDLbtnImport", "Import");
    WDLbtnDownload = Button(TabDataLoad, "WDLbtnDownload", "Download New");
    for (QPushButton* b : {WDLbtnCurInfo, WDLbtnDelOld, WDLbtnImport, WDLbtnDownload}) side->addWidget(b);
    side->addStretch();
    root->addLayout(side);
    // The grid shows while there are files, the label behind it otherwise.
    connect(WDLsgrFiles, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { WDLsgrFilesSelectCell(column, row + 1); });
    connect(WDLbtnLoad, &QPushButton::clicked, this, [this] { WDLbtnLoadClick(); });
    connect(WDLbtnDelete, &QPushButton::clicked, this, [this] { WDLbtnDeleteClick(); });
    connect(WDLbtnSelInfo, &QPushButton::clicked, this, [this] { WDLbtnSelInfoClick(); });
    connect(WDLbtnCurInfo, &QPushButton::clicked, this, [this] { WDLbtnCurInfoClick(); });
    connect(WDLbtnDelOld, &QPushButton::clicked, this, [this] { WDLbtnDelOldClick(); });
    connect(WDLbtnImport, &QPushButton::clicked, this, [this] { WDLbtnImportClick(); });
    connect(WDLbtnDownload, &QPushButton::clicked, this, [this] { WDLbtnDownloadClick(); });

    // Details page.
    auto* details = new QVBoxLayout(TabDataDetails);
    WDDgrpDetails = new QGroupBox(TabDataDetails);
    WDDgrpDetails->setObjectName(QStringLiteral("WDDgrpDetails"));
    auto* grid = new QGridLayout(WDDgrpDetails);
    WDDlblModelCaption = PlainLabel(WDDgrpDetails, "WDDlblModelCaption", "Model:");
    WDDlblModel = PlainLabel(WDDgrpDetails, "WDDlblModel", "");
    WDDlblDescCaption = PlainLabel(WDDgrpDetails, "WDDlblDescCaption", "Description:");
    WDDlblDesc = PlainLabel(WDDgrpDetails, "WDDlblDesc", "");
    WDDlblPeriodCaption = PlainLabel(WDDgrpDetails, "WDDlblPeriodCaption", "Forecast Period:");
    WDDlblPeriod = PlainLabel(WDDgrpDetails, "WDDlblPeriod", "");
    WDDlblCyclonesCaption = PlainLabel(WDDgrpDetails, "WDDlblCyclonesCaption", "Cyclone Period:");
    WDDlblCyclones = PlainLabel(WDDgrpDetails, "WDDlblCyclones", "");
    WDDlblParamsCaption = PlainLabel(WDDgrpDetails, "WDDlblParamsCaption", "Parameters:");
    // This label has two uses: the parameter names of a forecast, or the message that there is no
    // forecast to describe. ShowForecastDetails therefore treats it apart from the other labels.
    WDDlblParams = PlainLabel(WDDgrpDetails, "WDDlblParams", "");
    WDDlblParams->setWordWrap(true);
    WDDlblAreaCaption = PlainLabel(WDDgrpDetails, "WDDlblAreaCaption", "Area:");
    WDDlblNorth = PlainLabel(WDDgrpDetails, "WDDlblNorth", "");
    WDDlblSouth = PlainLabel(WDDgrpDetails, "WDDlblSouth", "");
    WDDlblWest = PlainLabel(WDDgrpDetails, "WDDlblWest", "");
    WDDlblEast = PlainLabel(WDDgrpDetails, "WDDlblEast", "");
    grid->addWidget(WDDlblModelCaption, 0, 0);
    grid->addWidget(WDDlblModel, 0, 1, 1, 3);
    grid->addWidget(WDDlblDescCaption, 1, 0);
    grid->addWidget(WDDlblDesc, 1, 1, 1, 3);
    grid->addWidget(WDDlblPeriodCaption, 2, 0);
    grid->addWidget(WDDlblPeriod, 2, 1, 1, 3);
    grid->addWidget(WDDlblCyclonesCaption, 3, 0);
    grid->addWidget(WDDlblCyclones, 3, 1, 1, 3);
    grid->addWidget(WDDlblParamsCaption, 4, 0);
    grid->addWidget(WDDlblParams, 4, 1, 1, 3);
    grid->addWidget(WDDlblAreaCaption, 5, 0);
    grid->addWidget(WDDlblNorth, 5, 1);
    grid->addWidget(WDDlblSouth, 5, 2);
    grid->addWidget(WDDlblWest, 6, 1);
    grid->addWidget(WDDlblEast, 6, 2);
    details->addWidget(WDDgrpDetails, 1);
    WDDbtnBack = Button(TabDataDetails, "WDDbtnBack", "Back");
    details->addWidget(WDDbtnBack, 0, Qt::AlignRight);
    connect(WDDbtnBack, &QPushButton::clicked, this, [this] { WDDbtnBackClick(); });
}

bool TWeatherDlg2::DownloadsReady() const { return downloads_ != nullptr && downloads_->IsInitialized(); }

bool TWeatherDlg2::WeatherReady() const { return g_WeatherManager != nullptr && g_WeatherManager->IsInitialized(); }

// Without an area host there is nothing to draw on, and the call does nothing. The redraw is asked
// for last, once the rectangle and its visibility are both set.
void TWeatherDlg2::ShowWeatherArea(const WeatherUnitRect& rect) {
    if (areaHost_ == nullptr) return;
    areaHost_->SetWeatherArea(rect);
    areaHost_->ShowWeatherArea(true);
    if (host_ != nullptr) host_->RequestOverlayRedraw();
}

// Clears the forecast's area and the model's area together, so a page can call this without
// knowing which of them was showing.
void TWeatherDlg2::HideChartAreas() {
    if (areaHost_ != nullptr) {
        areaHost_->ShowWeatherArea(false);
        areaHost_->ShowWeatherModelArea(false);
    }
    if (host_ != nullptr) host_->RequestOverlayRedraw();
}

// Does nothing until the downloads are initialized and a weather manager exists. A pending request
// takes the user straight to its progress page, otherwise the file list is read afresh.
void TWeatherDlg2::ShowDataPage() {
    if (!DownloadsReady() || g_WeatherManager == nullptr) return;
    LeaveOtherPages();
    PageControlClient->setCurrentWidget(TabSheetData);
    // Must come before the list is filled, because FillFileList selects the first file and shows
    // its area, which this call would wipe out again.
    HideChartAreas();
    SetPanelSize(PageWidth(TabSheetData, kDataWidth), kTallHeight);
    if (downloads_->IsRequestPending()) {
        ShowRequestActive(false);
        PageControlData->setCurrentWidget(TabDataReqActive);
    } else {
        PageControlData->setCurrentWidget(TabDataLoad);
        FillFileList();
    }
}

// Undoes what the page did to the chart and the panel's size, but leaves sbtData alone, so code
// that closes the page itself, such as LoadForecastFile, unchecks that button afterwards.
void TWeatherDlg2::HideDataPage() {
    // A running download is not polled while the page is closed; it stays pending.
    DLTimer->stop();
    SetMapAreaSelection(false);
    HideChartAreas();
    RestoreCompactSize();
}

// Both tests are needed: the stack keeps its current page while the Data page is closed, so the
// page by itself does not tell whether the user is on it.
bool TWeatherDlg2::RequestPageActive() const {
    return sbtData->isChecked() && PageControlData->currentWidget() == TabDataSetupReq;
}

// Returns 0 in the first half of the period, 1 in the second half and 2 once it is over. For a
// start of 100 and a period of 4, a time of 102 still gives 0, 102.5 gives 1, and 104.5 gives 2.
// The time must use the same day count as the file dates.
int TWeatherDlg2::ForecastAge(const WeatherFileInfo& info, double now) {
    const double start = StartOf(info);
    if (start + info.Period < now) return 2;
    if (start + 0.5 * info.Period < now) return 1;
    return 0;
}

void TWeatherDlg2::SetLoadButtonsEnabled(bool on) {
    // Load needs a file in the list as well, while importing does not, so an empty list keeps this
    // button off even after a load has finished.
    WDLbtnLoad->setEnabled(on && WDLsgrFiles->rowCount() > 0);
    WDLbtnImport->setEnabled(on);
    WDRCbtnLoadReturn->setEnabled(on);
}

// Rebuilds the grid from the download list, row for row. Grid row i must stay forecast i, because
// loading, deleting and the details use the row number as an index into that list, so the grid
// must not be sorted by itself.
void TWeatherDlg2::FillFileList() {
    if (downloads_ == nullptr) return;
    const std::vector<WeatherFileInfo>& files = downloads_->Forecasts();
    bool current = false;
    if (g_WeatherManager != nullptr && g_WeatherManager->HasData()) {
        const std::string& grib = g_WeatherManager->GribFileName();
        const std::string& cyclone = g_WeatherManager->CycloneFileName();
        if (!grib.empty() || !cyclone.empty()) {
            current = std::any_of(files.begin(), files.end(), [&](const WeatherFileInfo& f) {
                // An empty name is ruled out before comparing, or a list entry without a file name
                // would pass for the current forecast when just one of the two files is loaded.
                return (!grib.empty() && f.FileName == grib) || (!cyclone.empty() && f.FileName == cyclone);
            });
        }
    }
    WDLbtnCurInfo->setEnabled(current);
    auto* stack = qobject_cast<QStackedWidget*>(WDLsgrFiles->parentWidget());
    if (files.empty()) {
        WDLsgrFiles->setRowCount(0);
        stack->setCurrentWidget(WDLlblNoFiles);
        for (QWidget* w :
             std::initializer_list<QWidget*>{WDLgrpSelected, WDLbtnDelete, WDLbtnLoad, WDLbtnSelInfo, WDLbtnDelOld})
            w->setEnabled(false);
        return;
    }
    stack->setCurrentWidget(WDLsgrFiles);
    for (QWidget* w :
         std::initializer_list<QWidget*>{WDLgrpSelected, WDLbtnDelete, WDLbtnLoad, WDLbtnSelInfo, WDLbtnDelOld})
        w->setEnabled(true);
    // The loop above has just enabled Load along with the rest, so it is switched off again while
    // a load is still running.
    if (forecastLoading_) WDLbtnLoad->setEnabled(false);
    // Holds back the grid's signals until the method returns. Otherwise changing the rows and the
    // current cell would call the selection handler during the rebuild, so the handler is called
    // once by hand at the end instead.
    const QSignalBlocker block(WDLsgrFiles);
    WDLsgrFiles->setRowCount(static_cast<int>(files.size()));
    const double now = Now();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const WeatherFileInfo& f = files[i];
        const int age = ForecastAge(f, now);
        const double start = StartOf(f);
        const QString cells[3] = {QString::fromStdString(ShortDate(start)), QString::number(f.Period),
                                  ModelName(f.Name)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Stored in each cell of the row, because ColourFileRows reads and colours cell by
            // cell.
            item->setData(Qt::UserRole, age);
            // The grid takes ownership of the new cell and deletes the one it replaces.
            WDLsgrFiles->setItem(static_cast<int>(i), c, item);
        }
    }
    ColourFileRows();
    // The date and the days keep their designed widths unless a date in the locale's short
    // form, or a header, needs more in the grid's face: every start date whole.
    const QFontMetrics cells(WDLsgrFiles->font());
    const QFontMetrics titles(WDLsgrFiles->horizontalHeader()->font());
    // Covers the space on both sides of a cell's text plus 4 spare pixels: a style margin of 2
    // gives 2 * 3 + 4 = 10. Headers are given twice that.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, WDLsgrFiles) + 1) + 4;
    int widths[2] = {92, 65};
    for (int c = 0; c < 2; ++c) {
        if (const QTableWidgetItem* title = WDLsgrFiles->horizontalHeaderItem(c))
            widths[c] = std::max(widths[c], titles.horizontalAdvance(title->text()) + 2 * margin);
        // The widths can grow but not shrink below the starting values: with a margin of 10, a
        // date 80 pixels wide leaves the first column at 92, while one of 90 widens it to 100.
        for (int r = 0; r < WDLsgrFiles->rowCount(); ++r)
            if (const QTableWidgetItem* item = WDLsgrFiles->item(r, c))
                widths[c] = std::max(widths[c], cells.horizontalAdvance(item->text()) + margin);
    }
    const int first = widths[0], second = widths[1];
    WDLsgrFiles->setColumnWidth(0, first);
    WDLsgrFiles->setColumnWidth(1, second);
    // The third column takes the rest; less a scroll bar when not all rows fit.
    int third = WDLsgrFiles->viewport()->width() > 0
                    ? WDLsgrFiles->width() - first - second - 2 * WDLsgrFiles->frameWidth()
                    : 300;
    // At least 1, as the height is a divisor on the next line.
    const int rowHeight = std::max(1, WDLsgrFiles->rowHeight(0));
    // Whole rows that fit under the header: a grid 200 high with a header of 24 and rows of 22
    // shows 8, so a ninth file brings the vertical scroll bar and the third column gives up its
    // width.
    const int visibleRows = (WDLsgrFiles->height() - WDLsgrFiles->horizontalHeader()->height()) / rowHeight;
    if (visibleRows < static_cast<int>(files.size())) third -= style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A narrow panel can leave little or even a negative width here, so the model column keeps at
    // least 40 pixels.
    WDLsgrFiles->setColumnWidth(2, std::max(40, third));
    WDLsgrFiles->setCurrentCell(0, 0);
    WDLsgrFiles->selectRow(0);
    // Stands in for the blocked signal and shows the first file's area. The handler counts rows
    // from 1, so this is grid row 0.
    WDLsgrFilesSelectCell(0, 1);
}

// Rows count from 1 here, and the signal's connection adds the 1. When the grid has no current
// cell it reports row -1, which arrives as 0 and is turned away by the range test.
void TWeatherDlg2::WDLsgrFilesSelectCell(int, int row) {
    if (downloads_ == nullptr) return;
    const auto& files = downloads_->Forecasts();
    if (row < 1 || row > static_cast<int>(files.size())) return;
    const WeatherFileInfo& f = files[static_cast<std::size_t>(row - 1)];
    WeatherUnitRect r;
    r.west = geodesy::LonToUnits(f.West);
    r.south = geodesy::LatToUnits(f.South);
    r.east = geodesy::LonToUnits(f.East);
    r.north = geodesy::LatToUnits(f.North);
    ShowWeatherArea(r);
}

// True means that the extension was recognised, not that the load succeeded. A .grb file is loaded
// in the background and its result arrives through the callback, while a .xml file is loaded
// before this returns. For any other extension the panel is left as it was.
bool TWeatherDlg2::LoadForecastFile(const std::string& path) {
    const std::string extension = UpperExtension(path);
    if (extension == ".GRB") {
        HideDataPage();
        sbtData->setChecked(false);
        ShowProgressMessage("\n\n\n" + PanelText("m8", "Loading weather data file..."));
        // One load at a time: the load buttons wait for this one.
        forecastLoading_ = true;
        SetLoadButtonsEnabled(false);
        // The dialog can be destroyed while the load is still running. The guarded pointer then
        // turns null and the callback returns without touching it.
        QPointer<TWeatherDlg2> self(this);
        const auto done = [self] {
            if (self == nullptr) return;
            self->forecastLoading_ = false;
            self->SetLoadButtonsEnabled(true);
            self->OnGribLoaded();
        };
        // The flag and the buttons are set before the start, so a callback that comes quickly
        // finds them in place and its reset is not overwritten. A null result means that no load
        // is under way, so both are put back here.
        if (TGribLoadThread::Start(g_WeatherManager, path, done) == nullptr) {
            forecastLoading_ = false;
            SetLoadButtonsEnabled(true);
            ShowStatus();
        }
        return true;
    }
    if (extension == ".XML") {
        HideDataPage();
        sbtData->setChecked(false);
        g_WeatherManager->LoadCycloneFile(path);
        ShowStatus();
        return true;
    }
    return false;
}

void TWeatherDlg2::WDLbtnLoadClick() {
    if (!WeatherReady() || !DownloadsReady() || forecastLoading_) return;
    try {
        const int row = WDLsgrFiles->currentRow();
        const auto& files = downloads_->Forecasts();
        if (row < 0 || row >= static_cast<int>(files.size())) return;
        // The path is copied out of the list, so loading does not depend on the entry staying
        // where it is.
        const std::string path = files[static_cast<std::size_t>(row)].FileName;
        if (path.empty()) return;
        LoadForecastFile(path);
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::WDLbtnLoadClick> Caught: ") + e.what());
        ShowMessage(e.what());
    }
}

// Works without the download service, which merely supplies the folder where the file dialog
// opens. A chooser function, when set, takes the place of that dialog, and an empty answer from
// either means that the user cancelled.
void TWeatherDlg2::WDLbtnImportClick() {
    if (!WeatherReady() || forecastLoading_) return;
    std::string folder;
    if (downloads_ != nullptr && !downloads_->Folder().empty()) folder = downloads_->Folder().string();
    std::string file;
    if (importChooser_) {
        file = importChooser_(folder);
    } else {
        file =
            QFileDialog::getOpenFileName(this, QStringLiteral("Select weather data file"),
                                         QString::fromStdString(folder), QStringLiteral("Weather Data (*.grb *.xml)"))
                .toStdString();
    }
    if (file.empty()) return;
    // LoadForecastFile closes the page by itself for this type, so nothing has to be done first.
    if (UpperExtension(file) == ".GRB") {
        LoadForecastFile(file);
        return;
    }
    // For the remaining types the page is closed before the extension is judged, so the message
    // about a wrong one appears with the Data page already closed.
    HideDataPage();
    sbtData->setChecked(false);
    if (!LoadForecastFile(file))
        ShowMessage(PanelText("m9", "The specified file did not have a .grb or .xml extention."));
}

void TWeatherDlg2::WDLbtnDeleteClick() {
    if (!WeatherReady() || !DownloadsReady()) return;
    const int row = WDLsgrFiles->currentRow();
    if (row < 0 || row >= static_cast<int>(downloads_->Forecasts().size())) return;
    const std::string text = PanelText("m10", "Are you sure you want to delete the selected weather forecast?");
    const std::string caption = PanelText("m11", "Delete weather file?");
    if (!(confirm_ ? confirm_(text, caption) : ConfirmDefault(this, text, caption))) return;
    // The grid row goes in as the index of the forecast, which relies on the grid and the list
    // having the same order. After a failure the list is left as it is, and after a success it is
    // rebuilt so that rows and indexes match again.
    const HRESULT hr = downloads_->DeleteWeatherFile(static_cast<std::uint32_t>(row));
    if (IsWeatherDownloadFailure(hr)) {
        ShowMessage(downloads_->LastError());
        return;
    }
    FillFileList();
}

void TWeatherDlg2::WDLbtnDelOldClick() {
    if (!WeatherReady() || !DownloadsReady()) return;
    const std::string text = PanelText(
        "m12", "This action will delete all weather forecasts older than 14 days!|Are you sure you want to do this?");
    const std::string caption = PanelText("m13", "WARNING");
    if (!(confirm_ ? confirm_(text, caption) : ConfirmDefault(this, text, caption))) return;
    std::int32_t count = 0;
    // The 14 days are also written out in the question above, so the two must change together. The
    // number of deleted files comes back in count, and the list is rebuilt just when that is above
    // zero.
    const HRESULT hr = downloads_->DeleteOldWeatherFiles(14.0, count);
    if (IsWeatherDownloadFailure(hr)) {
        ShowMessage(downloads_->LastError());
    } else if (count > 0) {
        FillFileList();
        ShowMessage(PanelText("m14", "%1 weather forecasts were deleted.", {std::to_string(count)}));
    } else {
        ShowMessage(PanelText("m15", "No weather forecasts were deleted."));
    }
}

// The details are filled in before the page is switched, so the page does not appear with the
// texts of the forecast viewed before.
void TWeatherDlg2::WDLbtnSelInfoClick() {
    if (!WeatherReady() || !DownloadsReady()) return;
    ShowForecastDetails(false);
    PageControlData->setCurrentWidget(TabDataDetails);
}

void TWeatherDlg2::WDLbtnCurInfoClick() {
    if (!WeatherReady() || !DownloadsReady()) return;
    ShowForecastDetails(true);
    PageControlData->setCurrentWidget(TabDataDetails);
}

// Describes either the displayed forecast, found by its file names, or the row selected in the
// list. The page is first reduced to a single message, and the details replace it once a valid
// entry is known, so each early return leaves a readable page.
void TWeatherDlg2::ShowForecastDetails(bool current) {
    try {
        if (downloads_ == nullptr) return;
        const auto& files = downloads_->Forecasts();
        int main = -1, cyclone = -1;
        if (current) {
            WDDgrpDetails->setTitle(PanelQText("m16", "Currently Displayed Forecast Details"));
            const std::string grib = g_WeatherManager != nullptr ? g_WeatherManager->GribFileName() : "";
            const std::string cyc = g_WeatherManager != nullptr ? g_WeatherManager->CycloneFileName() : "";
            // Looks for the two files in one pass and stops when both are found. The first match
            // counts, and an index of -1 means not found.
            for (std::size_t i = 0; i < files.size() && (main < 0 || cyclone < 0); ++i) {
                if (main < 0 && !grib.empty() && files[i].FileName == grib) main = static_cast<int>(i);
                if (cyclone < 0 && !cyc.empty() && files[i].FileName == cyc) cyclone = static_cast<int>(i);
            }
        } else {
            WDDgrpDetails->setTitle(PanelQText("m17", "Details for Selected Forecast"));
            main = WDLsgrFiles->currentRow();
        }
        // The label for the parameters is missing from this list because it carries the message
        // set next.
        for (QLabel* l : {WDDlblModelCaption, WDDlblModel, WDDlblDescCaption, WDDlblDesc, WDDlblPeriodCaption,
                          WDDlblPeriod, WDDlblCyclonesCaption, WDDlblCyclones, WDDlblParamsCaption, WDDlblAreaCaption,
                          WDDlblNorth, WDDlblSouth, WDDlblWest, WDDlblEast})
            l->hide();
        WDDlblParams->setText(current ? PanelQText("m18", "No forecast is currently displayed.")
                                      : PanelQText("m19", "No forecast file was selected."));
        WDDlblParams->show();
        if (main < 0 || main >= static_cast<int>(files.size())) return;
        // The cyclone index is set for the displayed forecast alone, so the details of a selected
        // file do not show this line.
        if (cyclone >= 0) {
            WDDlblCyclones->setText(PanelQText("d60", "%1      (Global)", {PeriodLine(files[cyclone])}));
            WDDlblCyclonesCaption->show();
            WDDlblCyclones->show();
        }
        const WeatherFileInfo& f = files[static_cast<std::size_t>(main)];
        WDDlblModel->setText(ModelName(f.Name));
        WDDlblDesc->setText(QString::fromStdString(f.Description));
        WDDlblPeriod->setText(QString::fromStdString(PeriodLine(f)));
        std::string params;
        // The separator goes in front of every name but the first, so two names read "A, B" with
        // no comma left over.
        for (const WeatherSub_Object& o : f.Objects) params += (params.empty() ? "" : ", ") + o.Name;
        WDDlblParams->setText(QString::fromStdString(params));
        WDDlblNorth->setText(QString::fromStdString(BoundText(Bound::North, geodesy::LatToUnits(f.North))));
        WDDlblSouth->setText(QString::fromStdString(BoundText(Bound::South, geodesy::LatToUnits(f.South))));
        WDDlblWest->setText(QString::fromStdString(BoundText(Bound::West, geodesy::LonToUnits(f.West))));
        WDDlblEast->setText(QString::fromStdString(BoundText(Bound::East, geodesy::LonToUnits(f.East))));
        // The cyclone labels are left out here: they stay hidden unless the step above has shown
        // them.
        for (QLabel* l :
             {WDDlblModelCaption, WDDlblModel, WDDlblDescCaption, WDDlblDesc, WDDlblPeriodCaption, WDDlblPeriod,
              WDDlblParamsCaption, WDDlblAreaCaption, WDDlblNorth, WDDlblSouth, WDDlblWest, WDDlblEast})
            l->show();
        WeatherUnitRect r;
        r.west = geodesy::LonToUnits(f.West);
        r.south = geodesy::LatToUnits(f.South);
        r.east = geodesy::LonToUnits(f.East);
        r.north = geodesy::LatToUnits(f.North);
        ShowWeatherArea(r);
    } catch (const std::exception& e) {
        platform::Trace(std::string("<TWeatherDlg2::ShowForecastDetails> Caught: ") + e.what());
    }
}

// Takes the area of the described forecast off the chart. The list is not filled again, so the row
// selected before is still selected.
void TWeatherDlg2::WDDbtnBackClick() {
    HideChartAreas();
    PageControlData->setCurrentWidget(TabDataLoad);
}

// Makes the same choice as ShowDataPage: a request that is still pending leads to its progress
// page, so a second one cannot be set up from here. The area of the selected file is cleared first
// in both cases.
void TWeatherDlg2::WDLbtnDownloadClick() {
    if (!WeatherReady() || !DownloadsReady()) return;
    HideChartAreas();
    if (downloads_->IsRequestPending()) {
        PageControlData->setCurrentWidget(TabDataReqActive);
        ShowRequestActive(false);
    } else {
        PageControlData->setCurrentWidget(TabDataSetupReq);
        FillRequestPage();
    }
}
