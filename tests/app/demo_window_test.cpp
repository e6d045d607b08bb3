// The demo of make run through the window, with no field edited: the settings that
// scripts/demo-settings writes, the demo files of the build and one emulator in --mode demo. Each
// of the three update buttons and Send File 1 and 2, clicked in turn, ends without a failure.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "app/window_fixture.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using DemoWindowTest = test::WindowFixture;

TEST_F(DemoWindowTest, EveryButtonSucceedsWithNoFieldEdited) {
  test::EmulatorProcess sim({QStringLiteral("--mode"), QStringLiteral("demo")});
  ASSERT_TRUE(sim.started());
  ASSERT_EQ(QProcess::execute(QStringLiteral("bash"),
                              {test::SourceDir() + QStringLiteral("/scripts/demo-settings"),
                               test::BinDir() + QStringLiteral("/.."), sim.link(), SettingsFile()}),
            0);
  auto form = Open();
  const struct {
    const char* button;
    QPushButton* control;
    const char* shown;
  } clicks[] = {
      {"Update (VRN)", form->btnUpdate, "Bytes übertragen"},
      {"Update (Realterm)", form->Button1, "Datei fehlerfrei übertragen"},
      {"Update (Bootloader)", form->Button2, "Datei fehlerfrei übertragen"},
      {"Send File 1", form->sendFileButton[0], "Übertrage Textdatei"},
      {"Send File 2", form->sendFileButton[1], "Übertrage Binärdatei"},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(c.control->text(), QString::fromUtf8(c.button));
    QTest::mouseClick(c.control, Qt::LeftButton);
    ASSERT_TRUE(form->Runner().IsJobRunning());
    ASSERT_TRUE(WaitIdle(*form, 60000));
    const QString text = form->OutputWindow->toPlainText();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bytes übertragen")) ||
                text.contains(QStringLiteral("Datei fehlerfrei übertragen")))
        << text.toStdString();
    // A failure is a line of its own that starts "Fehler" ("Anzahl Fehler: 0" is none).
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(^|\\n)Fehler"))))
        << text.toStdString();
  }
}

}  // namespace
}  // namespace lxa
