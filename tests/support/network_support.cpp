/*
 * Provides serial ports over TCP on loopback for tests: a real ser2net process configured from a
 * YAML file the test writes, an in-process RFC 2217 server on its own thread, a listener whose
 * accept queue is kept full, and a listener that hands each client to a test's script. The RFC
 * 2217 server shares commands_, data_, outgoing_ and its flags with the test thread under mutex_.
 * The setters change those fields and then write to an eventfd so the poll in Serve wakes. Take
 * parses the client's bytes, and changed_ then wakes the Wait methods.
 */
#include "support/network_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <chrono>

namespace lxa::test {

namespace {

// A socket listening on the loopback address at a port the system chose (its number in port), with
// backlog connections waiting at most.
int ListenOnLoopback(int backlog, int& port) {
  // Port 0 lets the kernel choose the port, and getsockname afterwards writes the chosen one back
  // into a.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(s, backlog);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  port = ntohs(a.sin_port);
  return s;
}

}  // namespace

// Returns 0 when bind or getsockname fails. The socket is closed before returning, so the port is
// only known free at that moment; Start retries for that reason.
int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// ---------------------------------------------------------------------------------------------

Ser2net::~Ser2net() { Kill(); }

bool Ser2net::Listening() const {
  // A listening socket (state 0A) on each port, as the kernel lists them: no connection is made,
  // so ser2net does not open a device for a probe.
  QFile file(QStringLiteral("/proc/net/tcp"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray table = file.readAll();
  for (const int port : ports_) {
    const QByteArray local = QByteArray("0100007F:") +
                             QByteArray::number(port, 16).toUpper().rightJustified(4, '0') +
                             " 00000000:0000 0A";
    // A single port that is not yet listening makes the whole result false.
    if (!table.contains(local)) return false;
  }
  return true;
}

bool Ser2net::Start(const std::vector<Connection>& connections) {
  // Kept so that Url can tell an rfc2217 connection from a raw one by index.
  connections_ = connections;
  // A port taken by someone else between the pick and ser2net's bind ends ser2net: pick again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each attempt picks fresh ports, and ports_[i] always belongs to connections[i].
    ports_.clear();
    QByteArray yaml;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      ports_.push_back(FreeLoopbackPort());
      const Connection& c = connections[i];
      yaml += "connection: &c" + QByteArray::number(static_cast<int>(i)) + "\n";
      yaml += QByteArray("  accepter: ") + (c.rfc2217 ? "telnet(rfc2217),tcp," : "tcp,") +
              "127.0.0.1," + QByteArray::number(ports_.back()) + "\n";
      yaml += "  connector: serialdev," + c.device.toUtf8() + "," + c.line.toUtf8() + ",local\n";
      // chardelay is written only when it is turned off; otherwise ser2net keeps its own default.
      if (!c.chardelay) yaml += "  options:\n    chardelay: false\n";
    }
    QFile file(dir_.filePath(QStringLiteral("ser2net.yaml")));
    // The file is rewritten on every attempt, so it always holds the newly picked ports.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    file.write(yaml);
    file.close();
    // Output and errors share one channel.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral("ser2net"),
                   {QStringLiteral("-n"), QStringLiteral("-c"), file.fileName(),
                    QStringLiteral("-P"), dir_.filePath(QStringLiteral("ser2net.pid"))});
    // If ser2net cannot be started, Start fails at once and makes no further attempts.
    if (!process_.waitForStarted(5000)) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (Listening()) return true;
      // Blocks up to 20 ms; returns at once when ser2net ends (a port it could not bind).
      if (process_.waitForFinished(20)) break;
    }
    // Both a timeout and an early exit end up here. Kill returns at once if the process has
    // already ended, and the loop then retries with new ports.
    Kill();
  }
  // Reached after three failed attempts.
  return false;
}

// i indexes the connections given to the last Start.
QString Ser2net::Url(std::size_t i) const {
  return QStringLiteral("%1://127.0.0.1:%2")
      .arg(connections_[i].rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("socket"))
      .arg(ports_[i]);
}

void Ser2net::Kill() {
  if (process_.state() == QProcess::NotRunning) return;
  ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
  process_.waitForFinished(5000);
}

// ---------------------------------------------------------------------------------------------

namespace {
// Telnet command bytes that the parser in Take recognises.
constexpr std::uint8_t kIac = 0xFF, kSb = 0xFA, kSe = 0xF0, kWill = 0xFB, kDo = 0xFD;
}

// The listening socket and the eventfd exist before the thread starts, so Serve never sees unset
// descriptors. The backlog is 4.
Rfc2217Server::Rfc2217Server(Options options) : options_(options) {
  listen_ = ListenOnLoopback(4, port_);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Serve(); });
}

Rfc2217Server::~Rfc2217Server() {
  {
    std::lock_guard lock(mutex_);
    // stop_ is set under the mutex before the wake, so Serve sees it on its next pass. The thread
    // is joined before the descriptors it polls are closed.
    stop_ = true;
  }
  Wake();
  thread_.join();
  ::close(listen_);
  ::close(wake_);
}

QString Rfc2217Server::Url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }

// Returns a copy made under the lock, so the caller gets a snapshot while the server thread keeps
// appending.
std::vector<Rfc2217Server::Command> Rfc2217Server::Commands() {
  std::lock_guard lock(mutex_);
  return commands_;
}

QByteArray Rfc2217Server::Data() {
  std::lock_guard lock(mutex_);
  return data_;
}

void Rfc2217Server::Wake() {
  const std::uint64_t one = 1;
  // Adds 1 to the eventfd counter, which makes it readable so the poll in Serve returns and reads
  // the shared fields again.
  [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

// Each 0xFF data byte is doubled so that the client does not take it as IAC: 41 FF 42 goes out as
// 41 FF FF 42.
void Rfc2217Server::Send(const QByteArray& data) {
  QByteArray escaped;
  for (const char c : data) {
    escaped += c;
    if (static_cast<std::uint8_t>(c) == kIac) escaped += c;
  }
  SendRaw(escaped);
}

// The bytes are only queued here. Serve sends outgoing_ only while a client is connected; with no
// client, the bytes wait until one arrives.
void Rfc2217Server::SendRaw(const QByteArray& bytes) {
  {
    std::lock_guard lock(mutex_);
    outgoing_ += bytes;
  }
  Wake();
}

// Serve clears drop_ as soon as it reads it, so a Drop made while no client is connected has no
// effect.
void Rfc2217Server::Drop() {
  {
    std::lock_guard lock(mutex_);
    drop_ = true;
  }
  Wake();
}

// While reading is false, Serve asks poll for no input events on the client or the listener, so
// client bytes are not read and new connections are not accepted.
void Rfc2217Server::SetReading(bool reading) {
  {
    std::lock_guard lock(mutex_);
    reading_ = reading;
  }
  Wake();
}

bool Rfc2217Server::WaitForData(int count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before any waiting, so data that has already arrived returns true at
  // once. False means the timeout passed first.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return data_.size() >= count; });
}

bool Rfc2217Server::WaitForCommands(std::size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return commands_.size() >= count; });
}

// Parses the client's bytes: states 0 data, 1 IAC, 2 verb, 3 SB option, 4 SB data, 5 SB IAC.
// Returns the answers owed through outgoing_ (called with the mutex held).
void Rfc2217Server::Take(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    switch (state_) {
      case 0:
        // In state 0, plain bytes are recorded as data and IAC switches to command state.
        if (b == kIac)
          state_ = 1;
        else
          data_ += static_cast<char>(b);
        break;
      case 1:
        // IAC IAC is an escaped 0xFF data byte.
        if (b == kIac) {
          data_ += static_cast<char>(b);
          state_ = 0;
        } else if (b >= kWill && b <= 0xFE) {
          sb_ = QByteArray(1, static_cast<char>(b));
          state_ = 2;
        } else {
          // SB opens a subnegotiation. Any other command byte is skipped.
          state_ = b == kSb ? 3 : 0;
        }
        break;
      case 2: {
        // Agree to what the client offers or asks: WILL gets DO, DO gets WILL.
        const auto verb = static_cast<std::uint8_t>(sb_[0]);
        // For option X, IAC WILL X is answered with IAC DO X. Verbs other than WILL and DO get no
        // answer.
        if (verb == kWill) outgoing_ += QByteArray{"\xFF\xFD"} + static_cast<char>(b);
        if (verb == kDo) outgoing_ += QByteArray{"\xFF\xFB"} + static_cast<char>(b);
        state_ = 0;
        break;
      }
      case 3:
        // The option byte of the subnegotiation is skipped without being checked, so sb_ ends up
        // holding the command number and then its value.
        sb_.clear();
        state_ = 4;
        break;
      case 4:
        // Inside a subnegotiation, IAC either doubles a 0xFF value byte or begins IAC SE.
        if (b == kIac)
          state_ = 5;
        else
          sb_ += static_cast<char>(b);
        break;
      case 5:
        if (b == kIac) {
          sb_ += static_cast<char>(b);
          state_ = 4;
          break;
        }
        state_ = 0;
        // Any byte other than SE after IAC ends the subnegotiation silently. An empty
        // subnegotiation records nothing.
        if (b != kSe || sb_.isEmpty()) break;
        {
          const auto command = static_cast<std::uint8_t>(sb_[0]);
          QByteArray value = sb_.mid(1);
          // The recorded value is the one the client sent, before any substitute answer replaces
          // it.
          commands_.push_back({command, value});
          if (command == 3 && options_.parityAnswer)
            value = QByteArray(1, static_cast<char>(*options_.parityAnswer));
          // A command 5 whose first value byte is 8 or more is what answerModemLines governs. When
          // that option is false, the command is recorded but gets no answer.
          const bool modemLine = command == 5 && !value.isEmpty() && value[0] >= 8;
          if (modemLine && !options_.answerModemLines) break;
          // The answer is the fixed header, then the command number plus 100 (1 becomes 0x65),
          // then the value with 0xFF doubled, then IAC SE.
          QByteArray answer{"\xFF\xFA\x2C"};
          answer += static_cast<char>(command + 100);
          for (const char c : value) {
            answer += c;
            if (static_cast<std::uint8_t>(c) == kIac) answer += c;
          }
          answer += "\xFF\xF0";
          outgoing_ += answer;
        }
        break;
    }
  }
}

// Each pass takes the flags and the pending output under the lock, works on the sockets without
// holding it, and then polls the eventfd together with either the client or the listener.
void Rfc2217Server::Serve() {
  int client = -1;
  for (;;) {
    QByteArray out;
    bool drop = false;
    bool reading = true;
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
      reading = reading_;
      drop = drop_;
      drop_ = false;
      // Output is taken only while a client is connected, so it is never swapped out and then lost
      // with nowhere to go.
      if (client >= 0) out.swap(outgoing_);
    }
    if (client >= 0 && !out.isEmpty()) {
      // Small amounts on loopback: the socket takes them at once.
      [[maybe_unused]] ssize_t n = ::send(client, out.constData(), out.size(), MSG_NOSIGNAL);
    }
    if (drop && client >= 0) {  // after what was sent before
      ::close(client);
      client = -1;
    }
    pollfd fds[2] = {{wake_, POLLIN, 0},
                     {client >= 0 ? client : listen_, static_cast<short>(reading ? POLLIN : 0), 0}};
    // A failed poll, such as one interrupted by a signal, simply starts the pass again.
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents & POLLIN) {
      std::uint64_t v;
      // Reading resets the eventfd counter to zero, so the next poll blocks again.
      [[maybe_unused]] ssize_t n = ::read(wake_, &v, sizeof v);
    }
    // A wake only from the eventfd loops back to pick up the new flags or output.
    if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (client < 0) {
      client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard lock(mutex_);
      // A new client starts the parser in data state, whatever a previous client left half parsed.
      state_ = 0;
      continue;
    }
    std::uint8_t buffer[4096];
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    // On end of stream or an error, the client is closed and the listener is watched again on the
    // next pass.
    if (n <= 0) {
      ::close(client);
      client = -1;
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      Take(buffer, static_cast<std::size_t>(n));
    }
    // Notified after each chunk, outside the lock, so both Wait methods check their counts again.
    changed_.notify_all();
  }
  if (client >= 0) ::close(client);
}

// ---------------------------------------------------------------------------------------------

FullListener::FullListener() {
  // Backlog 0, and nothing ever calls accept, so the queue fills after only a few connections.
  listen_ = ListenOnLoopback(0, port_);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port_));
  // Connections complete into the queue until it is full; the first that does not complete
  // within a while shows it full.
  for (int i = 0; i < 16; ++i) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Every filler stays open, including the one that stalled, so the queue stays full until the
    // destructor runs.
    fillers_.push_back(s);
    pollfd p{s, POLLOUT, 0};
    // A 300 ms wait with no completion marks the queue as full. After 16 connections the loop ends
    // anyway.
    if (::poll(&p, 1, 300) == 0) break;
  }
}

FullListener::~FullListener() {
  for (const int s : fillers_) ::close(s);
  ::close(listen_);
}

QString FullListener::Url(const QString& scheme) const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port_);
}

// ---------------------------------------------------------------------------------------------

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
  listen_ = ListenOnLoopback(4, port_);
  quit_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Serves one client at a time: the script runs to its end before the next accept, and the server
  // closes the client socket once the script returns.
  thread_ = std::thread([this] {
    for (;;) {
      pollfd fds[2] = {{quit_, POLLIN, 0}, {listen_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      // The eventfd is never read, so once the destructor writes to it, it stays readable both for
      // this loop and for the script.
      if (fds[0].revents & POLLIN) return;
      if (!(fds[1].revents & POLLIN)) continue;
      const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      script_(client, quit_);
      ::close(client);
    }
  });
}

ScriptedServer::~ScriptedServer() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(quit_, &one, sizeof one);
  thread_.join();
  ::close(listen_);
  ::close(quit_);
}

QString ScriptedServer::Url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }

ScriptedServer::Script ComPortScript(ComPortAnswerer answer) {
  return [answer](int client, int quit) {
    QByteArray pending;
    // number counts subnegotiations from 0 over the whole connection.
    int number = 0;
    for (;;) {
      pollfd fds[2] = {{quit, POLLIN, 0}, {client, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents & POLLIN) return;
      char block[4096];
      const ssize_t n = ::recv(client, block, sizeof block, 0);
      if (n <= 0) return;
      pending.append(block, n);
      // Whole subnegotiations only (the values the tool asks for hold no 0xFF).
      for (qsizetype start; (start = pending.indexOf("\xFF\xFA")) >= 0;) {
        const qsizetype end = pending.indexOf("\xFF\xF0", start);
        if (end < 0) break;
        // The command handed to answer is whatever lies between IAC SB and IAC SE, with the option
        // byte first.
        const QByteArray reply = answer(number++, pending.mid(start + 2, end - start - 2));
        // Removes everything up to and including IAC SE, so bytes before the IAC SB, such as
        // option negotiation, are discarded too.
        pending.remove(0, end + 2);
        // An empty reply sends nothing, which lets a test leave a request unanswered.
        if (!reply.isEmpty()) ::send(client, reply.constData(), reply.size(), MSG_NOSIGNAL);
      }
    }
  };
}

QByteArray Granted(const QByteArray& command) {
  QByteArray answer = command;
  // The option byte comes first, as ComPortScript passes it. For example, X 03 02 gives FF FA X 67
  // 02 FF F0.
  answer[1] = static_cast<char>(static_cast<std::uint8_t>(command[1]) + 100);
  return "\xFF\xFA" + answer + "\xFF\xF0";
}

}  // namespace lxa::test
