#pragma once
// The engine objects that the chart manager and the chart views pass around: thin,
// reference-counted adapters over the chart engine (store, queries, projection,
// presentation, renderer, display settings). Every one derives from EngineObject and
// is held by std::shared_ptr; "asking an object for an interface" is a
// std::dynamic_pointer_cast to the wanted class, and an object that is not of that
// class simply does not have the interface.
//
// Threads: the chart manager creates and hands out these objects on the GUI thread.
// Objects a drawing thread uses (database views, symbolization colours, draw objects,
// projections of its own, engine scenes) are safe there as noted per class.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPainter>
#include <QRgb>

#include "platform/chartengine/ChartModel.h"
#include "platform/chartengine/ChartQuery.h"
#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/ColourTokens.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/chartengine/DisplaySettings.h"
#include "platform/chartengine/Projection.h"
#include "platform/chartengine/Renderer.h"
#include "platform/win/ResultCodes.h"

namespace chartengine {

class EngineObject {
public:
    virtual ~EngineObject();
};
using EngineObjectPtr = std::shared_ptr<EngineObject>;

// The GUID of the general S-52 presentations that belong to no database (the S-52
// presentation topic); also the product family every S-57 chart database reports.
Guid S52TopicGuid();

// ---------------------------------------------------------------------------------
// Colour palettes: the colour table a view selects for drawing, with a generation id
// that changes whenever a new table is made, so that a view can tell a new palette
// from the one it already uses. Immutable once made; share freely between threads.
struct ColourPalette {
    std::vector<QRgb> colours;  // one per colour token, in token order
    std::uint64_t generation = 0;

    // The colours as the renderer takes them; missing tokens are day bright.
    ColourTable Table() const;
};
using ColourPalettePtr = std::shared_ptr<const ColourPalette>;
// A new palette with the next generation id of the process.
ColourPalettePtr MakeColourPalette(std::vector<QRgb> colours);

// ---------------------------------------------------------------------------------
// Chart databases.

// The object dictionary of a database: its object classes with acronym and
// description. Texts are copied into caller buffers of a given size in the engine's
// manner: false when the class is unknown or the buffer size is below 1; a longer text
// is cut to size - 1 characters.
class GeoDictionary : public EngineObject {
public:
    virtual HRESULT ClassCount(int* count) const;
    // Replaces `codes` with up to `max` class codes in dictionary order.
    virtual HRESULT ClassCodes(int max, std::vector<int>* codes) const;
    virtual bool Acronym(int classCode, std::size_t bufferSize, std::string* text) const;
    virtual bool Description(int classCode, std::size_t bufferSize, std::string* text) const;

    // Chart maintenance dictionary
    // Class and attribute codes of acronyms (case-insensitive); E_FAIL when unknown.
    virtual HRESULT ClassCode(std::string_view acronym, int* code) const;
    virtual HRESULT AttributeCode(std::string_view acronym, int* code) const;
    virtual bool AttributeAcronym(int attributeCode, std::size_t bufferSize, std::string* text) const;
    virtual bool AttributeName(int attributeCode, std::size_t bufferSize, std::string* text) const;
    // The value type (VT_...) of an attribute: E VT_UI1; L VT_ARRAY|VT_UI1 (VT_UI2 when a
    // value exceeds 255); F VT_R8; I VT_I4; A and S VT_BSTR; the update metadata 45001 to
    // 45006 as their records hold them. E_FAIL for an unknown code.
    virtual HRESULT AttributeType(int attributeCode, std::uint16_t* vt) const;
    // The name of one value of an enumerated or list attribute; false when it has none.
    virtual bool ValueText(int attributeCode, int value, std::size_t bufferSize, std::string* text) const;
};

// The information interface of a database (handed to the views with the database).
class GeoDatabaseInfo : public EngineObject {
public:
    GeoDatabaseInfo(std::string name, Guid guid, int datasetCount)
        : name_(std::move(name)), guid_(guid), datasetCount_(datasetCount) {}
    const std::string& Name() const { return name_; }
    const Guid& DatabaseGuid() const { return guid_; }
    int DatasetCount() const { return datasetCount_; }
    // Numbered information properties; property 3 (non-zero: the database holds only
    // extra-scale data) is 0 for every S-57 database. Unknown numbers give 0.
    int Property(int number) const;

private:
    std::string name_;
    Guid guid_{};
    int datasetCount_ = 0;
};

// One open chart database: the chart store file of that name in the chart databases
// folder, with its drawing view (every dataset loaded through the store's shared
// cache). Copies made by the manual-update object share the same open store.
// Open/Reload on the GUI thread; View() may be read from any thread.
class GeoDatabase : public EngineObject {
public:
    GeoDatabase();
    ~GeoDatabase() override;

    // Opens the named database; an empty name opens the default database (the
    // database enumerator's default). S_OK; E_INVALIDARG for a name that cannot be a
    // database file name; E_FAIL when it is not installed or cannot be read.
    HRESULT Open(std::string_view name, std::string* error = nullptr);
    // Opens a database file directly (tools and tests).
    HRESULT OpenFile(const std::filesystem::path& file, std::string* error = nullptr);
    bool IsOpen() const;

    // Re-reads the datasets (after an import or an update). S_OK or E_FAIL.
    HRESULT Reload();

    std::string Name() const;
    // The GUID the database reports: its product family GUID.
    Guid DatabaseGuid() const;
    std::string GuidText() const { return GuidToString(DatabaseGuid()); }
    Guid ProductFamilyGuid() const { return S52TopicGuid(); }

    // The datasets as drawing and searching see them; none before Open.
    ChartDatabasePtr View() const;
    // The open store (supplementary data sets, manual updates, dataset lists).
    std::shared_ptr<ChartStore> Store() const;

    // The info interface; none before Open.
    std::shared_ptr<GeoDatabaseInfo> Info() const;
    // The object dictionary (the S-57 object catalogue); none when unavailable.
    virtual std::shared_ptr<GeoDictionary> Dictionary() const;

protected:
    struct Shared;
    static const std::shared_ptr<Shared>& SharedOf(const GeoDatabase& database) { return database.shared_; }
    std::shared_ptr<Shared> shared_;
};
using GeoDatabasePtr = std::shared_ptr<GeoDatabase>;

// The update object of a database: handed to the chart updates window.
class DatabaseUpdate : public EngineObject {
public:
    HRESULT Attach(GeoDatabasePtr database);  // E_INVALIDARG for none
    GeoDatabasePtr Database() const { return database_; }

private:
    GeoDatabasePtr database_;
};

// The manual-update object: attached to a database, it is itself a geo database (the
// same store and datasets) that also answers the manual-update operations.
class ManualUpdate : public GeoDatabase {
public:
    ManualUpdate() = default;
    // Shares the open store of `database`. E_INVALIDARG for none or a closed database.
    HRESULT Attach(const GeoDatabasePtr& database);
    std::uint32_t Options() const { return options_; }
    void SetOptions(std::uint32_t options) { options_ = options; }
    // The closing call made when the database entry is released; idempotent.
    HRESULT Close(int a, int b);
    bool IsClosed() const { return closed_; }

    // The manual-update store
    // Writes and relations are kept until Commit, which stores them in one
    // transaction; Abandon drops them. GUI thread.
    //
    // Write: one update record. `dataset` none (or all zero) takes the object's own
    // dataset, and for an added object the scale-independent dataset. `object` is the
    // changed object (ignored for an add, which makes a new reference). Operation
    // kUpdateAdd .. kUpdateMove; `metricsKind` 0 keeps the geometry (metrics then
    // unused). `written` receives the object's reference. S_OK; E_INVALIDARG for an
    // unknown operation, dataset or object, or an object already deleted by a record;
    // E_FAIL when closed.
    virtual HRESULT Write(const Guid* dataset, const Guid& object, int operation, int classCode,
                          const BlobAttributes& attributes, int metricsKind, const std::vector<std::uint8_t>& metrics,
                          Guid* written);
    // Relates a written object to its master (a light to its beacon). E_INVALIDARG
    // when the slave has no pending record.
    virtual HRESULT Relate(const Guid& master, const Guid& slave);
    virtual HRESULT Commit();
    virtual HRESULT Abandon();
    // Rejects records: mode 8 those of one object (with the records related to it),
    // mode 0 those of a dataset (reference of the dataset). S_OK; S_FALSE when there
    // were none; E_INVALIDARG for another mode; E_FAIL when the store refuses.
    virtual HRESULT Reject(const Guid& reference, int mode);
    // The datasets with records, and a dataset's records in writing order.
    virtual HRESULT UpdatedDatasets(std::vector<Guid>* datasets) const;
    virtual HRESULT DatasetUpdates(const Guid& dataset, std::vector<ManualUpdateRow>* updates) const;
    // Property 0 of a chart object: kObjectHasUpdates while it has records,
    // with kObjectDeleted once one deleted it; 0 otherwise.
    virtual std::uint32_t ObjectState(const Guid& object) const;
    // The drawn object of a reference (updates applied); null when not drawn.
    const ChartObject* FindObject(const Guid& object, DatasetPtr* dataset) const;
    std::size_t PendingCount() const { return pending_.size(); }

private:
    std::uint32_t options_ = 0;
    bool closed_ = false;
    std::vector<ManualUpdateRow> pending_;
};

// The database enumerator: the installed chart databases.
class DatabaseEnumerator : public EngineObject {
public:
    // Lists the chart databases folder (or the given folder).
    explicit DatabaseEnumerator(std::filesystem::path folder = {});
    int Count() const { return catalog_.Count(); }
    // Name of the database with an index; -1 is not accepted here (DefaultIndex first).
    std::optional<std::string> Name(int index) const { return catalog_.Name(index); }
    int DefaultIndex() const { return catalog_.DefaultIndex(); }
    // The count shown behind a name when 2 or more; index -1 is the default database.
    int CountOf(int index) const { return catalog_.DatasetCount(index); }
    HRESULT Remove(int index) { return catalog_.Remove(index); }
    void Refresh() { catalog_.Refresh(); }
    DatabaseCatalog& Catalog() { return catalog_; }

private:
    DatabaseCatalog catalog_;
};

// ---------------------------------------------------------------------------------
// Presentation, symbolizations, colour maps, drawing.

// A source of presentation colours: the colours of each palette (0..4) in token order
// and the colour index map the views use to turn presentation colour codes into
// palette positions. Thread-safe.
class ColourMapSource : public EngineObject {
public:
    ColourMapSource();
    // Number of presentation colours (the colour tokens).
    virtual int ColourCount() const;
    // The colours of a palette (0..4); an index outside gives the day bright colours.
    virtual std::vector<QRgb> Colours(int paletteIndex) const;
    // Replaces a palette's colours (palette files); false for an index outside 0..4
    // or a table of another size than ColourCount().
    bool SetColours(int paletteIndex, std::vector<QRgb> colours);
    // Colour index map: one entry per colour; the identity until set.
    std::vector<std::uint16_t> ColourIndexMap() const;
    void SetColourIndexMap(std::vector<std::uint16_t> map);

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<QRgb>> palettes_;  // kPaletteCount tables
    std::vector<std::uint16_t> indexMap_;
};

// One symbolization: a presentation (by name) for a database or presentation topic
// (by GUID), with its colours. Made only by Presentation::CreateSymbolization.
class Symbolization : public ColourMapSource {
public:
    Symbolization(std::string presentationName, Guid topic, std::uint32_t resolutionX, std::uint32_t resolutionY)
        : name_(std::move(presentationName)), topic_(topic), resX_(resolutionX), resY_(resolutionY) {}
    const std::string& PresentationName() const { return name_; }
    const Guid& TopicGuid() const { return topic_; }
    std::string TopicGuidText() const { return GuidToString(topic_); }
    std::uint32_t ResolutionX() const { return resX_; }
    std::uint32_t ResolutionY() const { return resY_; }
    // The look the presentation draws in: "Kovire" is the paper chart's.
    PresentationStyle Style() const;
    // The size of the symbols and texts the presentation resolution asks for: 1 at the
    // reference resolution (kReferenceResolution), in proportion to it, within 0.5..3.
    double SymbolScale() const;
    static constexpr std::uint32_t kReferenceResolution = 4900;

private:
    std::string name_;
    Guid topic_{};
    std::uint32_t resX_ = 0, resY_ = 0;
};
using SymbolizationPtr = std::shared_ptr<Symbolization>;

// Receiver of a draw object's draw events. Called on the thread that draws.
class DrawEvents {
public:
    virtual ~DrawEvents() = default;
    // A drawing level has been reached (value, level); levels rise within a pass.
    virtual void OnDrawLevel(int value, int level) = 0;
};

// A draw object: draws executed queries into a painter. One per drawing thread (ask
// the presentation for one each); Draw and the sink calls run on that thread, while
// RequestStop may come from any thread.
class DrawObject : public EngineObject {
public:
    // Draws through RenderChart, reporting each drawing level to the sink. A stop
    // request (or a stop answer of a query's own filter) ends the pass promptly with
    // E_ABORT. Draw never clears a stop request: the owner calls ClearStop before a
    // new pass, so that a stop made just before a pass still stops it.
    HRESULT Draw(QPainter& painter, const std::vector<const ChartQuery*>& queries, RenderRequest request);
    // The engine's deferred drawing and its finishing call; nothing is deferred here.
    HRESULT Play() { return S_OK; }
    HRESULT Finish() { return S_OK; }

    // Connects the draw-event sink (replacing any); Unadvise disconnects it.
    void Advise(std::shared_ptr<DrawEvents> sink);
    void Unadvise();
    bool HasSink() const;

    void RequestStop() { stop_.store(true); }
    void ClearStop() { stop_.store(false); }
    bool StopRequested() const { return stop_.load(); }

private:
    mutable std::mutex sinkMutex_;
    std::shared_ptr<DrawEvents> sink_;
    std::atomic<bool> stop_{false};
};
using DrawObjectPtr = std::shared_ptr<DrawObject>;

// The presentation object: makes symbolizations and draw objects.
class Presentation : public EngineObject {
public:
    // The presentations the engine can draw ("S52" and "Kovire", the paper chart).
    static bool IsKnownPresentation(std::string_view name);
    // Registers the engine's presentations for the S-52 presentation topic in the
    // program folder's registry (HKLM SOFTWARE\Kovire\Topics\{topic}\Pres\<name>,
    // value "Name"), as installing the engine does; registrations already there are
    // kept. False when the registry cannot be written.
    static bool RegisterPresentations();
    // S_OK with a new symbolization; E_INVALIDARG for a presentation the engine does
    // not have or an empty name.
    HRESULT CreateSymbolization(const Guid& topic, const std::string& presentationName, std::uint32_t resolutionX,
                                std::uint32_t resolutionY, SymbolizationPtr* out) const;
    // A new draw object (each drawing thread asks for its own).
    DrawObjectPtr CreateDrawObject() const;
    // The palette of a symbolization for a palette index (a new generation each call).
    ColourPalettePtr CreatePalette(const ColourMapSource& source, int paletteIndex) const;
};
using PresentationPtr = std::shared_ptr<Presentation>;

// ---------------------------------------------------------------------------------
// Settings, projection, scene, legend.

// The display-setting store shared by the manager and its views (thread-safe).
class DisplaySettingStoreObject : public EngineObject {
public:
    DisplaySettingStore& Store() { return store_; }
    const DisplaySettingStore& Store() const { return store_; }

private:
    DisplaySettingStore store_;
};

// An object priority index as an engine object.
class PriorityIndexObject : public EngineObject {
public:
    explicit PriorityIndexObject(PriorityIndexPtr index) : index_(std::move(index)) {}
    const PriorityIndexPtr& Index() const { return index_; }

private:
    PriorityIndexPtr index_;
};

// A projection of one thread (not thread-safe, like GeoProjection).
class ProjectionObject : public EngineObject {
public:
    GeoProjection& Projection() { return projection_; }
    const GeoProjection& Projection() const { return projection_; }

private:
    GeoProjection projection_;
};

// A viewport (rotation) of one thread.
class ViewportObject : public EngineObject {
public:
    MapViewport& Viewport() { return viewport_; }
    const MapViewport& Viewport() const { return viewport_; }

private:
    MapViewport viewport_;
};

// The record of what one pass drew (internally locked: written by the drawing pass,
// read by the GUI thread).
class EngineSceneObject : public EngineObject {
public:
    EngineScene& Scene() { return scene_; }
    const EngineScene& Scene() const { return scene_; }
    void Clear() { scene_.Clear(); }

private:
    EngineScene scene_;
};

// The chart legend: the legend values of a dataset.
class ChartLegend : public EngineObject {
public:
    LegendValues Values(const Dataset& dataset) const { return LegendFor(dataset); }
};

}  // namespace chartengine
