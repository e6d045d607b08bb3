// The terminal in the main window: typed command lines, the poll, the unlock word, Load and Save
// Terminal, the picture control's refusal under a job. Offscreen, with QTest events, against the
// emulator and pseudo-terminals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <future>

#include "test_support.h"
#include "window_fixture.h"

namespace lxa {
namespace {

class TerminalWindowTest : public test::WindowFixture {
 protected:
  std::unique_ptr<TForm7> Open(const QString& port) { return OpenOn(port); }

  // Types a line at the end of the terminal and presses Enter.
  static void TypeLine(TForm7& form, const QString& line) {
    form.OutputWindow->setFocus();
    form.OutputWindow->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.OutputWindow, line);
    QTest::keyClick(form.OutputWindow, Qt::Key_Return);
  }
};

TEST_F(TerminalWindowTest, TypedCommandLinesGoOutAndAnswersComeBackAtTheCaret) {
  test::EmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  auto form = Open(emulator.link());
  TypeLine(*form, QStringLiteral("hello world"));  // no command character: nothing goes out
  TypeLine(*form, QStringLiteral("Bright=5"));
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QStringLiteral("Bright=5\r\n Bright=5")); }))
      << form->TerminalText().toStdString();
  TypeLine(*form, QStringLiteral("Con\ttrast?"));
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QStringLiteral(" Contrast=0")); }));
  QFile capture(emulator.capturePath());
  ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
  EXPECT_EQ(capture.readAll(), QByteArray("Bright=5\r\nContrast?\r\n"));
  // The caret stands behind the inserted answer.
  const int caret = form->OutputWindow->textCursor().position();
  EXPECT_TRUE(form->OutputWindow->toPlainText().left(caret).endsWith(QStringLiteral(" Contrast=0\n")));
}

TEST_F(TerminalWindowTest, PolledTextGoesInExactlyAtTheCaretAndGarbageIsShown) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->SetTerminalText(QStringLiteral("abcdef\r\nsecond\r\n"));
  QTextCursor caret = form->OutputWindow->textCursor();
  caret.setPosition(3);
  caret.setPosition(5, QTextCursor::KeepAnchor);  // a selection is not replaced
  form->OutputWindow->setTextCursor(caret);
  pty.Write(QByteArray("XY\r\n\x00\x01\x80\xFE\xFF", 9));
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().size() > 20; }));
  EXPECT_EQ(form->TerminalText(),
            QStringLiteral("abcde XY\r\n\u2400\u2401€þÿf\r\nsecond\r\n"));
  EXPECT_EQ(form->OutputWindow->textCursor().position(), 5 + 1 + 3 + 5);
}

TEST_F(TerminalWindowTest, AStreamingMonitorIsShownInPiecesWhileTheWindowStaysResponsive) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  form->SetTerminalText(QString());
  QByteArray sent;
  QElapsedTimer clock;
  clock.start();
  int shownWhileStreaming = 0;
  while (clock.elapsed() < 1500) {  // a line every 20 ms: never a pause of 100 ms
    const QByteArray line = QByteArray::number(clock.elapsed()) + "\r\n";
    pty.Write(line);
    sent += line;
    QTest::qWait(20);
    if (!form->TerminalText().isEmpty()) ++shownWhileStreaming;
  }
  EXPECT_GT(shownWhileStreaming, 0) << "shown at least every 500 ms while text keeps coming";
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().remove(QLatin1Char(' ')).size() == sent.size(); }));
  EXPECT_EQ(form->TerminalText().remove(QLatin1Char(' ')), QString::fromLatin1(sent));
}

TEST_F(TerminalWindowTest, UnlockWordRevealsThePictureControl) {
  for (const QString& line : {QStringLiteral("Lpfwod"), QStringLiteral("Lpfwod?")}) {
    test::PtyPair pty;
    auto form = Open(pty.path());
    EXPECT_FALSE(form->Image1->isVisible());
    TypeLine(*form, line);
    EXPECT_TRUE(form->Image1->isVisible());
    EXPECT_TRUE(form->PaintBox1->framed);
    EXPECT_EQ(pty.ReadAll(), line.contains(QLatin1Char('?')) ? QByteArray("Lpfwod?\r\n") : QByteArray());
  }
}

TEST_F(TerminalWindowTest, OverlongTypedLinesAreRefusedNotCut) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  const QString line = QString(260, QLatin1Char('a')) + QLatin1Char('?');
  TypeLine(*form, line);
  QApplication::processEvents();
  EXPECT_EQ(pty.ReadAll(), QByteArray());
  EXPECT_TRUE(form->TerminalText().contains(line + QStringLiteral("\r\n")));
  EXPECT_TRUE(form->TerminalText().contains(QStringLiteral("ist zu lang (261 Bytes, höchstens 249)")));
}

TEST_F(TerminalWindowTest, LoadAndSaveKeepTheFileByteForByte) {
  test::PtyPair pty;
  auto form = Open(pty.path());
  QTemporaryDir files;
  const QString text = QStringLiteral("Grüße €\r\nZeile 2 \t!\r\n");
  const QList<QByteArray> contents = {
      QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
      EncodeTerminalFile(TerminalLines(text), TextEncoding::Utf16LeBom),
      QByteArray("Gr\xFC\xDF" "e \x80\r\n\x81\x8D\x9D\r\n"),
  };
  for (const QByteArray& content : contents) {
    const QString in = files.filePath(QStringLiteral("in.txt"));
    const QString out = files.filePath(QStringLiteral("out.TXT"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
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
  form->chooseSaveFile = [&](const QString&) { return files.filePath(QStringLiteral("no/such/dir/x.txt")); };
  QTest::mouseClick(form->Button4, Qt::LeftButton);
  EXPECT_EQ(form->TerminalText(), before);
  EXPECT_NE(form->findChild<QMessageBox*>(), nullptr);
}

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
  auto released = release.get_future().share();
  form->Runner().SetJob(job::kLegacyDownload, [released](JobContext&) { released.wait(); });
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(form->Runner().IsJobRunning());
  bool asked = false;
  form->chooseOpenFile = [&](const QString&) {
    asked = true;
    return QString();
  };
  form->Image1Click();
  EXPECT_FALSE(asked) << "no conversion while a job runs";
  release.set_value();
  ASSERT_TRUE(WaitFor([&] { return !form->Runner().IsJobRunning(); }));
  form->Image1Click();
  EXPECT_TRUE(asked);
}

TEST_F(TerminalWindowTest, SendFileButtonSendsTheSlotsFileToTheMonitor) {
  test::EmulatorProcess emulator({QStringLiteral("--files"), QStringLiteral("text")});
  ASSERT_TRUE(emulator.started());
  auto form = Open(emulator.link());
  QTemporaryDir files;
  const QString path = files.filePath(QStringLiteral("three.txt"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("ab1\r\ncd2\r\nef3\r\n");
  f.close();
  form->editSendFile[0]->setText(path);
  QTest::mouseClick(form->sendFileButton[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return !form->Runner().IsJobRunning(); }, 8000));
  QApplication::processEvents();
  EXPECT_TRUE(form->TerminalText().startsWith(path + QStringLiteral(" geöffnet\r\n15 Bytes gelesen\r\n")))
      << form->TerminalText().toStdString();
  EXPECT_TRUE(form->TerminalText().endsWith(QStringLiteral("15 Bytes übertragen\r\n")));
  EXPECT_FALSE(form->TerminalText().contains(QStringLiteral("Fehler")));
  EXPECT_EQ(form->ProgressBar1->value(), 100);
  EXPECT_TRUE(form->OutputWindow->textCursor().atEnd());
  EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(TerminalWindowTest, AVanishedDeviceIsSaidOnce) {
  auto pty = std::make_unique<test::PtyPair>();
  auto form = Open(pty->path());
  pty->HangUp();
  ASSERT_TRUE(WaitFor([&] { return form->TerminalText().contains(QStringLiteral("ist unterbrochen")); }));
  QTest::qWait(300);
  EXPECT_EQ(form->TerminalText().count(QStringLiteral("unterbrochen")), 1);
  EXPECT_FALSE(form->Port().isOpen);
}

}  // namespace
}  // namespace lxa
