#include "flash/station_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "flash/device_watch.h"
#include "flash/flash_run.h"
#include "flash/station.h"
#include "flash/unit_log.h"
#include "jobs/status.h"

namespace lxa::flash {

namespace {

using Clock = std::chrono::steady_clock;

// The busy ports' lines on a terminal, rewritten in place below the unit lines.
class LiveLines {
 public:
  explicit LiveLines(int fd) : fd_(fd) {}
  bool Active() const { return fd_ >= 0; }
  // Takes the lines away, so that a unit line can be printed where they stood.
  void Clear() {
    if (fd_ < 0 || drawn_ == 0) return;
    Write(QStringLiteral("\x1b[%1A\r\x1b[J").arg(drawn_));
    drawn_ = 0;
  }
  void Draw(const std::vector<PortProgress>& busy) {
    if (fd_ < 0) return;
    QString text;
    if (drawn_ > 0) text += QStringLiteral("\x1b[%1A\r").arg(drawn_);
    const int width = Width();
    for (const PortProgress& p : busy)
      text += QStringLiteral("\r\x1b[2K") + LiveLine(p, width) + QLatin1Char('\n');
    text += QStringLiteral("\x1b[J");
    drawn_ = static_cast<int>(busy.size());
    Write(text);
  }

 private:
  int Width() const {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col - 1;
    return 79;
  }
  void Write(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    if (::write(fd_, bytes.constData(), static_cast<std::size_t>(bytes.size())) < 0) fd_ = -1;
  }
  int fd_;
  int drawn_ = 0;
};

// A port that did not open for a reason that may pass within moments of the device's appearance.
bool OpenMayPass(OpenFailure failure) {
  return failure == OpenFailure::Busy || failure == OpenFailure::PermissionDenied ||
         failure == OpenFailure::NotFound;
}

QString Canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// Whether two paths name the same file (both existing).
bool SameFile(const QString& a, const QString& b) {
  struct stat sa {
  }, sb{};
  return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
         ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

struct Unit {
  int number = 0;
  QString port;
  QString stableName;
  bool network = false;
  bool announced = false;  // its start line is printed
  std::unique_ptr<PortDownload> download;
};

// Whether a unit answered through a network port: the boot loader took the synchronisation, or
// the monitor took the loader request and the first records. A network port without that is a
// server or a line with nothing plugged in, which is no unit: ser2net without its device answers
// a connection with a line of its own and closes it, which the loader request alone cannot tell
// from a monitor's answer.
bool Answered(const PortProgress& progress, Procedure procedure) {
  if (progress.outcome == Outcome::Succeeded || progress.outcome == Outcome::Unconfirmed)
    return true;
  if (!progress.phase) return false;
  if (procedure == Procedure::Isp) return *progress.phase >= Phase::Unlock;
  return *progress.phase >= Phase::Transfer && progress.percent > 0;
}

}  // namespace

int RunStation(const Options& options, const QByteArray& file, const FileFacts& facts, int signalFd,
               const StationIo& io) {
  LiveLines live(options.quiet ? -1 : io.liveFd);
  const auto print = [&](const QString& line) {
    live.Clear();
    io.print(line + QLatin1Char('\n'));
  };
  const auto error = [&](const QString& line) {
    live.Clear();
    io.error(line + QLatin1Char('\n'));
  };

  UnitLog log;
  if (!options.log.isEmpty()) {
    if (!options.json.isEmpty() && options.json != QStringLiteral("-") &&
        (options.json == options.log || SameFile(options.json, options.log))) {
      error(QCoreApplication::translate("lxa::StationRun",
                                        "lxa-flash: Fehler: Bericht und Protokoll sind dieselbe "
                                        "Datei (%1)")
                .arg(options.log));
      return 2;
    }
    const QString refusal = log.Open(options.log, options.file);
    if (!refusal.isEmpty()) {
      error(QCoreApplication::translate("lxa::StationRun", "lxa-flash: Fehler: %1").arg(refusal));
      return 2;
    }
  }
  QStringList patterns, urls;
  for (const QString& port : options.ports) (IsNetworkPort(port) ? urls : patterns) << port;
  DeviceWatch watch(patterns);
  if (!watch.Start()) {
    error(QCoreApplication::translate(
              "lxa::StationRun",
              "lxa-flash: Fehler: Die Geräteordner können nicht beobachtet werden (%1)")
              .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return 2;
  }
  const int finishedFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!options.quiet) {
    print(QCoreApplication::translate("lxa::StationRun", "Warte auf Geräte: %1 (Ende mit Strg-C)")
              .arg(options.ports.join(QStringLiteral(", "))));
  }

  StationPorts ports;
  std::map<QString, QString> deviceOfPath;  // every matching path there -> its device
  std::set<QString> unresolved;             // matching paths that name no device yet
  std::map<QString, Unit> running;          // device -> its unit under way
  std::map<QString, int> numberOfPlug;      // device -> its unit's number across open retries
  // Network ports whose unit has ended: the connection is kept until it drops, which counts as the
  // unit's unplugging.
  std::map<QString, std::unique_ptr<PortDownload>> held;
  for (const QString& url : urls) ports.Appeared(url, Clock::now());
  std::vector<PortOutcome> units;
  int numbered = 0;
  int stopSignal = 0;
  bool logFailed = false;

  const auto pathOf = [&](const QString& device) {
    for (const auto& [path, d] : deviceOfPath) {
      if (d == device) return path;
    }
    return device;
  };
  const auto takePath = [&](const QString& path, Clock::time_point now) {
    const QString device = Canonical(path);
    if (device.isEmpty()) {
      unresolved.insert(path);  // a link whose device is not there yet
      return;
    }
    unresolved.erase(path);
    bool first = true;
    for (const auto& [p, d] : deviceOfPath) first = first && d != device;
    deviceOfPath[path] = device;
    if (first) ports.Appeared(device, now);
  };
  const auto dropPath = [&](const QString& path) {
    unresolved.erase(path);
    const auto it = deviceOfPath.find(path);
    if (it == deviceOfPath.end()) return;
    const QString device = it->second;
    deviceOfPath.erase(it);
    for (const auto& [p, d] : deviceOfPath) {
      if (d == device) return;  // another pattern still names it
    }
    ports.Vanished(device);
  };
  const auto stopping = [&] {
    return stopSignal != 0 || logFailed ||
           (options.count > 0 && static_cast<int>(units.size()) >= options.count);
  };

  for (;;) {
    auto now = Clock::now();
    for (const DeviceWatch::Change& change : watch.Take()) {
      switch (change.kind) {
        case DeviceWatch::Change::Kind::Appeared:
          takePath(change.path, now);
          break;
        case DeviceWatch::Change::Kind::Vanished:
          dropPath(change.path);
          break;
        case DeviceWatch::Change::Kind::Attributes:
          if (unresolved.count(change.path)) {
            takePath(change.path, now);
          } else if (const auto it = deviceOfPath.find(change.path); it != deviceOfPath.end()) {
            ports.Changed(it->second, now);
          }
          break;
      }
    }
    for (const QString& path : std::set<QString>(unresolved)) takePath(path, now);

    // Units that have ended.
    for (auto it = running.begin(); it != running.end();) {
      Unit& unit = it->second;
      if (!unit.download->Finished()) {
        ++it;
        continue;
      }
      unit.download->Join();
      PortOutcome result = unit.download->Result(options);
      result.device = it->first;
      const bool refused = (result.status & status::kPortNotOpened) &&
                           OpenMayPass(unit.download->PortOpenFailure()) &&
                           result.outcome == Outcome::Failed;
      now = Clock::now();
      if (unit.network && !Answered(unit.download->Window().Snapshot(), options.procedure)) {
        ports.Retry(it->first, now + kNetworkRetryEvery);
      } else if (ports.Ended(it->first, refused, now)) {
        if (!unit.announced) print(UnitStartLine(unit.number, unit.port));
        numberOfPlug.erase(it->first);
        UnitEnd end{unit.number, unit.port, it->first, unit.stableName, result};
        if (log.IsOpen() && !log.Append(UnitRecord(end, options, facts))) {
          if (!logFailed) {
            error(QCoreApplication::translate("lxa::StationRun",
                                              "lxa-flash: Fehler: Das Protokoll %1 kann nicht "
                                              "geschrieben werden (%2) – keine weitere Einheit")
                      .arg(options.log, QString::fromLocal8Bit(std::strerror(errno))));
          }
          logFailed = true;
        }
        print(UnitEndLine(end));
        units.push_back(result);
        if (unit.network) {
          // Kept until it drops; one that dropped under the unit has been unplugged already.
          if (unit.download->ConnectionDescriptor() >= 0 && unit.download->ConnectionOpen()) {
            held[it->first] = std::move(unit.download);
          } else {
            ports.Vanished(it->first);
            ports.Appeared(it->first, now);
          }
        }
      }
      it = running.erase(it);
    }

    if (stopping() && running.empty()) break;

    // Units that are due.
    if (!stopping()) {
      for (const QString& device : ports.Due(now)) {
        if (options.count > 0 && static_cast<int>(units.size() + running.size()) >= options.count) {
          break;
        }
        Unit unit;
        unit.port = IsNetworkPort(device) ? device : pathOf(device);
        const auto known = numberOfPlug.find(device);
        const bool retry = known != numberOfPlug.end();
        unit.number = retry ? known->second : ++numbered;
        numberOfPlug[device] = unit.number;
        unit.network = IsNetworkPort(device);
        unit.stableName = unit.network || unit.port.startsWith(QStringLiteral("/dev/serial/by-"))
                              ? unit.port
                              : StableNameOf(device);
        // A network port's unit is said when it answers: until then there may be none.
        unit.announced = !unit.network;
        if (!retry && !unit.network) print(UnitStartLine(unit.number, unit.port));
        unit.download = std::make_unique<PortDownload>(unit.port, unit.port);
        unit.download->Start(options, file, finishedFd);
        ports.Started(device);
        running.emplace(device, std::move(unit));
      }
    }

    bool unannounced = false;
    for (auto& [device, unit] : running) {
      if (unit.announced) continue;
      if (Answered(unit.download->Window().Snapshot(), options.procedure)) {
        print(UnitStartLine(unit.number, unit.port));
        unit.announced = true;
      } else {
        unannounced = true;
      }
    }
    if (live.Active()) {
      std::vector<PortProgress> busy;
      for (auto& [device, unit] : running) busy.push_back(unit.download->Window().Snapshot());
      live.Draw(busy);
    }

    // Sleep until something happens: a device, a unit's end, a signal; a retry that is due, and
    // the live lines' next update while ports are busy. Idle, nothing wakes the station.
    int timeout = -1;
    if (const auto next = ports.NextRetry(); next && !stopping()) {
      timeout = static_cast<int>(std::max<long long>(
          0, std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count()));
    }
    if (!unresolved.empty()) timeout = timeout < 0 ? 250 : std::min(timeout, 250);
    if ((live.Active() && !running.empty()) || unannounced)
      timeout = timeout < 0 ? 200 : std::min(timeout, 200);
    std::vector<pollfd> waits = {
        {signalFd, POLLIN, 0}, {finishedFd, POLLIN, 0}, {watch.Descriptor(), POLLIN, 0}};
    std::vector<QString> heldOrder;
    for (auto& [url, download] : held) {
      waits.push_back(
          {download->ConnectionDescriptor(), static_cast<short>(POLLIN | POLLRDHUP), 0});
      heldOrder.push_back(url);
    }
    if (::poll(waits.data(), waits.size(), timeout) <= 0) continue;
    // A held connection that dropped: its unit is unplugged, and the port waits for the next.
    for (std::size_t i = 0; i < heldOrder.size(); ++i) {
      if (waits[3 + i].revents == 0) continue;
      const auto h = held.find(heldOrder[i]);
      if (h->second->ConnectionOpen()) continue;
      held.erase(h);
      ports.Vanished(heldOrder[i]);
      ports.Appeared(heldOrder[i], Clock::now());
    }
    if (waits[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(finishedFd, &count, sizeof count);
    }
    if (waits[0].revents & POLLIN) {
      signalfd_siginfo info{};
      int signal = 0;
      while (::read(signalFd, &info, sizeof info) == sizeof info) {
        if (signal == 0) signal = static_cast<int>(info.ssi_signo);
      }
      if (stopSignal == 0 && signal != 0) {
        stopSignal = signal;
        error(QCoreApplication::translate("lxa::StationRun", "lxa-flash: wird gestoppt …"));
        for (auto& [device, unit] : running) unit.download->Stop();
      }
    }
  }
  ::close(finishedFd);
  live.Clear();

  int status = StationExitStatus(units, options.acceptUnconfirmed, stopSignal);
  print(StationSummary(units));
  QByteArray report = ReportJson(units, options, facts);
  if (logFailed) {
    // The run ends with exit status 2, and its report says it was no success.
    QJsonObject doc = QJsonDocument::fromJson(report).object();
    doc[QStringLiteral("ok")] = false;
    doc[QStringLiteral("messages")] = MessagesJson(
        {Message(code::kLogNotWritten,
                 QCoreApplication::translate("lxa::StationRun",
                                             "Das Protokoll %1 konnte nicht geschrieben werden")
                     .arg(options.log))});
    report = QJsonDocument(doc).toJson(QJsonDocument::Indented);
  }
  if (io.writeReport && !io.writeReport(report) && status == 0) status = 1;
  return logFailed ? 2 : status;
}

}  // namespace lxa::flash
