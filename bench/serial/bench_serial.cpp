// Figures of the serial link:
//  1. CPU time a job spends waiting 1,500 ms for an answer that never comes;
//  2. wake-up latency of the answer receiver: the emulator's answer line end to ReceiveAnswers
//     returning, over 1,000 round trips on a pseudo-terminal.
#include <sys/resource.h>

#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "jobs/job_host.h"
#include "jobs/monitor_protocol.h"
#include "serial/deadline.h"
#include "serial/port_field.h"
#include "serial/serial_port.h"
#include "support/test_support.h"

using namespace lxa;
using Clock = std::chrono::steady_clock;

namespace {

// Only the calling thread's user and system time is counted, in milliseconds, so work done by
// other threads stays out.
double ThreadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// This terminal drops all text, so terminal handling adds no cost to the figures.
class NullTerminal : public TerminalSink {
 public:
  void AppendTerminal(const QString&) override {}
  void AddTerminalLine(const QString&) override {}
  void SetTerminalText(const QString&) override {}
  QString TerminalText() override { return {}; }
  void CaretToEnd() override {}
  void RepaintTerminal() override {}
};

}  // namespace

int main() {
  NullTerminal terminal;
  {
    // Nothing ever writes to this pty, so ReceiveAnswers waits until the 1500 ms deadline. The CPU
    // it uses in that time is the figure reported.
    test::PtyPair silent;
    SerialPort port;
    Deadline deadline;
    OpenPort(port, silent.path(), LineSettingsFor(0), true);
    const double cpu0 = ThreadCpuMs();
    const auto t0 = Clock::now();
    deadline.Arm(1500);
    ReceiveAnswers(port, deadline, terminal, LineEnds(1));
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const double cpu = ThreadCpuMs() - cpu0;
    std::printf("silent wait: %.1f ms wall, %.3f ms CPU = %.4f %% of the wait\n", wall, cpu,
                100.0 * cpu / wall);
  }
  {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("monitor"));
    QProcess sim;
    sim.start(test::BinDir() + QStringLiteral("/lxa-monitor-sim"),
              {QStringLiteral("--link"), link});
    // This waits up to 5 s for the emulator's first output before opening its link.
    sim.waitForReadyRead(5000);
    SerialPort port;
    Deadline deadline;
    if (!OpenPort(port, link, LineSettingsFor(0), true)) {
      std::fprintf(stderr, "cannot open the emulator's port\n");
      return 1;
    }
    std::vector<double> us;
    for (int i = 0; i < 1000; ++i) {
      SendLine(port, QStringLiteral("Version?"));
      // The clock starts after SendLine returns, so the time covers the emulator's answer and the
      // receiver's wake-up, not the send.
      const auto t0 = Clock::now();
      deadline.Arm(1500);
      const Answers answers = ReceiveAnswers(port, deadline, terminal, LineEnds(1));
      us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      if (answers.lines != 1) std::fprintf(stderr, "round trip %d: no answer\n", i);
    }
    std::sort(us.begin(), us.end());
    std::printf(
        "round trip command -> answer line (1000 on a pty with lxa-monitor-sim): median %.0f us, "
        "p99 %.0f us\n",
        us[us.size() / 2], us[us.size() * 99 / 100]);
    sim.terminate();
    sim.waitForFinished();
  }
  {
    // The pure wake-up: the test writes a line end while the receiver sleeps in poll().
    test::PtyPair pty;
    SerialPort port;
    Deadline deadline;
    OpenPort(port, pty.path(), LineSettingsFor(0), true);
    std::vector<double> us;
    for (int i = 0; i < 1000; ++i) {
      Clock::time_point sent;
      // The 300 µs sleep lets the receiver reach its wait before the line end is written. The time
      // is taken just before the write, so it marks the moment the byte enters the pty.
      std::thread monitor([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        sent = Clock::now();
        pty.Write("\n");
      });
      deadline.Arm(1500);
      ReceiveAnswers(port, deadline, terminal, LineEnds(1));
      const auto got = Clock::now();
      // The thread writes sent, and joining it before sent is read makes that write visible here.
      monitor.join();
      us.push_back(std::chrono::duration<double, std::micro>(got - sent).count());
    }
    std::sort(us.begin(), us.end());
    std::printf(
        "wake-up line end -> ReceiveAnswers returns (1000 on a pty): median %.0f us, p99 %.0f us\n",
        us[us.size() / 2], us[us.size() * 99 / 100]);
  }
  return 0;
}
