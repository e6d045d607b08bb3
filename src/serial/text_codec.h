#pragma once
// Text to and from the monitor's 8-bit code page, Windows-1252.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace lxa {

// The terminal shows each control byte as a symbol (U+2400 plus its code, DEL as U+2421). The byte
// a character stands for: the control byte of such a symbol, -1 for every other character.
int ControlByteOfSymbol(QChar c);
// The text with every such symbol turned back into the control character it stands for.
QString SymbolsToControlCharacters(const QString& text);

// Window text to the bytes on the wire: characters below U+0020 dropped, the rest encoded as
// Windows-1252. A control symbol counts as the byte it stands for: below 0x20 dropped, DEL sent as
// 0x7F. No byte below 0x20 comes out, and no byte is made up: a character the code page lacks is
// left out, so whoever sends a text refuses it first when FirstOutsideWindows1252 finds one.
QByteArray NarrowText(const QString& text);
// The index of the first character of text that Windows-1252 lacks (a control symbol counts as
// its byte), or -1 when every character has its byte.
qsizetype FirstOutsideWindows1252(QStringView text);
// The character at index as the technician sees it: both halves of a pair of surrogates; an empty
// text for -1.
QString CharacterAt(const QString& text, qsizetype index);
// Bytes from the monitor to window text, Windows-1252, one character per byte.
QString MonitorText(const QByteArray& bytes);
// Window text to Windows-1252, one byte per character, control characters kept; a character the
// code page lacks (one outside the Basic Multilingual Plane included, both halves of it) becomes
// one '?'.
QByteArray EncodeWindows1252(const QString& text);

}  // namespace lxa
