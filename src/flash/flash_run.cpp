#include "flash/flash_run.h"

#include <QFileInfo>
#include <map>
#include <system_error>
#include <utility>

#include "firmware/application_download.h"
#include "firmware/isp_download.h"
#include "firmware/legacy_download.h"
#include "serial/port_field.h"

namespace lxa::flash {

namespace {

using Clock = std::chrono::steady_clock;

const QString kTransferPhase = QStringLiteral("Übertragung");

bool IsReportLine(const QString& line) {
  return line.startsWith(QStringLiteral("Fehler")) || line.startsWith(QStringLiteral("Hinweis")) ||
         line == QStringLiteral("Datei fehlerfrei übertragen");
}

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
  return JobKind::ApplicationDownload;
}

Job JobOf(const Options& options) {
  switch (options.procedure) {
    case Procedure::Legacy:
      return LegacyDownloadJob();
    case Procedure::Isp:
      return BootloaderDownloadJob(IspOptions{options.verify});
    case Procedure::Application:
      break;
  }
  return ApplicationDownloadJob();
}

int LineDuring(const Options& options) {
  return options.procedure == Procedure::Isp ? 2 : options.line;
}

// ---------------------------------------------------------------------------------------------

HeadlessWindow::HeadlessWindow(QString device) : device_(std::move(device)) {}

void HeadlessWindow::AppendTerminal(const QString& text) {
  std::lock_guard lock(mutex_);
  text_ += text;
  TakeLines(text);
}

void HeadlessWindow::AddTerminalLine(const QString& text) {
  std::lock_guard lock(mutex_);
  const qsizetype before = text_.size();
  AddLineToText(text_, text);
  TakeLines(text_.mid(before));
}

void HeadlessWindow::SetTerminalText(const QString& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
  pending_.clear();
  TakeLines(text);
}

QString HeadlessWindow::TerminalText() {
  std::lock_guard lock(mutex_);
  return text_;
}

void HeadlessWindow::SetProgress(int position) {
  std::lock_guard lock(mutex_);
  percent_ = position;
  const auto now = Clock::now();
  if (!transferStart_) transferStart_ = now;
  if (position >= 100 && !transferEnd_) transferEnd_ = now;
  if (position > 0 && phase_ != kTransferPhase) EnterPhase(kTransferPhase);
}

void HeadlessWindow::Track(const SerialPort* port, Clock::time_point start) {
  std::lock_guard lock(mutex_);
  port_ = port;
  start_ = start;
}

void HeadlessWindow::SetPhase(const QString& phase) {
  std::lock_guard lock(mutex_);
  EnterPhase(phase);
}

PortProgress HeadlessWindow::Snapshot() {
  std::lock_guard lock(mutex_);
  return Now();
}

std::vector<PortProgress> HeadlessWindow::TakePhaseChanges() {
  std::lock_guard lock(mutex_);
  return std::exchange(phaseChanges_, {});
}

PortProgress HeadlessWindow::Now() const {
  return {device_, phase_, percent_, port_ ? port_->BytesWritten() : 0,
          port_ ? SecondsBetween(start_, Clock::now()) : 0.0};
}

QStringList HeadlessWindow::Messages() {
  std::lock_guard lock(mutex_);
  QStringList messages = messages_;
  if (IsReportLine(pending_)) messages << pending_;
  return messages;
}

std::optional<Clock::time_point> HeadlessWindow::TransferStart() {
  std::lock_guard lock(mutex_);
  return transferStart_;
}

std::optional<Clock::time_point> HeadlessWindow::TransferEnd() {
  std::lock_guard lock(mutex_);
  return transferEnd_;
}

void HeadlessWindow::TakeLines(const QString& text) {
  pending_ += text;
  qsizetype end;
  while ((end = pending_.indexOf(QLatin1Char('\n'))) >= 0) {
    QString line = pending_.left(end);
    pending_.remove(0, end + 1);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (IsReportLine(line)) messages_ << line;
    if (const auto phase = PhaseOfLine(line)) EnterPhase(*phase);
  }
  // A line is added without its line end until the next one comes: its phase starts now.
  if (const auto phase = PhaseOfLine(pending_)) EnterPhase(*phase);
}

void HeadlessWindow::EnterPhase(const QString& phase) {
  if (phase == phase_) return;
  phase_ = phase;
  phaseChanges_.push_back(Now());
}

// ---------------------------------------------------------------------------------------------

PortDownload::PortDownload(QString portText, QString device)
    : portText_(std::move(portText)), device_(std::move(device)), window_(device_) {
  port_.SetStopSignal(&stop_);
}

PortDownload::~PortDownload() {
  Stop();
  Join();
}

void PortDownload::Start(const Options& options) {
  start_ = Clock::now();
  window_.Track(&port_, start_);
  window_.SetPhase(QStringLiteral("Start"));
  const Job job = JobOf(options);
  const JobInputs inputs{portText_, options.line, options.file};
  try {
    thread_ = std::jthread([this, job, inputs] {
      word_ = RunJob(job, port_, window_, image_, inputs);
      end_ = Clock::now();
      window_.SetPhase(word_ == 0 ? QStringLiteral("fertig")
                       : stopped_ ? QStringLiteral("abgebrochen")
                                  : QStringLiteral("fehlgeschlagen"));
      finished_ = true;
    });
  } catch (const std::system_error& e) {
    window_.AddTerminalLine(QStringLiteral("Fehler: Der Auftrag konnte nicht gestartet werden (%1)")
                                .arg(QString::fromLocal8Bit(e.what())));
    word_ = status::kWriteIncomplete;
    end_ = Clock::now();
    finished_ = true;
  }
}

void PortDownload::Stop() {
  if (finished_.load()) return;
  stopped_ = true;
  stop_.Raise();
}

void PortDownload::Join() {
  if (thread_.joinable()) thread_.join();
}

PortResult PortDownload::Result(const Options& options) {
  PortResult r;
  r.port = portText_;
  r.device = device_;
  r.status = word_;
  r.outcome = word_ == 0 ? Outcome::Succeeded : stopped_ ? Outcome::Stopped : Outcome::Failed;
  r.messages = window_.Messages();
  if (word_ & status::kPortNotOpened) {
    const QString why = OpenFailureLine(port_, portText_);
    if (!why.isEmpty()) r.messages << why;
  }
  if (r.outcome == Outcome::Stopped) {
    r.messages << QStringLiteral("Abgebrochen: der Download wurde auf Wunsch beendet");
  }
  r.wireBytes = port_.BytesWritten();
  r.seconds = SecondsBetween(start_, end_);
  r.wireSeconds = WireSeconds(r.wireBytes, LineDuring(options));
  const auto from = window_.TransferStart();
  const auto to = window_.TransferEnd();
  if (from && to) r.transferSeconds = SecondsBetween(*from, *to);
  r.verified = options.procedure == Procedure::Isp && options.verify && word_ == 0;
  return r;
}

std::optional<QString> SameDeviceTwice(const QStringList& ports) {
  std::map<QString, QString> seen;  // device (links resolved) -> the port text that named it
  for (const QString& port : ports) {
    const QString device = DevicePath(port);
    if (device.isEmpty()) continue;  // names nothing: that port fails on its own
    const QString canonical = QFileInfo(device).canonicalFilePath();
    const QString key = canonical.isEmpty() ? device : canonical;
    const auto [at, fresh] = seen.emplace(key, port);
    if (!fresh) {
      return QStringLiteral("das Gerät %1 ist zweimal angegeben (--port %2 und --port %3)")
          .arg(key, at->second, port);
    }
  }
  return std::nullopt;
}

}  // namespace lxa::flash
