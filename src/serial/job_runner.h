#pragma once
// One background job at a time: the firmware procedures, sending the terminal, sending a file.
// A job talks to the window only through JobHost and to the monitor only through the port.
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "serial/job_host.h"
#include "serial/monitor_protocol.h"
#include "serial/port_field.h"
#include "serial/serial_port.h"
#include "serial/status.h"

namespace lxa {

enum class JobState : int { Idle = 0, Running = 1, Finished = 2 };

// The job kinds the window's buttons start.
namespace job {
constexpr int kApplicationDownload = 0;
constexpr int kLegacyDownload = 1;
constexpr int kBootloaderDownload = 2;
constexpr int kSendTerminal = 3;
constexpr int kSendFile = 4;
}  // namespace job

// What a running job works with. The parameter is a copy taken when the job started.
struct JobContext {
  SerialPort& port;
  JobHost& host;
  int parameter;
  // True once the window asked the job to stop (at close); waits and writes already end then.
  std::function<bool()> stopRequested;
};

using JobBody = std::function<void(JobContext&)>;

class JobRunner {
 public:
  JobRunner(SerialPort& port, JobHost& host);
  virtual ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // State Idle, parameter 1, no thread.
  void InitJobs();
  void SetJob(int kind, JobBody body);
  // The parameter word the buttons of kinds 3 and 4 set before asking for a start.
  void SetParameter(int value) { parameter_ = value; }
  int Parameter() const { return parameter_; }

  // Starts the job of that kind unless one is running (then the request is dropped). A thread
  // that cannot be created is reported in the terminal; the runner stays Idle. True when started.
  bool StartJob(int kind);
  // Asks a running job to stop, waits for it to end (it ends at its next wait) and releases it.
  void StopJob();
  bool IsJobRunning() const { return state_.load() == JobState::Running; }
  JobState State() const { return state_.load(); }
  // Called on the job's thread once it has finished (state Finished).
  void SetFinishedCallback(std::function<void()> callback) { onFinished_ = std::move(callback); }

 protected:
  // Creates the job's thread; tests replace it to see a refused thread.
  virtual std::jthread Launch(std::function<void(std::stop_token)> run);

 private:
  SerialPort& port_;
  JobHost& host_;
  std::map<int, JobBody> bodies_;
  std::jthread thread_;
  StopSignal stop_;
  std::atomic<JobState> state_{JobState::Idle};
  int parameter_ = 1;
  std::function<void()> onFinished_;
};

// The frame every job shares. BeginJob switches the terminal poll off and reopens the port with the
// window's port field and settings entry (or settingsIndex, when given); it returns the port bits
// 0x0800 (not opened) and 0x0400 (settings not set). EndJob writes the report and switches the
// poll on again.
StatusWord BeginJob(JobContext& job, std::optional<int> settingsIndex = std::nullopt);
void EndJob(JobContext& job, StatusWord word);

// Reopens the port the port field names and reports the outcome in the terminal (nothing on
// success; for a port that did not open, a line more that names the device's trouble). Returns the
// word that was reported.
StatusWord ReopenPort(SerialPort& port, TerminalSink& terminal, const QString& portFieldText,
                      int settingsIndex);
// The line that says the connection to the device is lost.
QString ConnectionLostLine(const QString& device);

// The progress bar convention: 0..100, set only when the percentage changes.
class Progress {
 public:
  explicit Progress(JobHost& host) : host_(host) {}
  void Start();
  void Update(long long consumed, long long total);
  void Reset();

 private:
  JobHost& host_;
  int last_ = -1;
};

}  // namespace lxa
