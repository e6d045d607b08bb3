#pragma once
// Network serial ports for the tests: Debian's ser2net on loopback in front of devices, and a small
// RFC 2217 server that records what a client asks of it.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "serial/deadline.h"
#include "serial/serial_port.h"

namespace lxa::test {

// Reads from the port until count bytes came or the deadline passed.
inline QByteArray ReadBytes(SerialPort& port, int count, int timeoutMs = 3000) {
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

// A loopback TCP port nothing listens on right now (bound to port 0 and read back).
int FreeLoopbackPort();

// ser2net in the foreground with a configuration the test writes, one connection per device.
class Ser2net {
 public:
  struct Connection {
    QString device;
    bool rfc2217 = true;  // else a raw TCP port
    QString line = QStringLiteral("115200n81");
    // ser2net's wait of two characters (at least 1 ms) before it passes the device's bytes on,
    // which every answer then costs.
    bool chardelay = true;
  };
  ~Ser2net();
  // Starts ser2net on free loopback ports and waits until every one of them listens.
  bool Start(const std::vector<Connection>& connections);
  // "rfc2217://127.0.0.1:PORT" or "socket://127.0.0.1:PORT" of connection i.
  QString Url(std::size_t i) const;
  // Ends ser2net at once (SIGKILL): every connection drops.
  void Kill();

 private:
  bool Listening() const;
  QTemporaryDir dir_;
  QProcess process_;
  std::vector<Connection> connections_;
  std::vector<int> ports_;
};

// An RFC 2217 server on a free loopback port that serves one client at a time: it agrees to the
// options, answers every setting with the value asked (unless told otherwise) and records the
// Com Port commands and the data it receives.
class Rfc2217Server {
 public:
  struct Options {
    std::optional<std::uint8_t> parityAnswer;  // answer SET-PARITY with this instead
    bool answerModemLines = true;              // answer SET-CONTROL DTR / RTS requests
  };
  struct Command {
    std::uint8_t command;
    QByteArray value;
  };
  explicit Rfc2217Server(Options options);
  Rfc2217Server() : Rfc2217Server(Options{}) {}
  ~Rfc2217Server();
  QString Url() const;
  std::vector<Command> Commands();
  QByteArray Data();
  // Sends data bytes to the client, 0xFF doubled; raw bytes go as they stand.
  void Send(const QByteArray& data);
  void SendRaw(const QByteArray& bytes);
  // Closes the client's connection.
  void Drop();
  // Stops or resumes reading from the client: its bytes pile up in the sockets until it resumes.
  void SetReading(bool reading);
  // Waits until the data received holds count bytes, or the commands count, or timeoutMs passes.
  bool WaitForData(int count, int timeoutMs = 3000);
  bool WaitForCommands(std::size_t count, int timeoutMs = 3000);

 private:
  void Serve();
  void Take(const std::uint8_t* bytes, std::size_t count);
  void Wake();

  Options options_;
  int listen_ = -1;
  int wake_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Command> commands_;
  QByteArray data_;
  QByteArray outgoing_;
  bool drop_ = false;
  bool reading_ = true;
  bool stop_ = false;
  // The parser's state (server thread only).
  int state_ = 0;
  QByteArray sb_;
  std::thread thread_;
};

// A loopback listener whose accept queue is full: a further connection is neither taken nor
// refused, so a client's connect waits for its own limit (as with a host that does not answer).
class FullListener {
 public:
  FullListener();
  ~FullListener();
  // "socket://127.0.0.1:PORT" (or with the scheme given).
  QString Url(const QString& scheme = QStringLiteral("socket")) const;

 private:
  int listen_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// A loopback listener that hands each client it accepts to a script of the test's own, run on the
// server's thread: for servers that misbehave in ways a real one would not (floods, silence,
// text and a close). The script gets the client's socket and a descriptor that becomes readable
// when the server is being destroyed; it should return then.
class ScriptedServer {
 public:
  using Script = std::function<void(int client, int quit)>;
  explicit ScriptedServer(Script script);
  ~ScriptedServer();
  // "rfc2217://127.0.0.1:PORT".
  QString Url() const;
  int Port() const { return port_; }

 private:
  Script script_;
  int listen_ = -1;
  int quit_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// A Com Port server's script: it takes the client's subnegotiations one by one (without IAC SB
// and IAC SE) and lets answer decide what goes back for each, given its number from 0.
using ComPortAnswerer = std::function<QByteArray(int number, const QByteArray& command)>;
ScriptedServer::Script ComPortScript(ComPortAnswerer answer);
// The answer of a server that sets what a command asked: the command plus 100, the same value.
QByteArray Granted(const QByteArray& command);
// One round of settings requests: flow control, DTR, RTS, then baud rate, data bits, parity and
// stop bits.
constexpr int kSettingsRound = 7;

}  // namespace lxa::test
