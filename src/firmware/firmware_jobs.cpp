#include "firmware/firmware_jobs.h"

namespace lxa {

void RegisterFirmwareJobs(JobRunner& runner) {
  runner.SetJob(JobKind::ApplicationDownload, ApplicationDownloadJob());
  runner.SetJob(JobKind::LegacyDownload, LegacyDownloadJob());
  runner.SetJob(JobKind::BootloaderDownload, BootloaderDownloadJob());
}

}  // namespace lxa
