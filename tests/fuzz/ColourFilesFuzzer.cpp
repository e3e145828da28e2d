// Fuzz driver of the colour files of the Color folder. The input is handed to the
// readers: as a presentation library colour file, a colour table, a monitor colour file
// and a palette file, and, where it has the mark of one (the readers of these open the
// file once per value, which is slow), as a monitor description and as the stand-in for
// one file of a whole calibration in which the installed colour files supply the others.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "chartdata/ColorCalibrator.h"
#include "chartdata/ColourTokenFiles.h"
#include "chartdata/PaletteFiles.h"
#include "chartdata/PresentationPaletteFile.h"
#include "platform/win/IniFile.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

// A colour folder seeded with the installed colour files, less the ready tables of the
// day palette so that GetCalibratedTable calibrates.
fs::path CalibrationFolder(const char* name) {
    const fs::path folder = fuzz::ScratchFolder() / name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& entry : fs::directory_iterator(fs::path(ZAVIVU_SOURCE_ASSETS) / "Color", ec))
        fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
    fs::remove(folder / "S52-DAY.PAL", ec);
    return folder;
}

void Calibrate(const fs::path& folder) {
    std::error_code ec;
    fs::remove(folder / "S52-DAY.CAL", ec);  // the report is written once, never replaced
    std::vector<tagCALCOLOR> out;
    ColorCalibrator::GetCalibratedTable(0, &out, folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path monitorFolder = CalibrationFolder("monitor");
    static const fs::path colourFolder = CalibrationFolder("colours");
    static const fs::path tableFolder = CalibrationFolder("table");

    const fs::path file = fuzz::ScratchFolder() / "input.txt";
    fuzz::WriteBytes(file, data, size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const char* table : {"DAY", "DUSK", "NIGHT"}) {
        if (auto colours = ColorCalibrator::read_color_table(file, table)) {
            std::vector<tagCALCOLOR> mapped;
            ColorCalibrator::MapColourTokens(*colours, &mapped);
        }
        if (auto colours = ColorCalibrator::ReadPalFile(file, table)) {
            std::vector<tagCALCOLOR> mapped;
            ColorCalibrator::MapColourTokens(*colours, &mapped);
        }
    }

    const bool monitorDescription = text.find("[general]") != std::string_view::npos;
    if (monitorDescription) {
        std::string value;
        ColorCalibrator::ReadConfigValue("general", "count", &value, 100, file);
        ColorCalibrator::ReadConfigValue("general", "output_format", &value, 256, file);
        ColorCalibrator::ReadPhosphorChromaticities(file);
        ColorCalibrator::ReadLuminanceTable(17, file);
    }
    ReadMonitorBackground(file);

    // The first line as a report line format and as a colour list.
    const std::string_view line = text.substr(0, text.find('\n'));
    if (IsValidReportFormat(line)) {
        tagCOLOURTABLE colour;
        colour.token = "NODTA";
        colour.name = "no data";
        FormatReportLine(line, colour, " <<");
    }
    ParseColourList(line);
    ParsePaletteEntry(line);

    platform::IniFile ini;
    ini.LoadFromText(std::string(text));
    auto sections = ini.Sections();
    if (sections.size() > 4) sections.resize(4);
    sections.push_back("S52");
    for (const std::string& section : sections) {
        for (int palette = -1; palette <= kMapPaletteCount; ++palette) {
            std::vector<tagCMColorEntry> list;
            int start = 0;
            ReadPaletteFile(palette, section, &list, &start, file);
        }
    }

    if (monitorDescription) {
        fuzz::WriteBytes(monitorFolder / "DAY.MON", data, size);
        Calibrate(monitorFolder);
    }
    if (text.find("COLS") != std::string_view::npos) {
        fuzz::WriteBytes(colourFolder / "S52-DAY.COL", data, size);
        Calibrate(colourFolder);
    }
    if (text.find("Table:") != std::string_view::npos) {
        fuzz::WriteBytes(tableFolder / "S52-DAY.PAL", data, size);
        Calibrate(tableFolder);
    }
    return 0;
}
