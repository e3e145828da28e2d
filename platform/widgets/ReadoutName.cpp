/*
 * Places a small caption label inside a readout label and reserves its width as the readout's left
 * margin, so the value starts beside it. Creating a name fits it at once; a later change of text
 * or font needs another fit, which finds the names by their marker property.
 */
#include "platform/widgets/ReadoutName.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>

QLabel* NameReadout(QLabel* readout, const char* objectName, const QString& text) {
    if (readout == nullptr) return nullptr;
    auto* name = readout->findChild<QLabel*>(QString::fromLatin1(objectName), Qt::FindDirectChildrenOnly);
    if (name == nullptr) {
        name = new QLabel(text, readout);
        name->setObjectName(QString::fromLatin1(objectName));
    }
    name->setProperty(kReadoutNameProperty, true);
    name->setTextFormat(Qt::PlainText);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FitReadoutName(name);
    return name;
}

// A label just created also reports itself hidden, so the explicit show/hide test lets it through
// and skips only names hidden on purpose.
void FitReadoutName(QLabel* name) {
    auto* readout = qobject_cast<QLabel*>(name != nullptr ? name->parentWidget() : nullptr);
    // A readout may hold one name per unit; only the shown one sets the value's margin.
    if (readout == nullptr || (name->isHidden() && name->testAttribute(Qt::WA_WState_ExplicitShowHide))) return;
    QFont small = readout->font();
    // A 10 point readout gives an 8 point name; 7 points would give 5.6 and is held at 6.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    name->setFont(small);
    // 3 px between the name and the value.
    const int width = QFontMetrics(small).horizontalAdvance(name->text()) + 3;
    name->setGeometry(0, 0, width, readout->height());
    readout->setContentsMargins(width, 0, 0, 0);
}

void FitReadoutNames(QWidget* root) {
    if (root == nullptr) return;
    for (QLabel* name : root->findChildren<QLabel*>()) {
        if (name->property(kReadoutNameProperty).toBool()) FitReadoutName(name);
    }
}
