// The pieces of sim.h that the emulator's main program and every mode share.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "sim.h"

namespace lxa::sim {

std::optional<Fault> ParseFault(const std::string& text) {
  static const char* kNames[] = {"silence", "hangup", "error", "resend", "rc", "xoff", "garbage",
                                 "noack", "errbyte", "lateerror", "chatter"};
  Fault f;
  std::string rest = text;
  if (const auto at = rest.find('@'); at != std::string::npos) {
    char* end = nullptr;
    f.at = std::strtol(rest.c_str() + at + 1, &end, 0);
    if (*end != '\0' || f.at < 0) return std::nullopt;
    rest.resize(at);
  }
  if (const auto eq = rest.find('='); eq != std::string::npos) {
    char* end = nullptr;
    f.value = std::strtol(rest.c_str() + eq + 1, &end, 0);
    if (*end != '\0') return std::nullopt;
    rest.resize(eq);
  }
  f.name = rest;
  if (std::none_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return f.name == n; })) {
    return std::nullopt;
  }
  return f;
}

const Fault* Link::FaultAt(const std::string& name, long n) const {
  for (const Fault& f : Faults()) {
    if (f.name == name && f.at == n) return &f;
  }
  return nullptr;
}

const Fault* Link::FaultNamed(const std::string& name) const {
  for (const Fault& f : Faults()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::string EscapeBytes(const std::uint8_t* data, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = data[i];
    switch (b) {
      case '\r': s += "\\r"; break;
      case '\n': s += "\\n"; break;
      case '\t': s += "\\t"; break;
      case '\\': s += "\\\\"; break;
      default:
        if (b >= 0x20 && b <= 0x7E) {
          s += static_cast<char>(b);
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", b);
          s += hex;
        }
    }
  }
  return s;
}

}  // namespace lxa::sim
