// Start-up with both windows: the simulator is created hidden after the main window, shown by
// --simulator at start or by Ctrl+Shift+M in the main window.
#include "app/start_up.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QShortcut>
#include <QTest>

#include "app/window_fixture.h"
#include "lxa_version.h"

namespace lxa {
namespace {

using StartUpTest = test::WindowFixture;

TEST_F(StartUpTest, TheSimulatorIsCreatedHiddenAndTicking) {
  Windows windows = StartUp(false, SettingsFile());
  ASSERT_TRUE(windows.main && windows.simulator);
  EXPECT_TRUE(windows.main->isVisible());
  EXPECT_FALSE(windows.simulator->isVisible());
  EXPECT_TRUE(windows.simulator->Timer2->isActive());
  EXPECT_EQ(windows.simulator->ShownPage(), 1);
  EXPECT_FALSE(windows.simulator->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(StartUpTest, SimulatorOptionShowsItBesideTheMainWindow) {
  EXPECT_TRUE(WantsSimulator({QStringLiteral("lxa-service-tool"), QStringLiteral("--simulator")}));
  EXPECT_FALSE(WantsSimulator({QStringLiteral("lxa-service-tool")}));
  EXPECT_FALSE(WantsSimulator({QStringLiteral("--simulator")}));  // the program's own name
  Windows windows = StartUp(true, SettingsFile());
  EXPECT_TRUE(windows.main->isVisible());
  EXPECT_TRUE(windows.simulator->isVisible());
  EXPECT_TRUE(windows.simulator->windowState() & Qt::WindowMaximized);
}

TEST_F(StartUpTest, CtrlShiftMShowsTheSimulator) {
  Windows windows = StartUp(false, SettingsFile());
  windows.main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(windows.main.get()));
  const QString terminal = windows.main->OutputWindow->toPlainText();
  QTest::keyClick(windows.main->OutputWindow, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(windows.simulator->isVisible());
  EXPECT_EQ(windows.main->OutputWindow->toPlainText(), terminal);  // the key is not typed

  windows.simulator->showMinimized();
  windows.main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(windows.main.get()));
  QTest::keyClick(windows.main.get(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(windows.simulator->windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(windows.simulator->isVisible());
}

TEST_F(StartUpTest, F1ShowsTheVersionAndLeavesTheCaption) {
  Windows windows = StartUp(false, SettingsFile());
  const QString caption = windows.main->windowTitle();
  windows.main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(windows.main.get()));
  QTest::keyClick(windows.main->OutputWindow, Qt::Key_F1);
  auto* box = windows.main->findChild<QMessageBox*>(QStringLiteral("aboutBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->text().contains(QStringLiteral("LXA Service Tool " LXA_VERSION)));
  EXPECT_EQ(windows.main->windowTitle(), caption);
  box->close();
}

TEST_F(StartUpTest, TheToolkitsOwnDialogsSpeakGerman) {
  ASSERT_TRUE(InstallToolkitTranslations(*QCoreApplication::instance()))
      << "Qt's German translations (qt6-translations-l10n) are missing";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
            QStringLiteral("Datei&name:"));
}

TEST(ToolCommandLine, OptionsHelpVersionAndMistakes) {
  using Kind = ToolCommand::Kind;
  const struct {
    QStringList args;
    Kind kind;
    bool simulator;
  } cases[] = {
      {{}, Kind::Run, false},
      {{"--simulator"}, Kind::Run, true},
      {{"--simulator", "--help"}, Kind::Help, true},
      {{"--version"}, Kind::Version, false},
      {{"--bogus", "--version"}, Kind::Version, false},
      {{"--bogus"}, Kind::UsageError, false},
      {{"COM3"}, Kind::UsageError, false},
      {{"-simulator"}, Kind::Run, true},
      {{"-h"}, Kind::Help, false},
      {{"--simulator=1"}, Kind::UsageError, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ToolCommand command = ParseToolArguments(c.args);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.showSimulator, c.simulator);
  }
  EXPECT_EQ(ParseToolArguments({QStringLiteral("--bogus")}).error,
            QStringLiteral("unbekannte Option --bogus"));
  EXPECT_EQ(ParseToolArguments({QStringLiteral("--simulator"), QStringLiteral("-styl=x")}).error,
            QStringLiteral("unbekannte Option -styl"));
  EXPECT_EQ(ParseToolArguments({QStringLiteral("--simulator=1")}).error,
            QStringLiteral("die Option --simulator nimmt keinen Wert"));
  EXPECT_EQ(ParseToolArguments({QStringLiteral("COM3")}).error,
            QStringLiteral("unerwartetes Argument COM3"));
  // A capture file, in either form; the option without one is a mistake.
  for (const QStringList& args :
       {QStringList{"--capture", "log.bin", "--simulator"}, QStringList{"--capture=log.bin"}}) {
    const ToolCommand command = ParseToolArguments(args);
    EXPECT_EQ(command.kind, Kind::Run);
    EXPECT_EQ(command.captureFile, QStringLiteral("log.bin"));
  }
  EXPECT_EQ(ParseToolArguments({QStringLiteral("--capture")}).error,
            QStringLiteral("die Option --capture braucht einen Wert"));
  // Timestamps in the capture go with a capture file.
  EXPECT_TRUE(ParseToolArguments({QStringLiteral("--capture=log.bin")}).captureTimestamps == false);
  EXPECT_TRUE(
      ParseToolArguments({QStringLiteral("--capture-timestamps"), QStringLiteral("--capture=l")})
          .captureTimestamps);
  EXPECT_EQ(ParseToolArguments({QStringLiteral("--capture-timestamps")}).error,
            QStringLiteral("die Option --capture-timestamps gilt nur mit --capture"));
}

}  // namespace
}  // namespace lxa
