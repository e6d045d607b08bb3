#pragma once
// lxa-flash --wait: the production station's main loop. It waits in poll() on the device folders'
// inotify events, the stop signals and the ends of the units under way; a device that appears is
// flashed as a normal run's port is, once per plug.
#include <QByteArray>
#include <QString>
#include <functional>

#include "flash/flash_cli.h"

namespace lxa::flash {

struct StationIo {
  std::function<void(const QString&)> print;  // unit lines and the summary (standard output)
  std::function<void(const QString&)> error;  // refusals and failures (standard error)
  int liveFd = -1;  // a terminal for the busy ports' lines, updated in place; -1 for none
  // The whole run's report (--json), at the end; false when it could not be written.
  std::function<bool(const QByteArray&)> writeReport;
};

// Runs the station on the file's bytes, read and checked once by the caller, until a stop signal
// arrives on signalFd or options.count units have ended. Returns the exit status.
int RunStation(const Options& options, const QByteArray& file, const FileFacts& facts, int signalFd,
               const StationIo& io);

}  // namespace lxa::flash
