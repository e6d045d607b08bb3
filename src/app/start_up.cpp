/*
 * Turns the command line into a ToolCommand, and can first strip the toolkit's own options with a
 * short-lived offscreen application. It also holds the usage and About texts and a pure rule that
 * sizes the main window and fits the simulator beside it, which a second overload applies to real
 * windows. StartUp creates both windows, wires the Ctrl+Shift+M and F1 shortcuts, places the
 * windows on the main window's screen and shows them.
 */
#include "app/start_up.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QKeySequence>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <vector>

#include "language/language.h"
#include "lxa_version.h"

namespace lxa {

ToolCommand ParseToolArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  // -simulator as well as --simulator, as the toolkit's own options are written.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
  const QCommandLineOption simulator(QStringLiteral("simulator"));
  const QCommandLineOption capture(QStringLiteral("capture"), QString(), QStringLiteral("DATEI"));
  const QCommandLineOption captureTimestamps(QStringLiteral("capture-timestamps"));
  const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("SPRACHE"));
  parser.addOptions({help, version, simulator, capture, captureTimestamps, lang});
  // QCommandLineParser treats its first entry as the program name, so one is put in front of
  // arguments.
  const bool parsed = parser.parse(QStringList{QStringLiteral("lxa-service-tool")} + arguments);

  ToolCommand command;
  command.showSimulator = parser.isSet(simulator);
  command.captureFile = parser.value(capture);
  command.captureTimestamps = parser.isSet(captureTimestamps);
  // The checks run in order: help, then version, then parse errors, stray arguments,
  // --capture-timestamps without --capture, and an unknown --lang. The first match sets kind, and
  // showSimulator and the capture fields are filled whatever the kind.
  if (parser.isSet(help)) {
    command.kind = ToolCommand::Kind::Help;
  } else if (parser.isSet(version)) {
    command.kind = ToolCommand::Kind::Version;
  } else if (!parsed) {
    command.kind = ToolCommand::Kind::UsageError;
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      // The option as it was written, with its dashes.
      QString written = QStringLiteral("--") + unknown.first();
      for (const QString& arg : arguments) {
        QString name = arg.section(QLatin1Char('='), 0, 0);
        if (name.startsWith(QLatin1Char('-')) &&
            name.remove(QRegularExpression("^-+")) == unknown.first()) {
          written = arg.section(QLatin1Char('='), 0, 0);
          break;
        }
      }
      command.error =
          QCoreApplication::translate("lxa::StartUp", "unbekannte Option %1").arg(written);
    } else {
      // A value where none belongs, or none where one is needed. The parser's own text is in the
      // toolkit's language, so the option is found in the arguments: one written with "=" that
      // takes no value, else the last one, which lacks its value.
      const QStringList valued{capture.names().first(), lang.names().first()};
      QString option;
      for (const QString& arg : arguments) {
        if (arg == QLatin1String("--")) break;
        if (!arg.startsWith(QLatin1Char('-')) || !arg.contains(QLatin1Char('='))) continue;
        const QString written = arg.section(QLatin1Char('='), 0, 0);
        if (!valued.contains(QString(written).remove(QRegularExpression("^-+")))) {
          option = written;
          break;
        }
      }
      command.error =
          option.isEmpty()
              ? QCoreApplication::translate("lxa::StartUp", "die Option %1 braucht einen Wert")
                    .arg(arguments.last())
              : QCoreApplication::translate("lxa::StartUp", "die Option %1 nimmt keinen Wert")
                    .arg(option);
    }
  } else if (!parser.positionalArguments().isEmpty()) {
    command.kind = ToolCommand::Kind::UsageError;
    command.error = QCoreApplication::translate("lxa::StartUp", "unerwartetes Argument %1")
                        .arg(parser.positionalArguments().first());
  } else if (command.captureTimestamps && command.captureFile.isEmpty()) {
    command.kind = ToolCommand::Kind::UsageError;
    command.error = QCoreApplication::translate(
        "lxa::StartUp", "die Option --capture-timestamps gilt nur mit --capture");
  } else if (parser.isSet(lang) && !LanguageNamed(parser.value(lang))) {
    command.kind = ToolCommand::Kind::UsageError;
    command.error = LanguageOptionError(parser.value(lang));
  }
  return command;
}

QStringList WithoutToolkitOptions(int argc, char** argv) {
  // The toolkit takes its own options away when it starts; here it starts on the offscreen
  // platform, so that no display is needed, and ends again at once.
  std::vector<char*> copy(argv, argv + argc);
  copy.push_back(nullptr);
  int count = argc;
  // The caller's platform setting is saved and restored afterwards, so the real application later
  // starts on the platform it would have had.
  const bool hadPlatform = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QStringList rest;
  {
    // The inner block destroys the probe before the environment is restored;
    // QCoreApplication::arguments() is read while it still exists.
    QApplication probe(count, copy.data());
    rest = QCoreApplication::arguments();
  }
  if (hadPlatform) {
    qputenv("QT_QPA_PLATFORM", platform);
  } else {
    qunsetenv("QT_QPA_PLATFORM");
  }
  // The first entry is the program name, which ParseToolArguments does not expect.
  if (!rest.isEmpty()) rest.removeFirst();
  return rest;
}

QString ToolUsageText() {
  return QCoreApplication::translate(
      "lxa::StartUp",
      "Aufruf: lxa-service-tool [--simulator] [--capture DATEI [--capture-timestamps]]\n"
      "                         [--lang SPRACHE]\n"
      "\n"
      "Das LXA Service Tool: Firmware von LXA-Monitoren über RS-232 aktualisieren, mit dem "
      "Monitor\n"
      "im Terminal sprechen, Dateien senden und Bilder in das kvc-Format wandeln. Port, "
      "Einstellungen\n"
      "und Dateipfade stehen im Fenster und werden beim Schließen gespeichert\n"
      "($XDG_CONFIG_HOME/KALVORENTISK/VRN1.0.json).\n"
      "\n"
      "  --simulator      zeigt beim Start auch den Menü-Simulator (im Fenster: "
      "Strg+Umschalt+M)\n"
      "  --capture DATEI  schneidet alles, was der Monitor sendet, in DATEI mit (hinten "
      "angefügt)\n"
      "  --capture-timestamps\n"
      "                   dabei jede Zeile mit ihrer Ankunftszeit davor\n"
      "  --lang SPRACHE   de oder en: die Sprache des Werkzeugs (sonst nach dem Gebietsschema)\n"
      "  -h, --help       diese Hilfe\n"
      "  -V, --version    die Version\n"
      "\n"
      "Ohne Hardware: make run im Quellbaum startet das Werkzeug am Monitor-Emulator.\n");
}

bool WantsSimulator(const QStringList& arguments) {
  // Only showSimulator is read, so a command line with a usage error can still ask for the
  // simulator.
  return ParseToolArguments(arguments.mid(1)).showSimulator;
}

QString AboutText() {
  return QCoreApplication::translate(
             "lxa::StartUp",
             "<b>LXA Service Tool %1</b><br>KALVORENTISK – VRN%2<br><br>Firmware-Update, Terminal, "
             "Dateiversand und Bildwandlung für die LXA-Monitore über RS-232.")
      .arg(QStringLiteral(LXA_VERSION), QStringLiteral(LXA_VERSION));
}

void ShowSimulator(TForm4& simulator) {
  // The minimized flag is cleared first; show() alone would leave a minimized window minimized.
  if (simulator.windowState() & Qt::WindowMinimized) {
    simulator.setWindowState(simulator.windowState() & ~Qt::WindowMinimized);
  }
  simulator.show();
  simulator.raise();
  simulator.activateWindow();
}

WindowPlacement PlaceWindows(const QRect& available, const QMargins& frame, QSize design,
                             int scrollBar, std::optional<int> simulatorLeast) {
  const QSize free = available.size().shrunkBy(frame);
  WindowPlacement placement;
  // A scroll bar takes room from the other direction: a window too low gets wider by a vertical
  // bar, one too narrow lower by a horizontal bar, as far as the screen allows.
  const int width =
      std::min(free.width(), design.width() + (free.height() < design.height() ? scrollBar : 0));
  const int height =
      std::min(free.height(), design.height() + (width < design.width() ? scrollBar : 0));
  // At least one pixel each way, even when the frame leaves no room.
  placement.main = QSize(std::max(width, 1), std::max(height, 1));
  if (simulatorLeast) {
    // mainWidth counts the main window's frame. In the 1920 example with no side frames, beside is
    // 920x1048 at x offset 1000, and it is used only when it reaches simulatorLeast.
    const int mainWidth = placement.main.width() + frame.left() + frame.right();
    const QSize beside(available.width() - mainWidth - frame.left() - frame.right(), free.height());
    if (beside.width() >= *simulatorLeast && beside.height() > 0) {
      placement.mainAt = available.topLeft();
      placement.simulator = QRect(available.topLeft() + QPoint(mainWidth, 0), beside);
    }
  }
  return placement;
}

void PlaceWindows(TForm7& main, TForm4* simulator, const QRect& available) {
  // The frame the window system gave the main window, once it has; before, a title bar.
  constexpr QMargins kAssumedFrame(0, 32, 0, 0);
  const QRect frameRect = main.frameGeometry();
  const QRect clientRect = main.geometry();
  // Before the window is shown, frameGeometry equals geometry, and kAssumedFrame stands in for the
  // unknown frame.
  const QMargins frame =
      frameRect != clientRect
          ? QMargins(clientRect.left() - frameRect.left(), clientRect.top() - frameRect.top(),
                     frameRect.right() - clientRect.right(),
                     frameRect.bottom() - clientRect.bottom())
          : kAssumedFrame;
  // The simulator beside the main window shows at least its whole menu band.
  std::optional<int> least;
  // The width from the simulator's client left edge to the right edge of TestPanel.
  if (simulator) least = simulator->TestPanel->geometry().right() + 1;
  const WindowPlacement placement =
      PlaceWindows(available, frame, TForm7::kDesignSize,
                   main.style()->pixelMetric(QStyle::PM_ScrollBarExtent), least);
  // The maximum size is raised so that it cannot cap the resize below the placement's size.
  main.setMaximumSize(main.maximumSize().expandedTo(placement.main));
  main.resize(placement.main);
  if (placement.mainAt && placement.simulator && simulator) {
    main.move(*placement.mainAt);
    // A maximized simulator is restored first, so that the move and resize take effect.
    simulator->setWindowState(simulator->windowState() & ~Qt::WindowMaximized);
    simulator->move(placement.simulator->topLeft());
    simulator->resize(placement.simulator->size());
  }
}

Windows StartUp(bool showSimulator, const QString& settingsFile) {
  Windows windows;
  windows.main = std::make_unique<TForm7>(settingsFile);
  windows.simulator = std::make_unique<TForm4>();
  TForm4* simulator = windows.simulator.get();
  auto* shortcut =
      new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), windows.main.get());
  shortcut->setObjectName(QStringLiteral("showSimulator"));
  // simulator is the connection's context, so the connection ends if the simulator is destroyed;
  // the shortcut itself belongs to the main window.
  QObject::connect(shortcut, &QShortcut::activated, simulator,
                   [simulator] { ShowSimulator(*simulator); });
  // F1: the About box with the version (the caption stays as it is).
  TForm7* main = windows.main.get();
  auto* about = new QShortcut(QKeySequence(Qt::Key_F1), main);
  about->setObjectName(QStringLiteral("showAbout"));
  QObject::connect(about, &QShortcut::activated, main, [main] {
    auto* box =
        new QMessageBox(QMessageBox::Information,
                        QCoreApplication::translate("lxa::StartUp", "Über LXA Service Tool"),
                        AboutText(), QMessageBox::Ok, main);
    box->setObjectName(QStringLiteral("aboutBox"));
    // open() shows the box without blocking, and WA_DeleteOnClose frees each box when it is
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
  // Without a screen no placement is done, and the window system places the windows.
  if (const QScreen* screen = main->screen())
    PlaceWindows(*main, showSimulator ? simulator : nullptr, screen->availableGeometry());
  if (showSimulator) simulator->show();
  windows.main->show();
  return windows;
}

}  // namespace lxa
