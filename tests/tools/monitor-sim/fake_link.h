#pragma once
// A sim::Link in memory: what a mode sends, its log lines, its timer, and the faults it is given.
#include <gtest/gtest.h>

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
};

// A fault as --fault spells it.
inline sim::Fault MakeFault(const std::string& text) {
  std::string error;
  const auto fault = sim::ParseFault(text, error);
  if (!fault) ADD_FAILURE() << error;
  return fault.value_or(sim::Fault{});
}

}  // namespace lxa::test
