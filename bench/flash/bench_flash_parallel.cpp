// bench-flash-parallel: lxa-flash flashing several monitors at once through their boot loaders,
// each an emulator at an emulated 115200 baud (lxa-monitor-sim --mode isp --baud 115200), with a
// random image as a HEX file of 16 data bytes per record (srec_cat).
//
// Two runs of lxa-flash over all ports: with verification (the default) and with --no-verify.
// Figures per port, from lxa-flash's JSON report: the transfer's wall time (progress 0 to 100) and
// the whole download's, each divided by its wire-time bound (every byte the host put on the line at
// 10 bits a character); lxa-flash's CPU time (from wait4) against its wall time; and what the
// verification adds in time and wire bytes. Goals: every port <= 1.05, CPU < 5 % of one core,
// verification < 1 % of the download.
//
// With "net", every emulator is reached through ser2net on loopback (rfc2217://, its character
// delay off) and one run with verification is made. Goal: every port <= 1.10.
//
//   bench-flash-parallel [ports, default 8] [KiB, default 256] [net]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/network_support.h"
#include "support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  QJsonArray ports;
  double wall = 0;
  double cpu = 0;
  int exitCode = -1;
};

// lxa-flash as a child of this process, so that wait4 gives its own CPU time.
Run Flash(const QStringList& arguments) {
  Run run;
  const QByteArray program = (lxa::test::BinDir() + QStringLiteral("/lxa-flash")).toLocal8Bit();
  std::vector<QByteArray> args{program};
  for (const QString& a : arguments) args.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start lxa-flash\n");
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.wall = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

Run FlashAll(const QString& dir, const QString& hex, int ports, bool verify, bool net = false) {
  std::vector<std::unique_ptr<lxa::test::EmulatorProcess>> sims;
  std::vector<lxa::test::Ser2net::Connection> connections;
  lxa::test::Ser2net ser2net;
  QStringList args{QStringLiteral("--procedure"), QStringLiteral("isp"),
                   verify ? QStringLiteral("--verify") : QStringLiteral("--no-verify")};
  for (int i = 0; i < ports; ++i) {
    sims.push_back(std::make_unique<lxa::test::EmulatorProcess>(
        QStringList{QStringLiteral("--mode"), QStringLiteral("isp"), QStringLiteral("--baud"),
                    QStringLiteral("115200")}));
    if (!sims.back()->started()) {
      std::fprintf(stderr, "emulator %d does not start\n", i);
      return {};
    }
    if (net)
      connections.push_back({sims.back()->link(), true, QStringLiteral("115200n81"), false});
    else
      args << QStringLiteral("--port") << sims.back()->link();
  }
  if (net) {
    if (!ser2net.Start(connections)) {
      std::fprintf(stderr, "ser2net does not start\n");
      return {};
    }
    for (std::size_t i = 0; i < connections.size(); ++i)
      args << QStringLiteral("--port") << ser2net.Url(i);
  }
  const QString json =
      dir + (verify ? QStringLiteral("/verified.json") : QStringLiteral("/plain.json"));
  Run run = Flash(args + QStringList{QStringLiteral("--json"), json, hex});
  QFile file(json);
  if (file.open(QIODevice::ReadOnly)) {
    run.ports = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("ports")].toArray();
  }
  return run;
}

void Report(const char* what, const Run& run, double goal = 1.05) {
  std::printf("%s: exit %d, wall %.2f s, lxa-flash CPU %.3f s = %.2f %% of one core\n", what,
              run.exitCode, run.wall, run.cpu, 100.0 * run.cpu / run.wall);
  double worst = 0;
  for (const QJsonValue& v : run.ports) {
    const QJsonObject p = v.toObject();
    const double bound = p[QStringLiteral("wire_seconds")].toDouble();
    const double transfer = p[QStringLiteral("transfer_seconds")].toDouble();
    const double whole = p[QStringLiteral("seconds")].toDouble();
    worst = std::max(worst, transfer / bound);
    std::printf(
        "  %-40s %-9s %8lld bytes  bound %6.2f s  transfer %6.2f s (%.3f)  whole %6.2f s "
        "(%.3f)\n",
        qPrintable(p[QStringLiteral("device")].toString()),
        qPrintable(p[QStringLiteral("result")].toString()),
        static_cast<long long>(p[QStringLiteral("wire_bytes")].toInteger()), bound, transfer,
        transfer / bound, whole, whole / bound);
  }
  std::printf("  worst transfer / bound: %.3f (goal <= %.2f)\n", worst, goal);
}

double Mean(const Run& run, const char* key) {
  double sum = 0;
  for (const QJsonValue& v : run.ports) sum += v.toObject()[QString::fromLatin1(key)].toDouble();
  return run.ports.isEmpty() ? 0 : sum / run.ports.size();
}

}  // namespace

int main(int argc, char** argv) {
  const int ports = argc > 1 ? std::atoi(argv[1]) : 8;
  const long kib = argc > 2 ? std::atol(argv[2]) : 256;
  QTemporaryDir dir;
  QString hex;
  if (!lxa::test::MakeRandomHexFile(dir.path(), kib * 1024, hex)) {
    std::fprintf(stderr, "srec_cat failed\n");
    return 1;
  }
  const bool net = argc > 3 && std::string(argv[3]) == "net";
  std::printf("%d ports, %ld KiB, boot loader at 115200 baud\n", ports, kib);
  if (net) {
    const Run through = FlashAll(dir.path(), hex, ports, true, true);
    Report("through ser2net (rfc2217://), with verification", through, 1.10);
    return through.exitCode == 0 ? 0 : 1;
  }
  const Run verified = FlashAll(dir.path(), hex, ports, true);
  Report("with verification", verified);
  const Run plain = FlashAll(dir.path(), hex, ports, false);
  Report("without verification", plain);
  const double bytes = Mean(verified, "wire_bytes") - Mean(plain, "wire_bytes");
  const double seconds = Mean(verified, "seconds") - Mean(plain, "seconds");
  std::printf("verification adds %.0f wire bytes (%.2f %%) and %.2f s (%.2f %%) per port\n", bytes,
              100.0 * bytes / Mean(plain, "wire_bytes"), seconds,
              100.0 * seconds / Mean(plain, "seconds"));
  return verified.exitCode == 0 && plain.exitCode == 0 ? 0 : 1;
}
