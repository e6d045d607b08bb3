// The production station's rules as plain values: when a port's unit is due, the patterns, the
// exit status, the log's records and its file, and the device folders' watch on a real folder.
#include "flash/station.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <csignal>

#include "flash/device_watch.h"
#include "flash/flash_cli.h"
#include "flash/unit_log.h"
#include "language/language.h"

namespace lxa::flash {
namespace {

using Clock = StationPorts::Clock;
using State = StationPorts::State;
using namespace std::chrono_literals;

// The single serial port path used by the StationPorts tests.
const QString kA = QStringLiteral("/dev/ttyUSB0");

// A port's path: Appeared makes it due, Started takes it out of Due and counts it busy, and Ended
// returning true makes it Done. Done then ignores further appearances until the port vanishes.
TEST(StationPorts, AUnitOncePerPlug) {
  StationPorts ports;
  // A fixed time point instead of the real clock keeps every due time in these tests exact.
  const auto t = Clock::time_point{} + 1h;
  ports.Appeared(kA, t);
  EXPECT_EQ(ports.Due(t), std::vector<QString>{kA});
  ports.Started(kA);
  EXPECT_TRUE(ports.Due(t).empty());
  EXPECT_EQ(ports.Busy(), 1);
  EXPECT_TRUE(ports.Ended(kA, false, t + 5s));
  EXPECT_EQ(ports.StateOf(kA), State::Done);
  // Still plugged: another appearance through a second pattern changes nothing.
  ports.Appeared(kA, t + 6s);
  EXPECT_TRUE(ports.Due(t + 6s).empty()) << "a unit left plugged is not flashed twice";
  // Vanished turns Done into Absent, which lets the next Appeared count as a new unit.
  ports.Vanished(kA);
  EXPECT_EQ(ports.StateOf(kA), State::Absent);
  ports.Appeared(kA, t + 7s);
  EXPECT_EQ(ports.Due(t + 7s), std::vector<QString>{kA}) << "replugged: the next unit";
}

// A port that vanishes while its unit runs stays Busy until Ended. Without a new appearance it
// then becomes Absent.
TEST(StationPorts, GoneWhileItsUnitRan) {
  const auto t = Clock::time_point{} + 1h;
  {
    StationPorts ports;
    ports.Appeared(kA, t);
    ports.Started(kA);
    ports.Vanished(kA);
    EXPECT_EQ(ports.StateOf(kA), State::Busy) << "its unit ends on its own";
    EXPECT_TRUE(ports.Ended(kA, false, t + 1s));
    EXPECT_EQ(ports.StateOf(kA), State::Absent);
  }
  {
    // Unplugged and the next unit plugged in before the first unit noticed.
    StationPorts ports;
    ports.Appeared(kA, t);
    ports.Started(kA);
    ports.Vanished(kA);
    ports.Appeared(kA, t + 1s);
    EXPECT_TRUE(ports.Ended(kA, false, t + 2s));
    // The port appeared again before its unit ended, so after Ended it is due at once for the next
    // unit.
    EXPECT_EQ(ports.Due(t + 2s), std::vector<QString>{kA});
  }
}

// With the second argument of Ended set, an early failure returns false and leaves the port
// waiting. It is not due, and the next retry is at the failure time plus kOpenRetryEvery, e.g. t +
// 10ms + kOpenRetryEvery.
TEST(StationPorts, AnOpenThatMayPassIsTriedAgainForAWhile) {
  StationPorts ports;
  const auto t = Clock::time_point{} + 1h;
  ports.Appeared(kA, t);
  ports.Started(kA);
  EXPECT_FALSE(ports.Ended(kA, true, t + 10ms)) << "refused at first: tried again";
  EXPECT_TRUE(ports.Due(t + 10ms).empty());
  ASSERT_TRUE(ports.NextRetry());
  EXPECT_EQ(*ports.NextRetry(), t + 10ms + kOpenRetryEvery);
  // A change to the port makes it due at once, without waiting for the retry time.
  ports.Changed(kA, t + 20ms);  // its permissions were set
  EXPECT_EQ(ports.Due(t + 20ms), std::vector<QString>{kA});
  ports.Started(kA);
  // Ending at t + kOpenRetryFor is past the retry window: Ended returns true, the port is Done and
  // no retry remains pending.
  EXPECT_TRUE(ports.Ended(kA, true, t + kOpenRetryFor)) << "retries over: a failed unit";
  EXPECT_EQ(ports.StateOf(kA), State::Done);
  EXPECT_FALSE(ports.NextRetry());

  // A network port where nothing answered is tried again for as long as it takes.
  const QString url = QStringLiteral("rfc2217://station:7001");
  ports.Appeared(url, t);
  ports.Started(url);
  ports.Retry(url, t + 1h + kNetworkRetryEvery);
  EXPECT_TRUE(ports.Due(t + 1h).empty());
  EXPECT_EQ(ports.Due(t + 1h + kNetworkRetryEvery), std::vector<QString>{url});
}

// A "]" right after "[" is a literal member, so "[]x]" is valid. An unclosed "[", a trailing
// backslash, an empty pattern and a "/" inside a bracket are each refused.
TEST(StationPatterns, GlobsAreCheckedAndPlacedBelowDev) {
  const struct {
    const char* pattern;
    bool valid;
  } cases[] = {
      {"/dev/serial/by-path/*", true}, {"/dev/ttyUSB*", true},
      {"/dev/tty[A-Z]*", true},        {"/dev/tty[]x]", true},
      {"/dev/tty[!S]*", true},         {"/dev/tty[USB*", false},
      {"/dev/tty\\", false},           {"", false},
      {"/dev/tty[/x]", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidPattern(QString::fromUtf8(c.pattern)), c.valid) << c.pattern;
  }
  // A relative pattern is placed below /dev/. An absolute one is kept as given.
  EXPECT_EQ(PatternPath(QStringLiteral("ttyUSB*")), QStringLiteral("/dev/ttyUSB*"));
  EXPECT_EQ(PatternPath(QStringLiteral("ttyACM0")), QStringLiteral("/dev/ttyACM0"));
  EXPECT_EQ(PatternPath(QStringLiteral("/x/port*")), QStringLiteral("/x/port*"));
  EXPECT_TRUE(PathMatches(QStringLiteral("/d/port*"), QStringLiteral("/d/port1")));
  // "*" does not match across "/", so a file in a subfolder does not match.
  EXPECT_FALSE(PathMatches(QStringLiteral("/d/*"), QStringLiteral("/d/sub/port1")));
}

// Splitting on spaces passes the globs unexpanded, as quoted shell words would be. The expected
// ports show that parsing places "ttyUSB*" below /dev.
TEST(StationCommandLine, WaitCountAndLog) {
  const auto parse = [](const char* line) {
    return ParseCommandLine(QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts));
  };
  const Command c = parse(
      "--wait --procedure isp -p /dev/serial/by-path/* -p ttyUSB* --count 16 --log u.jsonl f.hex");
  ASSERT_EQ(c.kind, Command::Kind::Run) << c.error.toStdString();
  EXPECT_TRUE(c.options.wait);
  EXPECT_EQ(c.options.count, 16);
  EXPECT_EQ(c.options.log, QStringLiteral("u.jsonl"));
  EXPECT_EQ(c.options.ports,
            QStringList({QStringLiteral("/dev/serial/by-path/*"), QStringLiteral("/dev/ttyUSB*")}));
  // Each line must be a usage error: an unclosed glob, --count or --log without --wait, and a
  // count of zero.
  const char* refused[] = {
      "--wait --procedure isp -p /dev/tty[USB* f.hex",  // no valid glob
      "--procedure isp -p 1 --count 2 f.hex",           // --count without --wait
      "--procedure isp -p 1 --log u.jsonl f.hex",       // --log without --wait
      "--wait --procedure isp -p 1 --count 0 f.hex",
  };
  for (const char* line : refused) EXPECT_EQ(parse(line).kind, Command::Kind::UsageError) << line;
}

// Builds a unit result in which only a success counts as confirmed.
PortOutcome Unit(Outcome outcome, double seconds = 1) {
  PortOutcome r;
  r.outcome = outcome;
  r.seconds = seconds;
  r.confirmed = outcome == Outcome::Succeeded;
  return r;
}

// From the cases: with no units a signal gives 130 for SIGINT and 143 for SIGTERM. All successes
// give 0 even after a signal, and any failure gives 1. A stopped unit gives 143, even under
// SIGHUP. An unconfirmed unit alone gives 3, or 0 when accepted.
TEST(StationEnd, ExitStatusAndSummary) {
  using O = Outcome;
  const struct {
    std::vector<PortOutcome> units;
    bool accept;
    int signal;
    int status;
  } cases[] = {
      {{}, false, SIGINT, 130},  // nothing plugged, Ctrl-C
      {{}, false, SIGTERM, 143},
      {{Unit(O::Succeeded), Unit(O::Succeeded)}, false, SIGINT, 0},  // the stop cut nothing
      {{Unit(O::Succeeded), Unit(O::Failed)}, false, SIGINT, 1},
      {{Unit(O::Succeeded), Unit(O::Stopped)}, false, SIGHUP, 143},
      {{Unit(O::Unconfirmed)}, false, 0, 3},
      {{Unit(O::Unconfirmed)}, true, 0, 0},
      {{Unit(O::Unconfirmed), Unit(O::Failed)}, false, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StationExitStatus(c.units, c.accept, c.signal), c.status) << c.status;
  }
  const std::vector<PortOutcome> units{Unit(O::Succeeded, 4), Unit(O::Failed, 1),
                                       Unit(O::Succeeded, 5), Unit(O::Unconfirmed, 9)};
  // The median covers every unit's seconds, not only successes. Sorted 1, 4, 5, 9 gives (4 + 5) /
  // 2 = 4.5.
  EXPECT_DOUBLE_EQ(MedianSeconds(units), 4.5);
  EXPECT_EQ(StationSummary(units),
            QStringLiteral("Einheiten: 2 erfolgreich, 1 fehlgeschlagen, 1 unbestätigt; "
                           "Zeit je Einheit (Median): 4.50 s"));
}

// The unit lines and the summary as whole sentences in either language, every variant: with and
// without the unit's identity, with a failure's reason, with stopped units.
TEST(StationLines, InGermanAndInEnglish) {
  // These are static because the one application object is created once, kept for the rest of the
  // run, and may still refer to argc and argv.
  static int argc = 1;
  static char name[] = "station_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
  UnitEnd ok;
  ok.number = 3;
  // The "%1" in the port name must come out verbatim, so the line must not substitute into the
  // name.
  ok.port = QStringLiteral("/dev/ttyUSB%1");  // a placeholder in a name stays as it is
  ok.outcome = Unit(Outcome::Succeeded, 2.5);
  UnitEnd known = ok;
  known.outcome.identity.partId = QStringLiteral("385940773");
  known.outcome.identity.bootCode = QStringLiteral("2.12");
  UnitEnd failed = ok;
  failed.outcome = Unit(Outcome::Failed, 1.5);
  // The message text is appended after the dash unchanged, so the English lines show the German
  // text too.
  failed.outcome.messages = {{"timeout", QStringLiteral("Fehler: Zeitüberschreitung")}};
  UnitEnd failedKnown = failed;
  failedKnown.outcome.identity.answer = QStringLiteral("bereit");
  // The summary inputs are: no units (no median part), a success and a failure (median 3.00), and
  // a stopped and an unconfirmed unit (the "stopped" count appears, median 2.00).
  const std::vector<PortOutcome> none, some{Unit(Outcome::Succeeded, 2), Unit(Outcome::Failed, 4)},
      stopped{Unit(Outcome::Stopped, 1), Unit(Outcome::Unconfirmed, 3)};
  const struct {
    Language language;
    std::vector<QString> lines;
  } cases[] = {
      {Language::German,
       {"Einheit 3 an /dev/ttyUSB%1: OK, 2.50 s",
        "Einheit 3 an /dev/ttyUSB%1: OK (Teile-ID 385940773, Boot-Code 2.12), 2.50 s",
        "Einheit 3 an /dev/ttyUSB%1: FEHLER, 1.50 s – Fehler: Zeitüberschreitung",
        "Einheit 3 an /dev/ttyUSB%1: FEHLER (Antwort „bereit“), 1.50 s – Fehler: "
        "Zeitüberschreitung",
        "Einheit 3 an /dev/ttyUSB%1: Start",
        "Einheiten: 0 erfolgreich, 0 fehlgeschlagen, 0 unbestätigt",
        "Einheiten: 1 erfolgreich, 1 fehlgeschlagen, 0 unbestätigt; Zeit je Einheit (Median): "
        "3.00 s",
        "Einheiten: 0 erfolgreich, 0 fehlgeschlagen, 1 unbestätigt, 1 gestoppt; Zeit je Einheit "
        "(Median): 2.00 s"}},
      {Language::English,
       {"Unit 3 on /dev/ttyUSB%1: OK, 2.50 s",
        "Unit 3 on /dev/ttyUSB%1: OK (part ID 385940773, boot code 2.12), 2.50 s",
        "Unit 3 on /dev/ttyUSB%1: FAILED, 1.50 s – Fehler: Zeitüberschreitung",
        "Unit 3 on /dev/ttyUSB%1: FAILED (answer \"bereit\"), 1.50 s – Fehler: Zeitüberschreitung",
        "Unit 3 on /dev/ttyUSB%1: start", "Units: 0 succeeded, 0 failed, 0 unconfirmed",
        "Units: 1 succeeded, 1 failed, 0 unconfirmed; time per unit (median): 3.00 s",
        "Units: 0 succeeded, 0 failed, 1 unconfirmed, 1 stopped; time per unit (median): 2.00 s"}},
  };
  for (const auto& c : cases) {
    // Each pass switches the installed translations before building the lines.
    ASSERT_TRUE(InstallLanguage(*app, c.language));
    const std::vector<QString> lines{UnitEndLine(ok),           UnitEndLine(known),
                                     UnitEndLine(failed),       UnitEndLine(failedKnown),
                                     UnitStartLine(3, ok.port), StationSummary(none),
                                     StationSummary(some),      StationSummary(stopped)};
    EXPECT_EQ(lines, c.lines);
  }
  // Restores German because the other tests here expect the German texts.
  InstallLanguage(*app, Language::German);
}

// The port name contains a line end, which must stay escaped so that the record is exactly one
// JSON line.
TEST(StationRecord, OneLineWithTheUnitsIdentity) {
  Options options;
  options.procedure = Procedure::Isp;
  UnitEnd unit;
  unit.number = 7;
  unit.port = QStringLiteral("/dev/serial/by-path/pci-0:1.2\nx");
  unit.device = kA;
  unit.stableName = unit.port;
  unit.outcome = Unit(Outcome::Failed);
  unit.outcome.status = 0x40;
  unit.outcome.messages = {{"not_acknowledged", QStringLiteral("Fehler: Bestätigungsfehler")}};
  unit.outcome.identity.partId = QStringLiteral("385940773");
  // Time zero in UTC is written with milliseconds and a trailing Z.
  unit.outcome.started = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  const QByteArray record =
      UnitRecord(unit, options, FileFacts{QStringLiteral("fw.hex"), 12, "abc"});
  ASSERT_TRUE(record.endsWith('\n'));
  EXPECT_EQ(record.count('\n'), 1) << "a line end inside a value stays escaped";
  const QJsonObject o = QJsonDocument::fromJson(record).object();
  EXPECT_EQ(o[QStringLiteral("unit")].toInt(), 7);
  EXPECT_EQ(o[QStringLiteral("result")].toString(), QStringLiteral("failed"));
  EXPECT_FALSE(o[QStringLiteral("confirmed")].toBool());
  EXPECT_EQ(o[QStringLiteral("status_bits")].toArray().first().toString(),
            QStringLiteral("not_acknowledged"));
  EXPECT_EQ(o[QStringLiteral("messages")].toArray().first().toObject()[QStringLiteral("code")],
            QStringLiteral("not_acknowledged"));
  EXPECT_EQ(o[QStringLiteral("identity")].toObject()[QStringLiteral("part_id")].toString(),
            QStringLiteral("385940773"));
  EXPECT_EQ(o[QStringLiteral("file")].toObject()[QStringLiteral("sha256")].toString(),
            QStringLiteral("abc"));
  EXPECT_EQ(o[QStringLiteral("started")].toString(), QStringLiteral("1970-01-01T00:00:00.000Z"));
  // The line shown on screen carries the identity, and the port's line end does not reach it.
  EXPECT_TRUE(UnitEndLine(unit).contains(QStringLiteral("Teile-ID 385940773")));
  EXPECT_FALSE(UnitEndLine(unit).contains(QLatin1Char('\n')));
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file ends in a torn record. After Open, appending leaves only the whole first line followed
// by the new record.
TEST(UnitLog, AppendsWholeLinesAndDropsATornOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("units.jsonl"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"unit\":1}\n{\"unit\":2,\"por");  // a power cut in the middle of a record
  }
  UnitLog log;
  // Open returns an empty string on success and the refusal text otherwise. Its second argument is
  // the firmware path, left empty here.
  ASSERT_EQ(log.Open(path, QString()), QString());
  ASSERT_TRUE(log.Append("{\"unit\":3}\n"));
  EXPECT_EQ(Read(path), QByteArray("{\"unit\":1}\n{\"unit\":3}\n"));

  // Places a log must not go: the firmware file, a folder, a FIFO.
  const QString firmware = dir.filePath(QStringLiteral("fw.hex"));
  {
    QFile f(firmware);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(":00000001FF\n");
  }
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // The firmware file, a folder and a FIFO are each refused, and the firmware's content stays
  // untouched.
  for (const QString& bad : {firmware, dir.path(), fifo}) {
    UnitLog refused;
    EXPECT_FALSE(refused.Open(bad, firmware).isEmpty()) << bad.toStdString();
  }
  EXPECT_EQ(Read(firmware), QByteArray(":00000001FF\n"));
  UnitLog null;
  // The null device is accepted as a log that takes every record.
  EXPECT_EQ(null.Open(QStringLiteral("/dev/null"), firmware), QString());
  EXPECT_TRUE(null.Append("{}\n"));
}

// Waits in poll() for the watch's next changes, up to a generous deadline.
std::vector<DeviceWatch::Change> NextChanges(DeviceWatch& watch) {
  // At most 50 waits of 100 ms, about five seconds. poll's result is ignored and Take is asked
  // each time, and the first non-empty batch is returned.
  for (int i = 0; i < 50; ++i) {
    pollfd p{watch.Descriptor(), POLLIN, 0};
    ::poll(&p, 1, 100);
    auto changes = watch.Take();
    if (!changes.empty()) return changes;
  }
  return {};
}

TEST(DeviceWatch, SeesLinksComeAndGoAlsoInAFolderMadeLater) {
  QTemporaryDir dir;
  const QString serial = dir.filePath(QStringLiteral("serial"));
  const QString byPath = serial + QStringLiteral("/by-path");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("port0"))));
  // The second pattern names a folder that does not exist yet when the watch starts.
  DeviceWatch watch({dir.filePath(QStringLiteral("port*")), byPath + QStringLiteral("/*")});
  ASSERT_TRUE(watch.Start());
  // Right after Start, Take reports the entries already present that match the patterns.
  auto changes = watch.Take();
  ASSERT_EQ(changes.size(), 1u) << "what is there at the start";
  EXPECT_EQ(changes[0].path, dir.filePath(QStringLiteral("port0")));

  // The folder the second pattern names comes only with the first adapter.
  ASSERT_TRUE(QDir().mkpath(byPath));
  const QString link = byPath + QStringLiteral("/pci-0:1.2");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
  changes = NextChanges(watch);
  // Changes from creating the folders may come first, so batches are gathered until the last
  // change is the new link.
  while (changes.empty() || changes.back().path != link) {
    const auto more = NextChanges(watch);
    ASSERT_FALSE(more.empty()) << "the link in the new folder was not seen";
    changes.insert(changes.end(), more.begin(), more.end());
  }
  EXPECT_EQ(changes.back().kind, DeviceWatch::Change::Kind::Appeared);

  // Unplug and plug again: gone, then there, in that order.
  ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("port0"))));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("port0"))));
  changes = NextChanges(watch);
  // The two changes may arrive in separate batches, so a second wait collects the rest.
  if (changes.size() < 2) {
    const auto more = NextChanges(watch);
    changes.insert(changes.end(), more.begin(), more.end());
  }
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].kind, DeviceWatch::Change::Kind::Vanished);
  EXPECT_EQ(changes[1].kind, DeviceWatch::Change::Kind::Appeared);
  EXPECT_EQ(watch.Present().size(), 2u);
}

// The glob sits in a folder part of the pattern, so a by-path folder created after Start must also
// be watched.
TEST(DeviceWatch, AGlobInTheFolderPartSeesFoldersThatComeLater) {
  QTemporaryDir dir;
  const QString serial = dir.filePath(QStringLiteral("serial"));
  ASSERT_TRUE(QDir().mkpath(serial + QStringLiteral("/by-id")));
  DeviceWatch watch({serial + QStringLiteral("/by-*/*")});
  ASSERT_TRUE(watch.Start());
  // by-id exists but is empty, so nothing is present at the start.
  EXPECT_TRUE(watch.Take().empty());
  ASSERT_TRUE(QDir().mkpath(serial + QStringLiteral("/by-path")));
  const QString link = serial + QStringLiteral("/by-path/usb-1");
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
  std::vector<DeviceWatch::Change> changes;
  while (changes.empty() || changes.back().path != link) {
    const auto more = NextChanges(watch);
    ASSERT_FALSE(more.empty()) << "the link in the new folder was not seen";
    changes.insert(changes.end(), more.begin(), more.end());
  }
  EXPECT_EQ(changes.back().kind, DeviceWatch::Change::Kind::Appeared);
  // A file beside the folders matches no pattern.
  QFile other(serial + QStringLiteral("/notes"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  ASSERT_TRUE(QFile::remove(link));
  changes = NextChanges(watch);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].kind, DeviceWatch::Change::Kind::Vanished);
}

}  // namespace
}  // namespace lxa::flash
