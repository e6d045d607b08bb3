// lxa-charts DIR: renders the measurement chart set and writes every drawn chart as
// DIR/<name>.png, for documentation and for looking at the charts without the simulator window.
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "charts/charts.h"
#include "lxa_version.h"

namespace {
constexpr char kUsage[] =
    "usage: lxa-charts DIR\n"
    "\n"
    "Renders the colour-measurement charts of the monitor's menu simulator (chromaticity\n"
    "diagrams with the spectral locus, gamut triangle, tolerance fields and EBU test colours)\n"
    "and writes every drawn chart as DIR/<name>.png; DIR is created when missing. Each file\n"
    "written is printed on its own line. No display is needed.\n"
    "\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 when every chart was written, 1 otherwise, 2 for a usage error.\n";
}  // namespace

int main(int argc, char** argv) {
  // The command line first: --help, --version and mistakes start no toolkit.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.contains(QStringLiteral("--version"))) {
    std::printf("lxa-charts %s\n", LXA_VERSION);
    return 0;
  }
  if (args.size() != 1 || args[0].isEmpty() || args[0].startsWith(QLatin1Char('-'))) {
    if (!args.isEmpty() && args[0].startsWith(QLatin1Char('-'))) {
      std::fprintf(stderr, "lxa-charts: unknown option %s\n\n", qPrintable(args[0]));
    }
    std::fputs(kUsage, stderr);
    return 2;
  }

  // The charts are drawn off-screen; no display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir dir(args[0]);
  if (!dir.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "lxa-charts: cannot create %s\n", qPrintable(dir.path()));
    return 1;
  }

  const lxa::ChartSet charts = lxa::RenderCharts();
  int status = 0;
  for (const lxa::Chart& chart : charts.All()) {
    if (chart.bitmap.isNull()) continue;
    const QString path = dir.filePath(QString::fromLatin1(lxa::ChartName(chart.id)) + ".png");
    if (chart.bitmap.save(path, "PNG")) {
      std::printf("%s\n", qPrintable(path));
    } else {
      std::fprintf(stderr, "lxa-charts: cannot write %s\n", qPrintable(path));
      status = 1;
    }
  }
  return status;
}
