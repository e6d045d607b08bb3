// lxa-flash: the window's three firmware downloads from the command line, on one port or on many
// at once, each port with its own job; see UsageText() in flash_cli.cpp. Progress and the closing
// report go to standard output (to standard error when the JSON report goes there), refusals to
// standard error.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <memory>
#include <vector>

#include "firmware/firmware_jobs.h"
#include "flash/flash_cli.h"
#include "flash/flash_run.h"
#include "jobs/file_image.h"
#include "jobs/status.h"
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

// Writes the JSON report where --json says: a file, replaced whole, or standard output.
bool WriteReport(const QString& where, const QByteArray& json) {
  if (where.isEmpty()) return true;
  if (where == QStringLiteral("-")) {
    standardOutput.Write(json);
    return !standardOutput.Closed();
  }
  QSaveFile file(where);
  return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
}

QString ReportFailureLine(const QString& where) {
  return QStringLiteral("lxa-flash: Fehler: Bericht konnte nicht geschrieben werden: %1\n")
      .arg(where);
}

// A run refused before any port was touched: its lines on standard error and in the report.
int Refuse(const lxa::flash::Options& options, const QStringList& lines) {
  standardError.Print(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  if (!WriteReport(options.json, lxa::flash::NoPortsJson(options, lines, true))) {
    standardError.Print(ReportFailureLine(options.json));
  }
  return 2;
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

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output or error must not end the run: writes to it then fail instead.
  ::signal(SIGPIPE, SIG_IGN);
  QCoreApplication app(argc, argv);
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
    case lxa::flash::Command::Kind::UsageError:
      // A report named on the line says the run was refused; no older report survives.
      if (!command.options.json.isEmpty() &&
          !WriteReport(command.options.json,
                       lxa::flash::NoPortsJson(command.options, {command.error}, true))) {
        standardError.Print(ReportFailureLine(command.options.json));
      }
      return UsageError(command.error);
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

  // The report's place is tried before anything else: the report written now says the run has not
  // ended, so that no earlier run's report survives this one, however this one ends.
  if (!options.json.isEmpty() && options.json != QStringLiteral("-") &&
      !WriteReport(
          options.json,
          lxa::flash::NoPortsJson(
              options, {QStringLiteral("Der Lauf hat seinen Bericht nicht beendet")}, false))) {
    standardError.Print(ReportFailureLine(options.json));
    return 2;
  }
  if (const auto twice = lxa::flash::SameDeviceTwice(options.ports)) {
    UsageError(*twice);
    WriteReport(options.json, lxa::flash::NoPortsJson(options, {*twice}, true));
    return 2;
  }

  // The file is read once (a pipe can be read only once) and checked, as the procedure will check
  // it, before any port is touched; every port gets the same bytes.
  auto image = std::make_unique<lxa::FileImage>();
  switch (image->Load(options.file)) {
    case lxa::FileLoad::Ok:
      break;
    case lxa::FileLoad::CannotOpen:
      return Refuse(
          options,
          {QStringLiteral("Fehler: Datei kann nicht geöffnet werden: %1").arg(options.file)});
    case lxa::FileLoad::TooLarge:
      return Refuse(options, {lxa::FileTooLargeLine(options.file, QFileInfo(options.file).size())});
  }
  lxa::flash::HeadlessWindow checks(options.file);  // its lines, for the refusal
  const lxa::StatusWord vetted =
      lxa::VetDownloadFile(lxa::flash::KindOf(options.procedure), options.file, *image, checks);
  if (vetted != 0) {
    return Refuse(
        options,
        Lines(checks.TerminalText() + lxa::StatusText(vetted)) +
            QStringList{QStringLiteral("lxa-flash: %1 wird nicht gesendet").arg(options.file)});
  }
  lxa::HexSource source = lxa::SourceOf(*image);
  lxa::HexRecord scratch;
  if (!lxa::HoldsData(source, scratch)) {
    return Refuse(options, {QStringLiteral("Fehler: %1 enthält keinen Datensatz mit Daten – "
                                           "nichts zu senden")
                                .arg(options.file)});
  }
  const QByteArray file(reinterpret_cast<const char*>(image->Data()), image->Size());
  image.reset();
  lxa::flash::FileFacts facts{options.file, file.size(),
                              QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex()};

  std::vector<std::unique_ptr<PortDownload>> ports;
  for (const QString& port : options.ports) {
    ports.push_back(std::make_unique<PortDownload>(port, lxa::DevicePath(port)));
  }
  for (auto& port : ports) port->Start(options, file);

  Display display(ports, out, options.quiet);
  int stopSignal = 0;
  for (;;) {
    bool running = false;
    for (auto& port : ports) running = running || !port->Finished();
    display.Update();
    if (!running) break;
    pollfd p{signalFd, POLLIN, 0};
    if (::poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
      signalfd_siginfo info{};
      while (::read(signalFd, &info, sizeof info) == sizeof info) {
        if (stopSignal == 0) stopSignal = static_cast<int>(info.ssi_signo);
      }
      if (stopSignal != 0) {
        standardError.Print(QStringLiteral("lxa-flash: wird gestoppt …\n"));
        for (auto& port : ports) port->Stop();
      }
    }
  }

  std::vector<lxa::flash::PortOutcome> results;
  for (auto& port : ports) {
    port->Join();
    results.push_back(port->Result(options));
  }
  int status = lxa::flash::ExitStatus(results);
  const QString table = lxa::flash::ReportTable(results, options.procedure);
  if (!options.quiet) {
    out.Print(QLatin1Char('\n') + table);
  } else if (status != 0) {
    standardError.Print(table);  // quiet, but a failure is still said
  }
  if (!WriteReport(options.json, lxa::flash::ReportJson(results, options, facts))) {
    standardError.Print(ReportFailureLine(options.json));
    if (status == 0) status = 1;
  }
  if (stopSignal != 0) status = SignalStatus(stopSignal);
  return status;
}
