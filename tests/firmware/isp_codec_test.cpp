// The boot loader's byte rules on their own: the answer matcher with its echo skip, and UU lines.
#include "firmware/isp_codec.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

namespace lxa {
namespace {

// The answers as the boot loader sends them, fed one byte at a time: how many bytes it takes until
// the matcher is done (0: never), and the answer then.
TEST(IspAnswerMatcher, SkipsTheEchoThenMatchesTheAnswer) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t echo;
    IspWait mode;
    std::size_t doneAt;
    int answer;
  } cases[] = {
      {"return code after the echo and its line end", "U 23130\r\n0\r\n", 9, IspWait::ReturnCode,
       12, 0},
      {"the echo is counted, not compared", "P 9 99\r\n0\r\n", 8, IspWait::ReturnCode, 11, 0},
      {"only the first digit of a code counts", "19\r\n", 0, IspWait::ReturnCode, 3, 1},
      {"a code before its line end is not yet one", "0", 0, IspWait::ReturnCode, 0, 0},
      {"OK", "OK\r\n", 0, IspWait::OkOrResend, 4, 0},
      {"RESEND", "RESEND\r\n", 0, IspWait::OkOrResend, 8, 1},
      {"OK after the echo of the crystal frequency", "25000\r\nOK\r\n", 7, IspWait::OkOrResend, 11,
       0},
      {"Synchronized", "Synchronized\r\n", 0, IspWait::Synchronized, 14, 0},
      {"a full buffer without a match is a failure", std::string(200, 'x'), 0, IspWait::OkOrResend,
       128, -1},
      {"an echo longer than the buffer", std::string(300, 'e') + "\r\n0\r\n", 302,
       IspWait::ReturnCode, 305, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IspAnswerMatcher matcher(c.mode, c.echo);
    std::size_t doneAt = 0;
    for (std::size_t i = 0; i < c.bytes.size() && doneAt == 0; ++i) {
      if (matcher.Feed(static_cast<std::uint8_t>(c.bytes[i]))) doneAt = i + 1;
    }
    EXPECT_EQ(doneAt, c.doneAt);
    EXPECT_EQ(matcher.Done(), c.doneAt != 0);
    EXPECT_EQ(matcher.Answer(), c.answer);
  }
}

TEST(UuLine, EncodesLinesOfOneTo45Bytes) {
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  const std::uint8_t cat[] = {'C', 'a', 't'};
  const std::uint8_t zeros[46] = {};
  EXPECT_EQ(UuLine(bytes, 4), QByteArray("$`0(#!```\r\n"));
  EXPECT_EQ(UuLine(cat, 3), QByteArray("#0V%T\r\n"));
  EXPECT_EQ(UuLine(zeros, 45), "M" + QByteArray(60, '`') + "\r\n");
  EXPECT_EQ(UuLine(zeros, 0), QByteArray());
  EXPECT_EQ(UuLine(zeros, 46), QByteArray());
}

}  // namespace
}  // namespace lxa
