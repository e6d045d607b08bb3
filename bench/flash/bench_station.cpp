// bench-station: lxa-flash --wait as a production station. Units are emulators at an emulated
// 115200 baud (lxa-monitor-sim --mode isp --baud 115200), plugged in at random moments on the
// station's ports: each emulator is started beside the watched folder and its link moved into it
// (the moment it appears), and pulled out again (its link removed, the emulator ended) once the
// station says its unit has ended; the port's next unit follows after a random pause.
//
// Figures: the time from a unit's link appearing to the first byte the emulator receives (median
// and worst; goal < 100 ms), each unit's transfer (progress 0 to 100) and whole time divided by its
// wire-time bound (goal <= 1.05, from the station's --json report), and the station's CPU while it
// waits with nothing to do, from /proc (goal < 0.1 % of a core).
//
//   bench-station [units, default 16] [ports, default 8] [KiB, default 64]
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using lxa::test::EmulatorProcess;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The CPU time a process's threads have used, in seconds, from the scheduler's nanosecond counts
// (the tick counts of /proc/PID/stat are too coarse for an idle process).
double CpuSeconds(qint64 pid) {
  double seconds = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(task) + QStringLiteral("/schedstat"));
    if (stat.open(QIODevice::ReadOnly))
      seconds += stat.readAll().split(' ').value(0).toDouble() / 1e9;
  }
  return seconds;
}

struct Port {
  QString link;
  std::unique_ptr<EmulatorProcess> unit;
  int watch = -1;  // inotify on its capture file
  Clock::time_point plugAt{}, appeared{};
  bool plugged = false, firstByte = false, waiting = true;
};

}  // namespace

int main(int argc, char** argv) {
  const int units = argc > 1 ? std::atoi(argv[1]) : 16;
  const int portCount = argc > 2 ? std::atoi(argv[2]) : 8;
  const long kib = argc > 3 ? std::atol(argv[3]) : 64;
  QTemporaryDir dir;
  QString hex;
  if (!lxa::test::MakeRandomHexFile(dir.path(), kib * 1024, hex)) {
    std::fprintf(stderr, "srec_cat failed\n");
    return 1;
  }
  const QString folder = dir.filePath(QStringLiteral("station"));
  QDir().mkpath(folder);
  const QString report = dir.filePath(QStringLiteral("report.json"));

  QProcess station;
  station.start(lxa::test::BinDir() + QStringLiteral("/lxa-flash"),
                {QStringLiteral("--wait"), QStringLiteral("--procedure"), QStringLiteral("isp"),
                 QStringLiteral("-p"), folder + QStringLiteral("/port*"), QStringLiteral("--count"),
                 QString::number(units), QStringLiteral("--json"), report, hex});
  station.waitForStarted();
  while (!station.readAllStandardOutput().contains("Warte auf")) station.waitForReadyRead(5000);

  // Idle with nothing plugged: the station sleeps in poll().
  const double idleCpu0 = CpuSeconds(station.processId());
  const auto idle0 = Clock::now();
  QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("5")});
  const double idle = (CpuSeconds(station.processId()) - idleCpu0) /
                      std::chrono::duration<double>(Clock::now() - idle0).count();

  std::mt19937 random(29);
  std::uniform_int_distribution<int> pause(0, 1500);
  const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::vector<Port> ports(static_cast<std::size_t>(portCount));
  const auto start = Clock::now();
  for (int i = 0; i < portCount; ++i) {
    ports[i].link = folder + QStringLiteral("/port%1").arg(i);
    ports[i].plugAt = start + std::chrono::milliseconds(pause(random));
  }
  std::vector<double> firstByteMs;
  int plugged = 0, ended = 0;
  QByteArray out;
  while (ended < units && station.state() == QProcess::Running) {
    const auto now = Clock::now();
    for (Port& p : ports) {
      if (p.waiting && plugged < units && now >= p.plugAt) {
        // Started beside the folder, then moved in: the moment the link appears is known.
        const QString aside = dir.filePath(QStringLiteral("aside"));
        p.unit = std::make_unique<EmulatorProcess>(
            QStringList{QStringLiteral("--mode"), QStringLiteral("isp"), QStringLiteral("--baud"),
                        QStringLiteral("115200"), QStringLiteral("--link"), aside});
        p.watch = inotify_add_watch(inotify, QFile::encodeName(p.unit->capturePath()).constData(),
                                    IN_MODIFY);
        p.appeared = Clock::now();
        ::rename(QFile::encodeName(aside).constData(), QFile::encodeName(p.link).constData());
        p.waiting = false;
        p.plugged = true;
        p.firstByte = false;
        ++plugged;
      }
    }
    // The first bytes, as the emulators' capture files grow.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(inotify, buffer, sizeof buffer)) > 0;) {
      const auto at = Clock::now();
      for (ssize_t i = 0; i < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
        i += static_cast<ssize_t>(sizeof *e + e->len);
        for (Port& p : ports) {
          if (p.plugged && p.watch == e->wd && !p.firstByte) {
            p.firstByte = true;
            firstByteMs.push_back(Ms(at - p.appeared));
            inotify_rm_watch(inotify, p.watch);
          }
        }
      }
    }
    // Units that ended: pulled out, and the port's next unit follows after a pause.
    out += station.readAllStandardOutput();
    for (qsizetype nl; (nl = out.indexOf('\n')) >= 0; out.remove(0, nl + 1)) {
      const QString line = QString::fromUtf8(out.left(nl));
      if (!line.startsWith(QStringLiteral("Einheit")) || line.endsWith(QStringLiteral(": Start")))
        continue;
      ++ended;
      for (Port& p : ports) {
        if (p.plugged && line.contains(p.link + QStringLiteral(":"))) {
          QFile::remove(p.link);
          p.unit.reset();
          p.plugged = false;
          p.waiting = true;
          p.plugAt = Clock::now() + std::chrono::milliseconds(pause(random));
        }
      }
    }
    station.waitForReadyRead(5);
  }
  station.waitForFinished(30000);
  const auto wall = Clock::now() - start;
  for (Port& p : ports) {
    QFile::remove(p.link);
    p.unit.reset();
  }

  QFile file(report);
  file.open(QIODevice::ReadOnly);
  const QJsonArray done =
      QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("ports")].toArray();
  std::printf("bench-station: %d units of %ld KiB on %d ports, isp at 115200, %.1f s, exit %d\n",
              static_cast<int>(done.size()), kib, portCount,
              std::chrono::duration<double>(wall).count(), station.exitCode());
  double worstTransfer = 0, worstWhole = 0;
  int failed = 0;
  for (const QJsonValue& v : done) {
    const QJsonObject u = v.toObject();
    const double bound = u[QStringLiteral("wire_seconds")].toDouble();
    const double transfer = u[QStringLiteral("transfer_seconds")].toDouble();
    const double whole = u[QStringLiteral("seconds")].toDouble();
    if (u[QStringLiteral("result")].toString() != QStringLiteral("succeeded")) ++failed;
    if (bound > 0) {
      worstTransfer = std::max(worstTransfer, transfer / bound);
      worstWhole = std::max(worstWhole, whole / bound);
    }
  }
  std::sort(firstByteMs.begin(), firstByteMs.end());
  const double median = firstByteMs.empty() ? 0 : firstByteMs[firstByteMs.size() / 2];
  const double worst = firstByteMs.empty() ? 0 : firstByteMs.back();
  std::printf(
      "  link appears -> first byte: median %.1f ms, worst %.1f ms over %zu units "
      "(goal < 100 ms)\n",
      median, worst, firstByteMs.size());
  std::printf(
      "  worst transfer / wire bound: %.3f, worst whole unit / wire bound: %.3f "
      "(goal <= 1.05)\n",
      worstTransfer, worstWhole);
  std::printf("  units failed: %d\n", failed);
  std::printf("  station CPU while idle: %.4f %% of one core (goal < 0.1 %%)\n", idle * 100);
  return failed == 0 ? 0 : 1;
}
