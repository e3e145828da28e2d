#pragma once
// Writing to the opened COM ports from the GUI thread and the output thread: each write
// holds the port's lock; failed writes are counted per port, and five in a row flag a
// warning that the GUI thread raises (and a good write clears) once a second.
#include <cstddef>
#include <string>

// The warning raised for a port whose writes keep failing ("Output port"); 550 is the
// alarm list's own warning.
constexpr int kPortWriteWarning = 551;
constexpr int kPortWriteFailuresForWarning = 5;

// Writes to COM index+1 (index 0..11) under the port's lock. False when the port is not
// opened or not every byte was written (counted as a failure).
bool WriteComPort(int index, const char* data, std::size_t length);
inline bool WriteComPort(int index, const std::string& text) { return WriteComPort(index, text.data(), text.size()); }

// Failed writes in a row of a port (0..11); 0 after a good write.
int PortWriteFailuresInRow(int index);
// GUI thread, once a second: raises the warning naming the first port whose writes failed
// five times in a row, clears it when no port is failing any more.
void SupervisePortWrites();
// Forgets the counts (the ports were closed).
void ResetPortWriteCounts();
