// The port layer on real pseudo-terminals: the test plays the monitor on the master side.
#include "serial/serial_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <thread>

#include "serial/deadline.h"
#include "serial/job_frame.h"
#include "serial/monitor_protocol.h"
#include "serial/port_field.h"
#include "serial/text_codec.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;
using test::PtyPair;

class PortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenPort(port, pty.path(), 0, true)); }
  void TearDown() override { ClosePort(port); }

  // Runs the receiver with a fresh deadline of deadlineMs on bytes the monitor sent beforehand.
  Answers Receive(const QByteArray& fromMonitor, Wanted wanted, int deadlineMs = 1500) {
    pty.Write(fromMonitor);
    deadline.Arm(deadlineMs);
    return ReceiveAnswers(port, deadline, host, wanted);
  }

  Deadline deadline;
  PtyPair pty;
  SerialPort port;
  MemoryHost host;
};

TEST(LineSettings, EntriesGiveSpeedParityAndRawMode) {
  struct Case {
    int index;
    speed_t speed;
    bool parity;
  } cases[] = {{0, B115200, true}, {1, B460800, true}, {2, B115200, false}, {-1, B115200, true}};
  for (const Case& c : cases) {
    termios t{};
    t.c_iflag = IXON | IXOFF | ICRNL | INPCK;
    t.c_lflag = ICANON | ECHO;
    t.c_cflag = CRTSCTS | HUPCL | CSTOPB;
    ConfigureTermios(t, c.index);
    SCOPED_TRACE(c.index);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | CRTSCTS | HUPCL | PARODD), static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | INPCK | PARMRK | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

TEST(PortNames, NumberPathAndDeviceName) {
  EXPECT_EQ(ReadPortNumber(QStringLiteral("  12abc")), 12);
  EXPECT_EQ(ReadPortNumber(QStringLiteral("-3")), -3);
  EXPECT_EQ(ReadPortNumber(QStringLiteral("abc")), 0);
  EXPECT_EQ(DevicePath(QStringLiteral("1")), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(DevicePath(QStringLiteral("3")), QStringLiteral("/dev/ttyS2"));
  EXPECT_EQ(DevicePath(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(DevicePath(QStringLiteral("ttyACM1")), QStringLiteral("/dev/ttyACM1"));
  EXPECT_EQ(DevicePath(QStringLiteral("serial/by-id/usb-FTDI-if00")),
            QStringLiteral("/dev/serial/by-id/usb-FTDI-if00"));
  EXPECT_EQ(DevicePath(QStringLiteral("COM7")), QStringLiteral("/dev/ttyS6"));
  EXPECT_EQ(DevicePath(QStringLiteral(" com12 ")), QStringLiteral("/dev/ttyS11"));
  EXPECT_EQ(DevicePath(QStringLiteral("COM0")), QString());
  EXPECT_EQ(DevicePath(QStringLiteral("0")), QString());
  EXPECT_EQ(DevicePath(QStringLiteral("")), QString());
  EXPECT_EQ(DevicePath(QStringLiteral("?")), QString());
}

TEST(NarrowText, ControlsDroppedWindows1252Kept) {
  EXPECT_EQ(NarrowText(QStringLiteral("a\tb\r\nc")), QByteArray("abc"));
  EXPECT_EQ(NarrowText(QStringLiteral("Grüße €")), QByteArray("Gr\xFC\xDF"
                                                              "e \x80"));
  // Characters the code page lacks become '?', never a control byte.
  EXPECT_EQ(NarrowText(QStringLiteral("x\u0100\u4E2Dy")), QByteArray("x??y"));
  EXPECT_EQ(MonitorText(QByteArray("\x80\xE4")), QStringLiteral("€ä"));
}

TEST(OpenPort, MissingDeviceReportsBothMessagesAndNamesTheDevice) {
  struct Case {
    QString field;
    QString line;
  } cases[] = {
      {QStringLiteral("/dev/does-not-exist"),
       QStringLiteral("Fehler: /dev/does-not-exist nicht gefunden")},
      {QStringLiteral("250"), QStringLiteral("Fehler: /dev/ttyS249 (COM250) nicht gefunden")},
      {QStringLiteral("COM250"), QStringLiteral("Fehler: /dev/ttyS249 (COM250) nicht gefunden")},
      {QStringLiteral("xyz?"), QStringLiteral("Fehler: /dev/xyz? nicht gefunden")},
      {QStringLiteral("?"),
       QStringLiteral("Fehler: COM-Nr „?“ nennt keinen Port (eine Nummer n oder COMn für "
                      "/dev/ttyS<n-1>, einen Gerätenamen wie ttyUSB0 oder einen Pfad)")},
      {QStringLiteral("/dev/null"),
       QStringLiteral("Fehler: /dev/null ist keine serielle Schnittstelle")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.toStdString());
    SerialPort port;
    MemoryHost host;
    const StatusWord word = ReopenPort(port, host, c.field, 0);
    EXPECT_EQ(word, status::kNoSuccessLine | status::kPortNotOpened | status::kSettingsNotSet);
    EXPECT_EQ(host.TerminalText(),
              QStringLiteral("Fehler: COM-Parameter konnten nicht gesetzt werden\r\n"
                             "Fehler: COM Port konnte nicht geöffnet werden\r\n") +
                  c.line + QStringLiteral("\r\n"));
    EXPECT_FALSE(port.IsOpen());
    const char byte = 'x';
    EXPECT_FALSE(WriteBytes(port, &byte, 1));
  }
}

TEST(OpenPort, DeviceHeldByAnotherProgram) {
  PtyPair pty;
  SerialPort first, second;
  ASSERT_TRUE(OpenPort(first, pty.path(), 0, true));
  MemoryHost host;
  ReopenPort(second, host, pty.path(), 0);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(host.TerminalText().endsWith(
      QStringLiteral("Fehler: %1 wird von einem anderen Programm benutzt\r\n").arg(pty.path())));
  ClosePort(first);
  EXPECT_TRUE(OpenPort(second, pty.path(), 0, true));
  ClosePort(second);
}

TEST(OpenPort, PermissionDeniedGivesTheDialoutHint) {
  // As a user who may not open the device (root may open anything, so the check runs as nobody).
  PtyPair pty;
  ASSERT_EQ(::chmod(pty.path().toLocal8Bit().constData(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    SerialPort port;
    MemoryHost host;
    ReopenPort(port, host, pty.path(), 0);
    const bool hinted = host.TerminalText().contains(QStringLiteral("Gruppe dialout"));
    ::_exit(port.LastFailure() == OpenFailure::PermissionDenied && hinted ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OpenPort, SetsSpeedAndKeepsAnUnchangedDeviceOpen) {
  PtyPair pty;
  SerialPort port;
  MemoryHost host;
  EXPECT_EQ(ReopenPort(port, host, pty.path(), 1), status::kNoSuccessLine);
  EXPECT_EQ(host.TerminalText(), QString());
  termios t{};
  tcgetattr(pty.slave(), &t);
  EXPECT_EQ(cfgetospeed(&t), B460800);
  const int handle = port.Handle();
  ReopenPort(port, host, pty.path(), 2);
  EXPECT_EQ(port.Handle(), handle) << "same device: no close and reopen";
  tcgetattr(pty.slave(), &t);
  EXPECT_EQ(cfgetospeed(&t), B115200);
  ClosePort(port);
}

// A port whose device hung up while nobody read it (the adapter pulled and plugged in again, the
// emulator restarted behind the same link) is opened afresh, although its path did not change.
TEST(OpenPort, AHungUpPortIsOpenedAfreshBehindTheSamePath) {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("monitor"));
  auto pointAt = [&link](const PtyPair& pty) {
    ::unlink(link.toLocal8Bit().constData());
    return ::symlink(pty.path().toLocal8Bit().constData(), link.toLocal8Bit().constData()) == 0;
  };
  SerialPort port;
  PtyPair first;
  ASSERT_TRUE(pointAt(first));
  ASSERT_TRUE(OpenPort(port, link, 0, true));
  first.HangUp();
  PtyPair second;
  ASSERT_TRUE(pointAt(second));
  ASSERT_TRUE(OpenPort(port, link, 0, true));
  EXPECT_TRUE(SendLine(port, QStringLiteral("x?")));
  EXPECT_EQ(second.Read(4), QByteArray("x?\r\n"));
  ClosePort(port);
}

TEST(OpenPort, DescribesTheDeviceAndTheSettingsItRuns) {
  PtyPair pty;
  SerialPort port;
  EXPECT_EQ(PortDescription(port), QStringLiteral("Kein Port offen"));
  ASSERT_TRUE(OpenPort(port, pty.path(), 1, true));
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" offen mit 460800,8,E,1"));
  ASSERT_TRUE(OpenPort(port, pty.path(), -1, true));
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" offen mit 115200,8,E,1"));
  ClosePort(port);
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" ist nicht offen"));
}

TEST_F(PortTest, AWriteNobodyReadsEndsShortWithTheCountThatWentOut) {
  const QByteArray data(1 << 20, 'x');
  std::size_t written = 0;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(WriteBytes(port, data.constData(), data.size(), &written));
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, static_cast<std::size_t>(data.size()));
  EXPECT_LT(clock.elapsed(), 3000) << "bounded by its 100 ms";
  EXPECT_EQ(static_cast<std::size_t>(pty.ReadAll(50).size()), written)
      << "the count is what really went out";
  EXPECT_EQ(port.BytesWritten(), static_cast<std::int64_t>(written)) << "and what the port counts";
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(PortTest, EveryHangUpIsTakenOnce) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PtyPair other;
    ASSERT_TRUE(OpenPort(port, other.path(), 0, true));
    EXPECT_FALSE(port.TakeHangUp());
    other.HangUp();
    EXPECT_TRUE(port.CheckHangUp());
    EXPECT_TRUE(port.TakeHangUp());
    EXPECT_FALSE(port.TakeHangUp());
  }
}

TEST_F(PortTest, SendLineDropsControlsAndRefusesOverlongLines) {
  EXPECT_TRUE(SendLine(port, QStringLiteral("Ver\tsion?")));
  EXPECT_EQ(pty.Read(10), QByteArray("Version?\r\n"));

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
  EXPECT_EQ(pty.Read(9), QByteArray(":1000AB\r\n"));
  std::uint8_t many[65] = {};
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
  const Answers answers = Receive("OK\r", LineEnds(1), 150);
  EXPECT_EQ(answers.lines, 0);
  EXPECT_EQ(answers.end, ReceiveEnd::DeadlinePassed);
  EXPECT_EQ(host.TerminalText(), QStringLiteral("OK\r"));
}

TEST_F(PortTest, CountReadsWaitsThroughXoffUntilXon) {
  std::thread monitor([&] {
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
  EXPECT_GE(clock.elapsed(), 250);
  EXPECT_EQ(answers.end, ReceiveEnd::Answered);
  EXPECT_EQ(answers.lines, 1);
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
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  DropPendingInput(port);
  EXPECT_EQ(host.TerminalText(), QString());
  std::uint8_t b;
  std::size_t got = 1;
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
  deadline.Arm(1);
  QByteArray got;
  EXPECT_TRUE(ReadAvailable(port, deadline, got));
  monitor.join();
  EXPECT_EQ(got, QByteArray("01234"));
  deadline.Arm(1);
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
  for (const Wanted wanted : {LineEnds(1), ReadPasses(1)}) {
    const Answers answers = ReceiveAnswers(port, deadline, host, wanted);
    EXPECT_EQ(answers.lines, 0);
    EXPECT_EQ(answers.end, ReceiveEnd::PortClosed);
  }
  EXPECT_LT(clock.elapsed(), 1000);
  QByteArray got("x");
  EXPECT_FALSE(ReadAvailable(port, deadline, got));
  EXPECT_TRUE(got.isEmpty());
  EXPECT_FALSE(SendLine(port, QStringLiteral("a")));
  const std::uint8_t b = 1;
  EXPECT_FALSE(WriteHexLine(port, &b, 1));
}

TEST_F(PortTest, VanishedDeviceEndsWaitsAndClosesThePort) {
  std::thread monitor([&] {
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
  EXPECT_FALSE(SendLine(port, QStringLiteral("x")));
}

TEST_F(PortTest, AWriteToAVanishedDeviceFailsAndClosesThePort) {
  pty.HangUp();
  EXPECT_FALSE(SendLine(port, QStringLiteral("x?")));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(SendLine(port, QStringLiteral("x?")));
}

TEST_F(PortTest, StopSignalEndsAWaitAndRefusesWrites) {
  StopSignal stop;
  port.SetStopSignal(&stop);
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.Raise();
  });
  deadline.Arm(5000);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(ReceiveAnswers(port, deadline, host, LineEnds(1)).end, ReceiveEnd::Stopped);
  closer.join();
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_FALSE(SendLine(port, QStringLiteral("x")));
  stop.Clear();
  EXPECT_TRUE(SendLine(port, QStringLiteral("x")));
  port.SetStopSignal(nullptr);
}

}  // namespace
}  // namespace lxa
