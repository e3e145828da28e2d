// The object information window's storing: what was edited goes to the store when the
// window hides. GUI thread only.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include "frame/core/GlobalTables.h"
#include "frame/core/NavigationMath.h"
#include "mariner/MarinerObjectStore.h"
#include "mariner/TQueryDlg.h"
#include "platform/widgets/OnScreenKeyboard.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace {

constexpr std::uint16_t kDepthMarkColour = 6;
constexpr std::size_t kNameBytes = sizeof(MarinerObjectHeader::name);

// A route's colour field doubles as its transfer state. StoreHeaderEdits leaves a route alone
// unless its colour is one of these two, and the storing methods then mark it kRouteColourChanged.
bool TransferColour(std::uint16_t colour) { return colour == kRouteColourChanged || colour == kRouteColourInStep; }

// The depth of a depth mark's name "@<metres>": whole metres, digits after a decimal
// point ignored; the measure in 0.1 m. A name that gives no number is depth 0.
std::uint16_t DepthMarkMeasure(const std::string& name) {
    // Digits are read from the character after the '@' and end at the first other character:
    // "@12.7" gives 12 and so 120, "@" alone gives 0, "@7000" gives 65530. Leaving the loop early
    // also keeps a long row of digits from overflowing the sum.
    long metres = 0;
    for (std::size_t i = 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        metres = metres * 10 + (name[i] - '0');
        // The measure holds 6553.5 m at most: a longer number is not a depth.
        if (metres > 6553) return 65530;
    }
    return static_cast<std::uint16_t>(metres * 10);
}

}  // namespace

// The picture, the chart's time label and the keys go first, then the edits are stored while
// PickedHeader and the controls still hold them. The panels are arranged last, when clearOfRoute_
// no longer applies.
void TQueryDlg::FormHide() {
    host_->HidePicture();
    host_->ShowTrackPointTime(std::nullopt);
    for (platform::OnScreenKeyboard* k : {iKeyBoard1, iKeyBoard2}) k->hide();
    StoreObjectInfo();
    if (!host_->RouteBeingDrawn()) host_->MovePointerTo(clickPixel_);
    host_->FocusPositionWindow();
    // The mode goes back only if this window had taken it. Clearing the flag keeps a second run
    // from putting an old mode back over a newer one.
    if (keypadTaken_) host_->SetKeypadMode(previousKeypadMode_);
    keypadTaken_ = false;
    clearOfRoute_ = false;
    host_->ArrangePanels();
}

// Three flags decide what is written: modified_ the warning and the header, infoChanged_ the text,
// textChanged_ the name. The order matters: the warning step can change which point is shown or
// drop the text edit, so it has to run before StoreText. The flags are cleared whether or not a
// write succeeded; a failure is only traced.
void TQueryDlg::StoreObjectInfo() {
    if (PastTrackIndex >= 0) {
        // Past-track points have no stored record, so nothing is written. The index is reset
        // before hide(), so that storing started by the hiding does not enter this branch again.
        PastTrackIndex = -1;
        for (QWidget* w : std::initializer_list<QWidget*>{Text, ObjInfo}) {
            w->setEnabled(true);
            w->setBackgroundRole(QPalette::Base);
        }
        if (isVisible()) hide();
        return;
    }
    if (store_ == nullptr || !store_->IsOpen() || PickedHeader.id == 0) {
        modified_ = textChanged_ = infoChanged_ = false;
        return;
    }
    if (modified_) {
        if (PickedHeader.type == kObjectRoute && PickedPoint >= 0) {
            if (PointHit)
                StoreRouteWarning();
            else
                AddCriticalPointOnLeg();
        }
        StoreHeaderEdits();
        host_->RequestOverlayRedraw();
        modified_ = false;
    }
    if (infoChanged_) StoreText();
    // While a transfer count-down runs the name is stored even if unedited, because StoreName is
    // also what writes the changed colour into the stored header.
    if (textChanged_ || host_->TransferCountdown() > 0) StoreName();
    textChanged_ = infoChanged_ = false;
    host_->RequestOverlayRedraw();
}

// Writes the warning held in the route buffer's slot to the stored point. Slots below
// kQueryCriticalPointSlot are waypoints, whose record is only updated; a critical point is
// updated, or deleted once its unit is 0.
void TQueryDlg::StoreRouteWarning() {
    R_typ* buffer = RouteBuffer();
    if (buffer == nullptr || PickedPoint < 0 || PickedPoint >= RouteSlotCount) return;
    const WP_typ& wp = buffer->wp[PickedPoint];
    const std::uint32_t id = PickedHeader.id;
    if (PickedPoint < kQueryCriticalPointSlot) {
        // The picked waypoint's own record, whichever waypoint's text is shown.
        const int number = wp.pointNumber + 1;
        // Bytes 34 and 36 of the first point are the route's default lane and speed.
        if (number <= 1) return;
        // The whole record is read first and only its two warning values are replaced, so the
        // point's other data survives the write.
        MarinerObjectPoint p{};
        if (!store_->ReadPoint(id, static_cast<std::uint16_t>(number), p)) return;
        p.values[7] = static_cast<std::uint16_t>(wp.cpUnit);
        p.values[8] = static_cast<std::uint16_t>(wp.cpValue);
        if (!store_->WritePoint(p)) platform::Trace("<TQueryDlg::StoreObjectInfo> Waypoint warning not stored");
        return;
    }
    const int number = PickedCriticalPointNumber();
    if (number == 0) return;
    MarinerObjectPoint p{};
    if (!store_->ReadPoint(id, static_cast<std::uint16_t>(number), p)) return;
    if (wp.cpUnit != 0) {
        p.values[7] = static_cast<std::uint16_t>(wp.cpUnit);
        p.values[8] = static_cast<std::uint16_t>(wp.cpValue);
        if (!store_->WritePoint(p)) platform::Trace("<TQueryDlg::StoreObjectInfo> Critical point warning not stored");
        return;
    }
    // A critical point without its warning has no purpose: it goes with its text.
    ctree::KeyedFile& points = store_->PointFile();
    ctree::KeyedFile& texts = store_->InfoFile();
    const std::uint16_t n = static_cast<std::uint16_t>(number);
    bool ok = points.Begin() == ctree::kOk;
    if (ok) {
        MarinerObjectPoint scratch{};
        // The read by key makes the record current, which is what DeleteCurrent then removes.
        ok = points.ReadByKey(kPointIndex, PointKey(id, n), &scratch, sizeof scratch) == ctree::kOk &&
             points.DeleteCurrent() == ctree::kOk;
        MarinerInfoRecord* text = &InfoBuffer;
        // A point need not have a text: when none is found ok stays true and the deletion is still
        // committed. A text that is found but can't be deleted rolls the work back.
        if (ok && texts.ReadByKey(kInfoRecordIndex, InfoKey(id, n), text, kInfoHeaderBytes) == ctree::kOk)
            ok = texts.DeleteCurrent() == ctree::kOk;
        if (ok)
            ok = points.Commit() == ctree::kOk;
        else
            points.Rollback();
    }
    if (!ok) {
        platform::Trace("<TQueryDlg::StoreObjectInfo> Critical point " + std::to_string(number) + " not deleted");
        return;
    }
    updating_ = true;
    ObjInfo->clear();
    updating_ = false;
    // Must be cleared here, since StoreObjectInfo tests it next and StoreText would otherwise
    // write a text for the point just deleted.
    infoChanged_ = false;
    ReloadRoute(*buffer);
}

// Turns the warning set on a picked leg into a new critical point at the clicked position. The
// route is then loaded again so that its buffer holds the point too.
void TQueryDlg::AddCriticalPointOnLeg() {
    // Nothing to warn of: no point is added.
    if (legWarningUnit_ == 0) return;
    R_typ* buffer = RouteBuffer();
    const std::uint32_t id = PickedHeader.id;
    std::vector<MarinerObjectPoint> waypoints;
    for (const MarinerObjectPoint& p : store_->ReadPoints(id))
        if (p.number < kFirstExtraPointNumber) waypoints.push_back(p);
    // The point warns before the waypoint the picked leg ends at.
    const int owner = PickedPoint + 1;
    // The pick gives the leg's first waypoint, counted from 0, so the next one ends the leg. With
    // four waypoints, slot 2 gives owner 3, the last; slot 3 gives 4, which starts no leg, and
    // nothing is added.
    if (owner < 1 || owner >= static_cast<int>(waypoints.size())) return;
    const int number = store_->FindFreeExtraPointNumber(id);
    if (number < 0) {
        platform::Trace("<TQueryDlg::StoreObjectInfo> Route " + std::to_string(id) + " has no free critical point");
        return;
    }
    const MarinerObjectPoint& end = waypoints[static_cast<std::size_t>(owner)];
    double distanceNm = 0.0, bearing = 0.0;
    BearingDistance(distanceNm, bearing, clickPosition_,
                    {EngineUnitsFromStore(end.lon), EngineUnitsFromStore(end.lat)});
    MarinerObjectPoint p{};
    p.id = id;
    p.number = static_cast<std::uint16_t>(number);
    p.lat = StoreUnitsFromEngine(clickPosition_.lat);
    p.lon = StoreUnitsFromEngine(clickPosition_.lon);
    p.time = host_->Now();
    // The distance to the leg's end is kept in hundredths of a mile: 2.5 becomes 250. The clamp
    // holds it within 16 bits, at most 655.35.
    p.values[0] = static_cast<std::uint16_t>(std::clamp(std::lround(distanceNm * 100.0), 0L, 65535L));
    p.values[1] = static_cast<std::uint16_t>(owner);
    p.values[3] = static_cast<std::uint16_t>(number);
    p.values[7] = static_cast<std::uint16_t>(legWarningUnit_);
    p.values[8] = static_cast<std::uint16_t>(std::max(legWarningValue_, 1));
    if (!store_->WritePoint(p)) {
        platform::Trace("<TQueryDlg::StoreObjectInfo> Critical point not stored");
        return;
    }
    // Set before StoreText runs, which asks TextSequence for the record of what is shown.
    ShownWaypoint = number;
    if (buffer != nullptr) ReloadRoute(*buffer);
}

// Empties the buffer and fills it from the store, which wipes every slot's unsaved values; store
// them first. The route's id is left in place because the load needs it.
void TQueryDlg::ReloadRoute(R_typ& route) {
    route.count = 0;
    route.extraCount = 0;
    route.loadPending = 1;
    for (WP_typ& wp : route.wp) wp.Clear();
    // The store loads into the current route buffer.
    R_typ* previous = CurrentRoute;
    CurrentRoute = &route;
    store_->DrawObject(nullptr, kDrawRouteAndLoad, route.id);
    // Restored before the host is told, so that RouteReloaded finds the usual CurrentRoute and a
    // filled buffer.
    CurrentRoute = previous;
    host_->RouteReloaded(route);
}

void TQueryDlg::StoreHeaderEdits() {
    const bool route = PickedHeader.type == kObjectRoute;
    if (route && !TransferColour(PickedHeader.colour)) return;
    MarinerObjectHeader h{};
    // The header is read afresh so that the edits go onto the record as it now stands. If the id
    // is gone or belongs to another kind of object, nothing is written.
    if (!store_->ReadHeader(PickedHeader.id, h) || h.type != PickedHeader.type) return;
    PickedHeader = h;
    if (route) {
        h.colour = kRouteColourChanged;
        // Six ticks of 10 s: each edit gives the route a full minute again before it is sent.
        host_->SetTransferCountdown(6);
    }
    h.time = host_->Now();
    const bool fill = ckFill->isChecked();
    if (h.type == kObjectLine) {
        // The fill is coded in the colour number, with a step of 10 for lines and 20 for the kinds
        // in the last branch. A line of colour 13 becomes 23 when the box is cleared and 13 again
        // when it is ticked; the tests against 20 keep 23 from being raised a second time.
        if (fill && h.colour > 20) h.colour -= 10;
        if (!fill && h.colour < 20) h.colour += 10;
    } else if (h.type > kObjectField) {
        const QTime t = dtTime->time();
        // Replaces the storing time set above with the time of day entered, on the day dayStart_
        // begins: 14:30 adds 52200 seconds.
        h.time = dayStart_ + static_cast<std::uint32_t>(t.hour() * 3600 + t.minute() * 60);
    } else {
        if (fill && h.colour > 20) h.colour -= 20;
        if (!fill && h.colour < 20) h.colour += 20;
    }
    if (h.type == kObjectPredictedCurrent || h.type == kObjectActualCurrent)
        h.count = static_cast<std::uint16_t>(udSpd->value());
    if (store_->RewriteHeader(h))
        PickedHeader = h;
    else
        platform::Trace("<TQueryDlg::StoreObjectInfo> Object " + std::to_string(h.id) + " not rewritten");
}

void TQueryDlg::StoreText() {
    // The limit counts UTF-8 bytes, not characters, so a text with Norwegian letters holds fewer
    // of them.
    const std::string text = platform::TruncateUtf8(ObjInfo->toPlainText().toStdString(), kInfoTextBytes);
    const std::uint16_t sequence = TextSequence();
    const std::uint32_t id = PickedHeader.id;
    if (PickedHeader.type == kObjectRoute && TransferColour(PickedHeader.colour)) {
        // Only the copy in memory is marked here. The count-down started next makes
        // StoreObjectInfo go on to StoreName, which writes the mark to the store.
        PickedHeader.colour = kRouteColourChanged;
        host_->SetTransferCountdown(6);
    }
    const int rc = store_->WriteText(id, sequence, text);
    if (rc != ctree::kOk)
        platform::Trace("<TQueryDlg::StoreObjectInfo> Text of " + std::to_string(id) + " not stored (" +
                        std::to_string(rc) + ")");
    // Sequence 0 is the route's own text, which belongs to no slot of the buffer.
    if (PickedHeader.type != kObjectRoute || sequence == 0) return;
    if (R_typ* buffer = RouteBuffer()) {
        for (WP_typ& wp : buffer->wp) {
            if (wp.storeId != id) continue;
            const bool critical = &wp - buffer->wp >= FirstCriticalPointSlot;
            // A critical slot carries its stored number in turnRadius, while a waypoint's is
            // pointNumber + 1: sequence 5 finds the waypoint with pointNumber 4.
            if ((critical && wp.turnRadius == sequence) || (!critical && wp.pointNumber + 1 == sequence)) {
                wp.text.Assign(text);
                break;
            }
        }
    }
}

// Writes the name and, with it, what the name implies for the object. It reads textChanged_, so
// the caller may clear that flag only afterwards.
void TQueryDlg::StoreName() {
    const std::string name = platform::TruncateUtf8(Text->text().toStdString(), kNameBytes - 1);
    if (PickedHeader.type == kObjectRoute) {
        if (R_typ* buffer = RouteBuffer()) platform::CopyToSlot(buffer->name, sizeof buffer->name, name);
    }
    MarinerObjectHeader h{};
    if (!store_->ReadHeader(PickedHeader.id, h) || h.type != PickedHeader.type) return;
    platform::CopyToSlot(h.name, kNameBytes, name);
    // A symbol named "@<metres>" is a depth mark, drawn in black.
    if (h.type == kObjectSymbol && name.starts_with('@')) {
        h.length = DepthMarkMeasure(name);
        h.colour = kDepthMarkColour;
        h.count = 0;
    }
    // The next drawing measures and counts them again.
    if (h.type < kObjectSymbol) {
        h.length = 0;
        h.count = 0;
    }
    h.time = host_->Now();
    if (TransferColour(h.colour)) {
        h.colour = kRouteColourChanged;
        // A store made only because the count-down is running must not restart it, or closing the
        // window again and again would keep putting the transfer off.
        if (textChanged_) host_->SetTransferCountdown(6);
    }
    if (store_->RewriteHeader(h))
        PickedHeader = h;
    else
        platform::Trace("<TQueryDlg::StoreObjectInfo> Name of " + std::to_string(h.id) + " not stored");
}
