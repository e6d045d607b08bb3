#pragma once
// A whole file in memory: the HEX file of a firmware download or the file of a send-file slot. Each
// job has its own; its capacity is allocated once, when the image is made, and never grown.
#include <QString>
#include <cstdint>
#include <memory>

namespace lxa {

constexpr std::int32_t kFileImageSize = 10'000'000;

enum class FileLoad { Ok, CannotOpen, TooLarge, Stopped };

class FileImage {
 public:
  FileImage();
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;

  // Reads the file to its end into the image, whatever size the file system reports for it (a pipe
  // or a FIFO reports none); Size() gets its length. A file larger than the image is refused:
  // before any of it is read when its size says so, else as soon as reading passes the image's
  // capacity. A FIFO nobody writes yet does not hold the call in its open. With stopFd (a
  // descriptor that turns readable on a stop, such as a signalfd) every wait for more data also
  // watches it, and the load ends with Stopped as soon as it is readable; it is not read.
  FileLoad Load(const QString& path, int stopFd = -1);
  // Takes a copy of bytes that were read once already (lxa-flash hands every port the same file);
  // false, with the image emptied, when they do not fit.
  bool Assign(const std::uint8_t* data, std::int32_t size);
  const std::uint8_t* Data() const { return bytes_.get(); }
  std::int32_t Size() const { return size_; }

 private:
  // Load's reading of an open file.
  FileLoad Read(int fd, int stopFd);

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::int32_t size_ = 0;
};

// The German line for a file refused as too large.
QString FileTooLargeLine(const QString& path, qint64 size);

}  // namespace lxa
