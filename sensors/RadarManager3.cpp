// RadarManager3: life cycle, the link's calls, colours and corrections.
#include "sensors/RadarManager3.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

#include "chartview/MapView.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"
#include "sensors/RadarDrawThread.h"

// Runs the radar overlay's life cycle, passes the link's reports on as callback codes, and keeps
// the echo colours and corrections. Start binds a view, opens the gate and then creates the link
// and the redraw thread. Stop closes the gate first, ends both threads, and only then drops the
// projection and the view that they use. Colour changes build a new table set that replaces the
// old one whole, so a reader keeps the snapshot it took. Corrections, antenna position and echo
// runs are shared with the composition under echoLock_.
RadarManager3* g_RadarManager = nullptr;

// The chart view's front picture as the composition sees it.
class MapViewRadarProjection : public IRadarProjection {
public:
    explicit MapViewRadarProjection(MapView& view) : view_(view) {}
    // A view without a window yields Qt's default size of -1 by -1, which is not a valid size.
    QSize ClientSize() const override { return view_.Window() ? view_.Window()->ClientSize() : QSize(); }
    bool PositionToPixel(geodesy::UnitPoint position, QPoint* pixel) const override {
        return view_.PositionToPixel(position, pixel);
    }
    bool PixelToPosition(int x, int y, geodesy::UnitPoint* position) const override {
        return view_.PixelToPosition(x, y, position);
    }

private:
    // Held by reference, so the projection must go before the view does; Stop destroys it when it
    // lets go of the view.
    MapView& view_;
};

namespace {

// The real link behind the manager's handle.
class RadarLinkHandle : public IRadarLinkHandle {
public:
    explicit RadarLinkHandle(IRadarLinkOwner& owner) : link_(owner) {}
    void Configure(const std::string& address, const std::string& port, const std::string& sourceName,
                   bool simulatorMode) override {
        link_.Configure(address, port, sourceName, simulatorMode);
    }
    bool Stop(int boundMs) override { return link_.Stop(boundMs); }
    int GetTransmitState() const override { return link_.GetTransmitState(); }

private:
    // Destroying the handle runs the link's destructor, which stops the thread once more or leaves
    // it to end alone.
    RadarLink link_;
};

}  // namespace

double RadarRangeOfIndex(int rangeIndex, int sampleCount, double previous) {
    static constexpr double kRanges[19] = {0.125, 0.25, 0.5, 0.75, 1,  1.5, 2,  3,  4,  6,
                                           8,     12,   16,  24,   32, 48,  72, 96, 120};
    // An index outside the table, negative ones included, keeps the range already in use.
    if (rangeIndex < 0 || rangeIndex > 18) return previous;
    // Sweeps of 512 samples give two low indexes another meaning: index 1 is 96 NM instead of
    // 0.25, and index 2 is 120 NM instead of 0.5. Their other indexes use the table.
    if (sampleCount == 512 && rangeIndex == 1) return 96.0;
    if (sampleCount == 512 && rangeIndex == 2) return 120.0;
    return kRanges[rangeIndex];
}

RadarManager3::RadarManager3() {
    auto tables = std::make_shared<RadarBlendTables>();
    ::BuildBlendTable(*tables, echoBase_, transparency_);
    // Set without the lock because no other thread knows the object yet. From here on Colours has
    // a table set to return, which LoadColorFile relies on when it copies the current one.
    colours_ = std::move(tables);
    linkFactory_ = [](IRadarLinkOwner& owner) -> std::unique_ptr<IRadarLinkHandle> {
        return std::make_unique<RadarLinkHandle>(owner);
    };
}

RadarManager3::~RadarManager3() {
    // No call of the link reaches a manager that is going, and no view keeps drawing
    // through it.
    Stop();
    // Both globals are cleared only if they still point here, so another installed instance stays
    // in place.
    if (g_RadarOverlay == this) g_RadarOverlay = nullptr;
    if (g_RadarManager == this) g_RadarManager = nullptr;
    std::lock_guard lock(drawingLock_);
    canvas_.reset();
}

// The default is a steady clock, so changing the system time neither expires echoes nor prolongs
// them.
std::int64_t RadarManager3::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The callback runs directly on the calling thread: a link thread for the link's reports, the GUI
// thread for colour file errors.
void RadarManager3::Send(int code, std::int32_t value1, const std::string& text) {
    if (callback_ != nullptr) callback_(code, value1, 0, 0, text);
}

std::string RadarManager3::SourceName() const { return sourceName_; }

// ---------------------------------------------------------------------------------------
// Start and stop.

void RadarManager3::Start(MapView* view, const std::string& address, int radarNumber, const std::string& port) {
    if (view == nullptr) return;
    // Any remnant of an earlier start is ended before its settings are overwritten.
    if (attached_ || link_ || drawThread_) Stop();
    address_ = address;
    port_ = port;
    radarNumber_ = radarNumber;
    // Number 1 gives "RADAR", 2 gives "RADAR1" and 8 gives "RADAR7"; 0 or 9 falls back to "RADAR".
    sourceName_ = radarNumber >= 2 && radarNumber <= 8 ? "RADAR" + std::to_string(radarNumber - 1) : "RADAR";
    view_ = view;
    viewProjection_ = std::make_unique<MapViewRadarProjection>(*view);
    projection_ = viewProjection_.get();
    // Set before attached_, so PictureMissing cannot pair a started overlay with the time of an
    // earlier run.
    lastRevolutionMs_ = Now();
    attached_ = true;
    view->SetRadarOverlay(1);
    {
        std::unique_lock gate(gateLock_);
        // Opened before the link is configured: its thread may report a connection at once, and a
        // closed gate would discard that report.
        gateOpen_ = true;
    }
    link_ = linkFactory_ ? linkFactory_(*this) : nullptr;
    if (link_) link_->Configure(address_, port_, sourceName_, simulatorMode_);
    drawThread_ = std::make_unique<RadarDrawThread>(*this, view);
    view->Refresh();
    drawThread_->Start();
}

void RadarManager3::StopThreads() {
    if (link_) {
        // A missed bound is only traced. The reset that follows destroys the link, and that may
        // wait again before the thread is detached.
        if (!link_->Stop(kStopBoundMs)) platform::Trace("<RadarManager3::Stop> The radar link did not end in time");
        link_.reset();
    }
    if (drawThread_) {
        drawThread_->Stop(kStopBoundMs);
        drawThread_.reset();
    }
}

void RadarManager3::Stop() {
    {
        // The exclusive lock waits for link calls in progress, and later ones find the gate
        // closed. It is released before the threads are joined, because a link thread may need the
        // shared lock to finish its call.
        std::unique_lock gate(gateLock_);
        gateOpen_ = false;
    }
    if (view_ != nullptr) view_->SetRadarOverlay(0);
    attached_ = false;
    StopThreads();
    connected_ = false;
    standby_ = false;
    canvasLent_ = false;
    {
        // Composition holds this lock, so the projection and view cannot vanish in the middle of a
        // picture. The raw pointer is cleared before the object it points to is destroyed.
        std::lock_guard lock(drawingLock_);
        canvas_.reset();
        projection_ = nullptr;
        viewProjection_.reset();
        view_ = nullptr;
    }
    ClearEchoes();
}

void RadarManager3::AttachForTest(const IRadarProjection* projection) {
    projection_ = projection;
    attached_ = projection != nullptr;
    displayEnabled_ = projection != nullptr;
    std::unique_lock gate(gateLock_);
    gateOpen_ = projection != nullptr;
}

bool RadarManager3::EchoesOutlived() const {
    // Exactly 15000 ms still counts as current; 15001 ms does not. The time is tested first, so
    // the lock is taken only once the echoes are overdue.
    if (Now() - lastRevolutionMs_ <= kEchoTimeoutMs) return false;
    std::lock_guard lock(echoLock_);
    return !nearRuns_.empty() || !farRuns_.empty();
}

namespace {
// Echoes that could not be cleared (no picture to compose into) are not retried in a busy loop.
constexpr std::int64_t kShortestRedrawWaitMs = 250;
}  // namespace

int RadarManager3::RedrawWaitMs() const {
    bool echoes = false;
    {
        std::lock_guard lock(echoLock_);
        echoes = !nearRuns_.empty() || !farRuns_.empty();
    }
    if (!echoes) return kRedrawWaitMs;
    // The extra millisecond makes the wake fall just past the limit EchoesOutlived tests. With a
    // revolution 12000 ms old the wait is 3001 ms; at 3000 ms old, 12001 is cut to 5000; at 15100
    // ms old, -99 is raised to 250.
    const std::int64_t left = kEchoTimeoutMs - (Now() - lastRevolutionMs_) + 1;
    return static_cast<int>(std::clamp<std::int64_t>(left, kShortestRedrawWaitMs, kRedrawWaitMs));
}

bool RadarManager3::PictureMissing() const { return attached_ && Now() - lastRevolutionMs_ > kEchoTimeoutMs; }

void RadarManager3::EnableDisplay(bool on) {
    displayEnabled_ = on;
    if (on && view_ != nullptr) view_->Refresh();
}

bool RadarManager3::SetSimulatorMode(bool on) {
    const bool previous = simulatorMode_;
    simulatorMode_ = on;
    // When not connected, the new mode is just stored and the next Start hands it to the link.
    if (previous != on && connected_ && view_ != nullptr) {
        // Copied first because Stop clears view_, and Start does nothing with a null view.
        MapView* view = view_;
        const std::string address = address_, port = port_;
        Stop();
        Start(view, address, 1, port);
    }
    return previous;
}

int RadarManager3::GetTransmitState() const { return link_ ? link_->GetTransmitState() : -1; }

// ---------------------------------------------------------------------------------------
// The link's calls: each passes the gate, so none reaches a stopped or destroyed manager.

void RadarManager3::OnConnected() {
    // Shared, so link calls do not block one another, yet held through the callback, so Stop waits
    // until the callback has returned.
    std::shared_lock gate(gateLock_);
    if (!gateOpen_) return;
    connected_ = true;
    Send(radarevent::kConnected, 0, std::string());
}

void RadarManager3::OnDisconnected() {
    std::shared_lock gate(gateLock_);
    if (!gateOpen_) return;
    connected_ = false;
    Send(radarevent::kDisconnected, 0, std::string());
}

void RadarManager3::ReportText(const std::string& text) {
    std::shared_lock gate(gateLock_);
    if (!gateOpen_) return;
    Send(radarevent::kText, 0, text);
}

// A failed query arrives as -1 and, like any state but 0 and 1, ends standby. The redraw is
// requested either way, so echoes return as well as disappear.
void RadarManager3::OnTransmitState(int state) {
    std::shared_lock gate(gateLock_);
    if (!gateOpen_) return;
    Send(radarevent::kTransmitState, state, std::string());
    // Standby shows the chart without echoes: the redraw thread puts the overlay layer back.
    standby_ = attached_ && (state == 0 || state == 1);
    if (attached_) RequestRedraw();
}

bool RadarManager3::WantsSweeps() const { return attached_; }

// ---------------------------------------------------------------------------------------
// Colours.

std::shared_ptr<const RadarBlendTables> RadarManager3::Colours() const {
    // Only the pointer is copied; the caller's share keeps these tables alive after newer ones are
    // published.
    std::lock_guard lock(coloursLock_);
    return colours_;
}

void RadarManager3::PublishColours(std::shared_ptr<const RadarBlendTables> tables) {
    std::lock_guard lock(coloursLock_);
    colours_ = std::move(tables);
}

float RadarManager3::CurrentTransparency() const { return transparency_; }

void RadarManager3::SetHighlight(bool on) {
    if (!attached_) return;
    highlight_ = on;
    // The highlight only selects an entry in the view's colour table, so without a view there is
    // nothing to rebuild.
    if (view_ != nullptr) UpdateColours(*view_);
}

void RadarManager3::SetMultiColour(bool on) {
    if (!attached_) return;
    multiColour_ = on;
    // Without a view there is no colour table to read, so the tables are rebuilt from the last
    // echo colour.
    if (view_ != nullptr)
        UpdateColours(*view_);
    else
        BuildBlendTable(echoBase_);
}

void RadarManager3::SetTransparency(float transparency) {
    if (!attached_) return;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(transparency >= 0.0f && transparency <= 1.0f)) return;
    transparency_ = transparency;
    if (view_ != nullptr)
        UpdateColours(*view_);
    else
        BuildBlendTable(echoBase_);
}

void RadarManager3::UpdateColours(MapView& view) {
    const std::size_t token = highlight_ ? chartengine::RADHI : chartengine::RADLO;
    QRgb colour = view.ColourTable()[token];
    // The echo colour as this ship's monitor is to show it: the view's colour table with the
    // calibrated S-52 colours in place.
    std::array<std::uint8_t, 189> calibrated{};
    // The buffer holds three bytes per token, red first. If the calibrated table cannot be had,
    // the view's own colour stands.
    if (view.PresentationName() == "S52" && view.GetColourTable(view.PaletteIndex(), &calibrated))
        colour = qRgb(calibrated[token * 3], calibrated[token * 3 + 1], calibrated[token * 3 + 2]);
    // Rebuilding the colour from its three parts makes it fully opaque.
    BuildBlendTable(qRgb(qRed(colour), qGreen(colour), qBlue(colour)));
}

int RadarManager3::MainPaletteScheme() const {
    if (view_ == nullptr) return 0;
    const int palette = view_->PaletteIndex();
    // Palette 3 selects the dusk scheme and 4 the night scheme; every other palette uses day.
    return palette == 3 ? 1 : palette == 4 ? 2 : 0;
}

void RadarManager3::BuildBlendTable(QRgb colour) {
    // Remembered in multicolour mode too, so a later rebuild without a view has a base colour.
    echoBase_ = colour;
    if (multiColour_) {
        // The colour file lives in the program folder, wherever the current folder is.
        const std::filesystem::path folder = colourFolder_.empty() ? platform::ProgramFolder() : colourFolder_;
        LoadColorFile(folder / "default.rcl", MainPaletteScheme());
        return;
    }
    auto tables = std::make_shared<RadarBlendTables>();
    ::BuildBlendTable(*tables, colour, transparency_);
    PublishColours(std::move(tables));
}

bool RadarManager3::LoadColorFile(const std::filesystem::path& path, int scheme) {
    // The loader works on a copy of the current tables. A failed load discards the copy, and
    // readers never see a half-filled set.
    auto tables = std::make_shared<RadarBlendTables>(*Colours());
    switch (LoadRadarColorFile(*tables, path, scheme, transparency_)) {
        case RadarColorFileResult::Loaded:
            PublishColours(std::move(tables));
            return true;
        case RadarColorFileResult::CannotRead:
            Send(radarevent::kText, 0, "RadarManager3::LoadColorFile (Error loading the specified radar color file)");
            return false;
        case RadarColorFileResult::NotAColorFile:
            Send(radarevent::kText, 0,
                 "RadarManager3::LoadColorFile (Error: The specified file is not a valid radar color file)");
            return false;
    }
    return false;
}

void RadarManager3::SetCorrections(double rangeMetres, double headingDegrees) {
    std::lock_guard lock(echoLock_);
    // Stored in the units the composition uses: 90 degrees becomes about 1.571 radians, and 185.2
    // metres becomes 0.1 NM.
    headingCorrection_ = headingDegrees * std::numbers::pi / 180.0;
    rangeCorrection_ = rangeMetres / 1852.0;
    geometryChanged_ = true;
}

void RadarManager3::SetAntennaPosition(bool known, geodesy::UnitPoint position) {
    std::lock_guard lock(echoLock_);
    // Flag and position change under one lock, so a reader holding it cannot pair a known antenna
    // with an outdated position.
    antennaKnown_ = known;
    antenna_ = position;
}

double RadarManager3::RangeNm() const {
    std::lock_guard lock(echoLock_);
    return range_;
}

double RadarManager3::HeadingCorrection() const {
    std::lock_guard lock(echoLock_);
    return headingCorrection_;
}

double RadarManager3::RangeCorrection() const {
    std::lock_guard lock(echoLock_);
    return rangeCorrection_;
}

std::vector<TRadarEchoPoint> RadarManager3::EchoRuns(bool far) const {
    std::lock_guard lock(echoLock_);
    // Returns a copy made under the lock, which stays valid when the next revolution replaces the
    // runs.
    return far ? farRuns_ : nearRuns_;
}
