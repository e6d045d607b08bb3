#include "jobs/download_steps.h"

#include "serial/text_codec.h"

namespace lxa {

void Drain(JobContext& job) { DropPendingInput(job.port); }

namespace {
// Keeps the name of an error byte that ended a wait for the job's end.
StatusWord Failure(JobContext& job, const Answers& answers) {
  if (answers.end == ReceiveEnd::ErrorByte && job.errorByte.isEmpty()) {
    const char* name = ErrorByteName(answers.errorByte);
    job.errorByte = name ? QString::fromLatin1(name)
                         : QStringLiteral("0x%1").arg(answers.errorByte, 2, 16, QLatin1Char('0'));
  }
  return WaitFailure(answers.end);
}
}  // namespace

StatusWord AwaitAnswers(JobContext& job, Wanted wanted) {
  return Failure(job, ReceiveAnswers(job.port, job.deadline, job.host, wanted));
}

StatusWord AwaitAnswers(JobContext& job, Wanted wanted, QString& firstLine) {
  const Answers answers = ReceiveAnswers(job.port, job.deadline, job.host, wanted);
  firstLine = AnswerLine(answers.text);
  return Failure(job, answers);
}

QString AnswerLine(const QByteArray& text) {
  const qsizetype end = text.indexOf('\n');
  QString line;
  for (const QChar c : MonitorText(end < 0 ? text : text.left(end))) {
    if (c.unicode() >= 0x20 && c.unicode() != 0x7F) line += c;
    if (line.size() >= kMostAnswerLine) break;
  }
  return line.trimmed();
}

StatusWord DownloadClosingLines(JobContext& job) {
  job.host.EnterPhase(Phase::Closing);
  job.deadline.Arm(kClosingLinesMs);
  const Answers closing = ReceiveAnswers(job.port, job.deadline, job.host, LineEnds(20));
  // The closing lines are optional: a deadline that passes under them is no failure.
  return closing.end == ReceiveEnd::DeadlinePassed ? 0 : Failure(job, closing);
}

}  // namespace lxa
