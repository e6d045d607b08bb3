#pragma once
// The two files a kvc stream leaves the tool in, both with the stream length (4 bytes, low byte
// first) in front of the stream:
//   .kvc  the length and the stream, byte for byte;
//   .c    the same bytes and a final 0x00 as the array kvc_stream, for the monitor firmware.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace lxa {

// The text of the C source file (lines end in CR LF, lower-case hex, 16 stream values a line).
QByteArray KvcCSourceText(std::span<const std::uint8_t> stream);

// Both writers go through a temporary file that replaces the target only when every byte was
// written, so a failed write leaves no half-written file. They return whether the file was written.
bool WriteKvcBinary(const QString& path, std::span<const std::uint8_t> stream);
bool WriteKvcCSource(const QString& path, std::span<const std::uint8_t> stream);

// Reads a .kvc file and returns its stream. Refuses (with a German message in *error) a file that
// cannot be read, is shorter than its length field says, or holds more than the stream area's
// capacity.
std::optional<QByteArray> ReadKvcBinary(const QString& path, QString* error);

}  // namespace lxa
