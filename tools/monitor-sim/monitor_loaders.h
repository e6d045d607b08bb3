#pragma once
// The monitor application's two firmware loaders, for the monitor mode to hand its input to.
//
//   "LoadFWVRN?"  binary records: count, offset high, offset low, type, data, checksum; each is
//                 checked and answered with LF, a bad one with ERR_WRONGCRC (0xFA) or
//                 ERR_WRONGLINEFORMAT (0xFB), which ends the loader. After the end-of-file record
//                 a closing line follows.
//   "LoadFW?"     Intel HEX text lines, not acknowledged; every 256 data bytes the page buffer is
//                 full and is written: XOFF, then XON 5 ms later. A bad line is answered with an
//                 error byte and ends the loader, and so is a line the host begins while the XOFF
//                 of an xoff fault holds (ERR_TOMANYBYTES): the page buffer has no room for it.
//                 Bytes already on their way when that XOFF went out, and lines begun within
//                 kXoffGraceMs of it, are excused: a host cannot be faster than the line.
// Type 04 and 02 records set the address base; type 00 data goes into the image (0xFF where
// nothing was written). Faults: error=0xNN@N answers record / line N with that byte (N = 0: the
// command itself, the loader then does not start); xoff=MS@N sends XOFF at record / line N and
// XON (with the record's LF) MS milliseconds later; lateerror=0xNN@MS sends that error byte MS
// milliseconds after the end-of-file record's answer and closing line.
//
// Use from the monitor mode:
//   OnLine:   if (loader_.Start(line)) return;          // it has answered the command
//   OnBytes:  while (i < count && loader_.Active()) i += loader_.OnBytes(data + i, count - i);
//   OnTimer:  if (loader_.Active() || loader_.TimerPending()) loader_.OnTimer();
//   Image:    return loader_.Image();
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim.h"

namespace lxa::sim {

class FirmwareLoader {
 public:
  explicit FirmwareLoader(Link& link) : link_(link) {}

  // Starts the loader the command line asks for and sends its answer; false (and nothing sent)
  // for any other line. A new download starts a new image. lineEndTaken: the caller has taken the
  // command's whole line end (its LF), so none is left to skip.
  bool Start(const std::string& commandLine, bool lineEndTaken = false);
  bool Active() const { return kind_ != Kind::None; }
  // Takes the bytes that belong to the loader and returns how many it took (all of them while it
  // stays active). A single LF right after the command (its CR LF) is skipped. Input after a pause
  // of more than 2 s while active ends the loader first, so a host that gave up gets its command
  // lines heard again.
  std::size_t OnBytes(const std::uint8_t* data, std::size_t count);
  bool TimerPending() const { return xonPending_ || lateError_ != 0; }
  void OnTimer();
  // The received firmware: from address 0 to the last byte written, 0xFF where nothing was.
  Bytes Image() const { return image_; }

 private:
  enum class Kind { None, Binary, Text };
  static constexpr std::size_t kMaxImage = 16u << 20;
  static constexpr std::size_t kMaxTextLine = 600;
  static constexpr int kPageBytes = 256;
  static constexpr int kPageWriteMs = 5;

  void Stop(const std::string& why);
  // Applies one complete record (count + 5 bytes); returns an error byte, or 0.
  std::uint8_t Apply(const std::uint8_t* record, std::size_t size);
  void BinaryByte(std::uint8_t b);
  void TextByte(std::uint8_t b);
  void TextLine();
  void Acknowledge(const Bytes& answer);
  // Ends the loader on an error byte (the record's, or a fault's) or on the end-of-file record,
  // which is acknowledged with ack and followed by the closing line. False: go on.
  bool Finished(std::uint8_t error, std::uint8_t type, const char* unit, const Bytes& ack);

  Link& link_;
  Kind kind_ = Kind::None;
  Bytes image_;
  std::uint32_t base_ = 0;
  long records_ = 0;
  long dataBytes_ = 0;
  bool skipLf_ = false;
  std::chrono::steady_clock::time_point lastByte_{};
  // Binary record being received.
  std::array<std::uint8_t, 260> record_{};
  std::size_t have_ = 0;
  // Text line being received.
  std::string line_;
  bool lineTooLong_ = false;
  int pageFill_ = 0;
  // XON (and a held acknowledgement) due at the timer.
  bool xonPending_ = false;
  Bytes held_;
  // The XOFF of an xoff fault: when it went out, bytes still excused as already on their way,
  // and whether the line being received began after them.
  static constexpr int kXoffGraceMs = 5;
  bool heldXoff_ = false;
  std::chrono::steady_clock::time_point xoffAt_{};
  std::size_t excused_ = 0;
  std::size_t chunkLeft_ = 0;  // bytes of the chunk being taken after the current one
  bool lineInXoff_ = false;
  // The lateerror fault's byte, due at the timer (0: none).
  std::uint8_t lateError_ = 0;
  int lateErrorMs_ = 0;
};

}  // namespace lxa::sim
