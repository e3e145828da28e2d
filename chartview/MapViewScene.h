#pragma once
// A cached chart picture of a view and the view parameters it was drawn for. Every
// view owns three: the front scene (what the window shows), the back scene (what the
// drawing thread draws into) and the base-layer scene (the cached background fill).
#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>
#include <QRect>
#include <QSize>

#include "platform/chartengine/EngineObjects.h"

struct FoundLights;

// What a picture was drawn for: client size, centre, scale, rotation, pixel density,
// palette (its generation id and index) and the number of chart databases.
struct SceneKey {
    int width = 0;
    int height = 0;
    std::int32_t lon = 0;
    std::int32_t lat = 0;
    std::uint32_t scale = 0;
    double rotation = 0.0;
    std::int32_t density = 0;
    std::uint64_t palette = 0;
    int databaseCount = 0;

    bool operator==(const SceneKey&) const = default;
};

// The projection parameters and rotation a background pass drew a picture with; the
// picture's pixels are the client area of its key.
struct SceneConversion {
    chartengine::TGeoProjectionInit parameters{};
    double rotation = 0.0;  // degrees
};

struct Scene {
    static constexpr std::uint32_t kEmpty = 0;
    static constexpr std::uint32_t kFront = 1;
    static constexpr std::uint32_t kPrepared = 3;
    static constexpr std::uint32_t kInvalidated = 0x80000000u;

    QImage image;  // at least the client size; ARGB32 premultiplied
    SceneKey key;
    std::uint32_t state = kEmpty;
    std::shared_ptr<chartengine::EngineSceneObject> engineScene;
    QRect drawn;  // logical rectangle drawn by the last pass
    // Kept with the picture, so that whoever reads the picture or its record converts
    // with the positions it shows; none for a picture drawn on the GUI thread, which
    // draws with the view's own conversions.
    std::optional<SceneConversion> conversion;
    // The lights in and around this picture, searched by the pass that drew it; none when
    // the pass did not search them.
    std::shared_ptr<const FoundLights> lights;
    // A copy of the picture made by the drawing thread for a host that draws on its own
    // copy: the host takes it over (TakeHostPicture) instead of copying on its thread.
    // Null once taken, or when the host did not ask for copies.
    QImage hostCopy;

    // Makes the scene ready for a picture of this key. Null when the client area is
    // below 4 x 4 pixels or the picture cannot be made. mustDraw is false when the
    // scene already holds a valid picture for the key.
    QImage* Prepare(const SceneKey& key, bool* mustDraw);
    // True when the scene holds a valid picture for exactly this key.
    bool Matches(const SceneKey& key) const;
    void Release();
};

// Exchanges the two records whole; the new front scene's state becomes 1.
void SwapScenes(Scene& front, Scene& back);
