#include "app/start_up.h"

#include <QKeySequence>
#include <QShortcut>

namespace lxa {

bool WantsSimulator(const QStringList& arguments) {
  return arguments.mid(1).contains(QStringLiteral("--simulator"));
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
  if (showSimulator) simulator->show();
  windows.main->show();
  return windows;
}

}  // namespace lxa
