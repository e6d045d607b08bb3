/*
 * Runs the firmware download that follows a loader command: it collects binary records or Intel
 * HEX text lines, checks and applies them to a growing image, and answers through the link. Start
 * resets all per-download state and answers the command. OnBytes then hands each byte to
 * BinaryByte or TextByte. Each complete record goes through Apply and then Finished, which sends
 * an error byte or the closing line and calls Stop. Acknowledge and TextLine can send XOFF and set
 * xonPending_. OnTimer later sends XON with any held bytes, and after that a late error byte if
 * one is due.
 */
#include "monitor_loaders.h"

#include <algorithm>

namespace lxa::sim {

namespace {

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;
constexpr std::uint8_t kErrWrongCrc = 0xFA;
constexpr std::uint8_t kErrWrongLineFormat = 0xFB;
constexpr std::uint8_t kErrFlashWrite = 0xF9;
constexpr std::uint8_t kErrTooManyBytes = 0xF7;

// Returns -1 for a non-hex character, which TextLine reports as a wrong line format.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Strips spaces, CR and LF at both ends. A line of only those characters becomes empty and matches
// no command.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \r\n");
  if (b == std::string::npos) return {};
  // For " LoadFW?\r", b is 1 and the last kept index is 7, so 7 - 1 + 1 = 7 characters are kept.
  return s.substr(b, s.find_last_not_of(" \r\n") - b + 1);
}

}  // namespace

bool FirmwareLoader::Start(const std::string& commandLine, bool lineEndTaken) {
  const std::string line = Trim(commandLine);
  Kind kind = Kind::None;
  if (line == "LoadFWVRN?") kind = Kind::Binary;
  if (line == "LoadFW?") kind = Kind::Text;
  if (kind == Kind::None) return false;
  link_.Log("loader: " + line);
  // Fault index 0 is the command itself. The command counts as handled (true), but kind_ stays
  // None, so no loader starts.
  if (const Fault* f = link_.FaultAt(FaultKind::Error, 0)) {
    const auto byte = static_cast<std::uint8_t>(f->value);
    link_.Log("fault: error byte for the command " + line);
    link_.Send(Bytes{byte, '\n'});
    return true;
  }
  kind_ = kind;
  image_.clear();
  base_ = 0;
  records_ = 0;
  dataBytes_ = 0;
  have_ = 0;
  line_.clear();
  lineTooLong_ = false;
  pageFill_ = 0;
  excused_ = 0;
  heldXoff_ = false;
  lineInXoff_ = false;
  lateError_ = 0;
  // If the caller left the command's LF unread, the first byte OnBytes sees is dropped when it is
  // LF.
  skipLf_ = !lineEndTaken;
  // Starts the 2 s silence timeout from the moment the command was answered.
  lastByte_ = link_.Now();
  link_.Send(std::string(kind == Kind::Binary ? "Firmware-Download (binaer) bereit\r\n"
                                              : "Firmware-Download (Text) bereit\r\n"));
  return true;
}

void FirmwareLoader::Stop(const std::string& why) {
  link_.Log("loader: ended, " + why + ", " + std::to_string(records_) + " records, " +
            std::to_string(dataBytes_) + " data bytes");
  kind_ = Kind::None;
}

std::size_t FirmwareLoader::OnBytes(const std::uint8_t* data, std::size_t count) {
  if (!Active() || count == 0) return 0;
  const auto now = link_.Now();
  // Returns 0 without taking the byte, so the caller reads it as a command byte again.
  if (now - lastByte_ > std::chrono::seconds(2)) {
    Stop("host silent for more than 2 s");
    return 0;
  }
  lastByte_ = now;
  std::size_t i = 0;
  if (skipLf_) {
    skipLf_ = false;
    if (data[0] == '\n') ++i;
  }
  // Stops as soon as a record ends the loader. The returned count includes that ending byte.
  for (; i < count && Active(); ++i) {
    // TextLine uses this to excuse the rest of the chunk after an XOFF.
    chunkLeft_ = count - i - 1;
    if (kind_ == Kind::Binary) {
      BinaryByte(data[i]);
    } else {
      TextByte(data[i]);
    }
  }
  return i;
}

void FirmwareLoader::Acknowledge(const Bytes& answer) {
  // The fault is keyed by the number of records so far. The answer is held back and sent after the
  // XON.
  if (const Fault* f = link_.FaultAt(FaultKind::Xoff, records_)) {
    const int ms = static_cast<int>(f->value);
    link_.Log("fault: XOFF for " + std::to_string(ms) + " ms at record " +
              std::to_string(records_));
    link_.Send(Bytes{kXoff});
    held_.insert(held_.end(), answer.begin(), answer.end());
    xonPending_ = true;
    link_.StartTimer(ms);
    return;
  }
  if (!answer.empty()) link_.Send(answer);
}

void FirmwareLoader::OnTimer() {
  if (lateError_ != 0 && !xonPending_) {
    link_.Log("fault: late error byte after the end-of-file record");
    link_.Send(Bytes{lateError_});
    lateError_ = 0;
    return;
  }
  if (!xonPending_) return;
  xonPending_ = false;
  heldXoff_ = false;
  // For example, a held LF gives {XON, LF}.
  Bytes out(held_.size() + 1, kXon);
  std::copy(held_.begin(), held_.end(), out.begin() + 1);
  held_.clear();
  link_.Send(out);
  // The late error timer starts only after the XON, so the error byte follows the held closing
  // line.
  if (lateError_ != 0) link_.StartTimer(lateErrorMs_);
}

std::uint8_t FirmwareLoader::Apply(const std::uint8_t* record, std::size_t size) {
  const std::size_t n = record[0];
  // The layout is count, offset high, offset low, type, data, checksum. With 16 data bytes the
  // size must be 21.
  if (size != n + 5) return kErrWrongLineFormat;
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum += record[i];
  // All bytes, the checksum included, must add up to 0 modulo 256.
  if ((sum & 0xFF) != 0) return kErrWrongCrc;
  const std::uint8_t type = record[3];
  const std::uint32_t offset = static_cast<std::uint32_t>(record[1] << 8 | record[2]);
  switch (type) {
    case 0x00: {
      // Computed in 64 bits, because base 0xFFFF0000 plus offset 0xFFFF plus n could overflow 32
      // bits.
      const std::uint64_t address = std::uint64_t{base_} + offset;
      if (address + n > kMaxImage) return kErrFlashWrite;
      // Gaps between records stay 0xFF.
      if (image_.size() < address + n) image_.resize(static_cast<std::size_t>(address + n), 0xFF);
      std::copy(record + 4, record + 4 + n, image_.begin() + static_cast<std::ptrdiff_t>(address));
      dataBytes_ += static_cast<long>(n);
      break;
    }
    case 0x02:
    case 0x04: {
      if (n != 2) return kErrWrongLineFormat;
      const std::uint32_t value = static_cast<std::uint32_t>(record[4] << 8 | record[5]);
      // A type 04 value of 0x0001 and a type 02 value of 0x1000 both give base 0x10000.
      base_ = type == 0x04 ? value << 16 : value << 4;
      link_.Log("loader: address base " + std::to_string(base_));
      break;
    }
    // Other types, the end-of-file record 01 included, change nothing here. Finished handles type
    // 01.
    default:
      break;
  }
  return 0;
}

void FirmwareLoader::BinaryByte(std::uint8_t b) {
  record_[have_++] = b;
  // At least 5 bytes are needed before the count is trusted. A count of 255 fills all 260 bytes of
  // record_.
  if (have_ < 5 || have_ < std::size_t{record_[0]} + 5) return;
  const std::size_t size = have_;
  have_ = 0;
  ++records_;
  const std::uint8_t type = record_[3];
  if (Finished(Apply(record_.data(), size), type, "record", Bytes{'\n'})) return;
  Acknowledge(Bytes{'\n'});
}

bool FirmwareLoader::Finished(std::uint8_t error, std::uint8_t type, const char* unit,
                              const Bytes& ack) {
  // This fault replaces the record's own result, even when that result is 0.
  if (const Fault* f = link_.FaultAt(FaultKind::Error, records_)) {
    error = static_cast<std::uint8_t>(f->value);
    link_.Log(std::string("fault: error byte for ") + unit + " " + std::to_string(records_));
  }
  if (error) {
    link_.Send(Bytes{error});
    Stop(std::string(unit) + " " + std::to_string(records_) + " answered with error byte " +
         std::to_string(error));
    return true;
  }
  // Returns false for an ordinary record so the caller sends the acknowledgement.
  if (type != 0x01) return false;
  Acknowledge(ack);
  const std::string closing = "Firmware gespeichert: " + std::to_string(dataBytes_) + " Bytes\r\n";
  // While an XON is pending, the closing line waits in held_ so it goes out after the XON.
  if (xonPending_) {
    held_.insert(held_.end(), closing.begin(), closing.end());
  } else {
    link_.Send(closing);
  }
  if (const Fault* f = link_.FaultOf(FaultKind::LateError)) {
    lateError_ = static_cast<std::uint8_t>(f->value);
    lateErrorMs_ = static_cast<int>(f->at);
    if (!xonPending_) link_.StartTimer(lateErrorMs_);
  }
  Stop("end-of-file record");
  return true;
}

void FirmwareLoader::TextByte(std::uint8_t b) {
  // Every byte uses up one excused byte, line ends included.
  const bool excused = excused_ > 0;
  if (excused) --excused_;
  if (b == '\r' || b == '\n') {
    // Empty lines are ignored. An overlong line is still handed on so its error is answered.
    if (!line_.empty() || lineTooLong_) TextLine();
    line_.clear();
    lineTooLong_ = false;
    return;
  }
  if (line_.empty() && !lineTooLong_) {
    // Decided only on the first byte of a line.
    lineInXoff_ = heldXoff_ && xonPending_ && !excused &&
                  link_.Now() - xoffAt_ >= std::chrono::milliseconds(kXoffGraceMs);
  }
  if (line_.size() < kMaxTextLine) {
    line_.push_back(static_cast<char>(b));
  } else {
    lineTooLong_ = true;
  }
}

void FirmwareLoader::TextLine() {
  ++records_;
  std::uint8_t error = 0;
  std::array<std::uint8_t, 260> record{};
  std::size_t size = 0;
  if (lineInXoff_) {
    link_.Log("loader: line " + std::to_string(records_) + " began while XOFF was in force");
    error = kErrTooManyBytes;
  } else if (lineTooLong_) {
    error = kErrTooManyBytes;
  } else if (line_[0] != ':' || line_.size() % 2 == 0 || line_.size() > 1 + 2 * record.size()) {
    error = kErrWrongLineFormat;
  } else {
    for (std::size_t i = 1; i + 1 < line_.size(); i += 2) {
      const int high = HexDigit(line_[i]), low = HexDigit(line_[i + 1]);
      if (high < 0 || low < 0) {
        error = kErrWrongLineFormat;
        break;
      }
      record[size++] = static_cast<std::uint8_t>(high << 4 | low);
    }
    // Fewer than 5 bytes cannot hold count, offset, type and checksum.
    if (!error) error = size < 5 ? kErrWrongLineFormat : Apply(record.data(), size);
  }
  // Passes 0xFF as the type when too few bytes were decoded, so a short line is never taken for
  // the end-of-file record.
  if (Finished(error, size > 4 ? record[3] : 0xFF, "line", {})) return;
  // The page buffer: when it is full the monitor writes it to flash and holds the host back.
  pageFill_ += record[0];
  // Text lines get no acknowledgement, so Acknowledge({}) sends only the XOFF and starts the
  // timer.
  if (link_.FaultAt(FaultKind::Xoff, records_)) {
    Acknowledge({});
    // What the host had sent before it could see the XOFF is excused.
    heldXoff_ = xonPending_;
    xoffAt_ = link_.Now();
    // Excuses the bytes after this line in the current chunk plus the input already waiting.
    excused_ = chunkLeft_ + link_.InputPending();
  } else if (pageFill_ >= kPageBytes && !xonPending_) {
    pageFill_ = 0;
    link_.Send(Bytes{kXoff});
    xonPending_ = true;
    link_.StartTimer(kPageWriteMs);
  }
}

}  // namespace lxa::sim
