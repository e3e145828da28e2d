/*
 * Reads an S-57 cell with its updates into a Dataset of chart objects. ReadS57Cell checks the base
 * file, picks the unbroken run of updates that belong to it, and stages those in a private folder;
 * ReadWithGdal then opens the staged base and converts layers to objects, links them, and gathers
 * coverage and quality areas. Afterwards the update number GDAL reports is compared with the last
 * one staged. Problems are returned as sentences in the result, either as errors or, when the
 * caller accepts a partly updated cell, as an update failure beside a usable dataset.
 */
#include "platform/chartengine/S57CellRead.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>

#include <stdlib.h>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "platform/chartengine/S57Agencies.h"
#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/win/TextCodec.h"
#include "platform/win/Trace.h"

namespace chartengine {

// The null-terminated list limits the open to this driver, so a file of another format is not
// picked up by a different one.
const char* const kS57Drivers[] = {"S57", nullptr};
// The reader below depends on these. Splitting soundings gives one point feature per sounding, and
// is needed for the DEPTH field; LNAM_REFS supplies the LNAM, LNAM_REFS and FFPT_RIND fields from
// which relations are built.
const char* const kS57OpenOptions[] = {"UPDATES=APPLY",
                                       "SPLIT_MULTIPOINT=ON",
                                       "ADD_SOUNDG_DEPTH=ON",
                                       "RETURN_LINKAGES=ON",
                                       "LNAM_REFS=ON",
                                       "RETURN_PRIMITIVES=OFF",
                                       nullptr};

namespace fs = std::filesystem;

namespace {

// Cells may be read on several threads; call_once makes the later ones wait until the drivers are
// registered.
void RegisterGdal() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// Collects GDAL's messages of one read on this thread instead of printing them.
struct GdalMessages {
    std::vector<std::string> errors, warnings;
};

// Runs inside GDAL calls. The text is copied because GDAL owns the message buffer; debug messages
// match neither level and are dropped.
void CPL_STDCALL CollectGdalMessage(CPLErr level, CPLErrorNum, const char* message) {
    auto* sink = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
    if (!sink) return;
    std::string text = message ? message : "";
    if (level == CE_Failure || level == CE_Fatal)
        sink->errors.push_back(std::move(text));
    else if (level == CE_Warning)
        sink->warnings.push_back(std::move(text));
}

class ScopedGdalMessages {
public:
    // GDAL keeps a stack of handlers per thread, so construction and destruction must happen on
    // the same thread, and the sink must outlive this object. The destructor also restores the old
    // handler on an early return.
    explicit ScopedGdalMessages(GdalMessages* sink) { CPLPushErrorHandlerEx(CollectGdalMessage, sink); }
    ~ScopedGdalMessages() { CPLPopErrorHandler(); }
    ScopedGdalMessages(const ScopedGdalMessages&) = delete;
    ScopedGdalMessages& operator=(const ScopedGdalMessages&) = delete;
};

// to_chars writes the shortest text that reads back as the same double and ignores the locale, so
// 12.5 is "12.5" even where the decimal sign is a comma. The buffer has room for the longest such
// text.
std::string FormatReal(double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string();
}

// The S-57 text form of a field value: lists comma-separated, empty when unset.
std::string FieldText(OGRFeature& f, int i, OGRFieldType type) {
    // Unset and null fields become empty text, which the caller takes as "no attribute" and does
    // not store.
    if (!f.IsFieldSetAndNotNull(i)) return {};
    switch (type) {
        case OFTInteger:
            return std::to_string(f.GetFieldAsInteger(i));
        case OFTInteger64:
            return std::to_string(f.GetFieldAsInteger64(i));
        case OFTReal:
            return FormatReal(f.GetFieldAsDouble(i));
        // A list holding "3" and "4" becomes "3,4".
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
        default:
            return f.GetFieldAsString(i);
    }
}

// Text fields are parsed here because GDAL delivers some header numbers, such as the edition, as
// strings. Parsing stops at the first character that is not part of a number, and text that starts
// with none leaves the fallback.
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

// Takes x before y as OGR does, and swaps them for the geodesy type, which wants latitude first.
UnitPoint ToUnitPoint(double lon, double lat) { return geodesy::ToUnits({lat, lon}); }

// The start index is stored before the vertices are added, so it points at the ring's first
// vertex. An empty ring adds no part at all.
void AddRing(const OGRLinearRing* ring, ChartObject& o) {
    if (!ring || ring->getNumPoints() == 0) return;
    o.partStarts.push_back(static_cast<std::uint32_t>(o.vertices.size()));
    for (int i = 0; i < ring->getNumPoints(); ++i) o.vertices.push_back(ToUnitPoint(ring->getX(i), ring->getY(i)));
    // Rings are kept closed.
    const UnitPoint first = o.vertices[o.partStarts.back()];
    // The ends are compared after conversion to units, the form in which they are stored. The
    // first point was copied by value, so it stays valid if push_back moves the vector.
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
    // Flattening strips the Z flag from the type, so 2D and 3D geometries take the same case.
    switch (wkbFlatten(g->getGeometryType())) {
        case wkbPoint: {
            const auto* p = g->toPoint();
            o.partStarts.push_back(static_cast<std::uint32_t>(o.vertices.size()));
            o.vertices.push_back(ToUnitPoint(p->getX(), p->getY()));
            // The point's height is used only while depth is still NaN; a depth already taken from
            // the DEPTH field wins.
            if (std::isnan(o.depth) && p->Is3D()) o.depth = p->getZ();
            break;
        }
        case wkbLineString:
            AddLine(g->toLineString(), o);
            break;
        case wkbPolygon: {
            const auto* poly = g->toPolygon();
            // The outer ring goes first and the holes follow, each as its own part.
            AddRing(poly->getExteriorRing(), o);
            for (int i = 0; i < poly->getNumInteriorRings(); ++i) AddRing(poly->getInteriorRing(i), o);
            break;
        }
        case wkbMultiPoint:
        case wkbMultiLineString:
        case wkbMultiPolygon:
        case wkbGeometryCollection: {
            // Members are added by recursion, so a multi-geometry ends up as a flat list of parts
            // in one object.
            const auto* c = g->toGeometryCollection();
            for (int i = 0; i < c->getNumGeometries(); ++i) AddGeometry(c->getGeometryRef(i), o);
            break;
        }
        default:
            break;
    }
}

// Each part becomes one ring, which fits area objects because AddRing made their parts.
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
    // The stem of the dataset name is the cell name: "US4MD81M.000" gives "US4MD81M". An empty
    // name stays empty here and is filled from the file name later.
    h.cellName = platform::ToUpperAscii(fs::path(h.fileName).stem().string());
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
    // The comment of the DSPM field is used only if DSID has none.
    if (h.comment.empty()) h.comment = FieldString(f, "DSPM_COMT");
}

}  // namespace

// A stated usage of 1 to 6 is the band itself; otherwise the scale denominator decides. The limits
// are exclusive: 80000 is above 22000 but not above 90000 and gives 4, while exactly 22000 gives
// 5. Without a usable value of either kind the band is 0.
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

namespace {

// Reads a cell through GDAL with the update files that lie beside it (the staged copy).
CellRead ReadWithGdal(const fs::path& file, const std::function<bool()>& cancelled) {
    RegisterGdal();
    CellRead result;
    GdalMessages messages;
    const S57Dictionary& dict = S57Dictionary::Instance();

    {
        // Declared before the dataset and so destroyed after it, which means messages raised while
        // GDAL closes the file are still collected.
        ScopedGdalMessages scope(&messages);
        std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.c_str(),
                                                          GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR,
                                                          kS57Drivers, kS57OpenOptions, nullptr));
        if (!ds) {
            if (messages.errors.empty())
                messages.errors.push_back("cannot open " + file.filename().string() + " as an S-57 cell");
        } else {
            Dataset& out = result.dataset;
            // Maps a long name to an index in out.objects. The indices hold only while the objects
            // stay in reading order.
            std::unordered_map<std::string, std::uint32_t> byLongName;
            // Runs parallel to out.objects: entry i holds the reference names and relationship
            // indicators of object i, so both vectors must grow together.
            std::vector<std::pair<std::vector<std::string>, std::vector<int>>> refs;  // per object
            bool haveHeader = false;
            for (OGRLayer* layer : ds->GetLayers()) {
                layer->ResetReading();
                const std::string layerName = layer->GetName();
                OGRFeatureDefn* defn = layer->GetLayerDefn();
                if (layerName == "DSID") {
                    std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
                    if (f) {
                        ReadHeader(*f, out.header);
                        haveHeader = true;
                    }
                    continue;
                }
                // Attribute fields of this layer known to the dictionary.
                struct Field {
                    int index;
                    std::uint16_t code;
                    OGRFieldType type;
                };
                // The fields are matched to the dictionary once per layer rather than per feature;
                // a column whose name it does not know is not kept as an attribute.
                std::vector<Field> fields;
                for (int i = 0; i < defn->GetFieldCount(); ++i) {
                    const OGRFieldDefn* fd = defn->GetFieldDefn(i);
                    if (const AttributeInfo* a = dict.FindAttribute(fd->GetNameRef()))
                        fields.push_back({i, a->code, fd->GetType()});
                }
                // An index is -1 when the layer lacks the field, so it must be tested before use.
                const int iRcid = defn->GetFieldIndex("RCID"), iPrim = defn->GetFieldIndex("PRIM"),
                          iObjl = defn->GetFieldIndex("OBJL"), iAgen = defn->GetFieldIndex("AGEN"),
                          iFidn = defn->GetFieldIndex("FIDN"), iFids = defn->GetFieldIndex("FIDS"),
                          iLnam = defn->GetFieldIndex("LNAM"), iRefs = defn->GetFieldIndex("LNAM_REFS"),
                          iRind = defn->GetFieldIndex("FFPT_RIND"), iDepth = defn->GetFieldIndex("DEPTH");
                // Without OBJL there is no class code to give the objects, so the layer is passed
                // over.
                if (iObjl < 0) continue;
                std::size_t n = 0;
                for (std::unique_ptr<OGRFeature> f(layer->GetNextFeature()); f; f.reset(layer->GetNextFeature())) {
                    // The callback is asked at every 512th feature of a layer, to keep its cost
                    // low. A cancelled read returns at once with cancelled set and ok not set by
                    // this function, so its partly filled dataset is not meant for use.
                    if (cancelled && (++n % 512) == 0 && cancelled()) {
                        result.cancelled = true;
                        return result;
                    }
                    ChartObject o;
                    o.recordId = iRcid >= 0 ? static_cast<std::uint32_t>(f->GetFieldAsInteger(iRcid)) : 0;
                    o.classCode = static_cast<std::uint16_t>(f->GetFieldAsInteger(iObjl));
                    // A missing PRIM is read as 255, which like other values outside 1 to 3
                    // becomes Primitive::None.
                    const int prim = iPrim >= 0 ? f->GetFieldAsInteger(iPrim) : 255;
                    o.primitive = prim >= 1 && prim <= 3 ? static_cast<Primitive>(prim) : Primitive::None;
                    if (iAgen >= 0) o.agency = static_cast<std::uint16_t>(f->GetFieldAsInteger(iAgen));
                    // Read as 64 bits first, because an unsigned 32-bit number above 2147483647
                    // does not fit a signed int.
                    if (iFidn >= 0) o.featureId = static_cast<std::uint32_t>(f->GetFieldAsInteger64(iFidn));
                    if (iFids >= 0) o.subdivision = static_cast<std::uint16_t>(f->GetFieldAsInteger(iFids));
                    for (const Field& fld : fields) {
                        std::string v = FieldText(*f, fld.index, fld.type);
                        if (!v.empty()) o.attributes.push_back({fld.code, std::move(v)});
                    }
                    // Must come before AddGeometry, which fills depth from the point's height if
                    // it is still NaN.
                    if (iDepth >= 0 && f->IsFieldSetAndNotNull(iDepth)) o.depth = f->GetFieldAsDouble(iDepth);
                    AddGeometry(f->GetGeometryRef(), o);
                    for (const UnitPoint& p : o.vertices) o.bounds.Include(p);
                    // emplace keeps the first object of a name. Points split from one sounding
                    // record share their long name, so references lead to the first of them.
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
                    // Pushed for objects without references too, since refs is read by object
                    // index.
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
            // The first object with a record id keeps it and the repeats get fresh numbers. Record
            // ids 5, 9, 9, 9 have the maximum 9, so the ids become 5, 9, 10, 11.
            for (ChartObject& o : out.objects) o.id = seen.insert(o.recordId).second ? o.recordId : next++;

            // Relations from the long-name references: 2 = the referenced object is a
            // slave, 1 = it is the master; members of a collection are its slaves.
            for (std::size_t i = 0; i < out.objects.size(); ++i) {
                ChartObject& o = out.objects[i];
                const ObjectClassInfo* cls = dict.FindClass(o.classCode);
                const bool collection = cls && cls->classType == 'C';
                for (std::size_t k = 0; k < refs[i].first.size(); ++k) {
                    auto it = byLongName.find(refs[i].first[k]);
                    // A reference to a name not held in this cell, or to the object itself, gives
                    // no relation.
                    if (it == byLongName.end() || it->second == i) continue;
                    ChartObject& other = out.objects[it->second];
                    const int rind = k < refs[i].second.size() ? refs[i].second[k] : 0;
                    ChartObject* master = nullptr;
                    ChartObject* slave = nullptr;
                    // A collection is the master unless the indicator says 1, so a missing
                    // indicator or a peer value still makes its members slaves. For other classes
                    // such a value leaves master null and the reference is skipped.
                    if (rind == 2 || (collection && rind != 1)) {
                        master = &o;
                        slave = &other;
                    } else if (rind == 1) {
                        master = &other;
                        slave = &o;
                    }
                    if (!master) continue;
                    // Both objects may name each other, so each side is searched before adding to
                    // keep a relation from being stored twice.
                    if (std::find(master->slaves.begin(), master->slaves.end(), slave->id) == master->slaves.end())
                        master->slaves.push_back(slave->id);
                    if (std::find(slave->masters.begin(), slave->masters.end(), master->id) == slave->masters.end())
                        slave->masters.push_back(master->id);
                }
            }
            // Sorting has to wait until the relations are built, because byLongName and refs use
            // positions. The relations themselves hold ids and so survive the move.
            std::sort(out.objects.begin(), out.objects.end(),
                      [](const ChartObject& a, const ChartObject& b) { return a.id < b.id; });

            // Coverage, quality, bounds.
            const ObjectClassInfo* covr = dict.FindClass("M_COVR");
            const ObjectClassInfo* qual = dict.FindClass("M_QUAL");
            const AttributeInfo* catcov = dict.FindAttribute("CATCOV");
            const AttributeInfo* catzoc = dict.FindAttribute("CATZOC");
            for (const ChartObject& o : out.objects) {
                // Objects without vertices have empty bounds and must not stretch those of the
                // dataset.
                if (!o.bounds.IsEmpty()) {
                    out.bounds.Include({o.bounds.west, o.bounds.south});
                    out.bounds.Include({o.bounds.east, o.bounds.north});
                }
                if (o.primitive != Primitive::Area) continue;
                if (covr && catcov && o.classCode == covr->code) {
                    const Attribute* a = o.FindAttribute(catcov->code);
                    // CATCOV 1 marks an area with data; an M_COVR area with another value, such as
                    // 2 for no coverage, is left out.
                    if (a && a->value == "1") out.coverage.push_back(PolygonOf(o));
                } else if (qual && o.classCode == qual->code) {
                    QualityArea q;
                    q.area = PolygonOf(o);
                    const Attribute* a = catzoc ? o.FindAttribute(catzoc->code) : nullptr;
                    // A CATZOC that is absent or not a number leaves the default of QualityArea,
                    // and the area is still listed.
                    if (a) std::from_chars(a->value.data(), a->value.data() + a->value.size(), q.catzoc);
                    out.quality.push_back(std::move(q));
                }
            }
            // The staged base keeps the file name of the original, so this fallback gives the real
            // cell name.
            if (out.header.cellName.empty()) out.header.cellName = platform::ToUpperAscii(file.stem().string());
            out.header.producerName = AgencyName(out.header.producingAgency);
            // Both this and the producer name depend on the header, so they follow the layer loop.
            out.scaleBand = ScaleBandOf(out.header.intendedUsage, out.header.compilationScale);
            out.guid = DatasetGuid(out.header.cellName);
            // Without a DSID feature the objects are still converted, but the read does not count
            // as successful.
            result.ok = haveHeader;
        }
    }
    // Moved only after the block above has closed, when the handler no longer writes to these
    // lists.
    result.errors = std::move(messages.errors);
    result.warnings = std::move(messages.warnings);
    return result;
}

// A private folder holding links to the base cell and exactly the updates to apply, so
// that GDAL (which applies every update it finds beside the base, and looks in
// ../<n>/ as well) applies those and no others.
class StagedCell {
public:
    StagedCell(const fs::path& base, const std::vector<std::pair<int, fs::path>>& updates, std::string* error) {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string; afterwards it holds the folder's real name.
        std::string pattern = (fs::temp_directory_path() / "zavivu-s57cell-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            *error = "cannot make a temporary folder for " + base.filename().string();
            return;
        }
        root_ = pattern;
        // The extra level makes the parent of the cell's folder this private root, so a search in
        // ../<n>/ does not reach the shared temporary folder.
        const fs::path folder = root_ / "cell";
        std::error_code ec;
        fs::create_directory(folder, ec);
        // The link target is made absolute because a relative one would be resolved from the
        // staging folder. Where links cannot be made the file is copied, and only the first
        // failure is reported.
        auto link = [&](const fs::path& from, const fs::path& to) {
            std::error_code e;
            fs::create_symlink(fs::absolute(from, e), to, e);
            if (e) fs::copy_file(from, to, e);
            if (e && error->empty()) *error = "cannot stage " + from.filename().string() + ": " + e.message();
        };
        base_ = folder / base.filename();
        link(base, base_);
        for (const auto& [n, path] : updates) {
            // Updates are renamed after the base's stem, so us4md81m.001 beside US4MD81M.000 is
            // staged as US4MD81M.001. Number 7 gives ".007".
            char ext[16];
            std::snprintf(ext, sizeof ext, ".%03d", n);
            link(path, folder / (base.stem().string() + ext));
        }
    }
    // remove_all deletes the links and not the files they point to. An empty root_ means the
    // folder was never made, and nothing is removed.
    ~StagedCell() {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    StagedCell(const StagedCell&) = delete;
    StagedCell& operator=(const StagedCell&) = delete;
    const fs::path& Base() const { return base_; }

private:
    fs::path root_, base_;
};

// Gives the name an update should have beside this base, for messages about files that may not
// exist.
std::string UpdateFileName(const fs::path& base, int number) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03d", number);
    return base.stem().string() + ext;
}

}  // namespace

// A failure in the base ends the read. A failure in an update ends it too, unless
// keepUpdatesBeforeFailure is set; then the updates before it are applied and the failure is
// reported beside the data.
CellRead ReadS57Cell(const fs::path& file, const std::function<bool()>& cancelled, const CellReadOptions& options) {
    CellRead result;
    const auto updates = FindUpdateFiles(file);
    // Lists the updates found on disk, including those that are skipped or rejected below.
    for (const auto& u : updates) result.updateFiles.push_back(u.second.filename().string());

    CellFileHeader base;
    std::string error;
    if (!CheckCellFile(file, base, &error)) {
        result.errors.push_back(error);
        return result;
    }
    // Updates in sequence: the next number after the base's own update number, each file
    // holding its number for the base's edition and cell. The first one that is not so
    // ends the sequence.
    std::vector<std::pair<int, fs::path>> apply;
    // The two are set together: failure holds the sentence and failedFile the name of the file it
    // is about.
    std::string failedFile, failure;
    // A base re-issued with update 5 starts at 6, and files 001 to 005 are skipped.
    int next = std::max(base.update, 0) + 1;
    for (const auto& [n, path] : updates) {
        if (n < next) continue;  // a re-issued base already holds these
        // The updates ascend, so nothing after this one can be wanted. Testing the limit before
        // the gap keeps a gap beyond the limit from counting as a failure.
        if (n > options.lastUpdate) break;
        const std::string name = path.filename().string();
        // Numbers are unique and ascending, so a mismatch here means a gap: with 3 expected and 4
        // found, the missing file named is .003.
        if (n != next) {
            failedFile = UpdateFileName(file, next);
            failure = failedFile + " is missing (" + name + " is there)";
            break;
        }
        CellFileHeader h;
        if (!CheckCellFile(path, h, &error)) {
            failedFile = name;
            failure = error;
            break;
        }
        // The number in the file name was only a claim until now; the one inside the file has to
        // agree with it.
        if (h.update != n) {
            failedFile = name;
            failure =
                name + " is out of order: it holds update " + std::to_string(h.update) + ", not " + std::to_string(n);
            break;
        }
        if (h.edition != base.edition) {
            failedFile = name;
            failure = name + " is for edition " + h.edition + ", the base cell is edition " + base.edition;
            break;
        }
        // Stems are compared because the extensions differ by nature, .000 for the base and .003
        // for its third update.
        if (platform::ToUpperAscii(fs::path(h.datasetName).stem().string()) !=
            platform::ToUpperAscii(fs::path(base.datasetName).stem().string())) {
            failedFile = name;
            failure = name + " is an update of " + h.datasetName + ", not of " + base.datasetName;
            break;
        }
        apply.emplace_back(n, path);
        ++next;
    }
    // With the option set, apply still holds the good run before the failure and the read goes on
    // with that.
    if (!failure.empty() && !options.keepUpdatesBeforeFailure) {
        result.errors.push_back(failure);
        return result;
    }

    std::string stagingError;
    // Has to live until ReadWithGdal is done, since GDAL reads through its links; the folder goes
    // when this function returns.
    StagedCell staged(file, apply, &stagingError);
    if (!stagingError.empty()) {
        result.errors.push_back(stagingError);
        return result;
    }
    // The result is replaced as a whole by the next line, so the list of found files is set aside
    // and put back.
    std::vector<std::string> found = std::move(result.updateFiles);
    result = ReadWithGdal(staged.Base(), cancelled);
    result.updateFiles = std::move(found);
    if (result.cancelled || !result.ok) return result;

    // GDAL stops applying updates quietly at one it cannot use: check it took them all.
    const int expected = apply.empty() ? base.update : apply.back().first;
    const int held = result.dataset.header.update;
    // If the cell holds 3 and 5 was expected, update 4 is the first that was not taken and is
    // named. A number outside that range cannot be pinned to an update, so the base file is named
    // instead.
    if (held != expected) {
        const std::string name =
            held >= 0 && held < expected ? UpdateFileName(file, held + 1) : file.filename().string();
        const std::string why = name + " could not be applied (the cell holds update " + std::to_string(held) +
                                ", not " + std::to_string(expected) + ")";
        // This replaces a failure found while sequencing, because the update that was not taken
        // comes earlier in the sequence than that one.
        if (options.keepUpdatesBeforeFailure && held >= 0 && held < expected) {
            failedFile = name;
            failure = why;
        } else {
            result.errors.push_back(why);
            return result;
        }
    }
    // Both stay empty when no update failed, so an empty updateFailure means the wanted sequence
    // was applied in full.
    result.failedUpdateFile = failedFile;
    result.updateFailure = failure;
    return result;
}

}  // namespace chartengine
