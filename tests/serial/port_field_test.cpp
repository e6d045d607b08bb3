/*
 * Checks how text from the port field is read as a number and turned into a device path, and how
 * an open, reopened or closed port is described in its status text.
 */
#include "serial/port_field.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <thread>

#include "support/test_support.h"

namespace lxa {
namespace {

using test::PtyPair;

TEST(PortNames, NumberPathAndDeviceName) {
  // Leading spaces are skipped and digits are read up to the first other character; a sign is
  // kept, and text without digits gives 0.
  EXPECT_EQ(ReadPortNumber(QStringLiteral("  12abc")), 12);
  EXPECT_EQ(ReadPortNumber(QStringLiteral("-3")), -3);
  EXPECT_EQ(ReadPortNumber(QStringLiteral("abc")), 0);
  // Plain numbers count from 1, so 1 is /dev/ttyS0; COM names do the same, ignoring case and
  // surrounding spaces.
  EXPECT_EQ(DevicePath(QStringLiteral("1")), QStringLiteral("/dev/ttyS0"));
  EXPECT_EQ(DevicePath(QStringLiteral("3")), QStringLiteral("/dev/ttyS2"));
  EXPECT_EQ(DevicePath(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
  EXPECT_EQ(DevicePath(QStringLiteral("ttyACM1")), QStringLiteral("/dev/ttyACM1"));
  EXPECT_EQ(DevicePath(QStringLiteral("serial/by-id/usb-FTDI-if00")),
            QStringLiteral("/dev/serial/by-id/usb-FTDI-if00"));
  EXPECT_EQ(DevicePath(QStringLiteral("COM7")), QStringLiteral("/dev/ttyS6"));
  EXPECT_EQ(DevicePath(QStringLiteral(" com12 ")), QStringLiteral("/dev/ttyS11"));
  // Zero, empty and unrecognised text give an empty path.
  EXPECT_EQ(DevicePath(QStringLiteral("COM0")), QString());
  EXPECT_EQ(DevicePath(QStringLiteral("0")), QString());
  EXPECT_EQ(DevicePath(QStringLiteral("")), QString());
  EXPECT_EQ(DevicePath(QStringLiteral("?")), QString());
}

TEST(OpenPort, DescribesTheDeviceAndTheSettingsItRuns) {
  PtyPair pty;
  SerialPort port;
  EXPECT_EQ(PortDescription(port), QStringLiteral("Kein Port offen"));
  ASSERT_TRUE(OpenPort(port, pty.path(), LineSettingsFor(1), true));
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" offen mit 460800,8,E,1"));
  // Index -1 falls back to the first entry, so the text shows 115200,8,E,1.
  ASSERT_TRUE(OpenPort(port, pty.path(), LineSettingsFor(-1), true));
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" offen mit 115200,8,E,1"));
  ClosePort(port);
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" ist nicht offen"));
}

}  // namespace
}  // namespace lxa
