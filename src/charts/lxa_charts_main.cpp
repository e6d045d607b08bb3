// lxa-charts DIR: renders the measurement chart set and writes every drawn chart as
// DIR/<name>.png, for documentation and for looking at the charts without the simulator window.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "charts/charts.h"
#include "language/language.h"
#include "lxa_version.h"

namespace {
// The German text is the source string passed to QCoreApplication::translate, so the installed
// language decides what is printed. --help writes it to stdout; usage errors write it to stderr
// after the reason.
QString UsageText() {
  return QCoreApplication::translate(
      "lxa::Charts",
      "Aufruf: lxa-charts [-q] VERZEICHNIS\n"
      "\n"
      "Zeichnet die Farbmessungs-Diagramme des Menü-Simulators (Normfarbtafeln mit\n"
      "Spektralfarbenzug, Farbdreieck, Toleranzfeldern und EBU-Testfarben) und schreibt jedes\n"
      "gezeichnete Diagramm als VERZEICHNIS/<Name>.png; VERZEICHNIS wird angelegt, wenn es\n"
      "fehlt. Jede geschriebene Datei steht auf einer eigenen Zeile. Eine Anzeige wird nicht\n"
      "gebraucht.\n"
      "\n"
      "  -q, --quiet     die geschriebenen Dateien nicht nennen (Fehler schon)\n"
      "  --lang SPRACHE  Sprache der Ausgaben: de oder en\n"
      "  -h, --help      diese Hilfe\n"
      "  -V, --version   die Version\n"
      "\n"
      "Exit-Status: 0 wenn jedes Diagramm geschrieben wurde, 1 sonst, 2 bei falschem Aufruf.\n");
}

// Gives the option as it was typed: "q" becomes "-q" and "lang" becomes "--lang".
QString OptionAsWritten(const QString& name) {
  return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

void PrintError(const QString& text) {
  std::fprintf(stderr, "lxa-charts: %s\n", text.toLocal8Bit().constData());
}

// Returns exit status 2, as the usage text promises for a wrong call.
int UsageError(const QString& why) {
  std::fprintf(stderr, "lxa-charts: %s\n\n%s", why.toLocal8Bit().constData(),
               UsageText().toLocal8Bit().constData());
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  // The command line first: --help, --version and mistakes start no toolkit, only the words.
  const lxa::Language language = lxa::ChooseLanguage(argc, argv);
  std::optional<QCoreApplication> words(std::in_place, argc, argv);
  lxa::InstallLanguage(*words, language);
  // QCommandLineParser::parse takes the first element as the program name, so a fixed name
  // replaces argv[0].
  QStringList args{QStringLiteral("lxa-charts")};
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
  const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
  const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("LANG"));
  parser.addOptions({help, version, quiet, lang});
  // A failed parse is handled only after --help and --version, so either of those wins over a
  // wrong option on the same command line.
  const bool parsed = parser.parse(args);
  if (parser.isSet(help)) {
    std::fputs(UsageText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("lxa-charts %s\n", LXA_VERSION);
    return 0;
  }
  if (!parsed) {
    if (!parser.unknownOptionNames().isEmpty()) {
      return UsageError(QCoreApplication::translate("lxa::Charts", "unbekannte Option %1")
                            .arg(OptionAsWritten(parser.unknownOptionNames().first())));
    }
    // A --lang given as the last argument has no value; any other failure gets the general
    // message.
    return UsageError(
        args.constLast() == QStringLiteral("--lang")
            ? QCoreApplication::translate("lxa::Charts", "--lang braucht eine SPRACHE")
            : QCoreApplication::translate("lxa::Charts", "falscher Aufruf"));
  }
  // Every --lang value, repeated ones included, must name a known language; the language itself
  // was already chosen from argv above.
  for (const QString& value : parser.values(lang)) {
    if (!lxa::LanguageNamed(value)) return UsageError(lxa::LanguageOptionError(value));
  }
  const QStringList positional = parser.positionalArguments();
  // An empty argument counts as one DIRECTORY and gets the exactly-one message.
  if (positional.size() != 1 || positional[0].isEmpty()) {
    return UsageError(
        positional.isEmpty()
            ? QCoreApplication::translate("lxa::Charts", "VERZEICHNIS fehlt")
            : QCoreApplication::translate("lxa::Charts", "genau ein VERZEICHNIS erwartet"));
  }
  const QString target = positional[0];

  // The charts are drawn off-screen; no display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // One application at a time: the drawing needs the toolkit's, which takes over the words.
  words.reset();
  // The GUI application has to exist before RenderCharts, which needs fonts, and it gets the
  // language installed again.
  QGuiApplication app(argc, argv);
  lxa::InstallLanguage(app, language);
  const QDir dir(target);
  // mkpath(".") creates the directory along with any missing parents, and succeeds when it already
  // exists.
  if (!dir.mkpath(QStringLiteral("."))) {
    PrintError(
        QCoreApplication::translate("lxa::Charts", "Verzeichnis kann nicht angelegt werden: %1")
            .arg(dir.path()));
    return 1;
  }

  const lxa::ChartSet charts = lxa::RenderCharts();
  int status = 0;
  // The six undrawn charts have null bitmaps and are skipped, so at most ten files are written.
  for (const lxa::Chart& chart : charts.All()) {
    if (chart.bitmap.isNull()) continue;
    // Example: DIR/CIEDiagramxy.png.
    const QString path = dir.filePath(QString::fromLatin1(lxa::ChartName(chart.id)) + ".png");
    if (chart.bitmap.save(path, "PNG")) {
      if (!parser.isSet(quiet)) std::printf("%s\n", qPrintable(path));
    } else {
      PrintError(
          QCoreApplication::translate("lxa::Charts", "Datei kann nicht geschrieben werden: %1")
              .arg(path));
      // A failed save sets the exit status to 1, but the loop goes on with the remaining charts.
      status = 1;
    }
  }
  return status;
}
