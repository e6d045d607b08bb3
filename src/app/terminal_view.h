#pragma once
// The terminal window's text engine: paragraphs for line ends and long lines, the scrollback
// limit, where received text goes, the line Enter sends, copy, save, find and the capture of what
// the monitor sends. The main window only wires it up.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <functional>
#include <vector>

#include "app/terminal_capture.h"
#include "terminal/terminal.h"

class QFileDialog;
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
  // What the monitor sent, where received text goes; see the class's rules in the source.
  void ShowReceived(const QString& text);
  // The caret at the end with nothing selected, and the view following it.
  void CaretToEnd();
  // The command line Enter sends: the logical line at the caret, up to soft line breaks, or the
  // characters typed there behind received text (CommandAtCaret). number (when given) gets the
  // index of the caret's line among the terminal's lines.
  QString LineForEnter(int* number = nullptr) const;
  // Where a character came from (one per character of the document, paragraph ends included).
  Origin OriginAt(int position) const;
  // Where received text goes: the caret, left where it was while a selection is made or a match
  // of find is shown.
  int ArrivalPosition() const { return arrival_.position(); }
  // Whether the view follows the text that arrives (it is at the bottom, or Ctrl+End brought it
  // back there).
  bool IsFollowing() const { return following_; }

  // The command history: Up and Down on the typing line bring back the commands sent, newest first.
  void RememberCommand(const QString& command);
  static constexpr int kHistorySize = 500;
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
  // With timestamps, each received line is written with its time of arrival in front.
  bool StartCapture(const QString& path, bool timestamps = false);
  void StopCapture();
  bool IsCapturing() const { return capture_.IsOpen(); }
  // The bytes the poll read, as they came: for the capture and the hex view.
  void Capture(const QByteArray& bytes);

  // The hex view (Ctrl+Shift+H): the received bytes as a hex dump, the newest kHexLinesKept lines
  // of 16 bytes, in place of the text.
  void SetHexView(bool on);
  bool IsHexView() const { return hexView_ && hexView_->isVisible(); }
  QPlainTextEdit* HexView() const { return hexView_; }
  static constexpr int kHexLinesKept = kScrollbackLines;
  // "Bytes senden" (Ctrl+Shift+B): a field for hex pairs; Enter hands the bytes to sendBytes, or
  // refuses the text with a line.
  void OpenSendBytes();
  QLineEdit* SendBytesField() const { return bytesField_; }
  std::function<void(const QByteArray&)> sendBytes;
  // Where "Mitschnitt starten…" asks for the file (CaptureDialog); tests replace it.
  std::function<QString()> chooseCaptureFile;
  // The dialog for it: no question before an existing file, to which the capture is appended.
  QFileDialog* CaptureDialog();

  // The terminal's context menu: the edit's own entries, find, and starting or ending a capture.
  QMenu* ContextMenu(const QPoint& position);

  // Timestamps: the time of arrival ("HH:MM:SS.mmm ") in front of each received line, drawn
  // beside the text, never part of it.
  void SetTimestamps(bool on);
  bool HasTimestamps() const { return stampMargin_ && stampMargin_->isVisible(); }
  // The time of arrival of the line that the paragraph begins (milliseconds since the epoch), or
  // -1.
  static qint64 ArrivalOf(const QTextBlock& block);

  // While a mouse button is held in the terminal, received text waits; it is shown on release.
  bool IsHoldingBack() const { return mouseHeld_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Puts text into the terminal at cursor: line ends as paragraphs, long lines in pieces, control
  // characters marked, each character with its origin, and the oldest paragraphs dropped beyond
  // the scrollback limit.
  void InsertShown(QTextCursor& cursor, const QString& text, Origin origin);
  void InsertMapped(QTextCursor& cursor, const QString& mapped, Origin origin);
  void InsertRun(QTextCursor& cursor, QStringView run, Origin origin);
  // Puts mapped text in at `at` (received text at the arrival place, messages at the end): when
  // typed characters stand there, in front of them, ending with a line end.
  void InsertBeforeTyped(const QTextCursor& at, QString mapped, Origin origin);
  // Where text for `at` goes in: in front of the typed run there, or at the end of the line before
  // it when the line end between was put in by the terminal (onto).
  struct Place {
    int position = 0;
    bool onto = false;  // the text continues the line in front of an added line end
    int runStart = -1;  // the typed run's start, -1 for none
  };
  Place PlaceFor(const QTextCursor& at) const;
  // The typed run in at's paragraph that at touches: [first, second), or {-1, -1}.
  std::pair<int, int> TypedRunAround(const QTextCursor& at) const;
  void TrimScrollback();
  void MarkControlCharacters(int from, QStringView shown);
  void PlaceFindField();
  void TakeCaretAsArrival();
  // Up and Down on the typing line.
  bool OnTypingLine() const;
  void Recall(bool older);
  // After a triple click: the whole logical line selected, all its pieces.
  void SelectLogicalLine();
  void FollowEnd();
  void PlaceStampMargin();
  friend class StampMargin;
  void PaintStamps(QPaintEvent* event);
  // Marks what an edit put in from start to the caret as typed.
  void MarkTyped(int start);

  // Line ends and control characters of everything put into the terminal, as it shows them.
  DisplayMapper display_;
  // Where received text goes in.
  QTextCursor arrival_;
  QTextCursor arrivalBeforeClick_;
  // Received text held back while a mouse button is down.
  bool mouseHeld_ = false;
  QString heldBack_;
  QElapsedTimer sinceDoubleClick_;
  // The view follows the text at the end; changes of the scroll bar made by the terminal itself
  // are no technician's scrolling.
  bool following_ = true;
  int adjustingView_ = 0;
  friend class ViewKeeper;
  // The commands sent, oldest first; where Up and Down stand in them (-1: on the typed line), and
  // that line meanwhile.
  std::vector<QString> history_;
  int historyIndex_ = -1;
  QString draft_;
  // The find field, and what it says after a miss.
  QLineEdit* findField_ = nullptr;
  QLabel* findMiss_ = nullptr;
  TerminalCapture capture_;
  QFileDialog* captureDialog_ = nullptr;
  QWidget* stampMargin_ = nullptr;
  // The received bytes for the hex view, from hexOffset_ on, and the view.
  QByteArray hexBytes_;
  qint64 hexOffset_ = 0;
  QPlainTextEdit* hexView_ = nullptr;
  qint64 hexShown_ = 0;  // the offset up to which whole lines are shown
  QLineEdit* bytesField_ = nullptr;
  void ShowHexTail();
  bool TerminalKey(QKeyEvent* event);
};

}  // namespace lxa
