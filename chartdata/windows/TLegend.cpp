#include "chartdata/windows/TLegend.h"

#include <algorithm>
#include <cmath>

#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolTip>

#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowFont.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "platform/chartengine/ChartModel.h"
#include "platform/widgets/FramedCellDelegate.h"

namespace {

constexpr int kClientWidth = 360, kClientHeight = 506;
constexpr int kCaptionWidth = 123, kValueWidth = 233, kRowHeight = 24, kTabHeight = 22;
// Rows 17 and 18 (the safety values) keep their text when the list is empty.
constexpr int kLastClearedRow = 16;

const char* const kCaptions[TLegend::kRowCount] = {
    "Zavivu ECS software", "Dataset",        "Producer",         "Quality",        "Rating",
    "Compilation scale",   "Depth units",    "Height units",     "Sounding datum", "Magnetic variation",
    "Projection",          "Vertical datum", "Horizontal datum", "Edition date",   "Update date",
    "Edition number",      "Update number",  "Safety depth",     "Safety contour"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TLegend::TLegend(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TLegend"));
    setWindowTitle(QStringLiteral("Chart legend"));
    setFont(ChartWindowFont());
    // The caption column is as wide as its longest caption in the face in use (the designed
    // width fits a narrow face only), the value column holds the longest text the program
    // words itself (a longer text from the chart shows whole in a tooltip); the window grows
    // by what the columns gain.
    int captionWidth = kCaptionWidth, valueWidth = kValueWidth;
    {
        const QFontMetrics metrics(font());
        const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
        for (const char* caption : kCaptions)
            captionWidth = std::max(captionWidth, metrics.horizontalAdvance(QString::fromLatin1(caption)) + padding);
        valueWidth =
            std::max(valueWidth, metrics.horizontalAdvance(QString::fromLatin1(kLongestLegendQuality)) + padding);
    }
    const int clientWidth = kClientWidth + captionWidth - kCaptionWidth + valueWidth - kValueWidth;
    // Rows as tall as a line of the face in use needs; the window as tall as the tab bar
    // and every row, so that the last row (the safety contour) is never cut.
    const int rowHeight = std::max(kRowHeight, QFontMetrics(font()).height() + 4);

    tcDataSet = new QTabBar(this);
    tcDataSet->setObjectName(QStringLiteral("tcDataSet"));
    tcDataSet->setExpanding(false);
    tcDataSet->setUsesScrollButtons(true);
    // Keys go to the window (key preview): the controls never take the focus.
    tcDataSet->setFocusPolicy(Qt::NoFocus);
    const int tabHeight = std::max(kTabHeight, tcDataSet->sizeHint().height());
    tcDataSet->setGeometry(0, 0, clientWidth, tabHeight);
    connect(tcDataSet, &QTabBar::currentChanged, this, [this](int index) { tcDataSetChange(index); });

    Grid = new QTableWidget(kRowCount, 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->setColumnWidth(0, captionWidth);
    Grid->setColumnWidth(1, valueWidth);
    Grid->verticalHeader()->setMinimumSectionSize(1);
    for (int row = 0; row < kRowCount; ++row) Grid->setRowHeight(row, rowHeight);
    const int clientHeight = std::max(kClientHeight, tabHeight + kRowCount * rowHeight + 2 * Grid->frameWidth());
    Grid->setGeometry(0, tabHeight, clientWidth, clientHeight - tabHeight);
    setFixedSize(clientWidth, clientHeight);
    Grid->setShowGrid(true);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setFocusPolicy(Qt::NoFocus);
    Grid->setWordWrap(false);
    Grid->setItemDelegate(new FramedCellDelegate(Grid));
    Grid->setMouseTracking(true);
    Grid->viewport()->setMouseTracking(true);
    Grid->viewport()->installEventFilter(this);
    for (int row = 0; row < kRowCount; ++row) {
        Grid->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(kCaptions[row])));
        Grid->setItem(row, 1, new QTableWidgetItem());
    }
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

QString TLegend::SafetyContourText(double metres) { return metres < 0 ? QStringLiteral("none") : DecimalText(metres); }

QString TLegend::DateText(double oleDate) {
    if (!std::isfinite(oleDate) || oleDate == 0.0 || std::fabs(oleDate) > 3.0e6) return {};
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(oleDate)));
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString();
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
    if (legendData_.empty()) {
        for (int row = 0; row <= kLastClearedRow; ++row) SetValue(row, QString());
        return;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= legendData_.size()) return;
    const TMapLegendData& e = legendData_[static_cast<std::size_t>(index)];
    const QString values[kRowCount] = {QStringLiteral("ver. 3.7.1.5"),
                                       Q(e.datasetName),
                                       Q(e.producer),
                                       Q(e.quality),
                                       e.official ? QStringLiteral("Official") : QStringLiteral("Non - Official"),
                                       QStringLiteral("1:") + QString::number(e.compilationScale),
                                       Q(e.depthUnits),
                                       Q(e.heightUnits),
                                       Q(e.soundingDatum),
                                       MagneticVariationText(e.magneticVariation),
                                       Q(e.projection),
                                       Q(e.verticalDatum),
                                       Q(e.horizontalDatum),
                                       DateText(e.editionDate),
                                       DateText(e.updateDate),
                                       QString::number(e.editionNumber),
                                       QString::number(e.updateNumber),
                                       DecimalText(e.safetyDepth),
                                       SafetyContourText(e.safetyContour)};
    for (int row = 0; row < kRowCount; ++row) SetValue(row, values[row]);

    IChartWindowHost& host = ChartWindowHost();
    if (tabCount_ < 2)
        host.SetViewSelection(std::string());
    else
        host.SetViewSelection(chartengine::GuidToString(e.dataset));
    host.RequestOverlayRedraw();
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
    std::string version;
    if (MapManager* manager = host.Manager()) manager->get_PresentationVersion(&version, true);
    setWindowTitle(QStringLiteral("Chart legend,  preslib. ver. ") + Q(version));
    FillDatasetTabs();
}

void TLegend::FormHide() {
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
