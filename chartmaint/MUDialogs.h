#pragma once
// The two small borderless windows that the manual updates lay over the page area of
// their window: the in-window message box (TFormMUMessage) and the respondent picker
// (TFormMUModifiedBy). Both are created once with the main window and shown modally
// by their callers. GUI thread.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <filesystem>

// Lays `window` exactly over `area` as it lies on the screen (the page area of the window
// that asks).
void PlaceOver(QWidget* window, const QWidget* area);

// A message or question of the manual updates in the language in use: key `key` of the
// language file's manual-update section, `english` where the file has none, "%1".. taking
// `values` and "|" a line break.
QString MUText(const char* key, const char* english, const QStringList& values = {});

// Said when a command needs an update object of the history tree and none is selected.
inline constexpr const char* kNoSelectionEnglish =
    "There is no selected object!|To select an object please select an update object on the history tree.";

class TFormMUMessage : public QDialog {
public:
    // Modal results.
    static constexpr int kOk = 1, kCancel = 2, kYes = 6, kNo = 7;
    // Kinds of a message.
    static constexpr int kKindOk = 0, kKindOkCancel = 1, kKindYesNo = 2;

    explicit TFormMUMessage(QWidget* parent = nullptr);
    // Sets the text and shows the buttons of the kind (0 OK; 1 OK and Cancel; 2 Yes and
    // No; any other kind none). The caller then shows the window modally (exec).
    void Ask(const QString& text, int kind);
    // Ask, laid over `area` and shown modally: the button pressed (its modal result).
    int AskOver(const QString& text, int kind, const QWidget* area);

    QLabel* LabelMessage = nullptr;
    QPushButton *BtnYes = nullptr, *BtnOk2 = nullptr, *BtnOk1 = nullptr, *BtnNo = nullptr, *BtnCancel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* PanelMessage = nullptr;
};

class TFormMUModifiedBy : public QDialog {
public:
    // The registry key of the respondent list (HKEY_CURRENT_USER): one value per name,
    // the default value the name chosen last.
    static constexpr const char* kRootKey = "SOFTWARE\\Vezevo\\Ruruza";
    static constexpr const char* kListKey = "Manual Updates\\Respondent List";
    static constexpr int kMaxNames = 21;

    explicit TFormMUModifiedBy(QWidget* parent = nullptr);
    // The registry file used (tests); empty: the program folder's.
    void SetRegistryFile(std::filesystem::path file) { registryFile_ = std::move(file); }

    // Refills the list from the registry and selects the name chosen last.
    void LoadRespondents();
    // The name chosen by OK; empty until then.
    const QString& Respondent() const { return respondent_; }
    // The names in the registry's order.
    QStringList StoredNames() const;

    void m_okClick();
    void m_cancelClick() { done(2); }

    QComboBox* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* PanelControls = nullptr;
    QString respondent_;
    std::filesystem::path registryFile_;
};
