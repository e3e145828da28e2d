#include "frame/app/MapViewForDisplay.h"

#include <algorithm>
#include <array>

#include <QPainter>

#include "chartview/MapView.h"
#include "platform/chartengine/ColourTokens.h"

bool MapViewForDisplay::IsInitialised() const { return view_.IsInitialized() && view_.IsConfigured(); }

bool MapViewForDisplay::PositionToPixel(const geodesy::UnitPoint& position, IntPoint& pixel) const {
    QPoint p;
    if (!view_.PositionToPixel(position, &p)) return false;
    pixel = {p.x(), p.y()};
    return true;
}

bool MapViewForDisplay::PixelToPosition(const IntPoint& pixel, geodesy::UnitPoint& position) const {
    return view_.PixelToPosition(pixel.x, pixel.y, &position);
}

float MapViewForDisplay::GetScale() const { return IsInitialised() ? static_cast<float>(view_.GetScale()) : 0.0f; }

float MapViewForDisplay::ShownScale() const { return IsInitialised() ? static_cast<float>(view_.ShownScale()) : 0.0f; }

bool MapViewForDisplay::SetScale(std::uint32_t denominator, std::uint32_t second) {
    return view_.SetScale(static_cast<double>(denominator), second);
}

void MapViewForDisplay::SetRotation(float degrees) { view_.SetRotation(degrees); }

bool MapViewForDisplay::CenterOnPixel(const IntPoint& pixel) { return view_.CenterOnPixel(pixel.x, pixel.y); }

void MapViewForDisplay::BeginUpdate() { view_.BeginUpdate(); }

void MapViewForDisplay::EndUpdate(bool silent) { view_.EndUpdate(silent); }

void MapViewForDisplay::Paint(QPainter& painter) { view_.Paint(&painter); }

void MapViewForDisplay::AttachPaintBox(int cursorNumber) {
    if (cursorOf_) view_.AttachPaintBox(cursorOf_(cursorNumber), nullptr);
}

bool MapViewForDisplay::PictureShownAsItIs() const {
    // Only the background drawing's front scene can be shown as it is; a highlighted
    // dataset, a selected object's ring and the radar echoes are composed by Paint. The background drawing fills
    // each picture with the background before a pass, so erasing the window first changes
    // no pixel of a picture of the window's size; only a picture over the 3D viewer's
    // underlay takes the erase through Paint.
    if (!view_.IsInitialized() || !view_.IsBackgroundDrawing() || view_.Window() == nullptr) return false;
    if (view_.ActiveDataset() != chartengine::Guid{} || view_.RadarOverlay()) return false;
    if (view_.SelectedObject() != chartengine::Guid{}) return false;
    return !(view_.GetParameter(viewparam::kEraseWindow) != 0 && view_.UnderlayMode());
}

bool MapViewForDisplay::TakePicture(QImage& picture) {
    // The copies are made while the frame takes them: none for a picture it would paint.
    const bool asItIs = PictureShownAsItIs();
    view_.KeepHostCopies(asItIs);
    QImage copy;
    if (!asItIs || !view_.TakeHostPicture(copy) || copy.size() != view_.Window()->ClientSize()) return false;
    picture = std::move(copy);
    return true;
}

void MapViewForDisplay::ReturnPicture(QImage&& buffer) { view_.ReturnHostBuffer(std::move(buffer)); }

bool MapViewForDisplay::SharedPicture(QImage& picture) const {
    if (!PictureShownAsItIs()) return false;
    QImage front = view_.FrontPicture();
    if (front.isNull() || front.size() != view_.Window()->ClientSize()) return false;
    picture = std::move(front);
    return true;
}

bool MapViewForDisplay::PictureIsCurrent() const { return view_.FrontPictureIsCurrent(); }

std::vector<PaletteRgb> MapViewForDisplay::GetColourTable(int paletteIndex) const {
    // Day, dusk and night of the display are the engine's palettes 0, 3 and 4.
    static constexpr int kEnginePalette[3] = {0, 3, 4};
    const int engineIndex = kEnginePalette[std::clamp(paletteIndex, 0, 2)];
    // The S-52 colours as this ship's monitor is to show them: the presentation's colours with the
    // calibrated ones (the monitor's colour tables, or computed from its description) in their place.
    // The paper-chart presentation keeps its own colours.
    std::array<std::uint8_t, 189> calibrated{};
    if (view_.PresentationName() == "S52" && view_.GetColourTable(engineIndex, &calibrated)) {
        std::vector<PaletteRgb> out(chartengine::kColourTokenCount);
        const chartengine::ColourTable& drawn =
            engineIndex == view_.PaletteIndex() ? view_.ColourTable() : chartengine::PaletteColours(engineIndex);
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (i * 3 + 2 < calibrated.size())
                out[i] = {calibrated[i * 3], calibrated[i * 3 + 1], calibrated[i * 3 + 2]};
            else
                out[i] = {static_cast<std::uint8_t>(qRed(drawn[i])), static_cast<std::uint8_t>(qGreen(drawn[i])),
                          static_cast<std::uint8_t>(qBlue(drawn[i]))};
        }
        return out;
    }
    const chartengine::ColourTable& table =
        engineIndex == view_.PaletteIndex() ? view_.ColourTable() : chartengine::PaletteColours(engineIndex);
    std::vector<PaletteRgb> out;
    out.reserve(table.size());
    for (QRgb c : table) {
        out.push_back({static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                       static_cast<std::uint8_t>(qBlue(c))});
    }
    return out;
}

bool MapViewForDisplay::GetScaleLevels(const geodesy::UnitPoint& position,
                                       std::vector<DisplayScaleLevel>& levels) const {
    std::vector<TMapViewScaleLevel> found;
    if (view_.GetScaleLevels(&found, false, &position) == 0 && found.empty()) return false;
    levels.clear();
    for (const TMapViewScaleLevel& f : found) {
        DisplayScaleLevel d;
        d.level = f.level;
        d.nativeScale = f.compilationScale;
        d.hasData = f.compilationScale != 0;
        d.worldDatabase = f.worldDatabase;
        d.rencDatabase = f.renc;
        levels.push_back(d);
    }
    return true;
}

int MapViewForDisplay::CompareScaleWithChartAt(const geodesy::UnitPoint& position) const {
    return view_.CompareScaleWithChartAt(&position);
}

int MapViewForDisplay::CompareScaleWithVisibleData() const { return view_.CompareScaleWithVisibleData(); }

bool MapViewForDisplay::ScreenRectToGeo(ViewExtent& extent) const {
    if (view_.Window() == nullptr) return false;
    const QRect client = view_.Window()->ClientRect();
    geodesy::GeoRect r;
    if (!view_.ScreenRectToGeo(&client, &r)) return false;
    extent = {r.west, r.south, r.east, r.north};
    return true;
}

bool MapViewForDisplay::CenterOnPosition(const geodesy::UnitPoint& position) {
    return view_.CenterOnPosition(position);
}

bool MapViewForDisplay::SetReferenceDensity(double x, double y) { return view_.SetReferenceDensity(x, y); }

std::uint32_t MapViewForDisplay::ZoomToDatasetScale() { return view_.ZoomToDatasetScale(false, nullptr); }
