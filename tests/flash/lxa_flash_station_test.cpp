// lxa-flash --wait end to end: the station against emulators that are plugged in (their link
// appears in the watched folder) and pulled out (the link goes, the pseudo-terminal closes).
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "firmware/firmware_test_util.h"
#include "support/network_support.h"

namespace lxa {
namespace {

using test::Emulator;
using test::Shape;

// A unit on a port of the station: an emulator whose link is the port's name.
std::unique_ptr<Emulator> Plug(const QString& port, const QString& mode,
                               const QStringList& extra = {}) {
  // The emulator is returned even when it failed to start, so the test goes on and reports the
  // later failures too.
  auto sim = std::make_unique<Emulator>();
  EXPECT_TRUE(sim->Start(mode, QStringList{QStringLiteral("--link"), port} + extra));
  return sim;
}

// lxa-flash --wait as a child; its standard output is read as it comes.
class Station {
 public:
  // shellPrefix: bash commands run before lxa-flash replaces the shell (limits, ignored signals).
  explicit Station(const QStringList& args, const QString& shellPrefix = {}) {
    const QString program = test::BinDir() + QStringLiteral("/lxa-flash");
    // Without a prefix, lxa-flash is started directly with --wait before the caller's arguments.
    if (shellPrefix.isEmpty()) {
      process_.start(program, QStringList{QStringLiteral("--wait")} + args);
    } else {
      // bash runs the prefix and then exec replaces itself with lxa-flash. The program path
      // becomes $0 and the arguments "$@", each kept whole. The limits and ignored signals carry
      // over, and the QProcess pid is lxa-flash's own, so Signal reaches it.
      process_.start(
          QStringLiteral("/bin/bash"),
          QStringList{QStringLiteral("-c"),
                      shellPrefix + QStringLiteral("; exec \"$0\" --wait \"$@\""), program} +
              args);
    }
    EXPECT_TRUE(process_.waitForStarted(5000));
  }
  // Kills a station still running, for example after a failed ASSERT, so no lxa-flash outlives the
  // test.
  ~Station() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Waits until standard output holds text, count times.
  bool WaitFor(const QString& text, int count = 1, int timeoutMs = 30000) {
    // out_ keeps everything read so far, so counts are cumulative over the run. For example,
    // WaitFor(": OK", 2) after one earlier OK waits for just one more.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
      out_ += QString::fromUtf8(process_.readAllStandardOutput());
      if (out_.count(text) >= count) return true;
      // Gives up at the deadline, or when the process has ended without printing the text.
      if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
      // Waits at most 500 ms at a time, so the deadline is rechecked even when no output comes.
      process_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500)));
    }
  }
  void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
  // Waits for the end; the exit status, -1 when it did not end normally.
  int Finish(int timeoutMs = 30000) {
    // Drains the rest of both streams only after the end, so Out and Err then hold the complete
    // output.
    if (!process_.waitForFinished(timeoutMs)) return -1;
    out_ += QString::fromUtf8(process_.readAllStandardOutput());
    err_ += QString::fromUtf8(process_.readAllStandardError());
    // A death by signal counts as -1. A station that handles SIGINT and exits with 130 still
    // returns 130.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  const QString& Out() const { return out_; }
  const QString& Err() const { return err_; }

 private:
  QProcess process_;
  QString out_, err_;
};

// Reads the log as JSON lines and skips empty ones. A missing file gives no records.
std::vector<QJsonObject> Records(const QString& path) {
  std::vector<QJsonObject> records;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return records;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    // An unparsable line is flagged but still counted, as an empty object, so size checks also
    // catch torn lines.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << "a torn line: " << line.toStdString();
    records.push_back(doc.object());
  }
  return records;
}

// A missing key gives an empty string.
QString Text(const QJsonObject& o, const char* key) { return o[QLatin1String(key)].toString(); }

struct Bench {
  // dir is declared first, so it exists before the members below take paths inside it.
  QTemporaryDir dir;
  QString ports = dir.filePath(QStringLiteral("ports"));
  QString hex = dir.filePath(QStringLiteral("fw.hex"));
  QString log = dir.filePath(QStringLiteral("units.jsonl"));
  // Port(1) gives "<dir>/ports/port1", which Pattern's "port*" matches.
  QString Port(int n) const { return ports + QStringLiteral("/port%1").arg(n); }
  QString Pattern() const { return ports + QStringLiteral("/port*"); }
  // Only the ports folder is created; the hex file and the log are left to each test.
  Bench() { QDir().mkpath(ports); }
};

TEST(Station, ThreeUnitsOnTwoPortsOneReplugged) {
  Bench b;
  test::MakeHexFile(b.hex, Shape(6000, 0, 16));
  const QByteArray expected = test::ExpectedImage(JobKind::BootloaderDownload, b.hex);
  const QString report = b.dir.filePath(QStringLiteral("report.json"));
  // The second pattern names the same devices again: each is flashed once.
  Station station({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("-p"),
                   b.Pattern(), QStringLiteral("-p"), b.ports + QStringLiteral("/port[01]"),
                   QStringLiteral("--log"), b.log, QStringLiteral("--json"), report, b.hex});
  // The waiting line comes before any unit is plugged, so the station is already watching when the
  // links appear.
  ASSERT_TRUE(station.WaitFor(QStringLiteral("Warte auf Geräte")));

  auto first = Plug(b.Port(0), QStringLiteral("isp"));
  auto second = Plug(b.Port(1), QStringLiteral("isp"));
  ASSERT_TRUE(station.WaitFor(QStringLiteral(": OK"), 2)) << station.Out().toStdString();
  // Stop unplugs the emulator and returns its memory image, which is compared with erased filler
  // trimmed.
  EXPECT_EQ(test::TrimErased(second->Stop()), test::TrimErased(expected));  // unplugged
  auto third = Plug(b.Port(1), QStringLiteral("isp"));                      // the next unit
  ASSERT_TRUE(station.WaitFor(QStringLiteral(": OK"), 3)) << station.Out().toStdString();
  EXPECT_EQ(test::TrimErased(third->Stop()), test::TrimErased(expected));

  // SIGINT comes between units, so the expected status is 0, not the 130 of an interrupted wait.
  station.Signal(SIGINT);
  EXPECT_EQ(station.Finish(), 0) << "the stop cut no unit short\n"
                                 << station.Out().toStdString() << station.Err().toStdString();
  EXPECT_TRUE(station.Out().contains(
      QStringLiteral("Einheiten: 3 erfolgreich, 0 fehlgeschlagen, 0 unbestätigt")))
      << station.Out().toStdString();
  // The unit left plugged was flashed once: its boot loader was synchronised once.
  EXPECT_EQ(first->Log().count(QStringLiteral("isp: synchronized")), 1);
  EXPECT_EQ(test::TrimErased(first->Stop()), test::TrimErased(expected));

  const auto records = Records(b.log);
  // One line per unit, in the order they finished.
  ASSERT_EQ(records.size(), 3u);
  for (const QJsonObject& r : records) {
    EXPECT_EQ(Text(r, "result"), QStringLiteral("succeeded"));
    EXPECT_TRUE(r[QStringLiteral("confirmed")].toBool());
    EXPECT_EQ(r[QStringLiteral("identity")][QStringLiteral("part_id")].toString(),
              QStringLiteral("385940773"));
    EXPECT_EQ(r[QStringLiteral("identity")][QStringLiteral("boot_code")].toString(),
              QStringLiteral("2.12"));
    EXPECT_EQ(r[QStringLiteral("file")][QStringLiteral("sha256")].toString(),
              QString::fromLatin1(test::Sha256Of(b.hex)));
    // The end time must carry the UTC "Z" suffix.
    EXPECT_TRUE(Text(r, "ended").endsWith(QLatin1Char('Z')));
  }
  // The third record is the replugged unit on port1.
  EXPECT_EQ(Text(records[2], "port"), b.Port(1));
  QFile json(report);
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  const QJsonObject doc = QJsonDocument::fromJson(json.readAll()).object();
  // The report holds one entry per unit flashed, three here, not one per pattern.
  EXPECT_EQ(doc[QStringLiteral("ports")].toArray().size(), 3);
  EXPECT_TRUE(doc[QStringLiteral("ok")].toBool());
}

TEST(Station, AUnitPluggedBeforeTheStartIsFlashedOnceThroughTwoNames) {
  Bench b;
  test::MakeHexFile(b.hex, Shape(3000, 0, 16));
  auto unit = Plug(b.Port(0), QStringLiteral("isp"));
  // A second name of the same device, as /dev/serial/by-path gives one beside /dev/ttyUSB0.
  const QString alias = b.ports + QStringLiteral("/alias0");
  // canonicalFilePath resolves the emulator's link to the device itself. The alias therefore names
  // the same device by another path, and the station must see the two names as one unit.
  ASSERT_TRUE(QFile::link(QFileInfo(b.Port(0)).canonicalFilePath(), alias));
  Station station({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("-p"),
                   b.Pattern(), QStringLiteral("-p"), b.ports + QStringLiteral("/alias*"),
                   QStringLiteral("--log"), b.log, b.hex});
  ASSERT_TRUE(station.WaitFor(QStringLiteral(": OK"))) << station.Out().toStdString();
  station.Signal(SIGTERM);
  // SIGTERM after the only unit ends as cleanly as SIGINT does.
  EXPECT_EQ(station.Finish(), 0) << station.Out().toStdString() << station.Err().toStdString();
  EXPECT_EQ(Records(b.log).size(), 1u);
  EXPECT_EQ(unit->Log().count(QStringLiteral("isp: synchronized")), 1);
  // The alias is not inside the ports pattern's reach only by name; it is removed by hand.
  QFile::remove(alias);
}

// Runs once with the boot loader procedure and once with the application procedure against the
// matching emulator mode.
TEST(Station, ANetworkPortIsRepluggedWhenItsConnectionDropsAndANewOneIsAccepted) {
  const struct {
    const char* procedure;
    const char* mode;
    JobKind kind;
  } cases[] = {{"isp", "isp", JobKind::BootloaderDownload},
               {"app", "monitor", JobKind::ApplicationDownload}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.procedure);
    Bench b;
    test::MakeHexFile(b.hex, Shape(3000, 0, 16));
    const QByteArray expected = test::TrimErased(test::ExpectedImage(c.kind, b.hex));
    const QString device = b.Port(0);  // ser2net's device, not watched by the station
    const QString mode = QString::fromLatin1(c.mode);
    test::Ser2net ser2net;
    ASSERT_TRUE(ser2net.Start({{device, true, QStringLiteral("115200n81"), false}}));
    // Nothing plugged yet: the server takes the connection, says so and closes it: no unit.
    Station station({QStringLiteral("--procedure"), QString::fromLatin1(c.procedure),
                     QStringLiteral("-p"), ser2net.Url(0), QStringLiteral("--log"), b.log, b.hex});
    ASSERT_TRUE(station.WaitFor(QStringLiteral("Warte auf Geräte")));
    auto first = Plug(device, mode);
    ASSERT_TRUE(station.WaitFor(QStringLiteral(": OK"))) << station.Out().toStdString();
    // Unplugged: ser2net drops the connection, and the next unit is the next one it accepts.
    EXPECT_EQ(test::TrimErased(first->Stop()), expected);
    auto second = Plug(device, mode);
    ASSERT_TRUE(station.WaitFor(QStringLiteral(": OK"), 2)) << station.Out().toStdString();
    station.Signal(SIGINT);
    EXPECT_EQ(station.Finish(), 0) << station.Out().toStdString() << station.Err().toStdString();
    EXPECT_EQ(test::TrimErased(second->Stop()), expected);
    // The connections taken while nothing was plugged must not show up as failed units.
    EXPECT_FALSE(station.Out().contains(QStringLiteral("FEHLER"))) << station.Out().toStdString();
    const auto records = Records(b.log);
    ASSERT_EQ(records.size(), 2u);
    for (const QJsonObject& r : records) {
      EXPECT_EQ(Text(r, "result"), QStringLiteral("succeeded"));
      // The log records the URL as the port, not the device behind it.
      EXPECT_EQ(Text(r, "port"), ser2net.Url(0));
    }
  }
}

TEST(Station, ABootLoaderThatRefusesTheIdentityQuestionsIsNoFailure) {
  Bench b;
  test::MakeHexFile(b.hex, Shape(3000, 0, 16));
  // --count 1 makes the station end on its own after one unit, so Finish needs no signal.
  Station station({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("-p"),
                   b.Pattern(), QStringLiteral("--count"), QStringLiteral("1"),
                   QStringLiteral("--log"), b.log, b.hex});
  ASSERT_TRUE(station.WaitFor(QStringLiteral("Warte auf Geräte")));
  // The first command after the synchronisation ("J") gets INVALID_COMMAND.
  auto unit =
      Plug(b.Port(0), QStringLiteral("isp"), {QStringLiteral("--fault"), QStringLiteral("rc=1@1")});
  EXPECT_EQ(station.Finish(), 0) << station.Out().toStdString() << station.Err().toStdString();
  EXPECT_EQ(test::TrimErased(unit->Stop()),
            test::TrimErased(test::ExpectedImage(JobKind::BootloaderDownload, b.hex)));
  const auto records = Records(b.log);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Text(records[0], "result"), QStringLiteral("succeeded"));
  // The refused identity question leaves part_id empty, while the boot code is still reported and
  // the unit still succeeds.
  EXPECT_EQ(records[0][QStringLiteral("identity")][QStringLiteral("part_id")].toString(),
            QString());
  EXPECT_EQ(records[0][QStringLiteral("identity")][QStringLiteral("boot_code")].toString(),
            QStringLiteral("2.12"));
}

TEST(Station, AUnitPulledMidDownloadFailsAndThePortWaitsForTheNext) {
  Bench b;
  test::MakeHexFile(b.hex, Shape(20000, 0x10000, 16));
  Station station({QStringLiteral("--procedure"), QStringLiteral("app"), QStringLiteral("-p"),
                   b.Pattern(), QStringLiteral("--count"), QStringLiteral("2"),
                   QStringLiteral("--log"), b.log, b.hex});
  ASSERT_TRUE(station.WaitFor(QStringLiteral("Warte auf Geräte")));
  {
    // Slow enough to be pulled while its records go.
    auto unit = Plug(b.Port(0), QStringLiteral("monitor"),
                     {QStringLiteral("--baud"), QStringLiteral("9600")});
    ASSERT_TRUE(unit->WaitForLog(QStringLiteral("loader: address base"), 30000))
        << unit->Log().toStdString();
    unit->Stop();
  }
  // The pulled unit must be reported as failed before the next unit is plugged on the same port.
  ASSERT_TRUE(station.WaitFor(QStringLiteral(": FEHLER"))) << station.Out().toStdString();
  auto next = Plug(b.Port(0), QStringLiteral("monitor"));
  // The second unit reaches the count of two, and the status is 1 because one of the two failed.
  EXPECT_EQ(station.Finish(), 1) << station.Out().toStdString() << station.Err().toStdString();
  EXPECT_EQ(test::TrimErased(next->Stop()),
            test::ExpectedImage(JobKind::ApplicationDownload, b.hex));
  const auto records = Records(b.log);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Text(records[0], "result"), QStringLiteral("failed"));
  // The failed record must say why.
  EXPECT_FALSE(records[0][QStringLiteral("messages")].toArray().isEmpty());
  EXPECT_EQ(Text(records[1], "result"), QStringLiteral("succeeded"));
  EXPECT_FALSE(
      records[1][QStringLiteral("identity")][QStringLiteral("answer")].toString().isEmpty());
  EXPECT_TRUE(station.Out().contains(QStringLiteral("1 erfolgreich, 1 fehlgeschlagen")));
}

TEST(Station, CtrlCWithNothingPluggedEndsAtOnce) {
  Bench b;
  test::MakeHexFile(b.hex, Shape(600, 0, 16));
  Station station({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("-p"),
                   b.Pattern(), b.hex});
  ASSERT_TRUE(station.WaitFor(QStringLiteral("Warte auf Geräte")));
  station.Signal(SIGINT);
  // With no unit under way, the interrupt ends the wait within 5 s with status 130, and the
  // summary still prints.
  EXPECT_EQ(station.Finish(5000), 130);
  EXPECT_TRUE(station.Out().contains(QStringLiteral("Einheiten: 0 erfolgreich")));
}

TEST(Station, BadPatternsAndLogsAreRefused) {
  Bench b;
  test::MakeHexFile(b.hex, Shape(600, 0, 16));
  const struct {
    QStringList args;
  } cases[] = {
      {{QStringLiteral("-p"), b.ports + QStringLiteral("/port[0")}},
      {{QStringLiteral("-p"), b.Pattern(), QStringLiteral("--log"), b.hex}},    // the firmware
      {{QStringLiteral("-p"), b.Pattern(), QStringLiteral("--log"), b.ports}},  // a folder
  };
  for (const auto& c : cases) {
    Station station(QStringList{QStringLiteral("--procedure"), QStringLiteral("isp")} + c.args +
                    QStringList{b.hex});
    EXPECT_EQ(station.Finish(), 2) << c.args.join(QLatin1Char(' ')).toStdString();
  }
  // After the refusals, the firmware file is still there and not empty, so naming it as the log
  // did not truncate it.
  EXPECT_EQ(test::Sha256Of(b.hex).size(), 64);
  EXPECT_TRUE(QFile(b.hex).size() > 0);
}

TEST(Station, AKillBetweenUnitsLeavesOnlyWholeLines) {
  Bench b;
  test::MakeHexFile(b.hex, Shape(3000, 0, 16));
  {
    // An earlier station's power cut in the middle of its record.
    QFile f(b.log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The second line is cut off with no newline, as a power cut would leave it.
    f.write("{\"unit\":1,\"result\":\"succeeded\"}\n{\"unit\":2,\"port\":\"/dev/tt");
  }
  // A long file name makes a large record.
  const QString big = b.dir.filePath(QString(200, QLatin1Char('x')) + QStringLiteral(".hex"));
  ASSERT_TRUE(QFile::copy(b.hex, big));
  Station station({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("-p"),
                   b.Pattern(), QStringLiteral("--log"), b.log, big});
  ASSERT_TRUE(station.WaitFor(QStringLiteral("Warte auf Geräte")));
  auto unit = Plug(b.Port(0), QStringLiteral("isp"));
  ASSERT_TRUE(station.WaitFor(QStringLiteral(": OK")));
  // SIGKILL leaves the station no chance to tidy up, so whatever is in the log must already be
  // whole. Finish is called only to reap the process.
  station.Signal(SIGKILL);
  station.Finish();
  const auto records = Records(b.log);
  // Two records, the old whole line and the new one: the cut-off fragment neither survives as a
  // line nor merges with the new record.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Text(records[1], "result"), QStringLiteral("succeeded"));
  EXPECT_EQ(records[1][QStringLiteral("file")][QStringLiteral("path")].toString(), big);
}

TEST(Station, ALogThatCannotBeWrittenEndsTheStationWithStatus2) {
  Bench b;
  test::MakeHexFile(b.hex, Shape(3000, 0, 16));
  {
    // The log is near the file size limit the station runs under: the next record does not fit.
    QFile f(b.log);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 8101 bytes, just under the 8192-byte limit set by ulimit -f 8, which counts in 1024-byte
    // blocks in bash.
    f.write(QByteArray(8100, ' ') + '\n');
  }
  const QString report = b.dir.filePath(QStringLiteral("report.json"));
  Station station({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("-p"),
                   b.Pattern(), QStringLiteral("--count"), QStringLiteral("3"),
                   QStringLiteral("--log"), b.log, QStringLiteral("--json"), report, b.hex},
                  QStringLiteral("trap '' XFSZ; ulimit -f 8"));
  ASSERT_TRUE(station.WaitFor(QStringLiteral("Warte auf Geräte")));
  auto unit = Plug(b.Port(0), QStringLiteral("isp"));
  // --count 3 is not reached: the failed log write ends the station after the first unit with
  // status 2.
  EXPECT_EQ(station.Finish(), 2) << station.Out().toStdString() << station.Err().toStdString();
  EXPECT_TRUE(station.Err().contains(QStringLiteral("kann nicht geschrieben werden")));
  EXPECT_TRUE(station.Out().contains(QStringLiteral(": OK"))) << "the unit under way finished";
  QFile log(b.log);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // The log must be byte for byte as before, so a record that did not fit leaves no partial line.
  EXPECT_EQ(log.readAll(), QByteArray(8100, ' ') + '\n') << "no part of the record stays";
  QFile json(report);
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  // The report is still written, and it marks the run as not ok.
  EXPECT_FALSE(QJsonDocument::fromJson(json.readAll()).object()[QStringLiteral("ok")].toBool());
}

}  // namespace
}  // namespace lxa
