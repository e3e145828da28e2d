#pragma once
// The legend of the chart datasets in the main view, one tab each: producer, quality,
// scale, units, datums, editions and the safety values of the chosen dataset. Choosing a
// tab makes that dataset the main view's selection, so that the view marks it.
//
// The window owns the list of legend data; the main window's display tick refills it
// from the main view and calls FillDatasetTabs while the window is visible. GUI thread
// only. Every text from the charts is shown as plain text; the texts the window words
// itself (title, row captions, ratings, units, zones of confidence) come from section
// "Legend" of the language file in use.
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "chartview/TMapLegendData.h"

class QTabBar;
class QTableWidget;

class TLegend : public QDialog {
    Q_OBJECT

public:
    static constexpr int kRowCount = 19;

    explicit TLegend(QWidget* parent = nullptr);

    // The legend data of the datasets in view, in the view's order.
    std::vector<TMapLegendData>& LegendData() { return legendData_; }
    const std::vector<TMapLegendData>& LegendData() const { return legendData_; }
    int TabCount() const { return tabCount_; }

    // One tab per legend entry; opens on the entry drawn at the position (the last such
    // entry), else on the first.
    void FillDatasetTabs();
    // Words the title, the row captions and the values shown anew from the language file
    // in use, and fits the columns to the longer texts; the language switch calls it.
    void WordTexts();
    // Fills the value column from entry `index` and makes its dataset the view's
    // selection (none with fewer than two tabs). An empty list empties the values of
    // rows 0 to 16 and does nothing else; an index outside the list does nothing.
    void ShowDatasetProperties(int index);

    // The tab text of a dataset: the name up to its first "." when that dot stands at
    // the fifth character or later ("US5MA22M.000" -> "US5MA22M"), else the whole name.
    static QString TabText(const std::string& datasetName);
    // The value texts of the rows, as the grid shows them.
    static QString MagneticVariationText(double degrees);
    static QString DecimalText(double value);
    static QString SafetyContourText(double metres);
    // The rating, a unit name or a quality text the view words in English, in the language
    // in use; a text from the chart itself stays as it is.
    static QString RatingText(bool official);
    static QString UnitText(const std::string& units);
    static QString QualityText(const std::string& quality);
    // A vertical datum (also the sounding datum) or a horizontal datum by its code, in the
    // language in use: the file's word for the code where it has one, else `name` as the
    // chart data names it.
    static QString VerticalDatumText(int code, const std::string& name);
    static QString HorizontalDatumText(int code, const std::string& name);
    // An OLE date (days since 1899-12-30) as "dd.MM.yyyy", whatever the system's locale;
    // empty for 0 (no date given) or a value that is no date.
    static QString DateText(double oleDate);

    // The grid's hint for a point of its viewport: the cell text when it lies in the
    // value column and is wider than the column, else hints are off.
    void GridMouseMove(QPoint viewportPos);

    QTabBar* tcDataSet = nullptr;
    QTableWidget* Grid = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormHide();
    void FormKeyDown(QKeyEvent* event);
    void tcDataSetChange(int index);
    void SetValue(int row, const QString& text);
    // Fills the value column from entry `index`; the entry shown, or none.
    const TMapLegendData* FillValues(int index);
    void FitColumns();
    void ShowWhole();
    void LayOutGrid();
    void WordTitle();

    std::vector<TMapLegendData> legendData_;
    int tabCount_ = 0;
    std::string presentationVersion_;
    QSize wholeSize_;
    int tabHeight_ = 0, captionWidth_ = 0;
};
