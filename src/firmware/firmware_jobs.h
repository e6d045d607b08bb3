#pragma once
// The three firmware download procedures, as the window's jobs. Each one runs inside the job
// frame, reports through the JobHost and hands its status word back to the frame.
#include "firmware/application_download.h"
#include "firmware/isp_download.h"
#include "firmware/legacy_download.h"
#include "serial/job_runner.h"

namespace lxa {

// Registers the three procedures with the runner.
void RegisterFirmwareJobs(JobRunner& runner);

}  // namespace lxa
