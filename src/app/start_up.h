#pragma once
// Start-up after the toolkit: the main window (settings, port, jobs), then the menu simulator
// window, created hidden; then the main window is shown. The simulator can be seen two ways:
// started with --simulator it is shown beside the main window, and Ctrl+Shift+M in the main window
// shows it or brings it to the front.
#include <QCoreApplication>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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
QString ToolUsageText();
// Whether the command line asks for the simulator to be shown (--simulator); arguments with the
// program's name first.
bool WantsSimulator(const QStringList& arguments);
// The About box (F1 in the main window): the tool, its version and the monitor line.
QString AboutText();

// Where the windows go on a screen whose free area (without panels and docks) is available, each
// window's frame taking frame. Sizes are those of the client areas, points those of the frames'
// top left corners.
struct WindowPlacement {
  // The main window: as large as its design where the screen allows, otherwise as large as the
  // screen (its client area scrolls), with room for the scroll bar that then shows.
  QSize main;
  // Both set when the simulator is shown beside the main window: the main window at the left edge,
  // the simulator filling the rest of the screen. Unset, the window system places the windows.
  std::optional<QPoint> mainAt;
  std::optional<QRect> simulator;
};
// The rule: design is the main window's client size in the design, scrollBar the width of a scroll
// bar. simulatorLeast is the width the simulator needs beside the main window (its menu); unset
// when it is not shown.
WindowPlacement PlaceWindows(const QRect& available, const QMargins& frame, QSize design,
                             int scrollBar, std::optional<int> simulatorLeast);
// Applies the rule to the windows for the free area of a screen; simulator is null when it is not
// shown. Done before the windows are shown, while the window system has not yet said how large
// their frames are: a title bar is assumed then.
void PlaceWindows(TForm7& main, TForm4* simulator, const QRect& available);

// Creates both windows in that order and shows the main window (and the simulator, when asked).
Windows StartUp(bool showSimulator, const QString& settingsFile = SettingsFilePath());

// Shows the simulator window, restored if it was minimized, in front of the others.
void ShowSimulator(TForm4& simulator);

}  // namespace lxa
