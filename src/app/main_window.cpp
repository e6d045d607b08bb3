#include "main_window.h"

#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSaveFile>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "file_sending.h"
#include "firmware_jobs.h"
#include "status.h"

namespace lxa {

namespace {

const QString kInitialTerminal = QStringLiteral("Output & Terminal Window\r\n");
const QString kHexFilter = QStringLiteral("HEX-Files (*.hex *.HEX);;Alle (*)");
const QString kTextFilter =
    QStringLiteral("TXT (*.TXT *.txt);;KVC Bilddateien (*.KVC *.kvc);;Alle (*)");
const QString kBitmapFilter = QStringLiteral("Bitmap (*.BMP *.bmp);;Alle (*)");
// The poll shows what it gathered after a pause of one tick, and at least this often while the
// monitor keeps sending.
constexpr int kPauseMs = 90;
constexpr int kLongestGatherMs = 500;
// Read at most this much per tick, so that the window stays responsive whatever comes in.
constexpr int kMostPerTick = 64 * 1024;
// Terminal files larger than this are refused (the terminal is no place for them).
constexpr qint64 kLargestTerminalFile = 10'000'000;

// What the monitor sent, as the terminal shows it: Windows-1252, line breaks at LF, control
// bytes as their visible symbols (U+2400 ...), so that garbage never disturbs the window.
QString ShownText(const QByteArray& bytes) {
  QString text = MonitorText(bytes);
  QString shown;
  shown.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\r') continue;
    if (u == '\n' || u == '\t') shown += c;
    else if (u < 0x20) shown += QChar(char16_t(0x2400 + u));
    else if (u == 0x7F) shown += QChar(char16_t(0x2421));
    else shown += c;
  }
  return shown;
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The terminal keeps its lines as paragraphs; its text, as jobs and files see it, ends lines with
// CR LF. A CR on its own does not break a line.
QString ToDisplay(const QString& text) {
  QString shown = text;
  shown.remove(QLatin1Char('\r'));
  return shown;
}

QStringList SerialDevices() {
  QStringList devices;
  const QDir byId(QStringLiteral("/dev/serial/by-id"));
  for (const QFileInfo& f : byId.entryInfoList(QDir::System | QDir::Files)) devices << f.absoluteFilePath();
  const QDir dev(QStringLiteral("/dev"));
  for (const QString& pattern : {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"), QStringLiteral("ttyS*")}) {
    for (const QString& name : dev.entryList({pattern}, QDir::System)) devices << QStringLiteral("/dev/") + name;
  }
  return devices;
}

template <class W>
W* Place(W* widget, const char* name, int left, int top, int width = -1, int height = -1) {
  widget->setObjectName(QString::fromLatin1(name));
  if (width < 0) {
    widget->adjustSize();
    widget->move(left, top);
  } else {
    widget->setGeometry(left, top, width, height);
  }
  return widget;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TPaintBox::paintEvent(QPaintEvent*) {
  if (!framed) return;
  QPainter p(this);
  QPen pen(Qt::black);
  pen.setStyle(Qt::DashLine);
  p.setPen(pen);
  p.drawRect(0, 0, width() - 1, height() - 1);
}

void TImage::SetPicture(const QImage& picture) {
  picture_ = QPixmap::fromImage(picture);
  update();
}

void TImage::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  emit clicked();
}

void TImage::paintEvent(QPaintEvent* event) {
  if (picture_.isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  const QPixmap scaled = picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  p.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

// ---------------------------------------------------------------------------------------------

TForm7::TForm7(const QString& settingsFile, QWidget* parent)
    : QWidget(parent), settingsFile_(settingsFile), bridge_(this, *this), runner_(port_, bridge_) {
  setObjectName(QStringLiteral("Form7"));
  setWindowTitle(QStringLiteral("KALVORENTISK - VRN1.2 LXA Service Tool"));
  setFixedSize(736, 730);
  // Where Tahoma is missing, a narrow face keeps the captions inside their controls, as Tahoma's
  // narrow letters do.
  QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                             {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans Narrow"),
                              QStringLiteral("Nimbus Sans Narrow")});
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setAttribute(Qt::WA_DeleteOnClose, false);

  Label1 = Place(new QLabel(QStringLiteral("COM-Nr"), this), "Label1", 20, 19);
  editComNr = Place(new QLineEdit(QStringLiteral("1"), this), "editComNr", 152, 16, 65, 21);
  Label3 = Place(new QLabel(QStringLiteral("COM-Settings"), this), "Label3", 232, 21);
  editCOMSettings = Place(new QComboBox(this), "editCOMSettings", 304, 16, 161, 21);
  editCOMSettings->setEditable(true);
  editCOMSettings->setInsertPolicy(QComboBox::NoInsert);
  editCOMSettings->addItems({QStringLiteral("115200,8,E,1"), QStringLiteral("460800,8,E,1"),
                             QStringLiteral("115200,8,N,1")});
  editCOMSettings->setCurrentIndex(-1);
  editCOMSettings->setEditText(QStringLiteral("115200,8,E,1"));
  Label2 = Place(new QLabel(QStringLiteral("Firmware File (VRN)"), this), "Label2", 20, 46);
  editFirmwareFile = Place(new QLineEdit(QDir::homePath() + QStringLiteral("/firmware/VRN1.hex"), this),
                           "editFirmwareFile", 152, 43, 313, 21);
  Label8 = Place(new QLabel(QStringLiteral("Firmware File (RealTerm)"), this), "Label8", 20, 72);
  editFWfileRealterm = Place(new QLineEdit(this), "editFWfileRealterm", 152, 70, 313, 21);
  Label7 = Place(new QLabel(QStringLiteral("Firmware File (Bootloader)"), this), "Label7", 20, 100);
  editFWfileBootLoader = Place(new QLineEdit(this), "editFWfileBootLoader", 152, 97, 313, 21);
  btnUpdate = Place(new QPushButton(QStringLiteral("Update (VRN)"), this), "btnUpdate", 20, 124, 141, 51);
  Button1 = Place(new QPushButton(QStringLiteral("Update (Realterm)"), this), "Button1", 167, 124, 141, 51);
  Button2 = Place(new QPushButton(QStringLiteral("Update (Bootloader)"), this), "Button2", 314, 124, 151, 51);
  ProgressBar1 = Place(new QProgressBar(this), "ProgressBar1", 20, 181, 445, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  PaintBox1 = Place(new TPaintBox(this), "PaintBox1", 471, 8, 257, 159);
  Image1 = Place(new TImage(this), "Image1", 480, 16, 241, 141);
  Image1->hide();
  txMemo = Place(new QPlainTextEdit(QStringLiteral("txMemo"), this), "txMemo", 480, 136, 237, 21);
  txMemo->hide();
  Button3 = Place(new QPushButton(QStringLiteral("Load Terminal"), this), "Button3", 480, 173, 75, 25);
  Button4 = Place(new QPushButton(QStringLiteral("Save Terminal"), this), "Button4", 561, 173, 75, 25);
  Button5 = Place(new QPushButton(QStringLiteral("Send Terminal"), this), "Button5", 642, 173, 75, 25);

  OutputWindow = Place(new QPlainTextEdit(this), "OutputWindow", 20, 204, 709, 373);
  OutputWindow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OutputWindow->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  QFont mono(QStringLiteral("Courier New"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(13);
  OutputWindow->setFont(mono);
  QPalette colours = OutputWindow->palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Text, Qt::white);
  OutputWindow->setPalette(colours);
  OutputWindow->setPlainText(ToDisplay(kInitialTerminal));

  struct Slot {
    const char* edit;
    const char* button;
    int el, et, ew, bl, bt;
  };
  static constexpr Slot kSlots[6] = {
      {"editSendFile1", "Button6", 20, 583, 278, 304, 583},  {"editSendFile2", "Button7", 19, 619, 279, 304, 619},
      {"editSendFile3", "Button8", 19, 655, 278, 305, 655},  {"editSendFile4", "Button9", 400, 583, 247, 653, 583},
      {"editSendFile5", "Button10", 400, 619, 247, 653, 619}, {"editSendFile6", "Button11", 400, 655, 248, 654, 655},
  };
  for (int i = 0; i < 6; ++i) {
    const Slot& s = kSlots[i];
    editSendFile[i] = Place(new QLineEdit(this), s.edit, s.el, s.et, s.ew, 21);
    sendFileButton[i] = Place(new QPushButton(QStringLiteral("Send File %1").arg(i + 1), this), s.button,
                              s.bl, s.bt, 75, 21);
    connect(sendFileButton[i], &QPushButton::clicked, this, [this, i] { SendFileClick(i + 1); });
    editSendFile[i]->installEventFilter(this);
  }

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  chooseOpenFile = [this](const QString& filter) {
    OpenDialog1->setNameFilters(filter.split(QStringLiteral(";;")));
    if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) return QString();
    return OpenDialog1->selectedFiles().first();
  };
  chooseSaveFile = [this](const QString& filter) {
    SaveDialog1->setNameFilters(filter.split(QStringLiteral(";;")));
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return QString();
    return SaveDialog1->selectedFiles().first();
  };

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);

  // The port field offers the serial devices of this machine.
  auto* completer = new QCompleter(SerialDevices(), editComNr);
  completer->setFilterMode(Qt::MatchContains);
  editComNr->setCompleter(completer);

  for (QWidget* w : std::initializer_list<QWidget*>{editComNr, editCOMSettings->lineEdit(), editFirmwareFile,
                                                    editFWfileRealterm, editFWfileBootLoader, OutputWindow}) {
    w->installEventFilter(this);
  }
  connect(editComNr, &QLineEdit::textChanged, this, &TForm7::editComNrChange);
  connect(editCOMSettings, &QComboBox::activated, this, [this](int index) {
    settingsIndex_ = index;
    editCOMSettingsChange();
  });
  connect(editCOMSettings->lineEdit(), &QLineEdit::textEdited, this, [this] {
    settingsIndex_ = -1;  // a typed text is no entry
    editCOMSettingsChange();
  });
  connect(btnUpdate, &QPushButton::clicked, this, &TForm7::btnUpdateClick);
  connect(Button1, &QPushButton::clicked, this, &TForm7::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm7::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm7::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm7::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm7::Button5Click);
  connect(Image1, &TImage::clicked, this, &TForm7::Image1Click);
  connect(Timer1, &QTimer::timeout, this, &TForm7::Timer1Timer);

  RegisterFirmwareJobs(runner_);
  runner_.SetJob(job::kSendTerminal, SendTerminalJob);
  runner_.SetJob(job::kSendFile, SendFileJob);

  // A port change postponed while a job ran is made once it has finished (on this thread).
  runner_.SetFinishedCallback([this] {
    QMetaObject::invokeMethod(this, [this] {
      if (reopenPending_ && !runner_.IsJobRunning()) {
        reopenPending_ = false;
        ReopenPort();
      }
    }, Qt::QueuedConnection);
  });

  // Start-up: settings, port, jobs.
  SettingsValues values = CurrentSettings();
  const QStringList problems = LoadSettings(settingsFile_, values);
  ApplySettings(values);
  for (const QString& line : problems) AddTerminalLine(line);
  ReopenPort();
  runner_.InitJobs();
  Timer1->start();
}

TForm7::~TForm7() { FormClose(); }

// ---------------------------------------------------------------------------------------------
// Settings

SettingsValues TForm7::CurrentSettings() const {
  SettingsValues v;
  v.firmwareFile = editFirmwareFile->text();
  v.firmwareFileRealterm = editFWfileRealterm->text();
  v.firmwareFileBootloader = editFWfileBootLoader->text();
  v.comNo = editComNr->text();
  v.comSetting = settingsIndex_;
  for (int i = 0; i < 6; ++i) v.sendFiles[i] = editSendFile[i]->text();
  return v;
}

void TForm7::ApplySettings(const SettingsValues& v) {
  const QSignalBlocker block(editComNr);
  editFirmwareFile->setText(v.firmwareFile);
  editFWfileRealterm->setText(v.firmwareFileRealterm);
  editFWfileBootLoader->setText(v.firmwareFileBootloader);
  editComNr->setText(v.comNo);
  settingsIndex_ = v.comSetting;
  if (v.comSetting >= 0) editCOMSettings->setCurrentIndex(v.comSetting);
  for (int i = 0; i < 6; ++i) editSendFile[i]->setText(v.sendFiles[i]);
}

// ---------------------------------------------------------------------------------------------
// Terminal operations

void TForm7::AppendTerminal(const QString& text) {
  QTextCursor end(OutputWindow->document());
  end.movePosition(QTextCursor::End);
  end.insertText(ToDisplay(text));
  RepaintTerminal();
}

void TForm7::AddTerminalLine(const QString& text) {
  QString current = TerminalText();
  const qsizetype before = current.size();
  AddLineToText(current, text);
  AppendTerminal(current.mid(before));
}

void TForm7::SetTerminalText(const QString& text) { OutputWindow->setPlainText(ToDisplay(text)); }

QString TForm7::TerminalText() {
  QString text = OutputWindow->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

void TForm7::CaretToEnd() {
  QTextCursor c = OutputWindow->textCursor();
  c.movePosition(QTextCursor::End);
  OutputWindow->setTextCursor(c);
  OutputWindow->ensureCursorVisible();
}

void TForm7::RepaintTerminal() { OutputWindow->viewport()->repaint(); }

void TForm7::SetProgressRange(int minimum, int maximum) { ProgressBar1->setRange(minimum, maximum); }

void TForm7::SetProgress(int position) {
  ProgressBar1->setValue(position);
  ProgressBar1->repaint();
}

void TForm7::SetPollEnabled(bool enabled) {
  if (enabled) {
    hangUpReported_ = false;
    Timer1->start();
  } else {
    Timer1->stop();
    // What the poll gathered before the job came is shown, not lost.
    if (!received_.isEmpty()) ShowReceived();
  }
}

QString TForm7::FieldText(Field field) {
  switch (field) {
    case Field::PortNumber: return editComNr->text();
    case Field::FirmwareFile: return editFirmwareFile->text();
    case Field::FirmwareFileRealterm: return editFWfileRealterm->text();
    case Field::FirmwareFileBootloader: return editFWfileBootLoader->text();
    default: {
      const int slot = static_cast<int>(field) - static_cast<int>(Field::SendFile1);
      return slot >= 0 && slot < 6 ? editSendFile[slot]->text() : QString();
    }
  }
}

int TForm7::SettingsIndex() { return settingsIndex_; }

// ---------------------------------------------------------------------------------------------
// Handlers

void TForm7::ReopenPort() {
  // Never under a running job: the job holds the port; the change is made when it has finished.
  if (runner_.IsJobRunning()) {
    reopenPending_ = true;
    return;
  }
  lxa::ReopenPort(port_, *this, editComNr->text(), settingsIndex_);
}

void TForm7::editComNrExit() { ReopenPort(); }
void TForm7::editComNrDblClick() { ReopenPort(); }
void TForm7::editComNrKeyDown(int key) {
  if (IsEnter(key)) ReopenPort();
}
void TForm7::editComNrChange() {}
void TForm7::editCOMSettingsChange() { ReopenPort(); }
void TForm7::editCOMSettingsDblClick() { ReopenPort(); }

void TForm7::ChooseHexFile(QLineEdit* edit) {
  edit->clear();
  const QString path = chooseOpenFile(kHexFilter);
  if (!path.isEmpty() && QFileInfo::exists(path)) edit->setText(QFileInfo(path).absoluteFilePath());
}

void TForm7::editFirmwareFileDblClick() { ChooseHexFile(editFirmwareFile); }
void TForm7::editFWfileRealtermDblClick() { ChooseHexFile(editFWfileRealterm); }
void TForm7::editFWfileBootLoaderDblClick() { ChooseHexFile(editFWfileBootLoader); }

void TForm7::editFWfileRealtermKeyDown(int key) {
  if (IsEnter(key) && editFWfileRealterm->text().isEmpty()) {
    editFWfileRealterm->setText(editFirmwareFile->text());
  }
}

void TForm7::editFWfileBootLoaderKeyDown(int key) {
  if (IsEnter(key) && editFWfileBootLoader->text().isEmpty()) {
    editFWfileBootLoader->setText(editFirmwareFile->text());
  }
}

void TForm7::btnUpdateClick() { runner_.StartJob(job::kApplicationDownload); }
void TForm7::Button1Click() { runner_.StartJob(job::kLegacyDownload); }
void TForm7::Button2Click() { runner_.StartJob(job::kBootloaderDownload); }

void TForm7::Button3Click() {
  const QString path = chooseOpenFile(kTextFilter);
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  QFile file(path);
  if (file.size() > kLargestTerminalFile) {
    AddTerminalLine(QStringLiteral("Fehler: %1 ist zu groß für das Terminal (%2 Bytes, höchstens %3)")
                        .arg(path)
                        .arg(file.size())
                        .arg(kLargestTerminalFile));
    return;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    AddTerminalLine(QStringLiteral("Fehler: %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
    return;
  }
  TextEncoding encoding = TextEncoding::Windows1252;
  const QString text = DecodeTerminalFile(file.read(kLargestTerminalFile), encoding);
  terminalEncoding_ = encoding;
  SetTerminalText(text);
}

void TForm7::Button4Click() {
  const QString path = chooseSaveFile(kTextFilter);
  if (path.isEmpty()) return;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(EncodeTerminalFile(TerminalLines(TerminalText()), terminalEncoding_)) < 0 || !file.commit()) {
    ReportToolkitError(QStringLiteral("%1: %2").arg(path, file.errorString()));
  }
}

void TForm7::Button5Click() {
  runner_.SetParameter(0);
  runner_.StartJob(job::kSendTerminal);
}

void TForm7::SendFileClick(int slot) {
  runner_.SetParameter(slot);
  runner_.StartJob(job::kSendFile);
}

void TForm7::PickSendFile(QLineEdit* edit) {
  edit->clear();
  const QString path = chooseOpenFile(kTextFilter);
  if (!path.isEmpty() && QFileInfo::exists(path)) edit->setText(QFileInfo(path).absoluteFilePath());
}

void TForm7::editSendFileDblClick(int slot) {
  if (slot >= 1 && slot <= 6) PickSendFile(editSendFile[slot - 1]);
}

void TForm7::OutputWindowKeyDown(int key) {
  if (!IsEnter(key)) return;
  const QString line = OutputWindow->textCursor().block().text();
  const QByteArray narrow = NarrowText(line);
  if (HoldsCommandCharacter(narrow) && !runner_.IsJobRunning()) {
    if (narrow.size() > kMaxLineBytes) {
      // Said once the terminal has taken its line break, so the typed line stays as it is.
      const QString message = OverlongLineMessage(OutputWindow->textCursor().blockNumber(), line);
      QMetaObject::invokeMethod(this, [this, message] { AddTerminalLine(message); }, Qt::QueuedConnection);
    } else {
      SendLine(port_, line);
    }
  }
  if (narrow.contains(kUnlockWord)) {
    Image1->show();
    DrawDashedFrame(PaintBox1);
  }
}

void TForm7::DrawDashedFrame(TPaintBox* box) {
  box->framed = true;
  box->update();
}

void TForm7::Timer1Timer() {
  if (!port_.isOpen) return;
  std::uint8_t block[4096];
  qsizetype got = 0;
  while (got < kMostPerTick) {
    const std::size_t n = ReadSome(port_, block, sizeof block);
    if (n == 0) break;
    if (received_.isEmpty()) firstReceived_.start();
    received_.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
    got += static_cast<qsizetype>(n);
  }
  if (got > 0) lastReceived_.start();
  if (!received_.isEmpty() &&
      (lastReceived_.elapsed() >= kPauseMs || firstReceived_.elapsed() >= kLongestGatherMs)) {
    ShowReceived();
  }
  if (got == 0 && PortHungUp(port_) && !hangUpReported_) {
    hangUpReported_ = true;
    AddTerminalLine(QStringLiteral("Fehler: Die Verbindung zu %1 ist unterbrochen").arg(port_.device));
  }
}

void TForm7::ShowReceived() {
  // A blank and the text go in exactly at the caret (a selection is kept, not replaced), and the
  // caret stands behind them.
  QTextCursor caret = OutputWindow->textCursor();
  caret.setPosition(caret.position());
  caret.insertText(QLatin1Char(' ') + ShownText(received_));
  OutputWindow->setTextCursor(caret);
  received_.clear();
}

void TForm7::Image1Click() {
  if (runner_.IsJobRunning()) return;  // the conversion would hold the window thread under the job
  const QString path = chooseOpenFile(kBitmapFilter);
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  ConvertPicture(path, *this);
}

void TForm7::ShowPicture(const QImage& picture) {
  Image1->SetPicture(picture);
  Image1->repaint();
}

void TForm7::ReportToolkitError(const QString& message) {
  auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), message, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

bool TForm7::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool dbl = type == QEvent::MouseButtonDblClick;
  const int key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
  // Handlers look at the event and let the control handle it as usual.
  if (watched == editComNr) {
    // Leaving the field, not the completer's list popping up over it.
    if (type == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      editComNrExit();
    }
    if (dbl) editComNrDblClick();
    if (key) editComNrKeyDown(key);
  } else if (watched == editCOMSettings->lineEdit()) {
    if (dbl) editCOMSettingsDblClick();
  } else if (watched == editFirmwareFile) {
    if (dbl) editFirmwareFileDblClick();
  } else if (watched == editFWfileRealterm) {
    if (dbl) editFWfileRealtermDblClick();
    if (key) editFWfileRealtermKeyDown(key);
  } else if (watched == editFWfileBootLoader) {
    if (dbl) editFWfileBootLoaderDblClick();
    if (key) editFWfileBootLoaderKeyDown(key);
  } else if (watched == OutputWindow) {
    if (key) OutputWindowKeyDown(key);
  } else {
    for (int i = 0; i < 6; ++i) {
      if (watched == editSendFile[i] && dbl) editSendFileDblClick(i + 1);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm7::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TForm7::FormClose() {
  if (closed_) return;
  closed_ = true;
  SaveSettings(settingsFile_, CurrentSettings());
  // A running job is told to stop: its window calls return at once from now on, it ends at its
  // next wait, and this thread waits for it. Nothing is killed.
  Timer1->stop();
  bridge_.Cancel();
  runner_.StopJob();
}

}  // namespace lxa
