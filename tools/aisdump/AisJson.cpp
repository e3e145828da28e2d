/*
 * Turns AIS messages decoded by the sensor parser into JSON text. PrepareDecoding resets the
 * shared sensor state, sets up the AIS slot and installs a hook; FeedText then pushes sentences
 * through the parser, and the hook passes one JSON object per decoded message to the caller's
 * sink. PrepareDecoding must therefore run before the first FeedText. Most values come from the
 * global AisInput rather than from the message itself, so MessageJson is right only while that
 * global still holds the message being reported.
 */
#include "tools/aisdump/AisJson.h"

#include <cstdio>
#include <cstring>

#include "frame/core/GlobalTables.h"
#include "frame/core/SettingsRecord.h"
#include "sensors/NmeaParser.h"
#include "sensors/SensorConfig.h"
#include "sensors/TargetUpdate.h"

namespace aisdump {
namespace {

constexpr int kAisChannel = 12;  // network input 1

// Appends members in call order to one flat object. Keys are written as they stand, so they must
// be plain literals. Done returns a closed copy and leaves the stored text open.
class Writer {
public:
    Writer() { out_ = "{"; }
    void Int(const char* key, long long value) { Raw(key, std::to_string(value)); }
    void Fixed(const char* key, double value, int decimals) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        Raw(key, text);
    }
    void Bool(const char* key, bool value) { Raw(key, value ? "true" : "false"); }
    void Text(const char* key, const char* value) {
        std::string quoted = "\"";
        for (const char* p = value; *p != '\0'; ++p) {
            // A quote or backslash inside the value gets a backslash in front; a bare quote would
            // end the JSON string early.
            if (*p == '"' || *p == '\\') quoted += '\\';
            quoted += *p;
        }
        quoted += '"';
        Raw(key, quoted);
    }
    std::string Done() { return out_ + "}"; }

private:
    void Raw(const char* key, const std::string& value) {
        // A length of 1 means that only the opening brace is there, so the first member gets no
        // comma.
        if (out_.size() > 1) out_ += ',';
        out_ += '"';
        out_ += key;
        out_ += "\":";
        out_ += value;
    }
    std::string out_;
};

// Raw positions count 1/10000 of a minute, which is 1/600000 of a degree: 36000000 gives
// 60.0000000. One step is about 0.0000017 degrees, so seven decimals keep neighbouring values
// apart.
void Position(Writer& w, const AisTargetData& a) {
    w.Fixed("lon", a.lonRaw / 600000.0, 7);
    w.Fixed("lat", a.latRaw / 600000.0, 7);
}

void Dimensions(Writer& w, const AisStaticData& st) {
    w.Int("to_bow", st.dimBow);
    w.Int("to_stern", st.dimStern);
    w.Int("to_port", st.dimPort);
    w.Int("to_starboard", st.dimStarboard);
}

// Scales raw readings to units; an air temperature of 800 gives 800 * 0.1 - 60 = 20.0, and a
// pressure of 213 gives 1013. Nothing is filtered, so a raw code for "not available" is scaled and
// printed like a reading.
void MetHydro(Writer& w, const AisMetHydroData& m) {
    w.Int("wspeed", m.windSpeed);
    w.Int("wgust", m.windGust);
    w.Int("wdir", m.windDirection);
    w.Int("wgustdir", m.gustDirection);
    w.Int("humidity", m.humidity);
    w.Fixed("airtemp", m.airTemperature * 0.1 - 60.0, 1);
    w.Fixed("dewpoint", m.dewPoint * 0.1 - 20.0, 1);
    w.Int("pressure", m.airPressure + 800);
    w.Fixed("visibility", m.visibility * 0.1, 1);
    w.Fixed("waterlevel", m.waterLevel * 0.1 - 10.0, 1);
    w.Fixed("cspeed", m.surfaceCurrentSpeed * 0.1, 1);
    w.Int("cdir", m.surfaceCurrentDirection);
    w.Fixed("cspeed2", m.current2Speed * 0.1, 1);
    w.Int("cdir2", m.current2Direction);
    w.Int("cdepth2", m.current2Depth);
    w.Fixed("cspeed3", m.current3Speed * 0.1, 1);
    w.Int("cdir3", m.current3Direction);
    w.Int("cdepth3", m.current3Depth);
    w.Fixed("waveheight", m.waveHeight * 0.1, 1);
    w.Int("waveperiod", m.wavePeriod);
    w.Int("wavedir", m.waveDirection);
    w.Fixed("swellheight", m.swellHeight * 0.1, 1);
    w.Int("swellperiod", m.swellPeriod);
    w.Int("swelldir", m.swellDirection);
    w.Int("seastate", m.seaState);
    w.Fixed("watertemp", m.waterTemperature * 0.1 - 10.0, 1);
    w.Int("preciptype", m.precipitation);
    w.Fixed("salinity", m.salinity * 0.1, 1);
    w.Int("ice", m.ice);
}

}  // namespace

std::string MessageJson(const AisDecodedMessage& message) {
    const AisTargetData& a = AisInput.target;
    const AisStaticData& st = a.stat;
    Writer w;
    w.Int("type", message.type);
    w.Int("mmsi", message.mmsi);
    switch (message.type) {
        case 1:
        case 2:
        case 3:
        case 18:
            // Type 18 carries no navigational status or rate of turn, so these keys are left out
            // instead of showing whatever the record holds.
            if (message.type != 18) {
                w.Int("status", a.navStatus);
                w.Int("turn_raw", a.rot);
            }
            w.Fixed("speed", a.sogRaw * 0.1, 1);
            w.Bool("accuracy", a.posAccuracy != 0);
            Position(w, a);
            w.Fixed("course", a.cogRaw * 0.1, 1);
            w.Int("heading", a.heading);
            w.Int("second", a.utcSecond);
            break;
        case 5:
            w.Int("imo", st.imo);
            w.Text("callsign", st.callSign);
            w.Text("shipname", st.shipName);
            w.Int("shiptype", st.shipType);
            Dimensions(w, st);
            w.Int("epfd", st.epfd);
            w.Fixed("draught", st.draught * 0.1, 1);
            w.Text("destination", st.destination);
            w.Int("dte", st.dte);
            break;
        case 8:
            w.Int("dac", message.dac);
            w.Int("fid", message.functionId);
            Position(w, a);
            MetHydro(w, AisInput.met);
            break;
        case 12:
            w.Int("dest_mmsi", message.destinationMmsi);
            // Writer::Text dereferences its argument at once, so a missing text is replaced by an
            // empty one.
            w.Text("text", message.text != nullptr ? message.text : "");
            break;
        case 14:
            w.Text("text", message.text != nullptr ? message.text : "");
            break;
        case 21:
            w.Int("aid_type", st.shipType);
            w.Text("name", st.shipName);
            Position(w, a);
            w.Bool("accuracy", a.posAccuracy != 0);
            Dimensions(w, st);
            w.Int("second", a.utcSecond);
            // Two flags share this field: 1 marks a virtual aid, 2 one that is off position, and 3
            // means both.
            w.Bool("off_position", (a.extra & 2) != 0);
            w.Bool("virtual_aid", (a.extra & 1) != 0);
            break;
        case 24:
            w.Int("part", message.part);
            if (message.part == 0) {
                w.Text("shipname", st.shipName);
            } else {
                w.Int("shiptype", st.shipType);
                w.Text("callsign", st.callSign);
                Dimensions(w, st);
            }
            break;
        // Other types still yield an object, with just type and mmsi.
        default:
            break;
    }
    return w.Done();
}

void PrepareDecoding(int ownMmsi, std::function<void(const std::string& json)> sink) {
    // The resets come before the settings below so that they cannot undo them.
    ResetSensorInput();
    ClearTargetTable();
    // The slot stores the channel number plus one, here 13, and must match the channel that
    // FeedText uses.
    SensorSlot[kSlotAis].port = static_cast<std::uint8_t>(kAisChannel + 1);
    SettingsRecord.mmsi = ownMmsi;
    SettingsRecord.AisRangeLimit = 9999;
    TargetLinks.ownPositionKnown = [] { return true; };
    // The hook owns the sink from here on, so whatever the sink refers to must live until the hook
    // is replaced.
    AisHooks.decoded = [sink = std::move(sink)](const AisDecodedMessage& m) { sink(MessageJson(m)); };
}

void FeedText(const char* text, std::size_t length) { ParseNmeaChannel(kAisChannel, text, length); }

}  // namespace aisdump
