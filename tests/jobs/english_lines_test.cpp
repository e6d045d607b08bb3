// The jobs' lines with the English catalogue installed: the status report, the port's failures and
// notices, and the job frame's own lines.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "jobs/file_sending.h"
#include "jobs/job_frame.h"
#include "jobs/status.h"
#include "jobs/terminal_job.h"
#include "serial/telnet_codec.h"
#include "support/english_catalogue.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::EnglishCatalogue;
using test::MemoryHost;

TEST(EnglishLines, StatusReportAndPortNotices) {
  const EnglishCatalogue english;
  // The test stops here if the catalogue did not load, because every comparison below would then
  // fail on the language rather than on the wording.
  ASSERT_TRUE(english.installed());
  const QString server = QStringLiteral("rfc2217://bench-pc:4000");
  // Each case pairs the line a function produced with the line the English catalogue must give, so
  // a failing pair names both texts.
  const struct {
    QString got;
    QString expected;
  } cases[] = {
      {StatusText(status::kTimeout), QStringLiteral("Error: timeout\r\n")},
      {StatusText(0), QStringLiteral("File transferred without errors\r\n")},
      {StatusText(status::kNoSuccessLine | status::kPortNotOpened | status::kSettingsNotSet),
       QStringLiteral("Error: COM parameters could not be set\r\nError: COM port could not be "
                      "opened\r\n")},
      {PortNoticeLine(server, {PortNotice::Kind::Refused, Setting::Parity, 3, 1}),
       QStringLiteral("Error: rfc2217://bench-pc:4000 refuses the setting parity = E (set: N)")},
      {PortNoticeLine(server, {PortNotice::Kind::Refused, Setting::Dtr, telnet::kControlDtrOff,
                               telnet::kControlDtrOn}),
       QStringLiteral("Error: rfc2217://bench-pc:4000 refuses the setting DTR = off (set: on)")},
      {PortNoticeLine(server, {PortNotice::Kind::NotAnswered, Setting::FlowControl, 0, 0}),
       QStringLiteral(
           "Error: rfc2217://bench-pc:4000 does not answer the setting flow control within 2 s")},
      {NotInWindows1252Line(QStringLiteral("Ω"), 2),
       QStringLiteral("Line 2: character \"Ω\" does not exist in Windows-1252 – nothing sent")},
      {ConnectionLostLine(QStringLiteral("/dev/ttyUSB0")),
       QStringLiteral("Error: the connection to /dev/ttyUSB0 is lost")},
  };
  // Every case is checked even after a mismatch, so one run reports all wrong lines at once.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Port field "250" stands for COM250, which maps to the device one number lower: /dev/ttyS249.
TEST(EnglishLines, APortThatIsNotFound) {
  const EnglishCatalogue english;
  ASSERT_TRUE(english.installed());
  SerialPort port;
  MemoryHost host;
  // Reopening reports three lines in this order: port not opened, the device not found, and
  // settings not set.
  ReopenPort(port, host, QStringLiteral("250"), LineSettingsFor(0));
  EXPECT_EQ(host.TerminalText(), QStringLiteral("Error: COM port could not be opened\r\n"
                                                "Error: /dev/ttyS249 (COM250) not found\r\n"
                                                "Error: COM parameters could not be set\r\n"));
  // An unopened port is described by its device path, not by the COM number it was asked for.
  EXPECT_EQ(PortDescription(port), QStringLiteral("/dev/ttyS249 is not open"));

  // A job on it: the report and the bytes line of the frame.
  QTemporaryDir dir;
  // A fresh host keeps the reopen lines above out of the job's terminal text.
  MemoryHost jobHost;
  FileImage image;
  // The frame's report puts the settings line before the port line and has no not-found line. The
  // byte count is still written, as 0, although the file was never created.
  RunJob(SendFileJob(), port, jobHost, image,
         {QStringLiteral("250"), LineSettingsFor(0), dir.filePath("a.txt")});
  EXPECT_EQ(jobHost.TerminalText(),
            QStringLiteral("Error: COM parameters could not be set\r\n"
                           "Error: COM port could not be opened\r\n0 bytes sent\r\n"));
}

}  // namespace
}  // namespace lxa
