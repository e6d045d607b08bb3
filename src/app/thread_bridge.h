#pragma once
// Carries a job's window calls over to the window's thread: each call is queued to the thread of a
// context object and the job waits until it has run, so the calls take effect in the order issued.
// Once cancelled (the window is closing), calls return at once without touching the window, and a
// call still queued is skipped when its turn comes.
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "jobs/job_host.h"

namespace lxa {

class ThreadBridge final : public JobWindow {
 public:
  // target's methods are run on context's thread.
  ThreadBridge(QObject* context, JobWindow& target);

  // Makes every later call (and every waiting one) return at once. Called on the window thread.
  void Cancel();
  // Lets calls through again.
  void Reset();

  void AppendTerminal(const QString& text) override;
  void AddTerminalLine(const QString& text) override;
  void SetTerminalText(const QString& text) override;
  QString TerminalText() override;
  void CaretToEnd() override;
  void RepaintTerminal() override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgress(int position) override;
  void SetPollEnabled(bool enabled) override;
  void JobEnded(const JobEnd& end) override;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool cancelled = false;
    std::uint64_t generation = 0;
  };
  // Runs call on the context's thread and waits for it (or runs it at once on that thread).
  void Run(std::function<void()> call);

  QObject* context_;
  JobWindow& target_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace lxa
