#pragma once
// The boot-loader download's plan: the file's data as the part's flash is to hold them, the blocks
// that write them, the layout check that refuses a file the part cannot hold, and the checksum over
// the exception vectors that lets the boot loader start the program.
#include <QStringList>
#include <cstdint>
#include <vector>

#include "firmware/hex_file.h"
#include "jobs/job_host.h"
#include "jobs/status.h"

namespace lxa {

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
// next 4096 bytes need (IspBlockSize), as far as the last sector allows.
class IspImage {
 public:
  IspImage();
  // Reads every line of a checked file from the start and leaves it rewound. False, with a German
  // line in terminal, when data lie beyond the last sector or when the file holds no data to write
  // (the layout check); reader codes go into word.
  bool Gather(HexSource& source, TerminalSink& terminal, StatusWord& word);
  // "Page: " lines of the file's type 04 records, in file order.
  const QStringList& PageLines() const { return pageLines_; }
  const std::vector<IspBlock>& Blocks() const { return blocks_; }
  // Which bytes of the exception vectors (0x00-0x1F) the file wrote: bit n for byte n.
  std::uint32_t VectorBytes() const { return vectorBytes_; }
  // The bytes of the block at flash address (0xFF where the file has none).
  const std::uint8_t* Bytes(std::uint32_t flashAddress) const {
    return bytes_.data() + flashAddress;
  }

 private:
  void PlanBlocks();

  std::vector<std::uint8_t> bytes_;     // the part's flash, kLpc2000.flashEnd bytes
  std::vector<std::uint16_t> pageEnd_;  // per page: end of its highest data byte, 0 when empty
  QStringList pageLines_;
  std::vector<IspBlock> blocks_;
  std::uint32_t vectorBytes_ = 0;
};

// Every download erases the whole flash first; a file whose exception vectors are not whole would
// leave a program the part cannot start (the checksum word makes the boot loader take whatever
// stands there as valid code). The file must write every byte of 0x00-0x1F but the checksum word
// 0x14-0x17, which is computed. False, with a German line in terminal that names the missing bytes.
bool CheckVectorTable(const IspImage& image, TerminalSink& terminal);
// The vector bytes a file must write but did not, as ranges ("0x00–0x13, 0x18"); empty when none
// is missing. present holds bit n for byte n.
QString MissingVectorBytes(std::uint32_t present);

// Block size for a block whose data reach up to end bytes.
int IspBlockSize(int end);
// Sets the word at 0x14 so that the eight exception vector words sum to 0.
void SetVectorChecksum(std::uint8_t* data);

}  // namespace lxa
