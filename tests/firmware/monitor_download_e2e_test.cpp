// The application and legacy downloads end to end against the emulator's monitor mode on a real
// pseudo-terminal: the monitor's image must equal srec_cat's, the wire must carry what the
// procedures promise, and every failure must be reported as one.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "firmware/firmware_test_util.h"

namespace lxa {
namespace {

using test::DownloadRun;
using test::Emulator;
using test::HexFileShape;
using test::MemoryHost;

using test::Shape;
using test::WriteFile;

// The binary records the tool sent after "LoadFWVRN?\r\n": their lengths, in order.
std::vector<int> RecordLengths(const QByteArray& capture) {
  std::vector<int> lengths;
  const QByteArray command = "LoadFWVRN?\r\n";
  qsizetype at = capture.indexOf(command);
  if (at < 0) return lengths;
  at += command.size();
  while (at < capture.size()) {
    const int length = static_cast<std::uint8_t>(capture[at]) + 5;
    lengths.push_back(length);
    at += length;
  }
  return lengths;
}

std::vector<HexFileShape> RealFiles() {
  std::vector<HexFileShape> shapes{Shape(4096, 0, 16), Shape(3000, 0x1F800, 32),
                                   Shape(2000, 0, 255), Shape(3000, 0xF800, 16),
                                   Shape(5000, 0x10, 16)};
  shapes[1].crlf = true;
  shapes[2].finalLineEnd = false;
  shapes[3].segmentAddressing = true;
  shapes[3].crlf = true;
  shapes[4].holes = {{0x100, 0x180}, {0x1000, 0x1203}};
  return shapes;
}

TEST(ApplicationDownload, MonitorReceivesExactlyTheFilesBytesInMergedRecords) {
  QTemporaryDir dir;
  const auto shapes = RealFiles();
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    const QString hex = dir.filePath(QStringLiteral("f%1.hex").arg(i));
    test::MakeHexFile(hex, shapes[i]);
    const DownloadRun run = test::RunDownload(JobKind::ApplicationDownload, hex);
    EXPECT_EQ(run.word, 0) << run.terminal.toStdString();
    EXPECT_FALSE(run.terminal.contains(QStringLiteral("\nFehler")));
    EXPECT_EQ(run.image, test::ExpectedImage(JobKind::ApplicationDownload, hex));
    const std::vector<int> lengths = RecordLengths(run.capture);
    long long total = 0;
    for (int length : lengths) {
      EXPECT_LE(length, shapes[i].bytesPerRecord == 255 ? 260 : 254);
      total += length;
    }
    EXPECT_TRUE(run.terminal.endsWith(QStringLiteral("%1 Bytes übertragen\r\n").arg(total)))
        << run.terminal.toStdString();
    EXPECT_TRUE(
        run.terminal.contains(QStringLiteral("Firmware gespeichert")));  // the closing lines
    EXPECT_EQ(run.progress.back(), 100);
  }
}

TEST(ApplicationDownload, ContiguousSixteenByteRecordsGoOutAsRecordsOf240) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(16 * 40, 0x20000, 16));
  const DownloadRun run = test::RunDownload(JobKind::ApplicationDownload, hex);
  EXPECT_EQ(run.word, 0);
  // Type 04, 240 + 240 + 160 data bytes, end of file.
  EXPECT_EQ(RecordLengths(run.capture), (std::vector<int>{7, 245, 245, 165, 5}));
  EXPECT_TRUE(run.terminal.contains(QStringLiteral("Page: 0x0002\r\n")));
  EXPECT_TRUE(run.terminal.endsWith(QStringLiteral("667 Bytes übertragen\r\n")));
}

// The number of answers (tx: lines) in an emulator log.
int Answers(const QString& log) { return static_cast<int>(log.count(QStringLiteral("\ntx: "))); }

TEST(ApplicationDownload, FailuresStopTheTransferAndAreReported) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(2000, 0, 16));
  const QString bad = dir.filePath(QStringLiteral("bad.hex"));
  WriteFile(bad, ":10000000000102030405060708090A0B0C0D0E0F00\r\n:00000001FF\r\n");
  // Answers of a clean run: the ready line, one per record, the closing line.
  const DownloadRun clean = test::RunDownload(JobKind::ApplicationDownload, hex);
  ASSERT_EQ(clean.word, 0);
  const int last = Answers(clean.log);
  const StatusWord hungUp = status::kTimeout | status::kWriteIncomplete;
  const struct {
    const char* what;
    QString file;
    QStringList faults;
    StatusWord bits;
    const char* shown;
    bool recordsSent;
  } cases[] = {
      {"error byte for record 2",
       hex,
       {QStringLiteral("error=0xFA@2")},
       status::kNotAcknowledged,
       "ERR_WRONGCRC",
       true},
      {"error byte instead of the ready line",
       hex,
       {QStringLiteral("error=0xFE@0")},
       status::kNotAcknowledged,
       "ERR_COLLISION",
       false},
      {"error byte among the closing lines",
       hex,
       {QStringLiteral("lateerror=0xF9@20")},
       status::kNotAcknowledged,
       "ERR_FLASHWRITE",
       true},
      {"silent after the ready line",
       hex,
       {QStringLiteral("silence@1")},
       status::kTimeout,
       "Fehler: Zeitüberschreitung",
       true},
      {"garbage after record 3",
       hex,
       {QStringLiteral("garbage@4")},
       status::kNotAcknowledged,
       "Bestätigungsfehler",
       true},
      {"hang-up after the ready line", hex, {QStringLiteral("hangup@1")}, hungUp, "Fehler: ", true},
      {"hang-up after record 3", hex, {QStringLiteral("hangup@4")}, hungUp, "Fehler: ", true},
      {"hang-up after the last answer",
       hex,
       {QStringLiteral("hangup@%1").arg(last)},
       hungUp,
       "Fehler: ",
       true},
      {"record with a wrong checksum", bad, {}, status::kFileCheckFailed, "Fehlercode: 512", false},
      {"missing file",
       dir.filePath(QStringLiteral("missing.hex")),
       {},
       status::kFileNotOpened,
       "Fehler: Datei kann nicht geöffnet werden",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DownloadRun run = test::RunDownload(JobKind::ApplicationDownload, c.file, c.faults);
    EXPECT_NE(run.word & c.bits, 0) << run.word << "\n" << run.terminal.toStdString();
    EXPECT_TRUE(run.terminal.contains(QString::fromUtf8(c.shown))) << run.terminal.toStdString();
    EXPECT_EQ(RecordLengths(run.capture).empty(), !c.recordsSent);
    EXPECT_TRUE(run.progress.empty() || run.progress.back() == 0);
    EXPECT_TRUE(run.terminal.contains(QStringLiteral(" Bytes übertragen\r\n")));
  }
}

// A file cut off at a line boundary passes every line's check; its missing end-of-file record
// refuses it in every procedure before the monitor hears anything.
TEST(FirmwareDownloads, AFileCutOffAtALineBoundarySendsNothing) {
  QTemporaryDir dir;
  const QString whole = dir.filePath(QStringLiteral("whole.hex"));
  test::MakeHexFile(whole, Shape(2000, 0, 16));
  QFile file(whole);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  const QString cut = dir.filePath(QStringLiteral("cut.hex"));
  WriteFile(cut, text.left(text.indexOf('\n', text.size() / 2) + 1));
  for (JobKind kind :
       {JobKind::ApplicationDownload, JobKind::LegacyDownload, JobKind::BootloaderDownload}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const DownloadRun run = test::RunDownload(kind, cut);
    EXPECT_NE(run.word & status::kFileCheckFailed, 0) << run.terminal.toStdString();
    EXPECT_TRUE(run.terminal.contains(QStringLiteral(
        "Fehler: Die Datei endet ohne Ende-Datensatz – sie ist vermutlich abgeschnitten\r\n"
        "Anzahl Fehler: 1")))
        << run.terminal.toStdString();
    EXPECT_TRUE(run.capture.isEmpty()) << run.capture.toStdString();
    EXPECT_FALSE(run.terminal.contains(QStringLiteral("Datei fehlerfrei übertragen")));
  }
  // An empty file has no record to end: the window's application download keeps its way with it
  // (the loader asked, nothing sent, no success line).
  const QString empty = dir.filePath(QStringLiteral("empty.hex"));
  WriteFile(empty, "");
  const DownloadRun run = test::RunDownload(JobKind::ApplicationDownload, empty);
  EXPECT_FALSE(run.terminal.contains(QStringLiteral("Ende-Datensatz")));
  EXPECT_TRUE(run.terminal.contains(QStringLiteral("0 Bytes übertragen")))
      << run.terminal.toStdString();
  EXPECT_FALSE(run.terminal.contains(QStringLiteral("Datei fehlerfrei übertragen")));
}

// The monitor's last text has no line end: the report still starts a line of its own.
TEST(ApplicationDownload, TheReportStartsOnALineOfItsOwn) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(2000, 0, 16));
  const DownloadRun run =
      test::RunDownload(JobKind::ApplicationDownload, hex, {QStringLiteral("error=0xF9@2")});
  EXPECT_NE(run.word & status::kNotAcknowledged, 0);
  EXPECT_TRUE(run.terminal.contains(QStringLiteral("ERR_FLASHWRITE\r\nFehler: Bestätigungsfehler")))
      << run.terminal.toStdString();
}

TEST(LegacyDownload, MonitorReceivesExactlyTheFilesBytesAsUpperCaseLines) {
  QTemporaryDir dir;
  // Smaller files: this loader paces every line by 10 ms. 255 data bytes do not fit its lines.
  std::vector<HexFileShape> shapes{Shape(1000, 0, 16), Shape(1200, 0x1FC00, 32),
                                   Shape(1200, 0xFC00, 16), Shape(1500, 0x10, 16)};
  shapes[1].crlf = true;
  shapes[1].finalLineEnd = false;
  shapes[2].segmentAddressing = true;
  shapes[2].crlf = true;
  shapes[3].holes = {{0x100, 0x180}, {0x400, 0x433}};
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    const QString hex = dir.filePath(QStringLiteral("f%1.hex").arg(i));
    test::MakeHexFile(hex, shapes[i]);
    {  // lower-case digits in the file go out in upper case
      QFile file(hex);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      const QByteArray lower = file.readAll().toLower();
      file.seek(0);
      file.write(lower);
    }
    const DownloadRun run = test::RunDownload(JobKind::LegacyDownload, hex);
    EXPECT_EQ(run.word, 0) << run.terminal.toStdString();
    EXPECT_TRUE(run.terminal.contains(QStringLiteral("Starte Download\r\n")));
    // This loader confirms nothing: beneath the success line the user is told to check.
    EXPECT_TRUE(run.terminal.endsWith(
        QStringLiteral("Datei fehlerfrei übertragen\r\nHinweis: Der Monitor bestätigt diesen "
                       "Download nicht – bitte am Monitor prüfen.\r\n")))
        << run.terminal.toStdString();
    EXPECT_EQ(run.image, test::ExpectedImage(JobKind::LegacyDownload, hex));
    const QByteArray& capture = run.capture;
    const QByteArray lines = capture.mid(capture.indexOf("LoadFW?\r\n") + 9);
    EXPECT_TRUE(lines.startsWith(':'));
    EXPECT_EQ(lines.toUpper(), lines);
  }
}

TEST(LegacyDownload, PacingFailuresAndRefusals) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(1500, 0, 32));
  const QString wide = dir.filePath(QStringLiteral("wide.hex"));
  test::MakeHexFile(wide, Shape(300, 0, 60));
  // Answers of a clean run: the ready line, XOFF and XON per page, the closing line.
  const DownloadRun clean = test::RunDownload(JobKind::LegacyDownload, hex);
  ASSERT_EQ(clean.word, 0);
  const int last = Answers(clean.log);
  const struct {
    const char* what;
    QString file;
    QStringList faults;
    StatusWord word;  // 0: exactly 0; otherwise any of these bits, and no other success
    const char* shown;
  } cases[] = {
      // The emulator answers a line begun while its XOFF holds with an error byte.
      {"XOFF held for 300 ms at line 3",
       hex,
       {QStringLiteral("xoff=300@3")},
       0,
       "Datei fehlerfrei übertragen"},
      {"error byte after line 3",
       hex,
       {QStringLiteral("error=0xFB@3")},
       status::kNotAcknowledged,
       "ERR_WRONGLINEFORMAT"},
      {"error byte instead of the ready line",
       hex,
       {QStringLiteral("error=0xFC@0")},
       status::kNotAcknowledged,
       "ERR_UNKNOWN"},
      {"error byte 20 ms after the last line",
       hex,
       {QStringLiteral("lateerror=0xF9@20")},
       status::kNotAcknowledged,
       "ERR_FLASHWRITE"},
      {"garbage after the ready line",
       hex,
       {QStringLiteral("garbage@1")},
       status::kNotAcknowledged,
       "Bestätigungsfehler"},
      {"hang-up after the ready line",
       hex,
       {QStringLiteral("hangup@1")},
       status::kTimeout | status::kWriteIncomplete,
       "Fehler: "},
      {"hang-up after the last answer",
       hex,
       {QStringLiteral("hangup@%1").arg(last)},
       status::kTimeout | status::kWriteIncomplete,
       "Fehler: "},
      {"records of 60 data bytes", wide, {}, status::kFileCheckFailed, "höchstens 59 Datenbytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DownloadRun run = test::RunDownload(JobKind::LegacyDownload, c.file, c.faults);
    EXPECT_TRUE(run.terminal.contains(QString::fromUtf8(c.shown))) << run.terminal.toStdString();
    if (c.word == 0) {
      EXPECT_EQ(run.word, 0);
      EXPECT_EQ(run.image, test::ExpectedImage(JobKind::LegacyDownload, c.file));
      continue;
    }
    EXPECT_NE(run.word & c.word, 0) << run.word;
    EXPECT_FALSE(run.terminal.contains(QStringLiteral("fehlerfrei"))) << run.terminal.toStdString();
    if (c.word == status::kFileCheckFailed) {
      EXPECT_FALSE(run.capture.contains("LoadFW?"));
    }
  }
  // A refused "LoadFW?" gets no line.
  EXPECT_TRUE(test::RunDownload(JobKind::LegacyDownload, hex, {QStringLiteral("error=0xFC@0")})
                  .capture.endsWith("LoadFW?\r\n"));
}

// An XOFF that outlasts the 5 s the tool waits after a line: the monitor cannot take the next line,
// and the run fails instead of going on.
TEST(LegacyDownload, AnXoffHeldBeyondItsWaitFailsTheRun) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(500, 0, 32));
  Emulator sim;
  ASSERT_TRUE(sim.Start(QStringLiteral("monitor"),
                        {QStringLiteral("--fault"), QStringLiteral("xoff=8000@3")}));
  MemoryHost host;
  QElapsedTimer clock;
  clock.start();
  const StatusWord word = test::RunJob(LegacyDownloadJob(), host, sim.Link(), hex);
  EXPECT_LT(clock.elapsed(), 7500);
  sim.Stop();
  EXPECT_EQ(word, status::kTimeout);
  EXPECT_TRUE(host.TerminalText().endsWith(QStringLiteral("Fehler: Zeitüberschreitung\r\n")))
      << host.TerminalText().toStdString();
  EXPECT_FALSE(sim.Log().contains(QStringLiteral("began while XOFF")));
}

TEST(LegacyDownload, NoAnswerToTheCommand) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  test::MakeHexFile(hex, Shape(64, 0, 16));
  test::PtyPair silent;  // nobody answers
  MemoryHost host;
  const StatusWord word = test::RunJob(LegacyDownloadJob(), host, silent.path(), hex);
  EXPECT_EQ(word, status::kTimeout);
  EXPECT_TRUE(host.TerminalText().endsWith(QStringLiteral("Fehler: Zeitüberschreitung\r\n")));
  EXPECT_EQ(silent.ReadAll(), QByteArray("LoadFW?\r\n"));
}

}  // namespace
}  // namespace lxa
