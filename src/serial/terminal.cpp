/*
 * Turns terminal text into logical lines, converts terminal files between bytes and text, and runs
 * the job that sends the terminal to the monitor. The job refuses every line when any one is too
 * long, sends nothing to a closed port, and otherwise sends each line, echoes it and waits for its
 * answer before the next. Polling is switched on again on every way out.
 */
#include "terminal.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "deadline.h"
#include "job_runner.h"
#include "serial_port.h"
#include "status.h"

namespace lxa {

// Example: "a\r\nb\rc" gives a, b and c, and "a\n\nb" gives a, an empty line and b.
QStringList TerminalLines(const QString& text) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines << line;
      line.clear();
      // A CR followed by LF is one line end; skipping the LF keeps it from ending an extra empty
      // line.
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    } else {
      line += c;
    }
  }
  // Only a non-empty rest becomes the last line, so "a\n" gives just a.
  if (!line.isEmpty()) lines << line;
  return lines;
}

bool HoldsCommandCharacter(const QByteArray& narrowLine) {
  for (const char c : narrowLine) {
    for (const char* k = kCommandCharacters; *k; ++k) {
      if (c == *k) return true;
    }
  }
  return false;
}

int FirstOverlongLine(const QStringList& lines) {
  for (int i = 0; i < lines.size(); ++i) {
    // Length counts the bytes that would be sent, so dropped control characters and characters
    // without a Windows-1252 byte are not counted.
    if (NarrowText(lines[i]).size() > kMaxLineBytes) return i;
  }
  return -1;
}

QString OverlongLineMessage(int index, const QString& line) {
  return QStringLiteral("Fehler: Zeile %1 ist zu lang (%2 Bytes, höchstens %3) – nichts gesendet")
      .arg(index + 1)
      .arg(NarrowText(line).size())
      .arg(kMaxLineBytes);
}

QString DecodeTerminalFile(const QByteArray& bytes, TextEncoding& encoding) {
  QString text;
  // The mark is cut off before decoding, and encoding tells the caller which one was found, so the
  // file can be written back the same way.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    encoding = TextEncoding::Utf8Bom;
    text = QString::fromUtf8(bytes.mid(3));
  } else if (bytes.startsWith("\xFF\xFE")) {
    encoding = TextEncoding::Utf16LeBom;
    QStringDecoder d(QStringConverter::Utf16LE);
    text = d(bytes.mid(2));
  } else if (bytes.startsWith("\xFE\xFF")) {
    encoding = TextEncoding::Utf16BeBom;
    QStringDecoder d(QStringConverter::Utf16BE);
    text = d(bytes.mid(2));
  } else {
    encoding = TextEncoding::Windows1252;
    text = MonitorText(bytes);
  }
  QString normal;
  normal.reserve(text.size() + text.size() / 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      normal += QStringLiteral("\r\n");
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    } else {
      normal += c;
    }
  }
  return normal;
}

QByteArray EncodeTerminalFile(const QStringList& lines, TextEncoding encoding) {
  // An empty list gives no bytes but the mark; otherwise the last line also gets its CR LF.
  const QString text = lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  switch (encoding) {
    case TextEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LeBom: {
      QStringEncoder e(QStringConverter::Utf16LE);
      return QByteArray("\xFF\xFE") + QByteArray(e(text));
    }
    case TextEncoding::Utf16BeBom: {
      QStringEncoder e(QStringConverter::Utf16BE);
      return QByteArray("\xFE\xFF") + QByteArray(e(text));
    }
    case TextEncoding::Windows1252: break;
  }
  QStringEncoder e("windows-1252");
  QByteArray bytes = e(text);
  // The encoder marks what the code page lacks with SUB; the file gets '?' there.
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    // Only when text and bytes are equally long does index i name the same character in both; a
    // real U+001A in the text stays as it is.
    if (bytes[i] == '\x1A' && text.size() == bytes.size() && text[i] != QChar(0x1A)) bytes[i] = '?';
  }
  return bytes;
}

void SendTerminalJob(JobContext& job) {
  JobHost& host = job.host;
  const StatusWord portBits = BeginJob(job);
  // Any parameter other than 0 gives no lines, so the job only switches polling back on.
  const QStringList lines = job.parameter == 0 ? TerminalLines(host.TerminalText()) : QStringList();
  StatusWord error = 0;
  if (lines.isEmpty()) {
    host.SetPollEnabled(true);
    return;
  }
  // The message is the only report here: error stays 0 and no line is sent.
  if (const int bad = FirstOverlongLine(lines); bad >= 0) {
    host.AddTerminalLine(OverlongLineMessage(bad, lines[bad]));
  } else if (portBits & status::kPortNotOpened) {
    error = portBits;  // nothing goes to a port that is not open
  } else {
    host.SetProgressRange(0, static_cast<int>(lines.size()) - 1);
    host.SetProgress(0);
    ArmDeadline(SharedDeadline(), 2);
    QByteArray dropped;
    // What was already waiting is read and discarded, so it is not taken for the first line's
    // answer.
    ReadAvailable(job.port, dropped);
    for (const QString& line : lines) {
      if (error || job.stopRequested()) break;
      if (!SendLine(job.port, line)) error = status::kWriteIncomplete;
      host.AppendTerminal(line + QLatin1Char(' '));
      if (error) break;
      ArmDeadline(SharedDeadline(), 1000);
      int answered = 0;
      if (!ReceiveAnswers(job.port, host, ReceiveMode::CountLineEnds, answered, 1)) {
        error = status::kErrorByte;
      }
      // With no answer counted, kTimeout replaces any kErrorByte; either one ends the loop at its
      // next check.
      if (answered == 0) error = status::kTimeout;
      host.RepaintTerminal();
    }
  }
  ReportStatus(host, error | status::kNoSuccessLine);
  host.CaretToEnd();
  host.SetPollEnabled(true);
}

}  // namespace lxa
