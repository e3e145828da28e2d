#include "chartdata/windows/TLegend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolTip>

#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowFont.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "frame/core/DateTexts.h"
#include "frame/core/LanguageTexts.h"
#include "frame/core/TextPlaces.h"
#include "platform/chartengine/ChartModel.h"
#include "platform/widgets/FramedCellDelegate.h"

namespace {

constexpr int kClientWidth = 360, kClientHeight = 506;
constexpr int kCaptionWidth = 123, kValueWidth = 233, kRowHeight = 24, kTabHeight = 22;
// Rows 17 and 18 (the safety values) keep their text when the list is empty.
constexpr int kLastClearedRow = 16;
// The fewest rows the window shows where the chart is crowded; the others scroll.
constexpr int kLeastRows = 3;

const char* const kCaptions[TLegend::kRowCount] = {
    "Zavivu ECS software", "Dataset",        "Producer",         "Quality",        "Rating",
    "Compilation scale",   "Depth units",    "Height units",     "Sounding datum", "Magnetic variation",
    "Projection",          "Vertical datum", "Horizontal datum", "Edition date",   "Update date",
    "Edition number",      "Update number",  "Safety depth",     "Safety contour"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Text `key` of section "Legend" of the language file in use; `english` without one.
QString LegendText(const std::string& key, const char* english) { return Q(LanguageFileText("Legend", key, english)); }
QString LegendText(const std::string& key, const char* english, const std::string& value) {
    return Q(TextWithValues(LanguageFileText("Legend", key, english), {value}));
}

// The unit names the chart engine and the view word, with their keys.
struct WordedText {
    const char* english;
    const char* key;
};
constexpr WordedText kUnits[] = {
    {"Metres", "24"}, {"Feet", "25"}, {"Fathoms", "26"}, {"Fathoms and feet", "27"}, {"Fathoms and fractions", "28"}};
// The view's quality texts: a zone of confidence at the ship, at the view's centre or
// elsewhere in view; "%1" is the zone's name.
constexpr WordedText kZones[] = {{"Vessel in zone of confidence ", "29"},
                                 {"Map centered in zone of confidence ", "30"},
                                 {"zone of confidence ", "31"}};
constexpr const char* kNotAssessed = "(data not assessed)";

}  // namespace

TLegend::TLegend(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TLegend"));
    setFont(ChartWindowFont());

    tcDataSet = new QTabBar(this);
    tcDataSet->setObjectName(QStringLiteral("tcDataSet"));
    tcDataSet->setExpanding(false);
    tcDataSet->setUsesScrollButtons(true);
    // Keys go to the window (key preview): the controls never take the focus.
    tcDataSet->setFocusPolicy(Qt::NoFocus);
    connect(tcDataSet, &QTabBar::currentChanged, this, [this](int index) { tcDataSetChange(index); });

    Grid = new QTableWidget(kRowCount, 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setMinimumSectionSize(1);
    Grid->setShowGrid(true);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setFocusPolicy(Qt::NoFocus);
    Grid->setWordWrap(false);
    Grid->setItemDelegate(new FramedCellDelegate(Grid));
    Grid->setMouseTracking(true);
    Grid->viewport()->setMouseTracking(true);
    Grid->viewport()->installEventFilter(this);
    for (int row = 0; row < kRowCount; ++row) {
        Grid->setItem(row, 0, new QTableWidgetItem());
        Grid->setItem(row, 1, new QTableWidgetItem());
    }
    WordTexts();
}

void TLegend::WordTexts() {
    for (int row = 0; row < kRowCount; ++row)
        Grid->item(row, 0)->setText(LegendText(std::to_string(row + 1), kCaptions[row]));
    WordTitle();
    // The values shown, with the words the window gives them in the new language.
    if (tabCount_ > 0) FillValues(tcDataSet->currentIndex());
    FitColumns();
}

void TLegend::WordTitle() {
    QString title = LegendText("t", "Chart legend");
    if (isVisible())
        title += QStringLiteral(",  ") + LegendText("t2", "preslib. ver.") + QLatin1Char(' ') + Q(presentationVersion_);
    setWindowTitle(title);
}

void TLegend::FitColumns() {
    // The caption column is as wide as its longest caption in the face in use (the designed
    // width fits a narrow English face only), the value column holds the longest text the
    // program words itself (a longer text from the chart shows whole in a tooltip); the
    // window grows by what the columns gain, its right edge staying where it is.
    int captionWidth = kCaptionWidth, valueWidth = kValueWidth;
    const QFontMetrics metrics(font());
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
    for (int row = 0; row < kRowCount; ++row)
        captionWidth = std::max(captionWidth, metrics.horizontalAdvance(Grid->item(row, 0)->text()) + padding);
    for (const QString& text : {QualityText(kLongestLegendQuality), RatingText(false)})
        valueWidth = std::max(valueWidth, metrics.horizontalAdvance(text) + padding);
    const int clientWidth = kClientWidth + captionWidth - kCaptionWidth + valueWidth - kValueWidth;
    // The right edge is taken before the size limits change: a new limit resizes the
    // window at once, keeping its left edge.
    const int right = x() + width();
    // Rows as tall as a line of the face in use needs; the window as tall as the tab bar
    // and every row, so that the last row (the safety contour) is never cut. Where the
    // chart has no room for that, the window may be shorter and its rows scroll.
    const int rowHeight = std::max(kRowHeight, metrics.height() + 4);
    tabHeight_ = std::max(kTabHeight, tcDataSet->sizeHint().height());
    captionWidth_ = captionWidth;
    tcDataSet->setGeometry(0, 0, clientWidth, tabHeight_);
    Grid->setColumnWidth(0, captionWidth);
    Grid->setColumnWidth(1, valueWidth);
    for (int row = 0; row < kRowCount; ++row) Grid->setRowHeight(row, rowHeight);
    const int frames = 2 * Grid->frameWidth();
    const int clientHeight = std::max(kClientHeight, tabHeight_ + kRowCount * rowHeight + frames);
    wholeSize_ = QSize(clientWidth, clientHeight);
    setMinimumSize(clientWidth, tabHeight_ + kLeastRows * rowHeight + frames);
    setMaximumSize(wholeSize_);
    ShowWhole();
    // A window shown stays at the chart's right edge, never reaching over the side panel.
    if (isVisible() && x() + width() != right) move(right - width(), y());
}

void TLegend::ShowWhole() {
    if (size() != wholeSize_) {
        const int right = x() + width();
        resize(wholeSize_);
        if (isVisible()) move(right - width(), y());
    }
    // A hidden window gets its resize event only when shown: the grid is laid out now.
    LayOutGrid();
}

void TLegend::LayOutGrid() {
    Grid->setGeometry(0, tabHeight_, width(), std::max(0, height() - tabHeight_));
    // The value column ends at the scroll bar while the rows scroll.
    const int scrollBar = height() < wholeSize_.height() ? Grid->verticalScrollBar()->sizeHint().width() : 0;
    Grid->setColumnWidth(1, std::max(1, Grid->width() - 2 * Grid->frameWidth() - captionWidth_ - scrollBar));
}

void TLegend::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOutGrid();
}

QString TLegend::TabText(const std::string& datasetName) {
    const QString name = Q(datasetName);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot >= 4 ? name.left(dot) : name;
}

QString TLegend::MagneticVariationText(double degrees) {
    if (!std::isfinite(degrees)) return {};
    // nearbyint rounds halves to even in the default rounding mode; + 0.0 drops "-0".
    const double tenths = std::nearbyint(degrees * 10.0) + 0.0;
    return QString::number(tenths / 10.0, 'f', 1);
}

QString TLegend::DecimalText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString TLegend::SafetyContourText(double metres) {
    return metres < 0 ? LegendText("22", "none") : DecimalText(metres);
}

QString TLegend::RatingText(bool official) {
    return official ? LegendText("20", "Official") : LegendText("21", "Non - Official");
}

QString TLegend::UnitText(const std::string& units) {
    for (const WordedText& unit : kUnits)
        if (units == unit.english) return LegendText(unit.key, unit.english);
    return Q(units);
}

QString TLegend::QualityText(const std::string& quality) {
    for (const WordedText& zone : kZones) {
        if (!quality.starts_with(zone.english)) continue;
        std::string name = quality.substr(std::strlen(zone.english));
        if (const std::size_t at = name.find(kNotAssessed); at != std::string::npos)
            name.replace(at, std::strlen(kNotAssessed),
                         "(" + LanguageFileText("Legend", "32", "data not assessed") + ")");
        return LegendText(zone.key, (std::string(zone.english) + "%1").c_str(), name);
    }
    return Q(quality);
}

QString TLegend::VerticalDatumText(int code, const std::string& name) {
    return code > 0 ? LegendText("vd" + std::to_string(code), name.c_str()) : Q(name);
}

QString TLegend::HorizontalDatumText(int code, const std::string& name) {
    return code > 0 ? LegendText("hd" + std::to_string(code), name.c_str()) : Q(name);
}

QString TLegend::DateText(double oleDate) {
    if (!std::isfinite(oleDate) || oleDate == 0.0 || std::fabs(oleDate) > 3.0e6) return {};
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(oleDate)));
    return ::DateText(date);
}

void TLegend::SetValue(int row, const QString& text) {
    if (QTableWidgetItem* item = Grid->item(row, 1))
        item->setText(text);
    else
        Grid->setItem(row, 1, new QTableWidgetItem(text));
}

void TLegend::FillDatasetTabs() {
    int chosen = 0;
    {
        const QSignalBlocker quiet(tcDataSet);
        while (tcDataSet->count() > 0) tcDataSet->removeTab(0);
        tabCount_ = 0;
        for (const TMapLegendData& entry : legendData_) {
            tcDataSet->addTab(TabText(entry.datasetName));
            if (entry.atPosition) chosen = tabCount_;
            ++tabCount_;
        }
        if (tabCount_ > 0) tcDataSet->setCurrentIndex(chosen);
    }
    ShowDatasetProperties(chosen);
}

void TLegend::ShowDatasetProperties(int index) {
    const TMapLegendData* shown = FillValues(index);
    if (shown == nullptr) return;
    IChartWindowHost& host = ChartWindowHost();
    if (tabCount_ < 2)
        host.SetViewSelection(std::string());
    else
        host.SetViewSelection(chartengine::GuidToString(shown->dataset));
    host.RequestOverlayRedraw();
}

const TMapLegendData* TLegend::FillValues(int index) {
    if (legendData_.empty()) {
        for (int row = 0; row <= kLastClearedRow; ++row) SetValue(row, QString());
        return nullptr;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= legendData_.size()) return nullptr;
    const TMapLegendData& e = legendData_[static_cast<std::size_t>(index)];
    const QString values[kRowCount] = {LegendText("23", "ver.") + QStringLiteral(" 3.7.1.5"),
                                       Q(e.datasetName),
                                       Q(e.producer),
                                       QualityText(e.quality),
                                       RatingText(e.official),
                                       QStringLiteral("1:") + QString::number(e.compilationScale),
                                       UnitText(e.depthUnits),
                                       UnitText(e.heightUnits),
                                       VerticalDatumText(e.soundingDatumCode, e.soundingDatum),
                                       MagneticVariationText(e.magneticVariation),
                                       Q(e.projection),
                                       VerticalDatumText(e.verticalDatumCode, e.verticalDatum),
                                       HorizontalDatumText(e.horizontalDatumCode, e.horizontalDatum),
                                       DateText(e.editionDate),
                                       DateText(e.updateDate),
                                       QString::number(e.editionNumber),
                                       QString::number(e.updateNumber),
                                       DecimalText(e.safetyDepth),
                                       SafetyContourText(e.safetyContour)};
    for (int row = 0; row < kRowCount; ++row) SetValue(row, values[row]);
    return &e;
}

void TLegend::tcDataSetChange(int index) { ShowDatasetProperties(index); }

void TLegend::GridMouseMove(QPoint viewportPos) {
    const QModelIndex cell = Grid->indexAt(viewportPos);
    QString text;
    if (cell.isValid() && cell.column() == 1) text = cell.data().toString();
    if (!text.isEmpty() && QFontMetrics(Grid->font()).horizontalAdvance(text) > Grid->columnWidth(1)) {
        // The text comes from the chart: escaped and marked as rich text, so that it
        // shows as it stands and is never taken for markup.
        Grid->setToolTip(QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
    } else {
        Grid->setToolTip(QString());
        QToolTip::hideText();
    }
}

void TLegend::FormShow() {
    IChartWindowHost& host = ChartWindowHost();
    const QRect main = host.MainWindowRect();
    if (!main.isEmpty()) move(main.left() + host.ChartPanelWidth() - width(), main.top() + main.height() - height());
    presentationVersion_.clear();
    if (MapManager* manager = host.Manager()) manager->get_PresentationVersion(&presentationVersion_, true);
    WordTitle();
    FillDatasetTabs();
}

void TLegend::FormHide() {
    // Whole again for the next showing: a crowded chart may have made it shorter. Done here
    // rather than on showing, where the window system would take the two sizes in turns.
    ShowWhole();
    IChartWindowHost& host = ChartWindowHost();
    host.ReleaseButton("btnLegend");
    host.SetViewSelection(std::string());
    host.RequestOverlayRedraw();
}

void TLegend::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F4) {
        close();
        return;
    }
    ChartWindowHost().ForwardKey(event);
}

void TLegend::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TLegend::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void TLegend::keyPressEvent(QKeyEvent* event) {
    FormKeyDown(event);
    event->accept();
}

bool TLegend::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid->viewport() && event->type() == QEvent::MouseMove)
        GridMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    return QDialog::eventFilter(watched, event);
}
