// lxa-flash end to end: the program against several emulators at once, with srec_cat's image of
// the file as the reference, its refusals before any port is touched, and Ctrl-C.
#include <gtest/gtest.h>
#include <signal.h>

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

namespace lxa {
namespace {

using test::Emulator;
using test::Shape;

struct FlashRun {
  int exitCode = -1;
  QString out;
  QString err;
  QJsonObject report;  // --json, when given
  QJsonArray Ports() const { return report[QStringLiteral("ports")].toArray(); }
};

QStringList PortArgs(const std::vector<std::unique_ptr<Emulator>>& sims) {
  QStringList args;
  for (const auto& sim : sims) args << QStringLiteral("--port") << sim->Link();
  return args;
}

// Runs lxa-flash to its end; with a report, its JSON is read back.
FlashRun Flash(const QStringList& args, const QString& json = {}) {
  QProcess process;
  process.start(test::BinDir() + QStringLiteral("/lxa-flash"),
                json.isEmpty() ? args : args + QStringList{QStringLiteral("--json"), json});
  FlashRun run;
  if (!process.waitForFinished(120000)) {
    ADD_FAILURE() << "lxa-flash did not end";
    process.kill();
    process.waitForFinished();
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  if (!json.isEmpty()) {
    QFile file(json);
    if (file.open(QIODevice::ReadOnly))
      run.report = QJsonDocument::fromJson(file.readAll()).object();
  }
  return run;
}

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
  } cases[] = {
      {"app", JobKind::ApplicationDownload, Shape(6000, 0x10000, 16)},
      {"legacy", JobKind::LegacyDownload, Shape(3000, 0x200, 32)},
      {"isp", JobKind::BootloaderDownload, Shape(9000, 0, 16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.procedure);
    const QString hex = dir.filePath(QStringLiteral("%1.hex").arg(c.procedure));
    test::MakeHexFile(hex, c.shape);
    auto sim = StartEmulator(test::EmulatorModeFor(c.kind));
    const FlashRun run = Flash({QStringLiteral("--procedure"), QString::fromLatin1(c.procedure),
                                QStringLiteral("--port"), sim->Link(), hex},
                               dir.filePath(QStringLiteral("report.json")));
    const QString log = sim->Log();
    EXPECT_EQ(test::TrimErased(sim->Stop()), test::ExpectedImage(c.kind, hex));
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    ASSERT_EQ(run.Ports().size(), 1);
    const QJsonObject port = run.Ports()[0].toObject();
    EXPECT_EQ(port[QStringLiteral("result")].toString(), QStringLiteral("succeeded"));
    EXPECT_GT(port[QStringLiteral("wire_bytes")].toInteger(), c.shape.size);
    if (c.kind == JobKind::BootloaderDownload) {
      EXPECT_TRUE(port[QStringLiteral("verified")].toBool());
      // The block at 0 is compared behind the boot loader's own vectors.
      EXPECT_TRUE(
          log.contains(QStringLiteral("isp: compare 0x00000040 with 0x40001040, 4032 "
                                      "bytes: equal")))
          << log.toStdString();
    }
    // Not a terminal: plain lines, no control characters.
    EXPECT_FALSE(run.out.contains(QLatin1Char('\x1b')));
    EXPECT_TRUE(run.out.contains(sim->Link() + QStringLiteral(": Übertragung")))
        << run.out.toStdString();
  }
}

TEST(LxaFlash, OnePortFailingLeavesTheOthersAlone) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(20000, 0, 16));
  std::vector<std::unique_ptr<Emulator>> sims;
  for (int i = 0; i < 4; ++i) {
    sims.push_back(
        StartEmulator(QStringLiteral("isp"),
                      i == 2 ? QStringList{QStringLiteral("--fault"), QStringLiteral("hangup@12")}
                             : QStringList{}));
  }
  const FlashRun run = Flash(QStringList{QStringLiteral("--procedure"), QStringLiteral("isp")} +
                                 PortArgs(sims) + QStringList{hex},
                             dir.filePath(QStringLiteral("report.json")));
  EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
  const QJsonArray ports = run.Ports();
  ASSERT_EQ(ports.size(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QJsonObject port = ports[i].toObject();
    EXPECT_EQ(port[QStringLiteral("device")].toString(), sims[i]->Link());
    const QByteArray image = test::TrimErased(sims[i]->Stop());
    if (i == 2) {
      EXPECT_EQ(port[QStringLiteral("result")].toString(), QStringLiteral("failed"));
      EXPECT_NE(port[QStringLiteral("status")].toInt(), 0);
      EXPECT_TRUE(port[QStringLiteral("messages")].toArray().contains(
          QStringLiteral("Fehler: Die Verbindung zu %1 ist unterbrochen").arg(sims[i]->Link())));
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
  auto failing = StartEmulator(QStringLiteral("isp"),
                               {QStringLiteral("--fault"), QStringLiteral("comparefail@2")});
  const FlashRun run = Flash({QStringLiteral("--procedure"), QStringLiteral("isp"),
                              QStringLiteral("--port"), failing->Link(), hex},
                             dir.filePath(QStringLiteral("report.json")));
  EXPECT_EQ(run.exitCode, 1);
  const QJsonObject port = run.Ports()[0].toObject();
  EXPECT_FALSE(port[QStringLiteral("verified")].toBool());
  EXPECT_NE(port[QStringLiteral("status")].toInt() & status::kNotAcknowledged, 0);
  EXPECT_TRUE(run.out.contains(
      QStringLiteral("Fehler: Vergleich fehlgeschlagen – der Flash ab 0x00001000")))
      << run.out.toStdString();
  const QString log = failing->Log();
  EXPECT_FALSE(log.contains(QStringLiteral("rx: G 0 A"))) << log.toStdString();
  EXPECT_EQ(log.count(QStringLiteral("isp: copied")), 2)
      << "nothing copied after the failed compare";

  // --no-verify sends no compare at all.
  auto plain = StartEmulator(QStringLiteral("isp"));
  const FlashRun unverified =
      Flash({QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("--no-verify"),
             QStringLiteral("--port"), plain->Link(), hex});
  EXPECT_EQ(unverified.exitCode, 0);
  EXPECT_FALSE(plain->Log().contains(QStringLiteral("isp: compare")));
}

TEST(LxaFlash, CtrlCStopsEveryPortSoon) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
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
  for (const auto& sim : sims) ASSERT_TRUE(sim->WaitForLog(QStringLiteral("isp: copied"), 20000));
  QElapsedTimer clock;
  clock.start();
  ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1);
  QFile file(json);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonArray ports =
      QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("ports")].toArray();
  ASSERT_EQ(ports.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ports[i].toObject()[QStringLiteral("result")].toString(), QStringLiteral("stopped"));
    EXPECT_FALSE(sims[i]->Log().contains(QStringLiteral("rx: G 0 A")));
  }
}

TEST(LxaFlash, RefusesBeforeAnyPortIsTouched) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.hex"));
  test::MakeHexFile(good, Shape(1000, 0, 16));
  const QString wide = dir.filePath(QStringLiteral("wide.hex"));
  test::MakeHexFile(wide, Shape(1000, 0, 64));
  const QString broken = dir.filePath(QStringLiteral("broken.hex"));
  test::WriteFile(broken, ":1000000000010203040506070809X\r\n");
  const QString beyond = dir.filePath(QStringLiteral("beyond.hex"));
  test::MakeHexFile(beyond, Shape(1000, 0x7E000, 16));
  const QString huge = dir.filePath(QStringLiteral("huge.hex"));
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(10'000'001));
  }
  auto sim = StartEmulator(QStringLiteral("isp"));
  const QString link = sim->Link();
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const FlashRun run = Flash(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
  }
  EXPECT_FALSE(sim->Log().contains(QStringLiteral("rx:"))) << sim->Log().toStdString();
  EXPECT_FALSE(sim->Log().contains(QStringLiteral("line: 115200"))) << "the port was never set up";
}

TEST(LxaFlash, HelpAndVersion) {
  const FlashRun help = Flash({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith(QStringLiteral("Aufruf: lxa-flash")));
  const FlashRun version = Flash({QStringLiteral("--version")});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, QStringLiteral("lxa-flash %1\n").arg(QStringLiteral(LXA_VERSION)));
}

}  // namespace
}  // namespace lxa
