#pragma once
// The monitor emulator's pieces: the link a mode talks through, the faults it may be told to
// inject, the options of its modes, and the modes (the monitor's application, the
// microcontroller's boot loader, and the demo monitor that hands over to its boot loader).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lxa::sim {

using Bytes = std::vector<std::uint8_t>;

enum class ModeKind { Monitor, Isp, Demo };

// --files: what the monitor mode takes instead of command lines.
enum class FileKind { None, Text, Binary };

struct ModeOptions {
  FileKind files = FileKind::None;  // monitor mode only
  bool echo = true;                 // boot loader: echo until "A 0" (false: never)
};

// The mode named on the command line ("monitor", "isp", "demo"), if it is one.
std::optional<ModeKind> ParseModeKind(const std::string& text);
const char* ModeName(ModeKind kind);

// One --fault NAME[=VALUE][@N]. The kinds, with their spelling:
//   silence@N        stop answering after N answers (everything received later is ignored)
//   hangup@N         close the pseudo-terminal after N answers
//   garbage@N        send a burst of random bytes (NULs and 0x80-0xFF among them) after answer N
//   error=0xFB@N     answer command / record / file piece N (1-based) with that error byte and LF;
//                    @0 answers the loader command itself (monitor loaders)
//   errbyte=0xF3@N   answer file piece N with that error byte alone, without a line end
//   noack@N          leave file piece N (1-based line or frame) unanswered
//   xoff=MS@N        send XOFF at command / record / line N and XON MS milliseconds later (MS may
//                    outlast the host's wait)
//   lateerror=0xF9@MS  after the end-of-file record's answer and closing line, that error byte
//                    MS milliseconds later (monitor loaders)
//   resend@N         answer checksum line N (1-based) of the boot loader with RESEND
//   rc=CODE@N        boot-loader command N (1-based, counted after synchronisation) returns CODE
//   comparefail@N    the boot loader's compare command N (1-based) finds a difference at offset 0
//   chatter          the program started by the boot loader's G keeps talking, as fast as the
//                    host takes it, until the emulator ends
//   twice=MS@N       boot-loader command N (1-based, counted like rc) gets its return code twice,
//                    the second MS milliseconds after the first (at once when no value is given);
//                    what the mode answers meanwhile waits behind it
//   gosilent         the boot loader's G starts the program but sends no return code
//   split            every answer goes out in two pieces, the second 30 ms after the first, so
//                    that the host reads it in two
// A value may be left out where the kind has a default (error and errbyte 0xFC, xoff 500 ms,
// lateerror 0xF9, twice 0 ms); rc needs one; the others take none. Every kind but chatter, gosilent
// and split needs its @N.
enum class FaultKind {
  Silence,
  HangUp,
  Garbage,
  Error,
  ErrByte,
  NoAck,
  Xoff,
  LateError,
  Resend,
  ReturnCode,
  CompareFail,
  Chatter,
  AnswerTwice,
  GoSilent,
  Split,
};

struct Fault {
  FaultKind kind = FaultKind::Silence;
  long value = 0;  // the kind's default when the text gave none
  long at = 0;
};

// Parses one fault text; on failure returns nothing and says why in error.
std::optional<Fault> ParseFault(const std::string& text, std::string& error);
// Whether the fault means anything in that mode (a monitor fault given to the boot loader is a
// mistake, not a fault that never fires).
bool FaultFitsMode(FaultKind kind, ModeKind mode);
const char* FaultName(FaultKind kind);

// What a mode may do to the host.
class Link {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Link() = default;
  // Sends bytes to the host (logged as tx:, paced by --baud). Counts as one answer.
  virtual void Send(const Bytes& bytes) = 0;
  // Sends bytes ms milliseconds from now; whatever is sent meanwhile goes out behind them. Counts
  // as one answer.
  virtual void SendLater(const Bytes& bytes, long ms) {
    (void)ms;
    Send(bytes);
  }
  void Send(const std::string& text) { Send(Bytes(text.begin(), text.end())); }
  // One line in the --log file.
  virtual void Log(const std::string& line) = 0;
  // Calls mode.OnTimer() once, after ms milliseconds (one pending timer at a time).
  virtual void StartTimer(int ms) = 0;
  // The faults given on the command line.
  virtual const std::vector<Fault>& Faults() const = 0;
  // The first fault of that kind whose @N equals n, if any.
  const Fault* FaultAt(FaultKind kind, long n) const;
  // The first fault of that kind, whatever its @N.
  const Fault* FaultOf(FaultKind kind) const;
  // Bytes the host has sent that the mode has not been given yet (they are on their way).
  virtual std::size_t InputPending() const { return 0; }
  // Bytes the mode has sent that have not gone out on the line yet.
  virtual std::size_t OutputPending() const { return 0; }
  // The time the bytes being handed to the mode arrived (tests move it on by hand).
  virtual Clock::time_point Now() const { return Clock::now(); }
};

class Mode {
 public:
  virtual ~Mode() = default;
  // Bytes received from the host, in order, as they come.
  virtual void OnBytes(const std::uint8_t* data, std::size_t count) = 0;
  virtual void OnTimer() {}
  // The image received or flashed so far (0xFF where nothing was written); empty when the mode has
  // none. Written to --image-out when the emulator ends.
  virtual Bytes Image() const { return {}; }
};

std::unique_ptr<Mode> MakeMonitorMode(Link& link, const ModeOptions& options);
std::unique_ptr<Mode> MakeIspMode(Link& link, const ModeOptions& options);
std::unique_ptr<Mode> MakeDemoMode(Link& link, const ModeOptions& options);
std::unique_ptr<Mode> MakeMode(ModeKind kind, Link& link, const ModeOptions& options);

// Escapes bytes for the log: C-style escapes outside 0x20-0x7E.
std::string EscapeBytes(const std::uint8_t* data, std::size_t count);
inline std::string EscapeBytes(const std::string& text) {
  return EscapeBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace lxa::sim
