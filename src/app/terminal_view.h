#pragma once
// The terminal window's text engine: paragraphs for line ends and long lines, the scrollback
// limit, where received text goes, the line Enter sends, copy, save, find and the capture of what
// the monitor sends. The main window only wires it up.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <functional>

#include "app/terminal_capture.h"
#include "serial/terminal.h"

class QIODevice;
class QMenu;
class QMimeData;

namespace lxa {

// The name of a control character the terminal shows ("ESC (0x1B)"), or an empty text for every
// other character. Control bytes are shown as their symbols (U+2400 ...) and the bytes
// Windows-1252 leaves undefined as U+0081 and so on.
QString ControlCharacterName(QChar shown);

class TerminalView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TerminalView(QWidget* parent = nullptr);
  ~TerminalView() override;

  // The whole text, replaced: line ends as paragraphs, control characters as symbols.
  void SetText(const QString& text);
  // The text as its lines were put in: paragraphs and soft line breaks as CR LF, the pieces of a
  // long line joined.
  QString Text() const;
  // Text at the very end.
  void Append(const QString& text);
  // A message of the tool: on a line of its own, ending with a line end.
  void AddLine(const QString& text);
  // What the monitor sent, at the caret; see the class's rules in the source.
  void ShowReceived(const QString& text);
  // The caret at the end with nothing selected, and the view following it.
  void CaretToEnd();
  // The command line Enter sends: the logical line at the caret, up to soft line breaks. number
  // (when given) gets its index among the terminal's lines.
  QString LineForEnter(int* number = nullptr) const;
  // Every line of the text (as TerminalLines(Text()) gives them), one at a time.
  void ForEachLine(const std::function<void(const QString&)>& take) const;
  // Writes the lines, each with CR LF, in the encoding, block by block. False on a write error.
  bool WriteLines(QIODevice& out, TextEncoding encoding) const;
  // The selection as copy puts it on the clipboard: line ends as '\n', the pieces of a long line
  // joined.
  QString SelectedLines() const;

  // Find: the next (or previous) match from the caret, round the end, selected and shown. False
  // when the text holds none. The text does not change.
  bool Find(const QString& needle, bool backward = false);
  // The find field over the terminal (Ctrl+F), and closing it (Esc).
  void OpenFind();
  void CloseFind();
  QLineEdit* FindField() const { return findField_; }

  // Capture: every byte the monitor sends appended to a file. The terminal says when it starts
  // and ends, and why it stopped when the file cannot take more.
  bool StartCapture(const QString& path);
  void StopCapture();
  bool IsCapturing() const { return capture_.IsOpen(); }
  // The bytes the poll read, as they came.
  void Capture(const QByteArray& bytes);
  // Where "Mitschnitt starten…" asks for the file; tests replace it.
  std::function<QString()> chooseCaptureFile;

  // The terminal's context menu: the edit's own entries, find, and starting or ending a capture.
  QMenu* ContextMenu(const QPoint& position);

  // While a mouse button is held in the terminal, received text waits; it is shown on release.
  bool IsHoldingBack() const { return mouseHeld_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // Puts text into the terminal at cursor: line ends as paragraphs, long lines in pieces, and
  // the oldest paragraphs dropped beyond the scrollback limit.
  void InsertShown(QTextCursor& cursor, const QString& text);
  void InsertMapped(QTextCursor& cursor, const QString& mapped);
  void TrimScrollback();
  // Whether characters the technician typed since the last received text or line end stand at
  // caret.
  bool TypedAtCaret(const QTextCursor& caret) const;
  void PlaceFindField();

  // Line ends and control characters of everything put into the terminal, as it shows them.
  DisplayMapper display_;
  // The start of the characters typed since the last received text or line end.
  QTextCursor typedStart_;
  bool typing_ = false;
  // Whether the line end in front of them was put there to keep them apart from received text.
  bool addedLineEnd_ = false;
  // Received text held back while a mouse button is down.
  bool mouseHeld_ = false;
  QString heldBack_;
  // The find field, and where received text goes while it is open.
  QLineEdit* findField_ = nullptr;
  QTextCursor findOrigin_;
  TerminalCapture capture_;
  class ControlHighlighter* highlighter_ = nullptr;
};

}  // namespace lxa
