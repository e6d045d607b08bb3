/*
 * Turns a checked hex file into a flash image and a write plan for the boot-loader download.
 * Gather fills a 0xFF-filled copy of the flash and a per-page high-water mark from the data
 * records, patches the vector checksum, then calls PlanBlocks, which walks those marks to cut the
 * blocks. IspBlockSize and SetVectorChecksum are the pure rules it relies on. MissingVectorBytes
 * and CheckVectorTable turn the bitmask Gather records for bytes 0x00-0x1F into a refusal. Gather
 * resets every member, so it must run before Blocks, Bytes, PageLines or VectorBytes are read.
 */
#include "firmware/isp_blocks.h"

#include <QCoreApplication>
#include <algorithm>

#include "firmware/firmware_file.h"
#include "firmware/lpc2000.h"

namespace lxa {

namespace {
constexpr std::uint64_t kVectorBytes = 0x20;  // eight exception vector words
}  // namespace

int IspBlockSize(int end) {
  // Example: end 300 is not below 256 but is below 512, so the block is 512; any end of 1024 or
  // more takes 4096.
  if (end < 256) return 256;
  if (end < 512) return 512;
  if (end < 1024) return 1024;
  return 4096;
}

void SetVectorChecksum(std::uint8_t* data) {
  std::uint32_t sum = 0;
  for (int word = 0; word < 8; ++word) {
    if (word == 5) continue;  // 0x14, the reserved vector that carries the checksum
    const std::uint8_t* p = data + 4 * word;
    // Words are little-endian. The last byte is widened to uint32 before the shift so that a byte
    // of 0x80 or more is not shifted into the sign bit of an int.
    sum += p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  // Unsigned negation wraps modulo 2^32, so adding this value to the sum of the other seven words
  // gives exactly 0.
  const std::uint32_t value = 0u - sum;
  for (int i = 0; i < 4; ++i) data[0x14 + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

IspImage::IspImage() : bytes_(kLpc2000.flashEnd, 0xFF), pageEnd_(kLpc2000.flashEnd / 256, 0) {}

bool IspImage::Gather(HexSource& source, TerminalSink& terminal, StatusWord& word) {
  std::fill(bytes_.begin(), bytes_.end(), 0xFF);
  std::fill(pageEnd_.begin(), pageEnd_.end(), 0);
  pageLines_.clear();
  blocks_.clear();
  vectorBytes_ = 0;
  HexRecord record;
  std::uint32_t extended = 0;
  bool ok = true;
  source.Rewind();
  while (ok && !source.AtEnd()) {
    int count = 0;
    word |= ReadHexLine(source, record, count);
    if (count <= 3) continue;
    const std::uint8_t type = record.Type();
    if (type == hextype::kLinearAddress) {
      extended = std::uint32_t{record.Word()} << 16;
      // Every type 04 record yields a page line, including one whose base will make the following
      // data be skipped.
      pageLines_ << PageText(record.Word(), extended >= 0x80000000u);
    } else if (type == hextype::kSegmentAddress) {
      extended = std::uint32_t{record.Word()} << 4;
    }
    // A type 02 base is at most 0xFFFF0, so only a type 04 base can reach the 0x80000000 limit.
    if (extended >= 0x80000000u || type != hextype::kData || record.Count() == 0) continue;
    // Kept in 64 bits so that base plus offset plus count cannot wrap around before the flash-end
    // check.
    const std::uint64_t address = std::uint64_t{extended} + record.Offset();
    if (address + record.Count() > kLpc2000.flashEnd) {
      terminal.AddTerminalLine(
          QCoreApplication::translate("lxa::IspBlocks",
                                      "Fehler: Daten an Adresse 0x%1 (%2 Bytes) liegen außerhalb "
                                      "der Sektoren 0 bis %3 und können nicht geschrieben werden")
              .arg(address, 8, 16, QLatin1Char('0'))
              .arg(record.Count())
              .arg(kLpc2000.lastSector));
      ok = false;
      break;
    }
    // Only bytes below 0x20 set a bit. A record of 8 bytes at 0x1C marks bits 28-31 and leaves
    // 0x20-0x23 out of the mask.
    for (std::uint64_t at = address; at < std::min(address + record.Count(), kVectorBytes); ++at)
      vectorBytes_ |= std::uint32_t{1} << at;
    std::copy_n(record.Data(), record.Count(),
                bytes_.begin() + static_cast<std::ptrdiff_t>(address));
    // Each page keeps its highest end. Bytes 0x105-0x10F set page 1 to 16, and a later record at
    // 0x102 leaves it at 16.
    for (std::uint64_t at = address; at < address + record.Count(); ++at) {
      std::uint16_t& end = pageEnd_[at / 256];
      end = std::max<std::uint16_t>(end, static_cast<std::uint16_t>(at % 256 + 1));
    }
  }
  // Rewound also when the loop broke off on an error.
  source.Rewind();
  if (!ok) return false;
  // The boot loader starts the program only when the eight vector words sum to 0.
  if (pageEnd_[0] > 0) SetVectorChecksum(bytes_.data());
  // The checksum is written only when page 0 has data, so the patched word at 0x14 always falls
  // inside the first planned block.
  PlanBlocks();
  // Erasing the flash for a file that writes nothing back would leave the monitor without firmware.
  if (blocks_.empty()) {
    terminal.AddTerminalLine(
        QCoreApplication::translate("lxa::IspBlocks",
                                    "Fehler: Die Datei enthält keine Daten für die Sektoren 0 bis "
                                    "%1 – der Flash wird nicht gelöscht")
            .arg(kLpc2000.lastSector));
    return false;
  }
  return true;
}

QString MissingVectorBytes(std::uint32_t present) {
  constexpr std::uint32_t kChecksumWord = 0x00F00000u;  // 0x14-0x17, computed before the copy
  // Bits 20-23 are bytes 0x14-0x17. Example: present 0x0000FFFF leaves missing 0xFF0F0000,
  // reported as 0x10–0x13, 0x18–0x1f.
  const std::uint32_t missing = ~present & ~kChecksumWord;
  QStringList ranges;
  for (int from = 0; from < static_cast<int>(kVectorBytes); ++from) {
    if (!(missing >> from & 1u)) continue;
    int to = from;
    while (to + 1 < static_cast<int>(kVectorBytes) && (missing >> (to + 1) & 1u)) ++to;
    ranges << (to == from ? QStringLiteral("0x%1").arg(from, 2, 16, QLatin1Char('0'))
                          : QStringLiteral("0x%1–0x%2")
                                .arg(from, 2, 16, QLatin1Char('0'))
                                .arg(to, 2, 16, QLatin1Char('0')));
    // Moves past the run just reported; the loop increment then lands on the byte after it.
    from = to;
  }
  return ranges.join(QStringLiteral(", "));
}

bool CheckVectorTable(const IspImage& image, TerminalSink& terminal) {
  // A zero mask gets its own message instead of a list of all 28 required bytes.
  if (image.VectorBytes() == 0) {
    terminal.AddTerminalLine(
        QCoreApplication::translate("lxa::IspBlocks",
                                    "Fehler: Die Datei enthält keine Vektortabelle (keine Daten "
                                    "bei 0x00 bis 0x1F) – der Monitor könnte danach nicht "
                                    "starten; der Flash wird nicht gelöscht"));
    return false;
  }
  const QString missing = MissingVectorBytes(image.VectorBytes());
  if (missing.isEmpty()) return true;
  terminal.AddTerminalLine(
      QCoreApplication::translate(
          "lxa::IspBlocks",
          "Fehler: Die Vektortabelle der Datei ist unvollständig, es fehlen die Bytes %1 (nur "
          "0x14–0x17, die Prüfsumme, darf fehlen) – der Monitor könnte danach nicht starten; der "
          "Flash wird nicht gelöscht")
          .arg(missing));
  return false;
}

void IspImage::PlanBlocks() {
  constexpr std::size_t kPagesPerBlock = 4096 / 256;
  const std::size_t pages = pageEnd_.size();
  std::size_t page = 0;
  while (page < pages) {
    if (pageEnd_[page] == 0) {
      ++page;
      continue;
    }
    int end = 0;  // data bytes covered from the block start
    // end becomes the end of the highest data byte in the next sixteen pages. Example: data in
    // pages 0 and 2, with page 2 ending at 0x80, give 512 + 128 = 640, so the block is 1024 and
    // covers pages 0-3.
    for (std::size_t p = page; p < std::min(pages, page + kPagesPerBlock); ++p) {
      if (pageEnd_[p] > 0) end = static_cast<int>((p - page) * 256 + pageEnd_[p]);
    }
    int size = IspBlockSize(end);
    // Empty pages inside a block are still sent, as the 0xFF that bytes_ holds there.
    const auto start = static_cast<std::uint32_t>(page * 256);
    // Near the end of the last sector a smaller block is taken; the next one carries the rest.
    while (start + static_cast<std::uint32_t>(size) > kLpc2000.flashEnd)
      size = size == 4096 ? 1024 : size / 2;
    blocks_.push_back({start, size});
    // The next search starts at the first page this block did not cover.
    page += static_cast<std::size_t>(size) / 256;
  }
}

}  // namespace lxa
