#pragma once
// The three firmware download procedures, as job bodies for the job runner (kinds 0, 1 and 2).
// Each one follows the job frame, reports through the JobHost and returns its status word.
#include <QString>
#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "hex_file.h"
#include "job_runner.h"
#include "status.h"

namespace lxa {

// Job kind 0, "Update (VRN)": "LoadFWVRN?", then the file's records in binary, contiguous data
// records merged up to 249 data bytes, each answered by the monitor.
StatusWord ApplicationDownload(JobContext& job);
// Job kind 1, "Update (Realterm)": "LoadFW?", then every record as a HEX text line, paced by the
// monitor's XOFF/XON.
StatusWord LegacyDownload(JobContext& job);
// Job kind 2, "Update (Bootloader)": the LPC2000 serial ISP boot loader at 115200 8N1.
StatusWord BootloaderDownload(JobContext& job);

// Registers the three procedures with the runner.
void RegisterFirmwareJobs(JobRunner& runner);

// --- pieces of the boot-loader download, open for tests ---

constexpr const char* kIspUnlockCommand = "U 23130";
constexpr std::uint32_t kIspRamAddress = 0x40001000;  // 1073745920
constexpr std::uint32_t kIspFlashEnd = 0x7E000;       // end of sector 27 of a 512 KB part
constexpr int kIspAnswerCapacity = 128;

enum class IspWait { ShowPending = 0, ReturnCode = 1, OkOrResend = 2, Synchronized = 3 };
// Waits under SharedDeadline for one answer of the boot loader, first skipping the echo of
// echo and its line end (characters are counted, not compared). A non-zero answer sets 0x40, an
// expired deadline 0x20; an answer buffer that fills without a match counts as a failure.
int WaitIspAnswer(SerialPort& port, TerminalSink& terminal, const std::string& echo, IspWait mode,
                  StatusWord& word);
// One UU-encoded line of n (1..45) bytes, CR LF, written at once; adds the bytes to checksum.
bool SendUuLine(SerialPort& port, const std::uint8_t* bytes, int n, std::int32_t& checksum);

// One block of the boot-loader download: up to 4096 bytes at a 256-byte aligned flash address.
struct IspBlock {
  std::uint64_t flashAddress = 0;
  int end = 0;   // bytes covered from the block start (highest record end)
  int size = 0;  // 256, 512, 1024 or 4096
  std::array<std::uint8_t, 4096> data{};  // 0xFF where no record wrote
  std::bitset<4096> written;               // the bytes some record wrote
};

// Gathers the records of a checked file into boot-loader blocks, as the download sends them:
// type 04 and 02 records set the address base (an extended linear address of 0x80000000 or above
// skips data until a lower one follows); a data record starts a block at its offset rounded down
// to 256 bytes, and the following data records join it while they fit into its 4096 bytes.
class IspBlockReader {
 public:
  // pages, when given, gets the "Page: " line of each type 04 record.
  IspBlockReader(HexSource& source, TerminalSink* pages) : source_(source), pages_(pages) {}
  // Reads the next line and, when it begins a block, the records that join it. True when block
  // holds a new block. Reader codes go into word.
  bool Next(IspBlock& block, StatusWord& word);

 private:
  HexSource& source_;
  TerminalSink* pages_;
  std::uint32_t extended_ = 0;
  HexRecord record_;
  HexRecord lookAhead_;
};

// Checks before anything is erased that every block of the file can be written: its flash address
// on a 256-byte boundary, inside sectors 0-27, and no byte written by two blocks. Writes a German
// line for the first problem; leaves pos at 0.
bool CheckIspLayout(HexSource& source, TerminalSink& terminal);
// Block size for a block whose data reach up to end bytes.
int IspBlockSize(int end);
// Sets the word at 0x14 so that the eight exception vector words sum to 0.
void SetVectorChecksum(std::uint8_t* data);

}  // namespace lxa
