#pragma once
// "Update (Realterm)": the download through the monitor's older, line-oriented loader. After
// "LoadFW?" every record goes out as a HEX text line, paced by the monitor's XOFF/XON.
#include "serial/job_frame.h"

namespace lxa {

// The job's work.
JobOutcome LegacyDownload(JobContext& job);
// The job as the runner starts it.
Job LegacyDownloadJob();

}  // namespace lxa
