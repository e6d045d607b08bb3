/*
 * Implements the port over a byte device chosen at each open. The stop signal is an eventfd that
 * every wait polls beside the device's descriptor. Open picks or keeps a local or network device
 * and records the settings it took. Reads, writes and waits pass to the device through Took, which
 * closes the port and sets the hang-up flag when the device reports Vanished. DeviceReport is
 * shared with the device, which fills in the failure, error, server text and notices; Open resets
 * the first three before each attempt, and TakeNotices empties the notices.
 */
#include "serial/serial_port.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "serial/deadline.h"
#include "serial/local_device.h"
#include "serial/network_address.h"
#include "serial/network_device.h"

namespace lxa {

// ---------------------------------------------------------------------------------------------
// Stop signal

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

StopSignal::~StopSignal() {
  if (fd_ >= 0) ::close(fd_);
}

// Adds 1 to the eventfd's counter, which stays readable until Clear, so a raise that comes before
// a wait still ends that wait at once.
void StopSignal::Raise() {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

// Reading the counter sets it back to zero; with EFD_NONBLOCK a read of a zero counter fails with
// EAGAIN instead of blocking.
void StopSignal::Clear() {
  std::uint64_t value = 0;
  [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof value);
}

// A poll with a zero timeout: readable means the counter is nonzero.
bool StopSignal::IsRaised() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// ---------------------------------------------------------------------------------------------
// Line settings

LineSettings LineSettingsFor(int settingsIndex) {
  // Entry 0 and "no entry" both mean what the box shows at first: 115200,8,E,1.
  const bool listed =
      settingsIndex >= 1 && settingsIndex < static_cast<int>(kLineSettingsEntries.size());
  // Example: index 2 gives 115200,8,N,1, while index 3 or -1 gives entry 0, 115200,8,E,1.
  return kLineSettingsEntries[listed ? settingsIndex : 0].settings;
}

PortResult PollWithStop(int fd, short events, const Deadline& deadline, const StopSignal* stop,
                        short& revents, int& error) {
  // Without a stop signal the second entry's descriptor is -1, which poll ignores, so only the
  // device counts.
  pollfd fds[2] = {{fd, events, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
  for (;;) {
    const int r = ::poll(fds, 2, deadline.RemainingMs());
    // After EINTR the poll is repeated with the time that is left, so a signal does not stretch
    // the wait past the deadline.
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return PortResult::TimedOut;
    if (r < 0) {
      error = errno;
      return PortResult::Failed;
    }
    // The stop is checked first: when the device and the stop are both ready, the result is
    // Stopped.
    if (fds[1].revents & POLLIN) return PortResult::Stopped;
    // revents may hold POLLHUP or POLLERR instead of the events asked for; the caller judges them.
    revents = fds[0].revents;
    return PortResult::Ok;
  }
}

// ---------------------------------------------------------------------------------------------
// Open and close

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { Close(); }

// device_ is kept so that the next Open can reuse it; only the open flag and the applied settings
// go.
void SerialPort::Close() {
  if (device_) device_->Close();
  isOpen_ = false;
  appliedSettings_.reset();
}

// The hang-up flag is raised only for a port that was open, so a second Vanished on a closed port
// does not raise it again.
void SerialPort::MarkVanished() {
  if (isOpen_) {
    Close();
    hungUp_ = true;
  }
}

PortResult SerialPort::Took(PortResult result) {
  if (result == PortResult::Vanished) MarkVanished();
  return result;
}

std::vector<PortNotice> SerialPort::TakeNotices() {
  std::vector<PortNotice> notices;
  notices.swap(report_.notices);
  return notices;
}

PortResult SerialPort::Open(const QString& device, const LineSettings& lineSettings) {
  const bool network = IsNetworkPortText(device);
  const QString name = network ? NetworkPortName(device) : device;
  // A device whose line hung up meanwhile (adapter pulled and plugged in again, emulator
  // restarted, connection dropped) is dead, though: it is closed and opened afresh.
  if (isOpen_ && name == name_ && device_->StillUp()) {
    // The port stays open; ApplySettings skips the settings when a device that keeps them already
    // took these.
    if (appliedSettings_ != lineSettings) ApplySettings(lineSettings);
    return PortResult::Ok;
  }
  Close();
  name_ = name;
  // The report is reset so that LastFailure, LastErrno and ServerText describe only this attempt;
  // the notices are left for TakeNotices.
  report_.failure = OpenFailure::None;
  report_.error = 0;
  report_.serverText.clear();
  if (name.isEmpty()) {
    report_.failure = OpenFailure::NoDevice;
    return PortResult::Failed;
  }
  const Kind kind = network ? Kind::Network : Kind::Local;
  // A network device stays for the next open: it says some things once for each server.
  if (!device_ || kind != kind_) {
    if (network)
      device_ = std::make_unique<NetworkDevice>(stop_, report_);
    else
      device_ = std::make_unique<LocalDevice>(stop_, report_);
    kind_ = kind;
  }
  // Failed until the device says otherwise, so a device that opens without taking the settings
  // leaves appliedSettings_ empty while the port still opens.
  PortResult settings = PortResult::Failed;
  const PortResult opened = device_->Open(name, lineSettings, settings);
  // On a failed open isOpen_ stays false and report_ holds the reason.
  if (opened != PortResult::Ok) return opened;
  if (settings == PortResult::Ok) appliedSettings_ = lineSettings;
  isOpen_ = true;
  return PortResult::Ok;
}

PortResult SerialPort::ApplySettings(const LineSettings& settings) {
  if (!isOpen_) return PortResult::NotOpen;
  // A server keeps what it took; asking again costs a round trip for nothing.
  if (device_->KeepsSettings() && appliedSettings_ == settings) return PortResult::Ok;
  // Cleared first, so a failed or vanished Apply leaves no settings behind that the device may not
  // hold.
  appliedSettings_.reset();
  const PortResult result = Took(device_->Apply(settings));
  if (result == PortResult::Ok) appliedSettings_ = settings;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Reads, writes and waits

bool SerialPort::StopRequested() const { return stop_ && stop_->IsRaised(); }

PortResult SerialPort::Read(std::uint8_t* buffer, std::size_t max, std::size_t& got) {
  got = 0;
  if (!isOpen_) return PortResult::NotOpen;
  if (max == 0) return PortResult::Ok;
  const PortResult result = device_->Read(buffer, max, got);
  // Counted before Took, so bytes read in the call that found the device gone still count.
  bytesRead_.fetch_add(static_cast<std::int64_t>(got), std::memory_order_relaxed);
  return Took(result);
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
  // A stop refuses a stoppable write before anything goes out; WriteAfterStop skips this check and
  // passes stoppable as false to the device.
  if (stoppable && StopRequested()) return PortResult::Stopped;
  const PortResult result =
      device_->Write(static_cast<const std::uint8_t*>(data), count, written, stoppable);
  bytesWritten_.fetch_add(static_cast<std::int64_t>(written), std::memory_order_relaxed);
  return Took(result);
}

PortResult SerialPort::WaitReadable(const Deadline& deadline) {
  if (!isOpen_) return PortResult::NotOpen;
  return Took(device_->WaitReadable(deadline));
}

PortResult SerialPort::Pause(const Deadline& deadline) {
  pollfd stop{stop_ ? stop_->fd() : -1, POLLIN, 0};
  // Without a stop signal the poll on -1 only sleeps; the loop repeats because poll can return
  // early, as on EINTR, before the deadline.
  while (!deadline.Expired()) {
    if (::poll(&stop, 1, deadline.RemainingMs()) > 0) return PortResult::Stopped;
  }
  return PortResult::Ok;
}

void SerialPort::DropPendingInput() {
  if (!isOpen_) return;
  device_->PurgeRemoteInput();
  constexpr std::size_t kMostDropped = 1 << 20;
  std::uint8_t block[4096];
  std::size_t n = 0;
  // Reads 4 KB blocks until a read finds nothing or fails, or 1 MB (256 blocks) is gone; each Read
  // adds to BytesRead and can close a vanished port.
  for (std::size_t dropped = 0; dropped < kMostDropped; dropped += n) {
    if (Read(block, sizeof block, n) != PortResult::Ok || n == 0) break;
  }
}

bool SerialPort::CheckHangUp() {
  if (!isOpen_ || !device_->HungUp()) return false;
  MarkVanished();
  return true;
}

// exchange clears the flag as it reads it, so each hang-up is reported once even when two callers
// ask.
bool SerialPort::TakeHangUp() { return hungUp_.exchange(false); }

// ---------------------------------------------------------------------------------------------

bool ApplyLineSettings(SerialPort& port, const LineSettings& settings) {
  return port.ApplySettings(settings) == PortResult::Ok;
}

void ClosePort(SerialPort& port) { port.Close(); }

bool WriteBytes(SerialPort& port, const void* data, std::size_t count, std::size_t* written) {
  std::size_t done = 0;
  const PortResult result = port.Write(data, count, done);
  // written is filled in even when the write fails or times out, with what went out.
  if (written) *written = done;
  return result == PortResult::Ok;
}

}  // namespace lxa
