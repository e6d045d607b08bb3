/*
 * Reads and writes the per-user settings as one JSON object whose members are full key paths, each
 * wrapping one value under the same path. Loading runs ReadFileBytes, ParseJson and ReadValue, and
 * ParseSettings overwrites a field only when its stored value has the right type, so callers fill
 * SettingsValues with start values first. Saving rereads the file so that other members survive,
 * replaces each of its own keys and commits through QSaveFile.
 */
#include "app/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>
#include <cmath>

namespace lxa {

namespace {

const QString kBase = QStringLiteral("\\KALVORENTISK\\VRN1.0\\");
// A settings file is a handful of short paths; anything far larger is not ours.
constexpr qint64 kMaxFileSize = 1 << 20;

// Missing means no member for the path, NoValue a member object without the inner value, WrongType
// a member that is no object; each caller decides which of these is reported.
enum class ReadResult { Missing, Ok, NoValue, WrongType };

// The one value of the key path, looked up by the same path.
ReadResult ReadValue(const QJsonObject& root, const QString& path, QJsonValue& value) {
  const auto key = root.constFind(path);
  if (key == root.constEnd()) return ReadResult::Missing;
  if (!key->isObject()) return ReadResult::WrongType;
  const QJsonObject values = key->toObject();
  const auto found = values.constFind(path);
  if (found == values.constEnd()) return ReadResult::NoValue;
  value = *found;
  return ReadResult::Ok;
}

// One line per setting that is present but unusable; the caller's field keeps the value it had.
QString WrongValueLine(const QString& path) {
  return QCoreApplication::translate(
             "lxa::Settings",
             "Fehler: Einstellung %1 hat keinen gültigen Wert – der Anfangswert bleibt")
      .arg(path);
}

// The root object of a settings file's bytes; false when they are no JSON object.
bool ParseJson(const QByteArray& bytes, QJsonObject& root) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  root = doc.object();
  return true;
}

// The file's bytes; false when it is missing, cannot be read or is too large to be ours.
bool ReadFileBytes(const QString& file, QByteArray& bytes, bool& exists) {
  QFile f(file);
  exists = f.exists();
  if (!exists) return false;
  // A file over 1 MiB is refused before reading, and the bounded read keeps that cap even if the
  // file has grown since the size check.
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize) return false;
  bytes = f.read(kMaxFileSize);
  return true;
}

// Used by SaveSettings, which must tell a missing file (exists false) from one that exists but
// cannot be read or parsed.
bool ReadJson(const QString& file, QJsonObject& root, bool& exists) {
  QByteArray bytes;
  return ReadFileBytes(file, bytes, exists) && ParseJson(bytes, root);
}

}  // namespace

// Codes outside the enum fall to the default key, and n is appended only for kSendFiles:
// SettingPath(kSendFiles, 3) ends in SENDFILES3.
QString SettingPath(int code, int n) {
  switch (code) {
    case kRegistryAccessCheck:
      return kBase + QStringLiteral("REGISTRYACCESSCHECK");
    case kFwFile:
      return kBase + QStringLiteral("FWFILE");
    case kFwFileRt:
      return kBase + QStringLiteral("FWFILE_RT");
    case kFwFileBl:
      return kBase + QStringLiteral("FWFILE_BL");
    case kComNo:
      return kBase + QStringLiteral("COMNO");
    case kComSetting:
      return kBase + QStringLiteral("COMSETTING");
    case kSendFiles:
      return kBase + QStringLiteral("SENDFILES") + QString::number(n);
    default:
      return kBase + QStringLiteral("UNDEFINDED");
  }
}

QString SettingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/KALVORENTISK/VRN1.0.json");
}

// False only when the bytes are no JSON object; after that it always returns true, and problems
// reach the caller only through messages.
bool ParseSettings(const QByteArray& bytes, SettingsValues& values, QStringList& messages) {
  QJsonObject root;
  if (!ParseJson(bytes, root)) return false;

  auto readString = [&](const QString& path, QString& field) {
    QJsonValue value;
    switch (ReadValue(root, path, value)) {
      case ReadResult::Missing:
        return;
      case ReadResult::NoValue:
        field.clear();
        return;  // a key without its value reads as empty
      case ReadResult::WrongType:
        messages << WrongValueLine(path);
        return;
      case ReadResult::Ok:
        if (value.isString())
          field = value.toString();
        else
          messages << WrongValueLine(path);
        return;
    }
  };

  readString(SettingPath(kFwFile), values.firmwareFile);
  readString(SettingPath(kFwFileRt), values.firmwareFileRealterm);
  readString(SettingPath(kFwFileBl), values.firmwareFileBootloader);
  readString(SettingPath(kComNo), values.comNo);
  {
    // COMSETTING must be a whole JSON number from -1 to 2, so 1 and 1.0 are taken, while 1.5, 3 or
    // "1" give a message and leave the field. Unlike the strings, a key without its value also
    // gives a message here.
    const QString path = SettingPath(kComSetting);
    QJsonValue value;
    const ReadResult r = ReadValue(root, path, value);
    if (r == ReadResult::Ok && value.isDouble() &&
        value.toDouble() == std::floor(value.toDouble()) && value.toDouble() >= -1 &&
        value.toDouble() <= 2) {
      values.comSetting = value.toInt();
    } else if (r != ReadResult::Missing) {
      messages << WrongValueLine(path);
    }
  }
  for (int n = 1; n <= 6; ++n) readString(SettingPath(kSendFiles, n), values.sendFiles[n - 1]);
  return true;
}

QStringList LoadSettings(const QString& file, SettingsValues& values) {
  QStringList messages;
  QByteArray bytes;
  bool exists = false;
  // A missing file is a first start.
  if ((!ReadFileBytes(file, bytes, exists) || !ParseSettings(bytes, values, messages)) && exists) {
    messages << QCoreApplication::translate(
                    "lxa::Settings",
                    "Fehler: Die Einstellungsdatei %1 kann nicht gelesen werden – "
                    "es gelten die Anfangswerte")
                    .arg(file);
  }
  return messages;
}

bool SaveSettings(const QString& file, const SettingsValues& values) {
  QJsonObject root;
  bool exists = false;
  // A missing file just leaves root empty. An existing file that fails to read or parse is copied
  // to .bak, and root is emptied so that only our keys are written.
  if (!ReadJson(file, root, exists) && exists) {
    // Keep what could not be read, so nothing the user had is lost by this save.
    QFile::remove(file + QStringLiteral(".bak"));
    QFile::copy(file, file + QStringLiteral(".bak"));
    root = QJsonObject();
  }
  auto put = [&](const QString& path, const QJsonValue& value) {
    // Each of our members is replaced whole by an object holding only our value; members under
    // other keys stay as they were read.
    root.insert(path, QJsonObject{{path, value}});
  };
  put(SettingPath(kRegistryAccessCheck), 1);
  put(SettingPath(kFwFile), values.firmwareFile);
  put(SettingPath(kFwFileRt), values.firmwareFileRealterm);
  put(SettingPath(kFwFileBl), values.firmwareFileBootloader);
  put(SettingPath(kComNo), values.comNo);
  put(SettingPath(kComSetting), values.comSetting);
  for (int n = 1; n <= 6; ++n) put(SettingPath(kSendFiles, n), values.sendFiles[n - 1]);

  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  return out.commit();
}

}  // namespace lxa
