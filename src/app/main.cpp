// lxa-service-tool: start-up. The main window loads the settings, opens the port and readies the
// job runner; the menu simulator window is created hidden beside it; then the main window is shown
// (with --simulator the simulator as well) and the event loop runs until it is closed.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "app/start_up.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LXA Service Tool"));
  lxa::Windows windows;
  try {
    windows = lxa::StartUp(lxa::WantsSimulator(QApplication::arguments()));
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("LXA Service Tool"),
                          QString::fromLocal8Bit(e.what()));
    return 1;
  }
  return QApplication::exec();
}
