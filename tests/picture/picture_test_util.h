/*
 * Builds small RGB32 test pictures pixel by pixel and runs them through the stream encoder in one
 * shared work area. It also puts together expected byte streams from a header and further bytes
 * with Concat.
 */
#pragma once
// Small helpers shared by the picture tests.
#include <QImage>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "picture/kvc_stream.h"

namespace lxa::test {

using Bytes = std::vector<std::uint8_t>;

// One work area for the whole test program (it is 10 MB).
inline KvcWorkArea& TestArea() {
  // A function-local static, so it is built on first use and every test shares this one area.
  static KvcWorkArea area;
  return area;
}

inline QImage MakePicture(int width, int height, const std::function<QRgb(int x, int y)>& colour) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, colour(x, y));
  }
  return image;
}

// A picture one line high made of runs (colour, length), left to right.
inline QImage LineOfRuns(std::initializer_list<std::pair<QRgb, int>> runs) {
  int width = 0;
  // The picture's width is the sum of all run lengths; an empty list gives a zero-width picture.
  for (const auto& run : runs) width += run.second;
  QImage image(width, 1, QImage::Format_RGB32);
  int x = 0;
  for (const auto& [colour, length] : runs) {
    for (int i = 0; i < length; ++i) image.setPixel(x++, 0, colour);
  }
  return image;
}

inline Bytes Encode(const QImage& image, KvcProgress progress = {}) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const auto length = EncodeKvcStream(KvcPictureOf(rgb), TestArea(), progress);
  // A failed encode yields no length and an empty result.
  if (!length) return {};
  return Bytes(TestArea().Stream(), TestArea().Stream() + *length);
}

inline Bytes Header(int width, int height) {
  // Width and height are stored low byte first; a width of 300 gives 0x2C, 0x01.
  return {0x80,
          'K',
          'V',
          'P',
          '1',
          static_cast<std::uint8_t>(width & 0xFF),
          static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(height & 0xFF),
          static_cast<std::uint8_t>(height >> 8),
          0x00,
          0x00};
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace lxa::test
