#include "jobs/file_image.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>

namespace lxa {

FileImage::FileImage() : bytes_(new std::uint8_t[kFileImageSize]) {}

FileLoad FileImage::Load(const QString& path, int stopFd) {
  size_ = 0;
  if (path.isEmpty()) return FileLoad::CannotOpen;
  // Not blocking: a FIFO's open would wait for its writer, a pipe's read for its data, and neither
  // could be stopped.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return FileLoad::CannotOpen;
  const FileLoad loaded = Read(fd, stopFd);
  ::close(fd);
  return loaded;
}

FileLoad FileImage::Read(int fd, int stopFd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) return FileLoad::CannotOpen;
  if (S_ISREG(info.st_mode) && info.st_size > kFileImageSize) return FileLoad::TooLarge;
  // A named FIFO reads as ended while no writer has come yet: it is read only once poll() says
  // there is data or its writer has gone. A pipe (pipefs) reads as ended only when its writers
  // have gone, and as "try again" while they are quiet.
  struct statfs fs {};
  const bool namedFifo =
      S_ISFIFO(info.st_mode) && !(::fstatfs(fd, &fs) == 0 && fs.f_type == PIPEFS_MAGIC);
  bool mustWait = namedFifo;
  // The reported size is only a hint: a pipe reports 0, a file may grow. Read until the end.
  std::int64_t got = 0;
  char probe = 0;
  for (;;) {
    if (stopFd >= 0 || mustWait) {
      pollfd waits[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      const int ready = ::poll(waits, stopFd >= 0 ? 2 : 1, mustWait ? -1 : 0);
      if (ready < 0 && errno != EINTR) return FileLoad::CannotOpen;
      if (stopFd >= 0 && (waits[1].revents & POLLIN)) return FileLoad::Stopped;
      if (mustWait && !(waits[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    }
    const bool full = got == kFileImageSize;
    char* at = full ? &probe : reinterpret_cast<char*>(bytes_.get()) + got;
    const auto room = full ? std::size_t{1} : static_cast<std::size_t>(kFileImageSize - got);
    const ssize_t n = ::read(fd, at, room);
    if (n > 0) {
      if (full) return FileLoad::TooLarge;
      got += n;
      mustWait = namedFifo;
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return FileLoad::CannotOpen;
    mustWait = true;  // nothing there yet: wait for data, the writer's end, or a stop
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
    return QCoreApplication::translate(
               "lxa::FileImage", "Fehler: %1 ist zu groß (mehr als %2 Bytes) – nichts gesendet")
        .arg(path, QString::number(kFileImageSize));
  }
  return QCoreApplication::translate(
             "lxa::FileImage",
             "Fehler: %1 ist zu groß (%2 Bytes, höchstens %3 Bytes) – nichts gelesen")
      .arg(path, QString::number(size), QString::number(kFileImageSize));
}

}  // namespace lxa
