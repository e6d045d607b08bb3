// Timed driver for the picture conversion. Prints megapixels per second for encoding and decoding
// and the stream size for two 2560 x 1600 pictures, then times the whole conversion of the photo
// (three files) against `convert photo.bmp photo.png` on the same machine.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "picture/kvc_stream.h"
#include "picture/picture_conversion.h"

namespace {

// Each picture is 2560 x 1600, which is 4.096 megapixels; Codec divides that figure by the median
// times to get megapixels per second.
constexpr int kWidth = 2560;
constexpr int kHeight = 1600;

// Smooth shading at low frequencies plus a little sensor noise, like a photograph.
QImage PhotoLike() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  // The fixed seed gives the same picture and the same noise on every run, so stream sizes and
  // timings can be compared between runs.
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0.0, 1.5);
  for (int y = 0; y < kHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < kWidth; ++x) {
      const double u = x / double(kWidth);
      const double v = y / double(kHeight);
      // Before noise, red stays within 128 ± 120 (8 to 248), green within 120 ± 105 and blue
      // within 110 ± 70. Each call to c draws a fresh noise sample, rounds the sum and clamps it
      // to 0..255.
      const double r = 128 + 90 * std::sin(3.1 * u + 1.7 * v) + 30 * std::sin(11 * u * v);
      const double g = 120 + 80 * std::cos(2.3 * v - 1.1 * u) + 25 * std::sin(7 * u);
      const double b = 110 + 70 * std::sin(4.2 * v + 0.5) * std::cos(1.3 * u);
      auto c = [&](double value) {
        return std::clamp(int(std::lround(value + noise(random))), 0, 255);
      };
      line[x] = qRgb(c(r), c(g), c(b));
    }
  }
  return image;
}

// A flat synthetic picture: plain background, solid boxes and thin stripes, like a menu screen.
QImage Flat() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(qRgb(20, 30, 60));
  for (int i = 0; i < 12; ++i) {
    // There are four columns and three rows of boxes. The last box spans x 1900 to 2420 and y 1100
    // to 1500, so every box lies inside the picture.
    const int x0 = 100 + (i % 4) * 600;
    const int y0 = 100 + (i / 4) * 500;
    const QRgb colour = qRgb(40 + i * 17, 200 - i * 11, 90 + i * 9);
    for (int y = y0; y < y0 + 400; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      // The first two rows of every 40 are white, which draws thin stripes across each box.
      std::fill(line + x0, line + x0 + 520, (y % 40) < 2 ? qRgb(255, 255, 255) : colour);
    }
  }
  return image;
}

// This returns the element at index size/2 of the sorted times, so 15 rounds give the eighth
// fastest. It needs rounds of at least 1, because an empty vector would be indexed.
double MedianSeconds(int rounds, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    work();
    times.push_back(timer.nsecsElapsed() / 1e9);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// This conversion host throws away all terminal, progress and picture output, so only the
// conversion itself is timed; toolkit errors still go to stderr.
class NullHost : public lxa::ConversionHost {
 public:
  void AddTerminalLine(const QString&) override {}
  void RepaintTerminal() override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}
  void ShowPicture(const QImage&) override {}
  void ReportToolkitError(const QString& message) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(message));
  }
};

void Codec(const char* name, const QImage& picture) {
  // The encoded stream stays in the shared work area. Decoding later reads it there through a span
  // whose length comes from the last encode; that length is 0 if encoding returned no value.
  lxa::KvcWorkArea& area = lxa::SharedKvcWorkArea();
  const lxa::KvcPicture view = lxa::KvcPictureOf(picture);
  std::size_t length = 0;
  const double encode =
      MedianSeconds(15, [&] { length = lxa::EncodeKvcStream(view, area).value_or(0); });
  QImage surface(picture.size(), QImage::Format_RGB32);
  const std::span<const std::uint8_t> stream(area.Stream(), length);
  const double decode = MedianSeconds(15, [&] { lxa::DecodeKvcStream(stream, surface); });
  const double megapixels = kWidth * double(kHeight) / 1e6;
  std::printf(
      "%-6s encode %7.1f MP/s (%6.2f ms)  decode %7.1f MP/s (%6.2f ms)  stream %9zu bytes"
      " (%.2f bytes/pixel)\n",
      name, megapixels / encode, encode * 1e3, megapixels / decode, decode * 1e3, length,
      length / (megapixels * 1e6));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QImage photo = PhotoLike();
  const QImage flat = Flat();
  std::printf("kvc codec, %d x %d pictures, median of 15 runs\n", kWidth, kHeight);
  Codec("photo", photo);
  Codec("flat", flat);

  QTemporaryDir dir;
  const QString photoPath = dir.filePath(QStringLiteral("photo.bmp"));
  if (!photo.save(photoPath, "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(photoPath));
    return 1;
  }
  NullHost host;
  bool ok = true;
  // Once any round fails, ok stays false, because each round's result is combined with the earlier
  // ones.
  const double tool = MedianSeconds(5, [&] { ok = lxa::ConvertPicture(photoPath, host) && ok; });
  std::printf(
      "whole conversion of the photo (read BMP, encode, .c, .kvc, preview BMP): %.1f ms%s\n",
      tool * 1e3, ok ? "" : "  (FAILED)");

  const QString convert = QStringLiteral(LXA_CONVERT);
  // An empty LXA_CONVERT string skips the comparison, and the exit status then depends only on the
  // conversion.
  if (convert.isEmpty()) {
    std::printf("ImageMagick convert not found: no comparison\n");
    return ok ? 0 : 1;
  }
  bool convertOk = true;
  const double magick = MedianSeconds(5, [&] {
    QProcess process;
    process.start(convert, {photoPath, dir.filePath(QStringLiteral("photo.png"))});
    // A run counts as failed if it does not finish within 120 s or exits with a nonzero code.
    convertOk = process.waitForFinished(120000) && process.exitCode() == 0 && convertOk;
  });
  std::printf("convert photo.bmp photo.png: %.1f ms%s\n", magick * 1e3,
              convertOk ? "" : "  (FAILED)");
  std::printf("ratio convert / tool: %.2f (above 1: the tool is faster)\n", magick / tool);
  return ok && convertOk ? 0 : 1;
}
