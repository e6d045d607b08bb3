#pragma once
// The monitor's application as the tool sees it on the line, in two parts that the monitor mode
// and the demo mode share: the answers to command lines, and the receiver of file pieces.
//
// Command lines: a line holding '?', '=', '!' or '_' is a command and gets one answer line
// ending in LF:
//   NAME?        -> NAME=<value>       (value last set, or 0)
//   NAME=VALUE   -> NAME=VALUE         (stored)
//   anything with '!' or '_' -> OK
// Faults: error=0xNN@N answers command N with that error byte and LF; xoff=MS@N sends XOFF before
// answering command N and XON with the answer MS milliseconds later.
//
// File pieces: each text line (up to and including its LF) is acknowledged by one LF; each binary
// frame (a length byte L, then L - 1 data bytes) is acknowledged by one LF, and a length byte 0 is
// answered with ERR_WRONGLINEFORMAT. The received content (without the length bytes) is kept as
// the image. Faults, N counting lines or frames from 1: noack@N leaves piece N unanswered;
// error=0xNN@N answers it with that byte and LF; errbyte=0xNN@N with that byte alone.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "sim.h"

namespace lxa::sim {

class MonitorCommands {
 public:
  explicit MonitorCommands(Link& link) : link_(link) {}
  // Answers the line if it is a command; false (and nothing sent) for any other line.
  bool OnLine(const std::string& line);
  // Sends an answer held back by an xoff fault, if one is due.
  void OnTimer();

 private:
  std::string Answer(const std::string& line);

  Link& link_;
  std::map<std::string, std::string> values_;
  long commands_ = 0;
  std::string delayed_;
};

class FileReceiver {
 public:
  explicit FileReceiver(Link& link) : link_(link) {}
  // A byte of a text file: kept, and each LF acknowledges its line.
  void TextByte(std::uint8_t b);
  // A text line that has ended (its LF taken elsewhere), of that many bytes with its line end.
  void TextLine(std::size_t bytes);
  // A byte of a binary file: a frame's length byte or one of its data bytes.
  void FrameByte(std::uint8_t b);
  // Within a frame: its length byte has come, and not all its data.
  bool InFrame() const { return inFrame_; }
  const Bytes& Image() const { return file_; }

 private:
  void Keep(std::uint8_t b);
  void Acknowledge();

  Link& link_;
  Bytes file_;
  bool full_ = false;
  long pieces_ = 0;
  std::size_t pieceBytes_ = 0;
  bool inFrame_ = false;
  unsigned frameLeft_ = 0;
};

}  // namespace lxa::sim
