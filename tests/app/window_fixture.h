#pragma once
// The main window's test frame: one QApplication for the binary, a settings file in a temporary
// folder, and waiting while the window's events go on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "app/settings.h"

namespace lxa::test {

class WindowFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!qApp) {
      static int argc = 1;
      static char name[] = "app_tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
  }

  QString SettingsFile() const { return dir.filePath(QStringLiteral("KALVORENTISK/VRN1.0.json")); }

  // Writes a settings file with the given members (key path -> value), each under its own path.
  void StoreSettings(const QList<QPair<QString, QJsonValue>>& members) {
    QJsonObject root;
    for (const auto& [path, value] : members) root.insert(path, QJsonObject{{path, value}});
    WriteSettingsText(QJsonDocument(root).toJson());
  }
  void WriteSettingsText(const QByteArray& text) {
    QDir().mkpath(dir.filePath(QStringLiteral("KALVORENTISK")));
    QFile f(SettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QJsonObject StoredSettings() {
    QFile f(SettingsFile());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  QJsonValue Stored(int code, int n = 0) {
    const QString path = SettingPath(code, n);
    return StoredSettings().value(path).toObject().value(path);
  }
  // The window, shown and active, over the settings file, once its first open has ended.
  std::unique_ptr<TForm7> Open() {
    auto form = std::make_unique<TForm7>(SettingsFile());
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(WaitPort(*form));
    return form;
  }
  // The window with its port field stored as port.
  std::unique_ptr<TForm7> OpenOn(const QString& port) {
    StoreSettings({{SettingPath(kComNo), port}});
    return Open();
  }
  // Lets the window's events run until done() holds or the time is up.
  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return done();
  }
  // Lets the window's events run until the open of its port under way has ended.
  static bool WaitPort(TForm7& form, int timeoutMs = 8000) {
    return WaitFor([&] { return !form.PortBusy(); }, timeoutMs);
  }
  static bool WaitIdle(TForm7& form, int timeoutMs = 5000) {
    return WaitFor([&] { return !form.Runner().IsJobRunning(); }, timeoutMs);
  }

  QTemporaryDir dir;
};

}  // namespace lxa::test
