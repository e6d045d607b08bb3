// bench-charts: time of RenderCharts (all ten drawn charts), the user's wait at start-up.
// Prints the median, minimum and maximum of 20 runs in milliseconds; the goal is under 30 ms.
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "charts/charts.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  constexpr int kRuns = 20;
  using Clock = std::chrono::steady_clock;
  // The first run includes loading the font; it is reported on its own.
  auto start = Clock::now();
  lxa::ChartSet first = lxa::RenderCharts();
  const double coldMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

  std::vector<double> ms;
  long long checksum = 0;
  for (int i = 0; i < kRuns; ++i) {
    start = Clock::now();
    const lxa::ChartSet charts = lxa::RenderCharts();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    checksum += charts.Bitmap(lxa::ChartId::CIEDiagramxy).pixel(100, 100);
  }
  std::sort(ms.begin(), ms.end());
  const double median = (ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2;
  std::printf(
      "RenderCharts (10 charts): median %.2f ms, min %.2f ms, max %.2f ms over %d runs; "
      "first run %.2f ms (goal < 30 ms)\n",
      median, ms.front(), ms.back(), kRuns, coldMs);
  return checksum == 0 && first.Bitmap(lxa::ChartId::CIEDiagramxy).isNull() ? 1 : 0;
}
