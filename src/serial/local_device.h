#pragma once
// The local device: a real serial port (/dev/ttyUSB0, /dev/ttyS0) or a pseudo-terminal, through
// termios. Opened for exclusive use (TIOCEXCL and flock), raw, DTR and RTS taken down at once, the
// adapter asked for its low-latency mode (and given its own back at the close). Reads never block;
// writes are bounded; waits block in poll() beside the stop signal.
#include "serial/byte_device.h"

namespace lxa {

class LocalDevice final : public ByteDevice {
 public:
  // stop: the port's stop signal, looked at on every wait (it may change between calls).
  LocalDevice(const StopSignal* const& stop, DeviceReport& report) : stop_(stop), report_(report) {}
  ~LocalDevice() override { Close(); }
  LocalDevice(const LocalDevice&) = delete;
  LocalDevice& operator=(const LocalDevice&) = delete;

  PortResult Open(const QString& name, const LineSettings& settings,
                  PortResult& settingsResult) override;
  bool StillUp() override;
  PortResult Apply(const LineSettings& settings) override;
  PortResult Read(std::uint8_t* buffer, std::size_t max, std::size_t& got) override;
  PortResult Write(const std::uint8_t* data, std::size_t count, std::size_t& written,
                   bool stoppable) override;
  PortResult WaitReadable(const Deadline& deadline) override;
  bool HungUp() override;
  void Close() override;
  int Handle() const override { return fd_; }

 private:
  const StopSignal* const& stop_;
  DeviceReport& report_;
  int fd_ = -1;
  bool lowLatencySet_ = false;  // this device set the adapter's ASYNC_LOW_LATENCY
};

}  // namespace lxa
