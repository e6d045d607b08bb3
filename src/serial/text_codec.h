#pragma once
// Text to and from the monitor's 8-bit code page, Windows-1252.
#include <QByteArray>
#include <QString>

namespace lxa {

// Window text to the bytes on the wire: characters below U+0020 dropped, the rest encoded as
// Windows-1252, a character that code page lacks sent as '?'. No byte below 0x20 comes out.
QByteArray NarrowText(const QString& text);
// Bytes from the monitor to window text, Windows-1252, one character per byte.
QString MonitorText(const QByteArray& bytes);
// Window text to Windows-1252, one byte per character, control characters kept; a character the
// code page lacks (one outside the Basic Multilingual Plane included, both halves of it) becomes
// one '?'.
QByteArray EncodeWindows1252(const QString& text);

}  // namespace lxa
