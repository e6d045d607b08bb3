/*
 * Tests for writing a KVC stream as a binary file (a 4-byte little-endian length, then the stream)
 * and as C source text, and for reading the binary back. The checks cover the exact bytes for a
 * one-pixel white picture, line breaks in the C source, a length field large enough to show its
 * byte order, and failed writes that leave no file behind. They also check that each kind of bad
 * input is refused with its own message followed by the path.
 */
#include "picture/kvc_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "picture/kvc_stream.h"
#include "picture/picture_test_util.h"

namespace lxa {
namespace {

using test::Bytes;

// An empty array stands for a file that cannot be opened.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes 0, 1, 2 and so on, wrapping at 256 because of the cast.
Bytes Counting(int count) {
  Bytes bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  return bytes;
}

TEST(KvcFiles, WhitePixelStreamByteForByte) {
  // One line with a single white run, which encodes to 14 bytes.
  const Bytes stream = test::Encode(test::LineOfRuns({{0xFFFFFFFF, 1}}));
  ASSERT_EQ(stream.size(), 14u);
  QTemporaryDir dir;
  const QString binary = dir.filePath(QStringLiteral("w.kvc"));
  const QString source = dir.filePath(QStringLiteral("w.c"));
  ASSERT_TRUE(WriteKvcBinary(binary, stream));
  ASSERT_TRUE(WriteKvcCSource(source, stream));

  // The expected binary is the length prefix (14, little-endian) followed by the unchanged stream.
  QByteArray expectedBinary("\x0E\x00\x00\x00", 4);
  expectedBinary.append(reinterpret_cast<const char*>(stream.data()), 14);
  EXPECT_EQ(ReadAll(binary), expectedBinary);
  // The C source has a fixed array name, the length bytes alone on the first line, CRLF line ends,
  // and an extra 0x00 after the stream, followed by a blank line.
  EXPECT_EQ(ReadAll(source),
            QByteArray("const unsigned char kvc_stream[]={0x0e,0x00,0x00,0x00,\r\n"
                       "0x80,0x4b,0x56,0x50,0x31,0x01,0x00,0x01,0x00,0x00,0x00,0x81,0xff,0xff,"
                       "0x00};\r\n\r\n"));
}

// Each stream line holds 16 values; the closing 0x00 does not count toward them, so 16 values
// still fit on one line and a 17th value starts a new one.
TEST(KvcFiles, CSourceBreaksLinesEvery16Values) {
  EXPECT_EQ(KvcCSourceText(Counting(16)),
            QByteArray("const unsigned char kvc_stream[]={0x10,0x00,0x00,0x00,\r\n"
                       "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0a,0x0b,0x0c,0x0d,"
                       "0x0e,0x0f,0x00};\r\n\r\n"));
  EXPECT_EQ(KvcCSourceText(Counting(17)),
            QByteArray("const unsigned char kvc_stream[]={0x11,0x00,0x00,0x00,\r\n"
                       "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0a,0x0b,0x0c,0x0d,"
                       "0x0e,0x0f,\r\n0x10,0x00};\r\n\r\n"));
}

// 0x10203 bytes make all three low bytes of the length different, so their order shows.
TEST(KvcFiles, LengthIsLittleEndianAndCountsTheStreamAlone) {
  // A stream begins with its header record's marker and name; any bytes may follow for this.
  Bytes stream = Counting(0x10203);
  // The first five bytes are overwritten so that reading the file back accepts it as a stream.
  const std::uint8_t start[] = {kKvcHeader, 'K', 'V', 'P', '1'};
  std::copy(std::begin(start), std::end(start), stream.begin());
  QTemporaryDir dir;
  const QString binary = dir.filePath(QStringLiteral("big.kvc"));
  ASSERT_TRUE(WriteKvcBinary(binary, stream));
  const QByteArray bytes = ReadAll(binary);
  // The length counts the stream alone; the file adds only its 4 prefix bytes.
  ASSERT_EQ(bytes.size(), 0x10203 + 4);
  EXPECT_EQ(bytes.left(4), QByteArray("\x03\x02\x01\x00", 4));
  EXPECT_TRUE(
      KvcCSourceText(stream).startsWith("const unsigned char kvc_stream[]={0x03,0x02,0x01,0x00,"));

  QString error;
  const auto back = ReadKvcBinary(binary, &error);
  ASSERT_TRUE(back) << error.toStdString();
  EXPECT_EQ(Bytes(back->begin(), back->end()), stream);
}

TEST(KvcFiles, FailedWriteIsReportedAndLeavesNoFile) {
  QTemporaryDir dir;
  const Bytes stream = Counting(20);
  const QString missingDir = dir.filePath(QStringLiteral("missing/x.kvc"));
  EXPECT_FALSE(WriteKvcBinary(missingDir, stream));
  EXPECT_FALSE(WriteKvcCSource(dir.filePath(QStringLiteral("missing/x.c")), stream));
  // A failed write leaves no file at its path.
  EXPECT_FALSE(QFile::exists(missingDir));

  // The target is a directory: nothing is written and the directory stays.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.kvc")));
  EXPECT_FALSE(WriteKvcBinary(dir.filePath(QStringLiteral("taken.kvc")), stream));
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("taken.kvc"))).isDir());
  // No regular file appears in dir, not even a partial or temporary one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST(KvcFiles, ReadingRefusesShortOversizedAndForeignFiles) {
  QTemporaryDir dir;
  struct ReadCase {
    const char* name;
    QByteArray content;
    const char* says;
  };
  // The cases are: too short for a length, fewer bytes than the length claims, a length past the
  // stream area, foreign files, another header name, and a zero length.
  const std::vector<ReadCase> cases = {
      {"empty", QByteArray(), "Fehler: keine KVC-Datei (zu kurz): "},
      {"short length field", QByteArray("\x05\x00", 2), "Fehler: keine KVC-Datei (zu kurz): "},
      {"fewer bytes than the length says", QByteArray("\x05\x00\x00\x00\x80\x4b", 6),
       "Fehler: KVC-Datei unvollständig: "},
      {"beyond the stream area", QByteArray("\xFF\xFF\xFF\x7F\x80", 5),
       "Fehler: KVC-Datei zu groß: "},
      // Files of other kinds: their first bytes read as a length would be far too large, but
      // what follows is no header record.
      {"text", QByteArray("hello, this is a text file\n"), "Fehler: keine KVC-Datei: "},
      {"a bitmap", QByteArray("BM\x36\x00\x0C\x00\x00\x00\x00\x00\x36\x00", 12),
       "Fehler: keine KVC-Datei: "},
      {"a header with another name",
       QByteArray("\x0B\x00\x00\x00\x80KVP2\x01\x00\x01\x00\x00\x00", 15),
       "Fehler: keine KVC-Datei: "},
      {"an empty stream", QByteArray("\x00\x00\x00\x00", 4), "Fehler: keine KVC-Datei: "},
  };
  for (const ReadCase& c : cases) {
    const QString path = dir.filePath(QStringLiteral("bad.kvc"));
    QFile file(path);
    // Truncate keeps a short case from inheriting bytes of a longer one, since every case reuses
    // the same path.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.content);
    file.close();
    QString error;
    EXPECT_FALSE(ReadKvcBinary(path, &error)) << c.name;
    // The error is a fixed text per kind of failure, followed by the path.
    EXPECT_EQ(error, QString::fromUtf8(c.says) + path) << c.name;
  }
  QString error;
  // A missing file is refused as well; its message is not checked.
  EXPECT_FALSE(ReadKvcBinary(dir.filePath(QStringLiteral("none.kvc")), &error));
}

}  // namespace
}  // namespace lxa
