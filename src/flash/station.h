#pragma once
// The production station (lxa-flash --wait) without its threads and devices: which port's unit is
// due, which is done until it is unplugged, the open retries, the unit lines, the summary, the exit
// status and the log record. Plain code of values, so tests call it directly.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "flash/flash_cli.h"

namespace lxa::flash {

// How long a device that appeared but cannot be opened yet (its permissions still being set, busy)
// is tried again before its unit counts as failed, and how soon each try follows the last.
constexpr std::chrono::milliseconds kOpenRetryFor{5000};
constexpr std::chrono::milliseconds kOpenRetryEvery{250};
// How soon a network port is connected again when no unit answered through it (the server is
// down, or its device or monitor is not there).
constexpr std::chrono::milliseconds kNetworkRetryEvery{1000};

// The units of the station's ports, one device (its node, links resolved) each.
class StationPorts {
 public:
  using Clock = std::chrono::steady_clock;
  enum class State {
    Absent,   // not plugged (or never seen)
    Pending,  // plugged, its unit is to start (again, after a refused open)
    Busy,     // its unit runs
    Done,     // its unit has ended; nothing happens until it is unplugged
  };

  // The device is there (plugged, or there at the start). Nothing changes for one already there.
  void Appeared(const QString& device, Clock::time_point now);
  // The device has gone: its next appearance is a new unit. A running unit ends on its own.
  void Vanished(const QString& device);
  // Something about the device changed (its permissions): a pending retry is tried at once.
  void Changed(const QString& device, Clock::time_point now);
  // The devices whose unit may start now.
  std::vector<QString> Due(Clock::time_point now) const;
  void Started(const QString& device);
  // The unit ended. openRefused: the port could not be opened for a reason that may pass (busy,
  // no permission yet, not there yet). True when the unit counts (it ran, or its retries are
  // over); false when it is tried again.
  bool Ended(const QString& device, bool openRefused, Clock::time_point now);
  // The unit ended without being one (a network port whose server or monitor is not there): it is
  // tried again at at, for as long as it takes, and counts for nothing.
  void Retry(const QString& device, Clock::time_point at);
  // The earliest moment a pending retry is due; none when nothing waits for a retry.
  std::optional<Clock::time_point> NextRetry() const;
  State StateOf(const QString& device) const;
  int Busy() const;

 private:
  struct Port {
    State state = State::Pending;
    bool present = true;
    bool replugged = false;  // gone and back while its unit ran
    Clock::time_point appeared{};
    Clock::time_point due{};
  };
  std::map<QString, Port> ports_;
};

// One unit's end as the station tells it: the port, what the device said about itself, the result.
struct UnitEnd {
  int number = 0;      // 1, 2, ... in the order the units started
  QString port;        // the path that matched, as opened
  QString device;      // its device node
  QString stableName;  // its /dev/serial/by-path or by-id link; empty when there is none
  PortOutcome outcome;
};

// "Einheit 3 an /dev/ttyUSB0: Start" and the closing line with identity, result and time.
QString UnitStartLine(int number, const QString& port);
QString UnitEndLine(const UnitEnd& unit);
// The identity as a short text ("Teile-ID 385940773, Boot-Code 2.12", "Antwort „…“"); empty when
// the device said nothing.
QString IdentityText(const DeviceIdentity& identity);

// The counts and the median time per unit, one line.
QString StationSummary(const std::vector<PortOutcome>& units);
double MedianSeconds(const std::vector<PortOutcome>& units);

// The station's exit status: 1 when a unit failed (or was stopped), 3 when one was unconfirmed (0
// with acceptUnconfirmed), 0 otherwise; after a stop signal its status when the stop cut a unit
// short or ended a station that had no unit at all.
int StationExitStatus(const std::vector<PortOutcome>& units, bool acceptUnconfirmed,
                      int stopSignal);

// One unit as one JSON object on one line, line end included.
QByteArray UnitRecord(const UnitEnd& unit, const Options& options, const FileFacts& file);

// The /dev/serial/by-path (else by-id) link that names device, searched in folders; empty for none.
QString StableNameOf(const QString& device,
                     const QStringList& folders = {QStringLiteral("/dev/serial/by-path"),
                                                   QStringLiteral("/dev/serial/by-id")});

}  // namespace lxa::flash
