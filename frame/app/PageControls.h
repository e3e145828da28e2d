#pragma once
// The controls of the main window's tool pages and panels: each carries its control name
// as object name (tests, the colour schemes and the handlers of other pages find it by
// name) and stands at a fixed place, as the rest of the window does. GUI thread only.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

template <typename Control>
Control* PlaceControl(Control* control, const char* name, int x, int y, int w, int h) {
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(x, y, w, h);
    return control;
}

// A caption beside a control; captions have no control name.
inline QLabel* PageLabel(QWidget* page, const QString& text, int x, int y, int w, int h = 20) {
    auto* label = new QLabel(text, page);
    label->setGeometry(x, y, w, h);
    return label;
}

inline QCheckBox* PageCheck(QWidget* page, const char* name, const QString& caption, int x, int y, int w, int h = 20) {
    return PlaceControl(new QCheckBox(caption, page), name, x, y, w, h);
}

inline QComboBox* PageCombo(QWidget* page, const char* name, const QStringList& items, int x, int y, int w) {
    auto* box = PlaceControl(new QComboBox(page), name, x, y, w, 22);
    box->addItems(items);
    return box;
}

inline QPushButton* PagePushButton(QWidget* page, const char* name, const QString& caption, int x, int y, int w) {
    return PlaceControl(new QPushButton(caption, page), name, x, y, w, 22);
}

inline QGroupBox* PageGroup(QWidget* page, const char* name, const QString& caption, int x, int y, int w, int h) {
    return PlaceControl(new QGroupBox(caption, page), name, x, y, w, h);
}

// A caption that does not fit its place in the face in use is set smaller (down to 6 pt)
// instead of being cut: the pages stand at fixed places made for a narrower face. Starts
// from the page's own face, so a caption changed by a language switch is fitted afresh.
inline void FitCaption(QWidget* control) {
    QFont font = control->parentWidget() != nullptr ? control->parentWidget()->font() : control->font();
    control->setFont(font);
    while (control->sizeHint().width() > control->width() && font.pointSizeF() > 6.0) {
        font.setPointSizeF(std::max(6.0, font.pointSizeF() - 0.5));
        control->setFont(font);
    }
}

// The smaller font of a page with many controls, so that they fit the side panel.
inline void UseSmallPageFont(QWidget* page) {
    QFont small = page->font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    page->setFont(small);
}
