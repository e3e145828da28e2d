#include "frame/app/ColourSchemes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include <QBitmap>
#include <QPixmap>

#include "chartdisplay/OverlayColors.h"
#include "chartdisplay/ReadableColours.h"
#include "frame/app/AppWindows.h"
#include "frame/core/SettingsRecord.h"
#include "platform/win/Trace.h"
#include "sensors/SensorConfig.h"

std::uint8_t DayMode = 0;
std::array<ToolImageSet, kToolImageSetCount> ToolImageSets;
std::array<bool, 3> SchemeCursorsBuilt{};

namespace {

struct SchemeRgb {
    int r, g, b;
};
struct ElementColours {
    SystemColour element;
    SchemeRgb day, dusk, night;
};

// Fixed colours of each scheme; Window, WindowText and ButtonText follow overlay codes.
constexpr ElementColours kFixed[] = {
    {SystemColour::InfoBackground, {255, 255, 0}, {127, 127, 0}, {191, 191, 0}},
    {SystemColour::CaptionText, {255, 255, 255}, {128, 128, 128}, {208, 208, 208}},
    {SystemColour::WindowFrame, {128, 128, 128}, {80, 80, 80}, {80, 80, 80}},
    {SystemColour::Light3D, {208, 208, 208}, {64, 64, 64}, {32, 32, 32}},
    {SystemColour::ButtonHighlight, {255, 255, 255}, {96, 96, 96}, {72, 72, 72}},
    {SystemColour::ButtonShadow, {128, 128, 128}, {48, 48, 48}, {0, 0, 0}},
    {SystemColour::ButtonFace, {192, 192, 192}, {32, 32, 32}, {48, 48, 48}},
    {SystemColour::GreyText, {144, 144, 144}, {80, 80, 80}, {112, 112, 112}},
    {SystemColour::Highlight, {166, 202, 240}, {48, 48, 48}, {80, 80, 80}},
    {SystemColour::HighlightText, {0, 0, 0}, {128, 128, 128}, {208, 208, 208}},
    {SystemColour::ActiveCaption, {0, 144, 176}, {0, 64, 96}, {0, 96, 128}},
    {SystemColour::GradientActiveCaption, {0, 144, 176}, {0, 64, 96}, {0, 96, 128}},
    {SystemColour::InactiveCaption, {144, 144, 144}, {32, 32, 32}, {64, 64, 64}},
    {SystemColour::GradientInactiveCaption, {144, 144, 144}, {32, 32, 32}, {64, 64, 64}},
    {SystemColour::ActiveBorder, {192, 192, 192}, {88, 88, 88}, {128, 128, 128}},
    {SystemColour::InactiveBorder, {192, 192, 192}, {88, 88, 88}, {128, 128, 128}},
    {SystemColour::InactiveCaptionText, {255, 255, 255}, {128, 128, 128}, {208, 208, 208}},
    {SystemColour::AppWorkspace, {192, 192, 192}, {64, 64, 64}, {152, 152, 152}},
};

QColor Rgb(const SchemeRgb& c) { return QColor(c.r, c.g, c.b); }

bool Int1SymbolsInUse() { return SettingsRecord.Int1Symbols == 1; }

int CurrentScheme() { return std::clamp<int>(DayMode, 0, 2); }

// Readability at dusk and night, where the eyes are dark-adapted: text 3:1 against its
// background, disabled text between the two, and at night nothing brighter than a tenth
// of full light. A pair that fails keeps its hue and moves its lightness.
constexpr double kFlare = 0.005;
// By day the screen reflects more of the bridge's light.
constexpr double kDayFlare = 0.05;
constexpr double kDarkContrast = 3.0;
constexpr double kNightCeiling = 0.10;
// Eight-bit channels round: text aims a little beyond the contrast it needs.
constexpr double kMargin = 0.03;

void MakeReadableInTheDark(SystemColours& colours, bool night) {
    if (night) {
        for (QColor& c : colours)
            if (RelativeLuminance(c) > kNightCeiling) c = WithLuminance(c, kNightCeiling);
    }
    const double textCeiling = night ? kNightCeiling : 1.0;
    // The brightest background on which the brightest allowed text still reads.
    const double backgroundCeiling = (textCeiling + kFlare) / (kDarkContrast * (1.0 + kMargin)) - kFlare;
    for (SystemColour bg :
         {SystemColour::ButtonFace, SystemColour::Window, SystemColour::Highlight, SystemColour::InfoBackground}) {
        QColor& c = At(colours, bg);
        // The fixed faces of the schemes are kept where the brightest text reads on them.
        if (kDarkContrast * (RelativeLuminance(c) + kFlare) - kFlare > textCeiling)
            c = WithLuminance(c, backgroundCeiling);
    }
    auto readableOn = [&](QColor text, std::initializer_list<SystemColour> backgrounds) {
        double need = 0.0;
        for (SystemColour bg : backgrounds)
            need = std::max(need, kDarkContrast * (RelativeLuminance(At(colours, bg)) + kFlare) - kFlare);
        return RelativeLuminance(text) < need ? WithLuminance(text, std::min(need * (1.0 + kMargin), textCeiling))
                                              : text;
    };
    // A text whose hue cannot be made light enough (a saturated yellow stops near 0.93)
    // keeps its hue; its backgrounds go dark enough for it instead.
    auto backgroundsFor = [&](const QColor& text, std::initializer_list<SystemColour> backgrounds) {
        const double ceiling = (RelativeLuminance(text) + kFlare) / (kDarkContrast * (1.0 + kMargin)) - kFlare;
        for (SystemColour bg : backgrounds) {
            QColor& c = At(colours, bg);
            if (kDarkContrast * (RelativeLuminance(c) + kFlare) - kFlare > RelativeLuminance(text))
                c = WithLuminance(c, std::max(ceiling, 0.0));
        }
    };
    // Tool tips show button text on the information background.
    const std::initializer_list<SystemColour> textBackgrounds = {SystemColour::ButtonFace, SystemColour::Window,
                                                                 SystemColour::InfoBackground};
    const QColor text = readableOn(At(colours, SystemColour::WindowText), textBackgrounds);
    backgroundsFor(text, textBackgrounds);
    At(colours, SystemColour::WindowText) = text;
    At(colours, SystemColour::ButtonText) = text;
    const QColor highlightText = readableOn(At(colours, SystemColour::HighlightText), {SystemColour::Highlight});
    backgroundsFor(highlightText, {SystemColour::Highlight});
    At(colours, SystemColour::HighlightText) = highlightText;
}

// Disabled text as far from the enabled text as from the face, as the eye sees it (the
// same contrast to both): clearly dimmer than enabled text and still read. Half way in
// luminance instead lies so near the text in the dark that the two are hardly told apart.
void DimDisabledText(SystemColours& colours, double flare) {
    const double face = RelativeLuminance(At(colours, SystemColour::ButtonFace)) + flare;
    const double text = RelativeLuminance(At(colours, SystemColour::ButtonText)) + flare;
    At(colours, SystemColour::GreyText) =
        WithLuminance(At(colours, SystemColour::GreyText), std::sqrt(face * text) - flare);
}

// The brightest field on which text at the night ceiling still reads 3:1.
double NightFieldCeiling() { return (kNightCeiling + kFlare) / (kDarkContrast * (1.0 + kMargin)) - kFlare; }

}  // namespace

QColor NightField(const QColor& c) {
    if (CurrentScheme() != 2 || RelativeLuminance(c) <= NightFieldCeiling()) return c;
    return WithLuminance(c, NightFieldCeiling());
}

QColor NightReadableOn(const QColor& text, const QColor& field) {
    if (CurrentScheme() != 2) return text;
    const double need = kDarkContrast * (1.0 + kMargin) * (RelativeLuminance(field) + kFlare) - kFlare;
    const double now = RelativeLuminance(text);
    if (now >= need && now <= kNightCeiling) return text;
    return WithLuminance(text, std::min(std::max(need, std::min(now, kNightCeiling)), kNightCeiling));
}

SystemColours SchemeSystemColours(int scheme, bool int1Symbols, double dimming) {
    scheme = std::clamp(scheme, 0, 2);
    SystemColours colours{};
    for (const auto& e : kFixed) {
        At(colours, e.element) = Rgb(scheme == 0 ? e.day : scheme == 1 ? e.dusk : e.night);
    }
    const QColor code37 = OverlayColour(37);
    const QColor code30 = OverlayColour(30);
    At(colours, SystemColour::Window) = (scheme == 0 && int1Symbols) ? QColor(235, 245, 255) : code37;
    At(colours, SystemColour::WindowText) = scheme == 0 ? QColor(0, 0, 0) : code30;
    At(colours, SystemColour::ButtonText) = scheme == 0 ? QColor(0, 0, 0) : code30;
    dimming = std::isfinite(dimming) ? std::clamp(dimming, 0.0, 1.0) : 1.0;
    if (dimming < 1.0) {
        for (QColor& c : colours) {
            c = QColor(static_cast<int>(std::lround(c.red() * dimming)),
                       static_cast<int>(std::lround(c.green() * dimming)),
                       static_cast<int>(std::lround(c.blue() * dimming)));
        }
    }
    if (scheme != 0) MakeReadableInTheDark(colours, scheme == 2);
    DimDisabledText(colours, scheme == 0 ? kDayFlare : kFlare);
    return colours;
}

double FrameDimmingFor(int scheme) {
    scheme = std::clamp(scheme, 0, 2);
    if (scheme == 0 || SettingsRecord.sensor_port[kSlotMonitorControl] != 0) return 1.0;
    const int level = scheme == 1 ? SettingsRecord.BackDusk : SettingsRecord.BackNight;
    // A level of 0 would blacken the frame: taken as no dimming, as the monitor file's
    // reader takes an empty one.
    return level <= 0 ? 1.0 : level / 255.0;
}

AlarmCounterColours ApplyColourScheme(int scheme) {
    const bool int1 = Int1SymbolsInUse();
    const double dimming = FrameDimmingFor(scheme);
    ApplySchemeOverlayColours(scheme, int1, dimming);
    const SystemColours colours = SchemeSystemColours(scheme, int1, dimming);
    ApplySystemColours(colours);
    // The tide window: frame, background, read-out highlight, stream, tide curve, moment
    // marker, text (grey at dusk and night) and plotting area.
    if (TideWin != nullptr) {
        const SystemColour text = std::clamp(scheme, 0, 2) == 0 ? SystemColour::WindowText : SystemColour::GreyText;
        TideWin->SetAppearance(At(colours, SystemColour::ButtonShadow), At(colours, SystemColour::ButtonFace),
                               OverlayColour(15), OverlayColour(2), OverlayColour(14), OverlayColour(10),
                               At(colours, text), At(colours, SystemColour::ButtonHighlight));
    }
    if (SimDlg != nullptr) SimDlg->ShowBackground();
    if (FormMU != nullptr)
        FormMU->SetTreeColours(At(colours, SystemColour::Window), At(colours, SystemColour::WindowText));
    AlarmCounterColours counters;
    counters.alarmsBackground = OverlayColour(10);
    counters.alarmsText = OverlayColour(12);
    counters.cautionsBackground = OverlayColour(12);
    // Dark digits read on the yellow field of every scheme, its dimmed night one too.
    counters.cautionsText = QColor(0, 0, 0);
    counters.messagesBackground = At(colours, SystemColour::Window);
    counters.messagesText = At(colours, SystemColour::WindowText);
    counters.alarmOffBackground = OverlayColour(10);
    counters.alarmOffText = OverlayColour(12);
    // At night the counters keep their hues on dark fields, their digits just light enough.
    for (QColor* field : {&counters.alarmsBackground, &counters.cautionsBackground, &counters.alarmOffBackground})
        *field = NightField(*field);
    counters.alarmsText = NightReadableOn(counters.alarmsText, counters.alarmsBackground);
    counters.alarmOffText = NightReadableOn(counters.alarmOffText, counters.alarmOffBackground);
    return counters;
}

QImage RecolourImage(const QImage& image, const std::vector<QColor>& source, const std::vector<QColor>& target) {
    if (source.empty() || source.size() != target.size() || image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            QRgb pixel = line[x];
            for (std::size_t k = 0; k < source.size(); ++k) {
                if (qRed(pixel) == source[k].red() && qGreen(pixel) == source[k].green() &&
                    qBlue(pixel) == source[k].blue()) {
                    pixel = qRgba(target[k].red(), target[k].green(), target[k].blue(), qAlpha(pixel));
                }
            }
            line[x] = pixel;
        }
    }
    return out;
}

MaskedBitmaps MakeMaskedBitmaps(const QImage& bitmap, QColor transparent) {
    MaskedBitmaps result;
    if (bitmap.isNull()) return result;
    const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
    result.mask = QImage(source.size(), QImage::Format_RGB32);
    result.colour = QImage(source.size(), QImage::Format_RGB32);
    const QRgb key = transparent.rgb() & 0xFFFFFF;
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* mask = reinterpret_cast<QRgb*>(result.mask.scanLine(y));
        auto* colour = reinterpret_cast<QRgb*>(result.colour.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const bool clear = (in[x] & 0xFFFFFF) == key;
            mask[x] = clear ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            colour[x] = clear ? qRgb(0, 0, 0) : in[x];
        }
    }
    return result;
}

std::optional<QCursor> CreateColourCursor(const QImage& bitmap, QColor transparent, int hotX, int hotY) {
    const MaskedBitmaps parts = MakeMaskedBitmaps(bitmap, transparent);
    if (parts.mask.isNull() || parts.colour.isNull()) return std::nullopt;
    QPixmap pixmap = QPixmap::fromImage(parts.colour);
    // A bitmap takes white as its clear colour and black as its set one, and a pixmap
    // shows its pixels where the mask is set: the white mask as it stands (inverted, the
    // cursor was a black square with the picture cut out of it).
    pixmap.setMask(QBitmap::fromImage(parts.mask.convertToFormat(QImage::Format_Mono)));
    return QCursor(pixmap, hotX, hotY);
}

void ResetToolImageSets() {
    for (auto& set : ToolImageSets) set.lastScheme = -1;
    SchemeCursorsBuilt = {};
}

int LoadMainToolBarMasters(const std::vector<std::filesystem::path>& folders) {
    std::filesystem::path folder;
    for (const auto& candidate : folders) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate / "ToolImages" / "main" / "00.png", ec)) {
            folder = candidate / "ToolImages" / "main";
            break;
        }
    }
    ToolImageSet& set = ToolImageSets[1];
    set.master.assign(kMainToolBarPictureCount, QImage());
    set.shown.clear();
    set.lastScheme = -1;
    if (folder.empty()) {
        platform::Trace("<LoadMainToolBarMasters> No tool bar pictures found; the buttons show their words only");
        return 0;
    }
    int read = 0;
    for (int i = 0; i < kMainToolBarPictureCount; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%02d.png", i);
        QImage image;
        if (!image.load(QString::fromStdString((folder / name).string()))) {
            platform::Trace(std::string("<LoadMainToolBarMasters> Cannot read tool bar picture ") + name);
            continue;
        }
        // White is the pictures' transparent colour: keep it out of the recolouring.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu) line[x] = qRgba(255, 255, 255, 0);
            }
        }
        set.master[static_cast<std::size_t>(i)] = image;
        ++read;
    }
    return read;
}

namespace {

std::vector<QColor> Codes(std::initializer_list<int> codes) {
    std::vector<QColor> colours;
    for (int c : codes) colours.push_back(OverlayColour(c));
    return colours;
}

void RecolourSet(ToolImageSet& set, const std::vector<QColor>& source, const std::vector<QColor>& target) {
    set.shown.resize(set.master.size());
    for (std::size_t i = 0; i < set.master.size(); ++i) set.shown[i] = RecolourImage(set.master[i], source, target);
}

std::vector<SchemeCursor> BuildSchemeCursors(int scheme, const CursorPictures& pictures) {
    std::vector<SchemeCursor> cursors;
    // A set recoloured without the pictures leaves the cursors to the call that has them.
    if (SchemeCursorsBuilt[static_cast<std::size_t>(scheme)] || (pictures[0].isNull() && pictures[1].isNull()))
        return cursors;
    SchemeCursorsBuilt[static_cast<std::size_t>(scheme)] = true;
    // Cursor colour: code 44, lifted at dusk and night so that it stays visible.
    const TColor base = OverlayColors[44];
    const TColor value = base + (scheme == 1 ? 2064u : scheme == 2 ? 1056832u : 0u);
    const QColor cursorColour = TColorToQColor(value);
    for (int which = 0; which < 2; ++which) {
        QImage picture = pictures[static_cast<std::size_t>(which)].convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == 0xFF0000) line[x] = cursorColour.rgb();
            }
        }
        if (auto cursor = CreateColourCursor(picture, QColor(0, 0, 255), 16, 16)) {
            cursors.push_back({11 + 3 * which + scheme, *cursor});
        }
    }
    return cursors;
}

}  // namespace

ToolImagesRecolouring RecolourToolImages(int setIndex, const CursorPictures& pictures) {
    ToolImagesRecolouring result;
    if (setIndex < 1 || setIndex > 5) return result;
    ToolImageSet& set = ToolImageSets[static_cast<std::size_t>(setIndex)];
    const int scheme = CurrentScheme();
    if (set.lastScheme == scheme) return result;
    if (setIndex == 1) {
        const std::vector<QColor> source = {{255, 0, 0},     {128, 0, 0},     {255, 255, 0}, {128, 128, 0},
                                            {0, 255, 0},     {0, 128, 0},     {0, 0, 0},     {128, 128, 128},
                                            {192, 192, 192}, {254, 254, 254}, {0, 0, 255}};
        RecolourSet(set, source, Codes({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
        result.mainToolBar = true;
    } else if (setIndex <= 4) {
        const std::vector<QColor> source = {{255, 0, 0},   {0, 0, 255}, {0, 255, 0},  {255, 255, 0},
                                            {255, 0, 255}, {0, 0, 0},   {0, 255, 255}};
        RecolourSet(set, source, Codes({1, 2, 3, 4, 5, 6, 0}));
    } else {
        // Route table: four masters, each shown in four colours (codes 6, 1, 4, 3).
        const std::vector<QColor> black = {QColor(0, 0, 0)};
        const int codes[4] = {6, 1, 4, 3};
        set.shown.assign(16, QImage());
        for (int group = 0; group < 4; ++group) {
            for (int i = 0; i < 4 && i < static_cast<int>(set.master.size()); ++i) {
                set.shown[static_cast<std::size_t>(group * 4 + i)] =
                    RecolourImage(set.master[static_cast<std::size_t>(i)], black, {OverlayColour(codes[group])});
            }
        }
    }
    set.lastScheme = scheme;
    result.recoloured = true;
    result.cursors = BuildSchemeCursors(scheme, pictures);
    return result;
}
