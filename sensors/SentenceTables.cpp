#include "sensors/SentenceTables.h"

#include <cstring>

namespace {

// Entries are kept as packed integers of their characters so that a lookup is a few
// integer compares per entry: identification runs for every received sentence.
constexpr char kTalkers[] = "$GP$LC$EC$EI$GL$GN$IN$II$SN!AI$HC$HE$HN$RA$SD$VD$VM$VW$WI$TI";
constexpr char kSentences[] =
    "$??GGA$??GLL$??VTG$??RMC$??TTM$??HDT$??GNS$??DPT$??DBT$??MTW$??RSD$??OSD$??VHW$??ZDA$??MWV"
    "$??ROT$??WPL$??RTE$??VBW$??ALR$??ABK!??VDM!??VDO$??DTM$??RSA$??BRG$??THS$??NRX$??ACK";
constexpr int kTalkerCount = 20;
constexpr int kSentenceCount = 29;

constexpr std::uint32_t Pack3(const char* s) {
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16;
}
// Start character and formatter (the talker letters are not part of the key).
constexpr std::uint32_t PackSentence(const char* s) {
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[3])) << 8 |
           std::uint32_t(std::uint8_t(s[4])) << 16 | std::uint32_t(std::uint8_t(s[5])) << 24;
}

struct Keys {
    std::uint32_t talkers[kTalkerCount];
    std::uint32_t sentences[kSentenceCount];
    constexpr Keys() : talkers{}, sentences{} {
        for (int i = 0; i < kTalkerCount; ++i) talkers[i] = Pack3(kTalkers + 3 * i);
        for (int i = 0; i < kSentenceCount; ++i) sentences[i] = PackSentence(kSentences + 6 * i);
    }
};
constexpr Keys kKeys;

}  // namespace

std::int32_t IdentifyTalker(const char* firstThree) {
    const std::uint32_t key = Pack3(firstThree);
    for (int i = 0; i < kTalkerCount; ++i)
        if (kKeys.talkers[i] == key) return i + 1;
    return kTalkerUnknown;
}

std::int32_t IdentifySentence(const char* firstSix) {
    const std::uint32_t key = PackSentence(firstSix);
    for (int i = 0; i < kSentenceCount; ++i)
        if (kKeys.sentences[i] == key) return i + 1;
    return kSentenceNone;
}

const char* SentenceTypeName(std::int32_t type) {
    static char names[kSentenceCount][4];
    static const bool filled = [] {
        for (int i = 0; i < kSentenceCount; ++i) {
            std::memcpy(names[i], kSentences + 6 * i + 3, 3);
            names[i][3] = '\0';
        }
        return true;
    }();
    (void)filled;
    if (type < 1 || type > kSentenceCount) return "";
    return names[type - 1];
}
