#include "firmware/firmware_file.h"

namespace lxa {

QString PageText(std::uint16_t value) {
  return QStringLiteral("Page: 0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

StatusWord LoadAndCheck(JobContext& job, bool asNewLine, HexSource& source, HexRecord& scratch) {
  JobHost& host = job.host;
  const QString& path = job.inputs.path;
  host.EnterPhase(Phase::CheckFile);
  if (!job.inputs.imageLoaded && !LoadFirmwareFile(path, job.image, &host))
    return status::kFileNotOpened;
  source = SourceOf(job.image);
  if (asNewLine) {
    host.AddTerminalLine(path + QStringLiteral(" geöffnet"));
    host.RepaintTerminal();
  } else {
    host.AppendTerminal(path + QStringLiteral(" geöffnet\r\n"));
    host.RepaintTerminal();
    host.AppendTerminal(QStringLiteral("%1 Bytes gelesen\r\n").arg(source.end));
  }
  if (CheckHexFile(source, scratch, host) != 0) return status::kFileCheckFailed;
  return 0;
}

}  // namespace lxa
