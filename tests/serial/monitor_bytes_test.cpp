// The monitor's byte rules fed with bytes, without a device: the answer scanner and the HEX text
// line.
#include "serial/monitor_bytes.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "support/test_support.h"

namespace lxa {
namespace {

// Each case feeds its blocks to a fresh scanner, one Feed call per block, and checks the collected
// text, the count, the failure flag and what each Feed returned.
TEST(AnswerScanner, TextLineEndsFlowControlAndErrorBytes) {
  const struct {
    const char* what;
    ReceiveMode mode;
    QList<QByteArray> blocks;  // as the port gives them, one read each
    QByteArray text;
    int counted;
    bool failed;
    QList<bool> rearm;  // per block
  } cases[] = {
      {"a line", ReceiveMode::CountLineEnds, {"OK\r\n"}, "OK\r\n", 1, false, {true}},
      {"0x0E is named, not shown",
       ReceiveMode::CountLineEnds,
       {"\x0E"},
       "ERR_NACK",
       0,
       true,
       {false}},
      {"0xFB is shown and named",
       ReceiveMode::CountLineEnds,
       {"\xFB"},
       "\xFB"
       "ERR_WRONGLINEFORMAT",
       0,
       true,
       {false}},
      {"0xF3 has no name", ReceiveMode::CountLineEnds, {"\xF3"}, "\xF3", 0, true, {false}},
      {"ETX ends a line and is not shown",
       ReceiveMode::CountLineEnds,
       {"A\x03"},
       "A",
       1,
       false,
       {true}},
      {"CR alone ends no line", ReceiveMode::CountLineEnds, {"OK\r"}, "OK\r", 0, false, {false}},
      {"a line end and an error byte in one block both count",
       ReceiveMode::CountLineEnds,
       {"B\n\xFA"},
       "B\n\xFA"
       "ERR_WRONGCRC",
       1,
       true,
       {true}},
      {"0xFF and control bytes are not shown; XON re-arms",
       ReceiveMode::CountLineEnds,
       {"\xFF\x01\x11x\n"},
       "x\n",
       1,
       false,
       {true}},
      {"lines over several blocks",
       ReceiveMode::CountLineEnds,
       {"a\n", "", "b", "\n"},
       "a\nb\n",
       2,
       false,
       {true, false, false, true}},
      {"one read pass", ReceiveMode::CountReads, {"abc"}, "abc", 1, false, {false}},
      {"an empty pass counts too", ReceiveMode::CountReads, {""}, "", 1, false, {false}},
      {"XOFF holds the pass until XON",
       ReceiveMode::CountReads,
       {"\x13"
        "busy",
        "",
        "\x11"
        "go"},
       "busygo",
       1,
       false,
       {false, false, true}},
      {"XOFF and XON in one block", ReceiveMode::CountReads, {"\x13\x11"}, "", 1, false, {true}},
      {"a line end during XOFF counts",
       ReceiveMode::CountReads,
       {"\x13"
        "done\n"},
       "done\n",
       1,
       false,
       {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scanner per case, so no count or XOFF state carries over between cases.
    AnswerScanner scanner(c.mode);
    QList<bool> rearm;
    for (const QByteArray& block : c.blocks) {
      // Feed takes raw bytes; its return value for each block is compared with the case's rearm
      // list.
      rearm << scanner.Feed(reinterpret_cast<const std::uint8_t*>(block.constData()),
                            static_cast<std::size_t>(block.size()));
    }
    EXPECT_EQ(scanner.Text(), c.text);
    EXPECT_EQ(scanner.Counted(), c.counted);
    EXPECT_EQ(scanner.Failed(), c.failed);
    EXPECT_EQ(rearm, c.rearm);
    // With a target of 1, Done holds once an error byte was seen or at least one line end or read
    // pass was counted; the CR-only case, with nothing counted and no failure, stays not done.
    EXPECT_EQ(scanner.Done(1), c.failed || c.counted >= 1);
  }
}

TEST(HexTextLine, UpperCaseDigitsAndCrLf) {
  // The array holds 65 bytes, the unset ones zero, so every length tried below stays inside it.
  const std::uint8_t bytes[65] = {0x10, 0x00, 0xAB, 0x0F};
  // A colon, two upper-case digits per byte and CR LF: the first three bytes give ":1000AB" plus
  // the line end.
  EXPECT_EQ(HexTextLine(bytes, 3), QByteArray(":1000AB\r\n"));
  EXPECT_EQ(HexTextLine(bytes, 0), QByteArray(":\r\n"));
  // 64 bytes are the most a line takes: 128 digits plus colon, CR and LF make 131.
  EXPECT_EQ(HexTextLine(bytes, 64).size(), 2 * 64 + 3);
  // One byte more, or a negative count, gives an empty array instead of a line.
  EXPECT_EQ(HexTextLine(bytes, 65), QByteArray());
  EXPECT_EQ(HexTextLine(bytes, -1), QByteArray());
}

}  // namespace
}  // namespace lxa
