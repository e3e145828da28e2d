#pragma once
// "Supplementary Data": the optional data sets (tide information, routing data and other
// layers) of the chart databases ticked in the main window's chart list, each with a box
// that switches it on or off in the chart manager and records the choice in
// Supplementary.ini. The chart list, the manager and the main window's button come from
// the chart window host. GUI thread only.
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "chartdata/TMapSupplementaryData.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QShowEvent;
class QWidget;

// The database name of a chart list entry: the text before " [" (the form "name [..]"
// of a repeated name), or the whole text, trimmed of blanks either way.
std::string SupplementaryDatabaseName(std::string_view entry);

class TSupplementaryDlg : public QDialog {
    Q_OBJECT

public:
    // The presentation data set that belongs to S-52 presentation: shown, but not
    // switchable, while S-52 symbols are drawn.
    static constexpr int kS52PresentationSet = 185;

    explicit TSupplementaryDlg(QWidget* parent = nullptr);

    // Set by the main window's S-52 button, cleared by its INT 1 button; the list built
    // at the next show follows it.
    void SetS52Mode(bool on) { s52Mode_ = on; }
    bool S52Mode() const { return s52Mode_; }

    // Places the window at the bottom right of the main window's chart panel and lists
    // the ticked databases that have data sets; the first one's sets are shown.
    void FormShow();
    // Lists the data sets of the database chosen in cmbDatabase.
    void cmbDatabaseChange();
    // The navigator ticked or unticked the data set in row `row` of cklSuppData.
    void cklSuppDataClickCheck(int row);
    // Releases the main window's "Layers" button and forgets the listed data sets.
    void FormClose();

    // Closing the window and Escape both end here.
    void reject() override;

    // The data sets listed now, in the list's order.
    const std::vector<TMapSupplementaryData>& DataSets() const { return dataSets_; }

    QWidget* TopPanel = nullptr;
    QComboBox* cmbDatabase = nullptr;
    QListWidget* cklSuppData = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnItemChanged(QListWidgetItem* item);

    std::vector<TMapSupplementaryData> dataSets_;
    bool s52Mode_ = false;
    bool filling_ = false;  // ticks set by the window itself, not clicks
};
