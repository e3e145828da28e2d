#pragma once
// TFormMU, "Manual Update": the strip along the bottom of the main window in which the
// navigator makes, reviews and rejects manual updates. On the left the update history
// of the chosen database, on the right six pages (Initial, Attributes, Metrics, Add,
// FromMariner, MultiAttribute) whose tabs are hidden: only the program changes them.
// Every action is a command of ManualUpdateManager, which the window owns. The window
// itself holds the geometry being edited (the Metrics page's grid). GUI thread.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

#include "chartmaint/MUGeometry.h"

class TFormMUMessage;
class TFormMUModifiedBy;
namespace manupdate {
class ManualUpdateManager;
}

class TFormMU : public QDialog {
    Q_OBJECT
    // The words the window shows by state, as the language file gives them: the Metrics
    // page's button while it saves or continues an object being added, and the heads of
    // the geometry grid. Setting one rewords what shows now.
    Q_PROPERTY(QString SaveWord READ SaveWord WRITE SetSaveWord)
    Q_PROPERTY(QString ContinueWord READ ContinueWord WRITE SetContinueWord)
    Q_PROPERTY(QString PointHead READ PointHead WRITE SetPointHead)
    Q_PROPERTY(QString LatHead READ LatHead WRITE SetLatHead)
    Q_PROPERTY(QString LonHead READ LonHead WRITE SetLonHead)

public:
    enum Page { kInitial = 0, kAttributes, kMetrics, kAdd, kFromMariner, kMultiAttribute };
    // Value editor modes of the Attributes page.
    enum ValueMode { kTextValue = 0, kListValues = 1, kChoiceValue = 2, kNumberValue = 3 };

    explicit TFormMU(QWidget* parent = nullptr);
    ~TFormMU() override;

    // The message box and respondent picker laid over the pages (none: plain boxes).
    void SetCompanions(TFormMUMessage* message, TFormMUModifiedBy* modifiedBy) {
        message_ = message;
        modifiedBy_ = modifiedBy;
    }
    TFormMUMessage* MessageWindow() const { return message_; }
    TFormMUModifiedBy* ModifiedByWindow() const { return modifiedBy_; }
    // Told when the window is shown (true) or hidden: the main window's chart data set
    // list is disabled while it shows.
    void SetShownHook(std::function<void(bool)> hook) { shownHook_ = std::move(hook); }
    // The width of the main window's chart panel (placement); none: the parent's width.
    void SetChartPanelWidth(std::function<int()> width) { chartPanelWidth_ = std::move(width); }
    // Called after the history selection changed or an object was highlighted.
    void SetOverlayRedrawHook(std::function<void()> hook) { overlayRedraw_ = std::move(hook); }

    manupdate::ManualUpdateManager* Manager() const { return manager_.get(); }

    void ShowPage(int page);
    int ActivePage() const { return PagesMURight->currentIndex(); }
    void EnableHistoryPanel(bool on);
    void SetValueEditorMode(int mode);
    void ShowComplexPanel(bool on);
    // The colours of the three trees (colour schemes).
    void SetTreeColours(const QColor& background, const QColor& text);

    // The Metrics page's button saves the geometry (false) or continues the object being
    // added (true).
    void SetMetricsSaveContinues(bool continues);
    QString SaveWord() const { return saveWord_; }
    void SetSaveWord(const QString& word);
    QString ContinueWord() const { return continueWord_; }
    void SetContinueWord(const QString& word);
    QString PointHead() const { return heads_[0]; }
    void SetPointHead(const QString& head) { SetHead(0, head); }
    QString LatHead() const { return heads_[1]; }
    void SetLatHead(const QString& head) { SetHead(1, head); }
    QString LonHead() const { return heads_[2]; }
    void SetLonHead(const QString& head) { SetHead(2, head); }

    // Geometry grid
    void LoadGrid(const std::vector<manupdate::GeoPoint>* points);
    void LayOutGrid();
    bool RowIsValid(int row) const;
    void EditCell(int row, int column, bool withEditor);
    void SelectRow(int row);
    void GridMUMetricsGetEditText(int column, int row);
    void GridSetEditText(int row, int column, const QString& text);
    void AppendPoint(const manupdate::GeoPoint& p);
    void InsertPoint(int row, const manupdate::GeoPoint& p);
    void DeletePoint(int row);
    void RemoveEmptyPoints();
    // Save is offered once the geometry has its least number of filled points.
    void UpdateSaveState();
    // The chart click while the window shows: true when it was taken as a position.
    bool SetMetricsPointFromChart(const manupdate::GeoPoint& position);
    // Keys of the grid (Enter, Down, Insert, Delete).
    void GridKey(int key);
    void GridClick(int row, int column);
    // Save of the Metrics page: commits the pending text, drops empty points, saves.
    void MetricsSaveClick();
    // Hands the text of an open coordinate editor to its cell (which commits it).
    void CommitOpenEditor();
    // Esc: the Cancel of the page shown; on the Initial page the window closes.
    void EscapePressed();
    int PointCount() const { return static_cast<int>(points.size()); }

    // The window's fields
    std::vector<manupdate::GeoPoint> points;
    QString pendingText;
    int pendingRow = 0;
    int pendingColumn = 0;
    bool numericValue = false;
    int geometryKind = 0;  // 0 point, 1 line, 2 area
    bool reviewFlag = false;

    // Controls (named as their objectName)
    QWidget* PanelMUHistory;
    QComboBox* ComboMUDatabase;
    QTreeWidget* TreeUpdateHistory;
    QPushButton *BtnMUHighlight, *BtnMUReject;
    QStackedWidget* PagesMURight;
    QWidget *TabMUInitial, *TabMUAttributes, *TabMUMetrics, *TabMUAdd, *TabMUFromMariner, *TabMUMultiAttr;
    QPushButton *BtnMUAddNew, *BtnMUAttributesEdit, *BtnMUMetricsEdit, *BtnMUDeleteObject;
    QPlainTextEdit* MemoMUHistory;
    QWidget* PanelMUAttrComplex;
    QLabel* LblMUAttrComplexCaption;
    QTreeWidget* TreeComplexAttributes;
    QComboBox* ComboMUAttrComplex;
    QPushButton *BtnMUAttrComplexAdd, *BtnMUAttrComplexDel;
    QWidget* PanelMUAttributes;
    QLabel* LblMUAttrCaption;
    QPushButton *BtnMUAttrSave, *BtnMUAttrCancel;
    QListWidget* ListMUAttributes;
    QLabel* LabelMUAttrValues;
    QLineEdit* EditMUAttrValue;
    QComboBox* ComboMUAttrValue;
    QPushButton* BtnMUAttrValueEdit;
    QLabel* LabelMUMetrics;
    QLabel* LabelMUMetricsNote;  // why a typed position was refused
    QPushButton *BtnMUMetricsSave, *BtnMUMetricsCancel;
    QTableWidget* GridMUMetrics;
    QLabel* LabelMUAddCaption;
    QRadioButton *RadioMUAddPoint, *RadioMUAddLine, *RadioMUAddArea;
    QPushButton *BtnMUAddOk, *BtnMUAddCancel;
    QTreeWidget* TreeObjectTypes;
    QCheckBox* CheckMUAddFromNotice;
    QLineEdit* EditMUAddFind;
    QPushButton* BtnMUAddFind;
    QComboBox* ComboMUMarinerDatabase;
    QLineEdit* EditMUMarinerNotice;
    QComboBox* ComboMUMarinerAgency;
    QLineEdit* EditMUMarinerAgency;
    QComboBox* ComboMUMarinerSource;
    QPushButton *BtnMUMarinerOk, *BtnMUMarinerCancel, *BtnMUMarinerShow;
    QLabel* LblMultiAttrCaption;
    QListWidget *ListMultiAttrAvailable, *ListMultiAttrSelected;
    QPushButton *BtnMultiAttrAdd, *BtnMultiAttrRemove, *BtnMultiAttrOk, *BtnMultiAttrCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Connect();
    // Runs a command with the whole window disabled.
    void Locked(const std::function<void()>& command);
    void SetCellText(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    void SetHead(int column, const QString& head);

    QString saveWord_ = QStringLiteral("Save");
    QString continueWord_ = QStringLiteral("Continue");
    bool metricsSaveContinues_ = false;
    QString heads_[3] = {QStringLiteral("Point"), QStringLiteral("Lat"), QStringLiteral("Lon")};

    std::unique_ptr<manupdate::ManualUpdateManager> manager_;
    TFormMUMessage* message_ = nullptr;
    TFormMUModifiedBy* modifiedBy_ = nullptr;
    std::function<void(bool)> shownHook_;
    std::function<int()> chartPanelWidth_;
    std::function<void()> overlayRedraw_;
    bool loadingGrid_ = false;
    QStyledItemDelegate* coordinateDelegate_ = nullptr;
};
