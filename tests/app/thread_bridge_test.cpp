// The bridge that carries a job's window calls over to the window's thread.
#include "app/thread_bridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <thread>

#include "app/window_fixture.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::MemoryHost;

class ThreadBridgeTest : public test::WindowFixture {};

// The bridge carries calls to the window thread in order, and gives way when cancelled.
TEST_F(ThreadBridgeTest, CallsRunOnTheWindowThreadInOrder) {
  QObject window;
  MemoryHost target;
  ThreadBridge bridge(&window, target);
  std::atomic<bool> done{false};
  std::thread job([&] {
    for (int i = 0; i < 50; ++i) bridge.AppendTerminal(QString::number(i % 10));
    bridge.AddTerminalLine(QStringLiteral("end"));
    done = true;
  });
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  job.join();
  EXPECT_EQ(target.TerminalText(),
            QString(QStringLiteral("0123456789")).repeated(5) + QStringLiteral("\r\nend"));

  // Cancelled while the job waits for a window that is busy: the call returns untouched.
  std::thread blocked([&] { bridge.SetTerminalText(QStringLiteral("late")); });
  QThread::msleep(50);
  bridge.Cancel();
  blocked.join();
  QCoreApplication::processEvents();
  EXPECT_NE(target.TerminalText(), QStringLiteral("late"));
}

}  // namespace
}  // namespace lxa
