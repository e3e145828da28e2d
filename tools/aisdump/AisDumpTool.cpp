// aisdump FILE [--own-mmsi N]: prints one JSON object per AIS message of a sentence log
// that the workstation decodes (VDM from other stations; VDO from the own MMSI), with
// nothing dropped for distance. Lines beginning with '#' are comments of the log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/aisdump/AisJson.h"

int main(int argc, char** argv) {
    const char* file = nullptr;
    long ownMmsi = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--own-mmsi") == 0 && i + 1 < argc) {
            char* end = nullptr;
            ownMmsi = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || ownMmsi < 0 || ownMmsi > 999999999) {
                std::fprintf(stderr, "aisdump: bad MMSI %s\n", argv[i]);
                return 2;
            }
        } else if (file == nullptr && argv[i][0] != '-') {
            file = argv[i];
        } else {
            file = nullptr;
            break;
        }
    }
    if (file == nullptr) {
        std::fputs("usage: aisdump FILE [--own-mmsi N]\n", stderr);
        return 2;
    }
    std::FILE* in = std::fopen(file, "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "aisdump: cannot open %s\n", file);
        return 1;
    }
    aisdump::PrepareDecoding(static_cast<int>(ownMmsi), [](const std::string& json) { std::puts(json.c_str()); });
    // Line by line, so that a damaged line cannot swallow the next one; logs often end
    // their lines with LF alone, and a sentence ends at its CR.
    char line[4096];
    while (std::fgets(line, sizeof line, in) != nullptr) {
        if (line[0] == '#') continue;  // a comment of the log, sentences quoted in it included
        std::size_t length = std::strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
        std::string text(line, length);
        text += "\r\n";
        aisdump::FeedText(text.data(), text.size());
    }
    std::fclose(in);
    return 0;
}
