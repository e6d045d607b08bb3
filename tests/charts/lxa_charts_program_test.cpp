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

int RunCharts(const QStringList& args, QByteArray* out = nullptr) {
  QProcess p;
  p.start(test::BinDir() + "/lxa-charts", args);
  if (!p.waitForFinished(60000)) return -1;
  if (out) *out = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(LxaChartsProgram, WritesTheTenDrawnChartsAsPng) {
  test::EnsureGuiApplication();
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString out = tmp.filePath("charts/sub");  // created on demand
  QByteArray said;
  ASSERT_EQ(RunCharts({out}, &said), 0);
  EXPECT_EQ(said.count('\n'), 10);  // one line per file

  const ChartSet charts = RenderCharts();
  const QStringList files = QDir(out).entryList({"*.png"}, QDir::Files);
  EXPECT_EQ(files.size(), 10);
  for (const Chart& chart : charts.All()) {
    const QString path = QDir(out).filePath(QString::fromLatin1(ChartName(chart.id)) + ".png");
    if (chart.bitmap.isNull()) {
      EXPECT_FALSE(QFile::exists(path)) << ChartName(chart.id);
      continue;
    }
    const QImage written(path);
    ASSERT_FALSE(written.isNull()) << ChartName(chart.id);
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), chart.bitmap) << ChartName(chart.id);
  }
}

TEST(LxaChartsProgram, QuietNamesNoFile) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  QByteArray said;
  ASSERT_EQ(RunCharts({"-q", tmp.path()}, &said), 0);
  EXPECT_EQ(said, QByteArray());
  EXPECT_EQ(QDir(tmp.path()).entryList({"*.png"}, QDir::Files).size(), 10);
}

TEST(LxaChartsProgram, UsageAndUnwritableDirectory) {
  EXPECT_EQ(RunCharts({}), 2);
  EXPECT_EQ(RunCharts({"a", "b"}), 2);
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  QFile file(tmp.filePath("plain-file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(RunCharts({tmp.filePath("plain-file")}), 1);  // a file where the folder should be
}

}  // namespace
}  // namespace lxa
