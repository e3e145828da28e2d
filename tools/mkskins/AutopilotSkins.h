#pragma once
// Our pictures of the autopilot panel: the mask that shapes the panel ("skin3CM.bmp",
// black where the panel is, white elsewhere), the day face ("skin3C1.bmp") and the dusk
// and night face ("skin3C3.bmp"), laid out by routes/AutopilotLayout.h. Drawing text
// needs a QGuiApplication.
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "frame/core/SkinArchiveWriter.h"

namespace mkskins {

QImage AutopilotMaskPicture();
// scheme: 0 day, 1 dusk and night.
QImage AutopilotSkinPicture(int scheme);

// The three pictures as archive entries (BMP bytes).
std::vector<SkinArchiveEntry> AutopilotSkinEntries();

// Adds (or replaces) the autopilot entries in the archive, keeping every other entry; a
// missing archive is created. False with a message in `error` when the archive is
// damaged (it is left as it is) or cannot be written.
bool AddAutopilotSkins(const std::filesystem::path& archive, std::string& error);

}  // namespace mkskins
