#pragma once
// The chart-database update window: hosts the chart updates panel, gives it the
// databases the chart manager has added, and turns the panel's events into effects on
// the chart manager, the main chart view and the navigator's screen. A new window is
// made each time the setup list's entry opens it.
#include <QDialog>
#include <functional>
#include <string>

#include "chartmaint/ChartLibraryHost.h"
#include "chartmaint/Kv93UpdatePanel.h"

class TKv93Update : public QDialog {
    Q_OBJECT
public:
    // The services of the main program the window uses (frame/app fills them; each may
    // be empty).
    struct Hooks {
        // The language file's message (section, number, icon); until the language file
        // is read it shows "Error:<number>".
        std::function<void(const std::string& section, int number, int icon)> showLanguageMessage;
        // A message box with a caption and OK (plain text).
        std::function<void(const std::string& text, const std::string& caption)> messageBox;
        // The update message window: the text, then 1 Continue, 2 Skip, anything else Stop.
        std::function<int(const std::string& text)> updateMessage;
        // The width of the main window's chart panel, for the placement.
        std::function<int()> chartPanelWidth;
        // The main view has a new picture to take on the next display tick.
        std::function<void()> chartPictureReady;
    };

    TKv93Update(chartmaint::IChartLibraryHost* host, Hooks hooks, QWidget* parent = nullptr);

    chartmaint::Kv93UpdatePanel* Panel() const { return UpdatesPanelAX1; }
    const std::string& CurrentDatabase() const { return currentDatabase_; }

    // The panel's events.
    void UpdatesPanelAX1DatabaseChanged(const QString& name);
    void UpdatesPanelAX1Notify(int notification, const QVariant& data);
    void UpdatesPanelAX1S57Updates(int result);
    void UpdatesPanelAX1S57UpdatesProgress(int state, int* action, const QString& data, const QString& dataset);
    void UpdatesPanelAX1GoToFrame(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowMessage(const std::string& text);

    chartmaint::IChartLibraryHost* host_;
    Hooks hooks_;
    chartmaint::Kv93UpdatePanel* UpdatesPanelAX1 = nullptr;
    std::string currentDatabase_;
};
