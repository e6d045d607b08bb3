// --mode demo: a monitor whose application hands over to its boot loader, so that every
// procedure of the tool can be tried on one port: command lines, both firmware loaders of the
// application, the boot loader's download, and text and binary files.
//
// The application takes what comes in line by line; a line ends with LF (CRs before it are
// dropped):
//   - "LoadFWVRN?" and "LoadFW?" start the firmware loaders, as in --mode monitor;
//   - a command line (holding '?', '=', '!' or '_') gets its answer, as in --mode monitor;
//   - any other line, an empty one too, is a line of a text file and is acknowledged with LF.
// The first byte of a line decides two more things:
//   - '?' hands over to the boot loader (--mode isp), whose synchronisation character it is. The
//     boot loader serves until its G starts the program: then the application runs again and
//     says "Monitor-Firmware gestartet". Flash keeps what the boot loader wrote.
//   - A byte that is no text (not tab, LF, CR or 0x20-0x7F, the bytes of a text file) begins a
//     binary file: it is the length byte of the first frame. Frames follow one another, each
//     acknowledged with LF, until the line has been quiet for 500 ms after a frame. A binary file
//     of 127 bytes or more always begins so (its first length byte is 128 or more); a shorter one
//     whose length byte is text is taken for a text line.
// A line left unfinished is dropped when the next byte comes after a pause of more than 2 s, and
// the boot loader, left without G, gives way to the application after 5 s of silence: a host
// that gave up finds the application again.
//
// Faults act on each part as in its own mode (N counts that part's commands, records, pieces or
// boot-loader commands). The image is that of the last firmware download, by either way.
#include <chrono>
#include <utility>

#include "isp_mode.h"
#include "monitor_loaders.h"
#include "monitor_mode.h"
#include "sim.h"

namespace lxa::sim {
namespace {

constexpr auto kLinePause = std::chrono::seconds(2);
constexpr auto kFramePause = std::chrono::milliseconds(500);
constexpr auto kBootLoaderQuiet = std::chrono::seconds(5);
constexpr std::size_t kMaxLine = 4096;

// A byte that a text file may hold.
bool IsText(std::uint8_t b) {
  return b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b <= 0x7F);
}

class DemoMode final : public Mode {
 public:
  DemoMode(Link& link, const ModeOptions& options)
      : link_(link), loader_(link), commands_(link), files_(link), isp_(link, options) {}

  void OnBytes(const std::uint8_t* data, std::size_t count) override {
    if (count == 0) return;
    NoticePause();
    std::size_t i = 0;
    while (i < count) {
      switch (state_) {
        case State::BootLoader:
          isp_.OnBytes(data + i++, 1);
          if (isp_.ProgramStarted()) StartApplication();
          break;
        case State::BinaryFile:
          files_.FrameByte(data[i++]);
          break;
        case State::Application:
          if (loader_.Active()) {
            const std::size_t took = loader_.OnBytes(data + i, count - i);
            i += took;
            // The LF of the CR LF that ended a text loader's last line is no line of its own.
            skipLf_ = !loader_.Active() && took > 0 && data[i - 1] == '\r';
            if (took > 0 || loader_.Active()) break;
            // The loader ended (the host fell silent): the byte starts a line again.
          }
          if (std::exchange(skipLf_, false) && data[i] == '\n') {
            ++i;
            break;
          }
          ApplicationByte(data[i++]);
          break;
      }
    }
  }

  void OnTimer() override {
    if (loader_.Active() || loader_.TimerPending()) loader_.OnTimer();
    commands_.OnTimer();
  }

  Bytes Image() const override {
    switch (lastDownload_) {
      case Download::Loader:
        return loader_.Image();
      case Download::BootLoader:
        return isp_.Image();
      case Download::None:
        break;
    }
    return {};
  }

 private:
  enum class State { Application, BinaryFile, BootLoader };
  enum class Download { None, Loader, BootLoader };

  // What a pause before these bytes ends.
  void NoticePause() {
    const auto now = link_.Now();
    const auto pause = now - lastByte_;
    lastByte_ = now;
    if (state_ == State::BootLoader && pause > kBootLoaderQuiet) {
      link_.Log("demo: the boot loader was left without G, the application starts again");
      state_ = State::Application;
      line_.clear();
    }
    if (state_ == State::BinaryFile && !files_.InFrame() && pause > kFramePause) {
      link_.Log("demo: binary file ended");
      state_ = State::Application;
    }
    if (state_ == State::Application && !line_.empty() && pause > kLinePause) {
      link_.Log("demo: unfinished line dropped after a pause: " + EscapeBytes(line_));
      line_.clear();
    }
  }

  void ApplicationByte(std::uint8_t b) {
    if (line_.empty() && b == '?') {
      link_.Log("demo: '?' at the start of a line, the boot loader takes over");
      state_ = State::BootLoader;
      lastDownload_ = Download::BootLoader;
      isp_.Restart();
      isp_.OnBytes(&b, 1);
      return;
    }
    if (line_.empty() && !IsText(b)) {
      link_.Log("demo: binary file");
      state_ = State::BinaryFile;
      files_.FrameByte(b);
      return;
    }
    if (b != '\n') {
      ++lineBytes_;
      if (line_.size() < kMaxLine) line_.push_back(static_cast<char>(b));
      return;
    }
    std::string text = line_;
    const std::size_t bytes = lineBytes_ + 1;
    line_.clear();
    lineBytes_ = 0;
    while (!text.empty() && text.back() == '\r') text.pop_back();
    if (loader_.Start(text, /*lineEndTaken=*/true)) {
      if (loader_.Active()) lastDownload_ = Download::Loader;
      return;
    }
    if (commands_.OnLine(text)) return;
    files_.TextLine(bytes);
  }

  void StartApplication() {
    link_.Log("demo: the program the boot loader started is the application");
    state_ = State::Application;
    line_.clear();
    lineBytes_ = 0;
    link_.Send(std::string("Monitor-Firmware gestartet\r\n"));
  }

  Link& link_;
  FirmwareLoader loader_;
  MonitorCommands commands_;
  FileReceiver files_;
  IspMode isp_;
  State state_ = State::Application;
  Download lastDownload_ = Download::None;
  std::string line_;
  std::size_t lineBytes_ = 0;
  bool skipLf_ = false;
  Link::Clock::time_point lastByte_ = link_.Now();
};

}  // namespace

std::unique_ptr<Mode> MakeDemoMode(Link& link, const ModeOptions& options) {
  return std::make_unique<DemoMode>(link, options);
}

}  // namespace lxa::sim
