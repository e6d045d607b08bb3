// Timings of the menu simulator window, hidden as at run time (offscreen):
//  - BuildPage of every page, median and longest of many builds, in µs;
//  - whole transitions of 12 ticks (open a page, go back), the longest tick of each, in µs;
//  - the process's CPU while the hidden window's 25 ms timer idles for 10 s (--idle-seconds N),
//    after the same time with a bare 25 ms timer for comparison.
// Start-up to the main window with the simulator is bench-startup's figure.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "menu/simulator/simulator_window.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Micros(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1000.0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  int idleSeconds = 10;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--idle-seconds") == 0)
      idleSeconds = std::max(1, std::atoi(argv[i + 1]));
  }
  QApplication app(argc, argv);

  QElapsedTimer created;
  created.start();
  lxa::TForm4 form;
  std::printf(
      "TForm4 created (defaults, tiles, first page, charts, home view, monitor list): %.0f us\n",
      Micros(created));
  form.Timer2->stop();  // ticks are run by hand below

  constexpr int kBuilds = 300;
  std::printf("BuildPage, hidden window, %d builds per page:\n", kBuilds);
  for (int page = 1; page < lxa::menu::kPageCount; ++page) {
    std::vector<double> us;
    for (int i = 0; i < kBuilds; ++i) {
      QElapsedTimer clock;
      clock.start();
      form.BuildPage(form.TestPanel,
                     lxa::menu::ItemCode(
                         page, i % std::max<std::size_t>(1, lxa::menu::PageEntries(page).size())));
      us.push_back(Micros(clock));
    }
    std::printf("  page %2d (%2zu items): median %6.1f us, longest %7.1f us\n", page,
                lxa::menu::PageEntries(page).size(), Median(us),
                *std::max_element(us.begin(), us.end()));
  }

  constexpr int kTransitions = 100;
  std::vector<double> longest;
  form.BuildPage(form.TestPanel, lxa::menu::ItemCode(1, 0));
  for (int t = 0; t < kTransitions; ++t) {
    if (t % 2 == 0)
      form.PanelOnDoubleClick(form.itemTiles[2].panel);  // page 1 tile 2 -> page 2
    else
      form.btnZurueckClick();
    double worst = 0;
    for (int tick = 0; tick < 12; ++tick) {
      QElapsedTimer clock;
      clock.start();
      form.Timer2Timer();
      worst = std::max(worst, Micros(clock));
    }
    longest.push_back(worst);
    if (form.ShownPage() != (t % 2 == 0 ? 2 : 1)) {
      std::fprintf(stderr, "transition %d ended on page %d\n", t, form.ShownPage());
      return 1;
    }
  }
  std::printf(
      "Transition of 12 ticks (%d, opening and closing): longest tick median %.1f us, worst %.1f "
      "us "
      "(tick every 25000 us)\n",
      kTransitions, Median(longest), *std::max_element(longest.begin(), longest.end()));

  // The idle cost against that of a bare 25 ms timer in the same process: what a timer's wake-ups
  // cost on this machine, and what the hidden window adds to them.
  const auto idle = [&](const char* what) {
    QApplication::processEvents();
    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(idleSeconds * 1000, &app, &QCoreApplication::quit);
    QApplication::exec();
    const double cpu = CpuSeconds() - cpuBefore;
    const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    std::printf("Idle, %s: %.3f s CPU in %.1f s = %.3f %% of a core\n", what, cpu, seconds,
                100.0 * cpu / seconds);
  };
  {
    QTimer bare;
    bare.setInterval(25);
    bare.start();
    idle("a bare 25 ms timer (baseline, simulator timer stopped)");
  }
  form.Timer2->start();
  idle("window hidden, its 25 ms timer running");
  return 0;
}
