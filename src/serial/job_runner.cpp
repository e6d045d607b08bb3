/*
 * Runs at most one job on a thread of its own and gives every job the same frame of opening the
 * port and reporting. StartJob joins a finished thread before launching the next one. The stop
 * signal is shared with the port, so its waits end when StopJob raises it. The job's thread marks
 * itself Finished. BeginJob and EndJob bracket a job's body, switching the terminal poll off and
 * back on. ReopenPort words why a port did not open. Progress moves the bar in whole percentages.
 */
#include "serial/job_runner.h"

#include <cstring>
#include <system_error>

namespace lxa {

JobRunner::JobRunner(SerialPort& port, JobHost& host) : port_(port), host_(host) {
  // The port's waits watch this runner's stop signal.
  port_.SetStopSignal(&stop_);
}

JobRunner::~JobRunner() {
  StopJob();
  // Unhooked only after the join, so no wait of the port still looks at the signal being
  // destroyed.
  port_.SetStopSignal(nullptr);
}

void JobRunner::InitJobs() {
  state_ = JobState::Idle;
  parameter_ = 1;
}

void JobRunner::SetJob(int kind, JobBody body) { bodies_[kind] = std::move(body); }

std::jthread JobRunner::Launch(std::function<void(std::stop_token)> run) {
  return std::jthread(std::move(run));
}

bool JobRunner::StartJob(int kind) {
  // A finished job's thread is joined by the next start, so thread_ holds no ended thread when the
  // new one is launched.
  if (state_.load() == JobState::Finished) {
    if (thread_.joinable()) thread_.join();
    state_ = JobState::Idle;
  }
  if (state_.load() != JobState::Idle) return false;  // a job runs: dropped without a word
  const auto found = bodies_.find(kind);
  if (found == bodies_.end()) return false;
  // Cleared before the launch so that a stop raised for an earlier job does not end this one at
  // its first wait.
  stop_.Clear();
  state_ = JobState::Running;
  // Body and parameter are copied, so a SetJob or SetParameter while the job runs does not reach
  // it.
  JobBody body = found->second;
  const int parameter = parameter_;
  try {
    thread_ = Launch([this, body, parameter](std::stop_token) {
      JobContext context{port_, host_, parameter, [this] { return stop_.IsRaised(); }};
      body(context);
      // A device that hung up under the job is said at its end, beside what the job reported
      // (a time-out, a failed write), so the user knows why.
      if (!stop_.IsRaised() && port_.TakeHangUp()) host_.AddTerminalLine(ConnectionLostLine(port_.Device()));
      // Set before the callback, which therefore already sees IsJobRunning false.
      state_ = JobState::Finished;
      if (onFinished_ && !stop_.IsRaised()) onFinished_();
    });
  } catch (const std::system_error& e) {
    // A thread that could not be created leaves the runner Idle, so a later start can try again.
    state_ = JobState::Idle;
    host_.AddTerminalLine(QStringLiteral("Fehler: Der Auftrag konnte nicht gestartet werden (%1)")
                              .arg(QString::fromLocal8Bit(e.what())));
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
  // Idle also when there was no thread, so StopJob resets the runner from any state.
  state_ = JobState::Idle;
}

StatusWord BeginJob(JobContext& job, std::optional<int> settingsIndex) {
  job.host.SetPollEnabled(false);
  const QString portText = job.host.FieldText(Field::PortNumber);
  // An explicit index wins over the window's box; the box's -1 (none chosen) is passed on
  // unchanged.
  const int index = settingsIndex.value_or(job.host.SettingsIndex());
  StatusWord word = 0;
  if (!OpenPort(job.port, portText, index, true)) word |= status::kPortNotOpened;
  // Settings are applied even after a failed open; each failure sets its own bit, so both can be
  // set.
  if (!ApplyLineSettings(job.port, index)) word |= status::kSettingsNotSet;
  return word;
}

void EndJob(JobContext& job, StatusWord word) {
  ReportStatus(job.host, word);
  job.host.SetPollEnabled(true);
}

StatusWord ReopenPort(SerialPort& port, TerminalSink& terminal, const QString& portFieldText,
                      int settingsIndex) {
  const bool opened = OpenPort(port, portFieldText, settingsIndex, true);
  const bool set = ApplyLineSettings(port, settingsIndex);
  StatusWord word = status::kNoSuccessLine;
  if (!opened) word |= status::kPortNotOpened;
  if (!set) word |= status::kSettingsNotSet;
  ReportStatus(terminal, word);
  if (!opened) {
    const QString device = port.Device();
    switch (port.LastFailure()) {
      case OpenFailure::Busy:
        terminal.AppendTerminal(
            QStringLiteral("Fehler: %1 wird von einem anderen Programm benutzt\r\n").arg(device));
        break;
      case OpenFailure::PermissionDenied:
        terminal.AppendTerminal(
            QStringLiteral("Hinweis: Keine Berechtigung für %1 – der Benutzer muss Mitglied der "
                           "Gruppe dialout sein (sudo usermod -aG dialout $USER, dann neu anmelden)\r\n")
                .arg(device));
        break;
      case OpenFailure::NoDevice:
        terminal.AppendTerminal(
            QStringLiteral("Fehler: COM-Nr „%1“ nennt keinen Port (eine Nummer n oder COMn für "
                           "/dev/ttyS<n-1>, einen Gerätenamen wie ttyUSB0 oder einen Pfad)\r\n")
                .arg(portFieldText));
        break;
      case OpenFailure::NotFound: {
        // A number names a COM port: say which device that is.
        QString name = device;
        // The COM number is added only when the field did not name ttyS itself: field 3 giving
        // /dev/ttyS2 reads "/dev/ttyS2 (COM3)".
        if (device.startsWith(QStringLiteral("/dev/ttyS")) && !portFieldText.contains(QStringLiteral("ttyS"))) {
          name += QStringLiteral(" (COM%1)").arg(device.mid(9).toInt() + 1);
        }
        terminal.AppendTerminal(QStringLiteral("Fehler: %1 nicht gefunden\r\n").arg(name));
        break;
      }
      case OpenFailure::NotATerminal:
        terminal.AppendTerminal(QStringLiteral("Fehler: %1 ist keine serielle Schnittstelle\r\n").arg(device));
        break;
      default:
        // Any other failure is worded from the errno the port kept from its open.
        terminal.AppendTerminal(QStringLiteral("Fehler: %1 kann nicht geöffnet werden (%2)\r\n")
                                    .arg(device, QString::fromLocal8Bit(std::strerror(port.LastErrno()))));
        break;
    }
  }
  return word;
}

QString ConnectionLostLine(const QString& device) {
  return QStringLiteral("Fehler: Die Verbindung zu %1 ist unterbrochen").arg(device);
}

void Progress::Start() {
  host_.SetProgressRange(0, 100);
  host_.SetProgress(0);
  last_ = 0;
}

void Progress::Update(long long consumed, long long total) {
  // Without a total there is no percentage, and no division by zero.
  if (total <= 0) return;
  // Truncates: 999 of 1000 bytes is 99, and only the whole file reaches 100.
  const int percent = static_cast<int>(consumed * 100 / total);
  // Only a change of whole percent reaches the window; Start and Reset leave last_ at 0, matching
  // the bar they set.
  if (percent != last_) {
    host_.SetProgress(percent);
    last_ = percent;
  }
}

void Progress::Reset() {
  host_.SetProgress(0);
  last_ = 0;
}

}  // namespace lxa
