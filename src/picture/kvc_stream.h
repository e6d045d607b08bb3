#pragma once
// The kvc picture stream: the compressed picture form the monitor firmware shows.
//
// A stream is a sequence of records, each starting with a one-byte marker:
//   0x80 header   "KVP1", width (16 bit LE), height (16 bit LE), 0x00 0x00 (11 bytes in all)
//   0x81 raw line        one colour value per pixel
//   0x82 short-run line  entries: colour value, 8-bit count (paints count + 1 pixels)
//   0x83 long-run line   entries: colour value, 16-bit LE count (paints count + 1 pixels)
//   0x65 repeat line     one line in the current colour
//   0x55 double repeat   two lines in the current colour
// Colour values are 16 bit, little-endian, blue in bits 15-11, green 10-5, red 4-0.
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace lxa {

inline constexpr int kKvcMaxWidth = 20000;   // room of the line lists
inline constexpr int kKvcMaxHeight = 65535;  // the header holds 16 bits
inline constexpr std::size_t kKvcStreamCapacity = 10'000'000;
inline constexpr std::size_t kKvcHeaderSize = 11;

inline constexpr std::uint8_t kKvcHeader = 0x80;
inline constexpr std::uint8_t kKvcRawLine = 0x81;
inline constexpr std::uint8_t kKvcShortRunLine = 0x82;
inline constexpr std::uint8_t kKvcLongRunLine = 0x83;
inline constexpr std::uint8_t kKvcRepeatLine = 0x65;
inline constexpr std::uint8_t kKvcDoubleRepeatLine = 0x55;

struct Rgb8 {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// 8-bit components to a kvc colour value; the low bits are dropped (no rounding).
constexpr std::uint16_t ReduceColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint16_t>((blue >> 3) << 11 | (green >> 2) << 5 | (red >> 3));
}

// A kvc colour value back to 8-bit components; the freed low bits are zero.
constexpr Rgb8 ExpandColour(std::uint16_t value) {
  return Rgb8{static_cast<std::uint8_t>((value & 0x1F) << 3),
              static_cast<std::uint8_t>(((value >> 5) & 0x3F) << 2),
              static_cast<std::uint8_t>((value >> 11) << 3)};
}

// A picture as the encoder reads it: lines of 32-bit 0xAARRGGBB pixels (QRgb); the alpha byte is
// ignored. stride is the distance between the starts of two lines, in pixels.
struct KvcPicture {
  int width = 0;
  int height = 0;
  const std::uint32_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
};

// A view of a Format_RGB32 or Format_ARGB32 image (the image must outlive the view); for any
// other format the view has no pixels and the encoder refuses it.
KvcPicture KvcPictureOf(const QImage& image);

// The encoder's work areas: three line lists of kKvcMaxWidth 32-bit entries and the stream area of
// kKvcStreamCapacity bytes. Allocated once and reused by every conversion.
class KvcWorkArea {
 public:
  KvcWorkArea();
  KvcWorkArea(const KvcWorkArea&) = delete;
  KvcWorkArea& operator=(const KvcWorkArea&) = delete;

  // The bytes of the last stream encoded here (valid up to the length EncodeKvcStream returned).
  const std::uint8_t* Stream() const { return stream_.get(); }

 private:
  friend class KvcEncoderCore;
  std::unique_ptr<std::uint32_t[]> raw_;
  std::unique_ptr<std::uint32_t[]> shortRuns_;
  std::unique_ptr<std::uint32_t[]> longRuns_;
  std::unique_ptr<std::uint8_t[]> stream_;
};

// The program's one work area, allocated on first use.
KvcWorkArea& SharedKvcWorkArea();

// Called once per line, before the line is read, with the line number counted from 0.
using KvcProgress = std::function<void(int line)>;

// Encodes the picture into the work area's stream area and returns the stream length. Returns
// nothing (and leaves the stream area's contents unspecified) when the picture is wider than
// kKvcMaxWidth, higher than kKvcMaxHeight or its stream would not fit into kKvcStreamCapacity.
std::optional<std::size_t> EncodeKvcStream(const KvcPicture& picture, KvcWorkArea& area,
                                           const KvcProgress& progress = {});

// The length EncodeKvcStream would return, without writing the stream and without progress.
std::optional<std::size_t> MeasureKvcStream(const KvcPicture& picture, KvcWorkArea& area);

// Whether a picture of this size fits whatever its content: 11 + h * (1 + 2w) <= capacity.
bool KvcStreamAlwaysFits(int width, int height);

enum class KvcDecodeStatus {
  Ok,
  UnknownMarker,     // a marker byte that is none of the six
  LineBeforeHeader,  // a line record before the first header record
  Truncated,         // a record that runs past the end of the stream
};

struct KvcDecodeResult {
  KvcDecodeStatus status = KvcDecodeStatus::Ok;
  std::size_t position = 0;  // start of the offending record
  std::uint8_t marker = 0;   // its marker
};

// Paints the stream onto the surface (Format_RGB32 or Format_ARGB32; other formats are converted
// to Format_RGB32 first). Pixels outside the surface are not painted. Stops at the first bad
// record; whatever was painted before it stays.
KvcDecodeResult DecodeKvcStream(std::span<const std::uint8_t> stream, QImage& surface);

struct KvcHeader {
  int width = 0;
  int height = 0;
  bool magicOk = false;  // "KVP1"
};

// The header record at the start of a stream, if the stream starts with a complete one.
std::optional<KvcHeader> ReadKvcHeader(std::span<const std::uint8_t> stream);

}  // namespace lxa
