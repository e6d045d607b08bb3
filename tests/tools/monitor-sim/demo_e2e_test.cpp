// The demo of make run, end to end and with no field edited: the settings that
// scripts/demo-settings writes, read as the window reads them, drive the three firmware downloads
// and Send File 1 and 2, in the order a newcomer clicks them, against one emulator in --mode demo
// with the demo files of the build. Each one succeeds; the boot loader's flash holds the
// boot-loader file.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/settings.h"
#include "firmware/application_download.h"
#include "firmware/isp_download.h"
#include "firmware/legacy_download.h"
#include "jobs/file_image.h"
#include "jobs/file_sending.h"
#include "jobs/job_frame.h"
#include "serial/serial_port.h"
#include "support/test_support.h"

namespace lxa {
namespace {

// A line of the status report that names a failure ("Anzahl Fehler: 0" does not).
const QString kError = QStringLiteral("\nFehler: ");

QByteArray RunProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return process.readAllStandardOutput();
}

TEST(Demo, EveryButtonSucceedsWithTheDemoSettingsAsWritten) {
  QTemporaryDir dir;
  const QString image = dir.filePath(QStringLiteral("flash.bin"));
  test::EmulatorProcess sim(
      {QStringLiteral("--mode"), QStringLiteral("demo"), QStringLiteral("--image-out"), image});
  ASSERT_TRUE(sim.started());

  const QString settingsFile = dir.filePath(QStringLiteral("VRN1.0.json"));
  RunProgram(QStringLiteral("bash"),
             {test::SourceDir() + QStringLiteral("/scripts/demo-settings"),
              test::BinDir() + QStringLiteral("/.."), sim.link(), settingsFile});
  SettingsValues values;
  ASSERT_EQ(LoadSettings(settingsFile, values), QStringList());
  test::MemoryHost host;
  SerialPort port;  // one port and one file image for every job, as the window keeps them
  FileImage fileImage;
  auto run = [&](const Job& job, const QString& path, int parameter) {
    return RunJob(job, port, host, fileImage,
                  {values.comNo, LineSettingsFor(values.comSetting), path}, parameter);
  };
  const struct {
    const char* button;
    Job job;
    QString path;
    const char* shown;
  } updates[] = {
      {"Update (VRN)", ApplicationDownloadJob(), values.firmwareFile, "Page: 0x0001"},
      {"Update (Realterm)", LegacyDownloadJob(), values.firmwareFileRealterm,
       "Datei fehlerfrei übertragen"},
      {"Update (Bootloader)", BootloaderDownloadJob(), values.firmwareFileBootloader,
       "Datei fehlerfrei übertragen"},
  };
  for (const auto& u : updates) {
    EXPECT_EQ(run(u.job, u.path, 0), 0) << u.button << "\n" << host.TerminalText().toStdString();
    EXPECT_TRUE(host.TerminalText().contains(QString::fromUtf8(u.shown))) << u.button;
    EXPECT_FALSE(host.TerminalText().contains(kError))
        << u.button << host.TerminalText().toStdString();
  }
  const QString log = sim.Log();
  const QRegularExpression loaded(
      QStringLiteral("end-of-file record, \\d+ records, (\\d+) data bytes"));
  QStringList received;
  for (auto it = loaded.globalMatch(log); it.hasNext();) received << it.next().captured(1);
  EXPECT_EQ(received, QStringList({QStringLiteral("8192"), QStringLiteral("2048")}))
      << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("user program started, vector checksum valid")));

  // Send File 1, Send File 2, and Send File 1 once more: text after a binary file.
  const struct {
    int slot;
    const char* kind;
    const char* sent;
  } sends[] = {
      {1, "Übertrage Textdatei", "260 Bytes übertragen"},
      {2, "Übertrage Binärdatei", "1004 Bytes übertragen"},
      {1, "Übertrage Textdatei", "260 Bytes übertragen"},
  };
  for (const auto& s : sends) {
    run(SendFileJob(), values.sendFiles[s.slot - 1], s.slot);
    const QString text = host.TerminalText();
    EXPECT_TRUE(text.contains(QString::fromUtf8(s.kind))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(s.sent))) << text.toStdString();
    EXPECT_FALSE(text.contains(kError)) << text.toStdString();
  }
  port.Close();
  sim.Stop();

  // The flash is the boot-loader file, with the vector checksum the tool put at 0x14.
  QFile flash(image);
  ASSERT_TRUE(flash.open(QIODevice::ReadOnly));
  const QByteArray flashed = flash.read(0x2000);
  const QByteArray file =
      RunProgram(QStringLiteral("srec_cat"),
                 {values.firmwareFileBootloader, QStringLiteral("-intel"), QStringLiteral("-o"),
                  QStringLiteral("-"), QStringLiteral("-binary")});
  ASSERT_EQ(file.size(), 0x2000);
  EXPECT_EQ(flashed.left(0x14), file.left(0x14));
  EXPECT_EQ(flashed.mid(0x18), file.mid(0x18));
}

}  // namespace
}  // namespace lxa
