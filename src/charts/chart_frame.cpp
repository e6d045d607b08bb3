/*
 * Describes and draws the frames of the CIE charts. LayoutOf turns a chart id into a ChartLayout
 * that holds, for each axis, its pixel length, margin, value range, division count and label,
 * along with the tick style, title and background for the chart's kind. DrawFrame, DrawChartAxes
 * and DrawTitle then paint that layout onto a Surface. DrawChartAxes hands each axis to DrawAxis
 * with the plot's bottom-left corner as origin and the other axis's length as grid length.
 * TickLabel turns a tick index into its printed value.
 */
#include "charts/chart_frame.h"

namespace lxa {

namespace {

// Packs one axis's pixel length, margin, value range, division count and label (read as Latin-1)
// in the field order of TGraphAxeConstrains.
TGraphAxeConstrains Axis(int length, int margin, float min, float max, int divisions,
                         const char* label) {
  return TGraphAxeConstrains{length, margin, min, max, divisions, QString::fromLatin1(label)};
}

// Axis styles per chart kind: ticks labelled 0.0, 0.1, ... on the full diagrams, and
// min, min + 0.01, ... on the tolerance close-ups.
AxisStyle FullDiagramStyle() { return AxisStyle{5, 0.0f, 0.1f, "%1.1f"}; }
// Tolerance ticks start at the axis minimum and step by 0.01: on the greyscale xy x axis (0.30 to
// 0.32) the labels read 0.30, 0.31, 0.32.
AxisStyle ToleranceStyle(int subdivisions, const TGraphAxeConstrains& axis) {
  return AxisStyle{subdivisions, axis.min, axis.min + 0.01f, "%3.2f"};
}

ChartLayout Full(bool xy, TGraphAxeConstrains x, TGraphAxeConstrains y) {
  ChartLayout l;
  l.kind = ChartKind::FullDiagram;
  l.xy = xy;
  l.constrains = TGraphConstrains{std::move(x), std::move(y)};
  l.xStyle = FullDiagramStyle();
  l.yStyle = FullDiagramStyle();
  return l;
}

ChartLayout WhitePoint(bool xy, TGraphAxeConstrains x, TGraphAxeConstrains y) {
  ChartLayout l;
  l.kind = ChartKind::WhitePointTolerance;
  l.xy = xy;
  l.title = "Greysales";
  l.constrains = TGraphConstrains{std::move(x), std::move(y)};
  l.xStyle = ToleranceStyle(2, l.constrains.x);
  l.yStyle = ToleranceStyle(2, l.constrains.y);
  return l;
}

// primary indexes both tables, so it must be 0, 1 or 2 (red, green, blue); the x axis gets 2
// subdivisions per tick and the y axis 5.
ChartLayout Primary(bool xy, int primary, TGraphAxeConstrains x, TGraphAxeConstrains y) {
  static const char* const kTitles[] = {"Gamut Red", "Gamut Green", "Gamut: Blue"};
  static const QRgb kBackgrounds[] = {qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 128)};
  ChartLayout l;
  l.kind = ChartKind::PrimaryTolerance;
  l.xy = xy;
  l.primary = primary;
  l.title = kTitles[primary];
  l.background = kBackgrounds[primary];
  l.constrains = TGraphConstrains{std::move(x), std::move(y)};
  l.xStyle = ToleranceStyle(2, l.constrains.x);
  l.yStyle = ToleranceStyle(5, l.constrains.y);
  return l;
}

}  // namespace

// Chart ids without a fixed frame here (the spectral, gamma and EBU colour charts) fall through to
// a default-constructed ChartLayout.
ChartLayout LayoutOf(ChartId id) {
  switch (id) {
    case ChartId::CIEDiagramxy:
      return Full(true, Axis(160, 20, 0.0f, 0.9f, 9, "x"), Axis(160, 20, 0.0f, 0.9f, 9, "y"));
    case ChartId::CIEDiagramuv:
      return Full(false, Axis(160, 20, 0.0f, 0.6f, 6, "u"), Axis(160, 20, 0.0f, 0.6f, 6, "v"));
    case ChartId::GreyscaleTolerancefieldxy:
      return WhitePoint(true, Axis(80, 20, 0.30f, 0.32f, 2, "x"),
                        Axis(80, 20, 0.32f, 0.34f, 2, "y"));
    case ChartId::GreyscaleTolerancefielduv:
      return WhitePoint(false, Axis(80, 20, 0.19f, 0.21f, 2, "u'"),
                        Axis(80, 20, 0.46f, 0.48f, 2, "v'"));
    case ChartId::RedTolerancefieldxy:
      return Primary(true, 0, Axis(80, 10, 0.60f, 0.68f, 8, "x"),
                     Axis(40, 10, 0.30f, 0.36f, 6, "y"));
    case ChartId::GreenTolerancefieldxy:
      return Primary(true, 1, Axis(80, 20, 0.27f, 0.35f, 8, "x"),
                     Axis(40, 20, 0.56f, 0.64f, 8, "y"));
    case ChartId::BlueTolerancefieldxy:
      return Primary(true, 2, Axis(80, 20, 0.11f, 0.19f, 8, "x"),
                     Axis(40, 20, 0.04f, 0.08f, 4, "y"));
    case ChartId::RedTolerancefielduv:
      return Primary(false, 0, Axis(80, 20, 0.40f, 0.48f, 8, "u'"),
                     Axis(40, 20, 0.50f, 0.54f, 4, "v'"));
    case ChartId::GreenTolerancefielduv:
      return Primary(false, 1, Axis(80, 20, 0.09f, 0.17f, 8, "u'"),
                     Axis(40, 20, 0.53f, 0.58f, 5, "v'"));
    case ChartId::BlueTolerancefielduv:
      return Primary(false, 2, Axis(80, 20, 0.13f, 0.21f, 8, "u'"),
                     Axis(40, 20, 0.14f, 0.19f, 5, "v'"));
    case ChartId::SpectralgraphNarrow:
    case ChartId::SpectralgraphWide:
    case ChartId::Gammagraph:
    case ChartId::GammaDCgraph:
    case ChartId::EBUColorsTolerancefieldxy:
    case ChartId::EBUColorsTolerancefielduv:
      break;
  }
  return ChartLayout{};
}

// The value grows by second minus first per tick, computed in double: first 0.0, second 0.1 and i
// = 9 give 0.9, printed "0.9" with "%1.1f".
QString TickLabel(const char* format, float first, float second, int i) {
  const double value =
      static_cast<double>(first) + (static_cast<double>(second) - static_cast<double>(first)) * i;
  return QString::asprintf(format, value);
}

// Fills the whole chart rectangle with the background and outlines it in white.
void DrawFrame(Surface& surface, const TGraphConstrains& chart, QRgb background) {
  surface.SetBrush(background);
  surface.SetPen(kChartWhite);
  surface.Rectangle(0, 0, chart.Width(), chart.Height());
}

// dx and dy give the axis as a vector from origin; dy == 0 marks the x axis, otherwise ticks go
// left and grid lines right of the vertical axis. gridLength is how far the grey grid lines reach
// across the plot.
void DrawAxis(Surface& surface, int dx, int dy, QPoint origin, int divisions, int subdivisions,
              float first, float second, const char* format, int gridLength, const QString& label) {
  const bool xAxis = dy == 0;
  const int x0 = origin.x();
  const int y0 = origin.y();
  surface.SetFontColour(kChartWhite);
  surface.SetFontSize(6);
  surface.SetPen(kChartWhite);
  surface.Line(x0, y0, x0 + dx, y0 + dy);
  if (xAxis)
    surface.TextOut(x0 + dx + 2, y0 - 10, label);
  else
    surface.TextOut(x0 - 18, y0 + dy - 18, label);
  if (divisions <= 0) return;  // an axis without intervals has no ticks

  // Integer division: the CIE xy x axis of 160 pixels in 9 divisions gives ticks 17 apart, so the
  // last tick sits at 153, 7 pixels short of the axis end.
  const int tickDx = dx / divisions;  // whole pixels, before multiplying
  const int tickDy = dy / divisions;
  const int subSteps = divisions * subdivisions;
  for (int i = 0; i <= divisions; ++i) {
    surface.SetPen(kChartWhite);
    const int tx = x0 + tickDx * i;
    const int ty = y0 + tickDy * i;
    if (xAxis)
      surface.Line(tx, ty, tx, ty + 10);
    else
      surface.Line(tx, ty, tx - 10, ty);

    const QString text = TickLabel(format, first, second, i);
    if (xAxis)
      surface.TextOut(tx - surface.TextWidth(text) / 2, y0 + 5, text);
    else
      surface.TextOut(x0 - 18, ty + 1, text);

    // No grid line at i = 0, where the other axis already runs.
    if (i >= 1) {
      surface.SetPen(kChartGrey);
      if (xAxis)
        surface.Line(tx, ty, tx, ty - gridLength);
      else
        surface.Line(tx, ty, tx + gridLength, ty);
    }

    // Subticks are spaced by the full axis length over divisions × subdivisions, not by the
    // truncated tick step: with 160 pixels, 9 divisions and 5 subdivisions, j = 1 lands 160 × 1 /
    // 45 = 3 pixels past the tick. j = 0 draws a short mark on the tick itself, and the last tick
    // gets none after it.
    if (i < divisions && subdivisions > 0) {
      surface.SetPen(kChartWhite);
      for (int j = 0; j < subdivisions; ++j) {
        const int sx = tx + dx * j / subSteps;
        const int sy = ty + dy * j / subSteps;
        if (xAxis)
          surface.Line(sx, sy, sx, sy + 5);
        else
          surface.Line(sx, sy, sx - 5, sy);
      }
    }
  }
}

void DrawChartAxes(Surface& surface, const ChartLayout& layout) {
  const TGraphConstrains& c = layout.constrains;
  // The origin is the plot's bottom-left corner, x margin across and y length plus y margin down:
  // (20, 180) for the CIE xy diagram. The y axis is drawn upwards with a negative dy.
  const QPoint origin(c.x.margin, c.y.length + c.y.margin);
  DrawAxis(surface, c.x.length, 0, origin, c.x.divisions, layout.xStyle.subdivisions,
           layout.xStyle.first, layout.xStyle.second, layout.xStyle.format, c.y.length, c.x.label);
  DrawAxis(surface, 0, -c.y.length, origin, c.y.divisions, layout.yStyle.subdivisions,
           layout.yStyle.first, layout.yStyle.second, layout.yStyle.format, c.x.length, c.y.label);
}

// Writes the title at the top left, in line with the plot's left edge and two pixels from the top.
void DrawTitle(Surface& surface, const TGraphConstrains& chart, const QString& title) {
  surface.SetFontSize(8);
  surface.TextOut(chart.x.margin, 2, title);
}

}  // namespace lxa
