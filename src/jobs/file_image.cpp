#include "jobs/file_image.h"

#include <QFile>
#include <algorithm>

namespace lxa {

FileImage::FileImage() : bytes_(new std::uint8_t[kFileImageSize]) {}

FileLoad FileImage::Load(const QString& path) {
  size_ = 0;
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return FileLoad::CannotOpen;
  if (file.size() > kFileImageSize) return FileLoad::TooLarge;
  // The reported size is only a hint: a pipe reports 0, a file may grow. Read until the end.
  qint64 got = 0;
  for (;;) {
    char* at = reinterpret_cast<char*>(bytes_.get()) + got;
    if (got == kFileImageSize) {
      char probe = 0;
      const qint64 more = file.read(&probe, 1);
      if (more < 0) return FileLoad::CannotOpen;
      if (more > 0) return FileLoad::TooLarge;
      break;
    }
    const qint64 n = file.read(at, kFileImageSize - got);
    if (n < 0) return FileLoad::CannotOpen;
    if (n == 0) break;  // the end: a read on a pipe blocks until there is data or its end
    got += n;
  }
  size_ = static_cast<std::int32_t>(got);
  return FileLoad::Ok;
}

bool FileImage::Assign(const std::uint8_t* data, std::int32_t size) {
  size_ = 0;
  if (size < 0 || size > kFileImageSize) return false;
  if (size > 0) std::copy_n(data, size, bytes_.get());
  size_ = size;
  return true;
}

QString FileTooLargeLine(const QString& path, qint64 size) {
  // A pipe reports no size: only that it holds more than the image takes is known.
  if (size <= kFileImageSize) {
    return QStringLiteral("Fehler: %1 ist zu groß (mehr als %2 Bytes) – nichts gesendet")
        .arg(path)
        .arg(kFileImageSize);
  }
  return QStringLiteral("Fehler: %1 ist zu groß (%2 Bytes, höchstens %3 Bytes) – nichts gelesen")
      .arg(path)
      .arg(size)
      .arg(kFileImageSize);
}

}  // namespace lxa
