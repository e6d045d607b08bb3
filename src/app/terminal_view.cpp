#include "app/terminal_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QHelpEvent>
#include <QIODevice>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStringMatcher>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <utility>

#include "app/file_dialogs.h"
#include "serial/text_codec.h"

namespace lxa {

using paragraph::kContinuation;
using paragraph::kLineEndAdded;
using paragraph::kLineStart;
using paragraph::kScrollbackMarker;

namespace {

// The time of arrival of a received line, kept with the paragraph that begins it.
class ArrivalTime : public QTextBlockUserData {
 public:
  explicit ArrivalTime(qint64 ms) : ms(ms) {}
  qint64 ms;
};

// Starts a new paragraph at cursor, in the given state; the paragraph it splits keeps its own
// state and time of arrival.
void BreakParagraph(QTextCursor& cursor, int state) {
  const int before = cursor.block().userState();
  cursor.insertBlock();
  QTextBlock previous = cursor.block().previous();
  previous.setUserState(before);
  cursor.block().setUserState(state);
  if (auto* time = static_cast<ArrivalTime*>(cursor.block().userData());
      time && !previous.userData()) {
    previous.setUserData(new ArrivalTime(time->ms));
    cursor.block().setUserData(nullptr);
  }
}

bool IsEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Each character carries its origin in its format.
constexpr int kOriginProperty = QTextFormat::UserProperty + 1;

enum class Mark { None, Control, Undefined };

Mark MarkOf(QChar c) {
  if (ControlByteOfSymbol(c) >= 0) return Mark::Control;
  const char16_t u = c.unicode();
  if (u >= 0x80 && u < 0xA0) return Mark::Undefined;
  return Mark::None;
}

// The format of a character of that origin and mark. Control characters stand out: a bright
// background behind their symbols (the control bytes) and another one behind the bytes
// Windows-1252 leaves undefined, so that none of them reads as a dot or a blank; the symbols are
// drawn from FreeMono in its regular face, which has every one of them (its bold face has none).
const QTextCharFormat& FormatOf(Origin origin, Mark mark) {
  static const std::array<std::array<QTextCharFormat, 3>, 3> formats = [] {
    std::array<std::array<QTextCharFormat, 3>, 3> all;
    for (int o = 0; o < 3; ++o) {
      for (int m = 0; m < 3; ++m) {
        QTextCharFormat& f = all[o][m];
        if (o != static_cast<int>(Origin::Loaded)) f.setProperty(kOriginProperty, o);
        if (m == static_cast<int>(Mark::None)) continue;
        f.setBackground(m == static_cast<int>(Mark::Control) ? QColor(255, 200, 0)
                                                             : QColor(0, 200, 255));
        f.setForeground(Qt::black);
        if (m == static_cast<int>(Mark::Control)) {
          f.setFontFamilies(QStringList{QStringLiteral("FreeMono")});
          f.setFontWeight(QFont::Normal);
        }
      }
    }
    return all;
  }();
  return formats[static_cast<int>(origin)][static_cast<int>(mark)];
}

Origin OriginOf(const QTextFormat& format) {
  return static_cast<Origin>(format.intProperty(kOriginProperty));
}

// The clipboard's copy of a selection: the text held as UTF-8 (one byte a character for the
// monitor's ASCII), turned into a text only when someone pastes it.
class CompactText : public QMimeData {
 public:
  explicit CompactText(QByteArray utf8) : utf8_(std::move(utf8)) {}
  QStringList formats() const override {
    return {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")};
  }
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override {
    if (!hasFormat(mime)) return {};
    if (type.id() == QMetaType::QByteArray) return utf8_;
    return QString::fromUtf8(utf8_);
  }

 private:
  QByteArray utf8_;
};

}  // namespace

// Keeps the view where the technician scrolled to while text goes in; while it follows the text,
// it shows the end.
class ViewKeeper {
 public:
  explicit ViewKeeper(TerminalView& edit) : edit_(edit) {
    ++edit_.adjustingView_;
    const QTextBlock top = edit.cursorForPosition(QPoint(0, 0)).block();
    top_ = QTextCursor(top);
    offset_ = edit.verticalScrollBar()->value() - top.firstLineNumber();
  }
  ~ViewKeeper() {
    QScrollBar* bar = edit_.verticalScrollBar();
    if (edit_.following_) {
      edit_.FollowEnd();
    } else {
      bar->setValue(top_.block().firstLineNumber() + std::max(0, offset_));
    }
    --edit_.adjustingView_;
  }

 private:
  TerminalView& edit_;
  QTextCursor top_;
  int offset_ = 0;
};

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
    return TerminalView::tr("Byte 0x%1 (in Windows-1252 nicht belegt)")
        .arg(QString::number(int(u), 16).toUpper());
  }
  return {};
}

TerminalView::TerminalView(QWidget* parent) : QPlainTextEdit(parent) {
  // The terminal is a log that may grow to its scrollback limit: no undo history beside it.
  setUndoRedoEnabled(false);
  // A change of the text's width lays out every paragraph again (and keeps a layout for each):
  // the scroll bar is always there, so that the growing text never takes width away.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  arrival_ = QTextCursor(document());
  findField_ = new QLineEdit(this);
  findField_->setObjectName(QStringLiteral("FindField"));
  findField_->setPlaceholderText(tr("Suchen (Enter, F3, Umschalt+F3, Esc)"));
  findField_->setClearButtonEnabled(true);
  findField_->hide();
  findField_->installEventFilter(this);
  findMiss_ = new QLabel(tr("nicht gefunden"), findField_);
  findMiss_->setObjectName(QStringLiteral("FindMiss"));
  findMiss_->setStyleSheet(QStringLiteral("color: #b00000;"));
  findMiss_->hide();
  connect(findField_, &QLineEdit::textChanged, findMiss_, &QWidget::hide);
  // A capture appends: the dialog asks no "overwrite?" and says so.
  chooseCaptureFile = [this] { return RunFileDialog(CaptureDialog()); };
  // The caret is where received text goes, except while a selection stands (a drag, a match of
  // find, Select All): then it stays where it was.
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    if (!mouseHeld_ && !textCursor().hasSelection()) TakeCaretAsArrival();
  });
  // Scrolling away from the end stops following the text, back at the bottom it follows again.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (adjustingView_ == 0) following_ = value >= verticalScrollBar()->maximum();
  });
}

TerminalView::~TerminalView() = default;

void TerminalView::TakeCaretAsArrival() {
  arrival_ = textCursor();
  arrival_.clearSelection();
}

void TerminalView::FollowEnd() {
  QScrollBar* bar = verticalScrollBar();
  ++adjustingView_;
  bar->setValue(bar->maximum());
  --adjustingView_;
  // The last lines may be laid out only when the events run: follow them then as well.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!following_) return;
        ++adjustingView_;
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        --adjustingView_;
      },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Text

void TerminalView::SetText(const QString& text) {
  display_.Reset();
  const TerminalPage page = PageForText(display_.Map(text));
  // The edit gives the whole new text the format of the character at its caret: a loaded text
  // has the plain one.
  QTextCursor plain = textCursor();
  plain.clearSelection();
  setTextCursor(plain);
  setCurrentCharFormat(QTextCharFormat());
  setPlainText(page.text);
  QTextBlock block = document()->firstBlock();
  for (const int kind : page.kinds) {
    block.setUserState(kind);
    block = block.next();
  }
  MarkControlCharacters(0, page.text);
  TakeCaretAsArrival();
}

void TerminalView::MarkControlCharacters(int from, QStringView shown) {
  QTextCursor mark(document());
  bool editing = false;
  for (qsizetype i = 0; i < shown.size();) {
    const Mark m = MarkOf(shown[i]);
    if (m == Mark::None) {
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    while (j < shown.size() && MarkOf(shown[j]) == m) ++j;
    if (!editing) {
      mark.beginEditBlock();
      editing = true;
    }
    mark.setPosition(from + static_cast<int>(i));
    mark.setPosition(from + static_cast<int>(j), QTextCursor::KeepAnchor);
    mark.setCharFormat(FormatOf(Origin::Loaded, m));
    i = j;
  }
  if (editing) mark.endEditBlock();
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

// Messages of the tool and what the jobs write go at the very end; characters the technician is
// typing there stay behind them, as they do behind received text.
void TerminalView::Append(const QString& text) {
  if (text.isEmpty()) return;
  ViewKeeper view(*this);
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  InsertBeforeTyped(end, display_.Map(text), Origin::Received);
}

void TerminalView::AddLine(const QString& text) {
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  // The line where the message goes in: whether it is empty (the text is empty or ends with a
  // line end, apart from typed characters that stay behind the message).
  const Place place = PlaceFor(end);
  QTextCursor at(document());
  at.setPosition(place.position);
  const bool atLineStart = at.positionInBlock() == 0;
  Append((atLineStart ? QString() : QStringLiteral("\r\n")) + text + QStringLiteral("\r\n"));
}

void TerminalView::InsertShown(QTextCursor& cursor, const QString& text, Origin origin) {
  InsertMapped(cursor, display_.Map(text), origin);
}

void TerminalView::InsertRun(QTextCursor& cursor, QStringView run, Origin origin) {
  // Runs of plain characters in one piece; the control characters marked.
  for (qsizetype i = 0; i < run.size();) {
    const Mark m = MarkOf(run[i]);
    qsizetype j = i + 1;
    while (j < run.size() && MarkOf(run[j]) == m) ++j;
    cursor.insertText(run.mid(i, j - i).toString(), FormatOf(origin, m));
    i = j;
  }
}

void TerminalView::InsertMapped(QTextCursor& cursor, const QString& mapped, Origin origin) {
  const std::vector<DisplayPiece> pieces = SplitForDisplay(mapped, cursor.positionInBlock());
  // Each received line keeps the time its first character arrived.
  const qint64 now = origin == Origin::Received ? QDateTime::currentMSecsSinceEpoch() : -1;
  cursor.beginEditBlock();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) BreakParagraph(cursor, pieces[i].continuesLine ? kContinuation : kLineStart);
    if (pieces[i].text.isEmpty()) continue;
    InsertRun(cursor, pieces[i].text, origin);
    if (now >= 0 && cursor.block().userState() != kContinuation && !cursor.block().userData())
      cursor.block().setUserData(new ArrivalTime(now));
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
    cut.insertText(ScrollbackLine(), FormatOf(Origin::Received, Mark::None));
    BreakParagraph(cut, kLineStart);
    doc->firstBlock().setUserState(kScrollbackMarker);
  }
  cut.endEditBlock();
}

Origin TerminalView::OriginAt(int position) const {
  const QTextBlock block = document()->findBlock(position);
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    if (f.isValid() && position >= f.position() && position < f.position() + f.length())
      return OriginOf(f.charFormat());
  }
  return Origin::Loaded;
}

std::pair<int, int> TerminalView::TypedRunAround(const QTextCursor& at) const {
  const int p = at.position();
  int start = -1;
  int end = -1;
  for (auto it = at.block().begin(); !it.atEnd(); ++it) {
    const QTextFragment f = it.fragment();
    if (!f.isValid()) continue;
    const int from = f.position();
    const int to = from + f.length();
    if (OriginOf(f.charFormat()) != Origin::Typed) {
      if (from >= p) break;  // the runs behind at do not touch it
      start = end = -1;
      continue;
    }
    if (end != from) start = from;  // a run begins
    end = to;
    if (from > p) break;
  }
  if (start < 0 || p < start || p > end) return {-1, -1};
  return {start, end};
}

TerminalView::Place TerminalView::PlaceFor(const QTextCursor& at) const {
  Place place;
  place.position = at.position();
  const auto [runStart, runEnd] = TypedRunAround(at);
  if (runStart < 0) return place;
  place.runStart = runStart;
  place.position = runStart;
  const QTextBlock block = document()->findBlock(runStart);
  if (runStart == block.position() && block.userState() == kLineEndAdded &&
      block.previous().isValid()) {
    place.onto = true;
    place.position = runStart - 1;
  }
  return place;
}

// Typed characters stay together: text that arrives where they stand goes in front of them and
// ends with a line end, so that they stand on a line of their own, the caret still in them. When
// the terminal put that line end there, later text continues the line in front of it, and a line
// end of the monitor takes its place.
void TerminalView::InsertBeforeTyped(const QTextCursor& at, QString mapped, Origin origin) {
  const Place place = PlaceFor(at);
  QTextCursor cursor(document());
  cursor.setPosition(place.position);
  if (place.runStart < 0) {
    InsertMapped(cursor, mapped, origin);
    return;
  }
  QTextCursor run(document());
  run.setPosition(place.runStart);  // moves on with text put in right at it
  bool added = place.onto;
  if (mapped.endsWith(QLatin1Char('\n'))) {
    if (place.onto) mapped.chop(1);
    added = false;
  } else if (!place.onto) {
    mapped += QLatin1Char('\n');
    added = true;
  }
  if (!mapped.isEmpty()) InsertMapped(cursor, mapped, origin);
  if (run.block().userState() != kScrollbackMarker)
    run.block().setUserState(added ? kLineEndAdded : kLineStart);
}

// Received text goes in where the caret is, or was before a selection was made (a selection and a
// match of find stay as they are), and the caret stands behind it; characters typed there stay
// together behind it (InsertBeforeTyped).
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
  const QTextCursor before = textCursor();
  const bool selected = before.hasSelection();
  const bool forward = before.anchor() <= before.position();
  // The selection's ends: text put in right at its end stays outside it.
  QTextCursor selectionStart(document());
  QTextCursor selectionEnd(document());
  if (selected) {
    selectionStart.setPosition(before.selectionStart());
    selectionEnd.setPosition(before.selectionEnd());
    selectionEnd.setKeepPositionOnInsert(true);
  }
  InsertBeforeTyped(arrival_, display_.Map(text), Origin::Received);
  if (!selected) {
    setTextCursor(arrival_);
  } else {
    QTextCursor selection(document());
    selection.setPosition(forward ? selectionStart.position() : selectionEnd.position());
    selection.setPosition(forward ? selectionEnd.position() : selectionStart.position(),
                          QTextCursor::KeepAnchor);
    setTextCursor(selection);
  }
}

void TerminalView::CaretToEnd() {
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::End);
  setTextCursor(c);
  TakeCaretAsArrival();
  following_ = true;
  ensureCursorVisible();
  FollowEnd();
}

QString TerminalView::LineForEnter(int* number) const {
  // The logical line: the caret's paragraph with the pieces of the same line before and after it,
  // and where each of its characters came from.
  const QTextCursor caret = textCursor();
  QTextBlock first = caret.block();
  while (first.userState() == kContinuation && first.previous().isValid()) first = first.previous();
  QString line;
  std::vector<Origin> origins;
  qsizetype at = 0;
  for (QTextBlock b = first; b.isValid() && (b == first || b.userState() == kContinuation);
       b = b.next()) {
    if (b == caret.block()) at = line.size() + caret.positionInBlock();
    line += b.text();
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.isValid()) origins.insert(origins.end(), f.length(), OriginOf(f.charFormat()));
    }
  }
  origins.resize(line.size(), Origin::Loaded);
  if (number) {
    *number = 0;
    for (QTextBlock b = document()->firstBlock(); b.isValid() && b != first; b = b.next()) {
      if (b.userState() != kContinuation)
        *number += 1 + static_cast<int>(b.text().count(QChar::LineSeparator));
    }
    *number += static_cast<int>(line.left(at).count(QChar::LineSeparator));
  }
  return CommandAtCaret(line, origins, at);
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
  // SelectedLines, written as UTF-8 paragraph by paragraph: the clipboard holds about one byte a
  // character, however much is selected.
  const QTextCursor selection = textCursor();
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  QByteArray utf8;
  utf8.reserve(end - start);
  const QTextDocument* doc = document();
  const QTextBlock first = doc->findBlock(start);
  for (QTextBlock b = first; b.isValid() && b.position() <= end && start < end; b = b.next()) {
    if (b != first && b.userState() != kContinuation) utf8 += '\n';
    const int from = std::max(start, b.position()) - b.position();
    const int to = std::min(end, b.position() + b.length() - 1) - b.position();
    if (to > from) {
      QString part = b.text().mid(from, to - from);
      part.replace(QChar::LineSeparator, QLatin1Char('\n'));
      utf8 += part.toUtf8();
    }
  }
  return new CompactText(std::move(utf8));
}

// A paste (or a drop) is typed text.
void TerminalView::insertFromMimeData(const QMimeData* source) {
  if (!source || !source->hasText()) return;
  QTextCursor c = textCursor();
  c.beginEditBlock();
  c.removeSelectedText();
  DisplayMapper mapper;
  InsertMapped(c, mapper.Map(source->text()), Origin::Typed);
  c.endEditBlock();
  setTextCursor(c);
  ensureCursorVisible();
}

// ---------------------------------------------------------------------------------------------
// Find

bool TerminalView::Find(const QString& needle, bool backward) {
  if (needle.isEmpty()) return false;
  // One pass over the whole text from the caret, round the end; a match that overlaps the
  // selection (the last match, say) counts as ahead of it. Paragraph ends are one character each
  // there, as in the document.
  const QString text = document()->toRawText();
  const QTextCursor caret = textCursor();
  const qsizetype from = caret.hasSelection() ? caret.selectionStart() + 1 : caret.position();
  qsizetype at = -1;
  if (!backward) {
    const QStringMatcher matcher(needle, Qt::CaseInsensitive);
    at = matcher.indexIn(text, from);
    if (at < 0) at = matcher.indexIn(text, 0);
  } else {
    // A match that begins before the selection (or the caret); lastIndexOf takes one that begins
    // at its start or before.
    const qsizetype before = caret.hasSelection() ? caret.selectionStart() : caret.position();
    if (before > 0) at = text.lastIndexOf(needle, before - 1, Qt::CaseInsensitive);
    if (at < 0) at = text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
  }
  findMiss_->setVisible(at < 0);
  if (at < 0) {
    // No stale match stays selected: the caret goes back where received text goes, the view
    // stays.
    if (caret.hasSelection()) {
      const int top = verticalScrollBar()->value();
      ++adjustingView_;
      setTextCursor(arrival_);
      verticalScrollBar()->setValue(top);
      --adjustingView_;
    }
    return false;
  }
  QTextCursor hit(document());
  hit.setPosition(static_cast<int>(at));
  hit.setPosition(static_cast<int>(at + needle.size()), QTextCursor::KeepAnchor);
  setTextCursor(hit);
  ensureCursorVisible();
  return true;
}

void TerminalView::OpenFind() {
  PlaceFindField();
  findField_->show();
  findField_->raise();
  findField_->setFocus();
  findField_->selectAll();
}

void TerminalView::CloseFind() {
  if (!findField_->isVisible()) return;
  findField_->hide();
  findMiss_->hide();
  // The match stays selected; received text goes on where it went before the search.
  setFocus();
}

void TerminalView::PlaceFindField() {
  const int width = std::min(320, viewport()->width());
  findField_->setGeometry(viewport()->x() + viewport()->width() - width, viewport()->y(), width,
                          findField_->sizeHint().height());
  // "nicht gefunden" inside the field, at its right end (left of the clear button).
  findMiss_->adjustSize();
  const int right = findField_->height() + 4;
  findMiss_->move(std::max(0, width - right - findMiss_->width()),
                  (findField_->height() - findMiss_->height()) / 2);
}

void TerminalView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  if (hexView_) hexView_->setGeometry(rect());
  PlaceStampMargin();
  if (findField_->isVisible()) PlaceFindField();
}

bool TerminalView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == hexView_ && event->type() == QEvent::KeyPress &&
      TerminalKey(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (watched == bytesField_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      bytesField_->hide();
      setFocus();
      return true;
    }
    if (IsEnterKey(key->key())) {
      const QString typed = bytesField_->text().trimmed();
      if (typed.isEmpty()) return true;
      if (const std::optional<QByteArray> bytes = ParseHexBytes(typed)) {
        if (sendBytes) sendBytes(*bytes);
        bytesField_->clear();
      } else {
        AddLine(tr("Fehler: „%1“ sind keine Hex-Bytes (so: 1B 5B 31 6D, höchstens %2) "
                   "– nichts gesendet")
                    .arg(typed, QString::number(kMostHexBytes)));
      }
      return true;
    }
  }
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
// Timestamps

class StampMargin : public QWidget {
 public:
  explicit StampMargin(TerminalView* view) : QWidget(view), view_(view) {}

 protected:
  void paintEvent(QPaintEvent* event) override { view_->PaintStamps(event); }

 private:
  TerminalView* view_;
};

qint64 TerminalView::ArrivalOf(const QTextBlock& block) {
  const auto* time = static_cast<const ArrivalTime*>(block.userData());
  return time ? time->ms : -1;
}

void TerminalView::SetTimestamps(bool on) {
  if (on && !stampMargin_) {
    stampMargin_ = new StampMargin(this);
    stampMargin_->setObjectName(QStringLiteral("Timestamps"));
    connect(this, &QPlainTextEdit::updateRequest, stampMargin_, [this](const QRect& rect, int dy) {
      if (dy != 0) {
        stampMargin_->scroll(0, dy);
      } else {
        stampMargin_->update(0, rect.y(), stampMargin_->width(), rect.height());
      }
    });
  }
  if (!stampMargin_) return;
  stampMargin_->setVisible(on);
  PlaceStampMargin();
}

void TerminalView::PlaceStampMargin() {
  if (!stampMargin_) return;
  const int width = stampMargin_->isVisible()
                        ? fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000 "))
                        : 0;
  setViewportMargins(width, 0, 0, 0);
  const QRect area = contentsRect();
  stampMargin_->setGeometry(area.left(), area.top(), width, area.height());
}

void TerminalView::PaintStamps(QPaintEvent* event) {
  QPainter painter(stampMargin_);
  painter.fillRect(event->rect(), QColor(40, 40, 40));
  painter.setFont(font());
  painter.setPen(QColor(160, 160, 160));
  QTextBlock block = firstVisibleBlock();
  qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
  const int height = fontMetrics().height();
  while (block.isValid() && top <= event->rect().bottom()) {
    if (const qint64 ms = ArrivalOf(block); ms >= 0 && block.isVisible()) {
      painter.drawText(0, static_cast<int>(top), stampMargin_->width(), height, Qt::AlignLeft,
                       QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz")));
    }
    top += blockBoundingRect(block).height();
    block = block.next();
  }
}

// ---------------------------------------------------------------------------------------------
// Hex view and bytes to send

void TerminalView::SetHexView(bool on) {
  if (on && !hexView_) {
    hexView_ = new QPlainTextEdit(this);
    hexView_->setObjectName(QStringLiteral("HexView"));
    hexView_->setReadOnly(true);
    hexView_->setUndoRedoEnabled(false);
    hexView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    hexView_->setMaximumBlockCount(kHexLinesKept + 1);
    hexView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hexView_->installEventFilter(this);
  }
  if (!hexView_) return;
  if (on) {
    hexView_->setFont(font());
    hexView_->setPalette(palette());
    hexView_->setGeometry(rect());
    hexView_->clear();
    hexShown_ = hexOffset_;
    ShowHexTail();
    hexView_->show();
    hexView_->raise();
    hexView_->setFocus();
  } else {
    hexView_->hide();
    hexView_->clear();
    setFocus();
  }
}

void TerminalView::ShowHexTail() {
  // Whole lines shown stay; the last one, still short of 16 bytes, is written again with what
  // came since.
  QScrollBar* bar = hexView_->verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  hexShown_ = std::max(hexShown_, hexOffset_);
  const qint64 last = hexOffset_ + hexBytes_.size();
  QString tail;
  for (qint64 at = hexShown_; at < last; at += 16) {
    const qsizetype from = at - hexOffset_;
    const QByteArrayView line(hexBytes_.constData() + from,
                              std::min<qsizetype>(16, hexBytes_.size() - from));
    tail += HexDumpLine(at, line);
    if (line.size() == 16) tail += QLatin1Char('\n');
  }
  QTextCursor c(hexView_->document());
  c.movePosition(QTextCursor::End);
  c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
  c.insertText(tail);
  hexShown_ = hexOffset_ + hexBytes_.size() / 16 * 16;
  if (atBottom) bar->setValue(bar->maximum());
}

void TerminalView::OpenSendBytes() {
  if (!bytesField_) {
    bytesField_ = new QLineEdit(this);
    bytesField_->setObjectName(QStringLiteral("SendBytes"));
    bytesField_->setPlaceholderText(
        tr("Bytes senden: hex, z. B. 1B 5B 31 6D (Enter sendet, Esc schließt)"));
    bytesField_->setClearButtonEnabled(true);
    bytesField_->installEventFilter(this);
  }
  const int width = std::min(420, viewport()->width());
  bytesField_->setGeometry(viewport()->x(), viewport()->y(), width,
                           bytesField_->sizeHint().height());
  bytesField_->show();
  bytesField_->raise();
  bytesField_->setFocus();
  bytesField_->selectAll();
}

// ---------------------------------------------------------------------------------------------
// Capture

QFileDialog* TerminalView::CaptureDialog() {
  if (!captureDialog_) {
    captureDialog_ = new QFileDialog(this, tr("Mitschnitt – an eine vorhandene Datei "
                                              "wird angehängt"));
    captureDialog_->setObjectName(QStringLiteral("CaptureDialog"));
    captureDialog_->setAcceptMode(QFileDialog::AcceptSave);
    captureDialog_->setOption(QFileDialog::DontConfirmOverwrite);
    captureDialog_->setNameFilters({tr("Mitschnitt (*.log *.LOG *.txt *.TXT)"), tr("Alle (*)")});
    captureDialog_->setLabelText(QFileDialog::Accept, tr("Mitschnitt starten"));
  }
  return captureDialog_;
}

bool TerminalView::StartCapture(const QString& path, bool timestamps) {
  StopCapture();
  if (!capture_.Start(path, timestamps)) {
    AddLine(tr("Fehler: Mitschnitt nach %1 nicht möglich: %2").arg(path, capture_.Error()));
    return false;
  }
  const qint64 before = capture_.SizeBefore();
  if (before > 0) {
    AddLine((timestamps
                 ? tr("Mitschnitt nach %1 gestartet (mit Zeitstempeln) – wird angehängt (%2 "
                      "Bytes schon darin)")
                 : tr("Mitschnitt nach %1 gestartet – wird angehängt (%2 Bytes schon darin)"))
                .arg(path, QString::number(before)));
  } else {
    AddLine(timestamps ? tr("Mitschnitt nach %1 gestartet (mit Zeitstempeln)").arg(path)
                       : tr("Mitschnitt nach %1 gestartet").arg(path));
  }
  return true;
}

void TerminalView::StopCapture() {
  if (!capture_.IsOpen()) return;
  capture_.Stop();
  AddLine(tr("Mitschnitt nach %1 beendet (%2 Bytes)")
              .arg(capture_.Path(), QString::number(capture_.BytesWritten())));
}

void TerminalView::Capture(const QByteArray& bytes) {
  if (!bytes.isEmpty()) {
    hexBytes_ += bytes;
    // The newest lines are kept, whole lines of 16 bytes dropped at a time.
    constexpr qsizetype kKept = qsizetype(kHexLinesKept) * 16;
    if (hexBytes_.size() > kKept + 64 * 1024) {
      const qsizetype drop = (hexBytes_.size() - kKept) / 16 * 16;
      hexBytes_.remove(0, drop);
      hexOffset_ += drop;
    }
    if (IsHexView()) ShowHexTail();
  }
  if (!capture_.IsOpen() || capture_.Write(bytes)) return;
  AddLine(tr("Fehler: Mitschnitt nach %1 abgebrochen nach %2 Bytes: %3")
              .arg(capture_.Path(), QString::number(capture_.BytesWritten()), capture_.Error()));
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

// The terminal's own keys beside the edit's: Ctrl+Shift+H the hex view, Ctrl+Shift+B "Bytes
// senden". True when the key was one of them.
bool TerminalView::TerminalKey(QKeyEvent* event) {
  if (event->modifiers() != (Qt::ControlModifier | Qt::ShiftModifier)) return false;
  if (event->key() == Qt::Key_H) {
    SetHexView(!IsHexView());
    return true;
  }
  if (event->key() == Qt::Key_B) {
    OpenSendBytes();
    return true;
  }
  return false;
}

void TerminalView::keyPressEvent(QKeyEvent* event) {
  if (TerminalKey(event)) return;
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
  // Ctrl+End: back to the live end, and the view follows the text again.
  if (key == Qt::Key_End && event->modifiers() == Qt::ControlModifier) {
    CaretToEnd();
    return;
  }
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && event->modifiers() == Qt::NoModifier &&
      !history_.empty() && OnTypingLine()) {
    Recall(key == Qt::Key_Up);
    return;
  }
  if (IsEnterKey(key)) historyIndex_ = -1;

  // Positions, not a cursor: a cursor moves on with what the key puts in.
  const int editStart = textCursor().selectionStart();
  const bool selected = textCursor().hasSelection();
  const bool printable = !event->text().isEmpty() && event->text()[0].isPrint();
  // The paragraph where the edit begins keeps what it was (a line of its own or the next piece of
  // a long line) when the edit joins it with the next: the text toolkit keeps the later
  // paragraph's mark there.
  int start = editStart;
  if (!selected && key == Qt::Key_Backspace) start = std::max(0, start - 1);
  const QTextBlock first = document()->findBlock(start);
  const int number = first.blockNumber();
  const int state = first.userState();
  // A key goes in as typed (with a selection, the selected text would take the format: it is set
  // afterwards then).
  if (printable && !selected) setCurrentCharFormat(FormatOf(Origin::Typed, Mark::None));
  QPlainTextEdit::keyPressEvent(event);
  if (QTextBlock joined = document()->findBlockByNumber(number); joined.isValid())
    joined.setUserState(state);
  if (printable) MarkTyped(editStart);
}

void TerminalView::MarkTyped(int start) {
  if (textCursor().position() <= start) return;
  if (OriginAt(start) == Origin::Typed && OriginAt(textCursor().position() - 1) == Origin::Typed)
    return;
  QTextCursor typed(document());
  typed.setPosition(start);
  typed.setPosition(textCursor().position(), QTextCursor::KeepAnchor);
  typed.setCharFormat(FormatOf(Origin::Typed, Mark::None));
}

// Characters an input method hands over (a compose key, dead keys) are typed as well.
void TerminalView::inputMethodEvent(QInputMethodEvent* event) {
  const int start = textCursor().selectionStart() + std::min(0, event->replacementStart());
  QPlainTextEdit::inputMethodEvent(event);
  if (!event->commitString().isEmpty()) MarkTyped(start);
}

bool TerminalView::OnTypingLine() const {
  const QTextCursor c = textCursor();
  if (c.hasSelection() || !c.atBlockEnd()) return false;
  return c.block() == document()->lastBlock() || TypedRunAround(c).first >= 0;
}

void TerminalView::RememberCommand(const QString& command) {
  historyIndex_ = -1;
  if (command.isEmpty() || (!history_.empty() && history_.back() == command)) return;
  history_.push_back(command);
  if (history_.size() > static_cast<std::size_t>(kHistorySize)) history_.erase(history_.begin());
}

// Up brings back the command before the one shown, Down the one after it, and at last what was
// typed on the line before Up; the typed characters at the caret are replaced, what the line holds
// in front of them stays.
void TerminalView::Recall(bool older) {
  QTextCursor c = textCursor();
  const auto [runStart, runEnd] = TypedRunAround(c);
  const int size = static_cast<int>(history_.size());
  if (historyIndex_ < 0) {
    historyIndex_ = size;
    draft_.clear();
    if (runStart >= 0) {
      QTextCursor run(document());
      run.setPosition(runStart);
      run.setPosition(runEnd, QTextCursor::KeepAnchor);
      draft_ = run.selectedText();
    }
  }
  const int next = historyIndex_ + (older ? -1 : 1);
  if (next < 0 || next > size) return;
  historyIndex_ = next;
  const QString text = next == size ? draft_ : history_[static_cast<std::size_t>(next)];
  if (runStart >= 0) {
    c.setPosition(runStart);
    c.setPosition(runEnd, QTextCursor::KeepAnchor);
  }
  c.beginEditBlock();
  c.removeSelectedText();
  c.insertText(text, FormatOf(Origin::Typed, Mark::None));
  c.endEditBlock();
  setTextCursor(c);
  ensureCursorVisible();
}

void TerminalView::mousePressEvent(QMouseEvent* event) {
  const bool tripleClick = sinceDoubleClick_.isValid() &&
                           sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval();
  sinceDoubleClick_.invalidate();
  if (!tripleClick) arrivalBeforeClick_ = arrival_;
  mouseHeld_ = true;
  QPlainTextEdit::mousePressEvent(event);
  if (tripleClick && event->button() == Qt::LeftButton && textCursor().hasSelection())
    SelectLogicalLine();
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of the two moved nothing: received text goes where it went before it.
  if (!arrivalBeforeClick_.isNull()) arrival_ = arrivalBeforeClick_;
  mouseHeld_ = true;
  QPlainTextEdit::mouseDoubleClickEvent(event);
  sinceDoubleClick_.start();
}

void TerminalView::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  mouseHeld_ = false;
  // A click puts the caret where received text goes; a drag selects and leaves that place.
  if (!textCursor().hasSelection()) TakeCaretAsArrival();
  if (!heldBack_.isEmpty()) ShowReceived(std::exchange(heldBack_, QString()));
}

void TerminalView::SelectLogicalLine() {
  const QTextCursor selection = textCursor();
  QTextBlock first = document()->findBlock(selection.selectionStart());
  while (first.userState() == kContinuation && first.previous().isValid()) first = first.previous();
  QTextBlock last = document()->findBlock(selection.selectionStart());
  while (last.next().isValid() && last.next().userState() == kContinuation) last = last.next();
  QTextCursor line(document());
  line.setPosition(first.position());
  line.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
  setTextCursor(line);
}

QMenu* TerminalView::ContextMenu(const QPoint& position) {
  QMenu* menu = createStandardContextMenu(position);
  menu->addSeparator();
  menu->addAction(tr("Suchen…"), QKeySequence::Find, this, [this] { OpenFind(); });
  QAction* stamps =
      menu->addAction(tr("Zeitstempel"), this, [this](bool on) { SetTimestamps(on); });
  stamps->setCheckable(true);
  stamps->setChecked(HasTimestamps());
  if (capture_.IsOpen()) {
    menu->addAction(tr("Mitschnitt beenden"), this, [this] { StopCapture(); });
  } else {
    menu->addAction(tr("Mitschnitt starten…"), this, [this] {
      if (const QString path = chooseCaptureFile(); !path.isEmpty()) StartCapture(path);
    });
    menu->addAction(tr("Mitschnitt mit Zeitstempeln…"), this, [this] {
      if (const QString path = chooseCaptureFile(); !path.isEmpty()) StartCapture(path, true);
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
