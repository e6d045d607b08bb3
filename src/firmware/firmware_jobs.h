#pragma once
// The three firmware download procedures, as the window's jobs. Each one runs inside the job
// frame, reports through the JobHost and hands its status word back to the frame.
#include "firmware/application_download.h"
#include "firmware/isp_download.h"
#include "firmware/legacy_download.h"
#include "jobs/job_runner.h"

namespace lxa {

// Registers the three procedures with the runner.
void RegisterFirmwareJobs(JobRunner& runner);

// The checks a download makes of its file before the monitor hears anything, made without a port
// on the file as image holds it (read by the caller): its HEX syntax, then the layout the procedure
// needs (the legacy loader's record length, the boot loader's flash and vectors). messages gets
// the lines the job would write. Returns the status bits; 0 when the file may be sent.
StatusWord VetDownloadFile(JobKind kind, const QString& path, FileImage& image, JobHost& messages);

}  // namespace lxa
