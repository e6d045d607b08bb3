#pragma once
// Helpers shared by the tests: pseudo-terminal pairs, an in-memory window for jobs, and the
// monitor emulator as a child process.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

#include "jobs/job_host.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace lxa::test {

// Folder of the project's executables (lxa-service-tool, lxa-monitor-sim, ...).
QString BinDir();
// Root of the source tree (for committed fixtures).
QString SourceDir();

// How one of the project's programs ended and what it wrote.
struct ProgramRun {
  int exitCode = -1;  // -1 when it crashed or did not end within its minute
  QString out;
  QString err;
};
// Runs BinDir()/program in the locale lang (LANG=lang, with LC_ALL, LC_MESSAGES and LANGUAGE,
// which would outrank it, unset), as a user of that locale starts it.
ProgramRun RunInLocale(const QString& program, const QString& lang, const QStringList& arguments);
// A HEX file of bytes random (but always the same) data bytes, 16 to a record, from address 0,
// made by srec_cat in dir; hex gets its path. False when srec_cat failed.
bool MakeRandomHexFile(const QString& dir, long bytes, QString& hex);

// A pseudo-terminal pair: the code under test opens path(), the test plays the monitor on master.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  QString path() const { return path_; }
  int master() const { return master_; }
  // A descriptor of the terminal side kept by the test, for reading its line settings.
  int slave() const { return slave_; }
  void Write(const QByteArray& bytes);
  // Reads what the code under test sent, until count bytes came or timeoutMs passed.
  QByteArray Read(int count, int timeoutMs = 2000);
  // Everything that arrives until a pause of pauseMs.
  QByteArray ReadAll(int pauseMs = 100);
  // Closes the monitor's side: the terminal side sees a hang-up. The pty's number stays taken
  // until the pair goes.
  void HangUp();

 private:
  int master_ = -1;
  int slave_ = -1;
  QString path_;
};

// The window as a job and its frame see it, in memory. Safe to use from a job thread.
class MemoryHost : public JobWindow {
 public:
  void AppendTerminal(const QString& text) override;
  void AddTerminalLine(const QString& text) override;
  void SetTerminalText(const QString& text) override;
  QString TerminalText() override;
  void CaretToEnd() override;
  void RepaintTerminal() override {}
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgress(int position) override;
  void SetPollEnabled(bool enabled) override;

  std::vector<int> ProgressHistory();
  std::vector<bool> PollHistory();
  bool CaretAtEnd();

 private:
  std::mutex mutex_;
  QString terminal_;
  bool caretAtEnd_ = false;
  std::vector<int> progress_;
  std::vector<bool> poll_;
};

// A MemoryHost that notes when the progress bar starts (0) and when it reaches 100: the transfer
// time of a job, for the benchmarks.
class TimedHost : public MemoryHost {
 public:
  using Clock = std::chrono::steady_clock;
  void SetProgress(int position) override {
    const auto now = Clock::now();
    if (position == 0 && !started_) {
      started_ = true;
      start = now;
    }
    if (position == 100) end = now;
    MemoryHost::SetProgress(position);
  }
  Clock::time_point start{}, end{};

 private:
  bool started_ = false;
};

// lxa-monitor-sim as a child process serving a pseudo-terminal linked at link().
class EmulatorProcess {
 public:
  // Starts the emulator with the given extra arguments (--mode, --fault, ...); it logs to log().
  explicit EmulatorProcess(const QStringList& arguments = {});
  ~EmulatorProcess();
  bool started() const { return started_; }
  QString link() const { return dir_.filePath(QStringLiteral("monitor")); }
  QString logPath() const { return dir_.filePath(QStringLiteral("monitor.log")); }
  QString capturePath() const { return dir_.filePath(QStringLiteral("capture.bin")); }
  QString dir() const { return dir_.path(); }
  QString Log() const;
  // Waits until the log holds a line containing text.
  bool WaitForLog(const QString& text, int timeoutMs = 3000) const;
  // Ends the emulator (SIGTERM) and waits for it.
  void Stop();

 private:
  QTemporaryDir dir_;
  QProcess process_;
  bool started_ = false;
};

}  // namespace lxa::test
