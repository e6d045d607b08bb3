// The firmware procedures through network ports: ser2net on loopback in front of the emulator's
// pseudo-terminal (8N1, since a pty cannot carry parity), the image compared with srec_cat's; and
// lxa-flash with a local and a network port at once, whose server dies mid-download.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "firmware/firmware_test_util.h"
#include "support/network_support.h"

namespace lxa {
namespace {

using test::Emulator;
using test::MemoryHost;
using test::Shape;

// A HEX file of bytes mostly 0xFF (three in four), which the Telnet framing must escape.
QString MakeMostlyErasedHexFile(const QString& dir, int size) {
  QByteArray data(size, '\xFF');
  for (int i = 3; i < size; i += 4) data[i] = static_cast<char>(i & 0x7F);
  data[size - 1] = 0x55;
  const QString bin = dir + QStringLiteral("/ff.bin");
  const QString hex = dir + QStringLiteral("/ff.hex");
  test::WriteFile(bin, data);
  test::RunProgram(QStringLiteral("srec_cat"),
                   {bin, QStringLiteral("-binary"), QStringLiteral("-o"), hex,
                    QStringLiteral("-intel"), QStringLiteral("-obs"), QStringLiteral("16")});
  return hex;
}

TEST(NetworkDownload, EachProcedureThroughTheNetworkLeavesTheFilesImage) {
  QTemporaryDir dir;
  const QString random = dir.filePath(QStringLiteral("r.hex"));
  test::MakeHexFile(random, Shape(8192, 0, 16));
  const QString erased = MakeMostlyErasedHexFile(dir.path(), 8192);
  const struct {
    JobKind kind;
    QString hex;
    bool rfc2217;
  } cases[] = {
      {JobKind::ApplicationDownload, erased, true},
      {JobKind::LegacyDownload, random, true},
      {JobKind::BootloaderDownload, random, true},
      {JobKind::ApplicationDownload, erased, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    SCOPED_TRACE(c.rfc2217 ? "rfc2217" : "socket");
    Emulator sim;
    ASSERT_TRUE(sim.Start(test::EmulatorModeFor(c.kind)));
    test::Ser2net ser2net;
    ASSERT_TRUE(ser2net.Start({{sim.Link(), c.rfc2217}}));
    MemoryHost host;
    const StatusWord word =
        test::RunJob(test::JobFor(c.kind), host, ser2net.Url(0), c.hex, LineSettingsFor(2));
    EXPECT_EQ(word, 0) << host.TerminalText().toStdString();
    EXPECT_EQ(test::TrimErased(sim.Stop()), test::ExpectedImage(c.kind, c.hex));
  }
}

TEST(NetworkDownload, LxaFlashFailsTheNetworkPortWhoseServerDiesAndFinishesTheLocalOne) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(40000, 0, 16));  // about 4 s at 115200 baud
  Emulator local, remote;
  const QStringList paced{QStringLiteral("--baud"), QStringLiteral("115200")};
  ASSERT_TRUE(local.Start(QStringLiteral("isp"), paced));
  ASSERT_TRUE(remote.Start(QStringLiteral("isp"), paced));
  test::Ser2net ser2net;
  ASSERT_TRUE(ser2net.Start({{remote.Link(), true}}));
  QProcess flash;
  flash.start(test::BinDir() + QStringLiteral("/lxa-flash"),
              {QStringLiteral("--procedure"), QStringLiteral("isp"), QStringLiteral("--port"),
               local.Link(), QStringLiteral("--port"), ser2net.Url(0), hex});
  ASSERT_TRUE(flash.waitForStarted());
  ASSERT_TRUE(remote.WaitForLog(QStringLiteral("isp: copied"), 30000))
      << remote.Log().toStdString();
  ser2net.Kill();
  ASSERT_TRUE(flash.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(flash.readAllStandardOutput());
  EXPECT_EQ(flash.exitCode(), 1) << out.toStdString();
  EXPECT_TRUE(out.contains(
      QStringLiteral("Fehler: Die Verbindung zu %1 ist unterbrochen").arg(ser2net.Url(0))))
      << out.toStdString();
  EXPECT_EQ(test::TrimErased(local.Stop()), test::ExpectedImage(JobKind::BootloaderDownload, hex));
}

// Through a network port the legacy loader's lines may sit in buffers on the way: even a clean
// run is only "transferred", never confirmed, and lxa-flash says so with exit status 3.
TEST(NetworkDownload, ALegacyDownloadThroughTheNetworkIsUnconfirmed) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(4000, 0, 16));
  for (const char* fault : {"", "silence@3"}) {
    SCOPED_TRACE(fault);
    Emulator sim;
    ASSERT_TRUE(sim.Start(QStringLiteral("monitor"),
                          *fault
                              ? QStringList{QStringLiteral("--fault"), QString::fromLatin1(fault)}
                              : QStringList{}));
    test::Ser2net ser2net;
    ASSERT_TRUE(ser2net.Start({{sim.Link(), true}}));
    QProcess flash;
    flash.start(test::BinDir() + QStringLiteral("/lxa-flash"),
                {QStringLiteral("--procedure"), QStringLiteral("legacy"), QStringLiteral("--line"),
                 QStringLiteral("2"), QStringLiteral("--json"), QStringLiteral("-"),
                 QStringLiteral("--port"), ser2net.Url(0), hex});
    ASSERT_TRUE(flash.waitForFinished(60000));
    EXPECT_EQ(flash.exitCode(), 3) << flash.readAllStandardError().toStdString();
    const QByteArray report = flash.readAllStandardOutput();
    EXPECT_TRUE(report.contains("\"confirmed\": false")) << report.toStdString();
    EXPECT_TRUE(report.contains("\"result\": \"unconfirmed\"")) << report.toStdString();
  }
}

}  // namespace
}  // namespace lxa
