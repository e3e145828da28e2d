#pragma once
// A 20-byte chart object reference as picking hands it out: the object's id within its
// dataset followed by the 16-byte reference of that dataset.
#include <cstdint>

#include "platform/chartengine/ChartModel.h"

#pragma pack(push, 1)
struct goGUID {
    std::uint32_t objectId = 0;   // ChartObject::id (the S-57 record id for every non-sounding)
    chartengine::Guid dataset{};  // the dataset's reference
};
#pragma pack(pop)
static_assert(sizeof(goGUID) == 20);
