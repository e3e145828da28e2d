#pragma once
// Finishing a sentence for sending: "*hh" and CR LF, hh the exclusive-or of every
// character after the start character ('$' or '!'), two upper-case hexadecimal digits.
#include <string>

// Appends the checksum and line end to `sentence` and returns its new length (old + 5).
// A sentence that does not start with '$' or '!' is left as it is (its length returned).
int AppendNmeaChecksum(std::string& sentence);
// The same, returning the finished sentence.
std::string WithNmeaChecksum(std::string sentence);
