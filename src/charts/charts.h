#pragma once
// The chart set of the menu simulator: 16 off-screen bitmaps of colour-measurement charts, drawn
// once at start-up. Ten of them are drawn (chromaticity diagrams and tolerance-field close-ups);
// six are created and stay empty.
//
//   lxa::ChartSet charts = lxa::RenderCharts();   // needs a QGuiApplication (fonts)
//   painter.drawImage(pos, charts.Bitmap(lxa::ChartId::CIEDiagramxy));
#include <QImage>
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace lxa {

// One axis of a chart.
struct TGraphAxeConstrains {
  std::int32_t length = 0;     // pixels
  std::int32_t margin = 0;     // free pixels between the bitmap's edge and the axis origin
  float min = 0.0f;            // chart coordinate at the origin
  float max = 0.0f;            // chart coordinate at the far end of the axis
  std::int32_t divisions = 0;  // labelled intervals
  QString label;               // axis name, written beside its end
};

// One chart: its x axis and y axis. The bitmap is 2 * margin + length pixels in each direction.
struct TGraphConstrains {
  TGraphAxeConstrains x;
  TGraphAxeConstrains y;

  int Width() const { return 2 * x.margin + x.length; }
  int Height() const { return 2 * y.margin + y.length; }
  // Pixels per chart unit (0 for an axis without a range).
  double ScaleX() const;
  double ScaleY() const;
  // Pixel of the chart point (cx, cy) before truncation; y grows upward on the chart. The axis
  // origin is the pixel (x margin, y length + y margin).
  QPointF ToPixel(double cx, double cy) const;
};

// The chart set in creation order: the first list (6 charts), then the second (10 charts).
enum class ChartId : int {
  CIEDiagramxy,
  CIEDiagramuv,
  SpectralgraphNarrow,
  SpectralgraphWide,
  Gammagraph,
  GammaDCgraph,
  GreyscaleTolerancefieldxy,
  GreyscaleTolerancefielduv,
  EBUColorsTolerancefieldxy,
  EBUColorsTolerancefielduv,
  RedTolerancefieldxy,
  GreenTolerancefieldxy,
  BlueTolerancefieldxy,
  RedTolerancefielduv,
  GreenTolerancefielduv,
  BlueTolerancefielduv,
};
inline constexpr int kChartCount = 16;
inline constexpr int kFirstChartListSize = 6;

// The name of a chart ("CIEDiagramxy", ...) and the chart of a name.
const char* ChartName(ChartId id);
std::optional<ChartId> ChartByName(std::string_view name);
// True for the ten charts that RenderCharts draws.
bool IsDrawnChart(ChartId id);

struct Chart {
  ChartId id = ChartId::CIEDiagramxy;
  TGraphConstrains constrains;  // all zero for an undrawn chart
  QImage bitmap;                // Format_RGB32; null (no size) for an undrawn chart
};

class ChartSet {
 public:
  ChartSet();
  const Chart& operator[](ChartId id) const { return charts_[Index(id)]; }
  const QImage& Bitmap(ChartId id) const { return charts_[Index(id)].bitmap; }
  const TGraphConstrains& Constrains(ChartId id) const { return charts_[Index(id)].constrains; }
  std::span<const Chart, kChartCount> All() const { return charts_; }

 private:
  friend ChartSet RenderCharts();
  static std::size_t Index(ChartId id) { return static_cast<std::size_t>(id); }
  std::array<Chart, kChartCount> charts_;
};

// Creates the 16 bitmaps, configures the ten drawn charts and draws them: frame, axes, title and
// content. The result never changes afterwards. Needs a QGuiApplication.
ChartSet RenderCharts();

}  // namespace lxa
