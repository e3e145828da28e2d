// The outputs of the main window: the output thread's start, signal and stop, the values
// the output passes read, the NMEA server and the route broadcast.
#include <QWidget>

#include "frame/app/AppGlobals.h"
#include "frame/app/FinalRouteOutput.h"
#include "frame/app/TForm1.h"
#include "frame/core/GlobalTables.h"
#include "frame/core/OutputSettings.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/BearingRequest.h"
#include "sensors/ComOutThread.h"
#include "sensors/NetworkInput.h"
#include "sensors/NetworkOutputs.h"
#include "sensors/OutputHandOver.h"
#include "sensors/OwnShipState.h"
#include "sensors/PortWrites.h"
#include "sensors/RouteOutputSnapshot.h"
#include "sensors/SerialInput.h"

void TForm1::StartOutputs() {
    PublishOutputGuiValues(CurrentOutputGuiValues());
    StartComOutThread();
    // A sentence gave a new heading: the conning clients get it at once.
    InputHooks.headingTaken = [] {
        if (Form1 == nullptr || !StartupComplete || !NmeaServerClientsPresent()) return;
        SendHeadingToNetClients(OwnShipState.heading1);
    };
}

void TForm1::OutputsDisplayTick() {
    PollNmeaServer();
    // The target table is read here, on the GUI thread; the pass only writes the answer.
    AnswerBearingRequest([this](int input, std::string_view sentence) {
        return netInputs_ != nullptr && netInputs_->Send(input, std::string(sentence));
    });
    OutputGuiValues values = CurrentOutputGuiValues();
    values.cameraAimSet = CameraAimPos.lon != 0 || CameraAimPos.lat != 0;
    values.cameraAim = CameraAimPos;
    PublishOutputGuiValues(values);
}

void TForm1::SignalOutputPass() {
    if (StartupComplete) SignalComOut();
}

void TForm1::OutputsSecond() {
    CountDownRouteSentences();
    SupervisePortWrites();
    ConnectRouteBroadcast(NetworkOutputSettings.routeBroadcast);
    OpenNmeaServer(SettingsRecord.conning_ip != 0, NetworkOutputSettings.conningListen,
                   NetworkOutputSettings.conningClients);
}

void PublishClearedRoute() {
    RouteOutputSnapshot route = ReadRouteOutput();
    route.primary = RouteOutputRoute{};
    // The route being edited is the monitored one: its start sentences must not follow.
    if (CurrentRoute == &PrimaryRoute) route.current = RouteOutputRoute{};
    route.turning = false;
    route.waypointPanelShown = false;
    PublishRouteOutput(route);
    RouteSentenceCountdown = 0;
}

void TForm1::StopOutputs() {
    if (ComOutThreadRunning()) {
        // While a route is followed, the route state is cleared and one last pass tells
        // the autopilot and the other systems that the route is gone.
        const bool following = ReadRouteOutput().waypointPanelShown || (WpPanel != nullptr && !WpPanel->isHidden());
        if (following) PublishClearedRoute();
        StopComOutThread(following && StartupComplete);
    }
    CloseNetworkOutputs();
    // The ports close next; their failure counts start afresh should they open again.
    ResetPortWriteCounts();
}
