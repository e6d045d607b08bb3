/*
 * Checks the status word's messages and the Deadline timer. StatusText turns a word into its error
 * lines in one fixed order, independent of the order the bits are combined in. ReportStatus
 * appends that text to the host's terminal, first ending a line the monitor left open. Deadline
 * tells whether its armed time has passed and how much is left.
 */
#include "jobs/status.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>

#include "serial/deadline.h"
#include "support/test_support.h"

namespace lxa {
namespace {

// kNoSuccessLine and kErrorByte alone produce no text. A word of 0 gives the success line. The
// settings message comes before the port message.
TEST(ReportStatus, MessagesInTheirFixedOrder) {
  struct Case {
    StatusWord word;
    QString text;
  } cases[] = {
      {0, QStringLiteral("Datei fehlerfrei übertragen\r\n")},
      {status::kNoSuccessLine, QString()},
      {status::kErrorByte, QString()},
      {status::kPortNotOpened | status::kSettingsNotSet,
       QStringLiteral("Fehler: COM-Parameter konnten nicht gesetzt werden\r\n"
                      "Fehler: COM Port konnte nicht geöffnet werden\r\n")},
      {status::kTimeout | status::kFileNotOpened,
       QStringLiteral(
           "Fehler: Datei kann nicht geöffnet werden\r\nFehler: Zeitüberschreitung\r\n")},
      {status::kInvalidRecord | status::kBadLineStart | status::kFileCheckFailed,
       QStringLiteral("Fehler: Falscher Zeilenstart\r\nFehler: Ungültiger Datensatz\r\n"
                      "Fehler: Überprüfung der Datei fehlerhaft\r\n")},
      {0x1FFF, QStringLiteral("Fehler: Datei kann nicht geöffnet werden\r\n"
                              "Fehler: Unerwartetes Zeilenende\r\n"
                              "Fehler: Unerwartetes Zeichen\r\n"
                              "Fehler: Falscher Zeilenstart\r\n"
                              "Fehler: Ungültiger Datensatz\r\n"
                              "Fehler: Nicht alle Daten konnten gesendet werden\r\n"
                              "Fehler: Zeitüberschreitung\r\n"
                              "Fehler: Bestätigungsfehler\r\n"
                              "Fehler: Überprüfung der Datei fehlerhaft\r\n"
                              "Fehler: COM-Parameter konnten nicht gesetzt werden\r\n"
                              "Fehler: COM Port konnte nicht geöffnet werden\r\n")},
  };
  for (const Case& c : cases) EXPECT_EQ(StatusText(c.word), c.text) << std::hex << c.word;
}

// A separating \r\n is added only when the terminal's text does not already end in \n or \r. In
// the "ok\r" case the message follows the \r directly. Empty text needs none, and kNoSuccessLine
// alone leaves the text unchanged.
TEST(ReportStatus, StartsOnALineOfItsOwn) {
  // The monitor's last text may end without a line end ("ERR_FLASHWRITE" after its error byte).
  const struct {
    QString before;
    StatusWord word;
    QString after;
  } cases[] = {
      {QStringLiteral("\u00f9ERR_FLASHWRITE"), status::kNotAcknowledged,
       QStringLiteral("\u00f9ERR_FLASHWRITE\r\nFehler: Bestätigungsfehler\r\n")},
      {QStringLiteral("ok\r\n"), 0, QStringLiteral("ok\r\nDatei fehlerfrei übertragen\r\n")},
      {QStringLiteral("ok\r"), status::kTimeout,
       QStringLiteral("ok\rFehler: Zeitüberschreitung\r\n")},
      {QString(), status::kTimeout, QStringLiteral("Fehler: Zeitüberschreitung\r\n")},
      {QStringLiteral("text"), status::kNoSuccessLine, QStringLiteral("text")},
  };
  for (const auto& c : cases) {
    test::MemoryHost host;
    host.SetTerminalText(c.before);
    ReportStatus(host, c.word);
    EXPECT_EQ(host.TerminalText(), c.after) << c.before.toStdString();
  }
}

TEST(Deadline, ExpiresAfterItsTimeAndTellsTheRest) {
  Deadline d;
  d.Arm(150);
  EXPECT_FALSE(d.Expired());
  // Just after arming, the remaining time lies above 100 ms and at most the 150 ms armed.
  EXPECT_GT(d.RemainingMs(), 100);
  EXPECT_LE(d.RemainingMs(), 150);
  std::this_thread::sleep_for(std::chrono::milliseconds(160));
  EXPECT_TRUE(d.Expired());
  // Once expired, RemainingMs stays at 0 rather than going negative.
  EXPECT_EQ(d.RemainingMs(), 0);
  // Re-arming moves the limit.
  d.Arm(1500);
  EXPECT_FALSE(d.Expired());
}

}  // namespace
}  // namespace lxa
