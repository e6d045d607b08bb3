#include "flash/flash_cli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace lxa::flash {

namespace {

// The value of an option written as "--name value" or "--name=value"; at is moved past it.
std::optional<QString> OptionValue(const QStringList& args, qsizetype& at, const QString& name) {
  const QString& arg = args[at];
  if (arg.startsWith(name + QLatin1Char('='))) return arg.mid(name.size() + 1);
  if (arg != name) return std::nullopt;
  if (at + 1 >= args.size()) return QString();
  return args[++at];
}

Command UsageError(const QString& why) {
  Command c;
  c.kind = Command::Kind::UsageError;
  c.error = why;
  return c;
}

QString Bar(int percent, int width) {
  const int filled = std::clamp(percent, 0, 100) * width / 100;
  return QStringLiteral("[") + QString(filled, QLatin1Char('#')) +
         QString(width - filled, QLatin1Char('-')) + QStringLiteral("]");
}

QString Rate(const PortProgress& p) {
  if (p.seconds <= 0) return QStringLiteral("-");
  return QStringLiteral("%1 B/s").arg(
      static_cast<qint64>(std::llround(static_cast<double>(p.bytes) / p.seconds)));
}

QString Seconds(double s) { return QString::number(s, 'f', 2); }

}  // namespace

QString UsageText() {
  return QStringLiteral(
      "Aufruf: lxa-flash --procedure app|legacy|isp --port GERÄT [--port GERÄT]...\n"
      "                  [--line 0|1|2] [--verify|--no-verify] [--json BERICHT] DATEI.hex\n"
      "\n"
      "Lädt eine Firmware-Datei (Intel HEX) in einen oder mehrere Monitore, auf jedem Port\n"
      "gleichzeitig, mit denselben Abläufen wie das Fenster des LXA Service Tools.\n"
      "\n"
      "  --procedure app     Download über die Monitor-Anwendung (\"Update (VRN)\")\n"
      "              legacy  Download über den älteren Zeilen-Loader (\"Update (Realterm)\")\n"
      "              isp     Download über den Boot-Loader des Controllers (\"Update "
      "(Bootloader)\")\n"
      "  --port GERÄT        eine Zahl n (COMn, /dev/ttyS<n-1>), ein Gerätepfad oder ein Name\n"
      "                      unter /dev; mehrfach angeben für mehrere Monitore\n"
      "  --line 0|1|2        Eintrag der Schnittstellen-Einstellungen: 0 \"115200,8,E,1\",\n"
      "                      1 \"460800,8,E,1\", 2 \"115200,8,N,1\" (ohne Angabe wie Eintrag 0)\n"
      "  --verify            nur isp: jeden Block nach dem Kopieren mit dem RAM vergleichen\n"
      "                      (Voreinstellung)\n"
      "  --no-verify         nur isp: nicht vergleichen\n"
      "  --json BERICHT      den Abschlussbericht auch als JSON in diese Datei schreiben\n"
      "  --help, --version\n"
      "\n"
      "Exit-Status: 0 wenn jeder Port erfolgreich war, 1 wenn ein Port fehlschlug oder der\n"
      "Lauf abgebrochen wurde, 2 bei falschem Aufruf oder einer abgelehnten Datei.\n");
}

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

Command ParseCommandLine(const QStringList& args) {
  Command command;
  command.kind = Command::Kind::Run;
  Options& o = command.options;
  bool procedureGiven = false;
  std::optional<bool> verify;
  bool lineGiven = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
      command.kind = Command::Kind::Help;
      return command;
    }
    if (arg == QStringLiteral("--version")) {
      command.kind = Command::Kind::Version;
      return command;
    }
    if (auto v = OptionValue(args, i, QStringLiteral("--procedure"))) {
      if (procedureGiven) return UsageError(QStringLiteral("--procedure ist mehrfach angegeben"));
      procedureGiven = true;
      if (*v == QStringLiteral("app"))
        o.procedure = Procedure::Application;
      else if (*v == QStringLiteral("legacy"))
        o.procedure = Procedure::Legacy;
      else if (*v == QStringLiteral("isp"))
        o.procedure = Procedure::Isp;
      else
        return UsageError(
            QStringLiteral("unbekanntes Verfahren \"%1\" (app, legacy oder isp)").arg(*v));
    } else if (auto v = OptionValue(args, i, QStringLiteral("--port"))) {
      if (v->trimmed().isEmpty()) return UsageError(QStringLiteral("--port braucht ein Gerät"));
      o.ports << *v;
    } else if (auto v = OptionValue(args, i, QStringLiteral("--line"))) {
      if (lineGiven) return UsageError(QStringLiteral("--line ist mehrfach angegeben"));
      lineGiven = true;
      if (*v == QStringLiteral("0"))
        o.line = 0;
      else if (*v == QStringLiteral("1"))
        o.line = 1;
      else if (*v == QStringLiteral("2"))
        o.line = 2;
      else
        return UsageError(QStringLiteral("--line nimmt 0, 1 oder 2, nicht \"%1\"").arg(*v));
    } else if (arg == QStringLiteral("--verify") || arg == QStringLiteral("--no-verify")) {
      const bool on = arg == QStringLiteral("--verify");
      if (verify && *verify != on)
        return UsageError(QStringLiteral("--verify und --no-verify zugleich"));
      verify = on;
    } else if (auto v = OptionValue(args, i, QStringLiteral("--json"))) {
      if (v->isEmpty()) return UsageError(QStringLiteral("--json braucht einen Dateinamen"));
      if (!o.json.isEmpty()) return UsageError(QStringLiteral("--json ist mehrfach angegeben"));
      o.json = *v;
    } else if (arg == QStringLiteral("--")) {
      for (++i; i < args.size(); ++i) {
        if (!o.file.isEmpty()) return UsageError(QStringLiteral("mehr als eine Datei angegeben"));
        o.file = args[i];
      }
    } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
      return UsageError(QStringLiteral("unbekannte Option %1").arg(arg));
    } else {
      if (!o.file.isEmpty()) return UsageError(QStringLiteral("mehr als eine Datei angegeben"));
      o.file = arg;
    }
  }
  if (!procedureGiven) return UsageError(QStringLiteral("--procedure fehlt"));
  if (o.ports.isEmpty()) return UsageError(QStringLiteral("kein --port angegeben"));
  if (o.file.isEmpty()) return UsageError(QStringLiteral("keine HEX-Datei angegeben"));
  // Only the boot loader can compare what it flashed; --no-verify is harmless everywhere.
  if (verify.value_or(false) && o.procedure != Procedure::Isp) {
    return UsageError(QStringLiteral("--verify gilt nur für --procedure isp"));
  }
  o.verify = o.procedure == Procedure::Isp && verify.value_or(true);
  return command;
}

int BitsPerCharacter(int settingsIndex) {
  // Start bit, 8 data bits, the parity bit of every entry but 2, and one stop bit.
  return settingsIndex == 2 ? 10 : 11;
}

double WireSeconds(std::int64_t bytes, int settingsIndex) {
  const int baud = settingsIndex == 1 ? 460800 : 115200;
  return static_cast<double>(bytes) * BitsPerCharacter(settingsIndex) / baud;
}

QString LiveLine(const PortProgress& p, int width) {
  const QString tail =
      QStringLiteral(" %1 %2 Bytes %3").arg(Bar(p.percent, 20)).arg(p.bytes).arg(Rate(p));
  QString head = p.device.leftJustified(16) + QLatin1Char(' ') + p.phase.leftJustified(16);
  QString line = head + tail;
  if (width > 0 && line.size() > width) line.truncate(width);
  return line;
}

QString PlainLine(const PortProgress& p) {
  QString line = QStringLiteral("%1: %2 (%3 %, %4 Bytes, %5 s)")
                     .arg(p.device, p.phase)
                     .arg(p.percent)
                     .arg(p.bytes)
                     .arg(Seconds(p.seconds));
  for (QChar& c : line) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
  }
  return line;
}

std::optional<QString> PhaseOfLine(const QString& line) {
  static const struct {
    const char* start;
    const char* phase;
  } kPhases[] = {
      {"Prüfe Hex File", "Prüfe Datei"},
      {"Starte Download", "Download"},
      {"Sending Synchronisation Character", "Synchronisation"},
      {"Unlock", "Entsperren"},
      {"Prepare Flash Erase", "Flash löschen"},
  };
  for (const auto& p : kPhases) {
    if (line.startsWith(QString::fromUtf8(p.start))) return QString::fromUtf8(p.phase);
  }
  return std::nullopt;
}

QString OutcomeText(Outcome outcome) {
  switch (outcome) {
    case Outcome::Succeeded:
      return QStringLiteral("OK");
    case Outcome::Failed:
      return QStringLiteral("FEHLER");
    case Outcome::Stopped:
      return QStringLiteral("ABGEBROCHEN");
  }
  return {};
}

double BoundRatio(const PortResult& r) {
  return r.wireSeconds > 0 ? r.seconds / r.wireSeconds : 0.0;
}

QString ReportTable(const std::vector<PortResult>& results, Procedure procedure) {
  const bool isp = procedure == Procedure::Isp;
  int deviceWidth = 6;
  for (const PortResult& r : results)
    deviceWidth = std::max<int>(deviceWidth, static_cast<int>(r.device.size()));
  auto row = [&](const QString& device, const QString& result, const QString& status,
                 const QString& bytes, const QString& time, const QString& ratio,
                 const QString& verified) {
    QString line = device.leftJustified(deviceWidth) + QStringLiteral("  ") +
                   result.leftJustified(11) + QStringLiteral("  ") + status.leftJustified(6) +
                   QStringLiteral("  ") + bytes.rightJustified(10) + QStringLiteral("  ") +
                   time.rightJustified(8) + QStringLiteral("  ") + ratio.rightJustified(8);
    if (isp) line += QStringLiteral("  ") + verified;
    return line.trimmed() + QLatin1Char('\n');
  };
  QString text = row(QStringLiteral("Gerät"), QStringLiteral("Ergebnis"), QStringLiteral("Status"),
                     QStringLiteral("Bytes"), QStringLiteral("Zeit/s"), QStringLiteral("Faktor"),
                     QStringLiteral("Vergleich"));
  for (const PortResult& r : results) {
    const double ratio = BoundRatio(r);
    text += row(r.device, OutcomeText(r.outcome),
                QStringLiteral("0x%1").arg(r.status, 4, 16, QLatin1Char('0')),
                QString::number(r.wireBytes), Seconds(r.seconds),
                ratio > 0 ? QString::number(ratio, 'f', 3) : QStringLiteral("-"),
                r.verified ? QStringLiteral("ja") : QStringLiteral("nein"));
  }
  for (const PortResult& r : results) {
    if (r.messages.isEmpty()) continue;
    text += QLatin1Char('\n') + r.device + QStringLiteral(":\n");
    for (const QString& m : r.messages) text += QStringLiteral("  ") + m + QLatin1Char('\n');
  }
  return text;
}

QByteArray ReportJson(const std::vector<PortResult>& results, const Options& options) {
  QJsonArray ports;
  for (const PortResult& r : results) {
    QJsonObject o;
    o[QStringLiteral("port")] = r.port;
    o[QStringLiteral("device")] = r.device;
    o[QStringLiteral("result")] = r.outcome == Outcome::Succeeded ? QStringLiteral("succeeded")
                                  : r.outcome == Outcome::Stopped ? QStringLiteral("stopped")
                                                                  : QStringLiteral("failed");
    o[QStringLiteral("status")] = r.status;
    o[QStringLiteral("messages")] = QJsonArray::fromStringList(r.messages);
    o[QStringLiteral("wire_bytes")] = static_cast<qint64>(r.wireBytes);
    o[QStringLiteral("seconds")] = r.seconds;
    o[QStringLiteral("wire_seconds")] = r.wireSeconds;
    o[QStringLiteral("bound_ratio")] = BoundRatio(r);
    o[QStringLiteral("transfer_seconds")] = r.transferSeconds;
    if (options.procedure == Procedure::Isp) o[QStringLiteral("verified")] = r.verified;
    ports.append(o);
  }
  QJsonObject doc;
  doc[QStringLiteral("procedure")] = ProcedureName(options.procedure);
  doc[QStringLiteral("file")] = options.file;
  doc[QStringLiteral("line")] = options.line;
  if (options.procedure == Procedure::Isp) doc[QStringLiteral("verify")] = options.verify;
  doc[QStringLiteral("ok")] = ExitStatus(results) == 0;
  doc[QStringLiteral("ports")] = ports;
  return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

int ExitStatus(const std::vector<PortResult>& results) {
  if (results.empty()) return 1;
  for (const PortResult& r : results) {
    if (r.outcome != Outcome::Succeeded) return 1;
  }
  return 0;
}

}  // namespace lxa::flash
