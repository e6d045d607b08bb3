/*
 * Keeps the station's log as one append-only descriptor. Open checks the target, cuts a broken
 * last record and sets fd_ only on success; Append returns false until then. Regular files are
 * fsynced after each record and cut back on a partial write, while the null device is neither
 * synced nor cut back.
 */
#include "flash/unit_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace lxa::flash {

namespace {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The offset just behind the last line end of the file, searched back from its end.
off_t EndOfLastLine(int fd, off_t size) {
  char block[4096];
  off_t end = size;
  while (end > 0) {
    // Reads backwards in blocks of at most 4096 bytes. For a 10000-byte file the first read covers
    // 5904 to 10000, and a line end at block index 100 gives 6005; a failed or empty read gives
    // -1, and a file with no line end gives 0.
    const off_t from = end > static_cast<off_t>(sizeof block) ? end - sizeof block : 0;
    const ssize_t n = ::pread(fd, block, static_cast<std::size_t>(end - from), from);
    if (n <= 0) return -1;
    for (ssize_t i = n - 1; i >= 0; --i) {
      if (block[i] == '\n') return from + i + 1;
    }
    end = from;
  }
  return 0;
}

}  // namespace

UnitLog::~UnitLog() {
  if (fd_ >= 0) ::close(fd_);
}

QString UnitLog::Open(const QString& path, const QString& firmware) {
  const QByteArray name = QFile::encodeName(path);
  // Without blocking: a FIFO nobody reads must not hold the station.
  const int fd =
      ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    return QCoreApplication::translate("lxa::UnitLog",
                                       "das Protokoll %1 kann nicht geöffnet werden (%2)")
        .arg(path, ErrnoText(errno));
  }
  struct stat st {};
  ::fstat(fd, &st);
  struct stat null {};
  // Only a character device with /dev/null's device number counts as the null device.
  const bool isNull =
      ::stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
  QString refusal;
  struct stat fw {};
  if (!firmware.isEmpty() && ::stat(QFile::encodeName(firmware).constData(), &fw) == 0 &&
      fw.st_dev == st.st_dev && fw.st_ino == st.st_ino) {
    refusal = QCoreApplication::translate("lxa::UnitLog",
                                          "das Protokoll %1 ist die Firmware-Datei selbst")
                  .arg(path);
  } else if (!S_ISREG(st.st_mode) && !isNull) {
    refusal =
        QCoreApplication::translate("lxa::UnitLog", "das Protokoll %1 ist keine gewöhnliche Datei")
            .arg(path);
  }
  if (!refusal.isEmpty()) {
    ::close(fd);
    return refusal;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  regular_ = S_ISREG(st.st_mode);
  if (regular_ && st.st_size > 0) {
    // A record a crash cut short has no line end; it was the unit under way, and goes.
    const off_t end = EndOfLastLine(fd, st.st_size);
    if (end >= 0 && end < st.st_size) {
      char first = 0;
      // Only a tail that starts with '{' is cut; any other tail, or a failed read, stays and Open
      // still succeeds.
      if (::pread(fd, &first, 1, end) == 1 && first == '{' && ::ftruncate(fd, end) != 0) {
        const int error = errno;
        ::close(fd);
        return QCoreApplication::translate("lxa::UnitLog",
                                           "das Protokoll %1 kann nicht geschrieben werden (%2)")
            .arg(path, ErrnoText(error));
      }
    }
  }
  fd_ = fd;
  return {};
}

bool UnitLog::Append(const QByteArray& record) {
  if (fd_ < 0) return false;
  struct stat st {};
  // -1 for the null device or a failed fstat, so a partial write is cut back only on a regular
  // file whose size was known.
  const off_t before = regular_ && ::fstat(fd_, &st) == 0 ? st.st_size : -1;
  const ssize_t n = ::write(fd_, record.constData(), static_cast<std::size_t>(record.size()));
  if (n != record.size()) {
    if (n > 0 && before >= 0) {
      [[maybe_unused]] const int cut = ::ftruncate(fd_, before);
    }
    return false;
  }
  return !regular_ || ::fsync(fd_) == 0;
}

}  // namespace lxa::flash
