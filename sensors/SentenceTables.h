#pragma once
// Talker and sentence identification of NMEA 0183 and AIS sentences. Knows only
// header texts, nothing of what a sentence means.
#include <cstdint>

// Sentence types: 0 none; 1..29 from the sentence table; 91..99 proprietary.
enum SentenceType : std::int32_t {
    kSentenceNone = 0,
    kSentenceGGA = 1,
    kSentenceGLL = 2,
    kSentenceVTG = 3,
    kSentenceRMC = 4,
    kSentenceTTM = 5,
    kSentenceHDT = 6,
    kSentenceGNS = 7,
    kSentenceDPT = 8,
    kSentenceDBT = 9,
    kSentenceMTW = 10,
    kSentenceRSD = 11,
    kSentenceOSD = 12,
    kSentenceVHW = 13,
    kSentenceZDA = 14,
    kSentenceMWV = 15,
    kSentenceROT = 16,
    kSentenceWPL = 17,
    kSentenceRTE = 18,
    kSentenceVBW = 19,
    kSentenceALR = 20,
    kSentenceABK = 21,
    kSentenceVDM = 22,
    kSentenceVDO = 23,
    kSentenceDTM = 24,
    kSentenceRSA = 25,
    kSentenceBRG = 26,
    kSentenceTHS = 27,
    kSentenceNRX = 28,
    kSentenceACK = 29,
    kSentencePRHO = 91,
    kSentencePOLOP = 92,
    kSentencePOBLN = 93,
    kSentencePRTNS = 94,
    kSentenceDNCN = 95,
    // Autopilot reports
    kSentenceCTS = 96,    // "$--CTS": course set on the autopilot
    kSentencePADRT = 97,  // "$PADRT": the autopilot's rate of turn
};

// Talker codes: 1..20 from the talker table, 99 unknown.
enum TalkerCode : std::int32_t {
    kTalkerGP = 1,
    kTalkerLC = 2,
    kTalkerEC = 3,
    kTalkerEI = 4,
    kTalkerGL = 5,
    kTalkerGN = 6,
    kTalkerIN = 7,
    kTalkerII = 8,
    kTalkerSN = 9,
    kTalkerAI = 10,
    kTalkerHC = 11,
    kTalkerHE = 12,
    kTalkerHN = 13,
    kTalkerRA = 14,
    kTalkerSD = 15,
    kTalkerVD = 16,
    kTalkerVM = 17,
    kTalkerVW = 18,
    kTalkerWI = 19,
    kTalkerTI = 20,
    kTalkerUnknown = 99,
};

// The talker code of the first three characters of a sentence ("$GP", "!AI", ...);
// the start character is part of the match. kTalkerUnknown when not listed.
std::int32_t IdentifyTalker(const char* firstThree);

// The sentence type of the first six characters ("$GPGGA"): the talker letters are
// ignored, the start character must match ('!' only for VDM and VDO). 0 when not listed.
std::int32_t IdentifySentence(const char* firstSix);

// The three-letter formatter of a sentence type ("GGA"), "" for none or proprietary.
const char* SentenceTypeName(std::int32_t type);
