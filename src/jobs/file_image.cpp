#include "jobs/file_image.h"

#include <QFile>

namespace lxa {

FileImage::FileImage() : bytes_(new std::uint8_t[kFileImageSize]) {}

FileLoad FileImage::Load(const QString& path) {
  size_ = 0;
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return FileLoad::CannotOpen;
  const qint64 length = file.size();
  if (length > kFileImageSize) return FileLoad::TooLarge;
  const qint64 got = length > 0 ? file.read(reinterpret_cast<char*>(bytes_.get()), length) : 0;
  if (got < 0) return FileLoad::CannotOpen;
  size_ = static_cast<std::int32_t>(got);
  return FileLoad::Ok;
}

QString FileTooLargeLine(const QString& path, qint64 size) {
  return QStringLiteral("Fehler: %1 ist zu groß (%2 Bytes, höchstens %3 Bytes) – nichts gelesen")
      .arg(path)
      .arg(size)
      .arg(kFileImageSize);
}

}  // namespace lxa
