// The monitor's application as the tool sees it on the line: it answers command lines.
//
// A command line ends with CR or LF (CR LF counts once). A line holding '?', '=', '!' or '_' is a
// command and gets one answer line ending in LF:
//   NAME?        -> NAME=<value>       (value last set, or 0)
//   NAME=VALUE   -> NAME=VALUE         (stored)
//   anything with '!' or '_' -> OK
// Other lines are ignored, as the monitor ignores them.
// Faults: error=0xNN@N answers command N with that error byte and LF; xoff=MS@N sends XOFF before
// answering command N and XON with the answer MS milliseconds later.
#include <algorithm>
#include <map>
#include <string>

#include "sim.h"

namespace lxa::sim {
namespace {

class MonitorMode final : public Mode {
 public:
  MonitorMode(Link& link, const std::vector<std::string>& options) : link_(link) { (void)options; }

  void OnBytes(const std::uint8_t* data, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = data[i];
      if (b == '\r' || b == '\n') {
        if (!line_.empty()) OnLine(line_);
        line_.clear();
      } else if (line_.size() < 4096) {
        line_.push_back(static_cast<char>(b));
      }
    }
  }

  void OnTimer() override {
    if (!delayed_.empty()) {
      Bytes answer(delayed_.size() + 1, 0x11);  // XON, then the held answer
      std::copy(delayed_.begin(), delayed_.end(), answer.begin() + 1);
      delayed_.clear();
      link_.Send(answer);
    }
  }

 private:
  void OnLine(const std::string& line) {
    if (line.find_first_of("?=!_") == std::string::npos) return;
    ++commands_;
    link_.Log("command: " + EscapeBytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    if (const Fault* f = link_.FaultAt("error", commands_)) {
      const auto byte = static_cast<std::uint8_t>(f->value.value_or(0xFC));
      link_.Log("fault: error byte for command " + std::to_string(commands_));
      link_.Send(Bytes{byte, '\n'});
      return;
    }
    const std::string answer = Answer(line) + "\n";
    if (const Fault* f = link_.FaultAt("xoff", commands_)) {
      link_.Log("fault: XOFF for " + std::to_string(f->value.value_or(500)) + " ms");
      link_.Send(Bytes{0x13});
      delayed_ = answer;
      link_.StartTimer(static_cast<int>(f->value.value_or(500)));
      return;
    }
    link_.Send(answer);
  }

  std::string Answer(const std::string& line) {
    if (const auto q = line.find('?'); q != std::string::npos) {
      const std::string name = line.substr(0, q);
      const auto it = values_.find(name);
      return name + "=" + (it == values_.end() ? std::string("0") : it->second);
    }
    if (const auto eq = line.find('='); eq != std::string::npos) {
      values_[line.substr(0, eq)] = line.substr(eq + 1);
      return line;
    }
    return "OK";
  }

  Link& link_;
  std::string line_;
  std::string delayed_;
  std::map<std::string, std::string> values_;
  long commands_ = 0;
};

}  // namespace

std::unique_ptr<Mode> MakeMonitorMode(Link& link, const std::vector<std::string>& options) {
  return std::make_unique<MonitorMode>(link, options);
}

}  // namespace lxa::sim
