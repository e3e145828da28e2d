#pragma once
// The radar overlay manager: lays the radar echo picture over the main chart view.
// One instance in the program (created by the main window after the chart views,
// installed in g_RadarOverlay while it exists). It owns the radar link and the redraw
// thread, the echo store and the sweep queue, the echo colours and the three bitmaps
// through which the chart view hands it the chart picture.
//
// Threads: Start, Stop, the colour and correction calls and the overlay canvas run on
// the GUI thread. AddSweep and the link's other calls come from the link's threads and
// pass a gate that Stop and the destructor close. The composition (DrawEchoes) runs on
// the redraw thread; the chart view calls the capture hooks on its drawing thread.
//
// Lock order, outermost first: the drawing lock (DrawingLock), then the view's
// front-scene lock, then the echo-store lock, then the revolution lock, then the sweep
// queue's write lock before its read lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRgb>

#include "chartview/IRadarOverlay.h"
#include "frame/core/ManagerCallback.h"
#include "platform/geodesy/Geodesy.h"
#include "platform/win/Event.h"
#include "sensors/RadarColours.h"
#include "sensors/RadarEchoRaster.h"
#include "sensors/RadarLink.h"
#include "sensors/SweepQueue.h"

class MapView;
class RadarDrawThread;

// Notifications of the radar manager (ManagerCallback codes).
namespace radarevent {
inline constexpr int kConnected = 0;      // the link reported itself up
inline constexpr int kDisconnected = 1;   // the link ended: the overlay button comes up
inline constexpr int kCanvasLent = 3;     // the overlay layer waits for EndOverlayCanvas
inline constexpr int kText = 4;           // an error or radar event text
inline constexpr int kTransmitState = 5;  // value1 the radar's transmit state
}  // namespace radarevent

// One echo run of one sweep.
struct TRadarEchoPoint {
    double bearing = 0.0;     // radians true
    double startRange = 0.0;  // NM
    double length = 0.0;      // NM
    std::uint8_t strength = 0;
    std::uint8_t far = 0;    // start range beyond the near limit
    std::uint16_t span = 1;  // antenna steps the sweep covers, 1..30
};

// Where the echoes go in the picture: conversions of the chart picture the echoes are
// composed into (the chart view's front picture). Any thread.
class IRadarProjection {
public:
    virtual ~IRadarProjection() = default;
    virtual QSize ClientSize() const = 0;
    virtual bool PositionToPixel(geodesy::UnitPoint position, QPoint* pixel) const = 0;
    virtual bool PixelToPosition(int x, int y, geodesy::UnitPoint* position) const = 0;
};

// The link as the manager drives it (the real one is RadarLink; tests put in fakes).
class IRadarLinkHandle {
public:
    virtual ~IRadarLinkHandle() = default;
    virtual void Configure(const std::string& address, const std::string& port, const std::string& sourceName,
                           bool simulatorMode) = 0;
    virtual bool Stop(int boundMs) = 0;
    virtual int GetTransmitState() const = 0;
};
using RadarLinkFactory = std::function<std::unique_ptr<IRadarLinkHandle>(IRadarLinkOwner& owner)>;

// Range (NM) of a range index for a sweep of `sampleCount` samples; `previous` for an
// index above 18.
double RadarRangeOfIndex(int rangeIndex, int sampleCount, double previous);

class RadarManager3 : public IRadarOverlay, public IRadarLinkOwner {
public:
    static constexpr int kEchoStoreSlots = 720;
    static constexpr double kNearLimitNm = 6.0;
    static constexpr std::int64_t kEchoTimeoutMs = 15000;
    static constexpr int kStopBoundMs = 5000;
    // The redraw thread's longest wait for a wake.
    static constexpr int kRedrawWaitMs = 5000;

    RadarManager3();
    ~RadarManager3() override;
    RadarManager3(const RadarManager3&) = delete;
    RadarManager3& operator=(const RadarManager3&) = delete;

    // Installed once after construction; none sends nothing.
    void SetCallback(ManagerCallback callback) { callback_ = callback; }

    // --- GUI thread -------------------------------------------------------------------
    // Attaches the overlay to the view, switches its radar overlay on and starts the
    // link (radar number 1..8 names the source "RADAR", "RADAR1".."RADAR7"; other
    // numbers "RADAR") and the redraw thread. Nothing without a view.
    void Start(MapView* view, const std::string& address, int radarNumber, const std::string& port);
    // Detaches, stops both threads and joins them (bounded), drops the echoes.
    void Stop();
    bool IsStarted() const { return attached_.load(); }
    void EnableDisplay(bool on);
    // Returns the previous mode; while connected a change restarts the overlay.
    bool SetSimulatorMode(bool on);
    bool SimulatorMode() const { return simulatorMode_; }
    // 16-bit transmit state from the radar libraries; -1 without a running library link.
    int GetTransmitState() const;
    void SetHighlight(bool on);
    void SetMultiColour(bool on);
    // 0..1 inclusive; other values change nothing.
    void SetTransparency(float transparency);
    void BuildBlendTable(QRgb colour);
    // Reads `path` for scheme 0 day, 1 dusk, 2 night; a failure is reported (code 4)
    // and leaves the colours as they were. True when loaded.
    bool LoadColorFile(const std::filesystem::path& path, int scheme);
    // Range correction (metres) and heading correction (degrees), from the next sweep drawn.
    void SetCorrections(double rangeMetres, double headingDegrees);
    // The radar antenna's position (the own ship); unknown: the view centre is used.
    void SetAntennaPosition(bool known, geodesy::UnitPoint position);
    // The overlay layer as a canvas for the main window's chart marks; none when not
    // possible. Valid until EndOverlayCanvas.
    QPainter* BeginOverlayCanvas();
    void EndOverlayCanvas();
    // Forgets the echo runs and the queued sweeps.
    void ClearEchoes();

    // --- IRadarOverlay (chart view) ------------------------------------------------
    std::recursive_mutex& DrawingLock() override { return drawingLock_; }
    bool IsOverlayActive() const override { return attached_.load(); }
    bool IsCanvasHandedOut() const override { return canvasLent_.load(); }
    void SetChartRepaintPending() override { repaintPending_ = true; }
    void UpdateColours(MapView& view) override;
    void CaptureChartBackground(const QImage& picture) override;
    void CaptureOverlayLayer(const QImage& front) override;
    void DrawEchoes(QImage& front) override;

    // --- IRadarLinkOwner (link threads) ----------------------------------------------
    void AddSweep(const RadarSweepDescriptor& sweep) override;
    void OnConnected() override;
    void OnDisconnected() override;
    void ReportText(const std::string& text) override;
    void OnTransmitState(int state) override;
    bool WantsSweeps() const override;

    // --- the composition -------------------------------------------------------------
    // Composes the picture into `target` over the projection (redraw thread, drawing
    // lock held); true when a picture was written.
    bool ComposeInto(QImage& target, const IRadarProjection& projection);
    // Copies the overlay layer unchanged into `target`; true when copied.
    bool BlitToWindow(QImage& target, QSize client);
    // Wakes the redraw thread.
    void RequestRedraw() { redrawWake_.Set(); }
    platform::Event& RedrawWake() { return redrawWake_; }
    // True when echoes are shown and no revolution came for kEchoTimeoutMs: the picture
    // must be composed again without them.
    bool EchoesOutlived() const;
    // How long the redraw thread may wait for a wake (ms): at most kRedrawWaitMs, and no
    // longer than the shown echoes have left.
    int RedrawWaitMs() const;
    // True while the overlay is started and no revolution came for kEchoTimeoutMs (since
    // the start when none came yet).
    bool PictureMissing() const;

    // --- read-outs ---------------------------------------------------------------------
    std::string SourceName() const;
    int CompositionTimeMs() const { return compositionMs_.load(); }
    std::uint32_t SkippedRevolutions() const { return skippedRevolutions_.load(); }
    std::uint64_t DroppedSweeps() const { return droppedSweeps_.load() + queue_.DroppedRecords(); }
    bool Connected() const { return connected_.load(); }
    bool Standby() const { return standby_.load(); }
    bool DisplayEnabled() const { return displayEnabled_.load(); }
    bool LayerReady() const { return layerReady_.load(); }
    double RangeNm() const;
    double HeadingCorrection() const;  // radians
    double RangeCorrection() const;    // NM
    std::shared_ptr<const RadarBlendTables> Colours() const;
    std::uint32_t PendingRevolutions() const { return pending_.load(); }
    std::uint32_t Revolution() const { return revolution_; }
    SweepQueue& Queue() { return queue_; }
    const SweepRecord& StoreSlot(int slot) const { return store_[slot]; }
    // Echo runs of the revolution drawn last (echo-store lock taken).
    std::vector<TRadarEchoPoint> EchoRuns(bool far) const;
    std::uint32_t QueueCap() const;

    // --- tests -------------------------------------------------------------------------
    void SetLinkFactory(RadarLinkFactory factory) { linkFactory_ = std::move(factory); }
    // Milliseconds of a steady clock.
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // Attaches a projection without a chart view (no link, no redraw thread).
    void AttachForTest(const IRadarProjection* projection);
    void SetQueueCapForTest(std::uint32_t records) { queueCapOverride_ = records; }
    // The colour file's folder (default: the program folder).
    void SetColourFolder(std::filesystem::path folder) { colourFolder_ = std::move(folder); }

private:
    struct GateCall;
    void Send(int code, std::int32_t value1, const std::string& text);
    void PublishColours(std::shared_ptr<const RadarBlendTables> tables);
    float CurrentTransparency() const;
    void QueueRecord(const SweepRecord& record);
    void DropOlderRevolutions();
    void TrimToCap();
    void BuildRuns(const SweepRecord& record, std::uint8_t transparentLimit);
    void ClearEchoesLocked();
    void StopThreads();
    std::int64_t Now() const;
    int MainPaletteScheme() const;

    ManagerCallback callback_ = nullptr;

    // Link settings and threads (GUI thread).
    MapView* view_ = nullptr;
    std::unique_ptr<class MapViewRadarProjection> viewProjection_;
    std::atomic<const IRadarProjection*> projection_{nullptr};
    std::string address_, port_, sourceName_;
    int radarNumber_ = 1;
    std::unique_ptr<IRadarLinkHandle> link_;
    std::unique_ptr<RadarDrawThread> drawThread_;
    RadarLinkFactory linkFactory_;
    platform::Event redrawWake_{true, false};
    // The gate of the link's calls: open between Start and Stop.
    mutable std::shared_mutex gateLock_;
    bool gateOpen_ = false;

    // Echo data. The store, the work records and the reception state belong to AddSweep,
    // which one thread at a time enters (sweepLock_).
    std::mutex sweepLock_;
    SweepQueue queue_;
    std::mutex revolutionLock_;  // a revolution is taken or dropped whole
    std::array<SweepRecord, kEchoStoreSlots> store_{};
    SweepRecord heldBack_{};
    SweepRecord current_{};
    bool sweepHeldBack_ = false;
    std::uint32_t revolution_ = 0;
    std::int32_t highestAngle_ = 0;
    std::int32_t lastAngleStored_ = -1;
    std::atomic<bool> started_{false};
    std::atomic<std::uint32_t> pending_{0};
    std::atomic<std::uint32_t> skippedRevolutions_{0};
    std::atomic<std::uint64_t> droppedSweeps_{0};
    std::uint32_t recordsThisRevolution_ = 0;
    std::atomic<std::uint32_t> lastRevolutionRecords_{0};
    std::uint32_t queueCapOverride_ = 0;

    // Echo runs and geometry (echo-store lock).
    mutable std::mutex echoLock_;
    std::vector<TRadarEchoPoint> nearRuns_, farRuns_;
    std::vector<double> sampleRanges_;
    double range_ = 1.0;
    double spacing_ = 1.0, halfSpacing_ = 0.5;
    double headingCorrection_ = 0.0;  // radians
    double rangeCorrection_ = 0.0;    // NM
    bool geometryChanged_ = false;
    int lastRangeIndex_ = 255;
    int lastSampleCount_ = 0;
    int lastAngleDrawn_ = -1;
    bool antennaKnown_ = false;
    geodesy::UnitPoint antenna_{};

    // Colours (GUI thread writes; the composition takes a snapshot).
    mutable std::mutex coloursLock_;
    std::shared_ptr<const RadarBlendTables> colours_;
    QRgb echoBase_ = qRgb(0, 235, 0);
    float transparency_ = 1.0f;
    bool highlight_ = false;
    bool multiColour_ = false;
    std::filesystem::path colourFolder_;

    // Flags.
    bool simulatorMode_ = false;
    std::atomic<bool> attached_{false};
    std::atomic<bool> displayEnabled_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> standby_{false};
    std::atomic<bool> repaintPending_{false};
    std::atomic<bool> canvasLent_{false};
    std::atomic<bool> layerReady_{false};
    std::atomic<bool> backgroundFresh_{false};
    std::atomic<int> compositionMs_{0};
    // When the last revolution was composed, or the overlay started (Now()); read by the
    // GUI and the redraw thread without the echo-store lock.
    std::atomic<std::int64_t> lastRevolutionMs_{0};

    // Bitmaps (drawing lock): chart background, overlay layer, clean overlay copy, and
    // the canvas the main window draws on.
    std::recursive_mutex drawingLock_;
    QImage chartBackground_, overlayLayer_, cleanCopy_;
    QImage canvasImage_;
    std::unique_ptr<QPainter> canvas_;
    EchoRaster raster_;  // redraw thread

    std::function<std::int64_t()> clock_;
};

// The manager of the program; none before the main window made it.
extern RadarManager3* g_RadarManager;
