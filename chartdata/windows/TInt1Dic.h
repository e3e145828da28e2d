#pragma once
// The INT 1 dictionary: the chart object acronyms of the first chart database with their
// descriptions, so that the navigator can look up the abbreviations the chart shows.
// Filled again from the chart manager every time it is shown. GUI thread only.
#include <vector>

#include <QDialog>

#include "chartdata/TMapAcronym.h"

class QTableWidget;

class TInt1Dic : public QDialog {
    Q_OBJECT

public:
    explicit TInt1Dic(QWidget* parent = nullptr);

    // Column 0 the acronym, column 1 its description; the header row holds "INT-1" and
    // "Describtion". One row per acronym in the manager's order.
    QTableWidget* Grid = nullptr;

    // Replaces the rows with one per acronym, in the list's order.
    void ShowAcronyms(const std::vector<TMapAcronym>& acronyms);
    // The column heads in the language in use (English where its file has none).
    void WordColumnHeads();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Places the window at the bottom-right of the chart panel and refills the rows; without
    // a chart manager or when it gives no acronyms the rows stay as they were.
    void FormShow();
};
