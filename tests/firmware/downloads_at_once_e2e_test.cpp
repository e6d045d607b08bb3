// Downloads on several ports at once, each job on a thread of its own against its own emulator:
// every job has its own file image, deadline and port, so each port gets its own file exactly.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "firmware/firmware_test_util.h"

namespace lxa {
namespace {

using test::Emulator;
using test::MemoryHost;
using test::Shape;
using Clock = std::chrono::steady_clock;

TEST(DownloadsAtOnce, EachPortGetsItsOwnFileExactly) {
  QTemporaryDir dir;
  struct Port {
    JobKind kind;
    test::HexFileShape shape;
    QString hex;
    Emulator sim;
    MemoryHost host;
    StatusWord word = -1;
    Clock::time_point start, end;
  };
  // Two boot-loader downloads of different files, and an application download beside them. The
  // emulators pace the line at 115200 baud, so that the transfers take long enough to overlap.
  std::vector<Port> ports(3);
  ports[0].kind = JobKind::BootloaderDownload;
  ports[0].shape = Shape(6000, 0, 16);
  ports[1].kind = JobKind::BootloaderDownload;
  ports[1].shape = Shape(5000, 0x1F800, 32);
  ports[1].shape.seed = 2;
  ports[1].shape.vectorTable = true;
  ports[2].kind = JobKind::ApplicationDownload;
  ports[2].shape = Shape(5000, 0x10, 16);
  ports[2].shape.seed = 3;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    Port& p = ports[i];
    p.hex = dir.filePath(QStringLiteral("f%1.hex").arg(i));
    test::MakeHexFile(p.hex, p.shape);
    ASSERT_TRUE(p.sim.Start(test::EmulatorModeFor(p.kind),
                            {QStringLiteral("--baud"), QStringLiteral("115200")}));
  }
  std::latch ready(static_cast<std::ptrdiff_t>(ports.size()));
  std::vector<std::thread> jobs;
  for (Port& p : ports) {
    jobs.emplace_back([&ready, &p] {
      ready.arrive_and_wait();
      p.start = Clock::now();
      p.word = test::RunJob(test::JobFor(p.kind), p.host, p.sim.Link(), p.hex);
      p.end = Clock::now();
    });
  }
  for (std::thread& job : jobs) job.join();
  for (std::size_t i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(i);
    Port& p = ports[i];
    const QByteArray image = test::TrimErased(p.sim.Stop());
    EXPECT_EQ(p.word, 0) << p.host.TerminalText().toStdString();
    EXPECT_EQ(image, test::ExpectedImage(p.kind, p.hex));
    // They did run at once: each started before every other one ended.
    for (const Port& other : ports) EXPECT_LT(p.start, other.end);
  }
}

}  // namespace
}  // namespace lxa
