/*
 * Fills the chromaticity diagrams and draws the tolerance marks. BuildSpectralLocus turns the
 * colour-matching table into locus points. DrawChromaticityDiagram steps across the x range, asks
 * LocusCrossings where each abscissa meets the locus, closes a single crossing with the purple
 * line and colours every pixel in between with ColourOfPoint. Reference tables are in u', v';
 * DrawToleranceMarks converts them for x, y charts and draws a cross, a closed polyline or
 * ellipses as its mode bits select, using the Surface's current pen.
 */
#include "charts/chromaticity.h"

#include <QPoint>
#include <QPointF>
#include <algorithm>
#include <cmath>

#include "charts/chart_frame.h"
#include "charts/ebu_colours.h"

namespace lxa {

namespace {

// The extra row ends the table; its wavelength of 0 is the end marker that the locus rows rely on.
constexpr std::array<ColourMatchingRow, kColourMatchingRows + 1> kColourMatching{{
#include "colour_matching_table.inc"
    {0, 0, 0, 0},
}};

QPointF ToXy(const UvPair& p) { return UvToXy(p.u, p.v); }

double Distance(QPointF p, QPointF q) { return std::hypot(p.x() - q.x(), p.y() - q.y()); }

}  // namespace

const ToleranceTable kRedTolerance{
    {{0.451f, 0.524f}, {0.461f, 0.527f}, {0.461f, 0.518f}, {0.431f, 0.513f}, {0.431f, 0.531f}}};
const ToleranceTable kGreenTolerance{
    {{0.121f, 0.561f}, {0.113f, 0.563f}, {0.128f, 0.545f}, {0.133f, 0.566f}, {0.120f, 0.569f}}};
const ToleranceTable kBlueTolerance{
    {{0.175f, 0.158f}, {0.186f, 0.159f}, {0.180f, 0.143f}, {0.166f, 0.159f}, {0.173f, 0.183f}}};
const ToleranceTable kGamutTriangle{
    {{0.1978f, 0.4683f}, {0.451f, 0.524f}, {0.121f, 0.561f}, {0.175f, 0.158f}, {0.451f, 0.524f}}};
const ToleranceTable kWhitePointTolerance{{{0.1978f, 0.4683f},
                                           {0.005555556f, 0.008444444f},
                                           {0.004444445f, 0.006444444f},
                                           {0.002888889f, 0.004222222f},
                                           {0.0f, 0.0f}}};

// Any value other than 1 or 2, negative ones included, gives the red table.
const ToleranceTable& PrimaryToleranceTable(int primary) {
  switch (primary) {
    case 1:
      return kGreenTolerance;
    case 2:
      return kBlueTolerance;
    default:
      return kRedTolerance;
  }
}

std::span<const ColourMatchingRow, kColourMatchingRows + 1> ColourMatchingTable() {
  return kColourMatching;
}

// x = X / (X + Y + Z) and y = Y / (X + Y + Z); u' = 4X / (X + 15Y + 3Z) and v' = 9Y / (X + 15Y +
// 3Z). Example: X = Y = Z = 1 gives x = y = 1/3, or u' = 4/19 ≈ 0.2105 and v' = 9/19 ≈ 0.4737.
SpectralLocus BuildSpectralLocus(bool xy) {
  SpectralLocus locus;
  locus.xy = xy;
  for (int k = 0; k < kColourMatchingRows; ++k) {
    const ColourMatchingRow& row = kColourMatching[k];
    const double X = row.xbar;
    const double Y = row.ybar;
    const double Z = row.zbar;
    LocusPoint& p = locus.rows[k];
    p.nm = static_cast<std::int32_t>(row.nm);
    if (xy) {
      const double sum = X + Y + Z;
      p.a = static_cast<float>(X / sum);
      p.b = static_cast<float>(Y / sum);
    } else {
      const double d = X + 15.0 * Y + 3.0 * Z;
      p.a = static_cast<float>(4.0 * X / d);
      p.b = static_cast<float>(9.0 * Y / d);
    }
  }
  locus.count = kColourMatchingRows;
  locus.rows[kColourMatchingRows] = LocusPoint{};
  return locus;
}

LocusCrossing LocusCrossings(const SpectralLocus& locus, float a) {
  LocusCrossing result;
  const int last = std::min<int>(locus.count, static_cast<int>(locus.rows.size())) - 1;
  for (int k = 0; k < last && result.count < 2; ++k) {
    const LocusPoint& p = locus.rows[k];
    const LocusPoint& q = locus.rows[k + 1];
    if (q.nm == 0) break;
    // The end with the lower abscissa first; the interval is closed there and open at the other.
    const LocusPoint& lo = p.a <= q.a ? p : q;
    const LocusPoint& hi = p.a <= q.a ? q : p;
    // A segment whose two ends share an abscissa never matches, which keeps the division below
    // away from zero. A shared vertex counts for each adjacent segment that has it as its lower
    // end.
    if (!(lo.a <= a && a < hi.a)) continue;
    // Example: lo (0.1, 0.2), hi (0.3, 0.6) and a = 0.2 give t = 0.5 and c = 0.4.
    const double t = (static_cast<double>(a) - lo.a) / (static_cast<double>(hi.a) - lo.a);
    const float c = static_cast<float>(lo.b + t * (static_cast<double>(hi.b) - lo.b));
    if (result.count == 0)
      result.c1 = c;
    else
      result.c2 = c;
    ++result.count;
  }
  return result;
}

// Y is fixed at 1, and scaling by the largest component keeps only the ratios. Example: x = y =
// 1/3 gives X = Z = 1 and linear RGB of about (1.205, 0.948, 0.909). Scaled, that is (1, 0.787,
// 0.754), and after the exponent and truncation (255, 228, 224).
QRgb ColourOfPoint(bool xy, double a, double b) {
  if (!(b > 0.0)) return qRgb(0, 0, 0);
  const double Y = 1.0;
  double X, Z;
  if (xy) {
    X = a / b;
    Z = (1.0 - a - b) / b;
  } else {
    X = 9.0 * a / (4.0 * b);
    Z = (12.0 - 3.0 * a - 20.0 * b) / (4.0 * b);
  }
  double rgb[3] = {
      3.240479 * X - 1.53715 * Y - 0.498535 * Z,
      -0.969256 * X + 1.875992 * Y + 0.041556 * Z,
      0.055648 * X - 0.204043 * Y + 1.057311 * Z,
  };
  const double m = std::max({rgb[0], rgb[1], rgb[2]});
  if (!(m > 0.0) || !std::isfinite(m)) return qRgb(0, 0, 0);
  int out[3];
  for (int i = 0; i < 3; ++i) {
    double c = rgb[i] / m;
    // Negative components, which lie outside the triangle of the display primaries, become 0
    // before the exponent.
    if (c < 0.0) c = 0.0;
    if (c != 0.0) c = std::pow(c, 1.0 / 2.2);
    out[i] = std::clamp(static_cast<int>(c * 255.0), 0, 255);
  }
  return qRgb(out[0], out[1], out[2]);
}

void DrawChromaticityDiagram(Surface& surface, const SpectralLocus& locus, bool xy,
                             const TGraphConstrains& chart, bool markEbu) {
  const TGraphAxeConstrains& ax = chart.x;
  const TGraphAxeConstrains& ay = chart.y;
  const double sx = chart.ScaleX();
  const double sy = chart.ScaleY();
  // The sample step is 1/1.2 of a pixel in chart units, so no pixel column or row is skipped.
  // Example: a range of 0.8 over 400 pixels gives about 0.00167 per step, against 0.002 per pixel.
  const float dx = (ax.max - ax.min) / (1.2f * static_cast<float>(ax.length));
  const float dy = (ay.max - ay.min) / (1.2f * static_cast<float>(ay.length));

  // With fewer than two locus rows or an empty axis the fill is skipped, but the marks below are
  // still drawn.
  if (locus.count >= 2 && dx > 0.0f && dy > 0.0f) {
    // The purple line joins the first (390 nm) and last (830 nm) rows.
    const LocusPoint& first = locus.rows[0];
    const LocusPoint& last = locus.rows[locus.count - 1];
    const double slope = last.a != first.a ? (static_cast<double>(last.b) - first.b) /
                                                 (static_cast<double>(last.a) - first.a)
                                           : 0.0;
    const double bottom = ay.length + ay.margin;
    for (float a = ax.min; a < ax.max; a += dx) {
      LocusCrossing cross = LocusCrossings(locus, a);
      if (cross.count == 0) continue;
      // When the locus is crossed only once, the other edge of the column is the purple line at
      // this abscissa.
      if (cross.count == 1)
        cross.c2 = static_cast<float>(first.b + (static_cast<double>(a) - first.a) * slope);
      float low = std::min(cross.c1, cross.c2);
      float high = std::max(cross.c1, cross.c2);
      // Columns lying wholly above or below the y range are skipped; the rest are clipped to that
      // range.
      if (high < ay.min) continue;
      low = std::max(low, ay.min);
      if (low > ay.max) continue;
      high = std::min(high, ay.max);
      const int px = TruncPixel(ax.margin + (static_cast<double>(a) - ax.min) * sx);
      for (float b = low; b < static_cast<double>(high) - 0.001; b += dy) {
        const int py = TruncPixel(bottom - (static_cast<double>(b) - ay.min) * sy);
        surface.SetPixel(px, py, ColourOfPoint(xy, a, b));
      }
    }
  }

  surface.SetPen(kChartGrey);
  DrawToleranceMarks(surface, xy, chart, kRedTolerance, kMarkPolyline);
  DrawToleranceMarks(surface, xy, chart, kGreenTolerance, kMarkPolyline);
  DrawToleranceMarks(surface, xy, chart, kBlueTolerance, kMarkPolyline);
  surface.SetPen(kChartGrey);
  DrawToleranceMarks(surface, xy, chart, kGamutTriangle, kMarkCross | kMarkPolyline);
  // Each EBU colour gets an X made of two 10-pixel diagonals. The table is in u', v' and is
  // converted on the x, y chart.
  if (markEbu) {
    surface.SetPen(kChartGrey);
    for (const EbuTestColour& c : kEbuTestColours) {
      const QPointF point = xy ? UvToXy(c.u, c.v) : QPointF(c.u, c.v);
      const QPointF p = chart.ToPixel(point.x(), point.y());
      surface.Line(TruncPixel(p.x() - 5), TruncPixel(p.y() - 5), TruncPixel(p.x() + 5),
                   TruncPixel(p.y() + 5));
      surface.Line(TruncPixel(p.x() + 5), TruncPixel(p.y() - 5), TruncPixel(p.x() - 5),
                   TruncPixel(p.y() + 5));
    }
  }
}

void DrawToleranceMarks(Surface& surface, bool xy, const TGraphConstrains& chart,
                        const ToleranceTable& table, int mode) {
  const double xm = chart.x.margin;
  const double bottom = chart.y.length + chart.y.margin;
  const double sx = chart.ScaleX();
  const double sy = chart.ScaleY();

  // Points in chart coordinates; with the ellipse bit, points 1 to 3 are ellipse sizes. On the
  // x, y chart such a size becomes the lengths (L1, L2) of the converted ellipse and its angle.
  std::array<QPointF, 5> points;
  std::array<double, 5> angles{};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const bool isSize = (mode & kMarkEllipses) && i >= 1 && i <= 3;
    if (!xy) {
      points[i] = QPointF(table[i].u, table[i].v);
    } else if (!isSize) {
      points[i] = ToXy(table[i]);
    } else {
      // The size is treated as a w by h rectangle centred on point 0, and its corners are
      // converted to x, y. L1 is the distance between the midpoints of the bottom and top edges;
      // L2 is the distance between the midpoints of the left and right edges.
      const double uc = table[0].u, vc = table[0].v;
      const double w = table[i].u, h = table[i].v;
      const QPointF ll = UvToXy(uc - w / 2, vc - h / 2);
      const QPointF lr = UvToXy(uc + w / 2, vc - h / 2);
      const QPointF ul = UvToXy(uc - w / 2, vc + h / 2);
      const QPointF ur = UvToXy(uc + w / 2, vc + h / 2);
      const QPointF bottomEdge = (ll + lr) / 2, topEdge = (ul + ur) / 2;
      const QPointF leftEdge = (ll + ul) / 2, rightEdge = (lr + ur) / 2;
      const double l1 = Distance(bottomEdge, topEdge);
      const double l2 = Distance(leftEdge, rightEdge);
      const double d = std::abs(bottomEdge.y() - topEdge.y());
      // The angle comes from the vertical part d of L1: d = L1 gives pi - pi/2 = pi/2, and a zero
      // d or L1 gives 0.
      angles[i] = (d == 0.0 || l1 == 0.0) ? 0.0 : M_PI - std::asin(std::min(d / l1, 1.0));
      points[i] = QPointF(l1, l2);
    }
  }

  // Point 0 and the polyline corners are positions, so they are shifted to the axis minimum.
  // Ellipse sizes are lengths and are left unshifted.
  const QPointF origin(chart.x.min, chart.y.min);
  points[0] -= origin;
  if (mode & kMarkPolyline)
    for (std::size_t i = 1; i < points.size(); ++i) points[i] -= origin;
  const double x0 = points[0].x() * sx;
  const double y0 = points[0].y() * sy;

  // Draws two 10-pixel strokes that cross 2 pixels left of and 2 pixels below point 0.
  if (mode & kMarkCross) {
    surface.Line(TruncPixel(xm + x0 - 7), TruncPixel(bottom - y0 + 2), TruncPixel(xm + x0 + 3),
                 TruncPixel(bottom - y0 + 2));
    surface.Line(TruncPixel(xm + x0 - 2), TruncPixel(bottom - y0 - 3), TruncPixel(xm + x0 - 2),
                 TruncPixel(bottom - y0 + 7));
  }

  if (mode & kMarkPolyline) {
    QPoint line[5];
    for (int i = 0; i < 4; ++i)
      line[i] = QPoint(TruncPixel(xm + points[i + 1].x() * sx),
                       TruncPixel(bottom - points[i + 1].y() * sy));
    line[4] = line[0];
    surface.Polyline(line);
  }

  if (mode & kMarkEllipses) {
    const QRgb savedPen = surface.Pen();
    // A hollow brush makes Surface::Ellipse draw outlines only, so the nested ellipses do not fill
    // over one another.
    surface.SetBrushHollow(true);
    const double cx = xm + x0;
    const double cy = bottom - y0;
    for (int i = 1; i <= 3; ++i) {
      if (xy) {
        PlotRotatedEllipse(surface, cx, cy, points[i].x() * sx / 2, points[i].y() * sy / 2,
                           angles[i], kEllipseColours[i - 1]);
      } else {
        // On the u', v' chart the ellipses are axis-aligned, drawn in their bounding box with
        // semi-axes of half the size in pixels; the caller's pen is restored afterwards.
        const double hw = points[i].x() * sx / 2;
        const double hh = points[i].y() * sy / 2;
        surface.SetPen(kEllipseColours[i - 1]);
        surface.Ellipse(TruncPixel(cx - hw - 1), TruncPixel(cy - hh + 3), TruncPixel(cx + hw - 1),
                        TruncPixel(cy + hh + 2));
      }
    }
    surface.SetBrushHollow(false);
    surface.SetPen(savedPen);
  }
}

// Takes 1000 samples, t = 2 pi i / 1000, turns each point of the axis-aligned ellipse by angle and
// sets one pixel. At i = 0 the pixel lands at (cx + a cos angle, cy + a sin angle).
void PlotRotatedEllipse(Surface& surface, double cx, double cy, double a, double b, double angle,
                        QRgb colour) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double pi = static_cast<double>(static_cast<float>(M_PI));
  for (int i = 0; i < 1000; ++i) {
    const double t = 2.0 * pi * i * 0.001;
    const double ct = std::cos(t);
    const double st = std::sin(t);
    surface.SetPixel(TruncPixel(cx + a * ct * c - b * st * s),
                     TruncPixel(cy + a * ct * s + b * st * c), colour);
  }
}

void DrawGreyscaleTolerance(Surface& surface, bool xy, const TGraphConstrains& chart) {
  // The pen is not changed, so the cross uses whatever pen is current; the ellipses bring their
  // own colours.
  DrawToleranceMarks(surface, xy, chart, kWhitePointTolerance, kMarkCross | kMarkEllipses);
}

void DrawPrimaryTolerance(Surface& surface, bool xy, int primary, const TGraphConstrains& chart) {
  surface.SetPen(kChartWhite);
  DrawToleranceMarks(surface, xy, chart, PrimaryToleranceTable(primary),
                     kMarkCross | kMarkPolyline);
}

}  // namespace lxa
