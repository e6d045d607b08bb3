// lxa-charts DIR: renders the measurement chart set and writes every drawn chart as
// DIR/<name>.png, for documentation and for looking at the charts without the simulator window.
#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "charts/charts.h"
#include "lxa_version.h"

namespace {
constexpr char kUsage[] =
    "Aufruf: lxa-charts [-q] VERZEICHNIS\n"
    "\n"
    "Zeichnet die Farbmessungs-Diagramme des Menü-Simulators (Normfarbtafeln mit\n"
    "Spektralfarbenzug, Farbdreieck, Toleranzfeldern und EBU-Testfarben) und schreibt jedes\n"
    "gezeichnete Diagramm als VERZEICHNIS/<Name>.png; VERZEICHNIS wird angelegt, wenn es\n"
    "fehlt. Jede geschriebene Datei steht auf einer eigenen Zeile. Eine Anzeige wird nicht\n"
    "gebraucht.\n"
    "\n"
    "  -q, --quiet     die geschriebenen Dateien nicht nennen (Fehler schon)\n"
    "  -h, --help      diese Hilfe\n"
    "  -V, --version   die Version\n"
    "\n"
    "Exit-Status: 0 wenn jedes Diagramm geschrieben wurde, 1 sonst, 2 bei falschem Aufruf.\n";

QString OptionAsWritten(const QString& name) {
  return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

int UsageError(const QString& why) {
  std::fprintf(stderr, "lxa-charts: %s\n\n%s", qPrintable(why), kUsage);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  // The command line first: --help, --version and mistakes start no toolkit.
  QStringList args{QStringLiteral("lxa-charts")};
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
  const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
  parser.addOptions({help, version, quiet});
  const bool parsed = parser.parse(args);
  if (parser.isSet(help)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("lxa-charts %s\n", LXA_VERSION);
    return 0;
  }
  if (!parsed) {
    return UsageError(parser.unknownOptionNames().isEmpty()
                          ? QStringLiteral("falscher Aufruf")
                          : QStringLiteral("unbekannte Option %1")
                                .arg(OptionAsWritten(parser.unknownOptionNames().first())));
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() != 1 || positional[0].isEmpty()) {
    return UsageError(positional.isEmpty() ? QStringLiteral("VERZEICHNIS fehlt")
                                           : QStringLiteral("genau ein VERZEICHNIS erwartet"));
  }
  const QString target = positional[0];

  // The charts are drawn off-screen; no display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir dir(target);
  if (!dir.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "lxa-charts: Verzeichnis kann nicht angelegt werden: %s\n",
                 qPrintable(dir.path()));
    return 1;
  }

  const lxa::ChartSet charts = lxa::RenderCharts();
  int status = 0;
  for (const lxa::Chart& chart : charts.All()) {
    if (chart.bitmap.isNull()) continue;
    const QString path = dir.filePath(QString::fromLatin1(lxa::ChartName(chart.id)) + ".png");
    if (chart.bitmap.save(path, "PNG")) {
      if (!parser.isSet(quiet)) std::printf("%s\n", qPrintable(path));
    } else {
      std::fprintf(stderr, "lxa-charts: Datei kann nicht geschrieben werden: %s\n",
                   qPrintable(path));
      status = 1;
    }
  }
  return status;
}
