#pragma once
// The main window as host of the alarm list and the anti-grounding alerts window: its
// place and buttons, the chart views behind the chart core, the object inspector and
// the target window. GUI thread only.
#include "alarms/AlarmWindowHost.h"

class MapView;
class TForm1;

class MainAlarmWindowHost : public IAlarmWindowHost {
public:
    explicit MainAlarmWindowHost(TForm1& form) : form_(form) {}

    int ChartPanelWidth() const override;
    int MainWindowHeight() const override;
    bool GetDangerObjectInfo(bool lookAheadView, const TDangerObject& object, TMapObjectInfo& info) override;
    bool GetAlarmObjectInfo(const TAlarm& alarm, TMapObjectInfo& info) override;
    void SelectChartObject(const ObjectKey& key) override;
    void ClearChartSelection() override;
    void SetDangerHighlight(bool on) override;
    void RequestOverlayRedraw() override;
    void RequestChartRepaint() override;
    void ShowInspector(const TMapObjectInfo& info) override;
    void HideInspector() override;
    bool InspectorVisible() const override;
    void SetInspectorHeight(int pixels) override;
    bool AlertButtonDown() const override;
    void ReleaseAlertButton() override;
    void ReleaseRouteDangerButton() override;
    bool MayCentreOnWaypoint() const override;
    bool PixelInChartArea(std::int32_t x, std::int32_t y) const override;
    void CentreOn(std::int32_t lon, std::int32_t lat) override;
    void CopyRouteCheckResults(DangerList& dangers, DangerList& cautions) override;
    void ShowTarget(int slot) override;

private:
    MapView* View(bool lookAheadView) const;
    TForm1& form_;
};
