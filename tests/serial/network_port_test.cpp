// The network port against real servers on loopback: a recording RFC 2217 server of the tests'
// own, and Debian's ser2net in front of the emulator's pseudo-terminal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <thread>

#include "serial/deadline.h"
#include "serial/file_sending.h"
#include "serial/job_frame.h"
#include "serial/port_field.h"
#include "serial/serial_port.h"
#include "support/network_support.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;
using test::Rfc2217Server;

// Reads from the port until count bytes came or the deadline passed.
QByteArray ReadBytes(SerialPort& port, int count, int timeoutMs = 3000) {
  QByteArray got;
  Deadline deadline;
  deadline.Arm(timeoutMs);
  while (got.size() < count && port.WaitReadable(deadline) == PortResult::Ok) {
    std::uint8_t block[512];
    std::size_t n = 0;
    if (port.Read(block, sizeof block, n) != PortResult::Ok) break;
    got.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
  }
  return got;
}

QByteArray Value(std::initializer_list<int> bytes) {
  QByteArray v;
  for (int b : bytes) v += static_cast<char>(b);
  return v;
}

TEST(NetworkPort, OpeningAsksForTheEntrysSettingsWithDtrAndRtsOff) {
  Rfc2217Server server;
  SerialPort port;
  ASSERT_EQ(port.Open(server.Url(), 0), PortResult::Ok);
  EXPECT_TRUE(port.TakeNotices().isEmpty());
  const std::vector<std::pair<int, QByteArray>> expected{
      {5, Value({1})}, {5, Value({9})}, {5, Value({12})}, {1, Value({0, 1, 0xC2, 0})},
      {2, Value({8})}, {3, Value({3})}, {4, Value({1})},
  };
  auto commands = server.Commands();
  ASSERT_EQ(commands.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(commands[i].command, expected[i].first) << i;
    EXPECT_EQ(commands[i].value, expected[i].second) << i;
  }
  EXPECT_EQ(PortDescription(port), server.Url() + QStringLiteral(" offen mit 115200,8,E,1"));
  // Entry 1 asks for 460800; the same entry again costs no round trip.
  EXPECT_TRUE(ApplyLineSettings(port, 1));
  EXPECT_TRUE(ApplyLineSettings(port, 1));
  commands = server.Commands();
  ASSERT_EQ(commands.size(), 2 * expected.size());
  EXPECT_EQ(commands[10].value, Value({0, 7, 0x08, 0}));
  // Throwing input away reaches the server's receive buffer too.
  port.PurgeRemoteInput();
  ASSERT_TRUE(server.WaitForCommands(commands.size() + 1));
  EXPECT_EQ(server.Commands().back().command, 12);
  EXPECT_EQ(server.Commands().back().value, Value({1}));
}

TEST(NetworkPort, RefusedSettingFailsTheSettingsAndSilentModemLinesAreSaidOnce) {
  {
    Rfc2217Server server({/*parityAnswer=*/1, /*answerModemLines=*/true});
    SerialPort port;
    MemoryHost host;
    const StatusWord word = ReopenPort(port, host, server.Url(), 0);
    EXPECT_TRUE(word & status::kSettingsNotSet) << word;
    EXPECT_FALSE(word & status::kPortNotOpened) << word;
    EXPECT_TRUE(host.TerminalText().contains(
        QStringLiteral("Fehler: %1 lehnt die Einstellung Parität = E ab (gesetzt: N)")
            .arg(server.Url())))
        << host.TerminalText().toStdString();
    // Entry 2 asks for no parity, which the server grants.
    EXPECT_TRUE(ApplyLineSettings(port, 2));
  }
  {
    Rfc2217Server server({std::nullopt, /*answerModemLines=*/false});
    SerialPort port;
    ASSERT_EQ(port.Open(server.Url(), 0), PortResult::Ok);
    EXPECT_EQ(port.AppliedSettings(), 0);
    const QStringList notices = port.TakeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Hinweis: ") + server.Url()));
    EXPECT_TRUE(ApplyLineSettings(port, 2));
    EXPECT_TRUE(port.TakeNotices().isEmpty());
  }
}

TEST(NetworkPort, EveryByteValueCrossesBothWaysAmongTelnetCommands) {
  Rfc2217Server server;
  SerialPort port;
  ASSERT_EQ(port.Open(server.Url(), 2), PortResult::Ok);
  QByteArray all;
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::size_t written = 0;
  ASSERT_EQ(port.Write(all.constData(), all.size(), written), PortResult::Ok);
  EXPECT_EQ(written, static_cast<std::size_t>(all.size()));
  EXPECT_EQ(port.BytesWritten(), all.size());
  ASSERT_TRUE(server.WaitForData(static_cast<int>(all.size())));
  EXPECT_EQ(server.Data(), all);

  // The server's data, with a NOP, a modem-state notification and an option request among it.
  server.Send(all.left(300));
  server.SendRaw(QByteArray("\xFF\xF1\xFF\xFA\x2C\x6B\x30\xFF\xF0\xFF\xFD\x01", 12));
  server.Send(all.mid(300));
  EXPECT_EQ(ReadBytes(port, static_cast<int>(all.size())), all);
}

TEST(NetworkPort, AWriteCutByItsTimeLimitNeverSplitsAnEscaped0xFF) {
  // A server that stops reading: the sockets fill up and a write of 0xFF bytes (each sent as two)
  // ends at its limit. With and without a byte before them, the pairs start at even and at odd
  // places, so that a cut falls after the first of a pair either way. Whatever the port says went
  // out must arrive, and the next byte must not be taken for a Telnet command.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Rfc2217Server server;
    SerialPort port;
    ASSERT_EQ(port.Open(server.Url(), 2), PortResult::Ok);
    server.SetReading(false);
    QByteArray block(65536, '\xFF');
    if (round % 2) block[0] = 'x';
    QByteArray expected;
    PortResult result = PortResult::Ok;
    for (int i = 0; i < 400 && result == PortResult::Ok; ++i) {
      std::size_t written = 0;
      result = port.Write(block.constData(), block.size(), written);
      expected += block.left(static_cast<qsizetype>(written));
    }
    ASSERT_EQ(result, PortResult::TimedOut);
    server.SetReading(true);
    std::size_t written = 0;
    ASSERT_EQ(port.Write("A", 1, written), PortResult::Ok);
    expected += 'A';
    ASSERT_TRUE(server.WaitForData(static_cast<int>(expected.size()), 10000));
    ASSERT_TRUE(server.WaitForData(static_cast<int>(expected.size()) + 1, 300) == false);
    EXPECT_TRUE(server.Data() == expected)
        << server.Data().size() << " bytes arrived, " << expected.size() << " were written";
  }
}

TEST(NetworkPort, FailedConnectionsNameHostAndPort) {
  const QString refused = QStringLiteral("rfc2217://127.0.0.1:%1").arg(test::FreeLoopbackPort());
  const struct {
    QString text;
    OpenFailure failure;
    QString line;
  } cases[] = {
      {refused, OpenFailure::Refused,
       QStringLiteral("Fehler: %1: Verbindung abgelehnt").arg(refused)},
      {QStringLiteral("socket://no-such-host.invalid:7000"), OpenFailure::UnknownHost,
       QStringLiteral("Fehler: socket://no-such-host.invalid:7000: Rechner unbekannt")},
      {QStringLiteral("rfc2217://[::1:7000"), OpenFailure::BadAddress,
       QStringLiteral("Fehler: rfc2217://[::1:7000 ist keine gültige Netzadresse")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    SerialPort port;
    MemoryHost host;
    const StatusWord word = ReopenPort(port, host, c.text, 0);
    EXPECT_TRUE(word & status::kPortNotOpened);
    EXPECT_EQ(port.LastFailure(), c.failure);
    EXPECT_TRUE(host.TerminalText().contains(c.line)) << host.TerminalText().toStdString();
  }
}

TEST(NetworkPort, ConnectingGivesUpAfterThreeSecondsOrAtOnceOnStop) {
  // A listener whose queue is full: further connections are neither taken nor refused.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  const QString url = QStringLiteral("socket://127.0.0.1:%1").arg(ntohs(a.sin_port));
  // Connections complete into the queue until it is full; the next one times out.
  std::vector<std::unique_ptr<SerialPort>> fillers;
  SerialPort port;
  QElapsedTimer clock;
  for (int i = 0; i < 8; ++i) {
    fillers.push_back(std::make_unique<SerialPort>());
    clock.start();
    if (fillers.back()->Open(url, 0) != PortResult::Ok) break;
  }
  SerialPort& timedOut = *fillers.back();
  EXPECT_EQ(timedOut.LastFailure(), OpenFailure::ConnectTimedOut);
  EXPECT_GE(clock.elapsed(), 2900);
  EXPECT_EQ(OpenFailureLine(timedOut, url),
            QStringLiteral("Fehler: %1: keine Verbindung innerhalb von 3 s").arg(url));

  StopSignal stop;
  stop.Raise();
  port.SetStopSignal(&stop);
  clock.restart();
  EXPECT_EQ(port.Open(url, 0), PortResult::Stopped);
  EXPECT_LT(clock.elapsed(), 2000);
  ::close(listener);
}

TEST(NetworkPort, ADroppedConnectionIsAHangUpAfterItsLastData) {
  Rfc2217Server server;
  SerialPort port;
  ASSERT_EQ(port.Open(server.Url(), 2), PortResult::Ok);
  server.Send("last words");
  server.Drop();
  EXPECT_EQ(ReadBytes(port, 10), QByteArray("last words"));
  Deadline deadline;
  deadline.Arm(3000);
  EXPECT_EQ(port.WaitReadable(deadline), PortResult::Vanished);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(port.TakeHangUp());
  EXPECT_FALSE(port.TakeHangUp());
  EXPECT_EQ(ConnectionLostLine(port.Device()),
            QStringLiteral("Fehler: Die Verbindung zu %1 ist unterbrochen").arg(server.Url()));
  // Opening again connects afresh.
  EXPECT_EQ(port.Open(server.Url(), 2), PortResult::Ok);
  // A write into a connection the server has closed fails as a hang-up and never raises SIGPIPE.
  server.Drop();
  PortResult result = PortResult::Ok;
  const QByteArray block(4096, 'x');
  for (int i = 0; i < 1000 && result == PortResult::Ok; ++i) {
    std::size_t written = 0;
    result = port.Write(block.constData(), block.size(), written);
  }
  EXPECT_TRUE(result == PortResult::Vanished || result == PortResult::NotOpen) << int(result);
  EXPECT_TRUE(port.TakeHangUp());
}

TEST(NetworkPort, StopEndsANetworkWaitAtOnce) {
  Rfc2217Server server;
  SerialPort port;
  StopSignal stop;
  port.SetStopSignal(&stop);
  ASSERT_EQ(port.Open(server.Url(), 2), PortResult::Ok);
  std::jthread raiser([&] {
    Deadline shortly;
    shortly.Arm(100);
    SerialPort idle;
    idle.Pause(shortly);
    stop.Raise();
  });
  Deadline deadline;
  deadline.Arm(60000);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(port.WaitReadable(deadline), PortResult::Stopped);
  EXPECT_LT(clock.elapsed(), 30000);
  std::size_t written = 0;
  EXPECT_EQ(port.Write("x", 1, written), PortResult::Stopped);
}

TEST(NetworkPort, CommandAndAnswerThroughSer2netOverRfc2217AndRawTcp) {
  test::EmulatorProcess rfcSim, rawSim;
  ASSERT_TRUE(rfcSim.started() && rawSim.started());
  test::Ser2net ser2net;
  ASSERT_TRUE(ser2net.Start({{rfcSim.link(), true}, {rawSim.link(), false}}));
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(ser2net.Url(i).toStdString());
    SerialPort port;
    ASSERT_EQ(port.Open(ser2net.Url(i), 2), PortResult::Ok)
        << OpenFailureLine(port, "").toStdString();
    const QByteArray command =
        QByteArray("Level") + QByteArray::number(static_cast<int>(i)) + "=\xFF\r\n";
    ASSERT_TRUE(WriteBytes(port, command.constData(), command.size()));
    EXPECT_EQ(ReadBytes(port, static_cast<int>(command.size()) - 1),
              command.left(command.size() - 2) + "\n");
  }
  EXPECT_TRUE(rfcSim.Log().contains(QStringLiteral("line: 115200 8N1")));
  // A port another client holds: ser2net says so and closes; the open fails as refused.
  SerialPort first, second;
  ASSERT_EQ(first.Open(ser2net.Url(0), 2), PortResult::Ok);
  EXPECT_EQ(second.Open(ser2net.Url(0), 2), PortResult::Failed);
  EXPECT_EQ(second.LastFailure(), OpenFailure::Refused);
  EXPECT_FALSE(second.TakeHangUp());
}

TEST(NetworkPort, SendFileCarriesEveryByteValueThroughARawSocket) {
  QTemporaryDir dir;
  const QString received = dir.filePath(QStringLiteral("received.bin"));
  test::EmulatorProcess emulator({QStringLiteral("--files"), QStringLiteral("binary"),
                                  QStringLiteral("--image-out"), received});
  ASSERT_TRUE(emulator.started());
  test::Ser2net ser2net;
  ASSERT_TRUE(ser2net.Start({{emulator.link(), false}}));
  QByteArray content;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) content += static_cast<char>(b);
  const QString path = dir.filePath(QStringLiteral("all-bytes.bin"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  SerialPort port;
  MemoryHost host;
  FileImage image;
  const StatusWord word = RunJob(SendFileJob(), port, host, image, {ser2net.Url(0), 1, path}, 2);
  EXPECT_EQ(word, 0) << host.TerminalText().toStdString();
  port.Close();
  emulator.Stop();
  QFile file(received);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), content);
}

}  // namespace
}  // namespace lxa
