#pragma once
// What the walk over the own depth tiles reads of the main window, and the own depth
// tiles and depth marks of the program's store as the 3D clip file takes them. GUI
// thread only.
#include "frame/app/Clip3DFile.h"
#include "mariner/DepthSoundingTiles.h"

class MarinerObjectStore;

// The depth settings of the walk as the window holds them now: the depths of interest
// are the 3D page's range (metres, 0 no limit) and filter the soundings while either is
// set; the unit factor is the settings' depth multiplier; the display source is the 3D
// data source; the check is the 3D page's "Check" request (`checkRequested`), which the
// caller clears once the walk has run with it.
DepthWalkSettings DepthWalkSettingsNow(bool checkRequested);

// The clip file's view of a store: the non-empty cells of the stored tiles (and of the
// tile in memory while it holds soundings not yet written) whose centre lies in the
// area, and every object header.
class StoreClip3DSource : public IClip3DStoreSource {
public:
    explicit StoreClip3DSource(MarinerObjectStore& store) : store_(store) {}
    void DepthTileCells(const Clip3DArea& area, const std::function<void(const Clip3DTileCell&)>& take) override;
    void ObjectHeaders(const std::function<void(const MarinerObjectHeader&)>& take) override;

private:
    MarinerObjectStore& store_;
};

// Installs the program store's source for the clip file unless a test installed its
// own; ReleaseClip3DStoreSource removes it before the store closes.
void InstallClip3DStoreSource();
void ReleaseClip3DStoreSource();
