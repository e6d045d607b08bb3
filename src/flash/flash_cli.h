#pragma once
// lxa-flash without its threads and ports: the command line, the live and plain progress lines, and
// the closing report as a table and as JSON. Plain functions of values, so tests call them
// directly.
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "jobs/job_host.h"
#include "jobs/status.h"
#include "serial/serial_port.h"

namespace lxa::flash {

enum class Procedure { Application, Legacy, Isp };

struct Options {
  Procedure procedure = Procedure::Application;
  QStringList ports;  // as given: a number, a device path or a name below /dev
  // The line settings of the --line entry; without it those of the window's "no entry chosen".
  LineSettings line = LineSettingsFor(-1);
  bool verify = true;  // boot-loader download only: compare every block after it is copied
  QString json;        // where the report goes as JSON: a path, "-" for standard output, or empty
  bool quiet = false;  // no progress lines and no table; refusals and failures are still said
  // A download its protocol cannot confirm (the legacy loader's) counts as a success for the exit
  // status; otherwise it gives exit status 3.
  bool acceptUnconfirmed = false;
  QString file;
  // The production station: the ports are glob patterns of devices, each flashed as it is plugged
  // in, once per plug, until count units have ended (0: until a stop signal); one record per unit
  // goes to log when given.
  bool wait = false;
  int count = 0;
  QString log;
};

// What the command line asks for: a run, the usage text, the version, or a usage error (exit 2).
struct Command {
  enum class Kind { Run, Help, Version, UsageError } kind = Kind::UsageError;
  Options options;
  QString error;  // for UsageError: what was wrong, one line in the run's language; options.json
                  // still names the report when the line gave one, so that the refusal is
                  // reported there
};

// args without the program's name.
Command ParseCommandLine(const QStringList& args);
QString UsageText();
// Whether a port names a network server (rfc2217://, socket://).
bool IsNetworkPort(const QString& port);
// A --wait pattern as an absolute path pattern: one without a folder is below /dev; one without
// glob characters names its device as a port does (a number, a name).
QString PatternPath(const QString& pattern);
// The name on the command line and in the report: "app", "legacy", "isp".
QString ProcedureName(Procedure procedure);
// The line-settings entry a --line value names: its number or its text ("115200,8,N,1").
std::optional<int> LineEntryOf(const QString& value);

// The bits one character takes on a line with these settings: start, data, parity, stop.
int BitsPerCharacter(const LineSettings& settings);
// The shortest time the bytes can take on that line, in seconds.
double WireSeconds(std::int64_t bytes, const LineSettings& settings);

// ---------------------------------------------------------------------------------------------
// Progress while the downloads run

// Unconfirmed: every line went out and nothing failed, but the protocol acknowledges nothing, so
// whether the monitor took them is not known (the legacy loader).
enum class Outcome { Succeeded, Unconfirmed, Failed, Stopped };

struct PortProgress {
  QString device;
  std::optional<Phase> phase;      // the job's phase; none before its first
  std::optional<Outcome> outcome;  // set once the job has ended
  int percent = 0;                 // 0..100
  std::int64_t bytes = 0;          // bytes the host has put on the line
  double seconds = 0;              // since the start
};

// The name of a phase, and of where a port stands (its phase or its end).
QString PhaseText(Phase phase);
QString StageText(const PortProgress& progress);

// One line per port for a terminal, width characters at most (no line end):
// device, stage, a bar, bytes and rate.
QString LiveLine(const PortProgress& progress, int width);
// The text with every control character as '?', so that a device name cannot forge lines.
QString Printable(QString text);
// One line for a log or a pipe, printed when the stage changes: no control characters.
QString PlainLine(const PortProgress& progress);

// ---------------------------------------------------------------------------------------------
// The closing report

// One message of the report: a code that programs read, the same in every language
// ("timeout", "connection_lost", "stopped", ...), and the line for people in the run's language.
struct ReportMessage {
  QString code;
  QString text;
  bool operator==(const ReportMessage&) const = default;
};
using ReportMessages = std::vector<ReportMessage>;

// lxa-flash's own message codes (the job's reasons bring theirs, ReasonCodeName).
namespace code {
inline constexpr char kUsageError[] = "usage_error";
inline constexpr char kDeviceTwice[] = "device_given_twice";
inline constexpr char kReportUnfinished[] = "report_unfinished";
inline constexpr char kFileNotOpened[] = "file_not_opened";
inline constexpr char kFileTooLarge[] = "file_too_large";
inline constexpr char kFileCheck[] = "file_check";
inline constexpr char kFileNotSent[] = "file_not_sent";
inline constexpr char kNoDataRecord[] = "no_data_record";
inline constexpr char kMonitorError[] = "monitor_error";
inline constexpr char kStopped[] = "stopped";
inline constexpr char kStoppedBeforeStart[] = "stopped_before_start";
inline constexpr char kLogNotWritten[] = "log_not_written";
}  // namespace code

ReportMessage Message(const char* code, const QString& text);
// The messages as the report holds them: [{"code": ..., "text": ...}, ...].
QJsonArray MessagesJson(const ReportMessages& messages);

// What came of one port's download.
struct PortOutcome {
  QString port;    // as given on the command line
  QString device;  // the device it names
  Outcome outcome = Outcome::Failed;
  std::int32_t status = 0;  // the job's status word
  ReportMessages messages;  // its status lines, and any line that says why it failed
  QString line;             // the line settings the download ran with ("115200,8,N,1")
  QDateTime started, ended;
  std::int64_t wireBytes = 0;
  double seconds = 0;
  double wireSeconds = 0;  // the shortest time those bytes take on the line
  // From the progress bar's start to its 100 %; 0 when it never got there.
  double transferSeconds = 0;
  // Boot-loader download: every block compared equal after its copy, from this address on (the
  // boot loader shows its own vectors below it, so those bytes cannot be compared).
  bool verified = false;
  std::uint32_t verifiedFrom = 0;
  // False when the procedure cannot confirm what it sent (every legacy download).
  bool confirmed = true;
  // What the device said about itself (the station asks; see DeviceIdentity).
  DeviceIdentity identity;
};

// The file every port was given.
struct FileFacts {
  QString path;
  std::int64_t size = 0;
  QByteArray sha256;  // hex
};

QString OutcomeText(Outcome outcome);
// The outcome as the JSON report and the unit log name it: "succeeded", "unconfirmed", "failed",
// "stopped".
QString ResultName(Outcome outcome);
// Who the unit is, as the report and the unit log give it: the boot loader's part ID and boot code
// version, or the monitor loader's answer line.
QJsonObject IdentityJson(const DeviceIdentity& identity, Procedure procedure);
// A time in ISO 8601, UTC with its "Z", so that a record read on another machine means the same
// moment; empty for none.
QString IsoTime(const QDateTime& time);
// The status word's bits by name ("timeout", "not_acknowledged", ...), in bit order.
QStringList StatusBitNames(std::int32_t word);
// The status word's lines as ReportStatus writes them, in its order, each with its bit's name as
// its code; none for a clean word.
ReportMessages StatusMessages(std::int32_t word);
// The status word a report gives for a port: a stopped port's wait ended on the stop, not on a
// time-out, so its 0x20 is left out.
std::int32_t ReportedStatus(const PortOutcome& result);
// The messages of a port's end: the status word's (as ReportStatus writes them), the monitor's
// error byte, the job's reasons, and a line for a stop (a stopped wait is no time-out).
ReportMessages EndMessages(const JobEnd& end, bool stopped);
// Time divided by the wire-time bound; 0 when nothing went on the wire.
double BoundRatio(const PortOutcome& result);

// A table with a header and one row per port, then each port's messages below it.
QString ReportTable(const std::vector<PortOutcome>& results, Procedure procedure);
// The same as a JSON document: {"program", "version", "procedure", "file", "ok", "confirmed",
// "refused", "messages", "ports": [...]}. ok is true exactly when the exit status is 0; times are
// UTC.
QByteArray ReportJson(const std::vector<PortOutcome>& results, const Options& options,
                      const FileFacts& file);
// The report of a run without port results: ok false and its lines. refused: the run was refused
// before any port was touched; otherwise it is the report written at the start, which the closing
// report replaces (a run killed in between leaves it, never an older run's).
QByteArray NoPortsJson(const Options& options, const ReportMessages& lines, bool refused);

// 0 when every port succeeded; 1 when any failed or was stopped; 3 when every port succeeded or
// was transferred unconfirmed and at least one is unconfirmed (0 with acceptUnconfirmed).
int ExitStatus(const std::vector<PortOutcome>& results, bool acceptUnconfirmed);
// Every port's download confirmed by its protocol.
bool AllConfirmed(const std::vector<PortOutcome>& results);

}  // namespace lxa::flash
