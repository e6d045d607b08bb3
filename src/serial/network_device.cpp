#include "serial/network_device.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>

#include "serial/deadline.h"
#include "serial/network_address.h"
#include "serial/serial_port.h"
#include "serial/telnet_codec.h"

namespace lxa {

namespace {

// Data the server sends while the port waits for the answers to its settings is kept up to this
// much; a flood beyond it is thrown away, as a full receive buffer of a device would.
constexpr std::size_t kMostInbox = 1 << 20;
// What is kept of a server's text before it closes the connection at the open.
constexpr std::size_t kMostServerText = 240;

std::atomic<HostLookup> hostLookup{nullptr};

enum class LookupEnd { Found, Failed, TimedOut, Stopped };

struct FreeAddresses {
  void operator()(addrinfo* a) const {
    if (a) ::freeaddrinfo(a);
  }
};
using Addresses = std::unique_ptr<addrinfo, FreeAddresses>;

// What a lookup thread hands back through its socket.
struct LookupResult {
  int error = 0;
  int systemErrno = 0;
  addrinfo* found = nullptr;
};

// Takes a result that has arrived on the waiting side's end; false when none is there (yet).
bool TakeResult(int fd, LookupResult& result) {
  return ::recv(fd, &result, sizeof result, MSG_DONTWAIT) == static_cast<ssize_t>(sizeof result);
}

// Looks host up within the deadline; a stop ends the wait at once. error gets getaddrinfo()'s
// code (and systemErrno errno's for EAI_SYSTEM) when it failed.
//
// The lookup runs on a thread of its own that shares nothing with the waiting side but a socket
// pair: it sends its result (the addresses' ownership with it) through its end. A waiting side
// that gives up closes its end; the thread's send then fails and it frees what it found itself.
LookupEnd LookUp(const QByteArray& host, const QByteArray& service, const Deadline& deadline,
                 int stopFd, Addresses& addresses, int& error, int& systemErrno) {
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    systemErrno = errno;
    error = EAI_SYSTEM;
    return LookupEnd::Failed;
  }
  const int mine = ends[0];
  const int theirs = ends[1];
  try {
    std::thread([theirs, host, service] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      LookupResult result;
      const HostLookup lookup = hostLookup.load();
      result.error =
          lookup ? lookup(host.constData(), service.constData(), &hints, &result.found)
                 : ::getaddrinfo(host.constData(), service.constData(), &hints, &result.found);
      result.systemErrno = errno;
      if (::send(theirs, &result, sizeof result, MSG_NOSIGNAL) !=
              static_cast<ssize_t>(sizeof result) &&
          result.found)
        ::freeaddrinfo(result.found);  // nobody waits for it any more
      ::close(theirs);
    }).detach();
  } catch (const std::system_error& e) {
    ::close(mine);
    ::close(theirs);
    systemErrno = e.code().value();
    error = EAI_SYSTEM;
    return LookupEnd::Failed;
  }
  LookupEnd end = LookupEnd::Failed;
  for (;;) {
    if (deadline.Expired()) {
      end = LookupEnd::TimedOut;
      break;
    }
    pollfd fds[2] = {{mine, POLLIN, 0}, {stopFd, POLLIN, 0}};
    const int r = ::poll(fds, 2, deadline.RemainingMs());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      systemErrno = errno;
      error = EAI_SYSTEM;
      break;
    }
    if (fds[1].revents & POLLIN) {
      end = LookupEnd::Stopped;
      break;
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      LookupResult result;
      if (!TakeResult(mine, result)) {
        systemErrno = EIO;
        error = EAI_SYSTEM;
        break;
      }
      ::close(mine);
      addresses.reset(result.found);
      error = result.error;
      systemErrno = result.systemErrno;
      return error == 0 ? LookupEnd::Found : LookupEnd::Failed;
    }
  }
  // Given up: a result that came meanwhile is freed here, a later one by the thread.
  LookupResult late;
  if (TakeResult(mine, late)) addresses.reset(late.found);
  addresses.reset();
  ::close(mine);
  return end;
}

bool ConnectionGone(int error) {
  return error == ECONNRESET || error == EPIPE || error == ENOTCONN || error == ETIMEDOUT ||
         error == EHOSTUNREACH || error == ENETUNREACH || error == ECONNABORTED;
}

}  // namespace

void SetHostLookup(HostLookup lookup) { hostLookup = lookup; }

NetworkDevice::NetworkDevice(const StopSignal* const& stop, DeviceReport& report)
    : stop_(stop), report_(report) {}

NetworkDevice::~NetworkDevice() { Close(); }

void NetworkDevice::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  codec_.reset();
  inbox_.clear();
  inboxAt_ = 0;
  peerClosed_ = false;
  owedIac_ = false;
  requests_.fill(0);
}

void NetworkDevice::AddNotice(const PortNotice& notice) {
  std::vector<PortNotice>& notices = report_.notices;
  if (notices.size() < 8 && std::find(notices.begin(), notices.end(), notice) == notices.end())
    notices.push_back(notice);
}

PortResult NetworkDevice::Open(const QString& name, const LineSettings& settings,
                               PortResult& settingsResult) {
  Close();
  if (name != name_) modemLinesSaid_ = false;  // said once for each server
  name_ = name;
  const std::optional<NetworkAddress> address = ParseNetworkAddress(name);
  if (!address) {
    report_.failure = OpenFailure::BadAddress;
    return PortResult::Failed;
  }

  // One limit for the name's lookup and all the addresses it gives.
  Deadline limit;
  limit.Arm(kConnectLimitMs);
  Addresses addresses;
  int gai = 0;
  int systemErrno = 0;
  switch (LookUp(address->host.toUtf8(), QByteArray::number(address->port), limit,
                 stop_ ? stop_->fd() : -1, addresses, gai, systemErrno)) {
    case LookupEnd::Found:
      break;
    case LookupEnd::Stopped:
      report_.failure = OpenFailure::Stopped;
      return PortResult::Stopped;
    case LookupEnd::TimedOut:
      report_.failure = OpenFailure::LookupTimedOut;
      return PortResult::Failed;
    case LookupEnd::Failed:
      report_.error = gai == EAI_SYSTEM ? systemErrno : 0;
      report_.failure = gai == EAI_SYSTEM  ? OpenFailure::Other
                        : gai == EAI_AGAIN ? OpenFailure::LookupUnavailable
                                           : OpenFailure::UnknownHost;
      return PortResult::Failed;
  }
  OpenFailure failure = OpenFailure::Refused;
  int fd = -1;
  bool stopped = false;
  for (addrinfo* a = addresses.get(); a && fd < 0 && !stopped; a = a->ai_next) {
    const int s = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) {
      report_.error = errno;
      failure = OpenFailure::Other;
      continue;
    }
    int error = ::connect(s, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
    while (error == EINPROGRESS || error == EINTR) {
      short revents = 0;
      const PortResult polled = PollWithStop(s, POLLOUT, limit, stop_, revents, error);
      if (polled == PortResult::TimedOut) {
        error = ETIMEDOUT;
        failure = OpenFailure::ConnectTimedOut;
        break;
      }
      if (polled == PortResult::Failed) break;
      if (polled == PortResult::Stopped) {
        stopped = true;
        error = ECANCELED;
        break;
      }
      socklen_t length = sizeof error;
      if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    }
    if (error == 0) {
      fd = s;
      break;
    }
    ::close(s);
    report_.error = error;
    if (failure == OpenFailure::ConnectTimedOut) break;  // the time is used up
    failure = error == ECONNREFUSED ? OpenFailure::Refused : OpenFailure::Other;
  }
  if (fd < 0) {
    report_.failure = stopped ? OpenFailure::Stopped : failure;
    return stopped ? PortResult::Stopped : PortResult::Failed;
  }

  // Every answer of the monitor is awaited: small packets must go out at once.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  fd_ = fd;
  if (address->kind == NetworkAddress::Kind::RawTcp) {
    settingsResult = PortResult::Ok;  // the server's, fixed in its configuration
    return PortResult::Ok;
  }
  codec_ = std::make_unique<TelnetCodec>();
  const Bytes opening = codec_->Opening();
  std::size_t sent = 0;
  if (SendRaw(opening.data(), opening.size(), sent) != PortResult::Ok) {
    report_.error = report_.error ? report_.error : ECONNRESET;
    Close();
    report_.failure = OpenFailure::Other;
    return PortResult::Failed;
  }
  settingsResult = Apply(settings);
  if (codec_->ComPortRefused()) {
    Close();
    report_.notices.clear();  // the open's failure line says it
    report_.failure = OpenFailure::NoComPort;
    return PortResult::Failed;
  }
  if (settingsResult == PortResult::Vanished || peerClosed_) {
    // Closed by the server at once, before it took any setting (a port another client holds, a
    // device it cannot open; ser2net says so in a line of text first, which is kept).
    if (inboxAt_ < inbox_.size()) {
      const std::size_t length = std::min<std::size_t>(inbox_.size() - inboxAt_, kMostServerText);
      report_.serverText = QByteArray(reinterpret_cast<const char*>(inbox_.data() + inboxAt_),
                                      static_cast<qsizetype>(length));
    }
    Close();
    report_.notices.clear();
    report_.failure = OpenFailure::ClosedByServer;
    return settingsResult == PortResult::Stopped ? PortResult::Stopped : PortResult::Failed;
  }
  return PortResult::Ok;
}

PortResult NetworkDevice::Apply(const LineSettings& s) {
  if (!codec_) return PortResult::Ok;  // socket://: the server's settings stand
  using namespace telnet;
  const std::uint8_t parity = s.parity == 'E' ? kParityEven : kParityNone;
  struct Wanted {
    std::uint8_t command;
    std::uint32_t value;
    Setting setting;
  };
  const Wanted wanted[] = {
      {kSetBaudrate, static_cast<std::uint32_t>(s.baud), Setting::Baudrate},
      {kSetDatasize, static_cast<std::uint32_t>(s.dataBits), Setting::DataBits},
      {kSetParity, parity, Setting::Parity},
      {kSetStopsize, kStopOne, Setting::StopBits},
  };
  // The modem-line requests go first: a server answers in order, so once the last setting is
  // answered, a modem-line answer that has not come will not come.
  Bytes out;
  for (const std::uint8_t control : {kControlNoFlow, kControlDtrOff, kControlRtsOff}) {
    const Bytes c = TelnetCodec::ComPortCommand(kSetControl, {control});
    out.insert(out.end(), c.begin(), c.end());
  }
  for (const Wanted& w : wanted) {
    const Bytes value = w.command == kSetBaudrate ? TelnetCodec::BaudValue(w.value)
                                                  : Bytes{static_cast<std::uint8_t>(w.value)};
    const Bytes c = TelnetCodec::ComPortCommand(w.command, value);
    out.insert(out.end(), c.begin(), c.end());
  }
  codec_->ForgetAnswers();
  std::size_t sent = 0;
  if (const PortResult r = SendRaw(out.data(), out.size(), sent); r != PortResult::Ok) return r;
  // Each answer belongs to its own request: this round's is the answer with the request's number,
  // and a late answer of an earlier round (one that ran out of time) is not taken for it.
  std::array<std::uint32_t, 13> awaited{};
  for (const Wanted& w : wanted) awaited[w.command] = ++requests_[w.command];

  // The limit runs per answer: each answer that comes gives the next its full time.
  Deadline limit;
  limit.Arm(kSettingAnswerMs);
  std::size_t answeredBefore = 0;
  for (;;) {
    const Wanted* missing = nullptr;
    std::size_t answered = 0;
    for (const Wanted& w : wanted) {
      if (codec_->AnswerCount(w.command) >= awaited[w.command])
        ++answered;
      else if (!missing)
        missing = &w;
    }
    if (!missing) break;
    if (answered > answeredBefore) limit.Arm(kSettingAnswerMs);
    answeredBefore = answered;
    if (codec_->ComPortRefused()) {
      AddNotice({PortNotice::Kind::NoComPort});
      return PortResult::Failed;
    }
    if (peerClosed_) return inboxAt_ < inbox_.size() ? PortResult::Failed : PortResult::Vanished;
    // Checked on every pass: a server that keeps sending something else (an endless
    // subnegotiation, a flood of NOPs) must not hold the wait beyond its limit.
    const bool expired = limit.Expired();
    int r = 0;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_ ? stop_->fd() : -1, POLLIN, 0}};
    if (!expired) {
      r = ::poll(fds, 2, limit.RemainingMs());
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        report_.error = errno;
        return PortResult::Failed;
      }
      if (fds[1].revents & POLLIN) return PortResult::Stopped;
    }
    if (r == 0) {
      AddNotice({PortNotice::Kind::NotAnswered, missing->setting, missing->value});
      // Nothing of Telnet came back at all: a raw TCP port, most likely.
      if (!codec_->SawCommand()) AddNotice({PortNotice::Kind::NotTelnet});
      return PortResult::TimedOut;
    }
    Pump();
  }

  bool refused = false;
  for (const Wanted& w : wanted) {
    // A server that answered out of turn may have left no value: not what was asked.
    const std::uint32_t got = codec_->Answer(w.command).value_or(0);
    if (got == w.value) continue;
    AddNotice({PortNotice::Kind::Refused, w.setting, w.value, got});
    refused = true;
  }
  // The modem lines and flow control: a value other than asked is a refusal; no answer at all is
  // a server that cannot drive the lines (a pty behind it, for one), said once.
  bool dtr = false, rts = false;
  for (const std::uint8_t answer : codec_->ControlAnswers()) {
    std::optional<PortNotice> refusal;
    if (answer == kControlDtrOn || answer == kControlDtrOff) {
      dtr = true;
      if (answer != kControlDtrOff)
        refusal = PortNotice{PortNotice::Kind::Refused, Setting::Dtr, kControlDtrOff, answer};
    } else if (answer == kControlRtsOn || answer == kControlRtsOff) {
      rts = true;
      if (answer != kControlRtsOff)
        refusal = PortNotice{PortNotice::Kind::Refused, Setting::Rts, kControlRtsOff, answer};
    } else if (answer == kControlXonXoff || answer == kControlHardwareFlow) {
      refusal = PortNotice{PortNotice::Kind::Refused, Setting::FlowControl, kControlNoFlow, answer};
    }
    if (!refusal) continue;
    AddNotice(*refusal);
    refused = true;
  }
  if ((!dtr || !rts) && !modemLinesSaid_) {
    modemLinesSaid_ = true;
    AddNotice({PortNotice::Kind::ModemLinesSilent});
  }
  return refused ? PortResult::Failed : PortResult::Ok;
}

void NetworkDevice::PurgeRemoteInput() {
  if (fd_ < 0 || !codec_) return;
  const Bytes purge = TelnetCodec::ComPortCommand(telnet::kPurgeData, {telnet::kPurgeReceive});
  std::size_t sent = 0;
  SendRaw(purge.data(), purge.size(), sent);
}

bool NetworkDevice::StillUp() {
  if (fd_ < 0 || peerClosed_) return false;
  pollfd p{fd_, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) return true;
  return !(p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

PortResult NetworkDevice::SendRaw(const std::uint8_t* bytes, std::size_t count, std::size_t& sent,
                                  bool stoppable) {
  sent = 0;
  Deadline limit;
  limit.Arm(kWriteLimitMs);
  while (sent < count) {
    const ssize_t n = ::send(fd_, bytes + sent, count - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      report_.error = errno;
      if (!ConnectionGone(errno)) return PortResult::Failed;
      peerClosed_ = true;
      return PortResult::Vanished;
    }
    if (limit.Expired()) return PortResult::TimedOut;
    short revents = 0;
    const PortResult polled =
        PollWithStop(fd_, POLLOUT, limit, stoppable ? stop_ : nullptr, revents, report_.error);
    if (polled == PortResult::Stopped || polled == PortResult::Failed) return polled;
  }
  return PortResult::Ok;
}

void NetworkDevice::Pump() {
  std::uint8_t block[4096];
  for (;;) {
    const ssize_t n = ::recv(fd_, block, sizeof block, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      peerClosed_ = true;
      return;
    }
    if (n < 0) {
      if (errno == EAGAIN) return;
      report_.error = errno;
      peerClosed_ = true;  // reset by the server or the network: the connection is gone
      return;
    }
    if (inboxAt_ == inbox_.size()) {
      inbox_.clear();
      inboxAt_ = 0;
    }
    const auto count = static_cast<std::size_t>(n);
    if (codec_) {
      codec_->Feed(block, count, inbox_);
      const Bytes replies = codec_->TakeReplies();
      std::size_t sent = 0;
      if (!replies.empty()) SendRaw(replies.data(), replies.size(), sent);
    } else {
      inbox_.insert(inbox_.end(), block, block + count);
    }
    if (inbox_.size() - inboxAt_ > kMostInbox) inbox_.resize(inboxAt_ + kMostInbox);
    return;
  }
}

PortResult NetworkDevice::Read(std::uint8_t* buffer, std::size_t max, std::size_t& got) {
  if (inboxAt_ == inbox_.size()) Pump();
  const std::size_t available = inbox_.size() - inboxAt_;
  if (available > 0) {
    got = std::min(max, available);
    std::copy_n(inbox_.begin() + static_cast<std::ptrdiff_t>(inboxAt_), got, buffer);
    inboxAt_ += got;
    if (inboxAt_ == inbox_.size()) {
      inbox_.clear();
      inboxAt_ = 0;
    }
    return PortResult::Ok;
  }
  return peerClosed_ ? PortResult::Vanished : PortResult::Ok;
}

PortResult NetworkDevice::Write(const std::uint8_t* p, std::size_t count, std::size_t& written,
                                bool stoppable) {
  Bytes out;
  out.reserve(count + count / 8 + 2);
  if (owedIac_) out.push_back(telnet::kIac);
  const std::size_t prefix = out.size();
  if (codec_)
    TelnetCodec::Escape(p, count, out);
  else
    out.insert(out.end(), p, p + count);
  std::size_t sent = 0;
  const PortResult result = SendRaw(out.data(), out.size(), sent, stoppable);
  // Which of the caller's bytes went out. When the limit cut an escaped 0xFF in half, its second
  // half is owed and goes first next time: the byte counts as written, and the stream stays whole.
  owedIac_ = prefix > 0 && sent == 0;
  std::size_t at = std::min(prefix, sent);
  for (std::size_t i = 0; i < count && at < sent; ++i) {
    const std::size_t length = codec_ && p[i] == telnet::kIac ? 2 : 1;
    if (at + length > sent) owedIac_ = true;
    at += length;
    ++written;
  }
  return result;
}

PortResult NetworkDevice::WaitReadable(const Deadline& deadline) {
  for (;;) {
    if (stop_ && stop_->IsRaised()) return PortResult::Stopped;
    if (inboxAt_ < inbox_.size()) return PortResult::Ok;
    if (peerClosed_) return PortResult::Vanished;
    // Asked on every pass, whatever the last pass brought: bytes that carry no data (Telnet
    // commands, a subnegotiation that never ends) keep the socket readable, and poll() with no
    // time left still reports that at once.
    if (deadline.Expired()) return PortResult::TimedOut;
    short revents = 0;
    const PortResult polled = PollWithStop(fd_, POLLIN, deadline, stop_, revents, report_.error);
    if (polled != PortResult::Ok) return polled;
    Pump();
  }
}

bool NetworkDevice::HungUp() {
  if (inboxAt_ < inbox_.size()) return false;
  Pump();
  return inboxAt_ == inbox_.size() && peerClosed_;
}

}  // namespace lxa
