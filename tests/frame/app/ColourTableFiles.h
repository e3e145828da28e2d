#pragma once
// Colour table files of the Color folder ("NAME;text;x;y;Y;R;G;B" lines) as tests read and
// change them.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QRgb>

// The red, green and blue of a token in a colour table file.
inline std::optional<QRgb> TableColour(const std::filesystem::path& file, const std::string& token) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(token + ";", 0) != 0) continue;
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string f; std::getline(s, f, ';');) fields.push_back(f);
        if (fields.size() < 8) return std::nullopt;
        return qRgb(std::stoi(fields[5]), std::stoi(fields[6]), std::stoi(fields[7]));
    }
    return std::nullopt;
}

// Gives a token of a colour table file new red, green and blue.
inline bool Recolour(const std::filesystem::path& file, const std::string& token, int r, int g, int b) {
    std::ifstream in(file);
    std::stringstream out;
    bool done = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(token + ";", 0) == 0) {
            std::vector<std::string> fields;
            std::stringstream s(line);
            for (std::string f; std::getline(s, f, ';');) fields.push_back(f);
            if (fields.size() < 8) return false;
            line = fields[0] + ";" + fields[1] + ";" + fields[2] + ";" + fields[3] + ";" + fields[4] + ";" +
                   std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b);
            done = true;
        }
        out << line << "\r\n";
    }
    in.close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out.str();
    return done;
}
