#pragma once
// The firmware file in memory and the Intel HEX line reader over it.
//
// A file is read whole into the job's file image; HexSource walks it line by line. ReadHexLine
// decodes one line into a HexRecord and refuses every line that would put wrong bytes on the wire
// (bad syntax, a record longer than a valid one, a count that disagrees with the line, a wrong
// checksum, an address record of the wrong size). CheckHexFile runs it over the whole file before
// anything is sent.
#include <QString>
#include <array>
#include <cstdint>

#include "jobs/file_image.h"
#include "jobs/status.h"

namespace lxa {

class TerminalSink;

// The longest valid record: count 255, offset, type, 255 data bytes, checksum.
constexpr int kMaxRecordBytes = 260;
constexpr int kMaxRecordData = 255;

// Result codes of the reader; each is the status bit of the same meaning.
namespace hexcode {
constexpr int kOk = 0;
constexpr int kLineEnd = 1;  // internal to ReadHexPair: a line end at a pair boundary
constexpr int kLineEndInPair = status::kLineEndInPair;
constexpr int kBadCharacter = status::kBadCharacter;
constexpr int kBadLineStart = status::kBadLineStart;
constexpr int kInvalidRecord = status::kInvalidRecord;
}  // namespace hexcode

// Intel HEX record types.
namespace hextype {
constexpr std::uint8_t kData = 0x00;
constexpr std::uint8_t kEndOfFile = 0x01;
constexpr std::uint8_t kSegmentAddress = 0x02;
constexpr std::uint8_t kStartSegment = 0x03;
constexpr std::uint8_t kLinearAddress = 0x04;
constexpr std::uint8_t kStartLinear = 0x05;
}  // namespace hextype

// The reader's state over a file held in memory.
struct HexSource {
  const std::uint8_t* data = nullptr;
  std::int32_t pos = 0;
  std::int32_t end = 0;
  std::int32_t lineStart = 0;  // where the line ReadHexLine decoded last began

  bool AtEnd() const { return pos >= end; }
  // The line decoded last is decoded again by the next ReadHexLine (a look ahead that did not fit).
  void PutBack() { pos = lineStart; }
  // Back to the start of the file.
  void Rewind() { pos = lineStart = 0; }
};

// The bytes one line decodes to, in line order: count, offset high, offset low, type, data,
// checksum. Sized for the longest valid record.
struct HexRecord {
  std::array<std::uint8_t, kMaxRecordBytes> bytes{};

  std::uint8_t Count() const { return bytes[0]; }
  std::uint16_t Offset() const { return static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]); }
  std::uint8_t Type() const { return bytes[3]; }
  const std::uint8_t* Data() const { return bytes.data() + 4; }
  // The first two data bytes as one number, high byte first (the value of a type 02/04 record).
  std::uint16_t Word() const { return static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]); }
};

// Reads the file whole into image. False when the file cannot be opened or read, or is larger than
// the image; a file that is too large is refused before any of it is read, and messages (when
// given) gets a German line saying so.
bool LoadFirmwareFile(const QString& path, FileImage& image, TerminalSink* messages = nullptr);
// The reader at the start of the file held in image.
inline HexSource SourceOf(const FileImage& image) { return {image.Data(), 0, image.Size()}; }

// Decodes the two characters at pos into value. The caller guarantees pos < end.
// Returns 0, hexcode::kLineEnd (CR or LF where a pair would begin), 2 or 4.
int ReadHexPair(HexSource& source, std::uint8_t& value);

// Decodes the next line into record; count becomes the number of bytes decoded when the line is a
// valid record (0 otherwise: only line ends left, or an error). Returns 0, 2, 4, 8 or
// kInvalidRecord (0x200) for a line that is not a complete, valid record (a lone ':' included).
// A last line without line end is decoded like any other.
int ReadHexLine(HexSource& source, HexRecord& record, int& count);

// The line for a file whose last record is not an end-of-file record.
QString NoEndRecordLine();

// Runs ReadHexLine over the whole source, writes "Prüfe Hex File", the first nine error codes and
// "Anzahl Fehler: " to the terminal, leaves pos at 0 and returns the number of errors. A file with
// records whose last record is not an end-of-file record (type 01) counts one error more, named by
// NoEndRecordLine() before the count; a file without any record (empty, or blank lines) does not.
int CheckHexFile(HexSource& source, HexRecord& record, TerminalSink& terminal);
// Whether the source holds a data record (type 00) with at least one byte; leaves pos at 0.
bool HoldsData(HexSource& source, HexRecord& record);

// Two's complement of the low 8 bits of the sum of count bytes.
std::uint8_t RecordChecksum(const std::uint8_t* bytes, int count);

}  // namespace lxa
