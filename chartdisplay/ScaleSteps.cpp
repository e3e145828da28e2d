/*
 * Converts between scale denominators and steps of the scale table, and keeps the chart views,
 * level buttons and scale panel in line with them. ApplyChartScale sends the chosen step, or a
 * scale fitted to the radar range, to the main view; TakeOverPictureScale brings the scale of a
 * picture back into the controller. UpdateScaleLevelButtons stores the level scales, the current
 * level and its step, which UpdateScalePanel and the next ApplyChartScale read, so it has to run
 * before them for their results to be current.
 */
#include "chartdisplay/ScaleSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Finds the first step whose denominator is not below the given one, so a value between two steps
// goes to the coarser. This relies on the table ascending. A value beyond the last entry runs off
// the end and is brought back by maxStep.
int ScaleStepOf(double denominator, int maxStep) {
    int step = 0;
    while (step < static_cast<int>(ScaleSteps.size()) &&
           static_cast<double>(ScaleSteps[static_cast<std::size_t>(step)]) < denominator)
        ++step;
    return std::min(step, maxStep);
}

std::string ScalePanelText(std::uint32_t value) {
    char text[32];
    if (value < 1000000) {
        std::snprintf(text, sizeof text, "1:%u", value);
        return text;
    }
    switch (value) {
        case 1000000:
            return "1:1M";
        case 3000000:
            return "1:3M";
        case 10000000:
            return "1:10M";
        case 20000000:
            return "1:20M";
        case 100000000:
            return "1:100 M";
        default:
            break;
    }
    const double millions = value / 1e6;
    // Within 0.05 of a whole number the decimal is dropped: 2040000 gives "1:2M" and not "1:2.0M",
    // while 2500000 gives "1:2.5M".
    if (std::fabs(millions - std::round(millions)) < 0.05)
        std::snprintf(text, sizeof text, "1:%.0fM", millions);
    else
        std::snprintf(text, sizeof text, "1:%.1fM", millions);
    return text;
}

// The height shown grows in proportion to the denominator, so the current scale is multiplied by
// twice the range over the present height. At 1:50000 with 10 NM shown, a 6 NM range gives 2 *
// 50000 * 6 / 10 = 60000. A range not above 0 counts as 1 NM, and an unusable height keeps the
// current scale.
RadarSlavedScale ComputeRadarSlavedScale(float currentDenominator, float radarRangeNm, double viewHeightNm) {
    const double range = radarRangeNm > 0.0f ? radarRangeNm : 1.0;
    double a = currentDenominator;
    if (viewHeightNm > 0.0 && std::isfinite(viewHeightNm))
        a = std::trunc(2.0 * currentDenominator * range / viewHeightNm);
    // A scale beyond the table's range is limited to what the view accepts.
    a = std::clamp(a, 1.0, 500000000.0);
    RadarSlavedScale result;
    result.denominator = static_cast<std::uint32_t>(a);
    // The step is only the table entry at or above the scale, at most 17; the denominator keeps
    // the exact fitted value.
    result.step = ScaleStepOf(a, 17);
    return result;
}

bool ScaleController::ApplyChartScale(IChartViewForDisplay& mainView, const IChartViewForDisplay& miniView,
                                      bool withLevelScale) {
    // The mini view is only asked whether it is ready; its scale is set by ApplyMiniMapScale.
    if (!mainView.IsInitialised() || !miniView.IsInitialised()) return false;
    // A step outside the table is corrected but not applied in this call; the next call uses the
    // corrected one.
    if (scaleStep < 0 || scaleStep > kMaxScaleStep) {
        scaleStep = std::clamp(scaleStep, 0, kMaxScaleStep);
        return false;
    }
    if (scaleStep >= 13) withLevelScale = false;

    std::uint32_t a = 0;
    if (radarRangeChanged && radarSlaved && autoDown) {
        // Clearing the flag makes each range change count once; later calls take the scale from
        // the table again. While the radar is not slaved or Auto is up, the flag stays set and
        // waits.
        radarRangeChanged = false;
        // The chart's height along the screen's left edge and the scale of the same picture.
        // The geographic extent of a turned chart is the box around it, higher than the
        // screen; and the last picture taken over may be older than the one the view
        // converts with: either way the chart showed less or more than twice the range.
        double heightNm = 0.0;
        float current = scaleDenominator;
        geodesy::UnitPoint top, bottom;
        ViewExtent extent;
        if (chartHeightPixels > 0 && mainView.ShownScale() > 0.0f && mainView.PixelToPosition({0, 0}, top) &&
            mainView.PixelToPosition({0, chartHeightPixels}, bottom)) {
            heightNm = geodesy::GreatCircleInverse(geodesy::FromUnits(bottom), geodesy::FromUnits(top)).distanceNm;
            current = mainView.ShownScale();
        } else if (mainView.ScreenRectToGeo(extent)) {
            const geodesy::LatLon lowerLeft = geodesy::FromUnits({extent.westLon, extent.southLat});
            const geodesy::LatLon upperLeft = geodesy::FromUnits({extent.westLon, extent.northLat});
            heightNm = geodesy::GreatCircleInverse(lowerLeft, upperLeft).distanceNm;
        }
        // When neither way gave a height it is still 0, and the current scale is kept.
        const RadarSlavedScale slaved = ComputeRadarSlavedScale(current, radarRangeNm, heightNm);
        scaleStep = slaved.step;
        a = slaved.denominator;
    } else {
        a = ScaleSteps[static_cast<std::size_t>(scaleStep)];
    }

    // Compared with the level step of the previous call, so the light selections are cleared once
    // per change, even if the view then refuses the scale.
    if (levelScaleStep != rememberedLevelScaleStep_) {
        rememberedLevelScaleStep_ = levelScaleStep;
        if (hooks.clearLightSelections) hooks.clearLightSelections();
    }

    const int levelStep = std::clamp(levelScaleStep, 0, kMaxScaleStep);
    const std::uint32_t levelScale = ScaleSteps[static_cast<std::size_t>(levelStep)];
    // The level scale is passed on only when the caller wants it, the step was finer than 13 on
    // entry and the two scales differ; otherwise 0 goes in its place.
    const bool ok = (withLevelScale && a != levelScale) ? mainView.SetScale(a, levelScale) : mainView.SetScale(a, 0);
    if (ok) {
        if (hooks.restartChartDrawSeconds) hooks.restartChartDrawSeconds();
    } else if (hooks.showScaleRefused) {
        hooks.showScaleRefused(109);
    }

    // Display settings are applied again only when the step crosses between 11 and 12: going from
    // 9 to 11 does nothing, from 11 to 12 it does. This happens whether or not the view took the
    // scale.
    if (presMode == 1) {
        const bool wasFine = stepAtLastDisplaySettings <= 11;
        const bool isFine = scaleStep <= 11;
        if (wasFine != isFine) {
            stepAtLastDisplaySettings = scaleStep;
            if (hooks.applyDisplaySettings) hooks.applyDisplaySettings();
        }
    }
    return ok;
}

bool ScaleController::ApplyMiniMapScale(IChartViewForDisplay& miniView) {
    if (miniMapScaleStep < 0 || miniMapScaleStep > kMaxMiniMapScaleStep) {
        miniMapScaleStep = std::clamp(miniMapScaleStep, 0, kMaxMiniMapScaleStep);
        return false;
    }
    const std::uint32_t a = ScaleSteps[static_cast<std::size_t>(miniMapScaleStep)];
    // False therefore also means that the scale was unchanged, not only that it was refused or the
    // step corrected.
    if (a == miniMapScale) return false;
    miniMapScale = a;
    const bool ok = miniView.SetScale(a, 0);
    if (!ok && hooks.showScaleRefused) hooks.showScaleRefused(110);
    return ok;
}

void ScaleController::TakeOverPictureScale(float denominator) {
    scaleDenominator = denominator;
    // With any other factor the chosen step is left alone, and only the denominator follows the
    // picture.
    if (scaleFactor == 1.0f) scaleStep = ScaleStepOf(denominator);
}

ScaleLevelState ScaleController::UpdateScaleLevelButtons(const IChartViewForDisplay& mainView,
                                                         const geodesy::UnitPoint& position,
                                                         const std::vector<LegendDataset>& legend) {
    ScaleLevelState s;
    // Levels without a record at this position keep the scale they had before.
    s.levelScales = levelScales;
    std::array<bool, kScaleLevelCount> renc{};
    std::vector<DisplayScaleLevel> records;
    // 9 lies above every level, so it stands for "no highlighted level" and lets std::min find the
    // lowest one.
    int first = 9;
    if (mainView.GetScaleLevels(position, records)) {
        for (const DisplayScaleLevel& r : records) {
            if (r.level < 0 || r.level >= kScaleLevelCount) continue;  // a band the buttons do not know
            const auto n = static_cast<std::size_t>(r.level);
            s.enabled[n] = r.hasData || r.worldDatabase || r.rencDatabase;
            if (s.enabled[n]) s.lastEnabledLevel = r.level;
            s.levelScales[n] = r.nativeScale;
            s.highlighted[n] = r.hasData && !r.worldDatabase;
            renc[n] = r.rencDatabase;
        }
        int last = -1;
        for (int n = 0; n < kScaleLevelCount; ++n) {
            if (s.highlighted[static_cast<std::size_t>(n)]) {
                last = std::max(last, n);
                first = std::min(first, n);
            }
        }
        // Closes the gaps between the lowest and highest highlighted level: with 2 and 5
        // highlighted, 3 and 4 are disabled unless they come from a RENC database, even if a
        // record enabled them above.
        for (int n = first + 1; n < last; ++n) {
            const auto i = static_cast<std::size_t>(n);
            if (!s.highlighted[i] && !renc[i]) s.enabled[i] = false;
        }
    }
    s.image[0] = -1;
    for (int n = 1; n < kScaleLevelCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // Level 3, for example, gets image 29 when highlighted and 11 otherwise.
        s.image[i] = (s.highlighted[i] && s.enabled[i]) ? 26 + n : 8 + n;
    }

    int current = -1;
    for (const LegendDataset& d : legend) {
        if (d.current) current = d.scaleLevel;
        if (!d.official) s.nonOfficialInView = true;
    }
    // Without a current dataset in the legend the lowest highlighted level is taken. If there is
    // none either, current becomes 9: button 0 is pressed, but scaleLevel matches no level and the
    // panel shows a level scale of 0.
    if (current < 0) current = first;
    if (current >= 1 && current <= 7) {
        s.pressedLevel = current;
        s.levelScaleStep = ScaleLevelButtons[static_cast<std::size_t>(current)].levelStep;
    } else {
        s.pressedLevel = 0;
        s.levelScaleStep = ScaleLevelButtons[0].levelStep;
    }
    s.currentLevel = current;

    levelScales = s.levelScales;
    levelScaleStep = s.levelScaleStep;
    scaleLevel = s.currentLevel;
    return s;
}

ScalePanelState ScaleController::UpdateScalePanel(bool showLevelScale, int comparison) {
    ScalePanelState p;
    // This branch leaves overscale as the last comparison set it; the other one works it out anew.
    if (showLevelScale) {
        p.raised = true;
        p.value =
            (scaleLevel >= 0 && scaleLevel < kScaleLevelCount) ? levelScales[static_cast<std::size_t>(scaleLevel)] : 0;
    } else {
        overscale = false;
        if (comparison < 0) {
            p.useOverlayColours = true;
            p.panelColourCode = 25;
            p.textColourCode = 6;
        } else if (comparison > 0) {
            p.useOverlayColours = true;
            p.panelColourCode = 7;
            p.textColourCode = 6;
            overscale = true;
        }
        const double v = std::round(static_cast<double>(scaleDenominator) * scaleFactor);
        // Limited before the cast, because converting a double outside the 32-bit range is
        // undefined. A denominator of 50000 with factor 1.5 gives 75000.
        p.value = v <= 0 ? 0u : static_cast<std::uint32_t>(std::min(v, 4294967295.0));
    }
    p.overscale = overscale;
    p.text = ScalePanelText(p.value);
    return p;
}
