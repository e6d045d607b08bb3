// bench-file-send: sending a 1 MiB binary file to the emulator at an emulated 460800 baud
// (lxa-monitor-sim --baud 460800 --files binary, one LF per frame at once).
//
// Figure: the transfer's wall time (progress bar at 0 to progress bar at 100, i.e. first frame
// out to last acknowledgement in) divided by the wire-time lower bound: every byte of the
// transfer, frames and acknowledgements alike, one after the other on the line (the protocol sends
// a frame only after the last one was answered), at 10 bits per character (the emulator paces a
// pseudo-terminal at 10 bits: a pty keeps no parity). Goal: <= 1.05.
//
//   bench-file-send [size in bytes] [runs]
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "jobs/file_image.h"
#include "jobs/file_sending.h"
#include "jobs/job_runner.h"
#include "support/test_support.h"

using namespace lxa;
using Clock = std::chrono::steady_clock;

namespace {

constexpr long kBaud = 460800;
constexpr double kBitsPerCharacter = 10.0;

using test::TimedHost;

}  // namespace

int main(int argc, char** argv) {
  const long size = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1L << 20;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  if (size <= 0 || size > kFileImageSize || runs <= 0) {
    std::fprintf(stderr, "usage: bench-file-send [size 1..%d] [runs]\n", kFileImageSize);
    return 2;
  }
  const long frames = (size + static_cast<long>(kPieceLimit) - 1) / static_cast<long>(kPieceLimit);
  const long sentBytes = size + frames;            // data and one length byte per frame
  const long wireCharacters = sentBytes + frames;  // and one LF back per frame
  const double lowerBound = static_cast<double>(wireCharacters) * kBitsPerCharacter / kBaud;
  std::printf("file %ld bytes: %ld frames, %ld bytes sent, %ld acknowledgements, %ld baud\n", size,
              frames, sentBytes, frames, kBaud);
  std::printf("wire-time lower bound: %.4f s\n", lowerBound);

  std::vector<double> ratios;
  for (int run = 0; run < runs; ++run) {
    test::EmulatorProcess emulator({QStringLiteral("--baud"), QString::number(kBaud),
                                    QStringLiteral("--files"), QStringLiteral("binary")});
    if (!emulator.started()) {
      std::fprintf(stderr, "the emulator did not start\n");
      return 1;
    }
    QByteArray content(static_cast<qsizetype>(size), '\0');
    std::uint32_t x = 12345;
    for (auto& c : content) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    const QString path = emulator.dir() + QStringLiteral("/data.bin");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return 1;
    file.close();

    SerialPort port;
    TimedHost host;
    FileImage image;
    const auto t0 = Clock::now();
    RunJob(SendFileJob(), port, host, image,
           {emulator.link(), kLineSettingsEntries[1].settings, path}, 1);
    const double whole = std::chrono::duration<double>(Clock::now() - t0).count();
    const QString expected = QStringLiteral("%1 Bytes übertragen\r\n").arg(sentBytes);
    if (host.TerminalText().contains(QStringLiteral("Fehler")) ||
        !host.TerminalText().endsWith(expected)) {
      std::fprintf(stderr, "transfer failed:\n%s\n", host.TerminalText().toUtf8().constData());
      return 1;
    }
    const double transfer = std::chrono::duration<double>(host.end - host.start).count();
    ratios.push_back(transfer / lowerBound);
    std::printf(
        "run %d: transfer %.4f s, ratio %.4f (whole job %.3f s, with its 1 s wait for closing "
        "lines)\n",
        run + 1, transfer, transfer / lowerBound, whole);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("median ratio wall / lower bound: %.4f (goal <= 1.05)\n", ratios[ratios.size() / 2]);
  return 0;
}
