// The drive box's chart sources among the mounted volumes: discs wherever they are,
// removable media where desktops mount them, hand mounts right under /mnt; never the
// system's, a container's or a tool's own mounts.
#include <gtest/gtest.h>

#include "setup/ChartSourceDrives.h"

namespace setup {
namespace {

// Each row pairs a volume (mount path, file system type, ready flag) with the verdict expected.
// Many rows differ from a neighbour in one point only: ext4 is offered at /mnt/cdrom but not at
// /mnt/sandboxing/tools/v1/python, and vfat passes under /media yet fails at /boot/efi. So neither
// the type nor the place decides alone, except that a ready disc passes wherever it is.
TEST(ChartSourceDrivesTest, OnlyDiscsAndRemovableMediaAreOffered) {
    struct Case {
        const char* name;
        MountedVolume volume;
        bool offered;
    } cases[] = {
        {"a chart disc mounted anywhere", {"/srv/cdrom", "iso9660", true}, true},
        {"a DVD in UDF", {"/var/discs/charts", "udf", true}, true},
        {"a stick under /media", {"/media/CHARTS", "vfat", true}, true},
        {"a stick under the user's /media folder", {"/media/officer/CHARTS", "exfat", true}, true},
        {"a stick under /run/media", {"/run/media/officer/CHARTS", "vfat", true}, true},
        {"a hand mount under /mnt", {"/mnt/cdrom", "ext4", true}, true},
        {"a tool's mount deep under /mnt", {"/mnt/sandboxing/tools/v1/python", "ext4", true}, false},
        {"/mnt itself", {"/mnt", "ext4", true}, false},
        {"/media itself", {"/media/", "tmpfs", true}, false},
        {"the root file system", {"/", "ext4", true}, false},
        {"a system mount", {"/boot/efi", "vfat", true}, false},
        {"a container's bind mount", {"/etc/hosts", "ext4", true}, false},
        {"a disc not ready", {"/media/CHARTS", "iso9660", false}, false},
        {"a folder merely named like /media", {"/mediastore/x", "ext4", true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsChartSourceVolume(c.volume), c.offered) << c.name;
}

TEST(ChartSourceDrivesTest, EachPlaceIsListedOnceInTheOrderMounted) {
    // The stick appears twice and the root and the tool mount fail the volume rule, so five
    // entries come down to two paths. The stick keeps the place of its first entry, ahead of the
    // disc.
    const std::vector<MountedVolume> mounted = {
        {"/", "ext4", true},
        {"/media/officer/CHARTS", "vfat", true},
        {"/mnt/sandboxing/tools", "ext4", true},
        {"/mnt/cdrom", "iso9660", true},
        {"/media/officer/CHARTS", "vfat", true},
    };
    EXPECT_EQ(ChartSourceDrives(mounted), (std::vector<std::string>{"/media/officer/CHARTS", "/mnt/cdrom"}));
}

}  // namespace
}  // namespace setup
