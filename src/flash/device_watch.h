#pragma once
// The station's view of the device folders: which paths that match its patterns are there, learnt
// from the kernel's inotify events on the folders the patterns name (no polling). A folder that
// does not exist yet (/dev/serial/by-path before the first adapter) is waited for through the
// nearest folder above it that does.
#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <vector>

namespace lxa::flash {

// Whether text is a shell glob pattern this station takes: not empty, every '[' closed, no
// trailing lone '\'. The pattern may hold '*', '?' and '[...]' in any part of the path.
bool IsValidPattern(const QString& pattern);
// Whether text holds glob characters at all.
bool HasGlob(const QString& text);
// Whether path matches pattern as the shell matches paths ('*' never crosses '/').
bool PathMatches(const QString& pattern, const QString& path);
// The folders to watch for a pattern: every existing folder its folder part names (through its
// glob characters), and for a part that does not exist yet the nearest existing folder above it.
QStringList FoldersToWatch(const QString& pattern);

class DeviceWatch {
 public:
  struct Change {
    enum class Kind { Appeared, Vanished, Attributes } kind;
    QString path;
  };

  explicit DeviceWatch(QStringList patterns);  // absolute patterns
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  // Sets the watches up; false when inotify cannot be had (errno says why).
  bool Start();
  // Readable when something changed in a watched folder.
  int Descriptor() const { return fd_; }
  // What changed since the last call, in the order it happened: the first call after Start gives
  // every matching path as appeared. Never blocks.
  std::vector<Change> Take();
  const std::set<QString>& Present() const { return present_; }

 private:
  bool Matches(const QString& path) const;
  void Watch();
  void Rescan(std::vector<Change>& changes);

  const QStringList patterns_;
  int fd_ = -1;
  std::map<int, QString> folders_;  // watch descriptor -> folder
  std::set<QString> present_;
  bool rescan_ = true;
};

}  // namespace lxa::flash
