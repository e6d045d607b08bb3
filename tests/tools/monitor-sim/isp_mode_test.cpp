// The emulator's boot-loader mode, driven directly: synchronisation and echo, the return-code
// rules of the flash commands, UU data with checksum lines, and its faults.
#include <gtest/gtest.h>

#include <random>

#include "fake_link.h"
#include "sim.h"

namespace lxa {
namespace {

using test::FakeLink;
using test::UuLines;

constexpr const char* kRam = "1073745920";  // 0x40001000

class IspModeTest : public ::testing::Test {
 protected:
  void Open(std::vector<sim::Fault> faults = {}, sim::ModeOptions options = {}) {
    link.faults = std::move(faults);
    mode = sim::MakeIspMode(link, options);
  }
  std::string Say(const std::string& text) { return link.Say(*mode, text); }
  // Synchronisation, crystal, unlock and echo off, as the tool does it.
  void Synchronise() {
    ASSERT_EQ(Say("?"), "Synchronized\r\n");
    ASSERT_EQ(Say("Synchronized\r\n"), "Synchronized\r\nOK\r\n");
    ASSERT_EQ(Say("25000\r\n"), "25000\r\nOK\r\n");
    ASSERT_EQ(Say("U 23130\r\n"), "U 23130\r\n0\r\n");
    ASSERT_EQ(Say("A 0\r\n"), "A 0\r\n0\r\n");
  }

  FakeLink link;
  std::unique_ptr<sim::Mode> mode;
};

TEST_F(IspModeTest, WritesUuDataThroughRamIntoFlash) {
  Open();
  Synchronise();
  // The documented vector: 01 02 03 04 is "$`0(#!```" with the checksum line 10.
  EXPECT_EQ(Say(std::string("W ") + kRam + " 4\r\n"), "0\r\n");
  EXPECT_EQ(Say("$`0(#!```\r\n"), "");
  EXPECT_EQ(Say("10\r\n"), "OK\r\n");
  EXPECT_EQ(Say(std::string("R ") + kRam + " 4\r\n"), "0\r\n$`0(#!```\r\n10\r\n");
  EXPECT_EQ(Say("OK\r\n"), "");

  std::mt19937 random(7);
  sim::Bytes data(4096);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  EXPECT_EQ(Say(std::string("W ") + kRam + " 4096\r\n"), "0\r\n");
  EXPECT_EQ(Say(UuLines(data)), "OK\r\nOK\r\nOK\r\nOK\r\nOK\r\n");  // 92 lines: 5 checksums
  EXPECT_EQ(Say("P 0 27\r\nE 0 27\r\n"), "0\r\n0\r\n");
  EXPECT_EQ(Say("P 1 1\r\n"), "0\r\n");
  EXPECT_EQ(Say(std::string("C 4096 ") + kRam + " 4096\r\n"), "0\r\n");
  EXPECT_EQ(Say("G 0 A\r\n"), "0\r\n");
  EXPECT_TRUE(link.Logged("user program started"));
  EXPECT_EQ(Say("J\r\n"), "");  // the boot loader has left

  const sim::Bytes image = mode->Image();
  ASSERT_EQ(image.size(), 0x80000u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + 4096));
  EXPECT_EQ(std::count(image.begin(), image.end(), 0xFF) + 4096 -
                std::count(data.begin(), data.end(), 0xFF),
            static_cast<long>(image.size()));
}

TEST_F(IspModeTest, EchoesUntilEchoOffAndAcceptsRepeatedSynchronisation) {
  Open();
  EXPECT_EQ(Say("xyz"), "");  // nothing but '?' is heard before synchronisation
  EXPECT_EQ(Say("?"), "Synchronized\r\n");
  EXPECT_EQ(Say("Synchronised\r\n"), "Synchronised\r\n");  // wrong text: back to waiting for '?'
  EXPECT_EQ(Say("?"), "Synchronized\r\n");
  EXPECT_EQ(Say("Synchronized\r\n"), "Synchronized\r\nOK\r\n");
  EXPECT_EQ(Say("12000\r\n"), "12000\r\nOK\r\n");
  EXPECT_EQ(Say("J\r\n"), "J\r\n0\r\n385940773\r\n");
  EXPECT_EQ(Say("\r\n"), "\r\n");  // surplus line ends are echoed and ignored
  EXPECT_EQ(Say("A 0\r\n"), "A 0\r\n0\r\n");
  EXPECT_EQ(Say("J\r\n"), "0\r\n385940773\r\n");
  EXPECT_EQ(Say("A 1\r\n"), "0\r\n");
  EXPECT_EQ(Say("K\r\n"), "K\r\n0\r\n2\r\n12\r\n");
}

TEST_F(IspModeTest, ReturnCodesOfTheFlashCommands) {
  Open();
  ASSERT_EQ(Say("?"), "Synchronized\r\n");
  Say("Synchronized\r\n");
  Say("25000\r\n");
  Say("A 0\r\n");
  const std::string ram = kRam;
  const struct {
    std::string command;
    const char* answer;
  } steps[] = {
      {"M 4096 8192 64", "0"},  // compare needs no unlock
      {"E 0 27", "15"},         // locked
      {"C 0 " + ram + " 256", "15"},
      {"G 0 A", "15"},
      {"U 12345", "16"},
      {"U", "12"},
      {"U 23130", "0"},
      {"E 0 27", "9"},  // not prepared
      {"P 0 28", "7"},
      {"P 3 1", "7"},
      {"P 0", "12"},
      {"P 0 x", "12"},
      {"Q 1 2", "1"},
      {"W 1073745921 4", "13"},
      {"W " + ram + " 6", "6"},
      {"W 0 4", "14"},
      {"W 1073774590 8", "13"},
      {"W 1073774588 8", "14"},  // past the end of RAM
      {"C 0 " + ram + " 256", "9"},
      {"P 0 1", "0"},
      {"C 1 " + ram + " 256", "3"},
      {"C 0 1073745922 256", "2"},
      {"C 0 " + ram + " 300", "6"},
      {"C 0 1073774336 512", "4"},
      {"C 516096 " + ram + " 4096", "5"},  // 0x7E000: past sector 27
      {"C 0 " + ram + " 4096", "0"},
      {"C 0 " + ram + " 256", "9"},     // the copy used up the prepare of sector 0
      {"C 4096 " + ram + " 256", "0"},  // sector 1 is still prepared
      {"P 27 27", "0"},
      {"C 512000 " + ram + " 4096", "0"},  // sector 27, the last one
      {"G 2 A", "13"},
      {"G 0 X", "12"},
      {"I 0 0", "8\r\n0\r\n0"},
      {"I 2 26", "0"},
      {"M 1 " + ram + " 4", "13"},
      {"M 0 1073745922 4", "13"},
      {"M 0 " + ram + " 6", "6"},
      {"M 0 " + ram, "12"},
      {"M 0 x 4", "12"},
      {"M 524284 " + ram + " 8", "14"},  // past the end of flash
      {"M 0 1073774588 8", "14"},        // past the end of RAM
  };
  for (const auto& s : steps) {
    EXPECT_EQ(Say(s.command + "\r\n"), std::string(s.answer) + "\r\n") << s.command;
  }
  // An over-long line is refused without being stored.
  EXPECT_EQ(Say(std::string(5000, 'W') + "\r\n"), "1\r\n");
}

TEST_F(IspModeTest, CompareSeesTheBootVectorsBelow0x40AndNamesTheFirstDifferingWord) {
  Open({test::MakeFault("comparefail@3")});
  Synchronise();
  std::mt19937 random(3);
  sim::Bytes data(4096);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  const std::string ram = kRam, ram64 = std::to_string(0x40001000 + 64);
  Say("W " + ram + " 4096\r\n" + UuLines(data) + "P 0 27\r\nE 0 27\r\nP 0 0\r\n");
  ASSERT_EQ(Say("C 0 " + ram + " 4096\r\n"), "0\r\n");

  // From 0x40 on, flash holds what RAM holds; below it the boot loader's vectors show.
  EXPECT_EQ(Say("M 64 " + ram64 + " 4032\r\n"), "0\r\n");
  EXPECT_EQ(Say("M 0 " + ram + " 4096\r\n"), "10\r\n0\r\n");
  EXPECT_TRUE(link.Logged("first difference at offset 0"));
  EXPECT_EQ(Say("R 0 4\r\n"), "0\r\n" + UuLines({0x18, 0xF0, 0x9F, 0xE5}));  // LDR PC, [PC, #24]
  Say("OK\r\n");
  // The fault makes the third compare fail, whatever the memories hold.
  EXPECT_EQ(Say("M 64 " + ram64 + " 4032\r\n"), "10\r\n0\r\n");
  EXPECT_TRUE(link.Logged("fault: compare 3"));
  // A word changed in RAM: the offset of that word, counted from the first address.
  Say("W " + std::to_string(0x40001000 + 1000) + " 4\r\n" + UuLines({1, 2, 3, 4}));
  EXPECT_EQ(Say("M 64 " + ram64 + " 4032\r\n"), "10\r\n936\r\n");
  EXPECT_EQ(Say("M " + ram64 + " 64 936\r\n"), "0\r\n");
  // The image is the flash itself, vectors and all, as the copy wrote it.
  const sim::Bytes image = mode->Image();
  EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin()));
}

TEST_F(IspModeTest, ChecksumMismatchAndResendFaultAnswerResendAndKeepNothing) {
  Open({test::MakeFault("resend@2"), test::MakeFault("rc=9@4")});
  Synchronise();
  const sim::Bytes data{1, 2, 3, 4};
  EXPECT_EQ(Say(std::string("W ") + kRam + " 4\r\n"), "0\r\n");
  EXPECT_EQ(Say("$`0(#!```\r\n11\r\n"), "RESEND\r\n");  // wrong sum
  EXPECT_EQ(Say("$`0(#!```\r\n10\r\n"), "RESEND\r\n");  // the fault at checksum 2
  EXPECT_TRUE(link.Logged("fault: RESEND at checksum 2"));
  EXPECT_EQ(Say("$`0(#!```\r\n10\r\n"), "OK\r\n");
  EXPECT_EQ(Say("P 0 0\r\n"), "9\r\n");  // command 4 (U, A, W, P) has the forced code
  EXPECT_EQ(Say("P 0 0\r\n"), "0\r\n");
  // A malformed data line spoils its group.
  EXPECT_EQ(Say(std::string("W ") + kRam + " 4\r\n"), "0\r\n");
  EXPECT_EQ(Say("$`0\r\n10\r\n"), "RESEND\r\n");
}

TEST_F(IspModeTest, CopyOverDataThatWasNotErasedIsLoggedAndShowsInTheImage) {
  Open();
  Synchronise();
  Say(std::string("W ") + kRam + " 4\r\n$`0(#!```\r\n10\r\n");
  Say(std::string("P 0 0\r\nC 0 ") + kRam + " 256\r\n");
  Say(std::string("W ") + kRam + " 4\r\n");
  EXPECT_EQ(Say(UuLines({0xF0, 0x0F, 0xFF, 0x00})), "OK\r\n");
  EXPECT_EQ(Say(std::string("P 0 0\r\nC 0 ") + kRam + " 256\r\n"), "0\r\n0\r\n");
  EXPECT_TRUE(link.Logged("not erased"));
  const sim::Bytes image = mode->Image();
  EXPECT_EQ(sim::Bytes(image.begin(), image.begin() + 4), (sim::Bytes{0x00, 0x02, 0x03, 0x00}));
}

TEST_F(IspModeTest, ChatterFaultKeepsTheStartedProgramTalking) {
  Open({test::MakeFault("chatter")});
  Synchronise();
  const std::string go = Say("G 0 A\r\n");
  EXPECT_TRUE(go.starts_with("0\r\nMonitor gestartet, Messwert 1\r\n")) << go.substr(0, 40);
  EXPECT_GE(go.size(), 4096u);
  EXPECT_GE(link.timerMs, 0);
  EXPECT_NE(link.FireTimer(*mode).find("Monitor gestartet"), std::string::npos);
}

TEST_F(IspModeTest, AnswerTwiceAndSilentGoFaults) {
  Open({test::MakeFault("twice@3"), test::MakeFault("gosilent")});
  Synchronise();  // U and A are commands 1 and 2
  EXPECT_EQ(Say("P 0 27\r\n"), "0\r\n0\r\n");
  EXPECT_EQ(Say("P 0 27\r\n"), "0\r\n");
  EXPECT_EQ(Say("G 0 A\r\n"), "");
  EXPECT_TRUE(link.Logged("go, user program started"));
}

TEST_F(IspModeTest, WithoutEchoTheAnswersComeAlone) {
  Open({}, {.echo = false});
  EXPECT_EQ(Say("?"), "Synchronized\r\n");
  EXPECT_EQ(Say("Synchronized\r\n"), "OK\r\n");
  EXPECT_EQ(Say("25000\r\n"), "OK\r\n");
  EXPECT_EQ(Say("U 23130\r\n"), "0\r\n");
}

}  // namespace
}  // namespace lxa
