#pragma once
// What a job (and every protocol running inside one) may do to the window, as interfaces. The main
// window implements them by carrying each call over to the window thread and waiting for it; tests
// and programs without a window implement them in memory. Protocol code never sees a widget.
#include <QString>

namespace lxa {

// The terminal window as text: the operations the jobs and the protocols write through.
class TerminalSink {
 public:
  virtual ~TerminalSink() = default;
  // The whole text becomes its old text followed by text; no line break is inserted.
  virtual void AppendTerminal(const QString& text) = 0;
  // Adds text as a new last line (see AddLineToText).
  virtual void AddTerminalLine(const QString& text) = 0;
  virtual void SetTerminalText(const QString& text) = 0;
  virtual QString TerminalText() = 0;
  // Caret to the end of the text, nothing selected.
  virtual void CaretToEnd() = 0;
  // Redraws the terminal at once so that a running job's text shows while it goes on.
  virtual void RepaintTerminal() = 0;
};

// What a job reports: terminal text and progress.
class JobHost : public TerminalSink {
 public:
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgress(int position) = 0;
};

// The window around a job: what the job reports, and the terminal poll, which the job frame
// switches off before the job and on again after it.
class JobWindow : public JobHost {
 public:
  virtual void SetPollEnabled(bool enabled) = 0;
};

// The text-only rule of AddTerminalLine, shared by every implementation: an empty text or one that
// ends with a line end gets line and CR LF; otherwise CR LF and then line (no line end after it).
inline void AddLineToText(QString& text, const QString& line) {
  if (text.isEmpty() || text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
    text += line;
    text += QStringLiteral("\r\n");
  } else {
    text += QStringLiteral("\r\n");
    text += line;
  }
}

}  // namespace lxa
