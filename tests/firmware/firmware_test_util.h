#pragma once
// Running a firmware job against a device path with an in-memory window, and the end-to-end
// download against the emulator, whose image is then compared with srec_cat's.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "firmware/firmware_jobs.h"
#include "firmware/hex_fixtures.h"
#include "support/test_support.h"

namespace lxa::test {

inline HexFileShape Shape(int size, std::uint32_t offset, int perRecord) {
  HexFileShape s;
  s.size = size;
  s.offset = offset;
  s.bytesPerRecord = perRecord;
  return s;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Runs the job in its frame on this thread, on the port device, with file as its file and the
// window's line settings.
inline StatusWord RunJob(const Job& job, MemoryHost& host, const QString& device,
                         const QString& file,
                         const LineSettings& settings = kLineSettingsEntries[0].settings) {
  SerialPort port;
  FileImage image;
  return lxa::RunJob(job, port, host, image, {device, settings, file});
}

// srec_cat's image of the file as a boot loader must hold it: when the file has data in the first
// 256 bytes, the word at 0x14 makes the eight vector words sum to zero. Trailing 0xFF trimmed.
inline QByteArray FlashImageOf(const QByteArray& srecImage) {
  QByteArray image = srecImage;
  if (!TrimErased(image.left(256)).isEmpty()) {
    if (image.size() < 32) image.append(QByteArray(32 - image.size(), '\xFF'));
    auto word = [&](int i) {
      std::uint32_t v = 0;
      for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<std::uint8_t>(image[4 * i + k]);
      return v;
    };
    std::uint32_t sum = 0;
    for (int i = 0; i < 8; ++i) {
      if (i != 5) sum += word(i);
    }
    const std::uint32_t value = 0u - sum;
    for (int k = 0; k < 4; ++k) image[0x14 + k] = static_cast<char>(value >> (8 * k));
  }
  return TrimErased(image);
}

// The file's SHA-256, in hex.
inline QByteArray Sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The emulator in one mode, writing its image into a folder of the test's.
class Emulator {
 public:
  bool Start(const QString& mode, const QStringList& extra = {}) {
    process_ = std::make_unique<EmulatorProcess>(
        QStringList{QStringLiteral("--mode"), mode, QStringLiteral("--image-out"), ImagePath()} +
        extra);
    return process_->started();
  }
  QString Link() const { return process_->link(); }
  QString Log() const { return process_->Log(); }
  bool WaitForLog(const QString& text, int timeoutMs = 3000) const {
    return process_->WaitForLog(text, timeoutMs);
  }
  // Every byte the emulator received from the host.
  QByteArray Capture() const {
    QFile file(process_->capturePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }
  // Ends the emulator and returns the image it wrote.
  QByteArray Stop() {
    process_->Stop();
    QFile image(ImagePath());
    if (!image.open(QIODevice::ReadOnly)) return {};
    return image.readAll();
  }

 private:
  QString ImagePath() const { return dir_.filePath(QStringLiteral("image.bin")); }
  QTemporaryDir dir_;
  std::unique_ptr<EmulatorProcess> process_;
};

// The job of a firmware procedure, and the emulator mode it talks to.
inline Job JobFor(JobKind kind) {
  switch (kind) {
    case JobKind::LegacyDownload:
      return LegacyDownloadJob();
    case JobKind::BootloaderDownload:
      return BootloaderDownloadJob();
    default:
      return ApplicationDownloadJob();
  }
}
inline QString EmulatorModeFor(JobKind kind) {
  return kind == JobKind::BootloaderDownload ? QStringLiteral("isp") : QStringLiteral("monitor");
}
// srec_cat's image of the HEX file as the procedure must leave it in the emulator (for the boot
// loader with its vector checksum), without trailing 0xFF.
inline QByteArray ExpectedImage(JobKind kind, const QString& hex) {
  return kind == JobKind::BootloaderDownload ? FlashImageOf(SrecImage(hex))
                                             : TrimErased(SrecImage(hex));
}

// What one download end to end left behind.
struct DownloadRun {
  StatusWord word = -1;
  QString terminal;
  std::vector<int> progress;
  QString log;         // the emulator's
  QByteArray capture;  // every byte the emulator received
  QByteArray image;    // the emulator's image, without trailing 0xFF
};

// One download end to end: the procedure against the emulator in the mode it talks to, given each
// of faults as --fault, on the window's line settings; the emulator is stopped
// after the job and its image read. Compare run.image with ExpectedImage(kind, hex).
inline DownloadRun RunDownload(JobKind kind, const QString& hex, const QStringList& faults = {},
                               const LineSettings& settings = kLineSettingsEntries[0].settings) {
  DownloadRun run;
  QStringList args;
  for (const QString& fault : faults) args << QStringLiteral("--fault") << fault;
  Emulator sim;
  if (!sim.Start(EmulatorModeFor(kind), args)) {
    ADD_FAILURE() << "the emulator does not start";
    return run;
  }
  MemoryHost host;
  run.word = RunJob(JobFor(kind), host, sim.Link(), hex, settings);
  run.image = TrimErased(sim.Stop());
  run.terminal = host.TerminalText();
  run.progress = host.ProgressHistory();
  run.log = sim.Log();
  run.capture = sim.Capture();
  return run;
}

}  // namespace lxa::test
