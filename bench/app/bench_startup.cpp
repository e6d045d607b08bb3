// Start-up time: from process start to the main window shown, offscreen, as the median of 20
// fresh processes. Each child does what the tool's main() does (QApplication, the main window with
// its settings and port, the hidden simulator window with its charts, show) and says "shown" once
// the main window is exposed; the parent times it from the moment it starts the child.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/start_up.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
    QApplication app(argc, argv);
    const lxa::Windows windows = lxa::StartUp(false);
    if (!QTest::qWaitForWindowExposed(windows.main.get())) return 1;
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    return 0;
  }
  QCoreApplication app(argc, argv);
  std::vector<qint64> ms;
  for (int i = 0; i < 20; ++i) {
    QTemporaryDir config;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
    QByteArray out;
    while (!out.contains("shown") && clock.elapsed() < 10000 && child.waitForReadyRead(10000)) {
      out += child.readAllStandardOutput();
    }
    ms.push_back(clock.elapsed());
    child.waitForFinished();
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "start-up to main window shown (offscreen, 20 processes): median %lld ms, max %lld ms\n",
      static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.back()));
  return 0;
}
