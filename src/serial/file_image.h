#pragma once
// The one process-wide file image: a whole file read into memory by the firmware procedures and
// by file sending (one job at a time, so never by two at once). Allocated once, never grown.
#include <QString>
#include <cstdint>

namespace lxa {

constexpr std::int32_t kFileImageSize = 10'000'000;

std::uint8_t* FileImageData();

enum class FileLoad { Ok, CannotOpen, TooLarge };

// Reads the file whole into the image with one read; size gets its length. A file larger than the
// image is refused before any of it is read. A file that shrinks while it is read counts with what
// was read; one that grows is read up to the length it had when opened.
FileLoad LoadFileImage(const QString& path, std::int32_t& size);

// The German line for a file refused as too large.
QString FileTooLargeLine(const QString& path, qint64 size);

}  // namespace lxa
