// The boot-loader download end to end: the tool against the emulator's ISP mode on a real
// pseudo-terminal, with srec_cat's image as the reference; and Debian's lpc21isp against the same
// emulator, which shows that the emulator behaves like the real boot loader.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "firmware_test_util.h"

namespace lxa {
namespace {

using test::Emulator;
using test::FakeHost;
using test::HexFileShape;

using test::Shape;
using test::WriteFile;

TEST(BootloaderDownload, FlashHoldsExactlyTheFilesBytes) {
  std::vector<HexFileShape> shapes{Shape(5000, 0, 16), Shape(3000, 0x1F800, 32), Shape(5000, 0, 255),
                                   Shape(4000, 0xF800, 16), Shape(6000, 0x10, 16)};
  shapes[1].crlf = true;
  shapes[2].finalLineEnd = false;
  shapes[3].segmentAddressing = true;
  shapes[3].crlf = true;
  shapes[4].holes = {{0x100, 0x180}, {0x1000, 0x1203}};
  QTemporaryDir dir;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    const QString hex = dir.filePath(QStringLiteral("f%1.hex").arg(i));
    test::MakeHexFile(hex, shapes[i]);
    Emulator sim;
    ASSERT_TRUE(sim.Start(QStringLiteral("isp")));
    FakeHost host;
    const StatusWord word = test::RunJob(BootloaderDownload, host, sim.Link(), Field::FirmwareFileBootloader, hex);
    const QByteArray image = sim.Stop();
    EXPECT_EQ(word, 0) << host.text_.toStdString();
    EXPECT_TRUE(host.text_.contains(QStringLiteral("Datei fehlerfrei übertragen")));
    EXPECT_EQ(test::TrimErased(image), test::FlashImageOf(test::SrecImage(hex)));
    EXPECT_FALSE(sim.Log().contains(QStringLiteral("not erased")));
    EXPECT_TRUE(sim.Log().contains(QStringLiteral("vector checksum valid")) || shapes[i].offset >= 0x100);
  }
}

TEST(BootloaderDownload, TheWireShowsTheDocumentedSequence) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(4096 + 300, 0x10000, 16));
  Emulator sim;
  ASSERT_TRUE(sim.Start(QStringLiteral("isp")));
  FakeHost host;
  host.settingsIndex = 1;
  EXPECT_EQ(test::RunJob(BootloaderDownload, host, sim.Link(), Field::FirmwareFileBootloader, hex), 0);
  // The line settings of the window come back at the end; the emulator notices them within 20 ms.
  for (int i = 0; i < 100 && !sim.Log().section(QStringLiteral("G 0 A -> 0"), 1).contains(QStringLiteral("line: 460800")); ++i) {
    QThread::msleep(10);
  }
  sim.Stop();
  const QString log = sim.Log();
  const QStringList expected{
      QStringLiteral("line: 115200 8N1"),
      QStringLiteral("isp: U 23130 -> 0"),
      QStringLiteral("isp: P 0 27 -> 0"),
      QStringLiteral("isp: erased sectors 0-27"),
      QStringLiteral("isp: A 0 -> 0"),
      QStringLiteral("isp: W 1073745920 4096 -> 0"),
      QStringLiteral("isp: C 65536 1073745920 4096 -> 0"),
      QStringLiteral("isp: W 1073745920 512 -> 0"),
      QStringLiteral("isp: C 69632 1073745920 512 -> 0"),
      QStringLiteral("isp: G 0 A -> 0"),
      QStringLiteral("line: 460800"),
  };
  qsizetype at = 0;
  for (const QString& step : expected) {
    const qsizetype found = log.indexOf(step, at);
    EXPECT_GE(found, 0) << step.toStdString() << "\n" << log.toStdString();
    if (found >= 0) at = found;
  }
  EXPECT_EQ(log.count(QStringLiteral("OK (")), 5 + 1);  // checksum lines: 92 lines, then 12
  EXPECT_TRUE(host.text_.contains(QStringLiteral("Sending Synchronisation Character 0x3F\r\n"
                                                 "Sending Synchronisation Confimation\r\n"
                                                 "Sending Crystal Frequency\r\nUnlock\r\n"
                                                 "Prepare Flash Erase\r\nFlash Erase\r\nPage: 0x0001\r\n")))
      << host.text_.toStdString();
}

TEST(BootloaderDownload, FailuresAreReportedAndGoIsStillSent) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(5000, 0, 16));
  const struct {
    const char* fault;
    StatusWord bits;
    const char* logged;
  } cases[] = {
      {"resend@3", status::kNotAcknowledged, "fault: RESEND at checksum 3"},
      {"rc=9@3", status::kNotAcknowledged, "E 0 27' returns 9"},
      {"silence@9", status::kTimeout, "fault: silent"},
      {"hangup@12", status::kTimeout, "fault: hang-up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Emulator sim;
    ASSERT_TRUE(sim.Start(QStringLiteral("isp"), {QStringLiteral("--fault"), QString::fromLatin1(c.fault)}));
    FakeHost host;
    const StatusWord word = test::RunJob(BootloaderDownload, host, sim.Link(), Field::FirmwareFileBootloader, hex);
    sim.Stop();
    EXPECT_NE(word & c.bits, 0) << word;
    EXPECT_FALSE(host.text_.contains(QStringLiteral("fehlerfrei"))) << host.text_.toStdString();
    EXPECT_TRUE(sim.Log().contains(QString::fromLatin1(c.logged))) << sim.Log().toStdString();
    // "G 0 A" still goes out (after RESEND the boot loader takes it for a data line).
    if (!QString::fromLatin1(c.fault).startsWith(QStringLiteral("hangup"))) {
      EXPECT_TRUE(sim.Log().contains(QStringLiteral("G 0 A\\r\\n")));
    }
  }
}

TEST(BootloaderDownload, FilesThatCannotBeWrittenAreRefusedBeforeAnythingIsErased) {
  QTemporaryDir dir;
  const QByteArray data = test::HexLine("10000000000102030405060708090A0B0C0D0E0F");
  const QByteArray eof = ":00000001FF\r\n";
  const struct {
    const char* what;
    QByteArray file;
    const char* message;
  } cases[] = {
      {"beyond sector 27", test::HexLine("020000040007") + test::HexLine("10E00000000102030405060708090A0B0C0D0E0F") + eof,
       "kann nicht geschrieben werden"},
      {"segment base off a 256-byte boundary", test::HexLine("020000021001") + data + eof, "kann nicht geschrieben werden"},
      {"one address in two blocks", data + test::HexLine("10200000000102030405060708090A0B0C0D0E0F") + data + eof,
       "in zwei Blöcken"},
      {"wrong record checksum", ":10000000000102030405060708090A0B0C0D0E0F00\r\n" + eof, "Fehlercode: 512"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString hex = dir.filePath(QStringLiteral("bad.hex"));
    WriteFile(hex, c.file);
    Emulator sim;
    ASSERT_TRUE(sim.Start(QStringLiteral("isp")));
    FakeHost host;
    const StatusWord word = test::RunJob(BootloaderDownload, host, sim.Link(), Field::FirmwareFileBootloader, hex);
    sim.Stop();
    EXPECT_NE(word & status::kFileCheckFailed, 0);
    EXPECT_TRUE(host.text_.contains(QString::fromUtf8(c.message))) << host.text_.toStdString();
    EXPECT_TRUE(host.text_.contains(QStringLiteral("Fehler: Überprüfung der Datei fehlerhaft")));
    EXPECT_FALSE(sim.Log().contains(QStringLiteral("sync"))) << sim.Log().toStdString();
    EXPECT_TRUE(sim.Log().contains(QStringLiteral("G 0 A\\r\\n")));
  }
}

TEST(BootloaderDownload, NoAnswerToTheSynchronisationCharacter) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(64, 0, 16));
  // A monitor in application mode ignores a lone '?'.
  Emulator sim;
  ASSERT_TRUE(sim.Start(QStringLiteral("monitor")));
  FakeHost host;
  const StatusWord word = test::RunJob(BootloaderDownload, host, sim.Link(), Field::FirmwareFileBootloader, hex);
  sim.Stop();
  EXPECT_NE(word & status::kTimeout, 0);
  EXPECT_TRUE(host.text_.contains(QStringLiteral("Fehler: Zeitüberschreitung")));
  EXPECT_TRUE(sim.Log().contains(QStringLiteral("G 0 A")));
}

TEST(BootloaderDownload, Lpc21ispFlashesTheSameImageThroughTheEmulator) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(10000, 0, 16));
  Emulator sim;
  ASSERT_TRUE(sim.Start(QStringLiteral("isp")));
  QProcess lpc21isp;
  lpc21isp.setProcessChannelMode(QProcess::MergedChannels);
  lpc21isp.start(QStringLiteral("lpc21isp"), {QStringLiteral("-debug2"), hex, sim.Link(), QStringLiteral("115200"),
                                              QStringLiteral("12000")});
  ASSERT_TRUE(lpc21isp.waitForFinished(60000));
  const QByteArray output = lpc21isp.readAll();
  EXPECT_EQ(lpc21isp.exitCode(), 0) << output.toStdString();
  const QByteArray image = sim.Stop();
  const QByteArray expected = test::FlashImageOf(test::SrecImage(hex));
  // lpc21isp fills the rest of its last sector from its own buffer; the file's bytes must match.
  EXPECT_EQ(image.left(expected.size()), expected) << sim.Log().toStdString();
  EXPECT_TRUE(sim.Log().contains(QStringLiteral("vector checksum valid")));
}

}  // namespace
}  // namespace lxa
