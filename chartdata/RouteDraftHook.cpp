#include "chartdata/RouteDraftHook.h"

namespace {
RouteDraftHook& Hook() {
    static RouteDraftHook hook;
    return hook;
}
}  // namespace

void SetRouteDraftHook(RouteDraftHook hook) { Hook() = std::move(hook); }

const RouteDraftHook& CurrentRouteDraftHook() { return Hook(); }
