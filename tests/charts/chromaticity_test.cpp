// Chromaticity diagrams, tolerance fields and the EBU test colours.
#include "charts/chromaticity.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>

#include "charts/chart_frame.h"
#include "charts/charts.h"
#include "charts/ebu_colours.h"
#include "charts/gui_app.h"

namespace lxa {
namespace {

// Pixel colours the probes compare against: white marks the tolerance-field crosses and
// quadrilaterals, and grey is the pen of the grid, the gamut triangle, the white-point '+' and the
// EBU crosses.
constexpr QRgb kBlack = 0xff000000u;
constexpr QRgb kWhite = 0xffffffffu;
constexpr QRgb kGrey = 0xff808080u;

// Renders every chart only once per test binary, on the first call, after a GUI application
// exists. Every test here reads the same bitmaps, so none of them may draw on them.
const ChartSet& Charts() {
  test::EnsureGuiApplication();
  static const ChartSet charts = RenderCharts();
  return charts;
}

// Truncates toward zero instead of rounding, so a point that maps to 37.9 lands on column 37. The
// probes below add their offsets to this truncated position.
QPoint PixelOf(const TGraphConstrains& chart, QPointF p) {
  const QPointF f = chart.ToPixel(p.x(), p.y());
  return QPoint(static_cast<int>(f.x()), static_cast<int>(f.y()));
}

// A pixel counts as coloured unless its three channels are equal. White, black and grey pixels
// therefore never count as fill, whatever part of the chart drew them.
bool Chromatic(QRgb p) { return !(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)); }

// Five-nanometre rows from 390 nm: kColourMatchingRows of them, checked to hold 390 + 5k. The test
// then expects index 89 to be a row whose wavelength is 0.
TEST(ColourMatchingTable, RowsAsTabulated) {
  const auto table = ColourMatchingTable();
  ASSERT_EQ(table.size(), 90u);
  for (int k = 0; k < kColourMatchingRows; ++k) EXPECT_EQ(table[k].nm, 390.0f + 5.0f * k);
  EXPECT_EQ(table[89].nm, 0.0f);
  struct Row {
    float nm, x, y, z;
  };
  // Spot rows are compared bit for bit, so the tabulated floats must be copied exactly, not
  // recomputed.
  for (const Row& r :
       {Row{390, 0.003769647f, 0.0004146161f, 0.0184726f},
        Row{450, 0.3224637f, 0.06472352f, 1.848545f},
        Row{555, 0.5280233f, 0.9994608f, 0.002327186f}, Row{650, 0.2997374f, 0.119312f, 0.0f},
        Row{830, 0.000001762465f, 0.000000705386f, 0.0f}}) {
    // Row index from wavelength: (555 - 390) / 5 = 33, and (830 - 390) / 5 = 88, the last
    // tabulated row.
    const ColourMatchingRow& t = table[static_cast<int>(r.nm - 390) / 5];
    EXPECT_EQ(t.xbar, r.x) << r.nm;
    EXPECT_EQ(t.ybar, r.y) << r.nm;
    EXPECT_EQ(t.zbar, r.z) << r.nm;
  }
}

TEST(SpectralLocus, CrossingsInsideAndBeyondTheLocus) {
  const SpectralLocus xy = BuildSpectralLocus(true);
  // 89 locus points cover 390 to 830 nm. rows[89] carries nm 0 and follows the last real point.
  EXPECT_EQ(xy.count, 89);
  EXPECT_EQ(xy.rows[0].nm, 390);
  EXPECT_EQ(xy.rows[88].nm, 830);
  EXPECT_EQ(xy.rows[89].nm, 0);

  // At these abscissas no side of the locus is crossed. Both crossing slots keep the sentinel -1,
  // which callers must test before use.
  for (float a : {0.9f, 0.74f, 0.0f}) {
    const LocusCrossing c = LocusCrossings(xy, a);
    EXPECT_EQ(c.count, 0) << a;
    EXPECT_EQ(c.c1, -1.0f);
    EXPECT_EQ(c.c2, -1.0f);
  }
  // Left of the 390 nm end the locus is crossed twice: blue-green side low, green side high.
  const LocusCrossing two = LocusCrossings(xy, 0.1f);
  // The order of c1 and c2 is not fixed, so the test takes the min and max.
  ASSERT_EQ(two.count, 2);
  EXPECT_NEAR(std::min(two.c1, two.c2), 0.10, 0.05);
  EXPECT_NEAR(std::max(two.c1, two.c2), 0.83, 0.03);
  // Between the ends of the purple line only the long-wave side is crossed.
  const LocusCrossing one = LocusCrossings(xy, 0.5f);
  ASSERT_EQ(one.count, 1);
  EXPECT_NEAR(one.c1, 0.49, 0.02);
  // With one crossing only c1 is filled and c2 stays -1.
  EXPECT_EQ(one.c2, -1.0f);
  // Same walk in u', v'.
  const SpectralLocus uv = BuildSpectralLocus(false);
  EXPECT_FALSE(uv.xy);
  EXPECT_EQ(LocusCrossings(uv, 0.65f).count, 0);
  EXPECT_EQ(LocusCrossings(uv, 0.1f).count, 2);
}

// Saturated primaries come out at full red, and the white point is near 255 on every channel in
// both spaces.
TEST(ColourOfPoint, PrimaryWhiteAndDegeneratePoints) {
  EXPECT_EQ(ColourOfPoint(true, 0.64, 0.33), qRgb(255, 0, 0));
  const QRgb white = ColourOfPoint(true, 0.3127, 0.329);
  for (int c : {qRed(white), qGreen(white), qBlue(white)}) EXPECT_GE(c, 254);
  const QPointF uvWhite(0.1978, 0.4683);
  const QRgb whiteUv = ColourOfPoint(false, uvWhite.x(), uvWhite.y());
  for (int c : {qRed(whiteUv), qGreen(whiteUv), qBlue(whiteUv)}) EXPECT_GE(c, 250);
  // No defined colour: black rather than a division by zero.
  EXPECT_EQ(ColourOfPoint(true, 0.3, 0.0), qRgb(0, 0, 0));
  EXPECT_EQ(ColourOfPoint(false, 0.2, -0.1), qRgb(0, 0, 0));
}

// The fill must stay between the leftmost and rightmost locus abscissas. Rows run from 1 to
// y.length + y.margin, and more than 5000 coloured pixels prove the fill was drawn at all.
TEST(ChromaticityDiagram, FillStaysInsideTheLocus) {
  for (ChartId id : {ChartId::CIEDiagramxy, ChartId::CIEDiagramuv}) {
    const bool xy = id == ChartId::CIEDiagramxy;
    const SpectralLocus locus = BuildSpectralLocus(xy);
    float minA = 1, maxA = 0;
    for (int k = 0; k < locus.count; ++k) {
      minA = std::min(minA, locus.rows[k].a);
      maxA = std::max(maxA, locus.rows[k].a);
    }
    const QImage& image = Charts().Bitmap(id);
    const TGraphConstrains& c = Charts().Constrains(id);
    // Only the column matters here, so the second coordinate is 0.
    const int left = PixelOf(c, {minA, 0}).x();
    const int right = PixelOf(c, {maxA, 0}).x();
    int coloured = 0;
    for (int x = 1; x < image.width() - 1; ++x)
      for (int y = 1; y < c.y.length + c.y.margin; ++y) {
        if (!Chromatic(image.pixel(x, y))) continue;
        ++coloured;
        EXPECT_GE(x, left) << ChartName(id) << " " << x << "," << y;
        EXPECT_LE(x, right) << ChartName(id) << " " << x << "," << y;
      }
    EXPECT_GT(coloured, 5000) << ChartName(id);
  }
}

TEST(ChromaticityDiagram, FillRunsFromTheLocusToThePurpleLine) {
  const SpectralLocus locus = BuildSpectralLocus(true);
  const QImage& image = Charts().Bitmap(ChartId::CIEDiagramxy);
  const TGraphConstrains& c = Charts().Constrains(ChartId::CIEDiagramxy);
  const LocusPoint& first = locus.rows[0];
  const LocusPoint& last = locus.rows[locus.count - 1];
  for (float a : {0.45f, 0.55f, 0.60f}) {
    const LocusCrossing cross = LocusCrossings(locus, a);
    ASSERT_EQ(cross.count, 1);
    // The purple line is the straight line from the 390 nm end to the 830 nm end, and this
    // interpolates its height at a.
    const double purple = first.b + (a - first.a) * (last.b - first.b) / (last.a - first.a);
    const int x = PixelOf(c, {a, 0}).x();
    const int top = PixelOf(c, {a, cross.c1}).y();
    const int bottom = PixelOf(c, {a, purple}).y();
    // Probes sit 3 pixels outside and inside each edge to allow for truncation in PixelOf and the
    // scan step. Just outside the locus and just below the purple line must be neutral; just
    // inside must be coloured.
    EXPECT_FALSE(Chromatic(image.pixel(x, top - 3))) << a;
    EXPECT_TRUE(Chromatic(image.pixel(x, top + 3))) << a;
    EXPECT_TRUE(Chromatic(image.pixel(x, bottom - 3))) << a;
    EXPECT_FALSE(Chromatic(image.pixel(x, bottom + 3))) << a;
  }
}

TEST(ChromaticityDiagram, FilledPixelsCarryTheColourOfTheirPoint) {
  // Pixels hold the colour of the scan sample that landed on them, close to the pixel's point.
  for (ChartId id : {ChartId::CIEDiagramxy, ChartId::CIEDiagramuv}) {
    const bool xy = id == ChartId::CIEDiagramxy;
    const QImage& image = Charts().Bitmap(id);
    const TGraphConstrains& c = Charts().Constrains(id);
    for (QPointF p : xy ? std::vector<QPointF>{{0.45, 0.45}, {0.1, 0.6}, {0.2, 0.15}}
                        : std::vector<QPointF>{{0.1, 0.4}, {0.3, 0.3}, {0.05, 0.55}}) {
      const QPoint px = PixelOf(c, p);
      const QRgb got = image.pixel(px);
      const QRgb want = ColourOfPoint(xy, p.x(), p.y());
      // A pixel holds the colour of a nearby scan sample, not of its own point, so each channel
      // may differ by up to 12.
      EXPECT_NEAR(qRed(got), qRed(want), 12) << ChartName(id) << " " << p.x() << "," << p.y();
      EXPECT_NEAR(qGreen(got), qGreen(want), 12) << ChartName(id);
      EXPECT_NEAR(qBlue(got), qBlue(want), 12) << ChartName(id);
    }
  }
}

TEST(ChromaticityDiagram, GamutTriangleWhitePointAndEbuCrosses) {
  const QImage& image = Charts().Bitmap(ChartId::CIEDiagramxy);
  const TGraphConstrains& c = Charts().Constrains(ChartId::CIEDiagramxy);
  // Corners of the triangle: red, green, blue converted to x, y.
  const QPointF red = UvToXy(0.451, 0.524), green = UvToXy(0.121, 0.561),
                blue = UvToXy(0.175, 0.158);
  // Worked conversion for red: 6(0.451) - 16(0.524) + 12 = 6.322, and 9(0.451) / 6.322 ≈ 0.642.
  EXPECT_NEAR(red.x(), 0.642, 0.001);
  EXPECT_NEAR(red.y(), 0.332, 0.001);
  EXPECT_NEAR(green.x(), 0.290, 0.001);
  EXPECT_NEAR(green.y(), 0.598, 0.001);
  EXPECT_NEAR(blue.x(), 0.150, 0.001);
  EXPECT_NEAR(blue.y(), 0.060, 0.001);
  for (QPointF corner : {red, green, blue}) EXPECT_EQ(image.pixel(PixelOf(c, corner)), kGrey);

  // '+' of the white point: its bars cross 2 pixels left of and below the point's pixel.
  const QPointF white = UvToXy(0.1978, 0.4683);
  EXPECT_NEAR(white.x(), 0.3127, 0.0005);
  EXPECT_NEAR(white.y(), 0.329, 0.0005);
  const QPointF w = c.ToPixel(white.x(), white.y());
  // Horizontal bar: ten pixels from 7 left to 2 right of the point, on the row 2 below it. The
  // vertical bar, on the column 2 left, runs from 3 above to 6 below. The two meet at (-2, +2).
  for (int d = -7; d < 3; ++d)
    EXPECT_EQ(image.pixel(static_cast<int>(w.x() + d), static_cast<int>(w.y() + 2)), kGrey);
  for (int d = -3; d < 7; ++d)
    EXPECT_EQ(image.pixel(static_cast<int>(w.x() - 2), static_cast<int>(w.y() + d)), kGrey);

  // An X of ten pixels per stroke at every EBU colour, on both full diagrams.
  for (ChartId id : {ChartId::CIEDiagramxy, ChartId::CIEDiagramuv}) {
    const QImage& img = Charts().Bitmap(id);
    const TGraphConstrains& cc = Charts().Constrains(id);
    for (const EbuTestColour& e : kEbuTestColours) {
      const QPointF p = id == ChartId::CIEDiagramxy ? UvToXy(e.u, e.v) : QPointF(e.u, e.v);
      const QPointF f = cc.ToPixel(p.x(), p.y());
      // Each X spans ten pixels, starting 5 left and 5 above the point. One stroke falls from the
      // top-left corner and the other from the top-right corner.
      const int x0 = static_cast<int>(f.x() - 5), y0 = static_cast<int>(f.y() - 5);
      const int x1 = static_cast<int>(f.x() + 5);
      for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(img.pixel(x0 + k, y0 + k), kGrey) << e.name << " " << ChartName(id);
        EXPECT_EQ(img.pixel(x1 - k, y0 + k), kGrey) << e.name << " " << ChartName(id);
      }
    }
  }
}

TEST(ToleranceFields, WhitePointEllipsesOnTheUvChart) {
  const QImage& image = Charts().Bitmap(ChartId::GreyscaleTolerancefielduv);
  const TGraphConstrains& c = Charts().Constrains(ChartId::GreyscaleTolerancefielduv);
  const QPointF centre = c.ToPixel(0.1978, 0.4683);
  struct Extent {
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  };
  // Bounding box per ellipse colour, seeded with sentinels that any matching pixel replaces.
  Extent e[3];
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      for (int i = 0; i < 3; ++i)
        if (image.pixel(x, y) == kEllipseColours[i]) {
          e[i].minX = std::min(e[i].minX, x), e[i].maxX = std::max(e[i].maxX, x);
          e[i].minY = std::min(e[i].minY, y), e[i].maxY = std::max(e[i].maxY, y);
        }
  // Blue, the largest: about 22 x 33 pixels around the white point.
  EXPECT_NEAR(e[0].maxX - e[0].minX + 1, 22, 1);
  EXPECT_NEAR(e[0].maxY - e[0].minY + 1, 33, 1);
  // The blue box centre is off the white-point pixel by about -1 in x and +2.5 in y, within 1.5.
  EXPECT_NEAR((e[0].minX + e[0].maxX) / 2.0, centre.x() - 1, 1.5);
  EXPECT_NEAR((e[0].minY + e[0].maxY) / 2.0, centre.y() + 2.5, 1.5);
  // Nested: purple inside blue, red inside purple.
  for (int i = 1; i < 3; ++i) {
    EXPECT_GT(e[i].minX, e[i - 1].minX);
    EXPECT_LT(e[i].maxX, e[i - 1].maxX);
    EXPECT_GT(e[i].minY, e[i - 1].minY);
    EXPECT_LT(e[i].maxY, e[i - 1].maxY);
  }
  // The '+' is grey (the pen left by the grid).
  EXPECT_EQ(image.pixel(static_cast<int>(centre.x() - 2), static_cast<int>(centre.y() + 2)), kGrey);
}

TEST(ToleranceFields, WhitePointEllipsesOnTheXyChartAreDotted) {
  const QImage& image = Charts().Bitmap(ChartId::GreyscaleTolerancefieldxy);
  const TGraphConstrains& c = Charts().Constrains(ChartId::GreyscaleTolerancefieldxy);
  const QPointF centre = c.ToPixel(0.3127, 0.329);
  for (int i = 0; i < 3; ++i) {
    int count = 0;
    double maxDistance = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == kEllipseColours[i]) {
          ++count;
          maxDistance = std::max(maxDistance, std::hypot(x - centre.x(), y - centre.y()));
        }
    // Dotted outlines give between 41 and 1000 matching pixels per colour, all within 40 pixels of
    // the white point.
    EXPECT_GT(count, 40) << i;
    EXPECT_LE(count, 1000) << i;
    EXPECT_LT(maxDistance, 40) << i;
  }
  // The ellipse is tilted: its top leans to the right (the u', v' box is sheared in x, y).
  int topX = -1, topY = 1000, bottomX = -1, bottomY = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == kEllipseColours[0]) {
        // The x loop ascends, so each keeps the leftmost pixel of the topmost and of the
        // bottommost row. A larger top x means the ellipse leans right.
        if (y < topY) topY = y, topX = x;
        if (y > bottomY) bottomY = y, bottomX = x;
      }
  EXPECT_GT(topX, bottomX);
}

TEST(ToleranceFields, PrimaryCrossAndQuadrilateralInWhite) {
  struct Case {
    ChartId id;
    bool xy;
    const ToleranceTable* table;
  };
  for (const Case& k : {Case{ChartId::RedTolerancefieldxy, true, &kRedTolerance},
                        Case{ChartId::GreenTolerancefieldxy, true, &kGreenTolerance},
                        Case{ChartId::BlueTolerancefieldxy, true, &kBlueTolerance},
                        Case{ChartId::RedTolerancefielduv, false, &kRedTolerance},
                        Case{ChartId::GreenTolerancefielduv, false, &kGreenTolerance},
                        Case{ChartId::BlueTolerancefielduv, false, &kBlueTolerance}}) {
    const QImage& image = Charts().Bitmap(k.id);
    const TGraphConstrains& c = Charts().Constrains(k.id);
    // Table entry 0 is the centre marked by the cross, and entries 1 to 4 are the quadrilateral
    // corners. They are converted to x, y only for the xy charts.
    auto point = [&](int i) {
      const UvPair& p = (*k.table)[i];
      return k.xy ? UvToXy(p.u, p.v) : QPointF(p.u, p.v);
    };
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(image.pixel(PixelOf(c, point(i))), kWhite) << ChartName(k.id) << i;
    const QPointF n = c.ToPixel(point(0).x(), point(0).y());
    // The cross is probed at the same (-2, +2) offset where the white-point '+' bars meet.
    EXPECT_EQ(image.pixel(static_cast<int>(n.x() - 2), static_cast<int>(n.y() + 2)), kWhite)
        << ChartName(k.id);
  }
}

// Besides the table ends, two colours are checked through UvToXy. The well-known denominator 6u' -
// 16v' + 12 is 0 - 12 + 12 = 0 at (0, 0.75), where the result is expected to be (0, 0).
TEST(EbuTestColours, TableAndConversion) {
  ASSERT_EQ(kEbuTestColours.size(), 15u);
  EXPECT_EQ(std::string(kEbuTestColours.front().name), "EBU1 - Dark Skin");
  EXPECT_EQ(std::string(kEbuTestColours.back().name), "EBU15 - Medium Purple");
  const QPointF e0 = UvToXy(kEbuTestColours[0].u, kEbuTestColours[0].v);
  EXPECT_NEAR(e0.x(), 0.4145, 0.0001);
  EXPECT_NEAR(e0.y(), 0.3651, 0.0001);
  const QPointF e12 = UvToXy(kEbuTestColours[12].u, kEbuTestColours[12].v);
  EXPECT_NEAR(e12.x(), 0.2156, 0.0001);
  EXPECT_NEAR(e12.y(), 0.1796, 0.0001);
  // The denominator vanishes only far outside the diagrams; no division by zero there.
  EXPECT_EQ(UvToXy(0.0, 0.75), QPointF(0.0, 0.0));
}

}  // namespace
}  // namespace lxa
