/*
 * Builds Intel HEX files for tests and the images to compare them with, both by running srec_cat
 * through RunProgram. MakeHexFile converts seeded random bytes with the shape's offset, holes,
 * record length and addressing, then may prepend vector records built by HexLine and rewrite line
 * ends. SrecImage converts back, filling gaps from address 0 with 0xFF. Failures are reported
 * through gtest, not thrown.
 */
#include "firmware/hex_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <random>

namespace lxa::test {

// A timeout after 60 s, a crash or a nonzero exit records a non-fatal failure and returns an empty
// array, which callers check as their error sign.
QByteArray RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return process.readAllStandardOutput();
}

void MakeHexFile(const QString& path, const HexFileShape& shape) {
  QTemporaryDir dir;
  // The same seed gives the same bytes, so a shape reproduces its file.
  std::mt19937 random(shape.seed);
  QByteArray binary(shape.size, '\0');
  for (char& c : binary) c = static_cast<char>(random());
  const QString bin = dir.filePath(QStringLiteral("data.bin"));
  QFile binFile(bin);
  ASSERT_TRUE(binFile.open(QIODevice::WriteOnly));
  binFile.write(binary);
  binFile.close();

  QStringList args{bin, QStringLiteral("-binary"), QStringLiteral("-offset"),
                   QStringLiteral("0x%1").arg(shape.offset, 0, 16)};
  for (const auto& [from, to] : shape.holes) {
    args << QStringLiteral("-exclude") << QStringLiteral("0x%1").arg(from, 0, 16)
         << QStringLiteral("0x%1").arg(to, 0, 16);
  }
  args << QStringLiteral("-o") << QStringLiteral("-") << QStringLiteral("-intel")
       << QStringLiteral("-obs=%1").arg(shape.bytesPerRecord)
       << QStringLiteral("-address-length=%1").arg(shape.segmentAddressing ? 3 : 4);
  QByteArray text = RunProgram(QStringLiteral("srec_cat"), args);
  ASSERT_FALSE(text.isEmpty());
  if (shape.vectorTable) {
    text.prepend(HexLine("1000000018F09FE518F09FE518F09FE518F09FE5") +
                 HexLine("1000100018F09FE500000000F0FF1FE518F09FE5"));
    // HexLine ends its lines with CR LF; turning them into LF first keeps the CR LF step below
    // from producing CR CR LF.
    text.replace("\r\n", "\n");
  }
  if (shape.crlf) text.replace("\n", "\r\n");
  if (!shape.finalLineEnd) {
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  }
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
}

QByteArray SrecImage(const QString& hexPath) {
  QTemporaryDir dir;
  const QString bin = dir.filePath(QStringLiteral("image.bin"));
  RunProgram(QStringLiteral("srec_cat"),
             {hexPath, QStringLiteral("-intel"), QStringLiteral("-fill"), QStringLiteral("0xFF"),
              QStringLiteral("0"), QStringLiteral("-maximum-address"), hexPath,
              QStringLiteral("-intel"), QStringLiteral("-o"), bin, QStringLiteral("-binary")});
  QFile file(bin);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

QByteArray TrimErased(QByteArray image) {
  while (image.endsWith('\xFF')) image.chop(1);
  return image;
}

// Example: "00000001" sums to 1, so the checksum is 0x100 - 1 = 0xFF, giving ":00000001FF\r\n"; a
// low byte of 0 gives 0x100, which the char cast turns into 00.
QByteArray HexLine(const char* hexWithoutChecksum) {
  const QByteArray bytes = QByteArray::fromHex(hexWithoutChecksum);
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<std::uint8_t>(c);
  const QByteArray checksum(1, static_cast<char>(0x100 - (sum & 0xFF)));
  return ":" + bytes.toHex().toUpper() + checksum.toHex().toUpper() + "\r\n";
}

}  // namespace lxa::test
