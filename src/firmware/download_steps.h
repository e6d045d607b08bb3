#pragma once
// Steps the firmware downloads share: loading and checking the file, throwing pending input away,
// waiting for answers, the monitor's closing lines, and the "Page: " line.
#include <QString>
#include <cstdint>

#include "firmware/hex_file.h"
#include "serial/job_frame.h"
#include "serial/monitor_protocol.h"

namespace lxa {

// "Page: 0x%04x" of an extended linear address.
QString PageText(std::uint16_t value);

// Reads the file of the job's inputs into the job's image, with the lines around it (" geöffnet"
// as a line of its own when asNewLine, else appended with " Bytes gelesen" after it), and checks
// it; source then reads it from the start. Returns the status bits.
StatusWord LoadAndCheck(JobContext& job, bool asNewLine, HexSource& source, HexRecord& scratch);

// Throws away what is waiting on the port.
void Drain(JobContext& job);
// Waits under the job's deadline for wanted answers and returns the status bits of a wait that did
// not get them: an error byte, no answer in time, or a port that closed under the wait.
StatusWord AwaitAnswers(JobContext& job, Wanted wanted);
// After the last record: the monitor's closing lines, up to 20 within 500 ms of the start (each
// line gives another 1.5 s). Silence is no failure here; an error byte among the lines is, and so
// is a port that closes under the wait, since the last records were then never confirmed.
StatusWord DownloadClosingLines(JobContext& job);

}  // namespace lxa
