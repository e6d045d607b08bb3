// A firmware file's bytes through the Intel HEX reader: the whole-file check, then every line the
// reader takes as a record compared with the text it came from, since that record is what goes on
// the wire.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "firmware/hex_file.h"
#include "fuzz_check.h"
#include "jobs/job_host.h"

namespace {

using lxa::fuzz::Require;

class QuietTerminal : public lxa::TerminalSink {
 public:
  void AppendTerminal(const QString&) override {}
  void AddTerminalLine(const QString&) override {}
  void SetTerminalText(const QString&) override {}
  QString TerminalText() override { return {}; }
  void CaretToEnd() override {}
  void RepaintTerminal() override {}
};

int HexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of a record the reader accepted, from its ':' to its line end or the end of the file,
// holds exactly the record's bytes, and its checksum is right.
void RequireRecordMatchesText(const std::uint8_t* data, std::int32_t from, std::int32_t to,
                              const lxa::HexRecord& record, int count) {
  std::int32_t at = from;
  while (at < to && (data[at] == '\r' || data[at] == '\n')) ++at;
  Require(at < to && data[at] == ':', "an accepted record starts with ':'");
  ++at;
  std::int32_t end = at;
  while (end < to && data[end] != '\r' && data[end] != '\n') ++end;
  Require(end - at == 2 * count, "an accepted record's text holds two digits per byte");
  Require(count >= 5 && count <= lxa::kMaxRecordBytes, "an accepted record fits the record");
  for (int i = 0; i < count; ++i) {
    const int high = HexValue(data[at + 2 * i]);
    const int low = HexValue(data[at + 2 * i + 1]);
    Require(high >= 0 && low >= 0, "an accepted record's text is hex digits");
    Require(record.bytes[static_cast<std::size_t>(i)] == (high << 4 | low),
            "an accepted record holds the bytes of its text");
  }
  Require(record.Count() + 5 == count, "an accepted record's count agrees with its length");
  unsigned sum = 0;
  for (int i = 0; i < count; ++i) sum += record.bytes[static_cast<std::size_t>(i)];
  Require((sum & 0xFF) == 0, "an accepted record's checksum is right");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(lxa::kFileImageSize)) return 0;
  lxa::HexSource source{data, 0, static_cast<std::int32_t>(size)};
  lxa::HexRecord record;
  QuietTerminal terminal;
  const int errors = lxa::CheckHexFile(source, record, terminal);
  Require(errors >= 0 && source.pos == 0, "the check leaves the file rewound");

  int lineErrors = 0;
  bool anyRecord = false;
  std::uint8_t lastType = lxa::hextype::kEndOfFile;
  while (!source.AtEnd()) {
    const std::int32_t before = source.pos;
    int count = 0;
    const int code = lxa::ReadHexLine(source, record, count);
    Require(source.pos > before && source.pos <= source.end, "every line moves the reader on");
    if (code != lxa::hexcode::kOk) {
      ++lineErrors;
      Require(count == 0, "a refused line has no bytes");
    } else if (count > 0) {
      RequireRecordMatchesText(data, before, source.pos, record, count);
      anyRecord = true;
      lastType = record.Type();
      // A look ahead put back reads the same line again.
      source.PutBack();
      lxa::HexRecord again;
      int countAgain = 0;
      Require(
          lxa::ReadHexLine(source, again, countAgain) == code && countAgain == count &&
              std::equal(again.bytes.begin(), again.bytes.begin() + count, record.bytes.begin()),
          "a line put back reads the same");
    }
  }
  // A file whose last record is not the end-of-file record is cut off: one error more.
  const int cutOff = anyRecord && lastType != lxa::hextype::kEndOfFile ? 1 : 0;
  Require(lineErrors + cutOff == errors, "the check counts every refused line and a cut-off end");
  return 0;
}
