// Terminal text rules and the job that sends the terminal, against the emulator.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "job_runner.h"
#include "terminal.h"
#include "test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;

// Lines end at CR LF, a lone CR or a lone LF; a final line end adds no empty line, and empty text
// gives no lines at all.
TEST(TerminalLines, LogicalLinesOnly) {
  struct Case {
    QString text;
    QStringList lines;
  } cases[] = {
      {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QString(), {}},
      {QStringLiteral("\r\n"), {QString()}},
      {QStringLiteral("a\rb\nc\r\n\r\nd"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(),
                                            QStringLiteral("d")}},
      {QString(300, QLatin1Char('x')), {QString(300, QLatin1Char('x'))}},  // never cut where a window wraps
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TerminalFiles, EncodingsRoundTripByteForByte) {
  const QString text = QStringLiteral("Grüße € ok\r\nZeile 2\r\n");
  QByteArray cp1252;
  // Every byte value from 0x20 to 0xFF, then two CR LF lines.
  for (int b = 0x20; b < 0x100; ++b) cp1252.append(static_cast<char>(b));
  cp1252 += "\r\nzwei\r\n";
  const QByteArray files[] = {
      QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
      EncodeTerminalFile(TerminalLines(text), TextEncoding::Utf16LeBom),
      EncodeTerminalFile(TerminalLines(text), TextEncoding::Utf16BeBom),
      cp1252,
      text.toUtf8(),  // UTF-8 without a mark is taken as Windows-1252, and written back so
  };
  // Each file must come back byte for byte after being decoded and encoded again with the encoding
  // the decoder reports.
  for (const QByteArray& file : files) {
    TextEncoding encoding{};
    const QString loaded = DecodeTerminalFile(file, encoding);
    EXPECT_EQ(EncodeTerminalFile(TerminalLines(loaded), encoding), file) << file.toHex().toStdString();
  }
  TextEncoding encoding{};
  // A little-endian UTF-16 mark is recognised, and the lone CR after "a" comes out as CR LF.
  EXPECT_EQ(DecodeTerminalFile(QByteArray("\xFF\xFE" "a\0\r\0", 6), encoding), QStringLiteral("a\r\n"));
  EXPECT_EQ(encoding, TextEncoding::Utf16LeBom);
  // LF, CR and CR LF all turn into CR LF.
  EXPECT_EQ(DecodeTerminalFile("a\nb\rc\r\n", encoding), QStringLiteral("a\r\nb\r\nc\r\n"));
  // A character Windows-1252 lacks becomes '?', and each line gets CR LF.
  EXPECT_EQ(EncodeTerminalFile({QStringLiteral("\u4E2D!")}, TextEncoding::Windows1252), QByteArray("?!\r\n"));
}

TEST(CommandLines, CharactersAndLimits) {
  // '=', '!' and '_' count as command characters; letters and a space alone do not.
  EXPECT_TRUE(HoldsCommandCharacter("Bright=5"));
  EXPECT_TRUE(HoldsCommandCharacter("reset!"));
  EXPECT_TRUE(HoldsCommandCharacter("a_b"));
  EXPECT_FALSE(HoldsCommandCharacter("hello world"));
  // FirstOverlongLine gives the index from 0 of the first line that is too long, or -1: 249
  // characters pass, while the line of 248 plus two euro signs is caught.
  EXPECT_EQ(FirstOverlongLine({QString(249, QLatin1Char('a')), QStringLiteral("x")}), -1);
  EXPECT_EQ(FirstOverlongLine({QStringLiteral("x"), QString(248, QLatin1Char('a')) + QStringLiteral("€€")}), 1);
}

class SendTerminalTest : public ::testing::Test {
 protected:
  // Sets the terminal text and port field, starts the send job with parameter 0, then polls every
  // 5 ms for up to 10 s until it ends.
  void Run(const QString& terminal, const QString& port) {
    host.SetTerminalText(terminal);
    host.SetField(Field::PortNumber, port);
    JobRunner runner(serial, host);
    runner.SetJob(job::kSendTerminal, SendTerminalJob);
    runner.SetParameter(0);
    ASSERT_TRUE(runner.StartJob(job::kSendTerminal));
    QElapsedTimer clock;
    clock.start();
    while (runner.IsJobRunning() && clock.elapsed() < 10000) QThread::msleep(5);
    ASSERT_FALSE(runner.IsJobRunning());
  }
  SerialPort serial;
  MemoryHost host;
};

TEST_F(SendTerminalTest, EveryLineWithItsAnswer) {
  test::EmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  const QString lines = QStringLiteral("A?\r\nB=1\r\nC!\r\n");
  Run(lines, emulator.link());
  // The emulator's answers are appended one per line after the sent lines, and the caret ends up
  // at the end.
  EXPECT_EQ(host.TerminalText(), lines + QStringLiteral("A? A=0\nB=1 B=1\nC! OK\n"));
  EXPECT_TRUE(host.CaretAtEnd());
  // Polling is switched off for the job and back on after it.
  EXPECT_EQ(host.PollHistory(), (std::vector<bool>{false, true}));
}

TEST_F(SendTerminalTest, StopsAtTheFirstLineWithoutAnswer) {
  test::PtyPair silent;
  Run(QStringLiteral("one?\r\ntwo?\r\n"), silent.path());
  // Only the first line goes out: with no answer the job gives up and reports a timeout for it.
  EXPECT_EQ(silent.ReadAll(), QByteArray("one?\r\n"));
  EXPECT_EQ(host.TerminalText(),
            QStringLiteral("one?\r\ntwo?\r\none? Fehler: Zeitüberschreitung\r\n"));
}

TEST_F(SendTerminalTest, AnOverlongLineIsRefusedBeforeAnythingGoesOut) {
  test::PtyPair pty;
  Run(QStringLiteral("ok?\r\n") + QString(250, QLatin1Char('x')) + QStringLiteral("\r\n"), pty.path());
  // The length check on every line runs before the first line is written.
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  EXPECT_TRUE(host.TerminalText().contains(QStringLiteral("Fehler: Zeile 2 ist zu lang (250 Bytes")));
}

TEST_F(SendTerminalTest, AnEmptyTerminalSendsNothingAndThePollGoesOn) {
  test::PtyPair pty;
  Run(QString(), pty.path());
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  EXPECT_EQ(host.TerminalText(), QString());
  EXPECT_EQ(host.PollHistory(), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace lxa
