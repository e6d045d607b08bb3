// Network ports as the jobs open and use them, against real servers on loopback (a recording
// RFC 2217 server of the tests' own, and Debian's ser2net in front of the emulator's
// pseudo-terminal): the lines that name a failed or dropped connection, and a job through one.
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
#include <atomic>
#include <optional>
#include <thread>

#include "jobs/file_sending.h"
#include "jobs/job_frame.h"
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

// Two servers, one per block. In the first, a refused parity raises only kSettingsNotSet: the port
// stays open, so entry 2's settings can be applied on the same connection. In the second, the
// silent modem lines give one notice at open and none when settings are applied again.
TEST(NetworkPort, RefusedSettingFailsTheSettingsAndSilentModemLinesAreSaidOnce) {
  {
    Rfc2217Server server({/*parityAnswer=*/1, /*answerModemLines=*/true});
    SerialPort port;
    MemoryHost host;
    const StatusWord word = ReopenPort(port, host, server.Url(), LineSettingsFor(0));
    EXPECT_TRUE(word & status::kSettingsNotSet) << word;
    EXPECT_FALSE(word & status::kPortNotOpened) << word;
    EXPECT_TRUE(host.TerminalText().contains(
        QStringLiteral("Fehler: %1 lehnt die Einstellung Parität = E ab (gesetzt: N)")
            .arg(server.Url())))
        << host.TerminalText().toStdString();
    // Entry 2 asks for no parity, which the server grants.
    EXPECT_TRUE(ApplyLineSettings(port, LineSettingsFor(2)));
  }
  {
    Rfc2217Server server({std::nullopt, /*answerModemLines=*/false});
    SerialPort port;
    ASSERT_EQ(port.Open(server.Url(), LineSettingsFor(0)), PortResult::Ok);
    EXPECT_EQ(port.AppliedSettings(), LineSettingsFor(0));
    // TakePortNoticeLines empties the port's notices, which is why TakeNotices finds none after
    // the second ApplyLineSettings.
    const QStringList notices = TakePortNoticeLines(port);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Hinweis: ") + server.Url()));
    EXPECT_TRUE(ApplyLineSettings(port, LineSettingsFor(2)));
    EXPECT_TRUE(port.TakeNotices().empty());
  }
}

// Counts how many setting questions each open sends to a server that never answers. The open still
// succeeds, so the word lacks kPortNotOpened.
TEST(NetworkPort, ASilentServerIsAskedForTheSettingsOncePerOpen) {
  std::atomic<int> asked{0};
  // asked keeps the latest question's number plus one. After two opens it reads 2 *
  // kSettingsRound, so the number runs on across the server's connections rather than restarting
  // with each.
  test::ScriptedServer server(test::ComPortScript([&](int number, const QByteArray&) {
    asked = number + 1;
    // An empty answer leaves the question unanswered.
    return QByteArray();
  }));
  SerialPort port;
  MemoryHost host;
  EXPECT_EQ(ReopenPort(port, host, server.Url(), LineSettingsFor(0)),
            status::kNoSuccessLine | status::kSettingsNotSet);
  EXPECT_EQ(asked.load(), test::kSettingsRound);
  // A job's start opens the port again: one round more, not two.
  FileImage image;
  // The job returns the port bits its start produced. At the job's end kNoSuccessLine is absent,
  // unlike the word from ReopenPort.
  EXPECT_EQ(RunJob(Job([](JobContext& job) { return JobOutcome(job.portBits); }), port, host, image,
                   {server.Url(), LineSettingsFor(0), {}}),
            status::kSettingsNotSet);
  EXPECT_EQ(asked.load(), 2 * test::kSettingsRound);
}

TEST(NetworkPort, ANameServerThatDoesNotAnswerIsSaidAsSuch) {
  // Replaces name lookup with one that always fails with EAI_AGAIN, so no name server is needed.
  SetHostLookup([](const char*, const char*, const addrinfo*, addrinfo**) { return EAI_AGAIN; });
  SerialPort port;
  MemoryHost host;
  const QString url = QStringLiteral("rfc2217://bench-pc.example:7001");
  EXPECT_EQ(ReopenPort(port, host, url, LineSettingsFor(0)),
            status::kNoSuccessLine | status::kPortNotOpened | status::kSettingsNotSet);
  // Restores the normal lookup before the checks, so later tests resolve names as usual.
  SetHostLookup(nullptr);
  // The port is the cause: its reason stands right behind its message, before the settings'.
  EXPECT_TRUE(host.TerminalText().endsWith(
      QStringLiteral("Fehler: %1: Rechnername derzeit nicht auflösbar (der Namensdienst "
                     "antwortet nicht)\r\nFehler: COM-Parameter konnten nicht gesetzt werden\r\n")
          .arg(url)))
      << host.TerminalText().toStdString();
}

// A host that keeps what the job's end says.
struct EndHost : MemoryHost {
  // Keeps a copy of the job's end so the test can compare its word and port lines afterwards.
  void JobEnded(const JobEnd& end) override { this->end = end; }
  JobEnd end;
};

// A server's script that answers every setting as asked, but the command given its own answer.
test::ScriptedServer::Script AnswersWith(std::uint8_t command, std::uint8_t first,
                                         std::optional<std::uint8_t> answer) {
  // asked[1] is the command and asked[2] its first value. Shorter questions and any other command
  // or value are granted as asked. A matching one is left unanswered when answer is empty;
  // otherwise it is granted with byte 2 replaced by answer.
  return test::ComPortScript([=](int, const QByteArray& asked) {
    if (asked.size() < 3 || static_cast<std::uint8_t>(asked[1]) != command ||
        static_cast<std::uint8_t>(asked[2]) != first)
      return test::Granted(asked);
    if (!answer) return QByteArray();
    QByteArray changed = asked;
    changed[2] = static_cast<char>(*answer);
    return test::Granted(changed);
  });
}

// Each case runs twice against a fresh port. First ReopenPort must put every expected line in the
// terminal. Then a job's end must carry the same word, without kNoSuccessLine, and the same lines
// paired in order with c.codes, which must hold at least as many entries as c.lines.
TEST(NetworkPort, WhatTheServerAnsweredIsSaidAlikeInTheTerminalAndAtTheJobsEnd) {
  const struct {
    const char* name;
    test::ScriptedServer::Script script;
    StatusWord word;
    QStringList lines;  // %1: the port
    std::vector<ReasonCode> codes;
  } cases[] = {
      {"parity refused",
       AnswersWith(3, 3, 1),
       status::kSettingsNotSet,
       {QStringLiteral("Fehler: %1 lehnt die Einstellung Parität = E ab (gesetzt: N)")},
       {ReasonCode::SettingRefused}},
      {"DTR refused",
       AnswersWith(5, 9, 8),
       status::kSettingsNotSet,
       {QStringLiteral("Fehler: %1 lehnt die Einstellung DTR = aus ab (gesetzt: an)")},
       {ReasonCode::SettingRefused}},
      {"no answer",
       AnswersWith(2, 8, std::nullopt),
       status::kSettingsNotSet,
       {QStringLiteral("Fehler: %1 beantwortet die Einstellung Datenbits nicht innerhalb von 2 s")},
       {ReasonCode::SettingUnanswered}},
      {"accept and close with text",
       [](int client, int) {
         // As ser2net: a line, and the connection closed once the client's requests are read.
         const QByteArray text("Device open failure: Value or file not found\r\n");
         ::send(client, text.constData(), text.size(), MSG_NOSIGNAL);
         // Keeps reading the client's requests until 300 ms pass with none, or the client closes
         // or fails, so nothing it sent is left unread when the script returns.
         char sink[4096];
         for (pollfd p{client, POLLIN, 0}; ::poll(&p, 1, 300) > 0;)
           if (::recv(client, sink, sizeof sink, 0) <= 0) break;
       },
       status::kPortNotOpened | status::kSettingsNotSet,
       {QStringLiteral("Fehler: %1 hat die Verbindung beendet: „Device open failure: Value or file "
                       "not found“")},
       {ReasonCode::ClosedByServer}},
      {"a raw TCP port",
       test::ComPortScript([](int, const QByteArray&) { return QByteArray("?\r\n"); }),
       status::kSettingsNotSet,
       {QStringLiteral("Fehler: %1 beantwortet die Einstellung Baudrate nicht innerhalb von 2 s"),
        QStringLiteral("Hinweis: %1 antwortet nicht mit Telnet – ist es ein roher TCP-Port? Dann "
                       "socket:// statt rfc2217:// verwenden")},
       {ReasonCode::SettingUnanswered, ReasonCode::NotTelnet}},
  };
  // Each case gets its own server, so one script's answers never reach another case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedServer server(c.script);
    QStringList lines;
    // Fills %1 with this server's URL, which exists only once the server is running.
    for (const QString& line : c.lines) lines << line.arg(server.Url());
    {
      SerialPort port;
      MemoryHost host;
      EXPECT_EQ(ReopenPort(port, host, server.Url(), LineSettingsFor(0)),
                status::kNoSuccessLine | c.word);
      const QString text = host.TerminalText();
      for (const QString& line : lines)
        EXPECT_TRUE(text.contains(line + QStringLiteral("\r\n"))) << text.toStdString();
    }
    {
      SerialPort port;
      EndHost host;
      FileImage image;
      RunJob(Job([](JobContext& job) { return JobOutcome(job.portBits); }), port, host, image,
             {server.Url(), LineSettingsFor(0), {}});
      EXPECT_EQ(host.end.word, c.word);
      std::vector<JobReason> reasons;
      // c.codes.at throws if a case lists fewer codes than lines.
      for (int i = 0; i < lines.size(); ++i) reasons.push_back({c.codes.at(i), lines[i]});
      EXPECT_EQ(host.end.portLines, reasons);
    }
  }
}

// Three ways an open fails before any data moves, each with its OpenFailure and the line naming
// what was typed.
TEST(NetworkPort, FailedConnectionsNameHostAndPort) {
  // A free loopback port with nothing listening, so the connection is refused at once.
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
    const StatusWord word = ReopenPort(port, host, c.text, LineSettingsFor(0));
    EXPECT_TRUE(word & status::kPortNotOpened);
    EXPECT_EQ(port.LastFailure(), c.failure);
    EXPECT_TRUE(host.TerminalText().contains(c.line)) << host.TerminalText().toStdString();
  }
}

// The listener never accepts, and its backlog of 0 lets the queue fill after few connections.
TEST(NetworkPort, ConnectingGivesUpAfterThreeSecondsOrAtOnceOnStop) {
  // A listener whose queue is full: further connections are neither taken nor refused.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A zero port in bind lets the system choose one; getsockname then reads it back into a.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname needs length set to the buffer's size beforehand.
  socklen_t length = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  const QString url = QStringLiteral("socket://127.0.0.1:%1").arg(ntohs(a.sin_port));
  // Connections complete into the queue until it is full; the next one times out.
  std::vector<std::unique_ptr<SerialPort>> fillers;
  SerialPort port;
  QElapsedTimer clock;
  // Up to 8 ports are opened, with the clock restarted before each, so it times only the last
  // attempt. The loop stops at the first open that fails, and that port is fillers.back(). The
  // ports that did connect stay open, keeping the queue full.
  for (int i = 0; i < 8; ++i) {
    fillers.push_back(std::make_unique<SerialPort>());
    clock.start();
    if (fillers.back()->Open(url, LineSettingsFor(0)) != PortResult::Ok) break;
  }
  SerialPort& timedOut = *fillers.back();
  EXPECT_EQ(timedOut.LastFailure(), OpenFailure::ConnectTimedOut);
  // 2900 ms leaves a little slack below the 3 s limit that the failure line names.
  EXPECT_GE(clock.elapsed(), 2900);
  EXPECT_EQ(OpenFailureLine(timedOut, url),
            QStringLiteral("Fehler: %1: keine Verbindung innerhalb von 3 s").arg(url));

  StopSignal stop;
  // The stop is raised before Open, so the connection attempt must give up at once with Stopped,
  // well under 2 s, rather than wait out the 3 s.
  stop.Raise();
  port.SetStopSignal(&stop);
  clock.restart();
  EXPECT_EQ(port.Open(url, LineSettingsFor(0)), PortResult::Stopped);
  EXPECT_LT(clock.elapsed(), 2000);
  ::close(listener);
}

// Data the server sent before dropping is still read in full. Only the next wait reports Vanished
// and closes the port.
TEST(NetworkPort, ADroppedConnectionIsAHangUpAfterItsLastData) {
  Rfc2217Server server;
  SerialPort port;
  ASSERT_EQ(port.Open(server.Url(), LineSettingsFor(2)), PortResult::Ok);
  server.Send("last words");
  server.Drop();
  EXPECT_EQ(ReadBytes(port, 10), QByteArray("last words"));
  Deadline deadline;
  deadline.Arm(3000);
  EXPECT_EQ(port.WaitReadable(deadline), PortResult::Vanished);
  EXPECT_FALSE(port.IsOpen());
  // Taking the hang-up clears it, so a second take reports none.
  EXPECT_TRUE(port.TakeHangUp());
  EXPECT_FALSE(port.TakeHangUp());
  // Device() still names the server's URL after the port has closed.
  EXPECT_EQ(ConnectionLostLine(port.Device()),
            QStringLiteral("Fehler: Die Verbindung zu %1 ist unterbrochen").arg(server.Url()));
  // Opening again connects afresh.
  EXPECT_EQ(port.Open(server.Url(), LineSettingsFor(2)), PortResult::Ok);
  // A write into a connection the server has closed fails as a hang-up and never raises SIGPIPE.
  server.Drop();
  PortResult result = PortResult::Ok;
  const QByteArray block(4096, 'x');
  // The first blocks may still fit into socket buffers. Up to 1000 blocks of 4096 bytes give the
  // closed connection time to make a write fail. The result may be NotOpen once an earlier failure
  // has already closed the port.
  for (int i = 0; i < 1000 && result == PortResult::Ok; ++i) {
    std::size_t written = 0;
    result = port.Write(block.constData(), block.size(), written);
  }
  EXPECT_TRUE(result == PortResult::Vanished || result == PortResult::NotOpen) << int(result);
  EXPECT_TRUE(port.TakeHangUp());
}

// The first emulator sits behind ser2net's RFC 2217 side, the second behind its raw TCP side.
TEST(NetworkPort, CommandAndAnswerThroughSer2netOverRfc2217AndRawTcp) {
  test::EmulatorProcess rfcSim, rawSim;
  ASSERT_TRUE(rfcSim.started() && rawSim.started());
  test::Ser2net ser2net;
  ASSERT_TRUE(ser2net.Start({{rfcSim.link(), true}, {rawSim.link(), false}}));
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(ser2net.Url(i).toStdString());
    SerialPort port;
    ASSERT_EQ(port.Open(ser2net.Url(i), LineSettingsFor(2)), PortResult::Ok)
        << OpenFailureLine(port, "").toStdString();
    const QByteArray command =
        QByteArray("Level") + QByteArray::number(static_cast<int>(i)) + "=\xFF\r\n";
    ASSERT_TRUE(WriteBytes(port, command.constData(), command.size()));
    // The expected answer is the command's text ending in a lone \n, one byte shorter than the
    // command sent with \r\n.
    EXPECT_EQ(ReadBytes(port, static_cast<int>(command.size()) - 1),
              command.left(command.size() - 2) + "\n");
  }
  // The emulator's log shows the line settings requested over RFC 2217 reached its
  // pseudo-terminal.
  EXPECT_TRUE(rfcSim.Log().contains(QStringLiteral("line: 115200 8N1")));
  // A port another client holds: ser2net says so and closes; the open fails as refused.
  SerialPort first, second;
  ASSERT_EQ(first.Open(ser2net.Url(0), LineSettingsFor(2)), PortResult::Ok);
  EXPECT_EQ(second.Open(ser2net.Url(0), LineSettingsFor(2)), PortResult::Failed);
  EXPECT_EQ(second.LastFailure(), OpenFailure::ClosedByServer);
  // With ser2net's own words, when they arrive before its reset of the connection.
  EXPECT_TRUE(OpenFailureLine(second, ser2net.Url(0))
                  .startsWith(QStringLiteral("Fehler: %1 hat die Verbindung ").arg(ser2net.Url(0))))
      << OpenFailureLine(second, ser2net.Url(0)).toStdString();
  // second never opened, so it records no hang-up.
  EXPECT_FALSE(second.TakeHangUp());
}

// 768 bytes holding every byte value three times go out through ser2net's raw TCP side, and the
// emulator's image must match them exactly.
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
  const StatusWord word =
      RunJob(SendFileJob(), port, host, image, {ser2net.Url(0), LineSettingsFor(1), path}, 2);
  // 0 means no status bits at all, which ReportStatus says as a successful transfer.
  EXPECT_EQ(word, 0) << host.TerminalText().toStdString();
  // The port is closed and the emulator stopped before the received file is read, so the emulator
  // is done writing it.
  port.Close();
  emulator.Stop();
  QFile file(received);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), content);
}

}  // namespace
}  // namespace lxa
