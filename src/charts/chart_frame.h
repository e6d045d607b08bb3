#pragma once
// Frame, axes and title of a chart, and the layout of the ten drawn charts.
#include <QtGui/qrgb.h>

#include <QPoint>
#include <QString>

#include "charts/charts.h"
#include "charts/surface.h"

namespace lxa {

inline constexpr QRgb kChartWhite = 0xffffffffu;
inline constexpr QRgb kChartGrey = 0xff808080u;

// What a chart shows inside its frame.
enum class ChartKind { Empty, FullDiagram, WhitePointTolerance, PrimaryTolerance };

// Ticks, sub-ticks and labels of one axis: tick i is labelled first + (second - first) * i.
struct AxisStyle {
  int subdivisions = 0;
  float first = 0.0f;
  float second = 0.0f;
  const char* format = "%1.1f";
};

struct ChartLayout {
  ChartKind kind = ChartKind::Empty;
  bool xy = true;    // CIE 1931 x, y (else CIE 1976 u', v')
  int primary = -1;  // primary tolerance charts: 0 red, 1 green, 2 blue
  const char* title = nullptr;
  QRgb background = 0xff000000u;
  TGraphConstrains constrains;
  AxisStyle xStyle;
  AxisStyle yStyle;
};

// The configuration of a chart (kind Empty and zero axes for the six undrawn charts).
ChartLayout LayoutOf(ChartId id);

// Label of tick i.
QString TickLabel(const char* format, float first, float second, int i);

// The whole bitmap filled with the background and edged by a one-pixel white line.
void DrawFrame(Surface& surface, const TGraphConstrains& chart, QRgb background);

// One axis with ticks, tick labels, sub-ticks and grid lines. (dx, dy) is the axis vector:
// (x length, 0) for the x axis, (0, -y length) for the y axis. Tick spacing is dx / divisions in
// whole pixels, divided before multiplying. Leaves the pen grey and the font white at size 6.
void DrawAxis(Surface& surface, int dx, int dy, QPoint origin, int divisions, int subdivisions,
              float first, float second, const char* format, int gridLength, const QString& label);

// Both axes of a chart, x first.
void DrawChartAxes(Surface& surface, const ChartLayout& layout);

// Title in font size 8 at (x margin, 2) in the current font colour.
void DrawTitle(Surface& surface, const TGraphConstrains& chart, const QString& title);

}  // namespace lxa
