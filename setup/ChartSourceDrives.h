#pragma once
// The places the setup program's drive box offers for reading a chart disc: discs and
// removable media wherever the desktop mounts them, and media mounted by hand right under
// /mnt. System, container and tool mounts are no chart source and are left out.
#include <string>
#include <vector>

namespace setup {

struct MountedVolume {
    std::string root;        // mount point, absolute
    std::string fileSystem;  // as the kernel names it ("iso9660", "vfat", "ext4" ...)
    bool ready = true;       // mounted and readable
};

// True when the volume can hold a chart disc's databases.
bool IsChartSourceVolume(const MountedVolume& volume);
// The mount points of those volumes, in the order given, each once.
std::vector<std::string> ChartSourceDrives(const std::vector<MountedVolume>& mounted);
// The volumes mounted now.
std::vector<MountedVolume> MountedVolumesNow();

}  // namespace setup
