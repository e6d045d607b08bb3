// Pieces of the boot-loader download on their own: UU lines, the answer wait with its bounded
// buffer, and how records gather into blocks.
#include "firmware_jobs.h"

#include <gtest/gtest.h>

#include "deadline.h"
#include "fake_host.h"
#include "hex_fixtures.h"
#include "test_support.h"

namespace lxa {
namespace {

using test::FakeHost;
using test::HexLine;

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
  ASSERT_TRUE(SendUuLine(link.port, bytes, 4, checksum));
  EXPECT_EQ(link.pty.Read(11), QByteArray("$`0(#!```\r\n"));
  EXPECT_EQ(checksum, 15);
  const std::uint8_t zeros[45] = {};
  ASSERT_TRUE(SendUuLine(link.port, zeros, 45, checksum));
  EXPECT_EQ(link.pty.Read(63), "M" + QByteArray(60, '`') + "\r\n");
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenPty link;
    FakeHost host;
    link.pty.Write(c.input);
    ArmDeadline(SharedDeadline(), 300);
    StatusWord word = 0;
    EXPECT_EQ(WaitIspAnswer(link.port, host, c.echo, c.mode, word), c.answer);
    EXPECT_EQ(word, c.word);
  }
}

// The blocks of a file, as "address:size:end" lines.
std::string Blocks(const QByteArray& text, QString* terminal = nullptr) {
  HexSource source{reinterpret_cast<const std::uint8_t*>(text.constData()), 0, static_cast<std::int32_t>(text.size())};
  FakeHost host;
  IspBlockReader reader(source, &host);
  IspBlock block;
  StatusWord word = 0;
  std::string out;
  while (source.pos < source.end) {
    if (!reader.Next(block, word)) continue;
    char line[64];
    std::snprintf(line, sizeof line, "%llx:%d:%d ", static_cast<unsigned long long>(block.flashAddress), block.size,
                  block.end);
    out += line;
  }
  EXPECT_EQ(word, 0);
  if (terminal) *terminal = host.text_;
  return out;
}

QByteArray Data(unsigned offset, int count) {
  QByteArray hex = QByteArray::number(count, 16).rightJustified(2, '0') +
                   QByteArray::number(offset, 16).rightJustified(4, '0') + "00" + QByteArray(2 * count, '5');
  return HexLine(hex.constData());
}

TEST(IspPieces, RecordsGatherIntoBlocks) {
  const struct {
    const char* what;
    QByteArray file;
    const char* blocks;
  } cases[] = {
      {"300 data bytes take 512", Data(0x1000, 255) + Data(0x10FF, 45), "1000:512:300 "},
      {"ending exactly at 256 takes 512", Data(0x1000, 128) + Data(0x1080, 128), "1000:512:256 "},
      {"a gap inside 4096 bytes joins", Data(0x2000, 16) + Data(0x2F00, 16), "2000:4096:3856 "},
      {"a record below the start ends the block", Data(0x2000, 16) + Data(0x1F00, 16), "2000:256:16 1f00:256:16 "},
      {"a record beyond 4096 ends the block", Data(0x2000, 16) + Data(0x2FF8, 16), "2000:256:16 2f00:512:264 "},
      {"an unaligned start rounds down", Data(0x3010, 16), "3000:256:32 "},
      {"an earlier record reaching further keeps its bytes", Data(0x0, 16) + Data(0x100, 16) + Data(0x10, 16),
       "0:512:272 "},
      {"type 04 and 02 set the base, 03 and 05 are ignored",
       HexLine("020000040001") + Data(0, 16) + HexLine("020000021000") + HexLine("0400000300001000") + Data(0x20, 16) +
           HexLine("0400000500001000") + HexLine("00000001"),
       "10000:256:16 10000:256:48 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Blocks(c.file), c.blocks) << c.what;

  QString terminal;
  EXPECT_EQ(Blocks(HexLine("020000048000") + Data(0, 16) + HexLine("020000040000") + Data(0x100, 16), &terminal),
            "100:256:16 ");
  EXPECT_EQ(terminal, QStringLiteral("Page: 0x8000 (Skipped)\r\nPage: 0x0000\r\n"));
}

TEST(IspPieces, BlockAtAddressZeroCarriesTheVectorChecksum) {
  const QByteArray file = HexLine("20000000" "060000EAFEFFFFEAFEFFFFEAFEFFFFEAFEFFFFEA00000000FEFFFFEAFEFFFFEA");
  HexSource source{reinterpret_cast<const std::uint8_t*>(file.constData()), 0, static_cast<std::int32_t>(file.size())};
  IspBlockReader reader(source, nullptr);
  IspBlock block;
  StatusWord word = 0;
  ASSERT_TRUE(reader.Next(block, word));
  // The documented example: the word at 0x14 becomes 0x94000006 (little-endian).
  EXPECT_EQ(block.data[0x14], 0x06);
  EXPECT_EQ(block.data[0x17], 0x94);
  EXPECT_EQ(block.data[0x20], 0xFF);
}

}  // namespace
}  // namespace lxa
