/*
 * Turns each chart's layout into a bitmap. DrawChart copies the layout's constraints, makes a
 * black RGB32 image of that size, then draws the frame, the axes, an optional title and the
 * content through a Surface over the image, so each later step paints over the earlier ones.
 * RenderCharts builds the spectral locus once in x, y and once in u', v', and passes it only to
 * the two full diagrams; the tolerance charts get none. The pixel mapping of TGraphConstrains is
 * defined here as well.
 */
#include "charts/charts.h"

#include <QString>

#include "charts/chart_frame.h"
#include "charts/chromaticity.h"
#include "charts/surface.h"

namespace lxa {

namespace {

constexpr const char* kChartNames[kChartCount] = {
    "CIEDiagramxy",
    "CIEDiagramuv",
    "SpectralgraphNarrow",
    "SpectralgraphWide",
    "Gammagraph",
    "GammaDCgraph",
    "GreyscaleTolerancefieldxy",
    "GreyscaleTolerancefielduv",
    "EBUColorsTolerancefieldxy",
    "EBUColorsTolerancefielduv",
    "RedTolerancefieldxy",
    "GreenTolerancefieldxy",
    "BlueTolerancefieldxy",
    "RedTolerancefielduv",
    "GreenTolerancefielduv",
    "BlueTolerancefielduv",
};

// 96 DPI.
constexpr int kDotsPerMeter = 3780;

// Example: length 400 over 0 to 0.8 gives 500 pixels per unit. An axis whose min equals its max
// gives 0 rather than dividing by zero, so every point lands on its origin.
double Scale(const TGraphAxeConstrains& axis) {
  const double range = static_cast<double>(axis.max) - static_cast<double>(axis.min);
  return range != 0.0 ? axis.length / range : 0.0;
}

void DrawChart(Chart& chart, const SpectralLocus* locus) {
  const ChartLayout layout = LayoutOf(chart.id);
  chart.constrains = layout.constrains;
  chart.bitmap = QImage(chart.constrains.Width(), chart.constrains.Height(), QImage::Format_RGB32);
  chart.bitmap.setDotsPerMeterX(kDotsPerMeter);
  chart.bitmap.setDotsPerMeterY(kDotsPerMeter);
  // A new QImage's pixels are not initialised, so the bitmap is filled black before anything is
  // drawn on it.
  chart.bitmap.fill(0xff000000u);

  Surface surface(chart.bitmap);
  DrawFrame(surface, chart.constrains, layout.background);
  DrawChartAxes(surface, layout);
  if (layout.title) DrawTitle(surface, chart.constrains, QString::fromLatin1(layout.title));
  switch (layout.kind) {
    case ChartKind::FullDiagram:
      if (locus) DrawChromaticityDiagram(surface, *locus, layout.xy, chart.constrains, true);
      break;
    case ChartKind::WhitePointTolerance:
      DrawGreyscaleTolerance(surface, layout.xy, chart.constrains);
      break;
    case ChartKind::PrimaryTolerance:
      DrawPrimaryTolerance(surface, layout.xy, layout.primary, chart.constrains);
      break;
    case ChartKind::Empty:
      break;
  }
}

}  // namespace

double TGraphConstrains::ScaleX() const { return Scale(x); }
double TGraphConstrains::ScaleY() const { return Scale(y); }

// Example with margin 40, length 400 and a range of 0 to 0.8 on both axes: (0.4, 0) maps to (240,
// 440). The y origin sits at the bottom because pixel rows grow downward.
QPointF TGraphConstrains::ToPixel(double cx, double cy) const {
  return QPointF(x.margin + (cx - x.min) * ScaleX(),
                 (y.length + y.margin) - (cy - y.min) * ScaleY());
}

const char* ChartName(ChartId id) {
  const int i = static_cast<int>(id);
  return i >= 0 && i < kChartCount ? kChartNames[i] : "";
}

std::optional<ChartId> ChartByName(std::string_view name) {
  for (int i = 0; i < kChartCount; ++i)
    if (name == kChartNames[i]) return static_cast<ChartId>(i);
  return std::nullopt;
}

bool IsDrawnChart(ChartId id) { return LayoutOf(id).kind != ChartKind::Empty; }

ChartSet::ChartSet() {
  for (int i = 0; i < kChartCount; ++i) charts_[i].id = static_cast<ChartId>(i);
}

ChartSet RenderCharts() {
  ChartSet set;  // all 16 bitmaps, still empty
  auto chart = [&set](ChartId id) -> Chart& { return set.charts_[ChartSet::Index(id)]; };

  const SpectralLocus locusXy = BuildSpectralLocus(true);
  DrawChart(chart(ChartId::CIEDiagramxy), &locusXy);
  const SpectralLocus locusUv = BuildSpectralLocus(false);
  DrawChart(chart(ChartId::CIEDiagramuv), &locusUv);

  // Each chart draws into its own slot, so the order of this list does not change the result.
  for (ChartId id : {ChartId::GreyscaleTolerancefieldxy, ChartId::GreyscaleTolerancefielduv,
                     ChartId::RedTolerancefielduv, ChartId::GreenTolerancefielduv,
                     ChartId::BlueTolerancefielduv, ChartId::RedTolerancefieldxy,
                     ChartId::GreenTolerancefieldxy, ChartId::BlueTolerancefieldxy})
    DrawChart(chart(id), nullptr);
  return set;
}

}  // namespace lxa
