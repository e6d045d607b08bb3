/*
 * Appends received bytes to a file, optionally putting a time-of-day stamp in front of each line,
 * and turns failures into German messages. Start resets all per-capture state and opens the file
 * for appending. Write then inserts stamps while carrying the line-start and after-CR state from
 * one call to the next, and loops until the system has taken every byte. Any failure stores a
 * cause from FileErrorCause and closes the descriptor. Stop is safe to call repeatedly, and Start
 * calls it first so a restart closes the old file.
 */
#include "app/terminal_capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <cerrno>
#include <cstring>

namespace lxa {

// A missing file or folder names the parent folder; unknown numbers show the number with
// strerror's text.
QString FileErrorCause(int error, const QString& path) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return QCoreApplication::translate("lxa::TerminalCapture", "Ordner %1 gibt es nicht")
          .arg(QFileInfo(path).absolutePath());
    case EACCES:
    case EPERM:
      return QCoreApplication::translate("lxa::TerminalCapture", "keine Schreibberechtigung");
    case EISDIR:
      return QCoreApplication::translate("lxa::TerminalCapture", "%1 ist ein Ordner").arg(path);
    case ENOSPC:
      return QCoreApplication::translate("lxa::TerminalCapture", "Datenträger voll");
    case EDQUOT:
      return QCoreApplication::translate("lxa::TerminalCapture", "Speicherkontingent erschöpft");
    case EROFS:
      return QCoreApplication::translate("lxa::TerminalCapture",
                                         "Datenträger ist schreibgeschützt");
    case EFBIG:
      return QCoreApplication::translate("lxa::TerminalCapture", "Datei zu groß");
    case EIO:
      return QCoreApplication::translate("lxa::TerminalCapture",
                                         "Ein-/Ausgabefehler des Datenträgers");
    default:
      return QCoreApplication::translate("lxa::TerminalCapture", "Systemfehler %1 (%2)")
          .arg(error)
          .arg(QString::fromLocal8Bit(std::strerror(error)));
  }
}

QByteArray TimeOfDayStamp(qint64 msOfDay) {
  // The modulo keeps the value within one day: 86,400,500 ms gives "00:00:00.500 ".
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay % 86'400'000))
      .toString(QStringLiteral("HH:mm:ss.zzz "))
      .toLatin1();
}

bool TerminalCapture::Start(const QString& path, bool timestamps) {
  // State is reset so the first byte of the new capture gets a stamp.
  Stop();
  path_ = path;
  timestamps_ = timestamps;
  lineStart_ = true;
  afterCr_ = false;
  written_ = 0;
  sizeBefore_ = 0;
  error_.clear();
  const QByteArray name = QFile::encodeName(path);
  fd_ = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error_ = FileErrorCause(errno, path);
    return false;
  }
  struct stat info {};
  // Only a regular file reports a size; a device or a failed fstat leaves 0.
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) sizeBefore_ = info.st_size;
  return true;
}

bool TerminalCapture::Write(const QByteArray& received, qint64 nowMs) {
  // Empty input writes nothing and reports only whether the capture is open.
  if (fd_ < 0 || received.isEmpty()) return fd_ >= 0;
  QByteArray stamped;
  if (timestamps_) {
    // CR LF, a lone CR and a lone LF each end a line, as the terminal shows them.
    if (nowMs < 0) nowMs = QTime::currentTime().msecsSinceStartOfDay();
    const QByteArray stamp = TimeOfDayStamp(nowMs);
    stamped.reserve(received.size() + stamp.size() * 2);
    for (const char b : received) {
      // "a\r\nb" gives stamp "a\r\n" stamp "b". The LF after a CR gets no stamp. A byte after a
      // lone CR does, even in a later call, with that call's time.
      if (afterCr_) {
        afterCr_ = false;
        lineStart_ = true;
        if (b == '\n') {
          stamped += b;
          continue;
        }
      }
      if (lineStart_) {
        stamped += stamp;
        lineStart_ = false;
      }
      stamped += b;
      if (b == '\r') afterCr_ = true;
      if (b == '\n') lineStart_ = true;
    }
  }
  const QByteArray& bytes = timestamps_ ? stamped : received;
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes zero bytes is reported as a full disk.
      error_ = FileErrorCause(n < 0 ? errno : ENOSPC, path_);
      Stop();
      return false;
    }
    done += n;
    // The count includes stamp bytes.
    written_ += n;
  }
  return true;
}

void TerminalCapture::Stop() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace lxa
