// Send Terminal as a job: every line with its answer, and how it ends when one does not come.
#include "jobs/terminal_job.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "jobs/job_frame.h"
#include "jobs/job_runner.h"
#include "jobs/monitor_protocol.h"
#include "serial/port_field.h"
#include "serial/serial_port.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;

class SendTerminalTest : public ::testing::Test {
 protected:
  // The terminal text is the job's input. A new JobRunner per run starts the job with entry -1's
  // settings. Progress is polled every 5 ms for up to 10 s until the job has ended.
  void Run(const QString& terminal, const QString& port) {
    host.SetTerminalText(terminal);
    JobRunner runner(serial, host);
    runner.SetJob(JobKind::SendTerminal, SendTerminalJob());
    runner.SetParameter(0);
    ASSERT_TRUE(runner.StartJob(JobKind::SendTerminal, {port, LineSettingsFor(-1), QString()}));
    QElapsedTimer clock;
    clock.start();
    while (runner.IsJobRunning() && clock.elapsed() < 10000) QThread::msleep(5);
    ASSERT_FALSE(runner.IsJobRunning());
  }
  // The port outlives each runner, so a port opened before Run is the one the job reopens.
  SerialPort serial;
  MemoryHost host;
};

TEST_F(SendTerminalTest, EveryLineWithItsAnswer) {
  test::EmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  const QString lines = QStringLiteral("A?\r\nB=1\r\nC!\r\n");
  Run(lines, emulator.link());
  // Each sent line is echoed into the terminal, followed by a space and the monitor's answer,
  // after the original text.
  EXPECT_EQ(host.TerminalText(), lines + QStringLiteral("A? A=0\nB=1 B=1\nC! OK\n"));
  EXPECT_TRUE(host.CaretAtEnd());
  // The poll was off for the job's run and on again after it.
  EXPECT_EQ(host.PollHistory(), (std::vector<bool>{false, true}));
}

TEST_F(SendTerminalTest, StopsAtTheFirstLineWithoutAnswer) {
  test::PtyPair silent;
  Run(QStringLiteral("one?\r\ntwo?\r\n"), silent.path());
  // Only the first line went out: the job ends at its time-out without sending the second.
  EXPECT_EQ(silent.ReadAll(), QByteArray("one?\r\n"));
  EXPECT_EQ(host.TerminalText(),
            QStringLiteral("one?\r\ntwo?\r\none? Fehler: Zeitüberschreitung\r\n"));
}

TEST_F(SendTerminalTest, AnOverlongLineIsRefusedBeforeAnythingGoesOut) {
  test::PtyPair pty;
  // The overlong line is the second, yet not even the valid first line is sent: the whole text is
  // checked before any write.
  Run(QStringLiteral("ok?\r\n") + QString(250, QLatin1Char('x')) + QStringLiteral("\r\n"),
      pty.path());
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  EXPECT_TRUE(
      host.TerminalText().contains(QStringLiteral("Fehler: Zeile 2 ist zu lang (250 Bytes")));
}

TEST_F(SendTerminalTest, ALineWithACharacterWindows1252LacksStopsItBeforeAnythingGoesOut) {
  const struct {
    QString line;
    QString character;
  } cases[] = {
      {QStringLiteral("Helligkeit \u2192 hoch"), QStringLiteral("\u2192")},
      {QStringLiteral("ok=\u2713"), QStringLiteral("\u2713")},
      {QStringLiteral("R=1\u03A9"), QStringLiteral("\u03A9")},
      {QStringLiteral("E=\U0001F600"), QStringLiteral("\U0001F600")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    test::PtyPair pty;
    Run(QStringLiteral("ok?\r\n") + c.line + QStringLiteral("\r\n"), pty.path());
    EXPECT_EQ(pty.ReadAll(), QByteArray());
    EXPECT_TRUE(host.TerminalText().contains(
        QStringLiteral("Zeile 2: Zeichen „%1“ gibt es in Windows-1252 nicht – nichts gesendet")
            .arg(c.character)))
        << host.TerminalText().toStdString();
  }
}

TEST_F(SendTerminalTest, AWriteThatCannotGoOutIsReported) {
  // Nobody reads the monitor's side: the line's write stays short once the line is full.
  test::PtyPair deaf;
  ASSERT_TRUE(OpenPort(serial, deaf.path(), LineSettingsFor(0), true));
  // A 1 MiB write into the unread pseudo-terminal stays short, leaving no room for the job's line.
  const QByteArray filler(1 << 20, 'x');
  std::size_t written = 0;
  ASSERT_FALSE(WriteBytes(serial, filler.constData(), filler.size(), &written));
  Run(QStringLiteral("one?\r\n"), deaf.path());
  EXPECT_EQ(host.TerminalText(),
            QStringLiteral("one?\r\none? Fehler: Nicht alle Daten konnten gesendet werden\r\n"));
}

TEST_F(SendTerminalTest, AnUnplugDuringTheJobIsSaidBesideTheTimeOut) {
  test::PtyPair pty;
  std::thread monitor([&] {
    // Six bytes are "one?\r\n". After the hang-up the second line gets no answer either, and the
    // lost connection is said after the time-out.
    pty.Read(6);  // the first line went out: now the adapter is pulled
    pty.HangUp();
  });
  Run(QStringLiteral("one?\r\ntwo?\r\n"), pty.path());
  monitor.join();
  EXPECT_EQ(host.TerminalText(),
            QStringLiteral("one?\r\ntwo?\r\none? Fehler: Zeitüberschreitung\r\n") +
                ConnectionLostLine(pty.path()) + QStringLiteral("\r\n"));
}

TEST_F(SendTerminalTest, AnEmptyTerminalSendsNothingAndThePollGoesOn) {
  test::PtyPair pty;
  Run(QString(), pty.path());
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  EXPECT_EQ(host.TerminalText(), QString());
  EXPECT_EQ(host.PollHistory(), (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace lxa
