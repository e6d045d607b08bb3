/*
 * Decides where lxa-flash's JSON report may be written, and writes it there. CheckReportPlace runs
 * first on the --json value and turns it into a ReportPlace or a one-line refusal without touching
 * any file. WriteReportTo later takes that place and writes a whole report to it. An existing
 * non-empty file may be replaced only when IsFlashReport accepts its bytes.
 */
#include "flash/report_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>

namespace lxa::flash {

namespace {

// An earlier report is small: one object per port. A larger file is no report of ours.
constexpr qint64 kLargestReport = 16 * 1024 * 1024;

// Builds a refusal: no place, only the line that says why.
ReportPlaceCheck Refuse(const QString& line) { return {std::nullopt, line}; }

}  // namespace

bool IsFlashReport(const QByteArray& bytes) {
  QJsonParseError error{};
  // Any parse error, or a top-level array instead of an object, counts as no report.
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  return error.error == QJsonParseError::NoError && doc.isObject() &&
         doc.object().value(QStringLiteral("program")).toString() == QStringLiteral("lxa-flash");
}

ReportPlaceCheck CheckReportPlace(const QString& json, const QString& firmware) {
  // An empty value asks for no report: the place is None, which WriteReportTo accepts without
  // writing.
  if (json.isEmpty()) return {ReportPlace{}, {}};
  if (json == QStringLiteral("-")) return {ReportPlace{ReportPlace::Kind::StandardOutput, {}}, {}};
  const QByteArray name = QFile::encodeName(json);
  struct stat link {};
  // lstat looks at the name itself. A name that does not exist yet may be created and is kept as
  // given, since there is no target to resolve; any other lstat error refuses.
  if (::lstat(name.constData(), &link) != 0) {
    if (errno == ENOENT) return {ReportPlace{ReportPlace::Kind::File, json}, {}};
    return Refuse(
        QCoreApplication::translate(
            "lxa::ReportFile",
            "--json %1 kann nicht geprüft werden – es wird kein Bericht dorthin geschrieben")
            .arg(json));
  }
  struct stat target {};
  // stat follows links, so every check below sees the target; it fails for a link that leads
  // nowhere.
  if (::stat(name.constData(), &target) != 0) {
    // A link that leads nowhere: writing would replace the link, which is no report.
    return Refuse(
        QCoreApplication::translate(
            "lxa::ReportFile",
            "--json %1 ist ein Verweis ins Leere – es wird kein Bericht dorthin geschrieben")
            .arg(json));
  }
  struct stat firmwareInfo {};
  // The same device and inode means the report and the firmware are one file, whatever names or
  // links lead to it. A firmware that cannot be stat'ed skips this test.
  if (!firmware.isEmpty() && ::stat(QFile::encodeName(firmware).constData(), &firmwareInfo) == 0 &&
      firmwareInfo.st_dev == target.st_dev && firmwareInfo.st_ino == target.st_ino) {
    return Refuse(QCoreApplication::translate(
                      "lxa::ReportFile",
                      "--json %1 ist die Firmware-Datei selbst – sie wird nicht überschrieben")
                      .arg(json));
  }
  if (S_ISDIR(target.st_mode)) {
    return Refuse(
        QCoreApplication::translate(
            "lxa::ReportFile", "--json %1 ist ein Ordner – der Bericht braucht einen Dateinamen")
            .arg(json));
  }
  if (S_ISCHR(target.st_mode)) {
    // A character device with /dev/null's device number becomes Discard; every other device falls
    // through to the refusal below.
    struct stat null {};
    if (::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && null.st_rdev == target.st_rdev)
      return {ReportPlace{ReportPlace::Kind::Discard, json}, {}};
  }
  if (!S_ISREG(target.st_mode)) {
    return Refuse(
        QCoreApplication::translate("lxa::ReportFile",
                                    "--json %1 ist keine gewöhnliche Datei (ein Gerät, eine FIFO "
                                    "oder ein Socket) – es wird kein Bericht dorthin geschrieben")
            .arg(json));
  }
  // The canonical path makes the link's target the file that is replaced, so the link itself
  // survives.
  const QString file = QFileInfo(json).canonicalFilePath();
  if (target.st_size == 0) return {ReportPlace{ReportPlace::Kind::File, file}, {}};
  QFile existing(file);
  // A file above kLargestReport is refused before it is read, and at most that many bytes are
  // read.
  if (target.st_size > kLargestReport || !existing.open(QIODevice::ReadOnly) ||
      !IsFlashReport(existing.read(kLargestReport))) {
    return Refuse(
        QCoreApplication::translate(
            "lxa::ReportFile",
            "--json %1 ist kein Bericht von lxa-flash – die Datei wird nicht überschrieben")
            .arg(json));
  }
  return {ReportPlace{ReportPlace::Kind::File, file}, {}};
}

bool WriteReportTo(const ReportPlace& place, const QByteArray& json) {
  switch (place.kind) {
    case ReportPlace::Kind::None:
      return true;
    case ReportPlace::Kind::StandardOutput: {
      const bool ok = std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()),
                                  stdout) == static_cast<std::size_t>(json.size());
      return std::fflush(stdout) == 0 && ok;
    }
    case ReportPlace::Kind::Discard: {
      QFile device(place.path);
      return device.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
             device.write(json) == json.size();
    }
    case ReportPlace::Kind::File:
      break;
  }
  // QSaveFile writes beside the target and renames only on commit, so a failed write leaves the
  // earlier file as it was.
  QSaveFile file(place.path);
  return file.open(QIODevice::WriteOnly) && file.write(json) == json.size() && file.commit();
}

}  // namespace lxa::flash
