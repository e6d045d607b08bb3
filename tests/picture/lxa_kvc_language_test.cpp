// lxa-kvc speaks the language of the user's locale, or the one --lang names: its help, a refused
// input file, a usage mistake and the progress lines of a conversion.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "support/test_support.h"

namespace lxa {
namespace {

using Said = test::ProgramRun;

// Starts lxa-kvc under the locale named by lang through the shared support helper and returns its
// exit code and both output streams.
Said RunKvcIn(const QString& lang, const QStringList& arguments) {
  return test::RunInLocale(QStringLiteral("lxa-kvc"), lang, arguments);
}

// A text file named .bmp gives the refused-input case. The table shows the rules: de and C locales
// speak German and en speaks English. --lang overrides the locale whether it comes before or after
// the file, and whether it is given with a space or an equals sign. Help exits 0 and a refused
// file exits 1. An unknown language or a missing picture exits 2, and the usage text follows the
// unknown-language line.
TEST(LxaKvcLanguage, KeyMessagesInTheChosenLanguage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath(QStringLiteral("notes.bmp"));
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no bitmap at all\n");
  }
  const QString en = QStringLiteral("en_US.UTF-8");
  const QString de = QStringLiteral("de_DE.UTF-8");
  const QString c = QStringLiteral("C");
  const QString help = QStringLiteral("--help");
  const QString refused = QStringLiteral("Error: The file is not a readable bitmap: ") + text;
  const QString verweigert = QStringLiteral("Fehler: Die Datei ist keine lesbare Bitmap: ") + text;
  struct Case {
    QString lang;
    QStringList arguments;
    int exitCode;
    QString expected;  // in standard output when it says anything, else in the errors
  } cases[] = {
      {en, {help}, 0, QStringLiteral("Usage: lxa-kvc [-q] PICTURE.bmp [--out-dir DIRECTORY]\n")},
      {de, {help}, 0, QStringLiteral("Aufruf: lxa-kvc [-q] BILD.bmp [--out-dir VERZEICHNIS]\n")},
      {c, {help}, 0, QStringLiteral("Aufruf: lxa-kvc")},
      {de, {QStringLiteral("--lang"), QStringLiteral("en"), help}, 0, QStringLiteral("Usage:")},
      {en, {QStringLiteral("--lang=de"), help}, 0, QStringLiteral("Aufruf:")},
      {en, {text}, 1, refused + QStringLiteral("\n")},
      {de, {text}, 1, verweigert + QStringLiteral("\n")},
      {c, {text}, 1, verweigert + QStringLiteral("\n")},
      {de, {text, QStringLiteral("--lang"), QStringLiteral("en")}, 1, refused},
      {en,
       {QStringLiteral("--lang"), QStringLiteral("fr"), text},
       2,
       QStringLiteral("lxa-kvc: unknown language fr (de or en)\n\nUsage: lxa-kvc")},
      {de,
       {QStringLiteral("--lang"), QStringLiteral("fr"), text},
       2,
       QStringLiteral("lxa-kvc: unbekannte Sprache fr (de oder en)\n\nAufruf: lxa-kvc")},
      {en, {}, 2, QStringLiteral("lxa-kvc: PICTURE.bmp is missing\n")},
  };
  // The label names the locale and the arguments, so a failing row can be found among the twelve.
  for (const Case& each : cases) {
    const QString label = each.lang + QLatin1Char(' ') + each.arguments.join(QLatin1Char(' '));
    const Said said = RunKvcIn(each.lang, each.arguments);
    EXPECT_EQ(said.exitCode, each.exitCode) << label.toStdString();
    // Whichever stream has text is searched; standard output wins when both have text.
    const QString& shown = said.out.isEmpty() ? said.err : said.out;
    EXPECT_TRUE(shown.contains(each.expected)) << label.toStdString() << "\n"
                                               << shown.toStdString();
  }
}

// A British English locale gives English progress on standard error. The compressing line names
// the base name, then one writing line per output follows in the order .c, .kvc, .bmp. Each output
// is named kvc_ plus the base name and sits beside the source.
TEST(LxaKvcLanguage, AConversionReportsInEnglishQuietOrNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage logo(8, 4, QImage::Format_RGB32);
  logo.fill(Qt::red);
  const QString source = dir.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(logo.save(source, "BMP"));
  const Said said = RunKvcIn(QStringLiteral("en_GB.UTF-8"), {source});
  EXPECT_EQ(said.exitCode, 0) << said.err.toStdString();
  const QString stem = dir.filePath(QStringLiteral("kvc_logo"));
  EXPECT_EQ(said.err, QStringLiteral("Compressing logo\nWriting: %1.c\nWriting: %1.kvc\n"
                                     "Writing: %1.bmp\n")
                          .arg(stem));

  // Quiet keeps the failures, whatever their language.
  const QString nowhere = dir.filePath(QStringLiteral("nowhere"));
  // -q with an output directory that does not exist gives exit 1 and exactly the three write
  // failures, in the same file order, with no progress lines.
  const Said quiet =
      RunKvcIn(QStringLiteral("en_GB.UTF-8"), {QStringLiteral("-q"), source, "--out-dir", nowhere});
  EXPECT_EQ(quiet.exitCode, 1);
  EXPECT_EQ(quiet.err, QStringLiteral("Error: file could not be written: %1/kvc_logo.c\n"
                                      "Error: file could not be written: %1/kvc_logo.kvc\n"
                                      "Error: file could not be written: %1/kvc_logo.bmp\n")
                           .arg(nowhere));
}

}  // namespace
}  // namespace lxa
