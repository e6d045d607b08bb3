// The HEX reader and checker: syntax codes, the record checks that keep wrong bytes off the wire,
// the file image bounds, and decoding real srec_cat files to the same image srec_cat makes.
#include "firmware/hex_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <thread>

#include "firmware/hex_fixtures.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using test::HexLine;
using test::MemoryHost;

// The source points into bytes without copying them, so bytes must outlive it.
HexSource SourceOf(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), 0,
          static_cast<std::int32_t>(bytes.size())};
}

// Every ReadHexLine call over the text as "code/count", blank-separated.
std::string Trace(const QByteArray& text) {
  // Each ReadHexLine call moves pos forward, and the loop ends when pos reaches end. A call that
  // consumed nothing would keep this loop running.
  HexSource source = SourceOf(text);
  HexRecord record;
  std::string trace;
  while (source.pos < source.end) {
    int count = -1;
    const int code = ReadHexLine(source, record, count);
    if (!trace.empty()) trace += ' ';
    trace += std::to_string(code) + "/" + std::to_string(count);
  }
  return trace;
}

// Codes: 0 for a decoded line, 2 for an odd digit count or a digit pair cut off, 4 for a space, 8
// for each stray character, and 512 for a record that fails its checks. The count is the number of
// record bytes decoded: an end record has 5, and 255 data bytes give 260. A "0/0" item is a call
// that decoded no record.
TEST(HexReader, LineCodesAndCounts) {
  const QByteArray eof = ":00000001FF";
  const QByteArray longRecord = ":FF000000" + QByteArray(2 * 255, 'A') + "00" + "00\r\n";
  const struct {
    const char* what;
    QByteArray text;
    const char* trace;
  } cases[] = {
      {"empty file", "", ""},
      {"mixed line ends and blank lines", "\r\n\n" + eof + "\r\r\n\n" + eof + "\n", "0/5 0/5"},
      {"lower-case digits", HexLine("0400000001020304").toLower(), "0/9 0/0"},
      {"space after four digits, then one code 8 per character", ":0000 ab\r\n", "4/0 8/0 8/0 0/0"},
      {"odd number of digits", ":000\r\n" + eof + "\r\n", "2/0 0/5 0/0"},
      {"line without colon", "xy\r\n" + eof + "\r\n", "8/0 8/0 0/5 0/0"},
      {"last line without line end is decoded", HexLine("0100000041").chopped(2), "0/6"},
      {"digit pair cut by the end of the file", ":00000001F", "2/0"},
      {"one stray last character is ignored", eof + "\r\n\x1A", "0/5 0/0"},
      {"wrong checksum", ":00000001FE\n", "512/0"},
      {"count field larger than the line", HexLine("0200000041"), "512/0 0/0"},
      {"count field smaller than the line", HexLine("000000004142"), "512/0 0/0"},
      {"a line of fewer bytes than a frame", ":10\r\n", "512/0 0/0"},
      {"a lone colon", ":\r\n" + eof, "512/0 0/5"},
      {"longer than the longest valid record", longRecord, "512/0 0/0"},
      {"type 04 with four data bytes", HexLine("0400000400010000"), "512/0 0/0"},
      {"type 02 with one data byte", HexLine("0100000210"), "512/0 0/0"},
      {"type 04 and 02 with two data bytes", HexLine("020000040001") + HexLine("020000021000"),
       "0/7 0/7 0/0"},
      {"255 data bytes", HexLine(("FF000000" + QByteArray(510, '5')).constData()), "0/260 0/0"},
      {"bad line inside a good file", eof + "\r\n:0000 00000001FF\r\n" + eof,
       "0/5 4/0 8/0 8/0 8/0 8/0 8/0 8/0 8/0 8/0 8/0 8/0 0/5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trace(c.text), c.trace) << c.what;
  }
}

TEST(HexReader, DecodesTheRecordBytesInLineOrder) {
  const QByteArray text = HexLine("03123400A1B2C3");
  HexSource source = SourceOf(text);
  HexRecord record;
  int count = 0;
  // The decoded bytes are count, two offset bytes, type, data, and then the checksum. Three data
  // bytes therefore give 8 bytes, with the checksum at index 7.
  ASSERT_EQ(ReadHexLine(source, record, count), 0);
  ASSERT_EQ(count, 8);
  EXPECT_EQ(record.Count(), 3);
  EXPECT_EQ(record.Offset(), 0x1234);
  EXPECT_EQ(record.Type(), 0);
  EXPECT_EQ(record.Data()[0], 0xA1);
  EXPECT_EQ(record.Data()[2], 0xC3);
  EXPECT_EQ(record.bytes[7], RecordChecksum(record.bytes.data(), 7));
}

// CheckHexFile returns the number of errors, writes a German report, and must rewind the source. A
// file must end on an end record, though blank lines may follow it, and an empty file passes.
// Joined files pass as long as the last record ends the file.
TEST(HexCheck, ReportsCodesAndCountAndRewinds) {
  struct {
    QByteArray text;
    QString terminal;
    int errors;
  } cases[] = {
      {"", "Prüfe Hex File\r\nAnzahl Fehler: 0\r\n", 0},
      {":00000001FF\r\n:000\r\n:00000001FE\r\n",
       "Prüfe Hex File\r\nFehlercode: 2\r\nFehlercode: 512\r\nAnzahl Fehler: 2\r\n", 2},
      {"xxxxxxxxxx\r\n",
       "Prüfe Hex File\r\n" + QString("Fehlercode: 8\r\n").repeated(9) + "Anzahl Fehler: 10\r\n",
       10},
      // The last record must end the file: a file cut at a line boundary has no such record.
      {HexLine("0400000001020304"),
       "Prüfe Hex File\r\nFehler: Die Datei endet ohne Ende-Datensatz – sie ist vermutlich "
       "abgeschnitten\r\nAnzahl Fehler: 1\r\n",
       1},
      {":00000001FF\r\n" + HexLine("0400000001020304"),
       "Prüfe Hex File\r\nFehler: Die Datei endet ohne Ende-Datensatz – sie ist vermutlich "
       "abgeschnitten\r\nAnzahl Fehler: 1\r\n",
       1},
      // Two files joined, blank lines after the last record, no record at all: fine.
      {HexLine("0400000001020304") + ":00000001FF\r\n" + HexLine("0400100001020304") +
           ":00000001FF\n\n\r\n",
       "Prüfe Hex File\r\nAnzahl Fehler: 0\r\n", 0},
      {"\r\n\r\n", "Prüfe Hex File\r\nAnzahl Fehler: 0\r\n", 0},
  };
  for (auto& c : cases) {
    HexSource source = SourceOf(c.text);
    HexRecord record;
    MemoryHost host;
    EXPECT_EQ(CheckHexFile(source, record, host), c.errors);
    EXPECT_EQ(host.TerminalText(), c.terminal);
    EXPECT_EQ(source.pos, 0);
  }
}

// Applies the records of a checked file to an image the way a loader does: type 04 and 02 set
// the base, type 00 writes data; unwritten bytes are 0xFF.
QByteArray DecodeImage(HexSource& source) {
  // The map keeps addresses in order, and a later record writing the same address replaces the
  // earlier byte.
  std::map<std::uint32_t, std::uint8_t> bytes;
  std::uint32_t base = 0;
  HexRecord record;
  while (source.pos < source.end) {
    int count = 0;
    EXPECT_EQ(ReadHexLine(source, record, count), 0);
    // A count of 0 means no record was decoded on this call, for example a blank line.
    if (count == 0) continue;
    if (record.Type() == hextype::kLinearAddress) base = std::uint32_t{record.Word()} << 16;
    // A segment base is the word times 16, so 0x1000 gives 0x10000. A linear base is the word
    // times 65536.
    if (record.Type() == hextype::kSegmentAddress) base = std::uint32_t{record.Word()} << 4;
    if (record.Type() == hextype::kData) {
      for (int i = 0; i < record.Count(); ++i) bytes[base + record.Offset() + i] = record.Data()[i];
    }
  }
  if (bytes.empty()) return {};
  // The image starts at address 0 and ends at the highest written byte. Leading space and gaps
  // stay 0xFF, so a file at 0x1F800 begins with 0x1F800 erased bytes.
  QByteArray image(static_cast<qsizetype>(bytes.rbegin()->first + 1), '\xFF');
  for (auto [address, value] : bytes) image[address] = static_cast<char>(value);
  return image;
}

TEST(HexFiles, SrecCatFilesLoadCheckAndDecodeToSrecCatsImage) {
  QTemporaryDir dir;
  using Shape = test::HexFileShape;
  auto shape = [](int size, std::uint32_t offset, int perRecord) {
    Shape s;
    s.size = size;
    s.offset = offset;
    s.bytesPerRecord = perRecord;
    return s;
  };
  std::vector<Shape> shapes{shape(3000, 0, 16),       shape(3000, 0, 32),      shape(5000, 0, 255),
                            shape(4000, 0x1F800, 16), shape(4000, 0xF800, 16), shape(6000, 0, 16)};
  // The shapes vary the line ends, the final line end, segment addressing and holes in the data,
  // so that each decoding path is compared with srec_cat's image.
  shapes[1].crlf = true;
  shapes[2].finalLineEnd = false;
  shapes[4].segmentAddressing = true;
  shapes[4].crlf = true;
  shapes[5].holes = {{0x100, 0x180}, {0x1000, 0x1203}};
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE(i);
    const QString path = dir.filePath(QStringLiteral("f%1.hex").arg(i));
    test::MakeHexFile(path, shapes[i]);
    MemoryHost host;
    FileImage image;
    ASSERT_TRUE(LoadFirmwareFile(path, image, &host));
    HexSource source = SourceOf(image);
    // The loaded image must hold exactly the file's bytes and nothing more.
    EXPECT_EQ(source.end, QFile(path).size());
    HexRecord record;
    ASSERT_EQ(CheckHexFile(source, record, host), 0) << host.TerminalText().toStdString();
    // The check rewound the source, so decoding starts from the first byte again.
    EXPECT_EQ(DecodeImage(source), test::SrecImage(path));
  }
}

TEST(HexFiles, EverySpoiledCharacterAndEveryCutInsideALineIsFound) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("good.hex"));
  test::HexFileShape shape;
  shape.size = 200;
  shape.offset = 0x10000;
  shape.bytesPerRecord = 32;
  shape.crlf = true;
  test::MakeHexFile(path, shape);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray good = file.readAll();
  HexRecord record;
  for (qsizetype i = 0; i < good.size(); ++i) {
    const char c = good[i];
    // Line ends are left alone because changing them alters the line structure rather than
    // spoiling a character.
    if (c == '\r' || c == '\n') continue;
    // Each character is replaced with each of five others that differ from it. The check must find
    // every one of these changes, whether through syntax or through a checksum.
    for (char other : {'0', 'F', 'g', ' ', ':'}) {
      if (other == c) continue;
      QByteArray spoiled = good;
      spoiled[i] = other;
      HexSource source = SourceOf(spoiled);
      MemoryHost host;
      EXPECT_GT(CheckHexFile(source, record, host), 0) << "position " << i << " as " << other;
    }
    // A cut right behind this character leaves an incomplete last line, unless the line ends here.
    if (i + 1 == good.size() || good[i + 1] == '\r') continue;
    const QByteArray cut = good.left(i + 1);
    HexSource source = SourceOf(cut);
    MemoryHost host;
    EXPECT_GT(CheckHexFile(source, record, host), 0) << "cut after " << i;
  }
}

// A pipe or FIFO reports no size: the file is read to its end all the same, and the limit holds
// while it is read.
TEST(HexFiles, AFileFromAPipeIsReadToItsEnd) {
  ::signal(SIGPIPE, SIG_IGN);  // the writer of the refused pipe gets EPIPE instead
  const struct {
    qsizetype size;
    bool fits;
  } cases[] = {{0, true}, {200'000, true}, {kFileImageSize, true}, {kFileImageSize + 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    QByteArray bytes(c.size, '\0');
    // The bytes follow i*7, so a byte that is lost or out of place shows up in the comparison.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::thread writer([&] {
      // The writer runs on its own thread because a pipe buffer holds far less than these sizes,
      // and a lone write would block. It stops on any failed write.
      for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n =
            ::write(fds[1], bytes.constData() + at,
                    static_cast<std::size_t>(std::min<qsizetype>(65536, bytes.size() - at)));
        if (n <= 0) break;
        at += n;
      }
      ::close(fds[1]);
    });
    FileImage image;
    // The path under /proc/self/fd lets the read end of the pipe be opened as a file name, which
    // on Linux has no size.
    const FileLoad load = image.Load(QStringLiteral("/proc/self/fd/%1").arg(fds[0]));
    ::close(fds[0]);
    writer.join();
    if (c.fits) {
      ASSERT_EQ(load, FileLoad::Ok);
      ASSERT_EQ(image.Size(), c.size);
      EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.Data()), image.Size()), bytes);
    } else {
      EXPECT_EQ(load, FileLoad::TooLarge);
    }
  }
}

TEST(HexFiles, MissingAndOversizedFilesAreRefused) {
  QTemporaryDir dir;
  MemoryHost host;
  FileImage image;
  EXPECT_FALSE(LoadFirmwareFile(dir.filePath(QStringLiteral("missing.hex")), image, &host));
  EXPECT_FALSE(LoadFirmwareFile(QString(), image, &host));
  EXPECT_FALSE(LoadFirmwareFile(dir.path(), image, &host));  // a folder
  // A missing path, an empty path and a folder are all refused without any terminal text. The same
  // host is reused below, so the next check sees only the text added after this point.
  EXPECT_TRUE(host.TerminalText().isEmpty());

  // Sparse files: nothing of the refused one is read.
  const QString big = dir.filePath(QStringLiteral("big.hex"));
  QFile file(big);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Resizing makes a sparse file, so even this large size takes little disk space.
  ASSERT_TRUE(file.resize(kFileImageSize + 1));
  file.close();
  EXPECT_FALSE(LoadFirmwareFile(big, image, &host));
  EXPECT_TRUE(host.TerminalText().contains(QStringLiteral("zu groß")))
      << host.TerminalText().toStdString();
  // The image stays empty, which shows that nothing of the refused file was read into it.
  EXPECT_EQ(image.Size(), 0);

  // One byte less, exactly kFileImageSize, is accepted whole.
  ASSERT_TRUE(QFile::resize(big, kFileImageSize));
  EXPECT_TRUE(LoadFirmwareFile(big, image, &host));
  EXPECT_EQ(image.Size(), kFileImageSize);
}

}  // namespace
}  // namespace lxa
