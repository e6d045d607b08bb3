// The terminal in the main window: typed command lines, the poll, the unlock word, Load and Save
// Terminal, the picture control's refusal under a job. Offscreen, with QTest events, against the
// emulator and pseudo-terminals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <future>
#include <thread>

#include "app/window_fixture.h"
#include "support/network_support.h"
#include "support/test_support.h"

namespace lxa {
namespace {

// Fixture for the terminal tests: each test opens the main window on one port, and the helpers
// type into the terminal the way a keyboard and an input method would.
class TerminalWindowTest : public test::WindowFixture {
 protected:
  // Opens the form on the port named by the test, such as a pty path, an emulator link or a
  // network URL.
  std::unique_ptr<TForm7> Open(const QString& port) { return OpenOn(port); }

  // Types text: ASCII as keys, every other character as an input method (a compose key, a
  // keyboard layout's dead keys) hands it over.
  static void Type(QWidget* widget, const QString& text) {
    // Each pass sends the longest run of ASCII as key clicks, then commits the next non-ASCII
    // character, then goes on after it. For "Grüße=€": "Gr" as keys, "ü" committed, an empty run,
    // "ß" committed, "e=" as keys, "€" committed, and the loop ends with i at the text's size.
    for (qsizetype i = 0; i < text.size();) {
      qsizetype j = i;
      while (j < text.size() && text[j].unicode() < 0x80) ++j;
      if (j > i) QTest::keyClicks(widget, text.mid(i, j - i));
      // The run reached the end: no non-ASCII character is left to commit.
      if (j == text.size()) break;
      // A character beyond U+FFFF takes two UTF-16 units, a surrogate pair, and both must go in
      // one commit so the widget never gets half a pair (U+1F600 in the Windows-1252 test).
      const qsizetype n = text[j].isHighSurrogate() ? 2 : 1;
      // An input method event with only a commit string and no preedit text reaches the widget as
      // finished text, as a compose sequence would.
      QInputMethodEvent compose;
      compose.setCommitString(text.mid(j, n));
      QApplication::sendEvent(widget, &compose);
      i = j + n;
    }
  }
  // Types a line at the end of the terminal and presses Enter.
  static void TypeLine(TForm7& form, const QString& line) {
    // Focus moves first so the port field loses it, which is what triggers the reopening awaited
    // next.
    form.OutputWindow->setFocus();
    // Leaving the port field opens its port again: typing waits for that, as a person would.
    EXPECT_TRUE(WaitPort(form));
    // The caret goes to the end so the typed text becomes the last line, the one Enter sends.
    form.OutputWindow->moveCursor(QTextCursor::End);
    Type(form.OutputWindow, line);
    // Only Enter sends a line. Everything typed before it only edits the terminal's text.
    QTest::keyClick(form.OutputWindow, Qt::Key_Return);
  }
};

// A typed line goes out only if it holds a command character. The monitor's answer is then
// inserted where the caret stands, after the typed line.
TEST_F(TerminalWindowTest, TypedCommandLinesGoOutAndAnswersComeBackAtTheCaret) {
  test::EmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  auto form = Open(emulator.link());
  TypeLine(*form, QStringLiteral("hello world"));  // no command character: nothing goes out
  TypeLine(*form, QStringLiteral("Bright=5"));
  ASSERT_TRUE(WaitFor([&] {
    // The answer follows the typed line with the blank the poll puts before each burst of received
    // text.
    return form->TerminalText().contains(QStringLiteral("Bright=5\r\n Bright=5"));
  })) << form->TerminalText().toStdString();
  TypeLine(*form, QStringLiteral("Con\ttrast?"));
  ASSERT_TRUE(
      WaitFor([&] { return form->TerminalText().contains(QStringLiteral(" Contrast=0")); }));
  QFile capture(emulator.capturePath());
  ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
  // The emulator's capture holds only the two command lines, each ending in CR LF. "hello world"
  // never went out, and the tab typed into the second line is not among the bytes.
  EXPECT_EQ(capture.readAll(), QByteArray("Bright=5\r\nContrast?\r\n"));
  // The caret stands behind the inserted answer.
  const int caret = form->OutputWindow->textCursor().position();
  EXPECT_TRUE(
      form->OutputWindow->toPlainText().left(caret).endsWith(QStringLiteral(" Contrast=0\n")));
}

// The same command path over a network port served by ser2net, which forwards to the emulator's
// pty. The test also checks that the end of that connection is reported in the terminal and in the
// port field's tooltip.
TEST_F(TerminalWindowTest, ANetworkPortCarriesCommandsAndItsDropIsSaid) {
  test::EmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  test::Ser2net ser2net;
  // Start gets one entry: the emulator's link together with a flag. Url(0) below is the address of
  // that entry.
  ASSERT_TRUE(ser2net.Start({{emulator.link(), true}}));
  const QString url = ser2net.Url(0);
  auto form = Open(url);
  // The port field's tooltip names the URL and its line settings once the port is open.
  EXPECT_TRUE(form->editComNr->toolTip().startsWith(url + QStringLiteral(" offen mit 115200,8,")))
      << form->editComNr->toolTip().toStdString();
  TypeLine(*form, QStringLiteral("Bright=5"));
  ASSERT_TRUE(WaitFor([&] {
    return form->TerminalText().contains(QStringLiteral("Bright=5\r\n Bright=5"));
  })) << form->TerminalText().toStdString();
  // Killing ser2net drops the TCP connection from the far end, with no close from the window.
  ser2net.Kill();
  ASSERT_TRUE(WaitFor([&] {
    return form->TerminalText().contains(
        QStringLiteral("Fehler: Die Verbindung zu %1 ist unterbrochen").arg(url));
  })) << form->TerminalText().toStdString();
  // After the drop the tooltip no longer says the port is open.
  EXPECT_EQ(form->editComNr->toolTip(), url + QStringLiteral(" ist nicht offen"));
}

// Received bytes go in at the caret and not at the end. Bytes that are neither printable nor a
// line end still show: a control byte as its symbol, a high byte as its Windows-1252 character.
TEST_F(TerminalWindowTest, PolledTextGoesInExactlyAtTheCaretAndGarbageIsShown) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->SetTerminalText(QStringLiteral("abcdef\r\nsecond\r\n"));
  QTextCursor caret = form->OutputWindow->textCursor();
  // Position 5 lies between "e" and "f" of the first line, so the received text splits "abcdef".
  caret.setPosition(5);
  form->OutputWindow->setTextCursor(caret);
  // The length is given because the bytes hold a NUL, which would end a C string.
  pty.Write(QByteArray("XY\r\n\x00\x01\x80\xFE\xFF", 9));
  // This only waits until the insertion is under way. The exact text is compared on the next line.
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().size() > 20; }));
  // 0x00 and 0x01 become U+2400 and U+2401. 0x80, 0xFE and 0xFF become €, þ and ÿ. The blank opens
  // the burst, and the rest of the split line, "f", follows the inserted text.
  EXPECT_EQ(form->TerminalText(), QStringLiteral("abcde XY\r\n\u2400\u2401€þÿf\r\nsecond\r\n"));
  // The caret stands after the insert: 5 + 1 blank + "XY" and its line end (3 document characters)
  // + 5 symbols = 14.
  EXPECT_EQ(form->OutputWindow->textCursor().position(), 5 + 1 + 3 + 5);
  // A selection made meanwhile is neither replaced nor moved, and the text goes on where it went.
  caret.setPosition(1);
  caret.setPosition(3, QTextCursor::KeepAnchor);
  form->OutputWindow->setTextCursor(caret);
  // "Z" lands where the last burst ended, after ÿ and before f, with a blank of its own because it
  // is a new burst.
  pty.Write("Z");
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QLatin1Char('Z')); }));
  EXPECT_EQ(form->TerminalText(), QStringLiteral("abcde XY\r\n\u2400\u2401€þÿ Zf\r\nsecond\r\n"));
  EXPECT_EQ(form->OutputWindow->textCursor().selectedText(), QStringLiteral("bc"));
}

// A monitor that never pauses must still show up while it streams, and the pieces shown must join
// up without any blank between them.
TEST_F(TerminalWindowTest, AStreamingMonitorIsShownInPiecesWhileTheWindowStaysResponsive) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->SetTerminalText(QString());
  QByteArray sent;
  QElapsedTimer clock;
  clock.start();
  // Counts the 20 ms steps after which some received text already shows. If every step shows
  // nothing, the window held all the text back until the stream ended.
  int shownWhileStreaming = 0;
  while (clock.elapsed() < 1500) {  // a line every 20 ms: never a pause of 100 ms
    // Each line carries the elapsed milliseconds, so no two lines are alike and any lost or
    // doubled line changes the text.
    const QByteArray line = QByteArray::number(clock.elapsed()) + "\r\n";
    pty.Write(line);
    sent += line;
    QTest::qWait(20);
    if (!form->TerminalText().isEmpty()) ++shownWhileStreaming;
  }
  EXPECT_GT(shownWhileStreaming, 0) << "shown at least every 500 ms while text keeps coming";
  // One blank before the burst, none where the pieces meet.
  const QString expected = QLatin1Char(' ') + QString::fromLatin1(sent);
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().size() >= expected.size(); }));
  EXPECT_EQ(form->TerminalText(), expected);
}

// A lone CR and a lone LF both become a CR LF line end. ESC and DEL get their symbols, and a tab
// stays a tab. Save Terminal then writes each symbol back as its byte.
TEST_F(TerminalWindowTest, LineEndsAndControlBytesAreShownAndSavedAsDocumented) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->SetTerminalText(QString());
  // 37 bytes: "okstatus 019891" 15, CR 1, "okstatus" 8, CR LF 2, "a" 1, four control bytes, tab,
  // "b", LF, "end" 3.
  pty.Write(QByteArray("okstatus 019891\rokstatus\r\na\x00\x01\x1B\x7F\tb\nend", 37));
  const QString shown =
      QStringLiteral(" okstatus 019891\r\nokstatus\r\na\u2400\u2401\u241B\u2421\tb\r\nend");
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText() == shown; }))
      << form->TerminalText().toStdString();
  QTemporaryDir files;
  const QString out = files.filePath(QStringLiteral("log.txt"));
  // The hook stands in for the file dialog and returns the path at once. Button4 is Save Terminal.
  form->chooseSaveFile = [&](const QString&) { return out; };
  QTest::mouseClick(form->Button4, Qt::LeftButton);
  QFile saved(out);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Each symbol is saved as the byte it stands for.
  EXPECT_EQ(saved.readAll(),
            QByteArray(" okstatus 019891\r\nokstatus\r\na\x00\x01\x1B\x7F\tb\r\nend\r\n", 42));
  // Save Terminal asks before it overwrites a file.
  EXPECT_FALSE(form->SaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
}

// Every byte value except CR and LF must survive display and saving unchanged. That includes the
// values a Windows-1252 table leaves without a character.
TEST_F(TerminalWindowTest, SavingGivesBackEveryReceivedByteValue) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->SetTerminalText(QString());
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) {
    // CR and LF are left out because they turn into line ends, so 254 values remain.
    if (b != '\r' && b != '\n') bytes += static_cast<char>(b);
  }
  pty.Write(bytes);
  // Displayed as one character per byte plus the blank: 1 + 254 = 255.
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().size() == 1 + bytes.size(); }));
  QTemporaryDir files;
  const QString out = files.filePath(QStringLiteral("all.txt"));
  form->chooseSaveFile = [&](const QString&) { return out; };
  QTest::mouseClick(form->Button4, Qt::LeftButton);
  QFile saved(out);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The blank the poll puts before a burst, the bytes as they came, the line end of the last line.
  EXPECT_EQ(saved.readAll(), " " + bytes + "\r\n");
}

// Each code point from U+2400 to U+2421, the symbols the terminal uses for control bytes, must be
// in the font the terminal draws them in. Each must also look different from every other one.
TEST_F(TerminalWindowTest, EveryControlByteHasAVisibleSymbolOfItsOwn) {
  QProcess fcList;
  // fc-list with a charset query lists the installed fonts that cover U+2400. The check after it
  // fails when no such font exists, before any glyph is drawn.
  fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":charset=2400")});
  ASSERT_TRUE(fcList.waitForFinished(10000));
  EXPECT_FALSE(fcList.readAllStandardOutput().trimmed().isEmpty())
      << "a font with the control symbols";
  test::PtyPair pty;
  auto form = Open(pty.path());
  // Drawn in the font the terminal gives a received control byte (its format over the window's).
  form->SetTerminalText(QString());
  pty.Write("\x1B");
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QChar(0x241B)); }));
  QTextCursor at(form->OutputWindow->document());
  // Position 2 looks at the format of the character before it, the ESC symbol that came from the
  // pty.
  at.setPosition(2);  // behind the blank and the symbol
  // resolve fills what the character format leaves unset from the widget's font, which gives the
  // font actually used for a received symbol.
  const QFont shown = at.charFormat().font().resolve(form->OutputWindow->font());
  QList<QImage> glyphs;
  for (char16_t symbol = 0x2400; symbol <= 0x2421; ++symbol) {
    EXPECT_TRUE(QFontMetrics(shown).inFont(QChar(symbol)))
        << "U+" << std::hex << static_cast<int>(symbol) << " in " << shown.family().toStdString();
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(shown);
    painter.setPen(Qt::white);
    // Each symbol is drawn white on black, 24 by 24 pixels. An image still all black means nothing
    // was drawn.
    painter.drawText(image.rect(), Qt::AlignCenter, QString(QChar(symbol)));
    painter.end();
    QImage empty(24, 24, QImage::Format_RGB32);
    empty.fill(Qt::black);
    EXPECT_NE(image, empty) << "U+" << std::hex << static_cast<int>(symbol) << " is drawn";
    // Every image is compared with every earlier one. Two equal images would make two control
    // bytes look alike.
    for (const QImage& other : glyphs)
      EXPECT_NE(image, other) << "U+" << std::hex << static_cast<int>(symbol);
    glyphs << image;
  }
}

// Shift+Return puts a soft line break into the document. Only the text after it, "D=4", goes out
// on Enter, and "note" stays in the terminal only.
TEST_F(TerminalWindowTest, ASoftLineBreakEndsTheCommandLine) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->OutputWindow->setFocus();
  form->OutputWindow->moveCursor(QTextCursor::End);
  QTest::keyClicks(form->OutputWindow, QStringLiteral("note"));
  QTest::keyClick(form->OutputWindow, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(form->OutputWindow, QStringLiteral("D=4"));
  QTest::keyClick(form->OutputWindow, Qt::Key_Return);
  EXPECT_EQ(pty.ReadAll(), QByteArray("D=4\r\n"));
  // TerminalText shows the soft break as a CR LF line end, like any other.
  EXPECT_TRUE(form->TerminalText().endsWith(QStringLiteral("note\r\nD=4\r\n")));
}

// A line longer than kDisplayPieceChars is shown split over several paragraphs, while
// TerminalText, saving and sending treat it as one line. This holds for streamed bursts, for text
// inserted into a piece, for typed line breaks and for loaded files.
TEST_F(TerminalWindowTest, LongLinesAreShownInBoundedParagraphsAndKeptWhole) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  // The longest paragraph in the document. length() counts the block's closing separator, so 1 is
  // taken off.
  auto longestParagraph = [&] {
    int longest = 0;
    for (QTextBlock b = form->OutputWindow->document()->firstBlock(); b.isValid(); b = b.next()) {
      longest = std::max(longest, b.length() - 1);
    }
    return longest;
  };
  QByteArray line;
  // "0,1,2,…" up to at least 5000 characters. Its numbers never repeat, so a piece can be found in
  // the text by its content.
  for (int i = 0; line.size() < 5000; ++i) line += QByteArray::number(i) + ',';
  // Streamed in bursts, inserted in the middle of a line, loaded from a file: never a paragraph
  // longer than its bound, and the text is the line as it came.
  form->SetTerminalText(QStringLiteral("head\r\n"));
  form->CaretToEnd();
  for (int i = 0; i < 4; ++i) {
    pty.Write(line);
    // Shown before the next one goes out: each goes in as a burst of its own, however late this
    // process gets the processor.
    ASSERT_TRUE(WaitFor(
        [&] { return form->TerminalText().size() == 6 + (i + 1) * (line.size() + 1); }, 10000));
  }
  const QString streamed = QString::fromLatin1(" " + line);
  // All four bursts follow each other on one logical line, each opening with its blank. No line
  // end is added between them.
  EXPECT_TRUE(form->TerminalText() ==
              QStringLiteral("head\r\n") + streamed + streamed + streamed + streamed);
  EXPECT_LE(longestParagraph(), kDisplayPieceChars);

  QTextCursor middle = form->OutputWindow->textCursor();
  // Block 3 is a piece of the streamed line, and 7 characters in is a point inside that piece.
  middle.setPosition(form->OutputWindow->document()->findBlockByNumber(3).position() + 7);
  form->OutputWindow->setTextCursor(middle);
  const QString before = form->TerminalText();
  // The same point in TerminalText, found through the piece's text, which is unique because the
  // numbers never repeat.
  const qsizetype at =
      before.indexOf(form->OutputWindow->document()->findBlockByNumber(3).text()) + 7;
  pty.Write(line);
  ASSERT_TRUE(
      WaitFor([&] { return form->TerminalText().size() == before.size() + line.size() + 1; }));
  EXPECT_TRUE(form->TerminalText() == QString(before).insert(at, streamed));
  // Inserting into a piece may leave that paragraph longer than one piece, so the bound checked
  // here is two pieces.
  EXPECT_LE(longestParagraph(), 2 * kDisplayPieceChars);

  // A line break typed into a piece of a long line breaks the line there, nowhere else.
  {
    const QString text = form->TerminalText();
    QTextCursor c = form->OutputWindow->textCursor();
    // Block 5 is again a piece of the long line. Return three characters into it must insert
    // exactly one CR LF at that point of the logical line.
    const QTextBlock piece = form->OutputWindow->document()->findBlockByNumber(5);
    c.setPosition(piece.position() + 3);
    form->OutputWindow->setTextCursor(c);
    const qsizetype pos = text.indexOf(piece.text()) + 3;
    QTest::keyClick(form->OutputWindow, Qt::Key_Return);
    EXPECT_TRUE(form->TerminalText() == QString(text).insert(pos, QStringLiteral("\r\n")));
    QTest::keyClick(form->OutputWindow, Qt::Key_Backspace);
    // Backspace removes the break again, and the two halves join back into the same text as
    // before.
    EXPECT_TRUE(form->TerminalText() == text);
  }

  QTemporaryDir files;
  const QString in = files.filePath(QStringLiteral("one-line.txt"));
  QFile f(in);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Twenty copies with no line end at all make one line of over 100000 characters.
  f.write(line.repeated(20));
  f.close();
  form->chooseOpenFile = [&](const QString&) { return in; };
  // Button3 is Load Terminal. The loaded text shows as it is, with no blank before it, because no
  // burst came in.
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  EXPECT_TRUE(form->TerminalText() == QString::fromLatin1(line.repeated(20)));
  EXPECT_LE(longestParagraph(), kDisplayPieceChars);
  EXPECT_TRUE(form->OutputWindow->textCursor().atEnd())
      << "Load Terminal puts the caret at the end";

  // Enter takes the whole line, not a piece of it.
  pty.ReadAll(10);
  // "?" ends the long loaded line. Enter takes the whole logical line, 20 × line + 1 bytes, and
  // refuses it as too long instead of sending the last piece.
  QTest::keyClicks(form->OutputWindow, QStringLiteral("?"));
  QTest::keyClick(form->OutputWindow, Qt::Key_Return);
  ASSERT_TRUE(
      WaitFor([&] { return form->TerminalText().contains(QStringLiteral("ist zu lang")); }));
  EXPECT_TRUE(form->TerminalText().contains(QStringLiteral("(%1 Bytes").arg(20 * line.size() + 1)));
  EXPECT_EQ(pty.ReadAll(), QByteArray());
}

// With a limit of N lines, the terminal keeps the newest N − 1 lines under one notice line. New
// text pushes out the oldest line, and the notice is never doubled.
TEST_F(TerminalWindowTest, TheOldestLinesGoBeyondTheScrollbackLimitAndOneLineSaysSo) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->SetTerminalText(QString());
  auto lines = [](int from, int count) {
    QString text;
    for (int i = from; i < from + count; ++i) text += QStringLiteral("L%1\r\n").arg(i);
    return text;
  };
  // N − 1 lines fit exactly, so no notice yet.
  form->AppendTerminal(lines(0, kScrollbackLines - 1));
  EXPECT_EQ(form->TerminalText(), lines(0, kScrollbackLines - 1));
  form->AppendTerminal(lines(kScrollbackLines - 1, 50));
  EXPECT_EQ(form->TerminalText(),
            ScrollbackLine() + QStringLiteral("\r\n") + lines(50, kScrollbackLines - 1));
  pty.Write("more\r\n");
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().endsWith(QStringLiteral("more\r\n")); }));
  EXPECT_EQ(form->TerminalText(), ScrollbackLine() + QStringLiteral("\r\n") +
                                      lines(51, kScrollbackLines - 2) +
                                      QStringLiteral(" more\r\n"));
  // So does a loaded file longer than the limit.
  form->SetTerminalText(lines(0, kScrollbackLines + 10));
  EXPECT_EQ(form->TerminalText(),
            ScrollbackLine() + QStringLiteral("\r\n") + lines(11, kScrollbackLines - 1));
}

// The unlock word shows the picture control and frames PaintBox1. It goes out to the monitor only
// in the form with "?", which holds a command character.
TEST_F(TerminalWindowTest, UnlockWordRevealsThePictureControl) {
  for (const QString& line : {QStringLiteral("Lpfwod"), QStringLiteral("Lpfwod?")}) {
    test::PtyPair pty;
    auto form = Open(pty.path());
    EXPECT_FALSE(form->Image1->isVisible());
    TypeLine(*form, line);
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_TRUE(form->PaintBox1->framed);
    // The plain word sends nothing at all.
    EXPECT_EQ(pty.ReadAll(),
              line.contains(QLatin1Char('?')) ? QByteArray("Lpfwod?\r\n") : QByteArray());
  }
}

// The picture control's dialog opens in the firmware file's folder at first, then in the folder of
// the bitmap chosen last.
TEST_F(TerminalWindowTest, PictureControlSaysWhatItDoesAndItsDialogOpensWhereTheLastBitmapWas) {
  QTemporaryDir firmware;
  QTemporaryDir pictures;
  const QString hex = firmware.filePath(QStringLiteral("fw.hex"));
  // The port is one that cannot open, and the firmware file is only a path that is never created.
  // Its folder exists.
  StoreSettings(
      {{SettingPath(kComNo), QStringLiteral("/nonexistent/port")}, {SettingPath(kFwFile), hex}});
  auto form = WindowFixture::Open();
  EXPECT_EQ(form->Image1->toolTip(), QStringLiteral("Bitmap wählen und umwandeln"));

  const QString bitmap = pictures.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(QImage(4, 2, QImage::Format_RGB32).save(bitmap, "BMP"));
  QStringList openedIn;
  // The hook records the folder the dialog was set to at the moment it is asked.
  form->chooseOpenFile = [&](const QString&) {
    openedIn << form->OpenDialog1->directory().absolutePath();
    return bitmap;
  };
  form->Image1Click();  // before any bitmap: the firmware file's folder
  form->Image1Click();  // then the folder of the bitmap chosen last
  EXPECT_EQ(openedIn, QStringList({QDir(firmware.path()).absolutePath(),
                                   QDir(pictures.path()).absolutePath()}));
}

// The folder comes from the last bitmap if there is one. Otherwise it comes from the first field
// whose folder exists, skipping empty, blank and missing ones. With none left, the result is
// empty.
TEST(BitmapDialogFolder, LastBitmapThenTheFirstFieldWhoseFolderExists) {
  QTemporaryDir a;
  QTemporaryDir b;
  const QString inA = a.filePath(QStringLiteral("x.bmp"));
  const QString inB = b.filePath(QStringLiteral("y.hex"));
  const QString gone = a.filePath(QStringLiteral("gone/z.hex"));
  const struct {
    QString last;
    QStringList fields;
    QString folder;
  } cases[] = {
      {inA, {inB}, a.path()},
      {QString(), {QString(), gone, inB}, b.path()},
      {QString(), {QStringLiteral("  "), gone}, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields.join(QLatin1Char('|')).toStdString());
    // The expected folder is compared in absolute form, and an empty expectation stays empty.
    EXPECT_EQ(BitmapDialogFolder(c.last, c.fields),
              c.folder.isEmpty() ? QString() : QDir(c.folder).absolutePath());
  }
}

// A command line over the limit is refused whole, with its length named, instead of being cut down
// and sent.
TEST_F(TerminalWindowTest, OverlongTypedLinesAreRefusedNotCut) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  // 260 × "a" + "?" = 261 bytes, against the limit of 249 the refusal names.
  const QString line = QString(260, QLatin1Char('a')) + QLatin1Char('?');
  TypeLine(*form, line);
  // Lets any queued send happen before the pty is read, so the empty read proves that nothing went
  // out.
  QApplication::processEvents();
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  // The typed line stays in the terminal, followed by the refusal.
  EXPECT_TRUE(form->TerminalText().contains(line + QStringLiteral("\r\n")));
  EXPECT_TRUE(
      form->TerminalText().contains(QStringLiteral("ist zu lang (261 Bytes, höchstens 249)")));
}

// Load Terminal followed by Save Terminal must give back the file's bytes unchanged. The file may
// be UTF-8 with a BOM, UTF-16LE with a BOM, or single bytes including 0x81, 0x8D and 0x9D. A save
// that fails leaves the terminal as it was and shows a message box.
TEST_F(TerminalWindowTest, LoadAndSaveKeepTheFileByteForByte) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  QTemporaryDir files;
  const QString text = QStringLiteral("Grüße €\r\nZeile 2 \t!\r\n");
  const QList<QByteArray> contents = {
      QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
      EncodeTerminalFile(TerminalLines(text), TextEncoding::Utf16LeBom),
      QByteArray("Gr\xFC\xDF"
                 "e \x80\r\n\x81\x8D\x9D\r\n"),
  };
  for (const QByteArray& content : contents) {
    const QString in = files.filePath(QStringLiteral("in.txt"));
    // The output has an upper-case extension, and each pass overwrites the file of the pass
    // before.
    const QString out = files.filePath(QStringLiteral("out.TXT"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // Load must offer the upper-case "*.TXT" pattern in its filter.
    form->chooseOpenFile = [&](const QString& filter) {
      EXPECT_TRUE(filter.contains(QStringLiteral("*.TXT")));
      return in;
    };
    form->chooseSaveFile = [&](const QString&) { return out; };
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), content) << content.toHex().toStdString();
  }
  // A file that cannot be written leaves the terminal as it is and says so in a box.
  const QString before = form->TerminalText();
  form->chooseSaveFile = [&](const QString&) {
    // A path below folders that do not exist, so the save cannot open the file.
    return files.filePath(QStringLiteral("no/such/dir/x.txt"));
  };
  QTest::mouseClick(form->Button4, Qt::LeftButton);
  EXPECT_EQ(form->TerminalText(), before);
  EXPECT_NE(form->findChild<QMessageBox*>(), nullptr);
}

// A double click on a send-file slot puts the chosen file in, and an empty choice empties the
// slot. The picture control does nothing while a job runs and works again once it ends.
TEST_F(TerminalWindowTest, SendFileSlotsPickAndThePictureControlWaitsForJobs) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  QTemporaryDir files;
  const QString chosen = files.filePath(QStringLiteral("a.txt"));
  QFile(chosen).open(QIODevice::WriteOnly);
  form->chooseOpenFile = [&](const QString&) { return chosen; };
  QTest::mouseDClick(form->editSendFile[1], Qt::LeftButton);
  EXPECT_EQ(form->editSendFile[1]->text(), chosen);
  form->chooseOpenFile = [&](const QString&) { return QString(); };
  QTest::mouseDClick(form->editSendFile[1], Qt::LeftButton);
  EXPECT_TRUE(form->editSendFile[1]->text().isEmpty());

  std::promise<void> release;
  // The job waits on a shared future so it can block until the test releases it. The shared_future
  // is copied into the job's lambda.
  auto released = release.get_future().share();
  form->Runner().SetJob(JobKind::LegacyDownload, [released](JobContext&) {
    released.wait();
    return JobOutcome(status::kNoSuccessLine);
  });
  // Button1 starts the job set above.
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(form->Runner().IsJobRunning());
  bool asked = false;
  form->chooseOpenFile = [&](const QString&) {
    asked = true;
    return QString();
  };
  // While the job runs, the click must not even ask for a file.
  form->Image1Click();
  EXPECT_FALSE(asked) << "no conversion while a job runs";
  release.set_value();
  // Waits for the job to end before clicking again. Otherwise the second click could still meet a
  // running job.
  ASSERT_TRUE(WaitFor([&] { return !form->Runner().IsJobRunning(); }));
  form->Image1Click();
  EXPECT_TRUE(asked);
}

// The send-file button of slot 0 sends that slot's file to the monitor as a job, then reports the
// bytes read and sent. It also leaves the caret at the end and Timer1 running.
TEST_F(TerminalWindowTest, SendFileButtonSendsTheSlotsFileToTheMonitor) {
  test::EmulatorProcess emulator({QStringLiteral("--files"), QStringLiteral("text")});
  ASSERT_TRUE(emulator.started());
  auto form = Open(emulator.link());
  QTemporaryDir files;
  const QString path = files.filePath(QStringLiteral("three.txt"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Three lines of 5 bytes each: 15 bytes, the count both report lines name.
  f.write("ab1\r\ncd2\r\nef3\r\n");
  f.close();
  form->editSendFile[0]->setText(path);
  QTest::mouseClick(form->sendFileButton[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !form->Runner().IsJobRunning(); }, 8000));
  // Lets the job's last messages reach the terminal before the text is checked.
  QApplication::processEvents();
  EXPECT_TRUE(
      form->TerminalText().startsWith(path + QStringLiteral(" geöffnet\r\n15 Bytes gelesen\r\n")))
      << form->TerminalText().toStdString();
  EXPECT_TRUE(form->TerminalText().endsWith(QStringLiteral("15 Bytes übertragen\r\n")));
  EXPECT_FALSE(form->TerminalText().contains(QStringLiteral("Fehler")));
  EXPECT_EQ(form->ProgressBar1->value(), 100);
  EXPECT_TRUE(form->OutputWindow->textCursor().atEnd());
  EXPECT_TRUE(form->Timer1->isActive());
}

// Each hang-up of the port is reported exactly once, and a command typed while the port is closed
// is refused with a line saying how to reconnect. Reconnecting by Enter in the port field works
// after every unplug.
TEST_F(TerminalWindowTest, EveryUnplugIsSaidOnceAndACommandToAClosedPortIsNotLost) {
  auto pty = std::make_unique<test::PtyPair>();
  auto form = Open(pty->path());
  for (int unplug = 1; unplug <= 2; ++unplug) {
    SCOPED_TRACE(unplug);
    // The path is read before the hang-up because the pty is replaced later in the loop.
    const QString device = pty->path();
    pty->HangUp();
    const QString lost = ConnectionLostLine(device);
    ASSERT_TRUE(WaitFor(
        [&] { return form->TerminalText().count(QStringLiteral("ist unterbrochen")) == unplug; }));
    // A further 300 ms gives the poll time to report the unplug a second time. The count must not
    // grow.
    QTest::qWait(300);
    EXPECT_EQ(form->TerminalText().count(QStringLiteral("ist unterbrochen")), unplug);
    EXPECT_TRUE(form->TerminalText().contains(lost));
    EXPECT_FALSE(form->Port().IsOpen());
    EXPECT_EQ(form->editComNr->toolTip(), device + QStringLiteral(" ist nicht offen"));
    // A typed command says why it was not sent and how to reconnect.
    TypeLine(*form, QStringLiteral("Bright=5"));
    ASSERT_TRUE(WaitFor(
        [&] { return form->TerminalText().contains(QStringLiteral("Befehl nicht gesendet")); }));
    EXPECT_TRUE(form->TerminalText().endsWith(
        QStringLiteral(
            "Bright=5\r\nFehler: Befehl nicht gesendet – %1 ist nicht offen (zum Verbinden im "
            "Feld COM-Nr Enter drücken)\r\n")
            .arg(device)));
    // Reconnect, as the line says: Enter in the port field.
    pty = std::make_unique<test::PtyPair>();
    form->editComNr->setFocus();
    form->editComNr->setText(pty->path());
    QTest::keyClick(form->editComNr, Qt::Key_Return);
    ASSERT_TRUE(WaitPort(*form));
    ASSERT_TRUE(form->Port().IsOpen());
  }
}

// The unplug comes while Send Terminal (Button5) runs. The job reports its timeout, then the lost
// connection is reported once after it, and the reconnect timer starts only after that.
TEST_F(TerminalWindowTest, AnUnplugDuringAJobIsSaidOnceBesideItsReport) {
  auto pty = std::make_unique<test::PtyPair>();
  auto form = Open(pty->path());
  form->SetTerminalText(QStringLiteral("one?\r\n"));
  const QString device = pty->path();
  // The thread reads the 6 bytes of "one?\r\n" the job sends, then hangs up, so the monitor never
  // answers.
  std::thread monitor([&] {
    pty->Read(6);
    pty->HangUp();
  });
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  // WaitIdle returns once the job is over. The thread is joined after that, so the pty is not torn
  // down while it is read.
  ASSERT_TRUE(WaitIdle(*form));
  monitor.join();
  QTest::qWait(300);  // the poll runs again and says nothing more
  EXPECT_EQ(form->TerminalText(), QStringLiteral("one?\r\none? Fehler: Zeitüberschreitung\r\n") +
                                      ConnectionLostLine(device) + QStringLiteral("\r\n"));
  EXPECT_TRUE(form->reconnectTimer->isActive());  // tries the port again, now the job is over
}

// Enter at the end of a received line sends what it holds, with the burst's blank in front. The
// table shows which control symbols turn back into bytes and which lines send nothing.
TEST_F(TerminalWindowTest, EnterSendsControlSymbolsAsTheBytesTheyStandFor) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  struct Case {
    QByteArray line;  // as the monitor sent it
    QByteArray sent;  // what Enter at its end sends
  } cases[] = {
      {QByteArray("\x1B[1mSTATUS OK"), QByteArray()},  // no command character is left
      {QByteArray("STATUS \x03"), QByteArray()},
      {QByteArray("A=1\x00", 4), QByteArray(" A=1\r\n")},  // with the blank before the text
      {QByteArray("B=\x7F\x0E"), QByteArray(" B=\x7F\r\n")},
  };
  for (const Case& c : cases) {
    form->SetTerminalText(QString());
    pty.Write(c.line);
    // The line shows as the blank plus one character per byte.
    ASSERT_TRUE(WaitFor([&] { return form->TerminalText().size() == 1 + c.line.size(); }));
    form->OutputWindow->setFocus();
    form->OutputWindow->moveCursor(QTextCursor::End);
    QTest::keyClick(form->OutputWindow, Qt::Key_Return);
    EXPECT_EQ(pty.ReadAll(), c.sent) << c.line.toStdString();
  }
}

// Monitor bursts that arrive between the keys of a command never get into what Enter sends. Each
// burst goes in before the typed text with a blank of its own, and the command ends up on a line
// of its own.
TEST_F(TerminalWindowTest, ACommandTypedDuringAStreamGoesOutAsTyped) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->SetTerminalText(QString());
  form->OutputWindow->setFocus();
  form->OutputWindow->moveCursor(QTextCursor::End);
  // The monitor talks between the keys: a partial line, its end, the next partial line.
  const QByteArray pieces[] = {"L00000863:xxxx", "yyyy\r\nL00000864:", "zz"};
  const QString command = QStringLiteral("STRM00=1");
  int shown = 0;
  for (int i = 0; i < command.size(); ++i) {
    QTest::keyClicks(form->OutputWindow, command.mid(i, 1));
    // i = 1, 4 and 7 send the three pieces after the 2nd, 5th and 8th key of "STRM00=1", waiting
    // each time until the piece shows.
    if (i % 3 == 1 && shown < 3) {
      pty.Write(pieces[shown]);
      const QString tail = QString::fromLatin1(pieces[shown]).right(2);
      ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(tail); }));
      ++shown;
    }
  }
  QTest::keyClick(form->OutputWindow, Qt::Key_Return);
  EXPECT_EQ(pty.ReadAll(), QByteArray("STRM00=1\r\n"));
  // The first piece's line is completed by the second piece after a blank, and the third piece
  // starts a new line. The command follows on its own line.
  EXPECT_EQ(form->TerminalText(),
            QStringLiteral(" L00000863:xxxx yyyy\r\nL00000864: zz\r\nSTRM00=1\r\n"));
}

// Whatever arrived or was shown before Enter, only the command typed or pasted goes out. A
// received command line with nothing typed goes out whole, blank included.
TEST_F(TerminalWindowTest, WhatComesBeforeEnterDecidesNothingOfWhatGoesOut) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  // Steps: "m:" the monitor sends (and the test waits until it shows), "t:" keys typed, "p:" a
  // paste, "l:" a message of the tool; Enter at the end.
  const struct {
    const char* name;
    QStringList steps;
    QByteArray sent;
  } cases[] = {
      {"nothing", {"t:A=1"}, "A=1\r\n"},
      {"an unfinished monitor line", {"m:Temp: 45", "t:A=1"}, "A=1\r\n"},
      {"the rest of the line", {"m:Temp: 4", "t:A=", "m:5\r\n", "t:1"}, "A=1\r\n"},
      {"the rest and a new unfinished line",
       {"m:Temp: 4", "t:A", "m:5\r\nVolt: 1", "t:=1"},
       "A=1\r\n"},
      {"a message of the tool",
       {"t:HELL", "l:8379 Bytes übertragen", "t:IGKEIT=7"},
       "HELLIGKEIT=7\r\n"},
      {"a paste while the monitor talks", {"m:Temp: 45", "p:B=2", "m:\r\nVolt: 1"}, "B=2\r\n"},
      {"a received command line, nothing typed", {"m:Bright=5"}, " Bright=5\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty terminal with the caret at the end.
    form->SetTerminalText(QString());
    form->OutputWindow->setFocus();
    form->CaretToEnd();
    QString shown;
    for (const QString& step : c.steps) {
      const QString what = step.mid(2);
      if (step.startsWith(QStringLiteral("m:"))) {
        pty.Write(what.toLatin1());
        // Waits for the last two characters of what the monitor sent, leaving out trailing line
        // ends, which show in another form.
        const QString tail = what.trimmed().right(2);
        ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(tail); }));
      } else if (step.startsWith(QStringLiteral("t:"))) {
        QTest::keyClicks(form->OutputWindow, what);
      } else if (step.startsWith(QStringLiteral("p:"))) {
        // The paste goes through the clipboard and Ctrl+V, as a user's would.
        QApplication::clipboard()->setText(what);
        QTest::keyClick(form->OutputWindow, Qt::Key_V, Qt::ControlModifier);
      } else {
        // A message from the tool itself lands between the typed halves "HELL" and "IGKEIT=7". The
        // whole command still goes out as one.
        form->AddTerminalLine(what);
      }
    }
    QTest::keyClick(form->OutputWindow, Qt::Key_Return);
    EXPECT_EQ(pty.ReadAll(), c.sent) << form->TerminalText().toStdString();
  }
  // The message stands on a line of its own in front of the command, which stays whole.
  EXPECT_TRUE(form->TerminalText().contains(QStringLiteral(" Bright=5")));
}

// A command with a character that Windows-1252 lacks is not sent at all, and the refusal names
// that character. A line without a command character sends nothing and says nothing, even with
// such a character in it.
TEST_F(TerminalWindowTest, ACommandWithACharacterWindows1252LacksIsNotSent) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  const struct {
    QString line;
    QString character;  // named in the refusal; empty: no command, nothing said
    QByteArray sent;
  } cases[] = {
      {QStringLiteral("Helligkeit \u2192 hoch"), QString(), QByteArray()},
      {QStringLiteral("\u2192 weiter mit Schritt 2"), QString(), QByteArray()},
      {QStringLiteral("Helligkeit=\u2192"), QStringLiteral("\u2192"), QByteArray()},
      {QStringLiteral("ok=\u2713"), QStringLiteral("\u2713"), QByteArray()},
      {QStringLiteral("R=1\u03A9"), QStringLiteral("\u03A9"), QByteArray()},
      {QStringLiteral("E=\U0001F600!"), QStringLiteral("\U0001F600"), QByteArray()},
      {QStringLiteral("Grüße=€"), QString(),
       QByteArray("Gr\xFC\xDF"
                  "e=\x80\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    form->SetTerminalText(QString());
    TypeLine(*form, c.line);
    QApplication::processEvents();
    EXPECT_EQ(pty.ReadAll(), c.sent);
    const QString refusal =
        QStringLiteral("Zeichen „%1“ gibt es in Windows-1252 nicht – nichts gesendet")
            .arg(c.character);
    // The terminal holds the typed line and, only when a character is named, the refusal after it.
    EXPECT_EQ(form->TerminalText(),
              c.line + QStringLiteral("\r\n") +
                  (c.character.isEmpty() ? QString() : refusal + QStringLiteral("\r\n")));
  }
  // Send Terminal likewise: nothing of the terminal goes out.
  form->SetTerminalText(QStringLiteral("A=1\r\nHelligkeit=\u2192\r\n"));
  QTest::mouseClick(form->Button5, Qt::LeftButton);
  ASSERT_TRUE(WaitIdle(*form));
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  EXPECT_TRUE(form->TerminalText().contains(
      QStringLiteral("Zeile 2: Zeichen „\u2192“ gibt es in Windows-1252 nicht – nichts gesendet")));
}

// Up and Down walk through the commands sent, stopping at the oldest and at the newest. The text
// typed before the first Up comes back after the newest, and lines without a command are not kept.
TEST_F(TerminalWindowTest, UpAndDownBringBackTheCommandsSent) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  TerminalView* view = form->OutputWindow;
  TypeLine(*form, QStringLiteral("A=1"));
  TypeLine(*form, QStringLiteral("just a note"));  // no command: not kept
  TypeLine(*form, QStringLiteral("B=2"));
  EXPECT_EQ(pty.ReadAll(), QByteArray("A=1\r\nB=2\r\n"));
  const struct {
    Qt::Key key;
    QString line;  // the typing line afterwards
  } steps[] = {
      {Qt::Key_Up, QStringLiteral("B=2")}, {Qt::Key_Up, QStringLiteral("A=1")},
      {Qt::Key_Up, QStringLiteral("A=1")}, {Qt::Key_Down, QStringLiteral("B=2")},
      {Qt::Key_Down, QStringLiteral("C")},  // what was typed before Up
      {Qt::Key_Down, QStringLiteral("C")}, {Qt::Key_Up, QStringLiteral("B=2")},
      {Qt::Key_Up, QStringLiteral("A=1")},
  };
  // "C" is the draft that Down returns to after the newest command.
  QTest::keyClicks(view, QStringLiteral("C"));
  for (const auto& step : steps) {
    QTest::keyClick(view, step.key);
    EXPECT_EQ(view->textCursor().block().text(), step.line);
  }
  QTest::keyClick(view, Qt::Key_Return);  // the recalled command goes out
  EXPECT_EQ(pty.ReadAll(), QByteArray("A=1\r\n"));

  // Behind an unfinished line of the monitor the recalled command is typed, and goes out alone.
  pty.Write("Temp: 45");
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().endsWith(QStringLiteral("45")); }));
  QTest::keyClick(view, Qt::Key_Up);
  // The recalled command is typed after the monitor's unfinished line in the same paragraph, but
  // only "A=1" goes out.
  EXPECT_EQ(view->textCursor().block().text(), QStringLiteral(" Temp: 45A=1"));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(pty.ReadAll(), QByteArray("A=1\r\n"));

  // At least a hundred are kept.
  for (int i = 0; i < 120; ++i) view->RememberCommand(QStringLiteral("X%1=1").arg(i));
  for (int i = 0; i < 100; ++i) QTest::keyClick(view, Qt::Key_Up);
  EXPECT_EQ(view->textCursor().block().text(), QStringLiteral("X20=1"));
}

// Ctrl+Shift+B opens a field whose hex pairs go out as exactly those bytes. Invalid input, or
// input sent while a job holds the port, sends nothing and gets an error line. Escape hides the
// field.
TEST_F(TerminalWindowTest, BytesSendenSendsExactlyTheHexPairsTyped) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  TerminalView* view = form->OutputWindow;
  view->setFocus();
  QTest::keyClick(view, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
  QLineEdit* field = view->SendBytesField();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isVisible());
  // Six pairs with blanks between them, lower-case "0d" included, become the 6 bytes checked
  // below. The length is given because of the NUL.
  QTest::keyClicks(field, QStringLiteral("1B 5B 31 6D 00 0d"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(pty.ReadAll(), QByteArray("\x1B[1m\x00\r", 6));
  // After a send the field is emptied, ready for the next bytes.
  EXPECT_TRUE(field->text().isEmpty());
  // Anything else is refused with a line, and nothing goes out.
  QTest::keyClicks(field, QStringLiteral("1B 5G"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  EXPECT_TRUE(form->TerminalText().contains(
      QStringLiteral("Fehler: „1B 5G“ sind keine Hex-Bytes (so: 1B 5B 31 6D, höchstens 256) – "
                     "nichts gesendet\r\n")));
  // What was typed is shown as it was, placeholders too.
  field->setText(QStringLiteral("%1 %2"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_TRUE(form->TerminalText().endsWith(
      QStringLiteral("Fehler: „%1 %2“ sind keine Hex-Bytes (so: 1B 5B 31 6D, höchstens 256) – "
                     "nichts gesendet\r\n")));
  // Not while a job holds the port.
  std::promise<void> release;
  auto released = release.get_future().share();
  form->Runner().SetJob(JobKind::LegacyDownload, [released](JobContext&) {
    released.wait();
    return JobOutcome(status::kNoSuccessLine);
  });
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(form->Runner().IsJobRunning());
  // Sent while the job still holds the port. The pty is read only after the job ends, so a send
  // that came later would also be seen.
  field->setText(QStringLiteral("41"));
  QTest::keyClick(field, Qt::Key_Return);
  release.set_value();
  ASSERT_TRUE(WaitIdle(*form));
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  EXPECT_TRUE(form->TerminalText().contains(
      QStringLiteral("Fehler: Bytes nicht gesendet – ein Auftrag läuft\r\n")));
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(field->isVisible());
}

// Ctrl+Shift+H shows the received bytes as hex lines of 16 bytes each. Bytes arriving meanwhile
// are added and complete the short last line, and the same keys bring back the text.
TEST_F(TerminalWindowTest, TheHexViewShowsTheReceivedBytes) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  TerminalView* view = form->OutputWindow;
  form->SetTerminalText(QString());
  QByteArray stream;
  // b × 13 for b = 0 to 19 gives values up to 247. b = 1 gives 13, a lone CR.
  for (int b = 0; b < 20; ++b) stream += static_cast<char>(b * 13);
  pty.Write(stream);
  // 22 = the blank + 19 characters + the lone CR shown as a two-character line end.
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().size() >= 22; }));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(view->IsHexView());
  EXPECT_EQ(view->HexView()->toPlainText(), HexDumpLine(0, QByteArrayView(stream).first(16)) +
                                                QLatin1Char('\n') +
                                                HexDumpLine(16, QByteArrayView(stream).sliced(16)));
  // What comes meanwhile is added, the short last line completed.
  pty.Write("ABCDEFGHIJKLMN");
  stream += "ABCDEFGHIJKLMN";
  // 20 + 14 = 34 bytes make three lines: 16, 16 and 2 bytes.
  ASSERT_TRUE(WaitFor([&] { return view->HexView()->document()->blockCount() == 3; }))
      << view->HexView()->toPlainText().toStdString();
  EXPECT_EQ(view->HexView()->toPlainText(),
            HexDumpLine(0, QByteArrayView(stream).first(16)) + QLatin1Char('\n') +
                HexDumpLine(16, QByteArrayView(stream).sliced(16, 16)) + QLatin1Char('\n') +
                HexDumpLine(32, QByteArrayView(stream).sliced(32)));
  // Two bars on each of the three lines.
  EXPECT_EQ(view->HexView()->toPlainText().count(QLatin1Char('|')), 6);
  // The text is as it was; Ctrl+Shift+H again shows it.
  QTest::keyClick(view->HexView(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(view->IsHexView());
  // The bytes received while the hex view was up show in the text as a burst of their own, with
  // its blank.
  EXPECT_TRUE(
      WaitFor([&] { return form->TerminalText().endsWith(QStringLiteral(" ABCDEFGHIJKLMN")); }));
}

// Settings typed into the combo box that match no entry are reported once, even though Return and
// leaving the field each finish the edit. The index then stays -1, and an entry typed later adds
// no line.
TEST_F(TerminalWindowTest, ASettingsTextThatIsNoEntryIsSaidOnce) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  QLineEdit* settings = form->editCOMSettings->lineEdit();
  settings->setFocus();
  settings->selectAll();
  // This text matches no entry. The report names the setting that is used instead.
  QTest::keyClicks(settings, QStringLiteral("460800,8,N,1"));
  QTest::keyClick(settings, Qt::Key_Return);
  form->OutputWindow->setFocus();  // leaving the field finishes the edit once more
  QApplication::processEvents();
  const QString said = QStringLiteral("„460800,8,N,1“ ist kein Eintrag – es gilt 115200,8,E,1");
  EXPECT_EQ(form->TerminalText().count(said), 1) << form->TerminalText().toStdString();
  EXPECT_EQ(form->SettingsIndex(), -1);
  // An entry is no news.
  settings->setFocus();
  settings->selectAll();
  QTest::keyClicks(settings, QStringLiteral("460800,8,E,1"));
  QTest::keyClick(settings, Qt::Key_Return);
  EXPECT_EQ(form->TerminalText().count(QStringLiteral("ist kein Eintrag")), 1);
}

// A capture file must hold every received byte in order, a megabyte of them here. Ending the
// capture reports the byte count.
TEST_F(TerminalWindowTest, ACaptureHoldsEveryByteTheMonitorSent) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  QTemporaryDir files;
  const QString path = files.filePath(QStringLiteral("capture.log"));
  ASSERT_TRUE(form->OutputWindow->StartCapture(path));
  EXPECT_TRUE(
      form->TerminalText().contains(QStringLiteral("Mitschnitt nach %1 gestartet").arg(path)));
  QByteArray stream;
  for (int i = 0; stream.size() < 1'000'000; ++i) {
    // Each record is "L" and an 8-digit number, then 40 bytes from (i × 7 + b × 13) & 0xFF, so any
    // byte may appear and no record repeats. The stream is then cut to exactly 1000000 bytes.
    stream += QStringLiteral("L%1:").arg(i, 8, 10, QLatin1Char('0')).toLatin1();
    for (int b = 0; b < 40; ++b) stream += static_cast<char>((i * 7 + b * 13) & 0xFF);
  }
  stream.truncate(1'000'000);
  // The write runs on its own thread because a megabyte can fill the pty and block the writer. The
  // window has to keep polling on this thread meanwhile.
  std::thread monitor([&] { pty.Write(stream); });
  QFile file(path);
  // The file is compared only once it has reached the full size, with up to 30 seconds allowed.
  ASSERT_TRUE(WaitFor([&] { return file.size() >= stream.size(); }, 30000)) << file.size();
  monitor.join();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), stream);
  // The context menu offers to end it, and it says so with the file's path.
  EXPECT_TRUE(form->OutputWindow->IsCapturing());
  form->OutputWindow->StopCapture();
  EXPECT_FALSE(form->OutputWindow->IsCapturing());
  EXPECT_TRUE(form->TerminalText().contains(
      QStringLiteral("Mitschnitt nach %1 beendet (1000000 Bytes)").arg(path)));
}

// With timestamps, each line of the capture starts with the time, even a line that arrived in two
// bursts. The capture keeps the bytes as received, a bare LF too, while the terminal shows neither
// times nor bare LFs.
TEST_F(TerminalWindowTest, ACaptureWithTimestampsHasEachLinesTimeInFront) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  QTemporaryDir files;
  const QString path = files.filePath(QStringLiteral("stamped.log"));
  ASSERT_TRUE(form->OutputWindow->StartCapture(path, true));
  EXPECT_TRUE(form->TerminalText().contains(
      QStringLiteral("Mitschnitt nach %1 gestartet (mit Zeitstempeln)\r\n").arg(path)));
  // "Volt" is left unfinished so the next write completes the line. That line must get one
  // timestamp only.
  pty.Write("Temp: 45\r\nVolt");
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QStringLiteral("Volt")); }));
  pty.Write(": 12\n");
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QStringLiteral(": 12")); }));
  form->OutputWindow->StopCapture();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString stamp = QStringLiteral("\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ");
  // Two lines, each with one stamp of the form hh:mm:ss.mmm and a blank. The second line keeps its
  // bare LF.
  const QRegularExpression expected(QStringLiteral("^%1Temp: 45\\r\\n%1Volt: 12\\n$").arg(stamp));
  const QString captured = QString::fromLatin1(file.readAll());
  EXPECT_TRUE(expected.match(captured).hasMatch()) << captured.toStdString();
  // The terminal's text has no times in it.
  EXPECT_TRUE(form->TerminalText().contains(QStringLiteral(" Temp: 45\r\nVolt : 12\r\n")))
      << form->TerminalText().toStdString();
}

// A capture whose file fails on write stops itself, says how many bytes got in and why, and the
// terminal still shows the text. A file that cannot be opened is refused at once with its cause.
// An existing file is appended to, and the start line names its size.
TEST_F(TerminalWindowTest, ACaptureStopsWithALineWhenTheFileTakesNoMore) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  // Every write to /dev/full fails for lack of space, so the capture stops at 0 bytes.
  ASSERT_TRUE(form->OutputWindow->StartCapture(QStringLiteral("/dev/full")));
  pty.Write("abc");
  ASSERT_TRUE(WaitFor([&] { return !form->OutputWindow->IsCapturing(); }));
  EXPECT_TRUE(form->TerminalText().contains(QStringLiteral(
      "Fehler: Mitschnitt nach /dev/full abgebrochen nach 0 Bytes: Datenträger voll\r\n")));
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QStringLiteral(" abc")); }));
  // A file that cannot be made is said at once, with its cause.
  QTemporaryDir files;
  const struct {
    QString path;
    QString cause;
  } cases[] = {
      {QStringLiteral("/nonexistent/dir/c.log"),
       QStringLiteral("Ordner /nonexistent/dir gibt es nicht")},
      {files.path(), QStringLiteral("%1 ist ein Ordner").arg(files.path())},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(form->OutputWindow->StartCapture(c.path));
    EXPECT_TRUE(form->TerminalText().contains(
        QStringLiteral("Fehler: Mitschnitt nach %1 nicht möglich: %2\r\n").arg(c.path, c.cause)))
        << form->TerminalText().toStdString();
  }
  // A file that is there is appended to, without a question, and the start line says so.
  const QString old = files.filePath(QStringLiteral("old.log"));
  QFile f(old);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 5 bytes already in the file, the count the start line names.
  f.write("12345");
  f.close();
  ASSERT_TRUE(form->OutputWindow->StartCapture(old));
  EXPECT_TRUE(form->TerminalText().contains(
      QStringLiteral("Mitschnitt nach %1 gestartet – wird angehängt (5 Bytes schon darin)\r\n")
          .arg(old)));
  form->OutputWindow->StopCapture();
  QFileDialog* dialog = form->OutputWindow->CaptureDialog();
  // The capture's file dialog asks nothing before it picks an existing file, and its title says
  // that file is appended to.
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_TRUE(dialog->windowTitle().contains(QStringLiteral("wird angehängt")));
}

// An adapter absent at start is tried again until its device appears. Then one connected line is
// the only line, and the attempts stop. Typing in the port field also stops them.
TEST_F(TerminalWindowTest, AnAdapterMissingAtTheStartIsTriedAgainUntilItComes) {
  QTemporaryDir links;
  // The link does not exist yet, so the port cannot open at start.
  const QString link = links.filePath(QStringLiteral("ttyUSB0"));
  auto form = Open(link);
  ASSERT_FALSE(form->Port().IsOpen());
  EXPECT_TRUE(form->reconnectTimer->isActive());
  form->SetTerminalText(QString());
  test::EmulatorProcess emulator;  // plugged in
  ASSERT_TRUE(emulator.started());
  // The new link points at the pty the emulator's link leads to, so the form sees a device appear
  // under its own path.
  ASSERT_TRUE(QFile::link(QFile::symLinkTarget(emulator.link()), link));
  const QString back = QStringLiteral("Verbunden mit %1 (115200,8,E,1)").arg(link);
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(back); }, 10000))
      << form->TerminalText().toStdString();
  // The failed attempts before it add no lines.
  EXPECT_EQ(form->TerminalText(), back + QStringLiteral("\r\n"));
  EXPECT_FALSE(form->reconnectTimer->isActive());
  // Removing the link leaves the form's port open. Only the link path is gone.
  QFile::remove(link);

  // Typing in the port field ends the attempts.
  auto other = Open(links.filePath(QStringLiteral("ttyUSB1")));
  EXPECT_TRUE(other->reconnectTimer->isActive());
  other->editComNr->setFocus();
  QTest::keyClicks(other->editComNr, QStringLiteral("x"));
  EXPECT_FALSE(other->reconnectTimer->isActive());
}

// After the monitor goes away, the same port is tried until it comes back. The terminal then holds
// exactly one lost line and one connected line, and commands work again.
TEST_F(TerminalWindowTest, TheSamePortIsReconnectedWhenTheMonitorComesBack) {
  QTemporaryDir links;
  const QString link = links.filePath(QStringLiteral("ttyUSB0"));
  auto first = std::make_unique<test::EmulatorProcess>();
  ASSERT_TRUE(first->started());
  ASSERT_TRUE(QFile::link(QFile::symLinkTarget(first->link()), link));
  auto form = Open(link);
  ASSERT_TRUE(form->Port().IsOpen());
  form->SetTerminalText(QString());

  // The adapter is pulled: its pty goes away, and with it the device's name (a pty number left
  // behind the link could be taken meanwhile by an emulator of another test running in parallel).
  QFile::remove(link);
  first->Stop();
  ASSERT_TRUE(WaitFor([&] { return !form->Port().IsOpen(); }));
  // Attempts fail for 2.5 seconds, and none of them adds a line.
  QTest::qWait(2500);            // attempts meanwhile say nothing
  test::EmulatorProcess second;  // it comes back, behind the same link
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(QFile::link(QFile::symLinkTarget(second.link()), link));
  const QString back = QStringLiteral("Verbunden mit %1 (115200,8,E,1)").arg(link);
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(back); }, 10000))
      << form->TerminalText().toStdString();
  // Exactly one lost line and one connected line, nothing from the attempts in between.
  EXPECT_EQ(form->TerminalText(),
            ConnectionLostLine(link) + QStringLiteral("\r\n") + back + QStringLiteral("\r\n"));
  TypeLine(*form, QStringLiteral("Bright=5"));
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QStringLiteral(" Bright=5")); }))
      << form->TerminalText().toStdString();

  // Typing in the port field ends the attempts.
  QFile::remove(link);
  second.Stop();
  ASSERT_TRUE(WaitFor([&] { return !form->Port().IsOpen(); }));
  EXPECT_TRUE(form->reconnectTimer->isActive());
  form->editComNr->setFocus();
  // The caret goes to the end first so the "x" changes the text.
  QTest::keyClick(form->editComNr, Qt::Key_End);
  QTest::keyClicks(form->editComNr, QStringLiteral("x"));
  EXPECT_FALSE(form->reconnectTimer->isActive());
}

// The picture's first click after a bitmap name was typed into the file dialog and confirmed with
// Enter opens the dialog again. The events go through the window system's path, as a user's do: the
// press opens the dialog, the release meets the window behind the dialog, and the keys go where the
// keyboard is (the list of completions, once it opens).
TEST_F(TerminalWindowTest, TheClickAfterANameTypedIntoTheFileDialogIsNotLost) {
  QTemporaryDir pictures;
  const QString bitmap = pictures.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(QImage(4, 2, QImage::Format_RGB32).save(bitmap, "BMP"));
  StoreSettings({{SettingPath(kComNo), QStringLiteral("/nonexistent/port")},
                 {SettingPath(kFwFile), bitmap}});  // the dialog opens in the bitmap's folder
  auto form = WindowFixture::Open();
  // The unlock word makes the picture control visible so it can be clicked.
  TypeLine(*form, QStringLiteral("Lpfwod"));
  ASSERT_TRUE(form->Image1->isVisible());
  int dialogs = 0;
  QWindow* window = form->windowHandle();
  // The point 20, 20 inside the picture control, in the form's coordinates. These are the
  // coordinates the events to the form's window use.
  const QPoint at = form->Image1->mapTo(form.get(), QPoint(20, 20));
  // mousePress on the form opens a modal dialog and does not return until the dialog closes. The
  // single-shot therefore runs inside the dialog's event loop: it waits for the dialog, counts it,
  // sends the release to the form's window and then acts in the dialog.
  auto inDialog = [&](const std::function<void(QWindow*)>& act) {
    // act is copied into the timer's lambda because inDialog's parameter is gone when the lambda
    // runs. The other captures live as long as the test.
    QTimer::singleShot(0, form.get(), [&, act] {
      ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
      ++dialogs;
      QTest::mouseRelease(window, Qt::LeftButton, {}, at);
      act(QApplication::activeModalWidget()->windowHandle());
    });
  };
  // Keys go to the completion popup when one is open, otherwise to the dialog.
  auto keyboard = [](QWindow* dialog) {
    QWidget* popup = QApplication::activePopupWidget();
    return popup ? popup->windowHandle() : dialog;
  };

  inDialog([&](QWindow* dialog) {
    // The name is typed key by key, so completions may open while it is typed.
    for (const char c : QByteArray("logo.bmp")) QTest::keyClick(keyboard(dialog), c);
    QTest::keyClick(keyboard(dialog), Qt::Key_Return);
  });
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  EXPECT_EQ(dialogs, 1);
  // Enter chose the bitmap, so its conversion started and the popup is closed.
  EXPECT_TRUE(form->TerminalText().contains(QStringLiteral("Komprimiere logo")));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  // Escape only closes the second dialog. What is checked is that the press opened it at all.
  inDialog([&](QWindow* dialog) { QTest::keyClick(keyboard(dialog), Qt::Key_Escape); });
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  EXPECT_EQ(dialogs, 2) << "the click was lost";
}

}  // namespace
}  // namespace lxa
