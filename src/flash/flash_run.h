#pragma once
// lxa-flash's downloads: one per port, each a job of the window's on a thread of its own with its
// own port, file image and deadline, reporting to a window without widgets. A port that fails,
// vanishes or hangs up ends its own download only.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "flash/flash_cli.h"
#include "jobs/file_image.h"
#include "jobs/job_frame.h"
#include "jobs/job_host.h"
#include "serial/serial_port.h"

namespace lxa::flash {

// The window's job for a procedure, with lxa-flash's options (the boot loader's compare).
Job JobOf(const Options& options);
JobKind KindOf(Procedure procedure);
// The line settings the procedure runs on: its job's own (the boot loader's 115200,8,N,1), else
// those of --line.
LineSettings LineDuring(const Options& options);

// What a download tells a window, kept for lxa-flash as typed values: the phase it is in, its
// progress, and how it ended. The terminal's text is kept (for a refusal's lines) but never read
// for an outcome. Every call may come from the job's thread while the main thread reads a
// snapshot.
class HeadlessWindow : public JobWindow {
 public:
  explicit HeadlessWindow(QString device);

  void AppendTerminal(const QString& text) override;
  void AddTerminalLine(const QString& text) override;
  void SetTerminalText(const QString& text) override;
  QString TerminalText() override;
  void CaretToEnd() override {}
  void RepaintTerminal() override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int position) override;
  void SetPollEnabled(bool) override {}
  void EnterPhase(Phase phase) override;
  void JobEnded(const JobEnd& end) override;

  // The port whose bytes the progress counts, and the run's start.
  void Track(const SerialPort* port, std::chrono::steady_clock::time_point start);
  // The port's download has ended with that outcome (a stage of its own for the progress lines).
  void SetOutcome(Outcome outcome);
  PortProgress Snapshot();
  // The stages entered since the last call, each as the progress was when it started.
  std::vector<PortProgress> TakePhaseChanges();
  // How the job ended; unset while it runs.
  std::optional<JobEnd> End();
  // When the progress bar left 0 and reached 100; unset when it never did.
  std::optional<std::chrono::steady_clock::time_point> TransferStart();
  std::optional<std::chrono::steady_clock::time_point> TransferEnd();

 private:
  // With mutex_ held:
  void Changed();
  PortProgress Now() const;

  std::mutex mutex_;
  const QString device_;
  QString text_;  // the whole terminal, as a window would hold it
  std::optional<Phase> phase_;
  std::optional<Outcome> outcome_;
  int percent_ = 0;
  std::optional<JobEnd> end_;
  std::vector<PortProgress> phaseChanges_;
  const SerialPort* port_ = nullptr;
  std::chrono::steady_clock::time_point start_{};
  std::optional<std::chrono::steady_clock::time_point> transferStart_, transferEnd_;
};

// One port's download, from its start to its result.
class PortDownload {
 public:
  PortDownload(QString portText, QString device);
  ~PortDownload();
  PortDownload(const PortDownload&) = delete;
  PortDownload& operator=(const PortDownload&) = delete;

  // Starts the job on the file's bytes, read once by the caller for every port. When the download
  // has ended, one 8-byte count is written to finishedFd (an eventfd), if given, so that the
  // caller learns at once. A stop asked before the job's thread gets going leaves the port
  // unopened.
  void Start(const Options& options, const QByteArray& file, int finishedFd = -1);
  // Asks the job to stop at its next wait (Ctrl-C, SIGTERM, SIGHUP).
  void Stop();
  bool Finished() const { return finished_.load(); }
  void Join();

  HeadlessWindow& Window() { return window_; }
  const QString& Device() const { return device_; }
  // Why the port did not open, after Join; None when it opened.
  OpenFailure PortOpenFailure() const { return port_.LastFailure(); }
  // After Join the port stays open until the download is let go: its descriptor (-1 when closed),
  // and whether the connection is still there (what came meanwhile is read and dropped).
  int ConnectionDescriptor() const { return port_.IsOpen() ? port_.Handle() : -1; }
  bool ConnectionOpen();
  // After Join.
  PortOutcome Result(const Options& options);

 private:
  const QString portText_;
  const QString device_;
  SerialPort port_;
  StopSignal stop_;
  FileImage image_;
  HeadlessWindow window_;
  std::chrono::steady_clock::time_point start_{}, end_{};
  QDateTime started_, ended_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> stopped_{false};
  StatusWord word_ = 0;
  std::jthread thread_;
};

// A download's outcome from its status word: a clean word is a success, or only a transfer where
// the protocol confirmed nothing; a failed word is a stop when a stop was asked (a stop ends a wait
// with 0x20), a failure otherwise.
Outcome OutcomeOf(StatusWord word, bool confirmed, bool stopAsked);

// The devices of the ports, as they name them; a usage error (one line) when two name the
// same device, also through a link.
std::optional<QString> SameDeviceTwice(const QStringList& ports);

}  // namespace lxa::flash
