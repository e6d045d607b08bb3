// lxa-flash: the window's three firmware downloads from the command line, on one port or on many
// at once, each port with its own job; see UsageText() in flash_cli.cpp. Progress and the closing
// report go to standard output, refusals to standard error.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSaveFile>
#include <cstdio>
#include <memory>
#include <vector>

#include "firmware/firmware_jobs.h"
#include "flash/flash_cli.h"
#include "flash/flash_run.h"
#include "jobs/status.h"
#include "lxa_version.h"
#include "serial/port_field.h"

namespace {

using lxa::flash::PortDownload;

void Print(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

// Live lines on a terminal, rewritten in place; plain lines at each phase change otherwise.
class Display {
 public:
  explicit Display(std::vector<std::unique_ptr<PortDownload>>& ports)
      : ports_(ports), live_(::isatty(STDOUT_FILENO) == 1) {}

  void Update() {
    if (!live_) {
      for (auto& p : ports_) {
        for (const auto& change : p->Window().TakePhaseChanges()) {
          Print(stdout, lxa::flash::PlainLine(change) + QLatin1Char('\n'));
        }
      }
      return;
    }
    QString out;
    if (drawn_) out += QStringLiteral("\x1b[%1A").arg(ports_.size());
    const int width = Width();
    for (auto& p : ports_) {
      out += QStringLiteral("\r\x1b[2K") + lxa::flash::LiveLine(p->Window().Snapshot(), width) +
             QLatin1Char('\n');
    }
    drawn_ = true;
    Print(stdout, out);
  }

 private:
  static int Width() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
      return size.ws_col - 1;
    }
    return 79;
  }

  std::vector<std::unique_ptr<PortDownload>>& ports_;
  const bool live_;
  bool drawn_ = false;
};

int UsageError(const QString& why) {
  Print(stderr, QStringLiteral("lxa-flash: %1\n\n").arg(why) + lxa::flash::UsageText());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  const lxa::flash::Command command = lxa::flash::ParseCommandLine(args);
  switch (command.kind) {
    case lxa::flash::Command::Kind::Help:
      Print(stdout, lxa::flash::UsageText());
      return 0;
    case lxa::flash::Command::Kind::Version:
      Print(stdout, QStringLiteral("lxa-flash %1\n").arg(QStringLiteral(LXA_VERSION)));
      return 0;
    case lxa::flash::Command::Kind::UsageError:
      return UsageError(command.error);
    case lxa::flash::Command::Kind::Run:
      break;
  }
  const lxa::flash::Options& options = command.options;
  if (const auto twice = lxa::flash::SameDeviceTwice(options.ports)) return UsageError(*twice);

  // The file is read and checked, as the procedure will check it, before any port is touched.
  lxa::flash::HeadlessWindow checks(options.file);  // its lines, for the refusal
  const lxa::StatusWord vetted =
      lxa::VetDownloadFile(lxa::flash::KindOf(options.procedure), options.file, checks);
  if (vetted != 0) {
    Print(stderr, checks.TerminalText() + lxa::StatusText(vetted) +
                      QStringLiteral("lxa-flash: %1 wird nicht gesendet\n").arg(options.file));
    return 2;
  }

  // Ctrl-C and SIGTERM reach this thread only, through a descriptor it waits on; the jobs'
  // threads inherit the blocked signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signalFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);

  std::vector<std::unique_ptr<PortDownload>> ports;
  for (const QString& port : options.ports) {
    ports.push_back(std::make_unique<PortDownload>(port, lxa::DevicePath(port)));
  }
  for (auto& port : ports) port->Start(options);

  Display display(ports);
  bool stopping = false;
  for (;;) {
    bool running = false;
    for (auto& port : ports) running = running || !port->Finished();
    display.Update();
    if (!running) break;
    pollfd p{signalFd, POLLIN, 0};
    if (::poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
      signalfd_siginfo info{};
      while (::read(signalFd, &info, sizeof info) == sizeof info) {
      }
      if (!stopping) {
        stopping = true;
        Print(stderr, QStringLiteral("lxa-flash: wird abgebrochen …\n"));
        for (auto& port : ports) port->Stop();
      }
    }
  }

  std::vector<lxa::flash::PortResult> results;
  for (auto& port : ports) {
    port->Join();
    results.push_back(port->Result(options));
  }
  Print(stdout, QLatin1Char('\n') + lxa::flash::ReportTable(results, options.procedure));

  int status = lxa::flash::ExitStatus(results);
  if (!options.json.isEmpty()) {
    QSaveFile file(options.json);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(lxa::flash::ReportJson(results, options)) < 0 || !file.commit()) {
      Print(stderr,
            QStringLiteral("lxa-flash: Fehler: Bericht konnte nicht geschrieben werden: %1\n")
                .arg(options.json));
      status = 1;
    }
  }
  return status;
}
