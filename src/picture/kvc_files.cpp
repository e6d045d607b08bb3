/*
 * Writes a kvc stream as a .kvc binary or as C source, and reads a .kvc binary back. Both writers
 * put the stream length in front through AppendLength and finish through WriteWhole, which
 * replaces the target only on a full write. ReadKvcBinary checks the length field and the start of
 * the stream before it reads the stream itself.
 */
#include "picture/kvc_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include "picture/kvc_stream.h"

namespace lxa {

namespace {

// Four bytes, low byte first. Only the low 32 bits of length survive, which is why both writers
// refuse longer streams.
void AppendLength(QByteArray& out, std::size_t length) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.append(static_cast<char>((length >> shift) & 0xFF));
  }
}

bool WriteWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // On a short write the pending file is cancelled, so commit is never reached and the target is
  // not replaced by part of the bytes.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace

QByteArray KvcCSourceText(std::span<const std::uint8_t> stream) {
  static constexpr char kHex[] = "0123456789abcdef";
  QByteArray text;
  // Each value takes five characters (0xhh,), plus a CR LF for every 16 stream values and room for
  // the array's opening and close.
  text.reserve(static_cast<qsizetype>(64 + stream.size() * 5 + stream.size() / 16 * 2));
  text.append("const unsigned char kvc_stream[]={");
  auto appendValue = [&](std::uint8_t byte) {
    const char value[] = {'0', 'x', kHex[byte >> 4], kHex[byte & 0xF], ','};
    text.append(value, sizeof value);
  };
  QByteArray length;
  AppendLength(length, stream.size());
  // The four length values stand on the opening line. Each stream value whose index is divisible
  // by 16 starts a new line, so a 20-byte stream gives the length line, a line of 16 values, then
  // a line of 4 values ending in 0x00};.
  for (char byte : length) appendValue(static_cast<std::uint8_t>(byte));
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (i % 16 == 0) text.append("\r\n");
    appendValue(stream[i]);
  }
  text.append("0x00};\r\n\r\n");
  return text;
}

bool WriteKvcBinary(const QString& path, std::span<const std::uint8_t> stream) {
  if (stream.size() > 0xFFFFFFFFu) return false;
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(stream.size() + 4));
  AppendLength(bytes, stream.size());
  bytes.append(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
  return WriteWhole(path, bytes);
}

bool WriteKvcCSource(const QString& path, std::span<const std::uint8_t> stream) {
  if (stream.size() > 0xFFFFFFFFu) return false;
  return WriteWhole(path, KvcCSourceText(stream));
}

std::optional<QByteArray> ReadKvcBinary(const QString& path, QString* error) {
  auto refuse = [&](const QString& message) -> std::optional<QByteArray> {
    if (error != nullptr) *error = message;
    return std::nullopt;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return refuse(QCoreApplication::translate("lxa::KvcFiles",
                                              "Fehler: Datei konnte nicht gelesen werden: %1")
                      .arg(path));
  }
  // Never read more than a stream area's worth, whatever the file claims or holds.
  const QByteArray head = file.read(4);
  if (head.size() != 4) {
    return refuse(
        QCoreApplication::translate("lxa::KvcFiles", "Fehler: keine KVC-Datei (zu kurz): %1")
            .arg(path));
  }
  // The top byte is widened to 32 bits before the shift by 24, so a byte of 0x80 or more does not
  // shift into the sign bit of int.
  const std::uint32_t length = static_cast<std::uint8_t>(head[0]) |
                               static_cast<std::uint8_t>(head[1]) << 8 |
                               static_cast<std::uint8_t>(head[2]) << 16 |
                               static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[3])) << 24;
  // A stream begins with its header record; a file whose first bytes after the length are
  // anything else is no kvc file, whatever its length field seems to say.
  static constexpr char kStart[] = {static_cast<char>(kKvcHeader), 'K', 'V', 'P', '1'};
  // peek does not consume, so the header record stays part of the stream read below. A file with
  // fewer than five bytes after the length is compared only on the bytes it has.
  const QByteArray start = file.peek(sizeof kStart);
  if (length == 0 || !QByteArray::fromRawData(kStart, sizeof kStart).startsWith(start)) {
    return refuse(
        QCoreApplication::translate("lxa::KvcFiles", "Fehler: keine KVC-Datei: %1").arg(path));
  }
  // Checked before the read, so an oversized length field never leads to a large allocation.
  if (length > kKvcStreamCapacity) {
    return refuse(
        QCoreApplication::translate("lxa::KvcFiles", "Fehler: KVC-Datei zu groß: %1").arg(path));
  }
  QByteArray stream = file.read(length);
  // Fewer bytes than the length field says means the file is incomplete. Any bytes after the
  // stream are left unread.
  if (stream.size() != static_cast<qsizetype>(length)) {
    return refuse(
        QCoreApplication::translate("lxa::KvcFiles", "Fehler: KVC-Datei unvollständig: %1")
            .arg(path));
  }
  return stream;
}

}  // namespace lxa
