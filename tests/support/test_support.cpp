/*
 * Shared helpers for the tests: build-time paths, running a built program under a chosen locale, a
 * seeded random Intel HEX image made with srec_cat, a raw pseudo-terminal pair whose master side
 * plays the device, an in-memory host that records what the code under test shows, and a simulator
 * process. PtyPair reads and writes only through the master. The slave end stays open for the
 * pair's whole life, so the device path stays valid.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <random>
#include <stdexcept>

namespace lxa::test {

// LXA_BIN_DIR and LXA_SOURCE_DIR are macros that must expand to string literals.
QString BinDir() { return QStringLiteral(LXA_BIN_DIR); }
QString SourceDir() { return QStringLiteral(LXA_SOURCE_DIR); }

ProgramRun RunInLocale(const QString& program, const QString& lang, const QStringList& arguments) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // These variables take precedence over LANG, so they are removed to let lang alone decide the
  // language.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("LANG"), lang);
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(BinDir() + QLatin1Char('/') + program, arguments);
  ProgramRun run;
  // After 60 s the program is killed. exitCode is then left as ProgramRun sets it, the same as
  // after a crash.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
  } else if (process.exitStatus() == QProcess::NormalExit) {
    run.exitCode = process.exitCode();
  }
  // Output is collected even after a kill or a crash, so the test sees whatever came out until
  // then.
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

bool MakeRandomHexFile(const QString& dir, long bytes, QString& hex) {
  // A fixed seed of 42 gives every run the same bytes.
  std::mt19937 random(42);
  QByteArray data(bytes, '\0');
  for (char& c : data) c = static_cast<char>(random());
  const QString bin = dir + QStringLiteral("/image.bin");
  hex = dir + QStringLiteral("/image.hex");
  QFile file(bin);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(data);
  file.close();
  // srec_cat writes Intel HEX with 16 data bytes per record. The result is true only if it exits
  // with 0.
  return QProcess::execute(QStringLiteral("srec_cat"),
                           {bin, QStringLiteral("-binary"), QStringLiteral("-o"), hex,
                            QStringLiteral("-intel"), QStringLiteral("-obs=16")}) == 0;
}

// ---------------------------------------------------------------------------------------------

PtyPair::PtyPair() {
  char name[256] = {};
  // openpty writes the slave's device path into name. A failure throws, so a constructed pair
  // always holds both descriptors.
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  termios t{};
  ::tcgetattr(slave_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave_, TCSANOW, &t);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  path_ = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtyPair::Write(const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::write(master_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    // Loops until every byte is written. When the write fails, it waits up to 100 ms for room and
    // tries again.
    if (n > 0) {
      done += n;
    } else {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
}

QByteArray PtyPair::Read(int count, int timeoutMs) {
  QByteArray got;
  QDeadlineTimer deadline(timeoutMs);
  while (got.size() < count && !deadline.hasExpired()) {
    pollfd p{master_, POLLIN, 0};
    // Polls only for the time that remains. On a timeout it returns with fewer than count bytes.
    if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) break;
    char buffer[4096];
    const ssize_t n =
        ::read(master_, buffer, std::min<qsizetype>(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, n);
  }
  return got;
}

QByteArray PtyPair::ReadAll(int pauseMs) {
  QByteArray got;
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    // Stops at the first quiet stretch of pauseMs, or on an event without POLLIN such as a
    // hang-up.
    if (::poll(&p, 1, pauseMs) <= 0 || !(p.revents & POLLIN)) break;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, n);
  }
  return got;
}

void PtyPair::HangUp() {
  // Only the monitor's side closes. The test's own descriptor of the terminal side stays open
  // until the pair goes, so the pty's number stays taken: the code under test may still name the
  // device (a window tries it again after a hang-up), and a test running in parallel must not get
  // the same number meanwhile.
  if (master_ >= 0) ::close(master_);
  // Set to -1 so the destructor does not close the descriptor again.
  master_ = -1;
}

// ---------------------------------------------------------------------------------------------

void MemoryHost::AppendTerminal(const QString& text) {
  std::lock_guard lock(mutex_);
  terminal_ += text;
  // Appending moves the caret off the end, and only CaretToEnd sets it back. SetTerminalText
  // leaves the flag unchanged.
  caretAtEnd_ = false;
}
void MemoryHost::AddTerminalLine(const QString& text) {
  std::lock_guard lock(mutex_);
  AddLineToText(terminal_, text);
  caretAtEnd_ = false;
}
void MemoryHost::SetTerminalText(const QString& text) {
  std::lock_guard lock(mutex_);
  terminal_ = text;
}
QString MemoryHost::TerminalText() {
  std::lock_guard lock(mutex_);
  return terminal_;
}
void MemoryHost::CaretToEnd() {
  std::lock_guard lock(mutex_);
  caretAtEnd_ = true;
}
// The range is ignored; only the positions are recorded.
void MemoryHost::SetProgressRange(int, int) {}
void MemoryHost::SetProgress(int position) {
  std::lock_guard lock(mutex_);
  progress_.push_back(position);
}
void MemoryHost::SetPollEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  poll_.push_back(enabled);
}
std::vector<int> MemoryHost::ProgressHistory() {
  std::lock_guard lock(mutex_);
  return progress_;
}
std::vector<bool> MemoryHost::PollHistory() {
  std::lock_guard lock(mutex_);
  return poll_;
}
bool MemoryHost::CaretAtEnd() {
  std::lock_guard lock(mutex_);
  return caretAtEnd_;
}

// ---------------------------------------------------------------------------------------------

EmulatorProcess::EmulatorProcess(const QStringList& arguments) {
  // The link, log and capture paths come before the test's own arguments.
  QStringList args{QStringLiteral("--link"),    link(),       QStringLiteral("--log"), logPath(),
                   QStringLiteral("--capture"), capturePath()};
  args += arguments;
  process_.setProgram(BinDir() + QStringLiteral("/lxa-monitor-sim"));
  process_.setArguments(args);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start();
  if (!process_.waitForStarted(5000)) return;
  // The first output line is the device path; the link exists from then on.
  QDeadlineTimer deadline(5000);
  while (!process_.canReadLine() && !deadline.hasExpired()) {
    process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  // started_ is true only if the simulator printed a non-empty first line within 5 s.
  started_ = process_.canReadLine() && !process_.readLine().trimmed().isEmpty();
}

EmulatorProcess::~EmulatorProcess() { Stop(); }

void EmulatorProcess::Stop() {
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    // terminate is tried first, and kill follows if the process has not exited after 5 s.
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }
}

QString EmulatorProcess::Log() const {
  QFile file(logPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  // The file is read afresh on each call and decoded as Latin-1.
  return QString::fromLatin1(file.readAll());
}

bool EmulatorProcess::WaitForLog(const QString& text, int timeoutMs) const {
  QDeadlineTimer deadline(timeoutMs);
  // Polls the log every 10 ms and checks at least once, even with a timeout of 0.
  do {
    if (Log().contains(text)) return true;
    QThread::msleep(10);
  } while (!deadline.hasExpired());
  return false;
}

}  // namespace lxa::test
