/*
 * Runs either one job or one piece of port work at a time on the single thread held in thread_,
 * with state_ going Idle, Running, Finished for jobs and portWork_ marking port work. Each start
 * first frees that thread: port work under way is stopped and joined, and a finished job is
 * joined. The stop_ signal, handed to the port in the constructor, ends the port's waits; StopJob
 * and the destructor raise it and join.
 */
#include "jobs/job_runner.h"

#include <QCoreApplication>
#include <system_error>

namespace lxa {

QString JobNotStartedLine(const std::system_error& error) {
  return QCoreApplication::translate("lxa::JobRunner",
                                     "Fehler: Der Auftrag konnte nicht gestartet werden (%1)")
      .arg(QString::fromLocal8Bit(error.what()));
}

JobRunner::JobRunner(SerialPort& port, JobWindow& window) : port_(port), window_(window) {
  port_.SetStopSignal(&stop_);
}

JobRunner::~JobRunner() {
  StopJob();
  port_.SetStopSignal(nullptr);
}

void JobRunner::InitJobs() {
  state_ = JobState::Idle;
  parameter_ = 1;
}

void JobRunner::SetJob(JobKind kind, Job job) { jobs_[kind] = std::move(job); }

std::jthread JobRunner::Launch(std::function<void(std::stop_token)> run) {
  return std::jthread(std::move(run));
}

void JobRunner::EndPortWork() {
  if (!thread_.joinable()) return;
  // Its waits end at once on the stop; a finished one is only joined.
  if (portWork_.load()) stop_.Raise();
  thread_.join();
  portWork_ = false;
}

void JobRunner::ReapPortWork() {
  // Never joins a running job's thread, only one that has ended or is about to.
  if (state_.load() == JobState::Running || !thread_.joinable()) return;
  thread_.join();
  portWork_ = false;
}

bool JobRunner::StartPortWork(std::function<void(SerialPort&)> work) {
  if (state_.load() == JobState::Running) return false;
  // A finished job's thread is still joinable; EndPortWork joins it without raising the stop, as
  // portWork_ is false.
  if (state_.load() == JobState::Finished) state_ = JobState::Idle;
  EndPortWork();
  // Cleared before the launch, so a stop raised for earlier work does not end this work at its
  // first wait.
  stop_.Clear();
  portWork_ = true;
  try {
    thread_ = Launch([this, work = std::move(work)](std::stop_token) {
      work(port_);
      portWork_ = false;
    });
  } catch (const std::system_error&) {
    portWork_ = false;
    return false;
  }
  return true;
}

bool JobRunner::StartJob(JobKind kind, JobInputs inputs) {
  if (state_.load() == JobState::Finished) {
    if (thread_.joinable()) thread_.join();
    state_ = JobState::Idle;
  }
  if (state_.load() != JobState::Idle) return false;  // a job runs: dropped without a word
  const auto found = jobs_.find(kind);
  if (found == jobs_.end()) return false;
  // An open for the window under way gives way: the job opens the port itself.
  EndPortWork();
  stop_.Clear();
  state_ = JobState::Running;
  try {
    // The job and the parameter are copied into the thread, so a later SetJob or SetParameter does
    // not change a running job.
    thread_ = Launch([this, job = found->second, inputs = std::move(inputs),
                      parameter = parameter_](std::stop_token) {
      RunJob(job, port_, window_, image_, inputs, parameter);
      state_ = JobState::Finished;
      // After StopJob has raised the stop, the callback is skipped.
      if (onFinished_ && !stop_.IsRaised()) onFinished_();
    });
  } catch (const std::system_error& e) {
    state_ = JobState::Idle;
    window_.AddTerminalLine(JobNotStartedLine(e));
    return false;
  }
  return true;
}

void JobRunner::StopJob() {
  if (thread_.joinable()) {
    stop_.Raise();
    thread_.request_stop();
    thread_.join();
  }
  state_ = JobState::Idle;
}

}  // namespace lxa
