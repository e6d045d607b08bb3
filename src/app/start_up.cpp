#include "app/start_up.h"

#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>

#include "lxa_version.h"

namespace lxa {

ToolCommand ParseToolArguments(const QStringList& arguments) {
  ToolCommand command;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QStringLiteral("--capture") && i + 1 < arguments.size()) {
      command.captureFile = arguments[++i];
      continue;
    }
    if (arg.startsWith(QStringLiteral("--capture=")) && arg.size() > 10) {
      command.captureFile = arg.mid(10);
      continue;
    }
    if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
      command.kind = ToolCommand::Kind::Help;
      return command;
    }
    if (arg == QStringLiteral("--version")) {
      command.kind = ToolCommand::Kind::Version;
      return command;
    }
    if (arg == QStringLiteral("--simulator")) {
      command.showSimulator = true;
    } else if (command.kind == ToolCommand::Kind::Run) {
      command.kind = ToolCommand::Kind::UsageError;
      command.error = arg.startsWith(QLatin1Char('-'))
                          ? QStringLiteral("unbekannte Option %1").arg(arg)
                          : QStringLiteral("unerwartetes Argument %1").arg(arg);
    }
  }
  return command;
}

QStringList WithoutToolkitOptions(const QStringList& arguments) {
  // QGuiApplication's and QApplication's options, with or without a value of their own.
  static const QStringList kWithValue{"platform",
                                      "platformpluginpath",
                                      "platformtheme",
                                      "plugin",
                                      "qwindowgeometry",
                                      "geometry",
                                      "qwindowtitle",
                                      "title",
                                      "qwindowicon",
                                      "icon",
                                      "session",
                                      "style",
                                      "stylesheet",
                                      "display",
                                      "name",
                                      "dialogs",
                                      "qmljsdebugger"};
  static const QStringList kAlone{"reverse", "widgetcount", "nograb", "dograb", "testability"};
  QStringList rest;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    QString name = arg;
    while (name.startsWith(QLatin1Char('-'))) name.remove(0, 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0) name.truncate(equals);
    if (arg.startsWith(QLatin1Char('-')) && kWithValue.contains(name)) {
      if (equals < 0) ++i;  // the value follows
      continue;
    }
    if (arg.startsWith(QLatin1Char('-')) && kAlone.contains(name)) continue;
    rest << arg;
  }
  return rest;
}

QString ToolUsageText() {
  return QStringLiteral(
      "Aufruf: lxa-service-tool [--simulator] [--capture DATEI]\n"
      "\n"
      "Das LXA Service Tool: Firmware von LXA-Monitoren über RS-232 aktualisieren, mit dem "
      "Monitor\n"
      "im Terminal sprechen, Dateien senden und Bilder in das kvc-Format wandeln. Port, "
      "Einstellungen\n"
      "und Dateipfade stehen im Fenster und werden beim Schließen gespeichert\n"
      "($XDG_CONFIG_HOME/KALVORENTISK/VRN1.0.json).\n"
      "\n"
      "  --simulator   zeigt beim Start auch den Menü-Simulator (im Fenster: Strg+Umschalt+M)\n"
      "  --capture DATEI  schneidet alles, was der Monitor sendet, in DATEI mit (hinten "
      "angefügt)\n"
      "  --help        diese Hilfe\n"
      "  --version     die Version\n"
      "\n"
      "Ohne Hardware: make run im Quellbaum startet das Werkzeug am Monitor-Emulator.\n");
}

bool WantsSimulator(const QStringList& arguments) {
  return ParseToolArguments(arguments.mid(1)).showSimulator;
}

QString AboutText() {
  return QStringLiteral(
             "<b>LXA Service Tool %1</b><br>KALVORENTISK – VRN%2<br><br>Firmware-Update, Terminal, "
             "Dateiversand und Bildwandlung für die LXA-Monitore über RS-232.")
      .arg(QStringLiteral(LXA_VERSION), QStringLiteral(LXA_VERSION));
}

void ShowSimulator(TForm4& simulator) {
  if (simulator.windowState() & Qt::WindowMinimized) {
    simulator.setWindowState(simulator.windowState() & ~Qt::WindowMinimized);
  }
  simulator.show();
  simulator.raise();
  simulator.activateWindow();
}

Windows StartUp(bool showSimulator, const QString& settingsFile) {
  Windows windows;
  windows.main = std::make_unique<TForm7>(settingsFile);
  windows.simulator = std::make_unique<TForm4>();
  TForm4* simulator = windows.simulator.get();
  auto* shortcut =
      new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), windows.main.get());
  shortcut->setObjectName(QStringLiteral("showSimulator"));
  QObject::connect(shortcut, &QShortcut::activated, simulator,
                   [simulator] { ShowSimulator(*simulator); });
  // F1: the About box with the version (the caption stays as it is).
  TForm7* main = windows.main.get();
  auto* about = new QShortcut(QKeySequence(Qt::Key_F1), main);
  about->setObjectName(QStringLiteral("showAbout"));
  QObject::connect(about, &QShortcut::activated, main, [main] {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Über LXA Service Tool"),
                                AboutText(), QMessageBox::Ok, main);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
  if (showSimulator) simulator->show();
  windows.main->show();
  return windows;
}

}  // namespace lxa
