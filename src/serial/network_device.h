#pragma once
// The network device: a TCP connection to a serial device server or ser2net, raw (socket://) or
// with Telnet and the Com Port option (rfc2217://). The socket stands where the local device's
// descriptor would, every wait still blocks in poll() beside the stop signal, and a connection the
// server drops is a hang-up like an adapter pulled out. The host's name is looked up on a thread of
// its own within the connection's limit, which a stop ends at once.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "serial/byte_device.h"

namespace lxa {

class TelnetCodec;
struct PortNotice;

class NetworkDevice final : public ByteDevice {
 public:
  NetworkDevice(const StopSignal* const& stop, DeviceReport& report);
  ~NetworkDevice() override;
  NetworkDevice(const NetworkDevice&) = delete;
  NetworkDevice& operator=(const NetworkDevice&) = delete;

  PortResult Open(const QString& name, const LineSettings& settings,
                  PortResult& settingsResult) override;
  bool StillUp() override;
  PortResult Apply(const LineSettings& settings) override;
  bool KeepsSettings() const override { return true; }
  bool SettingsFixedByServer() const override { return !codec_ && fd_ >= 0; }
  PortResult Read(std::uint8_t* buffer, std::size_t max, std::size_t& got) override;
  PortResult Write(const std::uint8_t* data, std::size_t count, std::size_t& written,
                   bool stoppable) override;
  PortResult WaitReadable(const Deadline& deadline) override;
  bool HungUp() override;
  void PurgeRemoteInput() override;
  void Close() override;
  int Handle() const override { return fd_; }

 private:
  // Takes what the socket holds without waiting, through the codec into the inbox; notes a
  // connection the server closed.
  void Pump();
  // Sends bytes as they stand, within kWriteLimitMs; sent gets how many went out.
  PortResult SendRaw(const std::uint8_t* bytes, std::size_t count, std::size_t& sent,
                     bool stoppable = true);
  void AddNotice(const PortNotice& notice);

  const StopSignal* const& stop_;
  DeviceReport& report_;
  int fd_ = -1;
  QString name_;                        // the server of the last open
  std::unique_ptr<TelnetCodec> codec_;  // over RFC 2217 only
  std::vector<std::uint8_t> inbox_;     // data received and not yet read, from inboxAt_ on
  std::size_t inboxAt_ = 0;
  bool peerClosed_ = false;  // the server closed the connection; the inbox may still hold data
  bool owedIac_ = false;     // the second half of an escaped 0xFF is still to be sent
  bool modemLinesSaid_ = false;
  // The Com Port requests sent on this connection, per command: the answer to the n-th is the
  // server's n-th answer to that command.
  std::array<std::uint32_t, 13> requests_{};
};

}  // namespace lxa
