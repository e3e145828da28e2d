/*
 * Shows a text report in an unwrapped editor where it can be changed, saved and printed. Showing
 * the window loads reportPath from disk, so the caller sets the path, headerLines and encReport
 * before the show. Save writes the memo and may change reportPath; Print works from the memo and
 * not from the file, so unsaved edits are printed too. Hiding clears encReport, which ties the
 * archiving of the usage record to one showing.
 */
#include "mariner/TDlgFileEdit.h"

#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <memory>

#include "frame/core/LanguageTexts.h"
#include "platform/libs/MessageBox.h"
#include "platform/win/Trace.h"

namespace {

constexpr int kRowsPerPage = 67;  // rows 0..66
constexpr int kMargin = 200;      // printer units

// Shared by the memo and the printout, so columns lined up with blanks on the screen stay lined up
// on paper.
QFont ReportFont(int points) {
    QFont font(QStringLiteral("Courier New"), points);
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    return font;
}

}  // namespace

TDlgFileEdit::TDlgFileEdit(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TDlgFileEdit"));
    setWindowTitle(QStringLiteral("Text Edit"));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setFont(ReportFont(10));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setDefault(true);
    OKBtn = new QPushButton(QStringLiteral("Save"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    PrintBtn = new QPushButton(QStringLiteral("Print"), this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    // Each button a third of the width.
    for (QPushButton* b : {CancelBtn, OKBtn, PrintBtn}) buttons->addWidget(b, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo, 1);
    layout->addLayout(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    resize(550, 400);
}

// A file that cannot be opened leaves the memo empty under the path as title, because the old text
// is cleared before the open.
void TDlgFileEdit::LoadReport() {
    setWindowTitle(reportPath);
    Memo->clear();
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = file.readAll();
    // The backup report ends with a zero byte; it is not text.
    while (bytes.endsWith('\0')) bytes.chop(1);
    Memo->setPlainText(QString::fromUtf8(bytes));
}

void TDlgFileEdit::showEvent(QShowEvent* event) {
    if (QWidget* main = parentWidget()) {
        // Bottom on the main window's bottom, right edge on the chart panel's right edge:
        // the side panel, the monitoring box and the banner beside it stay in sight.
        const QRect frame = main->geometry();
        const QRect chart = chartPanelArea ? chartPanelArea() : QRect();
        const int right = chart.isValid() ? chart.right() : frame.right();
        const int left = chart.isValid() ? chart.left() : frame.left();
        const QSize outer = frameGeometry().size();
        // right() and bottom() of a QRect are the last pixel inside, hence the + 1: with the
        // chart's right edge at 1499 and a window 550 wide, x is 950. The max calls hold the left
        // and top edges when the window is larger than the area.
        move(std::max(left, right + 1 - outer.width()), std::max(frame.top(), frame.bottom() + 1 - outer.height()));
    }
    LoadReport();
    QDialog::showEvent(event);
}

// The flag falls before onHide runs, so the next report is not archived unless its caller sets
// encReport again.
void TDlgFileEdit::hideEvent(QHideEvent* event) {
    encReport = false;
    if (onHide) onHide();
    QDialog::hideEvent(event);
}

void TDlgFileEdit::resizeEvent(QResizeEvent* event) { QDialog::resizeEvent(event); }

void TDlgFileEdit::OKBtnClick() {
    const QString chosen =
        askSaveName ? askSaveName(reportPath) : QFileDialog::getSaveFileName(this, OKBtn->text(), reportPath);
    if (!chosen.isEmpty()) reportPath = chosen;
    // Cancelled too: the memo goes back to the report file.
    QSaveFile out(reportPath);
    const QByteArray bytes = Memo->toPlainText().toUtf8();
    // QSaveFile writes to a temporary file and puts it in place in commit(), so a failed write
    // leaves the previous file as it was. A short write counts as a failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        platform::Trace("<TDlgFileEdit::OKBtnClick> Cannot write " + reportPath.toStdString());
    setWindowTitle(reportPath);
    if (encReport && archiveEncUsage) archiveEncUsage();
}

bool TDlgFileEdit::PrintText(const QString& text, QPrinter& printer) const {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.setFont(ReportFont(10));
    // Measured with the printer's metrics and not the screen's, since the rows are laid out in
    // printer units.
    const int lineHeight = QFontMetrics(painter.font(), &printer).height();
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text ending in a newline splits into one empty string too many. Dropped here, it cannot
    // cause a last page with nothing but the heading.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    const int heading = std::clamp(headerLines, 0, static_cast<int>(lines.size()));
    const auto put = [&](int row, const QString& line) { painter.drawText(kMargin, kMargin + row * lineHeight, line); };
    int row = 0;
    for (int i = 0; i < heading; ++i) put(row++, lines[i]);
    for (int i = heading; i < lines.size(); ++i) {
        if (row >= kRowsPerPage) {
            if (!printer.newPage()) {
                painter.end();
                return false;
            }
            row = 0;
            for (int h = 0; h < heading; ++h) put(row++, lines[h]);
        }
        put(row++, lines[i]);
    }
    return painter.end();
}

void TDlgFileEdit::PrintBtnClick() {
    std::unique_ptr<QPrinter> own;
    QPrinter* target = printer ? printer() : nullptr;
    if (target == nullptr) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        target = own.get();
    }
    if (!PrintText(Memo->toPlainText(), *target)) {
        platform::Trace("<TDlgFileEdit::PrintBtnClick> Printing failed");
        // The officer is told: a printout that silently never came would be missed.
        ShowMessageBox(LanguageFileText("FileEdit", "4", "Nothing was printed: no printer could be used."),
                       PrintBtn->text().toStdString(), BoxIcon::Warning);
    }
    if (encReport && archiveEncUsage) archiveEncUsage();
}
