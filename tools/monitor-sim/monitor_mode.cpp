// --mode monitor: the monitor's application (monitor_mode.h).
//
// Without --files it answers command lines. A command line ends with CR or LF (CR LF counts once).
// Lines that are no command are ignored, as the monitor ignores them. "LoadFWVRN?" and "LoadFW?"
// start the firmware loaders (monitor_loaders.h), which take the bytes that follow until they end.
// With --files text or --files binary every byte is file content, and no command is processed.
// The image is what the loaders received, or with --files the file content.
#include "monitor_mode.h"

#include <algorithm>

#include "monitor_loaders.h"

namespace lxa::sim {
namespace {

// The received file content is kept up to this size; more is counted but not stored.
constexpr std::size_t kMaxFileImage = 16u << 20;
constexpr std::size_t kMaxCommandLine = 4096;
constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;
constexpr std::uint8_t kErrWrongLineFormat = 0xFB;

class MonitorMode final : public Mode {
 public:
  MonitorMode(Link& link, const ModeOptions& options)
      : loader_(link), commands_(link), files_(link), fileKind_(options.files) {
    if (fileKind_ != FileKind::None) {
      link.Log(std::string("files: ") + (fileKind_ == FileKind::Text ? "text" : "binary"));
    }
  }

  void OnBytes(const std::uint8_t* data, std::size_t count) override {
    switch (fileKind_) {
      case FileKind::Text:
        for (std::size_t i = 0; i < count; ++i) files_.TextByte(data[i]);
        return;
      case FileKind::Binary:
        for (std::size_t i = 0; i < count; ++i) files_.FrameByte(data[i]);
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
    commands_.OnTimer();
  }

  Bytes Image() const override {
    return fileKind_ == FileKind::None ? loader_.Image() : files_.Image();
  }

 private:
  void CommandByte(std::uint8_t b) {
    if (b == '\r' || b == '\n') {
      if (!line_.empty() && !loader_.Start(line_)) commands_.OnLine(line_);
      line_.clear();
    } else if (line_.size() < kMaxCommandLine) {
      line_.push_back(static_cast<char>(b));
    }
  }

  FirmwareLoader loader_;
  MonitorCommands commands_;
  FileReceiver files_;
  const FileKind fileKind_;
  std::string line_;
};

}  // namespace

// ---- command lines ----

bool MonitorCommands::OnLine(const std::string& line) {
  if (line.find_first_of("?=!_") == std::string::npos) return false;
  ++commands_;
  link_.Log("command: " + EscapeBytes(line));
  if (const Fault* f = link_.FaultAt(FaultKind::Error, commands_)) {
    link_.Log("fault: error byte for command " + std::to_string(commands_));
    link_.Send(Bytes{static_cast<std::uint8_t>(f->value), '\n'});
    return true;
  }
  const std::string answer = Answer(line) + "\n";
  if (const Fault* f = link_.FaultAt(FaultKind::Xoff, commands_)) {
    link_.Log("fault: XOFF for " + std::to_string(f->value) + " ms");
    link_.Send(Bytes{kXoff});
    delayed_ = answer;
    link_.StartTimer(static_cast<int>(f->value));
    return true;
  }
  link_.Send(answer);
  return true;
}

void MonitorCommands::OnTimer() {
  if (delayed_.empty()) return;
  Bytes answer(delayed_.size() + 1, kXon);  // XON, then the held answer
  std::copy(delayed_.begin(), delayed_.end(), answer.begin() + 1);
  delayed_.clear();
  link_.Send(answer);
}

std::string MonitorCommands::Answer(const std::string& line) {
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

void FileReceiver::Keep(std::uint8_t b) {
  if (file_.size() < kMaxFileImage) {
    file_.push_back(b);
  } else if (!full_) {
    full_ = true;
    link_.Log("files: image full, further content not kept");
  }
}

void FileReceiver::TextByte(std::uint8_t b) {
  Keep(b);
  ++pieceBytes_;
  if (b != '\n') return;
  TextLine(pieceBytes_);
  pieceBytes_ = 0;
}

void FileReceiver::TextLine(std::size_t bytes) {
  ++pieces_;
  link_.Log("file line " + std::to_string(pieces_) + ": " + std::to_string(bytes) + " bytes");
  Acknowledge();
}

void FileReceiver::FrameByte(std::uint8_t b) {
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
  pieceBytes_ = 0;
  Acknowledge();
}

void FileReceiver::Acknowledge() {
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

std::unique_ptr<Mode> MakeMonitorMode(Link& link, const ModeOptions& options) {
  return std::make_unique<MonitorMode>(link, options);
}

}  // namespace lxa::sim
