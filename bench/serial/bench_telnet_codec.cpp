// bench-telnet-codec: what the network port's Telnet / Com Port codec costs on one core, in bytes
// per second, for data as a download sends and receives it: random bytes (one in 256 is 0xFF and
// doubled), and data that is three quarters 0xFF (an erased image), each escaped for sending and
// fed back through the receiving rules in pieces of 4096 bytes, with a Com Port answer every 64
// KiB.
//
//   bench-telnet-codec [MiB, default 64]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "serial/telnet_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

void Measure(const char* name, const lxa::Bytes& data, int rounds) {
  lxa::Bytes escaped;
  auto t0 = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    escaped.clear();
    lxa::TelnetCodec::Escape(data.data(), data.size(), escaped);
  }
  const double escape = std::chrono::duration<double>(Clock::now() - t0).count();

  const lxa::Bytes answer =
      lxa::TelnetCodec::ComPortCommand(101, lxa::TelnetCodec::BaudValue(115200));
  // The same data again, a Com Port answer after every 64 KiB of it.
  lxa::Bytes wire;
  for (std::size_t at = 0; at < data.size(); at += 65536) {
    lxa::TelnetCodec::Escape(data.data() + at, std::min<std::size_t>(65536, data.size() - at),
                             wire);
    wire.insert(wire.end(), answer.begin(), answer.end());
  }
  lxa::TelnetCodec codec;
  lxa::Bytes out;
  out.reserve(data.size());
  t0 = Clock::now();
  std::size_t got = 0;
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t at = 0; at < wire.size(); at += 4096) {
      out.clear();
      codec.Feed(wire.data() + at, std::min<std::size_t>(4096, wire.size() - at), out);
      got += out.size();
    }
  }
  const double feed = std::chrono::duration<double>(Clock::now() - t0).count();
  const double bytes = static_cast<double>(data.size()) * rounds;
  std::printf("%-28s escape %8.1f MB/s   receive %8.1f MB/s   (%zu data bytes back)\n", name,
              bytes / escape / 1e6, bytes / feed / 1e6, got);
}

}  // namespace

int main(int argc, char** argv) {
  const long mib = argc > 1 ? std::atol(argv[1]) : 64;
  if (mib < 1 || mib > 4096) {
    std::fprintf(stderr, "usage: bench-telnet-codec [MiB 1..4096]\n");
    return 2;
  }
  const std::size_t size = 4 << 20;
  const int rounds = static_cast<int>(mib / 4 > 0 ? mib / 4 : 1);
  std::mt19937 random(1);
  lxa::Bytes data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  Measure("random bytes", data, rounds);
  for (std::size_t i = 0; i < size; ++i)
    if (i % 4 != 3) data[i] = 0xFF;
  Measure("three quarters 0xFF", data, rounds);
  return 0;
}
