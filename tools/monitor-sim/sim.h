#pragma once
// The monitor emulator's pieces: the link a mode talks through, the faults it may be told to
// inject, and the modes (the monitor's application, the microcontroller's boot loader).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lxa::sim {

using Bytes = std::vector<std::uint8_t>;

// One --fault NAME[=VALUE][@N]. Known names:
//   silence@N        stop answering after N answers (everything received later is ignored)
//   hangup@N         close the pseudo-terminal after N answers
//   error=0xFB@N     answer record / file piece N (1-based) with that error byte
//   resend@N         answer checksum line N (1-based) of the boot loader with RESEND
//   rc=CODE@N        boot-loader command N (1-based, counted after synchronisation) returns CODE
//   xoff=MS@N        send XOFF at record / line N and XON MS milliseconds later (MS may outlast
//                    the host's wait)
//   lateerror=0xF9@MS  after the end-of-file record's answer and closing line, that error byte
//                    MS milliseconds later (monitor loaders)
//   chatter          the program started by the boot loader's G keeps talking, as fast as the
//                    host takes it, until the emulator ends
//   garbage@N        send a burst of random bytes (NULs and 0x80-0xFF among them) after answer N
//   noack@N          leave file piece N (1-based line or frame, --files) unanswered
//   errbyte=0xF3@N   answer file piece N with that error byte alone, without a line end
struct Fault {
  std::string name;
  std::optional<long> value;
  long at = 1;
};
std::optional<Fault> ParseFault(const std::string& text);

// What a mode may do to the host.
class Link {
 public:
  virtual ~Link() = default;
  // Sends bytes to the host (logged as tx:, paced by --baud). Counts as one answer.
  virtual void Send(const Bytes& bytes) = 0;
  void Send(const std::string& text) { Send(Bytes(text.begin(), text.end())); }
  // One line in the --log file.
  virtual void Log(const std::string& line) = 0;
  // Calls mode.OnTimer() once, after ms milliseconds (one pending timer at a time).
  virtual void StartTimer(int ms) = 0;
  // The faults given on the command line.
  virtual const std::vector<Fault>& Faults() const = 0;
  // The first fault of that name whose @N equals n, if any.
  const Fault* FaultAt(const std::string& name, long n) const;
  // The first fault of that name, whatever its @N.
  const Fault* FaultNamed(const std::string& name) const;
  // Bytes the host has sent that the mode has not been given yet (they are on their way).
  virtual std::size_t InputPending() const { return 0; }
  // Bytes the mode has sent that have not gone out on the line yet.
  virtual std::size_t OutputPending() const { return 0; }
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

std::unique_ptr<Mode> MakeMonitorMode(Link& link, const std::vector<std::string>& options);
std::unique_ptr<Mode> MakeIspMode(Link& link, const std::vector<std::string>& options);

// Escapes bytes for the log: C-style escapes outside 0x20-0x7E.
std::string EscapeBytes(const std::uint8_t* data, std::size_t count);

}  // namespace lxa::sim
