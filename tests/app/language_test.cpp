// The tool in German and English: its command line run as a program under different locales, and
// the window's own words with the English catalogue installed in the test.
#include "language/language.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QShortcut>
#include <QTest>

#include "app/start_up.h"
#include "app/window_fixture.h"
#include "support/english_catalogue.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using ToolRun = test::ProgramRun;

ToolRun RunTool(const QString& lang, const QStringList& arguments) {
  return test::RunInLocale(QStringLiteral("lxa-service-tool"), lang, arguments);
}

TEST(ToolLanguage, HelpAndRefusalsComeInTheLocalesLanguageUnlessLangChoosesOne) {
  const QString english = QStringLiteral("en_US.UTF-8");
  const QString german = QStringLiteral("de_DE.UTF-8");
  const QString c = QStringLiteral("C");
  const struct {
    QString lang;
    QStringList arguments;
    int exitCode;
    QString out;  // what standard output begins with; empty: nothing
    QString err;  // what standard error holds
  } cases[] = {
      {english, {"--help"}, 0, "Usage: lxa-service-tool [--simulator]", ""},
      {german, {"--help"}, 0, "Aufruf: lxa-service-tool [--simulator]", ""},
      {c, {"-h"}, 0, "Aufruf: lxa-service-tool", ""},
      {german, {"--lang", "en", "--help"}, 0, "Usage: lxa-service-tool", ""},
      {english, {"--lang=en", "--lang=de", "--help"}, 0, "Aufruf: lxa-service-tool", ""},
      {english, {"--bogus"}, 2, "", "lxa-service-tool: unknown option --bogus\n\nUsage: "},
      {c, {"--bogus"}, 2, "", "lxa-service-tool: unbekannte Option --bogus\n\nAufruf: "},
      {german,
       {"--capture-timestamps", "-lang", "en"},
       2,
       "",
       "lxa-service-tool: the option --capture-timestamps only applies with --capture\n"},
      // What the toolkit takes away first, then the refusal in the language chosen before.
      {english,
       {"-style", "fusion", "--simulator=1"},
       2,
       "",
       "lxa-service-tool: the option --simulator takes no value\n"},
      {english,
       {"--lang", "en", "--capture"},
       2,
       "",
       "lxa-service-tool: the option --capture needs a value\n"},
      {german, {"--capture"}, 2, "", "lxa-service-tool: die Option --capture braucht einen Wert\n"},
      // An unknown language is refused in the locale's.
      {english, {"--lang", "fr"}, 2, "", "lxa-service-tool: unknown language fr (de or en)\n"},
      {c, {"--lang=fr"}, 2, "", "lxa-service-tool: unbekannte Sprache fr (de oder en)\n"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE((t.lang + QLatin1Char(' ') + t.arguments.join(' ')).toStdString());
    const ToolRun run = RunTool(t.lang, t.arguments);
    EXPECT_EQ(run.exitCode, t.exitCode);
    // Standard output has the help only; a mistake leaves it empty.
    EXPECT_TRUE(t.out.isEmpty() ? run.out.isEmpty() : run.out.startsWith(t.out))
        << run.out.left(80).toStdString();
    EXPECT_TRUE(run.err.contains(t.err)) << run.err.toStdString();
    if (t.exitCode == 0) {
      EXPECT_TRUE(run.out.contains(QStringLiteral(" --lang ")));
    }
  }
}

TEST(ToolLanguage, TheHelpKeepsItsColumnsInBothLanguages) {
  // Every option's words start in the same column, in German as in English.
  for (const QString& lang : {QStringLiteral("de"), QStringLiteral("en")}) {
    SCOPED_TRACE(lang.toStdString());
    const ToolRun run = RunTool(QStringLiteral("C"), {QStringLiteral("--lang"), lang, "--help"});
    ASSERT_EQ(run.exitCode, 0);
    int options = 0;
    for (const QString& line : run.out.split(QLatin1Char('\n'))) {
      // An option and its words; an option alone has its words on the next line.
      if (!line.startsWith(QStringLiteral("  -")) || !line.trimmed().contains(QLatin1Char(' ')))
        continue;
      ++options;
      ASSERT_GT(line.size(), 19) << line.toStdString();
      EXPECT_TRUE(line[18] == QLatin1Char(' ') && line[19] != QLatin1Char(' '))
          << line.toStdString();
    }
    EXPECT_EQ(options, 5);
  }
}

using WindowLanguageTest = test::WindowFixture;

using test::ScopedLanguage;

TEST_F(WindowLanguageTest, AWindowWhosePortIsMissingSaysItsOwnWordsInItsLanguage) {
  const struct {
    Language language;
    QString label;
    QString commandNotSent;
    QString bytesNotSent;
    QString aboutTitle;
    QString findAction;
    QString notFound;  // the port's own failure, from the job frame
  } cases[] = {
      {Language::German, "COM-Nr",
       "Fehler: Befehl nicht gesendet – /dev/ttyS249 ist nicht offen (zum Verbinden im Feld COM-Nr "
       "Enter drücken)",
       "Fehler: Bytes nicht gesendet – /dev/ttyS249 ist nicht offen (zum Verbinden im Feld COM-Nr "
       "Enter drücken)",
       "Über LXA Service Tool", "Suchen…", "Fehler: /dev/ttyS249 (COM250) nicht gefunden"},
      {Language::English, "COM No.",
       "Error: command not sent – /dev/ttyS249 is not open (press Enter in the COM No. field to "
       "connect)",
       "Error: bytes not sent – /dev/ttyS249 is not open (press Enter in the COM No. field to "
       "connect)",
       "About LXA Service Tool", "Find…", "Error: /dev/ttyS249 (COM250) not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    const ScopedLanguage language(c.language);
    ASSERT_TRUE(language.installed());
    StoreSettings({{SettingPath(kComNo), QStringLiteral("COM250")}});
    Windows windows = StartUp(false, SettingsFile());
    TForm7& form = *windows.main;
    ASSERT_TRUE(WaitPort(form));
    ASSERT_FALSE(form.Port().IsOpen());
    EXPECT_EQ(form.Label1->text(), c.label);
    EXPECT_TRUE(form.TerminalText().contains(c.notFound + QStringLiteral("\r\n")))
        << form.TerminalText().toStdString();

    // A typed command and typed bytes find the port closed.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.OutputWindow->setFocus();
    ASSERT_TRUE(WaitPort(form));  // leaving the port field opens it again
    form.OutputWindow->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.OutputWindow, QStringLiteral("Bright=5"));
    QTest::keyClick(form.OutputWindow, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return form.TerminalText().contains(c.commandNotSent); }))
        << form.TerminalText().toStdString();
    form.OutputWindow->sendBytes(QByteArray("\x1b"));
    EXPECT_TRUE(form.TerminalText().endsWith(c.bytesNotSent + QStringLiteral("\r\n")))
        << form.TerminalText().toStdString();

    // The terminal's menu and the About box.
    std::unique_ptr<QMenu> menu(form.OutputWindow->ContextMenu(QPoint(5, 5)));
    QStringList actions;
    for (const QAction* action : menu->actions()) actions << action->text();
    EXPECT_TRUE(actions.contains(c.findAction)) << actions.join('|').toStdString();
    emit form.findChild<QShortcut*>(QStringLiteral("showAbout"))->activated();
    auto* box = form.findChild<QMessageBox*>(QStringLiteral("aboutBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), c.aboutTitle);
    box->close();
  }
}

}  // namespace
}  // namespace lxa
