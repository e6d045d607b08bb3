#pragma once
// Start-up after the toolkit: the main window (settings, port, jobs), then the menu simulator
// window, created hidden; then the main window is shown. The simulator can be seen two ways:
// started with --simulator it is shown beside the main window, and Ctrl+Shift+M in the main window
// shows it or brings it to the front.
#include <QCoreApplication>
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

// What the command line (without the program's name) asks for. The toolkit's own options
// (-platform offscreen, -style fusion, ...) are mistakes here: they are taken away first by
// WithoutToolkitOptions when the command line holds anything this parser does not know.
struct ToolCommand {
  enum class Kind { Run, Help, Version, UsageError } kind = Kind::Run;
  bool showSimulator = false;      // --simulator
  QString captureFile;             // --capture FILE: the terminal captures into it from the start
  bool captureTimestamps = false;  // --capture-timestamps: each line with its time of arrival
  QString error;                   // for UsageError
};
ToolCommand ParseToolArguments(const QStringList& arguments);
// The arguments (without the program's name) that are left when the toolkit has taken its own
// options away. Starts and ends a toolkit of its own on the offscreen platform, so it needs no
// display; call it only while no QApplication exists.
QStringList WithoutToolkitOptions(int argc, char** argv);
// Loads Qt's German translations for the toolkit's own dialogs and messages; false when they are
// not installed.
bool InstallToolkitTranslations(QCoreApplication& app);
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
