// lxa-charts DIR: renders the measurement chart set and writes every drawn chart as
// DIR/<name>.png, for documentation and for looking at the charts without the simulator window.
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "charts/charts.h"

int main(int argc, char** argv) {
  // The charts are drawn off-screen; no display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  const QStringList args = QGuiApplication::arguments();
  if (args.size() != 2 || args[1].isEmpty()) {
    std::fprintf(stderr, "usage: lxa-charts DIR\n");
    return 2;
  }
  const QDir dir(args[1]);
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
