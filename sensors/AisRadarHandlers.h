#pragma once
// Handlers of the AIS transponder's sentences (VDM, VDO, ALR, ABK), the alarm
// interface's acknowledgement (ACK) and the radar's sentences (TTM targets, RSD cursor
// and display), run by the parser's table, and the assembly of multi-fragment AIS
// payloads. The handlers touch no window: what a window shows goes out through
// AisRadarLinks. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "sensors/NmeaFields.h"

int HandleVDM(const FramedSentence& s, const FieldReader& f);
int HandleVDO(const FramedSentence& s, const FieldReader& f);
int HandleALR(const FramedSentence& s, const FieldReader& f);
int HandleABK(const FramedSentence& s, const FieldReader& f);
int HandleACK(const FramedSentence& s, const FieldReader& f);
int HandleTTM(const FramedSentence& s, const FieldReader& f);
int HandleRSD(const FramedSentence& s, const FieldReader& f);

// Assembly of AIS payloads from their fragments. The fragments of one message are put
// together by input channel, sentence (VDM or VDO), sequential message identifier and
// radio channel, so that two interleaved multi-part messages do not mix. A fragment out
// of order drops its message; a message that would pass 199 characters is dropped whole.
struct AisFragment {
    int inputChannel = 0;
    int source = 0;  // kAisFromVdm or kAisFromVdo
    int count = 0;   // fragments of the message, 1..9
    int number = 0;  // this fragment, 1..count
    int sequenceId = 0;
    char radioChannel = 0;
    const char* payload = nullptr;
    int payloadLength = 0;
    int fillBits = 0;
};
// Adds one fragment; true when it completed a message, which is then in AisPayloadBuffer
// with AisPayloadBitCount set (the fill bits of the last fragment removed).
bool AssembleAisFragment(const AisFragment& fragment);
// Messages dropped because they would have passed 199 characters.
extern std::uint64_t AisOverlongPayloads;
// Fragments dropped because their message's earlier fragments were missing.
extern std::uint64_t AisOrphanFragments;

// What the handlers hand to windows and the main window. Unset hooks are skipped.
struct AisRadarLinks {
    // An alarm of the transponder (ALR, active and unacknowledged) while none is pending:
    // the target window shows slot 2000 with the alarm text for the operator to confirm.
    std::function<void(int alarmNumber, const std::string& text)> transponderAlarm;
    // A message sent to this MMSI was not acknowledged (ABK type above 0).
    std::function<void(std::int32_t mmsi)> addressedMessageFailed;
    // The entry of the chart orientation box (4: the chart follows radar 2).
    std::function<int()> chartOrientationEntry;
    // The radar's range scale or display rotation changed (RSD).
    std::function<void()> radarDisplayChanged;
};
extern AisRadarLinks AisRadarHooks;

// The transponder alarm waiting for the operator's confirmation, -1 none.
extern int PendingTransponderAlarm;
// The radar display as last reported by RSD.
extern float RadarRangeScale;
extern char RadarDisplayRotation;  // 'H' head-up, 'C' course-up, 'N' north-up
extern float RadarCursorRangeNm;
extern float CourseUpReference;  // the course the chart is turned by in course-up

// Forgets fragments in assembly and the radar display memory (start-up, tests).
void ResetAisRadarHandlers();
