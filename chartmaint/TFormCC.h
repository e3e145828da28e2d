#pragma once
// The "Chart Library" window: choose one of the chart databases the chart manager has
// added, browse its datasets grouped by producing agency, find a dataset by the start of
// its text, read its description and S-57 import log, centre the chart on it, and show
// the boundaries of its datasets of chosen scale bands on the chart.
//
// The dataset list is read on the model's loading thread; the tree is filled here on the
// GUI thread from the finished data. Chart texts are shown as plain text.
#include <QDialog>
#include <QPointer>
#include <QStandardItemModel>
#include <array>
#include <memory>

#include "chartmaint/ChartCatalog.h"
#include "chartmaint/ChartLibraryHost.h"
#include "chartmaint/S57Importer.h"

class QCheckBox;
class QTreeWidget;
class TFormCCErrorReport;
class TFormCCNewDBName;
class TFormMUMessage;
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
    // Changing or clearing it stops and joins a running import first.
    void SetHost(chartmaint::IChartLibraryHost* host);
    chartmaint::IChartLibraryHost* Host() const { return host_; }
    // The message window of the manual updates (not owned), in which the importer's
    // messages and questions are laid over the right-hand pages.
    void SetMessageWindow(TFormMUMessage* window);
    chartmaint::ChartCatalog* Model() const { return model_.get(); }
    chartmaint::S57Importer* Importer() const { return importer_.get(); }
    bool ImportRunning() const { return importer_ && importer_->Importing(); }

    // The S-57 page
    // "Import S57": chooses the target and shows the S-57 page.
    void BtnCCImportS57Click();
    // The folder picked as the import's source: "Start" is offered exactly when it (or
    // its ENC_ROOT) holds an exchange-set catalogue.
    void SetImportSourceFolder(const QString& folder);
    // "Start" / "Stop".
    void BtnCCS57ExecuteClick();
    // "Create new Database": asks for the name.
    void BtnCCS57NewDatabaseClick();
    // The log views of the progress memo's menu: 0 import log, 1 verifier log, 2 compiler log.
    void ShowLog(int which);
    // Stops a running import and waits for it (quitting).
    void StopImport();
    TFormCCErrorReport* ErrorReport() const { return errorReport_; }
    TFormCCNewDBName* NewDBName() const { return newDbName_; }

    // The window's words in the language in use (section FormCC of the language file):
    // at every show and at a language switch.
    void WordTexts();
    // Word `key` of section FormCC; `english` where the file has none.
    static QString Word(const char* key, const char* english);
    // The caption a group node of the dataset tree shows.
    static QString GroupCaption(const chartmaint::DatasetNodeRecord& group);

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
    // An S-57 import has ended (its logs saved, the database taken up).
    void ImportFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildControls();
    void OnLoadFinished();
    void OnCheckBoxClicked();
    void SetAllBoxes(bool checked);
    void BuildS57Page();
    void OnImportFinished(bool ok);
    int AskErrorReport(const std::string& messages, bool continueAndSkip);
    void PlaceOverPages(QWidget* dialog);

    chartmaint::IChartLibraryHost* host_ = nullptr;
    std::unique_ptr<chartmaint::ChartCatalog> model_;
    std::unique_ptr<chartmaint::S57Importer> importer_;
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
    bool importNeedsNewDatabase_ = false;
    // The S-57 page.
    QTreeWidget* DirAx1 = nullptr;
    QLabel* LabelCCS57ToDatabase = nullptr;
    QPushButton* BtnCCS57Execute = nullptr;
    QPushButton* BtnCCS57NewDatabase = nullptr;
    QPushButton* BtnCCS57Close = nullptr;
    QLabel* LblCCS57Progress = nullptr;
    QCheckBox* CheckCCS57ErrorReport = nullptr;
    QPlainTextEdit* MemoCCS57Progress = nullptr;
    TFormCCErrorReport* errorReport_ = nullptr;
    TFormCCNewDBName* newDbName_ = nullptr;
    QPointer<TFormMUMessage> messageWindow_;
};
