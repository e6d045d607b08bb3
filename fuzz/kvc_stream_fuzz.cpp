// A kvc file's bytes through the decoder, onto a small surface of the header's size (cut down so
// that a run stays quick; lines wider or more than the surface are clipped) and onto none.
// The decoder's verdict does not depend on the surface, and a picture it painted comes back
// exactly through the encoder and the decoder again.
#include <QImage>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_check.h"
#include "picture/kvc_stream.h"

namespace {

using lxa::fuzz::Require;

constexpr int kLargestSide = 16;

bool SameResult(const lxa::KvcDecodeResult& a, const lxa::KvcDecodeResult& b) {
  return a.status == b.status && a.position == b.position && a.marker == b.marker;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> stream(data, size);
  int width = 8, height = 8;
  if (const auto header = lxa::ReadKvcHeader(stream)) {
    width = std::clamp(header->width, 1, kLargestSide);
    height = std::clamp(header->height, 1, kLargestSide);
  }
  QImage surface(width, height, QImage::Format_RGB32);
  surface.fill(Qt::black);
  const lxa::KvcDecodeResult result = lxa::DecodeKvcStream(stream, surface);
  if (result.status != lxa::KvcDecodeStatus::Ok) {
    Require(result.position < size && result.marker == data[result.position],
            "a failure names the record it stopped at");
  }

  QImage none;
  Require(SameResult(lxa::DecodeKvcStream(stream, none), result),
          "the verdict does not depend on the surface");

  static lxa::KvcWorkArea area;
  const std::optional<std::size_t> length = lxa::EncodeKvcStream(lxa::KvcPictureOf(surface), area);
  Require(length.has_value(), "a small picture always encodes");
  QImage again(width, height, QImage::Format_RGB32);
  again.fill(Qt::white);
  Require(lxa::DecodeKvcStream({area.Stream(), *length}, again).status == lxa::KvcDecodeStatus::Ok,
          "an encoded picture decodes");
  Require(again == surface, "a decoded picture comes back exactly through the encoder");
  return 0;
}
