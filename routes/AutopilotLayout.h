#pragma once
// Where things lie on the autopilot panel (pixels of its 137 x 370 client area), shared
// by the panel and by the tool that draws its skin pictures, so that the engravings of
// the pictures meet the controls laid over them.
namespace autopilot_layout {

struct Box {
    int x, y, w, h;
};

constexpr int kWidth = 137;
constexpr int kHeight = 370;

// The panel's shape: a rounded body with a grip tab under it.
constexpr Box kBody{0, 0, 137, 346};
constexpr int kBodyCornerRadius = 16;
constexpr Box kGrip{36, 330, 65, 40};
constexpr int kGripCornerRadius = 10;

constexpr Box kTitle{12, 6, 96, 14};
constexpr Box kClose{113, 5, 16, 16};
constexpr Box kLabel1{8, 24, 121, 12};
constexpr Box kHdg{12, 37, 113, 28};
constexpr Box kLabel2{8, 68, 121, 12};
constexpr Box kSetCourse{12, 81, 113, 28};
constexpr Box kKnob{18, 113, 100, 100};
constexpr Box kLedPort{10, 216, 44, 22};
constexpr Box kLedStbd{83, 216, 44, 22};
constexpr Box kLabel3{8, 242, 121, 12};
constexpr Box kSetRot{12, 255, 113, 28};
constexpr Box kSlider{10, 288, 117, 40};

// Archive entries: the mask (black where the panel is, white elsewhere), the day picture
// and the dusk and night picture.
constexpr const char* kMaskPicture = "skin3CM.bmp";
constexpr const char* kDaySkin = "skin3C1.bmp";
constexpr const char* kDarkSkin = "skin3C3.bmp";

}  // namespace autopilot_layout
