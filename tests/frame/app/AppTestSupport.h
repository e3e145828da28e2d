#pragma once
// Shared pieces of the main-window tests: the application object, a fresh program
// folder, captured traces and message boxes, and a scripted chart core.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLocalServer>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/win/Registry.h"

#include "chartdisplay/ChartToolState.h"
#include "chartdisplay/DisplayGlobals.h"
#include "chartdisplay/IMarinerStore.h"
#include "chartview/MapView.h"
#include "frame/app/AppGlobals.h"
#include "frame/app/AppWindows.h"
#include "frame/app/ChartCore.h"
#include "frame/app/MainLoop.h"
#include "frame/app/MessageBox.h"
#include "frame/app/SingleInstance.h"
#include "frame/app/TForm1.h"
#include "frame/app/VoyageRecords.h"
#include "frame/core/SettingsRecord.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "sensors/OwnShipState.h"
#include "tests/support/TempProgramFolder.h"

// A control of the main window by its control name; a test failure when there is none.
template <typename T>
T* FindControl(const QObject* form, const char* name) {
    T* control = form->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Clicks a button of the main window by its control name, as the navigator does.
inline void ClickControl(const QObject* form, const char* name) {
    if (auto* button = FindControl<QAbstractButton>(form, name)) button->click();
}

// `colour` is drawn at (x, y) of `image` or at a pixel next to it (lines are drawn
// smoothed, a pixel either way).
inline bool DrawnWithinAPixel(const QImage& image, int x, int y, QRgb colour) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.valid(x + dx, y + dy) && (image.pixel(x + dx, y + dy) & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                return true;
    return false;
}

inline void EnsureTestApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "frame_app_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing Qt's GUI down among the exit handlers crashes.
        new QApplication(argc, argv);
    }
}

// The state a test of the main window with the navigator's store starts from: the
// application, the program's globals and tool state, no store and no voyage records.
inline void ResetStoreWiringState() {
    EnsureTestApplication();
    ResetAppGlobals();
    ResetDisplayGlobals();
    ResetChartToolState();
    ResetOwnShipState();
    SetMarinerStore(nullptr);
    SetVoyageRecords(nullptr);
}

// A fresh program folder for one test, removed afterwards together with the lock files
// and sockets of the titles held in it: those lie in the temporary folder, and a program
// a test kills leaves them behind. The name is drawn by mkdtemp, never built from the PID:
// PIDs come back, and a test given an earlier test's folder name took that test's
// leftover lock for a running copy of the program.
class TempProgramFolder : public testsupport::TempProgramFolder {
public:
    TempProgramFolder() : testsupport::TempProgramFolder("zavivu-app") {
        std::filesystem::permissions(Path(), static_cast<std::filesystem::perms>(0755));
    }
    ~TempProgramFolder() {
        for (const char* title : {kMainProgramTitle, kOtherEditionTitle, kSetupProgramTitle}) {
            std::error_code ec;
            std::filesystem::remove(TitleLockFile(title), ec);
            QLocalServer::removeServer(QString::fromStdString(TitleServerName(title)));
        }
    }
};

class TraceCapture {
public:
    TraceCapture() {
        platform::SetTraceToStderr(false);
        previous_ = platform::SetTraceSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~TraceCapture() {
        platform::SetTraceSink(previous_);
        platform::SetTraceToStderr(true);
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Index of the first line containing `text`, -1 when none.
    int IndexOf(const std::string& text) {
        const auto lines = Lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        }
        return -1;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::TraceSink previous_;
};

// Answers every message box and keeps what was asked.
class BoxRecorder {
public:
    explicit BoxRecorder(BoxAnswer answer = BoxAnswer::Yes) : answer_(answer) {
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return r.buttons == BoxButtons::Ok ? BoxAnswer::Ok : answer_;
        });
    }
    ~BoxRecorder() { SetMessageBoxHandler({}); }
    bool Saw(const std::string& text) const {
        for (const auto& b : boxes) {
            if (b.text == text) return true;
        }
        return false;
    }
    std::vector<MessageBoxRequest> boxes;
    BoxAnswer answer_;
};

// A chart core with a scripted database list that records the calls it gets.
class FakeChartCore : public NullChartCore {
public:
    struct Script {
        std::vector<std::string> databases = {"Demo"};
        std::vector<std::string> calls;
        bool timersActiveAtTeardown = false;
        bool positionCovered = false;  // what IsPositionCovered answers
    };
    explicit FakeChartCore(Script& script) : script_(script) {}

    int GetDatabaseCount() override { return static_cast<int>(script_.databases.size()); }
    bool GetDatabaseName(int index, std::string& name, std::string& caption) override {
        if (index < 0 || index >= GetDatabaseCount()) return false;
        name = caption = script_.databases[static_cast<std::size_t>(index)];
        return true;
    }
    HRESULT Init(const std::string& name) override { return Record("Init " + name); }
    HRESULT AddBase(const std::string& name) override { return Record("AddBase " + name); }
    HRESULT RemoveBase(const std::string& name) override { return Record("RemoveBase " + name); }
    bool IsPositionCovered(ChartViewId, const geodesy::UnitPoint&) override { return script_.positionCovered; }
    void UnInitView(ChartViewId id) override {
        NoteTimers();
        Record("UnInitView " + std::to_string(static_cast<int>(id)));
        NullChartCore::UnInitView(id);
    }
    void DeleteView(ChartViewId id) override {
        NoteTimers();
        Record("DeleteView " + std::to_string(static_cast<int>(id)));
        NullChartCore::DeleteView(id);
    }

private:
    HRESULT Record(const std::string& call) {
        script_.calls.push_back(call);
        return S_OK;
    }
    void NoteTimers() {
        if (Form1 == nullptr) return;
        for (int n = 1; n <= 5; ++n) script_.timersActiveAtTeardown |= Form1->MessageTimer(n)->isActive();
        for (int n = 1; n <= 2; ++n) script_.timersActiveAtTeardown |= Form1->ThreadTimer(n)->isActive();
    }
    Script& script_;
};

// Creates the main window and the windows that go with it, as the program does, with
// no wait at exit; `form` holds it.
inline TForm1& OpenMainWindow(std::unique_ptr<TForm1>& form) {
    // Weather download
    // An installed system has its identifier; without it the start-up stops at the
    // "Weather Download Error" box.
    platform::Registry().WriteString(platform::RegistryRoot::LocalMachine, "SOFTWARE\\Kovire\\KV93v3\\Enum", "SystemID",
                                     "{5A7E0000-0000-4000-8000-000000000001}");
    form = std::make_unique<TForm1>();
    CreateAppWindows(form.get());
    form->ExitWait = std::chrono::milliseconds(0);
    FormsReady = true;
    return *form;
}

// Runs the 1 s tick and the queued chart events: the first stage, the first picture,
// the second stage (settings) and the third (maximise). True when start-up completed.
inline bool RunStartup(TForm1& form, int ticks = 4) {
    for (int i = 0; i < ticks && !FatalErrorShown; ++i) {
        form.iTimers1Timer3();
        QCoreApplication::processEvents();
    }
    return StartupComplete && !FatalErrorShown;
}

// "$BODY*HH\r\n" with the sentence checksum.
inline std::string Sentence(const std::string& body) {
    unsigned sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// The bound of a wait for an event: it only keeps a broken program from hanging the
// suite, and a loaded machine may take long.
constexpr int kEventBoundMs = 60000;

// Waits (processing events) until `done` holds; false after the bound.
template <typename F>
bool WaitFor(F done, int boundMs = kEventBoundMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Holds every chart view's drawing thread before its next pass until released (at the
// latest when it goes). The state is shared with the hook, which a drawing thread may
// still be leaving when this goes.
class HeldDrawing {
public:
    HeldDrawing() {
        MapView::SetPassHookForTests([state = state_](int) {
            std::unique_lock lock(state->mutex);
            state->released.wait(lock, [&] { return state->release; });
        });
    }
    ~HeldDrawing() {
        Release();
        MapView::SetPassHookForTests({});
    }
    void Release() {
        std::lock_guard lock(state_->mutex);
        state_->release = true;
        state_->released.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Opens the main window and runs start-up over the chart core the test installed: the
// first stage, a wait for the charts, then the second and third stage. True when
// start-up completed. The first picture is held until the first stage is over: drawn
// while that stage still runs (a busy machine), it would take the start-up on to the
// second stage at once and the ticks below one stage further.
inline bool OpenAndStartMainWindow(std::unique_ptr<TForm1>& form) {
    TForm1& f = OpenMainWindow(form);
    {
        HeldDrawing held;
        f.iTimers1Timer3();
    }
    if (!WaitFor([] { return ChartReady.load() || FatalErrorShown; }) || FatalErrorShown) return false;
    f.iTimers1Timer3();
    f.iTimers1Timer3();
    return StartupComplete && !FatalErrorShown;
}

// True when the main window is on the screen, not only laid out off it while it waits
// for its first picture.
inline bool MainWindowOnScreen(const TForm1& form) {
    return form.isVisible() && !form.testAttribute(Qt::WA_DontShowOnScreen);
}

// A fix at (latitude, longitude) written as the sensors write one (course and speed as
// they stand), taken by display ticks: the chart follows it. False when no tick took it.
inline bool TakeFix(TForm1& form, double latitude, double longitude) {
    OwnShipState.position1Lat = latitude;
    OwnShipState.position1Lon = longitude;
    OwnShipState.fixQuality = 1;
    ++PrimaryPositionWrites;
    NewPositionData = true;
    return WaitFor([&] {
        form.iTimers1Timer1();
        return OwnPositionKnown && !form.FollowRecentrePending;
    });
}

// The ship steered at `course` by 6 kn fixes, one display tick each 100 ms, until `done`
// holds; false after the bound.
inline bool SailUntil(TForm1& form, geodesy::LatLon& ship, double course, const std::function<bool()>& done) {
    return WaitFor([&] {
        ship = geodesy::RhumbDirect(ship, course, 6.0 * 0.1 / 3600.0);
        OwnShipState.position1Lat = ship.lat;
        OwnShipState.position1Lon = ship.lon;
        OwnShipState.cog1 = static_cast<float>(course);
        OwnShipState.sog1 = 6.0f;
        NewPositionData = true;
        form.iTimers1Timer1();
        std::this_thread::sleep_for(std::chrono::milliseconds(90));
        return done();
    });
}

// Runs display ticks until the main window is on the screen: it shows with its first
// chart picture after the start-up's third stage. False after the bound.
inline bool WaitUntilMainWindowShown(TForm1& form) {
    return WaitFor([&] {
        form.iTimers1Timer1();
        return MainWindowOnScreen(form);
    });
}

// The program's own message timers stopped, so that the test alone runs the ticks: a due
// 1 s supervision inside a wait would take over what the test waits for.
inline void StopMessageTimers(TForm1& form) {
    for (int n = 1; n <= 5; ++n)
        if (QTimer* t = form.MessageTimer(n)) t->stop();
}

// The message timers and the two thread timers stopped.
inline void StopLoopTimers(TForm1& form) {
    StopMessageTimers(form);
    for (int n = 1; n <= 2; ++n)
        if (QTimer* t = form.ThreadTimer(n)) t->stop();
}

// Writes the settings record the start-up loads into `folder` ("dta4.res"): a fresh
// record with no own MMSI and chart set 1, then `change` applied. SettingsRecord holds
// it afterwards. False when it could not be written.
inline bool WriteStartSettings(const std::filesystem::path& folder,
                               const std::function<void(SettingsRecordData&)>& change = {}) {
    SettingsRecord = SettingsRecordData{};
    SettingsRecord.mmsi = 0;
    SettingsRecord.chartset[0] = 1;
    if (change) change(SettingsRecord);
    return WriteSettingsRecord(folder / "dta4.res");
}

// A UDP port network input 1 can listen on (all addresses), free at the moment of
// asking; 0 when the system gives none. The system picks it from its ephemeral range,
// so that tests running at once in other processes do not take the same port (a fixed
// range probed by each test let two of them find one port free, and the datagrams of
// one went to the other's workstation).
inline int FreeInputPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A sensor slot and the sentence code that feeds it (SensorConfig.h's kSlot and kCode).
struct InputFeed {
    int slot;
    int code;
};

// Network input 1 (port 13) listening on all addresses at `port`, feeding `feeds`.
inline void FeedFromNetworkInput1(SettingsRecordData& s, int port, std::initializer_list<InputFeed> feeds) {
    constexpr int kNetworkInput1 = 12;  // index in the port table; slots name it as 13
    s.port_active[kNetworkInput1] = 1;
    std::snprintf(s.tcp_adr[0], sizeof s.tcp_adr[0], "0.0.0.0");
    s.tcp_port[0] = port;
    for (const InputFeed& feed : feeds) {
        s.sensor_port[feed.slot] = kNetworkInput1 + 1;
        s.sensor_id[feed.slot] = static_cast<std::uint8_t>(feed.code);
    }
}
