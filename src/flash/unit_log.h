#pragma once
// The station's log: one JSON object per unit, one line each, appended with one write and made
// durable with fsync before the next unit starts, so that a crash or a power cut loses at most the
// unit under way and never leaves half a line behind a whole one.
#include <QByteArray>
#include <QString>

namespace lxa::flash {

class UnitLog {
 public:
  UnitLog() = default;
  ~UnitLog();
  UnitLog(const UnitLog&) = delete;
  UnitLog& operator=(const UnitLog&) = delete;

  // Opens path for appending (creating it), or says in one line why it must not or cannot
  // be: the firmware file itself, a folder, a FIFO or another device (only the null device is
  // taken). A line a crash cut short at the end of an existing log is taken away first. Empty on
  // success.
  QString Open(const QString& path, const QString& firmware);
  bool IsOpen() const { return fd_ >= 0; }
  // One record (ending in a line end): one write, then fsync. False when it could not be written
  // whole; a part that got in is taken away again, so that no torn line stays.
  bool Append(const QByteArray& record);

 private:
  int fd_ = -1;
  bool regular_ = false;
};

}  // namespace lxa::flash
