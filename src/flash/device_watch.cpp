/*
 * Keeps the set of device paths that match the patterns, driven by inotify events rather than
 * polling. Start opens a non-blocking inotify descriptor and lets Watch place one watch per folder
 * that FoldersToWatch derives from the patterns. Take drains the pending events and turns file
 * events into Appeared, Vanished or Attributes changes against present_. A queue overflow or any
 * event about a folder sets rescan_, and then Rescan rebuilds the watches and compares a fresh
 * glob of every pattern with present_. rescan_ starts true, so the first Take after Start reports
 * every matching path as appeared.
 */
#include "flash/device_watch.h"

#include <fnmatch.h>
#include <glob.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <utility>

namespace lxa::flash {

namespace {

// IN_DELETE_SELF and IN_MOVE_SELF report the watched folder itself going away. IN_ONLYDIR makes
// inotify_add_watch fail on a path that is not a folder.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Every path glob(3) finds for pattern; with onlyFolders only folders.
QStringList Glob(const QString& pattern, bool onlyFolders) {
  QStringList paths;
  glob_t found{};
  const QByteArray p = QFile::encodeName(pattern);
  if (::glob(p.constData(), onlyFolders ? GLOB_ONLYDIR : 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) {
      const QString path = QFile::decodeName(found.gl_pathv[i]);
      if (!onlyFolders || QFileInfo(path).isDir()) paths << path;
    }
  }
  ::globfree(&found);
  return paths;
}

// stat follows symbolic links, so a link that points to a folder also counts as a folder.
bool IsFolder(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// A '\' in front of the character is not looked at, so an escaped '*' still counts as a glob
// character here.
bool HasGlob(const QString& text) {
  for (const QChar c : text) {
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')) return true;
  }
  return false;
}

// A '\' must have a character after it, which is then skipped. A bracket may open with '!' or '^',
// and a ']' right after that is literal. The class must close before the end of the text and
// before any '/'. Examples: "/dev/tty[AB]*" passes, "/dev/tty[A/B]" and "tty\" fail.
bool IsValidPattern(const QString& pattern) {
  if (pattern.isEmpty()) return false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('\\')) {
      if (i + 1 >= pattern.size()) return false;
      ++i;
    } else if (c == QLatin1Char('[')) {
      qsizetype j = i + 1;
      if (j < pattern.size() && (pattern[j] == QLatin1Char('!') || pattern[j] == QLatin1Char('^')))
        ++j;
      if (j < pattern.size() && pattern[j] == QLatin1Char(']')) ++j;  // a ']' first is literal
      while (j < pattern.size() && pattern[j] != QLatin1Char(']') && pattern[j] != QLatin1Char('/'))
        ++j;
      if (j >= pattern.size() || pattern[j] != QLatin1Char(']')) return false;
      i = j;
    }
  }
  return true;
}

// FNM_PATHNAME keeps '*', '?' and brackets from matching '/'. FNM_PERIOD makes a leading dot of a
// name match only a literal dot. So "/dev/ttyUSB*" matches "/dev/ttyUSB0" but not "/dev/.x".
bool PathMatches(const QString& pattern, const QString& path) {
  return ::fnmatch(QFile::encodeName(pattern).constData(), QFile::encodeName(path).constData(),
                   FNM_PATHNAME | FNM_PERIOD) == 0;
}

QStringList FoldersToWatch(const QString& pattern) {
  const QStringList parts = pattern.split(QLatin1Char('/'));
  // Level by level down the folder part: the folders each level names. The deepest level found is
  // watched; when it was named through glob characters, the level above too, whose events tell
  // of new folders that match.
  QStringList deepest, above;
  bool deepestGlob = false;
  // The loop stops before the last part, the file-name part; that part is matched later against
  // event names in Take.
  for (qsizetype level = 1; level < parts.size(); ++level) {
    QString prefix = parts.mid(0, level).join(QLatin1Char('/'));
    if (prefix.isEmpty()) prefix = QStringLiteral("/");
    const bool glob = HasGlob(prefix);
    const QStringList found =
        glob ? Glob(prefix, true) : (IsFolder(prefix) ? QStringList{prefix} : QStringList{});
    // Stopping at the first level that does not exist keeps the nearest existing folder as the
    // deepest one.
    if (found.isEmpty()) break;
    above = deepest;
    deepest = found;
    deepestGlob = glob;
  }
  QStringList folders = deepestGlob ? above + deepest : deepest;
  folders.removeDuplicates();
  return folders;
}

DeviceWatch::DeviceWatch(QStringList patterns) : patterns_(std::move(patterns)) {}

// Closing the inotify descriptor drops all of its watches, so none are removed one by one here.
DeviceWatch::~DeviceWatch() {
  if (fd_ >= 0) ::close(fd_);
}

// With IN_NONBLOCK, Take's read returns -1 instead of waiting once no events are pending. rescan_
// is left true, so the first Take after this call builds the full picture.
bool DeviceWatch::Start() {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  Watch();
  return true;
}

bool DeviceWatch::Matches(const QString& path) const {
  for (const QString& pattern : patterns_) {
    if (PathMatches(pattern, path)) return true;
  }
  return false;
}

// Brings folders_ in line with the folders the patterns now name. A watch whose folder is no
// longer wanted is removed, a watch still wanted is kept, and the rest are added. A failed
// inotify_add_watch is not recorded, so that folder gives no events until a later Watch adds it.
void DeviceWatch::Watch() {
  std::set<QString> wanted;
  for (const QString& pattern : patterns_) {
    for (const QString& folder : FoldersToWatch(pattern)) wanted.insert(folder);
  }
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (wanted.count(it->second) == 0) {
      ::inotify_rm_watch(fd_, it->first);
      it = folders_.erase(it);
    } else {
      wanted.erase(it->second);
      ++it;
    }
  }
  for (const QString& folder : wanted) {
    const int wd = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), kFolderEvents);
    if (wd >= 0) folders_[wd] = folder;
  }
}

// Watches are renewed before the glob, so a path that appears after this point is still seen as an
// event. All Vanished changes are pushed before all Appeared changes, and both lists come out in
// path order.
void DeviceWatch::Rescan(std::vector<Change>& changes) {
  Watch();
  std::set<QString> now;
  for (const QString& pattern : patterns_) {
    for (const QString& path : Glob(pattern, false)) now.insert(path);
  }
  for (const QString& path : present_) {
    if (now.count(path) == 0) changes.push_back({Change::Kind::Vanished, path});
  }
  for (const QString& path : now) {
    if (present_.count(path) == 0) changes.push_back({Change::Kind::Appeared, path});
  }
  present_ = std::move(now);
}

// Reads until nothing more is pending. File events are applied to present_ one by one in kernel
// order. The checked results of insert and erase keep a repeated create or delete from being
// reported twice. A rescan, when one was flagged, runs after the drain, so its changes come after
// the event-derived ones.
std::vector<DeviceWatch::Change> DeviceWatch::Take() {
  std::vector<Change> changes;
  // The buffer is aligned for inotify_event so that each cast event header is properly aligned.
  // The kernel hands over whole events only.
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Each record is the fixed header plus len bytes of name, padding included.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        rescan_ = true;
        continue;
      }
      // A folder came, went or moved: the watches and the whole picture are made anew.
      if (event->mask & (IN_ISDIR | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        rescan_ = true;
        continue;
      }
      const auto folder = folders_.find(event->wd);
      // An event without a name concerns the watched folder itself. An unknown watch descriptor
      // can belong to a watch that was already removed.
      if (folder == folders_.end() || event->len == 0) continue;
      QString path = folder->second;
      if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
      path += QFile::decodeName(event->name);
      if (!Matches(path)) continue;
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
        if (present_.insert(path).second) changes.push_back({Change::Kind::Appeared, path});
      } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        if (present_.erase(path) > 0) changes.push_back({Change::Kind::Vanished, path});
      } else if (event->mask & IN_ATTRIB) {
        // An attribute change is reported only for a path already known to be present.
        if (present_.count(path) > 0) changes.push_back({Change::Kind::Attributes, path});
      }
    }
  }
  if (rescan_) {
    rescan_ = false;
    Rescan(changes);
  }
  return changes;
}

}  // namespace lxa::flash
