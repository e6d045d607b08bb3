// lxa-flash end to end: the program against several emulators at once, with srec_cat's image of
// the file as the reference, its refusals before any port is touched, and Ctrl-C.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "firmware/firmware_test_util.h"
#include "lxa_version.h"
#include "support/network_support.h"

namespace lxa {
namespace {

using test::Emulator;
using test::Shape;

// The result of one lxa-flash run. exitCode stays -1 when the program did not exit normally, for
// example after a crash or a kill, and report stays empty without --json.
struct FlashRun {
  int exitCode = -1;
  QString out;
  QString err;
  QJsonObject report;  // --json, when given
  QJsonArray Ports() const { return report[QStringLiteral("ports")].toArray(); }
};

// Adds one --port per emulator, in vector order, so index i of the report's "ports" belongs to
// sims[i]. The multi-port tests rely on this.
QStringList PortArgs(const std::vector<std::unique_ptr<Emulator>>& sims) {
  QStringList args;
  for (const auto& sim : sims) args << QStringLiteral("--port") << sim->Link();
  return args;
}

// The JSON report a run left; empty when there is none.
QJsonObject ReadReport(const QString& path) {
  // A missing file and text that is not JSON both end as an empty object. The callers'
  // toBool(true) checks then fail, because they need a real "ok" key.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                        : QJsonObject();
}

// Runs lxa-flash to its end; with a report, its JSON is read back.
FlashRun Flash(const QStringList& args, const QString& json = {}) {
  // --json and its path are appended after the other arguments, that is behind the HEX file, which
  // the parser accepts in any position.
  QProcess process;
  process.start(test::BinDir() + QStringLiteral("/lxa-flash"),
                json.isEmpty() ? args : args + QStringList{QStringLiteral("--json"), json});
  FlashRun run;
  // After the two-minute limit the process is killed and waited for, so the QProcess is not
  // destroyed while it still runs, and the run counts as a failure.
  if (!process.waitForFinished(120000)) {
    ADD_FAILURE() << "lxa-flash did not end";
    process.kill();
    process.waitForFinished();
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  if (!json.isEmpty()) run.report = ReadReport(json);
  return run;
}

// A report's messages as "code: text", one each.
QStringList Messages(const QJsonValue& messages) {
  QStringList lines;
  for (const QJsonValue& m : messages.toArray()) {
    lines << m[QStringLiteral("code")].toString() + QStringLiteral(": ") +
                 m[QStringLiteral("text")].toString();
  }
  return lines;
}

// EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
// value; a failed start is recorded and the test continues.
std::unique_ptr<Emulator> StartEmulator(const QString& mode, const QStringList& extra = {}) {
  auto sim = std::make_unique<Emulator>();
  EXPECT_TRUE(sim->Start(mode, extra));
  return sim;
}

TEST(LxaFlash, EachProcedureLeavesTheFilesImage) {
  QTemporaryDir dir;
  const struct {
    const char* procedure;
    JobKind kind;
    test::HexFileShape shape;
    std::string stages;
    std::string line;
    int exitCode;
    const char* result;
  } cases[] = {
      {"app", JobKind::ApplicationDownload, Shape(6000, 0x10000, 16),
       "Start, Prüfe Datei, Loader-Anfrage, Übertragung, Abschluss, fertig", "115200,8,E,1", 0,
       "succeeded"},
      // The legacy loader acknowledges nothing: even a clean run is no confirmed success.
      {"legacy", JobKind::LegacyDownload, Shape(3000, 0x200, 32),
       "Start, Prüfe Datei, Loader-Anfrage, Übertragung, Abschluss, übertragen, unbestätigt",
       "115200,8,E,1", 3, "unconfirmed"},
      {"isp", JobKind::BootloaderDownload, Shape(9000, 0, 16),
       "Start, Prüfe Datei, Synchronisation, Entsperren, Flash löschen, Übertragung, "
       "Programmstart, fertig",
       "115200,8,N,1", 0, "succeeded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.procedure);
    const QString hex = dir.filePath(QStringLiteral("%1.hex").arg(c.procedure));
    test::MakeHexFile(hex, c.shape);
    auto sim = StartEmulator(test::EmulatorModeFor(c.kind));
    const FlashRun run = Flash({QStringLiteral("--procedure"), QString::fromLatin1(c.procedure),
                                QStringLiteral("--port"), sim->Link(), hex},
                               dir.filePath(QStringLiteral("report.json")));
    // The log is read before Stop, while the emulator is still there to give it.
    const QString log = sim->Log();
    EXPECT_EQ(test::TrimErased(sim->Stop()), test::ExpectedImage(c.kind, hex));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.report[QStringLiteral("ok")].toBool(), c.exitCode == 0);
    EXPECT_EQ(run.report[QStringLiteral("confirmed")].toBool(), c.exitCode == 0);
    ASSERT_EQ(run.Ports().size(), 1);
    const QJsonObject port = run.Ports()[0].toObject();
    EXPECT_EQ(port[QStringLiteral("result")].toString(), QString::fromLatin1(c.result));
    EXPECT_TRUE(port[QStringLiteral("started")].toString().endsWith(QLatin1Char('Z')));
    // Wire bytes must exceed the payload, because every procedure sends its data in a text framing
    // with extra bytes.
    EXPECT_GT(port[QStringLiteral("wire_bytes")].toInteger(), c.shape.size);
    if (c.kind == JobKind::BootloaderDownload) {
      EXPECT_TRUE(port[QStringLiteral("verified")].toBool());
      // The block at 0 is verified from 0x40, so its compare covers 4096 − 64 = 4032 bytes, which
      // is the count the log line below expects.
      EXPECT_EQ(port[QStringLiteral("verified_from")].toInt(), 0x40);
      EXPECT_TRUE(run.out.contains(QStringLiteral("ja, ab 0x40")));
      // The block at 0 is compared behind the boot loader's own vectors.
      EXPECT_TRUE(
          log.contains(QStringLiteral("isp: compare 0x00000040 with 0x40001040, 4032 "
                                      "bytes: equal")))
          << log.toStdString();
    }
    // Not a terminal: plain lines, no control characters.
    EXPECT_FALSE(run.out.contains(QLatin1Char('\x1b')));
    // The stages the plain lines name, in order: the procedure's phases as its job reports them.
    QStringList stages;
    // A progress line has the form "<device>: <stage> (…)". The stage is the text after "device: "
    // and up to " (", and lines of other ports or without that prefix are skipped.
    for (const QString& line : run.out.split(QLatin1Char('\n'))) {
      if (line.startsWith(sim->Link() + QStringLiteral(": ")))
        stages << line.mid(sim->Link().size() + 2).section(QStringLiteral(" ("), 0, 0);
    }
    EXPECT_EQ(stages.join(QStringLiteral(", ")).toStdString(), c.stages);
    EXPECT_EQ(port[QStringLiteral("line")].toString().toStdString(), c.line);
    EXPECT_EQ(port[QStringLiteral("confirmed")].toBool(), c.exitCode == 0);
    EXPECT_EQ(run.report[QStringLiteral("file")][QStringLiteral("sha256")].toString(),
              QString::fromLatin1(test::Sha256Of(hex)));
  }
}

TEST(LxaFlash, OnePortFailingLeavesTheOthersAlone) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(20000, 0, 16));
  std::vector<std::unique_ptr<Emulator>> sims;
  for (int i = 0; i < 4; ++i) {
    // Only the third emulator (index 2) hangs up at its twelfth step, while the other three must
    // finish with the full image.
    sims.push_back(
        StartEmulator(QStringLiteral("isp"),
                      i == 2 ? QStringList{QStringLiteral("--fault"), QStringLiteral("hangup@12")}
                             : QStringList{}));
  }
  const FlashRun run = Flash(QStringList{QStringLiteral("--procedure"), QStringLiteral("isp")} +
                                 PortArgs(sims) + QStringList{hex},
                             dir.filePath(QStringLiteral("report.json")));
  // A single failed port makes the exit status 1, even though three ports succeeded.
  EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
  const QJsonArray ports = run.Ports();
  ASSERT_EQ(ports.size(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QJsonObject port = ports[i].toObject();
    // The report's device for each index is that emulator's link, which confirms that PortArgs'
    // order is kept.
    EXPECT_EQ(port[QStringLiteral("device")].toString(), sims[i]->Link());
    const QByteArray image = test::TrimErased(sims[i]->Stop());
    if (i == 2) {
      EXPECT_EQ(port[QStringLiteral("result")].toString(), QStringLiteral("failed"));
      EXPECT_NE(port[QStringLiteral("status")].toInt(), 0);
      EXPECT_TRUE(Messages(port[QStringLiteral("messages")])
                      .contains(QStringLiteral("connection_lost: Fehler: Die Verbindung zu %1 ist "
                                               "unterbrochen")
                                    .arg(sims[i]->Link())));
    } else {
      EXPECT_EQ(port[QStringLiteral("result")].toString(), QStringLiteral("succeeded"));
      EXPECT_EQ(image, test::ExpectedImage(JobKind::BootloaderDownload, hex));
    }
  }
  EXPECT_TRUE(run.out.contains(QStringLiteral("FEHLER")));
}

TEST(LxaFlash, ACompareErrorFailsThePortAndStartsNothing) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(10000, 0, 16));
  // The second compare fails. The expected text names the flash from 0x00001000, and the log holds
  // exactly two copies, so no block is copied after the failing compare.
  auto failing = StartEmulator(QStringLiteral("isp"),
                               {QStringLiteral("--fault"), QStringLiteral("comparefail@2")});
  const FlashRun run = Flash({QStringLiteral("--procedure"), QStringLiteral("isp"),
                              QStringLiteral("--port"), failing->Link(), hex},
                             dir.filePath(QStringLiteral("report.json")));
  EXPECT_EQ(run.exitCode, 1);
  const QJsonObject port = run.Ports()[0].toObject();
  EXPECT_FALSE(port[QStringLiteral("verified")].toBool());
  // The failed compare sets the not-acknowledged bit; other bits may be set as well, so only that
  // bit is tested.
  EXPECT_NE(port[QStringLiteral("status")].toInt() & status::kNotAcknowledged, 0);
  EXPECT_TRUE(run.out.contains(
      QStringLiteral("Fehler: Vergleich fehlgeschlagen – der Flash ab 0x00001000")))
      << run.out.toStdString();
  const QString log = failing->Log();
  // "rx: G 0 A" is the start command as the emulator logs it; its absence shows the program was
  // never started.
  EXPECT_FALSE(log.contains(QStringLiteral("rx: G 0 A"))) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("isp: copied")), 2)
      << "nothing copied after the failed compare";

  // C answered twice: the second answer is caught before the compare could take it, and nothing is
  // started.
  auto doubled = StartEmulator(QStringLiteral("isp"),
                               {QStringLiteral("--fault"), QStringLiteral("twice@7"),
                                QStringLiteral("--fault"), QStringLiteral("comparefail@1")});
  const FlashRun shifted = Flash({QStringLiteral("--procedure"), QStringLiteral("isp"),
                                  QStringLiteral("--port"), doubled->Link(), hex});
  // The extra answer to command 7 is reported as further bytes sent, and the run fails before the
  // compare fault on command 1 matters.
  EXPECT_EQ(shifted.exitCode, 1);
  EXPECT_TRUE(shifted.out.contains(QStringLiteral("weitere Bytes gesendet")))
      << shifted.out.toStdString();
  EXPECT_FALSE(doubled->Log().contains(QStringLiteral("rx: G 0 A")));

  // --no-verify sends no compare at all.
  auto plain = StartEmulator(QStringLiteral("isp"));
  // With a clean emulator and no verify, the run succeeds and the log holds no compare line.
  const FlashRun unverified =
      Flash({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("--no-verify"),
             QStringLiteral("--port"), plain->Link(), hex});
  EXPECT_EQ(unverified.exitCode, 0);
  EXPECT_FALSE(plain->Log().contains(QStringLiteral("isp: compare")));
}

TEST(LxaFlash, CtrlCStopsEveryPortSoon) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  // At 115200 baud the download lasts long enough that both ports are surely mid-transfer when the
  // signal arrives.
  test::MakeHexFile(hex, Shape(60000, 0, 16));  // about 6 s at 115200 baud
  std::vector<std::unique_ptr<Emulator>> sims;
  for (int i = 0; i < 2; ++i) {
    sims.push_back(
        StartEmulator(QStringLiteral("isp"), {QStringLiteral("--baud"), QStringLiteral("115200")}));
  }
  const QString json = dir.filePath(QStringLiteral("report.json"));
  QProcess process;
  process.start(test::BinDir() + QStringLiteral("/lxa-flash"),
                QStringList{QStringLiteral("--procedure"), QStringLiteral("isp"),
                            QStringLiteral("--json"), json} +
                    PortArgs(sims) + QStringList{hex});
  ASSERT_TRUE(process.waitForStarted());
  // Waiting for the first copy on every emulator ensures each port is past its setup and actually
  // downloading before SIGINT is sent.
  for (const auto& sim : sims) ASSERT_TRUE(sim->WaitForLog(QStringLiteral("isp: copied"), 20000));
  QElapsedTimer clock;
  clock.start();
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(10000));
  // Two seconds is the limit for every port to notice the stop, well below the download's
  // remaining time.
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 130) << "as shells give a run ended by Ctrl-C";
  QFile file(json);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonArray ports =
      QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("ports")].toArray();
  ASSERT_EQ(ports.size(), 2);
  for (int i = 0; i < 2; ++i) {
    // Every port is stopped, none failed, and the only message is the stop, with no time-out
    // alongside it.
    EXPECT_EQ(ports[i].toObject()[QStringLiteral("result")].toString(), QStringLiteral("stopped"));
    // A stop, not a time-out.
    EXPECT_EQ(Messages(ports[i][QStringLiteral("messages")]),
              QStringList({QStringLiteral("stopped: Gestoppt: der Download wurde auf Wunsch "
                                          "beendet")}));
    // No port may go on to start the program after the stop.
    EXPECT_FALSE(sims[i]->Log().contains(QStringLiteral("rx: G 0 A")));
  }
}

TEST(LxaFlash, RefusesBeforeAnyPortIsTouched) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.hex"));
  test::MakeHexFile(good, Shape(1000, 0, 16));
  const QString wide = dir.filePath(QStringLiteral("wide.hex"));
  // 64 data bytes per line is more than the legacy loader's limit of 59, named in the expected
  // message.
  test::MakeHexFile(wide, Shape(1000, 0, 64));
  const QString broken = dir.filePath(QStringLiteral("broken.hex"));
  test::WriteFile(broken, ":1000000000010203040506070809X\r\n");
  const QString beyond = dir.filePath(QStringLiteral("beyond.hex"));
  // Data at 0x7E000 lies outside the flash sectors the boot loader procedure accepts.
  test::MakeHexFile(beyond, Shape(1000, 0x7E000, 16));
  const QString cut = dir.filePath(QStringLiteral("cut.hex"));
  {
    // Cut at a line boundary: every line is sound, the end-of-file record is missing.
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    // Keeps everything up to and including the first newline after the middle, so every kept line
    // is whole and only the end-of-file record is missing.
    test::WriteFile(cut, text.left(text.indexOf('\n', text.size() / 2) + 1));
  }
  const QString empty = dir.filePath(QStringLiteral("empty.hex"));
  test::WriteFile(empty, "\r\n");
  const QString eofOnly = dir.filePath(QStringLiteral("eof.hex"));
  test::WriteFile(eofOnly, ":00000001FF\r\n");
  const QString noVectors = dir.filePath(QStringLiteral("novectors.hex"));
  test::MakeHexFile(noVectors, Shape(1000, 0x2000, 16));
  // One stray byte below 0x20 is no vector table: the checksum word would make the boot loader
  // start whatever stands in the rest.
  const QString strayByte = dir.filePath(QStringLiteral("stray.hex"));
  {
    QFile file(noVectors);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QFile out(strayByte);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The record puts one byte at 0x1F in front of data from 0x2000. The expected message lists
    // 0x00–0x13 and 0x18–0x1e as missing, so bytes 0x14–0x17 are not required and 0x1f counts as
    // present.
    out.write(test::HexLine("01001F0000") + file.readAll());
  }
  // Vectors from 0x10 on only.
  const QString halfVectors = dir.filePath(QStringLiteral("half.hex"));
  test::MakeHexFile(halfVectors, Shape(1000, 0x10, 16));
  const QString huge = dir.filePath(QStringLiteral("huge.hex"));
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file of 10,000,001 zero bytes, made without writing them, to be refused as too large
    // before its content is parsed.
    ASSERT_TRUE(file.resize(10'000'001));
  }
  auto sim = StartEmulator(QStringLiteral("isp"));
  const QString link = sim->Link();
  // The canonical path names the same device as the link, so "--port link --port target" is caught
  // as one port given twice.
  const QString target = QFileInfo(link).canonicalFilePath();
  const struct {
    QStringList args;
    const char* says;
  } cases[] = {
      {{"--procedure", "isp", "--port", link, "--baud", "9600", good}, "unbekannte Option --baud"},
      {{"--procedure", "flash", "--port", link, good}, "unbekanntes Verfahren"},
      {{"--procedure", "isp", "--port", link, "--port", target, good}, "zweimal angegeben"},
      {{"--procedure", "isp", "--port", link, dir.filePath(QStringLiteral("missing.hex"))},
       "Datei kann nicht geöffnet werden"},
      {{"--procedure", "isp", "--port", link, huge}, "zu groß"},
      {{"--procedure", "isp", "--port", link, broken}, "Überprüfung der Datei fehlerhaft"},
      {{"--procedure", "legacy", "--port", link, wide}, "höchstens 59 Datenbytes"},
      {{"--procedure", "isp", "--port", link, beyond}, "außerhalb der Sektoren"},
      {{"--procedure", "app", "--port", link, cut}, "endet ohne Ende-Datensatz"},
      {{"--procedure", "legacy", "--port", link, cut}, "endet ohne Ende-Datensatz"},
      {{"--procedure", "isp", "--port", link, cut}, "endet ohne Ende-Datensatz"},
      {{"--procedure", "app", "--port", link, empty}, "keinen Datensatz mit Daten"},
      {{"--procedure", "legacy", "--port", link, eofOnly}, "keinen Datensatz mit Daten"},
      {{"--procedure", "isp", "--port", link, noVectors}, "keine Vektortabelle"},
      {{"--procedure", "isp", "--port", link, strayByte},
       "es fehlen die Bytes 0x00–0x13, 0x18–0x1e"},
      {{"--procedure", "isp", "--port", link, halfVectors}, "es fehlen die Bytes 0x00–0x0f"},
  };
  const QString json = dir.filePath(QStringLiteral("report.json"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    // An earlier run's report must not survive a refused one.
    test::WriteFile(json, R"({"program": "lxa-flash", "ok": true})");
    const FlashRun run = Flash(c.args, json);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    // toBool(true) returns true for a missing key, so this passes only when "ok" is present and
    // false.
    EXPECT_FALSE(run.report[QStringLiteral("ok")].toBool(true));
    EXPECT_TRUE(run.report[QStringLiteral("refused")].toBool());
    EXPECT_TRUE(QJsonDocument(run.report[QStringLiteral("messages")].toArray())
                    .toJson()
                    .contains(QByteArray(c.says)))
        << QJsonDocument(run.report).toJson().toStdString();
  }
  // A report that cannot be written refuses the run before any port is touched.
  const FlashRun unwritable = Flash(
      {QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("--port"), link, good},
      dir.filePath(QStringLiteral("missing/report.json")));
  EXPECT_EQ(unwritable.exitCode, 2);
  EXPECT_TRUE(unwritable.err.contains(QStringLiteral("Bericht konnte nicht geschrieben werden")));
  // Neither a received byte nor the line setup may appear in the log: the emulator's port was
  // never opened.
  EXPECT_FALSE(sim->Log().contains(QStringLiteral("rx:"))) << sim->Log().toStdString();
  EXPECT_FALSE(sim->Log().contains(QStringLiteral("line: 115200"))) << "the port was never set up";
}

TEST(LxaFlash, HelpAndVersion) {
  const FlashRun help = Flash({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Aufruf: lxa-flash")));
  // The manual page is made from the help: it must name every exit status and its option.
  EXPECT_TRUE(help.out.contains(QStringLiteral("--accept-unconfirmed")));
  // The help text is checked with its line break, because the manual page is made from this exact
  // text.
  EXPECT_TRUE(help.out.contains(QStringLiteral("3 wenn\nkein Port fehlschlug")));
  const FlashRun version = Flash({QStringLiteral("--version")});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, QStringLiteral("lxa-flash %1\n").arg(QStringLiteral(LXA_VERSION)));
}

// The file through a real pipe (the program's standard input): read once, to its end, and every
// port gets all of it.
TEST(LxaFlash, AFileFromAPipeReachesEveryPort) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(5000, 0, 16));
  QFile file(hex);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  for (const char* procedure : {"app", "legacy"}) {
    SCOPED_TRACE(procedure);
    std::vector<std::unique_ptr<Emulator>> sims;
    for (int i = 0; i < 2; ++i) sims.push_back(StartEmulator(QStringLiteral("monitor")));
    QProcess process;
    // /dev/stdin as the file name makes lxa-flash read the HEX text from the pipe fed below. The
    // pipe can be read only once, so every port must get the copy read at the start.
    process.start(test::BinDir() + QStringLiteral("/lxa-flash"),
                  QStringList{QStringLiteral("--procedure"), QString::fromLatin1(procedure),
                              QStringLiteral("--json"), QStringLiteral("-")} +
                      PortArgs(sims) + QStringList{QStringLiteral("/dev/stdin")});
    ASSERT_TRUE(process.waitForStarted());
    process.write(text);
    // Closing the write end gives the reader its end of file. Without it the read would wait for
    // ever.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(120000));
    // The legacy loader confirms nothing: a clean run of it is exit status 3.
    EXPECT_EQ(process.exitCode(), QByteArray(procedure) == "legacy" ? 3 : 0)
        << process.readAllStandardError().toStdString();
    // --json -: standard output holds the JSON document and nothing else.
    QJsonParseError error{};
    const QJsonObject report =
        QJsonDocument::fromJson(process.readAllStandardOutput(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(report[QStringLiteral("version")].toString(), QStringLiteral(LXA_VERSION));
    EXPECT_EQ(report[QStringLiteral("file")][QStringLiteral("size")].toInteger(), text.size());
    EXPECT_EQ(report[QStringLiteral("file")][QStringLiteral("sha256")].toString(),
              QString::fromLatin1(test::Sha256Of(hex)));
    // Both procedures leave the same image in the monitor emulator, so the application download's
    // expected image is the reference for both.
    for (auto& sim : sims) {
      EXPECT_EQ(test::TrimErased(sim->Stop()),
                test::ExpectedImage(JobKind::ApplicationDownload, hex));
    }
  }
}

// A reader that goes away (| head -2) ends the printing, never the download.
TEST(LxaFlash, AClosedStandardOutputDoesNotStopTheDownload) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(20000, 0, 16));
  auto sim =
      StartEmulator(QStringLiteral("isp"), {QStringLiteral("--baud"), QStringLiteral("115200")});
  const QString json = dir.filePath(QStringLiteral("report.json"));
  QProcess process;
  process.start(test::BinDir() + QStringLiteral("/lxa-flash"),
                {QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("--port"),
                 sim->Link(), QStringLiteral("--json"), json, hex});
  ASSERT_TRUE(process.waitForStarted());
  // Waiting for the first output ensures the program is already printing before its reader goes
  // away.
  ASSERT_TRUE(process.waitForReadyRead(20000));
  // Later writes to standard output then fail. The run must ignore that and not die of SIGPIPE,
  // which the normal exit below shows.
  process.closeReadChannel(QProcess::StandardOutput);  // the reader's end of the pipe closes
  ASSERT_TRUE(process.waitForFinished(120000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "not killed by SIGPIPE";
  EXPECT_EQ(process.exitCode(), 0);
  QFile file(json);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The report goes to a file rather than to standard output, so it survives the closed pipe and
  // shows the download succeeded.
  EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("ok")].toBool());
  EXPECT_EQ(test::TrimErased(sim->Stop()), test::ExpectedImage(JobKind::BootloaderDownload, hex));
}

// SIGTERM and SIGHUP (a closed SSH session) stop at the next wait, with a report and status 143.
TEST(LxaFlash, TermAndHangUpStopWithAReport) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(60000, 0, 16));
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    auto sim =
        StartEmulator(QStringLiteral("isp"), {QStringLiteral("--baud"), QStringLiteral("115200")});
    const QString json = dir.filePath(QStringLiteral("report.json"));
    QProcess process;
    process.start(test::BinDir() + QStringLiteral("/lxa-flash"),
                  {QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("--port"),
                   sim->Link(), QStringLiteral("--json"), json, hex});
    ASSERT_TRUE(process.waitForStarted());
    // The first copy in the log means the download is in progress when the signal is sent.
    ASSERT_TRUE(sim->WaitForLog(QStringLiteral("isp: copied"), 20000));
    ::kill(static_cast<pid_t>(process.processId()), signal);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // Both SIGTERM and SIGHUP give 143 here, whereas a Ctrl-C gives 130.
    EXPECT_EQ(process.exitCode(), 143);
    // The plain progress lines name the stop before the program ends.
    EXPECT_TRUE(process.readAllStandardOutput().contains("gestoppt"));
    const QJsonObject report = ReadReport(json);
    EXPECT_FALSE(report[QStringLiteral("ok")].toBool(true));
    EXPECT_EQ(report[QStringLiteral("ports")][0][QStringLiteral("result")].toString(),
              QStringLiteral("stopped"));
    EXPECT_FALSE(sim->Log().contains(QStringLiteral("rx: G 0 A")));
  }
}

// The legacy loader acknowledges nothing: a monitor that falls silent early, one that paced the
// line once and then died, and one that took everything all look alike. None of them is a
// confirmed success, and the run says so with exit status 3 unless the caller accepts that.
TEST(LxaFlash, LegacyDownloadsAreNeverConfirmed) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(3000, 0, 16));
  const struct {
    QStringList faults;  // one emulator per entry ("" for a sound one)
    QStringList extra;
    int exitCode;
  } cases[] = {
      {{QStringLiteral("silence@1")}, {}, 3},
      {{QStringLiteral("silence@3")}, {}, 3},
      {{QStringLiteral("xoff=20@5"), QString()}, {}, 3},
      {{QString(), QStringLiteral("silence@3")}, {}, 3},
      {{QString(), QStringLiteral("silence@3")}, {QStringLiteral("--accept-unconfirmed")}, 0},
      {{QString(), QStringLiteral("error=0xFA@3")}, {QStringLiteral("--accept-unconfirmed")}, 1},
  };
  const QString json = dir.filePath(QStringLiteral("report.json"));
  for (const auto& c : cases) {
    SCOPED_TRACE((c.faults + c.extra).join(QLatin1Char(' ')).toStdString());
    std::vector<std::unique_ptr<Emulator>> sims;
    for (const QString& fault : c.faults) {
      sims.push_back(StartEmulator(
          QStringLiteral("monitor"),
          fault.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--fault"), fault}));
    }
    const FlashRun run =
        Flash(QStringList{QStringLiteral("--procedure"), QStringLiteral("legacy")} + c.extra +
                  PortArgs(sims) + QStringList{hex},
              json);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.report[QStringLiteral("ok")].toBool(), c.exitCode == 0);
    // toBool(true) defaults to true, so the run-wide "confirmed" must be present and false in
    // every case, including the accepted one.
    EXPECT_FALSE(run.report[QStringLiteral("confirmed")].toBool(true));
    for (const QJsonValue& port : run.Ports()) {
      EXPECT_FALSE(port[QStringLiteral("confirmed")].toBool(true));
      EXPECT_NE(port[QStringLiteral("result")].toString(), QStringLiteral("succeeded"));
    }
    // Only when the run ends as unconfirmed must the plain output name it "übertragen,
    // unbestätigt".
    if (c.exitCode == 3) {
      EXPECT_TRUE(run.out.contains(QStringLiteral("übertragen, unbestätigt")))
          << run.out.toStdString();
    }
  }
}

// The report never costs a file: a forgotten report name that makes the firmware file the
// report, the firmware given as both, or a file of someone else's are refused untouched, and no
// port is opened.
TEST(LxaFlash, TheReportNeverReplacesAFileThatIsNoReport) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("fw.hex"));
  test::MakeHexFile(hex, Shape(1000, 0, 16));
  // The firmware's bytes are read once before any run, so every case can check that the file still
  // holds exactly them.
  const QByteArray firmware = [&hex] {
    QFile file(hex);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  const QString notes = dir.filePath(QStringLiteral("notes.txt"));
  test::WriteFile(notes, "serial numbers of today\n");
  auto sim = StartEmulator(QStringLiteral("isp"));
  const QString link = sim->Link();
  const struct {
    QStringList args;
    QString untouched;
    QByteArray holds;
    const char* says;
  } cases[] = {
      // The report's name forgotten: the firmware file follows --json, and no file is left.
      {{"--procedure", "isp", "-p", link, "--json", hex}, hex, firmware, "keine HEX-Datei"},
      {{"--procedure", "isp", "-p", link, "--json", hex, hex},
       hex,
       firmware,
       "die Firmware-Datei selbst"},
      {{"--procedure", "isp", "-p", link, "--json", notes, hex},
       notes,
       "serial numbers of today\n",
       "kein Bericht von lxa-flash"},
      {{"--procedure", "isp", "-p", link, "--json", dir.path(), hex}, hex, firmware, "ein Ordner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const FlashRun run = Flash(c.args);
    // Every such case is a refusal with exit status 2 and the reason on standard error.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    QFile file(c.untouched);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.holds);
  }
  // A single check after all the refusals: none of them got as far as setting up the emulator's
  // line.
  EXPECT_FALSE(sim->Log().contains(QStringLiteral("line: 115200"))) << "no port was opened";
  // /dev/null takes the report as "no report", and an earlier report is replaced.
  EXPECT_EQ(Flash({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("-p"), link,
                   QStringLiteral("--json"), QStringLiteral("/dev/null"), hex})
                .exitCode,
            0);
  const QString report = dir.filePath(QStringLiteral("report.json"));
  // A file that looks like an earlier lxa-flash report, with "program" set to lxa-flash, may be
  // replaced; it holds "ok": false, so a true "ok" afterwards shows it was rewritten.
  test::WriteFile(report, R"({"program": "lxa-flash", "ok": false})");
  auto next = StartEmulator(QStringLiteral("isp"));
  const FlashRun again = Flash({QStringLiteral("--procedure"), QStringLiteral("isp"),
                                QStringLiteral("-p"), next->Link(), hex},
                               report);
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_TRUE(again.report[QStringLiteral("ok")].toBool());
}

// A stop while the file is still being read (a FIFO nobody writes, a pipe that has not ended)
// ends the run at once, before any port is opened, with the signal's status and a report.
TEST(LxaFlash, AStopWhileTheFileIsReadOpensNoPort) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("fw.fifo"));
  // Opening a FIFO for reading blocks until a writer appears, and none ever does here, so the
  // program is stopped while still reading the file.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const struct {
    bool fromPipe;  // the file is standard input, with part of a file written and left open
    int signal;
    int exitCode;
  } cases[] = {{false, SIGINT, 130}, {true, SIGTERM, 143}, {false, SIGHUP, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    auto sim = StartEmulator(QStringLiteral("isp"));
    const QString json = dir.filePath(QStringLiteral("report.json"));
    // The old report is removed, so its existence below can only mean this run wrote it.
    QFile::remove(json);
    QProcess process;
    process.start(
        test::BinDir() + QStringLiteral("/lxa-flash"),
        {QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("-p"), sim->Link(),
         QStringLiteral("--json"), json, c.fromPipe ? QStringLiteral("/dev/stdin") : fifo});
    ASSERT_TRUE(process.waitForStarted());
    // One complete data line is written and the pipe is left open, so the read neither ends nor
    // fails but waits.
    if (c.fromPipe) process.write(test::HexLine("10000000000102030405060708090A0B0C0D0E0F"));
    // The report that says the run has not ended is written once the stops are taken over.
    for (int i = 0; i < 500 && !QFileInfo::exists(json); ++i) QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(json));
    ::kill(static_cast<pid_t>(process.processId()), c.signal);
    ASSERT_TRUE(process.waitForFinished(10000)) << "the read did not end on the stop";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode);
    const QJsonObject report = ReadReport(json);
    EXPECT_FALSE(report[QStringLiteral("ok")].toBool(true));
    EXPECT_EQ(report[QStringLiteral("ports")][0][QStringLiteral("result")].toString(),
              QStringLiteral("stopped"));
    // The emulator's line was never set up, so no port was opened before the stop.
    EXPECT_FALSE(sim->Log().contains(QStringLiteral("line: 115200")))
        << "the port was never set up";
  }
}

// An answer that comes twice, the second late, must not be taken for the next command's: after
// the copy's answer the line has to stay quiet, or nothing more is done and nothing is started.
TEST(LxaFlash, ALateDoubledAnswerFailsTheRunAndStartsNothing) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(6000, 0, 16));
  // Command 6 is the first block's prepare, 7 its copy.
  const QStringList cases[] = {
      {QStringLiteral("twice=5@6"), QStringLiteral("rc=19@7")},
      {QStringLiteral("twice=5@6")},
  };
  for (const QStringList& faults : cases) {
    SCOPED_TRACE(faults.join(QLatin1Char(' ')).toStdString());
    QStringList args;
    for (const QString& f : faults) args << QStringLiteral("--fault") << f;
    auto sim = StartEmulator(QStringLiteral("isp"), args);
    const FlashRun run =
        Flash({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("--no-verify"),
               QStringLiteral("-p"), sim->Link(), hex});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("weitere Bytes gesendet")))
        << run.out.toStdString();
    EXPECT_FALSE(sim->Log().contains(QStringLiteral("rx: G 0 A"))) << sim->Log().toStdString();
  }
}

// A network server's refusals and closing words reach the report as the window says them.
TEST(LxaFlash, TheReportSaysWhatANetworkServerRefused) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(2000, 0, 16));
  // Parity: always none.
  test::ScriptedServer refusing(test::ComPortScript([](int, const QByteArray& command) {
    QByteArray answer = command;
    if (answer.size() == 3 && answer[1] == 3) answer[2] = 1;
    return test::Granted(answer);
  }));
  // Sends the server's text, then drains whatever the client sends until 300 ms pass in quiet or
  // the client is gone, before the connection ends. MSG_NOSIGNAL keeps a vanished client from
  // raising SIGPIPE in the test.
  test::ScriptedServer closing([](int client, int) {
    const QByteArray text("Device open failure: Value or file not found\r\n");
    ::send(client, text.constData(), text.size(), MSG_NOSIGNAL);
    char sink[4096];
    for (pollfd p{client, POLLIN, 0}; ::poll(&p, 1, 300) > 0;)
      if (::recv(client, sink, sizeof sink, 0) <= 0) break;
  });
  const FlashRun run =
      Flash({QStringLiteral("--procedure"), QStringLiteral("app"), QStringLiteral("-p"),
             refusing.Url(), QStringLiteral("-p"), closing.Url(), hex},
            dir.filePath(QStringLiteral("report.json")));
  // Both ports fail, so the exit status is 1. Each port's reason is checked under its own code, in
  // the same order as the -p options.
  EXPECT_EQ(run.exitCode, 1);
  const QString refused =
      QStringLiteral("Fehler: %1 lehnt die Einstellung Parität = E ab (gesetzt: N)")
          .arg(refusing.Url());
  const QString closed =
      QStringLiteral(
          "Fehler: %1 hat die Verbindung beendet: „Device open failure: Value or file not found“")
          .arg(closing.Url());
  const QJsonArray ports = run.Ports();
  ASSERT_EQ(ports.size(), 2);
  EXPECT_TRUE(Messages(ports[0][QStringLiteral("messages")])
                  .contains(QStringLiteral("setting_refused: ") + refused))
      << run.out.toStdString();
  EXPECT_TRUE(Messages(ports[1][QStringLiteral("messages")])
                  .contains(QStringLiteral("closed_by_server: ") + closed))
      << run.out.toStdString();
  // The same texts also appear in the plain output, so the terminal and the report agree.
  EXPECT_TRUE(run.out.contains(refused) && run.out.contains(closed)) << run.out.toStdString();
}

// The report's reasons come from the download's typed end, not from the terminal: an error byte
// right behind the monitor's text is named, and answers that come in two reads count whole.
TEST(LxaFlash, TheReportNamesTheMonitorsErrorByte) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(3000, 0, 16));
  const struct {
    const char* procedure;
    const char* fault;
    const char* result;
    QStringList messages;
  } cases[] = {
      {"app",
       "error=0xF9@2",
       "failed",
       {QStringLiteral("not_acknowledged: Fehler: Bestätigungsfehler"),
        QStringLiteral("monitor_error: Fehlerbyte des Monitors: ERR_FLASHWRITE")}},
      {"legacy",
       "error=0xFA@3",
       "failed",
       {QStringLiteral("not_acknowledged: Fehler: Bestätigungsfehler"),
        QStringLiteral("monitor_error: Fehlerbyte des Monitors: ERR_WRONGCRC")}},
      {"app", "split", "succeeded", {}},
      {"legacy", "split", "unconfirmed", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.procedure) + " " + c.fault);
    auto sim = StartEmulator(QStringLiteral("monitor"),
                             {QStringLiteral("--fault"), QString::fromLatin1(c.fault)});
    const FlashRun run = Flash({QStringLiteral("--procedure"), QString::fromLatin1(c.procedure),
                                QStringLiteral("-p"), sim->Link(), hex},
                               dir.filePath(QStringLiteral("report.json")));
    const QJsonObject port = run.Ports()[0].toObject();
    EXPECT_EQ(port[QStringLiteral("result")].toString(), QString::fromLatin1(c.result));
    // The messages are compared as a whole list, so an extra line such as a time-out would fail
    // the case.
    EXPECT_EQ(Messages(port[QStringLiteral("messages")]), c.messages) << run.out.toStdString();
  }
}

}  // namespace
}  // namespace lxa
