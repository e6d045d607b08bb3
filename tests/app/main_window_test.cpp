// The main window under the offscreen platform, driven with QTest events, with real settings files
// in a temporary folder, real pseudo-terminals and the monitor emulator.
#include <gtest/gtest.h>
#include <termios.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "app/window_fixture.h"
#include "jobs/monitor_protocol.h"
#include "support/network_support.h"
#include "support/test_support.h"

namespace lxa {
namespace {

// Each window's terminal begins with this line; tests that do not care what follows only check
// that the terminal text starts with it.
const QString kInitial = QStringLiteral("Output & Terminal Window\r\n");
// This line and kSettingsNotSet bracket the failure of an open. FirstStartAndAMissingDevice
// expects this line first, then the device line, then the settings line.
const QString kPortNotOpened = QStringLiteral("Fehler: COM Port konnte nicht geöffnet werden\r\n");
const QString kSettingsNotSet =
    QStringLiteral("Fehler: COM-Parameter konnten nicht gesetzt werden\r\n");

using WindowTest = test::WindowFixture;

// A port path that cannot exist lets the window open without a device. Each control is found by
// its object name, and its geometry must match to the pixel.
TEST_F(WindowTest, ControlsStandWhereTheyBelong) {
  StoreSettings({{SettingPath(kComNo), QStringLiteral("/dev/does-not-exist")}});
  auto form = Open();
  EXPECT_EQ(form->objectName(), QStringLiteral("Form7"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("KALVORENTISK - VRN1.2 LXA Service Tool"));
  EXPECT_EQ(form->size(), QSize(736, 730));
  // A null caption skips the caption check. Entries with a caption are cast to QPushButton, so
  // they must name push buttons.
  struct Control {
    const char* name;
    QRect geometry;
    const char* caption;
  } controls[] = {
      {"editComNr", {152, 16, 65, 21}, nullptr},
      {"editCOMSettings", {304, 16, 161, 21}, nullptr},
      {"editFirmwareFile", {152, 43, 313, 21}, nullptr},
      {"editFWfileRealterm", {152, 70, 313, 21}, nullptr},
      {"editFWfileBootLoader", {152, 97, 313, 21}, nullptr},
      {"btnUpdate", {20, 124, 141, 51}, "Update (VRN)"},
      {"Button1", {167, 124, 141, 51}, "Update (Realterm)"},
      {"Button2", {314, 124, 151, 51}, "Update (Bootloader)"},
      {"ProgressBar1", {20, 181, 445, 17}, nullptr},
      {"PaintBox1", {471, 8, 257, 159}, nullptr},
      {"Image1", {480, 16, 241, 141}, nullptr},
      {"Button3", {480, 173, 75, 25}, "Load Terminal"},
      {"Button4", {561, 173, 75, 25}, "Save Terminal"},
      {"Button5", {642, 173, 75, 25}, "Send Terminal"},
      {"OutputWindow", {20, 204, 709, 373}, nullptr},
      {"editSendFile3", {19, 655, 278, 21}, nullptr},
      {"Button8", {305, 655, 75, 21}, "Send File 3"},
      {"editSendFile6", {400, 655, 248, 21}, nullptr},
      {"Button11", {654, 655, 75, 21}, "Send File 6"},
  };
  for (const Control& c : controls) {
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    if (c.caption) {
      EXPECT_EQ(static_cast<QPushButton*>(w)->text(), QString::fromUtf8(c.caption));
    }
  }
  // The picture and the transmit memo exist but stay hidden. Timer1 runs from the start with a 100
  // ms period.
  EXPECT_FALSE(form->Image1->isVisible());
  EXPECT_FALSE(form->txMemo->isVisible());
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_EQ(form->Timer1->interval(), 100);
}

// With no settings file, the defaults are port "1" and the text "115200,8,E,1". No list entry is
// chosen, so SettingsIndex is -1.
TEST_F(WindowTest, FirstStartAndAMissingDevice) {
  auto fresh = Open();  // nothing stored
  EXPECT_EQ(fresh->editComNr->text(), QStringLiteral("1"));
  EXPECT_EQ(fresh->editCOMSettings->currentText(), QStringLiteral("115200,8,E,1"));
  EXPECT_EQ(fresh->SettingsIndex(), -1);
  EXPECT_TRUE(fresh->editFWfileRealterm->text().isEmpty());
  EXPECT_TRUE(fresh->editSendFile[0]->text().isEmpty());
  EXPECT_TRUE(fresh->TerminalText().startsWith(kInitial));
  // Destroying the first window before the settings are stored keeps the second window's start
  // apart from it.
  fresh.reset();

  // The port messages name the device, a COM number as the device it means.
  StoreSettings({{SettingPath(kComNo), QStringLiteral("COM250")}});
  // The expected order is the start line, "could not open", the missing device, then "could not
  // set parameters". COM250 names /dev/ttyS249, which is one less than the COM number. In the same
  // way, "3" opens /dev/ttyS2 in SettingsSurviveARestart.
  auto form = Open();
  EXPECT_EQ(form->TerminalText(),
            kInitial + kPortNotOpened +
                QStringLiteral("Fehler: /dev/ttyS249 (COM250) nicht gefunden\r\n") +
                kSettingsNotSet);
  EXPECT_EQ(form->editComNr->toolTip(), QStringLiteral("/dev/ttyS249 ist nicht offen"));
  // What comes in goes below the first lines.
  EXPECT_TRUE(form->OutputWindow->textCursor().atEnd());
}

// The tip names the open device and the text of the settings entry in use. Entry 1 is 460800,8,E,1
// and entry 2 is 115200,8,N,1.
TEST_F(WindowTest, ThePortFieldsTipTellsTheDeviceAndSettingsOpen) {
  test::PtyPair pty;
  StoreSettings({{SettingPath(kComNo), pty.path()}, {SettingPath(kComSetting), 1}});
  auto form = Open();
  EXPECT_EQ(form->editComNr->toolTip(), pty.path() + QStringLiteral(" offen mit 460800,8,E,1"));
  form->editCOMSettings->setCurrentIndex(2);
  // setCurrentIndex alone does not emit activated, because Qt emits it only for user choices. The
  // signal is raised by hand to take the user's path that reopens the port.
  emit form->editCOMSettings->activated(2);
  ASSERT_TRUE(WaitPort(*form));
  EXPECT_EQ(form->editComNr->toolTip(), pty.path() + QStringLiteral(" offen mit 115200,8,N,1"));
}

// Text typed into the settings box is matched against the entries when the field is left. A match
// selects that entry and its line speed. Text that matches nothing keeps index -1 and the speed of
// the first entry, 115200.
TEST_F(WindowTest, TypedSettingsTextChoosesTheEntryItEquals) {
  test::PtyPair pty;
  struct Case {
    QString typed;
    int index;
    speed_t speed;
  } cases[] = {
      {QStringLiteral("460800,8,E,1"), 1, B460800},
      {QStringLiteral("115200,8,N,1"), 2, B115200},
      {QStringLiteral("460800,8,E,2"), -1, B115200},  // no entry: the settings of the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // Each case starts from entry 1 stored, so a change to 2 or -1 is visible.
    StoreSettings({{SettingPath(kComNo), pty.path()}, {SettingPath(kComSetting), 1}});
    {
      auto form = Open();
      QLineEdit* edit = form->editCOMSettings->lineEdit();
      edit->setFocus();
      edit->selectAll();
      QTest::keyClicks(edit, c.typed);
      // Moving the focus away ends the edit. processEvents delivers the focus change before the
      // reopen is awaited.
      form->editFirmwareFile->setFocus();  // leaving the field
      QApplication::processEvents();
      ASSERT_TRUE(WaitPort(*form));
      EXPECT_EQ(form->SettingsIndex(), c.index);
      EXPECT_EQ(form->editCOMSettings->currentText(), c.typed);
      // The test's own descriptor of the same pseudo-terminal reads back the output speed the tool
      // applied.
      termios t{};
      tcgetattr(pty.slave(), &t);
      EXPECT_EQ(cfgetospeed(&t), c.speed);
      form->close();
    }
    // Closing saves the index in use, and -1 is stored as it is.
    EXPECT_EQ(Stored(kComSetting), QJsonValue(c.index));
  }
}

// Values edited in one window are written on close and are all back in the next window.
TEST_F(WindowTest, SettingsSurviveARestart) {
  test::PtyPair pty;
  {
    auto form = Open();
    form->editComNr->setText(QStringLiteral("3"));
    form->editCOMSettings->setCurrentIndex(1);
    emit form->editCOMSettings->activated(1);
    form->editFWfileBootLoader->setText(QStringLiteral("/tmp/ä b.hex"));
    form->editSendFile[5]->setText(QStringLiteral("/tmp/six.txt"));
    form->close();
  }
  const QJsonObject stored = StoredSettings();
  // The file holds 12 settings. Each top-level key is a path whose value is an object with that
  // same path as its only key.
  EXPECT_EQ(stored.size(), 12);
  for (const QString& path : stored.keys()) {
    EXPECT_EQ(stored.value(path).toObject().keys(), QStringList{path});
  }
  EXPECT_EQ(Stored(kComNo), QJsonValue(QStringLiteral("3")));
  EXPECT_EQ(Stored(kComSetting), QJsonValue(1));
  // kRegistryAccessCheck is written as 1 even though the test never touches it.
  EXPECT_EQ(Stored(kRegistryAccessCheck), QJsonValue(1));
  {
    auto form = Open();
    EXPECT_EQ(form->editComNr->text(), QStringLiteral("3"));
    EXPECT_EQ(form->SettingsIndex(), 1);
    EXPECT_EQ(form->editCOMSettings->currentText(), QStringLiteral("460800,8,E,1"));
    EXPECT_EQ(form->editFWfileBootLoader->text(), QStringLiteral("/tmp/ä b.hex"));
    EXPECT_EQ(form->editSendFile[5]->text(), QStringLiteral("/tmp/six.txt"));
    EXPECT_EQ(form->Port().Device(), QStringLiteral("/dev/ttyS2"));
    // No entry chosen and a typed port text are stored and restored as they are.
    form->editComNr->setText(QStringLiteral("COM x"));
    form->editCOMSettings->lineEdit()->setFocus();
    QTest::keyClicks(form->editCOMSettings->lineEdit(), QStringLiteral("9"));
    EXPECT_EQ(form->SettingsIndex(), -1);
    form->close();
  }
  EXPECT_EQ(Stored(kComSetting), QJsonValue(-1));
  auto form = Open();
  EXPECT_EQ(form->SettingsIndex(), -1);
  EXPECT_EQ(form->editComNr->text(), QStringLiteral("COM x"));
}

// Four broken files are tried: values of the wrong type, an empty inner object, truncated JSON and
// text that is not JSON. Each one is named in the terminal, the fields keep their defaults, and
// closing writes the defaults.
TEST_F(WindowTest, BadSettingsAreReportedAndMendedByTheNextSave) {
  struct Case {
    QByteArray file;
    QString line;
  } cases[] = {
      {"{\"\\\\KALVORENTISK\\\\VRN1.0\\\\COMNO\": {\"\\\\KALVORENTISK\\\\VRN1.0\\\\COMNO\": 7},"
       " \"\\\\KALVORENTISK\\\\VRN1.0\\\\COMSETTING\": "
       "{\"\\\\KALVORENTISK\\\\VRN1.0\\\\COMSETTING\": \"1\"}}",
       QStringLiteral(
           "Fehler: Einstellung \\KALVORENTISK\\VRN1.0\\COMNO hat keinen gültigen Wert – der "
           "Anfangswert bleibt")},
      {"{\"\\\\KALVORENTISK\\\\VRN1.0\\\\COMSETTING\": {}}",
       QStringLiteral(
           "Fehler: Einstellung \\KALVORENTISK\\VRN1.0\\COMSETTING hat keinen gültigen Wert")},
      {"{\"\\\\KALVORENTISK\\\\VRN1.0\\\\COMNO\": {\"\\\\KALVO",
       QStringLiteral("kann nicht gelesen werden")},
      {"not json at all", QStringLiteral("kann nicht gelesen werden")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    WriteSettingsText(c.file);
    {
      auto form = Open();
      EXPECT_TRUE(form->TerminalText().contains(c.line)) << form->TerminalText().toStdString();
      EXPECT_TRUE(form->TerminalText().startsWith(kInitial));
      EXPECT_EQ(form->editComNr->text(), QStringLiteral("1"));
      EXPECT_EQ(form->SettingsIndex(), -1);
      form->close();
    }
    EXPECT_EQ(Stored(kComNo), QJsonValue(QStringLiteral("1")));
    EXPECT_EQ(Stored(kComSetting), QJsonValue(-1));
    // A file that could not be read is kept beside the new one as it was.
    QFile bak(SettingsFile() + QStringLiteral(".bak"));
    // An unreadable file is copied byte for byte to the .bak beside it. The test removes the copy
    // so the next case starts without one.
    if (c.line.contains(QStringLiteral("kann nicht gelesen werden"))) {
      ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
      EXPECT_EQ(bak.readAll(), c.file);
      bak.close();
      bak.remove();
    } else {
      EXPECT_FALSE(bak.exists()) << "a readable file is mended, not kept";
    }
  }
  // A key without its value empties a path field.
  StoreSettings({{SettingPath(kFwFile), QJsonValue()}});
  // The file is rebuilt so the firmware path's outer key holds an empty object, with no inner key
  // and no value.
  QJsonObject root = StoredSettings();
  root.insert(SettingPath(kFwFile), QJsonObject());
  WriteSettingsText(QJsonDocument(root).toJson());
  auto form = Open();
  EXPECT_TRUE(form->editFirmwareFile->text().isEmpty());
}

// Enter in the Realterm field copied the first firmware path into it. Shift+Enter in the
// bootloader field left its own text as it was.
TEST_F(WindowTest, FirmwareFieldsEnterAndDoubleClick) {
  auto form = Open();
  form->editFirmwareFile->setText(QStringLiteral("/fw/app.hex"));
  QTest::keyClick(form->editFWfileRealterm, Qt::Key_Return);
  EXPECT_EQ(form->editFWfileRealterm->text(), QStringLiteral("/fw/app.hex"));
  form->editFWfileBootLoader->setText(QStringLiteral("/fw/boot.hex"));
  QTest::keyClick(form->editFWfileBootLoader, Qt::Key_Enter, Qt::ShiftModifier);
  EXPECT_EQ(form->editFWfileBootLoader->text(), QStringLiteral("/fw/boot.hex"));

  QString filterSeen;
  // chooseOpenFile stands in for the file dialog and receives its filter. An empty result is a
  // cancel, and a cancel empties the field that was double-clicked.
  form->chooseOpenFile = [&](const QString& filter) {
    filterSeen = filter;
    return QString();  // cancelled
  };
  QTest::mouseDClick(form->editFWfileBootLoader, Qt::LeftButton);
  EXPECT_TRUE(form->editFWfileBootLoader->text().isEmpty());
  EXPECT_TRUE(filterSeen.contains(QStringLiteral("*.HEX")));
  QTemporaryDir files;
  const QString chosen = files.filePath(QStringLiteral("x.HEX"));
  // The chosen file is created first, so the path handed back names an existing file.
  QFile(chosen).open(QIODevice::WriteOnly);
  form->chooseOpenFile = [&](const QString&) { return chosen; };
  QTest::mouseDClick(form->editFirmwareFile, Qt::LeftButton);
  EXPECT_EQ(form->editFirmwareFile->text(), chosen);
}

// Keystrokes in the port field leave the open device alone. Only Enter, or leaving the field,
// opens the text typed.
TEST_F(WindowTest, TypingDoesNotReopenEnterAndLeavingDo) {
  test::PtyPair first, second;
  StoreSettings({{SettingPath(kComNo), first.path()}});
  auto form = Open();
  EXPECT_EQ(form->Port().Device(), first.path());
  form->editComNr->setFocus();
  form->editComNr->selectAll();
  QTest::keyClicks(form->editComNr, second.path());
  EXPECT_EQ(form->Port().Device(), first.path());
  QTest::keyClick(form->editComNr, Qt::Key_Return);
  ASSERT_TRUE(WaitPort(*form));
  EXPECT_EQ(form->Port().Device(), second.path());
  EXPECT_TRUE(form->Port().IsOpen());
  // The completer's list came and went meanwhile; the window is active again for the next move.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->editComNr->setText(first.path());
  form->editFirmwareFile->setFocus();  // leaving the field
  QApplication::processEvents();
  ASSERT_TRUE(WaitPort(*form));
  EXPECT_EQ(form->Port().Device(), first.path());
}

// What the port field shows for a text, a width and whether it is edited.
TEST_F(WindowTest, PortFieldElidesALongTextInItsMiddleUnlessEdited) {
  // PortFieldShownText is checked on its own with fixed font metrics. A text that fits to the
  // pixel stays whole, one pixel less elides it, an edited field is never elided, and an empty
  // text at width 0 stays empty.
  const QFontMetrics metrics(QFont(QStringLiteral("Tahoma")));
  const QString url = QStringLiteral("rfc2217://bench-pc.example:4000");
  const int whole = metrics.horizontalAdvance(url);
  const struct {
    QString text;
    int width;
    bool editing;
    bool elided;
  } cases[] = {
      {QStringLiteral("1"), 60, false, false},
      {url, whole, false, false},  // fits exactly
      {url, whole - 1, false, true},
      {url, 60, false, true},
      {url, 60, true, false},  // edited: all of it, scrolled as the line edit does
      {QString(), 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.width));
    const QString shown = PortFieldShownText(c.text, metrics, c.width, c.editing);
    if (!c.elided) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    // The ellipsis must have text on both sides. The left part must be a prefix and the right part
    // a suffix of the original, and the result must fit the width.
    const qsizetype mark = shown.indexOf(QChar(0x2026));
    ASSERT_GT(mark, 0) << shown.toStdString();
    EXPECT_LT(mark, shown.size() - 1) << "elided in the middle: " << shown.toStdString();
    EXPECT_TRUE(c.text.startsWith(shown.left(mark)));
    EXPECT_TRUE(c.text.endsWith(shown.mid(mark + 1)));
    EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
  }
}

// A network address in the narrow field: shown elided once the field is left, whole while it is
// edited; the port opened and the text stored are the whole address.
TEST_F(WindowTest, PortFieldShowsALongAddressElidedAndOpensItWhole) {
  // A local port nobody listens on gets refused at once, so the test does not wait for the network
  // limit.
  test::PtyPair pty;
  StoreSettings({{SettingPath(kComNo), pty.path()}});
  auto form = Open();
  // Nothing listens on port 1 of this machine: the open is refused at once.
  const QString url = QStringLiteral("rfc2217://127.0.0.1:1");
  form->editComNr->setFocus();
  form->editComNr->selectAll();
  QTest::keyClicks(form->editComNr, url);
  // While the field has the focus, ShownText is the whole address, so the user edits all of it.
  EXPECT_EQ(form->editComNr->ShownText(), url) << "whole while it is edited";
  form->editFirmwareFile->setFocus();  // leaving the field opens the port
  QApplication::processEvents();
  ASSERT_TRUE(WaitPort(*form));
  EXPECT_FALSE(form->editComNr->hasFocus());
  const QString shown = form->editComNr->ShownText();
  const qsizetype mark = shown.indexOf(QChar(0x2026));
  EXPECT_GT(mark, 0) << shown.toStdString();
  EXPECT_LT(mark, shown.size() - 1) << shown.toStdString();
  // Only the display is elided. The field text, the device opened and the stored value all keep
  // the whole address.
  EXPECT_EQ(form->editComNr->text(), url);
  EXPECT_EQ(form->Port().Device(), url);
  EXPECT_TRUE(
      form->TerminalText().contains(QStringLiteral("Fehler: %1: Verbindung abgelehnt").arg(url)))
      << form->TerminalText().toStdString();
  EXPECT_EQ(form->editComNr->toolTip(), url + QStringLiteral(" ist nicht offen"));
  // grab() paints the window, which draws the elided text once.
  form->grab();  // painted elided without trouble
  form->editComNr->setFocus();
  EXPECT_EQ(form->editComNr->ShownText(), url) << "whole again while it is edited";
  form->close();
  EXPECT_EQ(Stored(kComNo), QJsonValue(url));
}

// After a failed start, a port typed by hand and entered is confirmed with "Verbunden mit" and its
// settings. The confirmation follows directly after the earlier failure lines.
TEST_F(WindowTest, APortPutRightByHandIsConfirmed) {
  test::PtyPair pty;
  StoreSettings({{SettingPath(kComNo), QStringLiteral("/dev/does-not-exist")}});
  auto form = Open();
  ASSERT_TRUE(form->TerminalText().startsWith(kInitial + kPortNotOpened));
  form->editComNr->setFocus();
  form->editComNr->selectAll();
  QTest::keyClicks(form->editComNr, pty.path());
  QTest::keyClick(form->editComNr, Qt::Key_Return);
  ASSERT_TRUE(WaitPort(*form));
  EXPECT_TRUE(form->TerminalText().endsWith(
      kSettingsNotSet + QStringLiteral("Verbunden mit %1 (115200,8,E,1)\r\n").arg(pty.path())))
      << form->TerminalText().toStdString();
}

// listSerialDevices stands in for the device scan. The list is read again when the field gains the
// focus, which is why the focus first moves away and back.
TEST_F(WindowTest, ThePortListIsFreshWideAndEnterInItReopens) {
  test::PtyPair first, second;
  const QString byId =
      QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  StoreSettings({{SettingPath(kComNo), first.path()}});
  auto form = Open();
  // An adapter plugged in while the tool runs is offered once the field gets the focus.
  form->listSerialDevices = [&] { return QStringList{first.path(), second.path(), byId}; };
  form->editFirmwareFile->setFocus();
  form->editComNr->setFocus();
  QApplication::processEvents();
  QAbstractItemView* popup = form->comCompleter->popup();
  EXPECT_EQ(form->comCompleter->model()->rowCount(), 3);
  form->editComNr->selectAll();
  QTest::keyClicks(form->editComNr, second.path());
  ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
  // The popup is at least as wide as the longest path in the list, so no path is cut.
  EXPECT_GE(popup->width(), popup->fontMetrics().horizontalAdvance(byId))
      << "the paths can be read";
  // The popup has the keyboard: Enter goes to it, and reopens the port all the same.
  QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return !form->PortBusy() && form->Port().Device() == second.path(); }));
  EXPECT_TRUE(form->Port().IsOpen());
  EXPECT_FALSE(popup->isVisible());
}

// The Realterm update's job is replaced by one that blocks on a shared future until the test sets
// the promise. A port change asked for meanwhile is held back.
TEST_F(WindowTest, PortChangesWaitForARunningJob) {
  test::PtyPair first, second;
  StoreSettings({{SettingPath(kComNo), first.path()}});
  auto form = Open();
  std::promise<void> release;
  // The shared future is copied into the job's closure, so the job thread can wait while the
  // promise stays with the test.
  auto released = release.get_future().share();
  form->Runner().SetJob(JobKind::LegacyDownload, [released](JobContext& job) {
    released.wait();
    return JobOutcome(job.portBits | status::kNoSuccessLine);
  });
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  ASSERT_TRUE(form->Runner().IsJobRunning());
  form->editComNr->setText(second.path());
  QTest::keyClick(form->editComNr, Qt::Key_Return);
  EXPECT_EQ(form->Port().Device(), first.path()) << "no reopen under a running job";
  release.set_value();
  ASSERT_TRUE(WaitIdle(*form));
  // The change is made on this thread once the job has said it finished.
  EXPECT_TRUE(WaitFor([&] { return !form->PortBusy() && form->Port().Device() == second.path(); }));
  EXPECT_EQ(form->Port().Device(), second.path());
  EXPECT_EQ(form->TerminalText(), kInitial);
}

// The application update's job sends one command and then waits ten times 1.5 s for answers that
// never come.
TEST_F(WindowTest, ClosingStopsARunningJobAndSavesTheSettings) {
  test::PtyPair pty;  // a monitor that never answers
  StoreSettings({{SettingPath(kComNo), pty.path()}});
  auto form = Open();
  form->Runner().SetJob(JobKind::ApplicationDownload, [](JobContext& job) {
    StatusWord word = job.portBits | status::kNoSuccessLine;
    job.host.SetTerminalText(QString());
    SendLine(job.port, QStringLiteral("LoadFWVRN?"));
    for (int i = 0; i < 10; ++i) {  // would take 15 s without a stop
      job.deadline.Arm(1500);
      word |= WaitFailure(ReceiveAnswers(job.port, job.deadline, job.host, LineEnds(1)).end);
    }
    return JobOutcome(word);
  });
  QTest::mouseClick(form->btnUpdate, Qt::LeftButton);
  // The job's window calls need this thread: keep the events going while waiting for its line.
  QByteArray sent;
  QElapsedTimer waited;
  waited.start();
  // Events are handled in 5 ms slices while the pty is read, because the job's window calls need
  // this thread. The read asks only for the bytes still missing, so the loop stops at twelve. The
  // loop gives up after 5 s.
  while (sent.size() < 12 && waited.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    sent += pty.Read(12 - static_cast<int>(sent.size()), 5);
  }
  // SendLine ends the command with CR LF.
  ASSERT_EQ(sent, QByteArray("LoadFWVRN?\r\n"));
  QApplication::processEvents();
  form->editComNr->setText(QStringLiteral("7"));
  QElapsedTimer clock;
  clock.start();
  // Closing must return in under 1500 ms, which is shorter than a single wait, so the stop breaks
  // the job's wait. The job ends idle with no timeout line, and the field text typed just before
  // is saved.
  form->close();
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_EQ(form->Runner().State(), JobState::Idle);
  QApplication::processEvents();
  EXPECT_FALSE(form->TerminalText().contains(QStringLiteral("Zeitüberschreitung")));
  EXPECT_EQ(Stored(kComNo), QJsonValue(QStringLiteral("7")));
}

// The listener never accepts, so each network open runs until its 3 s limit.
TEST_F(WindowTest, StaysResponsiveWhileANetworkPortOpens) {
  // A server that never takes the connection: each open waits for its 3 s limit.
  test::FullListener listener;
  StoreSettings({{SettingPath(kComNo), listener.Url()}});
  // The longest a posted event waits on the window's thread while the open goes on.
  const auto worstEventWait = [](TForm7& form) {
    qint64 worst = 0;
    QElapsedTimer overall;
    overall.start();
    while (form.PortBusy() && overall.elapsed() < 10000) {
      QElapsedTimer clock;
      clock.start();
      bool answered = false;
      QMetaObject::invokeMethod(
          &form, [&] { answered = true; }, Qt::QueuedConnection);
      while (!answered) QApplication::processEvents(QEventLoop::AllEvents, 5);
      worst = std::max(worst, clock.elapsed());
    }
    return worst;
  };
  QElapsedTimer clock;
  clock.start();
  // The window is built directly rather than through Open(), so the time until it exists can be
  // measured against the 3 s open.
  TForm7 form(SettingsFile());
  form.show();
  EXPECT_LT(clock.elapsed(), 1000) << "the window is there before the port";
  EXPECT_TRUE(form.PortBusy());
  EXPECT_LT(worstEventWait(form), 1000);
  EXPECT_FALSE(form.PortBusy()) << "the open ends at its limit";
  EXPECT_TRUE(form.TerminalText().contains(
      QStringLiteral("Fehler: %1: keine Verbindung innerhalb von 3 s").arg(listener.Url())));
  EXPECT_EQ(form.editComNr->toolTip(), listener.Url() + QStringLiteral(" ist nicht offen"));

  // Enter in the field: the same again.
  form.editComNr->setFocus();
  clock.restart();
  // Enter during a busy open starts it again and returns at once.
  QTest::keyClick(form.editComNr, Qt::Key_Return);
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_TRUE(form.PortBusy());
  // A typed command while the port opens is refused with a word, never sent into the open.
  form.OutputWindow->setFocus();
  QTest::keyClicks(form.OutputWindow, QStringLiteral("HELLIGKEIT?"));
  QTest::keyClick(form.OutputWindow, Qt::Key_Return);
  EXPECT_LT(worstEventWait(form), 1000);
  EXPECT_TRUE(form.TerminalText().contains(
      QStringLiteral("Fehler: Befehl nicht gesendet – der Port wird gerade geöffnet")));

  // A new port while the open goes on replaces it at once; only the new one's outcome is said.
  test::PtyPair pty;
  form.editComNr->setFocus();
  QTest::keyClick(form.editComNr, Qt::Key_Return);
  ASSERT_TRUE(form.PortBusy());
  // The terminal is cleared so the only lines compared are those after the replacement.
  form.SetTerminalText(QString());
  form.editComNr->setText(pty.path());
  clock.restart();
  QTest::keyClick(form.editComNr, Qt::Key_Return);
  ASSERT_TRUE(WaitPort(form));
  // Finishing in under 2.5 s, below the 3 s limit, shows the replaced open was dropped rather than
  // waited out. The exact terminal text shows it said nothing.
  EXPECT_LT(clock.elapsed(), 2500);
  EXPECT_TRUE(form.Port().IsOpen());
  // The port was down: the new one's open is confirmed, and nothing of the replaced one is said.
  EXPECT_EQ(form.TerminalText(),
            QStringLiteral("Verbunden mit %1 (115200,8,E,1)\r\n").arg(pty.path()));
  form.close();
}

// AddTerminalLine appends its text with CR LF, while AppendTerminal appends the text as given.
// "c\r\n" followed by "d" therefore yields d on a line of its own.
TEST_F(WindowTest, TerminalOperations) {
  StoreSettings({{SettingPath(kComNo), QStringLiteral("/dev/does-not-exist")}});
  auto form = Open();
  form->SetTerminalText(QString());
  form->AddTerminalLine(QStringLiteral("a"));
  form->AddTerminalLine(QStringLiteral("b"));
  form->AppendTerminal(QStringLiteral("c\r\n"));
  form->AddTerminalLine(QStringLiteral("d"));
  EXPECT_EQ(form->TerminalText(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
  // CaretToEnd leaves the cursor at the end with nothing selected.
  form->CaretToEnd();
  EXPECT_TRUE(form->OutputWindow->textCursor().atEnd());
  EXPECT_FALSE(form->OutputWindow->textCursor().hasSelection());
}

// For entries 1 and 2, the emulator logs the line settings it was given, and the test waits for
// each expected log line. An open that succeeds at start adds nothing after the first terminal
// line.
TEST_F(WindowTest, ToolSetsTheEntrysLineSettingsOnTheEmulator) {
  test::EmulatorProcess emulator;
  ASSERT_TRUE(emulator.started());
  for (const auto& [entry, line] :
       {std::pair{1, "line: 460800 8"}, std::pair{2, "line: 115200 8N1"}}) {
    StoreSettings({{SettingPath(kComNo), emulator.link()}, {SettingPath(kComSetting), entry}});
    auto form = Open();
    EXPECT_EQ(form->TerminalText(), kInitial);
    EXPECT_TRUE(emulator.WaitForLog(QString::fromLatin1(line))) << line;
    form->close();
  }
}

}  // namespace
}  // namespace lxa
