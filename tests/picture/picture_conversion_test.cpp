/*
 * Tests the picture conversion end to end: path splitting and output naming, the conversion driven
 * through a recording host, and the lxa-kvc program started as a separate process. RecordingHost
 * keeps terminal lines, an ordered event log, progress positions, shown pictures and toolkit
 * errors, so tests can check both what was said and in which order. Written files are read back
 * and compared with the encoder's stream, the C source built from it and the expanded colours. BMP
 * headers are inspected directly for bits per pixel.
 */
#include "picture/picture_conversion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include "picture/kvc_files.h"
#include "picture/kvc_stream.h"
#include "picture/picture_test_util.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::Bytes;

// The window as the conversion sees it: every call recorded in order.
class RecordingHost : public ConversionHost {
 public:
  // Each terminal line is kept twice: its text goes in lines and a bare "line" entry goes in
  // events, so its order against repaints and shows can be checked.
  void AddTerminalLine(const QString& text) override {
    lines.push_back(text);
    events.push_back(QStringLiteral("line"));
  }
  void RepaintTerminal() override { events.push_back(QStringLiteral("repaint")); }
  void SetProgressRange(int minimum, int maximum) override {
    events.push_back(QStringLiteral("range %1 %2").arg(minimum).arg(maximum));
  }
  // Progress positions are not logged in events, so the event order is checked apart from them.
  void SetProgress(int position) override { progress.push_back(position); }
  void ShowPicture(const QImage& picture) override {
    shown.push_back(picture);
    events.push_back(QStringLiteral("show"));
  }
  // Toolkit errors stay apart from terminal lines, so a test can tell a failed read from a
  // conversion's own reports.
  void ReportToolkitError(const QString& message) override { errors.push_back(message); }

  QStringList lines;
  QStringList events;
  std::vector<int> progress;
  std::vector<QImage> shown;
  QStringList errors;
};

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bits per pixel sit in the little-endian 16-bit field at offset 28 of a BMP file. The function
// returns -1 when the file is missing or shorter than 30 bytes.
int BmpBitsPerPixel(const QString& path) {
  const QByteArray bytes = ReadAll(path);
  if (bytes.size() < 30) return -1;
  return static_cast<std::uint8_t>(bytes[28]) | static_cast<std::uint8_t>(bytes[29]) << 8;
}

// A small picture with runs, noise and a repeated line.
QImage Logo(int width = 40, int height = 5) {
  // Row 2 is all black, the left 20 columns share one colour, and the rest vary with x and y.
  return test::MakePicture(width, height, [](int x, int y) -> QRgb {
    if (y == 2) return 0xFF000000;
    if (x < 20) return 0xFF0080FF;
    return qRgb(x * 37 & 0xFF, y * 90 & 0xFF, (x * y) & 0xFF);
  });
}

// A one-line 32-bit BMP with an alpha mask (BITMAPV4HEADER), as image editors write it.
QByteArray Bmp32WithAlpha(const QRgb* pixels, int width) {
  // Writes a 14-byte file header (total size, reserved, pixel offset 122), then a 108-byte info
  // header. The info header gives one line of 32 bits a pixel with bit-field compression, 2835
  // pixels a metre, and red, green, blue and alpha masks, followed by the colour space word. Each
  // QRgb is stored little-endian, so its bytes are blue, green, red, alpha, matching the masks.
  QByteArray bmp("BM");
  auto u32 = [&](quint32 v) {
    for (int i = 0; i < 4; ++i) bmp.append(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](quint16 v) {
    for (int i = 0; i < 2; ++i) bmp.append(static_cast<char>(v >> (8 * i)));
  };
  const quint32 offset = 14 + 108;
  u32(offset + 4 * width);
  u32(0);
  u32(offset);
  u32(108);
  u32(width);
  u32(1);
  u16(1);
  u16(32);
  u32(3 /* bit fields */);
  u32(4 * width);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  u32(0x00FF0000);
  u32(0x0000FF00);
  u32(0x000000FF);
  u32(0xFF000000);
  u32(0x73524742 /* sRGB */);
  bmp.append(QByteArray(48, '\0'));  // end points and gamma
  for (int x = 0; x < width; ++x) u32(pixels[x]);
  return bmp;
}

// The stream a conversion must write, as the encoder helper builds it.
Bytes ExpectedStream(const QImage& picture) { return test::Encode(picture); }

// The base name ends only at the last dot of the file name; a dot in a directory does not count. A
// path without a directory gives an empty one, and a root file keeps "/". Output names add kvc_
// even to a name that starts with it, and a second argument replaces the source's directory.
TEST(SplitPicturePath, DirectoryAndCompleteBaseName) {
  struct SplitCase {
    QString path;
    QString directory;
    QString baseName;
  };
  const std::vector<SplitCase> cases = {
      {"/pics/logo.bmp", "/pics", "logo"},
      {"/pics/a.b.bmp", "/pics", "a.b"},
      {"/my.pictures/logo", "/my.pictures", "logo"},
      {"/pics/kvc_logo.bmp", "/pics", "kvc_logo"},
      {"logo.BMP", "", "logo"},
      {"rel/dir/x.bmp", "rel/dir", "x"},
      {"/logo.bmp", "/", "logo"},
  };
  for (const SplitCase& c : cases) {
    const PicturePathParts parts = SplitPicturePath(c.path);
    EXPECT_EQ(parts.directory, c.directory) << c.path.toStdString();
    EXPECT_EQ(parts.baseName, c.baseName) << c.path.toStdString();
  }
  const PictureOutputPaths again = OutputPathsFor(QStringLiteral("/pics/kvc_logo.bmp"));
  EXPECT_EQ(again.cSource, QStringLiteral("/pics/kvc_kvc_logo.c"));
  EXPECT_EQ(again.binary, QStringLiteral("/pics/kvc_kvc_logo.kvc"));
  EXPECT_EQ(again.preview, QStringLiteral("/pics/kvc_kvc_logo.bmp"));
  EXPECT_EQ(OutputPathsFor(QStringLiteral("/logo.bmp")).binary, QStringLiteral("/kvc_logo.kvc"));
  EXPECT_EQ(OutputPathsFor(QStringLiteral("logo.bmp")).cSource, QStringLiteral("kvc_logo.c"));
  EXPECT_EQ(OutputPathsFor(QStringLiteral("/pics/logo.bmp"), QStringLiteral("/out")).preview,
            QStringLiteral("/out/kvc_logo.bmp"));
}

// Event order traced: the source is shown, the progress range is set, the compressing line is
// added, then each writing line is followed by a repaint, and the preview is shown last. The range
// ends at height − 1, which is 4 for five lines. Progress starts at 0 and then steps from 0 to 4.
TEST(ConvertPicture, WritesTheThreeFilesAndReportsEachStep) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("logo.bmp"));
  const QImage logo = Logo();
  ASSERT_TRUE(logo.save(source, "BMP"));

  RecordingHost host;
  ASSERT_TRUE(ConvertPicture(source, host));

  const QString d = dir.path() + QLatin1Char('/');
  EXPECT_EQ(host.lines,
            (QStringList{QStringLiteral("Komprimiere logo"),
                         QStringLiteral("Erzeuge: ") + d + QStringLiteral("kvc_logo.c"),
                         QStringLiteral("Erzeuge: ") + d + QStringLiteral("kvc_logo.kvc"),
                         QStringLiteral("Erzeuge: ") + d + QStringLiteral("kvc_logo.bmp")}));
  EXPECT_EQ(host.events, (QStringList{"show", "range 0 4", "line", "line", "repaint", "line",
                                      "repaint", "line", "repaint", "show"}));
  EXPECT_EQ(host.progress, (std::vector<int>{0, 0, 1, 2, 3, 4}));
  EXPECT_TRUE(host.errors.isEmpty());

  // Both files come from one stream: the binary holds its bytes and the C source holds the text
  // built from it.
  const Bytes stream = ExpectedStream(logo);
  QString error;
  const auto written = ReadKvcBinary(d + QStringLiteral("kvc_logo.kvc"), &error);
  ASSERT_TRUE(written) << error.toStdString();
  EXPECT_EQ(Bytes(written->begin(), written->end()), stream);
  EXPECT_EQ(ReadAll(d + QStringLiteral("kvc_logo.c")), KvcCSourceText(stream));

  // The preview holds exactly the stream's colours, as a 24-bit BMP, and is what is shown last.
  const QString previewPath = d + QStringLiteral("kvc_logo.bmp");
  EXPECT_EQ(BmpBitsPerPixel(previewPath), 24);
  const QImage preview = QImage(previewPath).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(preview.size(), logo.size());
  for (int y = 0; y < logo.height(); ++y) {
    for (int x = 0; x < logo.width(); ++x) {
      const QRgb in = logo.pixel(x, y);
      // Each preview pixel must equal the source colour reduced to a code and expanded again, with
      // its low bits zero.
      const Rgb8 expected = ExpandColour(ReduceColour(qRed(in), qGreen(in), qBlue(in)));
      ASSERT_EQ(preview.pixel(x, y), qRgb(expected.red, expected.green, expected.blue));
    }
  }
  ASSERT_EQ(host.shown.size(), 2u);
  EXPECT_EQ(host.shown[0].convertToFormat(QImage::Format_RGB32), logo);
  EXPECT_EQ(host.shown[1].convertToFormat(QImage::Format_RGB32), preview);
}

TEST(ConvertPicture, PreviewIs24BitWhateverTheSource) {
  QTemporaryDir dir;
  // A paletted source (Qt writes it with 4 or 8 bits a pixel) one line high.
  QImage indexed = Logo(16, 1).convertToFormat(QImage::Format_Indexed8);
  const QString source = dir.filePath(QStringLiteral("pal.bmp"));
  ASSERT_TRUE(indexed.save(source, "BMP"));
  ASSERT_LE(BmpBitsPerPixel(source), 8);

  RecordingHost host;
  ASSERT_TRUE(ConvertPicture(source, host));
  // A one-line picture sets the range to 0 0, since height − 1 is 0.
  EXPECT_TRUE(host.events.contains(QStringLiteral("range 0 0")));
  EXPECT_EQ(BmpBitsPerPixel(dir.filePath(QStringLiteral("kvc_pal.bmp"))), 24);

  // A 32-bit source with an alpha channel: each pixel counts with its colour, alpha ignored (not
  // blended onto black).
  const QRgb pixels[3] = {qRgba(255, 0, 0, 0), qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 255)};
  const QString alphaSource = dir.filePath(QStringLiteral("alpha.bmp"));
  {
    QFile file(alphaSource);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bmp32WithAlpha(pixels, 3));
  }
  RecordingHost alphaHost;
  ASSERT_TRUE(ConvertPicture(alphaSource, alphaHost)) << alphaHost.errors.join(' ').toStdString();
  const auto stream = ReadKvcBinary(dir.filePath(QStringLiteral("kvc_alpha.kvc")), nullptr);
  ASSERT_TRUE(stream);
  // The stream matches one line of the three opaque colours, so alpha 0 still counts as full red
  // and alpha 128 as full green.
  EXPECT_EQ(Bytes(stream->begin(), stream->end()),
            test::Encode(test::LineOfRuns(
                {{qRgb(255, 0, 0), 1}, {qRgb(0, 255, 0), 1}, {qRgb(0, 0, 255), 1}})));
  EXPECT_EQ(BmpBitsPerPixel(dir.filePath(QStringLiteral("kvc_alpha.bmp"))), 24);
}

TEST(ConvertPicture, RefusesPicturesBeyondCapacityBeforeShowingOrWriting) {
  struct TooLarge {
    const char* name;
    QImage picture;
  };
  // The last one is within width and height but its stream needs about 12 MB.
  auto white = [](int width, int height) {
    return test::MakePicture(width, height, [](int, int) { return 0xFFFFFFFFu; });
  };
  // Traced: the alternating 20,000 × 300 picture is raw on every line, at 1 + 2 × 20,000 = 40,001
  // bytes a line, which is 12,000,300 bytes before the header.
  const std::vector<TooLarge> cases = {
      {"width 20001", white(20001, 1)},
      {"height 65536", white(1, 65536)},
      {"stream over 10 MB",
       test::MakePicture(20000, 300,
                         [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; })},
  };
  for (const TooLarge& c : cases) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("big.bmp"));
    ASSERT_TRUE(c.picture.save(source, "BMP")) << c.name;

    RecordingHost host;
    EXPECT_FALSE(ConvertPicture(source, host)) << c.name;
    // A refusal gives a single German terminal line and shows nothing.
    EXPECT_EQ(host.lines,
              QStringList{QStringLiteral("Fehler: Bild zu groß – keine Dateien erzeugt")})
        << c.name;
    EXPECT_TRUE(host.shown.empty()) << c.name;
    // Only the source remains, so no output file is created before the refusal.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.bmp")})
        << c.name;
  }
}

// Corruptions: offset 28 is bits per pixel, set here to 7. Offsets 18 and 22 are width and height,
// both set to 0x0FFFFFFF, which is reported as an incomplete file. Empty content means no file is
// written, so the source is missing.
TEST(ConvertPicture, CorruptBitmapGivesTheToolkitErrorAndNothingElse) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.bmp"));
  ASSERT_TRUE(Logo().save(good, "BMP"));
  const QByteArray bytes = ReadAll(good);

  auto patched = [&](int offset, const QByteArray& with) {
    QByteArray b = bytes;
    b.replace(offset, with.size(), with);
    return b;
  };
  struct Corrupt {
    const char* name;
    QByteArray content;
    const char* says;  // in German; the message ends with the file's path
  };
  const std::vector<Corrupt> cases = {
      {"header cut", bytes.left(30), "Die Bilddatei ist unvollständig "},
      {"7 bits per pixel", patched(28, QByteArray("\x07\x00", 2)),
       "Die Bilddaten sind fehlerhaft: "},
      {"huge size", patched(18, QByteArray("\xFF\xFF\xFF\x0F\xFF\xFF\xFF\x0F", 8)),
       "Die Bilddatei ist unvollständig "},
      {"not a bitmap", QByteArray("BMthis is not a bitmap at all"),
       "Die Bilddaten sind fehlerhaft: "},
      {"missing file", QByteArray(), "Die Bilddatei wurde nicht gefunden: "},
  };
  for (const Corrupt& c : cases) {
    QTemporaryDir work;
    const QString source = work.filePath(QStringLiteral("bad.bmp"));
    if (!c.content.isEmpty()) {
      QFile file(source);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }
    RecordingHost host;
    EXPECT_FALSE(ConvertPicture(source, host)) << c.name;
    // Exactly one toolkit error and no terminal line: the conversion stops at the read, before
    // showing or writing anything.
    ASSERT_EQ(host.errors.size(), 1) << c.name;
    EXPECT_TRUE(host.errors[0].startsWith(QString::fromUtf8(c.says)) &&
                host.errors[0].endsWith(source))
        << c.name << ": " << host.errors[0].toStdString();
    EXPECT_TRUE(host.lines.isEmpty()) << c.name;
    EXPECT_TRUE(host.shown.empty()) << c.name;
    EXPECT_TRUE(QFile::exists(source) == !c.content.isEmpty());
    // At most the corrupt source itself remains.
    EXPECT_LE(QDir(work.path()).entryList(QDir::Files).size(), 1) << c.name;
  }
}

TEST(ConvertPicture, UnwritableOutputsAreReportedAndNotCountedAsWritten) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(Logo().save(source, "BMP"));

  // Only the preview cannot be written: a directory holds its name.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kvc_logo.bmp")));
  RecordingHost host;
  EXPECT_FALSE(ConvertPicture(source, host));
  const QString preview = dir.filePath(QStringLiteral("kvc_logo.bmp"));
  EXPECT_EQ(host.lines.last(),
            QStringLiteral("Fehler: Datei konnte nicht geschrieben werden: ") + preview);
  EXPECT_EQ(host.lines.size(), 5);
  // The .c and .kvc files written before the preview failed stay on disk.
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("kvc_logo.c"))));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("kvc_logo.kvc"))));
  EXPECT_EQ(host.shown.size(), 1u);  // the control keeps the source picture

  // An output directory that does not exist: every file fails, each with its line.
  RecordingHost missing;
  const QString out = dir.filePath(QStringLiteral("nowhere"));
  EXPECT_FALSE(ConvertPicture(source, missing, out));
  const QString prefix = QStringLiteral("Fehler: Datei konnte nicht geschrieben werden: ");
  QStringList failures;
  for (const QString& line : missing.lines) {
    if (line.startsWith(prefix)) failures << line.mid(prefix.size());
  }
  EXPECT_EQ(failures,
            (QStringList{out + "/kvc_logo.c", out + "/kvc_logo.kvc", out + "/kvc_logo.bmp"}));
  // The conversion does not create the missing output directory.
  EXPECT_FALSE(QDir(out).exists());
}

// --- lxa-kvc ----------------------------------------------------------------------------------

struct RunResult {
  // Stays -1 when the process times out or does not end normally.
  int exitCode = -1;
  QString errorOutput;
};

// Starts the built lxa-kvc from the test binary directory without setting a locale and waits up to
// 60 seconds. Standard error is decoded with the local 8-bit codec; standard output is not read.
RunResult RunKvc(const QStringList& arguments) {
  QProcess process;
  process.start(test::BinDir() + QStringLiteral("/lxa-kvc"), arguments);
  if (!process.waitForFinished(60000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(LxaKvc, ConvertsAndDecodesLikeTheCommand) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("logo.bmp"));
  const QImage logo = Logo();
  ASSERT_TRUE(logo.save(source, "BMP"));
  const QString out = dir.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));

  const RunResult convert = RunKvc({source, QStringLiteral("--out-dir"), out});
  EXPECT_EQ(convert.exitCode, 0);
  EXPECT_EQ(convert.errorOutput,
            QStringLiteral("Komprimiere logo\nErzeuge: %1/kvc_logo.c\n"
                           "Erzeuge: %1/kvc_logo.kvc\nErzeuge: %1/kvc_logo.bmp\n")
                .arg(out));
  const Bytes stream = ExpectedStream(logo);
  QString error;
  const auto kvc = ReadKvcBinary(out + QStringLiteral("/kvc_logo.kvc"), &error);
  ASSERT_TRUE(kvc);
  EXPECT_EQ(Bytes(kvc->begin(), kvc->end()), stream);

  const QString decoded = dir.filePath(QStringLiteral("decoded.bmp"));
  const RunResult decode =
      RunKvc({QStringLiteral("--decode"), out + QStringLiteral("/kvc_logo.kvc"), decoded});
  EXPECT_EQ(decode.exitCode, 0) << decode.errorOutput.toStdString();
  EXPECT_EQ(BmpBitsPerPixel(decoded), 24);
  EXPECT_EQ(QImage(decoded).convertToFormat(QImage::Format_RGB32),
            QImage(out + QStringLiteral("/kvc_logo.bmp")).convertToFormat(QImage::Format_RGB32));
}

TEST(LxaKvc, FailuresGiveANonZeroStatusAndNoOutput) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(Logo().save(source, "BMP"));

  // Output directory missing: status 1, no files.
  const RunResult unwritable = RunKvc({source, QStringLiteral("--out-dir"), dir.filePath("none")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_TRUE(unwritable.errorOutput.contains(
      QStringLiteral("Fehler: Datei konnte nicht geschrieben werden: ")));

  // A bitmap cut after half of its pixel data: refused, with its name, and nothing written.
  QImage photo = Logo(300, 200);
  const QString halfPath = dir.filePath(QStringLiteral("half.bmp"));
  ASSERT_TRUE(photo.save(halfPath, "BMP"));
  const QByteArray whole = ReadAll(halfPath);
  {
    QFile half(halfPath);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly | QIODevice::Truncate));
    half.write(whole.left(54 + 900 * 100));
  }
  const QString halfOut = dir.filePath(QStringLiteral("half-out"));
  ASSERT_TRUE(QDir().mkpath(halfOut));
  const RunResult half = RunKvc({halfPath, QStringLiteral("--out-dir"), halfOut});
  EXPECT_EQ(half.exitCode, 1);
  EXPECT_TRUE(half.errorOutput.contains(QStringLiteral("unvollständig")) &&
              half.errorOutput.contains(halfPath))
      << half.errorOutput.toStdString();
  EXPECT_TRUE(QDir(halfOut).entryList(QDir::Files).isEmpty());

  // Usage errors.
  EXPECT_EQ(RunKvc({}).exitCode, 2);
  EXPECT_EQ(RunKvc({source, QStringLiteral("--out-dir")}).exitCode, 2);
  EXPECT_EQ(RunKvc({QStringLiteral("--decode"), source}).exitCode, 2);

  // A damaged .kvc file: an unknown marker after the header.
  ASSERT_TRUE(WriteKvcBinary(dir.filePath("bad.kvc"), Bytes{0x80, 'K', 'V', 'P', '1', 2, 0, 1, 0, 0,
                                                            0, 0x81, 1, 2, 3, 4, 0x99}));
  const QString out = dir.filePath(QStringLiteral("bad.bmp"));
  const RunResult bad = RunKvc({QStringLiteral("--decode"), dir.filePath("bad.kvc"), out});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.errorOutput.contains(QStringLiteral("0x99"))) << bad.errorOutput.toStdString();
  EXPECT_FALSE(QFile::exists(out));

  // Not a kvc stream at all: framed as one, or a file of another kind (the bitmap itself), which
  // is named as no kvc file rather than as one too large. No usage text: the call was right.
  ASSERT_TRUE(
      WriteKvcBinary(dir.filePath("text.kvc"), Bytes{'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0}));
  for (const QString& foreign : {dir.filePath("text.kvc"), source}) {
    const RunResult run = RunKvc({QStringLiteral("--decode"), foreign, out});
    EXPECT_EQ(run.exitCode, 1) << foreign.toStdString();
    EXPECT_EQ(run.errorOutput, QStringLiteral("Fehler: keine KVC-Datei: %1\n").arg(foreign));
    EXPECT_FALSE(QFile::exists(out));
  }
}

// -q and --quiet both silence progress for converting and decoding, but a failure is still
// printed, without any writing line.
TEST(LxaKvc, QuietSaysOnlyFailures) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(Logo().save(source, "BMP"));
  const RunResult convert = RunKvc({QStringLiteral("-q"), source});
  EXPECT_EQ(convert.exitCode, 0);
  EXPECT_EQ(convert.errorOutput, QString());
  const QString kvc = dir.filePath(QStringLiteral("kvc_logo.kvc"));
  ASSERT_TRUE(QFile::exists(kvc));
  const QString back = dir.filePath(QStringLiteral("back.bmp"));
  const RunResult decode =
      RunKvc({QStringLiteral("--quiet"), QStringLiteral("--decode"), kvc, back});
  EXPECT_EQ(decode.exitCode, 0);
  EXPECT_EQ(decode.errorOutput, QString());
  EXPECT_TRUE(QFile::exists(back));

  const RunResult unwritable =
      RunKvc({QStringLiteral("-q"), source, QStringLiteral("--out-dir"), dir.filePath("none")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_TRUE(unwritable.errorOutput.startsWith(
      QStringLiteral("Fehler: Datei konnte nicht geschrieben werden: ")))
      << unwritable.errorOutput.toStdString();
  EXPECT_FALSE(unwritable.errorOutput.contains(QStringLiteral("Erzeuge")));
}

}  // namespace
}  // namespace lxa
