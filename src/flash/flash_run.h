#pragma once
// lxa-flash's downloads: one per port, each a job of the window's on a thread of its own with its
// own port, file image and deadline, reporting to a window without widgets. A port that fails,
// vanishes or hangs up ends its own download only.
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
// The line-settings entry the procedure runs on: the boot loader always 2 (115200 8N1).
int LineDuring(const Options& options);

// What a download tells a window, kept for lxa-flash: the phase it is in, its progress, and the
// lines that report its outcome. Every call may come from the job's thread while the main thread
// reads a snapshot.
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

  // Where the progress takes its bytes (the port's) and its time (since start) from.
  void Track(const SerialPort* port, std::chrono::steady_clock::time_point start);
  // A phase set from outside the job (the start).
  void SetPhase(const QString& phase);
  PortProgress Snapshot();
  // The phases entered since the last call, each with the progress at that moment.
  std::vector<PortProgress> TakePhaseChanges();
  // The report's lines ("Fehler: ...", "Hinweis: ...", the success line), in order.
  QStringList Messages();
  // When the progress bar left 0 and reached 100; unset when it never did.
  std::optional<std::chrono::steady_clock::time_point> TransferStart();
  std::optional<std::chrono::steady_clock::time_point> TransferEnd();

 private:
  // With mutex_ held:
  void TakeLines(const QString& text);
  void EnterPhase(const QString& phase);
  PortProgress Now() const;

  std::mutex mutex_;
  const QString device_;
  QString text_;     // the whole terminal, as a window would hold it
  QString pending_;  // the last line while it has no line end yet
  QString phase_;
  int percent_ = 0;
  QStringList messages_;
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

  void Start(const Options& options);
  // Asks the job to stop at its next wait (Ctrl-C, SIGTERM).
  void Stop();
  bool Finished() const { return finished_.load(); }
  void Join();

  HeadlessWindow& Window() { return window_; }
  const QString& Device() const { return device_; }
  // After Join.
  PortResult Result(const Options& options);

 private:
  const QString portText_;
  const QString device_;
  SerialPort port_;
  StopSignal stop_;
  FileImage image_;
  HeadlessWindow window_;
  std::chrono::steady_clock::time_point start_{}, end_{};
  std::atomic<bool> finished_{false};
  std::atomic<bool> stopped_{false};
  StatusWord word_ = 0;
  std::jthread thread_;
};

// The devices of the ports, as they name them; a usage error (one German line) when two name the
// same device, also through a link.
std::optional<QString> SameDeviceTwice(const QStringList& ports);

}  // namespace lxa::flash
