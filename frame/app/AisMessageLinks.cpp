#include "frame/app/AisMessageLinks.h"

#include <QCheckBox>
#include <QToolButton>

#include "chartdisplay/DisplayGlobals.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/TForm1.h"
#include "sensors/AisDecoder.h"
#include "sensors/AisFiles.h"
#include "sensors/AisMessageStore.h"
#include "sensors/AisRadarHandlers.h"
#include "sensors/AisTransponder.h"
#include "sensors/TArpaDlg.h"
#include "sensors/TargetUpdate.h"

void ConnectAisMessageLinks() {
    TargetWindowLinks& w = TargetWindowHooks;
    w.sendToTransponder = [](const std::string& sentences) {
        return SendToAisTransponder(FinishTransponderSentences(sentences),
                                    Form1 != nullptr ? Form1->NetInputs() : nullptr);
    };
    w.pressAisDisplayButton = [] {
        QToolButton* ais = Form1 != nullptr ? Form1->ToolButton(QStringLiteral("AisBtn")) : nullptr;
        if (ais == nullptr || ais->isChecked()) return;
        ais->setChecked(true);
        OverlayRedrawPending = true;
    };
    AisHooks.storeReceivedMessage = [](std::int32_t sender, std::int32_t destination, int type, const char* text) {
        StoreReceivedAisMessage(ArpaDlg, sender, destination, type, text);
    };
    AisHooks.storeMetHydro = [](std::int32_t mmsi, const AisMetHydroData& report) {
        StoreMetHydroReport(AisFiles.infoFile, mmsi, report);
    };
    // New static data of the own transponder: the window showing the own ship shows it,
    // unless it shows a transponder alarm waiting for its "Ack.": that stays until answered.
    AisHooks.ownStaticChanged = [] {
        if (ArpaDlg != nullptr && ArpaDlg->isVisible() && SelectedTargetSlot == kOwnAisSlot &&
            PendingTransponderAlarm < 0)
            ArpaDlg->ShowTarget(false);
    };
    // The CPA box of the target window draws or takes away the CPA points at once.
    if (ArpaDlg != nullptr)
        QObject::connect(ArpaDlg->ckCPA, &QCheckBox::toggled, ArpaDlg, [] { OverlayRedrawPending = true; });
    AisRadarHooks.transponderAlarm = [](int alarmNumber, const std::string& text) {
        if (ArpaDlg != nullptr) ArpaDlg->ShowTransponderAlarm(alarmNumber, text);
    };
    AisRadarHooks.addressedMessageFailed = [](std::int32_t mmsi) {
        if (ArpaDlg != nullptr) ArpaDlg->ShowAddressedMessageFailed(mmsi);
    };
}
