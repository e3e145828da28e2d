// chartdb: the chart store on the command line.
//   chartdb import <cell|folder|exchange set> (--db FILE | --name DATABASE) [--keep-updates-before-failure]
//                                a cell whose update fails is refused unless the option
//                                asks to store it with the updates before the failed one
//   chartdb info <FILE|DATABASE>
//   chartdb classes <FILE|DATABASE>
//   chartdb dump <FILE|DATABASE> <CELL> <OBJECT ID>
//   chartdb demo [--db FILE]     builds the demo database (default: the Demo database)
//   chartdb world [--db FILE]    builds the World database from the GSHHG shorelines
//   chartdb professional [--out FILE]
//                                builds the tide-capable database Professional+ (default:
//                                installed under that name): the World shorelines and
//                                the tide stations of the harmonics file (xtide-data)
//   chartdb list                 installed databases
//   chartdb updates <FILE|DATABASE>
//                                the navigator's manual updates, one line each: dataset,
//                                object, kinds, date (UTC), user; nothing for none
//   chartdb catalog FOLDER       writes FOLDER/ENC_ROOT/CATALOG.031 for the files below
//                                ENC_ROOT, each with its CRC-32
//   chartdb catalog --list FILE  a line per record: name as listed, blank, CRC (8 hex digits)
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/chartengine/ChartStore.h"
#include "platform/chartengine/DatabaseCatalog.h"
#include "platform/chartengine/DemoChart.h"
#include "platform/chartengine/S57Dictionary.h"
#include "platform/chartengine/S57Import.h"
#include "platform/chartengine/S57ImportCatalogue.h"
#include "platform/chartengine/WorldChart.h"
#include "platform/win/Trace.h"
#include "tools/chartdb/DrawCommands.h"
#include "tools/chartdb/ProfessionalChart.h"

using namespace chartengine;
namespace fs = std::filesystem;

namespace {

int Usage() {
    std::cerr << "usage:\n"
                 "  chartdb import <cell|folder|exchange set> (--db FILE | --name DATABASE)\n"
                 "                 [--keep-updates-before-failure]\n"
                 "  chartdb info <FILE|DATABASE>\n"
                 "  chartdb classes <FILE|DATABASE>\n"
                 "  chartdb dump <FILE|DATABASE> <CELL> <OBJECT ID>\n"
                 "  chartdb demo [--db FILE]\n"
                 "  chartdb world [--db FILE]\n"
                 "  chartdb professional [--out FILE]\n"
                 "  chartdb list\n"
                 "  chartdb updates <FILE|DATABASE>\n"
                 "  chartdb catalog FOLDER | chartdb catalog --list FILE\n"
                 "  chartdb render <db...> --lat D --lon D --scale N [--rotation D] [--width N] [--height N]\n"
                 "                 [--palette 0..4] [--category 0..2] [--safety-contour M] -o out.png\n"
                 "  chartdb pick <db> --lat D --lon D [--radius-px N]\n";
    return 2;
}

// A file path (anything with a '/' or ending in .db) or an installed database's name.
std::optional<fs::path> Resolve(const std::string& arg) {
    if (arg.find('/') != std::string::npos || fs::path(arg).extension() == ".db") return fs::path(arg);
    return DatabasePath(arg);
}

bool OpenStore(ChartStore& store, const std::string& arg) {
    auto path = Resolve(arg);
    std::string error;
    if (!path) {
        std::cerr << "chartdb: '" << arg << "' is not a valid database name\n";
        return false;
    }
    if (!store.Open(*path, false, &error)) {
        std::cerr << "chartdb: " << error << "\n";
        return false;
    }
    return true;
}

std::string Acronym(std::uint16_t code) {
    const ObjectClassInfo* c = S57Dictionary::Instance().FindClass(code);
    return c ? c->acronym : std::to_string(code);
}

class ConsoleEvents : public ImportEvents {
public:
    void OnMessage(const std::string& text) override { std::cout << text << "\n"; }
    void OnProgress(int percent, const std::string& file) override {
        std::cout << "[" << percent << "%] " << file << "\n";
    }
    void OnFileEvent(int kind, const std::string& file, const std::string& messages, int& action) override {
        if (kind == kFileErrors) std::cerr << "ERROR " << file << ":\n" << messages;
        if (kind == kFileWarnings) std::cerr << "WARNING " << file << ":\n" << messages;
        if (kind != kFileStarting) ++problems;
        (void)action;  // keep the proposed answer: errors skip the file, warnings continue
    }
    void OnDatasetImported(const std::string& cell, const std::string&, std::int32_t result) override {
        std::cout << cell << " - "
                  << (result < 0                     ? "ERROR"
                      : (result & kDatasetPartial)   ? "PARTIAL"
                      : (result & kDatasetWarnings)  ? "WARNING"
                      : (result & kDatasetUnchanged) ? "unchanged"
                                                     : "OK")
                  << "\n";
        // A cell stored without all its updates is not a success of the import.
        if (result < 0 || (result & kDatasetPartial)) ++failed;
    }
    int problems = 0;
    int failed = 0;
};

int Import(const std::vector<std::string>& args) {
    std::string source, db, name;
    bool keepUpdatesBeforeFailure = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == "--keep-updates-before-failure")
            keepUpdatesBeforeFailure = true;
        else if (args[i] == "--name" && i + 1 < args.size())
            name = args[++i];
        else if (source.empty())
            source = args[i];
        else
            return Usage();
    }
    if (source.empty() || db.empty() == name.empty()) return Usage();
    S57CatalogueManager manager;
    ConsoleEvents events;
    manager.SetEvents(&events);
    manager.SetKeepUpdatesBeforeFailure(keepUpdatesBeforeFailure);
    if (!db.empty())
        manager.SetTargetFile(db);
    else if (!manager.SetTargetDatabase(name)) {
        std::cerr << "chartdb: '" << name << "' is not a valid database name\n";
        return 2;
    }
    const HRESULT hr = manager.Import(source);
    if (FAILED(hr)) {
        std::cerr << "chartdb: import failed (0x" << std::hex << static_cast<std::uint32_t>(hr) << ")\n";
        return 1;
    }
    return events.failed ? 1 : 0;
}

int Info(const std::string& arg) {
    ChartStore store;
    if (!OpenStore(store, arg)) return 1;
    std::cout << "Database: " << store.DatabaseName() << "\n";
    for (const DatasetInfo& d : store.Datasets()) {
        const DatasetHeader& h = d.header;
        std::cout << "Dataset " << h.cellName << " " << GuidToString(d.guid) << "\n"
                  << "  File name: " << h.fileName << "\n"
                  << "  Edition: " << h.edition << "\n"
                  << "  Update number: " << h.update << "\n"
                  << "  Update date: " << h.updateDate << "\n"
                  << "  Issue date: " << h.issueDate << "\n"
                  << "  Producing agency: " << h.producingAgency
                  << (h.producerName.empty() ? "" : " (" + h.producerName + ")") << "\n"
                  << "  Intended usage: " << h.intendedUsage << "\n"
                  << "  Compilation scale: " << h.compilationScale << "\n"
                  << "  Scale band: " << d.scaleBand << "\n"
                  << "  Units (depth, height, position): " << h.depthUnits << ", " << h.heightUnits << ", "
                  << h.positionUnits << "\n"
                  << "  Datums (horizontal, vertical, sounding): " << h.horizontalDatum << ", " << h.verticalDatum
                  << ", " << h.soundingDatum << "\n"
                  << "  Objects: " << d.objectCount << "\n"
                  << "  Imported: " << d.importedAt << "\n";
        if (!h.comment.empty()) std::cout << "  Comment: " << h.comment << "\n";
    }
    return 0;
}

// One line per stored manual update: dataset, object, kinds, date (UTC), user, with
// "orphan" when the dataset's data no longer holds the object.
int Updates(const std::string& arg) {
    ChartStore store;
    if (!OpenStore(store, arg)) return 1;
    for (const ManualUpdateRow& row : store.ManualUpdates()) {
        std::string kinds;
        const std::uint32_t flags = row.Flags();
        const std::pair<std::uint32_t, const char*> names[] = {{kUpdateFlagAdded, "Added"},
                                                               {kUpdateFlagModified, "Modified"},
                                                               {kUpdateFlagMoved, "Moved"},
                                                               {kUpdateFlagDeleted, "Deleted"}};
        for (const auto& [bit, name] : names)
            if (flags & bit) kinds += (kinds.empty() ? "" : ",") + std::string(name);
        const std::time_t t = static_cast<std::time_t>((row.date - 25569.0) * 86400.0 + 0.5);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char date[32];
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &tm);
        std::string user = AttributeText(row.Attribute(kAttrUpdateUser));
        std::cout << row.datasetName << '\t' << GuidToString(row.object) << '\t' << kinds << '\t' << date << '\t'
                  << user << (row.orphan ? "\torphan" : "") << "\n";
    }
    return 0;
}

int Classes(const std::string& arg) {
    ChartStore store;
    if (!OpenStore(store, arg)) return 1;
    std::map<std::string, std::size_t> byAcronym;
    for (const auto& [code, count] : store.ClassCounts()) byAcronym[Acronym(code)] += count;
    for (const auto& [acronym, count] : byAcronym) std::cout << acronym << " " << count << "\n";
    return 0;
}

int Dump(const std::string& arg, const std::string& cell, const std::string& idText) {
    ChartStore store;
    if (!OpenStore(store, arg)) return 1;
    char* end = nullptr;
    const unsigned long id = std::strtoul(idText.c_str(), &end, 10);
    auto info = store.FindDataset(cell);
    if (!info || !end || *end) {
        std::cerr << "chartdb: no dataset " << cell << " or bad object id\n";
        return 1;
    }
    DatasetPtr ds = store.LoadDatasetUncached(info->guid);
    const ChartObject* o = ds ? ds->FindObject(static_cast<std::uint32_t>(id)) : nullptr;
    if (!o) {
        std::cerr << "chartdb: no object " << idText << " in " << cell << "\n";
        return 1;
    }
    const S57Dictionary& dict = S57Dictionary::Instance();
    static const char* kPrim[] = {"none", "point", "line", "area"};
    std::cout << "Object " << o->id << " (record " << o->recordId << ") "
              << GuidToString(ObjectGuid(cell, o->agency, o->featureId, o->subdivision)) << "\n"
              << "  Class: " << Acronym(o->classCode) << " (" << o->classCode << ")\n"
              << "  Primitive: " << kPrim[static_cast<int>(o->primitive) & 3] << "\n"
              << "  Long name: " << o->agency << " " << o->featureId << " " << o->subdivision << "\n";
    if (!std::isnan(o->depth)) std::cout << "  Depth: " << o->depth << "\n";
    for (const StoredAttribute& a : store.ObjectAttributes(info->guid, o->id)) {
        const AttributeInfo* ai = dict.FindAttribute(a.code);
        std::cout << "  " << (ai ? ai->acronym : std::to_string(a.code)) << " [" << a.type << "] = " << a.value;
        if (a.type == 'E') {
            const std::string meaning = dict.ValueName(a.code, std::atoi(a.value.c_str()));
            if (!meaning.empty()) std::cout << " (" << meaning << ")";
        }
        std::cout << "\n";
    }
    for (auto s : o->slaves) std::cout << "  Slave: " << s << "\n";
    for (auto m : o->masters) std::cout << "  Master: " << m << "\n";
    for (std::size_t p = 0; p < o->PartCount(); ++p) {
        auto [b, e] = o->PartRange(p);
        std::cout << "  Part " << p << ":";
        for (std::size_t i = b; i < e; ++i) {
            const auto ll = geodesy::FromUnits(o->vertices[i]);
            char buf[64];
            std::snprintf(buf, sizeof buf, " %.7f,%.7f", ll.lat, ll.lon);
            std::cout << buf;
        }
        std::cout << "\n";
    }
    return 0;
}

int Build(const std::vector<std::string>& args, bool world) {
    fs::path target;
    if (args.size() == 2 && args[0] == "--db")
        target = args[1];
    else if (!args.empty())
        return Usage();
    std::string error;
    bool ok;
    if (target.empty())
        ok = world ? EnsureWorldChart(&error) : EnsureDemoChart(&error);
    else
        ok = world ? BuildWorldChart(target, &error) : BuildDemoChart(target, &error);
    if (!ok) {
        std::cerr << "chartdb: " << error << "\n";
        return 1;
    }
    std::cout << (target.empty() ? *DatabasePath(world ? kWorldDatabaseName : kDemoDatabaseName) : target).string()
              << "\n";
    return 0;
}

// Always builds anew (the stations' time offsets are those of today); scripts that want
// it once check the file's age themselves.
int Professional(const std::vector<std::string>& args) {
    std::optional<fs::path> target;
    if (args.size() == 2 && args[0] == "--out")
        target = fs::path(args[1]);
    else if (!args.empty())
        return Usage();
    else
        target = DatabasePath(chartdbtool::kProfessionalDatabaseName);
    std::string error;
    if (!target || !chartdbtool::BuildProfessionalChart(*target, static_cast<double>(std::time(nullptr)), &error)) {
        std::cerr << "chartdb: " << (error.empty() ? "no chart databases folder" : error) << "\n";
        return 1;
    }
    std::cout << target->string() << "\n";
    return 0;
}

int List() {
    DatabaseCatalog catalog;
    for (int i = 0; i < catalog.Count(); ++i)
        std::cout << *catalog.Name(i) << (i == catalog.DefaultIndex() ? " (default)" : "") << " ["
                  << catalog.DatasetCount(i) << " datasets]\n";
    return 0;
}

int Catalog(const std::vector<std::string>& args) {
    std::string error;
    if (args.size() == 2 && args[0] == "--list") {
        const auto entries = ListCatalogueFile(args[1], &error);
        if (!entries) {
            std::cerr << "chartdb: " << error << "\n";
            return 1;
        }
        for (const CatalogueEntry& e : *entries) {
            char crc[12] = "";
            if (e.crc) std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(*e.crc));
            std::cout << e.file << " " << crc << "\n";
        }
        return 0;
    }
    if (args.size() != 1) return Usage();
    const fs::path root = fs::path(args[0]) / "ENC_ROOT";
    if (!WriteExchangeCatalogue(root, &error)) {
        std::cerr << "chartdb: " << error << "\n";
        return 1;
    }
    std::cout << (root / "CATALOG.031").string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    platform::SetTraceToStderr(false);
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "import") return Import(args);
    if (command == "info" && args.size() == 1) return Info(args[0]);
    if (command == "classes" && args.size() == 1) return Classes(args[0]);
    if (command == "dump" && args.size() == 3) return Dump(args[0], args[1], args[2]);
    if (command == "demo") return Build(args, false);
    if (command == "world") return Build(args, true);
    if (command == "professional") return Professional(args);
    if (command == "list" && args.empty()) return List();
    if (command == "updates" && args.size() == 1) return Updates(args[0]);
    if (command == "catalog") return Catalog(args);
    if (command == "render") return RunRender(argc - 1, argv + 1);
    if (command == "pick") return RunPick(argc - 1, argv + 1);
    return Usage();
}
