#include "jobs/file_sending.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

#include "jobs/monitor_protocol.h"

namespace lxa {

namespace {

// The first answer must come within this time of the start of sending; every line end the monitor
// sends then gives it another 1.5 s (the answer receiver re-arms the job's deadline).
constexpr int kFirstAnswerMs = 500;
// After the last piece: up to this many closing lines of the monitor, within this time.
constexpr int kClosingLines = 20;
constexpr int kClosingMs = 1000;

std::size_t LineLength(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && data[i] != '\n') ++i;
  return i < size ? i + 1 : i;
}

}  // namespace

bool IsTextFile(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    if (b == '\t' || b == '\n' || b == '\r') continue;
    if (b < 0x20 || b > 0x7F) return false;
  }
  return true;
}

TextPiece NextTextPiece(const std::uint8_t* data, std::size_t size) {
  TextPiece piece;
  while (piece.length < size) {
    const std::size_t line = LineLength(data + piece.length, size - piece.length);
    if (piece.length + line >= kPieceLimit) break;
    piece.length += line;
    ++piece.lines;
  }
  return piece;
}

std::optional<OverlongTextLine> FirstLineOverPieceLimit(const std::uint8_t* data,
                                                        std::size_t size) {
  std::size_t at = 0;
  int number = 0;
  while (at < size) {
    const std::size_t line = LineLength(data + at, size - at);
    ++number;
    if (line >= kPieceLimit) return OverlongTextLine{number, line};
    at += line;
  }
  return std::nullopt;
}

QString LineOverPieceLimitMessage(const OverlongTextLine& line) {
  return QCoreApplication::translate(
             "lxa::FileSending",
             "Fehler: Zeile %1 ist %2 Bytes lang (höchstens %3 Bytes je Zeile) – Datei nicht "
             "gesendet")
      .arg(line.number)
      .arg(line.length)
      .arg(kPieceLimit - 1);
}

namespace {

// A file that may go out, and how: as text lines or in binary frames.
struct SendableFile {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  bool text = true;
};

// What LoadAndVet found: the file to send, or why there is none. word holds the status bits of a
// file that could not be read; refused says that a line of its own refused the file.
struct VettedFile {
  std::optional<SendableFile> file;
  StatusWord word = 0;
  bool refused = false;
};

// A file that a line of its own refused.
VettedFile Refused() {
  VettedFile vetted;
  vetted.refused = true;
  return vetted;
}

// Reads the slot's file into the job's image and looks at it, with the terminal lines that say so.
VettedFile LoadAndVet(JobContext& job) {
  JobHost& host = job.host;
  const QString& path = job.inputs.path;
  switch (job.image.Load(path)) {
    case FileLoad::CannotOpen:
    case FileLoad::Stopped:  // no stop is given to this load
      return VettedFile{std::nullopt, status::kFileNotOpened, false};
    case FileLoad::TooLarge:
      host.AppendTerminal(FileTooLargeLine(path, QFileInfo(path).size()) + QStringLiteral("\r\n"));
      return Refused();
    case FileLoad::Ok:
      break;
  }
  host.AppendTerminal(QCoreApplication::translate("lxa::FileSending", "%1 geöffnet").arg(path) +
                      QStringLiteral("\r\n"));
  host.RepaintTerminal();
  const SendableFile file{job.image.Data(), static_cast<std::size_t>(job.image.Size()),
                          IsTextFile(job.image.Data(), static_cast<std::size_t>(job.image.Size()))};
  host.AppendTerminal(
      QCoreApplication::translate("lxa::FileSending", "%1 Bytes gelesen").arg(job.image.Size()) +
      QStringLiteral("\r\n"));
  host.RepaintTerminal();
  if (file.text) {
    if (const auto overlong = FirstLineOverPieceLimit(file.data, file.size)) {
      host.AppendTerminal(LineOverPieceLimitMessage(*overlong) + QStringLiteral("\r\n"));
      return Refused();
    }
  }
  return VettedFile{file, 0, false};
}

// File sending's rule for the answer to one piece: a piece without any answer timed out, and an
// error byte behind an answer is named as such (0x01 | 0x40); otherwise the jobs' rule.
StatusWord PieceFailure(const Answers& answers) {
  if (answers.lines == 0) return status::kTimeout;
  if (answers.end == ReceiveEnd::ErrorByte) return status::kErrorByte | status::kNotAcknowledged;
  return WaitFailure(answers.end);
}

// Sends the file in pieces, each answered by the monitor before the next goes out; sent counts the
// bytes that really went out. Returns the status bits of a transfer that did not go through.
StatusWord SendPieces(JobContext& job, const SendableFile& file, Progress& progress,
                      long long& sent) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  host.AppendTerminal(
      (file.text ? QCoreApplication::translate("lxa::FileSending", "Übertrage Textdatei")
                 : QCoreApplication::translate("lxa::FileSending", "Übertrage Binärdatei")) +
      QStringLiteral("\r\n"));
  host.RepaintTerminal();
  progress.Start();
  DropPendingInput(port);
  job.deadline.Arm(kFirstAnswerMs);
  StatusWord word = 0;
  std::size_t position = 0;
  while (word == 0 && position < file.size && !job.deadline.Expired() && !job.Stopped()) {
    std::size_t pieceLength = 0;
    int expected = 1;
    if (file.text) {
      const TextPiece piece = NextTextPiece(file.data + position, file.size - position);
      pieceLength = piece.length;
      expected = piece.lines;
    } else {
      pieceLength = std::min(kPieceLimit, file.size - position);
      const auto lengthByte = static_cast<std::uint8_t>(pieceLength + 1);
      std::size_t written = 0;
      const bool whole = WriteBytes(port, &lengthByte, 1, &written);
      sent += static_cast<long long>(written);
      if (!whole) return status::kWriteIncomplete;
    }
    std::size_t written = 0;
    const bool whole = WriteBytes(port, file.data + position, pieceLength, &written);
    sent += static_cast<long long>(written);
    position += written;
    if (!whole) return status::kWriteIncomplete;
    word = PieceFailure(ReceiveAnswers(port, job.deadline, host, LineEnds(expected)));
    progress.Update(static_cast<long long>(position), static_cast<long long>(file.size));
  }
  // Part of the file still unsent (the wait ran out between pieces) is not a success.
  if (word == 0 && position < file.size && !job.Stopped()) word = status::kTimeout;
  return word;
}

// After the last piece: up to kClosingLines closing lines of the monitor. They confirm nothing, but
// a port that closed under them, or an error byte among them, leaves the file unconfirmed.
StatusWord FileClosingLines(JobContext& job) {
  job.deadline.Arm(kClosingMs);
  const ReceiveEnd end =
      ReceiveAnswers(job.port, job.deadline, job.host, LineEnds(kClosingLines)).end;
  // Silence and a stop are no failure here; a closed port or an error byte is.
  if (end == ReceiveEnd::PortClosed) return status::kTimeout;
  if (end == ReceiveEnd::ErrorByte) return status::kErrorByte | status::kNotAcknowledged;
  return 0;
}

}  // namespace

JobOutcome SendFile(JobContext& job) {
  Progress progress(job.host);
  JobOutcome outcome;
  outcome.bytesSent = 0;
  StatusWord word = 0;
  bool refused = false;  // the file was refused with a line of its own; nothing was sent
  if (job.portBits & status::kPortNotOpened) {
    word = job.portBits;  // a closed device takes nothing: report the port and send nothing
  } else {
    const VettedFile vetted = LoadAndVet(job);
    word = vetted.word;
    refused = vetted.refused;
    if (vetted.file) word = SendPieces(job, *vetted.file, progress, *outcome.bytesSent);
  }
  if (word == 0 && !refused && !job.Stopped()) word = FileClosingLines(job);
  if (word != 0 || refused) progress.Reset();
  // Settings that could not be set on an open port: the file went out with the previous ones,
  // which the user is told.
  outcome.word = word | (job.portBits & status::kSettingsNotSet);
  return outcome;
}

Job SendFileJob() {
  Job job(SendFile);
  job.clearsTerminal = true;
  job.successLine = false;
  job.caretToEnd = true;
  return job;
}

}  // namespace lxa
