#pragma once
// A transfer archive of long tracks, as weeks of recording on the other station give one,
// and what a restore of it left in the store.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "mariner/MarinerObjectStore.h"
#include "mariner/MarinerStoreAccess.h"
#include "mariner/records/BackupArchive.h"

namespace {

// `tracks` tracks of `points` points each, named "Track <first>".., packed as the backup
// packs them; archives of other `first` hold other tracks, of another `newer` (seconds)
// other versions of the same tracks.
inline void WriteTrackArchive(const std::filesystem::path& archive, int tracks, int points, int first = 0,
                              std::uint32_t newer = 0) {
    std::string data;
    for (int t = first; t < first + tracks; ++t) {
        BackupBlock b;
        b.header.type = kObjectTrack;
        b.header.id = 500 + static_cast<std::uint32_t>(t);
        b.header.startLat = 23100000 + t * 6000;
        b.header.startLon = -45900000;
        b.header.time = 1700000000u + static_cast<std::uint32_t>(t) + newer;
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
        data += EncodeBackupBlock(b);
    }
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(zip, kBackupDataName, source, 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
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
