#include "app/thread_bridge.h"

#include <QMetaObject>
#include <QThread>

namespace lxa {

ThreadBridge::ThreadBridge(QObject* context, JobWindow& target)
    : context_(context), target_(target) {}

void ThreadBridge::Cancel() {
  std::lock_guard lock(shared_->mutex);
  shared_->cancelled = true;
  ++shared_->generation;  // calls queued so far never run, even after a Reset
  shared_->done.notify_all();
}

void ThreadBridge::Reset() {
  std::lock_guard lock(shared_->mutex);
  shared_->cancelled = false;
}

void ThreadBridge::Run(std::function<void()> call) {
  if (QThread::currentThread() == context_->thread()) {
    call();
    return;
  }
  auto shared = shared_;
  auto finished = std::make_shared<bool>(false);
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(shared->mutex);
    if (shared->cancelled) return;
    generation = shared->generation;
  }
  // The queued function owns the call and everything the call works with (copies of the
  // arguments, a shared place for a result): the window's thread never reads or writes the job
  // thread's stack, and a call that a cancelled bridge skips leaves nothing dangling behind.
  QMetaObject::invokeMethod(
      context_,
      [shared, finished, generation, call = std::move(call)] {
        {
          std::lock_guard lock(shared->mutex);
          if (shared->cancelled || shared->generation != generation) return;
        }
        call();
        std::lock_guard lock(shared->mutex);
        *finished = true;
        shared->done.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(shared->mutex);
  shared->done.wait(lock, [&] { return *finished || shared->cancelled; });
}

void ThreadBridge::AppendTerminal(const QString& text) {
  Run([this, text] { target_.AppendTerminal(text); });
}
void ThreadBridge::AddTerminalLine(const QString& text) {
  Run([this, text] { target_.AddTerminalLine(text); });
}
void ThreadBridge::SetTerminalText(const QString& text) {
  Run([this, text] { target_.SetTerminalText(text); });
}
QString ThreadBridge::TerminalText() {
  const auto text = std::make_shared<QString>();
  Run([this, text] { *text = target_.TerminalText(); });
  return *text;
}
void ThreadBridge::CaretToEnd() {
  Run([this] { target_.CaretToEnd(); });
}
void ThreadBridge::RepaintTerminal() {
  Run([this] { target_.RepaintTerminal(); });
}
void ThreadBridge::SetProgressRange(int minimum, int maximum) {
  Run([this, minimum, maximum] { target_.SetProgressRange(minimum, maximum); });
}
void ThreadBridge::SetProgress(int position) {
  Run([this, position] { target_.SetProgress(position); });
}
void ThreadBridge::SetPollEnabled(bool enabled) {
  Run([this, enabled] { target_.SetPollEnabled(enabled); });
}
void ThreadBridge::JobEnded(const JobEnd& end) {
  Run([this, end] { target_.JobEnded(end); });
}

}  // namespace lxa
