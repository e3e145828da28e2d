#pragma once
// Where the docking conning window's instruments lie on its 280 x 553 skin (pixels from
// the window's top left). The skin pictures drawn by tools/mkskins put their readout
// windows and gauge face under these places, so both take them from here; the captions
// are the window's labels, worded by the language file.
struct ConningBox {
    int x, y, w, h;
};

namespace conning_layout {

constexpr int kWidth = 280;
constexpr int kHeight = 553;
// The opaque part of the skin (the window's shape): a rounded panel; the rest of the
// picture is white and left out of the window.
constexpr ConningBox kPanel{13, 0, 254, 530};
constexpr int kPanelCornerRadius = 24;

constexpr ConningBox kLabel1{28, 14, 50, 30};  // "HDT"
constexpr ConningBox kHdt{80, 10, 170, 38};
constexpr ConningBox kRotGauge{40, 56, 200, 200};
constexpr ConningBox kRot{105, 218, 70, 28};  // in the gap at the foot of the scale
constexpr ConningBox kSpeedCaption{28, 258, 80, 20};
constexpr ConningBox kLedForward{36, 282, 26, 26};
constexpr ConningBox kLedBackward{36, 312, 26, 26};
constexpr ConningBox kSog{80, 284, 170, 44};
constexpr ConningBox kShip{128, 350, 24, 112};  // the hull drawn on the skin, bow up
constexpr ConningBox kBowCaption{22, 364, 66, 22};
constexpr ConningBox kLedPortBow{94, 364, 30, 22};
constexpr ConningBox kLedStbdBow{156, 364, 30, 22};
constexpr ConningBox kTransBow{190, 356, 66, 36};
constexpr ConningBox kSternCaption{22, 430, 66, 22};
constexpr ConningBox kLedPortStern{94, 430, 30, 22};
constexpr ConningBox kLedStbdStern{156, 430, 30, 22};
constexpr ConningBox kTransStern{190, 422, 66, 36};
constexpr ConningBox kWindArrow{28, 468, 58, 58};
constexpr ConningBox kLabel2{92, 474, 24, 24};  // "T" or "R"
constexpr ConningBox kWind{120, 478, 136, 40};

// The readout windows drawn dark on the skin behind the value displays.
constexpr ConningBox kReadouts[] = {kHdt, kRot, kSog, kTransBow, kTransStern, kWind};
constexpr int kReadoutMargin = 3;

// Wind arrow pictures of the skin archive: three groups of eight (day, dusk, night), each
// kWindArrow's size, white where transparent.
constexpr int kWindArrowGroups = 3;
constexpr int kWindArrowsPerGroup = 8;
// "windarrow00.bmp" .. "windarrow23.bmp".
constexpr const char* kWindArrowNameFormat = "windarrow%02d.bmp";

constexpr const char* kRegionPicture = "skin3BM.bmp";
constexpr const char* kDaySkin = "skin3B1.bmp";
constexpr const char* kDarkSkin = "skin3B3.bmp";  // dusk and night

}  // namespace conning_layout
