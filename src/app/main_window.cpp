#include "app/main_window.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/file_dialogs.h"
#include "firmware/firmware_jobs.h"
#include "jobs/file_sending.h"
#include "jobs/job_frame.h"
#include "jobs/monitor_protocol.h"
#include "jobs/status.h"
#include "jobs/terminal_job.h"
#include "serial/port_field.h"
#include "serial/text_codec.h"

namespace lxa {

namespace {

// The file dialogs' filters, in the window's language.
QString HexFilter() { return TForm7::tr("HEX-Files (*.hex *.HEX);;Alle (*)"); }
QString TextFilter() {
  return TForm7::tr("TXT (*.TXT *.txt);;KVC Bilddateien (*.KVC *.kvc);;Alle (*)");
}
QString BitmapFilter() { return TForm7::tr("Bitmap (*.BMP *.bmp);;Alle (*)"); }
// The poll shows what it gathered once the monitor paused for a tick, and at least this often
// while it keeps sending.
constexpr int kPauseMs = 90;
constexpr int kLongestGatherMs = 500;
// Read at most this much per tick, so that the window stays responsive whatever comes in.
constexpr int kMostPerTick = 64 * 1024;
// Terminal files larger than this are refused (the terminal is no place for them).
constexpr qint64 kLargestTerminalFile = 10'000'000;

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// A typed command, or typed bytes, that find the port closed.
enum class Typed { Command, Bytes };
QString NotSentLine(Typed typed, const QString& device, const QString& fieldText) {
  const QString what = device.isEmpty() ? TForm7::tr("COM-Nr „%1“ nennt keinen Port").arg(fieldText)
                                        : TForm7::tr("%1 ist nicht offen").arg(device);
  return (typed == Typed::Command
              ? TForm7::tr("Fehler: Befehl nicht gesendet – %1 (zum Verbinden im Feld COM-Nr "
                           "Enter drücken)")
              : TForm7::tr("Fehler: Bytes nicht gesendet – %1 (zum Verbinden im Feld COM-Nr "
                           "Enter drücken)"))
      .arg(what);
}

QStringList SerialDevices() {
  QStringList devices;
  const QDir byId(QStringLiteral("/dev/serial/by-id"));
  for (const QFileInfo& f : byId.entryInfoList(QDir::System | QDir::Files))
    devices << f.absoluteFilePath();
  const QDir dev(QStringLiteral("/dev"));
  for (const QString& pattern :
       {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"), QStringLiteral("ttyS*")}) {
    for (const QString& name : dev.entryList({pattern}, QDir::System))
      devices << QStringLiteral("/dev/") + name;
  }
  return devices;
}

// Shows a file dialog with filter and returns the chosen path, or an empty text.
QString ChooseWith(QFileDialog* dialog, const QString& filter) {
  dialog->setNameFilters(filter.split(QStringLiteral(";;")));
  return RunFileDialog(dialog);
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
    : QWidget(parent),
      settingsFile_(settingsFile),
      bridge_(this, *this),
      runner_(port_, bridge_),
      received_(kPauseMs, kLongestGatherMs) {
  clock_.start();
  setObjectName(QStringLiteral("Form7"));
  setWindowTitle(QStringLiteral("KALVORENTISK - VRN1.2 LXA Service Tool"));
  // As large as the design at most; smaller, the client area scrolls.
  resize(kDesignSize);
  setMaximumSize(kDesignSize);
  // Where Tahoma is missing, a narrow face keeps the captions inside their controls, as Tahoma's
  // narrow letters do.
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                        QStringLiteral("Liberation Sans Narrow"),
                                                        QStringLiteral("Nimbus Sans Narrow")});
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  setAttribute(Qt::WA_DeleteOnClose, false);

  Label1 = Place(new QLabel(tr("COM-Nr"), this), "Label1", 20, 19);
  editComNr = Place(new PortEdit(QStringLiteral("1"), this), "editComNr", 152, 16, 65, 21);
  Label3 = Place(new QLabel(tr("COM-Settings"), this), "Label3", 232, 21);
  editCOMSettings = Place(new QComboBox(this), "editCOMSettings", 304, 16, 161, 21);
  editCOMSettings->setEditable(true);
  editCOMSettings->setInsertPolicy(QComboBox::NoInsert);
  for (const LineSettingsEntry& entry : kLineSettingsEntries)
    editCOMSettings->addItem(QString::fromLatin1(entry.text));
  editCOMSettings->setCurrentIndex(-1);
  editCOMSettings->setEditText(QStringLiteral("115200,8,E,1"));
  Label2 = Place(new QLabel(tr("Firmware File (VRN)"), this), "Label2", 20, 46);
  editFirmwareFile =
      Place(new QLineEdit(QDir::homePath() + QStringLiteral("/firmware/VRN1.hex"), this),
            "editFirmwareFile", 152, 43, 313, 21);
  Label8 = Place(new QLabel(tr("Firmware File (RealTerm)"), this), "Label8", 20, 72);
  editFWfileRealterm = Place(new QLineEdit(this), "editFWfileRealterm", 152, 70, 313, 21);
  Label7 = Place(new QLabel(tr("Firmware File (Bootloader)"), this), "Label7", 20, 100);
  editFWfileBootLoader = Place(new QLineEdit(this), "editFWfileBootLoader", 152, 97, 313, 21);
  btnUpdate = Place(new QPushButton(tr("Update (VRN)"), this), "btnUpdate", 20, 124, 141, 51);
  Button1 = Place(new QPushButton(tr("Update (Realterm)"), this), "Button1", 167, 124, 141, 51);
  Button2 = Place(new QPushButton(tr("Update (Bootloader)"), this), "Button2", 314, 124, 151, 51);
  ProgressBar1 = Place(new QProgressBar(this), "ProgressBar1", 20, 181, 445, 17);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  PaintBox1 = Place(new TPaintBox(this), "PaintBox1", 471, 8, 257, 159);
  Image1 = Place(new TImage(this), "Image1", 480, 16, 241, 141);
  Image1->setToolTip(tr("Bitmap wählen und umwandeln"));
  Image1->hide();
  txMemo = Place(new QPlainTextEdit(QStringLiteral("txMemo"), this), "txMemo", 480, 136, 237, 21);
  txMemo->hide();
  Button3 = Place(new QPushButton(tr("Load Terminal"), this), "Button3", 480, 173, 75, 25);
  Button4 = Place(new QPushButton(tr("Save Terminal"), this), "Button4", 561, 173, 75, 25);
  Button5 = Place(new QPushButton(tr("Send Terminal"), this), "Button5", 642, 173, 75, 25);

  OutputWindow = Place(new TerminalView(this), "OutputWindow", 20, 204, 709, 373);
  OutputWindow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  OutputWindow->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Where Courier New is missing, DejaVu Sans Mono stands in; FreeMono has the symbols of the
  // control characters, which the terminal shows.
  QFont mono(QStringLiteral("Courier New"));
  mono.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                    QStringLiteral("FreeMono")});
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(13);
  OutputWindow->setFont(mono);
  QPalette colours = OutputWindow->palette();
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Text, Qt::white);
  OutputWindow->setPalette(colours);
  SetTerminalText(tr("Output & Terminal Window") + QStringLiteral("\r\n"));

  struct Slot {
    const char* edit;
    const char* button;
    int el, et, ew, bl, bt;
  };
  static constexpr Slot kSlots[6] = {
      {"editSendFile1", "Button6", 20, 583, 278, 304, 583},
      {"editSendFile2", "Button7", 19, 619, 279, 304, 619},
      {"editSendFile3", "Button8", 19, 655, 278, 305, 655},
      {"editSendFile4", "Button9", 400, 583, 247, 653, 583},
      {"editSendFile5", "Button10", 400, 619, 247, 653, 619},
      {"editSendFile6", "Button11", 400, 655, 248, 654, 655},
  };
  for (int i = 0; i < 6; ++i) {
    const Slot& s = kSlots[i];
    editSendFile[i] = Place(new QLineEdit(this), s.edit, s.el, s.et, s.ew, 21);
    sendFileButton[i] =
        Place(new QPushButton(tr("Send File %1").arg(i + 1), this), s.button, s.bl, s.bt, 75, 21);
    connect(sendFileButton[i], &QPushButton::clicked, this, [this, i] { SendFileClick(i + 1); });
    editSendFile[i]->installEventFilter(this);
  }

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  chooseOpenFile = [this](const QString& filter) { return ChooseWith(OpenDialog1, filter); };
  chooseSaveFile = [this](const QString& filter) { return ChooseWith(SaveDialog1, filter); };

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(100);
  reconnectTimer = new QTimer(this);
  reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
  reconnectTimer->setInterval(1000);
  connect(reconnectTimer, &QTimer::timeout, this, &TForm7::TryReconnect);

  // "Bytes senden": exactly the bytes typed, when no job holds the port.
  OutputWindow->sendBytes = [this](const QByteArray& bytes) {
    if (runner_.IsJobRunning()) {
      AddTerminalLine(tr("Fehler: Bytes nicht gesendet – ein Auftrag läuft"));
    } else if (!port_.IsOpen()) {
      AddTerminalLine(NotSentLine(Typed::Bytes, port_.Device(), editComNr->text()));
    } else if (!WriteBytes(port_, bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
      AddTerminalLine(tr("Fehler: Nicht alle Bytes konnten gesendet werden"));
    }
  };

  // The port field offers the serial devices of this machine, in a list wide enough to read them.
  listSerialDevices = SerialDevices;
  comCompleter = new QCompleter(QStringList(), editComNr);
  comCompleter->setFilterMode(Qt::MatchContains);
  editComNr->setCompleter(comCompleter);
  comCompleter->popup()->installEventFilter(this);  // after the completer's own filter: runs first
  RefreshPortList();

  for (QWidget* w :
       std::initializer_list<QWidget*>{editComNr, editCOMSettings->lineEdit(), editFirmwareFile,
                                       editFWfileRealterm, editFWfileBootLoader, OutputWindow}) {
    w->installEventFilter(this);
  }
  // Every control made above moves onto the client area, keeping its place, its order and whether
  // it was hidden; the scroll area fills the window.
  ClientArea = new QWidget;
  ClientArea->setObjectName(QStringLiteral("ClientArea"));
  ClientArea->setAutoFillBackground(true);
  ClientArea->setFixedSize(kDesignSize);
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!control->isWindow()) control->setParent(ClientArea);
  }
  ClientScroll = new QScrollArea(this);
  ClientScroll->setObjectName(QStringLiteral("ClientScroll"));
  ClientScroll->setFrameShape(QFrame::NoFrame);
  ClientScroll->setFocusPolicy(Qt::NoFocus);
  ClientScroll->setWidget(ClientArea);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(ClientScroll);
  connect(editComNr, &QLineEdit::textChanged, this, &TForm7::editComNrChange);
  connect(editComNr, &QLineEdit::textEdited, this, &TForm7::StopReconnecting);
  connect(editCOMSettings, &QComboBox::activated, this, [this](int index) {
    settingsIndex_ = index;
    editCOMSettingsChange();
  });
  // A typed text chooses the entry it equals, and no entry otherwise.
  auto typedSettings = [this] {
    settingsTyped_ = false;
    const int index =
        editCOMSettings->findText(editCOMSettings->currentText().trimmed(), Qt::MatchExactly);
    const bool changed = index != settingsIndex_;
    settingsIndex_ = index;
    return changed;
  };
  connect(editCOMSettings->lineEdit(), &QLineEdit::textEdited, this, [this, typedSettings] {
    typedSettings();
    settingsTyped_ = true;
    editCOMSettingsChange();
  });
  // A completion the field made after the last key counts as typed as well.
  connect(editCOMSettings->lineEdit(), &QLineEdit::editingFinished, this, [this, typedSettings] {
    const bool typed = settingsTyped_;
    if (settingsTyped_ && typedSettings()) editCOMSettingsChange();
    if (typed) SayIfSettingsAreNoEntry();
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
  runner_.SetJob(JobKind::SendTerminal, SendTerminalJob());
  runner_.SetJob(JobKind::SendFile, SendFileJob());

  // A port change postponed while a job ran is made once it has finished (on this thread).
  runner_.SetFinishedCallback([this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (reopenPending_ && !runner_.IsJobRunning()) {
            reopenPending_ = false;
            ReopenPort();
          }
        },
        Qt::QueuedConnection);
  });

  // Start-up: settings, port, jobs.
  SettingsValues values = CurrentSettings();
  const QStringList problems = LoadSettings(settingsFile_, values);
  ApplySettings(values);
  for (const QString& line : problems) AddTerminalLine(line);
  ReopenPort();
  // An adapter missing at the start is tried again as one that was unplugged, until it appears or
  // the technician types in the port field (see OpenEnded).
  startUpOpening_ = openingId_;
  runner_.InitJobs();
  Timer1->start();
  CaretToEnd();  // what comes in goes below the first line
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
  OutputWindow->Append(text);
  RepaintTerminal();
}

void TForm7::AddTerminalLine(const QString& text) {
  OutputWindow->AddLine(text);
  RepaintTerminal();
}

void TForm7::SetTerminalText(const QString& text) { OutputWindow->SetText(text); }

QString TForm7::TerminalText() { return OutputWindow->Text(); }

void TForm7::CaretToEnd() { OutputWindow->CaretToEnd(); }

void TForm7::RepaintTerminal() { OutputWindow->viewport()->repaint(); }

void TForm7::SetProgressRange(int minimum, int maximum) {
  ProgressBar1->setRange(minimum, maximum);
}

void TForm7::SetProgress(int position) {
  ProgressBar1->setValue(position);
  ProgressBar1->repaint();
}

void TForm7::SetPollEnabled(bool enabled) {
  if (enabled) {
    Timer1->start();
    UpdatePortToolTip();  // the job may have opened another port or settings
  } else {
    Timer1->stop();
    // What the poll gathered before the job came is shown, not lost, and so is a hang-up.
    if (const QString rest = received_.Flush(); !rest.isEmpty()) OutputWindow->ShowReceived(rest);
    SayIfHungUp();
  }
}

void TForm7::JobEnded(const JobEnd& end) {
  // A job that lost the device: the attempts to reconnect begin once it has finished.
  if (end.hungUp) StartReconnecting();
}

JobInputs TForm7::InputsFor(const QString& path) const {
  return {editComNr->text(), ChosenLineSettings(), path};
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TForm7::ReopenPort() {
  // Never under a running job: the job holds the port; the change is made when it has finished.
  if (runner_.IsJobRunning()) {
    reopenPending_ = true;
    return;
  }
  StartOpening(false);
}

void TForm7::StartOpening(bool reconnect) {
  const std::uint64_t id = ++openingId_;
  const QString field = editComNr->text();
  const LineSettings settings = ChosenLineSettings();
  // The work runs on the runner's thread and hands its outcome over as an event; once the window
  // is gone, the event is dropped with it.
  const bool started =
      runner_.StartPortWork([this, id, reconnect, field, settings](SerialPort& port) {
        const PortOpening opening = OpenPortNamed(port, field, settings);
        QMetaObject::invokeMethod(
            this, [this, id, reconnect, opening] { OpenEnded(id, reconnect, opening); },
            Qt::QueuedConnection);
      });
  portBusy_ = started;
  if (!started && !reconnect) reopenPending_ = true;  // a job has the port: after it
}

void TForm7::OpenEnded(std::uint64_t id, bool reconnect, const PortOpening& opening) {
  if (id != openingId_) return;  // a later open replaced this one
  portBusy_ = false;
  runner_.ReapPortWork();
  // Stopped (a job took the port) or overtaken by a job since: the job opens and reports itself.
  if (opening.stopped || runner_.IsJobRunning()) return;
  if (reconnect) {
    // Silent: the port's messages were said at the hang-up; only success is said.
    if (!opening.opened) return;
    StopReconnecting();
    AddTerminalLine(ConnectedLine(opening));
  } else {
    ReportPortOpening(*this, opening);
    if (id == startUpOpening_ && !opening.opened && !opening.device.isEmpty()) StartReconnecting();
  }
  UpdatePortToolTip();
}

void TForm7::UpdatePortToolTip() { editComNr->setToolTip(PortDescription(port_)); }

void TForm7::RefreshPortList() {
  const QStringList devices = listSerialDevices();
  if (auto* model = qobject_cast<QStringListModel*>(comCompleter->model());
      model && model->stringList() != devices) {
    model->setStringList(devices);
  }
  QAbstractItemView* list = comCompleter->popup();
  const QFontMetrics metrics(list->font());
  int widest = 0;
  for (const QString& device : devices)
    widest = std::max(widest, metrics.horizontalAdvance(device));
  list->setMinimumWidth(widest + list->verticalScrollBar()->sizeHint().width() +
                        2 * list->frameWidth() + 16);
}

void TForm7::editComNrExit() {
  // Leaving the field without a change leaves the open port as it is.
  const bool unchanged = !portBusy_ && !runner_.IsJobRunning() && port_.IsOpen() &&
                         DevicePath(editComNr->text()) == port_.Device() &&
                         port_.SettingsTaken(ChosenLineSettings());
  if (!unchanged) ReopenPort();
}
void TForm7::editComNrDblClick() { ReopenPort(); }
void TForm7::editComNrKeyDown(int key) {
  if (IsEnter(key)) ReopenPort();
}
void TForm7::editComNrChange() {}
void TForm7::editCOMSettingsChange() { ReopenPort(); }
void TForm7::editCOMSettingsDblClick() { ReopenPort(); }

void TForm7::PickFile(QLineEdit* edit, const QString& filter) {
  edit->clear();
  const QString path = chooseOpenFile(filter);
  if (!path.isEmpty() && QFileInfo::exists(path)) edit->setText(QFileInfo(path).absoluteFilePath());
}

void TForm7::editFirmwareFileDblClick() { PickFile(editFirmwareFile, HexFilter()); }
void TForm7::editFWfileRealtermDblClick() { PickFile(editFWfileRealterm, HexFilter()); }
void TForm7::editFWfileBootLoaderDblClick() { PickFile(editFWfileBootLoader, HexFilter()); }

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

void TForm7::btnUpdateClick() {
  runner_.StartJob(JobKind::ApplicationDownload, InputsFor(editFirmwareFile->text()));
}
void TForm7::Button1Click() {
  runner_.StartJob(JobKind::LegacyDownload, InputsFor(editFWfileRealterm->text()));
}
void TForm7::Button2Click() {
  runner_.StartJob(JobKind::BootloaderDownload, InputsFor(editFWfileBootLoader->text()));
}

void TForm7::Button3Click() {
  const QString path = chooseOpenFile(TextFilter());
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  QFile file(path);
  if (file.size() > kLargestTerminalFile) {
    AddTerminalLine(
        tr("Fehler: %1 ist zu groß für das Terminal (%2 Bytes, höchstens %3)")
            .arg(path, QString::number(file.size()), QString::number(kLargestTerminalFile)));
    return;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    AddTerminalLine(tr("Fehler: %1 kann nicht gelesen werden: %2").arg(path, file.errorString()));
    return;
  }
  TextEncoding encoding = TextEncoding::Windows1252;
  const QString text = DecodeTerminalFile(file.read(kLargestTerminalFile), encoding);
  terminalEncoding_ = encoding;
  SetTerminalText(text);
  CaretToEnd();
}

void TForm7::Button4Click() {
  const QString path = chooseSaveFile(TextFilter());
  if (path.isEmpty()) return;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || !OutputWindow->WriteLines(file, terminalEncoding_) ||
      !file.commit()) {
    ReportToolkitError(QStringLiteral("%1: %2").arg(path, file.errorString()));
  }
}

void TForm7::Button5Click() {
  runner_.SetParameter(0);
  runner_.StartJob(JobKind::SendTerminal, InputsFor(QString()));
}

void TForm7::SendFileClick(int slot) {
  runner_.SetParameter(slot);
  runner_.StartJob(JobKind::SendFile,
                   InputsFor(slot >= 1 && slot <= 6 ? editSendFile[slot - 1]->text() : QString()));
}

void TForm7::editSendFileDblClick(int slot) {
  if (slot >= 1 && slot <= 6) PickFile(editSendFile[slot - 1], TextFilter());
}

void TForm7::OutputWindowKeyDown(int key) {
  if (!IsEnter(key)) return;
  // Decided on the line as typed: a character Windows-1252 lacks never becomes a command character.
  const QString line = OutputWindow->LineForEnter();
  if (HoldsCommandCharacter(line) && !runner_.IsJobRunning()) {
    // A refusal is said once the terminal has taken its line break, so the typed line stays as it
    // is.
    QString refusal;
    const QByteArray narrow = NarrowText(line);
    if (const qsizetype lacking = FirstOutsideWindows1252(line); lacking >= 0) {
      refusal = NotInWindows1252Line(CharacterAt(line, lacking));
    } else if (narrow.size() > kMaxLineBytes) {
      int number = 0;
      OutputWindow->LineForEnter(&number);
      refusal = LineOverCommandLimitMessage(number, line);
    } else {
      OutputWindow->RememberCommand(line);
      if (portBusy_) {
        refusal = tr("Fehler: Befehl nicht gesendet – der Port wird gerade geöffnet");
      } else if (!port_.IsOpen()) {
        refusal = NotSentLine(Typed::Command, port_.Device(), editComNr->text());
      } else {
        SendLine(port_, line);
      }
    }
    if (!refusal.isEmpty()) {
      QMetaObject::invokeMethod(
          this, [this, refusal] { AddTerminalLine(refusal); }, Qt::QueuedConnection);
    }
  }
  if (line.contains(QLatin1String(kUnlockWord))) {
    Image1->show();
    DrawDashedFrame(PaintBox1);
  }
}

void TForm7::DrawDashedFrame(TPaintBox* box) {
  box->framed = true;
  box->update();
}

void TForm7::Timer1Timer() {
  QByteArray bytes;
  // While an open runs on the runner's thread the port is its alone.
  if (!portBusy_ && port_.IsOpen()) {
    std::uint8_t block[4096];
    while (bytes.size() < kMostPerTick) {
      std::size_t n = 0;
      if (port_.Read(block, sizeof block, n) != PortResult::Ok || n == 0) break;
      bytes.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
    }
    if (bytes.isEmpty()) port_.CheckHangUp();
  }
  OutputWindow->Capture(bytes);
  if (const QString shown = received_.Tick(bytes, clock_.elapsed()); !shown.isEmpty())
    OutputWindow->ShowReceived(shown);
  SayIfHungUp();
}

void TForm7::SayIfHungUp() {
  if (portBusy_ || !port_.TakeHangUp()) return;
  AddTerminalLine(ConnectionLostLine(port_.Device()));
  UpdatePortToolTip();
  StartReconnecting();
}

void TForm7::StartReconnecting() {
  if (!closed_) reconnectTimer->start();
}

void TForm7::StopReconnecting() { reconnectTimer->stop(); }

void TForm7::TryReconnect() {
  // A job holds the port meanwhile, or an open is under way: the attempts go on after it.
  if (runner_.IsJobRunning() || portBusy_) return;
  if (port_.IsOpen()) {
    StopReconnecting();
    return;
  }
  StartOpening(true);
}

void TForm7::SayIfSettingsAreNoEntry() {
  const QString typed = editCOMSettings->currentText().trimmed();
  if (settingsIndex_ >= 0 || typed.isEmpty()) {
    settingsNoEntrySaid_.clear();
    return;
  }
  if (typed == settingsNoEntrySaid_) return;
  settingsNoEntrySaid_ = typed;
  AddTerminalLine(
      tr("„%1“ ist kein Eintrag – es gilt %2").arg(typed, LineSettingsText(ChosenLineSettings())));
}

QString BitmapDialogFolder(const QString& lastBitmap, const QStringList& filePaths) {
  QStringList candidates{lastBitmap};
  candidates << filePaths;
  for (const QString& path : candidates) {
    if (path.trimmed().isEmpty()) continue;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (folder.isDir()) return folder.absoluteFilePath();
  }
  return {};
}

void TForm7::Image1Click() {
  if (runner_.IsJobRunning()) return;  // the conversion would hold the window thread under the job
  QStringList fields{editFirmwareFile->text(), editFWfileRealterm->text(),
                     editFWfileBootLoader->text()};
  for (const QLineEdit* edit : editSendFile) fields << edit->text();
  const QString folder = BitmapDialogFolder(lastBitmap_, fields);
  if (!folder.isEmpty()) OpenDialog1->setDirectory(folder);
  const QString path = chooseOpenFile(BitmapFilter());
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  lastBitmap_ = QFileInfo(path).absoluteFilePath();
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
    if (type == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      editComNrExit();
    }
    // Entering it: an adapter plugged in meanwhile is offered.
    if (type == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      RefreshPortList();
    }
    if (dbl) editComNrDblClick();
    if (key) editComNrKeyDown(key);
  } else if (watched == comCompleter->popup()) {
    // Enter while the list is open: once the completer has put the chosen entry into the field.
    if (IsEnter(key))
      QMetaObject::invokeMethod(
          this, [this, key] { editComNrKeyDown(key); }, Qt::QueuedConnection);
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
  reconnectTimer->stop();
  OutputWindow->StopCapture();
  bridge_.Cancel();
  runner_.StopJob();
}

}  // namespace lxa
