#pragma once
// "Update (Bootloader)": the download through the LPC2000 serial ISP boot loader at 115200 8N1.
// The whole file is planned first (isp_blocks.h); then synchronisation, unlock, prepare and erase,
// and each block written through RAM in UU-encoded lines and copied into flash; "G 0 A" starts the
// new program only when every block was confirmed.
#include <cstdint>
#include <optional>
#include <string>

#include "firmware/isp_codec.h"
#include "jobs/job_frame.h"
#include "jobs/job_host.h"
#include "jobs/status.h"
#include "serial/deadline.h"
#include "serial/serial_port.h"

namespace lxa {

// What a run may do beyond the window's download.
struct IspOptions {
  // After each block is copied, the boot loader compares it in flash with the RAM it came from
  // ("M"); a difference fails the run, and the program is not started. The window does not compare.
  bool verify = false;
  // After the synchronisation, the boot loader is asked for its part identification ("J") and its
  // version ("K"), for the job's end. A loader that refuses them is no failure; the fields then
  // stay empty. The window does not ask.
  bool askIdentity = false;
};

// The job's work.
JobOutcome BootloaderDownload(JobContext& job, const IspOptions& options = {});
// The job as the runner starts it.
Job BootloaderDownloadJob(IspOptions options = {});

// The unlock command, with the code the boot loader's protocol defines.
constexpr const char* kIspUnlockCommand = "U 23130";
// Longest look at the input after "G 0 A".
constexpr int kIspShowPendingMs = 300;
// How long the line must stay quiet behind the answer to "C" before the next command.
constexpr int kIspQuietAfterCopyMs = 20;
// How long the boot loader has for each of the identity questions.
constexpr int kIspIdentityMs = 1000;

// The boot loader's next byte, read one at a time (what follows an answer belongs to the next
// one); nothing once the deadline has passed, the port has closed or a stop was asked.
std::optional<std::uint8_t> NextAnswerByte(SerialPort& port, const Deadline& deadline);
// Waits under deadline for one answer of the boot loader, first skipping the echo of echo and its
// line end (IspAnswerMatcher). A non-zero answer sets 0x40, an expired deadline or a port that
// closed under the wait 0x20; an answer buffer that fills without a match counts as a failure.
// ShowPending shows what is pending, for kIspShowPendingMs at most.
int WaitIspAnswer(SerialPort& port, Deadline& deadline, TerminalSink& terminal,
                  const std::string& echo, IspWait mode, StatusWord& word);
// One UU-encoded line of n (1..45) bytes, written at once; adds the bytes to checksum.
bool SendUuLine(SerialPort& port, const std::uint8_t* bytes, int n, std::int32_t& checksum);

}  // namespace lxa
