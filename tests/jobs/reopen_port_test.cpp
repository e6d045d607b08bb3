// How a job opens the port of the window's field, and the lines it writes when that fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <thread>

#include "jobs/job_frame.h"
#include "serial/port_field.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;
using test::PtyPair;

TEST(OpenPort, MissingDeviceReportsBothMessagesAndNamesTheDevice) {
  struct Case {
    QString field;
    QString line;
  } cases[] = {
      {QStringLiteral("/dev/does-not-exist"),
       QStringLiteral("Fehler: /dev/does-not-exist nicht gefunden")},
      {QStringLiteral("250"), QStringLiteral("Fehler: /dev/ttyS249 (COM250) nicht gefunden")},
      {QStringLiteral("COM250"), QStringLiteral("Fehler: /dev/ttyS249 (COM250) nicht gefunden")},
      {QStringLiteral("xyz?"), QStringLiteral("Fehler: /dev/xyz? nicht gefunden")},
      {QStringLiteral("?"),
       QStringLiteral("Fehler: COM-Nr „?“ nennt keinen Port (eine Nummer n oder COMn für "
                      "/dev/ttyS<n-1>, einen Gerätenamen wie ttyUSB0, einen Pfad oder eine "
                      "Netzadresse wie rfc2217://HOST:PORT)")},
      {QStringLiteral("/dev/null"),
       QStringLiteral("Fehler: /dev/null ist keine serielle Schnittstelle")},
      // A control character of the text is shown, and forges no line of its own.
      {QStringLiteral("/dev/x\nFehler: y\x1b[2J"),
       QStringLiteral("Fehler: /dev/x\\nFehler: y\\x1b[2J nicht gefunden")},
      // Address typos are said as such, with the forms that are understood.
      {QStringLiteral("rfc2217:/bench-pc:4000"),
       QStringLiteral(
           "Fehler: rfc2217:/bench-pc:4000 ist keine gültige Netzadresse "
           "(rfc2217://HOST:PORT oder socket://HOST:PORT, IPv6 in Klammern: [::1]:7000)")},
      {QStringLiteral("telnet://bench-pc:23"),
       QStringLiteral(
           "Fehler: telnet://bench-pc:23 ist keine gültige Netzadresse "
           "(rfc2217://HOST:PORT oder socket://HOST:PORT, IPv6 in Klammern: [::1]:7000)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.toStdString());
    SerialPort port;
    MemoryHost host;
    const StatusWord word = ReopenPort(port, host, c.field, LineSettingsFor(0));
    EXPECT_EQ(word, status::kNoSuccessLine | status::kPortNotOpened | status::kSettingsNotSet);
    // The port is the cause: its message and why come first.
    EXPECT_EQ(host.TerminalText(),
              QStringLiteral("Fehler: COM Port konnte nicht geöffnet werden\r\n") + c.line +
                  QStringLiteral("\r\nFehler: COM-Parameter konnten nicht gesetzt werden\r\n"));
    EXPECT_FALSE(port.IsOpen());
    const char byte = 'x';
    EXPECT_FALSE(WriteBytes(port, &byte, 1));
  }
}

TEST(OpenPort, DeviceHeldByAnotherProgram) {
  PtyPair pty;
  SerialPort first, second;
  ASSERT_TRUE(OpenPort(first, pty.path(), LineSettingsFor(0), true));
  MemoryHost host;
  ReopenPort(second, host, pty.path(), LineSettingsFor(0));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(host.TerminalText().endsWith(
      QStringLiteral("Fehler: %1 wird von einem anderen Programm benutzt\r\n"
                     "Fehler: COM-Parameter konnten nicht gesetzt werden\r\n")
          .arg(pty.path())));
  ClosePort(first);
  EXPECT_TRUE(OpenPort(second, pty.path(), LineSettingsFor(0), true));
  ClosePort(second);
}

TEST(OpenPort, PermissionDeniedGivesTheDialoutHint) {
  // As a user who may not open the device (root may open anything, so the check runs as nobody).
  PtyPair pty;
  ASSERT_EQ(::chmod(pty.path().toLocal8Bit().constData(), 0600), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    SerialPort port;
    MemoryHost host;
    ReopenPort(port, host, pty.path(), LineSettingsFor(0));
    const bool hinted = host.TerminalText().contains(QStringLiteral("Gruppe dialout"));
    ::_exit(port.LastFailure() == OpenFailure::PermissionDenied && hinted ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OpenPort, SetsSpeedAndKeepsAnUnchangedDeviceOpen) {
  PtyPair pty;
  SerialPort port;
  MemoryHost host;
  EXPECT_EQ(ReopenPort(port, host, pty.path(), LineSettingsFor(1)), status::kNoSuccessLine);
  EXPECT_EQ(host.TerminalText(), QString());
  termios t{};
  tcgetattr(pty.slave(), &t);
  EXPECT_EQ(cfgetospeed(&t), B460800);
  const int handle = port.Handle();
  ReopenPort(port, host, pty.path(), LineSettingsFor(2));
  EXPECT_EQ(port.Handle(), handle) << "same device: no close and reopen";
  tcgetattr(pty.slave(), &t);
  EXPECT_EQ(cfgetospeed(&t), B115200);
  ClosePort(port);
}

// A port put right by hand says so; one that opens at its first try, or stays open, says nothing.
TEST(OpenPort, APortPutRightIsConfirmed) {
  PtyPair pty;
  SerialPort port;
  MemoryHost host;
  ReopenPort(port, host, QStringLiteral("/dev/does-not-exist"), LineSettingsFor(1));
  host.SetTerminalText(QString());
  EXPECT_EQ(ReopenPort(port, host, pty.path(), LineSettingsFor(1)), status::kNoSuccessLine);
  EXPECT_EQ(host.TerminalText(),
            QStringLiteral("Verbunden mit %1 (460800,8,E,1)\r\n").arg(pty.path()));
  host.SetTerminalText(QString());
  ReopenPort(port, host, pty.path(), LineSettingsFor(0));  // open already: other settings, no line
  EXPECT_EQ(host.TerminalText(), QString());
  ClosePort(port);
}

// A port whose device hung up while nobody read it (the adapter pulled and plugged in again, the
// emulator restarted behind the same link) is opened afresh, although its path did not change.

TEST(OpenPort, DescribesTheDeviceAndTheSettingsItRuns) {
  PtyPair pty;
  SerialPort port;
  EXPECT_EQ(PortDescription(port), QStringLiteral("Kein Port offen"));
  ASSERT_TRUE(OpenPort(port, pty.path(), LineSettingsFor(1), true));
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" offen mit 460800,8,E,1"));
  ASSERT_TRUE(OpenPort(port, pty.path(), LineSettingsFor(-1), true));
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" offen mit 115200,8,E,1"));
  ClosePort(port);
  EXPECT_EQ(PortDescription(port), pty.path() + QStringLiteral(" ist nicht offen"));
}

}  // namespace
}  // namespace lxa
