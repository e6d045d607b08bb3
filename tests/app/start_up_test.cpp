// Start-up with both windows: the simulator is created hidden after the main window, shown by
// --simulator at start or by Ctrl+Shift+M in the main window.
#include "app/start_up.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>

#include "app/window_fixture.h"
#include "language/language.h"
#include "lxa_version.h"
#include "support/english_catalogue.h"

namespace lxa {
namespace {

using StartUpTest = test::WindowFixture;

// Without the option the main window is shown and the simulator is built but stays hidden, with
// Timer2 already running and page 1 selected.
TEST_F(StartUpTest, TheSimulatorIsCreatedHiddenAndTicking) {
  Windows windows = StartUp(false, SettingsFile());
  ASSERT_TRUE(windows.main && windows.simulator);
  EXPECT_TRUE(windows.main->isVisible());
  EXPECT_FALSE(windows.simulator->isVisible());
  EXPECT_TRUE(windows.simulator->Timer2->isActive());
  EXPECT_EQ(windows.simulator->ShownPage(), 1);
  // With WA_QuitOnClose cleared, closing the simulator alone does not end the application; only
  // the main window's closing counts for that.
  EXPECT_FALSE(windows.simulator->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(StartUpTest, SimulatorOptionShowsItBesideTheMainWindow) {
  // WantsSimulator skips the first element as the program's name, so a lone "--simulator" is taken
  // as that name and asks for nothing.
  EXPECT_TRUE(WantsSimulator({QStringLiteral("lxa-service-tool"), QStringLiteral("--simulator")}));
  EXPECT_FALSE(WantsSimulator({QStringLiteral("lxa-service-tool")}));
  EXPECT_FALSE(WantsSimulator({QStringLiteral("--simulator")}));  // the program's own name
  Windows windows = StartUp(true, SettingsFile());
  EXPECT_TRUE(windows.main->isVisible());
  EXPECT_TRUE(windows.simulator->isVisible());
  // Started this way and with no placement run yet, the simulator comes up maximized; the
  // side-by-side test below shows placement undoing this.
  EXPECT_TRUE(windows.simulator->windowState() & Qt::WindowMaximized);
}

// Each row gives the screen's free area, the simulator's menu width or none, and the main window's
// expected client size and simulator frame; the title margin of 32 and the scroll bar of 15
// account for the odd sizes.
TEST(WindowPlacement, TheMainWindowFitsTheScreenAndTheSimulatorGoesBesideItWhereThereIsRoom) {
  const QSize design(736, 730);
  const QMargins title(0, 32, 0, 0);
  const int bar = 15;
  const int menu = 866;
  const struct {
    const char* screen;
    QRect available;
    std::optional<int> simulator;
    QSize main;
    std::optional<QRect> beside;
  } cases[] = {
      // Room enough: the design's size; side by side where the simulator's menu fits beside it.
      {"1920 x 1080", {0, 0, 1920, 1050}, menu, {736, 730}, QRect(736, 0, 1184, 1018)},
      {"1920 x 1080, no simulator", {0, 0, 1920, 1050}, std::nullopt, {736, 730}, std::nullopt},
      {"1366 x 768", {0, 0, 1366, 768}, menu, {736, 730}, std::nullopt},
      {"second screen", {1920, 0, 2560, 1440}, menu, {736, 730}, QRect(2656, 0, 1824, 1408)},
      // Too low: as high as the screen, wider by the vertical scroll bar.
      {"1280 x 600 under a panel", {0, 28, 1280, 572}, menu, {751, 540}, std::nullopt},
      // Too narrow and too low: both scroll bars, within the screen.
      {"700 x 500", {0, 0, 700, 500}, std::nullopt, {700, 468}, std::nullopt},
      {"700 x 900", {0, 0, 700, 900}, std::nullopt, {700, 745}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Worked from the table: on 1920 x 1050 the simulator gets x 736 and width 1920 - 736 = 1184,
    // height 1050 - 32 = 1018; on 1366 the 630 left over is less than the 866 menu, so it gets no
    // place; on 1280 x 572 the height is 572 - 32 = 540 and the width 736 + 15 = 751; on 700 x 900
    // the height is 730 + 15 = 745 for the horizontal bar.
    const WindowPlacement placement = PlaceWindows(c.available, title, design, bar, c.simulator);
    EXPECT_EQ(placement.main, c.main) << c.screen;
    EXPECT_EQ(placement.simulator, c.beside) << c.screen;
    // The main window is given a position only when the simulator is placed beside it, and then at
    // the free area's top left corner.
    EXPECT_EQ(placement.mainAt.has_value(), c.beside.has_value()) << c.screen;
    EXPECT_EQ(placement.mainAt.value_or(c.available.topLeft()), c.available.topLeft()) << c.screen;
  }
}

// On a 1280 x 600 screen every control of the main window can be scrolled into view, the Send
// File rows at its bottom too.
TEST_F(StartUpTest, OnASmallScreenEveryControlCanBeReached) {
  Windows windows = StartUp(false, SettingsFile());
  TForm7& main = *windows.main;
  const QRect screen(0, 0, 1280, 600);
  // This overload takes the live windows; nullptr leaves the simulator out of the placement.
  PlaceWindows(main, nullptr, screen);
  // Geometry is applied asynchronously, so the check waits until the window has shrunk below the
  // screen and the scroll area has a height.
  ASSERT_TRUE(WaitFor([&] { return main.height() < 600 && main.ClientScroll->height() > 0; }));
  EXPECT_TRUE(screen.contains(main.frameGeometry()));
  EXPECT_TRUE(main.ClientScroll->verticalScrollBar()->isVisible());
  EXPECT_FALSE(main.ClientScroll->horizontalScrollBar()->isVisible());
  // A control counts as shown when its whole rectangle, mapped into the viewport's coordinates,
  // lies inside the viewport.
  auto shown = [&](QWidget* control) {
    const QRect at(control->mapTo(main.ClientScroll->viewport(), QPoint(0, 0)), control->size());
    return main.ClientScroll->viewport()->rect().contains(at);
  };
  // The last Send File button starts below the visible area, so the loop below really has to
  // scroll to reach it.
  EXPECT_FALSE(shown(main.sendFileButton[5])) << "below the screen before scrolling";
  int controls = 0;
  // Only direct children of the client area are checked; hidden ones cannot be scrolled into view
  // and are skipped.
  for (QWidget* control : main.ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->isHidden()) continue;
    ++controls;
    const QPoint centre = control->geometry().center();
    // The margins, half the control's size plus one around its centre, make ensureVisible bring
    // the whole control into view, not just its centre.
    main.ClientScroll->ensureVisible(centre.x(), centre.y(), control->width() / 2 + 1,
                                     control->height() / 2 + 1);
    EXPECT_TRUE(shown(control)) << control->objectName().toStdString();
  }
  // A floor on the count keeps the loop from passing with few or no controls found.
  EXPECT_GE(controls, 30);
  // The window grows no larger than the design (with its scroll bar).
  main.resize(2000, 2000);
  // The window's size is capped at the design, widened only by the vertical scroll bar's width.
  EXPECT_LE(main.width(), 736 + main.ClientScroll->verticalScrollBar()->sizeHint().width());
  EXPECT_LE(main.height(), 730);
}

TEST_F(StartUpTest, WithTheSimulatorOnAWideScreenTheyStandSideBySide) {
  Windows windows = StartUp(true, SettingsFile());
  const QRect screen(0, 0, 2560, 1440);
  PlaceWindows(*windows.main, windows.simulator.get(), screen);
  // Placement takes effect asynchronously; the simulator's width passing 1000 shows it has been
  // resized beside the main window.
  ASSERT_TRUE(WaitFor([&] { return windows.simulator->width() > 1000; }));
  EXPECT_FALSE(windows.simulator->windowState() & Qt::WindowMaximized);
  const QRect main = windows.main->frameGeometry();
  const QRect simulator = windows.simulator->frameGeometry();
  EXPECT_EQ(main.topLeft(), screen.topLeft());
  EXPECT_FALSE(main.intersects(simulator));
  EXPECT_TRUE(screen.contains(simulator));
  // With room on the screen the main window keeps exactly its design size, with no scroll bars
  // added.
  EXPECT_EQ(windows.main->size(), TForm7::kDesignSize);
}

TEST_F(StartUpTest, CtrlShiftMShowsTheSimulator) {
  Windows windows = StartUp(false, SettingsFile());
  windows.main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(windows.main.get()));
  const QString terminal = windows.main->OutputWindow->toPlainText();
  // The key goes to the terminal, which has focus; the shortcut still fires and no character lands
  // in its text.
  QTest::keyClick(windows.main->OutputWindow, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(windows.simulator->isVisible());
  EXPECT_EQ(windows.main->OutputWindow->toPlainText(), terminal);  // the key is not typed

  // A minimized simulator is brought back too, this time with the key sent to the main window
  // itself.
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
  // F1 pressed in the terminal opens the about box as a child of the main window, found by its
  // object name.
  QTest::keyClick(windows.main->OutputWindow, Qt::Key_F1);
  auto* box = windows.main->findChild<QMessageBox*>(QStringLiteral("aboutBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->text().contains(QStringLiteral("LXA Service Tool " LXA_VERSION)));
  EXPECT_EQ(windows.main->windowTitle(), caption);
  // Closing the box keeps it from lingering into the next test.
  box->close();
}

TEST_F(StartUpTest, TheToolkitsOwnDialogsSpeakGerman) {
  {
    // The scoped language installs its translators for the block and restores the previous
    // language when it ends.
    const test::ScopedLanguage german(Language::German);
    ASSERT_TRUE(german.installed());
    // The message on failure names the package that supplies the toolkit's German catalogue.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"))
        << "Qt's German translations (qt6-translations-l10n) are missing";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("Datei&name:"));
  }
  // English leaves them as the toolkit has them; German comes back after the test.
  const test::ScopedLanguage english(Language::English);
  // Under English the toolkit's strings come back untranslated.
  ASSERT_TRUE(english.installed());
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

TEST(ToolCommandLine, OptionsHelpVersionAndMistakes) {
  using Kind = ToolCommand::Kind;
  // Here the argument list holds only options, with no program name: a lone "--simulator" counts,
  // unlike for WantsSimulator.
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
  // The cases show the rules: help and version win over a request for the simulator and over an
  // unknown option, a single dash works like two, and an option given a value is an error that
  // still records the simulator flag.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const ToolCommand command = ParseToolArguments(c.args);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.showSimulator, c.simulator);
  }
  // Errors are German sentences naming the option; for "-styl=x" only the part before the equals
  // sign is named.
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
    // The capture file may follow as the next argument or be attached with an equals sign, and
    // other options may come after it.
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
