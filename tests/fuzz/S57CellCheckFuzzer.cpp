// Fuzz driver of the S-57 checks made in the importing process before a cell goes to the
// reader program: the input is a cell file (base or update) or an exchange-set
// catalogue. It is parsed as ISO 8211 with every subfield of every record read, checked
// as a cell (its record counts against its records) and loaded as a catalogue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/chartengine/Iso8211.h"
#include "platform/chartengine/S57CellFiles.h"
#include "platform/chartengine/S57ImportCatalogue.h"
#include "platform/win/Trace.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;
using namespace chartengine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::SetTraceToStderr(false);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    iso8211::Module module;
    std::string error;
    if (module.Parse(bytes, &error))
        for (const iso8211::Record& record : module.Records())
            for (const iso8211::Field& field : record.fields)
                if (field.definition)
                    for (const std::string& label : field.definition->labels) iso8211::Subfield(field, label);

    const fs::path folder = fuzz::ScratchFolder() / "cell";
    std::error_code ec;
    fs::create_directories(folder, ec);
    fuzz::WriteBytes(folder / "FUZZ0001.000", data, size);
    CellFileHeader header;
    CheckCellFile(folder / "FUZZ0001.000", header, &error);
    FileCrc32(folder / "FUZZ0001.000");

    fuzz::WriteBytes(folder / "CATALOG.031", data, size);
    ExchangeCatalogue catalogue;
    if (catalogue.Load(folder, &error)) {
        catalogue.Find(folder / "FUZZ0001.000");
        catalogue.ListedUpdates(folder / "FUZZ0001.000");
        for (const auto& [key, entry] : catalogue.Entries()) IsSafeCatalogueName(entry.file);
    }
    ListCatalogueFile(folder / "CATALOG.031", &error);
    fs::remove(folder / "CATALOG.031", ec);
    return 0;
}
