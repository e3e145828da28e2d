#pragma once
// A mariner store in memory for the command tests: headers and points by key, the calls
// it got, and a number of adds to refuse as existing keys.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chartdisplay/IMarinerStore.h"

class FakeMarinerStore : public IMarinerStore {
public:
    bool ReadHeader(std::uint32_t id, MarinerObjectHeader& header) override {
        calls.push_back("ReadHeader " + std::to_string(id));
        const auto it = headers.find(id);
        if (it == headers.end()) return false;
        header = it->second;
        return true;
    }
    bool RewriteHeader(const MarinerObjectHeader& header) override {
        const std::uint32_t id = header.id;  // the map binds its key: not to a packed member
        calls.push_back("RewriteHeader " + std::to_string(id));
        if (headers.count(id) == 0) return false;
        headers[id] = header;
        return true;
    }
    AddResult AddHeader(const MarinerObjectHeader& header) override {
        const std::uint32_t id = header.id;
        calls.push_back("AddHeader " + std::to_string(id));
        if (refuseAdds > 0) {
            --refuseAdds;
            return AddResult::KeyExists;
        }
        headers[id] = header;
        return AddResult::Added;
    }
    bool ReadPoint(std::uint32_t id, std::uint16_t number, MarinerObjectPoint& point) override {
        calls.push_back("ReadPoint " + std::to_string(id) + " " + std::to_string(number));
        const auto it = points.find({id, number});
        if (it == points.end()) return false;
        point = it->second;
        return true;
    }
    bool WritePoint(const MarinerObjectPoint& point) override {
        calls.push_back("WritePoint " + std::to_string(point.id) + " " + std::to_string(point.number));
        // Copies: the record is packed, its fields cannot be bound to references.
        const std::uint32_t id = point.id;
        const auto number = point.number;
        points[{id, number}] = point;
        return true;
    }
    void DeleteObject(int type, std::uint32_t id) override {
        calls.push_back("DeleteObject " + std::to_string(type) + " " + std::to_string(id));
        headers.erase(id);
        for (auto it = points.begin(); it != points.end();) {
            it = it->first.first == id ? points.erase(it) : std::next(it);
        }
    }
    std::uint32_t AllocateObjectId(int idClass) override {
        calls.push_back("AllocateObjectId " + std::to_string(idClass));
        return nextId++;
    }
    void DrawObject(QPainter*, int code, std::uint32_t id) override {
        calls.push_back("DrawObject " + std::to_string(code) + " " + std::to_string(id));
    }
    void DrawObjectsOfType(QPainter*, int code) override {
        calls.push_back("DrawObjectsOfType " + std::to_string(code));
        if (code == kDrawFiltered + kObjectTrack) {
            ShownTrackCount = shownTracks;
            ShownTrackLength = shownTrackLength;
        }
    }
    void DrawFolderObjectsOfType(int folder, QPainter*, int code) override {
        calls.push_back("DrawFolderObjectsOfType " + std::to_string(folder) + " " + std::to_string(code));
    }

    // Points of one object in number order.
    std::vector<MarinerObjectPoint> PointsOf(std::uint32_t id) const {
        std::vector<MarinerObjectPoint> out;
        for (const auto& [key, point] : points) {
            if (key.first == id) out.push_back(point);
        }
        return out;
    }
    bool Called(const std::string& call) const {
        for (const auto& c : calls) {
            if (c == call) return true;
        }
        return false;
    }

    std::map<std::uint32_t, MarinerObjectHeader> headers;
    std::map<std::pair<std::uint32_t, std::uint16_t>, MarinerObjectPoint> points;
    std::vector<std::string> calls;
    int refuseAdds = 0;
    // What a filtered track pass reports.
    int shownTracks = 0;
    float shownTrackLength = 0.0f;
    std::uint32_t nextId = 100;
};

// Installs a fresh fake as the mariner store and returns it; the store keeps it.
inline FakeMarinerStore* InstallFakeMarinerStore() {
    auto fake = std::make_unique<FakeMarinerStore>();
    FakeMarinerStore* installed = fake.get();
    SetMarinerStore(std::move(fake));
    return installed;
}
