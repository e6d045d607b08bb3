// The chart set, frames, axes, ticks, grid and axis names.
#include "charts/chart_frame.h"

#include <gtest/gtest.h>

#include <QImage>
#include <map>
#include <set>
#include <vector>

#include "charts/charts.h"
#include "charts/gui_app.h"

namespace lxa {
namespace {

constexpr QRgb kWhite = 0xffffffffu;
constexpr QRgb kGrey = 0xff808080u;

const ChartSet& Charts() {
  test::EnsureGuiApplication();
  static const ChartSet charts = RenderCharts();
  return charts;
}

TEST(ChartSet, SixteenChartsWithTheirSizes) {
  const std::map<ChartId, QSize> drawn = {
      {ChartId::CIEDiagramxy, {200, 200}},
      {ChartId::CIEDiagramuv, {200, 200}},
      {ChartId::GreyscaleTolerancefieldxy, {120, 120}},
      {ChartId::GreyscaleTolerancefielduv, {120, 120}},
      {ChartId::RedTolerancefieldxy, {100, 60}},
      {ChartId::GreenTolerancefieldxy, {120, 80}},
      {ChartId::BlueTolerancefieldxy, {120, 80}},
      {ChartId::RedTolerancefielduv, {120, 80}},
      {ChartId::GreenTolerancefielduv, {120, 80}},
      {ChartId::BlueTolerancefielduv, {120, 80}},
  };
  const ChartSet& charts = Charts();
  ASSERT_EQ(charts.All().size(), 16u);
  for (int i = 0; i < kChartCount; ++i) {
    const ChartId id = static_cast<ChartId>(i);
    const Chart& chart = charts[id];
    EXPECT_EQ(chart.id, id);
    EXPECT_EQ(ChartByName(ChartName(id)), id);
    const auto it = drawn.find(id);
    EXPECT_EQ(IsDrawnChart(id), it != drawn.end()) << ChartName(id);
    if (it == drawn.end()) {
      EXPECT_TRUE(chart.bitmap.isNull()) << ChartName(id);
      EXPECT_EQ(chart.constrains.Width(), 0) << ChartName(id);
      continue;
    }
    EXPECT_EQ(chart.bitmap.size(), it->second) << ChartName(id);
    EXPECT_EQ(chart.bitmap.format(), QImage::Format_RGB32);
    EXPECT_EQ(QSize(chart.constrains.Width(), chart.constrains.Height()), it->second);
  }
  EXPECT_EQ(ChartName(ChartId::EBUColorsTolerancefielduv),
            std::string("EBUColorsTolerancefielduv"));
  EXPECT_FALSE(ChartByName("CIEDiagram"));
}

TEST(ChartSet, FrameIsWhiteAroundTheBackground) {
  for (const Chart& chart : Charts().All()) {
    if (chart.bitmap.isNull()) continue;
    const QImage& image = chart.bitmap;
    const int w = image.width(), h = image.height();
    // The top row and the right column keep the frame (labels cover parts of the others).
    for (int x = 0; x < w; ++x) EXPECT_EQ(image.pixel(x, 0), kWhite) << ChartName(chart.id);
    for (int y = 0; y < h; ++y) EXPECT_EQ(image.pixel(w - 1, y), kWhite) << ChartName(chart.id);
    std::map<QRgb, int> counts;
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) ++counts[image.pixel(x, y)];
    auto most = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
      if (it->second > most->second) most = it;
    EXPECT_EQ(most->first, LayoutOf(chart.id).background) << ChartName(chart.id);
  }
}

// Ticks are dx / divisions whole pixels apart, so a 160-pixel axis with 9 divisions has them at
// 0, 17, ..., 153 and sub-ticks at (160 * j) / 45 after each but the last.
TEST(ChartAxes, TicksAndSubTicksOfTheFullDiagram) {
  const QImage& image = Charts().Bitmap(ChartId::CIEDiagramxy);
  std::set<int> expected;
  for (int i = 0; i <= 9; ++i) {
    expected.insert(17 * i);
    if (i < 9)
      for (int j = 1; j < 5; ++j) expected.insert(17 * i + 160 * j / 45);
  }
  // x axis: the row just below the axis line, between the axis origin and the frame.
  std::set<int> xTicks;
  for (int x = 20; x < 199; ++x)
    if (image.pixel(x, 182) == kWhite) xTicks.insert(x - 20);
  EXPECT_EQ(xTicks, expected);
  EXPECT_EQ(*xTicks.rbegin(), 153);  // the last tick, while chart x 0.9 maps to column 180
  for (int x : {20, 37, 54, 173})
    for (int y = 181; y <= 184; ++y) EXPECT_EQ(image.pixel(x, y), kWhite) << x << "," << y;
  // y axis: a column left of the axis, right of the tick labels.
  std::set<int> yTicks;
  for (int y = 21; y <= 180; ++y)
    if (image.pixel(17, y) == kWhite) yTicks.insert(180 - y);
  EXPECT_EQ(yTicks, expected);
  // Grid lines from tick 1 on, grey, across the free corner of the diagram.
  EXPECT_EQ(image.pixel(37, 25), kGrey);
  EXPECT_EQ(image.pixel(173, 25), kGrey);
  EXPECT_EQ(image.pixel(170, 27), kGrey);
  EXPECT_NE(image.pixel(20 + 160, 25), kGrey);  // no grid line at the axis end
}

TEST(ChartAxes, PrimaryChartYTicksSixPixelsApart) {
  // RedTolerancefieldxy: y axis of 40 pixels, 6 divisions -> grid rows 50 - 6i, i = 1 .. 6.
  // Other rows meet only the 7 x grid lines; the title's box hides part of the top grid row.
  const QImage& image = Charts().Bitmap(ChartId::RedTolerancefieldxy);
  std::set<int> gridRows;
  for (int y = 11; y < 50; ++y) {
    int grey = 0;
    for (int x = 11; x < 90; ++x) grey += image.pixel(x, y) == kGrey;
    if (grey > 12) gridRows.insert(y);
  }
  EXPECT_EQ(gridRows, (std::set<int>{44, 38, 32, 26, 20, 14}));
}

TEST(ChartAxes, TickLabelsEndAtTheAxisMaximum) {
  std::vector<QString> cieX, redY;
  const ChartLayout cie = LayoutOf(ChartId::CIEDiagramxy);
  for (int i = 0; i <= 9; ++i)
    cieX.push_back(TickLabel(cie.xStyle.format, cie.xStyle.first, cie.xStyle.second, i));
  EXPECT_EQ(cieX, (std::vector<QString>{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7",
                                        "0.8", "0.9"}));
  const ChartLayout red = LayoutOf(ChartId::RedTolerancefieldxy);
  for (int i = 0; i <= 6; ++i)
    redY.push_back(TickLabel(red.yStyle.format, red.yStyle.first, red.yStyle.second, i));
  EXPECT_EQ(redY, (std::vector<QString>{"0.30", "0.31", "0.32", "0.33", "0.34", "0.35", "0.36"}));

  for (int i = 0; i < kChartCount; ++i) {
    const ChartLayout l = LayoutOf(static_cast<ChartId>(i));
    if (l.kind == ChartKind::Empty) continue;
    for (auto [axis, style] :
         {std::pair{&l.constrains.x, &l.xStyle}, {&l.constrains.y, &l.yStyle}}) {
      EXPECT_EQ(TickLabel(style->format, style->first, style->second, 0),
                QString::asprintf(style->format, axis->min));
      EXPECT_EQ(TickLabel(style->format, style->first, style->second, axis->divisions),
                QString::asprintf(style->format, axis->max))
          << ChartName(static_cast<ChartId>(i));
    }
  }
}

// White pixels of the region lie in the text box at (x, y) and there are some.
void ExpectTextAt(const QImage& image, QRect region, int x, int y, const QString& text) {
  QImage probe(10, 10, QImage::Format_RGB32);
  Surface s(probe);
  s.SetFontSize(6);
  const QRect box(x, y, s.TextWidth(text), s.TextHeight());
  int found = 0;
  for (int py = region.top(); py <= region.bottom(); ++py)
    for (int px = region.left(); px <= region.right(); ++px)
      if (image.pixel(px, py) == kWhite) {
        ++found;
        EXPECT_TRUE(box.contains(px, py)) << px << "," << py;
      }
  EXPECT_GT(found, 3) << text.toStdString();
}

TEST(ChartAxes, AxisNamesBesideTheAxisEnds) {
  const QImage& image = Charts().Bitmap(ChartId::CIEDiagramxy);
  ExpectTextAt(image, QRect(QPoint(174, 160), QPoint(198, 179)), 182, 170, "x");
  ExpectTextAt(image, QRect(QPoint(1, 1), QPoint(19, 19)), 2, 2, "y");
}

TEST(ChartAxes, AxisWithoutDivisionsDrawsOnlyItsLine) {
  test::EnsureGuiApplication();
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(0xff000000u);
  {
    Surface s(image);
    s.SetBrush(qRgb(0, 0, 0));
    DrawAxis(s, 20, 0, QPoint(5, 30), 0, 5, 0.0f, 0.1f, "%1.1f", 20, QString());
  }
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 40; ++y)
      EXPECT_EQ(image.pixel(x, y) == kWhite, y == 30 && x >= 5 && x < 25) << x << "," << y;
}

}  // namespace
}  // namespace lxa
