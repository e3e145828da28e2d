/*
 * Wraps the updates panel in a window and passes between it and the chart host. Showing the window
 * gives the panel the database list; the panel then reports the chosen name, which is kept in
 * currentDatabase_ and answered with that database's file. Later events from the panel reload that
 * database, show messages or move the chart. Hiding the window stops the panel first and then
 * reloads an S-57 database. The host and the hooks may be absent, so they are tested before each
 * use.
 */
#include "chartmaint/TKv93Update.h"

#include <QColor>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdint>

namespace {
constexpr const char* kCaption = "Kovire Update";
constexpr int kWarningIcon = 48;

// The usual system text of a result code.
std::string ResultText(int result) {
    // Result codes arrive as negative ints, while the case labels are unsigned: -2147024891
    // becomes 0x80070005 and gives "Access is denied."
    switch (static_cast<std::uint32_t>(result)) {
        case 0x80070005u:
            return "Access is denied.";
        case 0x80004005u:
            return "Unspecified error";
        case 0x80070057u:
            return "The parameter is incorrect.";
        case 0x8007000Eu:
            return "Not enough memory resources are available to complete this operation.";
        case 0x80004004u:
            return "Operation aborted";
        case 0x80070002u:
            return "The system cannot find the file specified.";
        default:
            // The cast keeps the minus sign out of the text, and only the digits are put in
            // capitals: -2147467263 reads "Error 0x80004001".
            return "Error 0x" + QString::number(static_cast<std::uint32_t>(result), 16).toUpper().toStdString();
    }
}
}  // namespace

TKv93Update::TKv93Update(chartmaint::IChartLibraryHost* host, Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint),
      host_(host),
      hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("TKv93Update"));
    setWindowTitle(QStringLiteral("Kovire KV93/3 update"));
    resize(748, 450);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel takes the window colours of the colour scheme in use (dark at night); only
    // the window's own face behind it is teal (paintEvent).
    UpdatesPanelAX1 = new chartmaint::Kv93UpdatePanel(this);
    // Without its own fill the panel would let the teal of the window show through.
    UpdatesPanelAX1->setAutoFillBackground(true);
    layout->addWidget(UpdatesPanelAX1);
    using Panel = chartmaint::Kv93UpdatePanel;
    connect(UpdatesPanelAX1, &Panel::DatabaseChanged, this, &TKv93Update::UpdatesPanelAX1DatabaseChanged);
    connect(UpdatesPanelAX1, &Panel::Notify, this, &TKv93Update::UpdatesPanelAX1Notify);
    connect(UpdatesPanelAX1, &Panel::S57Updates, this, &TKv93Update::UpdatesPanelAX1S57Updates);
    // Direct: the action is answered in place.
    connect(UpdatesPanelAX1, &Panel::S57UpdatesProgress, this, &TKv93Update::UpdatesPanelAX1S57UpdatesProgress,
            Qt::DirectConnection);
    connect(UpdatesPanelAX1, &Panel::GoToFrame, this, &TKv93Update::UpdatesPanelAX1GoToFrame);
}

void TKv93Update::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0, 128, 128));
}

void TKv93Update::showEvent(QShowEvent* event) {
    if (QWidget* main = parentWidget()) {
        const int width = hooks_.chartPanelWidth ? hooks_.chartPanelWidth() : main->width();
        const QRect g = main->geometry();
        // Lines the window up with the lower left of the main window: with the main window at top
        // 100 and 900 high, a height of 450 gives top 550. If the main window is the lower of the
        // two, the max keeps the offset at 0, so the tops meet.
        setGeometry(g.left(), g.top() + std::max(0, g.height() - height()), width, height());
    }
    if (host_ && host_->Ready()) {
        QString list;
        // Each name is followed by a semicolon, the last one too, as in "A;B;".
        for (const std::string& name : host_->DatabaseNames()) list += QString::fromStdString(name) + QLatin1Char(';');
        UpdatesPanelAX1->SetDatabaseList(list);
        // The database of the chart shown is the one most likely to be updated.
        UpdatesPanelAX1->ChooseDatabase(QString::fromStdString(host_->ShownDatabase()));
    }
    QDialog::showEvent(event);
    // The panel takes the keyboard focus; no click is sent into it.
    UpdatesPanelAX1->setFocus(Qt::ActiveWindowFocusReason);
}

void TKv93Update::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A run ends with the window: nothing works on the database once it is gone.
    UpdatesPanelAX1->Stop();
    // rfind from position 0 is a test for the start of the name: "(S57 North)" matches, "North"
    // does not. An empty name, when no database was chosen, does not match either. The reload
    // comes after Stop(), so that it follows the end of the run.
    if (host_ && currentDatabase_.rfind("(S57", 0) == 0) host_->ReloadDatabase(currentDatabase_);
}

void TKv93Update::UpdatesPanelAX1DatabaseChanged(const QString& name) {
    // Stored before the check, so CurrentDatabase() gives the panel's choice even when the host
    // does not know it.
    currentDatabase_ = name.toStdString();
    if (!host_ || !host_->Ready() || !host_->Catalogue(currentDatabase_)) {
        // A database the chart manager does not know is not given to the panel.
        UpdatesPanelAX1->SetDatabase({});
        return;
    }
    UpdatesPanelAX1->SetDatabase(host_->DatabaseFile(currentDatabase_));
}

void TKv93Update::UpdatesPanelAX1Notify(int notification, const QVariant& data) {
    // The reload comes before the message, so the host has already been told when the user reads
    // it. Other numbers, and a 1 whose data is not a string, are ignored.
    if (notification == 0) {
        if (host_) host_->ReloadDatabase(currentDatabase_);
        if (hooks_.showLanguageMessage) hooks_.showLanguageMessage("Kovire", 107, kWarningIcon);
    } else if (notification == 1 && data.typeId() == QMetaType::QString) {
        const std::string text = data.toString().toStdString();
        ShowMessage(text.empty() ? "No Remark" : text);
    }
}

void TKv93Update::UpdatesPanelAX1S57Updates(int result) {
    // This has to come before the test for negative values, or -1 would be shown as "Error
    // 0xFFFFFFFF". Zero and positive results go on to the language message.
    if (result == -1) return;
    if (result < 0) {
        ShowMessage(ResultText(result));
        return;
    }
    if (hooks_.showLanguageMessage) hooks_.showLanguageMessage("Kovire", 107, kWarningIcon);
}

void TKv93Update::UpdatesPanelAX1S57UpdatesProgress(int state, int* action, const QString& data, const QString&) {
    // On these early returns *action keeps the value the panel put there.
    if (!action || (state != 2 && state != 8) || data.isEmpty()) return;
    // The window's answers 1 and 2 become the panel's actions 0 and 1, and anything else, such as
    // 3 or 0, becomes 2. With no hook the answer counts as 1, so the action is 0.
    const int answer = hooks_.updateMessage ? hooks_.updateMessage(data.toStdString()) : 1;
    *action = answer == 1 ? 0 : (answer == 2 ? 1 : 2);
}

void TKv93Update::UpdatesPanelAX1GoToFrame(const QString& text) {
    // The order of the tests matters: the view is told of a new picture only after the host has
    // reported the object as selected.
    if (host_ && host_->SelectObject(text.toStdString()) && hooks_.chartPictureReady) hooks_.chartPictureReady();
}

void TKv93Update::ShowMessage(const std::string& text) {
    if (hooks_.messageBox) {
        hooks_.messageBox(text, kCaption);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kCaption), QString::fromStdString(text), QMessageBox::Ok,
                    this);
    // Left to itself the box guesses the format and could take a text from the panel for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
