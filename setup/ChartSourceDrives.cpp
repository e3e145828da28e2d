#include "setup/ChartSourceDrives.h"

#include <algorithm>

#include <QStorageInfo>

namespace setup {
namespace {

// The path's parts below `base` ("/media/user/DISC" below "/media/": 2), or -1 when the
// path does not lie below it.
int DepthBelow(const std::string& path, const std::string& base) {
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return -1;
    std::string rest = path.substr(base.size());
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.empty()) return -1;
    return 1 + static_cast<int>(std::count(rest.begin(), rest.end(), '/'));
}

}  // namespace

bool IsChartSourceVolume(const MountedVolume& volume) {
    if (!volume.ready || volume.root.empty()) return false;
    // A chart disc is one wherever it is mounted.
    if (volume.fileSystem == "iso9660" || volume.fileSystem == "udf") return true;
    // Removable media as desktops mount them: /media/NAME, /media/USER/NAME, /run/media/USER/NAME.
    const int media = DepthBelow(volume.root, "/media/");
    if (media == 1 || media == 2) return true;
    if (DepthBelow(volume.root, "/run/media/") == 2) return true;
    // Mounted by hand: /mnt/NAME, not the mounts deeper down that tools and containers make.
    return DepthBelow(volume.root, "/mnt/") == 1;
}

std::vector<std::string> ChartSourceDrives(const std::vector<MountedVolume>& mounted) {
    std::vector<std::string> drives;
    for (const MountedVolume& volume : mounted) {
        if (!IsChartSourceVolume(volume)) continue;
        if (std::find(drives.begin(), drives.end(), volume.root) == drives.end()) drives.push_back(volume.root);
    }
    return drives;
}

std::vector<MountedVolume> MountedVolumesNow() {
    std::vector<MountedVolume> volumes;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes())
        volumes.push_back(
            {info.rootPath().toStdString(), info.fileSystemType().toStdString(), info.isValid() && info.isReady()});
    return volumes;
}

}  // namespace setup
