/*
 * Registers the three download jobs with the runner, and runs the file checks each download makes
 * without opening a port.
 */
#include "firmware/firmware_jobs.h"

#include "firmware/firmware_file.h"
#include "firmware/isp_blocks.h"

namespace lxa {

void RegisterFirmwareJobs(JobRunner& runner) {
  runner.SetJob(JobKind::ApplicationDownload, ApplicationDownloadJob());
  runner.SetJob(JobKind::LegacyDownload, LegacyDownloadJob());
  runner.SetJob(JobKind::BootloaderDownload, BootloaderDownloadJob());
}

StatusWord VetDownloadFile(JobKind kind, const QString& path, FileImage& image, JobHost& messages) {
  SerialPort closed;  // the checks never reach the port
  JobContext job(closed, messages, image, {QString(), LineSettingsFor(-1), path, true}, 0);
  HexSource source;
  HexRecord scratch;
  // asNewLine is false only for the application download, as in ApplicationDownload itself.
  StatusWord word = LoadAndCheck(job, kind != JobKind::ApplicationDownload, source, scratch);
  if (word != 0) return word;
  if (kind == JobKind::LegacyDownload) return CheckLegacyRecords(source, scratch, messages);
  if (kind == JobKind::BootloaderDownload) {
    IspImage flash;
    // If Gather fails, the vector table is not checked; bits that Gather put into word are kept
    // alongside kFileCheckFailed.
    if (!flash.Gather(source, messages, word) || !CheckVectorTable(flash, messages))
      word |= status::kFileCheckFailed;
  }
  return word;
}

}  // namespace lxa
