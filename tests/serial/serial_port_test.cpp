// The serial device on pseudo-terminals: line settings, bounded writes, hang-ups.
#include "serial/serial_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <thread>

#include "serial/port_field.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::PtyPair;

// Opens the pseudo-terminal with the first settings entry before each test and closes it after.
class PortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenPort(port, pty.path(), LineSettingsFor(0), true)); }
  void TearDown() override { ClosePort(port); }

  PtyPair pty;
  SerialPort port;
};

// Each entry of the box reaches termios as its value; "no entry" and an unknown one stand for the
// first entry.
TEST(LineSettings, EntriesGiveSpeedParityAndRawMode) {
  struct Case {
    int index;
    speed_t speed;
    bool parity;
  } cases[] = {{0, B115200, true}, {1, B460800, true}, {2, B115200, false}};
  // The table must cover every entry, so a new entry cannot go untested.
  ASSERT_EQ(std::size(cases), kLineSettingsEntries.size());
  // Both -1 and an index past the last entry give the first entry.
  EXPECT_EQ(LineSettingsFor(-1), kLineSettingsEntries[0].settings);
  EXPECT_EQ(LineSettingsFor(3), kLineSettingsEntries[0].settings);
  for (const Case& c : cases) {
    const LineSettings& settings = kLineSettingsEntries[c.index].settings;
    EXPECT_EQ(LineSettingsFor(c.index), settings);
    EXPECT_EQ(LineSettingsText(settings), QString::fromLatin1(kLineSettingsEntries[c.index].text));
    termios t{};
    // The flags set here are ones ConfigureTermios must clear, so the checks below prove they are
    // removed, not just absent.
    t.c_iflag = IXON | IXOFF | ICRNL | INPCK;
    t.c_lflag = ICANON | ECHO;
    t.c_cflag = CRTSCTS | HUPCL | CSTOPB;
    ConfigureTermios(t, settings);
    SCOPED_TRACE(c.index);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    // Of these bits only CS8 may remain: one stop bit, no hardware flow control, no hang-up on
    // close, even parity when parity is on.
    EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | CRTSCTS | HUPCL | PARODD), static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | INPCK | PARMRK | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    // VMIN and VTIME of 0 make a read return at once with whatever is there.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

// A port whose device hung up while nobody read it (the adapter pulled and plugged in again, the
// emulator restarted behind the same link) is opened afresh, although its path did not change.
TEST(OpenPort, AHungUpPortIsOpenedAfreshBehindTheSamePath) {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("monitor"));
  // Replaces the link so it points at the given pseudo-terminal.
  auto pointAt = [&link](const PtyPair& pty) {
    ::unlink(link.toLocal8Bit().constData());
    return ::symlink(pty.path().toLocal8Bit().constData(), link.toLocal8Bit().constData()) == 0;
  };
  SerialPort port;
  PtyPair first;
  ASSERT_TRUE(pointAt(first));
  ASSERT_TRUE(OpenPort(port, link, LineSettingsFor(0), true));
  first.HangUp();
  PtyPair second;
  ASSERT_TRUE(pointAt(second));
  // The path is the same as before; the open must notice the hang-up and open the device behind
  // the link anew, which the write and read then show.
  ASSERT_TRUE(OpenPort(port, link, LineSettingsFor(0), true));
  EXPECT_TRUE(WriteBytes(port, "x?\r\n", 4));
  EXPECT_EQ(second.Read(4), QByteArray("x?\r\n"));
  ClosePort(port);
}

TEST_F(PortTest, AWriteNobodyReadsEndsShortWithTheCountThatWentOut) {
  // 1 MiB, more than the unread pseudo-terminal takes, so the write stops short.
  const QByteArray data(1 << 20, 'x');
  std::size_t written = 0;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(WriteBytes(port, data.constData(), data.size(), &written));
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, static_cast<std::size_t>(data.size()));
  EXPECT_LT(clock.elapsed(), 3000) << "bounded by its 100 ms";
  // Everything that arrived on the other side must equal the reported count.
  EXPECT_EQ(static_cast<std::size_t>(pty.ReadAll(50).size()), written)
      << "the count is what really went out";
  EXPECT_EQ(port.BytesWritten(), static_cast<std::int64_t>(written)) << "and what the port counts";
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(PortTest, EveryHangUpIsTakenOnce) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PtyPair other;
    ASSERT_TRUE(OpenPort(port, other.path(), LineSettingsFor(0), true));
    EXPECT_FALSE(port.TakeHangUp());
    other.HangUp();
    // CheckHangUp sees the hang-up; TakeHangUp then reports it once and clears it.
    EXPECT_TRUE(port.CheckHangUp());
    EXPECT_TRUE(port.TakeHangUp());
    EXPECT_FALSE(port.TakeHangUp());
  }
}

}  // namespace
}  // namespace lxa
