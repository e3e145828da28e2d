#pragma once
// The controls of the main window's tool pages and panels: each carries its control name
// as object name (tests, the colour schemes and the handlers of other pages find it by
// name) and stands at a fixed place, as the rest of the window does. GUI thread only.
#include <algorithm>
#include <initializer_list>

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

// Captions that do not fit their places in the face in use are set smaller (down to 6 pt)
// instead of being cut: the pages stand at fixed places made for a narrower face. The
// controls of one group share one size, the largest at which every caption fits, so that
// none reads smaller than its neighbours. Starts from the page's own face, so captions
// changed by a language switch are fitted afresh.
inline void FitCaptions(std::initializer_list<QWidget*> controls) {
    QFont font;
    bool first = true;
    for (QWidget* control : controls) {
        if (control == nullptr) continue;
        if (first) font = control->parentWidget() != nullptr ? control->parentWidget()->font() : control->font();
        first = false;
        control->setFont(font);
    }
    const auto someCut = [&] {
        for (QWidget* control : controls)
            if (control != nullptr && control->sizeHint().width() > control->width()) return true;
        return false;
    };
    while (someCut() && font.pointSizeF() > 6.0) {
        font.setPointSizeF(std::max(6.0, font.pointSizeF() - 0.5));
        for (QWidget* control : controls)
            if (control != nullptr) control->setFont(font);
    }
}

// The smaller font of a page with many controls, so that they fit the side panel.
inline void UseSmallPageFont(QWidget* page) {
    QFont small = page->font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
    page->setFont(small);
}
