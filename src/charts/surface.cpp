/*
 * Paints chart bitmaps by writing 32-bit pixels straight into the image buffer for pixels, lines
 * and rectangles, and through a QPainter on the same image for ellipses and text. The constructor
 * caches the buffer pointer, stride and size once, and Plot and PixelAt clip against that size, so
 * a null image gives a surface that draws nothing. Pen, brush and font colour are plain fields
 * that each call reads afresh, and fonts are built once per point size and then reused.
 */
#include "charts/surface.h"

#include <QPen>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace lxa {

namespace {
// Bound for TruncPixel, far beyond any bitmap size yet well inside the int range.
constexpr double kPixelLimit = 1 << 20;
}

int ChartFontPixelSize(int points) {
  // Points at 96 DPI, rounded half up: 6 -> 8, 8 -> 10.67 -> 11.
  return (points * 96 + 36) / 72;
}

// Example: 12.9 gives 12, -3.7 gives -3, and 2e9 gives 1048576.
int TruncPixel(double v) {
  if (!(v > -kPixelLimit)) return -static_cast<int>(kPixelLimit);  // also NaN
  if (v > kPixelLimit) return static_cast<int>(kPixelLimit);
  return static_cast<int>(v);
}

Surface::Surface(QImage& image) : image_(image) {
  if (image_.isNull()) return;
  bits_ = image_.bits();  // detaches before anything else writes
  stride_ = image_.bytesPerLine();
  width_ = image_.width();
  height_ = image_.height();
  painter_.begin(&image_);
  // Antialiasing is off so the painter's ellipses and text keep hard pixel edges, like the direct
  // pixel writes.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, false);
}

Surface::~Surface() {
  if (painter_.isActive()) painter_.end();
}

void Surface::SetFontSize(int points) { fontPoints_ = points; }

const Surface::FontEntry& Surface::Font() {
  auto it = fonts_.find(fontPoints_);
  if (it == fonts_.end()) {
    QFont font(QString::fromLatin1(kChartFontFamily));
    font.setPixelSize(ChartFontPixelSize(fontPoints_));
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    // Nodes of a std::map do not move, so the returned reference stays valid when later sizes are
    // added.
    it = fonts_.emplace(fontPoints_, FontEntry{font, QFontMetrics(font)}).first;
  }
  return it->second;
}

QRgb Surface::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return reinterpret_cast<const QRgb*>(bits_ + static_cast<qsizetype>(y) * stride_)[x];
}

// The alpha bits are forced to 0xff, so the stored pixel is opaque whatever colour carries.
void Surface::SetPixel(int x, int y, QRgb colour) { Plot(x, y, colour | 0xff000000u); }

void Surface::Line(int x1, int y1, int x2, int y2) {
  // Bresenham from the start pixel up to, not including, the end pixel.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int stepX = x1 < x2 ? 1 : -1;
  const int stepY = y1 < y2 ? 1 : -1;
  const QRgb colour = pen_ | 0xff000000u;
  // Example (0,0)-(3,1): dx is 3, dy is -1 and err starts at 2; the pixels (0,0), (1,0) and (2,1)
  // are painted and the loop stops at (3,1). Equal ends paint nothing.
  int err = dx + dy;
  int x = x1;
  int y = y1;
  while (x != x2 || y != y2) {
    Plot(x, y, colour);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += stepX;
    }
    if (e2 <= dx) {
      err += dx;
      y += stepY;
    }
  }
}

void Surface::Polyline(std::span<const QPoint> points) {
  // Each segment leaves out its end pixel, and the next segment starts on it, so inner vertices
  // are painted once and the last point not at all. Fewer than two points draw nothing.
  for (std::size_t i = 1; i < points.size(); ++i)
    Line(points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y());
}

void Surface::Rectangle(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // Example (2,2)-(5,4) covers columns 2..4 and rows 2..3, all of them edge pixels; a zero width
  // or height draws nothing.
  if (x2 - x1 < 1 || y2 - y1 < 1) return;
  const QRgb fill = brush_ | 0xff000000u;
  const QRgb edge = pen_ | 0xff000000u;
  const int left = std::max(x1, 0), right = std::min(x2, width_);
  const int top = std::max(y1, 0), bottom = std::min(y2, height_);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      // The edge test uses the unclipped corners, so a side that lies off the bitmap is not drawn
      // along the bitmap's border.
      const bool onEdge = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
      if (onEdge)
        Plot(x, y, edge);
      else if (!brushHollow_)
        Plot(x, y, fill);
    }
  }
}

void Surface::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 - x1 < 2 || y2 - y1 < 2 || !painter_.isActive()) return;
  QPen pen{QColor::fromRgb(pen_)};
  pen.setWidth(1);
  painter_.setPen(pen);
  painter_.setBrush(brushHollow_ ? QBrush(Qt::NoBrush) : QBrush(QColor::fromRgb(brush_)));
  // An aliased 1-pixel outline of QRect(x, y, w, h) spans the columns x .. x+w.
  painter_.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void Surface::TextOut(int x, int y, const QString& text) {
  if (!painter_.isActive() || text.isEmpty()) return;
  const FontEntry& f = Font();
  if (!brushHollow_)
    painter_.fillRect(QRect(x, y, f.metrics.horizontalAdvance(text), f.metrics.height()),
                      QColor::fromRgb(brush_));
  painter_.setFont(f.font);
  // The pen is set on every call because Ellipse leaves its own pen on the painter.
  painter_.setPen(QColor::fromRgb(fontColour_));
  // drawText places the baseline, so adding the ascent puts the top of the text at y, level with
  // the brush box.
  painter_.drawText(QPoint(x, y + f.metrics.ascent()), text);
}

int Surface::TextWidth(const QString& text) { return Font().metrics.horizontalAdvance(text); }

int Surface::TextHeight() { return Font().metrics.height(); }

}  // namespace lxa
