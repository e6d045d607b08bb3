// The terminal's text engine on its own: where received text goes, what a typed command keeps,
// the view while text arrives, copy, find, messages and how control characters are shown.
// Offscreen, with QTest events.
#include "app/terminal_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <memory>

#include "app/window_fixture.h"

namespace lxa {
namespace {

// Each test gets a shown, active, focused TerminalView, so key events sent to it act as typing.
class TerminalViewTest : public test::WindowFixture {
 protected:
  void SetUp() override {
    // A fixed size gives the point-based checks below, such as clicks and the text under the top
    // left corner, the same geometry on every run.
    view.resize(709, 373);
    view.show();
    view.activateWindow();
    view.setFocus();
  }
  // keyClicks sends one key event per character, so the view handles them exactly as typed input.
  void Type(const QString& keys) { QTest::keyClicks(&view, keys); }
  void Enter() { QTest::keyClick(&view, Qt::Key_Return); }

  TerminalView view;
};

// Received text goes in front of what the user is typing, so a command typed while the monitor
// talks stays in one piece at the end.
TEST_F(TerminalViewTest, TypedCharactersStayTogetherWhileTheMonitorTalks) {
  struct Case {
    const char* name;
    QString before;    // the terminal's text, the caret at its end
    QString typed1;    // typed, then
    QString received;  // text arrives, then
    QString typed2;    // more is typed
    // Traced from the first row: "STRM0" typed, then " L1:xx\r\nL2:yy" arrives; the unfinished
    // "L2:yy" is closed with CR LF and the typed "STRM0" moves after it, where "0=1" joins it.
    QString text;      // the terminal afterwards
  } cases[] = {
      {"typed on an empty line", QStringLiteral("a\r\n"), QStringLiteral("STRM0"),
       QStringLiteral(" L1:xx\r\nL2:yy"), QStringLiteral("0=1"),
       QStringLiteral("a\r\n L1:xx\r\nL2:yy\r\nSTRM00=1")},
      {"a partial monitor line is completed, not joined to the command",
       QStringLiteral(" L00000863:xx"), QStringLiteral("STRM"), QStringLiteral("xx\r\n"),
       QStringLiteral("00=1"), QStringLiteral(" L00000863:xxxx\r\nSTRM00=1")},
      {"nothing typed: at the caret as ever", QStringLiteral("a\r\n"), QString(),
       QStringLiteral(" L1"), QStringLiteral("Z"), QStringLiteral("a\r\n L1Z")},
  };
  // The cases share one view, each starting from SetText, which replaces the previous text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.SetText(c.before);
    view.CaretToEnd();
    Type(c.typed1);
    view.ShowReceived(c.received);
    Type(c.typed2);
    EXPECT_EQ(view.Text(), c.text);
    // Only typed characters make up the line sent on Enter, never the received text that ended up
    // around them.
    EXPECT_EQ(view.LineForEnter(), c.typed1 + c.typed2);
  }
  // After Enter the next text goes in at the caret again, on the new line.
  Enter();
  view.ShowReceived(QStringLiteral(" ok"));
  // Enter ends the line with CR LF, and the next received text starts on the new line at the
  // caret.
  EXPECT_EQ(view.Text(), QStringLiteral("a\r\n L1Z\r\n ok"));
}

TEST_F(TerminalViewTest, TheViewStaysWhereScrolledToAndFollowsAtTheBottom) {
  QString text;
  for (int i = 0; i < 2000; ++i) text += QStringLiteral("line %1\r\n").arg(i);
  view.SetText(text);
  view.CaretToEnd();
  // Processing events lets the layout finish, so the scroll bar's maximum reflects all 2000 lines.
  QApplication::processEvents();
  QScrollBar* bar = view.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100);
  EXPECT_EQ(bar->value(), bar->maximum());

  bar->setValue(300);
  // The block under the viewport's top left corner identifies the first line in view.
  const QString topLine = view.cursorForPosition(QPoint(0, 0)).block().text();
  view.ShowReceived(QStringLiteral(" news\r\n"));
  EXPECT_EQ(bar->value(), 300);
  EXPECT_EQ(view.cursorForPosition(QPoint(0, 0)).block().text(), topLine);
  // The view stays put while the text still goes to the end, where the caret is.
  EXPECT_TRUE(view.Text().endsWith(QStringLiteral(" news\r\n")));  // the caret moved as ever

  bar->setValue(bar->maximum());
  view.ShowReceived(QStringLiteral(" more\r\n"));
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
  // characterCount includes the document's closing paragraph separator, so minus one is the last
  // position: the caret follows the new text.
  EXPECT_EQ(view.textCursor().position(), view.document()->characterCount() - 1);
}

TEST_F(TerminalViewTest, CtrlEndReturnsToTheLiveEndAndTheViewFollowsAgain) {
  QString text;
  for (int i = 0; i < 2000; ++i) text += QStringLiteral("line %1\r\n").arg(i);
  view.SetText(text);
  view.CaretToEnd();
  QApplication::processEvents();
  QScrollBar* bar = view.verticalScrollBar();
  // Scrolled up and a line clicked: the view stays while text comes.
  bar->setValue(300);
  // Moving the scroll bar off the bottom is enough to stop following.
  EXPECT_FALSE(view.IsFollowing());
  // A click puts the caret inside the text; received text still does not pull the view away from
  // where it was scrolled.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(5, 100));
  view.ShowReceived(QStringLiteral(" a\r\n"));
  EXPECT_EQ(bar->value(), 300);
  // Ctrl+End: the caret at the end, and the view follows what comes.
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_TRUE(view.IsFollowing());
  // Fifty lines are enough to raise the scroll bar's maximum, so staying at it shows that the view
  // follows.
  for (int i = 0; i < 50; ++i) view.ShowReceived(QStringLiteral(" b\r\n"));
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(view.Text().endsWith(QStringLiteral(" b\r\n")));
  // So does the scroll bar brought back to the bottom.
  bar->setValue(10);
  view.ShowReceived(QStringLiteral(" c\r\n"));
  EXPECT_EQ(bar->value(), 10);
  bar->setValue(bar->maximum());
  for (int i = 0; i < 50; ++i) view.ShowReceived(QStringLiteral(" d\r\n"));
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(TerminalViewTest, ASelectionAndFindLeaveThePlaceWhereTextArrives) {
  view.SetText(QStringLiteral("alpha line\r\nbeta line\r\n"));
  view.CaretToEnd();
  const QRect first = view.cursorRect(QTextCursor(view.document()->firstBlock()));
  // A drag over the first line while the monitor talks: the text waits, then goes where received
  // text goes, and the selection stays for Ctrl+C.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, first.center() + QPoint(1, 0));
  QTest::mouseMove(view.viewport(), first.center() + QPoint(60, 0));
  view.ShowReceived(QStringLiteral(" one\r\n"));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, first.center() + QPoint(60, 0));
  const QString selected = view.textCursor().selectedText();
  EXPECT_FALSE(selected.isEmpty());
  EXPECT_TRUE(QStringLiteral("alpha line").startsWith(selected)) << selected.toStdString();
  EXPECT_EQ(view.Text(), QStringLiteral("alpha line\r\nbeta line\r\n one\r\n"));
  view.ShowReceived(QStringLiteral(" two\r\n"));
  // Later text leaves the selection alone, so Ctrl+C copies what was dragged over.
  EXPECT_EQ(view.textCursor().selectedText(), selected);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), selected);

  // Find, then Esc; F3 with the field closed: new text goes on at the end, the match stays.
  view.OpenFind();
  QTest::keyClicks(view.FindField(), QStringLiteral("beta"));
  QTest::keyClick(view.FindField(), Qt::Key_Return);
  QTest::keyClick(view.FindField(), Qt::Key_Escape);
  view.ShowReceived(QStringLiteral(" three\r\n"));
  // After Esc, F3 in the view repeats the last search ("beta") with the field closed.
  QTest::keyClick(&view, Qt::Key_F3);
  EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("beta"));
  view.ShowReceived(QStringLiteral(" four"));
  EXPECT_EQ(view.Text(),
            QStringLiteral("alpha line\r\nbeta line\r\n one\r\n two\r\n three\r\n four"));
  EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("beta"));
}

// "aaaa" with 0 to 2 selected: searching forward takes the overlapping match at 1 instead of
// skipping to 2, and searching back from there takes the one at 0.
TEST_F(TerminalViewTest, FindTakesAMatchOverlappingTheSelection) {
  view.SetText(QStringLiteral("aaaa"));
  QTextCursor c(view.document());
  c.setPosition(0);
  c.setPosition(2, QTextCursor::KeepAnchor);
  view.setTextCursor(c);
  ASSERT_TRUE(view.Find(QStringLiteral("aa")));
  EXPECT_EQ(view.textCursor().selectionStart(), 1);
  ASSERT_TRUE(view.Find(QStringLiteral("aa"), true));
  EXPECT_EQ(view.textCursor().selectionStart(), 0);
}

// The 1200-character line is kept in several blocks; block 0 is "head", so block 2 is the line's
// second piece.
TEST_F(TerminalViewTest, ATripleClickSelectsTheWholeLogicalLine) {
  const QString longLine = QStringLiteral("0123456789").repeated(120);
  view.SetText(QStringLiteral("head\r\n") + longLine + QStringLiteral("\r\ntail"));
  // A point in the line's second piece.
  const QTextBlock piece = view.document()->findBlockByNumber(2);
  QTextCursor at(piece);
  at.setPosition(piece.position() + 3);
  const QPoint point = view.cursorRect(at).center();
  // A double click followed by another press and release makes the triple click.
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, point);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, point);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, point);
  // SelectedLines joins the pieces back into the one line, with no break between them.
  EXPECT_EQ(view.SelectedLines(), longLine);
}

TEST_F(TerminalViewTest, ReceivedTextWaitsWhileAMouseButtonIsHeld) {
  view.SetText(QStringLiteral("abc\r\n"));
  view.CaretToEnd();
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  view.ShowReceived(QStringLiteral(" one"));
  view.ShowReceived(QStringLiteral(" two\r\n"));
  EXPECT_EQ(view.Text(), QStringLiteral("abc\r\n"));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  // Shown at the caret the click left, nothing lost.
  EXPECT_TRUE(view.Text().contains(QStringLiteral(" one two\r\n"))) << view.Text().toStdString();
  // Comparing sizes shows nothing was lost or shown twice.
  EXPECT_EQ(view.Text().size(), QStringLiteral("abc\r\n one two\r\n").size());
  // A hold never lets more than about 1 MB pile up.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  // 1 << 19 characters are still held back while the button is down.
  view.ShowReceived(QString(1 << 19, QLatin1Char('x')));
  EXPECT_TRUE(view.IsHoldingBack());
  // The second piece brings the held text to 1,048,577 characters; the view then stops holding
  // back and shows everything.
  view.ShowReceived(QString((1 << 19) + 1, QLatin1Char('y')));
  EXPECT_FALSE(view.IsHoldingBack());
  // Every one of the y characters reached the text.
  EXPECT_EQ(view.Text().count(QLatin1Char('y')), (1 << 19) + 1);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
}

// Copying gives the lines as received: CR LF becomes LF, the pieces of a long line are joined, a
// U+2028 break becomes LF and a control character is copied as the symbol it is shown with.
TEST_F(TerminalViewTest, CopyGivesTheLinesAsReceived) {
  const QString longLine(1200, QLatin1Char('x'));
  struct Case {
    QString text;
    QString copied;
  } cases[] = {
      {longLine, longLine},
      {QStringLiteral("a\r\n") + longLine + QStringLiteral("y\r\nb"),
       QStringLiteral("a\n") + longLine + QStringLiteral("y\nb")},
      {QStringLiteral("soft\u2028break\r\n\x1B[1m"), QStringLiteral("soft\nbreak\n\u241B[1m")},
  };
  for (const Case& c : cases) {
    view.SetText(c.text);
    view.selectAll();
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
  }
  // Part of a long line, across the pieces it is shown in.
  view.SetText(QStringLiteral("0123456789").repeated(120));
  // Positions 495 to 510 span 15 positions but give 14 characters: one position is the break
  // between two pieces of the line, and SelectedLines leaves it out.
  QTextCursor part(view.document());
  part.setPosition(495);
  part.setPosition(510, QTextCursor::KeepAnchor);
  view.setTextCursor(part);
  EXPECT_EQ(view.SelectedLines(), QStringLiteral("56789012345678"));
}

// AddLine ends an unfinished line with CR LF first; on a finished line or an empty terminal it
// adds none.
TEST_F(TerminalViewTest, MessagesStandOnLinesOfTheirOwn) {
  struct Case {
    QString before;
    QString text;
  } cases[] = {
      {QStringLiteral(" partial"), QStringLiteral(" partial\r\nmsg 1\r\nmsg 2\r\n")},
      {QStringLiteral("whole\r\n"), QStringLiteral("whole\r\nmsg 1\r\nmsg 2\r\n")},
      {QString(), QStringLiteral("msg 1\r\nmsg 2\r\n")},
  };
  for (const Case& c : cases) {
    view.SetText(c.before);
    view.AddLine(QStringLiteral("msg 1"));
    view.AddLine(QStringLiteral("msg 2"));
    EXPECT_EQ(view.Text(), c.text);
  }
}

// 99,998 rows and the status line, each ended by CR LF, leave an empty last block: 100,000 blocks,
// which must all be kept.
TEST_F(TerminalViewTest, FindSelectsMatchesOverAHundredThousandLines) {
  QString text;
  text.reserve(100'000 * 16);
  // As many lines as the terminal keeps.
  for (int i = 0; i < 99'998; ++i) text += QStringLiteral("row %1 ok\r\n").arg(i);
  text += QStringLiteral("STATUS NAK\r\n");
  view.SetText(text);
  view.CaretToEnd();
  const QString before = view.Text();

  QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(view.FindField()->isVisible());
  QTest::keyClicks(view.FindField(), QStringLiteral("row 99997 "));
  // The caret is at the end, so the forward search wraps round to the top to find the row.
  QTest::keyClick(view.FindField(), Qt::Key_Return);  // round the end, from the top
  EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("row 99997 "));
  // The block number equals the row number, so each CR LF starts its own block.
  EXPECT_EQ(view.textCursor().block().blockNumber(), 99'997);
  EXPECT_EQ(view.document()->blockCount(), kScrollbackLines);

  view.FindField()->setText(QStringLiteral("STATUS"));
  // F3 in the field searches forward, and Shift+F3 below searches backward.
  QTest::keyClick(view.FindField(), Qt::Key_F3);
  EXPECT_EQ(view.textCursor().block().text(), QStringLiteral("STATUS NAK"));
  view.FindField()->setText(QStringLiteral("row 7 "));
  QTest::keyClick(view.FindField(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(view.textCursor().block().blockNumber(), 7);
  // The match is in view.
  EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect().center()));

  // A miss says so in the field and leaves no match selected; the view stays.
  const int top = view.verticalScrollBar()->value();
  view.FindField()->setText(QStringLiteral("absent"));
  QTest::keyClick(view.FindField(), Qt::Key_Return);
  EXPECT_FALSE(view.textCursor().hasSelection());
  EXPECT_EQ(view.verticalScrollBar()->value(), top);
  QLabel* miss = view.FindField()->findChild<QLabel*>(QStringLiteral("FindMiss"));
  ASSERT_NE(miss, nullptr);
  EXPECT_TRUE(miss->isVisible());
  EXPECT_EQ(miss->text(), QStringLiteral("nicht gefunden"));
  view.FindField()->setText(QStringLiteral("row 5 "));
  EXPECT_FALSE(miss->isVisible());
  QTest::keyClick(view.FindField(), Qt::Key_Escape);
  EXPECT_FALSE(view.FindField()->isVisible());
  // Searching and closing the field leave the text unchanged.
  EXPECT_EQ(view.Text(), before);
}

// While the field is open, received text still goes to the end and the match stays selected.
TEST_F(TerminalViewTest, ReceivedTextGoesWhereItWentWhileTheFindFieldIsOpen) {
  view.SetText(QStringLiteral("alpha\r\nbeta\r\n"));
  view.CaretToEnd();
  view.OpenFind();
  ASSERT_TRUE(view.Find(QStringLiteral("alpha")));
  view.ShowReceived(QStringLiteral(" ok\r\n"));
  EXPECT_EQ(view.Text(), QStringLiteral("alpha\r\nbeta\r\n ok\r\n"));
  EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("alpha"));
}

TEST_F(TerminalViewTest, TheContextMenuStartsAndEndsACapture) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("c.log"));
  // Replacing the chooser with a fixed path keeps any file dialog from opening.
  view.chooseCaptureFile = [&] { return path; };
  // Builds a fresh context menu, triggers the entry whose text matches and returns it, or nullptr
  // when there is none; the unique_ptr deletes the menu afterwards.
  auto entry = [&](const QString& text) -> QAction* {
    std::unique_ptr<QMenu> menu(view.ContextMenu(QPoint(1, 1)));
    for (QAction* action : menu->actions()) {
      if (action->text() == text) {
        action->trigger();
        return action;
      }
    }
    return nullptr;
  };
  ASSERT_NE(entry(QStringLiteral("Mitschnitt starten…")), nullptr);
  EXPECT_TRUE(view.IsCapturing());
  view.Capture("abc");
  // The explicit length keeps the NUL byte, which is written to the file as it is.
  view.Capture(QByteArray("\0\r\n", 3));
  ASSERT_NE(entry(QStringLiteral("Mitschnitt beenden")), nullptr);
  EXPECT_FALSE(view.IsCapturing());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("abc\0\r\n", 6));
  // The start and end messages stand on their own lines, the end one with the 6 bytes written.
  EXPECT_EQ(view.Text(), QStringLiteral("Mitschnitt nach %1 gestartet\r\n"
                                        "Mitschnitt nach %1 beendet (6 Bytes)\r\n")
                             .arg(path));
}

TEST_F(TerminalViewTest, TimestampsStandBesideTheTextNeverInIt) {
  view.SetText(QStringLiteral("loaded\r\n"));
  view.CaretToEnd();
  // The viewport's x position marks where the text area starts, which the time margin pushes
  // right.
  const int before = view.viewport()->x();
  view.SetTimestamps(true);
  EXPECT_TRUE(view.HasTimestamps());
  EXPECT_GT(view.viewport()->x(), before);  // the times have a margin of their own
  const qint64 start = QDateTime::currentMSecsSinceEpoch();
  // The second line is long enough to be kept in two pieces, and "A=1" is typed after them.
  view.ShowReceived(QStringLiteral(" one\r\ntwo ") + QString(600, QLatin1Char('x')));
  Type(QStringLiteral("A=1"));
  const qint64 end = QDateTime::currentMSecsSinceEpoch();
  // Received lines have their time of arrival; the loaded line, the next piece of a long line and
  // the typed command none.
  QList<bool> stamped;
  // ArrivalOf returns a negative value for a block with no time.
  for (QTextBlock b = view.document()->firstBlock(); b.isValid(); b = b.next()) {
    const qint64 ms = TerminalView::ArrivalOf(b);
    stamped << (ms >= 0);
    if (ms >= 0) {
      // Each stamp lies between the clock readings taken before and after the text arrived.
      EXPECT_TRUE(ms >= start && ms <= end);
    }
  }
  // Four blocks: the loaded line, " one", the first piece of the long line and the piece that also
  // holds the typed "A=1".
  EXPECT_EQ(stamped, (QList<bool>{false, true, true, false}));
  EXPECT_EQ(view.Text(), QStringLiteral("loaded\r\n one\r\ntwo ") + QString(600, QLatin1Char('x')) +
                             QStringLiteral("A=1"));
  EXPECT_EQ(view.LineForEnter(), QStringLiteral("A=1"));
  // Grabbing forces a full paint with the margin in place.
  view.grab();  // painted without trouble
  view.SetTimestamps(false);
  EXPECT_EQ(view.viewport()->x(), before);
}

// Write takes milliseconds, apparently since midnight: 3,723,004 is 1 h + 2 min + 3 s + 4 ms, so
// 01:02:03.004.
TEST(TerminalCapture, TimestampsGoInFrontOfEachLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.log"));
  TerminalCapture capture;
  ASSERT_TRUE(capture.Start(path, true));
  // CR LF split between two reads, a lone CR, a lone LF.
  ASSERT_TRUE(capture.Write("a\r", 1000));
  ASSERT_TRUE(capture.Write("\nb\rc", 3'723'004));
  // The first LF ends "c", the second ends an empty line that still gets a stamp, and "d" gets the
  // third write's time.
  ASSERT_TRUE(capture.Write("\n\nd", 86'399'999));
  capture.Stop();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(),
            QByteArray("00:00:01.000 a\r\n01:02:03.004 b\r01:02:03.004 c\n23:59:59.999 \n"
                       "23:59:59.999 d"));
}

// Control characters are named by their code; DEL is named by its own case, and 0x81 and 0x9D,
// which have no Windows-1252 character, are named as bytes; ordinary characters, including the
// euro sign, get no name.
TEST_F(TerminalViewTest, ControlCharactersAreNamedAndStandOut) {
  struct Case {
    QChar shown;
    QString name;
  } cases[] = {
      {QChar(0x2400), QStringLiteral("NUL (0x00)")},
      {QChar(0x2403), QStringLiteral("ETX (0x03)")},
      {QChar(0x240E), QStringLiteral("SO (0x0E)")},
      {QChar(0x241B), QStringLiteral("ESC (0x1B)")},
      {QChar(0x2421), QStringLiteral("DEL (0x7F)")},
      {QChar(0x81), QStringLiteral("Byte 0x81 (in Windows-1252 nicht belegt)")},
      {QChar(0x9D), QStringLiteral("Byte 0x9D (in Windows-1252 nicht belegt)")},
      {QLatin1Char('A'), QString()},
      {QChar(0x20AC), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(ControlCharacterName(c.shown), c.name);

  // Each control character has a background of its own kind, loaded, received or typed; other
  // characters none.
  auto marked = [&] {
    QList<int> at;
    for (QTextBlock b = view.document()->firstBlock(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        if (!it.fragment().charFormat().hasProperty(QTextFormat::BackgroundBrush)) continue;
        for (int i = 0; i < it.fragment().length(); ++i) at << it.fragment().position() + i;
      }
    }
    return at;
  };
  // ESC, ETX and 0x81 sit at positions 1 to 3 of the loaded text.
  view.SetText(QString::fromLatin1("a\x1B\x03") + QChar(0x81) + QStringLiteral("b"));
  EXPECT_EQ(marked(), (QList<int>{1, 2, 3}));
  view.CaretToEnd();
  view.ShowReceived(QStringLiteral("\x7F") + QChar(0x9D) + QStringLiteral("c"));
  QApplication::clipboard()->setText(
      QStringLiteral("\x07"
                     "d"));
  view.paste();
  // Traced position by position: a0, ESC 1, ETX 2, 0x81 3, b4, DEL 5, 0x9D 6, c7, BEL 8, d9, so
  // the marked positions are 1, 2, 3, 5, 6 and 8.
  EXPECT_EQ(view.Text(), QStringLiteral("a\u241B\u2403\u0081b\u2421\u009Dc\u2407d"));
  EXPECT_EQ(marked(), (QList<int>{1, 2, 3, 5, 6, 8}));
  // The mouse resting on one names it.
  auto toolTipAt = [&](int position) {
    QTextCursor c(view.document());
    c.setPosition(position);
    const QPoint at = view.cursorRect(c).center() + QPoint(2, 0);
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(toolTipAt(1), QStringLiteral("ESC (0x1B)"));
  EXPECT_EQ(toolTipAt(3), QStringLiteral("Byte 0x81 (in Windows-1252 nicht belegt)"));
  // Position 4 is "b", which has no name, so the tip is taken down.
  toolTipAt(4);  // no control character: the tip goes
  // The tip may hide only after events are processed, so the check waits for it.
  EXPECT_TRUE(WaitFor([] { return !QToolTip::isVisible(); }));
}

}  // namespace
}  // namespace lxa
