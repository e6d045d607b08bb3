/*
 * Turns the lxa-flash command line into a Command and formats what the tool prints: live progress
 * lines, the final table and the JSON report. It also maps the port outcomes to the exit status.
 * ParseCommandLine checks the options in a fixed order and returns at the first refusal; each
 * refusal still carries the --json place so that it can be reported there. kStatusBitNames gives
 * each status bit its name, which serves both as the JSON status_bits entry and as the code of the
 * bit's message. ExitStatus and AllConfirmed decide the report's "ok" and "confirmed" fields.
 */
#include "flash/flash_cli.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

#include "flash/device_watch.h"
#include "language/language.h"
#include "lxa_version.h"
#include "serial/port_field.h"

namespace lxa::flash {

namespace {

Command UsageError(const QString& why) {
  Command c;
  c.kind = Command::Kind::UsageError;
  c.error = why;
  return c;
}

// percent is clamped to 0..100 and filled is rounded down. Example: 57 % at width 20 gives
// 57*20/100 = 11 '#' and 9 '-'.
QString Bar(int percent, int width) {
  const int filled = std::clamp(percent, 0, 100) * width / 100;
  return QStringLiteral("[") + QString(filled, QLatin1Char('#')) +
         QString(width - filled, QLatin1Char('-')) + QStringLiteral("]");
}

// The average rate, rounded to whole bytes. Example: 5000 bytes in 2.0 s gives "2500 B/s". Before
// any time has been counted the rate is "-", which also avoids a division by zero.
QString Rate(const PortProgress& p) {
  if (p.seconds <= 0) return QStringLiteral("-");
  return QStringLiteral("%1 B/s").arg(
      static_cast<qint64>(std::llround(static_cast<double>(p.bytes) / p.seconds)));
}

// Always two decimals, for example 0.868 becomes "0.87".
QString Seconds(double s) { return QString::number(s, 'f', 2); }

}  // namespace

// Any scheme with "://" counts as a network port; the scheme itself is not checked here.
bool IsNetworkPort(const QString& port) { return port.contains(QStringLiteral("://")); }

// Examples: "/dev/ttyUSB*" stays as it is and "ttyUSB*" becomes "/dev/ttyUSB*". A name without
// glob characters goes through DevicePath, as a port name does. A relative glob that contains a
// '/' is returned unchanged.
QString PatternPath(const QString& pattern) {
  if (pattern.startsWith(QLatin1Char('/'))) return pattern;
  // A pattern without a folder names devices below /dev, as a port name does.
  if (HasGlob(pattern) && !pattern.contains(QLatin1Char('/')))
    return QStringLiteral("/dev/") + pattern;
  return HasGlob(pattern) ? pattern : DevicePath(pattern);
}

namespace {

// Each status bit by its name, in bit order; the name is also the code of the bit's message.
struct StatusBitName {
  StatusWord bit;
  const char* name;
};
// StatusBitNames lists names in this order. StatusMessages looks a bit up here by exact equality,
// and a bit missing from this table gets the code "status".
constexpr StatusBitName kStatusBitNames[] = {
    {status::kErrorByte, "error_byte"},
    {status::kLineEndInPair, "line_end_in_pair"},
    {status::kBadCharacter, "bad_character"},
    {status::kBadLineStart, "bad_line_start"},
    {status::kWriteIncomplete, "write_incomplete"},
    {status::kTimeout, "timeout"},
    {status::kNotAcknowledged, "not_acknowledged"},
    {status::kFileNotOpened, "file_not_opened"},
    {status::kFileCheckFailed, "file_check_failed"},
    {status::kInvalidRecord, "invalid_record"},
    {status::kSettingsNotSet, "settings_not_set"},
    {status::kPortNotOpened, "port_not_opened"},
    {status::kNoSuccessLine, "no_success_line"},
};

}  // namespace

// The text is printed as it is, so its column alignment relies on the translation keeping the line
// breaks.
QString UsageText() {
  // The whole help is one text for the translators, its lines as they are printed.
  // clang-format off
  return QCoreApplication::translate(
      "lxa::FlashCli",
      "Aufruf: lxa-flash --procedure app|legacy|isp -p GERÄT [-p GERÄT]...\n"
      "                  [--line EINTRAG] [--verify|--no-verify] [--accept-unconfirmed]\n"
      "                  [--json BERICHT|-] [-q] [--lang de|en] DATEI.hex\n"
      "\n"
      "Lädt eine Firmware-Datei (Intel HEX) in einen oder mehrere Monitore, auf jedem Port\n"
      "gleichzeitig, mit denselben Abläufen wie das Fenster des LXA Service Tools. Die Datei\n"
      "darf auch eine Pipe sein; sie wird einmal gelesen und geht an jeden Port.\n"
      "\n"
      "  --procedure app     Download über die Monitor-Anwendung (\"Update (VRN)\")\n"
      "              legacy  Download über den älteren Zeilen-Loader (\"Update (Realterm)\")\n"
      "              isp     Download über den Boot-Loader des Controllers (\"Update (Bootloader)\")\n"
      "  -p, --port GERÄT    eine Zahl n (COMn, /dev/ttyS<n-1>), ein Gerätepfad, ein Name\n"
      "                      unter /dev oder ein Netzport (rfc2217://HOST:PORT,\n"
      "                      socket://HOST:PORT); mehrfach angeben für mehrere Monitore\n"
      "  --line EINTRAG      Schnittstellen-Einstellung, als Nummer oder Text: 0 \"115200,8,E,1\",\n"
      "                      1 \"460800,8,E,1\", 2 \"115200,8,N,1\" (ohne Angabe wie Eintrag 0;\n"
      "                      isp läuft immer mit 115200,8,N,1)\n"
      "  --verify            nur isp: jeden Block nach dem Kopieren mit dem RAM vergleichen\n"
      "                      (Voreinstellung; ab 0x40, darunter liegen die Vektoren des\n"
      "                      Boot-Loaders); --no-verify: nicht vergleichen\n"
      "  --accept-unconfirmed\n"
      "                      einen unbestätigten Download (legacy: der Loader bestätigt\n"
      "                      nichts) als Erfolg werten: Exit-Status 0 statt 3\n"
      "  --json BERICHT      den Abschlussbericht auch als JSON in diese Datei schreiben;\n"
      "                      \"-\" schreibt ihn auf die Standardausgabe, alles andere geht dann\n"
      "                      auf die Standardfehlerausgabe. Eine vorhandene Datei wird nur\n"
      "                      ersetzt, wenn sie ein Bericht von lxa-flash (oder leer) ist;\n"
      "                      /dev/null nimmt ihn ohne Spur; Meldungen: {\"code\", \"text\"}\n"
      "  -q, --quiet         keine Fortschrittszeilen und keine Tabelle (Fehler schon)\n"
      "  --lang SPRACHE      Sprache der Ausgabe: de oder en (ohne Angabe nach dem Locale)\n"
      "  --wait              Produktionsplatz: Geräte zu -p MUSTER ('/dev/ttyUSB*') beim\n"
      "                      Einstecken laden; --count N: Ende nach N, --log DATEI: JSON-Zeilen\n"
      "  -h, --help          diese Hilfe\n"
      "  -V, --version       die Version\n"
      "\n"
      "Exit-Status: 0 wenn jeder Port erfolgreich war, 1 wenn ein Port fehlschlug, 2 bei\n"
      "falschem Aufruf oder einer abgelehnten Datei (dann wurde kein Port berührt), 3 wenn\n"
      "kein Port fehlschlug, aber ein Download unbestätigt blieb (legacy; 0 mit\n"
      "--accept-unconfirmed), 130 nach Strg-C, 143 nach SIGTERM oder SIGHUP (nur wenn ein\n"
      "Download dadurch abgebrochen wurde). --wait: je Einheit; 2 auch bei Protokollfehler.\n");
  // clang-format on
}

// The same names ParseCommandLine accepts for --procedure; they are also written as the report's
// "procedure".
QString ProcedureName(Procedure procedure) {
  switch (procedure) {
    case Procedure::Application:
      return QStringLiteral("app");
    case Procedure::Legacy:
      return QStringLiteral("legacy");
    case Procedure::Isp:
      return QStringLiteral("isp");
  }
  return {};
}

// The value is trimmed first. It may be the entry number, or the entry's LineSettingsText compared
// without regard to case. Entries are tried from 0 to 2 and the first match wins; a value that
// matches none gives nullopt.
std::optional<int> LineEntryOf(const QString& value) {
  const QString v = value.trimmed();
  for (int entry = 0; entry <= 2; ++entry) {
    if (v == QString::number(entry) ||
        v.compare(LineSettingsText(LineSettingsFor(entry)), Qt::CaseInsensitive) == 0) {
      return entry;
    }
  }
  return std::nullopt;
}

// Help and version come first. Then come the parser's own errors, the language, the procedure, the
// ports, --line and --json. After those come the file count, the verify conflict, missing ports
// and file, the --wait options and the patterns. The first refusal ends the parse.
Command ParseCommandLine(const QStringList& args) {
  QCommandLineParser parser;
  // Compacted short options let "-qp X" read as "-q -p X".
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  // The value name (here "v") is what gives an option a value; only the long name, and for --port
  // also "-p", is accepted on the line.
  const QCommandLineOption procedure(QStringLiteral("procedure"), QString(), QStringLiteral("v"));
  const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")}, QString(),
                                QStringLiteral("g"));
  const QCommandLineOption line(QStringLiteral("line"), QString(), QStringLiteral("l"));
  const QCommandLineOption verify(QStringLiteral("verify"));
  const QCommandLineOption noVerify(QStringLiteral("no-verify"));
  const QCommandLineOption acceptUnconfirmed(QStringLiteral("accept-unconfirmed"));
  const QCommandLineOption json(QStringLiteral("json"), QString(), QStringLiteral("j"));
  const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
  const QCommandLineOption wait(QStringLiteral("wait"));
  const QCommandLineOption count(QStringLiteral("count"), QString(), QStringLiteral("n"));
  const QCommandLineOption log(QStringLiteral("log"), QString(), QStringLiteral("f"));
  const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("s"));
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
  parser.addOptions({procedure, port, line, verify, noVerify, acceptUnconfirmed, json, quiet, wait,
                     count, log, lang, help, version});

  Command command;
  // QCommandLineParser takes the first element as the program name, so one is put in front of
  // args.
  const bool parsed = parser.parse(QStringList{QStringLiteral("lxa-flash")} + args);
  // --help and --version answer whatever else the line holds.
  if (parser.isSet(help)) {
    command.kind = Command::Kind::Help;
    return command;
  }
  if (parser.isSet(version)) {
    command.kind = Command::Kind::Version;
    return command;
  }
  // The report's place is known even when the rest of the line is wrong: the refusal goes there.
  const QString reportPlace = parser.values(json).value(0);
  auto refuse = [&reportPlace](const QString& why) {
    Command c = UsageError(why);
    c.options.json = reportPlace;
    return c;
  };
  if (!parsed) {
    if (!parser.unknownOptionNames().isEmpty()) {
      const QString name = parser.unknownOptionNames().first();
      // A one-letter name gets a single dash and a longer name gets two, so the message shows the
      // option as it was written.
      return refuse(QCoreApplication::translate("lxa::FlashCli", "unbekannte Option %1%2")
                        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    // The parser's only other complaint is an option without its value; its text names it.
    const QString text = parser.errorText();
    const qsizetype from = text.indexOf(QLatin1Char('\''));
    const qsizetype to = text.lastIndexOf(QLatin1Char('\''));
    const QString name = from >= 0 && to > from ? text.mid(from + 1, to - from - 1) : text;
    if (name == QStringLiteral("--port") || name == QStringLiteral("-p"))
      return refuse(QCoreApplication::translate("lxa::FlashCli", "--port braucht ein Gerät"));
    if (name == QStringLiteral("--json"))
      return refuse(
          QCoreApplication::translate("lxa::FlashCli", "--json braucht einen Dateinamen oder -"));
    return refuse(QCoreApplication::translate("lxa::FlashCli", "%1 braucht einen Wert").arg(name));
  }

  // The language was chosen from the raw line already; here only a bad value is refused.
  for (const QString& value : parser.values(lang)) {
    // Every --lang value is checked, so a bad value is refused even if a good one comes with it.
    if (!LanguageNamed(value)) return refuse(LanguageOptionError(value));
  }

  // kind is set before the checks; any refusal returns a separate Command from refuse instead.
  command.kind = Command::Kind::Run;
  Options& o = command.options;
  const QStringList procedures = parser.values(procedure);
  if (procedures.size() > 1)
    return refuse(
        QCoreApplication::translate("lxa::FlashCli", "--procedure ist mehrfach angegeben"));
  if (procedures.isEmpty())
    return refuse(QCoreApplication::translate("lxa::FlashCli", "--procedure fehlt"));
  const QString& name = procedures.first();
  if (name == QStringLiteral("app"))
    o.procedure = Procedure::Application;
  else if (name == QStringLiteral("legacy"))
    o.procedure = Procedure::Legacy;
  else if (name == QStringLiteral("isp"))
    o.procedure = Procedure::Isp;
  else
    return refuse(QCoreApplication::translate("lxa::FlashCli",
                                              "unbekanntes Verfahren \"%1\" (app, legacy oder isp)")
                      .arg(name));

  for (const QString& p : parser.values(port)) {
    // A value of spaces only is refused like an empty one.
    if (p.trimmed().isEmpty())
      return refuse(QCoreApplication::translate("lxa::FlashCli", "--port braucht ein Gerät"));
    o.ports << p;
  }
  const QStringList lines = parser.values(line);
  if (lines.size() > 1)
    return refuse(QCoreApplication::translate("lxa::FlashCli", "--line ist mehrfach angegeben"));
  if (!lines.isEmpty()) {
    const std::optional<int> entry = LineEntryOf(lines.first());
    if (!entry) {
      return refuse(
          QCoreApplication::translate(
              "lxa::FlashCli",
              "--line nimmt 0, 1 oder 2 oder deren Einstellung (%1, %2, %3), nicht \"%4\"")
              .arg(LineSettingsText(LineSettingsFor(0)), LineSettingsText(LineSettingsFor(1)),
                   LineSettingsText(LineSettingsFor(2)), lines.first()));
    }
    // With no --line, o.line keeps its default from Options.
    o.line = LineSettingsFor(*entry);
  }
  const QStringList jsons = parser.values(json);
  if (jsons.size() > 1)
    return refuse(QCoreApplication::translate("lxa::FlashCli", "--json ist mehrfach angegeben"));
  if (!jsons.isEmpty()) {
    // "--json=" gives an empty value, which is refused here; "-" is a valid value.
    if (jsons.first().isEmpty())
      return refuse(
          QCoreApplication::translate("lxa::FlashCli", "--json braucht einen Dateinamen oder -"));
    o.json = jsons.first();
  }
  o.quiet = parser.isSet(quiet);
  o.acceptUnconfirmed = parser.isSet(acceptUnconfirmed);
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1)
    return refuse(QCoreApplication::translate("lxa::FlashCli", "mehr als eine Datei angegeben"));
  // This check comes before the missing-port and missing-file checks, so the conflict is reported
  // even when those are also missing.
  if (parser.isSet(verify) && parser.isSet(noVerify))
    return refuse(
        QCoreApplication::translate("lxa::FlashCli", "--verify und --no-verify zugleich"));
  if (o.ports.isEmpty())
    return refuse(QCoreApplication::translate("lxa::FlashCli", "kein --port angegeben"));
  if (files.isEmpty())
    return refuse(QCoreApplication::translate("lxa::FlashCli", "keine HEX-Datei angegeben"));
  o.file = files.first();
  // Only the boot loader can compare what it flashed; --no-verify is harmless everywhere.
  if (parser.isSet(verify) && o.procedure != Procedure::Isp) {
    return refuse(
        QCoreApplication::translate("lxa::FlashCli", "--verify gilt nur für --procedure isp"));
  }
  // For isp, comparing is the default unless --no-verify is given; for the other procedures it is
  // always off.
  o.verify = o.procedure == Procedure::Isp && !parser.isSet(noVerify);

  o.wait = parser.isSet(wait);
  const QStringList counts = parser.values(count);
  const QStringList logs = parser.values(log);
  // --count and --log are refused without --wait before their values are checked.
  if (!o.wait && !counts.isEmpty())
    return refuse(QCoreApplication::translate("lxa::FlashCli", "--count gilt nur mit --wait"));
  if (!o.wait && !logs.isEmpty())
    return refuse(QCoreApplication::translate("lxa::FlashCli", "--log gilt nur mit --wait"));
  if (counts.size() > 1)
    return refuse(QCoreApplication::translate("lxa::FlashCli", "--count ist mehrfach angegeben"));
  if (logs.size() > 1)
    return refuse(QCoreApplication::translate("lxa::FlashCli", "--log ist mehrfach angegeben"));
  if (!counts.isEmpty()) {
    bool ok = false;
    // toInt accepts only a whole number, after trimming. "0", "-1" and "3x" are all refused.
    const int n = counts.first().trimmed().toInt(&ok);
    if (!ok || n < 1)
      return refuse(
          QCoreApplication::translate("lxa::FlashCli", "--count nimmt eine Zahl ab 1, nicht \"%1\"")
              .arg(counts.first()));
    o.count = n;
  }
  if (!logs.isEmpty()) {
    if (logs.first().isEmpty())
      return refuse(QCoreApplication::translate("lxa::FlashCli", "--log braucht einen Dateinamen"));
    o.log = logs.first();
  }
  // In wait mode every port value is a pattern. A network port is kept as it is; any other value
  // must pass IsValidPattern and is made absolute by PatternPath. o.ports then holds the patterns
  // instead of the raw values.
  if (o.wait) {
    QStringList patterns;
    for (const QString& p : o.ports) {
      if (IsNetworkPort(p)) {
        patterns << p;  // taken as it is
        continue;
      }
      if (!IsValidPattern(p))
        return refuse(
            QCoreApplication::translate("lxa::FlashCli", "\"%1\" ist kein gültiges Suchmuster")
                .arg(p));
      patterns << PatternPath(p);
    }
    o.ports = patterns;
  }
  return command;
}

// One start bit, the data bits, a parity bit unless parity is 'N', and the stop bits. Example: 8E1
// gives 1+8+1+1 = 11 bits.
int BitsPerCharacter(const LineSettings& settings) {
  return 1 + settings.dataBits + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
}

// The least time the bytes need on the line. Example: 10000 bytes at 115200 8N1 take
// 10000*10/115200 ≈ 0.868 s.
double WireSeconds(std::int64_t bytes, const LineSettings& settings) {
  return static_cast<double>(bytes) * BitsPerCharacter(settings) / settings.baud;
}

QString PhaseText(Phase phase) {
  switch (phase) {
    case Phase::CheckFile:
      return QCoreApplication::translate("lxa::FlashCli", "Prüfe Datei");
    case Phase::Request:
      return QCoreApplication::translate("lxa::FlashCli", "Loader-Anfrage");
    case Phase::Synchronisation:
      return QCoreApplication::translate("lxa::FlashCli", "Synchronisation");
    case Phase::Unlock:
      return QCoreApplication::translate("lxa::FlashCli", "Entsperren");
    case Phase::Erase:
      return QCoreApplication::translate("lxa::FlashCli", "Flash löschen");
    case Phase::Transfer:
      return QCoreApplication::translate("lxa::FlashCli", "Übertragung");
    case Phase::StartProgram:
      return QCoreApplication::translate("lxa::FlashCli", "Programmstart");
    case Phase::Closing:
      return QCoreApplication::translate("lxa::FlashCli", "Abschluss");
  }
  return {};
}

// A finished outcome takes precedence over the phase. A port with neither an outcome nor a phase
// shows "Start".
QString StageText(const PortProgress& p) {
  if (p.outcome) {
    switch (*p.outcome) {
      case Outcome::Succeeded:
        return QCoreApplication::translate("lxa::FlashCli", "fertig");
      case Outcome::Unconfirmed:
        return QCoreApplication::translate("lxa::FlashCli", "übertragen, unbestätigt");
      case Outcome::Stopped:
        return QCoreApplication::translate("lxa::FlashCli", "gestoppt");
      case Outcome::Failed:
        return QCoreApplication::translate("lxa::FlashCli", "fehlgeschlagen");
    }
  }
  return p.phase ? PhaseText(*p.phase) : QCoreApplication::translate("lxa::FlashCli", "Start");
}

// Device and stage are padded to 16 columns, but longer texts are not cut there, which can shift
// the bar. Only the whole line is cut when width is above 0.
QString LiveLine(const PortProgress& p, int width) {
  const QString tail =
      QLatin1Char(' ') + QCoreApplication::translate("lxa::FlashCli", "%1 %2 Bytes %3")
                             .arg(Bar(p.percent, 20))
                             .arg(p.bytes)
                             .arg(Rate(p));
  QString head = p.device.leftJustified(16) + QLatin1Char(' ') + StageText(p).leftJustified(16);
  QString line = head + tail;
  if (width > 0 && line.size() > width) line.truncate(width);
  return line;
}

// Characters below 0x20 and DEL become '?', so device names and messages cannot carry control
// characters into the output.
QString Printable(QString text) {
  for (QChar& c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
  }
  return text;
}

QString PlainLine(const PortProgress& p) {
  return Printable(QCoreApplication::translate("lxa::FlashCli", "%1: %2 (%3 %, %4 Bytes, %5 s)")
                       .arg(p.device, StageText(p))
                       .arg(p.percent)
                       .arg(p.bytes)
                       .arg(Seconds(p.seconds)));
}

QString OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Succeeded:
      return QCoreApplication::translate("lxa::FlashCli", "OK");
    case Outcome::Unconfirmed:
      return QCoreApplication::translate("lxa::FlashCli", "übertragen, unbestätigt");
    case Outcome::Failed:
      return QCoreApplication::translate("lxa::FlashCli", "FEHLER");
    case Outcome::Stopped:
      return QCoreApplication::translate("lxa::FlashCli", "gestoppt");
  }
  return {};
}

// The names are listed in table order; a set bit that is missing from the table is left out.
QStringList StatusBitNames(std::int32_t word) {
  QStringList names;
  for (const StatusBitName& n : kStatusBitNames) {
    if (word & n.bit) names << QString::fromLatin1(n.name);
  }
  return names;
}

// The StatusLines texts are kept as they are. Only each line's code is looked up, falling back to
// "status".
ReportMessages StatusMessages(std::int32_t word) {
  ReportMessages messages;
  if (word == 0) return messages;
  // The lines in ReportStatus's order, each coded by the name of the bit it says.
  for (StatusLine& line : StatusLines(word)) {
    QString code = QStringLiteral("status");
    for (const StatusBitName& n : kStatusBitNames) {
      if (n.bit == line.bit) {
        code = QString::fromLatin1(n.name);
        break;
      }
    }
    messages.push_back({code, std::move(line.text)});
  }
  return messages;
}

// code must be a Latin-1 string.
ReportMessage Message(const char* code, const QString& text) {
  return {QString::fromLatin1(code), text};
}

QJsonArray MessagesJson(const ReportMessages& messages) {
  QJsonArray array;
  for (const ReportMessage& m : messages) {
    QJsonObject o;
    o[QStringLiteral("code")] = m.code;
    o[QStringLiteral("text")] = m.text;
    array.append(o);
  }
  return array;
}

// A stop ends a wait the same way a time-out does, so a stopped port's reported status loses the
// time-out bit. EndMessages clears the same bit for the same reason.
std::int32_t ReportedStatus(const PortOutcome& result) {
  return result.outcome == Outcome::Stopped ? result.status & ~status::kTimeout : result.status;
}

// The messages come in this order: status lines, the monitor's error byte, the job's reasons, and
// then the stop line.
ReportMessages EndMessages(const JobEnd& end, bool stopped) {
  // A wait that a stop ended says "time-out" in the status word; a stopped port is no time-out.
  const StatusWord word = stopped ? end.word & ~status::kTimeout : end.word;
  // A success needs no line: the table says so (and the application download writes none).
  ReportMessages messages = StatusMessages(word);
  if (!end.errorByte.isEmpty()) {
    messages.push_back(
        Message(code::kMonitorError,
                QCoreApplication::translate("lxa::FlashCli", "Fehlerbyte des Monitors: %1")
                    .arg(end.errorByte)));
  }
  for (const JobReason& reason : end.reasons)
    messages.push_back(Message(ReasonCodeName(reason.code), reason.text));
  if (stopped) {
    messages.push_back(Message(
        code::kStopped, QCoreApplication::translate(
                            "lxa::FlashCli", "Gestoppt: der Download wurde auf Wunsch beendet")));
  }
  return messages;
}

// Measured time divided by wire time, where 1.0 means the run took exactly as long as its bytes
// need on the line. Example: 2.6 s against 0.868 s gives about 2.995. The ratio is 0 when no wire
// time is known, and the table then shows "-".
double BoundRatio(const PortOutcome& r) {
  return r.wireSeconds > 0 ? r.seconds / r.wireSeconds : 0.0;
}

// The device column is at least 6 wide and grows to the longest device name. The other columns
// have fixed widths, and the comparison column appears only for isp. After the table come the
// messages of each port that has any, under the port's device name.
QString ReportTable(const std::vector<PortOutcome>& results, Procedure procedure) {
  const bool isp = procedure == Procedure::Isp;
  int deviceWidth = 6;
  for (const PortOutcome& r : results)
    deviceWidth = std::max<int>(deviceWidth, static_cast<int>(r.device.size()));
  auto row = [&](const QString& device, const QString& result, const QString& status,
                 const QString& bytes, const QString& time, const QString& ratio,
                 const QString& verified) {
    QString line = device.leftJustified(deviceWidth) + QStringLiteral("  ") +
                   result.leftJustified(23) + QStringLiteral("  ") + status.leftJustified(6) +
                   QStringLiteral("  ") + bytes.rightJustified(10) + QStringLiteral("  ") +
                   time.rightJustified(8) + QStringLiteral("  ") + ratio.rightJustified(8);
    if (isp) line += QStringLiteral("  ") + verified;
    // trimmed drops the padding of the last column, and any leading padding too.
    return line.trimmed() + QLatin1Char('\n');
  };
  QString text = row(QCoreApplication::translate("lxa::FlashCli", "Gerät"),
                     QCoreApplication::translate("lxa::FlashCli", "Ergebnis"),
                     QCoreApplication::translate("lxa::FlashCli", "Status"),
                     QCoreApplication::translate("lxa::FlashCli", "Bytes"),
                     QCoreApplication::translate("lxa::FlashCli", "Zeit/s"),
                     QCoreApplication::translate("lxa::FlashCli", "Faktor"),
                     QCoreApplication::translate("lxa::FlashCli", "Vergleich"));
  for (const PortOutcome& r : results) {
    const double ratio = BoundRatio(r);
    const QString result = OutcomeText(r.outcome);
    const QString verified =
        r.verified
            ? QCoreApplication::translate("lxa::FlashCli", "ja, ab 0x%1").arg(r.verifiedFrom, 0, 16)
            : QCoreApplication::translate("lxa::FlashCli", "nein");
    // The status is shown as at least four hex digits, for example 0x0120.
    text += row(r.device, result,
                QStringLiteral("0x%1").arg(ReportedStatus(r), 4, 16, QLatin1Char('0')),
                QString::number(r.wireBytes), Seconds(r.seconds),
                ratio > 0 ? QString::number(ratio, 'f', 3) : QStringLiteral("-"), verified);
  }
  for (const PortOutcome& r : results) {
    if (r.messages.empty()) continue;
    text += QLatin1Char('\n') + r.device + QStringLiteral(":\n");
    for (const ReportMessage& m : r.messages)
      text += QStringLiteral("  ") + m.text + QLatin1Char('\n');
  }
  return text;
}

// Failed, and any value the switch does not list, gives "failed".
QString ResultName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Succeeded:
      return QStringLiteral("succeeded");
    case Outcome::Unconfirmed:
      return QStringLiteral("unconfirmed");
    case Outcome::Stopped:
      return QStringLiteral("stopped");
    case Outcome::Failed:
      break;
  }
  return QStringLiteral("failed");
}

// isp reports the boot loader's part identification and boot code; the other procedures report the
// monitor's answer.
QJsonObject IdentityJson(const DeviceIdentity& identity, Procedure procedure) {
  QJsonObject o;
  if (procedure == Procedure::Isp) {
    o[QStringLiteral("part_id")] = identity.partId;
    o[QStringLiteral("boot_code")] = identity.bootCode;
  } else {
    o[QStringLiteral("answer")] = identity.answer;
  }
  return o;
}

// An invalid time gives an empty string. Valid times are written in UTC with milliseconds.
QString IsoTime(const QDateTime& time) {
  return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

namespace {

// The head shared by the full report and the no-port report. The "verify" field is written only
// for isp.
QJsonObject RunHead(const Options& options) {
  QJsonObject doc;
  doc[QStringLiteral("program")] = QStringLiteral("lxa-flash");
  doc[QStringLiteral("version")] = QStringLiteral(LXA_VERSION);
  doc[QStringLiteral("procedure")] = ProcedureName(options.procedure);
  if (options.procedure == Procedure::Isp) doc[QStringLiteral("verify")] = options.verify;
  return doc;
}

}  // namespace

// Per-port identity is written only in wait mode. The top-level "messages" stays empty here,
// because every message belongs to a port. "ok" uses the same rule as the exit status,
// --accept-unconfirmed included.
QByteArray ReportJson(const std::vector<PortOutcome>& results, const Options& options,
                      const FileFacts& file) {
  QJsonArray ports;
  for (const PortOutcome& r : results) {
    QJsonObject o;
    o[QStringLiteral("port")] = r.port;
    o[QStringLiteral("device")] = r.device;
    o[QStringLiteral("result")] = ResultName(r.outcome);
    o[QStringLiteral("status")] = ReportedStatus(r);
    o[QStringLiteral("status_bits")] =
        QJsonArray::fromStringList(StatusBitNames(ReportedStatus(r)));
    o[QStringLiteral("messages")] = MessagesJson(r.messages);
    o[QStringLiteral("line")] = r.line;
    o[QStringLiteral("started")] = IsoTime(r.started);
    o[QStringLiteral("ended")] = IsoTime(r.ended);
    o[QStringLiteral("wire_bytes")] = static_cast<qint64>(r.wireBytes);
    o[QStringLiteral("seconds")] = r.seconds;
    o[QStringLiteral("wire_seconds")] = r.wireSeconds;
    o[QStringLiteral("bound_ratio")] = BoundRatio(r);
    o[QStringLiteral("transfer_seconds")] = r.transferSeconds;
    o[QStringLiteral("confirmed")] = r.confirmed;
    if (options.wait) o[QStringLiteral("identity")] = IdentityJson(r.identity, options.procedure);
    if (options.procedure == Procedure::Isp) {
      o[QStringLiteral("verified")] = r.verified;
      if (r.verified) o[QStringLiteral("verified_from")] = static_cast<qint64>(r.verifiedFrom);
    }
    ports.append(o);
  }
  QJsonObject doc = RunHead(options);
  QJsonObject f;
  f[QStringLiteral("path")] = file.path;
  f[QStringLiteral("size")] = static_cast<qint64>(file.size);
  f[QStringLiteral("sha256")] = QString::fromLatin1(file.sha256);
  doc[QStringLiteral("file")] = f;
  doc[QStringLiteral("ok")] = ExitStatus(results, options.acceptUnconfirmed) == 0;
  doc[QStringLiteral("confirmed")] = AllConfirmed(results);
  doc[QStringLiteral("refused")] = false;
  doc[QStringLiteral("messages")] = QJsonArray();
  doc[QStringLiteral("ports")] = ports;
  return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// For a run that used no port: only the file path is known, with no size or hash. refused marks a
// refused command line or file.
QByteArray NoPortsJson(const Options& options, const ReportMessages& lines, bool refused) {
  QJsonObject doc = RunHead(options);
  QJsonObject f;
  f[QStringLiteral("path")] = options.file;
  doc[QStringLiteral("file")] = f;
  doc[QStringLiteral("ok")] = false;
  doc[QStringLiteral("confirmed")] = false;
  doc[QStringLiteral("refused")] = refused;
  doc[QStringLiteral("messages")] = MessagesJson(lines);
  doc[QStringLiteral("ports")] = QJsonArray();
  return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// Any outcome other than Succeeded or Unconfirmed, Stopped included, gives 1. Example: Succeeded
// and Unconfirmed give 3, or 0 with acceptUnconfirmed. No results at all gives 1.
int ExitStatus(const std::vector<PortOutcome>& results, bool acceptUnconfirmed) {
  if (results.empty()) return 1;
  bool unconfirmed = false;
  for (const PortOutcome& r : results) {
    if (r.outcome == Outcome::Unconfirmed) {
      unconfirmed = true;
    } else if (r.outcome != Outcome::Succeeded) {
      return 1;
    }
  }
  return unconfirmed && !acceptUnconfirmed ? 3 : 0;
}

// An empty list counts as not confirmed, so a run without ports never reports "confirmed".
bool AllConfirmed(const std::vector<PortOutcome>& results) {
  if (results.empty()) return false;
  for (const PortOutcome& r : results) {
    if (!r.confirmed) return false;
  }
  return true;
}

}  // namespace lxa::flash
