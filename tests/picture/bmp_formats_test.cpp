// Bitmaps of every pixel format, made by ImageMagick (and by hand where it cannot write the
// format), must convert to the stream of their 24-bit colours.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <random>

#include "picture/bmp_data.h"
#include "picture/kvc_files.h"
#include "picture/picture_conversion.h"
#include "picture/picture_test_util.h"

namespace lxa {
namespace {

using test::Bytes;

// A ConversionHost that discards all terminal, progress and picture output and only collects
// toolkit error messages in errors, so a test can count the errors a conversion reported and check
// their text.
class SilentHost : public ConversionHost {
 public:
  void AddTerminalLine(const QString&) override {}
  void RepaintTerminal() override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}
  void ShowPicture(const QImage&) override {}
  void ReportToolkitError(const QString& message) override { errors << message; }
  QStringList errors;
};

// Chooses the colour set Reference draws from; each fixture in the format table is paired with a
// set its pixel depth stores without loss.
enum class Palette { BlackWhite, Eight, EightDim, Twenty };

// 24 x 8 pictures with runs and noise whose colours every format under test holds exactly:
// black and white; the eight colours with components 0 and 255 (or 0 and 66); twenty arbitrary
// colours. A 555 bitmap has only 5 bits of green, and the toolkit widens a 5-bit field by
// shifting (31 reads as 248), so its full green arrives as 62 of 63 in the stream. Its fixture
// keeps to 66 (5-bit 8), which ImageMagick's scaling and the toolkit's reading carry through
// unchanged.
QImage Reference(Palette palette) {
  // Seed 7 makes the noise half the same on every run, so a failing format is reproduced with the
  // same picture.
  std::mt19937 random(7);
  std::vector<QRgb> colours;
  if (palette == Palette::BlackWhite) {
    colours = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  } else if (palette == Palette::Eight) {
    for (int i = 0; i < 8; ++i)
      colours.push_back(qRgb(i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0));
  } else if (palette == Palette::EightDim) {
    for (int i = 0; i < 8; ++i)
      colours.push_back(qRgb(i & 1 ? 66 : 0, i & 2 ? 66 : 0, i & 4 ? 66 : 0));
  } else {
    // Twenty distinct colours: red steps by 12 from 0 to 228, green falls by 10 from 255 to 65,
    // blue is i * 37 mod 256; for example i = 7 gives (84, 185, 3).
    for (int i = 0; i < 20; ++i) colours.push_back(qRgb(i * 12, 255 - i * 10, i * 37 % 256));
  }
  // The colour count (2, 8 or 20) is the modulus for both the runs and the noise.
  const int n = static_cast<int>(colours.size());
  return test::MakePicture(24, 8, [&](int x, int y) {
    if (y == 3) return colours[1];
    if (x < 12) return colours[(x / 3 + y) % n];
    return colours[random() % n];
  });
}

// An empty array stands for a file that cannot be opened, so the caller's size assertion fails
// instead of reading past its end.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Little-endian 16-bit read; each byte is cast to quint8 first so a byte of 0x80 or more is not
// sign-extended into the high bits. The caller must make sure offset + 1 lies inside b.
quint16 U16(const QByteArray& b, int offset) {
  return static_cast<quint8>(b.at(offset)) | static_cast<quint8>(b.at(offset + 1)) << 8;
}
// The low half comes first; for example bytes 03 02 01 00 give 0x00010203.
quint32 U32(const QByteArray& b, int offset) {
  return U16(b, offset) | quint32{U16(b, offset + 2)} << 16;
}

// Turns an uncompressed bottom-up BMP into a top-down one: negative height, lines reversed.
QByteArray TopDown(const QByteArray& bmp) {
  QByteArray out = bmp;
  // Standard BMP header offsets: 10 is the pixel data offset, 18 the width, 22 the height and 28
  // the bits per pixel.
  const int width = static_cast<int>(U32(bmp, 18));
  const int height = static_cast<int>(U32(bmp, 22));
  const int bits = U16(bmp, 28);
  const int offset = static_cast<int>(U32(bmp, 10));
  // Each line is padded to a multiple of 4 bytes; for example width 24 at 4 bits gives (96 + 31) /
  // 32 * 4 = 12 bytes, and at 24 bits it gives 72.
  const int stride = (width * bits + 31) / 32 * 4;
  qToLittleEndian<qint32>(-height, out.data() + 22);
  // Lines are copied from the unchanged bmp, so no source line is overwritten before it is read.
  // The stride arithmetic holds only for uncompressed or bit-field data, which are the only kinds
  // the table marks top-down.
  for (int y = 0; y < height; ++y) {
    out.replace(offset + y * stride, stride, bmp.mid(offset + (height - 1 - y) * stride, stride));
  }
  return out;
}

// A 4-bit RLE bitmap (which ImageMagick does not write), 7 x 2 pixels: the top line
// 1 1 1 1 2 3 4 (a run, then absolute mode), the bottom line seven times 5.
QByteArray Rle4Bitmap(QImage* expected) {
  // Only six entries are given; the other ten are zero-initialised to black, so all 16 entries
  // written below are defined.
  const QRgb palette[16] = {qRgb(0, 0, 0),   qRgb(255, 0, 0),   qRgb(0, 255, 0),
                            qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(0, 255, 255)};
  // The length is passed explicitly because the data contains NUL bytes, where the char*
  // constructor alone would stop.
  const QByteArray data(
      "\x07\x55\x00\x00"          // bottom line: 7 x index 5, end of line
      "\x04\x11\x00\x03\x23\x40"  // top line: 4 x index 1, absolute 2 3 4
      "\x00\x00\x00\x01",
      14);  // end of line, end of bitmap
  QByteArray bmp("BM");
  // A 14-byte file header, a 40-byte info header and 16 palette entries of 4 bytes each: the RLE
  // data starts at byte 118.
  const int offset = 14 + 40 + 16 * 4;
  // These helpers append little-endian values in call order, so the calls below must follow the
  // field order of the BMP headers.
  auto u32 = [&](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    bmp.append(b, 4);
  };
  auto u16 = [&](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    bmp.append(b, 2);
  };
  // File header: total size, a reserved zero and the pixel data offset.
  u32(offset + data.size());
  u32(0);
  u32(offset);
  // Info header: its size, width 7, a positive height of 2 (bottom-up), one plane, 4 bits,
  // compression, data size, 2835 pixels per metre both ways, 16 colours used and 0 important.
  u32(40);
  u32(7);
  u32(2);
  u16(1);
  u16(4);
  u32(2 /* BI_RLE4 */);
  u32(data.size());
  u32(2835);
  u32(2835);
  u32(16);
  u32(0);
  // Palette entries are stored as blue, green, red and a zero byte.
  for (QRgb c : palette) {
    bmp.append(char(qBlue(c)));
    bmp.append(char(qGreen(c)));
    bmp.append(char(qRed(c)));
    bmp.append('\0');
  }
  bmp.append(data);
  const int top[7] = {1, 1, 1, 1, 2, 3, 4};
  *expected = test::MakePicture(7, 2, [&](int x, int y) { return palette[y == 0 ? top[x] : 5]; });
  return bmp;
}

// Runs the whole conversion, passes the host's errors back through errors, and reads the binary
// that OutputPathsFor names for the input. An empty result means the conversion was refused or its
// output could not be read, and the cut-file checks depend on this.
Bytes ConvertedStream(const QString& bmpPath, QStringList* errors) {
  SilentHost host;
  const bool ok = ConvertPicture(bmpPath, host);
  *errors = host.errors;
  if (!ok) return {};
  QString error;
  const auto kvc = ReadKvcBinary(OutputPathsFor(bmpPath).binary, &error);
  return kvc ? Bytes(kvc->begin(), kvc->end()) : Bytes{};
}

TEST(BmpFormats, EveryPixelFormatEncodesItsColours) {
  const QString convert = QStringLiteral(LXA_CONVERT);
  // The test is skipped when the build supplied an empty path for convert.
  if (convert.isEmpty()) GTEST_SKIP() << "ImageMagick convert is not installed";

  struct Format {
    const char* name;
    Palette palette;
    QStringList options;  // between the input and the output of convert
    QString output;       // with ImageMagick's format prefix
    int bits;
    int compression;  // 0 none, 1 RLE8, 3 bit fields
    // Set for fixtures that TopDown rewrites after the header check.
    bool topDown;
  };
  const std::vector<Format> formats = {
      {"1-bit", Palette::BlackWhite, {"-type", "Bilevel"}, "BMP3:f.bmp", 1, 0, false},
      {"4-bit",
       Palette::Eight,
       {"-type", "Palette", "-compress", "None"},
       "BMP3:f.bmp",
       4,
       0,
       false},
      {"4-bit top-down",
       Palette::Eight,
       {"-type", "Palette", "-compress", "None"},
       "BMP3:f.bmp",
       4,
       0,
       true},
      {"8-bit",
       Palette::Twenty,
       {"-type", "Palette", "-compress", "None"},
       "BMP3:f.bmp",
       8,
       0,
       false},
      {"8-bit top-down",
       Palette::Twenty,
       {"-type", "Palette", "-compress", "None"},
       "BMP3:f.bmp",
       8,
       0,
       true},
      {"RLE8",
       Palette::Twenty,
       {"-type", "Palette", "-compress", "RLE"},
       "BMP3:f.bmp",
       8,
       1,
       false},
      {"16-bit 565",
       Palette::Eight,
       {"-type", "TrueColor", "-define", "bmp:subtype=RGB565"},
       "BMP:f.bmp",
       16,
       3,
       false},
      {"16-bit 555",
       Palette::EightDim,
       {"-type", "TrueColor", "-define", "bmp:subtype=RGB555"},
       "BMP:f.bmp",
       16,
       3,
       false},
      {"16-bit 565 top-down",
       Palette::Eight,
       {"-type", "TrueColor", "-define", "bmp:subtype=RGB565"},
       "BMP:f.bmp",
       16,
       3,
       true},
      {"24-bit",
       Palette::Twenty,
       {"-type", "TrueColor", "-compress", "None"},
       "BMP3:f.bmp",
       24,
       0,
       false},
      {"24-bit top-down",
       Palette::Twenty,
       {"-type", "TrueColor", "-compress", "None"},
       "BMP3:f.bmp",
       24,
       0,
       true},
      {"32-bit",
       Palette::Twenty,
       {"-alpha", "on", "-define", "bmp:format=bmp4"},
       "BMP:f.bmp",
       32,
       3,
       false},
      {"32-bit top-down",
       Palette::Twenty,
       {"-alpha", "on", "-define", "bmp:format=bmp4"},
       "BMP:f.bmp",
       32,
       3,
       true},
  };
  // Each format gets its own temporary directory, which is removed when the iteration ends.
  for (const Format& f : formats) {
    QTemporaryDir dir;
    const QImage reference = Reference(f.palette);
    const QString ppm = dir.filePath(QStringLiteral("reference.ppm"));
    // The same reference image is given to convert and, further down, encoded as the expected
    // stream.
    ASSERT_TRUE(reference.save(ppm, "PPM"));
    QProcess process;
    // The output names a bare f.bmp, so convert has to run inside dir.
    process.setWorkingDirectory(dir.path());
    process.start(convert, QStringList{ppm} + f.options + QStringList{f.output});
    ASSERT_TRUE(process.waitForFinished(30000)) << f.name;
    ASSERT_EQ(process.exitCode(), 0) << f.name << process.readAllStandardError().toStdString();

    const QString bmpPath = dir.filePath(QStringLiteral("f.bmp"));
    QByteArray bmp = ReadAll(bmpPath);
    // 54 bytes, the two headers, are needed before the fields at offsets 10 to 33 can be read.
    ASSERT_GE(bmp.size(), 54) << f.name;
    // The fixture is what it claims to be.
    ASSERT_EQ(U16(bmp, 28), f.bits) << f.name;
    ASSERT_EQ(U32(bmp, 30), static_cast<quint32>(f.compression)) << f.name;
    if (f.topDown) {
      // The file is rewritten in place, so the conversion and the cut below both see the top-down
      // form.
      ASSERT_TRUE(WriteAll(bmpPath, TopDown(bmp))) << f.name;
    }

    QStringList errors;
    EXPECT_EQ(ConvertedStream(bmpPath, &errors), test::Encode(reference))
        << f.name << " " << errors.join(' ').toStdString();

    // Cut after two thirds of its pixel data, the file is refused whole, with its name.
    QTemporaryDir cutDir;
    const QString cut = cutDir.filePath(QStringLiteral("cut.bmp"));
    // The file is read again so that top-down variants are cut from their rewritten form.
    bmp = ReadAll(bmpPath);
    const int offset = static_cast<int>(U32(bmp, 10));
    // Keeps the headers and palette plus two thirds of the pixel data, using integer division; for
    // example offset 118 with 300 data bytes keeps 318 bytes.
    ASSERT_TRUE(WriteAll(cut, bmp.left(offset + (bmp.size() - offset) * 2 / 3)));
    EXPECT_TRUE(ConvertedStream(cut, &errors).empty()) << f.name;
    EXPECT_EQ(errors.size(), 1) << f.name;
    // The single error must contain the word for incomplete and the cut file's path.
    EXPECT_TRUE(errors.value(0).contains(QStringLiteral("unvollständig")) &&
                errors.value(0).contains(cut))
        << f.name << " " << errors.join(' ').toStdString();
    // The cut file must be the only file in its directory, so a refused conversion leaves no
    // output beside it.
    EXPECT_EQ(QDir(cutDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cut.bmp")})
        << f.name;
  }
}

TEST(BmpFormats, DataThatEndEarlyAreFound) {
  QImage expected;
  const QByteArray rle4 = Rle4Bitmap(&expected);  // 14 bytes of RLE data at its end
  QByteArray bmp24;
  {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.bmp"));
    // At 300 x 200, each line is 900 bytes with no padding, and there are 200 lines.
    ASSERT_TRUE(Reference(Palette::Twenty).scaled(300, 200).save(path, "BMP"));
    bmp24 = ReadAll(path);
    ASSERT_EQ(U16(bmp24, 28), 24);
  }
  // The pixel data offset; cuts below are measured from it, and 900 * 100 bytes is exactly half of
  // the lines.
  const int pixels24 = static_cast<int>(U32(bmp24, 10));
  // rle4 ends with its 14 bytes of RLE data, so chopped(n) removes its last n code bytes: 2 drops
  // only the end-of-bitmap code, 4 also drops the last end-of-line, 5 cuts into the absolute run,
  // and 14 drops all of the data.
  const struct {
    const char* what;
    QByteArray file;
    BmpData data;
  } cases[] = {
      {"24-bit whole", bmp24, BmpData::Complete},
      {"24-bit cut after half its pixel data", bmp24.left(pixels24 + 900 * 100),
       BmpData::Truncated},
      {"24-bit one byte short", bmp24.chopped(1), BmpData::Truncated},
      {"24-bit top-down, one byte short", TopDown(bmp24).chopped(1), BmpData::Truncated},
      {"24-bit header only", bmp24.left(pixels24), BmpData::Truncated},
      {"header cut", bmp24.left(30), BmpData::Truncated},
      {"RLE4 whole", rle4, BmpData::Complete},
      {"RLE4 without its end-of-bitmap code, every line ended", rle4.chopped(2), BmpData::Complete},
      {"RLE4 without the end of its last line", rle4.chopped(4), BmpData::Truncated},
      {"RLE4 cut inside a run given pixel by pixel", rle4.chopped(5), BmpData::Truncated},
      {"RLE4 without any data", rle4.chopped(14), BmpData::Truncated},
      {"not a bitmap", QByteArray("hello, world, this is text"), BmpData::NotChecked},
  };
  for (const auto& c : cases) {
    // The span only views the bytes of c.file, which lives for the whole iteration.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(c.file.constData()),
        static_cast<std::size_t>(c.file.size()));
    EXPECT_EQ(CheckBmpData(bytes), c.data) << c.what;
  }
}

// The hand-built RLE4 file, which convert does not write, must convert to the same stream as its
// expected picture.
TEST(BmpFormats, Rle4EncodesItsColours) {
  QTemporaryDir dir;
  QImage expected;
  const QString path = dir.filePath(QStringLiteral("rle4.bmp"));
  ASSERT_TRUE(WriteAll(path, Rle4Bitmap(&expected)));
  QStringList errors;
  EXPECT_EQ(ConvertedStream(path, &errors), test::Encode(expected))
      << errors.join(' ').toStdString();
}

}  // namespace
}  // namespace lxa
