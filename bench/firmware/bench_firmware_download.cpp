// bench-firmware-download: the three firmware procedures against the emulator at an emulated
// 115200 baud (lxa-monitor-sim --baud 115200), with a random image as a HEX file of 16 data bytes
// per record (srec_cat), and Debian's lpc21isp on the same file, emulator and baud.
//
// Figures per procedure: the transfer's wall time (progress bar set to 0 until it reaches 100) and
// the whole job's wall time, each divided by the wire-time lower bound: every byte the host put on
// the line (the emulator's capture) at 10 bits per character (the emulator paces a
// pseudo-terminal at 10 bits: a pty keeps no parity, so the 8E1 of the monitor downloads cannot be
// paced at 11); and the job's CPU seconds (this process: the job runs on the calling thread).
// Goals: <= 1.05 for the application and boot-loader downloads.
//
// latency: each procedure with the emulator holding every answer back 0, 1 and 16 ms
// (lxa-monitor-sim --latency), as a USB adapter's latency timer or a network's round trip does:
// the round trips (answers the tool waited for, the emulator's tx: lines) and the transfer time
// divided by the wire bound at each latency.
// net: the boot-loader and application downloads through Debian's ser2net on loopback
// (rfc2217://), divided by the wire bound, with ser2net's character delay on (its default) and off.
// Goal: <= 1.10.
//
//   bench-firmware-download [KiB, default 256] [app] [legacy] [isp] [lpc21isp] [latency] [net]
//   (default: all)
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "firmware/firmware_jobs.h"
#include "support/network_support.h"
#include "support/test_support.h"

using namespace lxa;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kBaud = 115200;
constexpr double kBitsPerCharacter = 10.0;

using test::TimedHost;

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

qint64 CaptureSize(const test::EmulatorProcess& sim) { return QFileInfo(sim.capturePath()).size(); }

void Report(const char* name, StatusWord word, qint64 wireBytes, double transfer, double total,
            double cpu) {
  const double bound = static_cast<double>(wireBytes) * kBitsPerCharacter / kBaud;
  std::printf(
      "%-32s status 0x%04x  %8lld bytes on the wire  bound %7.2f s  transfer %7.2f s (%.3f)  "
      "job %7.2f s (%.3f)  CPU %.2f s\n",
      name, static_cast<unsigned>(word), static_cast<long long>(wireBytes), bound, transfer,
      transfer / bound, total, total / bound, cpu);
  std::fflush(stdout);
}

struct Measured {
  StatusWord word = 0xFFFF;
  qint64 wireBytes = 0;
  double transfer = 0;
  double total = 0;
  double cpu = 0;
  int roundTrips = 0;
  double Bound() const { return static_cast<double>(wireBytes) * kBitsPerCharacter / kBaud; }
};

// One job against a paced emulator, its answers held back latencyMs, reached directly or through
// ser2net (rfc2217://) in front of it.
Measured Measure(const char* name, const Job& job, const QString& mode, const QString& hex,
                 int latencyMs = 0, bool throughSer2net = false, bool chardelay = true) {
  Measured m;
  test::EmulatorProcess sim({QStringLiteral("--mode"), mode, QStringLiteral("--baud"),
                             QString::number(kBaud), QStringLiteral("--latency"),
                             QString::number(latencyMs)});
  if (!sim.started()) {
    std::fprintf(stderr, "%s: the emulator does not start\n", name);
    return m;
  }
  test::Ser2net ser2net;
  QString port = sim.link();
  if (throughSer2net) {
    if (!ser2net.Start({{sim.link(), true, QStringLiteral("115200n81"), chardelay}})) {
      std::fprintf(stderr, "%s: ser2net does not start\n", name);
      return m;
    }
    port = ser2net.Url(0);
  }
  TimedHost host;
  SerialPort serial;
  FileImage image;
  // Through ser2net the server sets the pty; 8N1 is all a pty carries.
  const LineSettings settings = LineSettingsFor(throughSer2net ? 2 : -1);
  const double cpu0 = CpuSeconds(RUSAGE_SELF);
  const auto t0 = Clock::now();
  m.word = RunJob(job, serial, host, image, {port, settings, hex});
  const auto t1 = Clock::now();
  m.cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
  ClosePort(serial);
  sim.Stop();
  m.wireBytes = CaptureSize(sim);
  m.transfer = Seconds(host.end - host.start);
  m.total = Seconds(t1 - t0);
  m.roundTrips = static_cast<int>(sim.Log().count(QStringLiteral("\ntx: ")));
  return m;
}

void Run(const char* name, const Job& job, const QString& mode, const QString& hex) {
  const Measured m = Measure(name, job, mode, hex);
  Report(name, m.word, m.wireBytes, m.transfer, m.total, m.cpu);
}

void RunLatencies(const char* name, const Job& job, const QString& mode, const QString& hex) {
  std::printf("%-22s", name);
  std::fflush(stdout);
  int roundTrips = -1;
  for (const int ms : {0, 1, 16}) {
    const Measured m = Measure(name, job, mode, hex, ms);
    if (roundTrips < 0) {
      roundTrips = m.roundTrips;
      std::printf(" %6d round trips", roundTrips);
    }
    std::printf("  %2d ms: %7.2f s (%.3f)%s", ms, m.transfer, m.transfer / m.Bound(),
                m.word ? " FAILED" : "");
    std::fflush(stdout);
  }
  std::printf("\n");
}

void RunLpc21isp(const QString& hex) {
  test::EmulatorProcess sim({QStringLiteral("--mode"), QStringLiteral("isp"),
                             QStringLiteral("--baud"), QString::number(kBaud)});
  if (!sim.started()) return;
  QProcess tool;
  const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
  const auto t0 = Clock::now();
  tool.start(QStringLiteral("lpc21isp"), {QStringLiteral("-debug0"), hex, sim.link(),
                                          QString::number(kBaud), QStringLiteral("12000")});
  tool.waitForFinished(-1);
  const auto t1 = Clock::now();
  const double cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
  sim.Stop();
  Report("lpc21isp (isp mode)", tool.exitCode() == 0 ? 0 : 0x40, CaptureSize(sim), Seconds(t1 - t0),
         Seconds(t1 - t0), cpu);
}

}  // namespace

int main(int argc, char** argv) {
  long kib = 256;
  std::set<std::string> which;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const long n = std::strtol(argv[i], &end, 10);
    if (*end == '\0' && n > 0) {
      kib = n;
    } else {
      which.insert(argv[i]);
    }
  }
  if (kib > 480 || which.size() > 6) {
    std::fprintf(stderr,
                 "usage: bench-firmware-download [KiB 1..480] [app] [legacy] [isp] [lpc21isp] "
                 "[latency] [net]\n");
    return 2;
  }
  auto wanted = [&](const char* name) { return which.empty() || which.count(name); };
  QTemporaryDir dir;
  QString hex;
  if (!lxa::test::MakeRandomHexFile(dir.path(), kib * 1024, hex)) {
    std::fprintf(stderr, "srec_cat failed\n");
    return 1;
  }
  std::printf(
      "%ld KiB image, 16 data bytes per record, %ld baud, bound at %.0f bits per character\n", kib,
      kBaud, kBitsPerCharacter);
  if (wanted("app"))
    Run("application download", ApplicationDownloadJob(), QStringLiteral("monitor"), hex);
  if (wanted("isp"))
    Run("boot-loader download", BootloaderDownloadJob(), QStringLiteral("isp"), hex);
  if (wanted("lpc21isp")) RunLpc21isp(hex);
  if (wanted("legacy")) Run("legacy download", LegacyDownloadJob(), QStringLiteral("monitor"), hex);
  if (wanted("latency")) {
    std::printf("answers held back 0, 1, 16 ms: transfer time (÷ wire bound)\n");
    RunLatencies("application download", ApplicationDownloadJob(), QStringLiteral("monitor"), hex);
    RunLatencies("legacy download", LegacyDownloadJob(), QStringLiteral("monitor"), hex);
    RunLatencies("boot-loader download", BootloaderDownloadJob(), QStringLiteral("isp"), hex);
  }
  if (wanted("net")) {
    std::printf("through ser2net on loopback (rfc2217://), goal <= 1.10\n");
    for (const bool chardelay : {true, false}) {
      for (const bool isp : {true, false}) {
        const std::string name = std::string(isp ? "boot-loader" : "application") +
                                 (chardelay ? " via ser2net" : " ser2net, chardelay off");
        const Measured m = Measure(
            name.c_str(), isp ? BootloaderDownloadJob() : ApplicationDownloadJob(),
            isp ? QStringLiteral("isp") : QStringLiteral("monitor"), hex, 0, true, chardelay);
        Report(name.c_str(), m.word, m.wireBytes, m.transfer, m.total, m.cpu);
      }
    }
  }
  return 0;
}
