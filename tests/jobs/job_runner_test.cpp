// The job runner and its frame, with a trivial job against a pseudo-terminal and the emulator.
#include "jobs/job_runner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <future>
#include <stdexcept>
#include <system_error>

#include "jobs/monitor_protocol.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;

// The trivial job, inside the frame: one command line, one answer line.
JobOutcome AskVersion(JobContext& job) {
  StatusWord word = job.portBits | status::kNoSuccessLine;
  DropPendingInput(job.port);
  if (!SendLine(job.port, QStringLiteral("Version?"))) word |= status::kWriteIncomplete;
  job.deadline.Arm(1500);
  return word | WaitFailure(ReceiveAnswers(job.port, job.deadline, job.host, LineEnds(1)).end);
}

bool WaitFinished(JobRunner& runner, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (runner.IsJobRunning() && clock.elapsed() < timeoutMs) QThread::msleep(5);
  return !runner.IsJobRunning();
}

TEST(JobRunner, RunsTheFrameAgainstTheEmulator) {
  test::EmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  SerialPort port;
  MemoryHost host;
  JobRunner runner(port, host);
  runner.InitJobs();
  runner.SetJob(JobKind::ApplicationDownload, AskVersion);
  ASSERT_TRUE(runner.StartJob(JobKind::ApplicationDownload,
                              {emulator.link(), LineSettingsFor(1), QString()}));
  ASSERT_TRUE(WaitFinished(runner));
  EXPECT_EQ(runner.State(), JobState::Finished);
  EXPECT_EQ(host.TerminalText(), QStringLiteral("Version=0\n"));
  EXPECT_EQ(host.PollHistory(), (std::vector<bool>{false, true}));
  // The emulator saw the line settings of entry 1 (a pseudo-terminal keeps no parity).
  EXPECT_TRUE(emulator.WaitForLog(QStringLiteral("line: 460800 8")));
  EXPECT_TRUE(emulator.Log().contains(QStringLiteral("rx: Version?\\r\\n")));
  runner.StopJob();
}

TEST(JobRunner, OneJobAtATimeAndTheParameterIsTakenAtTheStart) {
  SerialPort port;
  MemoryHost host;
  JobRunner runner(port, host);
  runner.InitJobs();
  EXPECT_EQ(runner.Parameter(), 1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> runs{0};
  std::atomic<int> seen{-1};
  runner.SetJob(JobKind::SendFile, [&](JobContext& job) {
    ++runs;
    released.wait();
    seen = job.parameter;
    return JobOutcome(status::kNoSuccessLine);
  });
  runner.SetParameter(3);
  ASSERT_TRUE(runner.StartJob(JobKind::SendFile, {}));
  runner.SetParameter(5);  // a second button: the word changes, the request is dropped
  EXPECT_FALSE(runner.StartJob(JobKind::SendFile, {}));
  EXPECT_TRUE(runner.IsJobRunning());
  release.set_value();
  ASSERT_TRUE(WaitFinished(runner));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seen, 3);
  // After a finished job the next request starts at once.
  EXPECT_TRUE(runner.StartJob(JobKind::SendFile, {}));
  ASSERT_TRUE(WaitFinished(runner));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(seen, 5);
}

TEST(JobRunner, StopEndsAWaitingJobWithoutAReport) {
  test::PtyPair pty;  // a monitor that never answers
  SerialPort port;
  MemoryHost host;
  JobRunner runner(port, host);
  runner.SetJob(JobKind::ApplicationDownload, AskVersion);
  ASSERT_TRUE(
      runner.StartJob(JobKind::ApplicationDownload, {pty.path(), LineSettingsFor(-1), QString()}));
  ASSERT_EQ(pty.Read(10), QByteArray("Version?\r\n"));
  QElapsedTimer clock;
  clock.start();
  runner.StopJob();
  EXPECT_LT(clock.elapsed(), 1000) << "the job ends at its wait, not at its deadline";
  EXPECT_EQ(runner.State(), JobState::Idle);
}

class RefusingRunner : public JobRunner {
 public:
  using JobRunner::JobRunner;

 protected:
  std::jthread Launch(std::function<void(std::stop_token)>) override {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
};

TEST(JobRunner, ARefusedThreadIsReportedAndTheRunnerStaysIdle) {
  SerialPort port;
  MemoryHost host;
  RefusingRunner runner(port, host);
  runner.SetJob(JobKind::SendTerminal, [](JobContext&) { return JobOutcome(); });
  EXPECT_FALSE(runner.StartJob(JobKind::SendTerminal, {}));
  EXPECT_EQ(runner.State(), JobState::Idle);
  EXPECT_TRUE(host.TerminalText().startsWith(
      QStringLiteral("Fehler: Der Auftrag konnte nicht gestartet werden")));
}

// The frame around a job's work, run on this thread: what every job gets before and after it.
TEST(JobFrame, WrapsEveryJobAndEndsItWhateverItsWorkDid) {
  test::PtyPair pty;
  SerialPort port;
  FileImage image;
  const JobInputs inputs{pty.path(), LineSettingsFor(1), QString()};

  {  // Its own settings while it runs, the window's again after it; terminal emptied, bytes, caret.
    MemoryHost host;
    host.SetTerminalText(QStringLiteral("old\r\n"));
    Job job([](JobContext& context) {
      EXPECT_EQ(context.port.AppliedSettings(), LineSettingsFor(2));
      EXPECT_EQ(context.portBits, 0);
      JobOutcome outcome(0);
      outcome.bytesSent = 12;
      return outcome;
    });
    job.settings = LineSettingsFor(2);
    job.clearsTerminal = true;
    job.successLine = false;
    job.caretToEnd = true;
    EXPECT_EQ(RunJob(job, port, host, image, inputs), 0);
    EXPECT_EQ(host.TerminalText(), QStringLiteral("12 Bytes übertragen\r\n"));
    EXPECT_TRUE(host.CaretAtEnd());
    EXPECT_EQ(host.PollHistory(), (std::vector<bool>{false, true}));
    EXPECT_EQ(port.AppliedSettings(), LineSettingsFor(1));
  }
  {  // Nothing to do: nothing reported, the caret stays, the poll goes on again.
    MemoryHost host;
    host.SetTerminalText(QStringLiteral("old\r\n"));
    Job job([](JobContext&) { return JobOutcome::Nothing(); });
    job.caretToEnd = true;
    RunJob(job, port, host, image, inputs);
    EXPECT_EQ(host.TerminalText(), QStringLiteral("old\r\n"));
    EXPECT_FALSE(host.CaretAtEnd());
    EXPECT_EQ(host.PollHistory(), (std::vector<bool>{false, true}));
  }
  {  // Work that throws still ends with the poll on.
    MemoryHost host;
    EXPECT_THROW(RunJob(Job([](JobContext&) -> JobOutcome { throw std::runtime_error("work"); }),
                        port, host, image, inputs),
                 std::runtime_error);
    EXPECT_EQ(host.PollHistory(), (std::vector<bool>{false, true}));
  }
  {  // A port that does not open: the job sees why, and reports it.
    MemoryHost host;
    SerialPort missing;
    const JobInputs nowhere{QStringLiteral("/dev/does-not-exist"), LineSettingsFor(0), QString()};
    EXPECT_EQ(RunJob(Job([](JobContext& context) { return JobOutcome(context.portBits); }), missing,
                     host, image, nowhere),
              status::kPortNotOpened | status::kSettingsNotSet);
    EXPECT_EQ(host.TerminalText(), StatusText(status::kPortNotOpened | status::kSettingsNotSet));
  }
}

TEST(JobProgress, SetsOnlyChangedPercentages) {
  MemoryHost host;
  Progress progress(host);
  progress.Start();
  for (long long done : {10, 20, 150, 990, 1000}) progress.Update(done, 1000);
  EXPECT_EQ(host.ProgressHistory(), (std::vector<int>{0, 1, 2, 15, 99, 100}));
}

}  // namespace
}  // namespace lxa
