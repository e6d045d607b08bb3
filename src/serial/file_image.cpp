/*
 * Holds the single file buffer, allocated once and kept for the process, and fills it from a file
 * in one read, refusing a file larger than the buffer before reading any of it.
 */
#include "serial/file_image.h"

#include <QFile>
#include <memory>

namespace lxa {

std::uint8_t* FileImageData() {
  // Function-local static: created on the first call, thread-safely, and freed at exit; its bytes
  // are not zeroed.
  static const std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[kFileImageSize]);
  return image.get();
}

FileLoad LoadFileImage(const QString& path, std::int32_t& size) {
  size = 0;
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return FileLoad::CannotOpen;
  const qint64 length = file.size();
  if (length > kFileImageSize) return FileLoad::TooLarge;
  // An empty file is not read; size stays 0 and the load is Ok.
  const qint64 got = length > 0 ? file.read(reinterpret_cast<char*>(FileImageData()), length) : 0;
  if (got < 0) return FileLoad::CannotOpen;
  size = static_cast<std::int32_t>(got);
  return FileLoad::Ok;
}

QString FileTooLargeLine(const QString& path, qint64 size) {
  return QStringLiteral("Fehler: %1 ist zu groß (%2 Bytes, höchstens %3 Bytes) – nichts gelesen")
      .arg(path)
      .arg(size)
      .arg(kFileImageSize);
}

}  // namespace lxa
