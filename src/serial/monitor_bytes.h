#pragma once
// The monitor's byte rules, without a device: what its answers mean (the answer scanner and the
// error-byte table), and the HEX text line the legacy loader takes.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace lxa {

// Longest command line the monitor takes, in bytes after encoding and without CR LF.
constexpr int kMaxLineBytes = 249;

enum class ReceiveMode { CountLineEnds = 1, CountReads = 2 };

// The name the terminal shows after a monitor error byte ("ERR_NACK", ...), or nullptr.
const char* ErrorByteName(std::uint8_t byte);
// 0x0E and 0xF0 to 0xFE end a wait with failure.
bool IsErrorByte(std::uint8_t byte);

// The monitor's answer during one wait of a job, fed block by block as the port gives them:
//  - every byte of 0x20 or more but 0xFF, and CR and LF, is text; an error byte with a name adds
//  its
//    name right behind it (0x0E itself is not shown);
//  - XOFF (0x13) pauses, XON (0x11) resumes; LF and ETX (0x03) end a line and count;
//  - XON and every line end give the monitor another 1.5 s: Feed says so;
//  - an error byte fails the wait after its block; the line ends of that block still count;
//  - in CountReads, every block read while no XOFF holds counts once, an empty one too.
class AnswerScanner {
 public:
  explicit AnswerScanner(ReceiveMode mode) : mode_(mode) {}
  // One block as read (possibly empty). True when the wait's deadline is to be re-armed.
  bool Feed(const std::uint8_t* bytes, std::size_t n);
  // The wait has what it waited for, or has failed.
  bool Done(int wanted) const { return failed_ || counted_ >= wanted; }
  int Counted() const { return counted_; }
  bool Failed() const { return failed_; }
  // The first error byte that failed the wait; 0 while none came.
  std::uint8_t ErrorByte() const { return errorByte_; }
  bool Paused() const { return paused_; }
  // The text to show, as received (Windows-1252).
  const QByteArray& Text() const { return text_; }

 private:
  ReceiveMode mode_;
  QByteArray text_;
  int counted_ = 0;
  bool paused_ = false;
  bool failed_ = false;
  std::uint8_t errorByte_ = 0;
};

// ':', two upper-case hex digits per byte, CR LF: 2 * count + 3 characters. Empty for a count
// outside 0..64.
QByteArray HexTextLine(const std::uint8_t* bytes, int count);

}  // namespace lxa
