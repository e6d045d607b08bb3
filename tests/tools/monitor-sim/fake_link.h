#pragma once
// A sim::Link in memory (what a mode sends, its log lines, its timer, its clock and the faults it
// is given), and the byte shapes the tests feed the modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "sim.h"

namespace lxa::test {

class FakeLink : public sim::Link {
 public:
  void Send(const sim::Bytes& bytes) override {
    sent.append(bytes.begin(), bytes.end());
    ++answers;
  }
  void Log(const std::string& line) override { log.push_back(line); }
  void StartTimer(int ms) override { timerMs = ms; }
  const std::vector<sim::Fault>& Faults() const override { return faults; }
  // The real clock, moved on by Pause.
  Clock::time_point Now() const override { return Clock::now() + paused; }
  void Pause(int ms) { paused += std::chrono::milliseconds(ms); }

  // Feeds text to the mode and returns what it sent in reply.
  std::string Say(sim::Mode& mode, const std::string& text) {
    sent.clear();
    mode.OnBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return sent;
  }
  // Runs the pending timer, if any; returns what the mode sent then.
  std::string FireTimer(sim::Mode& mode) {
    sent.clear();
    if (timerMs >= 0) {
      timerMs = -1;
      mode.OnTimer();
    }
    return sent;
  }
  bool Logged(const std::string& part) const {
    for (const auto& l : log) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::string sent;
  std::vector<std::string> log;
  std::vector<sim::Fault> faults;
  int timerMs = -1;
  int answers = 0;
  Clock::duration paused{};
};

// A fault as --fault spells it.
inline sim::Fault MakeFault(const std::string& text) {
  std::string error;
  const auto fault = sim::ParseFault(text, error);
  if (!fault) ADD_FAILURE() << error;
  return fault.value_or(sim::Fault{});
}

// Record bytes from hex digits without the checksum, checksum appended.
inline std::string Record(const char* hex) {
  std::string bytes;
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
  }
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<std::uint8_t>(c);
  return bytes + static_cast<char>(0x100 - (sum & 0xFF));
}

// The same record as a HEX text line with CR LF.
inline std::string HexLine(const char* hex) {
  std::string line = ":";
  for (char c : Record(hex)) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<std::uint8_t>(c));
    line += digits;
  }
  return line + "\r\n";
}

// UU lines and checksum lines for data, 45 bytes a line, a checksum after every 20 lines.
inline std::string UuLines(const sim::Bytes& data) {
  std::string out;
  unsigned sum = 0;
  int lines = 0;
  for (std::size_t at = 0; at < data.size(); at += 45) {
    const std::size_t n = std::min<std::size_t>(45, data.size() - at);
    out += static_cast<char>(0x20 + n);
    for (std::size_t i = 0; i < n; i += 3) {
      unsigned v = 0;
      for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (i + k < n ? data[at + i + k] : 0);
      for (int s = 18; s >= 0; s -= 6) {
        const unsigned c = v >> s & 0x3F;
        out += static_cast<char>(c == 0 ? 0x60 : c + 0x20);
      }
    }
    for (std::size_t i = 0; i < n; ++i) sum += data[at + i];
    out += "\r\n";
    if (++lines == 20 || at + n == data.size()) {
      out += std::to_string(sum) + "\r\n";
      sum = 0;
      lines = 0;
    }
  }
  return out;
}

}  // namespace lxa::test
