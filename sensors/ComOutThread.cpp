/*
 * Runs a worker that waits on an event and sends one batch of sentences per wake.
 * SendNavigationSentences copies its sources first, then builds each text from those copies and
 * writes it to the ports whose selection bits ask for it, to the conning clients and to the route
 * broadcast. RouteSentenceCountdown paces the route batch and also records, as -1, that the
 * cleared route has been announced. StartComOutThread, SignalComOut and StopComOutThread manage
 * the single thread object, which is a plain pointer without a lock, so they belong on one thread.
 */
#include "sensors/ComOutThread.h"

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "frame/core/NavigationMath.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Trace.h"
#include "sensors/NavigationSentences.h"
#include "sensors/NetworkOutputs.h"
#include "sensors/OutputHandOver.h"
#include "sensors/OwnShipState.h"
#include "sensors/PortWrites.h"
#include "sensors/RouteOutputSnapshot.h"
#include "sensors/SerialInput.h"

std::function<std::time_t()> OutputClock = [] { return std::time(nullptr); };

namespace {

std::unique_ptr<ComOutThread> g_thread;
// Keeps the count readable through ComOutPasses after the thread object is gone.
std::uint64_t g_passesOfStopped = 0;

constexpr std::uint32_t kTemporaryRoute = 0xFFFF;

// Each port has a mask of sentence kinds. A mask of 12 (4 + 8) gets the RMC and the route batch,
// but neither RMB nor APB.
void WriteToPorts(const OutputGuiValues& gui, std::int32_t bit, const std::string& text) {
    for (int i = 0; i < kComPortCount; ++i) {
        if ((gui.portXmit[static_cast<std::size_t>(i)] & bit) != 0) WriteComPort(i, text);
    }
}

// Serial ports with the route bit and the route broadcast.
void WriteRouteDetail(const OutputGuiValues& gui, const std::string& sentence) {
    WriteToPorts(gui, kXmitRouteBatch, sentence);
    SendRouteBroadcast(sentence);
}

void ConningFeed(const OwnShipSnapshot& own, const RouteOutputSnapshot& route, const OutputGuiValues& gui,
                 const std::string& rmc) {
    // Tested first so that no text is built when nobody is connected.
    if (!NmeaServerClientsPresent()) return;
    // Each text goes whole; a client that cannot take it is dropped by the server.
    std::string feed = rmc + BuildConningValues(own, gui.draught);
    if (route.waypointPanelShown) feed += BuildConningWaypoint(own, route);
    SendToNmeaClients(feed);
}

void RouteSentences(const OwnShipSnapshot& own, const RouteOutputSnapshot& route, const OutputGuiValues& gui) {
    const RouteOutputRoute& primary = route.primary;
    const int n = route.activeWaypoint;
    if (primary.id == 0 || primary.mode != 1 || route.routeEdit || !route.waypointPanelShown || route.startCounter != 0)
        return;
    // A waypoint index outside the route would give a sentence of another waypoint.
    if (n < 0 || n >= primary.Count()) return;
    WriteToPorts(gui, kXmitRmb, BuildRmb(own, route));
    float bearingSent = 0.0f;
    WriteToPorts(gui, kXmitApb, BuildApb(own, route, bearingSent));
    // Published even when no port has the APB bit, because the sentence is built in either case.
    ApbBearingSent = bearingSent;
    if (!route.turning) {
        int expected = 0;
        // The batch goes out only when the countdown stands at 0, and the same atomic step sets it
        // to 60. A separate test and store could overwrite a change made by another thread in
        // between.
        if (RouteSentenceCountdown.compare_exchange_strong(expected, 60)) {
            WriteToPorts(gui, kXmitRouteBatch, BuildRouteBatch(route));
        }
    }
    // Unlike the batch, the details do not depend on the countdown and go out in each pass that
    // gets here.
    if (route.current.id != kTemporaryRoute) {
        for (const std::string& sentence : BuildWaypointDetails(route)) WriteRouteDetail(gui, sentence);
    }
}

void CameraTarget(const OwnShipSnapshot& own, const OutputGuiValues& gui) {
    // The camera port counts from 1, so port 1 is index 0 in the calls below; 0 or less means no
    // camera output.
    if (gui.cameraPort < 1 || gui.cameraPort > kComPortCount || !gui.cameraAimSet) return;
    if (OpenedComPort(gui.cameraPort - 1) == nullptr) return;
    const geodesy::UnitPoint ownPosition{geodesy::LonToUnits(own.state.position1Lon),
                                         geodesy::LatToUnits(own.state.position1Lat)};
    double distance = 0.0, bearing = 0.0;
    BearingDistance(distance, bearing, gui.cameraAim, ownPosition);
    WriteComPort(gui.cameraPort - 1, BuildCameraTarget(distance, bearing));
}

}  // namespace

void SendNavigationSentences() {
    // One moment of each source for the whole pass.
    const OwnShipSnapshot own = ReadOwnShipSnapshot();
    const RouteOutputSnapshot route = ReadRouteOutput();
    const OutputGuiValues gui = ReadOutputGuiValues();
    // Taken ahead of the replay test, so a pass that returns there sends none of the answers it
    // took.
    const std::vector<BearingAnswer> answers = TakeBearingAnswers();
    if (gui.replayButtonDown) return;

    const OutputDate date = ChooseOutputDate(own, OutputClock ? OutputClock() : std::time(nullptr));
    const std::string rmc = BuildRmc(own, date);
    WriteToPorts(gui, kXmitRmc, rmc);
    ConningFeed(own, route, gui, rmc);
    RouteSentences(own, route, gui);

    // The countdown is read after RouteSentences, which may just have set it from 0 to 60; in that
    // pass only mode 3 still sends the route start.
    if (route.current.id == kTemporaryRoute && (RouteSentenceCountdown.load() == 0 || route.current.mode == 3)) {
        WriteRouteDetail(gui, BuildRouteStart(own, route));
    }
    if (!route.turning && route.primary.id == 0) {
        int value = RouteSentenceCountdown.load();
        bool cleared = false;
        // A failed exchange reloads `value`, so the loop ends either with the swap to -1 or on
        // finding a negative value. From 37 the countdown becomes -1 and the cleared route is
        // sent; the next pass reads -1 and sends nothing.
        while (value >= 0 && !(cleared = RouteSentenceCountdown.compare_exchange_weak(value, -1))) {
        }
        if (cleared) {
            WriteToPorts(gui, kXmitRouteBatch, BuildClearedRoute());
            for (const std::string& sentence : BuildClearedDetails()) WriteRouteDetail(gui, sentence);
        }
    }
    if (gui.navtexPort >= 0 && gui.navtexPort < kComPortCount) {
        WriteComPort(gui.navtexPort, BuildZda(own, date, gui.timeZone) + BuildRmc(own, date, true));
    }
    CameraTarget(own, gui);
    for (const BearingAnswer& answer : answers) {
        if (answer.port >= 0 && answer.port < kComPortCount) WriteComPort(answer.port, answer.sentence);
    }
}

// The thread may enter Execute before this constructor returns. That works because thread_ is
// declared last, so the event and the flags are already built.
ComOutThread::ComOutThread() : thread_([this] { Execute(); }) {}

ComOutThread::~ComOutThread() { Stop(false); }

// `finalPass_` is stored before `stop_`, so a worker that sees the stop also sees the right
// choice. The event then wakes a waiting worker. After the join the thread is no longer joinable,
// so the destructor's second call returns at once.
void ComOutThread::Stop(bool finalPass) {
    if (!thread_.joinable()) return;
    finalPass_ = finalPass;
    stop_ = true;
    ready_.Set();
    thread_.join();
}

void ComOutThread::Execute() {
    for (;;) {
        ready_.Wait();
        // Read once per wake. A stop that arrives during a pass is seen on the next turn, where
        // the wait returns at once because the event is still set.
        const bool stopping = stop_.load();
        if (stopping && !finalPass_.load()) break;
        // An exception leaving the thread function would end the program. A failed pass is traced,
        // still counted, and the loop goes on.
        try {
            SendNavigationSentences();
        } catch (const std::exception& e) {
            platform::Trace(std::string("<ComOutThread::Execute> Pass failed: ") + e.what());
        } catch (...) {
            platform::Trace("<ComOutThread::Execute> Pass failed");
        }
        ++passes_;
        if (stopping) break;
        // Limits the thread to about 100 passes a second however often it is signalled.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int StartComOutThread() {
    if (g_thread) return 0;
    // Creating a thread can throw; the caller then gets 0, the same result as when one already
    // runs.
    try {
        g_thread = std::make_unique<ComOutThread>();
    } catch (const std::exception& e) {
        platform::Trace(std::string("<StartComOutThread> FAILURE: ") + e.what());
        return 0;
    }
    return 1;
}

void SignalComOut() {
    if (g_thread) g_thread->Signal();
}

void StopComOutThread(bool finalPass) {
    if (!g_thread) return;
    g_thread->Stop(finalPass);
    // The count must be read after the join, when it is final, and before the reset destroys the
    // object.
    g_passesOfStopped = g_thread->Passes();
    g_thread.reset();
}

std::uint64_t ComOutPasses() { return g_thread ? g_thread->Passes() : g_passesOfStopped; }

bool ComOutThreadRunning() { return g_thread != nullptr; }
