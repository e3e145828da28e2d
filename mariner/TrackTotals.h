#pragma once
// The tracks window's totals line: the tracks drawn at the last filtered drawing and their
// length, in the language in use.
#include <QString>

QString TrackTotalsText(int tracks, double lengthNm);
