#pragma once
// Whether a BMP file holds all the pixel data its header declares. The toolkit's reader returns a
// picture even when the pixel data stop early, with the rows it never read left as they were in
// memory; such a file must be refused before it is converted.
#include <QString>
#include <cstdint>
#include <span>

namespace lxa {

enum class BmpData {
  Complete,    // every row is in the file
  Truncated,   // the file ends before the rows its header declares, or its RLE data end early
  NotChecked,  // a header this check does not know (or not a BMP): the toolkit's reader decides
};

// Uncompressed rows (1, 4, 8, 16, 24 or 32 bits, bit fields included) need height rows of
// 4-byte aligned width x bits from the pixel data offset (or from the end of header, masks and
// palette, when the offset points before them). RLE8 and RLE4 data must reach their end-of-bitmap
// code, or the end of the last row, without running out of bytes.
BmpData CheckBmpData(std::span<const std::uint8_t> file);
// The same for a file on disk, mapped rather than read; NotChecked when it cannot be mapped.
BmpData CheckBmpFile(const QString& path);

}  // namespace lxa
