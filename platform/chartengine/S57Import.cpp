#include "platform/chartengine/S57Import.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <mutex>
#include <set>
#include <unordered_map>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/win/Trace.h"

namespace chartengine {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void RegisterGdal() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// Collects GDAL's messages of one read on this thread instead of printing them.
struct GdalMessages {
    std::vector<std::string> errors, warnings;
};

void CPL_STDCALL CollectGdalMessage(CPLErr level, CPLErrorNum, const char* message) {
    auto* sink = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
    if (!sink) return;
    std::string text = message ? message : "";
    if (level == CE_Failure || level == CE_Fatal) sink->errors.push_back(std::move(text));
    else if (level == CE_Warning) sink->warnings.push_back(std::move(text));
}

class ScopedGdalMessages {
public:
    explicit ScopedGdalMessages(GdalMessages* sink) { CPLPushErrorHandlerEx(CollectGdalMessage, sink); }
    ~ScopedGdalMessages() { CPLPopErrorHandler(); }
    ScopedGdalMessages(const ScopedGdalMessages&) = delete;
    ScopedGdalMessages& operator=(const ScopedGdalMessages&) = delete;
};

std::string FormatReal(double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

// The S-57 text form of a field value: lists comma-separated, empty when unset.
std::string FieldText(OGRFeature& f, int i, OGRFieldType type) {
    if (!f.IsFieldSetAndNotNull(i)) return {};
    switch (type) {
    case OFTInteger: return std::to_string(f.GetFieldAsInteger(i));
    case OFTInteger64: return std::to_string(f.GetFieldAsInteger64(i));
    case OFTReal: return FormatReal(f.GetFieldAsDouble(i));
    case OFTStringList: {
        std::string out;
        char** list = f.GetFieldAsStringList(i);
        for (int k = 0; list && list[k]; ++k) {
            if (k) out.push_back(',');
            out += list[k];
        }
        return out;
    }
    case OFTIntegerList: {
        int n = 0;
        const int* values = f.GetFieldAsIntegerList(i, &n);
        std::string out;
        for (int k = 0; k < n; ++k) {
            if (k) out.push_back(',');
            out += std::to_string(values[k]);
        }
        return out;
    }
    default: return f.GetFieldAsString(i);
    }
}

int FieldInt(OGRFeature& f, const char* name, int fallback = 0) {
    const int i = f.GetFieldIndex(name);
    if (i < 0 || !f.IsFieldSetAndNotNull(i)) return fallback;
    if (f.GetFieldDefnRef(i)->GetType() == OFTString) {
        const char* s = f.GetFieldAsString(i);
        int v = fallback;
        std::from_chars(s, s + std::strlen(s), v);
        return v;
    }
    return f.GetFieldAsInteger(i);
}

std::string FieldString(OGRFeature& f, const char* name) {
    const int i = f.GetFieldIndex(name);
    if (i < 0 || !f.IsFieldSetAndNotNull(i)) return {};
    return f.GetFieldAsString(i);
}

UnitPoint ToUnitPoint(double lon, double lat) { return geodesy::ToUnits({lat, lon}); }

void AddRing(const OGRLinearRing* ring, ChartObject& o) {
    if (!ring || ring->getNumPoints() == 0) return;
    o.partStarts.push_back(static_cast<std::uint32_t>(o.vertices.size()));
    for (int i = 0; i < ring->getNumPoints(); ++i) o.vertices.push_back(ToUnitPoint(ring->getX(i), ring->getY(i)));
    // Rings are kept closed.
    const UnitPoint first = o.vertices[o.partStarts.back()];
    const UnitPoint last = o.vertices.back();
    if (first.lon != last.lon || first.lat != last.lat) o.vertices.push_back(first);
}

void AddLine(const OGRLineString* line, ChartObject& o) {
    if (!line || line->getNumPoints() == 0) return;
    o.partStarts.push_back(static_cast<std::uint32_t>(o.vertices.size()));
    for (int i = 0; i < line->getNumPoints(); ++i) o.vertices.push_back(ToUnitPoint(line->getX(i), line->getY(i)));
}

void AddGeometry(const OGRGeometry* g, ChartObject& o) {
    if (!g || g->IsEmpty()) return;
    switch (wkbFlatten(g->getGeometryType())) {
    case wkbPoint: {
        const auto* p = g->toPoint();
        o.partStarts.push_back(static_cast<std::uint32_t>(o.vertices.size()));
        o.vertices.push_back(ToUnitPoint(p->getX(), p->getY()));
        if (std::isnan(o.depth) && p->Is3D()) o.depth = p->getZ();
        break;
    }
    case wkbLineString: AddLine(g->toLineString(), o); break;
    case wkbPolygon: {
        const auto* poly = g->toPolygon();
        AddRing(poly->getExteriorRing(), o);
        for (int i = 0; i < poly->getNumInteriorRings(); ++i) AddRing(poly->getInteriorRing(i), o);
        break;
    }
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection: {
        const auto* c = g->toGeometryCollection();
        for (int i = 0; i < c->getNumGeometries(); ++i) AddGeometry(c->getGeometryRef(i), o);
        break;
    }
    default: break;
    }
}

Polygon PolygonOf(const ChartObject& o) {
    Polygon p;
    for (std::size_t i = 0; i < o.PartCount(); ++i) {
        auto [b, e] = o.PartRange(i);
        p.rings.emplace_back(o.vertices.begin() + static_cast<std::ptrdiff_t>(b),
                             o.vertices.begin() + static_cast<std::ptrdiff_t>(e));
    }
    return p;
}

void ReadHeader(OGRFeature& f, DatasetHeader& h) {
    h.fileName = FieldString(f, "DSID_DSNM");
    h.cellName = Upper(fs::path(h.fileName).stem().string());
    h.edition = FieldInt(f, "DSID_EDTN");
    h.update = FieldInt(f, "DSID_UPDN");
    h.updateDate = FieldString(f, "DSID_UADT");
    h.issueDate = FieldString(f, "DSID_ISDT");
    h.producingAgency = FieldInt(f, "DSID_AGEN");
    h.intendedUsage = FieldInt(f, "DSID_INTU");
    h.compilationScale = FieldInt(f, "DSPM_CSCL");
    h.depthUnits = FieldInt(f, "DSPM_DUNI");
    h.heightUnits = FieldInt(f, "DSPM_HUNI");
    h.positionUnits = FieldInt(f, "DSPM_PUNI");
    h.horizontalDatum = FieldInt(f, "DSPM_HDAT");
    h.verticalDatum = FieldInt(f, "DSPM_VDAT");
    h.soundingDatum = FieldInt(f, "DSPM_SDAT");
    h.coordinateFactor = FieldInt(f, "DSPM_COMF");
    h.soundingFactor = FieldInt(f, "DSPM_SOMF");
    h.comment = FieldString(f, "DSID_COMT");
    if (h.comment.empty()) h.comment = FieldString(f, "DSPM_COMT");
}

// Producing agencies by code, from gdal-data's s57agencies.csv.
std::string AgencyName(int code) {
    static const std::unordered_map<int, std::string> names = [] {
        std::unordered_map<int, std::string> m;
        const fs::path folder = S57Dictionary::GdalDataFolder();
        std::FILE* file = folder.empty() ? nullptr : std::fopen((folder / "s57agencies.csv").c_str(), "r");
        if (!file) return m;
        char line[512];
        bool header = true;
        while (std::fgets(line, sizeof line, file)) {
            if (header) { header = false; continue; }
            // AgencyID,Token,Code,AgencyName; the name itself may hold commas.
            auto f = SplitCsvLine(line);
            if (f.size() < 4) continue;
            std::string name = f[3];
            for (std::size_t k = 4; k < f.size(); ++k) name += "," + f[k];
            int v = 0;
            auto [p, ec] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), v);
            if (ec == std::errc()) m.emplace(v, name);
        }
        std::fclose(file);
        return m;
    }();
    auto it = names.find(code);
    return it == names.end() ? std::string() : it->second;
}

}  // namespace

int ScaleBandOf(int intendedUsage, int compilationScale) {
    if (intendedUsage >= 1 && intendedUsage <= 6) return intendedUsage;
    if (compilationScale <= 0) return 0;
    if (compilationScale > 1500000) return 1;
    if (compilationScale > 350000) return 2;
    if (compilationScale > 90000) return 3;
    if (compilationScale > 22000) return 4;
    if (compilationScale > 4000) return 5;
    return 6;
}

std::optional<fs::path> FindCatalogue(const fs::path& folder) {
    std::error_code ec;
    for (const fs::path& dir : {folder, folder / "ENC_ROOT"})
        for (const char* name : {"CATALOG.030", "CATALOG.031"})
            if (fs::is_regular_file(dir / name, ec)) return dir;
    return std::nullopt;
}

std::vector<fs::path> FindBaseCells(const fs::path& source) {
    std::vector<fs::path> cells;
    std::error_code ec;
    if (fs::is_regular_file(source, ec)) {
        cells.push_back(source);
        return cells;
    }
    if (!fs::is_directory(source, ec)) return cells;
    const fs::path root = FindCatalogue(source).value_or(source);
    // Links are not followed: an exchange set never needs them and a loop would hang.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && Upper(it->path().extension().string()) == ".000") cells.push_back(it->path());
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

CellRead ReadS57Cell(const fs::path& file, const std::function<bool()>& cancelled) {
    RegisterGdal();
    CellRead result;
    GdalMessages messages;
    const S57Dictionary& dict = S57Dictionary::Instance();

    // Update files beside the base cell, reported to the caller; GDAL applies them.
    for (int n = 1; n < 1000; ++n) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".%03d", n);
        fs::path update = file;
        update.replace_extension(ext);
        std::error_code ec;
        if (!fs::exists(update, ec)) {
            fs::path lower = file;
            lower.replace_extension(ext);
            if (!fs::exists(lower, ec)) break;
        }
        result.updateFiles.push_back(update.filename().string());
    }

    {
        ScopedGdalMessages scope(&messages);
        const char* drivers[] = {"S57", nullptr};
        const char* options[] = {"UPDATES=APPLY",    "SPLIT_MULTIPOINT=ON", "ADD_SOUNDG_DEPTH=ON",
                                 "RETURN_LINKAGES=ON", "LNAM_REFS=ON",       "RETURN_PRIMITIVES=OFF",
                                 nullptr};
        std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY |
                                                                            GDAL_OF_VERBOSE_ERROR,
                                                          drivers, options, nullptr));
        if (!ds) {
            if (messages.errors.empty()) messages.errors.push_back("cannot open " + file.filename().string() + " as an S-57 cell");
        } else {
            Dataset& out = result.dataset;
            std::unordered_map<std::string, std::uint32_t> byLongName;
            std::vector<std::pair<std::vector<std::string>, std::vector<int>>> refs;  // per object
            bool haveHeader = false;
            for (OGRLayer* layer : ds->GetLayers()) {
                layer->ResetReading();
                const std::string layerName = layer->GetName();
                OGRFeatureDefn* defn = layer->GetLayerDefn();
                if (layerName == "DSID") {
                    std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
                    if (f) { ReadHeader(*f, out.header); haveHeader = true; }
                    continue;
                }
                // Attribute fields of this layer known to the dictionary.
                struct Field { int index; std::uint16_t code; OGRFieldType type; };
                std::vector<Field> fields;
                for (int i = 0; i < defn->GetFieldCount(); ++i) {
                    const OGRFieldDefn* fd = defn->GetFieldDefn(i);
                    if (const AttributeInfo* a = dict.FindAttribute(fd->GetNameRef()))
                        fields.push_back({i, a->code, fd->GetType()});
                }
                const int iRcid = defn->GetFieldIndex("RCID"), iPrim = defn->GetFieldIndex("PRIM"),
                          iObjl = defn->GetFieldIndex("OBJL"), iAgen = defn->GetFieldIndex("AGEN"),
                          iFidn = defn->GetFieldIndex("FIDN"), iFids = defn->GetFieldIndex("FIDS"),
                          iLnam = defn->GetFieldIndex("LNAM"), iRefs = defn->GetFieldIndex("LNAM_REFS"),
                          iRind = defn->GetFieldIndex("FFPT_RIND"), iDepth = defn->GetFieldIndex("DEPTH");
                if (iObjl < 0) continue;
                std::size_t n = 0;
                for (std::unique_ptr<OGRFeature> f(layer->GetNextFeature()); f; f.reset(layer->GetNextFeature())) {
                    if (cancelled && (++n % 512) == 0 && cancelled()) {
                        result.cancelled = true;
                        return result;
                    }
                    ChartObject o;
                    o.recordId = iRcid >= 0 ? static_cast<std::uint32_t>(f->GetFieldAsInteger(iRcid)) : 0;
                    o.classCode = static_cast<std::uint16_t>(f->GetFieldAsInteger(iObjl));
                    const int prim = iPrim >= 0 ? f->GetFieldAsInteger(iPrim) : 255;
                    o.primitive = prim >= 1 && prim <= 3 ? static_cast<Primitive>(prim) : Primitive::None;
                    if (iAgen >= 0) o.agency = static_cast<std::uint16_t>(f->GetFieldAsInteger(iAgen));
                    if (iFidn >= 0) o.featureId = static_cast<std::uint32_t>(f->GetFieldAsInteger64(iFidn));
                    if (iFids >= 0) o.subdivision = static_cast<std::uint16_t>(f->GetFieldAsInteger(iFids));
                    for (const Field& fld : fields) {
                        std::string v = FieldText(*f, fld.index, fld.type);
                        if (!v.empty()) o.attributes.push_back({fld.code, std::move(v)});
                    }
                    if (iDepth >= 0 && f->IsFieldSetAndNotNull(iDepth)) o.depth = f->GetFieldAsDouble(iDepth);
                    AddGeometry(f->GetGeometryRef(), o);
                    for (const UnitPoint& p : o.vertices) o.bounds.Include(p);
                    if (iLnam >= 0 && f->IsFieldSetAndNotNull(iLnam))
                        byLongName.emplace(f->GetFieldAsString(iLnam), static_cast<std::uint32_t>(out.objects.size()));
                    std::pair<std::vector<std::string>, std::vector<int>> r;
                    if (iRefs >= 0 && f->IsFieldSetAndNotNull(iRefs))
                        for (char** l = f->GetFieldAsStringList(iRefs); l && *l; ++l) r.first.emplace_back(*l);
                    if (iRind >= 0 && f->IsFieldSetAndNotNull(iRind)) {
                        int cnt = 0;
                        const int* v = f->GetFieldAsIntegerList(iRind, &cnt);
                        r.second.assign(v, v + cnt);
                    }
                    refs.push_back(std::move(r));
                    out.objects.push_back(std::move(o));
                }
            }
            if (!haveHeader) messages.errors.push_back("no DSID record in " + file.filename().string());

            // Unique ids: the record id, and for the further points of a split sounding
            // new ids above every record id.
            std::uint32_t maxRecord = 0;
            for (const ChartObject& o : out.objects) maxRecord = std::max(maxRecord, o.recordId);
            std::set<std::uint32_t> seen;
            std::uint32_t next = maxRecord + 1;
            for (ChartObject& o : out.objects) o.id = seen.insert(o.recordId).second ? o.recordId : next++;

            // Relations from the long-name references: 2 = the referenced object is a
            // slave, 1 = it is the master; members of a collection are its slaves.
            for (std::size_t i = 0; i < out.objects.size(); ++i) {
                ChartObject& o = out.objects[i];
                const ObjectClassInfo* cls = dict.FindClass(o.classCode);
                const bool collection = cls && cls->classType == 'C';
                for (std::size_t k = 0; k < refs[i].first.size(); ++k) {
                    auto it = byLongName.find(refs[i].first[k]);
                    if (it == byLongName.end() || it->second == i) continue;
                    ChartObject& other = out.objects[it->second];
                    const int rind = k < refs[i].second.size() ? refs[i].second[k] : 0;
                    ChartObject* master = nullptr;
                    ChartObject* slave = nullptr;
                    if (rind == 2 || (collection && rind != 1)) { master = &o; slave = &other; }
                    else if (rind == 1) { master = &other; slave = &o; }
                    if (!master) continue;
                    if (std::find(master->slaves.begin(), master->slaves.end(), slave->id) == master->slaves.end())
                        master->slaves.push_back(slave->id);
                    if (std::find(slave->masters.begin(), slave->masters.end(), master->id) == slave->masters.end())
                        slave->masters.push_back(master->id);
                }
            }
            std::sort(out.objects.begin(), out.objects.end(),
                      [](const ChartObject& a, const ChartObject& b) { return a.id < b.id; });

            // Coverage, quality, bounds.
            const ObjectClassInfo* covr = dict.FindClass("M_COVR");
            const ObjectClassInfo* qual = dict.FindClass("M_QUAL");
            const AttributeInfo* catcov = dict.FindAttribute("CATCOV");
            const AttributeInfo* catzoc = dict.FindAttribute("CATZOC");
            for (const ChartObject& o : out.objects) {
                if (!o.bounds.IsEmpty()) {
                    out.bounds.Include({o.bounds.west, o.bounds.south});
                    out.bounds.Include({o.bounds.east, o.bounds.north});
                }
                if (o.primitive != Primitive::Area) continue;
                if (covr && catcov && o.classCode == covr->code) {
                    const Attribute* a = o.FindAttribute(catcov->code);
                    if (a && a->value == "1") out.coverage.push_back(PolygonOf(o));
                } else if (qual && o.classCode == qual->code) {
                    QualityArea q;
                    q.area = PolygonOf(o);
                    const Attribute* a = catzoc ? o.FindAttribute(catzoc->code) : nullptr;
                    if (a) std::from_chars(a->value.data(), a->value.data() + a->value.size(), q.catzoc);
                    out.quality.push_back(std::move(q));
                }
            }
            if (out.header.cellName.empty()) out.header.cellName = Upper(file.stem().string());
            out.header.producerName = AgencyName(out.header.producingAgency);
            out.scaleBand = ScaleBandOf(out.header.intendedUsage, out.header.compilationScale);
            out.guid = DatasetGuid(out.header.cellName);
            result.ok = haveHeader;
        }
    }
    result.errors = std::move(messages.errors);
    result.warnings = std::move(messages.warnings);
    return result;
}

// ---------------------------------------------------------------- catalogue manager

S57CatalogueManager::S57CatalogueManager() = default;
S57CatalogueManager::~S57CatalogueManager() = default;

bool S57CatalogueManager::SetTargetDatabase(const std::string& name) {
    auto path = DatabasePath(name);
    if (!path) return false;
    target_ = *path;
    targetName_ = name;
    return true;
}

void S57CatalogueManager::SetTargetFile(const fs::path& file) {
    target_ = file;
    targetName_ = file.stem().string();
}

void S57CatalogueManager::SetOption(int, int) {}

fs::path S57CatalogueManager::DatasetLogPath(const std::string& cell) const {
    // The per-dataset logs live in a folder named after the database, beside its file.
    return target_.parent_path() / target_.stem() / cell;
}

HRESULT S57CatalogueManager::Import(const fs::path& source) {
    ImportEvents& ev = events_ ? *events_ : noEvents_;
    cancel_ = false;
    if (target_.empty()) {
        ev.OnMessage("No target database");
        return E_FAIL;
    }
    const std::vector<fs::path> cells = FindBaseCells(source);
    if (cells.empty()) {
        ev.OnMessage("No S-57 cells found in " + source.string());
        return E_INVALIDARG;
    }
    ChartStore store;
    std::string error;
    if (!store.Open(target_, true, &error, targetName_)) {
        ev.OnMessage("Cannot open the chart database: " + error);
        return E_FAIL;
    }
    std::error_code ec;
    fs::create_directories(target_.parent_path() / target_.stem(), ec);
    bool stop = false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cancel_) break;
        ev.OnProgress(static_cast<int>(i * 100 / cells.size()), cells[i].filename().string());
        ImportCell(store, cells[i], stop);
        if (stop) break;
    }
    if (cancel_) {
        ev.OnMessage("Import cancelled");
        return kImportCancelled;
    }
    if (stop) return E_INVALIDARG;
    ev.OnProgress(100, {});
    return S_OK;
}

std::int32_t S57CatalogueManager::ImportCell(ChartStore& store, const fs::path& file, bool& stop) {
    ImportEvents& ev = events_ ? *events_ : noEvents_;
    const std::string fileName = file.filename().string();
    int action = kFileContinue;
    ev.OnFileEvent(kFileStarting, fileName, {}, action);
    if (action == kFileSkip) return 0;
    if (action == kFileStop) { stop = true; return 0; }

    CellRead read = ReadS57Cell(file, [this] { return cancel_.load(); });
    if (read.cancelled || cancel_) return 0;
    const std::string cell = read.ok ? read.dataset.header.cellName : Upper(file.stem().string());
    const std::string logPath = DatasetLogPath(cell).string();
    if (!read.updateFiles.empty()) {
        std::string list;
        for (const auto& u : read.updateFiles) list += (list.empty() ? "" : ", ") + u;
        ev.OnMessage(fileName + ": updates " + list);
    }
    auto join = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return text;
    };
    if (!read.ok || !read.errors.empty()) {
        // An incomplete read is never stored: a chart with objects missing is worse than none.
        std::vector<std::string> lines = read.errors;
        if (lines.empty()) lines.push_back("the cell could not be read");
        int answer = kFileSkip;
        ev.OnFileEvent(kFileErrors, fileName, join(lines), answer);
        if (answer == kFileStop) stop = true;
        ev.OnDatasetImported(cell, logPath, static_cast<std::int32_t>(E_FAIL));
        return static_cast<std::int32_t>(E_FAIL);
    }
    if (!IsValidCellName(cell)) {
        int answer = kFileSkip;
        ev.OnFileEvent(kFileErrors, fileName, "invalid cell name '" + cell + "'\n", answer);
        if (answer == kFileStop) stop = true;
        ev.OnDatasetImported(cell, logPath, static_cast<std::int32_t>(E_FAIL));
        return static_cast<std::int32_t>(E_FAIL);
    }
    std::int32_t result = 0;
    if (!read.warnings.empty()) {
        int answer = kFileContinue;
        ev.OnFileEvent(kFileWarnings, fileName, join(read.warnings), answer);
        if (answer == kFileStop) { stop = true; return 0; }
        if (answer == kFileSkip) return 0;
        result = kDatasetWarnings;
    }
    // Only a newer edition or update replaces what is stored.
    if (auto stored = store.FindDataset(cell)) {
        const auto& h = read.dataset.header;
        if (std::pair(stored->header.edition, stored->header.update) >= std::pair(h.edition, h.update)) {
            ev.OnMessage(cell + ": edition " + std::to_string(stored->header.edition) + " update " +
                         std::to_string(stored->header.update) + " is already in the database");
            ev.OnDatasetImported(cell, logPath, kDatasetUnchanged);
            return kDatasetUnchanged;
        }
    }
    ev.OnChanging(cell);
    std::string error;
    const S57Dictionary& dict = S57Dictionary::Instance();
    if (!store.WriteDataset(read.dataset, [this] { return cancel_.load(); }, &error,
                            [&dict](std::uint16_t code) { return dict.ValueType(code); })) {
        if (cancel_) return 0;
        int answer = kFileSkip;
        ev.OnFileEvent(kFileErrors, fileName, "cannot store the dataset: " + error + "\n", answer);
        if (answer == kFileStop) stop = true;
        ev.OnDatasetImported(cell, logPath, static_cast<std::int32_t>(E_FAIL));
        return static_cast<std::int32_t>(E_FAIL);
    }
    ev.OnChanged(cell);
    ev.OnMessage(cell + ": " + std::to_string(read.dataset.objects.size()) + " objects, edition " +
                 std::to_string(read.dataset.header.edition) + " update " + std::to_string(read.dataset.header.update));
    ev.OnDatasetImported(cell, logPath, result);
    return result;
}

HRESULT S57CatalogueManager::OpenCatalogue(const std::string& databaseOrFile) {
    fs::path file;
    if (auto named = DatabasePath(databaseOrFile)) file = *named;
    else if (fs::path(databaseOrFile).extension() == ".db") file = databaseOrFile;
    else return E_INVALIDARG;
    auto store = std::make_unique<ChartStore>();
    if (!store->Open(file, false)) return E_FAIL;
    catalogue_ = std::move(store);
    pendingRemovals_.clear();
    return S_OK;
}

HRESULT S57CatalogueManager::RemoveDataset(const std::string& datasetFile, int) {
    if (!catalogue_) return E_FAIL;
    const std::string cell = Upper(fs::path(datasetFile).stem().string());
    if (!IsValidCellName(cell) || !catalogue_->FindDataset(cell)) return E_INVALIDARG;
    pendingRemovals_.push_back(cell);
    return S_OK;
}

HRESULT S57CatalogueManager::StoreCatalogue() {
    if (!catalogue_) return E_FAIL;
    HRESULT hr = S_OK;
    for (const std::string& cell : pendingRemovals_)
        if (!catalogue_->RemoveDataset(cell)) hr = E_FAIL;
    pendingRemovals_.clear();
    return hr;
}

HRESULT S57CatalogueManager::CloseDatabase(const std::string&) {
    catalogue_.reset();
    pendingRemovals_.clear();
    return S_OK;
}

}  // namespace chartengine
