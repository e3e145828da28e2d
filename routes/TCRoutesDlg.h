#pragma once
// The route-draft planning window "Create new route with K-Routes": the stops of a draft
// (own ship, positions picked on the chart, ports chosen by country and name), the
// routing options and passages, restriction lines drawn on the chart. Every change
// regenerates the preview through the route-draft manager (RoutesManager), which the
// chart overlay draws while the window is visible; CREATE ROUTE makes the draft the
// current route (RouteDraftCreate).
//
// The window reaches the main window only through RouteDraftWindowHost; the chart click
// hands in positions (SetSpecifiedPosition, AddRestrictionLine). Texts from the port
// tables are shown as plain text. GUI thread only.
#include <QColor>
#include <QDialog>
#include <QPalette>
#include <string>
#include <vector>

#include "routes/CRoutesManager.h"

class IRouteDraftStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QWidget;
namespace platform {
class OnScreenKeyboard;
}

// What the planning window asks of the main window. The defaults do nothing.
class RouteDraftWindowHost {
public:
    virtual ~RouteDraftWindowHost() = default;
    // The window was shown or hidden: the floating windows are laid out again and the
    // draft tool button follows.
    virtual void DraftWindowShown(bool /*shown*/) {}
    // Releases the chart's follow mode and centres the main chart on the position;
    // false when the chart did not move.
    virtual bool CentreMainChartOn(const geodesy::UnitPoint& /*position*/) { return false; }
    // The interface language chosen in the main window ("norsk" or another).
    virtual std::string LanguageName() const { return {}; }
    // The route buffer and drawing for CREATE ROUTE; null: nothing is created.
    virtual IRouteDraftStore* DraftStore() { return nullptr; }
};

class TCRoutesDlg : public QDialog {
public:
    static constexpr int kWidth = 536;
    static constexpr int kTopHeight = 255;
    static constexpr int kFullHeight = 419;

    explicit TCRoutesDlg(QWidget* parent = nullptr);
    void SetHost(RouteDraftWindowHost* host) { host_ = host; }

    // Operations of the main window and the chart click.
    void UpdateButtons();
    void FillStopsGrid();
    void GeneratePreview();
    // A left click on the chart while Set is down: the specified position (engine units).
    void SetSpecifiedPosition(const geodesy::UnitPoint& position);
    // Two clicks with Add down: a restriction line from start to end.
    void AddRestrictionLine(const geodesy::UnitPoint& start, const geodesy::UnitPoint& end);
    // The language switch runs it again while the window is visible.
    void SpeedButtonKeyClick();
    // The language switch's words for the specified-position choice while it holds no
    // position and for the country list's first entry (every country); the choice's
    // request for a chart click while Set is down, and the Info page's port title and
    // size, are worded anew from the language file in use.
    void SetWords(const QString& specifiedPosition, const QString& allCountries);
    // The Info page's title for `port` ("Details for <port>"; the bare words for none) and
    // the word of a port size class (0, 1, 2, 4, 8; empty for another), in the language in
    // use.
    static QString DetailsTitle(const std::string& port);
    static QString PortSizeText(int sizeClass);

    // The chart click asks these.
    bool SetDown() const;
    bool AddDown() const;
    // Releases Add (a right click ended the restriction pick).
    void ReleaseAdd();

    // Handlers (public for the main window and tests).
    void ComboBoxToCountryChange();
    // A key pressed in the port box: its Qt key and the character it types (empty for a
    // command such as Ctrl+A).
    void ComboBoxToPortKeyDown(int key, const QString& text);
    void ComboBoxToPortSelect();
    void ButtonAddWPClick();
    void ButtonSelUpClick();
    void ButtonSelDownClick();
    void ButtonSelDelClick();
    void ButtonGenerateClick();
    void ButtonPortChartClick();
    void BtnDelRestrictionClick();

    const std::vector<TCRoutesStop>& Stops() const { return stops_; }
    const std::vector<TCRoutesPort>& Ports() const { return ports_; }
    const std::vector<TCRoutesPassage>& Passages() const { return passages_; }
    geodesy::UnitPoint SpecifiedPosition() const { return specified_; }

    // The position text of the Set button and of a specified-position stop: latitude
    // " DD° MM.m' N", two blanks, longitude "DDD° MM.m' E" (engine units in).
    static std::string PositionText(const geodesy::UnitPoint& position);
    // A stop's depth mark (the colour of its row): 1 no depth given (-1), 0 deep enough
    // for the draught, 2 too shallow while the draught counts, else 1.
    static int DepthMark(double maxDepth, int draughtMetres, bool draughtCounts);
    // Brush and text of a stop cell by its row's mark (-1 a blank row), selection and row.
    struct CellColours {
        QColor brush;
        QColor text;
    };
    static CellColours StopCellColours(int mark, bool selected, int row, const QPalette& palette);
    // The overlay colour code of a mark: 14 (0), 12 (1), 10 (2).
    static int MarkColourCode(int mark);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void SetPageHeight(bool full);
    void SetButtonToggled(bool down);
    void PortInfoToggled(bool down);
    void StopInfoToggled(bool down);
    void MoreToggled(bool down);
    void KeyToggled(bool down);
    void AddToggled(bool down);
    // Releases the others of the More, Keyboard, Add and stop Info group.
    void ReleaseGroupExcept(QToolButton* keep);
    void ShowPortDetails(const std::string& name);
    void WordPortDetails();
    // The specified-position choice's caption: the request for a chart click while Set is
    // down, else the position taken or, with none, the choice's own words.
    void WordSpecifiedChoice();
    void ClearPassageOutline();
    void FillPortItems();
    int SelectedStopRow() const;
    int DraughtMetres() const;
    bool DraughtCounts() const;
    void OptionClicked(QCheckBox* box);
    void PassageChecked(int row);
    void PassageClicked(int row);

    RouteDraftWindowHost* host_ = nullptr;
    QString specifiedWord_ = QStringLiteral("Specified Position");
    QString allCountriesWord_ = QStringLiteral("ALL");
    std::string shownPort_;  // the port on the Info page; empty before the first
    int shownPortSize_ = -1;
    std::vector<TCRoutesPort> ports_;
    std::vector<TCRoutesPassage> passages_;
    std::vector<TCRoutesStop> stops_;
    std::vector<int> stopMarks_;
    int lastCountryIndex_ = -1;
    geodesy::UnitPoint specified_{0, 0};
    geodesy::UnitPoint portPosition_{0, 0};
    int typedLength_ = 0;
    int lastPortIndex_ = -1;
    QString typedText_;
    bool filling_ = false;  // the program changes the boxes: their handlers wait
    int savedSelStart_ = 0;

    QLineEdit* EditRouteName = nullptr;
    QLabel* LabelRouteName = nullptr;
    QRadioButton *RadioButtonToCurrent = nullptr, *RadioButtonToSpecified = nullptr, *RadioButtonToPort = nullptr;
    QComboBox *ComboBoxToCountry = nullptr, *ComboBoxToPort = nullptr;
    QLabel* LabelPort = nullptr;
    QToolButton *SpeedButtonToPosSet = nullptr, *SpeedButtonToPortInfo = nullptr;
    QPushButton* ButtonAddWP = nullptr;
    QTableWidget* StringGridStops = nullptr;
    QToolButton* SpdBtnSelInfo = nullptr;
    QPushButton *ButtonSelUp = nullptr, *ButtonSelDown = nullptr, *ButtonSelDel = nullptr;
    QLabel* PanelGenWait = nullptr;
    QToolButton* SpdBtnNewRestrict = nullptr;
    QPushButton* BtnDelRestriction = nullptr;
    QToolButton *SpeedButtonMore = nullptr, *SpeedButtonKey = nullptr;
    QPushButton *ButtonGenerate = nullptr, *ButtonCancel = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget *TabSheetInfo = nullptr, *TabSheetMore = nullptr, *TabSheetKey = nullptr;
    QLabel* GroupDetails = nullptr;
    QLabel *LabelCountryValue = nullptr, *LabelDepthValue = nullptr, *LabelSizeValue = nullptr,
           *LabelWebValue = nullptr, *LabelMailValue = nullptr;
    std::vector<QLabel*> facilityLabels_;
    QPushButton* ButtonPortChart = nullptr;
    QListWidget* CheckListBoxPassages = nullptr;
    QCheckBox *CheckBoxInshore = nullptr, *CheckBoxRivers = nullptr, *CheckBoxDeepwater = nullptr,
              *CheckBoxDefaultDev = nullptr, *CheckBoxIgnoreDraft = nullptr;
    // The UK English and the Norwegian key caps; neither changes the system's keyboard layout.
    platform::OnScreenKeyboard *iKeyBoard1 = nullptr, *iKeyBoard2 = nullptr;
};
