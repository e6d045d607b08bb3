// lxa-flash's command line, progress lines and closing report, as plain values.
#include "flash/flash_cli.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lxa::flash {
namespace {

QStringList Split(const char* line) {
  return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(FlashCommandLine, RunsWithWhatWasAskedFor) {
  const Command c = ParseCommandLine(
      Split("--procedure isp --port 3 --port=/dev/ttyUSB0 --line 2 --json=r.json fw.hex"));
  ASSERT_EQ(c.kind, Command::Kind::Run) << c.error.toStdString();
  EXPECT_EQ(c.options.procedure, Procedure::Isp);
  EXPECT_EQ(c.options.ports, QStringList({QStringLiteral("3"), QStringLiteral("/dev/ttyUSB0")}));
  EXPECT_EQ(c.options.line, 2);
  EXPECT_TRUE(c.options.verify) << "on by default for the boot loader";
  EXPECT_EQ(c.options.json, QStringLiteral("r.json"));
  EXPECT_EQ(c.options.file, QStringLiteral("fw.hex"));

  const Command app = ParseCommandLine(Split("fw.hex --port ttyACM0 --procedure app --no-verify"));
  ASSERT_EQ(app.kind, Command::Kind::Run);
  EXPECT_EQ(app.options.line, -1) << "no entry chosen, as in the window";
  EXPECT_FALSE(app.options.verify);
  EXPECT_FALSE(
      ParseCommandLine(Split("--procedure isp --port 1 --no-verify f.hex")).options.verify);
}

TEST(FlashCommandLine, UsageErrorsAndRequests) {
  const struct {
    const char* args;
    Command::Kind kind;
    const char* says;
  } cases[] = {
      {"--help", Command::Kind::Help, ""},
      {"--procedure app --version", Command::Kind::Version, ""},
      {"--port 1 f.hex", Command::Kind::UsageError, "--procedure fehlt"},
      {"--procedure flash --port 1 f.hex", Command::Kind::UsageError, "unbekanntes Verfahren"},
      {"--procedure app f.hex", Command::Kind::UsageError, "kein --port"},
      {"--procedure app --port 1", Command::Kind::UsageError, "keine HEX-Datei"},
      {"--procedure app --port 1 a.hex b.hex", Command::Kind::UsageError, "mehr als eine Datei"},
      {"--procedure app --port 1 --line 3 f.hex", Command::Kind::UsageError,
       "--line nimmt 0, 1 oder 2"},
      {"--procedure app --port 1 --speed 9600 f.hex", Command::Kind::UsageError,
       "unbekannte Option --speed"},
      {"--procedure app --port 1 --verify f.hex", Command::Kind::UsageError,
       "nur für --procedure isp"},
      {"--procedure isp --port 1 --verify --no-verify f.hex", Command::Kind::UsageError,
       "zugleich"},
      {"--procedure app --port", Command::Kind::UsageError, "--port braucht ein Gerät"},
      {"--procedure app --port 1 --json f.hex", Command::Kind::UsageError, "keine HEX-Datei"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Command command = ParseCommandLine(Split(c.args));
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_TRUE(command.error.contains(QString::fromUtf8(c.says))) << command.error.toStdString();
  }
}

TEST(FlashProgress, LinesForATerminalAndForALog) {
  PortProgress p{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("Synchronisation"), 45, 12345, 2.0};
  const QString live = LiveLine(p, 200);
  EXPECT_TRUE(live.startsWith(QStringLiteral("/dev/ttyUSB0")));
  EXPECT_TRUE(live.contains(QStringLiteral("[#########-----------]")));
  EXPECT_TRUE(live.contains(QStringLiteral("12345 Bytes")));
  EXPECT_TRUE(live.contains(QStringLiteral("6173 B/s")));
  EXPECT_EQ(LiveLine(p, 30).size(), 30);

  p.phase = QStringLiteral("a\x1b[2Jb");
  const QString plain = PlainLine(p);
  EXPECT_EQ(plain, QStringLiteral("/dev/ttyUSB0: a?[2Jb (45 %, 12345 Bytes, 2.00 s)"));
}

TEST(FlashProgress, ThePhasesTheProceduresLinesStart) {
  EXPECT_EQ(PhaseOfLine(QStringLiteral("Prüfe Hex File")), QStringLiteral("Prüfe Datei"));
  EXPECT_EQ(PhaseOfLine(QStringLiteral("Sending Synchronisation Character 0x3F")),
            QStringLiteral("Synchronisation"));
  EXPECT_EQ(PhaseOfLine(QStringLiteral("Prepare Flash Erase")), QStringLiteral("Flash löschen"));
  EXPECT_EQ(PhaseOfLine(QStringLiteral("Page: 0x0001")), std::nullopt);
}

std::vector<PortResult> TwoPorts() {
  PortResult good;
  good.port = QStringLiteral("/tmp/a");
  good.device = QStringLiteral("/tmp/a");
  good.outcome = Outcome::Succeeded;
  good.messages = {QStringLiteral("Datei fehlerfrei übertragen")};
  good.wireBytes = 11520;
  good.seconds = 1.05;
  good.wireSeconds = WireSeconds(11520, 2);
  good.verified = true;
  PortResult bad;
  bad.port = QStringLiteral("7");
  bad.device = QStringLiteral("/dev/ttyS6");
  bad.outcome = Outcome::Failed;
  bad.status = 0x0c00;
  bad.messages = {QStringLiteral("Fehler: COM-Parameter konnten nicht gesetzt werden"),
                  QStringLiteral("Fehler: COM Port konnte nicht geöffnet werden")};
  return {good, bad};
}

TEST(FlashReport, TableAndJsonTellTheSame) {
  const std::vector<PortResult> results = TwoPorts();
  EXPECT_DOUBLE_EQ(results[0].wireSeconds, 1.0) << "8N1 at 115200: 10 bits a character";
  EXPECT_DOUBLE_EQ(WireSeconds(11520, 0), 1.1) << "8E1: 11 bits";
  EXPECT_EQ(ExitStatus(results), 1);
  EXPECT_EQ(ExitStatus({results[0]}), 0);
  EXPECT_EQ(ExitStatus({}), 1);

  const QStringList table = ReportTable(results, Procedure::Isp).split(QLatin1Char('\n'));
  EXPECT_TRUE(table[0].startsWith(QStringLiteral("Gerät")));
  EXPECT_EQ(table[1].split(QLatin1Char(' '), Qt::SkipEmptyParts),
            QStringList({"/tmp/a", "OK", "0x0000", "11520", "1.05", "1.050", "ja"}));
  EXPECT_EQ(table[2].split(QLatin1Char(' '), Qt::SkipEmptyParts),
            QStringList({"/dev/ttyS6", "FEHLER", "0x0c00", "0", "0.00", "-", "nein"}));
  EXPECT_TRUE(table.contains(QStringLiteral("  Fehler: COM Port konnte nicht geöffnet werden")));

  Options options;
  options.procedure = Procedure::Isp;
  options.file = QStringLiteral("fw.hex");
  const QJsonObject doc = QJsonDocument::fromJson(ReportJson(results, options)).object();
  EXPECT_EQ(doc[QStringLiteral("procedure")].toString(), QStringLiteral("isp"));
  EXPECT_FALSE(doc[QStringLiteral("ok")].toBool());
  const QJsonArray ports = doc[QStringLiteral("ports")].toArray();
  ASSERT_EQ(ports.size(), 2);
  EXPECT_EQ(ports[0][QStringLiteral("result")].toString(), QStringLiteral("succeeded"));
  EXPECT_DOUBLE_EQ(ports[0][QStringLiteral("bound_ratio")].toDouble(), 1.05);
  EXPECT_EQ(ports[1][QStringLiteral("status")].toInt(), 0x0c00);
  EXPECT_EQ(ports[1][QStringLiteral("messages")].toArray().size(), 2);
}

}  // namespace
}  // namespace lxa::flash
