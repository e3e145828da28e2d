#pragma once
// A chart object found again by its database name and 16-byte reference, with what the
// object inspector takes to list it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chartview/goGUID.h"

struct TMapObjectInfo {
    std::string databaseName;
    chartengine::Guid key{};  // the object's 16-byte reference
    goGUID reference;         // the object's id and its dataset: one inspector record

    // The record as TKV93Inspector::ShowPickedObjects takes picked objects (20 bytes).
    std::vector<std::uint8_t> InspectorRecords() const {
        std::vector<std::uint8_t> bytes(sizeof(goGUID));
        std::memcpy(bytes.data(), &reference, sizeof(goGUID));
        return bytes;
    }
};
