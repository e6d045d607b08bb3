#pragma once
// Network serial ports named in the port field: "rfc2217://HOST:PORT" (Telnet with Com Port
// Control, the server sets the line as the tool asks) and "socket://HOST:PORT" (raw TCP, the server
// fixes the line settings). HOST is a name, an IPv4 address or an IPv6 address in brackets.
#include <QString>
#include <optional>

namespace lxa {

struct NetworkAddress {
  enum class Kind { Rfc2217, RawTcp };
  Kind kind;
  QString host;  // without the brackets of an IPv6 address
  int port;
};

// True when the text starts with one of the two schemes (any case), or with anything else of the
// form of an address ("telnet://", "rfc2217:/"): it is then meant as a network port, well formed
// or not, and a malformed one is said as such (never as a device below /dev).
bool IsNetworkPortText(const QString& text);
// The address the text names; none when it is not a well-formed network port.
std::optional<NetworkAddress> ParseNetworkAddress(const QString& text);
// The text as the port shows it: the scheme in small letters, the rest as given.
QString NetworkPortName(const QString& text);

}  // namespace lxa
