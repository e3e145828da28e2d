#include "mariner/TDbObj.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "mariner/MarinerDrawing.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/MarinerStoreAccess.h"
#include "platform/win/TextCodec.h"

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
// The list is complete: the kind reads 100 + kind.
constexpr int kListComplete = 100;
// How often an open list looks whether the store changed under it (ms).
constexpr int kListRefreshMs = 500;
const char* const kRefreshTimer = "listRefresh";

int ObjectType(int kind) {
    switch (kind) {
        case 1:
            return kObjectTrack;
        case 2:
            return kObjectRoute;
        case 3:
            return kObjectLine;
        default:
            return 0;
    }
}

}  // namespace

TDbObj::TDbObj(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TDbObj"));
    setWindowTitle(QStringLiteral("Select by name/id"));
    lbListObj = new QComboBox(this);
    lbListObj->setObjectName(QStringLiteral("lbListObj"));
    lbListObj->setMaxVisibleItems(40);
    lbListObj->setCursor(Qt::PointingHandCursor);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    lbListObj->setFont(font);
    lbListObj->installEventFilter(this);
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    Retour = new QPushButton(QStringLiteral("Retour"), this);
    Retour->setObjectName(QStringLiteral("Retour"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(lbListObj, 1);
    row->addWidget(OK);
    row->addWidget(Retour);
    resize(708, 31);
    // The drawing repairs missing lengths and counts as it meets the objects, and chart
    // picks change them: an open list follows the store (the choice stays chosen).
    auto* refresh = new QTimer(this);
    refresh->setObjectName(QString::fromLatin1(kRefreshTimer));
    refresh->setInterval(kListRefreshMs);
    connect(refresh, &QTimer::timeout, this, [this, refresh] {
        if (store == nullptr || !store->IsOpen() || lbListObj->view()->isVisible()) return;
        if (refresh->property("stamp").toULongLong() == store->IdFile().ChangeStamp()) return;
        const int index = lbListObj->currentIndex();
        const QVariant chosen = index >= 0 ? lbListObj->itemData(index, kIdRole) : QVariant();
        FillList();
        if (chosen.isValid()) lbListObj->setCurrentIndex(lbListObj->findData(chosen, kIdRole));
    });
    connect(lbListObj, &QComboBox::activated, this, [this] { lbListObjChange(); });
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(true); });
    connect(Retour, &QPushButton::clicked, this, [this] { RetourClick(); });
}

QString TDbObj::ListLine(const MarinerObjectHeader& header) {
    double length = header.length / 10.0;
    if (header.type == kObjectRoute && header.colour == kLongRouteColour) length = header.length;
    char text[96];
    const std::string name = platform::ReadSlot(header.name, sizeof header.name);
    if (name.empty()) {
        std::snprintf(text, sizeof text, "#%9lu                    %7.1f NM", static_cast<unsigned long>(header.id),
                      length);
        return QString::fromLatin1(text);
    }
    // Padded by characters, not bytes, so that the columns stay in line for any name.
    QString line = QString::fromStdString(name).leftJustified(30, QLatin1Char(' '));
    std::snprintf(text, sizeof text, "%7.1f NM #%7lu", length, static_cast<unsigned long>(header.id));
    return line + QString::fromLatin1(text);
}

void TDbObj::FillList() {
    lbListObj->clear();
    const int type = ObjectType(kind_);
    if (store == nullptr || type == 0 || !store->IsOpen()) {
        if (kind_ > 0 && kind_ < kListComplete) StoreSelectKind = kind_ + kListComplete;
        return;
    }
    struct Line {
        QString text;
        std::uint32_t id;
        QString name;
    };
    if (auto* refresh = findChild<QTimer*>(QString::fromLatin1(kRefreshTimer)))
        refresh->setProperty("stamp", QVariant::fromValue<qulonglong>(store->IdFile().ChangeStamp()));
    std::vector<Line> lines;
    StoreObjectReader reader(*store);
    for (MarinerObjectHeader h : reader.HeadersOfType(type)) {
        if (h.type != type || h.id == kTemporaryRouteId) continue;
        // The track being recorded is still growing: it is chosen on the chart, not here.
        if (type == kObjectTrack && h.id == SettingsRecord.RecordingTrackId) continue;
        // A header the drawing has not completed yet (an object just stored, or outside
        // the chart shown) has no length: the list measures the object itself.
        if (h.length == 0 && (type == kObjectTrack || type == kObjectRoute || type == kObjectLine)) {
            const double nm = MeasuredLengthNm(reader.PointsOf(h.id), type);
            if (type == kObjectRoute && nm > kLongRouteNm) {
                h.length = ClampedMeasure(nm, 1.0);
                h.colour = kLongRouteColour;
            } else {
                h.length = ClampedMeasure(nm, 10.0);
            }
        }
        lines.push_back({ListLine(h), h.id, QString::fromStdString(platform::ReadSlot(h.name, sizeof h.name))});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
    for (const Line& l : lines) {
        lbListObj->addItem(l.text);
        const int row = lbListObj->count() - 1;
        lbListObj->setItemData(row, QVariant::fromValue<quint32>(l.id), kIdRole);
        lbListObj->setItemData(row, l.name, kNameRole);
    }
    // Nothing is chosen until the navigator chooses.
    lbListObj->setCurrentIndex(-1);
    if (kind_ > 0) StoreSelectKind = kind_ + kListComplete;
}

void TDbObj::Open(int kind, bool retourAllowed) {
    StoreSelectKind = kind;
    ObjectSelectMode = kind;
    setProperty("retourEnabled", retourAllowed);
    if (isVisible()) hide();
    show();
}

void TDbObj::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    kind_ = StoreSelectKind % kListComplete;
    // Reversing means something for routes only; the route openers may also refuse it.
    const QVariant allowed = property("retourEnabled");
    Retour->setEnabled(kind_ == 2 && (!allowed.isValid() || allowed.toBool()));
    FillList();
    if (auto* refresh = findChild<QTimer*>(QString::fromLatin1(kRefreshTimer))) refresh->start();
    if (arrangePanels) arrangePanels();
}

void TDbObj::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (auto* refresh = findChild<QTimer*>(QString::fromLatin1(kRefreshTimer))) refresh->stop();
    StoreSelectKind = 0;
    if (arrangePanels) arrangePanels();
}

void TDbObj::lbListObjChange() {
    // The next press is OK's: the pointer waits on it.
    QCursor::setPos(OK->mapToGlobal(OK->rect().center()));
}

bool TDbObj::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbListObj && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Right) {
            OKClick(true);
            return true;
        }
        if (key == Qt::Key_Left) {
            if (Retour->isEnabled()) RetourClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDbObj::OKClick(bool withSender) {
    // Hidden, the window answers for the route selection still armed (the route bar's OK).
    const bool shown = isVisible();
    const int kind = shown && kind_ != 0                ? kind_
                     : ObjectSelectMode == kSelectRoute ? 2
                                                        : StoreSelectKind % kListComplete;
    const int index = shown ? lbListObj->currentIndex() : -1;
    const bool chosen = index >= 0;
    const std::uint32_t id = chosen ? lbListObj->itemData(index, kIdRole).value<quint32>() : 0;
    R_typ* route = CurrentRoute;

    if (kind == 2 && route != nullptr) {
        if (chosen) {
            // A route chosen while the buffer holds waypoints is joined onto them.
            const bool joined = route->count > 0;
            route->secondNameShown = joined ? 1 : 0;
            QString name = lbListObj->itemData(index, kNameRole).toString().trimmed();
            if (name.isEmpty()) name = QStringLiteral("id: %1").arg(id);
            if (!withSender) name += QStringLiteral("(<--)");
            const std::string text = name.toStdString();
            if (joined) {
                platform::CopyToSlot(route->secondName, sizeof route->secondName, text);
            } else {
                platform::CopyToSlot(route->name, sizeof route->name, text);
                route->secondName[0] = '\0';
            }
        }
        if (releaseRouteButtons) releaseRouteButtons();
        EditingActive = false;
    }

    if (chosen && id != 0) {
        if (kind == 1 && store != nullptr) {
            store->AddToSelection(id);
        } else if (kind == 2 && route != nullptr) {
            route->id = id;
            route->loadPending = 1;
            RouteForward = withSender;
            RouteOriginFlag = withSender ? 1 : 0;
            RouteChanged = true;
            // The display tick activates it once the drawing has loaded its waypoints.
            RouteActivationPending = true;
        } else if (kind == 3 && store != nullptr) {
            store->importantLineId = id;
        }
    } else if (kind == 2 && route != nullptr) {
        // Only the route selection gives the route back: a track or line list closed
        // without a choice leaves the current route alone.
        route->loadPending = 0;
        route->id = RestoreRouteId;
        route->mode = RestoreRouteId != 0 ? kRouteReady : kRouteEmpty;
        EditingActive = false;
    }

    ObjectSelectMode = kSelectNone;
    hide();
    if (recalculateRoute) recalculateRoute();
    OverlayRedrawPending = true;
}
