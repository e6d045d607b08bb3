// The monitor's line protocol on a pseudo-terminal: command lines out, the answer wait's loop.
#include "jobs/monitor_protocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <thread>

#include "serial/deadline.h"
#include "serial/port_field.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;
using test::PtyPair;

class PortTest : public ::testing::Test {
 protected:
  // Every test starts with the port open on the pseudo-terminal with entry 0's settings, and
  // TearDown closes it.
  void SetUp() override { ASSERT_TRUE(OpenPort(port, pty.path(), LineSettingsFor(0), true)); }
  void TearDown() override { ClosePort(port); }

  // Runs the receiver with a fresh deadline of deadlineMs on bytes the monitor sent beforehand.
  Answers Receive(const QByteArray& fromMonitor, Wanted wanted, int deadlineMs = 1500) {
    // The bytes are written before the deadline is armed, so they are already waiting when the
    // receiver starts.
    pty.Write(fromMonitor);
    deadline.Arm(deadlineMs);
    return ReceiveAnswers(port, deadline, host, wanted);
  }

  Deadline deadline;
  PtyPair pty;
  // port is declared after pty, so it is destroyed before the pseudo-terminal it is open on.
  SerialPort port;
  MemoryHost host;
};

TEST_F(PortTest, SendLineDropsControlsAndRefusesOverlongLines) {
  // The tab is dropped and CR LF is appended.
  EXPECT_TRUE(SendLine(port, QStringLiteral("Ver\tsion?")));
  EXPECT_EQ(pty.Read(10), QByteArray("Version?\r\n"));

  // 249 characters plus CR and LF put 251 bytes on the wire.
  EXPECT_TRUE(SendLine(port, QString(249, QLatin1Char('a'))));
  EXPECT_EQ(pty.Read(300, 300).size(), 251);

  // 250 bytes after encoding: refused whole, with a message, nothing on the wire.
  EXPECT_FALSE(SendLine(port, QString(248, QLatin1Char('a')) + QStringLiteral("€€"), &host));
  EXPECT_EQ(pty.ReadAll(50), QByteArray());
  EXPECT_TRUE(host.TerminalText().contains(QStringLiteral("250 Bytes")));
}

TEST_F(PortTest, WriteHexLine) {
  const std::uint8_t bytes[] = {0x10, 0x00, 0xAB};
  EXPECT_TRUE(WriteHexLine(port, bytes, 3));
  // A colon, two uppercase hex digits per byte, then CR and LF.
  EXPECT_EQ(pty.Read(9), QByteArray(":1000AB\r\n"));
  std::uint8_t many[65] = {};
  // A line of 65 bytes is refused.
  EXPECT_FALSE(WriteHexLine(port, many, 65));
}

// The byte rules themselves are the scanner's (monitor_bytes_test); here the loop around them: it
// ends on the wanted line end or on an error byte, and shows what came.
TEST_F(PortTest, ReceiveAnswersEndsOnItsAnswerOrAnErrorByte) {
  struct Case {
    QByteArray fromMonitor;
    QString shown;
    int lines;
    ReceiveEnd end;
  } cases[] = {
      {"OK\r\n", QStringLiteral("OK\r\n"), 1, ReceiveEnd::Answered},
      {"B\x0A\xFA", QStringLiteral("B\núERR_WRONGCRC"), 1, ReceiveEnd::ErrorByte},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    host.SetTerminalText(QString());
    const Answers answers = Receive(c.fromMonitor, LineEnds(1));
    EXPECT_EQ(answers.lines, c.lines);
    EXPECT_EQ(answers.end, c.end);
    EXPECT_EQ(host.TerminalText(), c.shown);
  }
}

TEST_F(PortTest, CarriageReturnAloneIsNoLineEnd) {
  // With a 150 ms deadline and no LF, the wait expires with 0 lines, but the bytes are still
  // shown.
  const Answers answers = Receive("OK\r", LineEnds(1), 150);
  EXPECT_EQ(answers.lines, 0);
  EXPECT_EQ(answers.end, ReceiveEnd::DeadlinePassed);
  EXPECT_EQ(host.TerminalText(), QStringLiteral("OK\r"));
}

TEST_F(PortTest, CountReadsWaitsThroughXoffUntilXon) {
  std::thread monitor([&] {
    // XOFF is followed by data, and XON comes 300 ms later.
    pty.Write(
        "\x13"
        "busy");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.Write(
        "\x11"
        "go");
  });
  deadline.Arm(1500);
  QElapsedTimer clock;
  clock.start();
  const Answers answers = ReceiveAnswers(port, deadline, host, ReadPasses(1));
  monitor.join();
  // The wait lasted through the pause instead of ending at the first pass.
  EXPECT_GE(clock.elapsed(), 250);
  EXPECT_EQ(answers.end, ReceiveEnd::Answered);
  EXPECT_EQ(answers.lines, 1);
  // The XOFF and XON bytes themselves are not shown.
  EXPECT_EQ(host.TerminalText(), QStringLiteral("busygo"));
  // XON moved the deadline to 1500 ms after its arrival.
  EXPECT_FALSE(deadline.Expired());
  EXPECT_GT(deadline.RemainingMs(), 1000);
}

TEST_F(PortTest, CountReadsTakesOnePassWithoutXoff) {
  const Answers answers = Receive("abc", ReadPasses(1));
  EXPECT_EQ(answers.end, ReceiveEnd::Answered);
  EXPECT_EQ(answers.lines, 1);
  EXPECT_EQ(host.TerminalText(), QStringLiteral("abc"));
}

TEST_F(PortTest, DropPendingInputDiscardsWhatWaits) {
  pty.Write(QByteArray(1000, 'z'));
  // The short sleep lets the bytes reach the port before they are dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  DropPendingInput(port);
  EXPECT_EQ(host.TerminalText(), QString());
  std::uint8_t b;
  std::size_t got = 1;
  // The read returns Ok with 0 bytes instead of blocking.
  EXPECT_EQ(port.Read(&b, 1, got), PortResult::Ok);
  EXPECT_EQ(got, 0u);
}

TEST_F(PortTest, ReadAvailableGathersUntilAPause) {
  std::thread monitor([&] {
    for (int i = 0; i < 5; ++i) {
      pty.Write(QByteArray(1, static_cast<char>('0' + i)));
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A 1 ms deadline still gathers all five digits, so gaps of 40 ms do not end the gathering.
  deadline.Arm(1);
  QByteArray got;
  EXPECT_TRUE(ReadAvailable(port, deadline, got));
  monitor.join();
  EXPECT_EQ(got, QByteArray("01234"));
  deadline.Arm(1);
  // With nothing arriving, the call returns false and empties got.
  EXPECT_FALSE(ReadAvailable(port, deadline, got));
  EXPECT_EQ(got, QByteArray());
}

TEST(ClosedPort, EverythingReturnsAtOnce) {
  SerialPort port;
  MemoryHost host;
  Deadline deadline;
  deadline.Arm(1500);
  QElapsedTimer clock;
  clock.start();
  // Both kinds of wait end at once on a closed port with 0 lines.
  for (const Wanted wanted : {LineEnds(1), ReadPasses(1)}) {
    const Answers answers = ReceiveAnswers(port, deadline, host, wanted);
    EXPECT_EQ(answers.lines, 0);
    EXPECT_EQ(answers.end, ReceiveEnd::PortClosed);
  }
  EXPECT_LT(clock.elapsed(), 1000);
  // got starts as "x" to show that the failed call empties it.
  QByteArray got("x");
  EXPECT_FALSE(ReadAvailable(port, deadline, got));
  EXPECT_TRUE(got.isEmpty());
  EXPECT_FALSE(SendLine(port, QStringLiteral("a")));
  const std::uint8_t b = 1;
  EXPECT_FALSE(WriteHexLine(port, &b, 1));
}

TEST_F(PortTest, VanishedDeviceEndsWaitsAndClosesThePort) {
  std::thread monitor([&] {
    // The hang-up comes 100 ms into a 5000 ms wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty.HangUp();
  });
  deadline.Arm(5000);
  QElapsedTimer clock;
  clock.start();
  // Not an answer: the caller learns that the port closed under the wait.
  const Answers answers = ReceiveAnswers(port, deadline, host, LineEnds(1));
  monitor.join();
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_EQ(answers.lines, 0);
  EXPECT_EQ(answers.end, ReceiveEnd::PortClosed);
  EXPECT_FALSE(port.IsOpen());
  // A port closed by the wait refuses later writes.
  EXPECT_FALSE(SendLine(port, QStringLiteral("x")));
}

TEST_F(PortTest, AWriteToAVanishedDeviceFailsAndClosesThePort) {
  pty.HangUp();
  EXPECT_FALSE(SendLine(port, QStringLiteral("x?")));
  EXPECT_FALSE(port.IsOpen());
  // Once the failing write has closed the port, later writes fail too.
  EXPECT_FALSE(SendLine(port, QStringLiteral("x?")));
}

TEST_F(PortTest, StopSignalEndsAWaitAndRefusesWrites) {
  StopSignal stop;
  port.SetStopSignal(&stop);
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The stop is raised 100 ms into a 5000 ms wait.
    stop.Raise();
  });
  deadline.Arm(5000);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(ReceiveAnswers(port, deadline, host, LineEnds(1)).end, ReceiveEnd::Stopped);
  closer.join();
  EXPECT_LT(clock.elapsed(), 3000);
  // Writes are refused while the stop signal is raised and accepted again after Clear.
  EXPECT_FALSE(SendLine(port, QStringLiteral("x")));
  stop.Clear();
  EXPECT_TRUE(SendLine(port, QStringLiteral("x")));
  // The signal is detached before stop goes out of scope, since the fixture's port outlives it.
  port.SetStopSignal(nullptr);
}

}  // namespace
}  // namespace lxa
