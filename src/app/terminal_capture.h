#pragma once
// A capture of what the monitor sends: the bytes themselves, appended to a file as they arrive.
// Each write goes to the system at once, so a crash loses nothing that was handed over.
#include <QByteArray>
#include <QString>

namespace lxa {

class TerminalCapture {
 public:
  TerminalCapture() = default;
  TerminalCapture(const TerminalCapture&) = delete;
  TerminalCapture& operator=(const TerminalCapture&) = delete;
  ~TerminalCapture() { Stop(); }

  // Opens path for appending (made when it does not exist). False (and Error() says why) when it
  // cannot be opened. With timestamps, each line the monitor sends is written with its time of
  // arrival in front ("HH:MM:SS.mmm "); without, the file holds the bytes alone.
  bool Start(const QString& path, bool timestamps = false);
  // Appends bytes, which arrived at the local time nowMs (milliseconds of the day; only looked at
  // with timestamps). False when the file did not take all of them (disk full, the file gone); the
  // capture is then closed and Error() says why.
  bool Write(const QByteArray& bytes, qint64 nowMs = -1);
  bool HasTimestamps() const { return timestamps_; }
  void Stop();
  bool IsOpen() const { return fd_ >= 0; }
  QString Path() const { return path_; }
  qint64 BytesWritten() const { return written_; }
  // How many bytes the file held before: what the capture is appended to.
  qint64 SizeBefore() const { return sizeBefore_; }
  // The cause of the last failure, in German ("Datenträger voll", "Ordner … gibt es nicht").
  QString Error() const { return error_; }

 private:
  int fd_ = -1;
  QString path_;
  QString error_;
  qint64 written_ = 0;
  qint64 sizeBefore_ = 0;
  bool timestamps_ = false;
  bool lineStart_ = true;  // the next byte begins a line
  bool afterCr_ = false;   // the last byte was a CR: an LF now completes its line end
};

// The time of day in front of a line: "HH:MM:SS.mmm ".
QByteArray TimeOfDayStamp(qint64 msOfDay);

// The German cause of a failed open or write of path, from the system's error number.
QString FileErrorCause(int error, const QString& path);

}  // namespace lxa
