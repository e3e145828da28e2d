#include "chartdisplay/StaticLayerSources.h"

#include <utility>

namespace {
IStaticLayerSources plainSources;
std::unique_ptr<IStaticLayerSources> installedSources;
}  // namespace

IStaticLayerSources& StaticLayerSources() { return installedSources ? *installedSources : plainSources; }

std::unique_ptr<IStaticLayerSources> SetStaticLayerSources(std::unique_ptr<IStaticLayerSources> sources) {
    std::swap(sources, installedSources);
    return sources;
}
