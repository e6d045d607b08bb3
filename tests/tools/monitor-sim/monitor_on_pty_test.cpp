// The emulator's monitor mode on a pseudo-terminal, driven byte by byte through the tool's port.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "serial/deadline.h"
#include "serial/port_field.h"
#include "serial/serial_port.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::EmulatorProcess;

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Without --files the monitor mode answers command lines and hands the firmware commands to its
// loaders; afterwards command lines are answered again.
TEST(MonitorEmulator, AnswersCommandsAndRunsTheFirmwareLoader) {
  QTemporaryDir dir;
  const QString image = dir.filePath(QStringLiteral("firmware.bin"));
  EmulatorProcess emulator({QStringLiteral("--image-out"), image});
  ASSERT_TRUE(emulator.started());
  SerialPort port;
  ASSERT_TRUE(OpenPort(port, emulator.link(), LineSettingsFor(0), false));
  const auto exchange = [&port](const QByteArray& out, int answerBytes) {
    EXPECT_TRUE(WriteBytes(port, out.constData(), static_cast<std::size_t>(out.size())));
    QByteArray answer;
    Deadline limit;
    limit.Arm(2000);
    std::uint8_t block[256];
    while (answer.size() < answerBytes && !limit.Expired()) {
      port.WaitReadable(limit);
      std::size_t n = 0;
      port.Read(block, sizeof block, n);
      answer.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
    }
    return answer;
  };
  EXPECT_EQ(exchange("Version=5\r\n", 10), QByteArray("Version=5\n"));
  EXPECT_EQ(exchange("LoadFWVRN?\r\n", 35), QByteArray("Firmware-Download (binaer) bereit\r\n"));
  // A data record of two bytes at 0x0010 and the end-of-file record, each with its checksum.
  EXPECT_EQ(exchange(QByteArray("\x02\x00\x10\x00\xAB\xCD\x76", 7), 1), QByteArray("\n"));
  EXPECT_EQ(exchange(QByteArray("\x00\x00\x00\x01\xFF", 5), 31),
            QByteArray("\nFirmware gespeichert: 2 Bytes\r\n"));
  EXPECT_EQ(exchange("Version?\r\n", 10), QByteArray("Version=5\n"));
  ClosePort(port);
  emulator.Stop();
  EXPECT_EQ(ReadAll(image), QByteArray(16, '\xFF') + "\xAB\xCD");
}

}  // namespace
}  // namespace lxa
