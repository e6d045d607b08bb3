#include "firmware/hex_file.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "jobs/job_host.h"

namespace lxa {

namespace {

bool IsLineEnd(std::uint8_t c) { return c == '\r' || c == '\n'; }

int HexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A line that decoded to n bytes (all of them in record when n <= kMaxRecordBytes) is a record
// that may go on the wire only when its count field, its checksum and (for address records) its
// size agree with what the line holds.
bool IsValidRecord(const HexRecord& record, int n) {
  if (n < 5 || n > kMaxRecordBytes) return false;
  if (record.Count() + 5 != n) return false;
  if (RecordChecksum(record.bytes.data(), n - 1) != record.bytes[n - 1]) return false;
  const std::uint8_t type = record.Type();
  if ((type == hextype::kSegmentAddress || type == hextype::kLinearAddress) &&
      record.Count() != 2) {
    return false;
  }
  return true;
}

}  // namespace

QString NoEndRecordLine() {
  return QCoreApplication::translate(
      "lxa::HexFile",
      "Fehler: Die Datei endet ohne Ende-Datensatz – sie ist vermutlich abgeschnitten");
}

bool HoldsData(HexSource& source, HexRecord& record) {
  source.Rewind();
  bool data = false;
  while (!data && !source.AtEnd()) {
    int count = 0;
    ReadHexLine(source, record, count);
    data = count > 5 && record.Type() == hextype::kData;
  }
  source.Rewind();
  return data;
}

std::uint8_t RecordChecksum(const std::uint8_t* bytes, int count) {
  unsigned sum = 0;
  for (int i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

bool LoadFirmwareFile(const QString& path, FileImage& image, TerminalSink* messages) {
  switch (image.Load(path)) {
    case FileLoad::Ok:
      return true;
    case FileLoad::TooLarge:
      if (messages)
        messages->AppendTerminal(FileTooLargeLine(path, QFileInfo(path).size()) +
                                 QStringLiteral("\r\n"));
      return false;
    case FileLoad::CannotOpen:
    case FileLoad::Stopped:  // no stop is given to this load
      break;
  }
  return false;
}

int ReadHexPair(HexSource& source, std::uint8_t& value) {
  if (source.pos >= source.end) return hexcode::kLineEndInPair;
  const std::uint8_t first = source.data[source.pos++];
  if (IsLineEnd(first)) return hexcode::kLineEnd;
  const int high = HexDigit(first);
  if (high < 0) return hexcode::kBadCharacter;
  if (source.pos >= source.end) return hexcode::kLineEndInPair;
  const std::uint8_t second = source.data[source.pos++];
  if (IsLineEnd(second)) return hexcode::kLineEndInPair;
  const int low = HexDigit(second);
  if (low < 0) return hexcode::kBadCharacter;
  value = static_cast<std::uint8_t>(high << 4 | low);
  return hexcode::kOk;
}

int ReadHexLine(HexSource& source, HexRecord& record, int& count) {
  count = 0;
  source.lineStart = source.pos;
  if (!source.data || source.AtEnd()) return hexcode::kOk;
  std::uint8_t c;
  do {
    c = source.data[source.pos++];
  } while (IsLineEnd(c) && source.pos < source.end);
  if (c != ':') {
    // Only line ends were left, or one stray last character: nothing to decode.
    if (IsLineEnd(c) || source.pos >= source.end) return hexcode::kOk;
    return hexcode::kBadLineStart;
  }
  // Decode up to the line end or the end of the file; pairs beyond the longest valid record are
  // checked for syntax but not stored.
  int n = 0;
  int code = hexcode::kOk;
  while (source.pos < source.end) {
    std::uint8_t value = 0;
    code = ReadHexPair(source, value);
    if (code != hexcode::kOk) break;
    if (n < kMaxRecordBytes) record.bytes[static_cast<std::size_t>(n)] = value;
    ++n;
  }
  if (code == hexcode::kLineEndInPair || code == hexcode::kBadCharacter) return code;
  if (!IsValidRecord(record, n)) return hexcode::kInvalidRecord;
  count = n;
  return hexcode::kOk;
}

int CheckHexFile(HexSource& source, HexRecord& record, TerminalSink& terminal) {
  terminal.AppendTerminal(QCoreApplication::translate("lxa::HexFile", "Prüfe Hex File") +
                          QStringLiteral("\r\n"));
  terminal.RepaintTerminal();
  int errors = 0;
  bool anyRecord = false;
  std::uint8_t lastType = hextype::kEndOfFile;
  while (source.pos < source.end) {
    int count = 0;
    const int code = ReadHexLine(source, record, count);
    if (code != hexcode::kOk) {
      ++errors;
      if (errors <= 9) {
        terminal.AppendTerminal(
            QCoreApplication::translate("lxa::HexFile", "Fehlercode: %1").arg(code) +
            QStringLiteral("\r\n"));
        terminal.RepaintTerminal();
      }
    }
    if (count > 0) {
      anyRecord = true;
      lastType = record.Type();
    }
  }
  // A file cut off at a line boundary passes every line's check; only its missing end-of-file
  // record shows it. Files joined from two keep theirs in the middle, which is fine.
  if (anyRecord && lastType != hextype::kEndOfFile) {
    ++errors;
    terminal.AppendTerminal(NoEndRecordLine() + QStringLiteral("\r\n"));
    terminal.RepaintTerminal();
  }
  terminal.AppendTerminal(
      QCoreApplication::translate("lxa::HexFile", "Anzahl Fehler: %1").arg(errors) +
      QStringLiteral("\r\n"));
  terminal.RepaintTerminal();
  source.Rewind();
  return errors;
}

}  // namespace lxa
