/*
 * Turns a 32-bit image into a kvc stream and back again. KvcPictureOf gives the encoder a borrowed
 * view of an image's pixels. KvcEncoderCore::Run, in a writing form and a counting form, reduces
 * each line's colours to 16-bit values in a work area's buffers and emits the line as raw values,
 * short runs or long runs, whichever is smallest, or folds lines of one colour into repeat
 * records. DecodeKvcStream paints the records back onto a surface, clipped to its size, and
 * ReadKvcHeader reads the opening record. SharedKvcWorkArea holds one work area made on first use.
 */
#include "picture/kvc_stream.h"

#include <algorithm>

namespace lxa {

KvcPicture KvcPictureOf(const QImage& image) {
  KvcPicture picture;
  if (image.isNull()) return picture;
  picture.width = image.width();
  picture.height = image.height();
  // Any other layout gives a view without pixels, which the encoder refuses.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
    return picture;
  }
  // The view borrows the image's memory, so the image must outlive the picture and stay unchanged.
  // stride counts 4-byte pixels per line in memory.
  picture.pixels = reinterpret_cast<const std::uint32_t*>(image.constBits());
  picture.stride = image.bytesPerLine() / 4;
  return picture;
}

// raw_, shortRuns_ and longRuns_ each hold one line of kKvcMaxWidth entries; stream_ holds a whole
// stream up to the capacity.
KvcWorkArea::KvcWorkArea()
    : raw_(new std::uint32_t[kKvcMaxWidth]),
      shortRuns_(new std::uint32_t[kKvcMaxWidth]),
      longRuns_(new std::uint32_t[kKvcMaxWidth]),
      stream_(new std::uint8_t[kKvcStreamCapacity]) {}

KvcWorkArea& SharedKvcWorkArea() {
  // Built on the first call and kept for the rest of the run.
  static KvcWorkArea area;
  return area;
}

bool KvcStreamAlwaysFits(int width, int height) {
  if (width < 0 || height < 0) return false;
  // A line never costs more than its marker plus 2 bytes a pixel, since raw values are always a
  // candidate. Width 100 and height 50 cost at most the header plus 50 x 201 bytes; if that fits,
  // encoding cannot run out of room.
  const auto worst = kKvcHeaderSize + static_cast<std::uint64_t>(height) *
                                          (1 + 2 * static_cast<std::uint64_t>(width));
  return worst <= kKvcStreamCapacity;
}

// The encoder, once for writing the stream and once for measuring it: both take exactly the same
// decisions, the measuring one only counts bytes.
class KvcEncoderCore {
 public:
  template <bool kWrite>
  static std::optional<std::size_t> Run(const KvcPicture& picture, KvcWorkArea& area,
                                        const KvcProgress* progress);
};

template <bool kWrite>
std::optional<std::size_t> KvcEncoderCore::Run(const KvcPicture& picture, KvcWorkArea& area,
                                               const KvcProgress* progress) {
  const int width = picture.width;
  const int height = picture.height;
  if (width < 0 || height < 0 || width > kKvcMaxWidth || height > kKvcMaxHeight) {
    return std::nullopt;
  }
  // A picture with no pixels (an unsupported format) is refused. An empty picture encodes to the
  // header alone.
  if (width > 0 && height > 0 && picture.pixels == nullptr) return std::nullopt;

  std::uint8_t* const out = area.stream_.get();
  std::uint32_t* const raw = area.raw_.get();
  std::uint32_t* const shortRuns = area.shortRuns_.get();
  std::uint32_t* const longRuns = area.longRuns_.get();
  std::size_t pos = 0;
  // Only ever called after the room for the whole record has been checked.
  auto put = [&](std::uint8_t byte) {
    if constexpr (kWrite) out[pos] = byte;
    ++pos;
  };
  // Written as a subtraction: pos never passes the capacity, so this cannot overflow the way pos +
  // bytes could.
  auto fits = [&](std::size_t bytes) { return bytes <= kKvcStreamCapacity - pos; };

  // The header record, eleven bytes: marker, KVP1, width and height low byte first, then two zero
  // bytes.
  put(kKvcHeader);
  put('K');
  put('V');
  put('P');
  put('1');
  put(static_cast<std::uint8_t>(width & 0xFF));
  put(static_cast<std::uint8_t>((width >> 8) & 0xFF));
  put(static_cast<std::uint8_t>(height & 0xFF));
  put(static_cast<std::uint8_t>((height >> 8) & 0xFF));
  put(0x00);
  put(0x00);

  // reference is the colour of the last pixel of the previous non-empty line. repeatPending says
  // one line of that single colour is still owed to the stream. Both start at 0, as the decoder's
  // current colour does.
  std::uint16_t reference = 0;
  bool repeatPending = false;

  for (int y = 0; y < height; ++y) {
    if (progress != nullptr && *progress) (*progress)(y);

    const std::uint32_t* line = picture.pixels + y * picture.stride;
    std::size_t shortCount = 0;  // entries in the short-run list
    std::size_t longCount = 0;   // entries in the long-run list
    std::uint32_t shortRepeat = 0;
    std::uint32_t longRepeat = 0;
    std::uint16_t previous = 0;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = line[x];
      // Bits 16-23, 8-15 and 0-7 of the pixel are taken as red, green and blue; alpha is ignored.
      const std::uint16_t v =
          ReduceColour(static_cast<std::uint8_t>(pixel >> 16),
                       static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel));
      if constexpr (kWrite) raw[x] = v;
      if (x > 0) {
        // An entry keeps the colour in its low 16 bits and the number of extra pixels above them.
        // Short runs hold at most 255 extra and long runs 65535; reaching the cap closes the
        // entry. Example: 300 pixels of one colour give short entries of 256 and 44 pixels (6
        // bytes), one long entry (4 bytes) and 600 raw bytes, so the long form wins.
        if (v != previous || shortRepeat == 255) {
          if constexpr (kWrite) shortRuns[shortCount] = previous | shortRepeat << 16;
          ++shortCount;
          shortRepeat = 0;
        } else {
          ++shortRepeat;
        }
        if (v != previous || longRepeat == 65535) {
          if constexpr (kWrite) longRuns[longCount] = previous | longRepeat << 16;
          ++longCount;
          longRepeat = 0;
        } else {
          ++longRepeat;
        }
      }
      previous = v;
    }
    // Closes the line's last run, since the loop only closes a run when a later pixel ends it.
    if (width > 0) {
      if constexpr (kWrite) {
        shortRuns[shortCount] = previous | shortRepeat << 16;
        longRuns[longCount] = previous | longRepeat << 16;
      }
      ++shortCount;
      ++longCount;
    }

    const std::size_t rawBytes = 2 * static_cast<std::size_t>(width);
    const std::size_t shortBytes = 3 * shortCount;
    const std::size_t longBytes = 4 * longCount;

    // A line that is a single run of the reference colour is not written. Two such lines in a row
    // become one double-repeat byte; a lone one becomes a repeat byte, written before the next
    // other line or at the end.
    if (longCount == 1 && previous == reference) {
      if (repeatPending) {
        if (!fits(1)) return std::nullopt;
        put(kKvcDoubleRepeatLine);
        repeatPending = false;
      } else {
        repeatPending = true;
      }
    } else {
      std::uint8_t marker;
      std::size_t payload;
      // Ties go to raw values, then to short runs.
      if (rawBytes <= shortBytes && rawBytes <= longBytes) {
        marker = kKvcRawLine;
        payload = rawBytes;
      } else if (shortBytes <= longBytes) {
        marker = kKvcShortRunLine;
        payload = shortBytes;
      } else {
        marker = kKvcLongRunLine;
        payload = longBytes;
      }
      // Room for the owed repeat byte, the marker and the payload is checked together, so no
      // record is ever written in part; running out of room gives nullopt.
      if (!fits((repeatPending ? 1 : 0) + 1 + payload)) return std::nullopt;
      if (repeatPending) {
        put(kKvcRepeatLine);
        repeatPending = false;
      }
      put(marker);
      if constexpr (kWrite) {
        // The payload goes straight into the stream with colours low byte first. A short entry
        // adds one count byte, a long entry two.
        std::uint8_t* o = out + pos;
        if (marker == kKvcRawLine) {
          for (int x = 0; x < width; ++x) {
            *o++ = static_cast<std::uint8_t>(raw[x]);
            *o++ = static_cast<std::uint8_t>(raw[x] >> 8);
          }
        } else if (marker == kKvcShortRunLine) {
          for (std::size_t i = 0; i < shortCount; ++i) {
            const std::uint32_t e = shortRuns[i];
            *o++ = static_cast<std::uint8_t>(e);
            *o++ = static_cast<std::uint8_t>(e >> 8);
            *o++ = static_cast<std::uint8_t>(e >> 16);
          }
        } else {
          for (std::size_t i = 0; i < longCount; ++i) {
            const std::uint32_t e = longRuns[i];
            *o++ = static_cast<std::uint8_t>(e);
            *o++ = static_cast<std::uint8_t>(e >> 8);
            *o++ = static_cast<std::uint8_t>(e >> 16);
            *o++ = static_cast<std::uint8_t>(e >> 24);
          }
        }
      }
      // Both modes advance by the same payload, so the measured size equals the written one.
      pos += payload;
    }
    // A line of width 0 leaves reference as it was.
    if (width > 0) reference = previous;
  }

  // A lone owed repeat at the end of the picture still has to be written.
  if (repeatPending) {
    if (!fits(1)) return std::nullopt;
    put(kKvcRepeatLine);
  }
  return pos;
}

std::optional<std::size_t> EncodeKvcStream(const KvcPicture& picture, KvcWorkArea& area,
                                           const KvcProgress& progress) {
  return KvcEncoderCore::Run<true>(picture, area, &progress);
}

std::optional<std::size_t> MeasureKvcStream(const KvcPicture& picture, KvcWorkArea& area) {
  // Passes no progress handler and writes nothing into the area's buffers; the result is the size
  // EncodeKvcStream would return.
  return KvcEncoderCore::Run<false>(picture, area, nullptr);
}

std::optional<KvcHeader> ReadKvcHeader(std::span<const std::uint8_t> stream) {
  // Needs the whole header record and its marker. A wrong KVP1 tag is only reported through
  // magicOk, not refused.
  if (stream.size() < kKvcHeaderSize || stream[0] != kKvcHeader) return std::nullopt;
  KvcHeader header;
  header.magicOk = stream[1] == 'K' && stream[2] == 'V' && stream[3] == 'P' && stream[4] == '1';
  header.width = stream[5] | stream[6] << 8;
  header.height = stream[7] | stream[8] << 8;
  return header;
}

namespace {

// A kvc colour value as an opaque QRgb.
inline std::uint32_t ToRgb32(std::uint16_t value) {
  const Rgb8 c = ExpandColour(value);
  return 0xFF000000u | static_cast<std::uint32_t>(c.red) << 16 |
         static_cast<std::uint32_t>(c.green) << 8 | c.blue;
}

}  // namespace

KvcDecodeResult DecodeKvcStream(std::span<const std::uint8_t> stream, QImage& surface) {
  if (!surface.isNull() && surface.format() != QImage::Format_RGB32 &&
      surface.format() != QImage::Format_ARGB32) {
    // Surfaces of other formats are converted, so each pixel can be written as one 32-bit value. A
    // null surface gets no pixels, but its stream is still checked.
    surface = surface.convertToFormat(QImage::Format_RGB32);
  }
  const std::int64_t surfaceWidth = surface.width();
  const std::int64_t surfaceHeight = surface.height();
  std::uint8_t* const bits = surface.isNull() ? nullptr : surface.bits();
  const std::ptrdiff_t bytesPerLine = surface.bytesPerLine();

  auto lineAt = [&](std::int64_t y) -> std::uint32_t* {
    // Lines past the surface's height are dropped, while their records are still consumed.
    if (bits == nullptr || y < 0 || y >= surfaceHeight) return nullptr;
    return reinterpret_cast<std::uint32_t*>(bits + y * bytesPerLine);
  };
  // Paints count pixels of line y from x on, as far as the surface reaches.
  auto paint = [&](std::int64_t y, std::int64_t x, std::int64_t count, std::uint16_t value) {
    std::uint32_t* line = lineAt(y);
    if (line == nullptr) return;
    const std::int64_t end = std::min(x + count, surfaceWidth);
    if (x >= end) return;
    std::fill(line + x, line + end, ToRgb32(value));
  };

  const std::uint8_t* s = stream.data();
  const std::size_t n = stream.size();
  std::size_t pos = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  bool haveHeader = false;
  std::uint16_t current = 0;

  while (pos < n) {
    const std::uint8_t marker = s[pos];
    // A failure reports the offset and the marker of the record where decoding stopped.
    const KvcDecodeResult failure{KvcDecodeStatus::Ok, pos, marker};
    auto fail = [&](KvcDecodeStatus status) {
      KvcDecodeResult result = failure;
      result.status = status;
      return result;
    };
    if (marker == kKvcHeader) {
      if (n - pos < kKvcHeaderSize) return fail(KvcDecodeStatus::Truncated);
      // Only the width is taken. A later header changes the width of the lines after it but keeps
      // the line count and the current colour.
      width = s[pos + 5] | s[pos + 6] << 8;
      haveHeader = true;
      pos += kKvcHeaderSize;
      continue;
    }
    if (marker != kKvcRawLine && marker != kKvcShortRunLine && marker != kKvcLongRunLine &&
        marker != kKvcRepeatLine && marker != kKvcDoubleRepeatLine) {
      return fail(KvcDecodeStatus::UnknownMarker);
    }
    if (!haveHeader) return fail(KvcDecodeStatus::LineBeforeHeader);

    std::size_t p = pos + 1;
    switch (marker) {
      case kKvcRawLine: {
        // Dividing the remaining bytes, instead of multiplying the width, keeps this check from
        // overflowing.
        if ((n - p) / 2 < static_cast<std::size_t>(width)) return fail(KvcDecodeStatus::Truncated);
        std::uint32_t* line = lineAt(y);
        const std::int64_t visible = line == nullptr ? 0 : std::min(width, surfaceWidth);
        for (std::int64_t x = 0; x < visible; ++x, p += 2) {
          line[x] = ToRgb32(static_cast<std::uint16_t>(s[p] | s[p + 1] << 8));
        }
        // p moves past all width values even when fewer were painted. current takes the line's
        // last value, which repeat records use.
        p = pos + 1 + 2 * static_cast<std::size_t>(width);
        if (width > 0) current = static_cast<std::uint16_t>(s[p - 2] | s[p - 1] << 8);
        ++y;
        break;
      }
      case kKvcShortRunLine:
      case kKvcLongRunLine: {
        const std::size_t entry = marker == kKvcShortRunLine ? 3 : 4;
        for (std::int64_t x = 0; x < width;) {
          if (n - p < entry) return fail(KvcDecodeStatus::Truncated);
          current = static_cast<std::uint16_t>(s[p] | s[p + 1] << 8);
          const std::int64_t count =
              (entry == 3 ? s[p + 2] : (s[p + 2] | s[p + 3] << 8)) + std::int64_t{1};
          paint(y, x, count, current);
          x += count;
          p += entry;
        }
        ++y;
        break;
      }
      case kKvcRepeatLine:
        // A repeat record paints the whole line in the colour the previous record ended on.
        paint(y, 0, width, current);
        ++y;
        break;
      default:  // kKvcDoubleRepeatLine
        paint(y, 0, width, current);
        paint(y + 1, 0, width, current);
        y += 2;
        break;
    }
    pos = p;
  }
  // Reaching the end of the bytes is success, whatever number of lines was decoded.
  return {};
}

}  // namespace lxa
