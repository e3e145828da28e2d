#include "chartview/MapViewScene.h"

#include <utility>

QImage* Scene::Prepare(const SceneKey& k, bool* mustDraw) {
    if (mustDraw) *mustDraw = true;
    if (k.width < 4 && k.height < 4) return nullptr;
    if (k.width <= 0 || k.height <= 0) return nullptr;
    // A picture of another size than the client area is made anew: one larger than the
    // window (after the window shrank) would have to be cut to size, a full copy, every
    // time it is shown.
    if (!image.isNull() && (image.width() != k.width || image.height() != k.height)) image = QImage();
    if (Matches(k)) {
        if (mustDraw) *mustDraw = false;
    } else if (image.isNull()) {
        image = QImage(k.width, k.height, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return nullptr;
    }
    key = k;
    state = kPrepared;
    if (!engineScene) engineScene = std::make_shared<chartengine::EngineSceneObject>();
    return &image;
}

bool Scene::Matches(const SceneKey& k) const { return !image.isNull() && key == k && (state & kInvalidated) == 0; }

void Scene::Release() {
    if (engineScene) engineScene->Clear();
    *this = Scene();
}

void SwapScenes(Scene& front, Scene& back) {
    std::swap(front, back);
    front.state = Scene::kFront;
}
