/*
 * Lets one depth sounding be corrected or deleted in a small modal popup. Ask, called directly or
 * through the DepthPopupFace adapter, presets the result, opens the window and blocks in exec()
 * until it closes. The buttons change the result before they accept, and Ask returns what it then
 * holds.
 */
#include "mariner/TDptEdit.h"

#include <QCursor>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

#include "mariner/DepthSoundingTiles.h"

namespace {

QLineEdit* FixedText(const char* text, const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    return edit;
}

// The depth walk's question, answered by the window.
class DepthPopupFace : public IDepthValuePopup {
public:
    explicit DepthPopupFace(TDptEdit& window) : window_(window) {}
    int Ask(int value, const IntPoint& topLeft, int width) override { return window_.Ask(value, topLeft, width); }

private:
    TDptEdit& window_;
};

}  // namespace

// Defined here, where IDepthValuePopup is a complete type, because the unique_ptr member has to
// delete it.
TDptEdit::~TDptEdit() = default;

TDptEdit::TDptEdit(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TDptEdit"));
    setModal(true);
    csDpt = new QSpinBox(this);
    csDpt->setObjectName(QStringLiteral("csDpt"));
    csDpt->setRange(0, 999);
    edRough = FixedText("0.979", "edRough", this);
    edHard = FixedText("1.627", "edHard", this);
    btnDel = new QPushButton(QStringLiteral("Del"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    grid->addWidget(csDpt, 0, 0);
    grid->addWidget(btnDel, 0, 1);
    grid->addWidget(btnOK, 0, 2);
    grid->addWidget(edRough, 1, 0);
    grid->addWidget(edHard, 1, 1, 1, 2);
    resize(126, 42);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    popup_ = std::make_unique<DepthPopupFace>(*this);
}

int TDptEdit::Ask(int value, const IntPoint& topLeft, int width) {
    const int shown = std::clamp(value, 0, 999);
    csDpt->setValue(shown);
    // Preset, so a popup closed without a button gives back the caller's value and not the clamped
    // one: 1200 is shown as 999, closing answers 1200 and OK answers 999.
    result = value;
    if (injectedValue) {
        // An empty injected answer falls through to the window, which then waits for the
        // navigator.
        if (const std::optional<int> given = injectedValue(shown)) {
            result = *given;
            return result;
        }
    }
    clicked_ = toScreen ? toScreen(topLeft) : QPoint(topLeft.x, topLeft.y);
    resize(std::max(width, 126), height());
    move(clicked_);
    csDpt->setFocus();
    csDpt->selectAll();
    exec();
    return result;
}

void TDptEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done after Ask's move and the base class, so the spin box is in its place when its centre is
    // mapped to the screen.
    QCursor::setPos(csDpt->mapToGlobal(csDpt->rect().center()));
}

void TDptEdit::btnOKClick() {
    result = csDpt->value();
    accept();
    // The pointer goes back beside the sounding it came from.
    QCursor::setPos(clicked_);
}

void TDptEdit::btnDelClick() {
    result = 0;
    accept();
}
