// The raster rules the chart layout is built on: lines stop before their end pixel, rectangles
// cover exactly their box, text sits on a box of the brush colour, and nothing is written
// outside the bitmap.
#include "charts/surface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <utility>

#include "charts/gui_app.h"

namespace lxa {
namespace {

constexpr QRgb kBlack = 0xff000000u;
constexpr QRgb kWhite = 0xffffffffu;

// An all-black canvas makes every painted pixel stand out against it.
QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kBlack);
  return image;
}

// A set of coordinates, so cases compare the painted pixels regardless of drawing order.
std::set<std::pair<int, int>> PixelsOf(const QImage& image, QRgb colour) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour) out.insert({x, y});
  return out;
}

TEST(Surface, LinePaintsStartButNotEndPixel) {
  struct Case {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> pixels;
  };
  // The start pixel is painted and the end pixel is not: (1,2)-(5,2) covers x 1 to 4, a diagonal
  // takes one pixel per step, and a zero-length line paints nothing.
  const Case cases[] = {
      {1, 2, 5, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},  // right
      {5, 2, 1, 2, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},  // left
      {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}},          // down
      {3, 4, 3, 1, {{3, 4}, {3, 3}, {3, 2}}},          // up
      {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},          // diagonal
      {4, 1, 1, 4, {{4, 1}, {3, 2}, {2, 3}}},          // anti-diagonal
      {2, 2, 2, 2, {}},                                // zero length: nothing
  };
  for (const Case& c : cases) {
    QImage image = Blank(8, 8);
    {
      Surface s(image);
      s.SetPen(kWhite);
      s.Line(c.x1, c.y1, c.x2, c.y2);
    }
    EXPECT_EQ(PixelsOf(image, kWhite), c.pixels)
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
  }
}

TEST(Surface, ClosedPolylineAndClippedDrawing) {
  QImage image = Blank(8, 8);
  {
    Surface s(image);
    s.SetPen(kWhite);
    // The last point repeats the first; since each segment leaves out its end pixel, every corner
    // is painted once: four sides of 3 pixels give 12.
    const QPoint square[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}};
    s.Polyline(square);
    // Far outside the bitmap: clipped, nothing written out of bounds.
    s.Line(-50, 6, 50, 6);
    s.SetPixel(-1, 0, kWhite);
    s.SetPixel(8, 8, kWhite);
    s.SetPixel(0, 100000, kWhite);
  }
  const auto white = PixelsOf(image, kWhite);
  // 12 pixels of the closed square (every corner once) plus the clipped row 6.
  EXPECT_EQ(white.size(), 12u + 8u);
  for (auto p : {std::pair{1, 1}, {4, 1}, {4, 4}, {1, 4}}) EXPECT_TRUE(white.count(p));
  // A polyline is not filled, so the inside pixel (2,2) stays black.
  EXPECT_FALSE(white.count({2, 2}));
}

TEST(Surface, RectangleCoversExactlyItsBox) {
  QImage image = Blank(8, 8);
  {
    Surface s(image);
    s.SetPen(kWhite);
    s.SetBrush(qRgb(128, 0, 0));
    // As with lines, the right and bottom coordinates are exclusive: 6 and 7 give last column 5
    // and last row 6; the pen draws the one-pixel border and the brush fills the rest.
    s.Rectangle(1, 2, 6, 7);  // columns 1..5, rows 2..6
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x <= 5 && y >= 2 && y <= 6;
      const bool edge = inside && (x == 1 || x == 5 || y == 2 || y == 6);
      const QRgb expected = edge ? kWhite : inside ? qRgb(128, 0, 0) : kBlack;
      EXPECT_EQ(image.pixel(x, y), expected) << x << "," << y;
    }
}

TEST(Surface, EllipseStaysInsideItsBox) {
  QImage image = Blank(40, 40);
  {
    Surface s(image);
    s.SetPen(kWhite);
    s.SetBrushHollow(true);
    // The ellipse touches all four sides of its box, so the white extremes are exactly 5, 26, 8
    // and 32.
    s.Ellipse(5, 8, 27, 33);  // columns 5..26, rows 8..32
  }
  // The start values lie beyond any coordinate of the 40 by 40 image, so the first white pixel
  // replaces them.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (auto [x, y] : PixelsOf(image, kWhite)) {
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  EXPECT_EQ(minX, 5);
  EXPECT_EQ(maxX, 26);
  EXPECT_EQ(minY, 8);
  EXPECT_EQ(maxY, 32);
  // (16,20) lies well inside the ellipse; with a hollow brush it keeps the canvas colour.
  EXPECT_EQ(image.pixel(16, 20), kBlack);  // hollow
}

TEST(Surface, TextIsWrittenOnTheBrushColour) {
  test::EnsureGuiApplication();
  const QRgb background = qRgb(0, 0, 128);
  QImage image = Blank(60, 30);
  int w = 0, h = 0;
  {
    Surface s(image);
    s.SetBrush(background);
    s.SetFontColour(kWhite);
    s.SetFontSize(6);
    // Measured with the same font size as the text drawn, giving the box from (10,5) that TextOut
    // must fill exactly.
    w = s.TextWidth("0.35");
    h = s.TextHeight();
    s.TextOut(10, 5, "0.35");
  }
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  int textPixels = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Outside the box nothing may change; inside only brush and font colour may appear, which
      // shows the whole box is filled and no blended edge pixels exist.
      const bool inBox = x >= 10 && x < 10 + w && y >= 5 && y < 5 + h;
      const QRgb p = image.pixel(x, y);
      if (!inBox) {
        EXPECT_EQ(p, kBlack) << x << "," << y;
      } else {
        EXPECT_TRUE(p == background || p == kWhite) << x << "," << y;  // no antialiasing
        textPixels += p == kWhite;
      }
    }
  // More than 10 white pixels shows that glyphs were drawn and not just the background.
  EXPECT_GT(textPixels, 10);
}

TEST(Surface, FontSizesInPixels) {
  // Font sizes 6 and 8 must map to 8 and 11 pixels, the sizes the chart layout uses.
  EXPECT_EQ(ChartFontPixelSize(6), 8);
  EXPECT_EQ(ChartFontPixelSize(8), 11);
}

}  // namespace
}  // namespace lxa
