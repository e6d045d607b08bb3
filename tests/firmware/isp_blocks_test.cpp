// The boot-loader download's plan: how records gather into blocks, the layout check, and the
// vector checksum from the final bytes.
#include "firmware/isp_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "firmware/hex_fixtures.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::HexLine;
using test::MemoryHost;

// The blocks of a file, as "address:size" items.
std::string Blocks(const QByteArray& text, QString* terminal = nullptr,
                   const IspImage** gathered = nullptr) {
  // Static so the pointer handed out through gathered stays valid after return; every call gathers
  // into this same object, so that pointer only describes the latest file.
  static IspImage image;
  HexSource source{reinterpret_cast<const std::uint8_t*>(text.constData()), 0,
                   static_cast<std::int32_t>(text.size())};
  MemoryHost host;
  StatusWord word = 0;
  const bool ok = image.Gather(source, host, word);
  // Gathering sets no status bits, even for a refused file, and leaves the source's position back
  // at its start.
  EXPECT_EQ(word, 0);
  EXPECT_EQ(source.pos, 0);
  // Terminal output followed by the page lines joined with '|', as in "Page: 0x8000
  // (Skipped)|Page: 0x0000".
  if (terminal) *terminal = host.TerminalText() + image.PageLines().join(QLatin1Char('|'));
  if (gathered) *gathered = &image;
  if (!ok) return "refused";
  std::string out;
  for (const IspBlock& block : image.Blocks()) {
    char item[32];
    // Hex address and decimal size, each followed by a space, e.g. "1000:512 ", which is why every
    // expected string ends in a space.
    std::snprintf(item, sizeof item, "%x:%d ", block.flashAddress, block.size);
    out += item;
  }
  return out;
}

// A type 00 record of count bytes at a 16-bit offset, every byte written as two copies of digit:
// Data(0x10FF, 45) gives "2D10FF00" and 90 fives before the checksum.
QByteArray Data(unsigned offset, int count, char digit = '5') {
  QByteArray hex = QByteArray::number(count, 16).rightJustified(2, '0') +
                   QByteArray::number(offset, 16).rightJustified(4, '0') + "00" +
                   QByteArray(2 * count, digit);
  return HexLine(hex.constData());
}

TEST(IspBlocks, EveryPageWithDataIsInExactlyOneBlock) {
  // A type 04 record with upper address 0x0007, so later offsets land at 0x70000 plus the offset,
  // e.g. Data(0xD800, ...) at 0x7D800.
  const QByteArray linear7 = HexLine("020000040007");
  // Example: 255 bytes at 0x1000 and 45 at 0x10FF cover 0x1000 to 0x112B, touching pages 0x1000
  // and 0x1100, hence one block of 512.
  const struct {
    const char* what;
    QByteArray file;
    const char* blocks;
  } cases[] = {
      {"300 data bytes take 512", Data(0x1000, 255) + Data(0x10FF, 45), "1000:512 "},
      {"ending exactly at 256 takes 512", Data(0x1000, 128) + Data(0x1080, 128), "1000:512 "},
      {"a gap inside 4096 bytes joins", Data(0x2000, 16) + Data(0x2F00, 16), "2000:4096 "},
      {"data beyond 4096 bytes start the next block", Data(0x2000, 16) + Data(0x2FF8, 16),
       "2000:4096 3000:256 "},
      {"an unaligned start takes its page", Data(0x3010, 16), "3000:256 "},
      // Orders and records around one page: each page still lands in exactly one block.
      {"records out of order", Data(0x20, 16) + Data(0x2000, 16) + Data(0, 16), "0:256 2000:256 "},
      {"a record below the first one", Data(0x2000, 16) + Data(0x1F00, 16), "1f00:512 "},
      {"type 03 and 05 between the records of one page",
       Data(0, 16) + HexLine("0400000300001000") + Data(0x10, 16) + HexLine("0400000500001000") +
           Data(0x20, 16),
       "0:256 "},
      {"a data record without data", Data(0, 16) + HexLine("00001000") + Data(0x10, 16), "0:256 "},
      {"the same address twice", Data(0, 16) + Data(0x2000, 16) + Data(0, 16), "0:256 2000:256 "},
      {"type 04 and 02 set the base",
       HexLine("020000040001") + Data(0, 16) + HexLine("020000021000") + Data(0x20, 16) +
           HexLine("00000001"),
       "10000:256 "},
      {"a segment base off a 256-byte boundary", HexLine("020000021001") + Data(0, 16),
       "10000:256 "},
      // Sector 27 ends at 0x7E000: the blocks there get smaller rather than reach beyond it.
      {"the end of sector 27", linear7 + Data(0xD800, 255) + Data(0xD8FF, 255) + Data(0xDFF0, 16),
       "7d800:1024 7df00:256 "},
      {"data beyond sector 27", linear7 + Data(0xDFF8, 16), "refused"},
  };
  for (const auto& c : cases) EXPECT_EQ(Blocks(c.file), c.blocks) << c.what;

  QString terminal;
  EXPECT_EQ(Blocks(linear7 + Data(0xE000, 16), &terminal), "refused");
  EXPECT_TRUE(terminal.startsWith(
      QStringLiteral("Fehler: Daten an Adresse 0x0007e000 (16 Bytes) liegen außerhalb")))
      << terminal.toStdString();
  // Upper address 0x8000 puts the first record at 0x80000000: its page is listed as skipped and
  // yields no block, while the record at 0x100 still gives one.
  EXPECT_EQ(
      Blocks(HexLine("020000048000") + Data(0, 16) + HexLine("020000040000") + Data(0x100, 16),
             &terminal),
      "100:256 ");
  EXPECT_EQ(terminal, QStringLiteral("Page: 0x8000 (Skipped)|Page: 0x0000"));
}

TEST(IspBlocks, LaterRecordsOverwriteAndTheVectorChecksumComesFromTheFinalBytes) {
  // The documented example (the word at 0x14 becomes 0x94000006), its second half given first and
  // the word at 0x04 given wrong at first, then right.
  const QByteArray vectors = HexLine(
                                 "10001000"
                                 "FEFFFFEA00000000FEFFFFEAFEFFFFEA") +
                             HexLine(
                                 "10000000"
                                 "060000EA00000000FEFFFFEAFEFFFFEA") +
                             HexLine(
                                 "04000400"
                                 "FEFFFFEA");
  const IspImage* image = nullptr;
  EXPECT_EQ(Blocks(vectors, nullptr, &image), "0:256 ");
  const std::uint8_t* bytes = image->Bytes(0);
  // The record for 0x04 comes last, so its 0xFE replaces the 00 given there earlier.
  EXPECT_EQ(bytes[0x04], 0xFE);
  // 0x94000006, stored little-endian, makes the eight words sum to 0 modulo 2^32 with 0x04 at its
  // final 0xEAFFFFFE: the other seven sum to 0x6BFFFFFA; had the earlier 0 been used, byte 0x17
  // would be 0x7F.
  EXPECT_EQ(bytes[0x14], 0x06);
  EXPECT_EQ(bytes[0x17], 0x94);
  // A byte the file leaves unwritten inside the block reads as 0xFF.
  EXPECT_EQ(bytes[0x20], 0xFF);
}

}  // namespace
}  // namespace lxa
