// The downloads' lines in English: a firmware file refused before anything is sent, and the boot
// loader's compare failure, which is one sentence in either language.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "firmware/firmware_test_util.h"
#include "support/english_catalogue.h"

namespace lxa {
namespace {

using test::EnglishCatalogue;
using test::MemoryHost;

// Each case is a file the job refuses before it talks to the device, so the expected terminal is
// the whole transcript. The application download still reports "0 bytes sent" after a failed
// check, while the boot-loader download stops at the check failure.
TEST(EnglishLines, ARefusedFirmwareFile) {
  QTemporaryDir dir;
  const QString broken = dir.filePath(QStringLiteral("broken.hex"));
  // Only the first line is spoiled, with a checksum that does not fit, which is the code 512 in
  // the expected text. The expected "33 bytes read" is the length of both lines together.
  test::WriteFile(broken, ":0400000001020304F1\n" + test::HexLine("00000001"));
  const QString outside = dir.filePath(QStringLiteral("outside.hex"));
  // The type 04 record sets the upper address to 0x0007, so the two data bytes land at 0x0007E000.
  // The syntax check counts no errors, and the job refuses the file only because of the sector
  // bounds.
  test::WriteFile(outside, test::HexLine("020000040007") + test::HexLine("02E000000102") +
                               test::HexLine("00000001"));
  // This file is never created, so the legacy job stops at opening and writes only the error line,
  // without any "opened" line.
  const QString missing = dir.filePath(QStringLiteral("missing.hex"));
  const struct {
    Job job;
    QString file;
    QString terminal;
  } cases[] = {
      {ApplicationDownloadJob(), broken,
       broken + QStringLiteral(" opened\r\n33 bytes read\r\nChecking HEX file\r\n"
                               "Error code: 512\r\nNumber of errors: 1\r\n"
                               "Error: file check failed\r\n0 bytes sent\r\n")},
      {BootloaderDownloadJob(), outside,
       outside + QStringLiteral(" opened\r\nChecking HEX file\r\nNumber of errors: 0\r\n"
                                "Error: data at address 0x0007e000 (2 bytes) lie outside "
                                "sectors 0 to 27 and cannot be written\r\n"
                                "Error: file check failed\r\n")},
      {LegacyDownloadJob(), missing, QStringLiteral("Error: file cannot be opened\r\n")},
  };
  // The expected strings are English, so the test stops if the catalogue could not be put in
  // place.
  const EnglishCatalogue english;
  ASSERT_TRUE(english.installed());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    // The pty stands in for a device with nothing attached. Reading it afterwards shows whether
    // the job wrote anything before refusing the file.
    test::PtyPair pty;
    MemoryHost host;
    EXPECT_NE(test::RunJob(c.job, host, pty.path(), c.file), 0);
    EXPECT_EQ(host.TerminalText(), c.terminal);
    EXPECT_TRUE(pty.ReadAll(50).isEmpty()) << "nothing goes to the monitor";
  }
}

TEST(EnglishLines, ACompareFailureIsOneSentenceInEitherLanguage) {
  QTemporaryDir dir;
  const QString hex = dir.filePath(QStringLiteral("f.hex"));
  // With blocks of at most 4096 bytes, 10000 bytes from address 0 give blocks at 0, 0x1000 and
  // 0x2000. The expected sentences name the second one, at 0x1000 with 4096 bytes.
  test::MakeHexFile(hex, test::Shape(10000, 0, 16));
  const QString german = QStringLiteral(
      "Fehler: Vergleich fehlgeschlagen – der Flash ab 0x00001000 (4096 Bytes) stimmt nicht mit "
      "den gesendeten Daten überein (erste Abweichung bei Adresse 0x00001000)");
  const QString english = QStringLiteral(
      "Error: compare failed – the flash from 0x00001000 (4096 bytes) does not match the data "
      "sent (first difference at address 0x00001000)");
  // The German pass runs first, with no catalogue. In the English pass the catalogue lives only
  // inside that iteration.
  for (const bool inEnglish : {false, true}) {
    SCOPED_TRACE(inEnglish);
    std::optional<EnglishCatalogue> catalogue;
    if (inEnglish) catalogue.emplace();
    test::Emulator sim;
    ASSERT_TRUE(sim.Start(QStringLiteral("isp"),
                          {QStringLiteral("--fault"), QStringLiteral("comparefail@2")}));
    MemoryHost host;
    IspOptions options;
    // Verification has to be on, or no compare takes place for the fault to spoil.
    options.verify = true;
    // Only the not-acknowledged bit is tested, so other status bits may be set along with it.
    EXPECT_NE(test::RunJob(BootloaderDownloadJob(options), host, sim.Link(), hex) &
                  status::kNotAcknowledged,
              0);
    // The sentence must be followed directly by the line end, which proves that it is written as
    // one line in either language.
    EXPECT_TRUE(host.TerminalText().contains((inEnglish ? english : german) + "\r\n"))
        << host.TerminalText().toStdString();
  }
}

}  // namespace
}  // namespace lxa
