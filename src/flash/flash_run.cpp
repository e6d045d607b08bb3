/*
 * Runs one port's download on its own thread and turns what came of it into a PortOutcome.
 * HeadlessWindow takes the place of the window the job writes to: under one mutex it keeps the
 * terminal text, the percent, the phase, the job's end and the transfer times, and it queues a
 * snapshot at each phase, outcome or tracking change for TakePhaseChanges to drain. PortDownload
 * owns the port, its stop signal and that window. Start launches the thread, and the thread's
 * finish step sets the outcome and writes the 8-byte value 1 to an optional descriptor. Result
 * then reads everything the run left behind.
 */
#include "flash/flash_run.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <map>
#include <system_error>
#include <utility>

#include "firmware/application_download.h"
#include "firmware/isp_download.h"
#include "firmware/legacy_download.h"
#include "firmware/lpc2000.h"
#include "jobs/job_runner.h"
#include "serial/port_field.h"

namespace lxa::flash {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

JobKind KindOf(Procedure procedure) {
  switch (procedure) {
    case Procedure::Legacy:
      return JobKind::LegacyDownload;
    case Procedure::Isp:
      return JobKind::BootloaderDownload;
    case Procedure::Application:
      break;
  }
  // Application and any value outside the enum reach this return.
  return JobKind::ApplicationDownload;
}

Job JobOf(const Options& options) {
  switch (options.procedure) {
    case Procedure::Legacy:
      return LegacyDownloadJob();
    case Procedure::Isp:
      return BootloaderDownloadJob(IspOptions{options.verify, options.wait});
    case Procedure::Application:
      break;
  }
  return ApplicationDownloadJob();
}

// A job that fixes its own line settings overrides the --line entry. Result reports these settings
// and bases the wire-time bound on them.
LineSettings LineDuring(const Options& options) {
  return JobOf(options).settings.value_or(options.line);
}

// ---------------------------------------------------------------------------------------------

HeadlessWindow::HeadlessWindow(QString device) : device_(std::move(device)) {}

void HeadlessWindow::AppendTerminal(const QString& text) {
  std::lock_guard lock(mutex_);
  text_ += text;
}

void HeadlessWindow::AddTerminalLine(const QString& text) {
  std::lock_guard lock(mutex_);
  AddLineToText(text_, text);
}

void HeadlessWindow::SetTerminalText(const QString& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
}

QString HeadlessWindow::TerminalText() {
  std::lock_guard lock(mutex_);
  return text_;
}

void HeadlessWindow::SetProgress(int position) {
  std::lock_guard lock(mutex_);
  percent_ = position;
  const auto now = Clock::now();
  // The first progress call of any value marks the transfer start, and the first call at or above
  // 100 marks its end. Later calls change neither, so transferSeconds runs from the first report
  // to the first 100.
  if (!transferStart_) transferStart_ = now;
  if (position >= 100 && !transferEnd_) transferEnd_ = now;
}

void HeadlessWindow::EnterPhase(Phase phase) {
  std::lock_guard lock(mutex_);
  // Repeating the current phase queues nothing, so the change list holds only real changes.
  if (phase_ == phase) return;
  phase_ = phase;
  Changed();
}

void HeadlessWindow::JobEnded(const JobEnd& end) {
  std::lock_guard lock(mutex_);
  end_ = end;
}

void HeadlessWindow::SetOutcome(Outcome outcome) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
  Changed();
}

void HeadlessWindow::Track(const SerialPort* port, Clock::time_point start) {
  std::lock_guard lock(mutex_);
  port_ = port;
  start_ = start;
  Changed();
}

PortProgress HeadlessWindow::Snapshot() {
  std::lock_guard lock(mutex_);
  return Now();
}

std::vector<PortProgress> HeadlessWindow::TakePhaseChanges() {
  std::lock_guard lock(mutex_);
  return std::exchange(phaseChanges_, {});
}

std::optional<JobEnd> HeadlessWindow::End() {
  std::lock_guard lock(mutex_);
  return end_;
}

// Takes no lock, so callers must already hold mutex_. Before Track there is no port, so bytes and
// seconds are both 0.
PortProgress HeadlessWindow::Now() const {
  return {device_,
          phase_,
          outcome_,
          percent_,
          port_ ? port_->BytesWritten() : 0,
          port_ ? SecondsBetween(start_, Clock::now()) : 0.0};
}

// Runs with mutex_ held, from EnterPhase, SetOutcome and Track.
void HeadlessWindow::Changed() { phaseChanges_.push_back(Now()); }

std::optional<Clock::time_point> HeadlessWindow::TransferStart() {
  std::lock_guard lock(mutex_);
  return transferStart_;
}

std::optional<Clock::time_point> HeadlessWindow::TransferEnd() {
  std::lock_guard lock(mutex_);
  return transferEnd_;
}

// ---------------------------------------------------------------------------------------------

PortDownload::PortDownload(QString portText, QString device)
    : portText_(std::move(portText)), device_(std::move(device)), window_(device_) {
  // The port watches the same signal that Stop raises.
  port_.SetStopSignal(&stop_);
}

PortDownload::~PortDownload() {
  // Joining here, before the members are destroyed, keeps the thread from using them afterwards.
  Stop();
  Join();
}

Outcome OutcomeOf(StatusWord word, bool confirmed, bool stopAsked) {
  // A clean word means every step was confirmed before any stop could cut one short: a stop that
  // ends a wait always leaves its mark in the word.
  if (word == 0) return confirmed ? Outcome::Succeeded : Outcome::Unconfirmed;
  // Any nonzero word with a stop asked counts as Stopped, even when the bits were set by something
  // other than the stop.
  return stopAsked ? Outcome::Stopped : Outcome::Failed;
}

void PortDownload::Start(const Options& options, const QByteArray& file, int finishedFd) {
  start_ = Clock::now();
  started_ = QDateTime::currentDateTimeUtc();
  window_.Track(&port_, start_);
  image_.Assign(reinterpret_cast<const std::uint8_t*>(file.constData()),
                static_cast<std::int32_t>(file.size()));
  const Job job = JobOf(options);
  const JobInputs inputs{portText_, options.line, options.file, true};
  // Runs on the worker thread, or on the caller's thread when no thread could be made. A job that
  // reported no end counts with a default JobEnd's confirmed. finished_ is set only after the
  // outcome, so a later Stop leaves that outcome alone. The write's result is ignored.
  const auto finish = [this, finishedFd] {
    end_ = Clock::now();
    ended_ = QDateTime::currentDateTimeUtc();
    window_.SetOutcome(OutcomeOf(word_, window_.End().value_or(JobEnd{}).confirmed, stopped_));
    finished_ = true;
    if (finishedFd >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(finishedFd, &one, sizeof one);
    }
  };
  try {
    thread_ = std::jthread([this, job, inputs, finish] {
      if (stop_.IsRaised()) {
        // Stopped before its start: the port is never opened.
        word_ = status::kTimeout;
        JobEnd end;
        end.word = word_;
        end.stopped = true;
        window_.JobEnded(end);
      } else {
        word_ = RunJob(job, port_, window_, image_, inputs);
      }
      finish();
    });
  } catch (const std::system_error& e) {
    // Thread creation failed, so the job never ran. The nonzero word makes the port Failed unless
    // a stop was asked.
    const QString line = JobNotStartedLine(e);
    window_.AddTerminalLine(line);
    word_ = status::kWriteIncomplete;
    JobEnd end;
    end.word = word_;
    end.reasons.push_back({ReasonCode::JobNotStarted, line});
    window_.JobEnded(end);
    finish();
  }
}

void PortDownload::Stop() {
  // A download that has already finished is not marked stopped, so its outcome stays as it was.
  if (finished_.load()) return;
  stopped_ = true;
  stop_.Raise();
}

void PortDownload::Join() {
  if (thread_.joinable()) thread_.join();
}

bool PortDownload::ConnectionOpen() {
  std::uint8_t block[512];
  // Reads at most 64 blocks of 512 bytes (32768 bytes). An empty read ends the loop early, and a
  // read error counts as a closed connection.
  for (int i = 0; i < 64; ++i) {  // a talking device cannot keep the caller here
    std::size_t n = 0;
    if (port_.Read(block, sizeof block, n) != PortResult::Ok) return false;
    if (n == 0) break;
  }
  return port_.IsOpen();
}

PortOutcome PortDownload::Result(const Options& options) {
  PortOutcome r;
  r.port = portText_;
  r.device = device_;
  r.status = word_;
  JobEnd unreported;
  unreported.word = word_;
  unreported.stopped = stopped_;
  // When the job reported no end, the word and the stop flag built above are used, together with a
  // default confirmed.
  const JobEnd end = window_.End().value_or(unreported);
  r.outcome = OutcomeOf(word_, end.confirmed, stopped_);
  // For a Stopped outcome, EndMessages leaves out the time-out line.
  r.messages = EndMessages(end, r.outcome == Outcome::Stopped);
  r.identity = end.identity;
  // Why the port did not open, what its server refused or did not answer: as the window says it.
  for (const JobReason& line : end.portLines)
    r.messages.push_back(Message(ReasonCodeName(line.code), line.text));
  r.line = LineSettingsText(LineDuring(options));
  r.started = started_;
  r.ended = ended_;
  r.wireBytes = port_.BytesWritten();
  r.seconds = SecondsBetween(start_, end_);
  r.wireSeconds = WireSeconds(r.wireBytes, LineDuring(options));
  const auto from = window_.TransferStart();
  const auto to = window_.TransferEnd();
  if (from && to) r.transferSeconds = SecondsBetween(*from, *to);
  // Nothing is checked here: verified follows from an ISP run with verify that succeeded. It then
  // counts from the first byte past the boot vectors.
  r.verified =
      options.procedure == Procedure::Isp && options.verify && r.outcome == Outcome::Succeeded;
  if (r.verified) r.verifiedFrom = kLpc2000.bootVectorBytes;
  // Confirmed: every byte of the file acknowledged where it was to go.
  r.confirmed = r.outcome == Outcome::Succeeded;
  return r;
}

std::optional<QString> SameDeviceTwice(const QStringList& ports) {
  std::map<QString, QString> seen;  // device (links resolved) -> the port text that named it
  for (const QString& port : ports) {
    const QString device = DevicePath(port);
    if (device.isEmpty()) continue;  // names nothing: that port fails on its own
    // canonicalFilePath resolves links and gives an empty string when the path does not exist; in
    // that case the device path itself is the key. For example, two port texts that resolve to the
    // same device collide, and the second one is named in the line.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString key = canonical.isEmpty() ? device : canonical;
    const auto [at, fresh] = seen.emplace(key, port);
    if (!fresh) {
      return QCoreApplication::translate(
                 "lxa::FlashRun", "das Gerät %1 ist zweimal angegeben (--port %2 und --port %3)")
          .arg(key, at->second, port);
    }
  }
  return std::nullopt;
}

}  // namespace lxa::flash
