/*
 * Holds the terminal's text rules: logical lines and command checks, terminal files in four
 * encodings, and the path of the monitor's bytes into the window. Received bytes gather in
 * ReceivedText until a pause or a time limit, DisplayMapper turns their line ends and control
 * characters into what the window shows, and SplitForDisplay or PageForText cut that into
 * paragraphs of bounded length. For Enter, LineAtCaret and CommandAtCaret pick the command out of
 * the line, using where each character came from.
 */
#include "terminal/terminal.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

#include "serial/monitor_bytes.h"
#include "serial/text_codec.h"

namespace lxa {

QStringList TerminalLines(const QString& text) {
  QStringList lines;
  QString line;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      lines << line;
      line.clear();
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    } else {
      line += c;
    }
  }
  // A text ending in a line end gets no empty last line, while "a\n\nb" keeps its empty middle
  // line.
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

bool HoldsCommandCharacter(QStringView line) {
  for (const QChar c : line) {
    for (const char* k = kCommandCharacters; *k; ++k) {
      // Compared as characters, so no encoding is needed and a character outside the code page
      // never matches.
      if (c == QLatin1Char(*k)) return true;
    }
  }
  return false;
}

int FirstLineOverCommandLimit(const QStringList& lines) {
  for (int i = 0; i < lines.size(); ++i) {
    // The limit applies to the bytes NarrowText would send, not to characters.
    if (NarrowText(lines[i]).size() > kMaxLineBytes) return i;
  }
  return -1;
}

QString LineOverCommandLimitMessage(int index, const QString& line) {
  // The German text is also the translation key, so changing it detaches existing translations.
  return QCoreApplication::translate(
             "lxa::Terminal",
             "Fehler: Zeile %1 ist zu lang (%2 Bytes, höchstens %3) – nichts gesendet")
      .arg(index + 1)
      .arg(NarrowText(line).size())
      .arg(kMaxLineBytes);
}

QString DecodeTerminalFile(const QByteArray& bytes, TextEncoding& encoding) {
  QString text;
  // The byte-order mark is taken here; the decoders keep a U+FEFF that follows it as text (by
  // default they would drop it as a second mark, and each load and save would lose one).
  const auto decode = [&bytes](QStringConverter::Encoding from, qsizetype markSize) {
    QStringDecoder d(from, QStringConverter::Flag::ConvertInitialBom);
    return QString(d(bytes.mid(markSize)));
  };
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    encoding = TextEncoding::Utf8Bom;
    text = decode(QStringConverter::Utf8, 3);
  } else if (bytes.startsWith("\xFF\xFE")) {
    encoding = TextEncoding::Utf16LeBom;
    text = decode(QStringConverter::Utf16LE, 2);
  } else if (bytes.startsWith("\xFE\xFF")) {
    encoding = TextEncoding::Utf16BeBom;
    text = decode(QStringConverter::Utf16BE, 2);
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

QByteArray ByteOrderMark(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8Bom:
      return QByteArray("\xEF\xBB\xBF");
    case TextEncoding::Utf16LeBom:
      return QByteArray("\xFF\xFE");
    case TextEncoding::Utf16BeBom:
      return QByteArray("\xFE\xFF");
    case TextEncoding::Windows1252:
      break;
  }
  return {};
}

QByteArray EncodeTerminalLine(const QString& line, TextEncoding encoding) {
  // Symbols turn back into their control characters before encoding, so a saved file holds the
  // bytes the monitor sent; in Windows-1252 a missing character becomes '?'.
  const QString text = SymbolsToControlCharacters(line) + QStringLiteral("\r\n");
  switch (encoding) {
    case TextEncoding::Utf8Bom:
      return text.toUtf8();
    case TextEncoding::Utf16LeBom: {
      QStringEncoder e(QStringConverter::Utf16LE);
      return QByteArray(e(text));
    }
    case TextEncoding::Utf16BeBom: {
      QStringEncoder e(QStringConverter::Utf16BE);
      return QByteArray(e(text));
    }
    case TextEncoding::Windows1252:
      break;
  }
  return EncodeWindows1252(text);
}

QByteArray EncodeTerminalFile(const QStringList& lines, TextEncoding encoding) {
  // An empty list gives the mark alone.
  QByteArray bytes = ByteOrderMark(encoding);
  for (const QString& line : lines) bytes += EncodeTerminalLine(line, encoding);
  return bytes;
}

// ---------------------------------------------------------------------------------------------

QString DisplayMapper::Map(QStringView text) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    const bool wasAfterCr = afterCr_;
    // Set for every character, so only an LF directly after a CR is swallowed; it is kept across
    // calls, so "a\r" then "\nb" show as "a\n" and "b".
    afterCr_ = u == '\r';
    if (u == '\r') {
      shown += QLatin1Char('\n');
    } else if (u == '\n') {
      if (!wasAfterCr) shown += QLatin1Char('\n');  // else the LF of a CR LF already shown
    } else if (u == QChar::ParagraphSeparator) {
      shown += QLatin1Char('\n');
    } else if (u == 0xFDD0 || u == 0xFDD1) {
      shown += QChar(QChar::ReplacementCharacter);  // the window's own frame marks
    } else if (u == '\t') {
      shown += c;
    } else if (u < 0x20) {
      // For example ESC (0x1B) shows as U+241B, the form ControlByteOfSymbol reads back.
      shown += QChar(char16_t(0x2400 + u));
    } else if (u == 0x7F) {
      shown += QChar(char16_t(0x2421));
    } else {
      shown += c;
    }
  }
  return shown;
}

QString ReceivedText::Tick(const QByteArray& bytes, qint64 nowMs) {
  if (bytes.isEmpty()) {
    // A pause (not just a tick that came early): the burst ends with what it gathered.
    if (nowMs - last_ < pauseMs_) return {};
    QString shown = Take();
    inBurst_ = false;
    return shown;
  }
  // last_ moves with every non-empty tick, so the pause is measured from the newest bytes; first_
  // marks the oldest byte still waiting.
  last_ = nowMs;
  if (bytes_.isEmpty()) first_ = nowMs;
  bytes_ += bytes;
  // Example with pauseMs 100 and longestMs 500: bytes at 0, 200 and 400 wait; bytes at 500 make
  // 500 - 0 reach 500, and everything is shown with the burst still open.
  if (nowMs - first_ < longestMs_) return {};
  QString shown = Take();
  inBurst_ = true;  // the monitor is still sending: the next piece continues this one
  return shown;
}

QString ReceivedText::Flush() {
  QString shown = Take();
  inBurst_ = false;
  return shown;
}

QString ReceivedText::Take() {
  if (bytes_.isEmpty()) return {};
  // Only the first piece of a burst gets the blank; the callers set inBurst_ afterwards.
  QString shown = inBurst_ ? QString() : QStringLiteral(" ");
  shown += MonitorText(bytes_);
  bytes_.clear();
  return shown;
}

QString ScrollbackLine() {
  return QCoreApplication::translate(
             "lxa::Terminal",
             "[Ältere Zeilen wurden entfernt – das Terminal behält die letzten %1 Zeilen]")
      .arg(kScrollbackLines);
}

std::vector<DisplayPiece> SplitForDisplay(QStringView mapped, qsizetype column, int limit) {
  // The first piece always exists, even when empty, since it is the text that goes behind the
  // caret.
  std::vector<DisplayPiece> pieces(1);
  qsizetype at = 0;
  for (;;) {
    qsizetype lineEnd = mapped.indexOf(QLatin1Char('\n'), at);
    if (lineEnd < 0) lineEnd = mapped.size();
    while (at < lineEnd) {
      // Checked before taking, so a line that ends exactly at the limit adds no empty
      // continuation.
      if (column >= limit) {
        pieces.push_back({QString(), true});
        column = 0;
      }
      // Example with column 3 and limit 4: "abcdef\ngh" gives "a", then "bcde" and "f" as
      // continuations, then "gh" as a line of its own.
      const qsizetype take = std::min<qsizetype>(limit - column, lineEnd - at);
      pieces.back().text += mapped.mid(at, take);
      at += take;
      column += take;
    }
    if (lineEnd == mapped.size()) break;
    // A '\n' starts a paragraph that is no continuation; a trailing '\n' leaves an empty last
    // piece.
    pieces.push_back({});
    column = 0;
    at = lineEnd + 1;
  }
  return pieces;
}

TerminalPage PageForText(QStringView mapped, int keep, int limit) {
  std::vector<DisplayPiece> pieces = SplitForDisplay(mapped, 0, limit);
  TerminalPage page;
  const bool dropped = pieces.size() > static_cast<std::size_t>(keep);
  if (dropped) {
    // Only the newest keep pieces stay; the first of them has lost the piece it continued, so it
    // becomes a line start under the marker.
    pieces.erase(pieces.begin(), pieces.end() - keep);
    pieces.front().continuesLine = false;
    page.text = ScrollbackLine() + QLatin1Char('\n');
    page.kinds.push_back(paragraph::kScrollbackMarker);
  }
  page.text.reserve(page.text.size() + mapped.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) page.text += QLatin1Char('\n');
    page.text += pieces[i].text;
    page.kinds.push_back(pieces[i].continuesLine ? paragraph::kContinuation
                                                 : paragraph::kLineStart);
  }
  return page;
}

QString LineAtCaret(const QString& line, qsizetype caret) {
  caret = std::clamp<qsizetype>(caret, 0, line.size());
  const qsizetype start = caret == 0 ? 0 : line.lastIndexOf(QChar::LineSeparator, caret - 1) + 1;
  qsizetype end = line.indexOf(QChar::LineSeparator, caret);
  if (end < 0) end = line.size();
  return line.mid(start, end - start);
}

QString HexDumpLine(qint64 offset, QByteArrayView bytes) {
  // Example: offset 416 gives "000001A0 ".
  QString line = QStringLiteral("%1 ").arg(offset, 8, 16, QLatin1Char('0')).toUpper();
  QString characters;
  for (qsizetype i = 0; i < 16; ++i) {
    // A second blank between the eighth and ninth byte splits two groups of eight.
    if (i == 8) line += QLatin1Char(' ');
    if (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      line += QStringLiteral(" %1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
      characters += b >= 0x20 && b < 0x7F ? QLatin1Char(static_cast<char>(b)) : QLatin1Char('.');
    } else {
      // Missing bytes are padded so the character column of a short last line stays aligned.
      line += QStringLiteral("   ");
    }
  }
  return line + QStringLiteral("  |") + characters + QLatin1Char('|');
}

std::optional<QByteArray> ParseHexBytes(QStringView text) {
  QByteArray bytes;
  int high = -1;
  for (const QChar c : text) {
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      // A blank between two digits of one pair, as in "1 B", makes the text invalid.
      if (high >= 0) return std::nullopt;  // half a pair
      continue;
    }
    // Non-ASCII characters fail before the lookup; toLower lets upper-case digits match.
    const int digit =
        c.unicode() < 0x80
            ? QByteArray("0123456789abcdef").indexOf(static_cast<char>(c.toLower().unicode()))
            : -1;
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes += static_cast<char>(high * 16 + digit);
      high = -1;
      if (bytes.size() > kMostHexBytes) return std::nullopt;
    }
  }
  // An odd number of digits, or a text of blanks only, gives nothing.
  if (high >= 0 || bytes.isEmpty()) return std::nullopt;
  return bytes;
}

QString CommandAtCaret(const QString& line, const std::vector<Origin>& origins, qsizetype caret) {
  caret = std::clamp<qsizetype>(caret, 0, line.size());
  const qsizetype start = caret == 0 ? 0 : line.lastIndexOf(QChar::LineSeparator, caret - 1) + 1;
  qsizetype end = line.indexOf(QChar::LineSeparator, caret);
  if (end < 0) end = line.size();
  const auto typed = [&](qsizetype i) {
    // typed is false outside the soft line holding the caret and past origins, so no run crosses a
    // U+2028.
    return i >= start && i < end && i < static_cast<qsizetype>(origins.size()) &&
           origins[static_cast<std::size_t>(i)] == Origin::Typed;
  };
  // The typed run the caret touches: the character before or after it is typed.
  qsizetype runStart = caret;
  // A typed character just before the caret wins over one at it; with neither, Enter takes the
  // whole soft line.
  if (typed(caret - 1)) {
    runStart = caret - 1;
  } else if (!typed(caret)) {
    return line.mid(start, end - start);
  }
  while (typed(runStart - 1)) --runStart;
  qsizetype runEnd = runStart;
  while (typed(runEnd)) ++runEnd;
  // The run is returned alone only when received text stands in front of it in the same soft line.
  // Example: received "Wert: " then typed "x=1" gives "x=1"; after loaded text only, the whole
  // part is sent.
  for (qsizetype i = start; i < runStart; ++i) {
    if (i < static_cast<qsizetype>(origins.size()) &&
        origins[static_cast<std::size_t>(i)] == Origin::Received)
      return line.mid(runStart, runEnd - runStart);
  }
  return line.mid(start, end - start);
}

}  // namespace lxa
