// MapView: what the host takes over with each picture of the background drawing, made
// on the drawing thread so that the host's own thread neither copies nor searches.
#include <cstring>
#include <utility>

#include "chartview/MapView.h"
#include "chartview/MapViewSearches.h"

void MapView::KeepHostCopies(bool on) { keepHostCopies_ = on; }

bool MapView::TakeHostPicture(QImage& picture) {
    std::lock_guard lock(drawer_.frontLock);
    if (drawer_.front.hostCopy.isNull() || drawer_.front.image.isNull()) return false;
    // Taken to be shown: from now on clicks convert with this picture's positions.
    ShowSceneLocked(drawer_.front);
    picture = std::move(drawer_.front.hostCopy);
    drawer_.front.hostCopy = QImage();
    return true;
}

void MapView::ReturnHostBuffer(QImage buffer) {
    // Only a buffer nobody else holds can be written again without a copy of its own.
    if (buffer.isNull() || !buffer.isDetached()) return;
    std::lock_guard lock(drawer_.frontLock);
    hostSpare_ = std::move(buffer);
}

void MapView::PrepareForHost(const MapDrawContext& context, Scene& scene) {
    scene.lights = SearchPassLights(context, scene.key);
    if (!keepHostCopies_) {
        scene.hostCopy = QImage();
        return;
    }
    const QImage& picture = scene.image;
    const auto fits = [&picture](const QImage& buffer) {
        return !buffer.isNull() && buffer.isDetached() && buffer.size() == picture.size() &&
               buffer.format() == picture.format() && buffer.bytesPerLine() == picture.bytesPerLine();
    };
    // The copy of an earlier picture nobody took, else the host's returned buffer, else a
    // new one.
    QImage copy = std::move(scene.hostCopy);
    if (!fits(copy)) {
        std::lock_guard lock(drawer_.frontLock);
        copy = std::move(hostSpare_);
        hostSpare_ = QImage();
    }
    if (!fits(copy)) copy = QImage(picture.size(), picture.format());
    if (copy.isNull()) {
        scene.hostCopy = QImage();
        return;
    }
    std::memcpy(copy.bits(), picture.constBits(), static_cast<std::size_t>(picture.sizeInBytes()));
    scene.hostCopy = std::move(copy);
}
