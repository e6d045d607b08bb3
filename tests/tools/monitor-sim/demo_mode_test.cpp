// The emulator's demo mode, driven directly: one monitor that answers command lines, takes both
// firmware loaders and text and binary files, and hands over to its boot loader at a '?' that
// starts a line, until G starts the application again.
#include <gtest/gtest.h>

#include <random>

#include "fake_link.h"
#include "sim.h"

namespace lxa {
namespace {

using test::HexLine;
using test::Record;
using test::UuLines;

class DemoModeTest : public ::testing::Test {
 protected:
  std::string Say(const std::string& text) { return link.Say(*mode, text); }

  test::FakeLink link;
  std::unique_ptr<sim::Mode> mode = sim::MakeDemoMode(link, {});
};

TEST_F(DemoModeTest, ApplicationAnswersCommandsTextLinesAndBothLoaders) {
  EXPECT_EQ(Say("VOLUME=5\r\n"), "VOLUME=5\n");
  EXPECT_EQ(Say("VOLUME?\r\n"), "VOLUME=5\n");
  // Every other line, an empty one too, is a text file's line: one LF each.
  EXPECT_EQ(Say("Hallo Monitor\r\n\r\nzweite Zeile\n"), "\n\n\n");

  EXPECT_EQ(Say("LoadFWVRN?\r\n"), "Firmware-Download (binaer) bereit\r\n");
  // A first record of 10 data bytes begins with 0x0A: a record byte, not the command's LF.
  EXPECT_EQ(Say(Record("0A000000010203040506070809FF") + Record("00000001")),
            "\n\nFirmware gespeichert: 10 Bytes\r\n");
  EXPECT_EQ(mode->Image(), (sim::Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF}));

  EXPECT_EQ(Say("LoadFW?\r\n"), "Firmware-Download (Text) bereit\r\n");
  EXPECT_EQ(Say(HexLine("020010004142") + HexLine("00000001")),
            "Firmware gespeichert: 2 Bytes\r\n");
  EXPECT_EQ(mode->Image().size(), 0x12u);
  EXPECT_EQ(Say("VOLUME?\r\n"), "VOLUME=5\n");
}

TEST_F(DemoModeTest, QuestionMarkStartingALineHandsOverToTheBootLoaderUntilGo) {
  EXPECT_EQ(Say("NAME?\r\n"), "NAME=0\n");  // within a line, '?' is part of a command
  EXPECT_EQ(Say("?"), "Synchronized\r\n");
  EXPECT_EQ(Say("Synchronized\r\n"), "Synchronized\r\nOK\r\n");
  EXPECT_EQ(Say("25000\r\n"), "25000\r\nOK\r\n");
  EXPECT_EQ(Say("U 23130\r\nA 0\r\n"), "U 23130\r\n0\r\nA 0\r\n0\r\n");
  EXPECT_EQ(Say("NAME?\r\n"), "1\r\n");  // the boot loader knows no such command
  std::mt19937 random(5);
  sim::Bytes data(256);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  EXPECT_EQ(Say("W 1073745920 256\r\n" + UuLines(data)), "0\r\nOK\r\n");
  EXPECT_EQ(Say("P 0 27\r\nE 0 27\r\nP 0 0\r\nC 0 1073745920 256\r\n"), "0\r\n0\r\n0\r\n0\r\n");
  EXPECT_EQ(Say("G 0 A\r\n"), "0\r\nMonitor-Firmware gestartet\r\n");
  EXPECT_EQ(Say("NAME?\r\n"), "NAME=0\n");
  const sim::Bytes image = mode->Image();
  ASSERT_EQ(image.size(), 0x80000u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin()));

  // The next '?' starts the boot loader afresh: echo on, locked, the flash kept.
  EXPECT_EQ(Say("?"), "Synchronized\r\n");
  EXPECT_EQ(Say("Synchronized\r\n12000\r\nG 0 A\r\n"),
            "Synchronized\r\nOK\r\n12000\r\nOK\r\nG 0 A\r\n15\r\n");
  EXPECT_EQ(Say("M 64 1073745984 192\r\n"), "M 64 1073745984 192\r\n0\r\n");
}

TEST_F(DemoModeTest, ALengthByteThatIsNoTextBeginsABinaryFileThatAPauseEnds) {
  std::string frames;
  for (int size : {250, 250, 100}) {  // length bytes 251, 251 and 101 ('e')
    frames += static_cast<char>(size + 1);
    for (int i = 0; i < size; ++i) frames += static_cast<char>(0x80 + i % 64);
  }
  EXPECT_EQ(Say(frames.substr(0, 300)), "\n");
  link.Pause(600);  // a pause inside a frame does not end the file
  EXPECT_EQ(Say(frames.substr(300)), "\n\n");
  EXPECT_TRUE(link.Logged("file frame 3: 100 data bytes"));
  link.Pause(600);
  EXPECT_EQ(Say("VOLUME?\r\n"), "VOLUME=0\n");
  EXPECT_TRUE(link.Logged("demo: binary file ended"));
}

TEST_F(DemoModeTest, PausesLetAHostThatGaveUpStartAfresh) {
  EXPECT_EQ(Say("abc"), "");
  link.Pause(500);
  EXPECT_EQ(Say("?\r\n"), "abc=0\n");  // a short pause keeps the line
  EXPECT_EQ(Say("abc"), "");
  link.Pause(2100);
  EXPECT_EQ(Say("?"), "Synchronized\r\n");  // a long one drops it
  EXPECT_EQ(Say("Synchronized\r\n"), "Synchronized\r\nOK\r\n");
  link.Pause(5100);  // the boot loader, left without G, gives way
  EXPECT_EQ(Say("VOLUME?\r\n"), "VOLUME=0\n");
}

}  // namespace
}  // namespace lxa
