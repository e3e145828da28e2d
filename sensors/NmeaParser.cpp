#include "sensors/NmeaParser.h"

#include "sensors/AisRadarHandlers.h"
#include "sensors/AutopilotReports.h"
#include "sensors/BearingSurveyHandlers.h"
#include "sensors/NavigationHandlers.h"
#include "sensors/NavtexReception.h"
#include "sensors/OwnShipState.h"
#include "sensors/ReceivedRoute.h"
#include "sensors/SensorAlarms.h"
#include "sensors/SensorConfig.h"
#include "sensors/SentenceTables.h"

std::array<NmeaChannel, kNmeaChannelCount> NmeaChannels{};

namespace {

// Which sentence goes to which function: navigation, then the AIS transponder, the alarm
// interface, the radar, the NAVTEX receiver and the bearing and survey devices.
// Sentences without an entry are framed and dropped; their handlers join this table.
// clang-format off
constexpr SentenceHandler kHandlers[] = {
    {kSentenceGGA, "GGA", 7, HandleGGA}, {kSentenceGLL, "GLL", 6, HandleGLL},  {kSentenceVTG, "VTG", 5, HandleVTG},
    {kSentenceRMC, "RMC", 8, HandleRMC}, {kSentenceHDT, "HDT", 2, HandleHDT},  {kSentenceGNS, "GNS", 6, HandleGNS},
    {kSentenceDPT, "DPT", 1, HandleDPT}, {kSentenceDBT, "DBT", 1, HandleDBT},  {kSentenceMTW, "MTW", 1, HandleMTW},
    {kSentenceOSD, "OSD", 6, HandleOSD}, {kSentenceVHW, "VHW", 5, HandleVHW},  {kSentenceZDA, "ZDA", 4, HandleZDA},
    {kSentenceMWV, "MWV", 4, HandleMWV}, {kSentenceROT, "ROT", 2, HandleROT},  {kSentenceWPL, "WPL", 5, HandleWPL},
    {kSentenceRTE, "RTE", 4, HandleRTE}, {kSentenceVBW, "VBW", 6, HandleVBW},  {kSentenceDTM, "DTM", 1, HandleDTM},
    {kSentenceRSA, "RSA", 2, HandleRSA}, {kSentenceTHS, "THS", 2, HandleTHS},  {kSentenceVDM, "VDM", 5, HandleVDM},
    {kSentenceVDO, "VDO", 5, HandleVDO}, {kSentenceALR, "ALR", 4, HandleALR},  {kSentenceABK, "ABK", 5, HandleABK},
    {kSentenceACK, "ACK", 0, HandleACK}, {kSentenceTTM, "TTM", 12, HandleTTM}, {kSentenceRSD, "RSD", 13, HandleRSD},
    {kSentenceBRG, "BRG", 1, HandleBRG},         {kSentencePRHO, "$PRHO", 1, HandlePRHO},
    {kSentencePOLOP, "$POLOP", 1, HandlePOLOP},  {kSentencePOBLN, "$POBLN", 1, HandlePOBLN},
    {kSentencePRTNS, "$PRTNS", 1, HandlePRTNS},  {kSentenceDNCN, "$DNCN", 1, HandleDNCN},
    {kSentenceNRX, "NRX", 12, HandleNRX},
    {kSentenceCTS, "CTS", 1, HandleCTS},  {kSentencePADRT, "$PADRT", 1, HandlePADRT},
};
// clang-format on

class HandlerSink : public ISentenceSink {
public:
    explicit HandlerSink(bool handle) : handle_(handle) {}
    int handled = 0;
    int OnSentence(const FramedSentence& sentence) override {
        ++handled;
        return handle_ ? HandleFramedSentence(sentence) : 0;
    }

private:
    bool handle_;
};

}  // namespace

const SentenceHandler* FindSentenceHandler(std::int32_t type) {
    for (const SentenceHandler& h : kHandlers)
        if (h.type == type) return &h;
    return nullptr;
}

int HandleFramedSentence(const FramedSentence& sentence) {
    const SentenceHandler* handler = FindSentenceHandler(sentence.type);
    if (handler == nullptr) return 0;
    const FieldReader fields(sentence);
    if (fields.Count() < handler->minFields) return 0;
    return handler->handle(sentence, fields);
}

int ParseNmeaChannel(int channel, const char* chunk, std::size_t length, bool handleSentences) {
    if (channel < 0 || channel >= kNmeaChannelCount) return 0;
    // Any character on the monitor-control port shows that the monitor is alive.
    if (length > 0 && IsSlotChannel(kSlotMonitorControl, channel)) {
        ReloadSensorCounter(kCounterMonitorPort);
        ClearSensorAlarm(sensoralarm::kMonitorLost);
    }
    HandlerSink sink(handleSentences);
    const int result = FrameNmeaChunk(NmeaChannels[std::size_t(channel)], channel, chunk, length, sink);
    if (sink.handled > 0) PublishOwnShipState();
    return result;
}

void ResetSensorInput() {
    for (NmeaChannel& ch : NmeaChannels) ch.Reset();
    ResetOwnShipState();
    ResetNavigationHandlers();
    ResetReceivedRoute();
    ResetAisRadarHandlers();
    ResetBearingSurveyHandlers();
    ResetNavtexReception();
    ResetAutopilotValues();
}
