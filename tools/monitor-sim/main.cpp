// lxa-monitor-sim: the monitor at the other end of a pseudo-terminal.
//
//   lxa-monitor-sim --link PATH [--mode monitor|isp|demo] [--baud N] [--latency MS]
//                   [--image-out FILE] [--log FILE] [--capture FILE] [--files text|binary]
//                   [--stream FILE] [--fault WHAT]...
//
// Creates a pseudo-terminal, links PATH to it, prints the device path as its first output line and
// serves until SIGTERM or SIGINT; then writes --image-out and removes the link. --stream FILE sends
// the file's bytes (paced by --baud) once the host has set its line, as a talkative monitor would.
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lxa_version.h"
#include "sim.h"

namespace lxa::sim {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string link;
  ModeKind mode = ModeKind::Monitor;
  long baud = 0;
  long latencyMs = 0;  // held back before every answer: an adapter's timer, a network's round trip
  std::string imageOut;
  std::string log;
  std::string capture;
  ModeOptions modeOptions;
  std::string stream;  // a file the monitor sends once the host has set its line
  std::vector<Fault> faults;
};

constexpr const char* kUsage =
    R"(usage: lxa-monitor-sim --link PATH [--mode monitor|isp|demo] [--baud N]
         [--latency MS] [--log FILE] [--capture FILE] [--image-out FILE]
         [--files text|binary] [--stream FILE] [--fault WHAT]...
       lxa-monitor-sim -h|--help | -V|--version

The LXA monitor on a pseudo-terminal, for trying and testing the service tool
without hardware: links PATH to it, prints its path, ends on SIGTERM/SIGINT.
Exit status 2 for a mistake on the command line, 1 for a file it cannot use.

  --link PATH          the link to make (required): the tool's port field
  --mode monitor       the monitor's application: command lines, "LoadFWVRN?"
                       and "LoadFW?" firmware downloads (the default)
  --mode isp           the LPC2000 serial boot loader of the monitor's CPU
  --mode demo          the application, handing over to its boot loader at '?';
                       it also takes text and binary files (make run uses it)
  --files text|binary  with --mode monitor: file pieces instead of command lines
  --baud N             pace the line like a real one at N baud
  --latency MS         hold every answer back MS ms (an adapter, a network)
  --log FILE           one line per event: line settings, bytes, protocol steps
  --capture FILE       append every byte received from the host
  --image-out FILE     write the firmware received or flashed, at the end
  --stream FILE        send the file once the host has set its line
  --fault WHAT         a fault: silence@N hangup@N garbage@N split error=0xNN@N
                       errbyte=0xNN@N noack@N xoff=MS@N resend@N rc=CODE@N
                       lateerror=0xNN@MS comparefail@N chatter gosilent twice@N
  --help, --version    this text, the version
)";

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "lxa-monitor-sim: " << why << "\n" << kUsage;
  std::exit(2);
}

// A failure that is not the command line's: said with its reason, without the usage.
[[noreturn]] void Fail(const std::string& what) {
  std::cerr << "lxa-monitor-sim: " << what << ": " << std::strerror(errno) << "\n";
  std::exit(1);
}

// A whole decimal number from 1 to 4,000,000.
long ParseBaud(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const long baud = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end != '\0' ||
      errno != 0 || baud < 1 || baud > 4000000) {
    Usage("--baud needs a rate from 1 to 4000000, not '" + text + "'");
  }
  return baud;
}

Options ParseOptions(int argc, char** argv) {
  enum : int {
    kHelp = 1000,
    kVersion,
    kLink,
    kMode,
    kBaud,
    kImageOut,
    kLog,
    kCapture,
    kFiles,
    kStream,
    kFault,
    kLatency
  };
  static const option kLongOptions[] = {
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {"link", required_argument, nullptr, kLink},
      {"mode", required_argument, nullptr, kMode},
      {"baud", required_argument, nullptr, kBaud},
      {"image-out", required_argument, nullptr, kImageOut},
      {"log", required_argument, nullptr, kLog},
      {"capture", required_argument, nullptr, kCapture},
      {"files", required_argument, nullptr, kFiles},
      {"stream", required_argument, nullptr, kStream},
      {"fault", required_argument, nullptr, kFault},
      {"latency", required_argument, nullptr, kLatency},
      {nullptr, 0, nullptr, 0},
  };
  Options o;
  std::optional<FileKind> files;
  opterr = 0;  // the mistakes are reported below, with the usage
  optind = 1;
  for (;;) {
    const int previous = optind;
    const int c = getopt_long(argc, argv, ":hV", kLongOptions, nullptr);
    if (c == -1) break;
    const std::string value = optarg ? optarg : "";
    switch (c) {
      case kHelp:
      case 'h':
        std::cout << kUsage;
        std::exit(0);
      case kVersion:
      case 'V':
        std::cout << "lxa-monitor-sim " << LXA_VERSION << "\n";
        std::exit(0);
      case kLink:
        o.link = value;
        break;
      case kMode: {
        const auto mode = ParseModeKind(value);
        if (!mode) Usage("unknown mode: " + value);
        o.mode = *mode;
        break;
      }
      case kBaud:
        o.baud = ParseBaud(value);
        break;
      case kLatency: {
        char* end = nullptr;
        errno = 0;
        const long ms = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || *end != '\0' ||
            errno != 0 || ms > 10000) {
          Usage("--latency needs milliseconds from 0 to 10000, not '" + value + "'");
        }
        o.latencyMs = ms;
        break;
      }
      case kImageOut:
        o.imageOut = value;
        break;
      case kLog:
        o.log = value;
        break;
      case kCapture:
        o.capture = value;
        break;
      case kFiles:
        if (value == "text") {
          files = FileKind::Text;
        } else if (value == "binary") {
          files = FileKind::Binary;
        } else {
          Usage("--files takes text or binary, not '" + value + "'");
        }
        break;
      case kStream:
        o.stream = value;
        break;
      case kFault: {
        std::string error;
        const auto fault = ParseFault(value, error);
        if (!fault) Usage(error);
        o.faults.push_back(*fault);
        break;
      }
      case ':':
        Usage(std::string(argv[optind - 1]) + " needs a value");
      default:
        Usage("unknown option: " + std::string(argv[std::min(previous, argc - 1)]));
    }
  }
  if (optind < argc) Usage("unexpected argument: " + std::string(argv[optind]));
  if (o.link.empty()) Usage("--link is required");
  if (files) {
    if (o.mode != ModeKind::Monitor) Usage("--files is for --mode monitor only");
    o.modeOptions.files = *files;
  }
  for (const Fault& f : o.faults) {
    if (!FaultFitsMode(f.kind, o.mode)) {
      Usage(std::string("fault ") + FaultName(f.kind) + " does nothing in --mode " +
            ModeName(o.mode));
    }
  }
  return o;
}

std::string DescribeLine(const termios& t) {
  static const std::pair<speed_t, long> kSpeeds[] = {
      {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
      {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  long baud = 0;
  const speed_t s = cfgetospeed(&t);
  for (auto [constant, value] : kSpeeds) {
    if (constant == s) baud = value;
  }
  int bits = 5;
  switch (t.c_cflag & CSIZE) {
    case CS6:
      bits = 6;
      break;
    case CS7:
      bits = 7;
      break;
    case CS8:
      bits = 8;
      break;
    default:
      break;
  }
  const char parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
  return std::to_string(baud) + " " + std::to_string(bits) + parity +
         ((t.c_cflag & CSTOPB) ? "2" : "1");
}

class Emulator final : public Link {
 public:
  explicit Emulator(Options options) : o_(std::move(options)) {}

  int Run();

  void Send(const Bytes& bytes) override {
    // Once a hang-up is due, the line takes nothing more.
    if (silent_ || master_ < 0 || hangupPending_) return;
    ++answers_;
    Log("tx: " + EscapeBytes(bytes.data(), bytes.size()));
    if (FaultOf(FaultKind::Split) && bytes.size() > 1) {
      // The answer's second half comes a moment later: the host reads it in two.
      const auto half = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
      Queue(Bytes(bytes.begin(), half));
      Queue(Bytes(half, bytes.end()), 30);
    } else {
      Queue(bytes);
    }
    if (FaultAt(FaultKind::Garbage, answers_)) {
      std::mt19937 random(static_cast<unsigned>(answers_));
      Bytes junk(64);
      for (auto& b : junk) b = static_cast<std::uint8_t>(random());
      junk[0] = 0x00;
      junk[1] = 0x80;
      junk[2] = 0xFF;
      Log("fault: garbage after answer " + std::to_string(answers_));
      Queue(junk);
    }
    if (FaultAt(FaultKind::Silence, answers_)) {
      Log("fault: silent after answer " + std::to_string(answers_));
      silent_ = true;
    }
    if (FaultAt(FaultKind::HangUp, answers_)) {
      hangupPending_ = true;
      hangupQuietFrom_ = Clock::now() + std::chrono::milliseconds(20);
      hangupBy_ = Clock::now() + std::chrono::milliseconds(200 + o_.latencyMs);
    }
  }

  void SendLater(const Bytes& bytes, long ms) override {
    if (silent_ || master_ < 0 || hangupPending_) return;
    ++answers_;
    Log("tx (in " + std::to_string(ms) + " ms): " + EscapeBytes(bytes.data(), bytes.size()));
    Queue(bytes, ms);
  }

  void Log(const std::string& line) override {
    if (!log_) return;
    std::fprintf(log_, "%s\n", line.c_str());
    std::fflush(log_);
  }

  void StartTimer(int ms) override { timerAt_ = Clock::now() + std::chrono::milliseconds(ms); }

  const std::vector<Fault>& Faults() const override { return o_.faults; }

  std::size_t InputPending() const override {
    int pending = 0;
    if (master_ < 0 || ioctl(master_, FIONREAD, &pending) != 0 || pending < 0) return 0;
    return static_cast<std::size_t>(pending);
  }

  std::size_t OutputPending() const override {
    std::size_t n = out_.size();
    for (const Held& held : held_) n += held.bytes.size();
    return n;
  }

 private:
  // An answer goes on the line --latency milliseconds after the mode gave it.
  struct Held {
    Clock::time_point due;
    Bytes bytes;
  };
  // Puts bytes on their way, after --latency and extraMs more. What is held goes out in the order
  // it was queued: nothing overtakes an answer that still waits.
  void Queue(const Bytes& bytes, long extraMs = 0) {
    const long delayMs = o_.latencyMs + extraMs;
    if (delayMs > 0 || !held_.empty())
      held_.push_back({Clock::now() + std::chrono::milliseconds(delayMs), bytes});
    else
      out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void ReleaseHeld() {
    const auto now = Clock::now();
    while (!held_.empty() && held_.front().due <= now) {
      out_.insert(out_.end(), held_.front().bytes.begin(), held_.front().bytes.end());
      held_.pop_front();
    }
  }
  bool OpenPty();
  void CheckLineSettings();
  void Flush();
  void Receive();
  static constexpr double kPacingSlack = 0.002;  // seconds of line time that may go at once
  std::size_t Due(Clock::time_point next, Clock::time_point now) const;
  void Advance(Clock::time_point& next, Clock::time_point now, std::size_t n) const;
  void HangUp();
  // Nothing sent is still waiting in the pseudo-terminal for the host to read.
  bool HostHasRead() const {
    int pending = 0;
    return slave_ < 0 || ioctl(slave_, FIONREAD, &pending) != 0 || pending == 0;
  }
  // Seconds one character takes on the line, 0 when not paced.
  double CharacterTime() const {
    if (o_.baud <= 0) return 0;
    return (parity_ ? 11.0 : 10.0) / static_cast<double>(o_.baud);
  }

  Options o_;
  std::unique_ptr<Mode> mode_;
  FILE* log_ = nullptr;
  FILE* capture_ = nullptr;
  int master_ = -1;
  int slave_ = -1;  // kept open so that the line settings the host sets can be read back
  std::string device_;
  std::string lastLine_;
  bool parity_ = false;
  bool silent_ = false;
  bool hangupPending_ = false;
  Clock::time_point hangupQuietFrom_{};  // the hang-up waits for the host to read the answer
  Clock::time_point hangupBy_{};         // but no longer than this
  bool streamed_ = false;
  long answers_ = 0;
  std::deque<std::uint8_t> out_;
  std::deque<Held> held_;
  Clock::time_point nextOut_ = Clock::now();
  Clock::time_point nextIn_ = Clock::now();
  std::optional<Clock::time_point> timerAt_;
};

bool Emulator::OpenPty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
  const char* name = ptsname(master_);
  if (!name) return false;
  device_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) return false;
  // A serial line has no echo and no line editing: start raw at 9600 baud, as a port fresh from
  // the driver would be, so that the host's own settings show in the log as a change.
  termios t{};
  tcgetattr(slave_, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  tcsetattr(slave_, TCSANOW, &t);
  return true;
}

void Emulator::CheckLineSettings() {
  if (slave_ < 0) return;
  termios t{};
  if (tcgetattr(slave_, &t) != 0) return;
  const std::string line = DescribeLine(t);
  if (line != lastLine_) {
    const bool hostSetLine = !lastLine_.empty();
    lastLine_ = line;
    parity_ = (t.c_cflag & PARENB) != 0;
    Log("line: " + line);
    // --stream: the monitor starts talking once the host has opened and set up its port.
    if (hostSetLine && !o_.stream.empty() && !streamed_) {
      streamed_ = true;
      std::ifstream in(o_.stream, std::ios::binary);
      const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      Log("stream: " + std::to_string(bytes.size()) + " bytes");
      out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
  }
}

// Characters the line has carried since next fell due; the poll wakes at most every millisecond,
// so a few milliseconds of them go at once. After moving n characters, Advance moves next on.
std::size_t Emulator::Due(Clock::time_point next, Clock::time_point now) const {
  if (CharacterTime() <= 0) return SIZE_MAX;
  if (now < next) return 0;
  const double behind = std::min(std::chrono::duration<double>(now - next).count(), kPacingSlack);
  return 1 + static_cast<std::size_t>(behind / CharacterTime());
}

void Emulator::Advance(Clock::time_point& next, Clock::time_point now, std::size_t n) const {
  if (CharacterTime() <= 0) return;
  const auto slack =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kPacingSlack));
  next = std::max(next, now - slack) + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(CharacterTime() * n));
}

void Emulator::Flush() {
  if (master_ < 0) return;
  const auto now = Clock::now();
  while (!out_.empty()) {
    std::uint8_t chunk[4096];
    const std::size_t n = std::min({Due(nextOut_, now), sizeof chunk, out_.size()});
    if (n == 0) return;
    std::copy_n(out_.begin(), n, chunk);
    const ssize_t w = write(master_, chunk, n);
    if (w <= 0) return;  // the pty's buffer is full; poll() says when it drains
    out_.erase(out_.begin(), out_.begin() + w);
    Advance(nextOut_, now, static_cast<std::size_t>(w));
  }
}

void Emulator::Receive() {
  std::uint8_t buffer[4096];
  const auto now = Clock::now();
  const std::size_t max = std::min(Due(nextIn_, now), sizeof buffer);
  if (max == 0) return;
  const ssize_t n = read(master_, buffer, max);
  if (n <= 0) return;
  Advance(nextIn_, now, static_cast<std::size_t>(n));
  if (capture_) {
    std::fwrite(buffer, 1, static_cast<std::size_t>(n), capture_);
    std::fflush(capture_);
  }
  Log("rx: " + EscapeBytes(buffer, static_cast<std::size_t>(n)));
  if (silent_) return;
  mode_->OnBytes(buffer, static_cast<std::size_t>(n));
}

void Emulator::HangUp() {
  Log("fault: hang-up");
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  master_ = slave_ = -1;
  out_.clear();
  held_.clear();
}

int Emulator::Run() {
  // A test that dies leaves no emulator behind.
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  // Taken from the start, so that a SIGTERM or SIGINT as soon as the device is named still ends
  // the emulator in order, its link removed.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int sigfd = signalfd(-1, &signals, SFD_CLOEXEC);

  if (!o_.log.empty()) {
    log_ = std::fopen(o_.log.c_str(), "a");
    if (!log_) Fail("cannot open log " + o_.log);
  }
  if (!o_.capture.empty()) {
    capture_ = std::fopen(o_.capture.c_str(), "ab");
    if (!capture_) Fail("cannot open capture " + o_.capture);
  }
  // The file to stream is sent later, once the host has set its line; it must be there now.
  if (!o_.stream.empty() && !std::ifstream(o_.stream, std::ios::binary)) {
    Fail("cannot open stream " + o_.stream);
  }
  if (!OpenPty()) {
    std::perror("lxa-monitor-sim: pseudo-terminal");
    return 1;
  }
  unlink(o_.link.c_str());
  if (symlink(device_.c_str(), o_.link.c_str()) != 0) {
    std::perror(("lxa-monitor-sim: link " + o_.link).c_str());
    return 1;
  }
  mode_ = MakeMode(o_.mode, *this, o_.modeOptions);
  Log("start: " + device_ + " mode " + ModeName(o_.mode));
  CheckLineSettings();
  std::cout << device_ << std::endl;

  for (;;) {
    // The hang-up comes after the answer: once the host has read it (its bytes reach the host's
    // side a moment after they are written), or at the latest 200 ms on.
    if (hangupPending_ && (!out_.empty() || !held_.empty()))
      hangupQuietFrom_ = Clock::now() + std::chrono::milliseconds(20);
    if (hangupPending_ && out_.empty() && held_.empty() &&
        ((Clock::now() >= hangupQuietFrom_ && HostHasRead()) || Clock::now() >= hangupBy_)) {
      hangupPending_ = false;
      HangUp();
    }
    // Wake at least every 20 ms to notice new line settings; sooner for paced output and timers.
    auto now = Clock::now();
    int timeout = 20;
    auto until = [&](Clock::time_point t) {
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
      timeout = std::clamp(static_cast<int>(ms), 0, timeout);
    };
    if (timerAt_) until(*timerAt_);
    if (!held_.empty()) until(held_.front().due);
    if (hangupPending_) timeout = std::min(timeout, 1);  // the host's read is not seen by poll()
    if (!out_.empty() && CharacterTime() > 0 && nextOut_ > now) until(nextOut_);
    if (CharacterTime() > 0 && nextIn_ > now) until(nextIn_);
    // Ask for the descriptor only when the line may carry something now; a paced line waits for
    // its time in the timeout instead.
    const bool canRead = master_ >= 0 && Due(nextIn_, now) > 0;
    const bool canWrite = master_ >= 0 && !out_.empty() && Due(nextOut_, now) > 0;
    pollfd fds[2] = {
        {sigfd, POLLIN, 0},
        {master_, static_cast<short>((canRead ? POLLIN : 0) | (canWrite ? POLLOUT : 0)), 0}};
    const int r = poll(fds, 2, timeout);
    if (r < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) break;
    CheckLineSettings();
    if (master_ >= 0 && (fds[1].revents & POLLIN)) Receive();
    if (timerAt_ && Clock::now() >= *timerAt_) {
      timerAt_.reset();
      mode_->OnTimer();
    }
    ReleaseHeld();
    Flush();
  }

  Log("stop");
  int status = 0;
  if (!o_.imageOut.empty()) {
    const Bytes image = mode_->Image();
    std::ofstream out(o_.imageOut, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
      std::cerr << "lxa-monitor-sim: cannot write image " << o_.imageOut << "\n";
      status = 1;
    }
  }
  unlink(o_.link.c_str());
  if (log_) std::fclose(log_);
  if (capture_) std::fclose(capture_);
  return status;
}

}  // namespace

}  // namespace lxa::sim

int main(int argc, char** argv) {
  lxa::sim::Emulator emulator(lxa::sim::ParseOptions(argc, argv));
  return emulator.Run();
}
