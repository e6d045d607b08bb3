#pragma once
// lxa-flash without its threads and ports: the command line, the live and plain progress lines, and
// the closing report as a table and as JSON. Plain functions of values, so tests call them
// directly.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace lxa::flash {

enum class Procedure { Application, Legacy, Isp };

struct Options {
  Procedure procedure = Procedure::Application;
  QStringList ports;   // as given: a number, a device path or a name below /dev
  int line = -1;       // entry of the line-settings list; -1 is the window's "no entry chosen"
  bool verify = true;  // boot-loader download only: compare every block after it is copied
  QString json;        // where the report goes as JSON; empty for none
  QString file;
};

// What the command line asks for: a run, the usage text, the version, or a usage error (exit 2).
struct Command {
  enum class Kind { Run, Help, Version, UsageError } kind = Kind::UsageError;
  Options options;
  QString error;  // for UsageError: what was wrong, one German line
};

// args without the program's name.
Command ParseCommandLine(const QStringList& args);
QString UsageText();
// The name on the command line and in the report: "app", "legacy", "isp".
QString ProcedureName(Procedure procedure);

// The bits one character takes on the line of a settings entry: start, 8 data, parity, stop.
int BitsPerCharacter(int settingsIndex);
// The shortest time the bytes can take on that line, in seconds.
double WireSeconds(std::int64_t bytes, int settingsIndex);

// ---------------------------------------------------------------------------------------------
// Progress while the downloads run

struct PortProgress {
  QString device;
  QString phase;           // what the procedure does now, from its terminal lines
  int percent = 0;         // 0..100
  std::int64_t bytes = 0;  // bytes the host has put on the line
  double seconds = 0;      // since the start
};

// One line per port for a terminal, width characters at most (no line end):
// device, phase, a bar, bytes and rate.
QString LiveLine(const PortProgress& progress, int width);
// One line for a log or a pipe, printed when the phase changes: no control characters.
QString PlainLine(const PortProgress& progress);

// The phase a procedure's terminal line starts, or nothing when the line starts none.
std::optional<QString> PhaseOfLine(const QString& line);

// ---------------------------------------------------------------------------------------------
// The closing report

enum class Outcome { Succeeded, Failed, Stopped };

struct PortResult {
  QString port;    // as given on the command line
  QString device;  // the device it names
  Outcome outcome = Outcome::Failed;
  std::int32_t status = 0;  // the job's status word
  QStringList messages;     // its German status lines, and any line that says why it failed
  std::int64_t wireBytes = 0;
  double seconds = 0;
  double wireSeconds = 0;  // the shortest time those bytes take on the line
  // From the progress bar's start to its 100 %; 0 when it never got there.
  double transferSeconds = 0;
  bool verified = false;  // boot-loader download: every block compared equal after its copy
};

QString OutcomeText(Outcome outcome);
// Time divided by the wire-time bound; 0 when nothing went on the wire.
double BoundRatio(const PortResult& result);

// A table with a header and one row per port, then each port's messages below it.
QString ReportTable(const std::vector<PortResult>& results, Procedure procedure);
// The same as a JSON document: {"procedure", "file", "ok", "ports": [...]}.
QByteArray ReportJson(const std::vector<PortResult>& results, const Options& options);

// 0 when every port succeeded, 1 otherwise.
int ExitStatus(const std::vector<PortResult>& results);

}  // namespace lxa::flash
