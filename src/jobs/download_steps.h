#pragma once
// Steps the downloads share: throwing pending input away, waiting for answers, and the monitor's
// closing lines.
#include "jobs/job_frame.h"
#include "jobs/monitor_protocol.h"

namespace lxa {

// The time the monitor's closing lines have after the last record.
constexpr int kClosingLinesMs = 500;

// Throws away what is waiting on the port, and what a network server holds for it.
void Drain(JobContext& job);
// Waits under the job's deadline for wanted answers and returns the status bits of a wait that did
// not get them: an error byte, no answer in time, or a port that closed under the wait.
StatusWord AwaitAnswers(JobContext& job, Wanted wanted);
// The same, keeping the first line that came (see AnswerLine) in firstLine.
StatusWord AwaitAnswers(JobContext& job, Wanted wanted, QString& firstLine);
// The first line of a monitor's answer as received: up to its line end, control characters left
// out, at most kMostAnswerLine characters.
constexpr int kMostAnswerLine = 160;
QString AnswerLine(const QByteArray& text);
// After the last record: the monitor's closing lines, up to 20 within 500 ms of the start (each
// line gives another 1.5 s). Silence is no failure here; an error byte among the lines is, and so
// is a port that closes under the wait, since the last records were then never confirmed.
StatusWord DownloadClosingLines(JobContext& job);

}  // namespace lxa
