// The network port as a byte device against a recording RFC 2217 server of the tests' own on
// loopback: the settings it asks for, every byte value both ways, bounded writes, stops.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "serial/deadline.h"
#include "serial/port_field.h"
#include "serial/serial_port.h"
#include "support/network_support.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;
using test::ReadBytes;
using test::Rfc2217Server;

QByteArray Value(std::initializer_list<int> bytes) {
  QByteArray v;
  for (int b : bytes) v += static_cast<char>(b);
  return v;
}

TEST(NetworkPort, OpeningAsksForTheEntrysSettingsWithDtrAndRtsOff) {
  Rfc2217Server server;
  SerialPort port;
  ASSERT_EQ(port.Open(server.Url(), LineSettingsFor(0)), PortResult::Ok);
  EXPECT_TRUE(port.TakeNotices().empty());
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
  EXPECT_EQ(port.Device(), server.Url());
  EXPECT_FALSE(port.SettingsFixedByServer());
  EXPECT_EQ(port.AppliedSettings(), LineSettingsFor(0));
  // Entry 1 asks for 460800; the same entry again costs no round trip.
  EXPECT_TRUE(ApplyLineSettings(port, LineSettingsFor(1)));
  EXPECT_TRUE(ApplyLineSettings(port, LineSettingsFor(1)));
  commands = server.Commands();
  ASSERT_EQ(commands.size(), 2 * expected.size());
  EXPECT_EQ(commands[10].value, Value({0, 7, 0x08, 0}));
  // Throwing input away reaches the server's receive buffer too.
  port.DropPendingInput();
  ASSERT_TRUE(server.WaitForCommands(commands.size() + 1));
  EXPECT_EQ(server.Commands().back().command, 12);
  EXPECT_EQ(server.Commands().back().value, Value({1}));
}

TEST(NetworkPort, EveryByteValueCrossesBothWaysAmongTelnetCommands) {
  Rfc2217Server server;
  SerialPort port;
  ASSERT_EQ(port.Open(server.Url(), LineSettingsFor(2)), PortResult::Ok);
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
    ASSERT_EQ(port.Open(server.Url(), LineSettingsFor(2)), PortResult::Ok);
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

TEST(NetworkPort, StopEndsANetworkWaitAtOnce) {
  Rfc2217Server server;
  SerialPort port;
  StopSignal stop;
  port.SetStopSignal(&stop);
  ASSERT_EQ(port.Open(server.Url(), LineSettingsFor(2)), PortResult::Ok);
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

// A server that agrees to nothing and sends, as fast as the socket takes it, bytes that carry no
// data: Telnet NOPs, or one subnegotiation that never ends. It reads what the client sends.
test::ScriptedServer::Script Flood(bool endlessSubnegotiation) {
  return [endlessSubnegotiation](int client, int quit) {
    QByteArray chunk;
    if (endlessSubnegotiation) chunk = QByteArray("\xFF\xFA\x2C\x65", 4);
    while (chunk.size() < 65536) chunk += endlessSubnegotiation ? QByteArray("x") : "\xFF\xF1";
    const QByteArray more = endlessSubnegotiation ? QByteArray(65536, 'x') : chunk;
    const QByteArray* next = &chunk;
    for (;;) {
      pollfd fds[2] = {{quit, POLLIN, 0}, {client, POLLIN | POLLOUT, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents & POLLIN) return;
      if (fds[1].revents & (POLLHUP | POLLERR)) return;
      if (fds[1].revents & POLLIN) {
        char sink[4096];
        if (::recv(client, sink, sizeof sink, MSG_DONTWAIT) == 0) return;
      }
      if ((fds[1].revents & POLLOUT) &&
          ::send(client, next->constData(), next->size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0)
        next = &more;
    }
  };
}

TEST(NetworkPort, AFloodOfNonDataBytesHoldsNoWaitBeyondItsDeadline) {
  for (const bool subnegotiation : {false, true}) {
    SCOPED_TRACE(subnegotiation ? "endless subnegotiation" : "NOP flood");
    test::ScriptedServer server(Flood(subnegotiation));
    SerialPort port;
    // The settings' answers never come: the open gives up on them after their 2 s.
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(port.Open(server.Url(), LineSettingsFor(0)), PortResult::Ok);
    EXPECT_LT(clock.elapsed(), 2000 + 1500);
    EXPECT_EQ(port.AppliedSettings(), std::nullopt);
    // A wait for data: no data ever comes, and the wait ends at its deadline.
    Deadline deadline;
    deadline.Arm(300);
    clock.restart();
    EXPECT_EQ(port.WaitReadable(deadline), PortResult::TimedOut);
    EXPECT_LT(clock.elapsed(), 300 + 1500);
    std::uint8_t block[64];
    std::size_t got = 1;
    EXPECT_EQ(port.Read(block, sizeof block, got), PortResult::Ok);
    EXPECT_EQ(got, 0u);
  }
}

TEST(NetworkPort, EachSettingsAnswerBelongsToItsOwnRequest) {
  // The first round's answers come only when the second round is asked (for other settings):
  // they answer the first round's requests, not the second's.
  std::vector<QByteArray> firstRound;
  test::ScriptedServer server(test::ComPortScript([&](int number, const QByteArray& command) {
    if (number < test::kSettingsRound) {
      firstRound.push_back(command);
      return QByteArray();
    }
    QByteArray reply;
    if (number == test::kSettingsRound)
      for (const QByteArray& late : firstRound) reply += test::Granted(late);
    return reply + test::Granted(command);
  }));
  SerialPort port;
  ASSERT_EQ(port.Open(server.Url(), LineSettingsFor(0)), PortResult::Ok);
  EXPECT_EQ(port.AppliedSettings(), std::nullopt) << "no answers in time";
  EXPECT_FALSE(port.TakeNotices().empty());
  EXPECT_TRUE(ApplyLineSettings(port, LineSettingsFor(1)));
  EXPECT_TRUE(port.TakeNotices().empty());
  EXPECT_EQ(port.Device(), server.Url());
  EXPECT_FALSE(port.SettingsFixedByServer());
  EXPECT_EQ(port.AppliedSettings(), LineSettingsFor(1));
}

// A name server that does not answer: each lookup hangs until the test lets them all go.
struct StalledLookups {
  StalledLookups() { SetHostLookup(&Hang); }
  ~StalledLookups() {
    {
      const std::lock_guard lock(mutex);
      released = true;
    }
    release.notify_all();
    SetHostLookup(nullptr);
  }
  static int Hang(const char*, const char*, const addrinfo*, addrinfo**) {
    std::unique_lock lock(mutex);
    release.wait_for(lock, std::chrono::seconds(60), [] { return released; });
    return EAI_AGAIN;
  }
  static inline std::mutex mutex;
  static inline std::condition_variable release;
  static inline bool released = false;
};

TEST(NetworkPort, AHostLookupEndsAtTheOpensLimitAndAtOnceOnAStop) {
  const QString url = QStringLiteral("rfc2217://bench-pc.example:7001");
  StalledLookups stalled;
  SerialPort port;
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(port.Open(url, LineSettingsFor(0)), PortResult::Failed);
  EXPECT_EQ(port.LastFailure(), OpenFailure::LookupTimedOut);
  EXPECT_GE(clock.elapsed(), 2900);
  EXPECT_LT(clock.elapsed(), 3000 + 1500);

  StopSignal stop;
  port.SetStopSignal(&stop);
  std::jthread raiser([&] {
    Deadline shortly;
    shortly.Arm(100);
    SerialPort idle;
    idle.Pause(shortly);
    stop.Raise();
  });
  clock.restart();
  EXPECT_EQ(port.Open(url, LineSettingsFor(0)), PortResult::Stopped);
  EXPECT_EQ(port.LastFailure(), OpenFailure::Stopped);
  EXPECT_LT(clock.elapsed(), 2000);
}

TEST(NetworkPort, ANameServerThatCannotAnswerNowIsNoUnknownHost) {
  SetHostLookup([](const char*, const char*, const addrinfo*, addrinfo**) { return EAI_AGAIN; });
  SerialPort port;
  EXPECT_EQ(port.Open(QStringLiteral("socket://bench-pc.example:7001"), LineSettingsFor(0)),
            PortResult::Failed);
  EXPECT_EQ(port.LastFailure(), OpenFailure::LookupUnavailable);
  SetHostLookup([](const char*, const char*, const addrinfo*, addrinfo**) { return EAI_NONAME; });
  EXPECT_EQ(port.Open(QStringLiteral("socket://bench-pc.example:7001"), LineSettingsFor(0)),
            PortResult::Failed);
  EXPECT_EQ(port.LastFailure(), OpenFailure::UnknownHost);
  SetHostLookup(nullptr);
}

}  // namespace
}  // namespace lxa
