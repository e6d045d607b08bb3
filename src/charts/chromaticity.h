#pragma once
// Content of the chromaticity charts: the spectral locus filled in colour, the gamut triangle,
// the tolerance fields of the primaries and the white point, and the EBU test colours.
// Reference data are held in u', v' and converted for the x, y charts.
#include <QtGui/qrgb.h>

#include <array>
#include <cstdint>
#include <span>

#include "charts/charts.h"
#include "charts/surface.h"

namespace lxa {

// CIE 2006 2-degree XYZ colour-matching functions, 390 nm to 830 nm every 5 nm.
struct ColourMatchingRow {
  float nm;
  float xbar;
  float ybar;
  float zbar;
};
inline constexpr int kColourMatchingRows = 89;
// The 89 rows followed by a row whose wavelength is 0.
std::span<const ColourMatchingRow, kColourMatchingRows + 1> ColourMatchingTable();

struct LocusPoint {
  std::int32_t nm = 0;  // 0 ends the locus
  float a = 0.0f;       // x or u'
  float b = 0.0f;       // y or v'
};

// The spectral locus in table order, ended by a zero row. Its first row (390 nm) and last row
// (830 nm) are the ends of the purple line.
struct SpectralLocus {
  bool xy = true;
  int count = 0;  // rows before the zero row
  std::array<LocusPoint, kColourMatchingRows + 1> rows{};
};

// The locus in x, y (xy true) or in u', v'.
SpectralLocus BuildSpectralLocus(bool xy);

// Where the locus crosses the abscissa a: walking its segments in table order, at most two
// crossings, in the order found. The ordinates stay -1 where there is no crossing.
struct LocusCrossing {
  int count = 0;
  float c1 = -1.0f;
  float c2 = -1.0f;
};
LocusCrossing LocusCrossings(const SpectralLocus& locus, float a);

// The colour of the chromaticity (a, b) on a display: XYZ with Y = 1, sRGB primaries with D65
// white, scaled so that the largest component is 1, exponent 1/2.2. Points without a
// displayable colour (b <= 0, no positive component) are black.
QRgb ColourOfPoint(bool xy, double a, double b);

// Five (u', v') pairs, point 0 first.
struct UvPair {
  float u;
  float v;
};
using ToleranceTable = std::array<UvPair, 5>;

// Nominal primary and the four corners of its tolerance field.
extern const ToleranceTable kRedTolerance;
extern const ToleranceTable kGreenTolerance;
extern const ToleranceTable kBlueTolerance;
// White point, then red, green, blue and red again.
extern const ToleranceTable kGamutTriangle;
// White point, then the sizes (du', dv') of three nested ellipses; point 4 is not used.
extern const ToleranceTable kWhitePointTolerance;
// The table of primary 0 (red), 1 (green) or 2 (blue).
const ToleranceTable& PrimaryToleranceTable(int primary);

inline constexpr QRgb kEllipseColours[3] = {0xff0000ffu, 0xff800080u, 0xffff0000u};

// DrawToleranceMarks mode bits.
enum ToleranceMarkMode : int {
  kMarkCross = 1,     // '+' at point 0
  kMarkPolyline = 2,  // closed polyline through points 1 to 4
  kMarkEllipses = 4,  // ellipses of the sizes in points 1 to 3 around point 0
};

// The full diagram: locus fill, tolerance quadrilaterals of the primaries, gamut triangle with the
// white point and, with markEbu, an X at each EBU test colour. The locus must be built for the
// same diagram (xy).
void DrawChromaticityDiagram(Surface& surface, const SpectralLocus& locus, bool xy,
                             const TGraphConstrains& chart, bool markEbu);
void DrawToleranceMarks(Surface& surface, bool xy, const TGraphConstrains& chart,
                        const ToleranceTable& table, int mode);
// 1000 single pixels on the ellipse with semi-axes a, b around (cx, cy), turned by angle.
void PlotRotatedEllipse(Surface& surface, double cx, double cy, double a, double b, double angle,
                        QRgb colour);
// White-point tolerance: the '+' in the current pen and the three ellipses.
void DrawGreyscaleTolerance(Surface& surface, bool xy, const TGraphConstrains& chart);
// A primary's tolerance: white '+' at the nominal primary and its white tolerance quadrilateral.
void DrawPrimaryTolerance(Surface& surface, bool xy, int primary, const TGraphConstrains& chart);

}  // namespace lxa
