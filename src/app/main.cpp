// lxa-service-tool: start-up. The main window loads the settings, opens the port and readies the
// job runner; the menu simulator window is created hidden beside it; then the main window is shown
// (with --simulator the simulator as well) and the event loop runs until it is closed.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "app/start_up.h"
#include "language/language.h"
#include "lxa_version.h"

int main(int argc, char** argv) {
  // The language comes first (the locale, or --lang), so that the help and the mistakes are said
  // in it. The command line is read before the toolkit starts: --help, --version and mistakes need
  // no display. What the parser does not know may be the toolkit's own options (-platform, -style,
  // ...): then it looks again at what the toolkit leaves.
  const lxa::Language language = lxa::ChooseLanguage(argc, argv);
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (lxa::ParseToolArguments(arguments).kind == lxa::ToolCommand::Kind::UsageError)
    arguments = lxa::WithoutToolkitOptions(argc, argv);
  lxa::ToolCommand command;
  {
    // A core application carries the language while the command line is read and answered; the
    // toolkit's application follows it for a run.
    int count = argc;
    QCoreApplication core(count, argv);
    lxa::InstallLanguage(core, language);
    command = lxa::ParseToolArguments(arguments);
    switch (command.kind) {
      case lxa::ToolCommand::Kind::Help:
        std::fputs(lxa::ToolUsageText().toLocal8Bit().constData(), stdout);
        return 0;
      case lxa::ToolCommand::Kind::Version:
        std::printf("lxa-service-tool %s\n", LXA_VERSION);
        return 0;
      case lxa::ToolCommand::Kind::UsageError:
        std::fprintf(stderr, "lxa-service-tool: %s\n\n%s", command.error.toLocal8Bit().constData(),
                     lxa::ToolUsageText().toLocal8Bit().constData());
        return 2;
      case lxa::ToolCommand::Kind::Run:
        break;
    }
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LXA Service Tool"));
  QApplication::setApplicationVersion(QStringLiteral(LXA_VERSION));
  lxa::InstallLanguage(app, language);
  lxa::Windows windows;
  try {
    windows = lxa::StartUp(command.showSimulator);
    if (!command.captureFile.isEmpty())
      windows.main->OutputWindow->StartCapture(command.captureFile, command.captureTimestamps);
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("LXA Service Tool"),
                          QString::fromLocal8Bit(e.what()));
    return 1;
  }
  return QApplication::exec();
}
