#include "serial/local_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "serial/deadline.h"
#include "serial/serial_port.h"

namespace lxa {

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

// The line as it is now.
Line LookAtLine(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return Line::Up;
  return LineState(fd, p.revents);
}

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

// Gives the adapter its own latency behaviour back.
void DropLowLatency(int fd) {
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  serial.flags &= ~ASYNC_LOW_LATENCY;
  ::ioctl(fd, TIOCSSERIAL, &serial);
}

}  // namespace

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

void LocalDevice::Close() {
  if (fd_ >= 0) {
    // The exclusive flag outlives the descriptor otherwise, and so does the low latency.
    if (lowLatencySet_) DropLowLatency(fd_);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  fd_ = -1;
  lowLatencySet_ = false;
}

PortResult LocalDevice::Open(const QString& name, const LineSettings& settings,
                             PortResult& settingsResult) {
  Close();
  const QByteArray path = name.toLocal8Bit();
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    report_.error = errno;
    report_.failure = errno == ENOENT || errno == ENXIO || errno == ENODEV ? OpenFailure::NotFound
                      : errno == EACCES || errno == EPERM ? OpenFailure::PermissionDenied
                      : errno == EBUSY                    ? OpenFailure::Busy
                                                          : OpenFailure::Other;
    return PortResult::Failed;
  }
  termios probe{};
  if (::tcgetattr(fd, &probe) != 0) {
    report_.error = errno;
    report_.failure = OpenFailure::NotATerminal;
    ::close(fd);
    return PortResult::Failed;
  }
  // Exclusive use: no second open of the device, and no other program holding its lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    report_.error = errno;
    report_.failure = OpenFailure::Busy;
    ::close(fd);
    return PortResult::Failed;
  }
  ::ioctl(fd, TIOCEXCL);
  // Linux raises DTR and RTS on open; take both down at once. A pseudo-terminal has no modem
  // lines and answers ENOTTY or EINVAL, which is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);
  lowLatencySet_ = AskForLowLatency(fd);

  fd_ = fd;
  settingsResult = Apply(settings);
  return PortResult::Ok;
}

bool LocalDevice::StillUp() { return fd_ >= 0 && LookAtLine(fd_) == Line::Up; }

PortResult LocalDevice::Apply(const LineSettings& settings) {
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) {
    report_.error = errno;
    return PortResult::Failed;
  }
  ConfigureTermios(t, settings);
  // A pseudo-terminal cannot carry parity: its driver drops the flag, and refuses (EINVAL) a
  // request whose only change would be the parity. Ask it for what it can do.
  if (IsPseudoTerminal(fd_)) t.c_cflag &= ~PARENB;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
    report_.error = errno;
    return PortResult::Failed;
  }
  // Read back the speed only: a pseudo-terminal drops the parity flag on both ends.
  termios back{};
  if (::tcgetattr(fd_, &back) != 0 || ::cfgetospeed(&back) != BaudConstant(settings.baud))
    return PortResult::Failed;
  return PortResult::Ok;
}

PortResult LocalDevice::Read(std::uint8_t* buffer, std::size_t max, std::size_t& got) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, max);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return PortResult::Ok;
    }
    if (n < 0 && errno == EINTR) continue;
    // 0 on a terminal in raw mode with VMIN = 0 is "nothing there"; a hang-up shows in poll().
    if (n == 0 || errno == EAGAIN) return PortResult::Ok;
    report_.error = errno;
    return IsVanished(errno) ? PortResult::Vanished : PortResult::Failed;
  }
}

PortResult LocalDevice::Write(const std::uint8_t* data, std::size_t count, std::size_t& written,
                              bool stoppable) {
  Deadline limit;
  limit.Arm(kWriteLimitMs);
  while (written < count) {
    const ssize_t n = ::write(fd_, data + written, count - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      report_.error = errno;
      return IsVanished(errno) ? PortResult::Vanished : PortResult::Failed;
    }
    if (limit.Expired()) return PortResult::TimedOut;
    short revents = 0;
    const PortResult polled =
        PollWithStop(fd_, POLLOUT, limit, stoppable ? stop_ : nullptr, revents, report_.error);
    if (polled == PortResult::Stopped || polled == PortResult::Failed) return polled;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) return PortResult::Vanished;
  }
  return PortResult::Ok;
}

PortResult LocalDevice::WaitReadable(const Deadline& deadline) {
  for (;;) {
    if (stop_ && stop_->IsRaised()) return PortResult::Stopped;
    short revents = 0;
    const PortResult polled = PollWithStop(fd_, POLLIN, deadline, stop_, revents, report_.error);
    if (polled != PortResult::Ok) return polled;
    switch (LineState(fd_, revents)) {
      case Line::DownWithInput:
        return PortResult::Ok;  // what it sent before still counts
      case Line::Down:
        return PortResult::Vanished;
      case Line::Up:
        if (revents & POLLIN) return PortResult::Ok;
        break;
    }
  }
}

bool LocalDevice::HungUp() { return LookAtLine(fd_) == Line::Down; }

}  // namespace lxa
