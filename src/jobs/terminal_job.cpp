/*
 * Sends the terminal's lines to the monitor one by one, each followed by its answer. Every line is
 * checked before anything is sent: a character outside Windows-1252, then a line over the command
 * limit, then an unopened port. Each of these sends nothing. Otherwise stale input is read away,
 * then each line waits up to 1000 ms for one line end, stopping at the first failure or stop
 * request.
 */
#include "jobs/terminal_job.h"

#include <QCoreApplication>
#include <QStringList>

#include "jobs/monitor_protocol.h"
#include "serial/text_codec.h"
#include "terminal/terminal.h"

namespace lxa {

JobOutcome SendTerminal(JobContext& job) {
  JobHost& host = job.host;
  // A nonzero parameter word gives no lines, so the job does nothing.
  const QStringList lines = job.parameter == 0 ? TerminalLines(host.TerminalText()) : QStringList();
  if (lines.isEmpty()) return JobOutcome::Nothing();
  StatusWord error = 0;
  int lacking = -1;
  qsizetype at = -1;
  // Stops at the first such line; `at` keeps the offending character's position in it.
  for (int i = 0; i < lines.size() && lacking < 0; ++i) {
    if ((at = FirstOutsideWindows1252(lines[i])) >= 0) lacking = i;
  }
  if (lacking >= 0) {
    // Lines are numbered from 1 here, since 0 means the typed command.
    host.AddTerminalLine(NotInWindows1252Line(CharacterAt(lines[lacking], at), lacking + 1));
  } else if (const int bad = FirstLineOverCommandLimit(lines); bad >= 0) {
    host.AddTerminalLine(LineOverCommandLimitMessage(bad, lines[bad]));
  } else if (job.portBits & status::kPortNotOpened) {
    error = job.portBits;  // nothing goes to a port that is not open
  } else {
    host.SetProgressRange(0, static_cast<int>(lines.size()) - 1);
    host.SetProgress(0);
    // A 2 ms deadline gathers what is already waiting and discards it, so old bytes are not taken
    // for the first line's answer.
    job.deadline.Arm(2);
    QByteArray dropped;
    ReadAvailable(job.port, job.deadline, dropped);
    for (const QString& line : lines) {
      if (error || job.Stopped()) break;
      if (!SendLine(job.port, line)) error = status::kWriteIncomplete;
      // The line is echoed with a space; ReceiveAnswers then appends the monitor's answer behind
      // it.
      host.AppendTerminal(line + QLatin1Char(' '));
      if (error) break;
      job.deadline.Arm(1000);
      const Answers answer = ReceiveAnswers(job.port, job.deadline, host, LineEnds(1));
      // A line needs its answer; an error byte behind the answer is named as such.
      if (answer.lines == 0) {
        error = status::kTimeout;
      } else if (answer.end == ReceiveEnd::ErrorByte) {
        error = status::kErrorByte;
      }
      host.RepaintTerminal();
    }
  }
  // Zero when every line got its answer.
  return error;
}

Job SendTerminalJob() {
  Job job(SendTerminal);
  job.successLine = false;
  job.caretToEnd = true;
  job.reportJoinsLastLine = true;
  return job;
}

QString NotInWindows1252Line(const QString& character, int line) {
  if (line > 0) {
    return QCoreApplication::translate(
               "lxa::TerminalJob",
               "Zeile %1: Zeichen „%2“ gibt es in Windows-1252 nicht – nichts gesendet")
        .arg(QString::number(line), character);
  }
  return QCoreApplication::translate("lxa::TerminalJob",
                                     "Zeichen „%1“ gibt es in Windows-1252 nicht – nichts gesendet")
      .arg(character);
}

}  // namespace lxa
