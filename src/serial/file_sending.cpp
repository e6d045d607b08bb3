#include "serial/file_sending.h"

#include <QFileInfo>
#include <algorithm>

#include "serial/deadline.h"
#include "serial/file_image.h"

namespace lxa {

namespace {

// The first answer must come within this time of the start of sending; every line end the monitor
// sends then gives it another 1.5 s (the answer receiver re-arms the shared deadline).
constexpr int kFirstAnswerMs = 500;
// After the last piece: up to this many closing lines of the monitor, within this time.
constexpr int kClosingLines = 20;
constexpr int kClosingMs = 1000;

std::size_t LineLength(const std::uint8_t* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size && data[i] != '\n') ++i;
  return i < size ? i + 1 : i;
}

std::optional<Field> SlotField(int slot) {
  switch (slot) {
    case 1: return Field::SendFile1;
    case 2: return Field::SendFile2;
    case 3: return Field::SendFile3;
    case 4: return Field::SendFile4;
    case 5: return Field::SendFile5;
    case 6: return Field::SendFile6;
    default: return std::nullopt;
  }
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

std::optional<OverlongLine> FirstOverlongLine(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  int number = 0;
  while (at < size) {
    const std::size_t line = LineLength(data + at, size - at);
    ++number;
    if (line >= kPieceLimit) return OverlongLine{number, line};
    at += line;
  }
  return std::nullopt;
}

QString OverlongLineMessage(const OverlongLine& line) {
  return QStringLiteral("Fehler: Zeile %1 ist %2 Bytes lang (höchstens %3 Bytes je Zeile) – Datei nicht gesendet")
      .arg(line.number)
      .arg(line.length)
      .arg(kPieceLimit - 1);
}

void SendFileJob(JobContext& job) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  const auto stopped = [&job] { return job.stopRequested && job.stopRequested(); };

  const StatusWord portBits = BeginJob(job);
  host.SetTerminalText(QString());
  host.RepaintTerminal();

  StatusWord word = 0;
  bool refused = false;  // the file was refused with a message of its own; nothing was sent
  long long sent = 0;
  std::int32_t size = 0;
  bool loaded = false;
  Progress progress(host);

  if (portBits & status::kPortNotOpened) {
    // A closed device takes nothing: report the port and send nothing.
    word = portBits;
  } else {
    const std::optional<Field> field = SlotField(job.parameter);
    const QString path = field ? host.FieldText(*field) : QString();
    switch (LoadFileImage(path, size)) {
      case FileLoad::CannotOpen:
        word = status::kFileNotOpened;
        break;
      case FileLoad::TooLarge:
        host.AppendTerminal(FileTooLargeLine(path, QFileInfo(path).size()) + QStringLiteral("\r\n"));
        refused = true;
        break;
      case FileLoad::Ok:
        loaded = true;
        host.AppendTerminal(path + QStringLiteral(" geöffnet\r\n"));
        host.RepaintTerminal();
        break;
    }
  }

  if (loaded) {
    const std::uint8_t* data = FileImageData();
    const auto length = static_cast<std::size_t>(size);
    host.AppendTerminal(QStringLiteral("%1 Bytes gelesen\r\n").arg(size));
    host.RepaintTerminal();
    const bool text = IsTextFile(data, length);
    if (text) {
      if (const auto overlong = FirstOverlongLine(data, length)) {
        host.AppendTerminal(OverlongLineMessage(*overlong) + QStringLiteral("\r\n"));
        refused = true;
      }
    }
    if (!refused) {
      host.AppendTerminal(text ? QStringLiteral("Übertrage Textdatei\r\n")
                               : QStringLiteral("Übertrage Binärdatei\r\n"));
      host.RepaintTerminal();
      progress.Start();
      int ignored = 0;
      ReceiveAnswers(port, host, ReceiveMode::Drain, ignored, 0);
      Deadline& shared = SharedDeadline();
      ArmDeadline(shared, kFirstAnswerMs);
      std::size_t position = 0;
      while (word == 0 && position < length && !DeadlineExpired(shared) && !stopped()) {
        std::size_t pieceLength = 0;
        int expected = 1;
        if (text) {
          const TextPiece piece = NextTextPiece(data + position, length - position);
          pieceLength = piece.length;
          expected = piece.lines;
        } else {
          pieceLength = std::min(kPieceLimit, length - position);
          const auto lengthByte = static_cast<std::uint8_t>(pieceLength + 1);
          std::size_t written = 0;
          const bool whole = WriteBytes(port, &lengthByte, 1, &written);
          sent += static_cast<long long>(written);
          if (!whole) {
            word = status::kWriteIncomplete;
            break;
          }
        }
        std::size_t written = 0;
        const bool whole = WriteBytes(port, data + position, pieceLength, &written);
        sent += static_cast<long long>(written);
        position += written;
        if (!whole) {
          word = status::kWriteIncomplete;
          break;
        }
        int lines = 0;
        const bool ok = ReceiveAnswers(port, host, ReceiveMode::CountLineEnds, lines, expected);
        if (lines == 0) {
          word = status::kTimeout;  // no answer at all, or an error byte without a line end
        } else if (!ok) {
          word = status::kErrorByte | status::kNotAcknowledged;
        } else if (lines < expected) {
          word = status::kTimeout;  // answers stopped short of the lines sent
        }
        progress.Update(static_cast<long long>(position), size);
      }
      // Part of the file still unsent (the wait ran out between pieces) is not a success.
      if (word == 0 && position < length && !stopped()) word = status::kTimeout;
    }
  }

  if (word == 0 && !refused && !stopped()) {
    ArmDeadline(SharedDeadline(), kClosingMs);
    int lines = 0;
    ReceiveEnd end = ReceiveEnd::Answered;
    ReceiveAnswers(port, host, ReceiveMode::CountLineEnds, lines, kClosingLines, &end);
    // The closing lines confirm nothing, but a port that closed under them, or an error byte among
    // them, leaves the file unconfirmed.
    if (end == ReceiveEnd::PortClosed) word = status::kTimeout;
    if (end == ReceiveEnd::ErrorByte) word = status::kErrorByte | status::kNotAcknowledged;
  }
  if (word != 0 || refused) progress.Reset();
  // Settings that could not be set on an open port: the file went out with the previous ones,
  // which the user is told.
  word |= portBits & status::kSettingsNotSet;
  ReportStatus(host, word | status::kNoSuccessLine);
  host.AppendTerminal(QStringLiteral("%1 Bytes übertragen\r\n").arg(sent));
  host.RepaintTerminal();
  host.CaretToEnd();
  host.SetPollEnabled(true);
}

}  // namespace lxa
