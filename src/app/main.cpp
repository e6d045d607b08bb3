// lxa-service-tool: start-up. The main window loads the settings, opens the port and readies the
// job runner; then it is shown and the event loop runs until it is closed.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LXA Service Tool"));
  std::unique_ptr<lxa::TForm7> form;
  try {
    form = std::make_unique<lxa::TForm7>();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("LXA Service Tool"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
  form->show();
  return QApplication::exec();
}
