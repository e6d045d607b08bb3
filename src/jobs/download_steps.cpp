#include "jobs/download_steps.h"

namespace lxa {

void Drain(JobContext& job) { DropPendingInput(job.port); }

StatusWord AwaitAnswers(JobContext& job, Wanted wanted) {
  return WaitFailure(ReceiveAnswers(job.port, job.deadline, job.host, wanted).end);
}

StatusWord DownloadClosingLines(JobContext& job) {
  job.deadline.Arm(500);
  const Answers closing = ReceiveAnswers(job.port, job.deadline, job.host, LineEnds(20));
  // The closing lines are optional: a deadline that passes under them is no failure.
  return closing.end == ReceiveEnd::DeadlinePassed ? 0 : WaitFailure(closing.end);
}

}  // namespace lxa
