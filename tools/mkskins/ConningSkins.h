#pragma once
// Our pictures of the docking conning display: the region picture that shapes the
// window ("skin3BM.bmp", black where the window is, white elsewhere), the day skin
// ("skin3B1.bmp"), the dusk and night skin ("skin3B3.bmp") and the 24 wind arrows
// ("windarrow00.bmp" .. "windarrow23.bmp": day, dusk and night, eight strengths each),
// all as BMP files laid out by sensors/ConningLayout.h. Drawing text needs a
// QGuiApplication.
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "frame/core/SkinArchiveWriter.h"

namespace mkskins {

// The picture as a BMP file: one bit a pixel for a region picture (`mono`), else an
// 8-bit palette of exactly the picture's colours when it has no more than 256 (the
// pictures are drawn without smoothing for that), else 24 bits a pixel; the archive
// stays small.
std::vector<std::uint8_t> BmpBytes(const QImage& image, bool mono = false);

QImage RegionPicture();
// scheme: 0 day, 1 dusk and night.
QImage SkinPicture(int scheme);
// group: 0 day, 1 dusk, 2 night; strength: 0..7 (more barbs for more wind).
QImage WindArrowPicture(int group, int strength);

// Every picture above as an archive entry (BMP bytes).
std::vector<SkinArchiveEntry> ConningSkinEntries();

// Adds (or replaces) the conning entries in the archive, keeping every other entry; a
// missing archive is created. False with a message in `error` when the archive is
// damaged (it is left as it is) or cannot be written.
bool AddConningSkins(const std::filesystem::path& archive, std::string& error);

}  // namespace mkskins
