#pragma once
// Start-up after the toolkit: the main window (settings, port, jobs), then the menu simulator
// window, created hidden; then the main window is shown. The simulator can be seen two ways:
// started with --simulator it is shown beside the main window, and Ctrl+Shift+M in the main window
// shows it or brings it to the front.
#include <QString>
#include <QStringList>
#include <memory>

#include "app/main_window.h"
#include "app/settings.h"
#include "menu/simulator/simulator_window.h"

namespace lxa {

struct Windows {
  std::unique_ptr<TForm7> main;
  std::unique_ptr<TForm4> simulator;
};

// What the command line (without the program's name, and without the toolkit's own options,
// which QApplication takes away) asks for.
struct ToolCommand {
  enum class Kind { Run, Help, Version, UsageError } kind = Kind::Run;
  bool showSimulator = false;  // --simulator
  QString captureFile;         // --capture FILE: the terminal captures into it from the start
  QString error;               // for UsageError
};
ToolCommand ParseToolArguments(const QStringList& arguments);
// The arguments without the toolkit's own options (-platform offscreen, -style=fusion, ...) and
// their values, for a look at the command line before the toolkit starts (--help, --version and
// mistakes need no display).
QStringList WithoutToolkitOptions(const QStringList& arguments);
QString ToolUsageText();
// Whether the command line asks for the simulator to be shown (--simulator); arguments with the
// program's name first.
bool WantsSimulator(const QStringList& arguments);
// The About box (F1 in the main window): the tool, its version and the monitor line.
QString AboutText();

// Creates both windows in that order and shows the main window (and the simulator, when asked).
Windows StartUp(bool showSimulator, const QString& settingsFile = SettingsFilePath());

// Shows the simulator window, restored if it was minimized, in front of the others.
void ShowSimulator(TForm4& simulator);

}  // namespace lxa
