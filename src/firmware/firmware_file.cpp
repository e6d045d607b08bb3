/*
 * Loads and checks the firmware file for a download, with the terminal lines passed through
 * translation, and formats the page line.
 */
#include "firmware/firmware_file.h"

#include <QCoreApplication>

namespace lxa {

QString PageText(std::uint16_t value, bool skipped) {
  // The address is formatted before translation, so the translated texts hold only %1; 0x4a gives
  // 004a.
  const QString address = QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
  return skipped
             ? QCoreApplication::translate("lxa::FirmwareFile", "Page: 0x%1 (Skipped)").arg(address)
             : QCoreApplication::translate("lxa::FirmwareFile", "Page: 0x%1").arg(address);
}

StatusWord LoadAndCheck(JobContext& job, bool asNewLine, HexSource& source, HexRecord& scratch) {
  JobHost& host = job.host;
  const QString& path = job.inputs.path;
  host.EnterPhase(Phase::CheckFile);
  if (!job.inputs.imageLoaded && !LoadFirmwareFile(path, job.image, &host))
    return status::kFileNotOpened;
  source = SourceOf(job.image);
  if (asNewLine) {
    // AddTerminalLine gets the line without a line end, while the append branch adds CR LF itself.
    host.AddTerminalLine(QCoreApplication::translate("lxa::FirmwareFile", "%1 geöffnet").arg(path));
    host.RepaintTerminal();
  } else {
    host.AppendTerminal(QCoreApplication::translate("lxa::FirmwareFile", "%1 geöffnet").arg(path) +
                        QStringLiteral("\r\n"));
    host.RepaintTerminal();
    host.AppendTerminal(
        QCoreApplication::translate("lxa::FirmwareFile", "%1 Bytes gelesen").arg(source.end) +
        QStringLiteral("\r\n"));
  }
  // A failed check reports the single bit kFileCheckFailed rather than the error count;
  // CheckHexFile has rewound source either way.
  if (CheckHexFile(source, scratch, host) != 0) return status::kFileCheckFailed;
  return 0;
}

}  // namespace lxa
