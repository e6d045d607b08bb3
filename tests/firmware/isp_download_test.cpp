// The boot loader's waits and writes on a pseudo-terminal: what the loops around the byte rules
// add (reading, feeding, waiting, ending); the rules themselves are tested in isp_codec_test.
#include "firmware/isp_download.h"

#include <gtest/gtest.h>

#include "firmware/isp_codec.h"
#include "serial/deadline.h"
#include "serial/port_field.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;

struct OpenPty {
  test::PtyPair pty;
  SerialPort port;
  // A failed open is recorded but does not stop construction; the destructor closes the port
  // either way.
  OpenPty() { EXPECT_TRUE(OpenPort(port, pty.path(), LineSettingsFor(2), true)); }
  ~OpenPty() { ClosePort(port); }
};

TEST(IspPieces, AUuLineGoesOutAndAddsToTheChecksum) {
  OpenPty link;
  std::int32_t checksum = 5;
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  ASSERT_TRUE(SendUuLine(link.port, bytes, 4, checksum));
  EXPECT_EQ(link.pty.Read(11), QByteArray("$`0(#!```\r\n"));
  // 5 plus the bytes 1 + 2 + 3 + 4 gives 15: the sent line's data bytes are added to the running
  // checksum.
  EXPECT_EQ(checksum, 15);
  const std::uint8_t zeros[46] = {};
  // 46 bytes exceed a UU line, so the send fails and the checksum stays 15.
  EXPECT_FALSE(SendUuLine(link.port, zeros, 46, checksum));
  EXPECT_EQ(checksum, 15);
}

TEST(IspPieces, AnswerWaitEndsOnItsAnswerAFullBufferOrTheDeadline) {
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
      {"a full buffer without a match", QByteArray(300, 'x'), "", IspWait::OkOrResend, -1,
       status::kNotAcknowledged},
      {"an answer cut short", "O", "", IspWait::OkOrResend, 0, status::kTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenPty link;
    MemoryHost host;
    // The reply is queued before the wait starts, so each case depends only on its bytes and the
    // 300 ms deadline; "O" never completes OK and ends in kTimeout.
    link.pty.Write(c.input);
    Deadline deadline;
    deadline.Arm(300);
    StatusWord word = 0;
    EXPECT_EQ(WaitIspAnswer(link.port, deadline, host, c.echo, c.mode, word), c.answer);
    EXPECT_EQ(word, c.word);
  }
}

}  // namespace
}  // namespace lxa
