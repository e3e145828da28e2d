#include "chartdata/windows/TSupplementaryDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowFont.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "frame/core/TextFormat.h"

namespace {

constexpr int kItemHeight = 22;
constexpr int kTopPanelHeight = 33;

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string SupplementaryDatabaseName(std::string_view entry) {
    // Cut as the Setup page cuts the names it loads, so that both mean the same database;
    // a plain entry is the name itself, not an empty name.
    return std::string(TrimBlanks(CutBeforeBracket(entry)));
}

TSupplementaryDlg::TSupplementaryDlg(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TSupplementaryDlg"));
    setWindowTitle(QStringLiteral("Supplementary Data"));
    setFont(ChartWindowFont());
    resize(312, 213);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(kTopPanelHeight);
    cmbDatabase = new QComboBox(TopPanel);
    cmbDatabase->setObjectName(QStringLiteral("cmbDatabase"));
    auto* top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(cmbDatabase);

    cklSuppData = new QListWidget(this);
    cklSuppData->setObjectName(QStringLiteral("cklSuppData"));
    cklSuppData->setUniformItemSizes(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(cklSuppData, 1);

    connect(cmbDatabase, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) cmbDatabaseChange();
    });
    connect(cklSuppData, &QListWidget::itemChanged, this, &TSupplementaryDlg::OnItemChanged);
}

void TSupplementaryDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window system showing it again (the main window restored) is no new opening.
    if (!event->spontaneous()) FormShow();
}

void TSupplementaryDlg::reject() {
    // A dialog's close event ends here too, and Escape only here: the "Layers" button
    // comes up either way.
    if (isVisible()) FormClose();
    QDialog::reject();
}

void TSupplementaryDlg::FormShow() {
    IChartWindowHost& host = ChartWindowHost();
    const QRect main = host.MainWindowRect();
    if (!main.isEmpty()) {
        const QSize own = frameGeometry().size();
        move(host.ChartPanelWidth() - own.width(), main.height() - own.height());
    }

    filling_ = true;
    cmbDatabase->clear();
    MapManager* manager = host.Manager();
    if (manager != nullptr) {
        for (const std::string& entry : host.TickedChartSets()) {
            // The manager leaves the list as it was for a name it refuses: a fresh list
            // each time, so that no entry shows another one's data sets.
            std::vector<TMapSupplementaryData> sets;
            manager->GetSupplementaryData(SupplementaryDatabaseName(entry), &sets);
            if (sets.empty()) continue;
            cmbDatabase->addItem(QString::fromStdString(entry));
            cmbDatabase->setItemData(cmbDatabase->count() - 1, QSize(0, kItemHeight), Qt::SizeHintRole);
        }
    }
    cmbDatabase->setCurrentIndex(cmbDatabase->count() > 0 ? 0 : -1);
    filling_ = false;
    cmbDatabaseChange();
}

void TSupplementaryDlg::cmbDatabaseChange() {
    filling_ = true;
    // Emptied even without a manager: the sets of an earlier showing may be gone.
    cklSuppData->clear();
    dataSets_.clear();
    MapManager* manager = ChartWindowHost().Manager();
    if (manager != nullptr && cmbDatabase->currentIndex() >= 0) {
        manager->GetSupplementaryData(SupplementaryDatabaseName(cmbDatabase->currentText().toStdString()), &dataSets_);
    }
    for (const TMapSupplementaryData& set : dataSets_) {
        auto* item = new QListWidgetItem(QString::fromStdString(set.name));
        item->setSizeHint(QSize(0, kItemHeight));
        Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
        if (s52Mode_ && set.number == kS52PresentationSet) flags &= ~Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(set.on ? Qt::Checked : Qt::Unchecked);
        cklSuppData->addItem(item);
    }
    filling_ = false;
}

void TSupplementaryDlg::OnItemChanged(QListWidgetItem* item) {
    if (filling_ || item == nullptr) return;
    const int row = cklSuppData->row(item);
    const bool ticked = item->checkState() == Qt::Checked;
    // Only a change of the tick is a click; a changed text or flag is not.
    if (row < 0 || row >= static_cast<int>(dataSets_.size()) || dataSets_[row].on == ticked) return;
    cklSuppDataClickCheck(row);
}

void TSupplementaryDlg::cklSuppDataClickCheck(int row) {
    MapManager* manager = ChartWindowHost().Manager();
    if (manager == nullptr || row < 0 || row >= static_cast<int>(dataSets_.size())) return;
    QListWidgetItem* item = cklSuppData->item(row);
    if (item == nullptr) return;
    TMapSupplementaryData& set = dataSets_[row];
    const bool wanted = item->checkState() == Qt::Checked;
    const std::string database = SupplementaryDatabaseName(cmbDatabase->currentText().toStdString());
    const bool on = manager->SetSupplementaryData(database, static_cast<int>(set.number), wanted ? 1 : 0, true);
    set.on = on;
    // The box shows what the database did, not what was asked.
    filling_ = true;
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
    ChartWindowHost().SetDisplaySettingsDelay(2);
}

void TSupplementaryDlg::FormClose() {
    ChartWindowHost().ReleaseButton("btnSupData");
    filling_ = true;
    cklSuppData->clear();
    filling_ = false;
    dataSets_.clear();
}
