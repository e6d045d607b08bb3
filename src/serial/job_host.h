#pragma once
// What a job (and every protocol running inside one) may do to the window, as an interface.
// The main window implements it by carrying each call over to the window thread and waiting for
// it; tests implement it in memory. Protocol code never sees a widget.
#include <QString>

namespace lxa {

// The terminal window as text: the operations the jobs and the port layer write through.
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

// The window fields a job reads when it starts.
enum class Field {
  PortNumber,              // editComNr
  FirmwareFile,            // editFirmwareFile (application download)
  FirmwareFileRealterm,    // editFWfileRealterm (legacy download)
  FirmwareFileBootloader,  // editFWfileBootLoader (ISP boot loader)
  SendFile1, SendFile2, SendFile3, SendFile4, SendFile5, SendFile6,
};

class JobHost : public TerminalSink {
 public:
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgress(int position) = 0;
  // Switches the terminal poll (Timer1) on or off.
  virtual void SetPollEnabled(bool enabled) = 0;
  virtual QString FieldText(Field field) = 0;
  // Index of the chosen entry of the line-settings box; -1 when none is chosen.
  virtual int SettingsIndex() = 0;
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
