// lxa-flash in German and in English: the language comes from the locale or --lang, the message
// codes of the JSON report stay the same in both.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "firmware/firmware_test_util.h"

namespace lxa {
namespace {

struct FlashRun {
  int exitCode = -1;
  QString out, err;
  QJsonObject report;
};

// lxa-flash with LANG set and the variables that would outrank it unset.
FlashRun FlashIn(const QString& lang, const QStringList& args, const QString& json = {}) {
  const test::ProgramRun ran =
      test::RunInLocale(QStringLiteral("lxa-flash"), lang,
                        json.isEmpty() ? args : args + QStringList{QStringLiteral("--json"), json});
  // A run that crashed or hung is recorded as a failure, but the checks below still run on
  // whatever it left.
  EXPECT_NE(ran.exitCode, -1) << "lxa-flash crashed or did not end";
  // The report stays an empty object unless a --json path was given and the file could be opened.
  FlashRun run{ran.exitCode, ran.out, ran.err, {}};
  if (!json.isEmpty()) {
    QFile file(json);
    // When the report is missing or unreadable, lookups on it give empty arrays, which the ASSERT
    // on the message list below catches.
    if (file.open(QIODevice::ReadOnly))
      run.report = QJsonDocument::fromJson(file.readAll()).object();
  }
  return run;
}

// Collects the "code" field of each message in order. A value that is not an array gives an empty
// list, and a message without a code gives an empty string.
QStringList Codes(const QJsonValue& messages) {
  QStringList codes;
  for (const QJsonValue& m : messages.toArray()) codes << m[QStringLiteral("code")].toString();
  return codes;
}

// Five cases: the locale alone decides (en_US gives English, de_DE and C give German), and --lang
// outranks the locale in both the separate and the "=" spelling.
TEST(LxaFlashLanguage, HelpRefusalAndTimeOutInTheChosenLanguage) {
  QTemporaryDir dir;
  const QString broken = dir.filePath(QStringLiteral("broken.hex"));
  test::WriteFile(broken, ":1000000000010203040506070809X\r\n");
  const QString good = dir.filePath(QStringLiteral("good.hex"));
  test::WriteFile(good, ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n");
  const QString json = dir.filePath(QStringLiteral("report.json"));
  const struct {
    const char* lang;
    QStringList args;
    bool english;
  } cases[] = {
      {"en_US.UTF-8", {}, true},
      {"de_DE.UTF-8", {}, false},
      {"C", {}, false},
      {"en_US.UTF-8", {"--lang", "de"}, false},
      {"de_DE.UTF-8", {"--lang=en"}, true},
  };
  for (const auto& c : cases) {
    // Shows the locale and arguments of the failing case.
    SCOPED_TRACE(std::string(c.lang) + " " + c.args.join(QLatin1Char(' ')).toStdString());
    const QString lang = QString::fromLatin1(c.lang);
    // Picks the expected wording for this case, so one set of checks serves both languages.
    const auto words = [&c](const char* german, const char* english) {
      return QString::fromUtf8(c.english ? english : german);
    };

    // The case's arguments, and so any --lang, come before --help, so the help text itself must
    // follow the chosen language.
    const FlashRun help = FlashIn(lang, c.args + QStringList{QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(words("Aufruf: lxa-flash", "Usage: lxa-flash")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--lang"))) << "the help names the option";

    // A file the checks refuse: lxa-flash's own last line, and the codes, in either language.
    const FlashRun refused = FlashIn(
        lang,
        c.args + QStringList{QStringLiteral("--procedure"), QStringLiteral("isp"),
                             QStringLiteral("-p"), dir.filePath(QStringLiteral("none")), broken},
        json);
    // A refused file ends with status 2, set apart from the 1 of a failed download below.
    EXPECT_EQ(refused.exitCode, 2);
    const QString notSent =
        words("lxa-flash: %1 wird nicht gesendet", "lxa-flash: %1 is not sent").arg(broken);
    EXPECT_TRUE(refused.err.contains(notSent)) << refused.err.toStdString();
    const QJsonArray lines = refused.report[QStringLiteral("messages")].toArray();
    ASSERT_FALSE(lines.isEmpty());
    // The last message must match exactly: its code is fixed, while its text is the translated
    // line also printed on standard error.
    EXPECT_EQ(lines.last().toObject(), QJsonObject({{"code", "file_not_sent"}, {"text", notSent}}));
    EXPECT_TRUE(Codes(lines).contains(QStringLiteral("file_check_failed")));

    // A monitor that falls silent: the code is "timeout" whatever the language.
    test::Emulator sim;
    ASSERT_TRUE(sim.Start(QStringLiteral("monitor"),
                          {QStringLiteral("--fault"), QStringLiteral("silence@1")}));
    const FlashRun timedOut =
        FlashIn(lang,
                c.args + QStringList{QStringLiteral("--procedure"), QStringLiteral("app"),
                                     QStringLiteral("-p"), sim.Link(), good},
                json);
    EXPECT_EQ(timedOut.exitCode, 1);
    // The timeout sits in the messages of the first port entry, not in the top-level list used for
    // the refused file.
    const QJsonArray messages =
        timedOut.report[QStringLiteral("ports")][0][QStringLiteral("messages")].toArray();
    // The comparison is against the whole list, so the timeout must be the port's only message.
    EXPECT_EQ(Codes(messages), QStringList{QStringLiteral("timeout")});
    EXPECT_EQ(messages[0][QStringLiteral("text")].toString(),
              words("Fehler: Zeitüberschreitung", "Error: timeout"));
    // The start line reads the same in both languages: the link name, then ": Start (".
    EXPECT_TRUE(timedOut.out.startsWith(sim.Link() + QStringLiteral(": Start (")));
    EXPECT_TRUE(timedOut.out.contains(words(": fehlgeschlagen (", ": failed (")));
    // Only the column headings and the result word are translated. The status 0x0020 and the byte
    // count 0 stay the same, and \S+ accepts any device name.
    EXPECT_TRUE(timedOut.out.contains(QRegularExpression(
        words("\nGerät +Ergebnis +Status +Bytes +Zeit/s +Faktor\n\\S+ +FEHLER +0x0020 ",
              "\nDevice +Result +Status +Bytes +Time/s +Factor\n\\S+ +FAILED +0x0020 "))))
        << timedOut.out.toStdString();
  }
}

// A bad --lang value is a usage error, worded in the locale's language and reported with its code.
TEST(LxaFlashLanguage, AnUnknownLanguageIsAUsageError) {
  QTemporaryDir dir;
  const QString json = dir.filePath(QStringLiteral("report.json"));
  const FlashRun run =
      FlashIn(QStringLiteral("en_US.UTF-8"),
              {QStringLiteral("--lang"), QStringLiteral("fr"), QStringLiteral("--procedure"),
               QStringLiteral("app"), QStringLiteral("-p"), QStringLiteral("/dev/null"),
               QStringLiteral("f.hex")},
              json);
  // The locale is English and the only bad value is --lang fr, so the error is in English.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.err.startsWith(QStringLiteral("lxa-flash: unknown language fr")))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("Usage: lxa-flash")));
  // The report holds exactly one code: nothing beyond the usage error was reported.
  EXPECT_EQ(Codes(run.report[QStringLiteral("messages")]),
            QStringList{QStringLiteral("usage_error")});
}

}  // namespace
}  // namespace lxa
