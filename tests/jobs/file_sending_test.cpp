// Sending a slot's file: the text/binary rule, text pieces, and the job end to end against the
// monitor emulator in its file modes (--files text / binary) with its faults.
#include "jobs/file_sending.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <string>
#include <vector>

#include "jobs/file_image.h"
#include "jobs/job_runner.h"
#include "jobs/monitor_protocol.h"
#include "serial/deadline.h"
#include "serial/port_field.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::EmulatorProcess;
using test::MemoryHost;

// Gives the unsigned view that the file-sending functions take; the pointer is valid only as long
// as a lives.
const std::uint8_t* Bytes(const QByteArray& a) {
  return reinterpret_cast<const std::uint8_t*>(a.constData());
}

// Builds count lines of length bytes each, CR and LF included, so length must be at least 2;
// Lines(3, 5) is three times "xxx\r\n", 15 bytes.
QByteArray Lines(int count, int length) {
  QByteArray line(length - 2, 'x');
  line += "\r\n";
  return line.repeated(count);
}

// ---- the rules ----

TEST(FileSendingRules, TextOrBinaryByTheBytes) {
  struct Case {
    QByteArray content;
    bool text;
  };
  // Tab, CR, LF and DEL keep a file text, and an empty file counts as text. NUL, ESC, VT or any
  // byte from 0x80 up make it binary.
  const Case cases[] = {
      {QByteArray(), true},
      {QByteArray("abc\r\ndef\tghi\n"), true},
      {QByteArray("text with DEL \x7F and more\r\n"), true},
      {QByteArray("text \x80 high\r\n"), false},
      {QByteArray("nul \0 inside", 12), false},
      {QByteArray("escape \x1B[0m"), false},
      {QByteArray("vertical tab \x0B"), false},
      {QByteArray("\xFF"), false},
  };
  for (const Case& c : cases) {
    // The content is streamed so that a failure names the case.
    EXPECT_EQ(IsTextFile(Bytes(c.content), c.content.size()), c.text) << c.content.toStdString();
  }
}

TEST(FileSendingRules, TextPiecesAreWholeLinesBelow250Bytes) {
  struct Case {
    QByteArray content;
    std::size_t length;
    int lines;
  };
  // A piece takes whole lines for as long as its total stays below 250 bytes. A first line of 250
  // bytes or more, with or without its LF, gives an empty piece of 0 lines.
  const Case cases[] = {
      {Lines(3, 5), 15, 3},                           // three lines of three characters
      {Lines(300, 10), 240, 24},                      // 24 lines of 10: 240, a 25th would be 250
      {QByteArray(248, 'a') + "\n" + "b\n", 249, 1},  // one line of 249 fits alone
      {QByteArray(200, 'a') + "\n" + QByteArray(47, 'b') + "\n", 249, 2},  // 201 + 48
      {QByteArray(200, 'a') + "\n" + QByteArray(48, 'b') + "\n", 201, 1},  // 201 + 49 = 250
      {QByteArray("last line without LF"), 20, 1},
      {QByteArray("a\n\n\nb"), 5, 4},
      {QByteArray(249, 'a') + "\n", 0, 0},  // a line of 250: no piece
      {QByteArray(250, 'a'), 0, 0},         // also without its LF
  };
  for (const Case& c : cases) {
    // Only the first piece of each content is taken; the job would call this again on the rest.
    const TextPiece piece = NextTextPiece(Bytes(c.content), c.content.size());
    EXPECT_EQ(piece.length, c.length) << c.content.size();
    EXPECT_EQ(piece.lines, c.lines) << c.content.size();
  }
}

TEST(FileSendingRules, FirstLineOverPieceLimitIsNamedByItsNumber) {
  // Lines of 249 bytes each are all within the limit, so nothing is found.
  EXPECT_FALSE(FirstLineOverPieceLimit(Bytes(Lines(300, 249)), 300 * 249));
  const QByteArray second = "short\n" + QByteArray(248, 'x') + "\r\n" + QByteArray(300, 'y') + "\n";
  const auto found = FirstLineOverPieceLimit(Bytes(second), second.size());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->number, 2);
  EXPECT_EQ(found->length, 250u);
  const QByteArray last = "a\nb\n" + QByteArray(250, 'z');  // the last line lacks its LF
  const auto atEnd = FirstLineOverPieceLimit(Bytes(last), last.size());
  ASSERT_TRUE(atEnd);
  EXPECT_EQ(atEnd->number, 3);
  // The message names the line number and its length against the 249-byte maximum.
  EXPECT_EQ(LineOverPieceLimitMessage(*atEnd),
            QStringLiteral("Fehler: Zeile 3 ist 250 Bytes lang (höchstens 249 Bytes je Zeile) – "
                           "Datei nicht gesendet"));
}

// ---- the job against the emulator ----

struct Outcome {
  QString terminal;
  std::vector<int> progress;
  std::vector<bool> poll;
  bool caretAtEnd = false;
};

// Runs the job for slot with the port field portField; the slot holds path.
Outcome RunJob(const QString& portField, int slot, const QString& path) {
  SerialPort port;
  MemoryHost host;
  FileImage image;
  host.SetTerminalText(QStringLiteral("old text\r\n"));
  lxa::RunJob(SendFileJob(), port, host, image, {portField, LineSettingsFor(1), path}, slot);
  return {host.TerminalText(), host.ProgressHistory(), host.PollHistory(), host.CaretAtEnd()};
}

// Returns an empty path if the file cannot be written in full, so the job then sees an empty slot.
QString WriteFile(const QString& dir, const QString& name, const QByteArray& content) {
  const QString path = QDir(dir).filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
  return path;
}

// A file that cannot be opened reads as empty, so a missing capture counts as nothing received.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reverses the escaping of the emulator's log: \r, \n and \t, \xHH with two hex digits ("\x0A"
// gives byte 10), and any other escaped character taken as it stands. A backslash at the very end
// is kept.
QByteArray Unescape(const QString& escaped) {
  const QByteArray s = escaped.toLatin1();
  QByteArray out;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'r')
      out += '\r';
    else if (c == 'n')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(s.mid(i + 1, 2).toInt(nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

// The pieces as the emulator saw them: a piece starts with bytes that arrive while every line or
// frame received so far has been acknowledged. So a piece sent before the last one was answered in
// full would merge with it and show.
std::vector<int> TextPieceSizes(const QString& log) {
  std::vector<int> pieces;
  long pendingLines = 0;
  for (const QString& line : log.split(QLatin1Char('\n'))) {
    if (line.startsWith(QStringLiteral("rx: "))) {
      const QByteArray bytes = Unescape(line.mid(4));
      // The empty check also opens a first piece if acknowledgements came before any data and
      // pushed the count below zero.
      if (pendingLines == 0 || pieces.empty()) pieces.push_back(0);
      pieces.back() += static_cast<int>(bytes.size());
      pendingLines += bytes.count('\n');
    } else if (line == QStringLiteral("tx: \\n")) {
      --pendingLines;
    }
  }
  return pieces;
}

// Builds the German report of a completed job: file opened, bytes read, the text or binary line,
// the monitor's answers as shown, and bytes transferred.
QString Expected(const QString& path, int read, const QString& kind, const QString& answers,
                 int sent) {
  return path + QStringLiteral(" geöffnet\r\n") + QString::number(read) +
         QStringLiteral(" Bytes gelesen\r\n") + kind + QStringLiteral("\r\n") + answers +
         QString::number(sent) + QStringLiteral(" Bytes übertragen\r\n");
}

const QString kText = QStringLiteral("Übertrage Textdatei");
const QString kBinary = QStringLiteral("Übertrage Binärdatei");

TEST(SendFileJob, ATextFileOfThreeLinesGoesAsOnePieceWithThreeAcknowledgements) {
  EmulatorProcess emulator({QStringLiteral("--files"), QStringLiteral("text")});
  ASSERT_TRUE(emulator.started());
  const QByteArray content = "a=1\r\nb=2\r\nc=3\r\n";  // no command is answered as one
  const QString path = WriteFile(emulator.dir(), QStringLiteral("three.txt"), content);
  const Outcome out = RunJob(emulator.link(), 1, path);
  // The three answers are the monitor's acknowledgements, one LF per line.
  EXPECT_EQ(out.terminal, Expected(path, 15, kText, QStringLiteral("\n\n\n"), 15));
  EXPECT_EQ(ReadAll(emulator.capturePath()), content);
  EXPECT_EQ(TextPieceSizes(emulator.Log()), (std::vector<int>{15}));
  // Progress is set only at the start and at the end; the poll is switched off for the job and
  // back on after it.
  EXPECT_EQ(out.progress, (std::vector<int>{0, 100}));
  EXPECT_EQ(out.poll, (std::vector<bool>{false, true}));
  EXPECT_TRUE(out.caretAtEnd);
}

TEST(SendFileJob, ThreeHundredLinesGoInPiecesOf24Lines) {
  EmulatorProcess emulator({QStringLiteral("--files"), QStringLiteral("text")});
  ASSERT_TRUE(emulator.started());
  const QByteArray content = Lines(300, 10);
  const QString path = WriteFile(emulator.dir(), QStringLiteral("lines.txt"), content);
  const Outcome out = RunJob(emulator.link(), 6, path);
  // Three hundred lines of 10 bytes make 3000 bytes.
  EXPECT_EQ(out.terminal, Expected(path, 3000, kText, QString(300, QLatin1Char('\n')), 3000));
  EXPECT_EQ(ReadAll(emulator.capturePath()), content);
  // Twelve pieces of 24 lines (240 bytes) carry 2880 bytes, and the remaining 12 lines make a last
  // piece of 120.
  std::vector<int> expected(12, 240);
  expected.push_back(120);
  EXPECT_EQ(TextPieceSizes(emulator.Log()), expected);
  EXPECT_EQ(out.progress.back(), 100);
}

TEST(SendFileJob, ABinaryFileGoesInFramesWithALengthByte) {
  QTemporaryDir dir;
  const QString image = dir.filePath(QStringLiteral("received.bin"));
  EmulatorProcess emulator(
      {QStringLiteral("--files"), QStringLiteral("binary"), QStringLiteral("--image-out"), image});
  ASSERT_TRUE(emulator.started());
  QByteArray content(600, '\0');
  // i * 7 wraps past 255, so the frames hold every kind of byte, NUL and high bytes included.
  for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  const QString path = WriteFile(emulator.dir(), QStringLiteral("data.bin"), content);
  const Outcome out = RunJob(emulator.link(), 2, path);
  // Each frame gets one length byte, so 600 data bytes become 603 sent; there is one
  // acknowledgement per frame.
  EXPECT_EQ(out.terminal, Expected(path, 600, kBinary, QStringLiteral("\n\n\n"), 603));
  // The length byte is the data count plus one: 251 for 250 bytes and 101 for the last 100.
  const QByteArray wire = QByteArray(1, char(251)) + content.mid(0, 250) +
                          QByteArray(1, char(251)) + content.mid(250, 250) +
                          QByteArray(1, char(101)) + content.mid(500);
  EXPECT_EQ(ReadAll(emulator.capturePath()), wire);
  // Percentages are truncated: 250 of 600 gives 41, and 500 of 600 gives 83.
  EXPECT_EQ(out.progress, (std::vector<int>{0, 41, 83, 100}));
  for (const char* frame : {"file frame 1: 250 data bytes", "file frame 2: 250 data bytes",
                            "file frame 3: 100 data bytes"}) {
    EXPECT_TRUE(emulator.Log().contains(QLatin1String(frame))) << frame;
  }
  // The received image is read only after the emulator has stopped.
  emulator.Stop();
  EXPECT_EQ(ReadAll(image), content);
}

TEST(SendFileJob, AnEmptyFileSendsNothingAndLeavesTheBarAtZero) {
  EmulatorProcess emulator({QStringLiteral("--files"), QStringLiteral("text")});
  ASSERT_TRUE(emulator.started());
  const QString path = WriteFile(emulator.dir(), QStringLiteral("empty.txt"), QByteArray());
  const Outcome out = RunJob(emulator.link(), 3, path);
  EXPECT_EQ(out.terminal, Expected(path, 0, kText, QString(), 0));
  // With nothing to send, the bar never reaches 100.
  EXPECT_EQ(out.progress, (std::vector<int>{0}));
  EXPECT_TRUE(ReadAll(emulator.capturePath()).isEmpty());
}

// Files that are not sent at all: the terminal says why, nothing reaches the monitor, the bar is 0.
TEST(SendFileJob, RefusedFilesSendNothing) {
  EmulatorProcess emulator({QStringLiteral("--files"), QStringLiteral("text")});
  ASSERT_TRUE(emulator.started());
  const QString dir = emulator.dir();
  const QString overlong = WriteFile(dir, QStringLiteral("overlong.txt"),
                                     "first\r\n" + QByteArray(248, 'x') + "\r\nlast\r\n");
  const QString huge = QDir(dir).filePath(QStringLiteral("huge.bin"));
  {
    QFile file(huge);
    // Resizing makes the file one byte over the image size without writing any data.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(kFileImageSize + 1));  // sparse
  }
  const QString cannotOpen =
      QStringLiteral("Fehler: Datei kann nicht geöffnet werden\r\n0 Bytes übertragen\r\n");
  struct Case {
    int slot;
    QString path;
    QString terminal;
  };
  // An empty slot, a missing file and a folder all fail at opening, so no opened or bytes-read
  // lines appear.
  const Case cases[] = {
      {2, QString(), cannotOpen},  // empty slot
      {4, QDir(dir).filePath(QStringLiteral("missing.txt")), cannotOpen},
      {5, dir, cannotOpen},  // a folder
      {1, overlong,
       overlong + QStringLiteral(" geöffnet\r\n263 Bytes gelesen\r\n") +
           LineOverPieceLimitMessage({2, 250}) + QStringLiteral("\r\n0 Bytes übertragen\r\n")},
      {3, huge,
       FileTooLargeLine(huge, kFileImageSize + 1) + QStringLiteral("\r\n0 Bytes übertragen\r\n")},
  };
  for (const Case& c : cases) {
    QElapsedTimer clock;
    clock.start();
    const Outcome out = RunJob(emulator.link(), c.slot, c.path);
    EXPECT_EQ(out.terminal, c.terminal) << c.path.toStdString();
    EXPECT_EQ(out.progress.back(), 0);
    EXPECT_EQ(out.poll, (std::vector<bool>{false, true}));
    // A refusal must end the job before any waiting for closing answers.
    EXPECT_LT(clock.elapsed(), 900) << "no wait for closing answers after a refusal";
  }
  EXPECT_TRUE(ReadAll(emulator.capturePath()).isEmpty());
}

TEST(SendFileJob, APortThatCannotBeOpenedTakesNothing) {
  QTemporaryDir dir;
  const QString path = WriteFile(dir.path(), QStringLiteral("a.txt"), "a=1\r\n");
  // The port field is a path that does not exist in the temporary folder.
  const Outcome out = RunJob(dir.filePath(QStringLiteral("no-such-device")), 1, path);
  EXPECT_EQ(
      out.terminal,
      QStringLiteral("Fehler: COM-Parameter konnten nicht gesetzt werden\r\n"
                     "Fehler: COM Port konnte nicht geöffnet werden\r\n0 Bytes übertragen\r\n"));
}

// The monitor's faults: each ends the job at once or at its deadline, with a clear failure and the
// bytes really sent.
TEST(SendFileJob, MonitorFaultsEndTheJobWithAFailure) {
  struct Case {
    const char* files;
    const char* fault;
    QByteArray content;
    QString mustShow;
    QString mustNotShow;
    int sent;
  };
  // 0x80 bytes make the file binary, so it goes as three frames of 200 bytes.
  const QByteArray binary(600, '\x80');
  const Case cases[] = {
      // Two of three lines acknowledged: the piece is not complete.
      {"text", "noack@2", Lines(3, 5), QStringLiteral("Fehler: Zeitüberschreitung"), QString(), 15},
      // Error byte with its line end: the monitor refused the frame.
      {"binary", "error=0xFA@2", binary,
       QStringLiteral("ERR_WRONGCRC\nFehler: Bestätigungsfehler\r\n"),
       QStringLiteral("Zeitüberschreitung"), 502},
      // Error byte alone: counts as no answer.
      {"binary", "errbyte=0xF3@2", binary, QStringLiteral("Fehler: Zeitüberschreitung"),
       QStringLiteral("Bestätigungsfehler"), 502},
  };
  for (const Case& c : cases) {
    EmulatorProcess emulator({QStringLiteral("--files"), QLatin1String(c.files),
                              QStringLiteral("--fault"), QLatin1String(c.fault)});
    ASSERT_TRUE(emulator.started());
    const QString path = WriteFile(emulator.dir(), QStringLiteral("file"), c.content);
    const Outcome out = RunJob(emulator.link(), 1, path);
    EXPECT_TRUE(out.terminal.contains(c.mustShow)) << c.fault << ": " << out.terminal.toStdString();
    // An empty mustNotShow means that case has nothing to exclude.
    if (!c.mustNotShow.isEmpty()) {
      EXPECT_FALSE(out.terminal.contains(c.mustNotShow)) << c.fault;
    }
    EXPECT_TRUE(out.terminal.endsWith(QStringLiteral("\r\n%1 Bytes übertragen\r\n").arg(c.sent)))
        << c.fault << ": " << out.terminal.toStdString();
    // A failed job leaves the bar at 0.
    EXPECT_EQ(out.progress.back(), 0) << c.fault;
    // The reported byte count must match what the monitor actually captured.
    EXPECT_EQ(ReadAll(emulator.capturePath()).size(), c.sent) << c.fault;
  }
}

// A hang-up mid-file, or after the last frame's answer while the closing lines are awaited: the
// file was not confirmed, and the job says so.
TEST(SendFileJob, AMonitorThatHangsUpEndsTheJobWithAFailure) {
  // 2000 bytes make eight frames of 250, so hangup@8 comes after the last frame's answer.
  for (const char* fault : {"hangup@1", "hangup@8"}) {
    EmulatorProcess emulator({QStringLiteral("--files"), QStringLiteral("binary"),
                              QStringLiteral("--fault"), QLatin1String(fault)});
    ASSERT_TRUE(emulator.started());
    const QString path =
        WriteFile(emulator.dir(), QStringLiteral("data.bin"), QByteArray(2000, '\x01'));
    QElapsedTimer clock;
    clock.start();
    const Outcome out = RunJob(emulator.link(), 1, path);
    // The job must end well before the deadlines that would otherwise expire, since the device is
    // gone.
    EXPECT_LT(clock.elapsed(), 5000) << out.terminal.toStdString();
    EXPECT_TRUE(out.terminal.contains(QStringLiteral("Fehler: ")))
        << fault << ": " << out.terminal.toStdString();
    EXPECT_EQ(out.progress.back(), 0) << fault;
    EXPECT_EQ(out.poll, (std::vector<bool>{false, true}));
  }
}

TEST(SendFileJob, ClosingTheWindowEndsTheJobAtItsWait) {
  test::PtyPair pty;  // a monitor that takes the first frame and never answers
  SerialPort port;
  MemoryHost host;
  QTemporaryDir dir;
  const QString path = WriteFile(dir.path(), QStringLiteral("data.bin"), QByteArray(600, '\0'));
  JobRunner runner(port, host);
  runner.SetJob(JobKind::SendFile, SendFileJob());
  runner.SetParameter(1);
  ASSERT_TRUE(runner.StartJob(JobKind::SendFile, {pty.path(), LineSettingsFor(-1), path}));
  // 251 bytes is the first frame: its length byte plus 250 data bytes.
  ASSERT_EQ(pty.Read(251).size(), 251);
  QElapsedTimer clock;
  clock.start();
  runner.StopJob();
  EXPECT_LT(clock.elapsed(), 400) << "the job ends at its wait, not at its deadline";
  // Nothing more arrives within 50 ms after the stop.
  EXPECT_TRUE(pty.ReadAll(50).isEmpty()) << "no further frame after the stop";
}

}  // namespace
}  // namespace lxa
