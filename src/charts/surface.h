#pragma once
// Drawing surface of a chart bitmap: pen, brush, font, single pixels, lines, polylines,
// rectangles, ellipses and text, with the raster rules the charts are laid out for:
//  - a line paints its start pixel and stops before its end pixel;
//  - a rectangle or ellipse given as (x1, y1)-(x2, y2) covers the columns x1 .. x2-1 and the
//    rows y1 .. y2-1, its outline in the pen colour, the inside in the brush (unless hollow);
//  - text is written with its top-left corner at the given point, on a box of the brush colour
//    (nothing behind it when the brush is hollow);
//  - everything outside the bitmap is clipped.
// Fonts are "DejaVu Sans" at fixed pixel sizes, without antialiasing, so that the bitmaps do not
// depend on the machine's font settings. Needs a QGuiApplication (fonts).
#include <QtGui/qrgb.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QString>
#include <map>
#include <span>

namespace lxa {

// Font family of every chart text.
inline constexpr const char* kChartFontFamily = "DejaVu Sans";

// Pixel size of a font size in points on the 96-DPI chart bitmaps (6 pt -> 8 px, 8 pt -> 11 px).
int ChartFontPixelSize(int points);

// Whole pixel of a chart coordinate: truncation toward zero. Values that are not finite or lie
// far outside any bitmap are pinned to +-(1 << 20), which is still off every bitmap.
int TruncPixel(double v);

class Surface {
 public:
  // The image must be Format_RGB32 and outlive the surface.
  explicit Surface(QImage& image);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  QImage& Image() { return image_; }

  void SetPen(QRgb colour) { pen_ = colour; }
  QRgb Pen() const { return pen_; }
  void SetBrush(QRgb colour) {
    brush_ = colour;
    brushHollow_ = false;
  }
  void SetBrushHollow(bool hollow) { brushHollow_ = hollow; }
  QRgb Brush() const { return brush_; }
  bool BrushHollow() const { return brushHollow_; }
  void SetFontColour(QRgb colour) { fontColour_ = colour; }
  QRgb FontColour() const { return fontColour_; }
  // Font size in points, as the chart layout gives it.
  void SetFontSize(int points);
  int FontSize() const { return fontPoints_; }

  QRgb PixelAt(int x, int y) const;
  void SetPixel(int x, int y, QRgb colour);
  void Line(int x1, int y1, int x2, int y2);
  void Polyline(std::span<const QPoint> points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Ellipse(int x1, int y1, int x2, int y2);
  void TextOut(int x, int y, const QString& text);
  int TextWidth(const QString& text);
  int TextHeight();

 private:
  struct FontEntry {
    QFont font;
    QFontMetrics metrics;
  };
  const FontEntry& Font();
  void Plot(int x, int y, QRgb colour) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      reinterpret_cast<QRgb*>(bits_ + static_cast<qsizetype>(y) * stride_)[x] = colour;
  }

  QImage& image_;
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  int width_ = 0;
  int height_ = 0;
  QPainter painter_;
  QRgb pen_ = qRgb(0, 0, 0);
  QRgb brush_ = qRgb(255, 255, 255);
  bool brushHollow_ = false;
  QRgb fontColour_ = qRgb(0, 0, 0);
  int fontPoints_ = 8;
  std::map<int, FontEntry> fonts_;
};

}  // namespace lxa
