#pragma once
// Reference chromaticities of the fifteen EBU test colours, as CIE 1976 UCS u', v'.
#include <QPointF>
#include <array>

namespace lxa {

struct EbuTestColour {
  const char* name;
  float u;  // u'
  float v;  // v'
};

inline constexpr std::array<EbuTestColour, 15> kEbuTestColours{{
    {"EBU1 - Dark Skin", 0.2530f, 0.5015f},
    {"EBU2 - Light Skin", 0.2366f, 0.4931f},
    {"EBU3 - Light Greyish Red", 0.2364f, 0.4848f},
    {"EBU4 - Light Yellow Green", 0.1807f, 0.5452f},
    {"EBU5 - Light Bluish Green", 0.1629f, 0.4552f},
    {"EBU6 - Light Violet", 0.2087f, 0.4157f},
    {"EBU7 - Foliage", 0.1813f, 0.5207f},
    {"EBU8 - Medium Red", 0.3248f, 0.4974f},
    {"EBU9 - Medium Green", 0.1505f, 0.5329f},
    {"EBU10 - Medium Blue", 0.1791f, 0.3706f},
    {"EBU11 - Dark Red", 0.3046f, 0.4895f},
    {"EBU12 - Dark Green", 0.1462f, 0.5321f},
    {"EBU13 - Dark Blue", 0.1825f, 0.3422f},
    {"EBU14 - Medium Yello Red", 0.2726f, 0.5273f},
    {"EBU15 - Medium Purple", 0.2349f, 0.4034f},
}};

// CIE 1976 u', v' to CIE 1931 x, y: x = 9u' / (6u' - 16v' + 12), y = 4v' / (6u' - 16v' + 12).
// A point whose denominator is 0 (far outside every diagram) gives (0, 0).
QPointF UvToXy(double u, double v);

}  // namespace lxa
