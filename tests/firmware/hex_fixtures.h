#pragma once
// HEX files for the tests, made by srec_cat from random binaries, and srec_cat's binary image of
// a HEX file (0xFF where the file has no data) to compare flashed or received images with.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace lxa::test {

struct HexFileShape {
  int size = 4096;                 // random data bytes
  std::uint32_t offset = 0;        // load address of the first byte
  int bytesPerRecord = 16;         // srec_cat -obs
  bool segmentAddressing = false;  // type 02 records instead of type 04
  bool crlf = false;               // CR LF line ends instead of LF
  bool finalLineEnd = true;        // false: the last line ends without CR or LF
  bool vectorTable = false;        // 32 bytes of exception vectors at 0 before the file's data
  std::vector<std::pair<std::uint32_t, std::uint32_t>> holes;  // [from, to) left out
  unsigned seed = 1;
};

// Writes the HEX file (and nothing else) at path; fails the current test on error.
void MakeHexFile(const QString& path, const HexFileShape& shape);
// srec_cat's image of the HEX file: from address 0 up to its last data byte, 0xFF in the gaps.
QByteArray SrecImage(const QString& hexPath);
// The image without trailing 0xFF bytes (unwritten and written 0xFF look alike).
QByteArray TrimErased(QByteArray image);
// Runs a program to its end; its standard output, or a failed test when it does not exit with 0.
QByteArray RunProgram(const QString& program, const QStringList& arguments);
// A line ':' + hex + checksum + CR LF for the bytes given as hex digits (checksum computed).
QByteArray HexLine(const char* hexWithoutChecksum);

}  // namespace lxa::test
