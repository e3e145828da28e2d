#pragma once
// The "Chart Library" window: choose one of the chart databases the chart manager has
// added, browse its datasets grouped by producing agency, find a dataset by the start of
// its text, read its description and S-57 import log, centre the chart on it, and show
// the boundaries of its datasets of chosen scale bands on the chart.
//
// The dataset list is read on the model's loading thread; the tree is filled here on the
// GUI thread from the finished data. Chart texts are shown as plain text.
#include <QDialog>
#include <QStandardItemModel>
#include <array>
#include <memory>

#include "chartmaint/ChartCatalog.h"
#include "chartmaint/ChartLibraryHost.h"
#include "chartmaint/S57Importer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeView;

class TFormCC : public QDialog {
    Q_OBJECT
public:
    explicit TFormCC(QWidget* parent = nullptr);
    ~TFormCC() override;

    // Connects the chart manager and view (frame/app, once; tests a fake). Not owned.
    void SetHost(chartmaint::IChartLibraryHost* host) { host_ = host; }
    chartmaint::IChartLibraryHost* Host() const { return host_; }
    chartmaint::ChartCatalog* Model() const { return model_.get(); }

    // Page mode 0: the catalogue page with the dataset side enabled; 1: the S-57 page.
    void SetPageMode(int mode);
    int PageMode() const { return pageMode_; }
    void EnableDatasetControls(bool on);

    // The steps of a load: the GUI part, then the tree filled when the thread ends.
    void StartLoading();
    void FillDatabaseList();
    void ClearBoundaries();
    void ShowBoundaries();
    void SelectionChanged();
    void ShowDatasetInfo(const QModelIndex& node);
    void ShowDatasetOnChart(const QModelIndex& node);
    void FindDataset(const QString& text);
    // "Remove Dataset" for the dataset with a cell code of the chosen database.
    chartmaint::RemovalResult RemoveDataset(const std::string& code);
    // The band mask of the checked boxes.
    std::uint32_t CheckedBandMask() const;
    QString CurrentDatabase() const;

    // Item data of the tree's nodes.
    enum Role { kGroupRole = Qt::UserRole + 1, kKeyRole, kIndexRole, kCodeRole };

signals:
    // A load has finished and the tree shows its result.
    void LoadFinished();
    // The navigator asked for the S-57 import.
    void ImportRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void OnLoadFinished();
    void OnCheckBoxClicked();
    void SetAllBoxes(bool checked);

    chartmaint::IChartLibraryHost* host_ = nullptr;
    std::unique_ptr<chartmaint::ChartCatalog> model_;
    QStandardItemModel items_;
    QComboBox* ComboCCDatabase = nullptr;
    QTreeView* VirtualTreeDatasets = nullptr;
    QLabel* LblCCInit = nullptr;
    QProgressBar* ProgressCCInit = nullptr;
    QLineEdit* EditCCFind = nullptr;
    QPushButton* BtnCCImportS57 = nullptr;
    QPushButton* BtnCCRemoveDataset = nullptr;
    QStackedWidget* PagesCCRight = nullptr;
    QWidget* TabCCCat = nullptr;
    QWidget* TabCCS57 = nullptr;
    QPlainTextEdit* MemoCCDatasetInfo = nullptr;
    std::array<QCheckBox*, 8> boxes_{};
    QPushButton* BtnCCBMarkAll = nullptr;
    QPushButton* BtnCCBClearAll = nullptr;
    QTimer* progressTimer_ = nullptr;
    int pageMode_ = -1;
    bool bulkChange_ = false;
    bool firstPaintPending_ = false;
    QString importSourceFolder_;
};
