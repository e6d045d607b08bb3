/*
 * Decides from a BMP file's bytes whether its pixel data are all there. CheckBmpData reads the
 * file header and either the old core header or an info header, works out where the pixel data
 * begin, then either compares the room left against height rows of padded stride for uncompressed
 * and bit-field images, or walks the RLE8 or RLE4 records through RleComplete. A header size, bit
 * depth or compression it does not know gives NotChecked. CheckBmpFile maps a file from disk and
 * hands its bytes to CheckBmpData.
 */
#include "picture/bmp_data.h"

#include <QFile>
#include <algorithm>

namespace lxa {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // the old OS/2 header: 16-bit sizes, 3-byte palette
constexpr std::uint32_t kInfoHeaderSize = 40;

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kAlphaBitFields = 6
};

// Little-endian reads with no bounds checks, so callers must first make sure the bytes at and
// after at exist.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}

// Walks RLE data from at: true when it reaches its end-of-bitmap code or the end of the last row
// before the bytes run out.
bool RleComplete(std::span<const std::uint8_t> file, std::uint64_t at, std::uint64_t rows,
                 bool fourBit) {
  // Each record is two bytes, count then code; only the delta and the pixels given one by one take
  // further bytes.
  const std::uint64_t size = file.size();
  std::uint64_t row = 0;
  while (row < rows) {
    if (at + 2 > size) return false;
    const std::uint8_t count = file[at];
    const std::uint8_t code = file[at + 1];
    at += 2;
    // A nonzero first byte is an encoded run: its two bytes are the whole record, and the row goes
    // on.
    if (count > 0) continue;  // a run of count pixels
    switch (code) {
      case 0:  // end of line
        ++row;
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // delta: right and down
        if (at + 2 > size) return false;
        // Only the downward step of a delta moves rows, and a delta that jumps past the last row
        // ends the walk as complete.
        row += file[at + 1];
        at += 2;
        break;
      default: {  // code pixels given one by one, padded to a 16-bit boundary
        // Example: RLE4 with code 5 holds 3 bytes of pixels, padded to 4; RLE8 with code 3 holds 3
        // bytes, also padded to 4.
        const std::uint64_t bytes = fourBit ? (code + 1u) / 2 : code;
        at += (bytes + 1) & ~std::uint64_t{1};
        if (at > size) return false;
      }
    }
  }
  return true;
}

}  // namespace

BmpData CheckBmpData(std::span<const std::uint8_t> file) {
  // At least 18 bytes are needed to read the data offset (bytes 10 to 13) and the header size
  // (bytes 14 to 17).
  if (file.size() < kFileHeaderSize + 4 || file[0] != 'B' || file[1] != 'M')
    return BmpData::NotChecked;
  const std::uint32_t dataOffset = U32(file, 10);
  const std::uint32_t headerSize = U32(file, kFileHeaderSize);
  // Only the 12-byte core header and headers of 40 to 1024 bytes are known.
  if (headerSize != kCoreHeaderSize && (headerSize < kInfoHeaderSize || headerSize > 1024)) {
    return BmpData::NotChecked;
  }
  const std::uint64_t headerEnd = kFileHeaderSize + headerSize;
  if (file.size() < headerEnd) return BmpData::Truncated;

  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = kRgb, colours = 0;
  if (headerSize == kCoreHeaderSize) {
    width = U16(file, 18);
    height = U16(file, 20);
    bits = U16(file, 24);
  } else {
    // Read as signed, because a negative height marks top-down rows; rows below takes its
    // magnitude.
    width = static_cast<std::int32_t>(U32(file, 18));
    height = static_cast<std::int32_t>(U32(file, 22));
    bits = U16(file, 28);
    compression = U32(file, 30);
    colours = U32(file, 46);
  }
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
  if (width <= 0 || rows == 0) return BmpData::NotChecked;

  // Where the pixel data begin: at their offset, unless it points into what precedes them.
  std::uint64_t start = headerEnd;
  // Only a plain 40-byte info header is followed by separate masks, three or four of 4 bytes each;
  // larger headers hold the masks inside.
  if (headerSize == kInfoHeaderSize && compression == kBitFields) start += 12;
  if (headerSize == kInfoHeaderSize && compression == kAlphaBitFields) start += 16;
  if (bits <= 8) {
    if (colours > 256) return BmpData::NotChecked;
    // With no colour count given, 2^bits entries are assumed: 256 for 8 bits, taking 768 bytes
    // after a core header and 1024 after an info header.
    const std::uint64_t entries = colours != 0 ? colours : std::uint64_t{1} << bits;
    start += entries * (headerSize == kCoreHeaderSize ? 3 : 4);
  }
  start = std::max<std::uint64_t>(start, dataOffset);

  const bool known = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (!known) return BmpData::NotChecked;
  switch (compression) {
    case kRgb:
    case kBitFields:
    case kAlphaBitFields: {
      // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240+31)/32*4 = 32 bytes.
      // Dividing the room by rows, instead of multiplying stride by rows, keeps the comparison
      // from overflowing.
      const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
      if (start > file.size()) return BmpData::Truncated;
      return stride <= (file.size() - start) / rows ? BmpData::Complete : BmpData::Truncated;
    }
    case kRle8:
    case kRle4:
      if (bits != (compression == kRle8 ? 8u : 4u)) return BmpData::NotChecked;
      return RleComplete(file, start, rows, compression == kRle4) ? BmpData::Complete
                                                                  : BmpData::Truncated;
    default:
      return BmpData::NotChecked;
  }
}

BmpData CheckBmpFile(const QString& path) {
  QFile file(path);
  // An empty or unopenable file is left to the toolkit's reader. The mapped bytes are only used
  // before unmap.
  if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) return BmpData::NotChecked;
  uchar* bytes = file.map(0, file.size());
  if (!bytes) return BmpData::NotChecked;
  const BmpData result = CheckBmpData({bytes, static_cast<std::size_t>(file.size())});
  file.unmap(bytes);
  return result;
}

}  // namespace lxa
