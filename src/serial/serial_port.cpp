#include "serial/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "serial/deadline.h"
#include "serial/network_address.h"
#include "serial/telnet_codec.h"

namespace lxa {

// ---------------------------------------------------------------------------------------------
// Stop signal

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

StopSignal::~StopSignal() {
  if (fd_ >= 0) ::close(fd_);
}

void StopSignal::Raise() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

void StopSignal::Clear() {
  std::uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof value);
}

bool StopSignal::IsRaised() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// ---------------------------------------------------------------------------------------------
// Line settings

namespace {

speed_t BaudConstant(int baud) { return baud == 460800 ? B460800 : B115200; }

// Unix 98 pseudo-terminal slaves have the majors 136 to 143.
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

// Failure of the device itself: the adapter was pulled out or the other end of a pty went away.
bool IsVanished(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// The line as poll() reports it in revents: up, hung up with input it sent before still to be
// read, or hung up and drained.
enum class Line { Up, DownWithInput, Down };

Line LineState(int fd, short revents) {
  if (!(revents & (POLLHUP | POLLERR | POLLNVAL))) return Line::Up;
  int pending = 0;
  return ::ioctl(fd, FIONREAD, &pending) == 0 && pending > 0 ? Line::DownWithInput : Line::Down;
}

// Gives the adapter its own latency behaviour back (see AskForLowLatency).
void DropLowLatency(int fd) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  serial.flags &= ~ASYNC_LOW_LATENCY;
  ::ioctl(fd, TIOCSSERIAL, &serial);
}

// The line as it is now.
Line LookAtLine(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return Line::Up;
  return LineState(fd, p.revents);
}

}  // namespace

LineSettings LineSettingsFor(int settingsIndex) {
  // Entry 0 and "no entry" both mean what the box shows at first: 115200,8,E,1.
  const bool listed =
      settingsIndex >= 1 && settingsIndex < static_cast<int>(kLineSettingsEntries.size());
  return kLineSettingsEntries[listed ? settingsIndex : 0].settings;
}

void ConfigureTermios(termios& t, const LineSettings& s) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR | ISTRIP);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  if (s.parity == 'E') t.c_cflag |= PARENB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  ::cfsetispeed(&t, BaudConstant(s.baud));
  ::cfsetospeed(&t, BaudConstant(s.baud));
}

// ---------------------------------------------------------------------------------------------
// Open and close

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { Close(); }

void SerialPort::Close() {
  if (handle_ >= 0) {
    // The exclusive flag outlives the descriptor otherwise, and so does the low latency.
    if (kind_ == Kind::Device) {
      if (lowLatencySet_) DropLowLatency(handle_);
      ::ioctl(handle_, TIOCNXCL);
    }
    ::close(handle_);
  }
  handle_ = -1;
  lowLatencySet_ = false;
  isOpen_ = false;
  appliedSettings_ = -2;
  kind_ = Kind::Device;
  codec_.reset();
  inbox_.clear();
  inboxAt_ = 0;
  peerClosed_ = false;
  owedIac_ = false;
  requests_.fill(0);
}

void SerialPort::MarkVanished() {
  if (isOpen_) {
    Close();
    hungUp_ = true;
  }
}

std::vector<PortNotice> SerialPort::TakeNotices() {
  std::vector<PortNotice> notices;
  notices.swap(notices_);
  return notices;
}

void SerialPort::AddNotice(const PortNotice& notice) {
  if (notices_.size() < 8 && std::find(notices_.begin(), notices_.end(), notice) == notices_.end())
    notices_.push_back(notice);
}

namespace {

// Asks the driver to hand received bytes on at once instead of holding them for its latency timer
// (16 ms on common USB adapters), where it offers the flag; ptys and others do not, quietly.
// True when the flag was set here (and is to be taken back at the close).
bool AskForLowLatency(int fd) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return false;
  if (serial.flags & ASYNC_LOW_LATENCY) return false;
  serial.flags |= ASYNC_LOW_LATENCY;
  return ::ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

}  // namespace

PortResult SerialPort::Open(const QString& device, int settingsIndex) {
  if (IsNetworkPortText(device)) return OpenNetwork(NetworkPortName(device), settingsIndex);
  // A descriptor whose device hung up meanwhile (adapter pulled and plugged in again, emulator
  // restarted) is dead, though: it is closed and the device opened afresh.
  if (isOpen_ && device == device_ && LookAtLine(handle_) == Line::Up) {
    if (settingsIndex != appliedSettings_) ApplySettings(settingsIndex);
    return PortResult::Ok;
  }
  Close();
  device_ = device;
  lastFailure_ = OpenFailure::None;
  lastErrno_ = 0;

  if (device.isEmpty()) {
    lastFailure_ = OpenFailure::NoDevice;
    return PortResult::Failed;
  }
  const QByteArray path = device.toLocal8Bit();
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastErrno_ = errno;
    lastFailure_ = errno == ENOENT || errno == ENXIO || errno == ENODEV ? OpenFailure::NotFound
                   : errno == EACCES || errno == EPERM ? OpenFailure::PermissionDenied
                   : errno == EBUSY                    ? OpenFailure::Busy
                                                       : OpenFailure::Other;
    return PortResult::Failed;
  }
  termios probe{};
  if (::tcgetattr(fd, &probe) != 0) {
    lastErrno_ = errno;
    lastFailure_ = OpenFailure::NotATerminal;
    ::close(fd);
    return PortResult::Failed;
  }
  // Exclusive use: no second open of the device, and no other program holding its lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    lastErrno_ = errno;
    lastFailure_ = OpenFailure::Busy;
    ::close(fd);
    return PortResult::Failed;
  }
  ::ioctl(fd, TIOCEXCL);
  // Linux raises DTR and RTS on open; take both down at once. A pseudo-terminal has no modem
  // lines and answers ENOTTY or EINVAL, which is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);
  lowLatencySet_ = AskForLowLatency(fd);

  handle_ = fd;
  ApplySettings(settingsIndex);
  isOpen_ = true;
  return PortResult::Ok;
}

PortResult SerialPort::ApplySettings(int settingsIndex) {
  if (handle_ < 0) return PortResult::NotOpen;
  if (kind_ != Kind::Device) return ApplyNetworkSettings(settingsIndex);
  termios t{};
  if (::tcgetattr(handle_, &t) != 0) {
    lastErrno_ = errno;
    return PortResult::Failed;
  }
  ConfigureTermios(t, settingsIndex);
  // A pseudo-terminal cannot carry parity: its driver drops the flag, and refuses (EINVAL) a
  // request whose only change would be the parity. Ask it for what it can do.
  if (IsPseudoTerminal(handle_)) t.c_cflag &= ~PARENB;
  if (::tcsetattr(handle_, TCSANOW, &t) != 0) {
    lastErrno_ = errno;
    return PortResult::Failed;
  }
  // Read back the speed only: a pseudo-terminal drops the parity flag on both ends.
  termios back{};
  if (::tcgetattr(handle_, &back) != 0 ||
      ::cfgetospeed(&back) != BaudConstant(LineSettingsFor(settingsIndex).baud)) {
    return PortResult::Failed;
  }
  appliedSettings_ = settingsIndex;
  return PortResult::Ok;
}

// ---------------------------------------------------------------------------------------------
// Reads, writes and waits

bool SerialPort::StopRequested() const { return stop_ && stop_->IsRaised(); }

PortResult SerialPort::Read(std::uint8_t* buffer, std::size_t max, std::size_t& got) {
  got = 0;
  if (!isOpen_) return PortResult::NotOpen;
  if (max == 0) return PortResult::Ok;
  if (kind_ != Kind::Device) {
    const PortResult result = ReadNetwork(buffer, max, got);
    bytesRead_.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
    return result;
  }
  for (;;) {
    const ssize_t n = ::read(handle_, buffer, max);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      bytesRead_.fetch_add(n, std::memory_order_relaxed);
      return PortResult::Ok;
    }
    if (n < 0 && errno == EINTR) continue;
    // 0 on a terminal in raw mode with VMIN = 0 is "nothing there"; a hang-up shows in poll().
    if (n == 0 || errno == EAGAIN) return PortResult::Ok;
    lastErrno_ = errno;
    if (!IsVanished(errno)) return PortResult::Failed;
    MarkVanished();
    return PortResult::Vanished;
  }
}

PortResult SerialPort::Write(const void* data, std::size_t count, std::size_t& written) {
  return WriteBounded(data, count, written, true);
}

PortResult SerialPort::WriteAfterStop(const void* data, std::size_t count, std::size_t& written) {
  return WriteBounded(data, count, written, false);
}

PortResult SerialPort::WriteBounded(const void* data, std::size_t count, std::size_t& written,
                                    bool stoppable) {
  written = 0;
  if (!isOpen_) return PortResult::NotOpen;
  if (stoppable && StopRequested()) return PortResult::Stopped;
  if (kind_ != Kind::Device) return WriteNetwork(data, count, written);
  const auto* p = static_cast<const std::uint8_t*>(data);
  Deadline limit;
  limit.Arm(kWriteLimitMs);
  while (written < count) {
    const ssize_t n = ::write(handle_, p + written, count - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      bytesWritten_.fetch_add(n, std::memory_order_relaxed);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      lastErrno_ = errno;
      if (!IsVanished(errno)) return PortResult::Failed;
      MarkVanished();
      return PortResult::Vanished;
    }
    if (limit.Expired()) return PortResult::TimedOut;
    pollfd fds[2] = {{handle_, POLLOUT, 0}, {stop_ && stoppable ? stop_->fd() : -1, POLLIN, 0}};
    const int r = ::poll(fds, 2, limit.RemainingMs());
    if (r < 0 && errno != EINTR) {
      lastErrno_ = errno;
      return PortResult::Failed;
    }
    if (fds[1].revents & POLLIN) return PortResult::Stopped;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkVanished();
      return PortResult::Vanished;
    }
  }
  return PortResult::Ok;
}

PortResult SerialPort::PollOnce(const Deadline& deadline, short& revents) {
  pollfd fds[2] = {{handle_, POLLIN, 0}, {stop_ ? stop_->fd() : -1, POLLIN, 0}};
  for (;;) {
    const int r = ::poll(fds, 2, deadline.RemainingMs());
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return PortResult::TimedOut;
    if (r < 0) {
      lastErrno_ = errno;
      return PortResult::Failed;
    }
    if (fds[1].revents & POLLIN) return PortResult::Stopped;
    revents = fds[0].revents;
    return PortResult::Ok;
  }
}

PortResult SerialPort::WaitReadable(const Deadline& deadline) {
  if (!isOpen_) return PortResult::NotOpen;
  if (kind_ != Kind::Device) return WaitNetwork(deadline);
  for (;;) {
    if (StopRequested()) return PortResult::Stopped;
    short revents = 0;
    const PortResult polled = PollOnce(deadline, revents);
    if (polled != PortResult::Ok) return polled;
    switch (LineState(handle_, revents)) {
      case Line::DownWithInput:
        return PortResult::Ok;  // what it sent before still counts
      case Line::Down:
        MarkVanished();
        return PortResult::Vanished;
      case Line::Up:
        if (revents & POLLIN) return PortResult::Ok;
        break;
    }
  }
}

PortResult SerialPort::Pause(const Deadline& deadline) {
  pollfd stop{stop_ ? stop_->fd() : -1, POLLIN, 0};
  while (!deadline.Expired()) {
    if (::poll(&stop, 1, deadline.RemainingMs()) > 0) return PortResult::Stopped;
  }
  return PortResult::Ok;
}

void SerialPort::DropPendingInput() {
  PurgeRemoteInput();
  constexpr std::size_t kMostDropped = 1 << 20;
  std::uint8_t block[4096];
  std::size_t n = 0;
  for (std::size_t dropped = 0; dropped < kMostDropped; dropped += n) {
    if (Read(block, sizeof block, n) != PortResult::Ok || n == 0) break;
  }
}

bool SerialPort::CheckHangUp() {
  if (!isOpen_) return false;
  if (kind_ != Kind::Device) {
    if (inboxAt_ < inbox_.size()) return false;
    Pump();
    if (inboxAt_ < inbox_.size() || !peerClosed_) return false;
    MarkVanished();
    return true;
  }
  if (LookAtLine(handle_) != Line::Down) return false;
  MarkVanished();
  return true;
}

bool SerialPort::TakeHangUp() { return hungUp_.exchange(false); }

// ---------------------------------------------------------------------------------------------

bool ApplyLineSettings(SerialPort& port, int settingsIndex) {
  return port.ApplySettings(settingsIndex) == PortResult::Ok;
}

void ClosePort(SerialPort& port) { port.Close(); }

bool WriteBytes(SerialPort& port, const void* data, std::size_t count, std::size_t* written) {
  std::size_t done = 0;
  const PortResult result = port.Write(data, count, done);
  if (written) *written = done;
  return result == PortResult::Ok;
}

}  // namespace lxa
