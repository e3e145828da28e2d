#pragma once
// The mariner objects window "Mariner Objects": which of the navigator's symbols and
// lines/areas are drawn (by kind, and unless "Show all" by colour and date), whether
// unnamed symbols show their date, the choice of the important line and its position
// list, and the way into the main window's symbol and line bars. Created once at start,
// hidden; the main window's symbol button shows it.
//
// It edits SettingsRecord (the settings file's Dialogs keys "obj_sel_from", "obj_sel_to",
// "obj_sel_after", "obj_sel_fixed", "symb_show", "line_show") and DisplayStateRecord
// (colour mask, "Show time"). At least one of the two kinds stays shown. What it asks of
// the main window goes through `hooks`; with a hook unset that step is left out. GUI
// thread only.
#include <QDialog>
#include <filesystem>
#include <functional>

class MarinerObjectStore;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

struct SymbDlgHooks {
    std::function<void(int seconds)> redrawIn;  // the delayed overlay redraw (1 or 3 s)
    std::function<void()> overlayRedraw;        // at the next display tick
    // Opens the object selection window for the important line (Retour disabled).
    std::function<void()> showLineSelection;
    // Shows `file` in the report text window (305 x 300, editable, 3 heading lines).
    std::function<void(const std::filesystem::path& file)> showLineList;
    // Finish what the route and line (symbol) bars edit and show the symbol (line) bar.
    std::function<void()> editSymbols;
    std::function<void()> editLines;
    // Hides the symbol bar, its selection panel and the line bar and releases the
    // symbol selection and Symbol buttons.
    std::function<void()> closeBars;
    std::function<void()> afterHide;  // the main window's data copy panel
};

class TSymbDlg : public QDialog {
public:
    explicit TSymbDlg(QWidget* parent = nullptr);

    SymbDlgHooks hooks;
    // The store whose important line is printed; null: there is none.
    MarinerObjectStore* store = nullptr;
    // Where the important line's position list is written ("<program folder>/Log/line.txt").
    std::filesystem::path lineListFile;

    // The events of the controls
    void ckSymbolsClick();
    void ckLinesClick();
    void TimeFromChange();
    void TimeToChange();
    void TimeAfterChange();
    void cklSelObjColorClick();
    void ckAllClick();
    void ckShowDateClick();
    void btnSelectClick();
    void btnPrintClick();
    void btnEditSymbClick();
    void btnEditLineClick();
    void btnShowClick();
    void btnHideClick();

    QGroupBox* gbSelection = nullptr;
    QCheckBox* ckSymbols = nullptr;
    QCheckBox* ckLines = nullptr;
    QLabel* txFrom = nullptr;
    QLabel* txTo = nullptr;
    QLabel* txAfter = nullptr;
    QDateEdit* TimeFrom = nullptr;
    QDateEdit* TimeTo = nullptr;
    QDateEdit* TimeAfter = nullptr;
    QListWidget* cklSelObjColor = nullptr;
    QCheckBox* ckAll = nullptr;
    QCheckBox* ckShowDate = nullptr;
    QLabel* txSelect = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnEditSymb = nullptr;
    QPushButton* btnEditLine = nullptr;
    QPushButton* btnShow = nullptr;
    QPushButton* btnHide = nullptr;

protected:
    void showEvent(QShowEvent* event) override;  // FormShow
    void hideEvent(QHideEvent* event) override;  // FormHide
    void reject() override;                      // Escape: Hide

private:
    void FormShow();
    void Redraw(int seconds);
    void Overlay();
    void EnableFilter();
    // Sets a kind's show flag from its box; the other kind comes back when both are off.
    void KindClicked(QCheckBox* box, QCheckBox* other);

    bool filling_ = false;
};
