#pragma once
// What a job (and every protocol running inside one) may do to the window, as interfaces. The main
// window implements them by carrying each call over to the window thread and waiting for it; tests
// and programs without a window implement them in memory. Protocol code never sees a widget.
#include <QString>
#include <QStringList>
#include <vector>

#include "jobs/status.h"

namespace lxa {

// The terminal window as text: the operations the jobs and the protocols write through.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  // The whole text becomes its old text followed by text; no line break is inserted.
  virtual void AppendTerminal(const QString& text) = 0;
  // Adds text as a new last line (see AddLineToText).
  virtual void AddTerminalLine(const QString& text) = 0;
  virtual void SetTerminalText(const QString& text) = 0;
  virtual QString TerminalText() = 0;
  // Caret to the end of the text, nothing selected.
  virtual void CaretToEnd() = 0;
  // Redraws the terminal at once so that a running job's text shows while it goes on.
  virtual void RepaintTerminal() = 0;
};

// The steps of a download, in the order a run goes through them; a host that shows them (lxa-flash)
// learns each as it starts.
enum class Phase {
  CheckFile,        // reading and checking the file
  Request,          // asking the monitor's loader to take a download
  Synchronisation,  // the boot loader: synchronisation and crystal frequency
  Unlock,           // the boot loader: unlock
  Erase,            // the boot loader: prepare and erase
  Transfer,         // the file's data on the line
  StartProgram,     // the boot loader: "G" starts the new program
  Closing,          // the monitor's closing lines
};

// What the device said about itself during a download, as it said it; a field stays empty when
// the device was not asked or did not answer it.
struct DeviceIdentity {
  QString partId;    // the boot loader's part identification
  QString bootCode;  // the boot loader's version, its two numbers as sent, joined by a dot
  QString answer;    // the monitor's answer line to its loader request
  bool Empty() const { return partId.isEmpty() && bootCode.isEmpty() && answer.isEmpty(); }
};

// How a job ended, as the frame hands it to the host after the report: typed values, so that a
// host never has to read them back from the terminal's German text.
// Why a job failed beyond its status word: a stable code for programs (the same in every
// language) and the line for people.
enum class ReasonCode {
  ConnectionLost,     // the device hung up under the job
  ExtraAnswer,        // the boot loader sent more than its answer
  CompareFailed,      // the flash differs from what was sent
  JobNotStarted,      // the job's thread could not be started
  PortBusy,           // the port's open failed: another program holds it
  PortPermission,     // no permission (dialout)
  PortNotNamed,       // the port's text names no port
  PortMissing,        // no such device
  NotASerialPort,     // the device is no serial port
  BadAddress,         // the network address cannot be read
  HostUnknown,        // the host name has no address
  ConnectionRefused,  // nothing listens there
  ConnectTimeout,     // no connection within its time
  NoComPort,          // the server offers no port control
  LookupTimeout,      // the name service did not answer in time
  LookupUnavailable,  // the name service cannot answer now
  ClosedByServer,     // the server ended the connection at once
  PortError,          // another error of the system
  SettingRefused,     // the server set another value than asked
  SettingUnanswered,  // the server did not answer a setting
  ModemLinesSilent,   // the server does not drive DTR and RTS
  NotTelnet,          // no Telnet came back: perhaps a raw TCP port
};
// The code's stable name, as programs read it: "connection_lost", "port_missing", ...
const char* ReasonCodeName(ReasonCode code);

struct JobReason {
  ReasonCode code;
  QString text;  // one line, without a line end, in the run's language
  bool operator==(const JobReason&) const = default;
};

struct JobEnd {
  StatusWord word = 0;  // the job's final status word
  // Lines the job wrote that say why it failed beyond the status word's table (a compare that
  // found a difference, a connection lost), without line ends.
  std::vector<JobReason> reasons;
  // The name of the monitor's error byte that failed a wait ("ERR_FLASHWRITE"); empty for none.
  QString errorByte;
  // False when the job's protocol cannot confirm that the device took what was sent (the legacy
  // loader acknowledges nothing): even a clean run is then no proof.
  bool confirmed = true;
  // A stop ended the job at one of its waits.
  bool stopped = false;
  // Who the device is, as far as the job asked (lxa-flash --wait).
  DeviceIdentity identity;
  // The device hung up under the job (the port has closed itself).
  bool hungUp = false;
  // What the job's open of the port found beyond the status word's table: why it did not open,
  // what a server refused or did not answer (the terminal shows the latter as they come).
  std::vector<JobReason> portLines;
};

// What a job reports: terminal text and progress, and its phases and end as typed values.
class JobHost : public TerminalSink {
 public:
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgress(int position) = 0;
  // The job starts a phase; the window has nothing to show for it.
  virtual void EnterPhase(Phase) {}
  // The job has ended and its report is written.
  virtual void JobEnded(const JobEnd&) {}
};

// The window around a job: what the job reports, and the terminal poll, which the job frame
// switches off before the job and on again after it.
class JobWindow : public JobHost {
 public:
  virtual void SetPollEnabled(bool enabled) = 0;
};

// The text-only rule of AddTerminalLine, shared by every implementation: an empty text or one that
// ends with a line end gets line and CR LF; otherwise CR LF and then line (no line end after it).
inline void AddLineToText(QString& text, const QString& line) {
  if (text.isEmpty() || text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
    text += line;
    text += QStringLiteral("\r\n");
  } else {
    text += QStringLiteral("\r\n");
    text += line;
  }
}

}  // namespace lxa
