/*
 * Checks the picture stream codec through the shared test helpers: colour reduction to 16-bit
 * codes and back, byte-exact encoder output for hand-traced pictures, size limits where measuring
 * must agree with encoding, a seeded random round trip through the decoder, and the decoder's
 * handling of bad, oversized or clipped input. Every stream starts with the 11-byte header those
 * helpers build, so the first record after it sits at offset 11.
 */
#include "picture/kvc_stream.h"

#include <gtest/gtest.h>

#include <random>

#include "picture/picture_test_util.h"

namespace lxa {
namespace {

using test::Bytes;
using test::Concat;
using test::Encode;
using test::Header;
using test::LineOfRuns;
using test::MakePicture;
using test::TestArea;

// Black reduces to code 0, which is the reference colour before any line, so a black first line
// becomes a one-byte repeat.
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
// ReduceColour(0x10, 0x20, 0x30) = 6 << 11 | 8 << 5 | 2 = 0x3102.
constexpr QRgb kC = 0xFF102030;

// Bits traced from these values: red's top 5 bits fill bits 0–4, green's top 6 bits fill bits 5–10
// and blue's top 5 bits fill bits 11–15. Expanding shifts each field back up, so 0xFFFF gives 248,
// 252, 248.
TEST(KvcColour, LayoutIsBlueHighRedLowWithLowBitsDropped) {
  EXPECT_EQ(ReduceColour(0x10, 0x20, 0x30), 0x3102);
  EXPECT_EQ(ReduceColour(0xFF, 0, 0), 0x001F);
  EXPECT_EQ(ReduceColour(0, 0xFF, 0), 0x07E0);
  EXPECT_EQ(ReduceColour(0, 0, 0xFF), 0xF800);
  EXPECT_EQ(ReduceColour(0x07, 0x03, 0x07), 0x0000);  // truncated, not rounded
  EXPECT_EQ(ExpandColour(0xFFFF), (Rgb8{248, 252, 248}));
  EXPECT_EQ(ExpandColour(0x3102), (Rgb8{0x10, 0x20, 0x30}));
  EXPECT_EQ(ExpandColour(0x001F), (Rgb8{248, 0, 0}));
}

struct StreamCase {
  const char* name;
  QImage picture;
  Bytes expected;
};

// Records in the expected bytes: 0x81 is a raw line of little-endian codes (kC is 02 31). 0x82
// holds short runs, each a code plus one byte of length − 1, so a run is at most 256 pixels. 0x83
// holds long runs with two bytes of length − 1 (300 gives 2B 01). 0x65 paints one line and 0x55
// two lines in the reference colour.
TEST(KvcEncode, StreamsByteForByte) {
  const QImage black4 = MakePicture(3, 4, [](int, int) { return kBlack; });
  const QImage black5 = MakePicture(3, 5, [](int, int) { return kBlack; });
  const QImage repeatsThenRaw =
      MakePicture(2, 4, [](int x, int y) { return y == 3 && x == 0 ? kWhite : kBlack; });
  // The reference colour is the previous line's last pixel, not its first.
  const QImage referenceIsLastPixel = MakePicture(2, 3, [](int x, int y) {
    return y == 0 ? (x == 0 ? kWhite : kC) : y == 1 ? kC : kWhite;
  });

  // Ties pick the earlier kind. For A A B, raw and short runs both take 7 bytes, and raw is
  // written. For 300 1 1, short runs split 300 into 256 + 44 and take 13 bytes, the same as three
  // long runs, and short runs are written.
  const std::vector<StreamCase> cases = {
      {"1x1 black", LineOfRuns({{kBlack, 1}}), Concat(Header(1, 1), {0x65})},
      {"1x1 white", LineOfRuns({{kWhite, 1}}), Concat(Header(1, 1), {0x81, 0xFF, 0xFF})},
      {"10-pixel run", LineOfRuns({{kC, 10}}), Concat(Header(10, 1), {0x82, 0x02, 0x31, 0x09})},
      {"256-pixel run", LineOfRuns({{kC, 256}}), Concat(Header(256, 1), {0x82, 0x02, 0x31, 0xFF})},
      {"257-pixel run", LineOfRuns({{kC, 257}}),
       Concat(Header(257, 1), {0x83, 0x02, 0x31, 0x00, 0x01})},
      {"300-pixel run", LineOfRuns({{kC, 300}}),
       Concat(Header(300, 1), {0x83, 0x02, 0x31, 0x2B, 0x01})},
      {"tie raw/short: A A B", LineOfRuns({{kC, 2}, {kWhite, 1}}),
       Concat(Header(3, 1), {0x81, 0x02, 0x31, 0x02, 0x31, 0xFF, 0xFF})},
      {"tie short/long: 300 1 1", LineOfRuns({{kC, 300}, {kWhite, 1}, {kC, 1}}),
       Concat(Header(302, 1),
              {0x82, 0x02, 0x31, 0xFF, 0x02, 0x31, 0x2B, 0xFF, 0xFF, 0x00, 0x02, 0x31, 0x00})},
      {"all black, 4 lines", black4, Concat(Header(3, 4), {0x55, 0x55})},
      {"all black, 5 lines", black5, Concat(Header(3, 5), {0x55, 0x55, 0x65})},
      {"three repeats then raw", repeatsThenRaw,
       Concat(Header(2, 4), {0x55, 0x65, 0x81, 0xFF, 0xFF, 0x00, 0x00})},
      {"reference is the last pixel", referenceIsLastPixel,
       Concat(Header(2, 3), {0x81, 0xFF, 0xFF, 0x02, 0x31, 0x65, 0x82, 0xFF, 0xFF, 0x01})},
  };
  for (const StreamCase& c : cases) {
    EXPECT_EQ(Encode(c.picture), c.expected) << c.name;
  }
}

// No pixel data exists, so height zero must give the header alone without reading any pixel.
TEST(KvcEncode, HeightZeroGivesOnlyTheHeader) {
  const KvcPicture empty{5, 0, nullptr, 0};
  const auto length = EncodeKvcStream(empty, TestArea());
  ASSERT_TRUE(length);
  EXPECT_EQ(Bytes(TestArea().Stream(), TestArea().Stream() + *length), Header(5, 0));
}

TEST(KvcEncode, ReportsEachLineBeforeReadingIt) {
  std::vector<int> lines;
  Encode(MakePicture(4, 3, [](int, int) { return kC; }), [&](int y) { lines.push_back(y); });
  EXPECT_EQ(lines, (std::vector<int>{0, 1, 2}));
}

// A picture whose every line is raw (neighbours always differ): 1 + 2 * width bytes a line.
QImage NoRuns(int width, int height) {
  // Colours alternate along each line and between lines, so neither runs nor repeats help. Raw
  // then beats short runs (1 + 3 × width) and long runs (1 + 4 × width).
  return MakePicture(width, height, [](int x, int y) { return (x + y) % 2 ? kWhite : kC; });
}

// Width 20,000 and height 65,535 pass and one more fails, even though 1 × 65,536 would need only
// 196,619 bytes. At width 111, each line past 44,843 adds 223 bytes and overflows the stream area.
// Measuring must give the same optional as encoding.
TEST(KvcEncode, RefusesWhatTheWorkAreasCannotHold) {
  KvcWorkArea& area = TestArea();
  struct SizeCase {
    int width;
    int height;
    bool fits;
  };
  // 11 + 44,843 * (1 + 2 * 111) is exactly the 10,000,000-byte stream area.
  const std::vector<SizeCase> cases = {{20000, 1, true},  {20001, 1, false},  {1, 65535, true},
                                       {1, 65536, false}, {111, 44843, true}, {111, 44844, false}};
  for (const SizeCase& c : cases) {
    const QImage picture = NoRuns(c.width, c.height);
    const KvcPicture view = KvcPictureOf(picture);
    const auto measured = MeasureKvcStream(view, area);
    const auto encoded = EncodeKvcStream(view, area);
    EXPECT_EQ(encoded.has_value(), c.fits) << c.width << " x " << c.height;
    EXPECT_EQ(measured, encoded) << c.width << " x " << c.height;
  }
  // Judged from the size alone; the size that just overflowed above is not reported as always
  // fitting.
  EXPECT_TRUE(KvcStreamAlwaysFits(2560, 1600));
  EXPECT_FALSE(KvcStreamAlwaysFits(111, 44844));
}

// Random pictures mixing runs (some longer than 256) and noise, over a small and a full palette.
QImage RandomPicture(std::mt19937& random) {
  const int width = std::uniform_int_distribution<int>(1, 700)(random);
  const int height = std::uniform_int_distribution<int>(1, 30)(random);
  QImage image(width, height, QImage::Format_RGB32);
  const QRgb palette[] = {kBlack, kWhite, kC, 0xFF123456};
  for (int y = 0; y < height; ++y) {
    // Kind 0 is one palette colour per line (up to 700 pixels, so long runs), kind 1 uses runs of
    // 1 to 3, kind 2 uses palette runs of up to 400, and kind 3 uses the same lengths in random
    // opaque colours.
    const int kind = std::uniform_int_distribution<int>(0, 3)(random);
    int x = 0;
    while (x < width) {
      const int run =
          kind == 0 ? width : std::uniform_int_distribution<int>(1, kind == 1 ? 3 : 400)(random);
      const QRgb colour = kind == 3 ? 0xFF000000 | random() : palette[random() % 4];
      for (int i = 0; i < run && x < width; ++i) image.setPixel(x++, y, colour);
    }
  }
  return image;
}

TEST(KvcRoundTrip, DecodingGivesTheReducedColoursBack) {
  // The fixed seed draws the same 60 pictures on every run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 60; ++round) {
    const QImage picture = RandomPicture(random);
    const Bytes stream = Encode(picture);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(MeasureKvcStream(KvcPictureOf(picture), TestArea()), stream.size());

    QImage surface(picture.size(), QImage::Format_RGB32);
    // Magenta's red is 255, whose low bits are set, so any pixel the decoder leaves unpainted
    // fails the low-bits check below.
    surface.fill(Qt::magenta);
    ASSERT_EQ(DecodeKvcStream(stream, surface).status, KvcDecodeStatus::Ok);
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb in = picture.pixel(x, y);
        const QRgb out = surface.pixel(x, y);
        // Compared as codes: an input red of 0x17 and a decoded red of 0x10 both reduce to 2.
        ASSERT_EQ(ReduceColour(qRed(out), qGreen(out), qBlue(out)),
                  ReduceColour(qRed(in), qGreen(in), qBlue(in)))
            << "round " << round << " pixel " << x << "," << y;
        // The decoder paints the expanded colour itself: low bits zero.
        ASSERT_EQ(qRed(out) & 7, 0);
      }
    }
  }
}

// Position is the offset of the failing record. The raw line has 3 of the 4 bytes that two pixels
// need; the short run stops one byte into its second pair; the long run has only one of its two
// length bytes.
TEST(KvcDecode, StopsAtBadRecordsWithoutReadingPastTheStream) {
  struct BadCase {
    const char* name;
    Bytes stream;
    KvcDecodeStatus status;
    std::size_t position;
  };
  const std::vector<BadCase> cases = {
      {"line before header", {0x81, 0x00, 0x00}, KvcDecodeStatus::LineBeforeHeader, 0},
      {"repeat before header", {0x65}, KvcDecodeStatus::LineBeforeHeader, 0},
      {"unknown marker", Concat(Header(2, 1), {0x42}), KvcDecodeStatus::UnknownMarker, 11},
      {"truncated header", {0x80, 'K', 'V', 'P'}, KvcDecodeStatus::Truncated, 0},
      {"truncated raw line", Concat(Header(2, 1), {0x81, 0x01, 0x02, 0x03}),
       KvcDecodeStatus::Truncated, 11},
      {"truncated short run", Concat(Header(4, 1), {0x82, 0x01, 0x02, 0x00, 0x01}),
       KvcDecodeStatus::Truncated, 11},
      {"truncated long run", Concat(Header(4, 1), {0x83, 0x01, 0x02, 0x00}),
       KvcDecodeStatus::Truncated, 11},
  };
  for (const BadCase& c : cases) {
    // Exact-size heap copy, so that a read past the end trips the address sanitizer.
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[c.stream.size()]);
    std::copy(c.stream.begin(), c.stream.end(), bytes.get());
    QImage surface(4, 2, QImage::Format_RGB32);
    const KvcDecodeResult result =
        DecodeKvcStream(std::span<const std::uint8_t>(bytes.get(), c.stream.size()), surface);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.position, c.position) << c.name;
  }
}

// The long run's code 0x07E0 expands to green, and FF FF means 65,536 pixels, far past the
// header's 300. Decoding still stays Ok, and row 0 is green up to the surface's last column. The
// raw line's 0x001F makes row 1 red.
TEST(KvcDecode, ClipsToTheSurface) {
  // Header says 300 x 4; the surface is 3 x 2. A long run of 65,536 pixels, a raw line, a double
  // repeat running below the surface, and a second header that changes the width.
  Bytes raw = {0x81};
  for (int x = 0; x < 300; ++x) {
    raw.push_back(0x1F);  // red
    raw.push_back(0x00);
  }
  const Bytes stream = Concat(Concat(Concat(Header(300, 4), {0x83, 0xE0, 0x07, 0xFF, 0xFF}), raw),
                              Concat({0x55}, Concat(Header(1, 1), {0x81, 0x00, 0xF8})));
  QImage surface(3, 2, QImage::Format_RGB32);
  surface.fill(Qt::black);
  EXPECT_EQ(DecodeKvcStream(stream, surface).status, KvcDecodeStatus::Ok);
  EXPECT_EQ(surface.pixel(2, 0), qRgb(0, 252, 0));
  EXPECT_EQ(surface.pixel(2, 1), qRgb(248, 0, 0));
  EXPECT_EQ(surface.pixel(0, 1), qRgb(248, 0, 0));

  QImage none;  // a null surface paints nothing
  EXPECT_EQ(DecodeKvcStream(stream, none).status, KvcDecodeStatus::Ok);
}

TEST(KvcDecode, RepeatsPaintInTheLastColourPainted) {
  // A short-run line ending in white, then a repeat: the whole second line is white.
  const Bytes stream = Concat(Header(3, 2), {0x82, 0x1F, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x65});
  QImage surface(3, 2, QImage::Format_RGB32);
  surface.fill(Qt::black);
  ASSERT_EQ(DecodeKvcStream(stream, surface).status, KvcDecodeStatus::Ok);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(surface.pixel(x, 1), qRgb(248, 252, 248));
  EXPECT_EQ(surface.pixel(1, 0), qRgb(248, 0, 0));
}

}  // namespace
}  // namespace lxa
