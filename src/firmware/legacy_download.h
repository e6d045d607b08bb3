#pragma once
// "Update (Realterm)": the download through the monitor's older, line-oriented loader. After
// "LoadFW?" every record goes out as a HEX text line, paced by the monitor's XOFF/XON.
#include "firmware/hex_file.h"
#include "jobs/job_frame.h"

namespace lxa {

// A HEX text line carries at most this many data bytes (WriteHexLine takes 64 bytes a line).
constexpr int kMaxLegacyData = 59;
// Refuses a checked file with a record the text line cannot carry: a German line in terminal and
// 0x0100. Leaves source rewound.
StatusWord CheckLegacyRecords(HexSource& source, HexRecord& scratch, TerminalSink& terminal);

// The job's work.
JobOutcome LegacyDownload(JobContext& job);
// The job as the runner starts it.
Job LegacyDownloadJob();

}  // namespace lxa
