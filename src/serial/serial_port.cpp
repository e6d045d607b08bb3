#include "serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "serial/deadline.h"
#include "serial/job_host.h"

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

bool StopRequested(const SerialPort& port) { return port.stop && port.stop->IsRaised(); }

// ---------------------------------------------------------------------------------------------
// Names and texts

LineSettings LineSettingsFor(int settingsIndex) {
  // Entry 0 and "no entry" both mean what the box shows at first: 115200,8,E,1.
  switch (settingsIndex) {
    case 1: return {460800, 8, 'E', 1};
    case 2: return {115200, 8, 'N', 1};
    default: return {115200, 8, 'E', 1};
  }
}

int ReadPortNumber(const QString& fieldText) {
  const QByteArray text = NarrowText(fieldText);
  qsizetype i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > 0x7fffffff) value = 0x7fffffff;  // saturate instead of overflowing
  }
  return static_cast<int>(negative ? -value : value);
}

QString LineSettingsText(int settingsIndex) {
  const LineSettings s = LineSettingsFor(settingsIndex);
  return QStringLiteral("%1,%2,%3,%4").arg(s.baud).arg(s.dataBits).arg(QLatin1Char(s.parity)).arg(s.stopBits);
}

QString PortDescription(const SerialPort& port) {
  if (!port.isOpen) {
    return port.device.isEmpty() ? QStringLiteral("Kein Port offen")
                                 : QStringLiteral("%1 ist nicht offen").arg(port.device);
  }
  if (port.appliedSettings < -1) {
    return QStringLiteral("%1 offen, Leitungseinstellungen nicht gesetzt").arg(port.device);
  }
  return QStringLiteral("%1 offen mit %2").arg(port.device, LineSettingsText(port.appliedSettings));
}

QString DevicePath(const QString& fieldText) {
  const QString text = fieldText.trimmed();
  if (text.isEmpty()) return {};
  if (text.startsWith(QLatin1Char('/'))) return text;
  // "COM7" is COM7 as the number 7 is.
  if (text.size() > 3 && text.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
    bool number = false;
    const int n = text.mid(3).toInt(&number);
    if (number && text[3].isDigit()) return n < 1 ? QString() : QStringLiteral("/dev/ttyS%1").arg(n - 1);
  }
  if (text[0].isLetter()) {
    if (text.contains(QStringLiteral(".."))) return {};
    return QStringLiteral("/dev/") + text;
  }
  const int n = ReadPortNumber(text);
  if (n < 1) return {};
  return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QByteArray NarrowText(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (QChar c : text) {
    if (c.unicode() >= 0x20) kept.append(c);
  }
  QStringEncoder encoder("windows-1252");
  QByteArray bytes = encoder.isValid() ? QByteArray(encoder(kept)) : kept.toLatin1();
  // The encoder marks a character the code page lacks with SUB (0x1A); it goes out as '?'.
  for (char& b : bytes) {
    if (static_cast<unsigned char>(b) < 0x20) b = '?';
  }
  return bytes;
}

QString MonitorText(const QByteArray& bytes) {
  QStringDecoder decoder("windows-1252");
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  return decoder(bytes);
}

// ---------------------------------------------------------------------------------------------
// Open and close

namespace {

speed_t BaudConstant(int baud) { return baud == 460800 ? B460800 : B115200; }

// Failure of the device itself: the adapter was pulled out or the other end of a pty went away.
bool IsVanished(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

void MarkVanished(SerialPort& port) {
  if (port.isOpen) {
    ::close(port.handle);
    port.handle = -1;
    port.isOpen = false;
    port.appliedSettings = -2;
    port.hungUp = true;
  }
}

// The device behind an open descriptor has hung up or gone; input still pending does not matter,
// as the next job starts afresh.
bool HungUp(const SerialPort& port) {
  pollfd p{port.handle, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Unix 98 pseudo-terminal slaves have the majors 136 to 143.
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

}  // namespace

SerialPort::~SerialPort() { ClosePort(*this); }

void ClosePort(SerialPort& port) {
  if (port.handle >= 0) {
    ::ioctl(port.handle, TIOCNXCL);  // the exclusive flag outlives the descriptor otherwise
    ::close(port.handle);
  }
  port.handle = -1;
  port.isOpen = false;
  port.appliedSettings = -2;
}

bool OpenPort(SerialPort& port, const QString& portFieldText, int settingsIndex, bool closeFirst) {
  const QString device = DevicePath(portFieldText);
  // A port whose device stays the same is kept open and only gets the new settings: closing and
  // reopening it would pulse DTR and RTS, which resets boards that wire them to the controller.
  // A descriptor whose device hung up meanwhile (adapter pulled and plugged in again, emulator
  // restarted) is dead, though: it is closed and the device opened afresh.
  if (closeFirst && port.isOpen && device == port.device && !HungUp(port)) {
    port.portNumber = ReadPortNumber(portFieldText);
    if (settingsIndex != port.appliedSettings) ApplyLineSettings(port, settingsIndex);
    return true;
  }
  if (closeFirst) ClosePort(port);
  if (port.handle >= 0) ClosePort(port);
  port.isOpen = false;
  port.portNumber = ReadPortNumber(portFieldText);
  port.device = device;
  port.lastFailure = OpenFailure::None;
  port.lastErrno = 0;

  if (device.isEmpty()) {
    port.lastFailure = OpenFailure::NoDevice;
    return false;
  }
  const QByteArray path = device.toLocal8Bit();
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    port.lastErrno = errno;
    port.lastFailure = errno == ENOENT || errno == ENXIO || errno == ENODEV ? OpenFailure::NotFound
                       : errno == EACCES || errno == EPERM                 ? OpenFailure::PermissionDenied
                       : errno == EBUSY                                    ? OpenFailure::Busy
                                                                           : OpenFailure::Other;
    return false;
  }
  termios probe{};
  if (::tcgetattr(fd, &probe) != 0) {
    port.lastErrno = errno;
    port.lastFailure = OpenFailure::NotATerminal;
    ::close(fd);
    return false;
  }
  // Exclusive use: no second open of the device, and no other program holding its lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    port.lastErrno = errno;
    port.lastFailure = OpenFailure::Busy;
    ::close(fd);
    return false;
  }
  ::ioctl(fd, TIOCEXCL);
  // Linux raises DTR and RTS on open; take both down at once. A pseudo-terminal has no modem
  // lines and answers ENOTTY or EINVAL, which is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);

  port.handle = fd;
  ApplyLineSettings(port, settingsIndex);
  port.isOpen = true;
  return true;
}

void ConfigureTermios(termios& t, int settingsIndex) {
  const LineSettings s = LineSettingsFor(settingsIndex);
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

bool ApplyLineSettings(SerialPort& port, int settingsIndex) {
  if (port.handle < 0) return false;
  termios t{};
  if (::tcgetattr(port.handle, &t) != 0) return false;
  ConfigureTermios(t, settingsIndex);
  // A pseudo-terminal cannot carry parity: its driver drops the flag, and refuses (EINVAL) a
  // request whose only change would be the parity. Ask it for what it can do.
  if (IsPseudoTerminal(port.handle)) t.c_cflag &= ~PARENB;
  if (::tcsetattr(port.handle, TCSANOW, &t) != 0) return false;
  // Read back the speed only: a pseudo-terminal drops the parity flag on both ends.
  termios back{};
  if (::tcgetattr(port.handle, &back) != 0 ||
      ::cfgetospeed(&back) != BaudConstant(LineSettingsFor(settingsIndex).baud)) {
    return false;
  }
  port.appliedSettings = settingsIndex;
  return true;
}

StatusWord ReopenPort(SerialPort& port, TerminalSink& terminal, const QString& portFieldText,
                      int settingsIndex) {
  const bool opened = OpenPort(port, portFieldText, settingsIndex, true);
  const bool set = ApplyLineSettings(port, settingsIndex);
  StatusWord word = status::kNoSuccessLine;
  if (!opened) word |= status::kPortNotOpened;
  if (!set) word |= status::kSettingsNotSet;
  ReportStatus(terminal, word);
  if (!opened) {
    const QString device = port.device;
    switch (port.lastFailure) {
      case OpenFailure::Busy:
        terminal.AppendTerminal(
            QStringLiteral("Fehler: %1 wird von einem anderen Programm benutzt\r\n").arg(device));
        break;
      case OpenFailure::PermissionDenied:
        terminal.AppendTerminal(
            QStringLiteral("Hinweis: Keine Berechtigung für %1 – der Benutzer muss Mitglied der "
                           "Gruppe dialout sein (sudo usermod -aG dialout $USER, dann neu anmelden)\r\n")
                .arg(device));
        break;
      case OpenFailure::NoDevice:
        terminal.AppendTerminal(
            QStringLiteral("Fehler: COM-Nr „%1“ nennt keinen Port (eine Nummer n oder COMn für "
                           "/dev/ttyS<n-1>, einen Gerätenamen wie ttyUSB0 oder einen Pfad)\r\n")
                .arg(portFieldText));
        break;
      case OpenFailure::NotFound: {
        // A number names a COM port: say which device that is.
        QString name = device;
        if (device.startsWith(QStringLiteral("/dev/ttyS")) && !portFieldText.contains(QStringLiteral("ttyS"))) {
          name += QStringLiteral(" (COM%1)").arg(device.mid(9).toInt() + 1);
        }
        terminal.AppendTerminal(QStringLiteral("Fehler: %1 nicht gefunden\r\n").arg(name));
        break;
      }
      case OpenFailure::NotATerminal:
        terminal.AppendTerminal(QStringLiteral("Fehler: %1 ist keine serielle Schnittstelle\r\n").arg(device));
        break;
      default:
        terminal.AppendTerminal(QStringLiteral("Fehler: %1 kann nicht geöffnet werden (%2)\r\n")
                                    .arg(device, QString::fromLocal8Bit(std::strerror(port.lastErrno))));
        break;
    }
  }
  return word;
}

// ---------------------------------------------------------------------------------------------
// Writes

bool WriteBytes(SerialPort& port, const void* data, std::size_t count, std::size_t* writtenOut) {
  std::size_t written = 0;
  struct Report {
    std::size_t& from;
    std::size_t* to;
    ~Report() {
      if (to) *to = from;
    }
  } report{written, writtenOut};
  if (!port.isOpen || StopRequested(port)) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  Deadline limit;
  limit.Arm(100);
  while (written < count) {
    const ssize_t n = ::write(port.handle, p + written, count - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (IsVanished(errno)) MarkVanished(port);
      return false;
    }
    if (limit.Expired()) return false;
    pollfd fds[2] = {{port.handle, POLLOUT, 0}, {port.stop ? port.stop->fd() : -1, POLLIN, 0}};
    const int r = ::poll(fds, 2, limit.RemainingMs());
    if (r < 0 && errno != EINTR) return false;
    if (fds[1].revents & POLLIN) return false;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkVanished(port);
      return false;
    }
  }
  return true;
}

bool SendLine(SerialPort& port, const QString& text, TerminalSink* messages) {
  if (!port.isOpen) return false;
  QByteArray line = NarrowText(text);
  if (line.size() > kMaxLineBytes) {
    if (messages) {
      messages->AddTerminalLine(
          QStringLiteral("Fehler: Zeile zu lang (%1 Bytes, höchstens %2) – nicht gesendet")
              .arg(line.size())
              .arg(kMaxLineBytes));
    }
    return false;
  }
  line.append("\r\n");
  return WriteBytes(port, line.constData(), static_cast<std::size_t>(line.size()));
}

bool WriteHexLine(SerialPort& port, const std::uint8_t* bytes, int count) {
  if (count < 0 || count > 64) return false;
  char line[2 * 64 + 3];
  static constexpr char kHex[] = "0123456789ABCDEF";
  int n = 0;
  line[n++] = ':';
  for (int i = 0; i < count; ++i) {
    line[n++] = kHex[bytes[i] >> 4];
    line[n++] = kHex[bytes[i] & 0x0F];
  }
  line[n++] = '\r';
  line[n++] = '\n';
  return WriteBytes(port, line, static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------------------------------------
// Reads

std::size_t ReadSome(SerialPort& port, std::uint8_t* buffer, std::size_t max) {
  if (!port.isOpen || max == 0) return 0;
  for (;;) {
    const ssize_t n = ::read(port.handle, buffer, max);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return 0;
    // 0 on a terminal in raw mode with VMIN = 0 is "nothing there"; a hang-up shows in poll().
    if (n < 0 && IsVanished(errno)) MarkVanished(port);
    return 0;
  }
}

bool WaitReadable(SerialPort& port, const Deadline& deadline) {
  if (!port.isOpen) return false;
  pollfd fds[2] = {{port.handle, POLLIN, 0}, {port.stop ? port.stop->fd() : -1, POLLIN, 0}};
  for (;;) {
    if (fds[1].fd >= 0 && StopRequested(port)) return false;
    const int timeout = deadline.RemainingMs();
    const int r = ::poll(fds, 2, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (fds[1].revents & POLLIN) return false;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // Hung up: what the device sent before still counts; after that it is gone.
      int pending = 0;
      if (::ioctl(port.handle, FIONREAD, &pending) == 0 && pending > 0) return true;
      MarkVanished(port);
      return false;
    }
    if (fds[0].revents & POLLIN) return true;
  }
}

bool PortHungUp(SerialPort& port) {
  if (!port.isOpen) return false;
  pollfd p{port.handle, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
  int pending = 0;
  if (::ioctl(port.handle, FIONREAD, &pending) == 0 && pending > 0) return false;
  MarkVanished(port);
  return true;
}

bool TakeHangUp(SerialPort& port) { return port.hungUp.exchange(false); }

QString ConnectionLostLine(const QString& device) {
  return QStringLiteral("Fehler: Die Verbindung zu %1 ist unterbrochen").arg(device);
}

bool ReadAvailable(SerialPort& port, QByteArray& bytes) {
  bytes.clear();
  if (!port.isOpen) return false;
  bool got = false;
  Deadline& shared = SharedDeadline();
  std::uint8_t block[256];
  for (;;) {
    const std::size_t n = ReadSome(port, block, sizeof block);
    if (n > 0) {
      bytes.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
      got = true;
      shared.Arm(100);
      continue;
    }
    if (shared.Expired() || !WaitReadable(port, shared)) break;
  }
  return got;
}

const char* ErrorByteName(std::uint8_t byte) {
  switch (byte) {
    case 0x0E: return "ERR_NACK";
    case 0xFE: return "ERR_COLLISION";
    case 0xFD: return "ERR_TIMEOUT";
    case 0xFC: return "ERR_UNKNOWN";
    case 0xFB: return "ERR_WRONGLINEFORMAT";
    case 0xFA: return "ERR_WRONGCRC";
    case 0xF9: return "ERR_FLASHWRITE";
    case 0xF8: return "ERR_FRAMING";
    case 0xF7: return "ERR_TOMANYBYTES";
    default: return nullptr;
  }
}

bool IsErrorByte(std::uint8_t byte) { return byte == 0x0E || (byte >= 0xF0 && byte <= 0xFE); }

bool ReceiveAnswers(SerialPort& port, TerminalSink& terminal, ReceiveMode mode, int& lines,
                    int wanted, ReceiveEnd* end) {
  std::uint8_t block[256];
  if (mode == ReceiveMode::Drain) {
    while (port.isOpen && ReadSome(port, block, sizeof block) > 0) {
    }
    if (end) *end = ReceiveEnd::Answered;
    return true;
  }
  Deadline& shared = SharedDeadline();
  if (mode == ReceiveMode::CountReads) {
    // A fixed pre-wait of 10 ms, so that a short answer has arrived when the read pass starts.
    Deadline pre;
    pre.Arm(10);
    pollfd stop{port.stop ? port.stop->fd() : -1, POLLIN, 0};
    while (!pre.Expired()) {
      if (::poll(&stop, 1, pre.RemainingMs()) > 0) break;
    }
  }
  QByteArray text;
  int counted = 0;
  bool paused = false;
  bool failed = false;
  while (port.isOpen && counted < wanted && !shared.Expired() && !failed && !StopRequested(port)) {
    const std::size_t n = ReadSome(port, block, sizeof block);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = block[i];
      if ((b >= 0x20 && b != 0xFF) || b == '\r' || b == '\n') text.append(static_cast<char>(b));
      if (b == 0x13) {
        paused = true;
      } else if (b == 0x11) {
        paused = false;
        shared.Arm(1500);
      } else if (IsErrorByte(b)) {
        failed = true;
      } else if (b == 0x03 || b == '\n') {
        ++counted;
        shared.Arm(1500);
      }
      if (const char* name = ErrorByteName(b)) text.append(name);
    }
    if (mode == ReceiveMode::CountReads && !paused) ++counted;
    // Nothing new: sleep in poll() until bytes come or the deadline passes.
    if (n == 0 && counted < wanted && !failed) WaitReadable(port, shared);
  }
  if (!text.isEmpty()) {
    terminal.AppendTerminal(MonitorText(text));
    terminal.RepaintTerminal();
  }
  lines = counted;
  if (end) {
    *end = failed              ? ReceiveEnd::ErrorByte
           : counted >= wanted ? ReceiveEnd::Answered
           : !port.isOpen      ? ReceiveEnd::PortClosed
           : StopRequested(port) ? ReceiveEnd::Stopped
                                 : ReceiveEnd::DeadlinePassed;
  }
  return !failed;
}

StatusWord WaitFailure(ReceiveEnd end) {
  switch (end) {
    case ReceiveEnd::Answered: return 0;
    case ReceiveEnd::ErrorByte: return status::kNotAcknowledged;
    case ReceiveEnd::DeadlinePassed:
    case ReceiveEnd::PortClosed:
    case ReceiveEnd::Stopped: return status::kTimeout;
  }
  return status::kTimeout;
}

}  // namespace lxa
