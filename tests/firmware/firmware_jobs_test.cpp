// Pieces of the boot-loader download on their own: UU lines, the answer wait with its bounded
// buffer, and how records gather into blocks.
#include "firmware/firmware_jobs.h"

#include <gtest/gtest.h>

#include "firmware/hex_fixtures.h"
#include "serial/deadline.h"
#include "serial/port_field.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;
using test::HexLine;

// Opens the job's serial port on the pty's device, so whatever the port writes can be read back
// from the pty. The port is closed again when the object goes away.
struct OpenPty {
  test::PtyPair pty;
  SerialPort port;
  OpenPty() { EXPECT_TRUE(OpenPort(port, pty.path(), 2, true)); }
  ~OpenPty() { ClosePort(port); }
};

TEST(IspPieces, UuLinesMatchTheDocumentedVectors) {
  OpenPty link;
  std::int32_t checksum = 5;
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  // The checksum is a running total of the raw bytes: the 5 passed in plus 1+2+3+4 gives 15.
  ASSERT_TRUE(SendUuLine(link.port, bytes, 4, checksum));
  EXPECT_EQ(link.pty.Read(11), QByteArray("$`0(#!```\r\n"));
  EXPECT_EQ(checksum, 15);
  const std::uint8_t zeros[45] = {};
  ASSERT_TRUE(SendUuLine(link.port, zeros, 45, checksum));
  // 45 bytes is the most one line takes. They encode to 60 characters at four per three bytes,
  // plus the length character and CRLF, which makes 63.
  EXPECT_EQ(link.pty.Read(63), "M" + QByteArray(60, '`') + "\r\n");
  // One byte more than a line can hold is refused, and the call returns false.
  EXPECT_FALSE(SendUuLine(link.port, zeros, 46, checksum));
}

TEST(IspPieces, AnswerWaitSkipsTheEchoAndNeverOverrunsItsBuffer) {
  const struct {
    const char* what;
    QByteArray input;
    std::string echo;
    IspWait mode;
    int answer;
    StatusWord word;
  } cases[] = {
      {"return code after the echo", "U 23130\r\n0\r\n", "U 23130", IspWait::ReturnCode, 0, 0},
      {"error code", "19\r\n", "", IspWait::ReturnCode, 1, status::kNotAcknowledged},
      {"OK after the echo", "25000\r\nOK\r\n", "25000", IspWait::OkOrResend, 0, 0},
      {"RESEND", "RESEND\r\n", "", IspWait::OkOrResend, 1, status::kNotAcknowledged},
      {"synchronisation", "Synchronized\r\n", "", IspWait::Synchronized, 0, 0},
      {"a full buffer without a match", QByteArray(300, 'x'), "", IspWait::OkOrResend, -1, status::kNotAcknowledged},
      {"an answer cut short", "O", "", IspWait::OkOrResend, 0, status::kTimeout},
  };
  // Each case gets a fresh pty, so unread input from one case cannot reach the next. The answer is
  // 0 on a match, 1 on an error code or RESEND, and -1 when the buffer fills without a match.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenPty link;
    MemoryHost host;
    link.pty.Write(c.input);
    Deadline deadline;
    // The case with an answer cut short can only end once this deadline passes, and then the
    // status word carries kTimeout.
    deadline.Arm(300);
    StatusWord word = 0;
    EXPECT_EQ(WaitIspAnswer(link.port, deadline, host, c.echo, c.mode, word), c.answer);
    EXPECT_EQ(word, c.word);
  }
}

// The blocks of a file, as "address:size" items.
std::string Blocks(const QByteArray& text, QString* terminal = nullptr, const IspImage** gathered = nullptr) {
  // The image is static, so the pointer handed back through gathered stays valid after the call
  // returns. The next call gathers into the same object again.
  static IspImage image;
  HexSource source{reinterpret_cast<const std::uint8_t*>(text.constData()), 0, static_cast<std::int32_t>(text.size())};
  MemoryHost host;
  StatusWord word = 0;
  const bool ok = image.Gather(source, host, word);
  EXPECT_EQ(word, 0);
  // Gather must leave the source rewound to its start.
  EXPECT_EQ(source.pos, 0);
  // The page lines are joined with '|' after any terminal text, so one string shows both.
  if (terminal) *terminal = host.TerminalText() + image.PageLines().join(QLatin1Char('|'));
  if (gathered) *gathered = &image;
  if (!ok) return "refused";
  std::string out;
  for (const IspBlock& block : image.Blocks()) {
    char item[32];
    // The address is printed in hex and the size in decimal, as in "1000:512".
    std::snprintf(item, sizeof item, "%x:%d ", block.flashAddress, block.size);
    out += item;
  }
  return out;
}

// Builds a type 00 record: two hex digits of count, four of offset, then count bytes of the
// repeated digit. Data(0x1000, 255), for example, gives "FF100000" followed by 510 fives. A count
// over 255 or an offset over 0xFFFF would make the fields too wide.
QByteArray Data(unsigned offset, int count, char digit = '5') {
  QByteArray hex = QByteArray::number(count, 16).rightJustified(2, '0') +
                   QByteArray::number(offset, 16).rightJustified(4, '0') + "00" + QByteArray(2 * count, digit);
  return HexLine(hex.constData());
}

TEST(IspPieces, EveryPageWithDataIsInExactlyOneBlock) {
  const QByteArray linear7 = HexLine("020000040007");
  const struct {
    const char* what;
    QByteArray file;
    const char* blocks;
  } cases[] = {
      {"300 data bytes take 512", Data(0x1000, 255) + Data(0x10FF, 45), "1000:512 "},
      {"ending exactly at 256 takes 512", Data(0x1000, 128) + Data(0x1080, 128), "1000:512 "},
      {"a gap inside 4096 bytes joins", Data(0x2000, 16) + Data(0x2F00, 16), "2000:4096 "},
      {"data beyond 4096 bytes start the next block", Data(0x2000, 16) + Data(0x2FF8, 16), "2000:4096 3000:256 "},
      {"an unaligned start takes its page", Data(0x3010, 16), "3000:256 "},
      // Orders and records that used to give two blocks on one page.
      {"records out of order", Data(0x20, 16) + Data(0x2000, 16) + Data(0, 16), "0:256 2000:256 "},
      {"a record below the first one", Data(0x2000, 16) + Data(0x1F00, 16), "1f00:512 "},
      {"type 03 and 05 between the records of one page",
       Data(0, 16) + HexLine("0400000300001000") + Data(0x10, 16) + HexLine("0400000500001000") + Data(0x20, 16),
       "0:256 "},
      {"a data record without data", Data(0, 16) + HexLine("00001000") + Data(0x10, 16), "0:256 "},
      {"the same address twice", Data(0, 16) + Data(0x2000, 16) + Data(0, 16), "0:256 2000:256 "},
      {"type 04 and 02 set the base",
       HexLine("020000040001") + Data(0, 16) + HexLine("020000021000") + Data(0x20, 16) + HexLine("00000001"),
       "10000:256 "},
      {"a segment base off a 256-byte boundary", HexLine("020000021001") + Data(0, 16), "10000:256 "},
      // Sector 27 ends at 0x7E000: the blocks there get smaller rather than reach beyond it.
      {"the end of sector 27", linear7 + Data(0xD800, 255) + Data(0xD8FF, 255) + Data(0xDFF0, 16),
       "7d800:1024 7df00:256 "},
      {"data beyond sector 27", linear7 + Data(0xDFF8, 16), "refused"},
  };
  // Blocks start on a 256-byte page and cover whole pages, up to 4096 bytes. For example, 300
  // bytes from 0x1000 end at 0x112B and cover two pages, giving 512. Data from 0x2FF8 runs into
  // 0x3000 and so opens a new block there.
  for (const auto& c : cases) EXPECT_EQ(Blocks(c.file), c.blocks) << c.what;

  QString terminal;
  // Refused data is reported in German by default, with its address and byte count.
  EXPECT_EQ(Blocks(linear7 + Data(0xE000, 16), &terminal), "refused");
  EXPECT_TRUE(terminal.startsWith(QStringLiteral("Fehler: Daten an Adresse 0x0007e000 (16 Bytes) liegen außerhalb")))
      << terminal.toStdString();
  // Data under the upper address 0x8000 is skipped without an error, since Blocks checks that the
  // word stays 0. Only the page at 0x100 becomes a block, while both pages are still listed.
  EXPECT_EQ(Blocks(HexLine("020000048000") + Data(0, 16) + HexLine("020000040000") + Data(0x100, 16), &terminal),
            "100:256 ");
  EXPECT_EQ(terminal, QStringLiteral("Page: 0x8000 (Skipped)|Page: 0x0000"));
}

// Records apply in file order, so the word at 0x04 ends up with the bytes given last. The word at
// 0x14 is computed from the final bytes: 0x06 is its lowest byte and 0x94 its highest. 0x20 is
// never written and stays 0xFF.
TEST(IspPieces, LaterRecordsOverwriteAndTheVectorChecksumComesFromTheFinalBytes) {
  // The documented example (the word at 0x14 becomes 0x94000006), its second half given first and
  // the word at 0x04 given wrong at first, then right.
  const QByteArray vectors = HexLine("10001000" "FEFFFFEA00000000FEFFFFEAFEFFFFEA") +
                             HexLine("10000000" "060000EA00000000FEFFFFEAFEFFFFEA") + HexLine("04000400" "FEFFFFEA");
  const IspImage* image = nullptr;
  EXPECT_EQ(Blocks(vectors, nullptr, &image), "0:256 ");
  const std::uint8_t* bytes = image->Bytes(0);
  EXPECT_EQ(bytes[0x04], 0xFE);
  EXPECT_EQ(bytes[0x14], 0x06);
  EXPECT_EQ(bytes[0x17], 0x94);
  EXPECT_EQ(bytes[0x20], 0xFF);
}

}  // namespace
}  // namespace lxa
