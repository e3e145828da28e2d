#pragma once
// A transfer archive of long tracks, as weeks of recording on the other station give one,
// and what a restore of it left in the store.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "mariner/MarinerObjectStore.h"
#include "mariner/MarinerStoreAccess.h"
#include "mariner/records/BackupArchive.h"
#include "platform/zip/ZipArchive.h"

namespace {

// `tracks` tracks of `points` points each, named "Track 0".., packed as the backup packs them.
inline void WriteTrackArchive(const std::filesystem::path& archive, int tracks, int points) {
    const std::filesystem::path data = archive.parent_path() / "tracks.dat";
    {
        std::ofstream out(data, std::ios::binary);
        for (int t = 0; t < tracks; ++t) {
            BackupBlock b;
            b.header.type = kObjectTrack;
            b.header.id = 500 + static_cast<std::uint32_t>(t);
            b.header.startLat = 23100000 + t * 6000;
            b.header.startLon = -45900000;
            b.header.time = 1700000000u + static_cast<std::uint32_t>(t);
            b.header.colour = 1;
            std::strcpy(b.header.name, ("Track " + std::to_string(t)).c_str());
            for (int i = 0; i < points; ++i) {
                MarinerObjectPoint p{};
                p.id = b.header.id;
                p.number = static_cast<std::uint16_t>(i + 1);
                p.lat = b.header.startLat + i * 3;
                p.lon = b.header.startLon + i * 5;
                p.time = b.header.time + static_cast<std::uint32_t>(i);
                b.points.push_back(p);
            }
            out << EncodeBackupBlock(b);
        }
    }
    std::string why;
    ASSERT_TRUE(zip::PackFile(archive, data, kBackupDataName, &why)) << why;
    std::filesystem::remove(data);
}

// The tracks in the store holding exactly `points` points; -1 when a track holds another
// number (a cut track).
inline int WholeTracks(MarinerObjectStore& store, int points) {
    StoreObjectReader reader(store);
    int whole = 0;
    for (const MarinerObjectHeader& h : reader.HeadersOfType(kObjectTrack)) {
        if (reader.PointsOf(h.id).size() != static_cast<std::size_t>(points)) return -1;
        ++whole;
    }
    return whole;
}

}  // namespace
