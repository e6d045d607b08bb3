/*
 * Steps the downloads share, each a thin wrapper that passes the job's port, deadline and host to
 * ReceiveAnswers or to the file loader and turns the result into status bits.
 */
#include "firmware/download_steps.h"

namespace lxa {

QString PageText(std::uint16_t value) {
  // Four lowercase hex digits, zero-padded: 0x12 gives Page: 0x0012.
  return QStringLiteral("Page: 0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

void Drain(JobContext& job) {
  int lines = 0;
  ReceiveAnswers(job.port, job.deadline, job.host, ReceiveMode::Drain, lines, 0);
}

StatusWord AwaitAnswers(JobContext& job, ReceiveMode mode, int wanted) {
  int lines = 0;
  ReceiveEnd end = ReceiveEnd::Answered;
  ReceiveAnswers(job.port, job.deadline, job.host, mode, lines, wanted, &end);
  return WaitFailure(end);
}

StatusWord ClosingLines(JobContext& job) {
  job.host.EnterPhase(Phase::Closing);
  job.deadline.Arm(500);
  int lines = 0;
  ReceiveEnd end = ReceiveEnd::Answered;
  ReceiveAnswers(job.port, job.deadline, job.host, ReceiveMode::CountLineEnds, lines, 20, &end);
  // Running out the deadline is the normal end here, so it maps to 0; every other end goes through
  // WaitFailure.
  return end == ReceiveEnd::DeadlinePassed ? 0 : WaitFailure(end);
}

StatusWord LoadAndCheck(JobContext& job, bool asNewLine, HexSource& source, HexRecord& scratch) {
  JobHost& host = job.host;
  const QString& path = job.inputs.path;
  host.EnterPhase(Phase::CheckFile);
  // An image the caller has already loaded is not read again.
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
