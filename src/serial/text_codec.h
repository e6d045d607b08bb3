#pragma once
// Text to and from the monitor's 8-bit code page, Windows-1252.
#include <QByteArray>
#include <QString>

namespace lxa {

// The terminal shows each control byte as a symbol (U+2400 plus its code, DEL as U+2421). The byte
// a character stands for: the control byte of such a symbol, -1 for every other character.
int ControlByteOfSymbol(QChar c);
// The text with every such symbol turned back into the control character it stands for.
QString SymbolsToControlCharacters(const QString& text);

// Window text to the bytes on the wire: characters below U+0020 dropped, the rest encoded as
// Windows-1252, a character that code page lacks sent as '?'. A control symbol counts as the byte
// it stands for: below 0x20 dropped, DEL sent as 0x7F. No byte below 0x20 comes out.
QByteArray NarrowText(const QString& text);
// Bytes from the monitor to window text, Windows-1252, one character per byte.
QString MonitorText(const QByteArray& bytes);
// Window text to Windows-1252, one byte per character, control characters kept; a character the
// code page lacks (one outside the Basic Multilingual Plane included, both halves of it) becomes
// one '?'.
QByteArray EncodeWindows1252(const QString& text);

}  // namespace lxa
