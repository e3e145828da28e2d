#include "chartdata/windows/TInt1Dic.h"

#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "chartdata/MapManager.h"
#include "chartdata/windows/ChartWindowFont.h"
#include "chartdata/windows/ChartWindowHost.h"
#include "frame/core/LanguageTexts.h"
#include "platform/widgets/FramedCellDelegate.h"

namespace {

constexpr int kWidth = 319, kHeight = 486;
constexpr int kCodeWidth = 73, kDescriptionWidth = 233, kRowHeight = 24;

}  // namespace

TInt1Dic::TInt1Dic(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TInt1Dic"));
    setWindowTitle(QStringLiteral("INT-1 Dictionary"));
    setFont(ChartWindowFont());
    resize(kWidth, kHeight);

    Grid = new QTableWidget(0, 2, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setMinimumSectionSize(1);
    Grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    Grid->horizontalHeader()->setMinimumSectionSize(1);
    Grid->horizontalHeader()->setFixedHeight(kRowHeight);
    Grid->setColumnWidth(0, kCodeWidth);
    Grid->setColumnWidth(1, kDescriptionWidth);
    Grid->setShowGrid(true);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    Grid->setItemDelegate(new FramedCellDelegate(Grid));
}

void TInt1Dic::FormShow() {
    IChartWindowHost& host = ChartWindowHost();
    const QRect main = host.MainWindowRect();
    if (!main.isEmpty()) move(main.left() + host.ChartPanelWidth() - width(), main.top() + main.height() - height());
    WordColumnHeads();

    MapManager* manager = host.Manager();
    if (manager == nullptr) return;
    std::vector<TMapAcronym> acronyms;
    if (!manager->GetAcronyms(&acronyms) || acronyms.empty()) return;
    ShowAcronyms(acronyms);
}

void TInt1Dic::WordColumnHeads() {
    const auto head = [](const char* key, std::string_view english) {
        return QString::fromStdString(LanguageFileText("MenuSetup", key, english));
    };
    Grid->setHorizontalHeaderLabels({head("t2f1", "INT-1"), head("t2f2", "Describtion")});
}

void TInt1Dic::ShowAcronyms(const std::vector<TMapAcronym>& acronyms) {
    Grid->setRowCount(static_cast<int>(acronyms.size()));
    for (std::size_t i = 0; i < acronyms.size(); ++i) {
        const int row = static_cast<int>(i);
        // Plain items: the texts come from the chart's dictionary and are never markup.
        Grid->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(acronyms[i].acronym)));
        // The class name of the language in use where the language file names the class.
        const std::string description =
            acronyms[i].objectClass >= 0
                ? LanguageFileText("ObjectClass", std::to_string(acronyms[i].objectClass), acronyms[i].description)
                : acronyms[i].description;
        Grid->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(description)));
    }
}

void TInt1Dic::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}
