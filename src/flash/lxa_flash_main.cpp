// lxa-flash: the window's three firmware downloads from the command line, on one port or on many
// at once, each port with its own job; see UsageText() in flash_cli.cpp. Progress and the closing
// report go to standard output (to standard error when the JSON report goes there), refusals to
// standard error.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <vector>

#include "firmware/firmware_jobs.h"
#include "flash/flash_cli.h"
#include "flash/flash_run.h"
#include "flash/report_file.h"
#include "flash/station_run.h"
#include "jobs/file_image.h"
#include "jobs/status.h"
#include "language/language.h"
#include "lxa_version.h"
#include "serial/port_field.h"

namespace {

using lxa::flash::PortDownload;

// A stream that may close under the run (a pager quit, a logger that exits, a closed SSH session):
// printing then stops, the downloads go on.
class Output {
 public:
  explicit Output(std::FILE* stream) : stream_(stream) {}
  void Print(const QString& text) { Write(text.toLocal8Bit()); }
  void Write(const QByteArray& bytes) {
    if (closed_) return;
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream_);
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) closed_ = true;
  }
  bool Closed() const { return closed_; }
  int Descriptor() const { return ::fileno(stream_); }

 private:
  std::FILE* stream_;
  bool closed_ = false;
};

Output standardOutput(stdout);
Output standardError(stderr);

// Live lines on a terminal, rewritten in place; plain lines at each stage change otherwise.
class Display {
 public:
  Display(std::vector<std::unique_ptr<PortDownload>>& ports, Output& out, bool quiet)
      : ports_(ports), out_(out), quiet_(quiet), live_(::isatty(out.Descriptor()) == 1) {}

  void Update() {
    if (quiet_) {
      for (auto& p : ports_) p->Window().TakePhaseChanges();
      return;
    }
    if (!live_) {
      for (auto& p : ports_) {
        for (const auto& change : p->Window().TakePhaseChanges()) {
          out_.Print(lxa::flash::PlainLine(change) + QLatin1Char('\n'));
        }
      }
      return;
    }
    QString text;
    if (drawn_) text += QStringLiteral("\x1b[%1A").arg(ports_.size());
    const int width = Width();
    for (auto& p : ports_) {
      text += QStringLiteral("\r\x1b[2K") + lxa::flash::LiveLine(p->Window().Snapshot(), width) +
              QLatin1Char('\n');
    }
    drawn_ = true;
    out_.Print(text);
  }

 private:
  int Width() const {
    winsize size{};
    if (::ioctl(out_.Descriptor(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      return size.ws_col - 1;
    }
    return 79;
  }

  std::vector<std::unique_ptr<PortDownload>>& ports_;
  Output& out_;
  const bool quiet_;
  const bool live_;
  bool drawn_ = false;
};

int UsageError(const QString& why) {
  standardError.Print(QStringLiteral("lxa-flash: %1\n\n").arg(why) + lxa::flash::UsageText());
  return 2;
}

QString ReportFailureLine(const QString& where) {
  return QCoreApplication::translate(
             "lxa::FlashMain", "lxa-flash: Fehler: Bericht konnte nicht geschrieben werden: %1")
             .arg(where) +
         QLatin1Char('\n');
}

// Writes the report to the place found fit for it, and says so when that fails.
bool WriteReport(const lxa::flash::ReportPlace& place, const QString& json,
                 const QByteArray& report) {
  if (place.kind == lxa::flash::ReportPlace::Kind::StandardOutput) {
    standardOutput.Write(report);
    if (!standardOutput.Closed()) return true;
  } else if (lxa::flash::WriteReportTo(place, report)) {
    return true;
  }
  standardError.Print(ReportFailureLine(json));
  return false;
}

// A run refused before any port was touched: its lines on standard error and in the report.
int Refuse(const lxa::flash::Options& options, const lxa::flash::ReportPlace& place,
           const lxa::flash::ReportMessages& lines) {
  QString text;
  for (const lxa::flash::ReportMessage& line : lines) text += line.text + QLatin1Char('\n');
  standardError.Print(text);
  WriteReport(place, options.json, lxa::flash::NoPortsJson(options, lines, true));
  return 2;
}

QString ErrorLine(const QString& what) {
  return QCoreApplication::translate("lxa::FlashMain", "lxa-flash: Fehler: %1").arg(what) +
         QLatin1Char('\n');
}

QString StoppingLine() {
  return QCoreApplication::translate("lxa::FlashMain", "lxa-flash: wird gestoppt …") +
         QLatin1Char('\n');
}

QStringList Lines(const QString& text) {
  QStringList lines;
  for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!line.isEmpty()) lines << line;
  }
  return lines;
}

// The exit status of a run a signal stopped, as shells expect: 130 for Ctrl-C, 143 for SIGTERM and
// for SIGHUP, which is handled as SIGTERM.
int SignalStatus(int signal) { return signal == SIGINT ? 130 : 143; }

// Whether a stop signal waits on the descriptor (without taking it).
bool StopPending(int signalFd) {
  pollfd p{signalFd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// The first stop signal that waits on the descriptor, taking every one; 0 for none.
int TakeStopSignal(int signalFd) {
  int first = 0;
  signalfd_siginfo info{};
  while (::read(signalFd, &info, sizeof info) == sizeof info) {
    if (first == 0) first = static_cast<int>(info.ssi_signo);
  }
  return first;
}

// Every port of a run that a stop ended before any of them was opened.
std::vector<lxa::flash::PortOutcome> StoppedBeforeStart(const lxa::flash::Options& options) {
  std::vector<lxa::flash::PortOutcome> results;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QString& port : options.ports) {
    lxa::flash::PortOutcome r;
    r.port = port;
    r.device = lxa::DevicePath(port);
    r.outcome = lxa::flash::Outcome::Stopped;
    r.messages.push_back(lxa::flash::Message(
        lxa::flash::code::kStoppedBeforeStart,
        QCoreApplication::translate("lxa::FlashMain", "Gestoppt, bevor der Port geöffnet wurde")));
    r.line = lxa::LineSettingsText(lxa::flash::LineDuring(options));
    r.started = r.ended = now;
    r.confirmed = false;
    results.push_back(r);
  }
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output or error must not end the run: writes to it then fail instead.
  ::signal(SIGPIPE, SIG_IGN);
  QCoreApplication app(argc, argv);
  // The language first, so that the help and every refusal come in it.
  lxa::InstallLanguage(app, lxa::ChooseLanguage(argc, argv));
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  const lxa::flash::Command command = lxa::flash::ParseCommandLine(args);
  switch (command.kind) {
    case lxa::flash::Command::Kind::Help:
      standardOutput.Print(lxa::flash::UsageText());
      return 0;
    case lxa::flash::Command::Kind::Version:
      standardOutput.Print(QStringLiteral("lxa-flash %1\n").arg(QStringLiteral(LXA_VERSION)));
      return 0;
    case lxa::flash::Command::Kind::UsageError: {
      // A report named on the line says the run was refused, so that no older report survives;
      // a place that holds something else than a report is left alone.
      const lxa::flash::ReportPlaceCheck check =
          lxa::flash::CheckReportPlace(command.options.json, command.options.file);
      if (check.place) {
        WriteReport(*check.place, command.options.json,
                    lxa::flash::NoPortsJson(
                        command.options,
                        {lxa::flash::Message(lxa::flash::code::kUsageError, command.error)}, true));
      } else {
        standardError.Print(ErrorLine(check.refusal));
      }
      return UsageError(command.error);
    }
    case lxa::flash::Command::Kind::Run:
      break;
  }
  const lxa::flash::Options& options = command.options;
  Output& out = options.json == QStringLiteral("-") ? standardError : standardOutput;

  // Ctrl-C, SIGTERM and SIGHUP reach this thread only, through a descriptor it waits on; the jobs'
  // threads inherit the blocked signals. Blocked from here on, so that every run that has read its
  // options ends with a report.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);

  // The report's place is checked before anything else is done: a place that is no report (the
  // firmware file itself, a device, a folder, another file) is refused untouched. The report
  // written now says the run has not ended, so that no earlier run's report survives this one,
  // however this one ends.
  const lxa::flash::ReportPlaceCheck check =
      lxa::flash::CheckReportPlace(options.json, options.file);
  if (!check.place) {
    standardError.Print(ErrorLine(check.refusal));
    return 2;
  }
  const lxa::flash::ReportPlace& place = *check.place;
  if (place.kind == lxa::flash::ReportPlace::Kind::File &&
      !WriteReport(place, options.json,
                   lxa::flash::NoPortsJson(
                       options,
                       {lxa::flash::Message(
                           lxa::flash::code::kReportUnfinished,
                           QCoreApplication::translate(
                               "lxa::FlashMain", "Der Lauf hat seinen Bericht nicht beendet"))},
                       false))) {
    return 2;
  }
  // The station's patterns may name a device twice: it is flashed once.
  if (const auto twice = options.wait ? std::nullopt : lxa::flash::SameDeviceTwice(options.ports)) {
    UsageError(*twice);
    WriteReport(place, options.json,
                lxa::flash::NoPortsJson(
                    options, {lxa::flash::Message(lxa::flash::code::kDeviceTwice, *twice)}, true));
    return 2;
  }

  // The closing report and the exit status. A stop changes the status only when it cut a
  // download short: one that came after every port had ended changes nothing.
  const auto finish = [&](const std::vector<lxa::flash::PortOutcome>& results,
                          const lxa::flash::FileFacts& facts, int stopSignal) {
    int status = lxa::flash::ExitStatus(results, options.acceptUnconfirmed);
    const QString table = lxa::flash::ReportTable(results, options.procedure);
    if (!options.quiet) {
      out.Print(QLatin1Char('\n') + table);
    } else if (status != 0) {
      standardError.Print(table);  // quiet, but a failure is still said
    }
    if (!WriteReport(place, options.json, lxa::flash::ReportJson(results, options, facts)) &&
        status == 0) {
      status = 1;
    }
    bool cutShort = false;
    for (const auto& r : results) cutShort = cutShort || r.outcome == lxa::flash::Outcome::Stopped;
    if (stopSignal != 0 && cutShort) status = SignalStatus(stopSignal);
    return status;
  };
  const auto stoppedBeforeStart = [&](const lxa::flash::FileFacts& facts) {
    const int signal = TakeStopSignal(signalFd);
    standardError.Print(StoppingLine());
    return finish(StoppedBeforeStart(options), facts, signal != 0 ? signal : SIGTERM);
  };

  // The file is read once (a pipe can be read only once) and checked, as the procedure will check
  // it, before any port is touched; every port gets the same bytes. A stop ends the reading at
  // once, however slow the file is.
  auto image = std::make_unique<lxa::FileImage>();
  switch (image->Load(options.file, signalFd)) {
    case lxa::FileLoad::Ok:
      break;
    case lxa::FileLoad::Stopped:
      return stoppedBeforeStart(lxa::flash::FileFacts{options.file, 0, {}});
    case lxa::FileLoad::CannotOpen:
      return Refuse(
          options, place,
          {lxa::flash::Message(lxa::flash::code::kFileNotOpened,
                               QCoreApplication::translate(
                                   "lxa::FlashMain", "Fehler: Datei kann nicht geöffnet werden: %1")
                                   .arg(options.file))});
    case lxa::FileLoad::TooLarge:
      return Refuse(options, place,
                    {lxa::flash::Message(
                        lxa::flash::code::kFileTooLarge,
                        lxa::FileTooLargeLine(options.file, QFileInfo(options.file).size()))});
  }
  lxa::flash::HeadlessWindow checks(options.file);  // its lines, for the refusal
  const lxa::StatusWord vetted =
      lxa::VetDownloadFile(lxa::flash::KindOf(options.procedure), options.file, *image, checks);
  if (vetted != 0) {
    // What the checks wrote, the status word's lines, and that nothing is sent.
    lxa::flash::ReportMessages lines;
    for (const QString& line : Lines(checks.TerminalText()))
      lines.push_back(lxa::flash::Message(lxa::flash::code::kFileCheck, line));
    for (const lxa::flash::ReportMessage& line : lxa::flash::StatusMessages(vetted))
      lines.push_back(line);
    lines.push_back(lxa::flash::Message(
        lxa::flash::code::kFileNotSent,
        QCoreApplication::translate("lxa::FlashMain", "lxa-flash: %1 wird nicht gesendet")
            .arg(options.file)));
    return Refuse(options, place, lines);
  }
  lxa::HexSource source = lxa::SourceOf(*image);
  lxa::HexRecord scratch;
  if (!lxa::HoldsData(source, scratch)) {
    return Refuse(
        options, place,
        {lxa::flash::Message(lxa::flash::code::kNoDataRecord,
                             QCoreApplication::translate(
                                 "lxa::FlashMain",
                                 "Fehler: %1 enthält keinen Datensatz mit Daten – nichts zu senden")
                                 .arg(options.file))});
  }
  const QByteArray file(reinterpret_cast<const char*>(image->Data()), image->Size());
  image.reset();
  const lxa::flash::FileFacts facts{
      options.file, file.size(),
      QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex()};

  // No port is opened once a stop has come.
  if (StopPending(signalFd)) {
    if (!options.wait) return stoppedBeforeStart(facts);
  }
  if (options.wait) {
    lxa::flash::StationIo io;
    io.print = [&out](const QString& text) { out.Print(text); };
    io.error = [](const QString& text) { standardError.Print(text); };
    io.liveFd = ::isatty(STDERR_FILENO) == 1 ? STDERR_FILENO : -1;
    io.writeReport = [&](const QByteArray& report) {
      return place.kind == lxa::flash::ReportPlace::Kind::None ||
             WriteReport(place, options.json, report);
    };
    return lxa::flash::RunStation(options, file, facts, signalFd, io);
  }

  // Each port tells this thread the moment its download ends, so that the run ends with its last
  // port and not at a later tick.
  const int finishedFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::vector<std::unique_ptr<PortDownload>> ports;
  for (const QString& port : options.ports) {
    ports.push_back(std::make_unique<PortDownload>(port, lxa::DevicePath(port)));
  }
  for (auto& port : ports) port->Start(options, file, finishedFd);

  Display display(ports, out, options.quiet);
  int stopSignal = 0;
  for (;;) {
    bool running = false;
    for (auto& port : ports) running = running || !port->Finished();
    display.Update();
    if (!running) break;
    pollfd waits[2] = {{signalFd, POLLIN, 0}, {finishedFd, POLLIN, 0}};
    if (::poll(waits, 2, 200) <= 0) continue;
    if (waits[1].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(finishedFd, &count, sizeof count);
    }
    if (waits[0].revents & POLLIN) {
      const int signal = TakeStopSignal(signalFd);
      if (stopSignal == 0 && signal != 0) {
        stopSignal = signal;
        standardError.Print(StoppingLine());
        // A port that has ended keeps its outcome; the others stop at their next wait.
        for (auto& port : ports) port->Stop();
      }
    }
  }

  std::vector<lxa::flash::PortOutcome> results;
  for (auto& port : ports) {
    port->Join();
    results.push_back(port->Result(options));
  }
  return finish(results, facts, stopSignal);
}
