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

void ThreadBridge::Run(const std::function<void()>& call) {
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
  // The queued function sees call only while the job still waits for it: a cancelled bridge
  // skips it, so a job that has already gone on leaves no dangling reference behind.
  QMetaObject::invokeMethod(
      context_,
      [shared, finished, generation, &call] {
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
  Run([&] { target_.AppendTerminal(text); });
}
void ThreadBridge::AddTerminalLine(const QString& text) {
  Run([&] { target_.AddTerminalLine(text); });
}
void ThreadBridge::SetTerminalText(const QString& text) {
  Run([&] { target_.SetTerminalText(text); });
}
QString ThreadBridge::TerminalText() {
  QString text;
  Run([&] { text = target_.TerminalText(); });
  return text;
}
void ThreadBridge::CaretToEnd() {
  Run([&] { target_.CaretToEnd(); });
}
void ThreadBridge::RepaintTerminal() {
  Run([&] { target_.RepaintTerminal(); });
}
void ThreadBridge::SetProgressRange(int minimum, int maximum) {
  Run([&] { target_.SetProgressRange(minimum, maximum); });
}
void ThreadBridge::SetProgress(int position) {
  Run([&] { target_.SetProgress(position); });
}
void ThreadBridge::SetPollEnabled(bool enabled) {
  Run([&] { target_.SetPollEnabled(enabled); });
}

}  // namespace lxa
