#pragma once
// Sending a file of one of the six send-file slots to the monitor (Send File).
//
// A text file goes out in pieces of whole lines, each piece below 250 bytes, and the monitor
// acknowledges every line with a line end. A binary file goes out in frames of one length byte
// (data bytes + 1) and up to 250 data bytes, each acknowledged by one line end.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "jobs/job_frame.h"

namespace lxa {

// A piece never holds this many bytes or more; a binary frame holds at most kPieceLimit data bytes.
constexpr std::size_t kPieceLimit = 250;

// Text when every byte is tab, LF, CR or 0x20..0x7F; an empty file is text.
bool IsTextFile(const std::uint8_t* data, std::size_t size);

// The next text piece from data on: the longest run of whole lines (a line up to and including its
// LF; the last line may lack it) whose total length is below kPieceLimit. length is 0 when the
// first line alone is that long (FirstLineOverPieceLimit finds such lines before anything is sent).
struct TextPiece {
  std::size_t length = 0;
  int lines = 0;
};
TextPiece NextTextPiece(const std::uint8_t* data, std::size_t size);

// The first line of kPieceLimit bytes or more (with its LF), numbered from 1.
struct OverlongTextLine {
  int number = 0;
  std::size_t length = 0;
};
std::optional<OverlongTextLine> FirstLineOverPieceLimit(const std::uint8_t* data, std::size_t size);

// The German line that refuses a text file for its overlong line.
QString LineOverPieceLimitMessage(const OverlongTextLine& line);

// The job's work: the file of the slot (its path in the job's inputs) to the monitor.
JobOutcome SendFile(JobContext& job);
// The job as the runner starts it.
Job SendFileJob();

}  // namespace lxa
