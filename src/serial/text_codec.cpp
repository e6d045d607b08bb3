#include "serial/text_codec.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace lxa {

int ControlByteOfSymbol(QChar c) {
  const char16_t u = c.unicode();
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

QByteArray NarrowText(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (QChar c : text) {
    if (const int byte = ControlByteOfSymbol(c); byte >= 0) c = QChar(char16_t(byte));
    if (c.unicode() >= 0x20) kept.append(c);
  }
  QStringEncoder encoder("windows-1252");
  QByteArray bytes = encoder.isValid() ? QByteArray(encoder(kept)) : kept.toLatin1();
  // The encoder marks a character the code page lacks with SUB (0x1A); it goes out as '?'.
  for (char& b : bytes) {
    if (static_cast<unsigned char>(b) < 0x20) b = '?';
  }
  return bytes;
}

QString MonitorText(const QByteArray& bytes) {
  QStringDecoder decoder("windows-1252");
  if (!decoder.isValid()) return QString::fromLatin1(bytes);
  return decoder(bytes);
}

QByteArray EncodeWindows1252(const QString& text) {
  static const QHash<char16_t, char> upper = [] {
    QHash<char16_t, char> table;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const QString c = MonitorText(QByteArray(1, static_cast<char>(b)));
      if (c.size() == 1) table.insert(c[0].unicode(), static_cast<char>(b));
    }
    return table;
  }();
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (u < 0x80) {
      bytes.append(static_cast<char>(u));
      continue;
    }
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    bytes.append(upper.value(u, '?'));
  }
  return bytes;
}

}  // namespace lxa
