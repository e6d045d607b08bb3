#pragma once
// One background job at a time for the window: the firmware procedures, sending the terminal,
// sending a file. Each job runs on a thread of its own inside the job frame (job_frame.h); it
// talks to the window only through the JobWindow and to the monitor only through the port.
#include <atomic>
#include <functional>
#include <map>
#include <system_error>
#include <thread>

#include "jobs/file_image.h"
#include "jobs/job_frame.h"
#include "jobs/job_host.h"
#include "serial/serial_port.h"

namespace lxa {

// The line that says a job's thread could not be started, with the system's reason.
QString JobNotStartedLine(const std::system_error& error);

enum class JobState : int { Idle = 0, Running = 1, Finished = 2 };

class JobRunner {
 public:
  JobRunner(SerialPort& port, JobWindow& window);
  virtual ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // State Idle, parameter 1, no thread.
  void InitJobs();
  void SetJob(JobKind kind, Job job);
  // The parameter word the buttons of Send Terminal and Send File set before asking for a start.
  void SetParameter(int value) { parameter_ = value; }
  int Parameter() const { return parameter_; }

  // Starts the job of that kind with inputs (taken by the caller on the window's thread) unless
  // one is running (then the request is dropped). A thread that cannot be created is reported in
  // the terminal; the runner stays Idle. True when started.
  bool StartJob(JobKind kind, JobInputs inputs);
  // Asks a running job to stop, waits for it to end (it ends at its next wait) and releases it.
  // The same for work on the port that is under way.
  void StopJob();
  bool IsJobRunning() const { return state_.load() == JobState::Running; }

  // Runs work on the port on the runner's thread, outside any job: the window's opens and
  // reconnects, so that the window's thread never waits on a device. work tells its outcome itself
  // (from that thread). Work still under way is stopped first (its waits end at once); while a
  // job runs nothing is started and the result is false. A job started meanwhile stops the work.
  bool StartPortWork(std::function<void(SerialPort&)> work);
  bool IsPortWorkRunning() const { return portWork_.load(); }
  // Joins the thread of port work that has handed its outcome over (its last act), so that no
  // ended thread is left behind; nothing while a job runs.
  void ReapPortWork();
  JobState State() const { return state_.load(); }
  // Called on the job's thread once it has finished (state Finished).
  void SetFinishedCallback(std::function<void()> callback) { onFinished_ = std::move(callback); }

 protected:
  // Creates the job's thread; tests replace it to see a refused thread.
  virtual std::jthread Launch(std::function<void(std::stop_token)> run);

 private:
  // Ends the port work under way (stopped) or already done, so that the thread is free.
  void EndPortWork();

  SerialPort& port_;
  JobWindow& window_;
  std::map<JobKind, Job> jobs_;
  // The jobs' file image: one job at a time uses it.
  FileImage image_;
  std::jthread thread_;
  StopSignal stop_;
  std::atomic<JobState> state_{JobState::Idle};
  std::atomic<bool> portWork_{false};
  int parameter_ = 1;
  std::function<void()> onFinished_;
};

}  // namespace lxa
