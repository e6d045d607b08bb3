// The monitor's two firmware loaders in the emulator: binary records with per-record answers,
// HEX text lines paced by XOFF/XON, the image they build, and their faults.
#include "monitor_loaders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "fake_link.h"

namespace lxa {
namespace {

using test::FakeLink;
using test::HexLine;
using test::Record;

// Wraps a FirmwareLoader on a FakeLink. The link is declared first, so it is built before the
// loader that takes it. Feed clears what was sent, passes one chunk and keeps the loader's return
// value in taken.
struct Loader {
  FakeLink link;
  sim::FirmwareLoader loader{link};
  std::size_t taken = 0;
  std::string Feed(const std::string& bytes) {
    link.sent.clear();
    // OnBytes returns how many bytes it consumed. When the loader finishes partway through a
    // chunk, this count is smaller than the chunk, and the rest belongs to whoever reads after it.
    taken = loader.OnBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return link.sent;
  }
};

TEST(MonitorLoaders, BinaryRecordsAreAnsweredAndBuildTheImage) {
  Loader l;
  // Without the trailing '?', the text is no loader command: Start refuses it and sends nothing.
  EXPECT_FALSE(l.loader.Start("LoadFW"));
  EXPECT_TRUE(l.link.sent.empty());
  ASSERT_TRUE(l.loader.Start("LoadFWVRN?"));
  EXPECT_EQ(l.link.sent.back(), '\n');
  // Binary records are length, two address bytes, type, data and checksum. The type-04 record sets
  // the upper address to 0x0001, so 'A' 'B' 'C' land at 0x10010 and DD EE at 0x10013. The image
  // then ends at 0x10014 (size 0x10015), and the gap below reads 0xFF.
  const std::string records = Record("020000040001") + Record("03001000414243") +
                              Record("02001300DDEE") + Record("00000001");
  // The leading LF finishes the command line and draws no answer. Each of the four records gets
  // one LF, and the end record adds the summary: 3 + 2 = 5 data bytes.
  EXPECT_EQ(l.Feed("\n" + records + "LoadFW?\r\n"), "\n\n\n\nFirmware gespeichert: 5 Bytes\r\n");
  EXPECT_FALSE(l.loader.Active());
  EXPECT_EQ(l.taken, 1 + records.size());  // the command line after the loader is not taken
  const sim::Bytes image = l.loader.Image();
  ASSERT_EQ(image.size(), 0x10015u);
  EXPECT_EQ(image[0x1000F], 0xFF);
  EXPECT_EQ(image[0x10010], 'A');
  EXPECT_EQ(image[0x10014], 0xEE);
}

// In each case the loader ends on an error byte, sent in place of that record's LF. Earlier good
// records are still answered with LF.
TEST(MonitorLoaders, BadRecordsAndFaultsAnswerAnErrorByteAndEndTheLoader) {
  const struct {
    const char* what;
    std::vector<sim::Fault> faults;
    std::string records;
    std::string answer;
  } cases[] = {
      {"wrong checksum",
       {},
       Record("0100000041") + std::string("\x01\x00\x00\x00\x41\x00", 6),
       "\n\xFA"},
      {"address beyond the image", {}, Record("020000040200") + Record("0100000041"), "\n\xF9"},
      {"error byte at record 2",
       {test::MakeFault("error=0xFB@2")},
       Record("0100000041") + Record("0100010042"),
       "\n\xFB"},
  };
  // A fresh Loader is built for every case, because each case ends its loader.
  for (const auto& c : cases) {
    Loader l;
    l.link.faults = c.faults;
    ASSERT_TRUE(l.loader.Start("LoadFWVRN?"));
    EXPECT_EQ(l.Feed(c.records), c.answer) << c.what;
    EXPECT_FALSE(l.loader.Active()) << c.what;
  }
  // A fault at 0 acts on Start itself: Start still reports the command as taken, but it sends 0xFE
  // before the LF and leaves the loader inactive.
  Loader refused;
  refused.link.faults = {test::MakeFault("error=0xFE@0")};
  EXPECT_TRUE(refused.loader.Start("LoadFWVRN?"));
  EXPECT_EQ(refused.link.sent, "\xFE\n");
  EXPECT_FALSE(refused.loader.Active());
}

// The closing line is answered normally. The late error is sent only when the 20 ms timer that the
// fault arms fires.
TEST(MonitorLoaders, LateErrorFaultFollowsTheClosingLine) {
  Loader l;
  l.link.faults = {test::MakeFault("lateerror=0xF9@20")};
  ASSERT_TRUE(l.loader.Start("LoadFWVRN?"));
  EXPECT_EQ(l.Feed(Record("0100000041") + Record("00000001")),
            "\n\nFirmware gespeichert: 1 Bytes\r\n");
  EXPECT_EQ(l.link.timerMs, 20);
  EXPECT_TRUE(l.loader.TimerPending());
  l.link.sent.clear();
  l.loader.OnTimer();
  EXPECT_EQ(l.link.sent, "\xF9");
  EXPECT_FALSE(l.loader.TimerPending());
}

// The fault replaces record 1's LF with XOFF (0x13) and arms a 300 ms timer. OnTimer then sends
// XON (0x11) followed by the held LF.
TEST(MonitorLoaders, BinaryXoffFaultHoldsTheAnswer) {
  Loader l;
  l.link.faults = {test::MakeFault("xoff=300@1")};
  ASSERT_TRUE(l.loader.Start("LoadFWVRN?"));
  EXPECT_EQ(l.Feed(Record("0100000041")), "\x13");
  EXPECT_EQ(l.link.timerMs, 300);
  l.link.sent.clear();
  l.loader.OnTimer();
  EXPECT_EQ(l.link.sent, "\x11\n");
}

// Sixteen lines of 16 bytes at addresses 0, 16, ..., 240 make 256 bytes, which fills one page and
// draws a single XOFF with a 5 ms timer.
TEST(MonitorLoaders, TextLinesArePacedByXoffWhenThePageBufferFills) {
  Loader l;
  ASSERT_TRUE(l.loader.Start("LoadFW?"));
  std::string lines;
  for (int i = 0; i < 16; ++i) {
    char hex[64];
    std::snprintf(hex, sizeof hex, "10%04X00%s", i * 16, "000102030405060708090A0B0C0D0E0F");
    lines += HexLine(hex);
  }
  EXPECT_EQ(l.Feed(lines), "\x13");  // 256 data bytes fill the page
  EXPECT_EQ(l.link.timerMs, 5);
  l.link.sent.clear();
  l.loader.OnTimer();
  EXPECT_EQ(l.link.sent, "\x11");
  // Lower-case hex digits in the checksum are accepted.
  EXPECT_EQ(l.Feed(":00000001ff\r\n"), "Firmware gespeichert: 256 Bytes\r\n");
  EXPECT_EQ(l.loader.Image().size(), 256u);
  EXPECT_EQ(l.loader.Image()[255], 0x0F);

  // A line begun while the XOFF of the xoff fault holds finds no room: an error, the loader ends.
  // Bytes that were on their way when the XOFF went out (here the start of line 2, in the same
  // chunk) are excused.
  Loader held;
  held.link.faults = {test::MakeFault("xoff=300@1")};
  ASSERT_TRUE(held.loader.Start("LoadFW?"));
  const std::string line2 = HexLine("01010000AA");
  EXPECT_EQ(held.Feed(HexLine("0100000041") + line2.substr(0, 5)), "\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // beyond the grace for a racing host
  EXPECT_EQ(held.Feed(line2.substr(5)), "");
  EXPECT_TRUE(held.loader.Active());
  // This line began after XOFF and after the grace period, so it is refused with 0xF7.
  EXPECT_EQ(held.Feed(HexLine("01010100BB")), "\xF7");
  EXPECT_FALSE(held.loader.Active());
  EXPECT_TRUE(held.link.Logged("began while XOFF was in force"));

  // Each malformed line draws exactly one byte, 0xFA or 0xFB, and the loader ends.
  for (const char* bad :
       {"00000001FF\r\n", ":0000001FF\r\n", ":00000001FE\r\n", ":0100000041\r\n"}) {
    Loader b;
    ASSERT_TRUE(b.loader.Start("LoadFW?"));
    const std::string answer = b.Feed(bad);
    ASSERT_EQ(answer.size(), 1u) << bad;
    EXPECT_TRUE(answer[0] == '\xFA' || answer[0] == '\xFB') << bad;
    EXPECT_FALSE(b.loader.Active());
  }
}

}  // namespace
}  // namespace lxa
