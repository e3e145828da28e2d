#include "sensors/BearingSurveyHandlers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chartdisplay/ChartToolState.h"
#include "frame/core/GlobalTables.h"
#include "platform/geodesy/Geodesy.h"
#include "sensors/BearingRequest.h"
#include "sensors/FieldScan.h"
#include "sensors/OwnShipState.h"
#include "sensors/SerialInput.h"
#include "sensors/TargetUpdate.h"

float BearingLineValue = 0.0f;
BearingSurveyLinks SurveyLinks;

namespace {

constexpr int kLineSetGroup = 9;  // points of one line set
constexpr int kPolygonGroup = 5;  // points of one polygon
constexpr int kLineSetsSeconds = 120;
constexpr int kPolygonsSeconds = 60;
constexpr double kNmPerMetre = 0.00054;
// A streamer target's key is 9000 + its number; keys above 99 999 999 are MMSIs.
constexpr int kStreamerKeyBase = 9000;
constexpr int kMaxStreamerNumber = 99999999 - kStreamerKeyBase;

void SetBearingLine(float value) {
    BearingLineValue = value;
    // Held within the field's range: a wild value must not make the conversion undefined.
    OwnShipState.bearingLineDirection = static_cast<std::int16_t>(std::clamp(std::trunc(value), -32768.0f, 32767.0f));
    OwnShipState.bearingLineFresh = 10;
}

// A latitude and longitude in degrees as an engine-unit position.
EnginePosition Units(double latDeg, double lonDeg) {
    return EnginePosition{geodesy::LonToUnits(lonDeg), geodesy::LatToUnits(latDeg)};
}

// $PRTNS,P: the survey's reference position and heading.
int SurveyReferenceSentence(FieldScan& scan) {
    float lat = 0.0f, lon = 0.0f, heading = 0.0f;
    scan.Skip();
    scan.Float(lat);
    scan.Float(lon);
    scan.Float(heading);
    SurveyReference.position = Units(lat, lon);
    SurveyReference.heading = heading;
    return 0;
}

// $PRTNS,T..T: a streamer target.
int StreamerTarget(FieldScan& scan) {
    int number = 0;
    float lat = 0.0f, lon = 0.0f, course = 0.0f, speed = 0.0f;
    std::string name;
    scan.Skip();
    scan.Skip();
    // Without its number and position the target cannot be placed.
    if (!scan.Int(number) || !scan.Float(lat) || !scan.Float(lon)) return 0;
    scan.Float(course);
    scan.Float(speed);
    scan.Text(name, 32);
    if (!InputRequests.positionReceived) return 0;
    // Beyond 90 degrees a latitude is no position (the engine units would hold it at the
    // pole); a negative or huge number would give another kind's key.
    if (lat < 0.0f || lat > 360.0f || lat > 90.0f) return 0;
    if (number < 0 || number > kMaxStreamerNumber) return 0;
    TargetInputRecord& t = TargetInput;
    t = TargetInputRecord{};
    t.key = kStreamerKeyBase + number;
    t.course = course;
    t.speed = speed;
    t.status = 'T';
    std::memcpy(t.name, name.data(), std::min<std::size_t>(name.size(), 32));
    return UpdateTargetTable(kTargetStreamer, lat, lon);
}

// $PRTNS,C: a line set of nine points given as metres east and north of the reference.
int LineSet(FieldScan& scan) {
    SensorTimeouts[kCounterSurveyLines] = kLineSetsSeconds;
    int set = 0;
    int values[2 * kLineSetGroup] = {};
    scan.Skip();
    scan.Int(set);
    scan.SkipInt();
    for (int& v : values) scan.Int(v);
    // Sets 1 to 11: their nine entries lie inside the tables.
    if (set < 1 || set > LineSetTableSize / kLineSetGroup) return 0;
    const int first = (set - 1) * kLineSetGroup;
    for (int k = 0; k < kLineSetGroup; ++k) {
        const int x = values[2 * k];
        const int y = values[2 * k + 1];
        double& distance = LineSetTables[0][first + k];
        double& bearing = LineSetTables[1][first + k];
        if (x == 0 || y == 0 || x > 100000 || y > 100000) {
            distance = 0.0;
            continue;
        }
        double b = geodesy::RadiansToDegrees(std::atan2(double(x), double(y))) + SurveyReference.heading;
        if (b >= 360.0) b -= 360.0;
        bearing = b;
        distance = std::hypot(double(x), double(y)) * kNmPerMetre;
    }
    return 0;
}

// $PRTNS,L: a survey line of two points into the mariner store.
int SurveyLine(FieldScan& scan) {
    SensorTimeouts[kCounterSurveyLines] = kLineSetsSeconds;
    float lat1 = 0.0f, lon1 = 0.0f, lat2 = 0.0f, lon2 = 0.0f;
    scan.Skip();
    scan.SkipInt();
    // A line to a point that was not read would run to 0 N 0 E.
    if (!scan.Float(lat1) || !scan.Float(lon1) || !scan.Float(lat2) || !scan.Float(lon2)) return 0;
    if (!SurveyLinks.addEditPoint) return 0;
    const int kind = LineKind;
    LineKind = kSurveyLineKind;
    EditPointCount = 1;
    if (SurveyLinks.addEditPoint(Units(lat1, lon1), kEditObjectLine, kEditPointNewObject)) {
        EditPointCount = 2;
        SurveyLinks.addEditPoint(Units(lat2, lon2), kEditObjectLine, 0);
    }
    LineKind = kind;
    return 0;
}

}  // namespace

void ResetBearingSurveyHandlers() {
    BearingLineValue = 0.0f;
    BearingRequestChannel = -1;
    BearingRequestDevice = 0;
    BearingRequestBearing = 0.0f;
}

int HandleBRG(const FramedSentence& s, const FieldReader&) {
    FieldScan scan(s);
    int bearing = 0;
    scan.Skip(6);
    scan.Skip();
    scan.Skip();
    scan.Skip();
    scan.Int(bearing);
    SetBearingLine(float(bearing));
    return 0;
}

int HandlePRHO(const FramedSentence& s, const FieldReader&) {
    FieldScan scan(s);
    std::string text;
    float value = 0.0f;
    scan.Skip();
    scan.Skip();
    scan.Text(text, 63);
    scan.SkipFloat();
    scan.SkipFloat();
    scan.Skip();
    scan.SkipFloat();
    scan.SkipFloat();
    scan.SkipFloat();
    scan.Float(value);
    if (text == "DFSTD") SetBearingLine(value);
    return 0;
}

int HandlePOBLN(const FramedSentence& s, const FieldReader&) {
    FieldScan scan(s);
    char first = 0, second = 0;
    float value1 = 0.0f, value2 = 0.0f, bearing = 0.0f;
    scan.Skip(6);
    scan.Letter(first);
    scan.Letter(second);
    scan.Float(value1);
    scan.Skip();
    scan.Float(value2);
    scan.Skip();
    scan.Float(bearing);
    if (first == 'E' && second == 'A') {
        SetBearingLine(bearing);
        if (SurveyLinks.composeChartFrame) SurveyLinks.composeChartFrame();
    } else {
        OwnShipState.bearingLineFresh = -1;  // the device says its bearing is not valid
    }
    return 0;
}

int HandlePOLOP(const FramedSentence& s, const FieldReader&) {
    FieldScan scan(s);
    int device = 0;
    char flag = 0;
    std::string text;
    float value1 = 0.0f, value2 = 0.0f, relative = 0.0f;
    scan.Skip(6);
    scan.Int(device);
    scan.Skip();
    scan.Letter(flag);
    scan.Text(text, 63);
    scan.Float(value1);
    scan.Skip();
    scan.Float(value2);
    scan.Skip();
    scan.Float(relative);
    // Into 0 (inclusive) .. 360 (exclusive); fmod keeps an absurd value from looping.
    double bearing = std::fmod(double(OwnShipState.heading1) + double(relative), 360.0);
    if (bearing < 0.0) bearing += 360.0;
    if (!(bearing < 360.0)) bearing = 0.0;
    BearingRequestDevice = device;
    BearingRequestBearing = static_cast<float>(bearing);
    const bool calculatorTakes = SurveyLinks.opticalBearingWanted && SurveyLinks.opticalBearingWanted();
    if (calculatorTakes) {
        if (SurveyLinks.setOpticalBearing) SurveyLinks.setOpticalBearing(device, text, float(bearing));
    } else if (flag == 'D') {
        BearingRequestChannel = s.channel;
    }
    return 0;
}

int HandlePRTNS(const FramedSentence& s, const FieldReader& f) {
    // The form is the first character of the first field; a streamer target's first field
    // has 'T' as its third character as well.
    const std::string_view form = f.Field(1);
    if (form.empty()) return 0;
    FieldScan scan(s);
    scan.Skip(6);
    switch (form[0]) {
        case 'P':
            return SurveyReferenceSentence(scan);
        case 'T':
            return form.size() >= 3 && form[2] == 'T' ? StreamerTarget(scan) : 0;
        case 'C':
            return LineSet(scan);
        case 'L':
            return SurveyLine(scan);
        default:
            return 0;
    }
}

int HandleDNCN(const FramedSentence& s, const FieldReader&) {
    FieldScan scan(s);
    int group = 0;
    scan.Skip(5);
    scan.Int(group);
    ReceivedPosition read[kPolygonGroup];
    for (ReceivedPosition& p : read) {
        scan.Int(p.latDegrees, 2);
        scan.Float(p.latMinutes);
        scan.Letter(p.latLetter);
        scan.Int(p.lonDegrees, 3);
        scan.Float(p.lonMinutes);
        scan.Letter(p.lonLetter);
    }
    if (group < 1 || group > LineSetTableSize / kPolygonGroup) return 0;
    SensorTimeouts[kCounterSurveyPolygons] = kPolygonsSeconds;
    for (int k = 0; k < kPolygonGroup; ++k) {
        ReceivedPositionSlot[std::size_t(k + 1)] = read[k];
        double lon = 0.0, lat = 0.0;
        if (!ConvertReceivedPosition(k + 1, lon, lat)) continue;
        const int entry = (group - 1) * kPolygonGroup + k;
        LineSetTables[0][entry] = lon;
        LineSetTables[1][entry] = lat;
    }
    return 0;
}
