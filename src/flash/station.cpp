/*
 * Tracks the devices of a station run and words and records the units flashed on them.
 * StationPorts keeps one entry per device. Appeared and Vanished follow the device. Due and
 * NextRetry say which pending entries should start and when. Started marks an entry busy, and
 * Ended decides whether it is done, pending again or dropped. The remaining functions turn a
 * unit's PortOutcome into a start or end line, a summary with the median time, an exit status and
 * a one-line JSON record, and they find a device's stable link name.
 */
#include "flash/station.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>

#include "lxa_version.h"

namespace lxa::flash {

void StationPorts::Appeared(const QString& device, Clock::time_point now) {
  // try_emplace leaves an existing entry untouched and tells whether it was created.
  auto [it, fresh] = ports_.try_emplace(device);
  Port& port = it->second;
  if (!fresh) {
    // Back before its running unit noticed it had gone: that unit ends on its own, and then the
    // device counts as plugged anew.
    if (!port.present) {
      // Only an entry marked absent while busy can come back here; a repeated appearance of a
      // present device changes nothing.
      port.present = true;
      port.replugged = true;
      port.appeared = now;
    }
    return;
  }
  // A new device is due at once; appeared starts the time span within which refused opens are
  // retried.
  port.appeared = now;
  port.due = now;
}

void StationPorts::Vanished(const QString& device) {
  const auto it = ports_.find(device);
  if (it == ports_.end()) return;
  // A busy entry is kept and marked absent, so that Ended can tell its unit lost the device. Any
  // other entry is dropped, so the device counts as new when it returns.
  if (it->second.state == State::Busy) {
    it->second.present = false;
  } else {
    ports_.erase(it);
  }
}

void StationPorts::Changed(const QString& device, Clock::time_point now) {
  const auto it = ports_.find(device);
  // Only a pending entry is pulled forward to now; a busy or done entry ignores the change.
  if (it != ports_.end() && it->second.state == State::Pending) it->second.due = now;
}

std::vector<QString> StationPorts::Due(Clock::time_point now) const {
  std::vector<QString> due;
  for (const auto& [device, port] : ports_) {
    // An entry is due when it is pending and its time has come, including a time already past.
    if (port.state == State::Pending && port.due <= now) due.push_back(device);
  }
  return due;
}

void StationPorts::Started(const QString& device) {
  const auto it = ports_.find(device);
  // An unknown device is ignored.
  if (it != ports_.end()) it->second.state = State::Busy;
}

bool StationPorts::Ended(const QString& device, bool openRefused, Clock::time_point now) {
  const auto it = ports_.find(device);
  // Returns false only when the unit's open was refused and another try is scheduled; every other
  // end returns true.
  if (it == ports_.end()) return true;
  Port& port = it->second;
  if (!port.present) {
    // It went while its unit ran: the next time it appears is a new unit.
    ports_.erase(it);
    return true;
  }
  if (port.replugged) {
    port.replugged = false;
    port.state = State::Pending;
    port.due = now;
    return true;
  }
  // A refused open is tried again every kOpenRetryEvery until kOpenRetryFor has passed since the
  // device appeared.
  if (openRefused && now - port.appeared < kOpenRetryFor) {
    port.state = State::Pending;
    port.due = now + kOpenRetryEvery;
    return false;
  }
  // Done is never reported by Due, so a device that stays plugged in is not started again until it
  // vanishes and reappears.
  port.state = State::Done;
  return true;
}

void StationPorts::Retry(const QString& device, Clock::time_point at) {
  const auto it = ports_.find(device);
  if (it == ports_.end()) return;
  // Forces the entry back to pending at the given time and clears any vanish or replug mark; an
  // unknown device is ignored.
  it->second.state = State::Pending;
  it->second.present = true;
  it->second.replugged = false;
  it->second.due = at;
}

std::optional<StationPorts::Clock::time_point> StationPorts::NextRetry() const {
  std::optional<Clock::time_point> next;
  for (const auto& [device, port] : ports_) {
    // Finds the earliest due time among pending entries; the result stays unset when none is
    // pending.
    if (port.state == State::Pending && (!next || port.due < *next)) next = port.due;
  }
  return next;
}

StationPorts::State StationPorts::StateOf(const QString& device) const {
  const auto it = ports_.find(device);
  return it == ports_.end() ? State::Absent : it->second.state;
}

int StationPorts::Busy() const {
  return static_cast<int>(std::count_if(ports_.begin(), ports_.end(), [](const auto& entry) {
    return entry.second.state == State::Busy;
  }));
}

// ---------------------------------------------------------------------------------------------

QString UnitStartLine(int number, const QString& port) {
  return Printable(QCoreApplication::translate("lxa::Station", "Einheit %1 an %2: Start")
                       .arg(QString::number(number), port));
}

QString IdentityText(const DeviceIdentity& identity) {
  // Only the known parts are named, joined by commas; an identity with no parts gives an empty
  // text.
  QStringList parts;
  if (!identity.partId.isEmpty())
    parts << QCoreApplication::translate("lxa::Station", "Teile-ID %1").arg(identity.partId);
  if (!identity.bootCode.isEmpty())
    parts << QCoreApplication::translate("lxa::Station", "Boot-Code %1").arg(identity.bootCode);
  if (!identity.answer.isEmpty())
    parts << QCoreApplication::translate("lxa::Station", "Antwort „%1“").arg(identity.answer);
  return parts.join(QStringLiteral(", "));
}

QString UnitEndLine(const UnitEnd& unit) {
  const PortOutcome& r = unit.outcome;
  const QString number = QString::number(unit.number);
  const QString result = OutcomeText(r.outcome);
  const QString identity = IdentityText(r.identity);
  const QString seconds = QString::number(r.seconds, 'f', 2);
  // A failure says its last reason on the same line.
  const bool why =
      (r.outcome == Outcome::Failed || r.outcome == Outcome::Stopped) && !r.messages.empty();
  const QString reason = why ? r.messages.back().text : QString();
  QString line;
  // There are four forms, chosen by identity and reason. For example, a failed unit with no
  // identity and a last message takes the third form, with that message after the dash.
  if (identity.isEmpty() && !why) {
    line = QCoreApplication::translate("lxa::Station", "Einheit %1 an %2: %3, %4 s")
               .arg(number, unit.port, result, seconds);
  } else if (!why) {
    line = QCoreApplication::translate("lxa::Station", "Einheit %1 an %2: %3 (%4), %5 s")
               .arg(number, unit.port, result, identity, seconds);
  } else if (identity.isEmpty()) {
    line = QCoreApplication::translate("lxa::Station", "Einheit %1 an %2: %3, %4 s – %5")
               .arg(number, unit.port, result, seconds, reason);
  } else {
    line = QCoreApplication::translate("lxa::Station", "Einheit %1 an %2: %3 (%4), %5 s – %6")
               .arg(number, unit.port, result, identity, seconds, reason);
  }
  return Printable(line);
}

double MedianSeconds(const std::vector<PortOutcome>& units) {
  std::vector<double> seconds;
  for (const PortOutcome& r : units) seconds.push_back(r.seconds);
  if (seconds.empty()) return 0;
  std::sort(seconds.begin(), seconds.end());
  // The values 3, 1, 2 sort to 1, 2, 3, and the median is 2. For 1, 2, 3, 4, mid is 2 and the
  // median is (2 + 3) / 2 = 2.5. No values give 0.
  const std::size_t mid = seconds.size() / 2;
  return seconds.size() % 2 ? seconds[mid] : (seconds[mid - 1] + seconds[mid]) / 2;
}

QString StationSummary(const std::vector<PortOutcome>& units) {
  int succeeded = 0, failed = 0, unconfirmed = 0, stopped = 0;
  for (const PortOutcome& r : units) {
    switch (r.outcome) {
      case Outcome::Succeeded:
        ++succeeded;
        break;
      case Outcome::Unconfirmed:
        ++unconfirmed;
        break;
      case Outcome::Stopped:
        ++stopped;
        break;
      case Outcome::Failed:
        ++failed;
        break;
    }
  }
  const QString median = QString::number(MedianSeconds(units), 'f', 2);
  // Without units there is no time to give, so this line leaves the median out.
  if (units.empty()) {
    return QCoreApplication::translate(
               "lxa::Station", "Einheiten: %1 erfolgreich, %2 fehlgeschlagen, %3 unbestätigt")
        .arg(succeeded)
        .arg(failed)
        .arg(unconfirmed);
  }
  // The stopped count appears only when some unit was stopped.
  if (stopped == 0) {
    return QCoreApplication::translate("lxa::Station",
                                       "Einheiten: %1 erfolgreich, %2 fehlgeschlagen, %3 "
                                       "unbestätigt; Zeit je Einheit (Median): %4 s")
        .arg(QString::number(succeeded), QString::number(failed), QString::number(unconfirmed),
             median);
  }
  return QCoreApplication::translate("lxa::Station",
                                     "Einheiten: %1 erfolgreich, %2 fehlgeschlagen, %3 "
                                     "unbestätigt, %4 gestoppt; Zeit je Einheit (Median): %5 s")
      .arg(QString::number(succeeded), QString::number(failed), QString::number(unconfirmed),
           QString::number(stopped), median);
}

int StationExitStatus(const std::vector<PortOutcome>& units, bool acceptUnconfirmed,
                      int stopSignal) {
  bool cutShort = false;
  for (const PortOutcome& r : units) cutShort = cutShort || r.outcome == Outcome::Stopped;
  // A stop gives 130 for SIGINT, and 143 otherwise, when it cut a unit short or no unit was
  // recorded. A stop that cut nothing short leaves the status to the outcomes.
  if (stopSignal != 0 && (cutShort || units.empty())) return stopSignal == SIGINT ? 130 : 143;
  // No units and no stop count as success.
  if (units.empty()) return 0;
  return ExitStatus(units, acceptUnconfirmed);
}

QByteArray UnitRecord(const UnitEnd& unit, const Options& options, const FileFacts& file) {
  const PortOutcome& r = unit.outcome;
  QJsonObject o;
  // "program" is set to lxa-flash, the field IsFlashReport looks for.
  o[QStringLiteral("program")] = QStringLiteral("lxa-flash");
  o[QStringLiteral("version")] = QStringLiteral(LXA_VERSION);
  o[QStringLiteral("unit")] = unit.number;
  o[QStringLiteral("port")] = unit.port;
  o[QStringLiteral("device")] = unit.device;
  o[QStringLiteral("stable_name")] = unit.stableName;
  o[QStringLiteral("procedure")] = ProcedureName(options.procedure);
  QJsonObject f;
  f[QStringLiteral("path")] = file.path;
  f[QStringLiteral("size")] = static_cast<qint64>(file.size);
  f[QStringLiteral("sha256")] = QString::fromLatin1(file.sha256);
  o[QStringLiteral("file")] = f;
  o[QStringLiteral("started")] = IsoTime(r.started);
  o[QStringLiteral("ended")] = IsoTime(r.ended);
  o[QStringLiteral("seconds")] = r.seconds;
  o[QStringLiteral("result")] = ResultName(r.outcome);
  o[QStringLiteral("confirmed")] = r.confirmed;
  o[QStringLiteral("status")] = ReportedStatus(r);
  o[QStringLiteral("status_bits")] = QJsonArray::fromStringList(StatusBitNames(ReportedStatus(r)));
  o[QStringLiteral("messages")] = MessagesJson(r.messages);
  o[QStringLiteral("identity")] = IdentityJson(r.identity, options.procedure);
  // Compact JSON plus a newline keeps each unit's record on a line of its own.
  return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QString StableNameOf(const QString& device, const QStringList& folders) {
  // Resolves the device to its canonical path; when it does not resolve, no name is found.
  const QString target = QFileInfo(device).canonicalFilePath();
  if (target.isEmpty()) return {};
  for (const QString& folder : folders) {
    const QDir dir(folder);
    // Folders are searched in the order given and their entries by name. The first link that
    // resolves to the device wins, and the link's own absolute path is returned, not its target.
    for (const QFileInfo& link : dir.entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
      if (link.isSymLink() && link.canonicalFilePath() == target) return link.absoluteFilePath();
    }
  }
  return {};
}

}  // namespace lxa::flash
