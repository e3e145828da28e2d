#pragma once
// Handlers of the navigation sentences, run by the parser's table. Each reads the
// fields, checks the source and the values, writes OwnShipState and reloads the alive
// counters of its source. A sentence that fails its checks changes nothing.
#include "sensors/NmeaFields.h"

int HandleGGA(const FramedSentence& s, const FieldReader& f);
int HandleGNS(const FramedSentence& s, const FieldReader& f);
int HandleGLL(const FramedSentence& s, const FieldReader& f);
int HandleRMC(const FramedSentence& s, const FieldReader& f);
int HandleVTG(const FramedSentence& s, const FieldReader& f);
int HandleHDT(const FramedSentence& s, const FieldReader& f);
int HandleTHS(const FramedSentence& s, const FieldReader& f);
int HandleOSD(const FramedSentence& s, const FieldReader& f);
int HandleVHW(const FramedSentence& s, const FieldReader& f);
int HandleVBW(const FramedSentence& s, const FieldReader& f);
int HandleROT(const FramedSentence& s, const FieldReader& f);
int HandleRSA(const FramedSentence& s, const FieldReader& f);
int HandleDPT(const FramedSentence& s, const FieldReader& f);
int HandleDBT(const FramedSentence& s, const FieldReader& f);
int HandleMTW(const FramedSentence& s, const FieldReader& f);
int HandleMWV(const FramedSentence& s, const FieldReader& f);
int HandleZDA(const FramedSentence& s, const FieldReader& f);
int HandleDTM(const FramedSentence& s, const FieldReader& f);
int HandleWPL(const FramedSentence& s, const FieldReader& f);
int HandleRTE(const FramedSentence& s, const FieldReader& f);

// Handler state kept between sentences (wrong-datum latches, VBW transverse latch).
void ResetNavigationHandlers();
