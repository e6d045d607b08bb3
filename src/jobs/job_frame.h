#pragma once
// A job: what it is given when it starts, what it works with, and the frame that every job shares
// around its own work. A job owns all its state (its file image, its deadline, its port), so that
// jobs on two ports never see each other's.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <type_traits>

#include "jobs/file_image.h"
#include "jobs/job_host.h"
#include "jobs/status.h"
#include "serial/deadline.h"
#include "serial/serial_port.h"

namespace lxa {

// The jobs the window's buttons start.
enum class JobKind {
  ApplicationDownload,
  LegacyDownload,
  BootloaderDownload,
  SendTerminal,
  SendFile
};

// A job's inputs, taken on the window's thread when it is started; the job never reads the
// window's fields later.
struct JobInputs {
  QString portText;  // the port field
  // The line settings the window's box stands for (its first entry while none is chosen).
  LineSettings settings = kLineSettingsEntries[0].settings;
  QString path;  // the file the job sends: a firmware field or the send-file slot's field
  // The job's file image holds the file already (read once by the caller for several jobs, as a
  // pipe can be read only once); a firmware job then does not read path again.
  bool imageLoaded = false;
};

// What a running job works with.
struct JobContext {
  JobContext(SerialPort& port, JobHost& host, FileImage& image, JobInputs inputs, int parameter)
      : port(port), host(host), image(image), inputs(std::move(inputs)), parameter(parameter) {}
  JobContext(const JobContext&) = delete;
  JobContext& operator=(const JobContext&) = delete;

  SerialPort& port;
  JobHost& host;
  FileImage& image;
  const JobInputs inputs;
  // The job parameter word as it was when the job started: the slot number of Send File, 0 for
  // Send Terminal.
  const int parameter;
  // Bounds the job's waits; the monitor's answers re-arm it.
  Deadline deadline;
  // What the frame's reopen found: 0x0800 the port did not open, 0x0400 its settings were not set.
  StatusWord portBits = 0;
  // Why, in lines: the open's failure and what the port had to say about its settings.
  std::vector<JobReason> portLines;

  // Why the job failed beyond its status word: lines handed to the host at the job's end.
  std::vector<JobReason> reasons;
  // The name of the monitor's error byte that failed a wait, for the host at the job's end.
  QString errorByte;

  // The window asked the job to stop (at close); waits and writes already end then.
  bool Stopped() const { return port.StopRequested(); }
  // Adds a line that says why the job fails to the terminal, and keeps it for the job's end.
  void Reason(ReasonCode code, const QString& line) {
    host.AddTerminalLine(line);
    host.RepaintTerminal();
    reasons.push_back({code, line});
  }
};

// What a job's own work hands back to the frame.
struct JobOutcome {
  JobOutcome(StatusWord word = 0) : word(word) {}  // a body may return its word
  // Nothing to do, and nothing is reported (Send Terminal of an empty terminal).
  static JobOutcome Nothing() {
    JobOutcome outcome;
    outcome.reported = false;
    return outcome;
  }
  StatusWord word = 0;
  // When set, the line "<n> Bytes übertragen" follows the report.
  std::optional<long long> bytesSent;
  bool reported = true;
  // False when the protocol cannot confirm what was sent (see JobEnd).
  bool confirmed = true;
  // What the device said about itself (see JobEnd).
  DeviceIdentity identity;
};

using JobBody = std::function<JobOutcome(JobContext&)>;

// A job: its own work and how the frame wraps it.
struct Job {
  Job() = default;
  // A body alone is a job.
  template <class Body>
  requires std::is_invocable_r_v<JobOutcome, Body&, JobContext&> Job(Body body)
      : body(std::move(body)) {}
  JobBody body;
  // The line settings the job runs with instead of the window's; the window's are set again after
  // the report (a failure adds 0x0400, which is not shown).
  std::optional<LineSettings> settings;
  // The terminal is emptied before the job's work.
  bool clearsTerminal = false;
  // A clean run writes "Datei fehlerfrei übertragen"; false keeps it back (0x1000).
  bool successLine = true;
  // The caret goes to the end of the terminal after the report.
  bool caretToEnd = false;
  // The report follows the terminal's last line directly instead of starting a line of its own
  // (Send Terminal: a line's failure stands behind that line, where its answer would be).
  bool reportJoinsLastLine = false;
  // Runs right after the report (and the bytes line); may add to the word.
  std::function<void(JobContext&, StatusWord&)> afterReport;
};

// Runs job on the calling thread inside the frame that every job shares: the terminal poll off and
// the port reopened before the job's work; after it, also after an early return, the report, the
// bytes sent, the caret, the poll on again, and a line when the device hung up under the job.
// Returns the job's status word.
StatusWord RunJob(const Job& job, SerialPort& port, JobWindow& window, FileImage& image,
                  const JobInputs& inputs, int parameter = 0);

// What opening the port the port field names found, in the words the terminal shows.
struct PortOpening {
  bool opened = false;
  // The port took the line settings (a socket:// port: its server's settings stand).
  bool settingsSet = false;
  // A stop ended the open; nothing is reported.
  bool stopped = false;
  // kNoSuccessLine, with kPortNotOpened and kSettingsNotSet as they apply.
  StatusWord word = status::kNoSuccessLine;
  // Why the port did not open (empty when it did, or when a stop ended the open).
  QString failure;
  // What the server refused or cannot do, in the order it came.
  QStringList notices;
  // The port was down before (its last open had failed, or its device had hung up): an open that
  // now succeeds is said, so that a port put right by hand is confirmed.
  bool wasDown = false;
  // The device it opened and the line settings it runs with ("115200,8,E,1"; empty when they were
  // not set or are the server's).
  QString device;
  QString settingsText;
};
// Opens the port the port field names with the line settings, each applied once, on the calling
// thread (the window runs it on a thread of the job runner's, never on its own).
PortOpening OpenPortNamed(SerialPort& port, const QString& portFieldText,
                          const LineSettings& settings);
// Writes an opening's report into the terminal: on success nothing, or the line that confirms a
// port that was down; for a port that did not open, its message and why first, then the settings'
// message; the server's notices last.
void ReportPortOpening(TerminalSink& terminal, const PortOpening& opening);
// Both of them: reopens the port the port field names and reports the outcome in the terminal.
// Returns the word that was reported.
StatusWord ReopenPort(SerialPort& port, TerminalSink& terminal, const QString& portFieldText,
                      const LineSettings& settings);
// The line that names why the port's last open failed (busy, no permission with the dialout hint,
// not found, no serial port, ...), without a line end; empty while the last open did not fail.
QString OpenFailureLine(const SerialPort& port, const QString& portFieldText);
// The line that says the port is open, with the line settings it took.
QString ConnectedLine(const PortOpening& opening);
// The line that says what a port's notice tells (a setting the server refused or did not answer,
// modem lines it does not drive), without a line end.
QString PortNoticeLine(const QString& device, const PortNotice& notice);
// The lines of the notices the port has to say (taken from it), in the order they came.
std::vector<JobReason> TakePortNotices(SerialPort& port);
QStringList TakePortNoticeLines(SerialPort& port);
// The codes of a failed open and of a port's notice.
ReasonCode ReasonCodeOf(OpenFailure failure);
ReasonCode ReasonCodeOf(PortNotice::Kind kind);
// A text from outside (a port's name as typed or stored, a server's words) as it is shown in one
// line: line ends, tabs and other control characters as \n, \r, \t and \xNN.
QString Escaped(const QString& text);
// The line that says the connection to the device is lost.
QString ConnectionLostLine(const QString& device);
// What the port is: its device and the line settings it runs with, or that it is not open.
QString PortDescription(const SerialPort& port);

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
