/*
 * Maps CIE 1976 u', v' chromaticities to CIE 1931 x, y for the x, y charts.
 */
#include "charts/ebu_colours.h"

namespace lxa {

QPointF UvToXy(double u, double v) {
  const double d = 6.0 * u - 16.0 * v + 12.0;
  if (d == 0.0) return QPointF(0.0, 0.0);
  return QPointF(9.0 * u / d, 4.0 * v / d);
}

}  // namespace lxa
