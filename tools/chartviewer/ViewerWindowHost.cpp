#include "ViewerWindowHost.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "chartview/MapView.h"

void ViewerWindowHost::ForwardKey(QKeyEvent* event) {
    if (event == nullptr) return;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<quint16>(event->count()));
    QCoreApplication::sendEvent(&window_, &copy);
}

void ViewerWindowHost::SetViewSelection(const std::string& identity) {
    view_.SetActiveDatabase(identity, false);
    window_.update();
}

// ---------------------------------------------------------------------------------------
// Object inspector.

// ---- end of the object inspector ----

// ---------------------------------------------------------------------------------------
// Tide window.

// ---- end of the tide window ----

// ---------------------------------------------------------------------------------------
// Legend and INT 1 dictionary.

// ---- end of the legend and INT 1 dictionary ----

// ---------------------------------------------------------------------------------------
// Supplementary data and object picture.

// ---- end of the supplementary data and object picture ----
