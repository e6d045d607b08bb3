// The monitor's application as the tool sees it on the line.
//
// Without --files it answers command lines. A command line ends with CR or LF (CR LF counts once).
// A line holding '?', '=', '!' or '_' is a command and gets one answer line ending in LF:
//   NAME?        -> NAME=<value>       (value last set, or 0)
//   NAME=VALUE   -> NAME=VALUE         (stored)
//   anything with '!' or '_' -> OK
// Other lines are ignored, as the monitor ignores them. "LoadFWVRN?" and "LoadFW?" start the
// firmware loaders (monitor_loaders.h), which take the bytes that follow until they end.
// Faults: error=0xNN@N answers command N with that error byte and LF; xoff=MS@N sends XOFF before
// answering command N and XON with the answer MS milliseconds later.
//
// With --files text every byte is file content: each text line (up to and including its LF) is
// acknowledged by one LF. With --files binary every frame (a length byte L, then L - 1 data bytes)
// is acknowledged by one LF; a length byte 0 is answered with ERR_WRONGLINEFORMAT. No command is
// processed in either. The received content (without the length bytes) is the image. Faults, N
// counting lines or frames from 1: noack@N leaves piece N unanswered; error=0xNN@N answers it
// with that byte and LF; errbyte=0xNN@N with that byte alone.
#include <algorithm>
#include <map>
#include <string>

#include "monitor_loaders.h"
#include "sim.h"

namespace lxa::sim {
namespace {

// The received file content is kept up to this size; more is counted but not stored.
constexpr std::size_t kMaxFileImage = 16u << 20;
constexpr std::uint8_t kErrWrongLineFormat = 0xFB;

class MonitorMode final : public Mode {
 public:
  MonitorMode(Link& link, const ModeOptions& options)
      : link_(link), loader_(link), files_(options.files) {
    if (files_ != FileKind::None) {
      link_.Log(std::string("files: ") + (files_ == FileKind::Text ? "text" : "binary"));
    }
  }

  void OnBytes(const std::uint8_t* data, std::size_t count) override {
    switch (files_) {
      case FileKind::Text:
        for (std::size_t i = 0; i < count; ++i) TextFileByte(data[i]);
        return;
      case FileKind::Binary:
        for (std::size_t i = 0; i < count; ++i) BinaryFileByte(data[i]);
        return;
      case FileKind::None:
        break;
    }
    std::size_t i = 0;
    while (i < count) {
      if (loader_.Active()) {
        const std::size_t took = loader_.OnBytes(data + i, count - i);
        i += took;
        if (took > 0 || loader_.Active()) continue;
        // The loader ended (the host fell silent): the byte is a command byte again.
      }
      CommandByte(data[i++]);
    }
  }

  void OnTimer() override {
    if (loader_.Active() || loader_.TimerPending()) loader_.OnTimer();
    if (!delayed_.empty()) {
      Bytes answer(delayed_.size() + 1, 0x11);  // XON, then the held answer
      std::copy(delayed_.begin(), delayed_.end(), answer.begin() + 1);
      delayed_.clear();
      link_.Send(answer);
    }
  }

  Bytes Image() const override { return files_ == FileKind::None ? loader_.Image() : file_; }

 private:
  // ---- command lines ----

  void CommandByte(std::uint8_t b) {
    if (b == '\r' || b == '\n') {
      if (!line_.empty()) OnLine(line_);
      line_.clear();
    } else if (line_.size() < 4096) {
      line_.push_back(static_cast<char>(b));
    }
  }

  void OnLine(const std::string& line) {
    if (loader_.Start(line)) return;  // it has answered the command
    if (line.find_first_of("?=!_") == std::string::npos) return;
    ++commands_;
    link_.Log("command: " +
              EscapeBytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
    if (const Fault* f = link_.FaultAt(FaultKind::Error, commands_)) {
      const auto byte = static_cast<std::uint8_t>(f->value);
      link_.Log("fault: error byte for command " + std::to_string(commands_));
      link_.Send(Bytes{byte, '\n'});
      return;
    }
    const std::string answer = Answer(line) + "\n";
    if (const Fault* f = link_.FaultAt(FaultKind::Xoff, commands_)) {
      link_.Log("fault: XOFF for " + std::to_string(f->value) + " ms");
      link_.Send(Bytes{0x13});
      delayed_ = answer;
      link_.StartTimer(static_cast<int>(f->value));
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

  // ---- file pieces ----

  void Keep(std::uint8_t b) {
    if (file_.size() < kMaxFileImage) {
      file_.push_back(b);
    } else if (!full_) {
      full_ = true;
      link_.Log("files: image full, further content not kept");
    }
  }

  void TextFileByte(std::uint8_t b) {
    Keep(b);
    ++pieceBytes_;
    if (b != '\n') return;
    ++pieces_;
    link_.Log("file line " + std::to_string(pieces_) + ": " + std::to_string(pieceBytes_) +
              " bytes");
    pieceBytes_ = 0;
    Acknowledge();
  }

  void BinaryFileByte(std::uint8_t b) {
    if (!inFrame_) {
      if (b == 0) {
        ++pieces_;
        link_.Log("file frame " + std::to_string(pieces_) + ": length byte 0");
        link_.Send(Bytes{kErrWrongLineFormat});
        return;
      }
      inFrame_ = true;
      frameLeft_ = b - 1u;
      pieceBytes_ = 0;
    } else {
      Keep(b);
      ++pieceBytes_;
      --frameLeft_;
    }
    if (frameLeft_ > 0) return;
    inFrame_ = false;
    ++pieces_;
    link_.Log("file frame " + std::to_string(pieces_) + ": " + std::to_string(pieceBytes_) +
              " data bytes");
    Acknowledge();
  }

  void Acknowledge() {
    if (link_.FaultAt(FaultKind::NoAck, pieces_)) {
      link_.Log("fault: no acknowledgement for piece " + std::to_string(pieces_));
      return;
    }
    if (const Fault* f = link_.FaultAt(FaultKind::Error, pieces_)) {
      link_.Log("fault: error byte and LF for piece " + std::to_string(pieces_));
      link_.Send(Bytes{static_cast<std::uint8_t>(f->value), '\n'});
      return;
    }
    if (const Fault* f = link_.FaultAt(FaultKind::ErrByte, pieces_)) {
      link_.Log("fault: error byte alone for piece " + std::to_string(pieces_));
      link_.Send(Bytes{static_cast<std::uint8_t>(f->value)});
      return;
    }
    link_.Send(Bytes{'\n'});
  }

  Link& link_;
  FirmwareLoader loader_;
  FileKind files_;
  std::string line_;
  std::string delayed_;
  std::map<std::string, std::string> values_;
  long commands_ = 0;
  // File pieces.
  Bytes file_;
  bool full_ = false;
  long pieces_ = 0;
  std::size_t pieceBytes_ = 0;
  bool inFrame_ = false;
  unsigned frameLeft_ = 0;
};

}  // namespace

std::unique_ptr<Mode> MakeMonitorMode(Link& link, const ModeOptions& options) {
  return std::make_unique<MonitorMode>(link, options);
}

}  // namespace lxa::sim
