// lxa-flash's command line, progress lines and closing report, as plain values.
#include "flash/flash_cli.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include "flash/flash_run.h"

namespace lxa::flash {
namespace {

// Splits on single spaces and drops empty parts, so each test line reads like a shell command
// line; no argument in these tests can hold a space.
QStringList Split(const char* line) {
  return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(FlashCommandLine, RunsWithWhatWasAskedFor) {
  // Both "--port 3" and "--port=/dev/ttyUSB0" forms are used here, and the ports must come back in
  // the order given. A bare "3" is kept as written, not turned into a device path.
  const Command c = ParseCommandLine(
      Split("--procedure isp --port 3 --port=/dev/ttyUSB0 --line 2 --json=r.json fw.hex"));
  // ASSERT rather than EXPECT, because every later check reads the options of a Run command; the
  // parser's error text is streamed so that a refusal shows why.
  ASSERT_EQ(c.kind, Command::Kind::Run) << c.error.toStdString();
  EXPECT_EQ(c.options.procedure, Procedure::Isp);
  EXPECT_EQ(c.options.ports, QStringList({QStringLiteral("3"), QStringLiteral("/dev/ttyUSB0")}));
  EXPECT_EQ(c.options.line, LineSettingsFor(2));
  EXPECT_TRUE(c.options.verify) << "on by default for the boot loader";
  EXPECT_EQ(c.options.json, QStringLiteral("r.json"));
  EXPECT_EQ(c.options.file, QStringLiteral("fw.hex"));

  // The file comes first and the options follow, so positional and option arguments may be mixed
  // in any order.
  const Command app = ParseCommandLine(Split("fw.hex --port ttyACM0 --procedure app --no-verify"));
  ASSERT_EQ(app.kind, Command::Kind::Run);
  // Without --line the settings are those of LineSettingsFor(-1), the same value the window uses
  // when no entry is chosen.
  EXPECT_EQ(app.options.line, LineSettingsFor(-1)) << "no entry chosen, as in the window";
  EXPECT_FALSE(app.options.verify);
  // --no-verify turns off the boot loader's default of verifying, whether it stands before or
  // after the file.
  EXPECT_FALSE(
      ParseCommandLine(Split("--procedure isp --port 1 --no-verify f.hex")).options.verify);

  // Short forms, --quiet, --json - and the line settings as text.
  const Command shorts =
      ParseCommandLine(Split("--procedure legacy -p 1 -p 2 -q --json - --line 115200,8,n,1 f.hex"));
  ASSERT_EQ(shorts.kind, Command::Kind::Run) << shorts.error.toStdString();
  EXPECT_EQ(shorts.options.ports, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
  EXPECT_TRUE(shorts.options.quiet);
  EXPECT_EQ(shorts.options.json, QStringLiteral("-"));
  // The text "115200,8,n,1" maps to table entry 2, so a lowercase parity letter is accepted.
  // LineEntryOf returns the entry for a known text and std::nullopt for settings the table lacks,
  // such as 9600 baud.
  EXPECT_EQ(shorts.options.line, LineSettingsFor(2));
  EXPECT_EQ(LineEntryOf(QStringLiteral("460800,8,E,1")), 1);
  EXPECT_EQ(LineEntryOf(QStringLiteral("9600,8,N,1")), std::nullopt);
}

// Help and version requests take precedence over everything else: "--bogus --help" is Help, not an
// unknown option. "--port 1 --json f.hex" shows that --json takes the next word as its file, which
// leaves no HEX file at all.
TEST(FlashCommandLine, UsageErrorsAndRequests) {
  const struct {
    const char* args;
    Command::Kind kind;
    const char* says;
  } cases[] = {
      {"--help", Command::Kind::Help, ""},
      {"-h", Command::Kind::Help, ""},
      {"-V", Command::Kind::Version, ""},
      {"--bogus --help", Command::Kind::Help, ""},
      {"--procedure app --port 1 -x f.hex", Command::Kind::UsageError, "unbekannte Option -x"},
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
    // An empty expected text matches any error, so the Help and Version rows check only the kind.
    EXPECT_TRUE(command.error.contains(QString::fromUtf8(c.says))) << command.error.toStdString();
  }
}

TEST(FlashProgress, LinesForATerminalAndForALog) {
  PortProgress p{
      QStringLiteral("/dev/ttyUSB0"), Phase::Synchronisation, std::nullopt, 45, 12345, 2.0};
  // With a width of 200, the 20-character bar at 45 % shows 9 '#' and 11 '-', and 12345 bytes in
  // 2.0 s gives 6172.5 B/s, which is printed rounded as 6173 B/s. At a width of 30 the line is cut
  // or padded to exactly 30 characters.
  const QString live = LiveLine(p, 200);
  EXPECT_TRUE(live.startsWith(QStringLiteral("/dev/ttyUSB0")));
  EXPECT_TRUE(live.contains(QStringLiteral("Synchronisation")));
  EXPECT_TRUE(live.contains(QStringLiteral("[#########-----------]")));
  EXPECT_TRUE(live.contains(QStringLiteral("12345 Bytes")));
  EXPECT_TRUE(live.contains(QStringLiteral("6173 B/s")));
  EXPECT_EQ(LiveLine(p, 30).size(), 30);

  // The escape character in the device name is printed as '?', so a device name cannot send
  // control sequences to the terminal or the log.
  p.device = QStringLiteral("a\x1b[2Jb");
  p.outcome = Outcome::Stopped;
  EXPECT_EQ(PlainLine(p), QStringLiteral("a?[2Jb: gestoppt (45 %, 12345 Bytes, 2.00 s)"));
}

TEST(FlashReport, EndMessagesComeFromTheTypedEnd) {
  JobEnd end;
  end.word = status::kNotAcknowledged | status::kTimeout;
  end.errorByte = QStringLiteral("ERR_FLASHWRITE");
  end.reasons = {{ReasonCode::CompareFailed, QStringLiteral("Fehler: Vergleich fehlgeschlagen")}};
  // Each line with its code: the status bits' in the report's order, then the error byte's and the
  // job's reasons.
  EXPECT_EQ(
      EndMessages(end, false),
      ReportMessages({{"timeout", QStringLiteral("Fehler: Zeitüberschreitung")},
                      {"not_acknowledged", QStringLiteral("Fehler: Bestätigungsfehler")},
                      {"monitor_error", QStringLiteral("Fehlerbyte des Monitors: ERR_FLASHWRITE")},
                      {"compare_failed", QStringLiteral("Fehler: Vergleich fehlgeschlagen")}}));
  // A stopped wait is no time-out, and a success needs no line.
  JobEnd stopped;
  stopped.word = status::kTimeout;
  // The same timeout bit gives "stopped" and no time-out message once the second argument is true,
  // and a zero word with no reasons gives no messages at all.
  EXPECT_EQ(EndMessages(stopped, true),
            ReportMessages(
                {{"stopped", QStringLiteral("Gestoppt: der Download wurde auf Wunsch beendet")}}));
  EXPECT_TRUE(EndMessages(JobEnd{}, false).empty());
  // Bits that write no line have no message; the file's line comes first, as the report writes it.
  EXPECT_EQ(StatusMessages(status::kNoSuccessLine | status::kErrorByte | status::kTimeout |
                           status::kFileNotOpened),
            ReportMessages(
                {{"file_not_opened", QStringLiteral("Fehler: Datei kann nicht geöffnet werden")},
                 {"timeout", QStringLiteral("Fehler: Zeitüberschreitung")}}));
  // StatusBitNames lists one name for each set bit, in the report's order, and this includes bits
  // that have no message line.
  EXPECT_EQ(StatusBitNames(0x0c20),
            QStringList({"timeout", "settings_not_set", "port_not_opened"}));
}

// Despite its name it returns three outcomes in this order: a verified success, a failure whose
// messages come from its status word, and an unconfirmed copy of the success.
std::vector<PortOutcome> TwoPorts() {
  PortOutcome good;
  good.port = QStringLiteral("/tmp/a");
  good.device = QStringLiteral("/tmp/a");
  good.outcome = Outcome::Succeeded;
  good.messages = {{"status", QStringLiteral("Datei fehlerfrei übertragen")}};
  good.wireBytes = 11520;
  good.seconds = 1.05;
  // 11520 bytes at 8N1 and 115200 baud give 11520 × 10 / 115200 = 1.0 s of pure line time. The
  // measured 1.05 s against this is the 1.05 bound ratio the JSON reports.
  good.wireSeconds = WireSeconds(11520, LineSettingsFor(2));
  good.verified = true;
  good.verifiedFrom = 0x40;
  good.line = QStringLiteral("115200,8,N,1");
  good.started = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
  PortOutcome bad;
  bad.port = QStringLiteral("7");
  bad.device = QStringLiteral("/dev/ttyS6");
  bad.outcome = Outcome::Failed;
  bad.status = 0x0c00;
  bad.messages = StatusMessages(bad.status);
  // Copying the success means only the device, outcome and confirmation flags differ, so every
  // difference in row 3 comes from those fields.
  PortOutcome silent = good;
  silent.device = QStringLiteral("/tmp/b");
  silent.outcome = Outcome::Unconfirmed;
  silent.confirmed = false;
  silent.verified = false;
  return {good, bad, silent};
}

TEST(FlashReport, TableAndJsonTellTheSame) {
  const std::vector<PortOutcome> results = TwoPorts();
  EXPECT_DOUBLE_EQ(results[0].wireSeconds, 1.0) << "8N1 at 115200: 10 bits a character";
  EXPECT_DOUBLE_EQ(WireSeconds(11520, LineSettingsFor(0)), 1.1) << "8E1: 11 bits";
  EXPECT_DOUBLE_EQ(WireSeconds(46080, LineSettingsFor(1)), 1.1) << "8E1 at 460800";

  // Rows are split on runs of spaces, so the check does not depend on column widths; "ja, ab 0x40"
  // arrives as three tokens. A port with no wire time shows "-" where the success shows its ratio.
  const QStringList table = ReportTable(results, Procedure::Isp).split(QLatin1Char('\n'));
  EXPECT_TRUE(table[0].startsWith(QStringLiteral("Gerät")));
  EXPECT_EQ(table[1].split(QLatin1Char(' '), Qt::SkipEmptyParts),
            QStringList({"/tmp/a", "OK", "0x0000", "11520", "1.05", "1.050", "ja,", "ab", "0x40"}));
  EXPECT_EQ(table[2].split(QLatin1Char(' '), Qt::SkipEmptyParts),
            QStringList({"/dev/ttyS6", "FEHLER", "0x0c00", "0", "0.00", "-", "nein"}));
  EXPECT_TRUE(table[3].contains(QStringLiteral("  übertragen, unbestätigt  ")))
      << table[3].toStdString();
  // Each port's messages follow its row as their own lines, indented by two spaces.
  EXPECT_TRUE(table.contains(QStringLiteral("  Fehler: COM Port konnte nicht geöffnet werden")));

  Options options;
  options.procedure = Procedure::Isp;
  options.file = QStringLiteral("fw.hex");
  const FileFacts file{QStringLiteral("fw.hex"), 1234, "ab12"};
  // FileFacts supplies the file name, size and hash that end up under "file". The top-level "ok"
  // is false because one port failed.
  const QJsonObject doc = QJsonDocument::fromJson(ReportJson(results, options, file)).object();
  EXPECT_EQ(doc[QStringLiteral("procedure")].toString(), QStringLiteral("isp"));
  EXPECT_FALSE(doc[QStringLiteral("version")].toString().isEmpty());
  EXPECT_EQ(doc[QStringLiteral("file")][QStringLiteral("size")].toInt(), 1234);
  EXPECT_EQ(doc[QStringLiteral("file")][QStringLiteral("sha256")].toString(),
            QStringLiteral("ab12"));
  EXPECT_FALSE(doc[QStringLiteral("ok")].toBool());
  const QJsonArray ports = doc[QStringLiteral("ports")].toArray();
  ASSERT_EQ(ports.size(), 3);
  EXPECT_EQ(ports[0][QStringLiteral("result")].toString(), QStringLiteral("succeeded"));
  EXPECT_DOUBLE_EQ(ports[0][QStringLiteral("bound_ratio")].toDouble(), 1.05);
  EXPECT_EQ(ports[0][QStringLiteral("line")].toString(), QStringLiteral("115200,8,N,1"));
  EXPECT_EQ(ports[0][QStringLiteral("started")].toString(),
            QStringLiteral("2026-01-02T03:04:05.006Z"));
  EXPECT_EQ(ports[0][QStringLiteral("verified_from")].toInt(), 0x40);
  EXPECT_EQ(ports[1][QStringLiteral("status")].toInt(), 0x0c00);
  EXPECT_EQ(ports[1][QStringLiteral("status_bits")].toArray().size(), 2);
  const QJsonArray messages = ports[1][QStringLiteral("messages")].toArray();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(
      messages[1].toObject(),
      QJsonObject({{"code", "port_not_opened"},
                   {"text", QStringLiteral("Fehler: COM Port konnte nicht geöffnet werden")}}));
  EXPECT_TRUE(ports[0][QStringLiteral("confirmed")].toBool());
  EXPECT_FALSE(ports[2][QStringLiteral("confirmed")].toBool());
  EXPECT_EQ(ports[2][QStringLiteral("result")].toString(), QStringLiteral("unconfirmed"));
  // A single unconfirmed port makes the whole report unconfirmed, even though another port
  // succeeded with confirmation.
  EXPECT_FALSE(doc[QStringLiteral("confirmed")].toBool());

  // NoPortsJson builds the report for a run that never reached a port. Here it is marked refused
  // and still carries its messages with their codes.
  const QJsonObject refused =
      QJsonDocument::fromJson(
          NoPortsJson(options, {Message(code::kUsageError, QStringLiteral("Fehler: x"))}, true))
          .object();
  EXPECT_FALSE(refused[QStringLiteral("ok")].toBool());
  EXPECT_TRUE(refused[QStringLiteral("refused")].toBool());
  EXPECT_EQ(refused[QStringLiteral("messages")].toArray(),
            QJsonArray({QJsonObject({{"code", "usage_error"}, {"text", "Fehler: x"}})}));
}

// The exit status, and with it the report's "ok", from the ports' outcomes: a download its
// protocol cannot confirm is no success unless the caller accepts it, and a stopped port is no
// success either.
TEST(FlashReport, ExitStatusFromTheOutcomes) {
  // Builds a port with only an outcome. It counts as confirmed only when it succeeded, which
  // matches how real outcomes are made.
  const auto port = [](Outcome outcome) {
    PortOutcome r;
    r.outcome = outcome;
    r.confirmed = outcome == Outcome::Succeeded;
    return r;
  };
  const PortOutcome ok = port(Outcome::Succeeded), unconfirmed = port(Outcome::Unconfirmed),
                    failed = port(Outcome::Failed), stopped = port(Outcome::Stopped);
  // Each row gives the exit status without and with accepting unconfirmed ports. Acceptance turns
  // 3 into 0 only when nothing failed or stopped, and an empty port list is never a success.
  const struct {
    std::vector<PortOutcome> ports;
    int status, accepted;
  } cases[] = {
      {{ok, ok}, 0, 0},      {{ok, unconfirmed}, 3, 0},
      {{unconfirmed}, 3, 0}, {{unconfirmed, failed}, 1, 1},
      {{ok, stopped}, 1, 1}, {{}, 1, 1},
  };
  Options options;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ports.size());
    EXPECT_EQ(ExitStatus(c.ports, false), c.status);
    EXPECT_EQ(ExitStatus(c.ports, true), c.accepted);
    for (bool accept : {false, true}) {
      options.acceptUnconfirmed = accept;
      const QJsonObject doc =
          QJsonDocument::fromJson(ReportJson(c.ports, options, FileFacts{})).object();
      // The report's "ok" must agree with the exit status for the same acceptance flag, so the two
      // can never disagree.
      EXPECT_EQ(doc[QStringLiteral("ok")].toBool(), ExitStatus(c.ports, accept) == 0);
    }
  }
  // A stopped port's wait ended on the stop: the report names no time-out.
  PortOutcome stop = stopped;
  stop.status = status::kTimeout | status::kNotAcknowledged;
  // For a stopped port ReportedStatus clears only the timeout bit: 0x… timeout | not-acknowledged
  // becomes not-acknowledged alone.
  EXPECT_EQ(ReportedStatus(stop), status::kNotAcknowledged);
  EXPECT_FALSE(StatusBitNames(ReportedStatus(stop)).contains(QStringLiteral("timeout")));
  PortOutcome late = failed;
  late.status = status::kTimeout;
  EXPECT_EQ(ReportedStatus(late), status::kTimeout) << "a real time-out stays one";
  // The outcome from the word: clean is a success (or unconfirmed), a stop never is.
  EXPECT_EQ(OutcomeOf(0, true, true), Outcome::Succeeded) << "every step confirmed before the stop";
  EXPECT_EQ(OutcomeOf(0, false, false), Outcome::Unconfirmed);
  EXPECT_EQ(OutcomeOf(status::kTimeout, true, true), Outcome::Stopped);
  EXPECT_EQ(OutcomeOf(status::kTimeout, true, false), Outcome::Failed);
}

}  // namespace
}  // namespace lxa::flash
