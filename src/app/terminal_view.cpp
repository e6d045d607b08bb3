#include "app/terminal_view.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QIODevice>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStringMatcher>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "serial/text_codec.h"

namespace lxa {

using paragraph::kContinuation;
using paragraph::kLineStart;
using paragraph::kScrollbackMarker;

namespace {

// Starts a new paragraph at cursor, in the given state; the paragraph it splits keeps its own.
void BreakParagraph(QTextCursor& cursor, int state) {
  const int before = cursor.block().userState();
  cursor.insertBlock();
  cursor.block().previous().setUserState(before);
  cursor.block().setUserState(state);
}

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Keeps the view where the technician scrolled to while text goes in; at the bottom it follows.
class ViewKeeper {
 public:
  explicit ViewKeeper(QPlainTextEdit& edit) : edit_(edit) {
    const QScrollBar* bar = edit.verticalScrollBar();
    atBottom_ = bar->value() >= bar->maximum();
    const QTextBlock top = edit.cursorForPosition(QPoint(0, 0)).block();
    top_ = QTextCursor(top);
    offset_ = bar->value() - top.firstLineNumber();
  }
  void Restore() {
    QScrollBar* bar = edit_.verticalScrollBar();
    if (atBottom_) {
      bar->setValue(bar->maximum());
      // The last lines may be laid out only when the events run: follow them then as well.
      QMetaObject::invokeMethod(
          &edit_, [bar] { bar->setValue(bar->maximum()); }, Qt::QueuedConnection);
    } else {
      bar->setValue(top_.block().firstLineNumber() + std::max(0, offset_));
    }
  }

 private:
  QPlainTextEdit& edit_;
  bool atBottom_ = true;
  QTextCursor top_;
  int offset_ = 0;
};

}  // namespace

QString ControlCharacterName(QChar shown) {
  static const char* const kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                         "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                         "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                         "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  const int byte = ControlByteOfSymbol(shown);
  if (byte >= 0 && byte < 0x20) {
    return QStringLiteral("%1 (0x%2)")
        .arg(QLatin1String(kNames[byte]),
             QString::number(byte, 16).toUpper().rightJustified(2, '0'));
  }
  if (byte == 0x7F) return QStringLiteral("DEL (0x7F)");
  const char16_t u = shown.unicode();
  if (u >= 0x80 && u < 0xA0) {
    return QStringLiteral("Byte 0x%1 (in Windows-1252 nicht belegt)")
        .arg(QString::number(int(u), 16).toUpper());
  }
  return {};
}

// Control characters stand out: a bright background behind their symbols (the control bytes) and
// another one behind the bytes Windows-1252 leaves undefined, so that none of them reads as a dot
// or a blank; the tool tip over one names it.
class ControlHighlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;

 protected:
  void highlightBlock(const QString& text) override {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t u = text[i].unicode();
      if (ControlByteOfSymbol(text[i]) >= 0) {
        setFormat(static_cast<int>(i), 1, Format(QColor(255, 200, 0)));
      } else if (u >= 0x80 && u < 0xA0) {
        setFormat(static_cast<int>(i), 1, Format(QColor(0, 200, 255)));
      }
    }
  }

 private:
  static QTextCharFormat Format(const QColor& background) {
    QTextCharFormat f;
    f.setBackground(background);
    f.setForeground(Qt::black);
    f.setFontWeight(QFont::Bold);
    return f;
  }
};

TerminalView::TerminalView(QWidget* parent) : QPlainTextEdit(parent) {
  // The terminal is a log that may grow to its scrollback limit: no undo history beside it.
  setUndoRedoEnabled(false);
  highlighter_ = new ControlHighlighter(document());
  findField_ = new QLineEdit(this);
  findField_->setObjectName(QStringLiteral("FindField"));
  findField_->setPlaceholderText(QStringLiteral("Suchen (Enter, F3, Umschalt+F3, Esc)"));
  findField_->setClearButtonEnabled(true);
  findField_->hide();
  findField_->installEventFilter(this);
  chooseCaptureFile = [this] {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Mitschnitt"), QString(),
                                        QStringLiteral("Mitschnitt (*.log *.LOG);;Alle (*)"),
                                        nullptr, QFileDialog::DontConfirmOverwrite);
  };
}

TerminalView::~TerminalView() = default;

// ---------------------------------------------------------------------------------------------
// Text

void TerminalView::SetText(const QString& text) {
  display_.Reset();
  typing_ = false;
  addedLineEnd_ = false;
  const TerminalPage page = PageForText(display_.Map(text));
  setPlainText(page.text);
  QTextBlock block = document()->firstBlock();
  for (const int kind : page.kinds) {
    block.setUserState(kind);
    block = block.next();
  }
}

QString TerminalView::Text() const {
  QString text;
  const QTextDocument* doc = document();
  text.reserve(doc->characterCount() + doc->blockCount());
  for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
    if (block != doc->firstBlock() && block.userState() != kContinuation)
      text += QStringLiteral("\r\n");
    QString paragraph = block.text();
    paragraph.replace(QChar::LineSeparator,
                      QStringLiteral("\r\n"));  // a soft line break ends a line
    text += paragraph;
  }
  return text;
}

void TerminalView::ForEachLine(const std::function<void(const QString&)>& take) const {
  // A line is held back until the next one begins: an empty last line after a final line end is
  // no line.
  QString line;
  bool any = false;
  auto end = [&] {
    take(line);
    line.clear();
  };
  const QTextDocument* doc = document();
  for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
    if (block != doc->firstBlock() && block.userState() != kContinuation) end();
    const QString paragraph = block.text();
    qsizetype from = 0;
    for (qsizetype at; (at = paragraph.indexOf(QChar::LineSeparator, from)) >= 0; from = at + 1) {
      line += QStringView(paragraph).mid(from, at - from);
      end();
    }
    line += QStringView(paragraph).mid(from);
    any = true;
  }
  if (any && !line.isEmpty()) take(line);
}

bool TerminalView::WriteLines(QIODevice& out, TextEncoding encoding) const {
  // Written in blocks of about this size, so that saving needs little beside the text.
  constexpr qsizetype kBlock = 256 * 1024;
  QByteArray block = ByteOrderMark(encoding);
  bool ok = true;
  ForEachLine([&](const QString& line) {
    if (!ok) return;
    block += EncodeTerminalLine(line, encoding);
    if (block.size() >= kBlock) {
      ok = out.write(block) == block.size();
      block.clear();
    }
  });
  if (ok && !block.isEmpty()) ok = out.write(block) == block.size();
  return ok;
}

void TerminalView::Append(const QString& text) {
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  InsertShown(end, text);
}

void TerminalView::AddLine(const QString& text) {
  // An empty last paragraph: the text is empty or ends with a line end.
  const bool atLineStart = document()->lastBlock().length() <= 1;
  Append((atLineStart ? QString() : QStringLiteral("\r\n")) + text + QStringLiteral("\r\n"));
}

void TerminalView::InsertShown(QTextCursor& cursor, const QString& text) {
  InsertMapped(cursor, display_.Map(text));
}

void TerminalView::InsertMapped(QTextCursor& cursor, const QString& mapped) {
  const std::vector<DisplayPiece> pieces = SplitForDisplay(mapped, cursor.positionInBlock());
  cursor.beginEditBlock();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) BreakParagraph(cursor, pieces[i].continuesLine ? kContinuation : kLineStart);
    if (!pieces[i].text.isEmpty()) cursor.insertText(pieces[i].text);
  }
  cursor.endEditBlock();
  TrimScrollback();
}

void TerminalView::TrimScrollback() {
  QTextDocument* doc = document();
  const bool marked = doc->firstBlock().userState() == kScrollbackMarker;
  const int excess = doc->blockCount() - (marked ? 1 : 0) - kScrollbackLines;
  if (excess <= 0) return;
  const QTextBlock from = marked ? doc->firstBlock().next() : doc->firstBlock();
  const QTextBlock kept = doc->findBlockByNumber(from.blockNumber() + excess);
  QTextCursor cut(doc);
  cut.beginEditBlock();
  cut.setPosition(from.position());
  cut.setPosition(kept.position(), QTextCursor::KeepAnchor);
  cut.removeSelectedText();
  cut.block().setUserState(kLineStart);  // the line it continued is gone
  if (!marked) {
    cut.insertText(ScrollbackLine());
    BreakParagraph(cut, kLineStart);
    doc->firstBlock().setUserState(kScrollbackMarker);
  }
  cut.endEditBlock();
}

bool TerminalView::TypedAtCaret(const QTextCursor& caret) const {
  return typing_ && !typedStart_.isNull() && caret.block() == typedStart_.block() &&
         caret.position() > typedStart_.position();
}

// Received text goes in exactly at the caret (a selection is kept, not replaced), and the caret
// stands behind it; while the find field is open, at the caret the field found the terminal with.
// Characters typed since the last received text or line end stay together: text that arrives
// while they stand at the caret goes in front of them and ends with a line end, so that they stand
// on a line of their own with the caret still in them. A partial line of the monitor in front of
// them is completed by the text, not joined to the command.
void TerminalView::ShowReceived(const QString& text) {
  if (text.isEmpty()) return;
  if (mouseHeld_) {
    heldBack_ += text;
    // A release that never came (the button let go outside every window) must not let the text
    // pile up: beyond this much it is shown all the same.
    constexpr qsizetype kMostHeldBack = 1 << 20;
    if (heldBack_.size() <= kMostHeldBack) return;
    mouseHeld_ = false;
    ShowReceived(std::exchange(heldBack_, QString()));
    return;
  }
  ViewKeeper view(*this);
  const bool finding = findField_->isVisible() && !findOrigin_.isNull();
  QTextCursor caret = finding ? findOrigin_ : textCursor();
  caret.setPosition(caret.position());
  if (!finding && TypedAtCaret(caret)) {
    QString mapped = display_.Map(text);
    QTextCursor front(document());
    // A line end put in front of the typed characters earlier: the monitor's line goes on before
    // it.
    const bool goOn = addedLineEnd_ && typedStart_.positionInBlock() == 0 &&
                      typedStart_.block().previous().isValid();
    front.setPosition(typedStart_.position() - (goOn ? 1 : 0));
    if (mapped.endsWith(QLatin1Char('\n'))) {
      if (goOn) mapped.chop(1);  // the line end in front of the typed characters is the monitor's
      addedLineEnd_ = false;
    } else if (!goOn) {
      mapped += QLatin1Char('\n');
      addedLineEnd_ = true;
    }
    InsertMapped(front, mapped);
    if (!goOn) typedStart_ = front;
  } else {
    InsertShown(caret, text);
    if (finding) {
      findOrigin_ = caret;
    } else {
      setTextCursor(caret);
    }
    typing_ = false;
  }
  view.Restore();
}

void TerminalView::CaretToEnd() {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  setTextCursor(c);
  ensureCursorVisible();
  QScrollBar* bar = verticalScrollBar();
  QMetaObject::invokeMethod(
      this, [bar] { bar->setValue(bar->maximum()); }, Qt::QueuedConnection);
}

QString TerminalView::LineForEnter(int* number) const {
  // The logical line: the caret's paragraph with the pieces of the same line before and after it.
  const QTextCursor caret = textCursor();
  QTextBlock first = caret.block();
  while (first.userState() == kContinuation && first.previous().isValid()) first = first.previous();
  QString line;
  qsizetype at = 0;
  for (QTextBlock b = first; b.isValid() && (b == first || b.userState() == kContinuation);
       b = b.next()) {
    if (b == caret.block()) at = line.size() + caret.positionInBlock();
    line += b.text();
  }
  if (number) {
    *number = 0;
    for (QTextBlock b = document()->firstBlock(); b.isValid() && b != first; b = b.next()) {
      if (b.userState() != kContinuation)
        *number += 1 + static_cast<int>(b.text().count(QChar::LineSeparator));
    }
    *number += static_cast<int>(line.left(at).count(QChar::LineSeparator));
  }
  return LineAtCaret(line, at);
}

QString TerminalView::SelectedLines() const {
  const QTextCursor selection = textCursor();
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  if (start == end) return {};
  QString text;
  text.reserve(end - start);
  const QTextDocument* doc = document();
  const QTextBlock first = doc->findBlock(start);
  for (QTextBlock b = first; b.isValid() && b.position() <= end; b = b.next()) {
    if (b != first) {
      if (b.userState() != kContinuation) text += QLatin1Char('\n');
    }
    const int from = std::max(start, b.position()) - b.position();
    const int to = std::min(end, b.position() + b.length() - 1) - b.position();
    if (to > from) text += QStringView(b.text()).mid(from, to - from);
  }
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

QMimeData* TerminalView::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(SelectedLines());
  return data;
}

// ---------------------------------------------------------------------------------------------
// Find

bool TerminalView::Find(const QString& needle, bool backward) {
  if (needle.isEmpty()) return false;
  // One pass over the whole text from the caret (behind a selection going forward, before it
  // going back), round the end; paragraph ends are one character each there, as in the document.
  const QString text = document()->toRawText();
  const QTextCursor caret = textCursor();
  qsizetype at = -1;
  if (!backward) {
    const QStringMatcher matcher(needle, Qt::CaseInsensitive);
    at = matcher.indexIn(text, caret.selectionEnd());
    if (at < 0) at = matcher.indexIn(QStringView(text).left(caret.selectionEnd()), 0);
  } else {
    const qsizetype before = caret.selectionStart() - needle.size();
    if (before >= 0) at = text.lastIndexOf(needle, before, Qt::CaseInsensitive);
    if (at < 0) {
      at = text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
      if (at >= 0 && at < caret.selectionStart()) at = -1;  // that one was looked at already
    }
  }
  if (at < 0) return false;
  QTextCursor hit(document());
  hit.setPosition(static_cast<int>(at));
  hit.setPosition(static_cast<int>(at + needle.size()), QTextCursor::KeepAnchor);
  setTextCursor(hit);
  ensureCursorVisible();
  return true;
}

void TerminalView::OpenFind() {
  if (!findField_->isVisible()) {
    findOrigin_ = textCursor();
    findOrigin_.setPosition(findOrigin_.position());
  }
  PlaceFindField();
  findField_->show();
  findField_->raise();
  findField_->setFocus();
  findField_->selectAll();
}

void TerminalView::CloseFind() {
  if (!findField_->isVisible()) return;
  findField_->hide();
  // Received text goes on where it went before the search; the match stays selected.
  if (!findOrigin_.isNull()) {
    QTextCursor c = textCursor();
    if (!c.hasSelection()) c.setPosition(findOrigin_.position());
    setTextCursor(c);
  }
  findOrigin_ = QTextCursor();
  setFocus();
}

void TerminalView::PlaceFindField() {
  const int width = std::min(320, viewport()->width());
  findField_->setGeometry(viewport()->x() + viewport()->width() - width, viewport()->y(), width,
                          findField_->sizeHint().height());
}

void TerminalView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  if (findField_->isVisible()) PlaceFindField();
}

bool TerminalView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == findField_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      CloseFind();
      return true;
    }
    if (IsEnterKey(key->key()) || key->key() == Qt::Key_F3) {
      Find(findField_->text(), key->key() == Qt::Key_F3 && (key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return QPlainTextEdit::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Capture

bool TerminalView::StartCapture(const QString& path) {
  StopCapture();
  if (!capture_.Start(path)) {
    AddLine(
        QStringLiteral("Fehler: Mitschnitt nach %1 nicht möglich: %2").arg(path, capture_.Error()));
    return false;
  }
  AddLine(QStringLiteral("Mitschnitt nach %1 gestartet").arg(path));
  return true;
}

void TerminalView::StopCapture() {
  if (!capture_.IsOpen()) return;
  capture_.Stop();
  AddLine(QStringLiteral("Mitschnitt nach %1 beendet (%2 Bytes)")
              .arg(capture_.Path())
              .arg(capture_.BytesWritten()));
}

void TerminalView::Capture(const QByteArray& bytes) {
  if (!capture_.IsOpen() || capture_.Write(bytes)) return;
  AddLine(QStringLiteral("Fehler: Mitschnitt nach %1 abgebrochen nach %2 Bytes: %3")
              .arg(capture_.Path())
              .arg(capture_.BytesWritten())
              .arg(capture_.Error()));
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

void TerminalView::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (event->matches(QKeySequence::Find)) {
    OpenFind();
    return;
  }
  if (key == Qt::Key_F3) {
    Find(findField_->text(), event->modifiers() & Qt::ShiftModifier);
    return;
  }
  if (key == Qt::Key_Escape && findField_->isVisible()) {
    CloseFind();
    return;
  }
  // Where the characters typed since the last received text or line end begin.
  const QTextCursor before = textCursor();
  const bool printable = !event->text().isEmpty() && event->text()[0].isPrint();
  const bool runStarts = printable && !TypedAtCaret(before);
  const int runStart = before.selectionStart();
  if (IsEnterKey(key)) typing_ = false;

  // The paragraph where the edit begins keeps what it was (a line of its own or the next piece of
  // a long line) when the edit joins it with the next: the text toolkit keeps the later
  // paragraph's mark there.
  int start = before.selectionStart();
  if (!before.hasSelection() && key == Qt::Key_Backspace) start = std::max(0, start - 1);
  const QTextBlock first = document()->findBlock(start);
  const int number = first.blockNumber();
  const int state = first.userState();
  QPlainTextEdit::keyPressEvent(event);
  if (QTextBlock joined = document()->findBlockByNumber(number); joined.isValid())
    joined.setUserState(state);
  if (runStarts) {
    // Set after the key went in: a cursor where text is inserted moves behind it.
    typedStart_ = QTextCursor(document());
    typedStart_.setPosition(runStart);
    typing_ = true;
    addedLineEnd_ = false;
  }
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
  mouseHeld_ = true;
  QPlainTextEdit::mousePressEvent(event);
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  mouseHeld_ = false;
  if (!heldBack_.isEmpty()) ShowReceived(std::exchange(heldBack_, QString()));
}

QMenu* TerminalView::ContextMenu(const QPoint& position) {
  QMenu* menu = createStandardContextMenu(position);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Suchen…"), QKeySequence::Find, this, [this] { OpenFind(); });
  if (capture_.IsOpen()) {
    menu->addAction(QStringLiteral("Mitschnitt beenden"), this, [this] { StopCapture(); });
  } else {
    menu->addAction(QStringLiteral("Mitschnitt starten…"), this, [this] {
      if (const QString path = chooseCaptureFile(); !path.isEmpty()) StartCapture(path);
    });
  }
  return menu;
}

void TerminalView::contextMenuEvent(QContextMenuEvent* event) {
  // The menu takes the button's release: what waited is shown now.
  mouseHeld_ = false;
  if (!heldBack_.isEmpty()) ShowReceived(std::exchange(heldBack_, QString()));
  QMenu* menu = ContextMenu(event->pos());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

bool TerminalView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QPlainTextEdit::viewportEvent(event);
  // The mouse resting on a control character names it.
  const auto* help = static_cast<QHelpEvent*>(event);
  const QTextCursor at = cursorForPosition(help->pos());
  // The character under the mouse: the one behind the nearest boundary, or the one before it.
  int position = at.position();
  if (help->pos().x() < cursorRect(at).x()) --position;
  const QString name =
      position >= 0 ? ControlCharacterName(document()->characterAt(position)) : QString();
  if (name.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), name, viewport());
  }
  return true;
}

}  // namespace lxa
