#pragma once
// The main window: port and firmware fields, the three update buttons, the progress bar, the
// terminal with its buttons, the six send-file slots and the hidden picture control.
// Its handlers are thin: they reopen the port, start jobs, or hand over to the terminal, file
// sending and picture conversion. Jobs reach it only through the JobHost it implements, carried
// over to its thread by a ThreadBridge.
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "app/port_edit.h"
#include "app/settings.h"
#include "app/terminal_view.h"
#include "app/thread_bridge.h"
#include "jobs/job_host.h"
#include "jobs/job_runner.h"
#include "picture/picture_conversion.h"
#include "serial/serial_port.h"
#include "terminal/terminal.h"

namespace lxa {

// The frame round the picture control; empty until the control is revealed.
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  bool framed = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A picture scaled to fit, keeping its proportions, that reports clicks.
class TImage : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  void SetPicture(const QImage& picture);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
};

// The folder the bitmap dialog opens in: that of the bitmap chosen last; before any, that of the
// first of filePaths (the window's file fields) whose folder exists; empty when there is none.
QString BitmapDialogFolder(const QString& lastBitmap, const QStringList& filePaths);

class TForm7 : public QWidget, public JobWindow, public ConversionHost {
  Q_OBJECT
 public:
  // settingsFile: where the settings are read from and written to (normally SettingsFilePath()).
  explicit TForm7(const QString& settingsFile = SettingsFilePath(), QWidget* parent = nullptr);
  ~TForm7() override;

  // JobWindow, on the window's thread.
  void AppendTerminal(const QString& text) override;
  void AddTerminalLine(const QString& text) override;
  void SetTerminalText(const QString& text) override;
  QString TerminalText() override;
  void CaretToEnd() override;
  void RepaintTerminal() override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgress(int position) override;
  void SetPollEnabled(bool enabled) override;
  void JobEnded(const JobEnd& end) override;

  // ConversionHost: the picture conversion runs on the window's thread.
  void ShowPicture(const QImage& picture) override;
  void ReportToolkitError(const QString& message) override;

  // The choosers of files behind the dialogs; tests replace it. It gets the dialog's filter and
  // returns the chosen path or an empty text.
  std::function<QString(const QString& filter)> chooseOpenFile;
  std::function<QString(const QString& filter)> chooseSaveFile;
  // The serial devices the port field offers; asked again whenever the field gets the focus.
  std::function<QStringList()> listSerialDevices;

  // The chosen entry of the line-settings box; -1 when none is chosen.
  int SettingsIndex() const { return settingsIndex_; }
  // The line settings the box stands for: the chosen entry's, the first entry's while none is.
  LineSettings ChosenLineSettings() const { return LineSettingsFor(settingsIndex_); }
  SerialPort& Port() { return port_; }
  // An open or reconnect of the port is under way on the runner's thread; the port is not to be
  // touched here until its outcome has arrived.
  bool PortBusy() const { return portBusy_; }
  JobRunner& Runner() { return runner_; }
  // The window's side of the jobs: what a job calls goes through here.
  JobWindow& JobSide() { return bridge_; }

  // The size of the window's client area in the design: the extent of its controls.
  static constexpr QSize kDesignSize{736, 730};
  // The controls stand on ClientArea at the design's coordinates; a window smaller than that (a
  // laptop's screen) scrolls it in ClientScroll, so that every control can be reached.
  QScrollArea* ClientScroll;
  QWidget* ClientArea;

  // Controls, by their object names.
  QLabel* Label1;
  PortEdit* editComNr;
  QLabel* Label3;
  QComboBox* editCOMSettings;
  QLabel* Label2;
  QLineEdit* editFirmwareFile;
  QLabel* Label8;
  QLineEdit* editFWfileRealterm;
  QLabel* Label7;
  QLineEdit* editFWfileBootLoader;
  QPushButton* btnUpdate;
  QPushButton* Button1;
  QPushButton* Button2;
  QProgressBar* ProgressBar1;
  TPaintBox* PaintBox1;
  TImage* Image1;
  QPlainTextEdit* txMemo;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  TerminalView* OutputWindow;
  std::array<QLineEdit*, 6> editSendFile;
  std::array<QPushButton*, 6> sendFileButton;  // Button6 ... Button11
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;
  QTimer* Timer1;
  QCompleter* comCompleter;  // the port field's list of devices
  // After a hang-up: tries the same port again about once a second while no job runs.
  QTimer* reconnectTimer;

 public slots:
  void editComNrExit();
  void editComNrDblClick();
  void editComNrKeyDown(int key);
  void editComNrChange();
  void editCOMSettingsChange();
  void editCOMSettingsDblClick();
  void editFirmwareFileDblClick();
  void editFWfileRealtermDblClick();
  void editFWfileRealtermKeyDown(int key);
  void editFWfileBootLoaderDblClick();
  void editFWfileBootLoaderKeyDown(int key);
  void btnUpdateClick();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void OutputWindowKeyDown(int key);
  void Timer1Timer();
  void SendFileClick(int slot);         // Button6Click ... Button11Click
  void editSendFileDblClick(int slot);  // editSendFile1DblClick ... editSendFile6DblClick
  void Image1Click();
  // Empties edit, then asks for a file with filter: the chosen file's full path goes into edit;
  // a cancelled dialog leaves it empty. For the firmware fields and the send-file slots.
  void PickFile(QLineEdit* edit, const QString& filter);
  // The frame round the picture control, drawn when it is revealed.
  void DrawDashedFrame(TPaintBox* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormClose();
  void ReopenPort();
  // Opens the port of the field on the runner's thread; its outcome arrives as an event
  // (OpenEnded). A reconnect says only a success.
  void StartOpening(bool reconnect);
  void OpenEnded(std::uint64_t id, bool reconnect, const PortOpening& opening);
  SettingsValues CurrentSettings() const;
  // The inputs of a job that sends the file at path, as the window's fields hold them now.
  JobInputs InputsFor(const QString& path) const;
  void ApplySettings(const SettingsValues& values);

  QString settingsFile_;
  SerialPort port_;
  ThreadBridge bridge_;
  JobRunner runner_;
  // The chosen entry of editCOMSettings: the entry whose text the user typed, -1 while none is
  // chosen or the typed text is no entry's.
  int settingsIndex_ = -1;
  bool settingsTyped_ = false;
  // A port change that came while a job ran; done when the job has finished.
  bool reopenPending_ = false;
  // An open runs on the runner's thread; the number of the latest, whose outcome alone counts.
  bool portBusy_ = false;
  std::uint64_t openingId_ = 0;
  // The open the window started with (its failure starts the attempts to reconnect).
  std::uint64_t startUpOpening_ = 0;
  bool closed_ = false;
  // The poll's gathered text, shown once the monitor pauses (or at least every 500 ms).
  ReceivedText received_;
  QElapsedTimer clock_;
  // The bitmap chosen last for the picture conversion; its folder is where the dialog opens next.
  QString lastBitmap_;
  // The encoding of the last loaded terminal file; Save Terminal writes in it.
  TextEncoding terminalEncoding_ = TextEncoding::Windows1252;
  // The typed settings text last said to be no entry, so that it is said once.
  QString settingsNoEntrySaid_;

  // A hang-up starts the attempts to reconnect; a port change by the technician ends them.
  void StartReconnecting();
  void StopReconnecting();
  void TryReconnect();
  void SayIfSettingsAreNoEntry();
  void RefreshPortList();
  void UpdatePortToolTip();
  void SayIfHungUp();
};

}  // namespace lxa
