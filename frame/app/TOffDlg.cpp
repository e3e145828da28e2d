#include "frame/app/TOffDlg.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include "frame/app/AppGlobals.h"
#include "frame/app/MessageBox.h"
#include "frame/app/TForm1.h"
#include "frame/core/LanguageTexts.h"

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint, QRect where) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(where);
    return button;
}

void PointerBelowScreenCentre() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The centre as half the screen's width and height (QRect::center() lies a pixel
        // left of and above it on a screen of even size).
        const QRect area = screen->geometry();
        QCursor::setPos(area.x() + area.width() / 2 - 25, area.y() + area.height() / 2 + 60);
    }
}

}  // namespace

TOffDlg::TOffDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TOffDlg"));
    setWindowTitle(QStringLiteral("Zavivu  ECS"));
    QFont f(QStringLiteral("Haettenschweiler"), 20);
    setFont(f);
    ExitBtn = MakeButton(this, "ExitBtn", "Exit", "Exit to Windows desktop", QRect(4, 4, 112, 28));
    MiniBtn = MakeButton(this, "MiniBtn", "Minimize", "Run Zavivu in background", QRect(122, 4, 112, 28));
    OffBtn = MakeButton(this, "OffBtn", "Shut down", "Shut down Zavivu AND computer", QRect(4, 37, 112, 28));
    CancelBtn = MakeButton(this, "CancelBtn", "Cancel", "", QRect(122, 37, 112, 28));
    CancelBtn->setDefault(true);
    connect(ExitBtn, &QPushButton::clicked, this, &TOffDlg::ExitBtnClick);
    connect(MiniBtn, &QPushButton::clicked, this, &TOffDlg::MiniBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOffDlg::CancelBtnClick);
    connect(OffBtn, &QPushButton::clicked, this, &TOffDlg::OffBtnClick);
    // Escape cancels (the default reject also only hides).
    connect(this, &QDialog::rejected, this, &TOffDlg::CancelBtnClick);
    LayOutButtons();
}

void TOffDlg::LayOutButtons() {
    // The buttons fit their words in the face in use (the narrow display face is often
    // absent, and the language file may give longer words).
    const QFontMetrics metrics(font());
    int width = 112;
    int height = std::max(28, metrics.height() + 10);
    for (QPushButton* b : {ExitBtn, MiniBtn, OffBtn, CancelBtn}) {
        width = std::max(width, metrics.horizontalAdvance(b->text()) + 24);
    }
    constexpr int kGap = 4;
    ExitBtn->setGeometry(kGap, kGap, width, height);
    MiniBtn->setGeometry(2 * kGap + width, kGap, width, height);
    OffBtn->setGeometry(kGap, 2 * kGap + height, width, height);
    CancelBtn->setGeometry(2 * kGap + width, 2 * kGap + height, width, height);
    setFixedSize(3 * kGap + 2 * width, 3 * kGap + 2 * height);
}

void TOffDlg::showEvent(QShowEvent* event) {
    LayOutButtons();
    QDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    FormActivate();
}

void TOffDlg::FormActivate() {
    // Onto the Cancel button.
    QCursor::setPos(mapToGlobal(CancelBtn->geometry().center()));
}

void TOffDlg::ExitBtnClick() {
    hide();
    if (Form1 != nullptr) Form1->ExitExecute(nullptr);
}

void TOffDlg::MiniBtnClick() {
    hide();
    if (Form1 != nullptr) Form1->showMinimized();
}

void TOffDlg::CancelBtnClick() { hide(); }

void TOffDlg::OffBtnClick() {
    hide();
    PointerBelowScreenCentre();
    const std::string question = LanguageFileText("OffDlg", "q1", "Do you really want to switch off Zavivu computer ?");
    if (ShowMessageBox(question, "Zavivu ECS", BoxIcon::Question, BoxButtons::YesNo) != BoxAnswer::Yes) {
        return;
    }
    ExitToDesktop = false;
    if (Form1 != nullptr) Form1->ExitExecute(nullptr);
}
