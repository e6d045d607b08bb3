#include "app/terminal_capture.h"

namespace lxa {

bool TerminalCapture::Start(const QString& path) {
  Stop();
  path_ = path;
  written_ = 0;
  error_.clear();
  file_.setFileName(path);
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
    error_ = file_.errorString();
    return false;
  }
  return true;
}

bool TerminalCapture::Write(const QByteArray& bytes) {
  if (!file_.isOpen() || bytes.isEmpty()) return file_.isOpen();
  const qint64 n = file_.write(bytes);
  if (n > 0) written_ += n;
  if (n == bytes.size()) return true;
  error_ =
      file_.error() != QFileDevice::NoError
          ? file_.errorString()
          : QStringLiteral("nur %1 von %2 Bytes geschrieben").arg(n < 0 ? 0 : n).arg(bytes.size());
  file_.close();
  return false;
}

void TerminalCapture::Stop() {
  if (file_.isOpen()) file_.close();
}

}  // namespace lxa
