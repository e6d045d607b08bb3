/*
 * Wraps every job run and turns port states into terminal lines. RunJob builds a JobContext.
 * BeginJob turns the window's poll off, reopens the port with the job's or the window's line
 * settings, and gathers open failures and server notices into portBits and portLines. The job's
 * body then runs, and a scope guard makes EndJob run after it in every case: EndJob reports,
 * restores settings, caret and poll, and hands a JobEnd to the window. OpenPortNamed,
 * ReportPortOpening and the line builders serve openings outside a job too, and ReasonCodeOf and
 * ReasonCodeName give each failure and notice a stable code name.
 */
#include "jobs/job_frame.h"

#include <QCoreApplication>
#include <cstring>

#include "serial/port_field.h"
#include "serial/telnet_codec.h"

namespace lxa {

namespace {

// Runs a function when the scope ends, however it ends.
template <class F>
class AtScopeEnd {
 public:
  // The callable is moved in and run by the destructor; copying is deleted so that no second copy
  // can run it again.
  explicit AtScopeEnd(F f) : f_(std::move(f)) {}
  ~AtScopeEnd() { f_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  F f_;
};

}  // namespace

// Makes text safe to show as one terminal line. Line feed, carriage return and tab become
// two-character escapes. Other C0 controls, DEL, the C1 range 0x80..0x9F and the Unicode line and
// paragraph separators become \x and lowercase hex. Everything else is kept as it is, so the
// result is never shorter than the input. Example: "a\nb" turns into the four characters a,
// backslash, n, b.
QString Escaped(const QString& text) {
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n') {
      shown += QStringLiteral("\\n");
    } else if (u == u'\r') {
      shown += QStringLiteral("\\r");
    } else if (u == u'\t') {
      shown += QStringLiteral("\\t");
    } else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) {
      // The width 2 is a minimum: 0x1B gives "\x1b", and U+2028 gives "\x2028".
      shown += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
    } else {
      shown += c;
    }
  }
  return shown;
}

namespace {

// A server's text as one line: its UTF-8 read, blanks and line ends round it taken away, the
// control characters inside escaped.
QString VisibleText(const QByteArray& bytes) { return Escaped(QString::fromUtf8(bytes).trimmed()); }

// Before the job's work: the poll off, the port reopened (its failures go to the job as portBits),
// the terminal emptied when the job says so.
void BeginJob(const Job& job, JobContext& context, JobWindow& window) {
  // The poll stays off for the whole job; EndJob turns it back on as one of its last steps.
  window.SetPollEnabled(false);
  // A job with settings of its own uses them; EndJob puts the window's settings back only in that
  // case.
  const LineSettings settings = job.settings.value_or(context.inputs.settings);
  // The open applies the settings once; a port that did not take them is not asked again.
  if (!OpenPort(context.port, context.inputs.portText, settings, true)) {
    context.portBits |= status::kPortNotOpened;
  }
  // This is checked whether or not the open succeeded, so a failed open can carry both bits.
  if (!context.port.SettingsTaken(settings)) context.portBits |= status::kSettingsNotSet;
  // The terminal is emptied after the open, and the notices are added below, so they survive the
  // clearing.
  if (job.clearsTerminal) {
    window.SetTerminalText(QString());
    window.RepaintTerminal();
  }
  // A stop during the open gives no line; an empty line, as for None or Stopped, is not kept
  // either.
  if ((context.portBits & status::kPortNotOpened) && !context.Stopped()) {
    if (const QString why = OpenFailureLine(context.port, context.inputs.portText); !why.isEmpty())
      context.portLines.push_back({ReasonCodeOf(context.port.LastFailure()), why});
  }
  // What a network server refused or cannot do, after the emptied terminal so that it stays.
  for (JobReason& notice : TakePortNotices(context.port)) {
    // Each notice goes both to the terminal and to the job's port lines, which EndJob passes on in
    // the JobEnd.
    window.AddTerminalLine(notice.text);
    context.portLines.push_back(std::move(notice));
  }
}

// After the job's work: the report, the bytes sent, what comes after the report, the window's line
// settings again, the caret, the poll on. Returns the job's final word.
StatusWord EndJob(const Job& job, JobContext& context, JobWindow& window,
                  const JobOutcome& outcome) {
  // This starts as the body's word; a failed restore of the window's settings below can add
  // kSettingsNotSet.
  StatusWord word = outcome.word;
  if (outcome.reported) {
    // A job without a success line has kNoSuccessLine added; the second argument is the negation
    // of reportJoinsLastLine.
    ReportStatus(window, word | (job.successLine ? 0 : status::kNoSuccessLine),
                 !job.reportJoinsLastLine);
  }
  // This line is written whenever bytesSent holds a value, even zero. SendFile sets it to 0 before
  // it sends, so a refused file still shows "0 Bytes übertragen".
  if (outcome.bytesSent) {
    window.AppendTerminal(QCoreApplication::translate("lxa::JobFrame", "%1 Bytes übertragen")
                              .arg(*outcome.bytesSent) +
                          QStringLiteral("\r\n"));
    window.RepaintTerminal();
  }
  // afterReport sees the word as reported, before any settings bit from the restore below.
  if (job.afterReport) job.afterReport(context, word);
  // A failed restore changes only the returned word and the JobEnd, not the report that is already
  // written.
  if (job.settings && !ApplyLineSettings(context.port, context.inputs.settings)) {
    word |= status::kSettingsNotSet;
  }
  // The caret moves only when a report was written.
  if (job.caretToEnd && outcome.reported) window.CaretToEnd();
  window.SetPollEnabled(true);
  // A device that hung up under the job is said at its end, beside what the job reported (a
  // time-out, a failed write), so the user knows why.
  const bool hungUp = !context.Stopped() && context.port.TakeHangUp();
  // The lost connection is added to the context's reasons before they are copied into the JobEnd
  // below.
  if (hungUp) context.Reason(ReasonCode::ConnectionLost, ConnectionLostLine(context.port.Device()));
  JobEnd end;
  end.hungUp = hungUp;
  end.portLines = context.portLines;
  end.word = word;
  end.reasons = context.reasons;
  end.errorByte = context.errorByte;
  end.confirmed = outcome.confirmed;
  end.identity = outcome.identity;
  end.stopped = context.Stopped();
  window.JobEnded(end);
  return word;
}

}  // namespace

// outcome starts as Nothing(), so an empty body, or one that throws, still ends with a defined
// outcome. The guard's lambda writes word by reference when the inner scope closes, before the
// return reads it. After an exception, EndJob still runs, but the exception goes on and no word is
// returned.
StatusWord RunJob(const Job& job, SerialPort& port, JobWindow& window, FileImage& image,
                  const JobInputs& inputs, int parameter) {
  JobContext context(port, window, image, inputs, parameter);
  JobOutcome outcome = JobOutcome::Nothing();
  StatusWord word = 0;
  {
    // The end runs whatever the job's work did: also after an early return or an exception.
    const AtScopeEnd end([&] { word = EndJob(job, context, window, outcome); });
    BeginJob(job, context, window);
    if (job.body) outcome = job.body(context);
  }
  return word;
}

// Picks a German line by the port's last open failure. Both the device and the field text are
// escaped before use. An empty string comes back for None and Stopped, and for any value outside
// the enum.
QString OpenFailureLine(const SerialPort& port, const QString& fieldText) {
  // The port's text comes from the field, the settings file or the command line: a line end or
  // another control character in it must not forge lines of the terminal.
  const QString device = Escaped(port.Device());
  const QString portFieldText = Escaped(fieldText);
  switch (port.LastFailure()) {
    case OpenFailure::Busy:
      return QCoreApplication::translate("lxa::JobFrame",
                                         "Fehler: %1 wird von einem anderen Programm benutzt")
          .arg(device);
    case OpenFailure::PermissionDenied:
      return QCoreApplication::translate(
                 "lxa::JobFrame",
                 "Hinweis: Keine Berechtigung für %1 – der Benutzer muss Mitglied der "
                 "Gruppe dialout sein (sudo usermod -aG dialout $USER, dann neu anmelden)")
          .arg(device);
    case OpenFailure::NoDevice:
      return QCoreApplication::translate(
                 "lxa::JobFrame",
                 "Fehler: COM-Nr „%1“ nennt keinen Port (eine Nummer n oder COMn für "
                 "/dev/ttyS<n-1>, einen Gerätenamen wie ttyUSB0, einen Pfad oder eine Netzadresse "
                 "wie rfc2217://HOST:PORT)")
          .arg(portFieldText);
    case OpenFailure::NotFound: {
      // A number names a COM port: say which device that is.
      QString name = device;
      // mid(9) skips the nine characters of "/dev/ttyS". Example: the field "3" opens /dev/ttyS2,
      // which is shown as "/dev/ttyS2 (COM3)". A field that already names ttyS gets no COM number.
      if (device.startsWith(QStringLiteral("/dev/ttyS")) &&
          !portFieldText.contains(QStringLiteral("ttyS"))) {
        name += QStringLiteral(" (COM%1)").arg(device.mid(9).toInt() + 1);
      }
      return QCoreApplication::translate("lxa::JobFrame", "Fehler: %1 nicht gefunden").arg(name);
    }
    case OpenFailure::NotATerminal:
      return QCoreApplication::translate("lxa::JobFrame",
                                         "Fehler: %1 ist keine serielle Schnittstelle")
          .arg(device);
    case OpenFailure::BadAddress:
      return QCoreApplication::translate(
                 "lxa::JobFrame",
                 "Fehler: %1 ist keine gültige Netzadresse (rfc2217://HOST:PORT oder "
                 "socket://HOST:PORT, IPv6 in Klammern: [::1]:7000)")
          .arg(device);
    case OpenFailure::UnknownHost:
      return QCoreApplication::translate("lxa::JobFrame", "Fehler: %1: Rechner unbekannt")
          .arg(device);
    case OpenFailure::Refused:
      return QCoreApplication::translate("lxa::JobFrame", "Fehler: %1: Verbindung abgelehnt")
          .arg(device);
    case OpenFailure::ConnectTimedOut:
      return QCoreApplication::translate("lxa::JobFrame",
                                         "Fehler: %1: keine Verbindung innerhalb von 3 s")
          .arg(device);
    case OpenFailure::NoComPort:
      return QCoreApplication::translate("lxa::JobFrame",
                                         "Fehler: %1 bietet keine Port-Steuerung (RFC 2217) an")
          .arg(device);
    case OpenFailure::LookupTimedOut:
      return QCoreApplication::translate(
                 "lxa::JobFrame",
                 "Fehler: %1: Rechnername nicht innerhalb von 3 s aufgelöst (der Namensdienst "
                 "antwortet nicht)")
          .arg(device);
    case OpenFailure::LookupUnavailable:
      return QCoreApplication::translate(
                 "lxa::JobFrame",
                 "Fehler: %1: Rechnername derzeit nicht auflösbar (der Namensdienst antwortet "
                 "nicht)")
          .arg(device);
    case OpenFailure::ClosedByServer: {
      // The server's parting text is trimmed and escaped; when nothing is left, the line says the
      // server ended the connection at once.
      const QString text = VisibleText(port.ServerText());
      return text.isEmpty()
                 ? QCoreApplication::translate(
                       "lxa::JobFrame", "Fehler: %1 hat die Verbindung sofort wieder beendet")
                       .arg(device)
                 : QCoreApplication::translate("lxa::JobFrame",
                                               "Fehler: %1 hat die Verbindung beendet: „%2“")
                       .arg(device, text);
    }
    case OpenFailure::None:
    case OpenFailure::Stopped:  // a stop that was asked for is no error
      return {};
    case OpenFailure::Other:
      // The reason is the port's last errno, put into words by strerror in the local encoding.
      return QCoreApplication::translate("lxa::JobFrame",
                                         "Fehler: %1 kann nicht geöffnet werden (%2)")
          .arg(device, QString::fromLocal8Bit(std::strerror(port.LastErrno())));
  }
  return {};
}

// Opens a port for a caller outside a job and gathers everything needed to report it. wasDown is
// true when the port is shut and has either failed before or named a device before. So a first
// open with no device and no failure yet gives no "Verbunden" line in ReportPortOpening.
PortOpening OpenPortNamed(SerialPort& port, const QString& portFieldText,
                          const LineSettings& settings) {
  PortOpening opening;
  opening.wasDown =
      !port.IsOpen() && (port.LastFailure() != OpenFailure::None || !port.Device().isEmpty());
  const PortResult result = port.Open(DevicePath(portFieldText), settings);
  opening.opened = result == PortResult::Ok;
  // A stop flag on the port also counts, even when Open returned another result.
  opening.stopped = result == PortResult::Stopped || port.StopRequested();
  // The open applied the settings (once); they are not asked for a second time.
  opening.settingsSet = opening.opened && port.SettingsTaken(settings);
  if (!opening.opened) opening.word |= status::kPortNotOpened;
  if (!opening.settingsSet) opening.word |= status::kSettingsNotSet;
  if (!opening.opened && !opening.stopped) opening.failure = OpenFailureLine(port, portFieldText);
  opening.notices = TakePortNoticeLines(port);
  opening.device = port.Device();
  // settingsText stays empty when the server fixes the settings or they were not set;
  // ConnectedLine then says that the line settings are not set.
  if (opening.settingsSet && !port.SettingsFixedByServer())
    opening.settingsText = LineSettingsText(*port.AppliedSettings());
  return opening;
}

// A stopped opening prints nothing, not even its notices.
void ReportPortOpening(TerminalSink& terminal, const PortOpening& opening) {
  if (opening.stopped) return;
  if (opening.opened) {
    ReportStatus(terminal, opening.word);
    if (opening.wasDown) terminal.AddTerminalLine(ConnectedLine(opening));
  } else {
    // The port is the cause: its message and why come first, the settings it could not take after.
    ReportStatus(terminal, status::kNoSuccessLine | status::kPortNotOpened);
    if (!opening.failure.isEmpty())
      terminal.AppendTerminal(opening.failure + QStringLiteral("\r\n"));
    ReportStatus(terminal, opening.word & ~status::kPortNotOpened);
  }
  for (const QString& line : opening.notices)
    terminal.AppendTerminal(line + QStringLiteral("\r\n"));
}

// Opens and reports in one step; the returned word lets the caller combine it with other status
// bits.
StatusWord ReopenPort(SerialPort& port, TerminalSink& terminal, const QString& portFieldText,
                      const LineSettings& settings) {
  const PortOpening opening = OpenPortNamed(port, portFieldText, settings);
  ReportPortOpening(terminal, opening);
  return opening.word;
}

namespace {

// DTR and RTS are left untranslated; a value outside the enum gives an empty name.
QString SettingName(Setting setting) {
  switch (setting) {
    case Setting::Baudrate:
      return QCoreApplication::translate("lxa::JobFrame", "Baudrate");
    case Setting::DataBits:
      return QCoreApplication::translate("lxa::JobFrame", "Datenbits");
    case Setting::Parity:
      return QCoreApplication::translate("lxa::JobFrame", "Parität");
    case Setting::StopBits:
      return QCoreApplication::translate("lxa::JobFrame", "Stoppbits");
    case Setting::FlowControl:
      return QCoreApplication::translate("lxa::JobFrame", "Flusssteuerung");
    case Setting::Dtr:
      return QStringLiteral("DTR");
    case Setting::Rts:
      return QStringLiteral("RTS");
  }
  return {};
}

// A value of a setting as the technician reads it.
QString SettingValue(Setting setting, std::uint32_t value) {
  switch (setting) {
    case Setting::Parity: {
      // Values 1 to 5 get letters (1 is N, 5 is S); 0 and anything above 5 are shown as plain
      // numbers, so "?" is never used.
      static const char* const kNames[] = {"?", "N", "O", "E", "M", "S"};
      return value >= 1 && value <= 5 ? QString::fromLatin1(kNames[value]) : QString::number(value);
    }
    case Setting::FlowControl:
    case Setting::Dtr:
    case Setting::Rts:
      // Flow control, DTR and RTS share one set of telnet control values; a value outside that set
      // is shown as "Code n".
      switch (value) {
        case telnet::kControlNoFlow:
          return QCoreApplication::translate("lxa::JobFrame", "keine");
        case telnet::kControlXonXoff:
          return QStringLiteral("XON/XOFF");
        case telnet::kControlHardwareFlow:
          return QCoreApplication::translate("lxa::JobFrame", "Hardware (RTS/CTS)");
        case telnet::kControlDtrOn:
        case telnet::kControlRtsOn:
          return QCoreApplication::translate("lxa::JobFrame", "an");
        case telnet::kControlDtrOff:
        case telnet::kControlRtsOff:
          return QCoreApplication::translate("lxa::JobFrame", "aus");
        default:
          return QCoreApplication::translate("lxa::JobFrame", "Code %1").arg(value);
      }
    default:
      return QString::number(value);
  }
}

}  // namespace

// The device comes in already escaped; TakePortNotices escapes it before the call.
QString PortNoticeLine(const QString& device, const PortNotice& notice) {
  switch (notice.kind) {
    case PortNotice::Kind::Refused:
      return QCoreApplication::translate(
                 "lxa::JobFrame", "Fehler: %1 lehnt die Einstellung %2 = %3 ab (gesetzt: %4)")
          .arg(device, SettingName(notice.setting), SettingValue(notice.setting, notice.asked),
               SettingValue(notice.setting, notice.answered));
    case PortNotice::Kind::NotAnswered:
      return QCoreApplication::translate(
                 "lxa::JobFrame",
                 "Fehler: %1 beantwortet die Einstellung %2 nicht innerhalb von 2 s")
          .arg(device, SettingName(notice.setting));
    case PortNotice::Kind::ModemLinesSilent:
      return QCoreApplication::translate(
                 "lxa::JobFrame",
                 "Hinweis: %1 beantwortet das Abschalten von DTR und RTS nicht (der Server kann "
                 "diese Leitungen wohl nicht schalten)")
          .arg(device);
    case PortNotice::Kind::NoComPort:
      return QCoreApplication::translate("lxa::JobFrame",
                                         "Fehler: %1 bietet keine Port-Steuerung (RFC 2217) an")
          .arg(device);
    case PortNotice::Kind::NotTelnet:
      return QCoreApplication::translate(
                 "lxa::JobFrame",
                 "Hinweis: %1 antwortet nicht mit Telnet – ist es ein roher TCP-Port? Dann "
                 "socket:// statt rfc2217:// verwenden")
          .arg(device);
  }
  return {};
}

std::vector<JobReason> TakePortNotices(SerialPort& port) {
  std::vector<JobReason> notices;
  for (const PortNotice& notice : port.TakeNotices())
    notices.push_back({ReasonCodeOf(notice.kind), PortNoticeLine(Escaped(port.Device()), notice)});
  return notices;
}

// Keeps only the lines of the notices and drops their codes.
QStringList TakePortNoticeLines(SerialPort& port) {
  QStringList lines;
  for (const JobReason& notice : TakePortNotices(port)) lines << notice.text;
  return lines;
}

// None, Stopped and Other have no code of their own and end as PortError, as does any value
// outside the enum.
ReasonCode ReasonCodeOf(OpenFailure failure) {
  switch (failure) {
    case OpenFailure::Busy:
      return ReasonCode::PortBusy;
    case OpenFailure::PermissionDenied:
      return ReasonCode::PortPermission;
    case OpenFailure::NoDevice:
      return ReasonCode::PortNotNamed;
    case OpenFailure::NotFound:
      return ReasonCode::PortMissing;
    case OpenFailure::NotATerminal:
      return ReasonCode::NotASerialPort;
    case OpenFailure::BadAddress:
      return ReasonCode::BadAddress;
    case OpenFailure::UnknownHost:
      return ReasonCode::HostUnknown;
    case OpenFailure::Refused:
      return ReasonCode::ConnectionRefused;
    case OpenFailure::ConnectTimedOut:
      return ReasonCode::ConnectTimeout;
    case OpenFailure::NoComPort:
      return ReasonCode::NoComPort;
    case OpenFailure::LookupTimedOut:
      return ReasonCode::LookupTimeout;
    case OpenFailure::LookupUnavailable:
      return ReasonCode::LookupUnavailable;
    case OpenFailure::ClosedByServer:
      return ReasonCode::ClosedByServer;
    case OpenFailure::None:
    case OpenFailure::Stopped:
    case OpenFailure::Other:
      break;
  }
  return ReasonCode::PortError;
}

ReasonCode ReasonCodeOf(PortNotice::Kind kind) {
  switch (kind) {
    case PortNotice::Kind::Refused:
      return ReasonCode::SettingRefused;
    case PortNotice::Kind::NotAnswered:
      return ReasonCode::SettingUnanswered;
    case PortNotice::Kind::ModemLinesSilent:
      return ReasonCode::ModemLinesSilent;
    case PortNotice::Kind::NoComPort:
      return ReasonCode::NoComPort;
    case PortNotice::Kind::NotTelnet:
      return ReasonCode::NotTelnet;
  }
  return ReasonCode::PortError;
}

// Stable snake_case names for the codes; a value outside the enum gives "unknown".
const char* ReasonCodeName(ReasonCode code) {
  switch (code) {
    case ReasonCode::ConnectionLost:
      return "connection_lost";
    case ReasonCode::ExtraAnswer:
      return "extra_answer";
    case ReasonCode::CompareFailed:
      return "compare_failed";
    case ReasonCode::JobNotStarted:
      return "job_not_started";
    case ReasonCode::PortBusy:
      return "port_busy";
    case ReasonCode::PortPermission:
      return "port_permission";
    case ReasonCode::PortNotNamed:
      return "port_not_named";
    case ReasonCode::PortMissing:
      return "port_missing";
    case ReasonCode::NotASerialPort:
      return "not_a_serial_port";
    case ReasonCode::BadAddress:
      return "bad_address";
    case ReasonCode::HostUnknown:
      return "host_unknown";
    case ReasonCode::ConnectionRefused:
      return "connection_refused";
    case ReasonCode::ConnectTimeout:
      return "connect_timeout";
    case ReasonCode::NoComPort:
      return "no_com_port";
    case ReasonCode::LookupTimeout:
      return "lookup_timeout";
    case ReasonCode::LookupUnavailable:
      return "lookup_unavailable";
    case ReasonCode::ClosedByServer:
      return "closed_by_server";
    case ReasonCode::PortError:
      return "port_error";
    case ReasonCode::SettingRefused:
      return "setting_refused";
    case ReasonCode::SettingUnanswered:
      return "setting_unanswered";
    case ReasonCode::ModemLinesSilent:
      return "modem_lines_silent";
    case ReasonCode::NotTelnet:
      return "not_telnet";
  }
  return "unknown";
}

// The device is escaped; without a settings text, the line says that the line settings are not
// set.
QString ConnectedLine(const PortOpening& opening) {
  const QString device = Escaped(opening.device);
  return !opening.settingsText.isEmpty()
             ? QCoreApplication::translate("lxa::JobFrame", "Verbunden mit %1 (%2)")
                   .arg(device, opening.settingsText)
             : QCoreApplication::translate("lxa::JobFrame",
                                           "Verbunden mit %1, Leitungseinstellungen nicht gesetzt")
                   .arg(device);
}

QString ConnectionLostLine(const QString& device) {
  return QCoreApplication::translate("lxa::JobFrame",
                                     "Fehler: Die Verbindung zu %1 ist unterbrochen")
      .arg(Escaped(device));
}

// Checks, in this order: is the port shut, are the settings fixed by the server, were no settings
// applied; only otherwise does it show the applied settings.
QString PortDescription(const SerialPort& port) {
  if (!port.IsOpen()) {
    return port.Device().isEmpty()
               ? QCoreApplication::translate("lxa::JobFrame", "Kein Port offen")
               : QCoreApplication::translate("lxa::JobFrame", "%1 ist nicht offen")
                     .arg(port.Device());
  }
  if (port.SettingsFixedByServer()) {
    return QCoreApplication::translate("lxa::JobFrame",
                                       "%1 offen, Leitungseinstellungen fest am Server")
        .arg(port.Device());
  }
  if (!port.AppliedSettings()) {
    return QCoreApplication::translate("lxa::JobFrame",
                                       "%1 offen, Leitungseinstellungen nicht gesetzt")
        .arg(port.Device());
  }
  return QCoreApplication::translate("lxa::JobFrame", "%1 offen mit %2")
      .arg(port.Device(), LineSettingsText(*port.AppliedSettings()));
}

// Sets the range 0..100 and shows 0; last_ is reset so that the first change Update sees is shown.
void Progress::Start() {
  host_.SetProgressRange(0, 100);
  host_.SetProgress(0);
  last_ = 0;
}

// A total of 0 or less is ignored. The percent truncates and is computed in long long: 249 of 250
// bytes gives 99, and only the last byte gives 100. The host is called only when the percent
// changes, so a large file causes at most about a hundred updates.
void Progress::Update(long long consumed, long long total) {
  if (total <= 0) return;
  const int percent = static_cast<int>(consumed * 100 / total);
  if (percent != last_) {
    host_.SetProgress(percent);
    last_ = percent;
  }
}

// Shows 0 again after a failed or refused job; the range set by Start is kept.
void Progress::Reset() {
  host_.SetProgress(0);
  last_ = 0;
}

}  // namespace lxa
