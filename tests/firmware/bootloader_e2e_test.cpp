// The boot-loader download end to end: the tool against the emulator's ISP mode on a real
// pseudo-terminal, with srec_cat's image as the reference; and Debian's lpc21isp against the same
// emulator, which shows that the emulator behaves like the real boot loader.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>

#include "firmware/firmware_test_util.h"
#include "serial/serial_port.h"

namespace lxa {
namespace {

using test::DownloadRun;
using test::Emulator;
using test::HexFileShape;
using test::MemoryHost;

using test::Shape;
using test::WriteFile;

// The file's data records in reverse order, with a start address record and a data record
// without data among them: many records share their pages with records far away in the file.
void Scramble(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QList<QByteArray> lines = file.readAll().split('\n');
  file.close();
  QList<QByteArray> data, rest;
  for (const QByteArray& line : lines) {
    if (line.size() > 9 && line.mid(7, 2) == "00") {
      data.prepend(line + '\n');
    } else if (!line.isEmpty()) {
      rest.append(line + '\n');
    }
  }
  data.insert(data.size() / 2, test::HexLine("0400000500000100") + test::HexLine("00001000"));
  data.insert(data.size() / 3, test::HexLine("0400000500000100"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(data.join() + rest.join());
}

TEST(BootloaderDownload, FlashHoldsExactlyTheFilesBytes) {
  std::vector<HexFileShape> shapes{Shape(5000, 0, 16),  Shape(3000, 0x1F800, 32),
                                   Shape(5000, 0, 255), Shape(4000, 0xF810, 16),
                                   Shape(6000, 0, 16),  Shape(6000, 0x20, 16)};
  shapes[1].crlf = true;
  shapes[2].finalLineEnd = false;
  shapes[3].segmentAddressing = true;  // and a start off a 256-byte boundary
  shapes[3].crlf = true;
  shapes[4].holes = {{0x100, 0x180}, {0x1000, 0x1203}};
  // Files whose data start above the vectors bring a vector table of their own.
  shapes[1].vectorTable = shapes[3].vectorTable = shapes[5].vectorTable = true;
  QTemporaryDir dir;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    const QString hex = dir.filePath(QStringLiteral("f%1.hex").arg(i));
    test::MakeHexFile(hex, shapes[i]);
    if (i == 5) Scramble(hex);
    const DownloadRun run = test::RunDownload(JobKind::BootloaderDownload, hex);
    EXPECT_EQ(run.word, 0) << run.terminal.toStdString();
    EXPECT_TRUE(run.terminal.contains(QStringLiteral("Datei fehlerfrei übertragen")));
    EXPECT_EQ(run.image, test::ExpectedImage(JobKind::BootloaderDownload, hex));
    EXPECT_FALSE(run.log.contains(QStringLiteral("not erased")));
    EXPECT_TRUE(run.log.contains(QStringLiteral("vector checksum valid")) ||
                shapes[i].offset >= 0x100);
  }
}

TEST(BootloaderDownload, TheWireShowsTheDocumentedSequence) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  HexFileShape shape = Shape(4096 + 300, 0x10000, 16);
  shape.vectorTable = true;
  test::MakeHexFile(hex, shape);
  Emulator sim;
  ASSERT_TRUE(sim.Start(QStringLiteral("isp")));
  MemoryHost host;
  EXPECT_EQ(test::RunJob(BootloaderDownloadJob(), host, sim.Link(), hex, LineSettingsFor(1)), 0);
  // The line settings of the window come back at the end; the emulator notices them within 20 ms.
  for (int i = 0;
       i < 100 &&
       !sim.Log().section(QStringLiteral("G 0 A -> 0"), 1).contains(QStringLiteral("line: 460800"));
       ++i) {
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
  // Checksum lines: the vectors' block of 6 lines, then 92 lines, then 12.
  EXPECT_EQ(log.count(QStringLiteral("OK (")), 1 + 5 + 1);
  EXPECT_TRUE(host.TerminalText().contains(
      QStringLiteral("Sending Synchronisation Character 0x3F\r\n"
                     "Sending Synchronisation Confimation\r\n"
                     "Sending Crystal Frequency\r\nUnlock\r\n"
                     "Prepare Flash Erase\r\nFlash Erase\r\nPage: 0x0001\r\n")))
      << host.TerminalText().toStdString();
}

// The emulator's log after the line of its last fault.
QString AfterLastFault(const QString& log) {
  return log.mid(log.indexOf(QLatin1Char('\n'), log.lastIndexOf(QStringLiteral("fault: "))));
}

// Every fault ends the run with a failure; from the fault on nothing is copied into flash, and the
// new program is never started. A RESEND is recovered by sending the group again.
TEST(BootloaderDownload, FaultsEndInAFailureAndNothingIsCopiedOrStartedAfterThem) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(5000, 0, 16));  // blocks of 4096 and 1024 bytes
  // Commands after the crystal frequency: U 1, P 2, E 3, A 4, then W 5, P 6, C 7 for the first
  // block. Answers: '?' 1, "Synchronized" 2, crystal 3, U 4 ... A 7, W 8, checksums 9-13, P 14,
  // C 15.
  const struct {
    const char* what;
    QStringList faults;
    StatusWord bits;  // any of them
  } cases[] = {
      {"RESEND three times in a row is recovered", {"resend@2", "resend@3", "resend@4"}, 0},
      {"RESEND four times in a row",
       {"resend@2", "resend@3", "resend@4", "resend@5"},
       status::kNotAcknowledged},
      {"erase refused", {"rc=9@3"}, status::kNotAcknowledged},
      {"W refused", {"rc=12@5"}, status::kNotAcknowledged},
      {"prepare before the copy refused", {"rc=9@6"}, status::kNotAcknowledged},
      {"copy refused", {"rc=3@7"}, status::kNotAcknowledged},
      {"silent after W", {"silence@8"}, status::kTimeout},
      {"silent after a checksum", {"silence@10"}, status::kTimeout},
      {"garbage after the unlock", {"garbage@4"}, status::kNotAcknowledged | status::kTimeout},
      {"hang-up after the synchronisation",
       {"hangup@1"},
       status::kTimeout | status::kWriteIncomplete},
      {"hang-up after W", {"hangup@8"}, status::kTimeout | status::kWriteIncomplete},
      {"hang-up after a checksum", {"hangup@11"}, status::kTimeout | status::kWriteIncomplete},
      {"hang-up after the first copy", {"hangup@15"}, status::kTimeout | status::kWriteIncomplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DownloadRun run = test::RunDownload(JobKind::BootloaderDownload, hex, c.faults);
    const QString& log = run.log;
    EXPECT_TRUE(log.contains(QStringLiteral("fault: "))) << log.toStdString();
    if (c.bits == 0) {
      EXPECT_EQ(run.word, 0) << run.terminal.toStdString();
      EXPECT_EQ(run.image, test::ExpectedImage(JobKind::BootloaderDownload, hex));
      continue;
    }
    EXPECT_NE(run.word & c.bits, 0) << run.word << "\n" << run.terminal.toStdString();
    EXPECT_FALSE(run.terminal.contains(QStringLiteral("fehlerfrei"))) << run.terminal.toStdString();
    // Neither the copy command (sent or taken for data) nor "G" after the fault.
    EXPECT_FALSE(
        AfterLastFault(log).contains(QRegularExpression(QStringLiteral("rx: .*C \\d+ 1073745920"))))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("G 0 A"))) << log.toStdString();
  }
}

TEST(BootloaderDownload, AnUnrecoveredTransferIsEndedWithEscape) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(300, 0, 16));
  Emulator sim;
  ASSERT_TRUE(sim.Start(QStringLiteral("isp"), {"--fault", "resend@1", "--fault", "resend@2",
                                                "--fault", "resend@3", "--fault", "resend@4"}));
  MemoryHost host;
  EXPECT_EQ(test::RunJob(BootloaderDownloadJob(), host, sim.Link(), hex), status::kNotAcknowledged);
  EXPECT_TRUE(sim.WaitForLog(QStringLiteral("isp: escape")));
  sim.Stop();
  const QString log = sim.Log();
  // The group went out four times; then ESC took the boot loader back to command input.
  EXPECT_EQ(log.count(QStringLiteral("RESEND at checksum")), 4);
  EXPECT_TRUE(AfterLastFault(log).contains(QStringLiteral("isp: escape"))) << log.toStdString();
  EXPECT_FALSE(AfterLastFault(log).contains(QStringLiteral("rx: P"))) << log.toStdString();
}

// The download on its own thread, stopped (as the window's close stops it) once the emulator's log
// shows when; the job's word.
StatusWord RunStopped(Emulator& sim, const QString& hex, const QString& when, MemoryHost& host) {
  SerialPort port;
  StopSignal stop;
  port.SetStopSignal(&stop);
  FileImage image;
  StatusWord word = -1;
  std::thread job([&] {
    word = lxa::RunJob(BootloaderDownloadJob(), port, host, image,
                       {sim.Link(), LineSettingsFor(0), hex});
  });
  EXPECT_TRUE(sim.WaitForLog(when, 20000)) << sim.Log().toStdString();
  stop.Raise();
  job.join();
  return word;
}

// A stop ends the wait it comes in: never a success, and a transfer under way is ended with ESC
// so that the boot loader is back at command input for the next run.
TEST(BootloaderDownload, AStopIsNeverASuccessAndEndsAnOpenTransfer) {
  QTemporaryDir dir;
  const QString small = dir.filePath(QStringLiteral("small.hex"));
  test::MakeHexFile(small, Shape(3000, 0, 16));
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(60000, 0, 16));
  {
    SCOPED_TRACE("G unanswered");
    Emulator sim;
    ASSERT_TRUE(sim.Start(QStringLiteral("isp"), {"--fault", "gosilent"}));
    MemoryHost host;
    const StatusWord word = RunStopped(sim, small, QStringLiteral("fault: G starts"), host);
    EXPECT_NE(word, 0);
    EXPECT_FALSE(host.TerminalText().contains(QStringLiteral("Datei fehlerfrei übertragen")));
  }
  {
    SCOPED_TRACE("inside a W transfer");
    Emulator sim;
    ASSERT_TRUE(sim.Start(QStringLiteral("isp"), {"--baud", "115200"}));
    MemoryHost host;
    EXPECT_NE(RunStopped(sim, hex, QStringLiteral("isp: W "), host), 0);
    EXPECT_TRUE(sim.WaitForLog(QStringLiteral("isp: escape, back to command input")))
        << sim.Log().toStdString();
    EXPECT_FALSE(sim.Log().contains(QStringLiteral("rx: G 0 A")));
  }
}

// Once echo is off, what waits when a command goes out is dropped (and shown), so that every
// answer belongs to its own command; answers that come in two reads still count whole.
TEST(BootloaderDownload, AnAnswerSentTwiceDoesNotShiftTheLaterOnes) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(3000, 0, 16));  // one block: U A P E ... W(5) P(6) C(7) G(8)
  const struct {
    const char* what;
    QStringList faults;
    StatusWord word;
  } cases[] = {
      // The doubled "0" of P used to answer C, C's answered G, and G's refusal went unread.
      {"P answered twice, G refused", {"twice@6", "rc=19@8"}, status::kNotAcknowledged},
      // A second answer behind C's may have been C's own: nothing that relies on it follows.
      {"C answered twice", {"twice@7"}, status::kNotAcknowledged},
      {"P answered twice, late, C refused", {"twice=5@6", "rc=19@7"}, status::kNotAcknowledged},
      {"answers in two reads", {"split"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DownloadRun run = test::RunDownload(JobKind::BootloaderDownload, hex, c.faults);
    EXPECT_EQ(run.word, c.word) << run.terminal.toStdString();
    if (c.word == 0) {
      EXPECT_EQ(run.image, test::ExpectedImage(JobKind::BootloaderDownload, hex));
    }
  }
}

TEST(BootloaderDownload, FilesThatCannotBeWrittenAreRefusedBeforeAnythingIsErased) {
  QTemporaryDir dir;
  const QByteArray eof = ":00000001FF\r\n";
  const struct {
    const char* what;
    QByteArray file;
    const char* message;
  } cases[] = {
      {"beyond sector 27",
       test::HexLine("020000040007") + test::HexLine("10E00000000102030405060708090A0B0C0D0E0F") +
           eof,
       "liegen außerhalb der Sektoren 0 bis 27"},
      {"wrong record checksum", ":10000000000102030405060708090A0B0C0D0E0F00\r\n" + eof,
       "Fehlercode: 512"},
      {"no data at all", eof, "enthält keine Daten"},
      {"no vector table", test::HexLine("10010000000102030405060708090A0B0C0D0E0F") + eof,
       "keine Vektortabelle"},
      {"only data above 0x80000000",
       test::HexLine("020000048000") + test::HexLine("10000000000102030405060708090A0B0C0D0E0F") +
           eof,
       "enthält keine Daten"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString hex = dir.filePath(QStringLiteral("bad.hex"));
    WriteFile(hex, c.file);
    const DownloadRun run = test::RunDownload(JobKind::BootloaderDownload, hex);
    EXPECT_NE(run.word & status::kFileCheckFailed, 0);
    EXPECT_TRUE(run.terminal.contains(QString::fromUtf8(c.message))) << run.terminal.toStdString();
    EXPECT_TRUE(run.terminal.contains(QStringLiteral("Fehler: Überprüfung der Datei fehlerhaft")));
    EXPECT_FALSE(run.log.contains(QStringLiteral("rx: "))) << run.log.toStdString();
  }
}

TEST(BootloaderDownload, NoAnswerToTheSynchronisationCharacter) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(64, 0, 16));
  // A monitor in application mode ignores a lone '?'.
  Emulator sim;
  ASSERT_TRUE(sim.Start(QStringLiteral("monitor")));
  MemoryHost host;
  const StatusWord word = test::RunJob(BootloaderDownloadJob(), host, sim.Link(), hex);
  sim.Stop();
  EXPECT_NE(word & status::kTimeout, 0);
  EXPECT_TRUE(host.TerminalText().contains(QStringLiteral("Fehler: Zeitüberschreitung")));
  EXPECT_FALSE(sim.Log().contains(QStringLiteral("G 0 A")));
}

// The program started by "G 0 A" talks without pause: the job still ends, soon after the report.
TEST(BootloaderDownload, AStartedProgramThatKeepsTalkingDoesNotKeepTheJobRunning) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(64, 0, 16));
  Emulator sim;
  ASSERT_TRUE(
      sim.Start(QStringLiteral("isp"), {QStringLiteral("--fault"), QStringLiteral("chatter")}));
  MemoryHost host;
  std::atomic<bool> done{false};
  StatusWord word = -1;
  std::thread job([&] {
    word = test::RunJob(BootloaderDownloadJob(), host, sim.Link(), hex);
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 20000) QThread::msleep(10);
  EXPECT_TRUE(done) << "the job still runs 20 s after its start";
  sim.Stop();  // ends a job that would not end by itself: its port hangs up
  job.join();
  EXPECT_EQ(word, 0) << host.TerminalText().toStdString();
  EXPECT_TRUE(sim.Log().contains(QStringLiteral("fault: the started program keeps talking")));
  EXPECT_TRUE(host.TerminalText().contains(
      QStringLiteral("Datei fehlerfrei übertragen\r\nMonitor gestartet")));
}

TEST(BootloaderDownload, Lpc21ispFlashesTheSameImageThroughTheEmulator) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(10000, 0, 16));
  Emulator sim;
  ASSERT_TRUE(sim.Start(QStringLiteral("isp")));
  QProcess lpc21isp;
  lpc21isp.setProcessChannelMode(QProcess::MergedChannels);
  lpc21isp.start(QStringLiteral("lpc21isp"), {QStringLiteral("-debug2"), hex, sim.Link(),
                                              QStringLiteral("115200"), QStringLiteral("12000")});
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
