#pragma once
// The three firmware download procedures, as jobs for the job runner. Each one runs inside the job
// frame, reports through the JobHost and hands its status word back to the frame.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/hex_file.h"
#include "serial/job_frame.h"
#include "serial/job_runner.h"
#include "serial/status.h"

namespace lxa {

// "Update (VRN)": "LoadFWVRN?", then the file's records in binary, contiguous data records merged
// up to 249 data bytes, each answered by the monitor.
JobOutcome ApplicationDownload(JobContext& job);
Job ApplicationDownloadJob();
// "Update (Realterm)": "LoadFW?", then every record as a HEX text line, paced by the monitor's
// XOFF/XON.
JobOutcome LegacyDownload(JobContext& job);
Job LegacyDownloadJob();
// "Update (Bootloader)": the LPC2000 serial ISP boot loader at 115200 8N1.
JobOutcome BootloaderDownload(JobContext& job);
Job BootloaderDownloadJob();

// Registers the three procedures with the runner.
void RegisterFirmwareJobs(JobRunner& runner);

// --- pieces of the boot-loader download, open for tests ---

constexpr const char* kIspUnlockCommand = "U 23130";
constexpr std::uint32_t kIspRamAddress = 0x40001000;  // 1073745920
constexpr std::uint32_t kIspFlashEnd = 0x7E000;       // end of sector 27 of a 512 KB part
constexpr int kIspAnswerCapacity = 128;
constexpr int kIspShowPendingMs = 300;  // longest look at the input after "G 0 A"

enum class IspWait { ShowPending = 0, ReturnCode = 1, OkOrResend = 2, Synchronized = 3 };
// Waits under deadline for one answer of the boot loader, first skipping the echo of echo and its
// line end (characters are counted, not compared). A non-zero answer sets 0x40, an expired
// deadline or a port that closed under the wait 0x20; an answer buffer that fills without a match
// counts as a failure. ShowPending shows what is pending, for kIspShowPendingMs at most.
int WaitIspAnswer(SerialPort& port, Deadline& deadline, TerminalSink& terminal, const std::string& echo,
                  IspWait mode, StatusWord& word);
// One UU-encoded line of n (1..45) bytes, CR LF, written at once; adds the bytes to checksum.
bool SendUuLine(SerialPort& port, const std::uint8_t* bytes, int n, std::int32_t& checksum);

// One block of the boot-loader download: size bytes (256, 512, 1024 or 4096) from a flash address
// on a 256-byte boundary, copied through RAM.
struct IspBlock {
  std::uint32_t flashAddress = 0;
  int size = 0;
};

// The file's data as the part's flash is to hold them, gathered from the whole file before
// anything is erased, and the blocks that write them: every 256-byte page with data lies in
// exactly one block, whatever the order of the records, so no page is written twice and the
// vector checksum is computed once, from the final bytes 0x00-0x1F.
//
// Type 04 and 02 records set the address base (an extended linear address of 0x80000000 or above
// skips data until a lower one follows); type 00 records write their bytes, a later record over an
// earlier one; every other record is ignored. Blocks follow the pages in address order: a block
// starts at the first page not yet covered that holds data and takes the size the data within the
// next 4096 bytes need (IspBlockSize), as far as sector 27 allows.
class IspImage {
 public:
  IspImage();
  // Reads every line of a checked file from the start and leaves pos at 0. False, with a German
  // line in terminal, when data lie beyond sector 27 or when the file holds no data to write;
  // reader codes go into word.
  bool Gather(HexSource& source, TerminalSink& terminal, StatusWord& word);
  // "Page: " lines of the file's type 04 records, in file order.
  const QStringList& PageLines() const { return pageLines_; }
  const std::vector<IspBlock>& Blocks() const { return blocks_; }
  // The bytes of the block at flash address (0xFF where the file has none).
  const std::uint8_t* Bytes(std::uint32_t flashAddress) const { return bytes_.data() + flashAddress; }

 private:
  void PlanBlocks();

  std::vector<std::uint8_t> bytes_;     // kIspFlashEnd bytes
  std::vector<std::uint16_t> pageEnd_;  // per page: end of its highest data byte, 0 when empty
  QStringList pageLines_;
  std::vector<IspBlock> blocks_;
};

// Block size for a block whose data reach up to end bytes.
int IspBlockSize(int end);
// Sets the word at 0x14 so that the eight exception vector words sum to 0.
void SetVectorChecksum(std::uint8_t* data);

}  // namespace lxa
