#include "sensors/NmeaChecksum.h"

#include <cstdio>

int AppendNmeaChecksum(std::string& sentence) {
    if (sentence.empty() || (sentence[0] != '$' && sentence[0] != '!')) return static_cast<int>(sentence.size());
    unsigned char sum = 0;
    for (std::size_t i = 1; i < sentence.size(); ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char tail[6];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    sentence += tail;
    return static_cast<int>(sentence.size());
}

std::string WithNmeaChecksum(std::string sentence) {
    AppendNmeaChecksum(sentence);
    return sentence;
}
