#include "sensors/RadarLink.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/radar/RadarLibrary.h"
#include "platform/radar/RadarProtocol.h"
#include "platform/radar/RadarSocket.h"
#include "platform/win/Event.h"
#include "platform/win/Trace.h"

RadarSweepDescriptor SweepDescriptorOf(const platform::radar::EchoLine& line) {
    RadarSweepDescriptor sweep;
    sweep.type = line.type;
    sweep.samples = line.samples;
    sweep.secondSamples = line.secondSamples;
    sweep.sampleCount = line.sampleCount;
    sweep.samplesPerRange = line.samplesPerRange;
    sweep.angle = line.angle;
    sweep.heading = line.heading;
    sweep.rangeIndex = line.rangeIndex;
    return sweep;
}

namespace {

using platform::radar::EchoLine;
using platform::radar::IRadarLibrary;

constexpr int kSimulatorConnectTimeoutMs = 5000;
constexpr int kLibraryWaitStepMs = 5000;

// Every call into the owner passes this gate. Stop and the destructor close it, so that a
// callback of the radar library or a link thread that outlived its bound never reaches a
// stopped or destroyed owner. Calls through one gate also never overlap, so AddSweep is
// entered by one thread at a time. Re-entrant: an owner may stop the link from inside a
// call.
class OwnerGate {
public:
    explicit OwnerGate(IRadarLinkOwner* owner) : owner_(owner) {}

    template <class Function>
    void Call(Function&& function) {
        IRadarLinkOwner* owner = Enter();
        struct Leave {
            OwnerGate& gate;
            ~Leave() { gate.Leave(); }
        } leave{*this};
        if (owner != nullptr) function(*owner);
    }
    // Waits up to boundMs (negative: without bound) for a call in progress on another
    // thread; false when it did not end in time (the gate then stays open).
    bool Close(int boundMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (holder_ != std::this_thread::get_id()) {
            const auto idle = [this] { return depth_ == 0; };
            if (boundMs < 0)
                idle_.wait(lock, idle);
            else if (!idle_.wait_for(lock, std::chrono::milliseconds(boundMs), idle))
                return false;
        }
        owner_ = nullptr;
        return true;
    }

private:
    IRadarLinkOwner* Enter() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (holder_ != std::this_thread::get_id()) {
            idle_.wait(lock, [this] { return depth_ == 0; });
            holder_ = std::this_thread::get_id();
        }
        ++depth_;
        return owner_;
    }
    void Leave() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--depth_ == 0) {
            holder_ = std::thread::id();
            idle_.notify_all();
        }
    }

    // A re-entrant lock of our own over a plain mutex: the thread that holds the gate
    // (holder_, depth_ calls deep) may call in again or close it.
    std::mutex mutex_;
    std::condition_variable idle_;
    std::thread::id holder_;
    int depth_ = 0;
    IRadarLinkOwner* owner_;
};

// One run of the link thread: shared by the link, its thread, the library callbacks and,
// after a Stop that ran out of time, by a thread left to end on its own.
struct LinkRun {
    explicit LinkRun(IRadarLinkOwner& owner) : gate(&owner) {}

    OwnerGate gate;
    std::shared_ptr<std::atomic<std::uint64_t>> dropped;
    std::string address, port, sourceName;
    bool simulatorMode = true;
    std::shared_ptr<IRadarLibrary> library;  // library mode only

    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    platform::radar::RadarSocket socket;  // simulator mode; Wake ends its waits
    platform::Event wait{true};           // library mode; set by Stop

    std::mutex endMutex;
    std::condition_variable endSignal;
    bool ended = false;
};

// The library's callbacks carry no context: they reach the run that is active in library
// mode, if any. Never destroyed, since library threads may still call in while the
// process exits.
struct LibraryRoute {
    std::mutex mutex;
    std::shared_ptr<LinkRun> active;
    // Runs that were active, kept until no callback holds them any more: the last owner
    // of a run must not be a library thread, which would then destroy the library (and
    // join its own thread) from inside its own callback.
    std::vector<std::shared_ptr<LinkRun>> retired;
    // The library that was asked for echo lines: the request is made once per process
    // (per library, which is one per process outside tests).
    std::atomic<std::uint64_t> echoRequestedWith{0};
};

LibraryRoute& Route() {
    static LibraryRoute* route = new LibraryRoute;
    return *route;
}

std::shared_ptr<LinkRun> ActiveRun() {
    std::lock_guard<std::mutex> lock(Route().mutex);
    return Route().active;
}

// False (and nothing changed) when the run was told to stop meanwhile.
bool Activate(const std::shared_ptr<LinkRun>& run) {
    std::lock_guard<std::mutex> lock(Route().mutex);
    if (run->stop) return false;
    Route().active = run;
    return true;
}

void Deactivate(const LinkRun* run) {
    std::lock_guard<std::mutex> lock(Route().mutex);
    if (Route().active.get() != run) return;
    Route().retired.push_back(std::move(Route().active));
    Route().active.reset();
}

// Lets go of the retired runs that nothing else holds (no callback can take a new hold
// on a retired run), on the calling thread.
void ReleaseRetiredRuns() {
    std::vector<std::shared_ptr<LinkRun>> released;
    {
        std::lock_guard<std::mutex> lock(Route().mutex);
        auto& retired = Route().retired;
        for (auto it = retired.begin(); it != retired.end();) {
            if (it->use_count() == 1) {
                released.push_back(std::move(*it));
                it = retired.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void Report(LinkRun& run, const std::string& text) {
    run.gate.Call([&](IRadarLinkOwner& owner) { owner.ReportText(text); });
}

std::string WithResult(const char* call, int result) {
    return std::string(call) + " (ret=" + std::to_string(result) + ")";
}

// A sweep of the simulator or of the library, checked before it reaches the owner's
// 1024-sample records.
void DeliverSweep(LinkRun& run, const EchoLine& line) {
    if (!platform::radar::IsValidSweep(line)) {
        ++*run.dropped;
        return;
    }
    const RadarSweepDescriptor sweep = SweepDescriptorOf(line);
    run.gate.Call([&](IRadarLinkOwner& owner) {
        if (owner.WantsSweeps()) owner.AddSweep(sweep);
    });
}

int QueryTransmitState(IRadarLibrary& library) {
    std::int32_t state = 0;
    if (library.RivlinkGetImoTxStby(state) != 0) return -1;
    return std::int16_t(state & 0xFFFF);
}

void RadarEchoCallback(const EchoLine& line) {
    if (const std::shared_ptr<LinkRun> run = ActiveRun()) DeliverSweep(*run, line);
}

const char* EventText(std::int16_t event) {
    switch (event) {
        case 1:
            return "RAD_DEF_DISPMODE event";
        case 2:
            return "RAD_DEF_RANGE event";
        case 3:
            return "RAD_DEF_GAIN event";
        case 4:
            return "RAD_DEF_ACSEA event";
        case 5:
            return "RAD_DEF_ACRAIN event";
        case 6:
            return "RAD_DEF_PICTURE event";
        case 7:
            return "RAD_DEF_FUNCTION event";
        case 8:
            return "RAD_DEF_PULSE event";
        case 10:
            return "RAD_DEF_ARPMODE event";
        case 11:
            return "RAD_DEF_MODEL event";
        case 12:
            return "RAD_DEF_TUNE event";
        case 14:
            return "RAD_DEF_BLIND event";
        case 15:
            return "RAD_DEF_ANT_POS event";
        default:
            return nullptr;
    }
}

void RadarEventCallback(std::int16_t event) {
    const std::shared_ptr<LinkRun> run = ActiveRun();
    if (!run) return;
    IRadarLibrary& library = *run->library;
    if (event == platform::radar::kRadarEventConnect) {
        Report(*run, "RAD_DEF_CONNECT event");
        std::int32_t connected = 0;
        library.RivlinkGetImoConnect(connected);
        if (Route().echoRequestedWith.exchange(library.Id()) != library.Id())
            Report(*run, WithResult("InitRadarEchoFunc", library.InitRadarEchoFunc(&RadarEchoCallback)));
        Report(*run, WithResult("RivlinkPutImoTxStby(1,2)", library.RivlinkPutImoTxStby(1, 2)));
    } else if (event == platform::radar::kRadarEventTransmitStandby) {
        const int state = QueryTransmitState(library);
        Report(*run, "RAD_DEF_TXSTBY (txstby=" + std::to_string(state) + ")");
        run->gate.Call([&](IRadarLinkOwner& owner) { owner.OnTransmitState(state); });
    } else if (const char* text = EventText(event)) {
        Report(*run, text);
    }
}

void RunSimulator(LinkRun& run) {
    std::string error;
    if (!run.socket.Connect(run.address, run.port, kSimulatorConnectTimeoutMs, error)) {
        if (run.stop) return;
        platform::Trace("<RadarThread::Execute> no radar simulator at " + run.address + ":" + run.port + " (" + error +
                        ")");
        run.gate.Call([](IRadarLinkOwner& owner) { owner.OnDisconnected(); });
        return;
    }
    run.running = true;
    run.gate.Call([](IRadarLinkOwner& owner) { owner.OnConnected(); });
    platform::radar::MessageAssembler assembler;
    std::vector<std::uint8_t> buffer(4 * platform::radar::kMessageSize);
    const auto onMessage = [&](const std::uint8_t* message) {
        // Status and other messages are read and ignored.
        if (platform::radar::MessageTypeOf(message) == platform::radar::kSweepMessage)
            DeliverSweep(run, platform::radar::DecodeSweep(message));
    };
    for (;;) {
        std::size_t received = 0;
        const auto result = run.socket.Read(buffer.data(), buffer.size(), received, -1);
        if (result == platform::radar::RadarSocket::ReadResult::Data) {
            assembler.Feed(buffer.data(), received, onMessage);
        } else if (result == platform::radar::RadarSocket::ReadResult::Closed) {
            run.running = false;
            if (!run.stop) {
                platform::Trace("<RadarThread::Execute> radar simulator at " + run.address + ":" + run.port +
                                " closed the connection");
                run.gate.Call([](IRadarLinkOwner& owner) { owner.OnDisconnected(); });
            }
            break;
        } else if (run.stop) {
            break;
        }
    }
    run.running = false;
    run.socket.Close();
}

void RunLibrary(const std::shared_ptr<LinkRun>& run) {
    IRadarLibrary& library = *run->library;
    run->wait.Reset();
    library.SetRadarAddress(run->address, run->port);
    const std::uint8_t options[2] = {1, 0};
    const int network = library.InitRivlinkFunc("PCRADAR", options);
    Report(*run, WithResult("InitRivlinkFunc", network));
    if (network != 0) {
        run->gate.Call([](IRadarLinkOwner& owner) { owner.OnDisconnected(); });
        return;
    }
    // Events may come while the radar is being opened.
    if (!Activate(run)) return;
    const int radar = library.InitRadarFunc(run->sourceName, &RadarEventCallback);
    Report(*run, WithResult("InitRadarFunc", radar));
    if (radar != 0) {
        Deactivate(run.get());
        run->gate.Call([](IRadarLinkOwner& owner) { owner.OnDisconnected(); });
        return;
    }
    run->running = true;
    while (!run->stop) {
        if (run->wait.Wait(kLibraryWaitStepMs)) run->wait.Reset();
    }
    run->running = false;
    Deactivate(run.get());
}

// The run of the link thread this code runs on, if any.
thread_local const LinkRun* tCurrentRun = nullptr;

void ThreadBody(std::shared_ptr<LinkRun> run) {
    tCurrentRun = run.get();
    if (run->simulatorMode)
        RunSimulator(*run);
    else
        RunLibrary(run);
    run->running = false;
    Deactivate(run.get());
    std::lock_guard<std::mutex> lock(run->endMutex);
    run->ended = true;
    run->endSignal.notify_all();
}

}  // namespace

struct RadarLink::Impl {
    explicit Impl(IRadarLinkOwner& o) : owner(o) {}

    IRadarLinkOwner& owner;
    std::shared_ptr<std::atomic<std::uint64_t>> dropped = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<LinkRun> run;  // the current or last run; none before Configure
    std::thread thread;

    // Leaves a thread that did not end within its bound to end on its own: its owner calls
    // are shut out first (waiting for a call in progress).
    void Abandon() {
        if (!run) return;
        run->gate.Close(-1);
        if (thread.joinable()) thread.detach();
        run.reset();
    }
};

RadarLink::RadarLink(IRadarLinkOwner& owner) : impl_(std::make_unique<Impl>(owner)) {}

RadarLink::~RadarLink() {
    if (!Stop()) impl_->Abandon();
}

void RadarLink::Configure(const std::string& address, const std::string& port, const std::string& sourceName,
                          bool simulatorMode) {
    if (!Stop()) impl_->Abandon();
    auto run = std::make_shared<LinkRun>(impl_->owner);
    run->dropped = impl_->dropped;
    run->address = address;
    run->port = port;
    run->sourceName = sourceName;
    run->simulatorMode = simulatorMode;
    if (!simulatorMode) run->library = platform::radar::ProcessRadarLibrary();
    impl_->run = run;
    impl_->thread = std::thread(ThreadBody, run);
}

bool RadarLink::Stop(int boundMs) {
    const std::shared_ptr<LinkRun> run = impl_->run;
    if (!run) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, boundMs));
    run->stop = true;
    run->socket.Wake();
    run->wait.Set();
    Deactivate(run.get());
    // An owner stopping the link from one of its own calls: shut the owner out, the thread
    // is joined by a later Stop or the destructor.
    if (tCurrentRun == run.get()) {
        run->gate.Close(0);
        return false;
    }
    if (!run->gate.Close(std::max(0, boundMs))) return false;
    {
        std::unique_lock<std::mutex> lock(run->endMutex);
        if (!run->endSignal.wait_until(lock, deadline, [&] { return run->ended; })) return false;
    }
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->run.reset();
    ReleaseRetiredRuns();
    return true;
}

bool RadarLink::IsRunning() const { return impl_->run && impl_->run->running; }

int RadarLink::GetTransmitState() const {
    const std::shared_ptr<LinkRun>& run = impl_->run;
    if (!run || run->simulatorMode || !run->running || !run->library) return -1;
    return QueryTransmitState(*run->library);
}

std::uint64_t RadarLink::DroppedMessages() const { return *impl_->dropped; }
