#pragma once
// A capture of what the monitor sends: the bytes themselves, appended to a file as they arrive.
// Each write goes to the system at once, so a crash loses nothing that was handed over.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace lxa {

class TerminalCapture {
 public:
  // Opens path for appending. False (and error() says why) when it cannot be opened.
  bool Start(const QString& path);
  // Appends bytes. False when the file did not take all of them (disk full, the file gone); the
  // capture is then closed and error() says why.
  bool Write(const QByteArray& bytes);
  void Stop();
  bool IsOpen() const { return file_.isOpen(); }
  QString Path() const { return path_; }
  qint64 BytesWritten() const { return written_; }
  QString Error() const { return error_; }

 private:
  QFile file_;
  QString path_;
  QString error_;
  qint64 written_ = 0;
};

}  // namespace lxa
