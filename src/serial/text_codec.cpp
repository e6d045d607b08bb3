/*
 * Converts between window text and the monitor's Windows-1252 bytes, with the terminal's control
 * symbols counted as the bytes they stand for. A table of the code page's upper half, built once,
 * serves NarrowText, FirstOutsideWindows1252 and EncodeWindows1252.
 */
#include "serial/text_codec.h"

#include <QHash>
#include <QStringDecoder>

namespace lxa {

int ControlByteOfSymbol(QChar c) {
  const char16_t u = c.unicode();
  // Example: U+241B gives 0x1B and U+2421 gives 0x7F, while U+2420 and U+2422 give -1.
  if (u >= 0x2400 && u < 0x2420) return u - 0x2400;
  if (u == 0x2421) return 0x7F;
  return -1;
}

QString SymbolsToControlCharacters(const QString& text) {
  QString plain = text;
  for (QChar& c : plain) {
    if (const int byte = ControlByteOfSymbol(c); byte >= 0) c = QChar(char16_t(byte));
  }
  return plain;
}

namespace {

// The Windows-1252 byte of every character above U+007F that the code page holds.
const QHash<char16_t, char>& UpperWindows1252() {
  // Built on first use by decoding each byte 0x80..0xFF; a byte that does not decode to exactly
  // one character is left out of the table.
  static const QHash<char16_t, char> upper = [] {
    QHash<char16_t, char> table;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const QString c = MonitorText(QByteArray(1, static_cast<char>(b)));
      if (c.size() == 1) table.insert(c[0].unicode(), static_cast<char>(b));
    }
    return table;
  }();
  return upper;
}

}  // namespace

QByteArray NarrowText(const QString& text) {
  const QHash<char16_t, char>& upper = UpperWindows1252();
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar shown : text) {
    const int symbol = ControlByteOfSymbol(shown);
    const char16_t u = symbol >= 0 ? char16_t(symbol) : shown.unicode();
    // This covers real control characters and their symbols alike, so a tab and U+240A both
    // vanish.
    if (u < 0x20) continue;
    if (u < 0x80) {
      bytes.append(static_cast<char>(u));
    } else if (const auto b = upper.constFind(u); b != upper.constEnd()) {
      bytes.append(*b);
    }
  }
  return bytes;
}

qsizetype FirstOutsideWindows1252(QStringView text) {
  const QHash<char16_t, char>& upper = UpperWindows1252();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    // Control symbols pass, since NarrowText sends them as their byte or drops them.
    if (u < 0x80 || ControlByteOfSymbol(text[i]) >= 0 || upper.contains(u)) continue;
    return i;
  }
  return -1;
}

QString CharacterAt(const QString& text, qsizetype index) {
  if (index < 0 || index >= text.size()) return {};
  const bool pair =
      text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate();
  return text.mid(index, pair ? 2 : 1);
}

QString MonitorText(const QByteArray& bytes) {
  QStringDecoder decoder("windows-1252");
  // Without the decoder, Latin-1 still gives one character per byte.
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  return decoder(bytes);
}

QByteArray EncodeWindows1252(const QString& text) {
  const QHash<char16_t, char>& upper = UpperWindows1252();
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0x80) {
      bytes.append(static_cast<char>(u));
      continue;
    }
    // A surrogate pair is stepped over as one character; its high half is not in the table, so the
    // pair gives a single '?'.
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    bytes.append(upper.value(u, '?'));
  }
  return bytes;
}

}  // namespace lxa
