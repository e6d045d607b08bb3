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

// Whether the command line asks for the simulator to be shown (--simulator).
bool WantsSimulator(const QStringList& arguments);

// Creates both windows in that order and shows the main window (and the simulator, when asked).
Windows StartUp(bool showSimulator, const QString& settingsFile = SettingsFilePath());

// Shows the simulator window, restored if it was minimized, in front of the others.
void ShowSimulator(TForm4& simulator);

}  // namespace lxa
