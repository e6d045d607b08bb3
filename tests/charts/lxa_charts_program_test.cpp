// lxa-charts DIR writes every drawn chart as DIR/<name>.png, the same pixels RenderCharts draws.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "charts/charts.h"
#include "charts/gui_app.h"
#include "support/test_support.h"

namespace lxa {
namespace {

// Runs the lxa-charts binary from the test binary directory and returns its exit code, or -1 when
// it does not finish within 60 s or ends abnormally, so a crash never counts as some exit code;
// standard output is captured only when out is given.
int RunCharts(const QStringList& args, QByteArray* out = nullptr) {
  QProcess p;
  p.start(test::BinDir() + "/lxa-charts", args);
  if (!p.waitForFinished(60000)) return -1;
  if (out) *out = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(LxaChartsProgram, WritesTheTenDrawnChartsAsPng) {
  // RenderCharts below runs in this process and needs fonts, hence the GUI application; the child
  // process sets up its own.
  test::EnsureGuiApplication();
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  // The nested path does not exist yet, so the run also shows that missing parent folders are
  // created.
  const QString out = tmp.filePath("charts/sub");  // created on demand
  QByteArray said;
  ASSERT_EQ(RunCharts({out}, &said), 0);
  // The program prints one line per written file, so ten newlines go with ten PNG files.
  EXPECT_EQ(said.count('\n'), 10);  // one line per file

  // Rendering here gives the reference pixels for the files the child process wrote.
  const ChartSet charts = RenderCharts();
  const QStringList files = QDir(out).entryList({"*.png"}, QDir::Files);
  EXPECT_EQ(files.size(), 10);
  for (const Chart& chart : charts.All()) {
    const QString path = QDir(out).filePath(QString::fromLatin1(ChartName(chart.id)) + ".png");
    // A chart with a null bitmap is not drawn, so no file of its name may exist.
    if (chart.bitmap.isNull()) {
      EXPECT_FALSE(QFile::exists(path)) << ChartName(chart.id);
      continue;
    }
    const QImage written(path);
    ASSERT_FALSE(written.isNull()) << ChartName(chart.id);
    // QImage equality also compares formats, so the loaded PNG is converted to RGB32 before its
    // pixels are compared with the rendered bitmap.
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), chart.bitmap) << ChartName(chart.id);
  }
}

TEST(LxaChartsProgram, QuietNamesNoFile) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  QByteArray said;
  // With -q the per-file lines are not printed: the output stays empty while all ten files are
  // still written.
  ASSERT_EQ(RunCharts({"-q", tmp.path()}, &said), 0);
  EXPECT_EQ(said, QByteArray());
  EXPECT_EQ(QDir(tmp.path()).entryList({"*.png"}, QDir::Files).size(), 10);
}

TEST(LxaChartsProgram, UsageAndUnwritableDirectory) {
  // No directory and two arguments are usage mistakes with exit code 2; a regular file where the
  // folder should go cannot become a directory, exit code 1.
  EXPECT_EQ(RunCharts({}), 2);
  EXPECT_EQ(RunCharts({"a", "b"}), 2);
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  QFile file(tmp.filePath("plain-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(RunCharts({tmp.filePath("plain-file")}), 1);  // a file where the folder should be
}

// The help, a directory that cannot be made and a usage mistake, in the language of the locale or
// of --lang.
TEST(LxaChartsProgram, KeyMessagesInTheChosenLanguage) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString blocked = tmp.filePath("plain-file");
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString en = QStringLiteral("en_US.UTF-8");
  const QString de = QStringLiteral("de_DE.UTF-8");
  const QString c = QStringLiteral("C");
  const QString help = QStringLiteral("--help");
  // The expected messages end in the blocked path and a newline, so the path is checked exactly as
  // printed.
  const QString cannot = QStringLiteral("lxa-charts: cannot create directory: ") + blocked + "\n";
  const QString kann = "lxa-charts: Verzeichnis kann nicht angelegt werden: " + blocked + "\n";
  struct Case {
    QString lang;
    QStringList arguments;
    int exitCode;
    // The cases show that the C locale gets the German texts, that --lang overrides the locale
    // before or after --help, and that an unknown language is a usage mistake with exit code 2.
    QString expected;  // in standard output when it says anything, else in the errors
  } cases[] = {
      {en, {help}, 0, QStringLiteral("Usage: lxa-charts [-q] DIRECTORY\n")},
      {de, {help}, 0, QStringLiteral("Aufruf: lxa-charts [-q] VERZEICHNIS\n")},
      {c, {help}, 0, QStringLiteral("Aufruf: lxa-charts")},
      {de, {QStringLiteral("--lang=en"), help}, 0, QStringLiteral("Usage:")},
      {en, {help, QStringLiteral("--lang"), QStringLiteral("de")}, 0, QStringLiteral("Aufruf:")},
      {en, {blocked}, 1, cannot},
      {de, {blocked}, 1, kann},
      {c, {blocked}, 1, kann},
      {de, {QStringLiteral("--lang"), QStringLiteral("en"), blocked}, 1, cannot},
      {en,
       {QStringLiteral("--lang"), QStringLiteral("fr"), blocked},
       2,
       QStringLiteral("lxa-charts: unknown language fr (de or en)\n\nUsage: lxa-charts")},
      {de, {}, 2, QStringLiteral("lxa-charts: VERZEICHNIS fehlt\n")},
  };
  for (const Case& each : cases) {
    const QString label = each.lang + QLatin1Char(' ') + each.arguments.join(QLatin1Char(' '));
    const test::ProgramRun run =
        test::RunInLocale(QStringLiteral("lxa-charts"), each.lang, each.arguments);
    EXPECT_EQ(run.exitCode, each.exitCode) << label.toStdString();
    // The program answers on one stream only, so standard output is checked when it is non-empty,
    // otherwise the errors.
    const QString shown = run.out.isEmpty() ? run.err : run.out;
    EXPECT_TRUE(shown.contains(each.expected)) << label.toStdString() << "\n"
                                               << shown.toStdString();
  }
}

}  // namespace
}  // namespace lxa
